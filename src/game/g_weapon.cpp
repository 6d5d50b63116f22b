/*
 * Turns a player's trigger, throw or give request into shots, missiles and held weapons. A shot
 * passes through one weaponParms: G_SetupWeaponParms fills the definitions, G_CalcMuzzlePoints
 * needs those to add the axes and muzzle, and the fire functions read both. Missiles then take on
 * the motion of what launched them and catch up with any time offset. Heat is updated per held
 * weapon, with the vehicle's record as the source for a seat gun. Giving a weapon fills held slots
 * and may select an offhand on the client.
 */
#include "game/g_weapon.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_events.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_load.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "clientscript/scr_vm_threads.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapon_switch.h"
#include "cgame/cg_draw_debug.h"
#include "game/g_bot.h"
#include "game/g_client_view.h"
#include "game/g_dobj.h"
#include "game/g_items.h"
#include "game/g_main.h"
#include "game/g_scr_const.h"
#include "game/g_missile.h"
#include "game/g_target.h"
#include "game/g_vehicle_seats.h"
#include "game/g_weapon_register.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "server/sv_game.h"
#include "turret/turret.h"
#include "turret/turret_use.h"
#include "universal/q_shared.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    GUIDED_MISSILE_TV = 6,
    LINK_WEAPONVIEW_ONLY = 0x4,
    WEAPLOCK_LOCKED = 0x2,
};

constexpr float kStackSpreadHalf = 0.5f;
constexpr float kRocketConeLength = 16.0f;
constexpr float kRecoilPush = 64.0f;
constexpr int kPlatformSampleMsec = 200;
// How long the platform's velocity stays drawn: a thrown grenade's or rocket's, a launched one's.
constexpr int kPlatformDebugMsec = 1000;
constexpr int kLauncherPlatformDebugMsec = 10000;

const float kDebugColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};

// Projectiles of a stacked shot fan out in yaw.
float StackedYawOffset(const game_entity_t *ent, const weaponParms *wp, int shotIndex)
{
    const int count = wp->weapDef->stackFire;
    if (BG_GetWeaponFireType(wp->weapon) != FIRETYPE_STACKED || count <= 1)
        return 0.0f;
    const float spread = BG_GetStackFireSpread(wp->weapon);
    // With a spread of 10, the shot whose index equals weaponShotCount goes to +5 and the other to
    // -5.
    if (count == 2) {
        const bool first = static_cast<uint32_t>(shotIndex) == ent->client->ps.weaponShotCount;
        return first ? spread * kStackSpreadHalf : -spread * kStackSpreadHalf;
    }
    // Shots count from 1 here: three shots with a spread of 10 leave at -5, 0 and +5.
    return spread / static_cast<float>(count - 1) * static_cast<float>(shotIndex - 1) - spread * kStackSpreadHalf;
}

// spreadScale slides between the smallest and the largest spread: 2 and 6 at a scale of 0.5 give
// 4.
float ShotSpread(const game_entity_t *ent, const weaponParms *wp)
{
    const player_state_t &ps = ent->client->ps;
    float minSpread = 0.0f, maxSpread = 0.0f;
    BG_GetWeaponSpread(&ps, wp->weapon, &minSpread, &maxSpread);
    const float scale = ent->client->spreadScale;
    // Only a fully raised weapon starts from adsSpread: with 0 in place of the 2 above, the same
    // scale gives 3. A weapon still on its way up uses the other range.
    if (ps.fWeaponPosFrac == 1.0f)
        return wp->weapDef->adsSpread + (maxSpread - wp->weapDef->adsSpread) * scale;
    return minSpread + (maxSpread - minSpread) * scale;
}

// Charge Shot: from the second charge level on the alternate weapon fires.
Weapon ChargedWeapon(Weapon weapon, int shotCount)
{
    if (BG_GetWeaponFireType(weapon) != FIRETYPE_CHARGESHOT || shotCount < 2)
        return weapon;
    const Weapon alt = BG_GetAltWeapon(weapon);
    // Without an alternate weapon the charged shot falls back to the weapon itself.
    if (BG_GetWeaponIndex(alt) == 0)
        return weapon;
    return alt;
}

// The velocity of what the thrower stands on, when it keeps a position history.
bool PlatformVelocity(const game_entity_t *ent, int debugDuration, vec3_t out)
{
    // An entity without a client is treated as standing on nothing and gets no platform velocity.
    const int ground = ent->client ? ent->client->ps.groundEntityNum : ENTITYNUM_NONE;
    if (!G_EntNumHasEFlag2Bit31(ground, level.num_entities))
        return false;
    vec3_t then, now;
    Vec3Copy(ent->r.currentOrigin, then);
    Vec3Copy(then, now);
    // Carries the thrower's present position back 200 ms along the platform's motion. The
    // difference is what the platform alone moved him; his own running is not in it.
    BG_EvaluateMoverPosition(BG_SIDE_SERVER, 0, ground, level.time, level.time - kPlatformSampleMsec, then, nullptr);
    vec3_t delta;
    Vec3Sub(now, then, delta);
    const float distance = Vec3Normalize(delta);
    // The delta is a unit vector by now, so its length is put back and divided by 0.2 seconds: 40
    // units become 200 units a second.
    Vec3Scale(delta, distance / (kPlatformSampleMsec / 1000.0f), out);
    if (Dvar_GetBool(missileDebugDraw)) {
        vec3_t end;
        Vec3Add(now, out, end);
        CG_DebugLine(now, end, kDebugColor, 1, debugDuration);
        CG_DebugStar(end, kDebugColor, debugDuration);
    }
    return true;
}

// What the thrower's own motion, its vehicle and its platform hand on to a launched grenade.
void InheritThrowerMotion(const game_entity_t *ent, game_entity_t *grenade, const vec3_t velocity, int debugDuration)
{
    // Changes the grenade's trDelta directly, so it has to run before CatchUpMissile lets the
    // grenade think.
    if (!ent->client)
        return;
    const player_state_t &ps = ent->client->ps;
    vec3_t dir;
    Vec3NormalizeTo(velocity, dir);
    float *delta = grenade->s.lerp.pos.trDelta;
    // Just the part of the thrower's velocity along the throw counts: running 200 forward adds
    // 200, running sideways adds nothing, and backing away slows the grenade.
    Vec3Mad(delta, Vec3Dot(ps.velocity, dir), dir, delta);
    if ((ps.eFlags & EF_VEHICLE) && ps.viewlocked_entNum) {
        const game_entity_t *vehicle = &g_entities[ps.viewlocked_entNum];
        // The vehicle's movement is added whole, in all directions, unlike the thrower's own.
        Vec3Add(delta, vehicle->s.lerp.pos.trDelta, delta);
    }
    vec3_t platform;
    if (PlatformVelocity(ent, debugDuration, platform))
        Vec3Add(delta, platform, delta);
}

// A missile launched with a time offset catches up with the shooter's present at once.
void CatchUpMissile(game_entity_t *missile, bool runScripts)
{
    if (!missile)
        return;
    // An offset of 0 means the missile already starts at the present, so nothing needs to be
    // moved.
    const int timeOffset = missile->missile.timeOffset;
    if (!timeOffset)
        return;
    // Waiting script threads run before the movers are shifted, so they see them where they are
    // now.
    if (runScripts)
        Scr_RunCurrentThreads(SCRIPTINSTANCE_SERVER);
    // The movers are set to the missile's time for one think and put back right after. The two
    // calls belong together: a return between them would leave the movers displaced.
    AdjustMovers(MOVER_SIDE_SERVER, 0, level.time + timeOffset, 1);
    G_MissileThink(missile);
    RestoreMovers(MOVER_SIDE_SERVER, 0, 1);
}

int FuseFor(const game_entity_t *ent, const WeaponDef *def)
{
    // Players and other entities have separate fuse times in the weapon definition.
    return ent->client ? def->fuseTime : def->aifuseTime;
}

// Picks a random direction inside a cone around forward, at most spread degrees off it; a spread
// of 0 gives forward itself. right and up must be filled in as well.
void RocketDirection(const weaponParms *wp, float spread, vec3_t dir)
{
    // Radius of the cone at 16 units of length: a spread of 5 degrees gives tan(5) * 16, about
    // 1.4.
    const float r = std::tan(spread * 0.017453292f) * kRocketConeLength;
    const float theta = G_RandomFloat() * 360.0f * 0.017453292f;
    // The distance from the centre is drawn evenly, not by area, so shots gather toward the middle
    // of the cone.
    const float rho = G_RandomFloat();
    for (int i = 0; i < 3; ++i)
        dir[i] = wp->forward[i] * kRocketConeLength + wp->right[i] * (std::cos(theta) * rho * r) +
                 wp->up[i] * (std::sin(theta) * rho * r);
    Vec3Normalize(dir);
}

void FireProjectile(game_entity_t *ent, const weaponParms *wp, float spread)
{
    // A projectile weapon of the grenade class is lobbed as a grenade and ignores the spread.
    if (wp->weapDef->weaponClass == WEAPCLASS_GRENADE) {
        Weapon_GrenadeLauncher_Fire(ent, wp->weapon, ent->s.weaponModel, wp, true);
        return;
    }
    const player_state_t &ps = ent->client->ps;
    game_entity_t *target = nullptr;
    vec3_t targetOffset = {0.0f, 0.0f, 0.0f};
    // The lock bit, a number below the world entity and a slot in use are all required; otherwise
    // the rocket leaves without a target.
    if ((ps.weapLockFlags & WEAPLOCK_LOCKED) && ps.weapLockedEntnum >= 0 && ps.weapLockedEntnum < ENTITYNUM_WORLD &&
        g_entities[ps.weapLockedEntnum].r.inuse) {
        target = &g_entities[ps.weapLockedEntnum];
        G_GetTargetOffset(target, targetOffset);
    }
    // The rocket gets no starting velocity from here; Weapon_RocketLauncher_Fire adds the
    // platform's.
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    Weapon_RocketLauncher_Fire(ent, wp->weapon, spread, wp, zero, target, targetOffset, true);
}

} // namespace

int G_GetHeldWeaponCamo(player_state_t *ps, Weapon weapon)
{
    const PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon);
    return held ? static_cast<int>(held->modelVariant) : 0;
}

// Fills in just the weapon and its two definitions. The axes and the muzzle stay as they were, so
// the caller must set them before firing.
void G_SetupWeaponParms(weaponParms *wp, Weapon weapon)
{
    wp->weapon = weapon;
    wp->weapDef = BG_GetWeaponDef(weapon);
    wp->weapVariantDef = BG_GetWeaponVariantDef(weapon);
    ASSERT(wp->weapDef && wp->weapVariantDef);
}

// Needs a client and parms that G_SetupWeaponParms has filled, since the stack offset and the
// bullet test read the definition.
void G_CalcMuzzlePoints(const game_entity_t *ent, weaponParms *wp, int shotIndex)
{
    const game_client_t *client = ent->client;
    ASSERT(client);
    const player_state_t &ps = client->ps;
    vec3_t angles;
    Vec3Copy(ps.viewangles, angles);
    // Pitch and yaw come from aimAngles; only the roll is kept from viewangles.
    angles[0] = client->aimAngles[0];
    angles[1] = client->aimAngles[1] + StackedYawOffset(ent, wp, shotIndex);
    AnglesToVectors(angles, wp->forward, wp->right, wp->up);
    Vec3Copy(wp->forward, wp->gunForward);
    // This only prints a warning; the muzzle is still computed and the caller goes on to fire.
    if (((ps.linkFlags & LINK_WEAPONVIEW_ONLY) || (ps.eFlags & EF_TURRET_OR_VEHICLE)) &&
        wp->weapDef->weaponType == WEAPTYPE_BULLET)
        Com_Printf(CON_CHANNEL_SERVER,
                   "Client #%i: Bullet weapons are not supported for players linked with PLF_WEAPONVIEW_ONLY, on a "
                   "vehicle, or a turret.\n",
                   ent->s.number);
    G_GetPlayerEyeOrigin(&ps, wp->muzzleTrace);
}

// Fires the current weapon once. The caller's gameTime goes to bullets alone, while shotCount
// selects both the charge level and the place in a stack.
void FireWeapon(game_entity_t *ent, int gameTime, int shotCount)
{
    // A player working a turret does not fire his own weapon.
    if ((ent->client->ps.eFlags & EF_TURRET) && ent->active)
        return;
    const Weapon weapon = ChargedWeapon(ent->s.weapon, shotCount);
    // Sent before the shot is made, and with the alternate weapon if a charged shot switched to
    // it.
    G_NotifyWeapon(ent, scr_const.weapon_fired, weapon);
    weaponParms wp;
    G_SetupWeaponParms(&wp, weapon);
    G_CalcMuzzlePoints(ent, &wp, shotCount);
    const float spread = ShotSpread(ent, &wp);
    switch (wp.weapDef->weaponType) {
    case WEAPTYPE_BULLET:
        Bullet_Fire(ent, spread, &wp, ent, gameTime);
        return;
    case WEAPTYPE_GRENADE:
    case WEAPTYPE_MINE:
        G_FireGrenadeFromParms(ent, weapon, ent->s.weaponModel, &wp, true);
        return;
    case WEAPTYPE_PROJECTILE:
        FireProjectile(ent, &wp, spread);
        return;
    // Gas spawns nothing at this point, yet it needs its own case to stay out of the error below.
    case WEAPTYPE_GAS:
        return;
    default:
        Com_Error(ERR_DROP, "Unknown weapon type %i for %s\n", wp.weapDef->weaponType, wp.weapVariantDef->szInternalName);
    }
}

// Throws the selected offhand, which must be a grenade or mine. The shot index is 0 because a
// throw has no place in a stack.
void G_ThrowOffhandGrenade(game_entity_t *ent)
{
    player_state_t &ps = ent->client->ps;
    const Weapon weapon = ps.offHandWeapon;
    ASSERT(BG_GetWeaponIndex(weapon) != 0 && BG_IsGrenadeOrMine(weapon));
    weaponParms wp;
    G_SetupWeaponParms(&wp, weapon);
    G_CalcMuzzlePoints(ent, &wp, 0);
    // The player's countdown is cleared before the grenade is spawned.
    ps.grenadeTimeLeft = 0;
    G_FireGrenadeFromParms(ent, weapon, G_GetHeldWeaponCamo(&ps, weapon), &wp, true);
}

game_entity_t *G_FireGrenadeFromParms(game_entity_t *ent, Weapon weapon, int weaponModel, const weaponParms *wp,
                                      bool runScripts)
{
    const WeaponDef *def = wp->weapDef;
    vec3_t velocity;
    // Speed builds up in layers: along the aim, along the view's up axis, straight up in the
    // world, then along the aim flattened to the ground. A level aim along x with projectileSpeed
    // 900, projectileSpeedUp 100 and projectileSpeedForward 50 gives (950, 0, 100).
    Vec3Scale(wp->forward, static_cast<float>(def->projectileSpeed), velocity);
    Vec3Mad(velocity, static_cast<float>(def->projectileSpeedRelativeUp), wp->up, velocity);
    velocity[2] += static_cast<float>(def->projectileSpeedUp);
    if (def->projectileSpeedForward) {
        // Flattened and brought back to length 1, so this push keeps its strength when the player
        // looks up or down.
        vec3_t flat = {wp->forward[0], wp->forward[1], 0.0f};
        Vec3Normalize(flat);
        Vec3Mad(velocity, static_cast<float>(def->projectileSpeedForward), flat, velocity);
    }
    game_entity_t *grenade =
        G_FireGrenade(ent, wp->muzzleTrace, velocity, weapon, weaponModel, true, FuseFor(ent, def));
    if (!grenade)
        return nullptr;
    // The order is fixed: the catch-up think moves the grenade, so its final velocity must be in
    // place.
    InheritThrowerMotion(ent, grenade, velocity, kPlatformDebugMsec);
    CatchUpMissile(grenade, runScripts);
    return grenade;
}

// The launcher's variant of G_FireGrenadeFromParms: it uses just the aim speed and the world's up
// speed, and passes false where a thrown grenade passes true.
game_entity_t *Weapon_GrenadeLauncher_Fire(game_entity_t *ent, Weapon weapon, int weaponModel,
                                           const weaponParms *wp, bool runScripts)
{
    const WeaponDef *def = wp->weapDef;
    vec3_t velocity;
    Vec3Scale(wp->forward, static_cast<float>(def->projectileSpeed), velocity);
    velocity[2] += static_cast<float>(def->projectileSpeedUp);
    game_entity_t *grenade =
        G_FireGrenade(ent, wp->muzzleTrace, velocity, weapon, weaponModel, false, FuseFor(ent, def));
    if (!grenade)
        return nullptr;
    // Set before the catch-up, so the missile's first think already sees it.
    grenade->flags |= FL_STABLE_MISSILES;
    InheritThrowerMotion(ent, grenade, velocity, kLauncherPlatformDebugMsec);
    CatchUpMissile(grenade, runScripts);
    return grenade;
}

game_entity_t *Weapon_RocketLauncher_Fire(game_entity_t *ent, Weapon weapon, float spread, const weaponParms *wp,
                                          const vec3_t initialVelocity, game_entity_t *target,
                                          const vec3_t targetOffset, bool runScripts)
{
    vec3_t dir;
    RocketDirection(wp, spread, dir);
    vec3_t velocity;
    // Copied because the platform's velocity is added below and the caller's vector is const.
    Vec3Copy(initialVelocity, velocity);
    vec3_t platform;
    // A missile of type GUIDED_MISSILE_TV and one fired by an entity without a client skip the
    // platform's velocity.
    if (ent->client && wp->weapDef->guidedMissileType != GUIDED_MISSILE_TV &&
        PlatformVelocity(ent, kPlatformDebugMsec, platform))
        Vec3Add(velocity, platform, velocity);
    game_entity_t *rocket = G_FireRocket(ent, weapon, wp->muzzleTrace, dir, velocity, target, targetOffset);
    // The kick of a launcher that is not fully automatic pushes the shooter back, never up.
    if (ent->client && BG_GetWeaponFireType(weapon) != FIRETYPE_FULLAUTO) {
        // Aiming along (0.8, 0, 0.6) adds (-51.2, 0, -38.4) to the shooter's velocity. Aiming
        // downward leaves the vertical part at 0. The kick does not depend on whether a rocket was
        // made.
        float *v = ent->client->ps.velocity;
        v[0] -= wp->forward[0] * kRecoilPush;
        v[1] -= wp->forward[1] * kRecoilPush;
        v[2] += std::min(-wp->forward[2], 0.0f) * kRecoilPush;
    }
    CatchUpMissile(rocket, runScripts);
    return rocket;
}

// Shares the cone with the rocket launcher but adds no platform velocity, kick or catch-up; a
// caller that wants those must do them itself.
game_entity_t *G_FireMissileWithSpread(game_entity_t *ent, Weapon weapon, float spread, const weaponParms *wp,
                                       const vec3_t velocity, game_entity_t *target, const vec3_t targetOffset)
{
    vec3_t dir;
    RocketDirection(wp, spread, dir);
    return G_FireMissileWithVelocity(ent, weapon, wp->muzzleTrace, dir, velocity, target, targetOffset);
}

namespace {

enum : int {
    WEAPON_STATE_FIRING = 6,
    WEAPON_STATE_FIRING_LOOP = 40,
    DEEP_WATER_LEVEL = 4,
};

} // namespace

namespace {

// The turret or vehicle the player's view is locked to; null when it names no entity.
game_entity_t *ViewLockedEntity(const player_state_t *ps)
{
    // The world entity and the numbers above it are refused before the array is indexed.
    if (ps->viewlocked_entNum < 0 || ps->viewlocked_entNum >= ENTITYNUM_WORLD)
        return nullptr;
    game_entity_t *ent = &g_entities[ps->viewlocked_entNum];
    return ent->r.inuse ? ent : nullptr;
}

// The vehicle a player sits in with its own weapons put away; null otherwise.
const game_entity_t *SeatVehicle(const player_state_t *ps)
{
    const game_entity_t *veh = BG_PlayerWeaponsDisabledInVehicle(ps) ? ViewLockedEntity(ps) : nullptr;
    return veh && veh->vehicle ? veh : nullptr;
}

// The gunner the driver's seat works, or -1 when the driver uses the vehicle's main gun.
int DriverGunner(const game_entity_t *veh)
{
    // A main weapon on the vehicle takes precedence over a driver-controlled gunner gun.
    if (BG_GetWeaponIndex(veh->s.weapon))
        return -1;
    const VehicleDef *def = BG_GetVehicleDef(veh->vehicle->defIndex);
    // A position outside the gunner array counts as none, so callers can index gunners with any
    // result that is not negative.
    return def && def->driverControlledGunPos >= 0 && def->driverControlledGunPos < VEH_NUM_GUNNERS
               ? def->driverControlledGunPos
               : -1;
}

// A turret user's heat is added by the turret's fire; here it is capped, marking it overheated.
void CapUsedTurretHeat(const player_state_t *ps)
{
    const game_entity_t *turret = (ps->eFlags & EF_TURRET) ? ViewLockedEntity(ps) : nullptr;
    TurretInfo *info = turret ? turret->pTurretInfo : nullptr;
    // Acts just while the turret has its firing flag and the heat has reached 100.
    if (!info || !(turret->s.lerp.eFlags & EF_FIRING) || info->heat < 100.0f)
        return;
    info->heat = 100.0f;
    // A weapon without overheating is capped too, but not locked.
    if (BG_GetWeaponDef(turret->s.weapon)->overheatWeapon)
        info->overheating = 1;
}

// The seat gun's heat lives in the vehicle; its gunner's held record mirrors it.
void CopySeatGunHeat(player_state_t *ps)
{
    const vehicle_turret_t *gun = G_GetVehicleSeatTurret(ps);
    const Weapon weapon = G_GetVehicleSeatWeapon(ps);
    // The seat's gun may be missing from the player's held weapons; then there is nothing to
    // update.
    PlayerHeldWeapon *held = BG_GetWeaponIndex(weapon) ? BG_GetHeldWeapon(ps, weapon) : nullptr;
    if (!gun || !held || !BG_GetWeaponDef(weapon)->overheatWeapon)
        return;
    held->heat = gun->heat;
    held->overheated = gun->overheated != 0;
}

} // namespace

// Returns a pointer into the vehicle's own record, not a copy, so writes through it change the
// gun. Seats other than the driver's and the gunners' give null.
vehicle_turret_t *G_GetVehicleSeatTurret(const player_state_t *ps)
{
    const game_entity_t *veh = SeatVehicle(ps);
    if (!veh)
        return nullptr;
    scr_vehicle_t *record = veh->vehicle;
    // Gunner seats follow one another, so the first maps to gunners[0].
    if (ps->vehiclePos >= VEH_POS_MIN_GUNNER && ps->vehiclePos <= VEH_POS_MAX_GUNNER)
        return &record->gunners[ps->vehiclePos - VEH_POS_MIN_GUNNER];
    if (ps->vehiclePos != VEH_POS_DRIVER)
        return nullptr;
    const int gunner = DriverGunner(veh);
    // Without a gunner gun of his own the driver has the main turret.
    return gunner < 0 ? &record->turret : &record->gunners[gunner];
}

// Picks by the same seat rules as G_GetVehicleSeatTurret, so for the driver and gunners both name
// the same gun. Outside such a vehicle the weapon is empty.
Weapon G_GetVehicleSeatWeapon(const player_state_t *ps)
{
    const game_entity_t *veh = SeatVehicle(ps);
    if (!veh)
        return Weapon{};
    int seat = ps->vehiclePos;
    if (seat == VEH_POS_DRIVER) {
        if (DriverGunner(veh) < 0)
            return veh->s.weapon;
        // The driver's gun is looked up as if he sat in that gunner's seat.
        seat = DriverGunner(veh) + VEH_POS_MIN_GUNNER;
    }
    return Weapon{static_cast<uint32_t>(VEH_GetSeatWeapon(veh, seat))};
}

// Heats the weapon being fired and cools the rest of the held weapons, then brings in the heat of
// a mounted or vehicle gun.
void G_UpdateWeaponHeat(game_entity_t *ent)
{
    player_state_t *ps = &ent->client->ps;
    // Clamped at 0 so that a level time running backward cannot turn heating into cooling.
    const int elapsed = std::max(level.time - level.previousTime, 0);
    const bool firing = ps->weaponstate == WEAPON_STATE_FIRING || ps->weaponstate == WEAPON_STATE_FIRING_LOOP;
    const bool shallow = ps->waterLevel < DEEP_WATER_LEVEL;
    // A weapon that has no slot gives a negative number, which becomes 0. The loop wraps round
    // from there: starting at slot 3 it visits 3 to the last, then 0, 1 and 2.
    const int first = std::max(BG_GetHeldWeaponSlot(ps, ps->weapon), 0);
    for (int i = 0; i < MAX_HELD_WEAPONS; ++i) {
        const Weapon weapon = ps->heldWeapons[(first + i) % MAX_HELD_WEAPONS].weapon;
        if (BG_GetWeaponIndex(weapon) == 0)
            continue;
        const WeaponDef *def = BG_GetWeaponDef(weapon);
        const bool heating = firing && weapon.weaponData == ps->weapon.weaponData && shallow;
        // Rates are per second and elapsed is in milliseconds: a rate of 20 over 50 ms adds 1.
        if (heating)
            BG_AddWeaponHeat(ps, weapon, static_cast<float>(elapsed) * def->overheatRate / 1000.0f);
        // A firing weapon with coolWhileFiring gets both changes. In deep water the current weapon
        // does not heat, so it cools like the others.
        if (!heating || def->coolWhileFiring)
            BG_AddWeaponHeat(ps, weapon, -static_cast<float>(elapsed) * def->cooldownRate / 1000.0f);
    }
    CapUsedTurretHeat(ps);
    // Runs last, so the vehicle's value replaces whatever the loop did to the held copy of that
    // gun.
    CopySeatGunHeat(ps);
}

namespace {

enum : int {
    WEAPINVENTORY_MELEE = 4,
    GAMECMD_RELIABLE = 1,
};

// A free held-weapon slot takes the weapon; false (warned) when every slot is taken.
bool AddHeldWeapon(player_state_t *ps, Weapon weapon, int camo, uint32_t options)
{
    for (PlayerHeldWeapon &held : ps->heldWeapons) {
        if (BG_GetWeaponIndex(held.weapon))
            continue;
        // The slot is reset first, so heat or flags of an earlier weapon do not pass to the new
        // one.
        held = PlayerHeldWeapon{};
        held.weapon = weapon;
        held.modelVariant = static_cast<uint8_t>(camo);
        held.options = options;
        return true;
    }
    char name[64];
    BG_GetWeaponName(weapon, name, sizeof(name));
    Com_Printf(CON_CHANNEL_PLAYERWEAP,
               "WARNING: Trying to give the player a weapon %s when they have no held weapon slots free.\n", name);
    return false;
}

// The offhand a new offhand weapon leaves the player with.
Weapon ChooseOffhand(const player_state_t *ps, Weapon given)
{
    const Weapon current = ps->offHandWeapon;
    if (!BG_GetWeaponIndex(current))
        return given;
    // An offhand that still has ammo stays selected.
    if (BG_GetTotalAmmo(ps, current) > 0)
        return current;
    const int slot = BG_GetWeaponDef(current)->offhandSlot;
    // Looks for another held offhand of the same slot type. The new weapon is already in the list
    // by now, so the first match in slot order wins.
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (BG_GetWeaponIndex(held.weapon) && held.weapon.weaponData != current.weaponData &&
            BG_GetWeaponDef(held.weapon)->inventoryType == WEAPINVENTORY_OFFHAND &&
            BG_GetWeaponDef(held.weapon)->offhandSlot == slot)
            return held.weapon;
    }
    return given;
}

bool Givable(const player_state_t *ps, Weapon weapon, int camo)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // The definition is tested for null before its class is read. A weapon already held cannot be
    // given twice.
    if (!def || BG_PlayerHasWeapon(ps, weapon) || def->weaponClass == WEAPCLASS_TURRET ||
        def->weaponClass == WEAPCLASS_NON_PLAYER)
        return false;
    // Camo 0 needs no model of its own; any other number must have one in gunModel.
    return camo == 0 || (def->gunModel && def->gunModel[camo]);
}

void SendWeaponCommand(int clientNum, char command, Weapon weapon)
{
    // The command is a letter and the whole packed weapon value, attachments included: h and 1234
    // give "h 1234".
    SV_SendGameCommandToClient(clientNum, GAMECMD_RELIABLE,
                             va("%c %i", command, static_cast<int>(weapon.weaponData)));
}

} // namespace

// Returns 1 when the weapon was given and 0 when it was refused or a slot ran out. The later steps
// depend on the type: items stop early, offhands are selected, and others bring their alternate
// and dual-wield partner.
int G_GivePlayerWeapon(player_state_t *ps, Weapon weapon, int camo, uint32_t options)
{
    // The value a class or script sends is repaired first: the hold test, the held record and a
    // later take all see the same weapon.
    BG_SanitizeWeaponAttachments(&weapon);
    weapon = BG_NormalizeWeaponAttachmentOrder(weapon);
    // A script may ask while a client is being spawned: nothing is given then.
    if (!Givable(ps, weapon, camo) || level.clientIsSpawning)
        return 0;
    if (!AddHeldWeapon(ps, weapon, camo, options))
        return 0;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->weaponClass == WEAPCLASS_ITEM)
        return 1;
    if (def->inventoryType == WEAPINVENTORY_MELEE)
        ps->meleeWeapon = weapon;
    if (def->inventoryType == WEAPINVENTORY_OFFHAND) {
        // Must follow AddHeldWeapon, because the choice searches the held weapons.
        ps->offHandWeapon = ChooseOffhand(ps, weapon);
        G_SelectOffhand(ps->clientNum, ps->offHandWeapon);
        return 1;
    }
    const Weapon alt = BG_GetAltWeapon(weapon);
    // A charge-shot weapon gets no slot for its alternate, which ChargedWeapon looks up by itself.
    // If the alternate finds no free slot the result is 0, although the weapon itself has been
    // added.
    if (BG_GetWeaponIndex(alt) && !BG_PlayerHasWeapon(ps, alt) && BG_GetWeaponFireType(weapon) != FIRETYPE_CHARGESHOT &&
        !AddHeldWeapon(ps, alt, camo, options))
        return 0;
    const Weapon partner = BG_GetDualWieldWeapon(weapon);
    // A partner without a free slot does not change the result.
    if (BG_GetWeaponIndex(partner) && !BG_PlayerHasWeapon(ps, partner))
        AddHeldWeapon(ps, partner, camo, options);
    return 1;
}

// Asks the client to switch; the player state is not changed here.
void G_SelectWeapon(int clientNum, Weapon weapon)
{
    SendWeaponCommand(clientNum, 'h', weapon);
    // A bot switches to the weapon its record wants; a server without clients has no bots.
    if (clientNum >= 0 && clientNum < MAX_BOTS && svs.clients && SV_IsTestClient(clientNum))
        Bot_GetRecord(clientNum)->wantedWeapon = weapon;
}

// An empty weapon is allowed and clears the choice; anything else must be an offhand.
void G_SelectOffhand(int clientNum, Weapon weapon)
{
    ASSERT_MSG(!BG_GetWeaponIndex(weapon) || BG_GetWeaponDef(weapon)->inventoryType == WEAPINVENTORY_OFFHAND,
               "Weapon #%d (%s) expected to be offhand weapon or no weapon at all, but is not.",
               BG_GetWeaponIndex(weapon), BG_GetWeaponVariantDef(weapon)->szInternalName);
    SendWeaponCommand(clientNum, '\\', weapon);
}

void G_UpdateWeaponOptions(player_state_t *ps, Weapon weapon, uint32_t options)
{
    PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon);
    if (!held)
        return;
    // The named weapon is updated first, so it gets the options even when it has no alternate.
    held->options = options;
    // The alternate modes the player holds share the options, up to the first not held; a chain
    // that loops without the named weapon ends after as many steps as a player holds weapons.
    Weapon alt = BG_GetAltWeapon(weapon);
    // When A and B name each other as alternates, B is updated and the loop ends on coming back to
    // A.
    for (int step = 0; step < MAX_HELD_WEAPONS && BG_GetWeaponIndex(alt) && alt.weaponData != weapon.weaponData;
         ++step, alt = BG_GetAltWeapon(alt)) {
        PlayerHeldWeapon *altHeld = BG_GetHeldWeapon(ps, alt);
        if (!altHeld)
            return;
        altHeld->options = options;
    }
}

namespace {

// The missing-napalm hint is printed once a map.
bool s_napalmHintPrinted;

} // namespace

// Loads the weapon definitions just when none have been parsed yet; on later calls it only lets
// the napalm hint be printed again.
void G_SetupWeaponDef()
{
    s_napalmHintPrinted = false;
    Com_DPrintf(CON_CHANNEL_PLAYERWEAP, "----------------------\n");
    Com_DPrintf(CON_CHANNEL_PLAYERWEAP, "Game: G_SetupWeaponDef\n");
    if (bg_lastParsedWeaponIndex == 0) {
        // The registry is emptied before loading, since G_RegisterWeaponItem is called for weapons
        // while they load.
        G_ResetItemRegistry();
        BG_InitWeaponDefs();
        // Without a default weapon (no file system yet) there is no table to load after it.
        if (BG_GetWeaponIndexForName("defaultweapon_mp", G_RegisterWeaponItem))
            BG_LoadWeaponTable(BG_GetWeaponNameSuffix(), G_RegisterWeaponItem);
    }
    Com_DPrintf(CON_CHANNEL_PLAYERWEAP, "----------------------\n");
}

// Both outputs are written even for an unknown name; they and the result are then 0.
int G_GetWeaponItemIndex(const char *name, int *attachmentItem, int *weaponIndex)
{
    const Weapon weapon = BG_GetWeaponForName(name, G_GetWeaponIndexForName);
    const int index = BG_GetWeaponIndex(weapon);
    *weaponIndex = index;
    *attachmentItem = index ? static_cast<int>(weapon.weaponData >> 8) : 0;
    if (!index)
        return 0;
    // A weapon without an item of its own falls back to the item of its base weapon, built without
    // attachments.
    const int own = BG_GetWeaponItemIndex(weapon);
    return own > 0 ? own : BG_UnlockablesGetItemIndexForWeapon(BG_MakeWeapon(BG_GetBaseWeaponIndex(weapon)));
}

namespace {

constexpr float kBlobSpread = 36.0f;

// Wraps the lookup in the one-argument form BG_GetWeaponForName takes, with registration included.
int RegisteredWeaponIndex(const char *name)
{
    return BG_GetWeaponIndexForName(name, G_RegisterWeaponItem);
}

} // namespace

void G_SpawnNapalmBlobs(game_entity_t *missile, int count)
{
    // The blob weapon comes from the level's weapon list: without it there is nothing to spawn,
    // and the level's author is told once.
    const Weapon blob = BG_GetWeaponForName("napalmblob_mp", RegisteredWeaponIndex);
    if (!BG_GetWeaponIndex(blob) || !BG_IsGrenadeOrMine(blob)) {
        if (!s_napalmHintPrinted)
            Com_PrintError(CON_CHANNEL_SERVER, "Did you remember to add the napalmblob to the level csv?\n");
        s_napalmHintPrinted = true;
        return;
    }
    const WeaponDef *def = BG_GetWeaponDef(blob);
    vec3_t forward;
    AnglesToVectors(missile->r.currentAngles, forward, nullptr, nullptr);
    // A missile without a parent stands in as owner for the call, as G_FireGrenade is given an
    // entity either way.
    game_entity_t *owner = missile->parent.isDefined() ? missile->parent.ent() : missile;
    for (int i = 0; i < count; ++i) {
        vec3_t origin, velocity;
        // Each axis is shifted separately, so the blobs start inside a cube reaching 36 units from
        // the missile.
        for (int k = 0; k < 3; ++k)
            origin[k] = missile->r.currentOrigin[k] + G_RandomFloatRange(-kBlobSpread, kBlobSpread);
        // Blobs leave backward along the missile's heading at an eighth to a quarter of the
        // weapon's speed: 800 gives 100 to 200.
        const float speed = G_RandomFloatRange(def->projectileSpeed * 0.125f, def->projectileSpeed * 0.25f);
        Vec3Scale(forward, -speed, velocity);
        velocity[2] += static_cast<float>(def->projectileSpeedUp);
        game_entity_t *grenade = G_FireGrenade(owner, origin, velocity, blob, 0, false, 0);
        if (grenade && owner == missile) {
            grenade->r.ownerNum.setEnt(nullptr);
            grenade->parent.setEnt(nullptr);
        }
    }
}

// A mounted weapon being broken down takes its user off the turret, unless the user is down.
void G_ReleaseTurretOnEvent(game_entity_t *ent)
{
    const player_state_t &ps = ent->client->ps;
    if (ps.pm_type == PM_LASTSTAND || ps.pm_type == PM_REVIVEE || !(ps.eFlags & EF_TURRET))
        return;
    // EF_TURRET was tested above, so viewlocked_entNum names the turret; the tests below still
    // cover one that is gone.
    game_entity_t *turret = &g_entities[ps.viewlocked_entNum];
    if (turret->r.inuse && turret->pTurretInfo)
        Turret_StopUse(turret);
}

// The gun actually being worked comes first: the vehicle seat's, then the turret's, and the
// viewmodel weapon when neither gives one.
Weapon G_GetPlayerWeapon(const player_state_t *ps)
{
    Weapon weapon = G_GetVehicleSeatWeapon(ps);
    const game_entity_t *turret = (ps->eFlags & EF_TURRET) ? ViewLockedEntity(ps) : nullptr;
    if (!BG_GetWeaponIndex(weapon) && turret)
        weapon = turret->s.weapon;
    return BG_GetWeaponIndex(weapon) ? weapon : BG_GetViewmodelWeapon(ps);
}
