/*
 * Gives scripts control of a vehicle's main turret, its four gunner turrets and the weapons on
 * them. The handlers resolve self, check the index arguments and then work on the vehicle record
 * or the entity state; results are pushed to the script VM. Targets are stored either as a point
 * or as an entity with an offset, and setting one form resets the other. Firing the main weapon
 * runs in a fixed order: weapon checks, recoil, aim and shot for each barrel, then the notify.
 * `barrelIndex` carries over between shots and also selects the flash tag that the seat queries
 * report.
 */
#include "game/g_scr_vehicle_turret.h"

#include <cmath>
#include <vector>

#include "bgame/bg_player_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_event_numbers.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/bullet.h"
#include "game/g_client_view.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_const.h"
#include "game/g_scr_vehicle_path.h"
#include "game/g_scr_vehicle_seat.h"
#include "game/g_spawn.h"
#include "game/g_target.h"
#include "game/g_utils.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_think.h"
#include "game/g_vehicle_turret.h"
#include "game/g_vehicle_weapon.h"
#include "game/g_weapon.h"
#include "game/sentient.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// Set in the flags of the targeted entity, not in those of the vehicle.
constexpr int FL_TURRET_TRACKED = 0x80000;
// Read from the main turret's flags. While it is set, `AimBarrel` skips the aim correction and
// starts the muzzle trace further back.
constexpr uint32_t TURRET_FLAG_BARREL_BLOCKED = 0x1;
// Kept in each gunner's own `turretFlags`, so disabling one gunner leaves the others as they were.
constexpr uint32_t TURRET_FLAG_GUNNER_DISABLED = 0x2;
constexpr float kPlayerEyeDrop = 5.0f;
// Converts the definition's jolt intensity to the integer strength of the physics impulse: an
// intensity of 0.5 gives 75, and a fraction left after scaling is cut off.
constexpr float kJoltImpulseScale = 150.0f;

unsigned int NumArgs()
{
    return Scr_GetNumParam(kInst);
}

const char *TargetName(const game_entity_t *ent)
{
    return ent->targetname ? SL_ConvertToString(ent->targetname) : "";
}

// The gunner index argument (0..3); a script error naming the method otherwise.
bool GunnerArg(unsigned int index, bool optional, const char *method, int *g)
{
    *g = VEH_ScrGetGunnerParam(index, VEH_NUM_GUNNERS, optional, method);
    return *g >= 0;
}

// On false the script error has already been raised, so callers return without reporting another.
bool SeatArg(unsigned int index, int *seat)
{
    *seat = VEH_ScrGetSeatParam(index);
    return *seat >= 0;
}

// The target offset of an entity aimed at without one: its eye height (a player's 5 lower), else
// its centroid's.
void DefaultTargetOffset(const game_entity_t *target, vec3_t out)
{
    vec3_t point;
    if (target->sentient) {
        Sentient_GetEyePosition(target->sentient, point);
        if (target->client)
            point[2] -= kPlayerEyeDrop;
    } else {
        G_EntityCentroid(target, point);
    }
    // Only the height is kept, relative to the entity's origin. With the origin at z 100 and the
    // eye at z 160, an AI gets 60 and a player 55.
    Vec3Set(out, 0.0f, 0.0f, point[2] - target->r.currentOrigin[2]);
}

void TargetOffsetArg(const game_entity_t *target, unsigned int index, vec3_t out)
{
    if (NumArgs() > index)
        Scr_GetVector(kInst, index, out);
    else
        DefaultTargetOffset(target, out);
}

// The entity number is reset to `ENTITYNUM_NONE` and not to 0, because 0 is a valid entity number.
void ClearGunnerTarget(vehicle_gunner_target_t *target)
{
    target->hasTarget = 0;
    target->targetEnt = ENTITYNUM_NONE;
    Vec3Clear(target->targetPos);
    Vec3Clear(target->targetOffset);
}

// Gives the gunner's pitch (component 0) or yaw (any other value) relative to the rest pose,
// wrapped to -180 up to but not including 180. The angle comes from the networked entity state in
// its short form. A yaw of 350 with a rest yaw of 10 differs by 340, which is 0.944 turns; the
// nearest whole turn is taken off and the result is -20.
float GunnerAnimAngle(game_entity_t *ent, int g, int component)
{
    const auto &net = ent->s.lerp.u.vehicle.gunnerAngles[g];
    float rest[2];
    VEH_GetGunnerRestAngles(ent, g, rest);
    const float angle = VEH_ShortToAngle(component == 0 ? net.pitch : net.yaw) - rest[component];
    const float turns = angle / 360.0f;
    return (turns - std::floor(turns + 0.5f)) * 360.0f;
}

// The shot's target of a bomb, grenade or projectile: the arguments, else for the latter two the
// driver's locked target.
game_entity_t *FireWeaponTarget(game_entity_t *ent, bool useLock, vec3_t offset)
{
    // Cleared first so that the offset is defined on every path, including an entity argument
    // without an offset and a null target.
    Vec3Clear(offset);
    if (NumArgs() >= 1) {
        game_entity_t *target = GScr_GetEntity(0);
        if (NumArgs() >= 2)
            Scr_GetVector(kInst, 1, offset);
        return target;
    }
    const game_entity_t *owner = VEH_OwnerOf(ent);
    // Bombs pass `useLock` as false and so fly without a target unless the script names one. A
    // lock also needs an owner who is a player.
    if (!useLock || !owner || !owner->client)
        return nullptr;
    return VEH_LockedTarget(owner, offset);
}

// The flash direction turned toward the turret's point target, no further than the weapon allows.
void CorrectAim(const scr_vehicle_t *veh, const vec3_t origin, const vec3_t flash, float limit, vec3_t out)
{
    vec3_t dir, a, b, err;
    Vec3Sub(veh->turretTargetPos, origin, dir);
    Vec3Normalize(dir);
    Vec3ToAngles(flash, a);
    Vec3ToAngles(dir, b);
    // The error is flash minus target, with pitch and yaw clamped separately, and taking it off
    // moves the flash toward the target. With flash yaw 90, target yaw 100 and a limit of 4, the
    // error of -10 becomes -4 and the shot leaves at 94; with a limit of 15 it leaves at exactly
    // 100.
    AnglesSubtract(a, b, err);
    err[0] = std::fmax(-limit, std::fmin(limit, err[0]));
    err[1] = std::fmax(-limit, std::fmin(limit, err[1]));
    err[2] = 0.0f;
    vec3_t aim, right, up;
    Vec3Sub(a, err, aim);
    AnglesToVectors(aim, out, right, up);
}

// The firing frame of barrel b into wp; false (after the script error) when its tag is missing.
bool AimBarrel(game_entity_t *ent, int barrel, bool singleBarrel, weaponParms *wp)
{
    scr_vehicle_t *veh = ent->vehicle;
    // The model has four flash tags; further barrels of a paired kind reuse them in turn.
    const int tag = barrel & 3;
    // The mask maps barrel 5 to tag 1, which the error text calls tag_flash2, since the first tag
    // has no number. A negative bone index means that the model lacks the tag, and it must not
    // reach the matrix lookup.
    if (veh->flashTags[tag] < 0) {
        Scr_Errorf(kInst, "No %s for [%s]\n", tag == 0 ? "tag_flash" : va("tag_flash%d", tag + 1), TargetName(ent));
        return false;
    }
    mat4x3_t flash;
    G_DObjGetWorldBoneMatrix(ent, veh->flashTags[tag], flash);
    vec3_t origin, dir, right, up;
    Vec3Copy(flash[3], origin);
    Vec3Copy(flash[0], dir);
    // The second axis of a bone matrix points left, so it is negated to give the right vector.
    Vec3Scale(flash[1], -1.0f, right);
    Vec3Copy(flash[2], up);
    const bool blocked = (veh->turret.turretFlags & TURRET_FLAG_BARREL_BLOCKED) != 0;
    // The correction needs a point to aim at, so it is left out while the turret follows an
    // entity, whose number is then stored and whose `turretTargetPos` is cleared. Volleys of
    // several barrels, bullet weapons and vehicles without an owner also keep the plain flash
    // direction.
    if (VEH_OwnerOf(ent) && singleBarrel && !blocked && veh->turretTargetEnt == ENTITYNUM_NONE &&
        wp->weapDef->weaponType != WEAPTYPE_BULLET)
        CorrectAim(veh, origin, flash[0], wp->weapDef->aimPadding, dir);
    game_entity_t *driver = VEH_GetSeatOccupant(ent, VEH_POS_DRIVER);
    // A tank driven by a player shoots from the driver's eye toward the turret's target point, so
    // the flash origin and any correction above are replaced. This has to come before the copies
    // into `wp`. The view's forward vector is not used; its right and up vectors are.
    if (G_VehicleDefOf(ent)->type == VEH_TYPE_TANK && driver && driver->client) {
        vec3_t forward;
        G_GetPlayerEyeOrigin(&driver->client->ps, origin);
        G_GetPlayerViewDirection(driver, forward, right, up);
        Vec3Sub(veh->turretTargetPos, origin, dir);
        Vec3Normalize(dir);
    }
    Vec3Copy(dir, wp->forward);
    Vec3Copy(dir, wp->gunForward);
    Vec3Copy(right, wp->right);
    Vec3Copy(up, wp->up);
    // When the barrel is blocked, the trace starts `barrelLength` behind the origin along the shot
    // direction, so what lies between that point and the muzzle is traced too.
    if (blocked)
        Vec3Mad(origin, -veh->turret.barrelLength, dir, wp->muzzleTrace);
    else
        Vec3Copy(origin, wp->muzzleTrace);
    return true;
}

// The shot of one barrel by the weapon's type; the projectile made, or null.
game_entity_t *ShootBarrel(game_entity_t *ent, game_entity_t *shooter, const weaponParms *wp)
{
    scr_vehicle_t *veh = ent->vehicle;
    vec3_t offset;
    switch (wp->weapDef->weaponType) {
    case WEAPTYPE_BULLET:
        // The shooter decides the spread: a player gets `playerSpread`, anyone else, including the
        // vehicle firing for itself, gets `aiSpread`.
        Bullet_Fire(shooter, shooter->client ? wp->weapDef->playerSpread : wp->weapDef->aiSpread, wp, ent,
                    level.time);
        return nullptr;
    case WEAPTYPE_BOMB: {
        game_entity_t *target = FireWeaponTarget(ent, false, offset);
        return G_FireMissileWithSpread(shooter, wp->weapon, 0.0f, wp, veh->phys.vel, target, offset);
    }
    case WEAPTYPE_GAS:
        // Gas makes no projectile here. The shot only raises firing marks on the vehicle record,
        // the entity and, for a player, the player state.
        veh->flags |= VEH_FLAG_GAS_FIRING;
        ent->s.lerp.eFlags |= EF_FIRING;
        if (shooter->client)
            shooter->client->ps.eFlags |= EF_FIRING;
        return nullptr;
    // Stands for grenades and projectiles only, because `VehCmd_FireWeapon` has turned away the
    // types that `VehicleCanFire` does not list. A type added to that list lands here unless it
    // gets its own case.
    default: {
        game_entity_t *target = FireWeaponTarget(ent, true, offset);
        // Vehicle weapons run no script threads: a script's fire is inside its call.
        return Weapon_RocketLauncher_Fire(shooter, wp->weapon, 0.0f, wp, veh->phys.vel, target, offset, false);
    }
    }
}

// The recoil of the main weapon: a body jolt and a push of the physics vehicle, away from the
// barrel; false (after the script error) when the model has no barrel tag.
bool MainWeaponRecoil(game_entity_t *ent)
{
    const VehicleDef *def = G_VehicleDefOf(ent);
    // This test comes before the tag check, so a vehicle that does not jolt needs no tag_barrel in
    // order to fire.
    if (!def->joltVehicle)
        return true;
    scr_vehicle_t *veh = ent->vehicle;
    if (veh->barrelTag < 0) {
        Scr_Errorf(kInst, "No tag_barrel for [%s]\n", TargetName(ent));
        return false;
    }
    mat4x3_t barrel;
    G_DObjGetWorldBoneMatrix(ent, veh->barrelTag, barrel);
    vec3_t back;
    Vec3Scale(barrel[0], -1.0f, back);
    VEH_Jolt(ent, back, def->joltIntensity, 0.0f, 0.0f);
    // The push acts at the barrel tag's position, not at the vehicle's origin.
    VEH_PhysicsDamageImpulse(ent, static_cast<int>(def->joltIntensity * kJoltImpulseScale), barrel[3], back,
                             MOD_PROJECTILE);
    return true;
}

// getseatfiringorigin and getseatfiringangles.
void PushSeatFiringTag(scr_entref_t entref, bool angles)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int seat;
    if (!ent || !SeatArg(0, &seat))
        return;
    vec3_t origin, tagAngles;
    // Origin and angles are fetched together and one of them is pushed. On failure nothing is
    // pushed.
    if (!VEH_GetSeatFiringTag(ent, seat, origin, tagAngles)) {
        Scr_Errorf(kInst, "Can't get firing %s for a seat that has no weapon or no flash tag (seat %i).",
                   angles ? "angles" : "origin", seat);
        return;
    }
    Scr_AddVector(kInst, angles ? tagAngles : origin);
}

bool VehicleCanFire(int weaponType)
{
    return weaponType == WEAPTYPE_BULLET || weaponType == WEAPTYPE_GRENADE || weaponType == WEAPTYPE_PROJECTILE ||
           weaponType == WEAPTYPE_GAS || weaponType == WEAPTYPE_BOMB;
}

} // namespace

// Finds the muzzle frame of the barrel a seat has currently selected. On false, `origin` and
// `angles` are left unwritten, so callers must check the result before using them.
bool VEH_GetSeatFiringTag(game_entity_t *ent, int seat, vec3_t origin, vec3_t angles)
{
    if (!VEH_GetSeatWeapon(ent, seat))
        return false;
    const scr_vehicle_t *veh = ent->vehicle;
    int bone;
    // The driver's barrel index is masked to the four flash tags, as in `AimBarrel`. A gunner has
    // two tags, and any nonzero barrel index picks the second. Gunner arrays start at the first
    // gunner seat, hence the subtraction.
    if (seat == VEH_POS_DRIVER) {
        bone = veh->flashTags[veh->turret.barrelIndex & 3];
    } else {
        const vehicle_gunner_tags_t &tags = veh->gunnerTags[seat - VEH_POS_MIN_GUNNER];
        bone = veh->gunners[seat - VEH_POS_MIN_GUNNER].barrelIndex != 0 ? tags.flashA : tags.flash;
    }
    if (bone < 0)
        return false;
    mat4x3_t frame;
    G_DObjGetWorldBoneMatrix(ent, bone, frame);
    Vec3Copy(frame[3], origin);
    AxisToAngles(frame, angles);
    return true;
}

void VehCmd_SetTurretTargetVec(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    veh->hasTurretTarget = 1;
    // No entity here is what marks the target as a point; `AimBarrel` looks for exactly this
    // before it corrects the aim.
    veh->turretTargetEnt = ENTITYNUM_NONE;
    Scr_GetVector(kInst, 0, veh->turretTargetPos);
    Vec3Clear(veh->turretTargetOffset);
}

void VehCmd_SetTurretTargetEnt(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    game_entity_t *target = GScr_GetEntity(0);
    scr_vehicle_t *veh = ent->vehicle;
    // Without a second argument the offset is worked out from the target's height now and stored,
    // so a later change of stance does not alter it.
    TargetOffsetArg(target, 1, veh->turretTargetOffset);
    veh->hasTurretTarget = 1;
    veh->turretTargetEnt = target->s.number;
    target->flags |= FL_TURRET_TRACKED;
    Vec3Clear(veh->turretTargetPos);
}

void VehCmd_ClearTurretTarget(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    // A driver's aim keeps turning the turret.
    if (!VEH_GetSeatOccupant(ent, VEH_POS_DRIVER))
        veh->hasTurretTarget = 0;
    // The stored point, entity and offset are dropped even with a driver aboard; only
    // `hasTurretTarget` depends on the seat being empty.
    veh->turretTargetEnt = ENTITYNUM_NONE;
    Vec3Clear(veh->turretTargetPos);
    Vec3Clear(veh->turretTargetOffset);
}

void VehCmd_SetGunnerTargetVec(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int g;
    // The gunner index comes after the target and may be left out, which selects gunner 0. It is
    // checked before the record is touched, so a bad index leaves the old target in place.
    if (!ent || !GunnerArg(1, true, "SetGunnerTargetVec", &g))
        return;
    vehicle_gunner_target_t *target = &ent->vehicle->gunnerTargets[g];
    target->hasTarget = 1;
    target->targetEnt = ENTITYNUM_NONE;
    Scr_GetVector(kInst, 0, target->targetPos);
    Vec3Clear(target->targetOffset);
}

// Pushes the stored point without testing `hasTarget`. The result is the zero vector after an
// entity target was set or the target was cleared.
void VehCmd_GetGunnerTargetVec(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int g;
    if (ent && GunnerArg(0, false, "GetGunnerTargetVec", &g))
        Scr_AddVector(kInst, ent->vehicle->gunnerTargets[g].targetPos);
}

void VehCmd_SetGunnerTargetEnt(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int g;
    // The gunner index is the third argument, so a script that names a gunner must also pass the
    // offset; the default height is only used with a single argument.
    if (!ent || !GunnerArg(2, true, "SetGunnerTargetEnt", &g))
        return;
    game_entity_t *other = GScr_GetEntity(0);
    vehicle_gunner_target_t *target = &ent->vehicle->gunnerTargets[g];
    TargetOffsetArg(other, 1, target->targetOffset);
    target->hasTarget = 1;
    target->targetEnt = other->s.number;
    Vec3Clear(target->targetPos);
}

void VehCmd_ClearGunnerTarget(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int g;
    if (ent && GunnerArg(0, true, "ClearGunnerTarget", &g))
        ClearGunnerTarget(&ent->vehicle->gunnerTargets[g]);
}

void VehCmd_SetGunnerTurretOnTargetRange(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int g;
    // Leaving out the range resets it to 0 and does not keep the old value.
    if (ent && GunnerArg(0, false, "SetGunnerTurretOnTargetRange", &g))
        ent->vehicle->gunners[g].onTargetRange = NumArgs() > 1 ? Scr_GetFloat(kInst, 1) : 0.0f;
}

void VehCmd_GetGunnerTargetEnt(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int g;
    if (!ent || !GunnerArg(0, false, "GetGunnerTargetEnt", &g))
        return;
    const int targetEnt = ent->vehicle->gunnerTargets[g].targetEnt;
    // The target is stored as a number, so the slot is checked for being in use before it is
    // handed out. With no target, or a freed one, the script receives no value.
    if (targetEnt != ENTITYNUM_NONE && g_entities[targetEnt].r.inuse)
        GScr_AddEntity(&g_entities[targetEnt]);
}

void VehCmd_GetGunnerAnimPitch(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int g;
    if (ent && GunnerArg(0, false, "GetGunnerAnimPitch", &g))
        Scr_AddFloat(kInst, GunnerAnimAngle(ent, g, 0));
}

void VehCmd_GetGunnerAnimYaw(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int g;
    if (ent && GunnerArg(0, false, "GetGunnerAnimYaw", &g))
        Scr_AddFloat(kInst, GunnerAnimAngle(ent, g, 1));
}

void VehCmd_SetVehWeapon(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    // The name lookup's result is stored without a check here; `VehCmd_FireWeapon` raises the
    // script error when `weaponData` is zero.
    ent->s.weapon = Weapon{static_cast<uint32_t>(BG_FindWeaponIndexForName(Scr_GetString(kInst, 0)))};
    ent->s.weaponModel = 0;
}

// Fires the main weapon once, with optional arguments for target, target offset and a flash-only
// switch. It sets `fireTime` but does not test it, so a script that wants to keep the weapon's
// pace has to do so itself.
void VehCmd_FireWeapon(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    const Weapon weapon = ent->s.weapon;
    if (!weapon.weaponData) {
        Scr_Errorf(kInst, "Invalid weapon specified for [%s]\n", TargetName(ent));
        return;
    }
    weaponParms wp = {};
    G_SetupWeaponParms(&wp, weapon);
    if (!VehicleCanFire(wp.weapDef->weaponType)) {
        Scr_Error(kInst, "Vehicles only support bullet, bomb, gas, grenade and projectile weapons\n", false);
        return;
    }
    // The switch counts only when exactly three arguments are given. In that case no barrel is
    // aimed or shot, so the target and offset are not read, but recoil, events and the notify
    // still happen.
    const bool flashOnly = NumArgs() == 3 && Scr_GetInt(kInst, 2) != 0;
    if (!MainWeaponRecoil(ent))
        return;
    scr_vehicle_t *veh = ent->vehicle;
    int firstBarrel = 0, barrelCount = 1;
    BG_GetBarrelRange(wp.weapDef, veh->turret.barrelIndex, &firstBarrel, &barrelCount);
    game_entity_t *driver = VEH_GetSeatOccupant(ent, VEH_POS_DRIVER);
    // With an empty driver's seat the vehicle itself is the shooter, which also selects the AI
    // spread for bullets.
    game_entity_t *shooter = driver ? driver : ent;
    // Projectiles are held back until the loop is over. A missing flash tag can end the call
    // halfway, and pushing them earlier would leave values on the script stack with no notify to
    // take them.
    std::vector<game_entity_t *> projectiles;
    for (int barrel = firstBarrel; barrel < firstBarrel + barrelCount; ++barrel) {
        if (!flashOnly) {
            if (!AimBarrel(ent, barrel, barrelCount == 1, &wp))
                return;
            if (game_entity_t *projectile = ShootBarrel(ent, shooter, &wp))
                projectiles.push_back(projectile);
        }
        // The events repeat every four barrels like the tags: barrel 5 sends the same event as
        // barrel 1.
        G_AddEntityEvent(ent, EV_FIRE_BARREL_1 + (barrel & 3), 0);
        // The last barrel fired stays recorded. The next call derives its barrel range from it,
        // and the driver's firing origin and angles follow it.
        veh->turret.barrelIndex = barrel;
    }
    for (game_entity_t *projectile : projectiles)
        GScr_AddEntity(projectile);
    // The count must equal the number of entities just pushed, since these are the notify's
    // arguments. Two rocket barrels give 2; bullets, gas and flash-only fire give 0.
    GScr_Notify(ent, scr_const.weapon_fired, static_cast<unsigned int>(projectiles.size()));
    ++veh->turret.burstCount;
    veh->turret.fireTime = BG_GetFireTime(weapon);
    ent->s.lerp.eFlags |= EF_FIRING;
}

void VehCmd_FireGunnerWeapon(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int g;
    if (!ent || !GunnerArg(0, true, "FireGunnerWeapon", &g))
        return;
    // Null tells `VEH_FireGunnerWeapon` that the script named no shooter.
    game_entity_t *shooter = NumArgs() > 1 ? GScr_GetEntity(1) : nullptr;
    if (game_entity_t *projectile = VEH_FireGunnerWeapon(ent, g, shooter))
        GScr_AddEntity(projectile);
}

void VehCmd_StopFireWeapon(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    // Both marks go together: the entity's firing flag, set by every completed shot, and the gas
    // flag, set only by gas weapons.
    ent->s.lerp.eFlags &= ~EF_FIRING;
    ent->vehicle->flags &= ~VEH_FLAG_GAS_FIRING;
}

void VehCmd_IsTurretReady(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    if (!VEH_GetSeatOccupant(ent, VEH_POS_DRIVER)) {
        Scr_Error(kInst, "Must be called on a player controlled vehicle", false);
        return;
    }
    // Ready means that less than 1 is left of the `fireTime` which the last shot set.
    Scr_AddInt(kInst, ent->vehicle->turret.fireTime < 1 ? 1 : 0);
}

void VehCmd_SeatGetWeapon(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int seat;
    if (!ent || !SeatArg(0, &seat))
        return;
    const int weapon = VEH_GetSeatWeapon(ent, seat);
    if (!weapon)
        return;
    char name[256];
    // The driver's weapon is taken from the entity state, where setvehweapon puts it; for other
    // seats the `Weapon` is rebuilt from the seat's number. A seat without a weapon has already
    // returned, and the script receives no value.
    BG_GetWeaponName(seat == VEH_POS_DRIVER ? ent->s.weapon : Weapon{static_cast<uint32_t>(weapon)}, name,
                     sizeof(name));
    Scr_AddString(kInst, name);
}

void VehCmd_GetSeatFiringOrigin(scr_entref_t entref)
{
    PushSeatFiringTag(entref, false);
}

void VehCmd_GetSeatFiringAngles(scr_entref_t entref)
{
    PushSeatFiringTag(entref, true);
}

void VehCmd_IsGunnerFiring(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int g;
    if (ent && GunnerArg(0, false, "IsGunnerFiring", &g))
        Scr_AddInt(kInst, ent->vehicle->gunners[g].fireTime > 0 ? 1 : 0);
}

void VehCmd_DisableGunnerFiring(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    int g;
    if (!ent || !GunnerArg(0, false, "DisableGunnerFiring", &g))
        return;
    // Bound by reference so that the change reaches the gunner's record. Only the one bit is
    // altered: a nonzero second argument disables firing and 0 allows it again.
    uint32_t &flags = ent->vehicle->gunners[g].turretFlags;
    if (Scr_GetInt(kInst, 1))
        flags |= TURRET_FLAG_GUNNER_DISABLED;
    else
        flags &= ~TURRET_FLAG_GUNNER_DISABLED;
}
