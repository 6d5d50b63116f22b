/*
 * Script builtins that drive turret entities on the server, with the player methods that carry,
 * relink to and place them. A turret method turns its entity handle into an entity and its turret
 * record through the helpers at the top, and an entity without a record raises a script error
 * there. The state is spread over three places: the record's own flags, the flags in the entity
 * state, and the player's weapon flags. PlayerCmd_CarryTurret and PlayerCmd_StopCarryTurret are a
 * pair, the second undoing the link, contents and flags the first has changed.
 */
#include "game/g_scr_turret.h"

#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_scr_player_weapons.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "game/g_vehicle_placement.h"
#include "qcommon/com_print.h"
#include "server/sv_world.h"
#include "turret/turret.h"
#include "turret/turret_placement.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// The turret modes of the flag word's low bits, by their script names.
struct TurretModeName {
    // Points into scr_const instead of copying the id, so the id is read at lookup time and the
    // table does not depend on when the constants are filled.
    const uint16_t *name;
    int mode;
};
const TurretModeName s_turretModes[] = {
    {&scr_const.manual, 0},
    {&scr_const.manual_ai, 1},
    {&scr_const.auto_nonai, TURRET_MODE_AUTO_NONAI},
    {&scr_const.auto_ai, TURRET_MODE_AUTO_AI},
};

// Self and record of the methods marked as turret-only.
struct TurretSelf {
    // Both members belong to the same entity, so a caller can change entity state and record after
    // a single check.
    game_entity_t *ent;
    TurretInfo *info;
};

// The check lies in G_TurretOfEntity, which raises the script error for an entity without a
// record.
TurretSelf Turret(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    return {ent, G_TurretOfEntity(ent)};
}

TurretInfo *TurretInfoOf(scr_entref_t entref)
{
    return Turret(entref).info;
}

// Touches only the given bit; the mode and the other requests in the same word stay as they are.
void SetTurretFlag(scr_entref_t entref, uint32_t bit, bool on)
{
    TurretInfo *info = TurretInfoOf(entref);
    if (on)
        info->flags |= bit;
    else
        info->flags &= ~bit;
}

// Points into the live client, so a write through the result changes the player at once.
player_state_t *PlayerState(scr_entref_t entref)
{
    return &GScr_GetPlayerEntityForMethod(entref)->client->ps;
}

} // namespace

// Having a record is what makes an entity a turret here. The classname serves only the error text
// and is not tested.
TurretInfo *G_TurretOfEntity(game_entity_t *ent)
{
    if (!ent->pTurretInfo)
        Scr_Errorf(kInst, "entity type '%s' is not a turret", SL_ConvertToString(ent->classname));
    return ent->pTurretInfo;
}

TurretInfo *G_TurretOfEntityShort(game_entity_t *ent)
{
    if (!ent->pTurretInfo)
        Scr_Error(kInst, "entity is not a turret", false);
    return ent->pTurretInfo;
}

// Only leaves a request in the record's flags; no shot is made here. GScr_IsTurretFiring counts
// the request as firing straight away, while ScrCmd_IsFiringTurret does not look at it.
void ScrCmd_StartFiring(scr_entref_t entref)
{
    SetTurretFlag(entref, TURRET_FIRE_REQUESTED, true);
}

void ScrCmd_StopFiring(scr_entref_t entref)
{
    SetTurretFlag(entref, TURRET_FIRE_REQUESTED, false);
}

// Calls the shooting code directly, without going through the request bit of ScrCmd_StartFiring.
void ScrCmd_ShootTurret(scr_entref_t entref)
{
    const PixNamedEventScope label("shootturret");
    Turret_ShootFromOwner(Turret(entref).ent);
}

// Clears the firing bit of the entity state only. A request left by ScrCmd_StartFiring is another
// flag and needs ScrCmd_StopFiring.
void ScrCmd_StopShootTurret(scr_entref_t entref)
{
    Turret(entref).ent->s.lerp.eFlags &= ~EF_FIRING;
}

void ScrCmd_SetMode(scr_entref_t entref)
{
    TurretInfo *info = TurretInfoOf(entref);
    // Script strings are interned, so equal names have equal ids and the loop can compare numbers
    // instead of text.
    const unsigned int name = Scr_GetConstString(kInst, 0);
    for (const TurretModeName &mode : s_turretModes) {
        if (*mode.name != name)
            continue;
        // The old mode has to be cleared first: going from manual_ai (1) to manual (0) by the OR
        // alone would leave the 1 in place.
        info->flags = (info->flags & ~TURRET_MODE_MASK) | mode.mode;
        return;
    }
    // Reached only when no name in the table matches; the flags still hold the former mode.
    Scr_Error(kInst, "Error setting the mode of a turret.\n", false);
}

void ScrCmd_GetTurretOwner(scr_entref_t entref)
{
    const game_entity_t *turret = Turret(entref).ent;
    // A turret nobody is using pushes no result at all, which is different from the none entity
    // pushed below.
    if (!turret->active)
        return;
    game_entity_t *owner = Turret_HandleEnt(turret->r.ownerNum);
    // The none entity is never in use: its script object is made by number.
    if (owner)
        GScr_AddEntity(owner);
    else
        Scr_AddEntityNum(kInst, ENTITYNUM_NONE, CLASS_NUM_ENTITY, 0);
}

// Sets the script's wish, scriptTarget. ScrCmd_GetTurretTarget reads currentTarget, so it need not
// return this entity right after the call.
void ScrCmd_SetTargetEntity(scr_entref_t entref)
{
    TurretInfo *info = TurretInfoOf(entref);
    info->scriptTarget.setEnt(GScr_GetEntity(0));
}

void ScrCmd_ClearTargetEntity(scr_entref_t entref)
{
    TurretInfoOf(entref)->scriptTarget.setEnt(nullptr);
}

void ScrCmd_GetTurretTarget(scr_entref_t entref)
{
    const TurretInfo *info = TurretInfoOf(entref);
    // Both conditions must hold: the handle names an entity and the flags say there is a target
    // position. Otherwise nothing is pushed.
    if (info->currentTarget.isDefined() && (info->flags & TURRET_HAS_TARGET_POS))
        GScr_AddEntity(info->currentTarget.ent());
}

// Returns the four arc limits as an array keyed by name, so a script reads them by string and not
// by position.
void ScrCmd_GetTurretArcLimits(scr_entref_t entref)
{
    const TurretInfo *info = TurretInfoOf(entref);
    const struct {
        uint16_t name;
        float value;
    } limits[] = {
        {scr_const.arc_min_pitch, info->arcMinPitch},
        {scr_const.arc_min_yaw, info->arcMinYaw},
        {scr_const.arc_max_pitch, info->arcMaxPitch},
        {scr_const.arc_max_yaw, info->arcMaxYaw},
    };
    Scr_MakeArray(kInst);
    for (const auto &limit : limits) {
        // The value goes on the stack before its key, since the indexed add files the value just
        // pushed under that key.
        Scr_AddFloat(kInst, limit.value);
        Scr_AddArrayStringIndexed(kInst, limit.name);
    }
}

void ScrCmd_SetAISpread(scr_entref_t entref)
{
    TurretInfoOf(entref)->aiSpread = Scr_GetFloat(kInst, 0);
}

void ScrCmd_SetPlayerSpread(scr_entref_t entref)
{
    TurretInfoOf(entref)->playerSpread = Scr_GetFloat(kInst, 0);
}

// With one argument the time goes to yaw. A second argument picks the axis by an exact,
// case-sensitive match, and any other text stores neither time.
void ScrCmd_SetConvergenceTime(scr_entref_t entref)
{
    TurretInfo *info = TurretInfoOf(entref);
    const int time = Scr_GetMsec(kInst, 0);
    const char *axis = Scr_GetNumParam(kInst) > 1 ? Scr_GetString(kInst, 1) : "yaw";
    if (!std::strcmp(axis, "pitch"))
        info->pitchConvergenceTime = time;
    else if (!std::strcmp(axis, "yaw"))
        info->yawConvergenceTime = time;
    else
        Scr_Error(kInst, "Convergence type should be either 'pitch' or 'yaw'", false);
}

void ScrCmd_SetSuppressionTime(scr_entref_t entref)
{
    TurretInfo *info = TurretInfoOf(entref);
    info->suppressionTime = Scr_GetMsec(kInst, 0);
}

void ScrCmd_SetTurretIgnoreGoals(scr_entref_t entref)
{
    // Any nonzero number turns the flag on, negative ones included.
    SetTurretFlag(entref, TURRET_IGNORE_GOALS, Scr_GetInt(kInst, 0) != 0);
}

void ScrCmd_MakeTurretUsable(scr_entref_t entref)
{
    SetTurretFlag(entref, TURRET_USABLE, true);
}

void ScrCmd_MakeTurretUnusable(scr_entref_t entref)
{
    SetTurretFlag(entref, TURRET_USABLE, false);
}

// Changes nothing: the handle is not even resolved, so the call prints its warning whatever entity
// it is made on.
void ScrCmd_SetTurretAccuracy(scr_entref_t)
{
    Com_Printf(CON_CHANNEL_SCRIPT, "WARNING: Turret Accuracy no longer has any effect\n");
}

// Changes only the turret flags in the entity state. The link to the player, the contents and the
// player's own flag are the work of PlayerCmd_CarryTurret and PlayerCmd_StopCarryTurret.
void ScrCmd_SetTurretCarried(scr_entref_t entref)
{
    game_entity_t *turret = Turret(entref).ent;
    if (Scr_GetInt(kInst, 0)) {
        turret->s.lerp.u.turret.flags |= TURRET_FLAG_CARRIED;
        return;
    }
    turret->s.lerp.u.turret.flags &= ~TURRET_FLAG_CARRIED;
    // Ending the carry is marked by a bit of its own, besides the loss of the carried bit.
    turret->s.lerp.u.turret.flags |= TURRET_NET_CARRY_ENDED;
}

void ScrCmd_SetTurretMinimapVisible(scr_entref_t entref)
{
    game_entity_t *turret = Turret(entref).ent;
    if (Scr_GetInt(kInst, 0))
        turret->s.lerp.eFlags |= EF_MINIMAP_VISIBLE;
    else
        turret->s.lerp.eFlags &= ~EF_MINIMAP_VISIBLE;
}

// Takes the turret as argument 0, not as self. It is the broadest of the firing tests: the
// entity's firing bit, a lock state other than idle or a pending fire request is enough.
void GScr_IsTurretFiring()
{
    game_entity_t *turret = GScr_GetEntity(0);
    const TurretInfo *info = G_TurretOfEntity(turret);
    Scr_AddBool(kInst, (turret->s.lerp.eFlags & EF_FIRING) || info->lockState != TURRET_LOCK_IDLE ||
                           (info->flags & TURRET_FIRE_REQUESTED));
}

// Looks at the lock state alone, so a turret that merely has a fire request gives false here and
// true in GScr_IsTurretFiring.
void ScrCmd_IsFiringTurret(scr_entref_t entref)
{
    Scr_AddBool(kInst, TurretInfoOf(entref)->lockState != TURRET_LOCK_IDLE);
}

void ScrCmd_IsTurretLockedOn(scr_entref_t entref)
{
    // Must be exactly the locked state; any other state than idle counts as firing above but not
    // as locked on.
    Scr_AddBool(kInst, TurretInfoOf(entref)->lockState == TURRET_LOCK_ON);
}

void ScrCmd_SetDefaultDropPitch(scr_entref_t entref)
{
    game_entity_t *turret = GScr_GetEntityForMethod(entref);
    // Called for its error alone: the record it returns is not needed, since the pitch is set
    // through the entity.
    G_TurretOfEntityShort(turret);
    Turret_SetDropPitch(turret, Scr_GetFloat(kInst, 0));
}

void ScrCmd_SetScanningPitch(scr_entref_t entref)
{
    game_entity_t *turret = GScr_GetEntityForMethod(entref);
    G_TurretOfEntityShort(turret);
    Turret_SetScanningPitch(turret, Scr_GetFloat(kInst, 0));
}

void ScrCmd_RestoreDefaultDropPitch(scr_entref_t entref)
{
    game_entity_t *turret = GScr_GetEntityForMethod(entref);
    G_TurretOfEntityShort(turret);
    // The default is computed anew from the turret, not read back from a saved copy.
    Turret_ComputeDropPitch(turret);
}

// Puts the view of a turret's present user back on that turret. For a turret that is idle, has no
// owner or belongs to someone else it returns quietly, while an entity that is no turret raises an
// error.
void PlayerCmd_RelinkToTurret(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    player_state_t *ps = &player->client->ps;
    game_entity_t *turret = GScr_GetEntity(0);
    // The player's view stays on it until the turret lets the user go, which only a turret does.
    G_TurretOfEntity(turret);
    // Only the turret's own user: whatever reads a turret view takes him for its user.
    if (!turret->active || !turret->r.ownerNum.isDefined() || turret->r.ownerNum.ent() != player)
        return;
    ps->viewlocked_entNum = static_cast<int16_t>(turret->s.number);
    ps->eFlags |= EF_TURRET_PRONE | EF_TURRET_DUCK;
}

// Arguments are the turret, then the origin and angle offsets from the player.
void PlayerCmd_CarryTurret(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    game_entity_t *turret = GScr_GetEntity(0);
    // Only turrets are made to ride on a player; anything else would break the link.
    G_TurretOfEntity(turret);
    vec3_t originOffset, anglesOffset;
    // Both offsets are read before anything changes, so an error over a bad one comes while turret
    // and player are still untouched.
    Scr_GetVector(kInst, 1, originOffset);
    Scr_GetVector(kInst, 2, anglesOffset);
    turret->r.svFlags &= ~SVF_TURRET_BLOCKING;
    // With no contents bits the turret matches no collision mask while it rides on the player.
    turret->r.contents = 0;
    player->client->ps.weapFlags |= PWF_CARRYING_TURRET;
    G_AttachEntityWithOffset(turret, player, 0, originOffset, anglesOffset);
}

void PlayerCmd_StopCarryTurret(scr_entref_t entref)
{
    game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    game_entity_t *turret = GScr_GetEntity(0);
    // Detached before it is moved, so the new origin and angles go to a free entity and not to one
    // still riding on the player.
    G_DetachEntity(turret);
    const unsigned int args = Scr_GetNumParam(kInst);
    // The turret itself counts as argument 0, so a call with a turret and an origin has two
    // arguments: it sets the origin and leaves the angles alone.
    if (args > 1) {
        vec3_t origin;
        Scr_GetVector(kInst, 1, origin);
        G_SetEntityOrigin(turret, origin);
    }
    if (args > 2) {
        vec3_t angles;
        Scr_GetVector(kInst, 2, angles);
        G_SetEntityAngles(turret, angles);
    }
    turret->r.svFlags |= SVF_TURRET_BLOCKING;
    // A fixed value, because PlayerCmd_CarryTurret zeroes the contents without saving them.
    turret->r.contents = TURRET_PLACED_CONTENTS;
    // Widened to 64 bits before the complement: the mask is 0xFFFFFFFFFEFFFFFF, which clears bit
    // 24 and keeps the upper half.
    player->client->ps.weapFlags &= ~static_cast<uint64_t>(PWF_CARRYING_TURRET);
}

void PlayerCmd_IsCarryingTurret(scr_entref_t entref)
{
    Scr_AddBool(kInst, (PlayerState(entref)->weapFlags & PWF_CARRYING_TURRET) != 0);
}

// Asks whether a vehicle of the given size would fit in front of the player, and hands the script
// the outcome with the position and angles found.
void PlayerCmd_CanPlayerPlaceVehicle(scr_entref_t entref)
{
    const game_entity_t *player = GScr_GetPlayerEntityForMethod(entref);
    if (!player)
        return;
    if (!player->client) {
        Scr_Error(kInst, "USAGE: CanPlayerPlaceVehicle() needs to be called on player. \n", false);
        return;
    }
    if (Scr_GetNumParam(kInst) != 6)
        Scr_Error(kInst,
                  "USAGE: CanPlayerPlaceVehicle( <radius>, <height>, <forward distance>, <up distance>, <sweep "
                  "distance>, <min normal> )\n",
                  false);
    // The radius and the height make the box the test traces.
    const float radius = Scr_GetFloat(kInst, 0);
    const float height = Scr_GetFloat(kInst, 1);
    // A negative size describes no box; zero passes both checks.
    if (radius < 0.0f)
        Scr_ParamErrorf(kInst, 0, "USAGE: CanPlayerPlaceVehicle radius %g must not be negative", radius);
    if (height < 0.0f)
        Scr_ParamErrorf(kInst, 1, "USAGE: CanPlayerPlaceVehicle height %g must not be negative", height);
    vec3_t origin, angles;
    const bool placed = G_CanPlayerPlaceVehicle(player, radius, height, Scr_GetFloat(kInst, 2), Scr_GetFloat(kInst, 3),
                                                Scr_GetFloat(kInst, 4), Scr_GetFloat(kInst, 5), origin, angles);
    // Pushed for a failed test too, so the script has to look at the result before using the
    // position.
    G_PushPlacementArray(placed, origin, angles, true);
}

// Sent as a one-time event, unlike the placement hint below, which is a flag that stays until
// changed.
void PlayerCmd_SetRiotShieldFailHint(scr_entref_t entref)
{
    G_AddEntityEvent(GScr_GetPlayerEntityForMethod(entref), EV_CANNOTPLANT, 0);
}

void PlayerCmd_SetPlacementHint(scr_entref_t entref)
{
    player_state_t *ps = PlayerState(entref);
    // The flag means off, so the sense is turned round: a true argument clears the bit, and a
    // player with the bit clear has the hint on.
    if (Scr_GetInt(kInst, 0))
        ps->weapFlags &= ~static_cast<uint64_t>(PWF_PLACEMENT_HINT_OFF);
    else
        ps->weapFlags |= PWF_PLACEMENT_HINT_OFF;
}
