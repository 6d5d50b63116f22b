/*
 * Carries out script calls that move a player, limit or freeze its input, and report its view and
 * movement state. Each method resolves its entity reference through Player or Ps, reads any
 * arguments from the server script instance, then changes or reads the player state or client, and
 * pushes a value if it has a result. Restrictions live as bits that several methods share:
 * pm_flags for movement bans, clientFlags for control freezes, weapFlags for aiming down sights.
 * The script camera methods store nothing here; they only send text commands to that one player's
 * client.
 */
#include "game/g_scr_player_move.h"

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_client_view.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_client.h"
#include "game/g_spawn.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "turret/turret_use.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// These bits belong to different words: LINK_ is tested in linkFlags, PMF_ in pm_flags and
// CONTROL_ in clientFlags. Equal values such as LINK_WEAPON_VIEW_ONLY and CONTROL_FROZEN therefore
// do not clash. GUIDANCE_REMOTE_STEERED is a value to compare with, not a bit.
enum : int {
    LINK_WEAPON_VIEW_ONLY = 0x4,
    PMF_NO_LEAN = 0x10000000,
    PMF_NO_MELEE = 0x20000000,
    PMF_SLICK = 0x40000000,
    CONTROL_FROZEN = 0x4,
    CONTROL_USE_DISABLED = 0x8,
    CONTROL_FROZEN_LOOK = 0x10,
    GUIDANCE_REMOTE_STEERED = 2,
    // The sprint times travel to the client in 14 bits.
    SPRINT_FIELD_MAX_MS = 16383,
};

// The 64-bit type gives the complement in PlayerCmd_AllowADS ones in its upper half, so clearing
// this bit leaves any higher flags alone.
constexpr uint64_t kWeapFlagNoADS = 0x20;
constexpr float kStickScale = 127.0f;
constexpr float kSetOriginLift = 1.0f;
constexpr char kCameraCommand = 'X';

// Script camera sub-codes after the command letter.
enum : int {
    // The sub-codes start at 2 because PlayerCmd_CameraActivate sends a plain 0 or 1 in the same
    // place of the command.
    CAMERA_POSITION = 2,
    CAMERA_POSITION_ENTITY = 4,
    CAMERA_LOOKAT_POINT = 8,
    CAMERA_LOOKAT_ENTITY = 16,
    CAMERA_LOOKAT_NONE = 32,
};

game_entity_t *Player(scr_entref_t entref)
{
    return GScr_GetPlayerEntityForMethod(entref);
}

// The client pointer is followed without a test, so Player has to yield an entity that has a
// client.
player_state_t *Ps(scr_entref_t entref)
{
    return &Player(entref)->client->ps;
}

void SetBit(int32_t *word, int bit, bool on)
{
    *word = on ? (*word | bit) : (*word & ~bit);
}

// An allow method: the bit forbids the action; the result is whether it was allowed before.
void AllowByPmFlag(scr_entref_t entref, int bit)
{
    // The old state is read before the bit changes, as the script gets the former permission back.
    // The argument is inverted: allowjump(0) sets PMF_NO_JUMP, and returns 1 if that bit was clear
    // until then.
    player_state_t *ps = Ps(entref);
    const bool allowedBefore = !(ps->pm_flags & bit);
    SetBit(&ps->pm_flags, bit, Scr_GetInt(kInst, 0) == 0);
    Scr_AddInt(kInst, allowedBefore);
}

// Unlike AllowByPmFlag, a nonzero argument sets the bit, and the script gets no result.
void SetControlFlagFromArg(scr_entref_t entref, int bit)
{
    game_client_t *client = Player(entref)->client;
    SetBit(&client->clientFlags, bit, Scr_GetInt(kInst, 0) != 0);
}

// Seconds into milliseconds for a sprint field: negative and over-long values are refused with the
// method's messages. The bound applies to the stored milliseconds so every accepted value fits.
void SetSprintTime(scr_entref_t entref, int32_t SprintState::*field, const char *method)
{
    player_state_t *ps = Ps(entref);
    const float seconds = Scr_GetFloat(kInst, 0);
    if (seconds < 0.0f)
        Scr_ParamErrorf(kInst, 0, "%s: duration must be >= 0", method);
    // 4.5 seconds become 4500 and are stored; 20 seconds become 20000, which is over the limit and
    // is refused. The cast below drops any fraction of a millisecond.
    const float msec = seconds * 1000.0f;
    if (msec > static_cast<float>(SPRINT_FIELD_MAX_MS))
        Scr_ParamErrorf(kInst, 0, "%s: duration must be < %d", method, SPRINT_FIELD_MAX_MS);
    ps->sprintState.*field = static_cast<int32_t>(msec);
}

// Mode names match without regard to case. A name other than ufo or noclip gives false, not an
// error.
bool IsMoveMode(const char *mode, int pmType)
{
    return (!I_stricmp(mode, "ufo") && pmType == PM_UFO) || (!I_stricmp(mode, "noclip") && pmType == PM_NOCLIP);
}

void SendCamera(const game_entity_t *player, const char *text)
{
    SV_SendGameCommandToClient(player->s.number, SV_CMD_RELIABLE, text);
}

// The guided missile the player steers, or null.
const game_entity_t *SteeredMissile(const player_state_t *ps)
{
    // The range test must come before the lock number is used as an index into g_entities;
    // ENTITYNUM_NONE marks no lock.
    if (!(ps->eFlags2 & EF2_REMOTE_CONTROL) || ps->viewlocked_entNum < 0 || ps->viewlocked_entNum >= ENTITYNUM_NONE)
        return nullptr;
    // The view lock may point at something other than a missile, so the slot must be in use, hold
    // a missile and have a nonzero weapon index before its weapon definition is read.
    const game_entity_t *ent = &g_entities[ps->viewlocked_entNum];
    if (!ent->r.inuse || ent->s.eType != ET_MISSILE || !BG_GetWeaponIndex(ent->s.weapon))
        return nullptr;
    return BG_GetWeaponDef(ent->s.weapon)->guidedMissileType == GUIDANCE_REMOTE_STEERED ? ent : nullptr;
}

// Takes the turret from the first script argument. Both the turret data and the entity type must
// agree, otherwise a script error names the classname, or an empty string when the entity has
// none.
game_entity_t *TurretArgument()
{
    game_entity_t *turret = GScr_GetEntity(0);
    if (!turret->pTurretInfo || turret->s.eType != ET_TURRET)
        Scr_Errorf(kInst, "entity type '%s' is not a turret",
                   turret->classname ? SL_ConvertToString(turret->classname) : "");
    return turret;
}

} // namespace

void PlayerCmd_SetOrigin(scr_entref_t entref)
{
    game_entity_t *ent = Player(entref);
    player_state_t *ps = &ent->client->ps;
    vec3_t origin;
    Scr_GetVector(kInst, 0, origin);
    // The entity is unlinked before its position changes and linked again only once currentOrigin
    // is up to date, so the world's spatial lists match the new place.
    SV_UnlinkEntity(ent);
    Vec3Copy(origin, ps->origin);
    // The player is put one unit above the requested point: a height of 64 is stored as 65.
    ps->origin[2] += kSetOriginLift;
    // The bit is flipped, not set, so that it is the change of value that marks a jump in
    // position. The conversion to entity state comes afterwards and so sees the new bit and
    // origin.
    ps->eFlags ^= EF_TELEPORT_BIT;
    BG_PlayerStateToEntityStateEx(ps, &ent->s, 1, 1);
    Vec3Copy(ps->origin, ent->r.currentOrigin);
    SV_LinkEntity(ent);
}

void PlayerCmd_SetVelocity(scr_entref_t entref)
{
    // The vector is written straight over the old velocity; nothing is added to it.
    Scr_GetVector(kInst, 0, Ps(entref)->velocity);
}

void PlayerCmd_SetPlayerAngles(scr_entref_t entref)
{
    game_entity_t *ent = Player(entref);
    vec3_t angles;
    Scr_GetVector(kInst, 0, angles);
    SetClientViewAngle(ent, angles);
    // Only the body's pitch is levelled, and the view keeps the requested pitch. An entity with
    // tagInfo keeps its own pitch.
    if (!ent->tagInfo)
        ent->r.currentAngles[0] = 0.0f;
}

void PlayerCmd_GetPlayerAngles(scr_entref_t entref)
{
    vec3_t forward, right, up;
    G_GetPlayerViewDirection(Player(entref), forward, right, up);
    vec3_t angles;
    Vec3ToAngles(forward, angles);
    // A forward vector alone carries no roll, so roll is reported as zero.
    angles[2] = 0.0f;
    Scr_AddVector(kInst, angles);
}

// While the player steers a guided missile, the angles are those of the missile; otherwise they
// are the client's aim pitch and yaw with zero roll.
void PlayerCmd_GetGunAngles(scr_entref_t entref)
{
    const game_client_t *client = Player(entref)->client;
    if (const game_entity_t *missile = SteeredMissile(&client->ps)) {
        Scr_AddVector(kInst, missile->r.currentAngles);
        return;
    }
    const vec3_t angles = {client->aimAngles[0], client->aimAngles[1], 0.0f};
    Scr_AddVector(kInst, angles);
}

void PlayerCmd_GetPlayerCameraPos(scr_entref_t entref)
{
    vec3_t eye;
    G_GetPlayerEyeOrigin(Ps(entref), eye);
    Scr_AddVector(kInst, eye);
}

void PlayerCmd_GetPlayerViewHeight(scr_entref_t entref)
{
    Scr_AddFloat(kInst, Ps(entref)->viewHeightCurrent);
}

void PlayerCmd_GetNormalizedMovement(scr_entref_t entref)
{
    const user_cmd_t &cmd = Player(entref)->client->sess.cmd;
    // Forward comes first and right second, the third component being unused. A full deflection of
    // 127 gives 1.0, and 64 gives about 0.5.
    const vec3_t move = {static_cast<float>(cmd.forwardmove) / kStickScale,
                         static_cast<float>(cmd.rightmove) / kStickScale, 0.0f};
    Scr_AddVector(kInst, move);
}

void PlayerCmd_GetNormalizedCameraMovement(scr_entref_t entref)
{
    const user_cmd_t &cmd = Player(entref)->client->sess.cmd;
    // Both axes are negated, with pitch first and yaw second: a pitchmove of 127 is reported as
    // -1.0.
    const vec3_t move = {static_cast<float>(-cmd.pitchmove) / kStickScale,
                         static_cast<float>(-cmd.yawmove) / kStickScale, 0.0f};
    Scr_AddVector(kInst, move);
}

void PlayerCmd_AllowStand(scr_entref_t entref)
{
    AllowByPmFlag(entref, PMF_STAND_DISABLED);
}

void PlayerCmd_AllowCrouch(scr_entref_t entref)
{
    AllowByPmFlag(entref, PMF_CROUCH_DISABLED);
}

void PlayerCmd_AllowProne(scr_entref_t entref)
{
    AllowByPmFlag(entref, PMF_PRONE_DISABLED);
}

void PlayerCmd_AllowLean(scr_entref_t entref)
{
    AllowByPmFlag(entref, PMF_NO_LEAN);
}

void PlayerCmd_AllowJump(scr_entref_t entref)
{
    AllowByPmFlag(entref, PMF_NO_JUMP);
}

void PlayerCmd_AllowSprint(scr_entref_t entref)
{
    AllowByPmFlag(entref, PMF_NO_SPRINT);
}

void PlayerCmd_AllowMelee(scr_entref_t entref)
{
    AllowByPmFlag(entref, PMF_NO_MELEE);
}

// Here the bit forces the state instead of forbidding it, so AllowByPmFlag with its inverted
// argument does not fit. The result is whether slickness was forced before.
void PlayerCmd_ForceSlick(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const bool forcedBefore = (ps->pm_flags & PMF_SLICK) != 0;
    SetBit(&ps->pm_flags, PMF_SLICK, Scr_GetInt(kInst, 0) != 0);
    Scr_AddInt(kInst, forcedBefore);
}

void PlayerCmd_AllowADS(scr_entref_t entref)
{
    player_state_t *ps = Ps(entref);
    const bool allowedBefore = !(ps->weapFlags & kWeapFlagNoADS);
    if (Scr_GetInt(kInst, 0)) {
        ps->weapFlags &= ~kWeapFlagNoADS;
    } else {
        // Setting the ban only stops later aiming, so a player who is already aiming is also taken
        // out of it by the reset event and by clearing PMF_SIGHT_AIMING. Allowing it again needs
        // neither.
        ps->weapFlags |= kWeapFlagNoADS;
        PM_AddEvent(ps, EV_RESET_ADS);
        ps->pm_flags &= ~PMF_SIGHT_AIMING;
    }
    Scr_AddInt(kInst, allowedBefore);
}

void PlayerCmd_SetSprintDuration(scr_entref_t entref)
{
    SetSprintTime(entref, &SprintState::sprintDuration, "setsprintduration");
}

void PlayerCmd_SetSprintCooldown(scr_entref_t entref)
{
    SetSprintTime(entref, &SprintState::sprintCooldown, "setsprintcooldown");
}

// Takes no argument and only raises the requirement; no method here lowers it.
void PlayerCmd_SprintUpRequired(scr_entref_t entref)
{
    Ps(entref)->sprintState.sprintButtonUpRequired = 1;
}

void PlayerCmd_FreezeControls(scr_entref_t entref)
{
    SetControlFlagFromArg(entref, CONTROL_FROZEN);
}

// Uses its own bit, independent of CONTROL_FROZEN, so each freeze must be lifted by the method
// that set it.
void PlayerCmd_FreezeControlsAllowLook(scr_entref_t entref)
{
    SetControlFlagFromArg(entref, CONTROL_FROZEN_LOOK);
}

// Tests the full freeze alone: a player held only by PlayerCmd_FreezeControlsAllowLook is reported
// as not frozen.
void PlayerCmd_AreControlsFrozen(scr_entref_t entref)
{
    Scr_AddInt(kInst, (Player(entref)->client->clientFlags & CONTROL_FROZEN) != 0);
}

void PlayerCmd_DisableUsability(scr_entref_t entref)
{
    Player(entref)->client->clientFlags |= CONTROL_USE_DISABLED;
}

void PlayerCmd_EnableUsability(scr_entref_t entref)
{
    Player(entref)->client->clientFlags &= ~CONTROL_USE_DISABLED;
}

void PlayerCmd_IsInMoveMode(scr_entref_t entref)
{
    const int pmType = Ps(entref)->pm_type;
    bool inMode = IsMoveMode(Scr_GetString(kInst, 0), pmType);
    // The optional second name is read only if the first did not match, so the call answers
    // whether either mode is active.
    if (!inMode && Scr_GetNumParam(kInst) > 1)
        inMode = IsMoveMode(Scr_GetString(kInst, 1), pmType);
    Scr_AddBool(kInst, inMode);
}

void PlayerCmd_IsInVehicle(scr_entref_t entref)
{
    Scr_AddBool(kInst, (Ps(entref)->eFlags & EF_VEHICLE) != 0);
}

void PlayerCmd_IsRemoteControlling(scr_entref_t entref)
{
    const int eFlags2 = Ps(entref)->eFlags2;
    Scr_AddBool(kInst, (eFlags2 & EF2_REMOTE_CONTROL) || (eFlags2 & EF2_REMOTE_CONTROL_ALT));
}

void PlayerCmd_IsWeaponViewOnlyLinked(scr_entref_t entref)
{
    Scr_AddBool(kInst, (Ps(entref)->linkFlags & LINK_WEAPON_VIEW_ONLY) != 0);
}

void PlayerCmd_GetVehicleOccupied(scr_entref_t entref)
{
    game_entity_t *ent = Player(entref);
    // Outside a vehicle the method returns without pushing a value. Inside one, the player's owner
    // number is what names the vehicle, so it must be defined.
    if (!(ent->client->ps.eFlags & EF_VEHICLE))
        return;
    if (!ent->r.ownerNum.isDefined())
        Scr_Errorf(kInst, "Player %s is attached to a vehicle but has no owner", ent->client->sess.cs.name);
    GScr_AddEntity(ent->r.ownerNum.ent());
}

void PlayerCmd_SetClientThirdPerson(scr_entref_t entref)
{
    Ps(entref)->bThirdPerson = Scr_GetInt(kInst, 0) != 0;
}

void PlayerCmd_CameraActivate(scr_entref_t entref)
{
    const game_entity_t *ent = Player(entref);
    // Sends, for example, "X 1" to switch the camera on and "X 0" to switch it off.
    SendCamera(ent, va("%c %i", kCameraCommand, Scr_GetInt(kInst, 0) != 0));
}

void PlayerCmd_CameraSetPosition(scr_entref_t entref)
{
    const game_entity_t *ent = Player(entref);
    // Any first argument that is not a vector is taken as an entity, and only its number is sent,
    // as in "X 4 12". A second argument is not read in that case.
    if (Scr_GetType(kInst, 0) != VAR_VECTOR) {
        SendCamera(ent, va("%c %i %i", kCameraCommand, CAMERA_POSITION_ENTITY, GScr_GetEntity(0)->s.number));
        return;
    }
    vec3_t position;
    Scr_GetVector(kInst, 0, position);
    vec3_t angles = {0.0f, 0.0f, 0.0f};
    // Angles are optional: if they are missing or not a vector, zeros are sent, so the command has
    // six numbers after the sub-code either way.
    if (Scr_GetNumParam(kInst) > 1 && Scr_GetType(kInst, 1) == VAR_VECTOR)
        Scr_GetVector(kInst, 1, angles);
    SendCamera(ent, va("%c %i %f %f %f %f %f %f", kCameraCommand, CAMERA_POSITION, position[0], position[1],
                       position[2], angles[0], angles[1], angles[2]));
}

void PlayerCmd_CameraSetLookAt(scr_entref_t entref)
{
    const game_entity_t *ent = Player(entref);
    // Without arguments the look-at target is dropped, which sends "X 32".
    if (!Scr_GetNumParam(kInst)) {
        SendCamera(ent, va("%c %i", kCameraCommand, CAMERA_LOOKAT_NONE));
        return;
    }
    if (Scr_GetType(kInst, 0) != VAR_VECTOR) {
        SendCamera(ent, va("%c %i %i", kCameraCommand, CAMERA_LOOKAT_ENTITY, GScr_GetEntity(0)->s.number));
        return;
    }
    vec3_t point;
    Scr_GetVector(kInst, 0, point);
    SendCamera(ent, va("%c %i %f %f %f", kCameraCommand, CAMERA_LOOKAT_POINT, point[0], point[1], point[2]));
}

void PlayerCmd_RemoteControlTurret(scr_entref_t entref)
{
    game_entity_t *ent = Player(entref);
    // The turret is checked before the freeze test, so a wrong argument raises an error even for a
    // frozen player. With a proper turret, a frozen player is ignored silently.
    game_entity_t *turret = TurretArgument();
    if (ent->client->clientFlags & CONTROL_FROZEN)
        return;
    Turret_StartRemoteUse(turret, ent);
}

// There is no freeze test here, so a player frozen during remote use can still be released from
// the turret.
void PlayerCmd_RemoteControlTurretOff(scr_entref_t entref)
{
    game_entity_t *ent = Player(entref);
    Turret_StopRemoteUse(TurretArgument(), ent);
}
