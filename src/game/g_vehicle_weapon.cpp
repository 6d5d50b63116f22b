/*
 * Runs the guns of script vehicles frame by frame. While a player drives, the main weapon counts
 * down, spins, heats and ends in a turret_fire notify that leaves the shot to the script; the
 * driver's view trace then gives the aim point, which a gunner gun worked by him copies. A gunner
 * gun finds its shooter, updates timers and heat, and fires its own shot barrel by barrel. State
 * lives in the vehicle's turret, gunners and gunnerTargets records, and both paths share one
 * minigun spin value. Spin and heat come before the fire test because that test reads their
 * results.
 */
#include "game/g_vehicle_weapon.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_vm_errors.h"
#include "game/bullet.h"
#include "game/g_client_view.h"
#include "game/g_dobj.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_scr_vehicle_path.h"
#include "game/g_spawn.h"
#include "game/g_target.h"
#include "game/g_utils.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_turret.h"
#include "game/g_weapon.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "server/sv_world.h"
#include "sound/snd_banks.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

// Shifted left by the gunner number, so gunners 0 to 3 use 0x20, 0x40, 0x80 and 0x100 of the
// vehicle state flags.
constexpr int VEH_STATE_GUNNER_FIRED = 0x20;
// Either bit alone blocks the main weapon, since the fire test masks with both.
constexpr int PMF_NO_VEHICLE_FIRE = 0x400 | 0x800;
constexpr int OTHER_NO_VEHICLE_FIRE = 0x400;
constexpr int WEAP_LOCK_TARGET = 0x2;
constexpr uint32_t TURRET_FLAG_BARREL_BLOCKED = 0x1;
constexpr uint32_t TURRET_FLAG_GUNNER_DISABLED = 0x2;
// Set once the missing-tag line of a driven tank was printed.
constexpr uint32_t TURRET_FLAG_TAG_WARNED = 0x4;
constexpr int kAimTraceMask = 0x280e893;
constexpr float kAimDistance = 10240.0f;
constexpr float kGasAimDistance = 5000.0f;
constexpr float kGasAimPitchDrop = 6.0f;
// Units ahead of the eye where the aim trace starts on vehicles other than helicopters and tanks,
// before the stance offset is taken off.
constexpr float kAimStartAhead = 300.0f;
constexpr float kSpinReady = 0.9f;

// Reads the newest command's button words, 32 buttons to a word: button 34 is bit 2 of word 1.
// VEH_ClientHoldsButton reads the client's own set instead, so the two are not interchangeable.
bool LatestCommandHolds(const game_entity_t *player, int button)
{
    return (player->client->sess.cmd.buttons[button / 32] >> (button % 32)) & 1u;
}

// Heat rates are per second, so they are scaled by this: a 50 ms frame gives 0.05.
float DeltaSeconds()
{
    return static_cast<float>(level.time - level.previousTime) / 1000.0f;
}

void PlayOverheatSound(game_entity_t *ent, const WeaponDef *weapDef)
{
    if (weapDef->overheatSound && weapDef->overheatSound[0])
        G_PlaySoundEvent(ent, static_cast<int>(SND_GetAliasId(weapDef->overheatSound)), 0, 0);
}

// A frame's share of a spin time; a weapon file without one spins at once.
float SpinStep(int spinTime)
{
    // A spin time of 250 ms gives 50 / 250 = 0.2 a frame; the test also keeps a zero out of the
    // division.
    return spinTime > 0 ? static_cast<float>(VEH_FRAME_TIME_MS) / static_cast<float>(spinTime) : 1.0f;
}

// The minigun spin of the vehicle after this frame's trigger; true when it is up to speed.
bool SpinMinigun(game_entity_t *ent, const WeaponDef *weapDef, bool pressed)
{
    scr_vehicle_t *veh = ent->vehicle;
    // The main weapon and the gunner guns share this one value and flag. With a spinUpTime of 250
    // the spin stands at 0.8 after four frames and passes kSpinReady on the fifth.
    if (pressed) {
        ent->s.lerp.eFlags2 |= EF2_SPINNING;
        veh->minigunSpin += SpinStep(weapDef->spinUpTime);
    } else {
        ent->s.lerp.eFlags2 &= ~EF2_SPINNING;
        veh->minigunSpin -= SpinStep(weapDef->spinDownTime);
    }
    // Without the clamp a long hold would pile up spin above 1, and the gun would still count as
    // ready long after release.
    veh->minigunSpin = std::clamp(veh->minigunSpin, 0.0f, 1.0f);
    return veh->minigunSpin >= kSpinReady;
}

bool BelowBurstLimit(const vehicle_turret_t &turret, Weapon weapon)
{
    // A limit of 0 has to be tested on its own: no count is below 0, so a fire type that never
    // stops would otherwise never fire.
    const int limit = VEH_GunnerBurstLimit(weapon);
    return limit == 0 || turret.burstCount < limit;
}

// fireTime is the wait left before the next fire request. With a reloadTime of 500, the frame that
// takes it from 550 to 500 adds the start event, and the one that brings it to 0 or below adds the
// end event.
void CountDownMainWeapon(game_entity_t *ent)
{
    vehicle_turret_t &turret = ent->vehicle->turret;
    // This sees the value from before the countdown, so EF_FIRING is cleared one call after the
    // wait has run out.
    if (turret.fireTime < 1) {
        ent->s.lerp.eFlags &= ~EF_FIRING;
        return;
    }
    const int old = turret.fireTime;
    turret.fireTime -= VEH_FRAME_TIME_MS;
    const int reloadTime = BG_GetWeaponVariantDef(ent->s.weapon)->reloadTime;
    // The old value must lie above reloadTime and the new one at or below it, which gives one
    // start event per countdown.
    if (old > reloadTime && reloadTime >= turret.fireTime)
        G_AddEntityEvent(ent, EV_RELOAD_START, 0);
    if (turret.fireTime <= 0)
        G_AddEntityEvent(ent, EV_RELOAD_END, 0);
}

// Cooling and heating are separate tests, so a held weapon with coolWhileFiring does both. With
// overheatRate 40 and cooldownRate 10, a 50 ms frame takes off 0.5 and adds 2, a net gain of 1.5.
void HeatMainWeapon(game_entity_t *ent, const game_entity_t *owner, const WeaponDef *weapDef)
{
    vehicle_turret_t &turret = ent->vehicle->turret;
    const bool held = VEH_ClientHoldsButton(owner, VEH_BUTTON_MAIN_WEAPON);
    const float lean = owner->client->ps.leanf;
    const float dt = DeltaSeconds();
    // An overheated weapon cools even while the trigger stays down, and so does one whose driver
    // leans.
    if (!held || weapDef->coolWhileFiring || turret.overheated == 1 || lean > 0.0f) {
        turret.heat = std::max(turret.heat - dt * weapDef->cooldownRate, 0.0f);
        // Cooling runs first, so the frame that reaches overheatEndVal lifts the lock and a held
        // trigger heats the weapon again at once.
        if (turret.heat <= weapDef->overheatEndVal)
            turret.overheated = 0;
    }
    if (held && !turret.overheated && lean == 0.0f) {
        turret.heat += dt * weapDef->overheatRate;
        // Reaching 100 locks the weapon until the heat has dropped to overheatEndVal; the gap
        // between the two values keeps it from switching on and off around 100.
        if (turret.heat >= 100.0f) {
            PlayOverheatSound(ent, weapDef);
            turret.overheated = 1;
            turret.heat = 100.0f;
        }
    }
}

// A driven tank tests its barrel from the barrel tag to its flash tag; a model without them has
// no barrel to test. The missing tag is reported once instead of ending the match while a player
// drives it; the driver's fire request still goes to the script.
bool TankHasBarrelTags(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    if (veh->flashTags[0] >= 0 && veh->barrelTag >= 0)
        return true;
    if (!(veh->turret.turretFlags & TURRET_FLAG_TAG_WARNED)) {
        veh->turret.turretFlags |= TURRET_FLAG_TAG_WARNED;
        if (veh->flashTags[0] < 0)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Player vehicle has no %s\n", "tag_flash");
        else
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Player vehicle has no tag_barrel\n");
    }
    return false;
}

// Traces from the barrel tag to the flash tag, ignoring the vehicle itself. Both tag indices must
// be valid, so TankHasBarrelTags has to return true first. A free path leaves the flag as it was.
void TestTankBarrel(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vec3_t barrel, flash;
    G_DObjGetWorldBonePos(ent, veh->barrelTag, barrel);
    G_DObjGetWorldBonePos(ent, veh->flashTags[0], flash);
    TraceResults trace;
    G_TracePriority(&trace, barrel, flash, ent->s.number, ent->clipmask, nullptr);
    if (trace.fraction < 1.0f)
        veh->turret.turretFlags |= TURRET_FLAG_BARREL_BLOCKED;
}

// Makes no shot: the script hears turret_fire with the driver as its argument. As long as the
// tests pass, a held trigger sends the notify again on the next frame.
void RequestMainFire(game_entity_t *ent, game_entity_t *owner, bool pressed)
{
    const vehicle_turret_t &turret = ent->vehicle->turret;
    const player_state_t &ps = owner->client->ps;
    if (turret.fireTime > 0 || !ent->s.weapon.weaponData || !BelowBurstLimit(turret, ent->s.weapon) ||
        turret.overheated || !pressed || (ps.pm_flags & PMF_NO_VEHICLE_FIRE) || (ps.otherFlags & OTHER_NO_VEHICLE_FIRE))
        return;
    // The argument is pushed before the notify, whose count of 1 takes it.
    GScr_AddEntity(owner);
    GScr_Notify(ent, scr_const.turret_fire, 1);
}

// The stance offset of the driver's gunner weapon, for a vehicle without its own weapon.
float DriverGunnerStanceOffset(game_entity_t *ent, const game_entity_t *owner)
{
    const int g = G_VehicleDefOf(ent)->driverControlledGunPos;
    // The offset matters just when the driver works a gunner gun; with a main weapon or no such
    // gun the aim start is not shifted.
    if (ent->s.weapon.weaponData || g < 0)
        return 0.0f;
    const int weapon = VEH_GetSeatWeapon(ent, g + VEH_POS_MIN_GUNNER);
    if (!weapon)
        return 0.0f;
    vec3_t offset;
    BG_CalcWeaponStanceOffset(owner->client->ps.fWeaponPosFrac, BG_GetWeaponDef(Weapon{static_cast<uint32_t>(weapon)}),
                              offset);
    return offset[0];
}

// The driver's aim point: his view traced out to 10240 units.
void AimFromDriverView(game_entity_t *ent, game_entity_t *owner, vec3_t start, vec3_t forward)
{
    scr_vehicle_t *veh = ent->vehicle;
    const VehicleDef *def = G_VehicleDefOf(ent);
    vec3_t right, up, eye;
    G_GetPlayerEyeOrigin(&owner->client->ps, eye);
    // With this dvar on, a helicopter aims along its hull, so movement of the driver's view does
    // not reach the turret.
    if (def->type == VEH_TYPE_HELICOPTER && Dvar_GetBool(vehHelicopterHeadSwayDontSwayTheTurret))
        AnglesToVectors(ent->r.currentAngles, forward, right, up);
    else
        G_GetPlayerViewDirection(owner, forward, right, up);
    // Helicopters and tanks trace from the eye itself. On other vehicles a stance offset of 20
    // starts the trace 300 - 20 = 280 units ahead of it.
    if (def->type == VEH_TYPE_HELICOPTER || def->type == VEH_TYPE_TANK)
        Vec3Copy(eye, start);
    else
        Vec3Mad(eye, kAimStartAhead - DriverGunnerStanceOffset(ent, owner), forward, start);
    vec3_t end;
    Vec3Mad(start, kAimDistance, forward, end);
    // The far end stays the aim point when the trace hits nothing. A hit at fraction 0.25 moves it
    // to 2560 units from the start.
    Vec3Copy(end, veh->turretTargetPos);
    TraceResults trace;
    G_TracePriority(&trace, start, end, owner->s.number, kAimTraceMask, nullptr);
    if (trace.fraction < 1.0f) {
        for (int i = 0; i < 3; ++i)
            veh->turretTargetPos[i] = start[i] + (end[i] - start[i]) * trace.fraction;
    }
}

// Must run after AimFromDriverView, which fills turretTargetPos and start. A gun that already has
// a target entity keeps it and is left alone.
void AimDriverGunner(game_entity_t *ent, const game_entity_t *owner, const vec3_t start)
{
    scr_vehicle_t *veh = ent->vehicle;
    const int g = G_VehicleDefOf(ent)->driverControlledGunPos;
    // The range tests stand before the index into gunnerTargets, since g may be -1 or too large.
    if (g < 0 || g >= VEH_NUM_GUNNERS || veh->gunnerTargets[g].targetEnt != ENTITYNUM_NONE)
        return;
    vehicle_gunner_target_t &target = veh->gunnerTargets[g];
    const int weapon = VEH_GetSeatWeapon(ent, g + VEH_POS_MIN_GUNNER);
    // A gas weapon does not use the traced point. It aims 5000 units out from start with 6 taken
    // off the view's pitch, so a pitch of 10 becomes 4.
    if (weapon && BG_GetWeaponDef(Weapon{static_cast<uint32_t>(weapon)})->weaponType == WEAPTYPE_GAS) {
        const float *view = owner->client->ps.viewangles;
        const vec3_t angles = {view[0] - kGasAimPitchDrop, view[1], view[2]};
        vec3_t forward, right, up;
        AnglesToVectors(angles, forward, right, up);
        Vec3Mad(start, kGasAimDistance, forward, target.targetPos);
    } else {
        Vec3Copy(veh->turretTargetPos, target.targetPos);
    }
    Vec3Clear(target.targetOffset);
    target.hasTarget = 1;
}

// The driver in seat 0 with his own weapons put away, or null.
game_entity_t *TurretDriver(game_entity_t *ent)
{
    game_entity_t *owner = VEH_OwnerOf(ent);
    if (!owner || !owner->client)
        return nullptr;
    const player_state_t &ps = owner->client->ps;
    if ((ps.eFlags & EF_VEHICLE_ANIMATING) || ps.vehiclePos != VEH_POS_DRIVER)
        return nullptr;
    return owner;
}

// Gunner g's shooter and the button he fires with; null when no one works the gun.
game_entity_t *GunnerShooter(game_entity_t *ent, int g, int *button)
{
    // Whoever sits in the gunner seat comes first, so the driver has no say over the gun while
    // that seat is taken.
    if (game_entity_t *occupant = VEH_GetSeatOccupant(ent, VEH_POS_MIN_GUNNER + g)) {
        *button = VEH_BUTTON_GUNNER_ATTACK;
        return occupant;
    }
    *button = VEH_BUTTON_DRIVER_GUNNER;
    if (g == G_VehicleDefOf(ent)->driverControlledGunPos)
        return VEH_GetSeatOccupant(ent, VEH_POS_DRIVER);
    return nullptr;
}

// Follows the same cool-then-heat order as HeatMainWeapon, but also tells the scripts when the gun
// overheats and when it has cooled. The shooter may be null; the gun then cools.
void HeatGunner(game_entity_t *ent, int g, const game_entity_t *shooter, int button, bool burst,
                const WeaponDef *weapDef)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_turret_t &gunner = veh->gunners[g];
    const float dt = DeltaSeconds();
    if (VEH_GunnerWeaponCools(button, veh, shooter, weapDef, g)) {
        // Taken before cooling so that the notify goes out just on the crossing. With
        // overheatEndVal 30, a step from 31 to 29 notifies and the next step does not, whether or
        // not the gun had reached 100.
        const bool wasAbove = gunner.heat > weapDef->overheatEndVal;
        gunner.heat = std::max(gunner.heat - dt * weapDef->cooldownRate, 0.0f);
        if (gunner.heat <= weapDef->overheatEndVal) {
            gunner.overheated = 0;
            if (wasAbove)
                GScr_Notify(ent, scr_const.gunner_turret_stop_overheat, 0);
        }
    }
    // An overheated gun fails this test, so the overheat notify below is not repeated until
    // cooling has lifted the lock.
    if (VEH_GunnerWeaponFiring(g, veh, shooter, button, burst)) {
        gunner.heat += dt * weapDef->overheatRate;
        if (gunner.heat >= 100.0f) {
            PlayOverheatSound(ent, weapDef);
            gunner.overheated = 1;
            gunner.heat = 100.0f;
            GScr_Notify(ent, scr_const.gunner_turret_overheat, 0);
        }
    }
}

// The barrel's world frame: muzzle and axes; false when the model lacks its tag.
bool GunnerBarrelFrame(game_entity_t *ent, int g, int barrel, mat4x3_t out)
{
    // Barrel 0 uses the plain flash tag and any other barrel the one ending in a: for g = 1 these
    // are tag_flash_gunner2 and tag_flash_gunner2a.
    const vehicle_gunner_tags_t &tags = ent->vehicle->gunnerTags[g];
    const int bone = barrel == 0 ? tags.flash : tags.flashA;
    if (bone < 0) {
        const char *tag = va(barrel == 0 ? "tag_flash_gunner%d" : "tag_flash_gunner%da", g + 1);
        Scr_Error(SCRIPTINSTANCE_SERVER, va("Missing %s for vehicle %s\n", tag, G_VehicleDefOf(ent)->name), false);
        return false;
    }
    G_DObjGetWorldBoneMatrix(ent, bone, out);
    return true;
}

// A shot that would strike the vehicle's own model.
bool ShotHitsSelf(game_entity_t *ent, int g)
{
    // With this dvar on the trace is skipped and the shot goes ahead.
    if (Dvar_GetBool(vehicle_selfCollision))
        return false;
    TraceResults trace;
    G_VehicleTraceBone(ent, &trace, g);
    return trace.fraction != 1.0f;
}

// The direction turned toward the gunner's target, no further than the weapon's aim padding.
void PadAimToward(const vec3_t target, const vec3_t origin, const vec3_t forward, float padding, vec3_t out)
{
    // Pitch and yaw are limited separately. With the barrel at yaw 90, the target at 100 and a
    // padding of 3, the error of -10 is cut to -3 and the shot leaves at 93; a target at 92 is met
    // exactly.
    vec3_t dir, flashAngles, targetAngles, err;
    Vec3Sub(target, origin, dir);
    Vec3Normalize(dir);
    Vec3ToAngles(forward, flashAngles);
    Vec3ToAngles(dir, targetAngles);
    AnglesSubtract(flashAngles, targetAngles, err);
    err[0] = std::clamp(err[0], -padding, padding);
    err[1] = std::clamp(err[1], -padding, padding);
    err[2] = 0.0f;
    vec3_t aim, right, up;
    Vec3Sub(flashAngles, err, aim);
    AnglesToVectors(aim, out, right, up);
}

// Used when the caller names no shooter. The vehicle itself is the last choice, so the result is
// not null, but it may have no client.
game_entity_t *DefaultShooter(game_entity_t *ent, int g)
{
    if (game_entity_t *occupant = VEH_GetSeatOccupant(ent, VEH_POS_MIN_GUNNER + g))
        return occupant;
    if (game_entity_t *driver = VEH_GetSeatOccupant(ent, VEH_POS_DRIVER))
        return driver;
    return ent;
}

game_entity_t *FireGunnerProjectile(game_entity_t *ent, int g, game_entity_t *shooter, float spread,
                                    const weaponParms *wp)
{
    scr_vehicle_t *veh = ent->vehicle;
    const VehicleDef *def = G_VehicleDefOf(ent);
    vec3_t velocity = {0.0f, 0.0f, 0.0f};
    // The projectile takes a share of the vehicle's velocity, except on helicopters and planes: at
    // 400 units a second and a projectileTakeParentVel of 0.5 it gets 200.
    if (def->type != VEH_TYPE_HELICOPTER && def->type != VEH_TYPE_PLANE)
        Vec3Scale(veh->phys.vel, wp->weapDef->projectileTakeParentVel, velocity);
    game_entity_t *target = nullptr;
    vec3_t offset = {0.0f, 0.0f, 0.0f};
    // A player's lock takes precedence over the gunner's target entity, even when VEH_LockedTarget
    // then returns null.
    if (shooter->client && (shooter->client->ps.weapLockFlags & WEAP_LOCK_TARGET)) {
        target = VEH_LockedTarget(shooter, offset);
    } else if (veh->gunnerTargets[g].targetEnt != ENTITYNUM_NONE) {
        target = &g_entities[veh->gunnerTargets[g].targetEnt];
        Vec3Copy(veh->gunnerTargets[g].targetOffset, offset);
    }
    // The entity number may outlive its entity, so a slot no longer in use is dropped together
    // with its offset.
    if (target && !target->r.inuse) {
        target = nullptr;
        Vec3Clear(offset);
    }
    // Vehicle weapons run no script threads: a script's fire is inside its call.
    return Weapon_RocketLauncher_Fire(shooter, wp->weapon, spread, wp, velocity, target, offset, false);
}

// One barrel of a gunner shot; false when the shot ends here.
bool FireGunnerBarrel(game_entity_t *ent, int g, int barrel, game_entity_t *shooter, weaponParms *wp,
                      bool singleBarrel, game_entity_t **projectile)
{
    scr_vehicle_t *veh = ent->vehicle;
    // Stored before the barrel is tested; the next shot hands it to BG_GetBarrelRange to choose
    // its barrels.
    veh->gunners[g].barrelIndex = barrel;
    mat4x3_t frame;
    if (!GunnerBarrelFrame(ent, g, barrel, frame))
        return false;
    if (ShotHitsSelf(ent, g))
        return false;
    vec3_t dir;
    Vec3Copy(frame[0], dir);
    const vehicle_gunner_target_t &target = veh->gunnerTargets[g];
    // Padding bends the shot just for a single barrel that fires something other than bullets, on
    // a vehicle with an owner and no main turret target entity. Otherwise the shot follows the
    // barrel.
    if (VEH_OwnerOf(ent) && singleBarrel && veh->turretTargetEnt == ENTITYNUM_NONE &&
        wp->weapDef->weaponType != WEAPTYPE_BULLET && wp->weapDef->aimPadding > 0.0f && target.hasTarget)
        PadAimToward(target.targetPos, frame[3], frame[0], wp->weapDef->aimPadding, dir);
    Vec3Copy(dir, wp->forward);
    Vec3Copy(dir, wp->gunForward);
    // The tag's left axis negated is its right.
    Vec3Scale(frame[1], -1.0f, wp->right);
    Vec3Copy(frame[2], wp->up);
    Vec3Copy(frame[3], wp->muzzleTrace);
    if (!shooter)
        shooter = DefaultShooter(ent, g);
    // A player outside the driver's seat shoots from his eye, while the direction stays the
    // barrel's. If he leans in a gunner seat, the shot ends here.
    if (shooter->client && shooter->client->ps.vehiclePos != VEH_POS_DRIVER) {
        G_GetPlayerEyeOrigin(&shooter->client->ps, wp->muzzleTrace);
        const int seat = shooter->client->ps.vehiclePos;
        if (seat >= VEH_POS_MIN_GUNNER && seat <= VEH_POS_MAX_GUNNER && shooter->client->ps.leanf > 0.0f)
            return false;
    }
    const float spread = shooter->client ? wp->weapDef->playerSpread : wp->weapDef->aiSpread;
    switch (wp->weapDef->weaponType) {
    case WEAPTYPE_BULLET:
        // Adding the barrel number gives barrels fired together different times: at 5000 they are
        // 5000 and 5001.
        Bullet_Fire(shooter, spread, wp, ent, level.time + barrel);
        break;
    case WEAPTYPE_PROJECTILE:
        *projectile = FireGunnerProjectile(ent, g, shooter, spread, wp);
        break;
    case WEAPTYPE_GRENADE:
        *projectile = Weapon_GrenadeLauncher_Fire(shooter, wp->weapon, 0, wp, false);
        break;
    case WEAPTYPE_GAS:
        // A gas weapon spawns nothing here; it just raises the player's firing flag.
        if (shooter->client)
            shooter->client->ps.eFlags |= EF_FIRING;
        break;
    default:
        break;
    }
    // The events of the gunners follow one another, so g = 2 adds 2 to the event of its barrel.
    const int event = (barrel == 0 ? EV_FIRE_GUNNER_1 : EV_FIRE_GUNNER_1A) + g;
    G_AddEntityEvent(ent, event, static_cast<unsigned int>(shooter->s.number));
    return true;
}

// Jolts the vehicle against the direction of the gunner's first barrel, whichever barrel fires.
// Planes, boats and helicopters are left out.
void GunnerRecoil(game_entity_t *ent, int g)
{
    const VehicleDef *def = G_VehicleDefOf(ent);
    if (def->type == VEH_TYPE_PLANE || def->type == VEH_TYPE_BOAT || def->type == VEH_TYPE_HELICOPTER)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    const int bone = veh->gunnerTags[g].flash;
    if (bone < 0) {
        Scr_Error(SCRIPTINSTANCE_SERVER, va("Missing tag_flash_gunner%i for [%s]\n", g + 1, def->name), false);
        return;
    }
    // A jolt that still has its full time left is not started again.
    if (veh->jolt.joltTimeLeft != 0.0f && veh->jolt.joltTimeLeft >= def->joltMaxTime)
        return;
    mat4x3_t flash;
    G_DObjGetWorldBoneMatrix(ent, bone, flash);
    vec3_t back;
    Vec3Scale(flash[0], -1.0f, back);
    VEH_Jolt(ent, back, def->joltIntensity, 0.0f, 0.0f);
}

// The gunner's weapon index, looked up and registered on first use.
int GunnerWeaponIndex(game_entity_t *ent, int g)
{
    const int weapon = VEH_GetSeatWeapon(ent, g + VEH_POS_MIN_GUNNER);
    if (!weapon) {
        const VehicleDef *def = G_VehicleDefOf(ent);
        const char *name = def->gunnerWeapon[g] ? def->gunnerWeapon[g] : "";
        // ERR_DROP does not return, so the callers can rely on a weapon index other than 0.
        Com_Error(ERR_DROP, "\x15" "Invalid gunner weapon specified for [%s] gunner [%d][%s]\n", def->name, g, name);
    }
    return weapon;
}

} // namespace

// The offset is written on every path. The entity returned may be out of use, which is why
// FireGunnerProjectile tests r.inuse itself.
game_entity_t *VEH_LockedTarget(const game_entity_t *player, vec3_t offset)
{
    Vec3Clear(offset);
    const player_state_t &ps = player->client->ps;
    if (!(ps.weapLockFlags & WEAP_LOCK_TARGET) || ps.weapLockedEntnum < 0 || ps.weapLockedEntnum >= MAX_GENTITY_COUNT)
        return nullptr;
    game_entity_t *target = &g_entities[ps.weapLockedEntnum];
    // Cleared again because the failed call may have written to it.
    if (!G_GetTargetOffset(target, offset))
        Vec3Clear(offset);
    return target;
}

bool VEH_ClientHoldsButton(const game_entity_t *player, int button)
{
    return (player->client->buttons >> button) & 1u;
}

// Order matters here: the burst count follows the real trigger, spin may then cancel the press,
// heat may lock the weapon, and the fire request reads all three results.
void VEH_UpdatePlayerTurret(game_entity_t *ent)
{
    game_entity_t *owner = VEH_OwnerOf(ent);
    // A driver whose own weapons stay usable leaves the main weapon untouched, countdown included.
    if (owner && owner->client &&
        (!(owner->client->ps.eFlags & EF_VEHICLE) || !Dvar_GetBool(player_disableWeaponsOnVehicle)))
        return;
    const Weapon weapon = ent->s.weapon;
    if (weapon.weaponData)
        CountDownMainWeapon(ent);
    if (!owner) {
        ent->s.lerp.eFlags2 &= ~EF2_SPINNING;
        return;
    }
    owner = TurretDriver(ent);
    if (!owner)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    bool pressed = LatestCommandHolds(owner, VEH_BUTTON_MAIN_WEAPON);
    if (!pressed)
        veh->turret.burstCount = 0;
    const WeaponDef *weapDef = BG_GetKnownWeaponDef(weapon);
    // Below full speed the trigger counts as released for the request. The burst count was handled
    // above, so spinning up does not reset it.
    if (weapDef && BG_GetWeaponFireType(weapon) == FIRETYPE_MINIGUN && !SpinMinigun(ent, weapDef, pressed))
        pressed = false;
    if (weapDef && weapDef->overheatWeapon)
        HeatMainWeapon(ent, owner, weapDef);
    const bool tank = G_VehicleDefOf(ent)->type == VEH_TYPE_TANK && weapDef;
    RequestMainFire(ent, owner, pressed);
    if (weapDef)
        veh->hasTurretTarget = 1;
    vec3_t start, forward;
    AimFromDriverView(ent, owner, start, forward);
    AimDriverGunner(ent, owner, start);
    if (tank && TankHasBarrelTags(ent))
        TestTankBarrel(ent);
}

// The null test must stay first, since the later terms read the shooter's client. An unmanned gun
// cools.
bool VEH_GunnerWeaponCools(int button, const scr_vehicle_t *veh, const game_entity_t *shooter,
                           const WeaponDef *weapDef, int g)
{
    return !shooter || !VEH_ClientHoldsButton(shooter, button) || weapDef->coolWhileFiring ||
           veh->gunners[g].overheated || shooter->client->ps.leanf > 0.0f;
}

// A running burst heats the gun after the button is released, but not without a shooter, while he
// leans or once the gun is overheated.
bool VEH_GunnerWeaponFiring(int g, const scr_vehicle_t *veh, const game_entity_t *shooter, int button,
                            bool burstContinues)
{
    return shooter && !veh->gunners[g].overheated && (VEH_ClientHoldsButton(shooter, button) || burstContinues) &&
           !(shooter->client->ps.leanf > 0.0f);
}

void VEH_UpdateGunnerWeapon(game_entity_t *ent, int g, int frameTime)
{
    const int weaponIndex = VEH_GetSeatWeapon(ent, g + VEH_POS_MIN_GUNNER);
    if (ent->health <= 0 || !weaponIndex)
        return;
    const Weapon weapon{static_cast<uint32_t>(weaponIndex)};
    const WeaponDef *weapDef = BG_GetWeaponDef(weapon);
    vehicle_turret_t &gunner = ent->vehicle->gunners[g];
    // Tested before the countdown. With a fire time of 100 and 50 ms updates, the second update
    // after a shot reaches 0 and may fire again with the flag still set, so steady fire shows no
    // gap; without a new shot the third update clears it.
    if (gunner.fireTime <= 0)
        ent->s.un2.vehicleState.flags &= ~(VEH_STATE_GUNNER_FIRED << g);
    gunner.fireTime = std::max(gunner.fireTime - frameTime, 0);
    int button = VEH_BUTTON_GUNNER_ATTACK;
    game_entity_t *shooter = GunnerShooter(ent, g, &button);
    // Gun positions are taken by players only; anything else leaves the gun unmanned.
    if (shooter && !shooter->client)
        shooter = nullptr;
    const bool burst = VEH_GunnerBurstContinues(gunner.burstCount, weapon);
    // Heat runs before the early return below, so an unmanned gun still cools.
    if (weapDef->overheatWeapon)
        HeatGunner(ent, g, shooter, button, burst, weapDef);
    if (!shooter || (shooter->client->ps.eFlags & EF_VEHICLE_ANIMATING))
        return;
    bool pressed = VEH_ClientHoldsButton(shooter, button);
    // Releasing the button starts a new count, but not in the middle of a burst, which has to
    // finish first.
    if (!pressed && !burst)
        gunner.burstCount = 0;
    if (BG_GetWeaponFireType(weapon) == FIRETYPE_MINIGUN && !SpinMinigun(ent, weapDef, pressed))
        pressed = false;
    // A burst under way goes on without the button. With a limit of 3, a held button stops after
    // the third shot, because the count stays at 3 until release.
    const bool allowed = (pressed && !gunner.overheated) || burst;
    if (allowed && gunner.fireTime == 0 && BelowBurstLimit(gunner, weapon))
        VEH_FireGunnerWeapon(ent, g, shooter);
}

// Does not test the fire time, heat or burst limit; VEH_UpdateGunnerWeapon does that before
// calling. A null shooter is replaced barrel by barrel through DefaultShooter.
game_entity_t *VEH_FireGunnerWeapon(game_entity_t *ent, int g, game_entity_t *shooter)
{
    const Weapon weapon{static_cast<uint32_t>(GunnerWeaponIndex(ent, g))};
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_turret_t &gunner = veh->gunners[g];
    if (gunner.turretFlags & TURRET_FLAG_GUNNER_DISABLED)
        return nullptr;
    weaponParms wp = {};
    G_SetupWeaponParms(&wp, weapon);
    // Off helicopters a minigun needs a client whose own weapon spin is complete, so a null
    // shooter cannot fire one.
    if (BG_GetWeaponFireType(weapon) == FIRETYPE_MINIGUN && G_VehicleDefOf(ent)->type != VEH_TYPE_HELICOPTER &&
        !(shooter && shooter->client && shooter->client->ps.weaponSpinLerp >= 1.0f))
        return nullptr;
    GunnerRecoil(ent, g);
    int firstBarrel = 0, barrelCount = 1;
    BG_GetBarrelRange(wp.weapDef, gunner.barrelIndex, &firstBarrel, &barrelCount);
    game_entity_t *projectile = nullptr;
    for (int barrel = firstBarrel; barrel < firstBarrel + barrelCount; ++barrel) {
        // A barrel that fails ends the whole shot before the fire time, burst count and flag are
        // written, so no wait follows and the next update may try again.
        if (!FireGunnerBarrel(ent, g, barrel, shooter, &wp, barrelCount == 1, &projectile))
            return nullptr;
    }
    gunner.fireTime = BG_GetFireTime(weapon);
    ++gunner.burstCount;
    ent->s.un2.vehicleState.flags |= VEH_STATE_GUNNER_FIRED << g;
    return projectile;
}
