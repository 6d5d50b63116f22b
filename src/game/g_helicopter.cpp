/*
 * Lets scripts spawn, free and configure helicopters, and supplies the think, damage, death and
 * bone callbacks of a helicopter entity. A script spawn places the entity first, then
 * G_SpawnHelicopter builds the vehicle on it and overrides its type, bounds, owner and handler.
 * Methods that act on a helicopter fetch it through HeliCmd_GetHelicopter, which raises the script
 * error and yields null for another kind of self, so they simply return on null. The height-lock
 * queries read the map's volumes, while the lock itself is one bit in the entity's vehicle state
 * flags.
 */
#include "game/g_helicopter.h"

#include <algorithm>

#include "bgame/bg_entity_state.h"
#include "universal/assertive.h"
#include "game/g_vehicle_plant.h"
#include "qcommon/com_dobj.h"
#include "game/g_scr_vehicle_path.h"
#include "game/g_vehicle_think.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_tracequery.h"
#include "vehicle/vehicle_path.h"
#include "game/g_vehicle_spawn.h"
#include "bgame/bg_vehicle_defs.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"

enum : int {
    VEH_STATE_HEIGHT_LOCK = 0x2,
};

// The helicopter a method is called on, with its vehicle; null after the script error.
static game_entity_t *HeliCmd_GetVehicleEntity(scr_entref_t entref)
{
    // A null from the lookup is passed on as it is; the error here is raised just for an entity
    // that exists but has no vehicle.
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent && !ent->vehicle) {
        Scr_ObjectError(SCRIPTINSTANCE_SERVER, "entity is not a vehicle");
        return nullptr;
    }
    return ent;
}

// The helicopter-only methods write helicopter state and free vehicles: any other self, a player
// above all, is refused.
static game_entity_t *HeliCmd_GetHelicopter(scr_entref_t entref)
{
    game_entity_t *ent = HeliCmd_GetVehicleEntity(entref);
    if (ent && ent->s.eType != ET_HELICOPTER) {
        Scr_ObjectError(SCRIPTINSTANCE_SERVER, "entity is not a helicopter");
        return nullptr;
    }
    return ent;
}

void HeliCmd_FreeHelicopter(scr_entref_t entref)
{
    if (game_entity_t *ent = HeliCmd_GetHelicopter(entref))
        G_FreeEntity(ent);
}

// The stage is a byte on the wire: a larger value keeps its low 8 bits.
void HeliCmd_SetDamageStage(scr_entref_t entref)
{
    if (game_entity_t *ent = HeliCmd_GetHelicopter(entref))
        ent->s.un1 = static_cast<uint8_t>(Scr_GetInt(SCRIPTINSTANCE_SERVER, 0));
}

void HeliCmd_SetHeliHeightLock(scr_entref_t entref)
{
    game_entity_t *ent = HeliCmd_GetHelicopter(entref);
    if (!ent)
        return;
    // A reference, so the write lands in the entity state. One bit is set or cleared and the
    // others are kept; the casts narrow the int that | and & produce back to 16 bits.
    int16_t &flags = ent->s.un2.vehicleState.flags;
    if (Scr_GetInt(SCRIPTINSTANCE_SERVER, 0))
        flags = static_cast<int16_t>(flags | VEH_STATE_HEIGHT_LOCK);
    else
        flags = static_cast<int16_t>(flags & ~VEH_STATE_HEIGHT_LOCK);
}

void HeliCmd_GetHeliHeightLockHeight(scr_entref_t)
{
    vec3_t point;
    Scr_GetVector(SCRIPTINSTANCE_SERVER, 0, point);
    // Starts as the point's own z, which is therefore the answer whenever the lookup leaves the
    // height alone.
    float height = point[2];
    CM_FindHeightLockHeight(point, &height);
    Scr_AddFloat(SCRIPTINSTANCE_SERVER, height);
}

// How far inside the volume's x and y sides the point is; 0 outside and on a side.
static float HeliCmd_DistanceInside(const heli_height_lock_patch_t &patch, const float *point)
{
    // The model bounds are relative to the patch origin, so the origin is added before comparing.
    // With x bounds -100..100, origin 500 and a point at 560, low is 160 and high is 40, so x
    // gives 40; if y gives 70, the result stays 40. Height is not looked at.
    vec3_t mins;
    vec3_t maxs;
    CM_ModelBounds(patch.model, mins, maxs);
    float inside = 0.0f;
    for (int axis = 0; axis < 2; ++axis) {
        const float low = point[axis] - (mins[axis] + patch.origin[axis]);
        const float high = maxs[axis] + patch.origin[axis] - point[axis];
        if (low < 0.0f || high < 0.0f)
            return 0.0f;
        const float nearer = std::min(low, high);
        // The first axis has nothing to be compared with: taking the minimum with the initial 0
        // would make the result 0 for any point.
        inside = axis == 0 ? nearer : std::min(inside, nearer);
    }
    return inside;
}

void HeliCmd_IsInsideHeliHeightLock(scr_entref_t entref)
{
    const game_entity_t *ent = HeliCmd_GetHelicopter(entref);
    if (!ent)
        return;
    for (int i = 0; i < num_heli_height_lock_patches; ++i) {
        const heli_height_lock_patch_t &patch = heli_height_lock_patches[i];
        if (!patch.enabled)
            continue;
        // The first enabled volume that holds the point answers, even if a later one holds it
        // deeper. The script gets whole units, the fraction dropped: 40.7 becomes 40.
        const float inside = HeliCmd_DistanceInside(patch, ent->r.currentOrigin);
        if (inside > 0.0f) {
            Scr_AddInt(SCRIPTINSTANCE_SERVER, static_cast<int>(inside));
            return;
        }
    }
    Scr_AddInt(SCRIPTINSTANCE_SERVER, 0);
}

enum : int {
    HELICOPTER_CLIPMASK = 0x2800491,
    HELICOPTER_HEALTH = 99999,
    FACTION_OWNER_SHIFT = 4,
    // Team 0 with the owner index of no client.
    FACTION_NO_OWNER = MAX_GENTITY_CLIENTS << FACTION_OWNER_SHIFT,
    SVF_HELICOPTER = 0x10,
};

static constexpr vec3_t HELICOPTER_MINS = {-50.0f, -50.0f, -50.0f};
static constexpr vec3_t HELICOPTER_MAXS = {50.0f, 50.0f, 50.0f};

// Packs team and owner into one value: the low 4 bits are the team, the client index sits above
// them. Team 2 with client 5 gives 2 | (5 << 4) = 82. The team must stay below 16 or it would run
// into the owner bits.
static uint16_t G_HelicopterFaction(const game_entity_t *owner)
{
    if (!owner || !owner->client)
        return FACTION_NO_OWNER;
    const int team = owner->client->sess.cs.team;
    const int ownerIndex = static_cast<int>(owner->client - level.clients);
    ASSERT_MSG(team >= 0 && team < 16, "team doesn't index (1 << TEAM_NUM_BITS)\n\t%i not in [0, %i)", team, 16);
    ASSERT_MSG(ownerIndex >= 0 && ownerIndex < level.maxclients,
               "ownerIndex doesn't index level.maxclients\n\t%i not in [0, %i)", ownerIndex, level.maxclients);
    return static_cast<uint16_t>(team | (ownerIndex << FACTION_OWNER_SHIFT));
}

bool G_SpawnHelicopter(game_entity_t *ent, game_entity_t *owner, const char *vehicleType, const char *model)
{
    G_EntitySetModelIndex(ent, model);
    // Has to come before the lines below, which write through ent->vehicle and replace values of
    // the entity such as bounds, handler and think time.
    G_SpawnVehicle(ent, vehicleType, true);
    ent->clipmask = HELICOPTER_CLIPMASK;
    ent->s.eType = ET_HELICOPTER;
    // Whatever its file says, a type spawned as a helicopter flies as one.
    BG_GetVehicleDef(ent->vehicle->defIndex)->type = VEH_TYPE_HELICOPTER;
    // Entity number 0 is a real entity, so "looks at nothing" needs the explicit none value.
    ent->vehicle->lookAtEnt = ENTITYNUM_NONE;
    Vec3Copy(HELICOPTER_MINS, ent->r.mins);
    Vec3Copy(HELICOPTER_MAXS, ent->r.maxs);
    ent->s.lerp.faction.teamAndOwnerIndex = G_HelicopterFaction(owner);
    ent->handler = ENT_HANDLER_VEHICLE_INIT;
    ent->r.svFlags |= SVF_HELICOPTER;
    ent->health = HELICOPTER_HEALTH;
    // The first think is due 50 ms from now; Helicopter_Think then renews the same interval
    // itself.
    ent->thinkTime = level.time + 50;
    return true;
}

void GScr_SpawnHelicopter()
{
    game_entity_t *owner = GScr_GetEntity(0);
    vec3_t origin;
    vec3_t angles;
    Scr_GetVector(SCRIPTINSTANCE_SERVER, 1, origin);
    Scr_GetVector(SCRIPTINSTANCE_SERVER, 2, angles);
    const char *vehicleType = Scr_GetString(SCRIPTINSTANCE_SERVER, 3);
    const char *model = Scr_GetString(SCRIPTINSTANCE_SERVER, 4);
    game_entity_t *ent = G_SpawnVehicleEntity();
    Scr_SetString(&ent->classname, scr_const.script_vehicle);
    // Position and angles are in place before G_SpawnHelicopter runs, so the vehicle set-up finds
    // the entity where the script wants it.
    Vec3Copy(origin, ent->r.currentOrigin);
    Vec3Copy(angles, ent->r.currentAngles);
    G_SpawnHelicopter(ent, owner, vehicleType, model);
    GScr_AddEntity(ent);
}

// The handler row

namespace {

// Turns a 16-bit angle, where 65536 is a full turn, into degrees: 16384 becomes 90.
constexpr float kHeliNetAngleToDegrees = 360.0f / 65536.0f;
constexpr float kHeliPushStrength = 1.0f;

// Shared by pain and death. Hits without a direction, from an unknown weapon or on an entity
// without a vehicle are ignored, and so are weapon types other than projectile and grenade:
// bullets do not shake a helicopter.
void G_HelicopterPush(game_entity_t *self, Weapon weapon, const float *dir)
{
    if (!self->vehicle || !dir || !BG_IsKnownWeapon(weapon))
        return;
    const int type = BG_GetWeaponDef(weapon)->weaponType;
    if (type == WEAPTYPE_PROJECTILE || type == WEAPTYPE_GRENADE)
        VEH_Jolt(self, dir, kHeliPushStrength, 0.0f, 0.0f);
}

} // namespace

void Helicopter_Think(game_entity_t *ent)
{
    Scr_Vehicle_think(ent);
    // The think time is a single deadline, so it is set again on each run; without this the
    // helicopter would think once and stop.
    ent->thinkTime = level.time + 50;
}

void Helicopter_Pain(game_entity_t *self, game_entity_t *, int, const float *, int, Weapon weapon, const float *dir,
                     int, int)
{
    G_HelicopterPush(self, weapon, dir);
}

// Death just pushes the body like any other hit; the entity is neither freed nor changed in state
// here.
void Helicopter_Die(game_entity_t *self, game_entity_t *, game_entity_t *, int, int, Weapon weapon, const float *dir,
                    int, int)
{
    G_HelicopterPush(self, weapon, dir);
}

void Helicopter_Controller(const game_entity_t *ent, int *partBits)
{
    ASSERT(ent && ent->vehicle);
    // Without a server model object there are no bones to turn, so the callback does nothing.
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return;
    const scr_vehicle_t *veh = ent->vehicle;
    const uint32_t *bits = reinterpret_cast<const uint32_t *>(partBits);
    const LerpEntityStateVehicle &net = ent->s.lerp.u.vehicle;
    // The body takes its pitch from the throttle field, which holds a 16-bit angle here, while
    // bodyRoll is passed on unscaled. The turret and gunner tags below get pitch and yaw and no
    // roll.
    VEH_SetBoneControlAngles(obj, bits, veh->bodyTag, net.throttle * kHeliNetAngleToDegrees, 0.0f, net.bodyRoll);
    VEH_SetBoneControlAngles(obj, bits, veh->turretTag, net.gunPitch * kHeliNetAngleToDegrees,
                             net.gunYaw * kHeliNetAngleToDegrees, 0.0f);
    for (int g = 0; g < VEH_NUM_GUNNERS; ++g) {
        const LerpEntityStateVehicleGunnerAngles &gunner = net.gunnerAngles[g];
        VEH_SetBoneControlAngles(obj, bits, veh->gunnerTags[g].turret, gunner.pitch * kHeliNetAngleToDegrees,
                                 gunner.yaw * kHeliNetAngleToDegrees, 0.0f);
    }
}
