/*
 * Turns weapons into item entities in the world and moves those items each frame until they rest.
 * The drop functions work out a start point and velocity and go through LaunchItem, which spawns
 * the item and records it in a limited table of handles; a full table gives up an old item first.
 * Drop_Weapon then moves ammo and options from the holder to the item before taking the weapon
 * away. G_RunItem later advances the item by traces, slides it off steep surfaces, and either
 * lands it or frees it.
 */
#include "game/g_item_drop.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_items.h"
#include "game/g_main.h"
#include "game/g_utils.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

namespace {

enum : int {
    // The cast is needed because the value is the sign bit, which does not fit a positive int.
    CONTENTS_NODROP = static_cast<int>(0x80000000u),
};

// In the milliseconds of level.time: for one second the item keeps its dropper's number, then
// DroppedItemThink clears it.
constexpr int kDroppedItemThinkDelay = 1000;
// A move blocked within its first hundredth counts as resting. For a 20 unit move that is contact
// within 0.2 units.
constexpr float kLandingFraction = 0.01f;

// A slot is empty when its handle is not defined. G_FreeDroppedWeaponSlot searches only the first
// g_maxDroppedWeapons slots, so the limit can be lower than the array size.
EntHandle droppedWeapons[MAX_DROPPED_WEAPONS];


int OwnerNumber(const game_entity_t *ent)
{
    return ent->r.ownerNum.isDefined() ? ent->r.ownerNum.entnum() : ENTITYNUM_NONE;
}

// The smallest squared distance from the item to a playing client; FLT_MAX with none.
float NearestPlayingClientDistanceSq(const game_entity_t *item)
{
    float best = FLT_MAX;
    for (int i = 0; i < level.maxclients; ++i) {
        const game_entity_t *ent = &g_entities[i];
        // Clients that are still connecting or are not in the playing state do not count, so they
        // cannot keep an item near them from being cleaned up.
        if (!ent->client || ent->client->sess.connected != CON_CONNECTED ||
            ent->client->sess.sessionState != SESS_STATE_PLAYING)
            continue;
        best = std::min(best, Vec3DistanceSq(item->r.currentOrigin, ent->r.currentOrigin));
    }
    return best;
}

bool IsExchanged(const game_entity_t *item)
{
    return (item->flags & FL_ITEM_BEING_EXCHANGED) != 0;
}

// The reserve the player's other weapons of the same ammo keep.
int ReserveKeptByOthers(const player_state_t *ps, Weapon weapon)
{
    return BG_GetMaxPoolAmmo(ps, weapon, weapon);
}

// Fills one record for the weapon and one for its dual-wield or alternate partner. It reads the
// player's live ammo, so it must run before BG_TakePlayerWeapon.
void G_SetItemAmmoFromPlayer(game_entity_t *item, game_entity_t *player, Weapon weapon)
{
    const player_state_t *ps = &player->client->ps;
    const Weapon weapons[2] = {weapon, BG_IsDualWieldWeapon(weapon) ? BG_GetDualWieldWeapon(weapon)
                                                                      : BG_GetAltWeapon(weapon)};
    for (int i = 0; i < 2; ++i) {
        // Index 0 means there is no such weapon, so a weapon without a partner leaves the second
        // record untouched.
        if (!BG_GetWeaponIndex(weapons[i]))
            continue;
        item_ammo_t *record = &item->kind.item[i];
        // Only the reserve beyond what the other weapons keep goes with the item: 90 rounds with
        // 60 kept gives 30, while 40 with 60 kept would be -20 and is clamped to 0. The clip goes
        // in full.
        record->ammoCount = std::max(0, BG_GetAmmoNotInClip(ps, weapons[i]) - ReserveKeptByOthers(ps, weapons[i]));
        record->clipAmmoCount = BG_GetAmmoInClip(ps, weapons[i]);
        record->weapon = weapons[i];
    }
}

// A weapon that lies as it is stowed shows its second world model, grenades and stored killstreak
// weapons excepted.
const XModel *DroppedModel(const WeaponDef *def)
{
    if (!def->worldModel)
        return nullptr;
    // The second model is used only if it exists; otherwise the first one is shown.
    const bool stowed = def->useDroppedModelAsStowed && def->worldModel[1] &&
                        def->weaponClass != WEAPCLASS_GRENADE && def->weaponClass != WEAPCLASS_KILLSTREAK_ALT_STORED;
    return def->worldModel[stowed ? 1 : 0];
}

// Moves a launched item to a tag of the entity. Without that tag the item stays at its launch
// origin.
void PlaceAtTag(game_entity_t *item, game_entity_t *ent, unsigned int tag)
{
    vec3_t tagPos;
    if (!G_DObjGetWorldTagPos(ent, tag, tagPos))
        return;
    vec3_t start;
    // The trace starts at the middle of the entity's box and stops at the first obstacle, so a tag
    // that pokes through a wall does not put the item behind it.
    for (int i = 0; i < 3; ++i)
        start[i] = ent->r.currentOrigin[i] + (ent->r.mins[i] + ent->r.maxs[i]) * 0.5f;
    TraceResults trace;
    G_ItemTrace(&trace, start, item->r.mins, item->r.maxs, tagPos, ent->s.number, G_ItemClipMask(item));
    G_LerpPoint(start, tagPos, trace.fraction, item->s.lerp.pos.trBase);
    Vec3Copy(item->s.lerp.pos.trBase, item->r.currentOrigin);
    // The trajectory restarts from the new base at the current time. Its launch velocity in
    // trDelta is kept, so the item still flies off from the tag.
    item->s.lerp.pos.trTime = level.time;
}

// Half the box height above the entity's origin: a box from 0 to 70 launches the item 35 units up.
void LaunchOrigin(const game_entity_t *ent, vec3_t origin)
{
    Vec3Copy(ent->r.currentOrigin, origin);
    origin[2] += (ent->r.maxs[2] - ent->r.mins[2]) * 0.5f;
}

void LandItem(game_entity_t *item, const TraceResults &trace, const vec3_t end)
{
    // A surface that does not face upward at all, or a no-drop volume, cannot hold an item, so it
    // is removed. Callers must not use the item after this.
    if (trace.normal[2] <= 0.0f || SV_PointContents(item->r.currentOrigin, ENTITYNUM_NONE, CONTENTS_NODROP)) {
        G_FreeEntity(item);
        return;
    }
    G_OrientItemToSurface(item, trace.normal);
    G_SetEntityOrigin(item, end);
    // The ground number lets StartFall leave the item alone while that entity is in use and
    // stationary. If it goes away or starts to move, the item can fall again.
    const uint16_t ground = Trace_GetEntityHitId(&trace);
    item->s.groundEntityNum = ground;
    g_entities[ground].flags |= FL_GROUND_ENTITY_OF_ITEMS;
    SV_LinkEntity(item);
}

// Starts a fall unless the item already moves, rests on a still entity or is suspended; false when
// a physics body moves it.
bool StartFall(game_entity_t *item)
{
    const int ground = item->s.groundEntityNum;
    if (ground != ENTITYNUM_NONE && g_entities[ground].r.inuse && g_entities[ground].s.lerp.pos.trType == TR_STATIONARY)
        return true;
    trajectory_t &pos = item->s.lerp.pos;
    if (pos.trType == TR_GRAVITY || pos.trType == TR_RAGDOLL_GRAVITY)
        return true;
    if (pos.trType == TR_PHYSICS)
        return false;
    // Spawn flag bit 0 marks a suspended item, whose trajectory is left as it is. Other items
    // start falling from rest at their current origin.
    if (!(item->spawnflags & 1)) {
        pos.trType = TR_GRAVITY;
        pos.trTime = level.time;
        Vec3Copy(item->r.currentOrigin, pos.trBase);
        Vec3Clear(pos.trDelta);
    }
    return true;
}

} // namespace

// The slot is not range-checked; it must be a valid index into the table.
game_entity_t *G_GetDroppedWeapon(int slot)
{
    return droppedWeapons[slot].isDefined() ? droppedWeapons[slot].ent() : nullptr;
}

// Returns an empty slot, freeing an item if needed. The victim is the item whose nearest playing
// client is farthest away: squared distances of 100, 2500 and 900 free slot 1. With nobody
// playing, all scores are FLT_MAX and the first eligible slot wins, as later ones only tie.
int G_FreeDroppedWeaponSlot()
{
    const int n = Dvar_GetInt(g_maxDroppedWeapons);
    ASSERT(n >= 1 && n <= MAX_DROPPED_WEAPONS);
    int chosen = -1;
    float bestScore = -1.0f;
    for (int i = 0; i < n; ++i) {
        if (!droppedWeapons[i].isDefined())
            return i;
        const game_entity_t *item = droppedWeapons[i].ent();
        if (IsExchanged(item) || BG_GetWeaponDef(item->s.weapon)->avoidDropCleanup)
            continue;
        const float score = NearestPlayingClientDistanceSq(item);
        if (score > bestScore) {
            bestScore = score;
            chosen = i;
        }
    }
    // Reached only when every slot is filled and each item is being exchanged or is marked
    // avoidDropCleanup. The second mark is ignored here, since a slot must be returned.
    if (chosen < 0) {
        Com_Printf(CON_CHANNEL_SYSTEM,
                   "Could not find a suitable weapon entity to free out of %i possible.  Using index zero.\n", n);
        // The item being exchanged is still in use by the pickup: the first other slot goes.
        chosen = 0;
        for (int i = 0; i < n; ++i) {
            if (!IsExchanged(droppedWeapons[i].ent())) {
                chosen = i;
                break;
            }
        }
    }
    G_FreeEntity(droppedWeapons[chosen].ent());
    droppedWeapons[chosen].setEnt(nullptr);
    return chosen;
}

game_entity_t *LaunchItem(const vec3_t angles, Weapon weapon, const vec3_t origin, const vec3_t velocity, int owner)
{
    ASSERT(!std::isnan(origin[0]) && !std::isnan(origin[1]) && !std::isnan(origin[2]));
    ASSERT(!std::isnan(velocity[0]) && !std::isnan(velocity[1]) && !std::isnan(velocity[2]));
    if (!BG_IsKnownWeaponOrNone(weapon))
        Com_Error(ERR_DROP, "\x15LaunchItem() - Bad item WEAPIDX %i on entity", BG_GetWeaponIndex(weapon));
    game_entity_t *item = G_Spawn();
    // The new item is not in the table while the slot is chosen, so it cannot be picked for
    // removal itself.
    droppedWeapons[G_FreeDroppedWeaponSlot()].setEnt(item);
    item->s.eType = ET_ITEM;
    item->s.weapon = weapon;
    G_GetWeaponItemClassname(weapon, &item->classname);
    item->kind.item[0].weapon = weapon;
    Vec3Copy(kItemMins, item->r.mins);
    Vec3Copy(kItemMaxs, item->r.maxs);
    item->r.contents = ITEM_CONTENTS;
    // Without a dropping client anybody may take it at once.
    item->s.clientNum = static_cast<uint8_t>(owner < level.maxclients ? owner : ITEM_NO_DROPPER);
    const XModel *model = DroppedModel(BG_GetWeaponDef(weapon));
    if (model) {
        G_EntitySetModelIndex(item, model->name);
        G_UpdateEntityDObj(item);
        G_SetItemHideParts(item, weapon);
    }
    item->handler = ENT_HANDLER_DROPPED_ITEM;
    G_SetEntityOrigin(item, origin);
    item->s.lerp.pos.trType = TR_GRAVITY;
    G_SetEntityAngles(item, angles);
    item->s.lerp.pos.trTime = level.time;
    // Drops the fractions toward zero: 12.7 becomes 12 and -12.7 becomes -12.
    for (int i = 0; i < 3; ++i)
        item->s.lerp.pos.trDelta[i] = std::trunc(velocity[i]);
    item->flags = FL_DROPPED_ITEM;
    item->thinkTime = level.time + kDroppedItemThinkDelay;
    item->s.groundEntityNum = ENTITYNUM_NONE;
    // An item dropped by someone standing on an entity with EF2_POSITION_HISTORY starts with that
    // entity as its ground. The range check comes first because owner indexes g_entities.
    if (owner < MAX_GENTITY_COUNT && g_entities[owner].r.inuse) {
        const int ground = g_entities[owner].s.groundEntityNum;
        if (ground != ENTITYNUM_NONE && (g_entities[ground].s.lerp.eFlags2 & EF2_POSITION_HISTORY))
            item->s.groundEntityNum = static_cast<uint16_t>(ground);
    }
    SV_LinkEntity(item);
    return item;
}

game_entity_t *Drop_WeaponItem(game_entity_t *ent, Weapon weapon, float yawOffset, bool noVelocity)
{
    // Only the yaw is used, so looking up or down does not change the throw; height comes from the
    // upward speed alone.
    const vec3_t angles = {0.0f, ent->r.currentAngles[1] + yawOffset, 0.0f};
    vec3_t velocity = {0.0f, 0.0f, 0.0f};
    if (!noVelocity) {
        vec3_t axis[3];
        AnglesToAxis(angles, axis);
        Vec3Scale(axis[0], Dvar_GetFloat(g_dropForwardSpeed), velocity);
        velocity[2] += Dvar_GetFloat(g_dropUpSpeedBase) + G_CRandomFloat() * Dvar_GetFloat(g_dropUpSpeedRand);
        velocity[0] += G_CRandomFloat() * Dvar_GetFloat(g_dropHorzSpeedRand);
        velocity[1] += G_CRandomFloat() * Dvar_GetFloat(g_dropHorzSpeedRand);
    }
    vec3_t origin;
    LaunchOrigin(ent, origin);
    return LaunchItem(angles, weapon, origin, velocity, ent->s.number);
}

// Throws along the client's aim yaw: yaw 90 with forwardSpeed 99 gives about (0, 100, upSpeed). An
// entity without a client ignores both speeds and drops the item with zero velocity.
game_entity_t *Drop_WeaponItemWithSpeed(game_entity_t *ent, Weapon weapon, float forwardSpeed, float upSpeed)
{
    vec3_t angles = {0.0f, 0.0f, 0.0f};
    vec3_t velocity = {0.0f, 0.0f, 0.0f};
    if (ent->client) {
        const float yaw = ent->client->aimAngles[1];
        angles[1] = yaw;
        const float radians = yaw * static_cast<float>(M_PI / 180.0);
        velocity[0] = (1.0f + forwardSpeed) * std::cos(radians);
        velocity[1] = (1.0f + forwardSpeed) * std::sin(radians);
        velocity[2] = upSpeed;
    }
    vec3_t origin;
    LaunchOrigin(ent, origin);
    return LaunchItem(angles, weapon, origin, velocity, ent->s.number);
}

// One round in the clip is enough; otherwise the reserve must exceed what the player's other
// weapons keep.
bool G_PlayerHasDroppableAmmo(game_entity_t *player, Weapon weapon)
{
    const player_state_t *ps = &player->client->ps;
    return BG_GetAmmoInClip(ps, weapon) >= 1 || BG_GetAmmoNotInClip(ps, weapon) - ReserveKeptByOthers(ps, weapon) >= 1;
}

// Returns null when nothing was dropped, so callers must check the result.
game_entity_t *Drop_Weapon(game_entity_t *ent, Weapon weapon, unsigned int tag, float forwardSpeed, float upSpeed)
{
    // An alternate mode is not dropped by itself; the weapon it belongs to takes its place for the
    // rest of the function.
    if (BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_ALTMODE) {
        const Weapon alt = BG_GetAltWeapon(weapon);
        if (!BG_GetWeaponIndex(alt)) {
            char name[256];
            BG_GetWeaponName(weapon, name, sizeof(name));
            Com_PrintError(CON_CHANNEL_SERVER,
                           "Drop_Weapon(): Trying to drop alt-type weapon, \"%s\", but it has no corresponding altWeapon set.\n",
                           name);
            return nullptr;
        }
        weapon = alt;
    }
    if (ent->client) {
        player_state_t *ps = &ent->client->ps;
        if (!BG_PlayerHasWeapon(ps, weapon) || !G_PlayerHasDroppableAmmo(ent, weapon) ||
            (BG_WeaponIsClipOnly(weapon) && BG_GetAmmoInClip(ps, weapon) < 1)) {
            // A weapon with nothing to drop is still taken from the player, though no item
            // appears.
            BG_TakePlayerWeapon(ps, weapon);
            return nullptr;
        }
    }
    // Both speeds at exactly zero select the throw set by the dvars; any other value selects the
    // explicit speeds.
    game_entity_t *item = forwardSpeed != 0.0f || upSpeed != 0.0f
                              ? Drop_WeaponItemWithSpeed(ent, weapon, forwardSpeed, upSpeed)
                              : Drop_WeaponItem(ent, weapon, 0.0f, false);
    // The held options and the ammo must be read before BG_TakePlayerWeapon below removes the
    // weapon from the player state.
    const PlayerHeldWeapon *held = ent->client ? BG_GetHeldWeapon(&ent->client->ps, weapon) : nullptr;
    item->s.renderOptions = held ? static_cast<int32_t>(held->options) : 0;
    if (ent->client) {
        G_SetItemAmmoFromPlayer(item, ent, weapon);
        BG_TakePlayerWeapon(&ent->client->ps, weapon);
    } else {
        G_SetItemRandomDropAmmo(item, weapon);
    }
    if (tag)
        PlaceAtTag(item, ent, tag);
    // Replaces the yaw-only launch angles with the full angles of the entity.
    G_SetEntityAngles(item, ent->r.currentAngles);
    return item;
}

game_entity_t *Drop_WeaponDefault(game_entity_t *ent, Weapon weapon, unsigned int tag)
{
    return Drop_Weapon(ent, weapon, tag, 0.0f, 0.0f);
}

game_entity_t *Drop_WeaponWithModelVariant(game_entity_t *ent, Weapon weapon, unsigned int tag)
{
    // The variant is read before the drop, because a successful drop takes the weapon from the
    // player.
    const PlayerHeldWeapon *held = ent->client ? BG_GetHeldWeapon(&ent->client->ps, weapon) : nullptr;
    const int variant = held ? held->modelVariant : 0;
    game_entity_t *item = Drop_WeaponDefault(ent, weapon, tag);
    if (item)
        item->s.weaponModel = static_cast<uint8_t>(variant);
    return item;
}

void DroppedItemThink(game_entity_t *item)
{
    item->s.clientNum = ITEM_NO_DROPPER;
}

// Moves the item by one 50 ms step. When StartFall reports a physics body, nothing here runs, not
// even the think.
void G_RunItem(game_entity_t *item)
{
    ASSERT(item->s.eType != ET_PLAYER_CORPSE);
    if (!StartFall(item))
        return;
    trajectory_t &pos = item->s.lerp.pos;
    // A resting or attached item needs no trace, but its think must still run.
    if (pos.trType == TR_STATIONARY || item->tagInfo) {
        G_RunThink(item);
        return;
    }
    vec3_t target;
    BG_EvaluateTrajectoryFast(&pos, level.time + 50, target);
    const int mask = G_ItemClipMask(item);
    ASSERT_MSG(!(item->r.contents & mask), "(!( ent->r.contents & mask ))");
    // A move shorter than about 0.3 units is stretched one unit downward, so the trace has enough
    // length to find the ground beneath.
    if (Vec3DistanceSq(item->r.currentOrigin, target) < 0.1f)
        target[2] -= 1.0f;
    TraceResults trace;
    G_ItemTrace(&trace, item->r.currentOrigin, item->r.mins, item->r.maxs, target, OwnerNumber(item), mask);
    vec3_t end;
    if (trace.fraction < 1.0f) {
        G_LerpPoint(item->r.currentOrigin, target, trace.fraction, end);
        // Blocked almost at once by a surface steeper than 60 degrees: the item slides along it
        // instead of landing on it.
        if (!trace.startsolid && trace.fraction < kLandingFraction && trace.normal[2] < 0.5f) {
            vec3_t move;
            Vec3Sub(target, item->r.currentOrigin, move);
            vec3_t target2;
            // Cancels the motion into the surface and ends one unit off it. With normal (1, 0, 0)
            // and move (-10, 0, -4) the factor is 11, so the net move becomes (1, 0, -4).
            Vec3Mad(target, 1.0f - Vec3Dot(trace.normal, move), trace.normal, target2);
            TraceResults slide;
            G_ItemTrace(&slide, end, item->r.mins, item->r.maxs, target2, OwnerNumber(item), mask);
            vec3_t slid;
            G_LerpPoint(end, target2, slide.fraction, slid);
            Vec3Copy(slid, end);
            // The landing test below must judge the slide: if it ran freely, the item goes on
            // falling next frame.
            trace = slide;
        }
        // Contact replaces the fall with a straight 50 ms move to the end point. If the item does
        // not land now, StartFall begins a new fall from zero speed next frame.
        pos.trType = TR_LINEAR_STOP;
        pos.trTime = level.time;
        pos.trDuration = 50;
        Vec3Copy(item->r.currentOrigin, pos.trBase);
        // Distance per 50 ms turned into speed per second: 3 units become 60, and 60 over 0.05
        // seconds covers the 3 units again.
        for (int i = 0; i < 3; ++i)
            pos.trDelta[i] = (end[i] - item->r.currentOrigin[i]) * 20.0f;
        Vec3Copy(end, item->r.currentOrigin);
    } else {
        Vec3Copy(target, item->r.currentOrigin);
        Vec3Copy(target, end);
    }
    SV_LinkEntity(item);
    G_RunThink(item);
    // The think may have freed the item, so inuse is checked before landing it.
    if (!item->r.inuse || trace.fraction >= kLandingFraction)
        return;
    LandItem(item, trace, end);
}
