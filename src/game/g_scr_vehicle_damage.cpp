/*
 * Decides which damage a vehicle takes, applies the damage scripts hand back, and answers their
 * sight and target calls. A direct hit goes from VehCmd_FinishVehicleDamage through the
 * destructible pieces to ApplyVehicleDamage, which lowers health and runs the pain or die handler.
 * A radius hit is scaled by how exposed the vehicle is and goes to G_DamageEntity instead. The
 * sight and target methods work on the sentient that VEH_MakeSentient stores in the vehicle
 * record, so that has to run first; without it they raise a script error.
 */
#include "game/g_scr_vehicle_damage.h"

#include <algorithm>

#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_combat.h"
#include "game/g_destructible_damage.h"
#include "game/g_dvars.h"
#include "game/g_hitloc.h"
#include "game/g_means_of_death.h"
#include "game/g_radius_damage.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_scr_damage.h"
#include "game/g_scr_player_weapons.h"
#include "game/g_scr_vehicle_path.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_threat.h"
#include "game/sentient.h"
#include "game/sentient_info.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int {
    CLIENT_FLAG_GOD_MODES = 0x3, // noclip and ufo
    // With this flag the finish method passes over the destructible pieces and the vehicle takes
    // the damage as given.
    DFLAG_NO_DESTRUCTIBLE = 0x1,
    DFLAG_ARMOR_PIERCING = 0x2,
    PROJ_EXPLOSION_HEAVY_EXPLOSIVE = 6,
    // Health after a killing hit is raised to at least this value.
    HEALTH_FLOOR = -999,
    MIN_DEFAULT_SIGHT_LATENCY = 250,
};

constexpr float kUnderneathHeightSlack = 10.0f;
constexpr float kUnderneathRadiusScale = 0.8f;

// The god modes live in two places: noclip and ufo in the client's flags, god mode in the
// entity's. A vehicle without an owner, or with an owner that is no client, is not covered.
bool DriverInGodMode(const game_entity_t *ent)
{
    const game_entity_t *owner = VEH_OwnerOf(ent);
    if (!owner || !owner->client)
        return false;
    return (owner->client->clientFlags & CLIENT_FLAG_GOD_MODES) || (owner->flags & FL_GODMODE);
}

bool IsHeavyExplosive(Weapon weapon)
{
    // The known-weapon test comes first so that no definition is looked up for an unknown weapon.
    return BG_IsKnownWeapon(weapon) && BG_GetWeaponDef(weapon)->projExplosionType == PROJ_EXPLOSION_HEAVY_EXPLOSIVE;
}

// The finish method's arguments past the common ten.
struct VehicleDamage : GScrDamageArgs {
    int underneath;
    int modelIndex;
    // A script string id and not text, as the damage notify and the destructible code take it.
    unsigned int partName;
    // Nonzero puts the other players out of the vehicle when this hit kills it.
    int ejectTeammates;
};

// The common reader takes arguments 0 to 9, so the vehicle's own start at 10. The script callback
// has to pass them in this order.
void ReadVehicleDamage(VehicleDamage *d)
{
    GScr_ReadDamageArgs(d);
    d->underneath = Scr_GetInt(kInst, 10);
    d->modelIndex = Scr_GetInt(kInst, 11);
    d->partName = Scr_GetConstString(kInst, 12);
    d->ejectTeammates = Scr_GetInt(kInst, 13);
}

void EjectOccupants(game_entity_t *ent, const game_entity_t *attacker)
{
    for (int seat = 0; seat < VEH_MAX_SEATS; ++seat) {
        game_entity_t *occupant = VEH_GetOccupant(ent->vehicle, seat);
        // The attacker keeps the seat, and occupants that are not clients are left alone.
        if (occupant && occupant != attacker && occupant->client)
            VEH_PlayerExitVehicle(occupant, VEH_UNLINK_NORMAL, "Ejecting teammates");
    }
}

// Pushing undefined for a missing vector keeps the number of values, and so the place of the
// others, unchanged.
void AddVectorOrUndefined(bool defined, const vec3_t v)
{
    if (defined)
        Scr_AddVector(kInst, v);
    else
        Scr_AddUndefined(kInst);
}

// "death" with what a waiting script receives: attacker, from underneath, weapon, point,
// direction and means of death.
void NotifyDeath(game_entity_t *ent, const VehicleDamage &d)
{
    // Values are pushed last one first: the means of death goes on first and arrives last, the
    // attacker goes on last and arrives first. The count given to the notify must match the
    // pushes.
    GScr_AddMeansOfDeath(d.mod);
    AddVectorOrUndefined(d.hasDir, d.dir);
    AddVectorOrUndefined(d.hasPoint, d.point);
    Scr_AddString(kInst, d.weaponName);
    Scr_AddInt(kInst, d.underneath ? 1 : 0);
    GScr_AddEntity(d.attacker);
    GScr_Notify(ent, scr_const.death, 6);
}

void ApplyVehicleDamage(game_entity_t *ent, const VehicleDamage &d, int damageAsGiven, int damage)
{
    // A vehicle already at zero health or below takes nothing more, so its death is not notified
    // again by later hits.
    if (ent->health <= 0)
        return;
    G_DebugDamagePrint(ent, damage);
    ent->health -= damage;
    // Players are put out before the damage and death notifies and before the die handler runs.
    if (d.ejectTeammates && ent->health <= 0)
        EjectOccupants(ent, d.attacker);
    const float *point = d.hasPoint ? d.point : nullptr;
    const float *dir = d.hasDir ? d.dir : nullptr;
    G_DamageNotify(scr_const.damage, ent, d.attacker, dir, point, damage, d.mod, d.dflags, d.modelIndex, d.partName,
                   d.weaponName, d.inflictor);
    const entityHandler_t &handler = entityHandlers[ent->handler];
    if (ent->health > 0) {
        // Pain is told the damage the script gave, while the notify above and the die handler get
        // what the destructible pieces left of it.
        if (handler.pain)
            handler.pain(ent, d.attacker, damageAsGiven, point, d.mod, d.weapon, dir, d.hitLoc, d.timeOffset);
        return;
    }
    // With 100 health, a hit of 5000 gives -4900, which is raised to -999 before death is
    // announced.
    ent->health = std::max(ent->health, static_cast<int>(HEALTH_FLOOR));
    NotifyDeath(ent, d);
    if (handler.die)
        handler.die(ent, d.inflictor, d.attacker, damage, d.mod, d.weapon, dir, d.hitLoc, d.timeOffset);
}

sentient_t *SentientOrError(const game_entity_t *ent)
{
    if (!ent->vehicle->sentient)
        Scr_Errorf(kInst, "entity %i is not a sentient\n", ent->vehicle->entNum);
    return ent->vehicle->sentient;
}

} // namespace

bool VEH_IsImmuneToDamage(const game_entity_t *ent, int mod, int dflags, Weapon weapon)
{
    // This outranks the table below, even for the kinds of damage that otherwise get through to
    // every vehicle.
    if (DriverInGodMode(ent))
        return true;
    const VehicleDef *def = G_VehicleDefOf(ent);
    // Armor piercing needs both the hit's flag and the vehicle definition's consent. A flagged
    // rifle bullet then hurts a vehicle whose bulletDamage is off.
    const bool armorPiercing = (dflags & DFLAG_ARMOR_PIERCING) && def->armorPiercingDamage;
    switch (mod) {
    case MOD_UNKNOWN:
    case MOD_EXPLOSIVE:
    case MOD_GAS:
        return false;
    case MOD_PISTOL_BULLET:
    case MOD_RIFLE_BULLET:
        return !def->bulletDamage && !armorPiercing;
    case MOD_GRENADE:
    case MOD_GRENADE_SPLASH:
        // For a heavy explosive its own setting alone decides; neither grenadeDamage nor armor
        // piercing counts.
        if (IsHeavyExplosive(weapon))
            return !def->heavyExplosiveDamage;
        return !armorPiercing && !def->grenadeDamage;
    case MOD_PROJECTILE:
    case MOD_IMPACT:
        return !armorPiercing && !def->projectileDamage;
    case MOD_PROJECTILE_SPLASH:
        // Splash looks at its own setting only, so an armor piercing flag that would let the
        // direct projectile through does not help here.
        return !def->projectileSplashDamage;
    case MOD_CRUSH:
        // Crushing hurts only vehicles with the horse camera mode.
        return def->cameraMode != VEH_CAMERA_MODE_HORSE;
    case MOD_BURNED:
        // Burning hurts only remote controlled vehicles.
        return !def->remoteControl;
    default:
        // Means of death not listed do nothing to vehicles, so a new one needs its own case to
        // cause damage.
        return true;
    }
}

void VEH_CheckUnderneathHit(const game_entity_t *ent, const game_entity_t *, const game_entity_t *,
                            const float *point, int mod, Weapon, int *underneath)
{
    const scr_vehicle_t *veh = ent->vehicle;
    // Nitrous vehicles whose definition turns directional damage off are left out, and so is a hit
    // without a point.
    if ((veh->nitrousVehicle && G_VehicleDefOf(ent)->noDirectionalDamage) || mod != MOD_GRENADE_SPLASH || !point)
        return;
    // With maxs[1] at 50 the reach is 40. With maxs[2] at 80 and the origin at height 0, the
    // middle is at 40 and the slack admits points below height 50. The distance is measured in all
    // three axes and compared squared, which saves the root.
    const float reach = kUnderneathRadiusScale * ent->r.maxs[1];
    if (veh->phys.origin[2] + 0.5f * ent->r.maxs[2] > point[2] - kUnderneathHeightSlack &&
        Vec3DistanceSq(veh->phys.origin, point) < reach * reach)
        *underneath = 1;
}

void VEH_MakeSentient(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    // A second makesentient keeps the vehicle's sentient: another would be left in use, owned by
    // an entity that no longer points at it.
    if (!ent->sentient && !Sentient_Alloc(ent))
        return;
    // The record holds the same pointer as the entity. The methods here find the vehicle's own
    // sentient through the record, but a target's through its entity, so the two must agree.
    veh->sentient = ent->sentient;
    Sentient_SetTeam(veh->sentient, veh->team);
    // These are cosines, so the larger value is the narrower view: 0.574 is about 55 degrees and
    // 0.819 about 35.
    veh->fovCosine = 0.574f;
    veh->fovCosineBusy = 0.819f;
    // The square of 8192 units.
    veh->maxSightDistSqrd = 67108864.0f;
    veh->sightLatency = 100;
}

void VehCmd_FinishVehicleDamage(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    // The damage is read ahead of the other arguments, so a hit of zero or less ends before they
    // are read or anything is notified.
    const int damageAsGiven = Scr_GetInt(kInst, 2);
    if (damageAsGiven <= 0)
        return;
    VehicleDamage d = {};
    ReadVehicleDamage(&d);
    int damage = damageAsGiven;
    // The pieces take their share first and return what is left for the vehicle; the amount as
    // given is kept beside it for the pain handler.
    if (!(d.dflags & DFLAG_NO_DESTRUCTIBLE) && ent->destructible)
        damage = Destructible_Damage(ent, d.attacker, d.hasDir ? d.dir : nullptr, d.hasPoint ? d.point : nullptr,
                                     damage, d.mod, d.modelIndex, d.partName, d.weapon);
    ApplyVehicleDamage(ent, d, damageAsGiven, damage);
}

void VehCmd_FinishVehicleRadiusDamage(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    const int damage = Scr_GetInt(kInst, 2);
    if (damage <= 0)
        return;
    game_entity_t *inflictor = GScr_GetEntityOrWorld(0);
    game_entity_t *attacker = GScr_GetEntityOrWorld(1);
    const float maxDamage = Scr_GetFloat(kInst, 3);
    const float minDamage = Scr_GetFloat(kInst, 4);
    const int dflags = Scr_GetInt(kInst, 5);
    const int mod = G_MeansOfDeathFromScriptParam(6);
    const Weapon weapon = Scr_RegisteredWeapon(Scr_GetString(kInst, 7));
    // The exposure is seen from the blast's point: without one nothing is exposed.
    if (Scr_GetType(kInst, 8) == VAR_UNDEFINED)
        return;
    vec3_t point;
    Scr_GetVector(kInst, 8, point);
    const float radius = Scr_GetFloat(kInst, 9);
    const float coneCos = Scr_GetFloat(kInst, 10);
    vec3_t coneDir;
    // The cone direction is optional: both a shorter argument list and an explicit undefined mean
    // a test without one.
    const bool hasConeDir = Scr_GetNumParam(kInst) > 11 && Scr_GetType(kInst, 11) != VAR_UNDEFINED;
    if (hasConeDir) {
        Scr_GetVector(kInst, 11, coneDir);
        Vec3Normalize(coneDir);
    }
    // The time offset the callback passes on; the damage routine takes none for a radius hit.
    if (Scr_GetNumParam(kInst) > 12)
        Scr_GetInt(kInst, 12);
    const float exposure = G_RadiusDamageVisibility(ent, inflictor, point, coneCos, hasConeDir ? coneDir : nullptr,
                                                    RADIUS_DAMAGE_CONTENTS);
    if (exposure <= 0.0f)
        return;
    // The damage the pieces leave scales with the script's maximum damage: no int may hold it.
    const float damageLeft =
        ent->destructible
            ? static_cast<float>(Scr_FloatToInt(
                  kInst, 3, Destructible_RadiusDamage(ent, point, maxDamage, minDamage, radius, mod, attacker, weapon)))
            : static_cast<float>(damage);
    // The direction points from the blast to the vehicle's origin and keeps its full length.
    vec3_t dir;
    Vec3Sub(ent->r.currentOrigin, point, dir);
    // Exposure scales the damage last, after the pieces had theirs: 200 left at an exposure of 0.5
    // gives 100.
    G_DamageEntity(ent, inflictor, attacker, dir, point, Scr_FloatToInt(kInst, 2, damageLeft * exposure), dflags, mod,
                   weapon, HITLOC_NONE, 0, 0, 0, 0);
}

void VehCmd_IsVehicleImmuneToDamage(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    const int dflags = Scr_GetInt(kInst, 0);
    const int mod = G_MeansOfDeathFromScriptParam(1);
    const Weapon weapon = Scr_RegisteredWeapon(Scr_GetString(kInst, 2));
    // The answer includes the driver's god modes, so it can change for one and the same weapon.
    Scr_AddInt(kInst, VEH_IsImmuneToDamage(ent, mod, dflags, weapon) ? 1 : 0);
}

void VehCmd_MakeSentient(scr_entref_t entref)
{
    if (game_entity_t *ent = VEH_GetScriptVehicleSelf(entref))
        VEH_MakeSentient(ent);
}

void VehCmd_CanSee(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent || !SentientOrError(ent))
        return;
    scr_vehicle_t *veh = ent->vehicle;
    game_entity_t *other = GScr_GetEntity(0);
    bool seen;
    if (other->sentient) {
        // The script's latency is used as it is; without one the default is at least 250. The 100
        // that VEH_MakeSentient sets therefore gives 250.
        const int latency = Scr_GetOptionalInt(kInst, 1, std::max(veh->sightLatency, static_cast<int>(MIN_DEFAULT_SIGHT_LATENCY)));
        seen = VEH_CanSeeSentientCached(veh, other->sentient, latency);
    } else {
        // An entity without a sentient has no cached sight, so it is looked for at once.
        seen = VEH_CanSeeEntityNow(veh, other);
    }
    Scr_AddInt(kInst, seen ? 1 : 0);
}

void VehCmd_SeenRecently(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent || !SentientOrError(ent))
        return;
    scr_vehicle_t *veh = ent->vehicle;
    game_entity_t *other = GScr_GetEntity(0);
    const int windowMs = Scr_GetMsec(kInst, 1);
    // The window counts for sentients only; for another entity the answer is whether it can be
    // seen now.
    const bool seen = other->sentient ? VEH_SeenSentientRecently(veh, other->sentient, windowMs)
                                      : VEH_CanSeeEntityNow(veh, other);
    Scr_AddInt(kInst, seen ? 1 : 0);
}

void VehCmd_ClearEnemy(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    sentient_t *sentient = ent ? SentientOrError(ent) : nullptr;
    if (!sentient || !sentient->targetEnt.isDefined())
        return;
    game_entity_t *enemy = sentient->targetEnt.ent();
    // The vehicle's sight record of this enemy goes back to its defaults along with the enemy
    // itself.
    if (enemy->sentient)
        *VEH_GetSightInfo(ent->vehicle, enemy->sentient) = sentient_info_t{};
    // A scripted target is dropped only when it is this same enemy; a different one stays set.
    if (sentient->scriptTargetEnt.isDefined() && sentient->scriptTargetEnt.ent() == enemy)
        sentient->scriptTargetEnt.setEnt(nullptr);
    Sentient_SetEnemy(sentient, nullptr);
}

void VehCmd_SetEntityTarget(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    sentient_t *sentient = ent ? SentientOrError(ent) : nullptr;
    if (!sentient)
        return;
    game_entity_t *target = GScr_GetEntity(0);
    // The weight is 1 when left out and is held between 0 and 1, so 2.5 counts as 1 and -1 as 0.
    const float weight = std::clamp(Scr_GetOptionalFloat(kInst, 1, 1.0f), 0.0f, 1.0f);
    Sentient_SetScriptTarget(sentient, target, weight, 0);
}

void VehCmd_ClearEntityTarget(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    // A null vehicle ends quietly, while a vehicle without a sentient is a script error.
    if (sentient_t *sentient = ent ? SentientOrError(ent) : nullptr)
        Sentient_ClearScriptTarget(sentient);
}
