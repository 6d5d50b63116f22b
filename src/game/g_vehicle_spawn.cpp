/*
 * Owns the fixed pool of vehicle records and turns an entity into a vehicle. A record is free
 * while its entNum is ENTITYNUM_NONE. G_SpawnVehicle takes the first free one, clears it, ties it
 * to the entity, fills in its defaults, physics and tuning, and then looks up the model's tag
 * bones. Later moves go through G_VehicleSetPosition, which refuses a height outside the world and
 * relinks the entity when it really moved. VEH_Teleport additionally carries the physics state and
 * a nitrous body along, so entity, record and body must be kept in step.
 */
#include "game/g_vehicle_spawn.h"
#include "game/g_vehicle_plant.h"

#include "game/g_vehicle_path_pos.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "client/cl_debug.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "game/g_avoid.h"
#include "game/g_debug_draw.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_tagging.h"
#include "game/g_scr_vehicle_damage.h"
#include "game/g_utils.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_think.h"
#include "game/g_weapon_register.h"
#include "physics/phys_auto_activate.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/dobj_utils.h"
#include "xanim/xmodel.h"

scr_vehicle_t g_vehicles[MAX_VEHICLES];

namespace {

// Every record starts free, before any game start.
const struct VehiclePoolInit {
    // Zeroed storage is not enough: entNum 0 would read as a vehicle on entity 0 instead of a free
    // record. The pool is defined above this object, so it exists when the constructor runs.
    VehiclePoolInit() { G_InitVehicles(); }
} s_vehiclePoolInit;

enum : int {
    VEH_ENT_FLAGS = FL_SUPPORTS_LINKTO | 0x800,
    VEH_SV_FLAGS = 4,
    VEH_TRAJECTORY_INTERPOLATE = 1,
    // How far above or below the map centre's height VEH_IsInWorld still accepts a vehicle.
    VEH_WORLD_HALF_HEIGHT = 65536,
};

// The order carries meaning: a 4-wheel vehicle needs the first four tags and a tank all six, so
// the middle pair has to stay last.
constexpr const char *kWheelTags[VEH_NUM_WHEELS] = {
    "tag_wheel_front_left", "tag_wheel_front_right", "tag_wheel_back_left",
    "tag_wheel_back_right", "tag_wheel_middle_left", "tag_wheel_middle_right",
};
// Each entry point's tag, then its fallback.
constexpr const char *kEnterTags[VEH_NUM_ENTRY_POINTS][2] = {
    {"tag_enter_left", "tag_enter_driver"},
    {"tag_enter_right", "tag_enter_gunner1"},
    {"tag_enter_back", "tag_enter_gunner2"},
    {"tag_enter_gunner3", nullptr},
    {"tag_enter_gunner4", nullptr},
};
constexpr const char *kFlashTags[4] = {"tag_flash", "tag_flash2", "tag_flash3", "tag_flash4"};

// Exact comparison without a tolerance, so even the smallest move counts as a change.
bool Vec3Same(const vec3_t a, const vec3_t b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

bool G_IsWheelType(int type)
{
    return type == VEH_TYPE_4_WHEEL || type == VEH_TYPE_TANK;
}

// The path-connecting tool runs: vehicles keep no weapons.
bool G_ConnectingPaths()
{
    return g_connectpaths && g_connectpaths->current.integer;
}

int G_RequiredWheels(int type)
{
    return type == VEH_TYPE_TANK ? 6 : 4;
}

// -1 when the model lacks the tag or the entity has no model instance.
int G_VehicleBone(const game_entity_t *ent, const char *tag)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    // A tag name that is not in the string table comes back as 0 and is treated like a tag the
    // model lacks.
    const unsigned int name = SL_FindString(tag);
    uint8_t index = 0;
    if (!obj || !name || !DObjGetBoneIndex(obj, name, &index))
        return -1;
    return index;
}

int G_VehicleContents(const game_entity_t *ent)
{
    return (ent->spawnflags & VEH_SPAWNFLAG_USABLE) ? VEH_CONTENTS_USABLE : VEH_CONTENTS;
}

// Finds a slot but does not claim it. The slot stops reading as free once G_ClearVehicleRecord
// zeroes its entNum, and VEH_InitVehicleRecord then stores the real number.
scr_vehicle_t *G_FreeVehicleRecord()
{
    for (scr_vehicle_t &veh : g_vehicles) {
        if (veh.entNum == ENTITYNUM_NONE)
            return &veh;
    }
    return nullptr;
}

void G_ClearVehicleRecord(scr_vehicle_t *veh)
{
    std::memset(veh, 0, sizeof(*veh));
    VEH_ResetWheelGeometry(veh);
    for (vehicle_wheel_trace_t &trace : veh->wheelTraces) {
        trace.hitId = -1;
        trace.fraction = FLT_MAX;
    }
    // Zero would name entity 0 as the target, so the entity fields need their explicit "none"
    // value after the memset.
    veh->turretTargetEnt = ENTITYNUM_NONE;
    veh->lookAtEnt = ENTITYNUM_NONE;
    veh->barrelRoll.duration = 2.0f;
}

void G_SetVehicleBounds(game_entity_t *ent, const VehicleDef *def)
{
    // A usable world model supplies both the box and extra contents bits, which are added to those
    // already set.
    if (def->worldModel && !XModelBad(def->worldModel)) {
        Vec3Copy(def->worldModel->mins, ent->r.mins);
        Vec3Copy(def->worldModel->maxs, ent->r.maxs);
        ent->r.contents |= def->worldModel->contents;
        return;
    }
    // The fallback needs an up-to-date model instance to measure; without one the entity keeps the
    // bounds it had.
    G_UpdateEntityDObj(ent);
    if (const DObj *obj = Com_GetServerDObj(ent->s.number))
        DObjGetBounds(obj, ent->r.mins, ent->r.maxs);
}

// Bounds from the wheel tags of a 4-wheel vehicle or tank.
void G_WheelBounds(game_entity_t *ent, int type, vehicle_physic_t *phys)
{
    // Compares squared horizontal distances and takes one root at the end. A farthest wheel at
    // (60, 80) gives r = 101, so the box spans -101 to 101 sideways and 0 to 202 in height. If no
    // wheel is found, r is 1.
    float largest = 0.0f;
    for (int wheel = 0; wheel < G_RequiredWheels(type); ++wheel) {
        vec3_t pos;
        if (VEH_GetBoneLocalPos(ent, ent->vehicle->wheelBones[wheel], pos))
            largest = std::fmax(largest, pos[0] * pos[0] + pos[1] * pos[1]);
    }
    const float r = std::sqrt(largest) + 1.0f;
    phys->mins[0] = phys->mins[1] = -r;
    phys->mins[2] = 0.0f;
    phys->maxs[0] = phys->maxs[1] = r;
    phys->maxs[2] = 2.0f * r;
}

// Bounds from the wheel tags a helicopter has, at least the size of its rotor's hub.
void G_HelicopterBounds(game_entity_t *ent, const VehicleDef *def, vehicle_physic_t *phys)
{
    // A squared distance: the starting 10 gives a radius of at least about 4.16 before the
    // definition's scalar is applied.
    float d = 10.0f;
    float low = 0.0f;
    float high = 5.0f;
    for (int bone : ent->vehicle->wheelBones) {
        vec3_t pos;
        if (!VEH_GetBoneLocalPos(ent, bone, pos))
            continue;
        d = std::fmax(d, pos[0] * pos[0] + pos[1] * pos[1]);
        low = std::fmin(low, pos[2]);
        high = std::fmax(high, pos[2]);
    }
    const float g = (std::sqrt(d) + 1.0f) * def->heliCollisionScalar;
    // Stretches the box evenly both ways until its height matches g: with g 101, low 0 and high 5,
    // each side grows by 48, giving -48 to 53.
    if (g > high - low) {
        const float grow = (g - (high - low)) * 0.5f;
        low -= grow;
        high += grow;
    }
    phys->mins[0] = phys->mins[1] = -g;
    phys->mins[2] = low;
    phys->maxs[0] = phys->maxs[1] = g;
    phys->maxs[2] = high;
}

void G_SetPhysicsBounds(game_entity_t *ent, const VehicleDef *def)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    // The sources are tried in order: the world model's box, the definition's radius and heights,
    // then the wheel tags by vehicle type. A definition that gets a box from none of them keeps
    // the zeroed one from VEH_InitPhysics.
    if ((def->isNitrous && def->worldModel) || def->useCollmap) {
        if (def->useCollmap && !(def->isNitrous && def->worldModel))
            veh->flags |= VEH_FLAG_COLLMAP_BOUNDS;
        if (def->worldModel) {
            Vec3Copy(def->worldModel->mins, phys->mins);
            Vec3Copy(def->worldModel->maxs, phys->maxs);
        }
    } else if (def->radius > 0.0f) {
        // Flags a box wider than it is tall: radius 50 with heights 0 to 80 qualifies, as 100
        // exceeds 80.
        if (2.0f * def->radius > def->maxHeight - def->minHeight)
            veh->flags |= VEH_FLAG_WIDE_RADIUS;
        Vec3Set(phys->mins, -def->radius, -def->radius, def->minHeight);
        Vec3Set(phys->maxs, def->radius, def->radius, def->maxHeight);
    } else if (G_IsWheelType(def->type)) {
        G_WheelBounds(ent, def->type, phys);
    } else if (def->type == VEH_TYPE_HELICOPTER) {
        G_HelicopterBounds(ent, def, phys);
    }
}

void G_RegisterVehicleObstacle(game_entity_t *ent, const VehicleDef *def)
{
    // Helicopters and planes are no ground obstacle, and an entity that already holds a handle
    // must not be registered twice.
    if (def->type == VEH_TYPE_HELICOPTER || def->type == VEH_TYPE_PLANE || ent->avoidHandle != AVOID_HANDLE_NONE)
        return;
    // Read from the physics box, so G_SetPhysicsBounds has to run before this.
    float radius = VEH_GetHorizontalRadius(ent->vehicle);
    // A definition file may give no top speed: such a vehicle never moves among the agents.
    if (radius <= 0.0f || !(def->maxSpeed > 0.0f))
        return;
    // An entity that has no sentient at this point registers at three quarters of its radius, 100
    // becoming 75.
    if (!ent->sentient)
        radius *= 0.75f;
    ent->avoidHandle = static_cast<uint8_t>(Avoid_Register(ent->s.number, ent->r.currentOrigin, radius, 2.0f,
                                                           def->maxSpeed, false));
}

void G_CreateNitrousVehicle(game_entity_t *ent, const VehicleDef *def)
{
    // The lock spans both creation and set-up, so other holders of it cannot meet a
    // half-configured vehicle.
    Phys_Lock();
    scr_vehicle_t *veh = ent->vehicle;
    ASSERT(!veh->nitrousVehicle);
    veh->nitrousVehicle = NitrousVehicle::add_vehicle(ent->s.number);
    // When no nitrous vehicle could be added, the pointer stays null and the record is treated as
    // a plain vehicle elsewhere.
    if (veh->nitrousVehicle)
        veh->nitrousVehicle->setup(ent, &def->nitrousVehParams);
    Phys_Unlock();
}

// The body goes with its vehicle at once: the new origin becomes its reference point (the
// set-up keeps the offset of its mass centre), it moves at the given velocity and stops turning.
void G_TeleportNitrousBody(phys_user_data *body, const vec3_t origin, const vec3_t velocity)
{
    // A place that is no number is reported by the move itself, which refuses it.
    constexpr float kFarAway = 100000.0f;
    if (std::fabs(origin[0]) > kFarAway || std::fabs(origin[1]) > kFarAway || std::fabs(origin[2]) > kFarAway)
        Phys_DebugCallback(body->body);
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    Phys_ObjSetPosition(body, origin);
    Phys_ObjSetVelocity(body, velocity ? velocity : still);
    Phys_ObjSetAngularVelocity(body, still);
}

void G_InitGunnerTagBones(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    for (int g = 0; g < VEH_NUM_GUNNERS; ++g) {
        vehicle_gunner_tags_t *tags = &veh->gunnerTags[g];
        tags->barrel = G_VehicleBone(ent, va("tag_gunner_barrel%d", g + 1));
        tags->turret = G_VehicleBone(ent, va("tag_gunner_turret%d", g + 1));
        tags->flash = G_VehicleBone(ent, va("tag_flash_gunner%d", g + 1));
        tags->flashA = G_VehicleBone(ent, va("tag_flash_gunner%da", g + 1));
        // Without a usable barrel bone there is no rest pose to read, so the gunner's networked
        // angles stay as they are.
        if (tags->barrel <= 0 || tags->barrel == DOBJ_BONE_NOT_LOOKED_UP)
            continue;
        DObj *obj = Com_GetServerDObj(ent->s.number);
        DObjAnimMat mat;
        DObjGetBasePoseMatrix(obj, tags->barrel, &mat);
        vec3_t axis[3];
        vec3_t angles;
        UnnormalizedQuatToAxis(mat.quat, axis);
        AxisToAngles(axis, angles);
        auto &net = ent->s.lerp.u.vehicle.gunnerAngles[g];
        // A yaw of 0 is taken as unset. Tag bones are looked up more than once during a spawn, and
        // this keeps a later lookup from overwriting angles already stored.
        if (net.yaw == 0) {
            // Packs degrees into 16 bits at 65536 steps per turn, rounded to nearest: 90 degrees
            // becomes 16384.
            net.pitch = static_cast<int16_t>(std::floor(angles[0] * 182.0389f + 0.5f));
            net.yaw = static_cast<int16_t>(std::floor(angles[1] * 182.0389f + 0.5f));
        }
    }
}

} // namespace

// Wipes the records without releasing what their path positions hold; G_ShutdownVehicles does that
// first.
void G_InitVehicles()
{
    for (scr_vehicle_t &veh : g_vehicles) {
        std::memset(&veh, 0, sizeof(veh));
        VP_InitPathPos(&veh.pathPos);
        veh.entNum = ENTITYNUM_NONE;
    }
}

void G_RestoreVehicleContents()
{
    for (const scr_vehicle_t &veh : g_vehicles) {
        if (veh.entNum == ENTITYNUM_NONE)
            continue;
        game_entity_t *ent = G_GetVehicleEntity(veh.entNum);
        // Assigns the contents afresh from the usable spawn flag, so bits that came from the world
        // model are not kept.
        ent->r.contents = G_VehicleContents(ent);
    }
}

void G_ShutdownVehicles()
{
    // The paths must be released while the records still refer to them, because G_InitVehicles
    // then overwrites pathPos.
    for (scr_vehicle_t &veh : g_vehicles)
        VP_ReleasePathPosPaths(&veh.pathPos);
    G_InitVehicles();
}

void G_SpawnVehicle(game_entity_t *ent, const char *typeName, bool fromMap)
{
    scr_vehicle_t *veh = G_FreeVehicleRecord();
    if (!veh)
        Com_Error(ERR_DROP, "\x15Hit max vehicle count [%d]\n", MAX_VEHICLES);
    const int defIndex = G_GetVehicleInfoIndex(typeName);
    if (defIndex < 0)
        Com_Error(ERR_DROP, "\x15" "Can't find info for script vehicle [%s]\n", typeName);
    const VehicleDef *def = BG_GetVehicleDef(defIndex);
    // Once the level has finished initialising, the turret weapon must already be registered. The
    // test comes before the record is touched, so a script error here leaves no half-claimed slot.
    if (!level.initializing && def->turretWeapon && def->turretWeapon[0] &&
        !G_IsWeaponRegistered(G_GetWeaponIndexForName(def->turretWeapon) & 0xFF))
        Scr_Error(SCRIPTINSTANCE_SERVER, va("vehicle '%s' not precached", def->name), false);
    // These three calls depend on their order: the record is cleared, G_SetupVehicleEntity points
    // the entity at it, and VEH_InitVehicleRecord reaches it through that pointer.
    G_ClearVehicleRecord(veh);
    G_SetupVehicleEntity(ent, veh, defIndex);
    VEH_InitVehicleRecord(ent, veh, defIndex);
    const bool spawner = (ent->spawnflags & VEH_SPAWNFLAG_SPAWNER) != 0;
    if (!spawner) {
        ent->s.eType = ET_VEHICLE;
        G_UpdateEntityDObj(ent);
        // Must precede the tag check, which reads the bone indices stored here rather than asking
        // the model again.
        VEH_InitTagBones(ent);
        if (!VEH_CheckRequiredTags(defIndex, ent))
            Com_PrintWarning(CON_CHANNEL_ERROR,
                             "WARNING: vehicle '%s' is missing a required tag! switching to default vehicle model and "
                             "info.\n",
                             SL_ConvertToString(G_ModelName(ent->model)));
    }
    // Drops the contents bits that G_SetVehicleBounds added from the world model; a vehicle placed
    // in the map keeps them.
    if (!fromMap)
        ent->r.contents = G_VehicleContents(ent);
    // Spawners skipped the lookup above, so their bones are filled in here.
    VEH_InitTagBones(ent);
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    // Copies, so that the entity's own vectors are not both the input and the target of the move.
    vec3_t origin, angles;
    Vec3Copy(ent->r.currentOrigin, origin);
    Vec3Copy(ent->r.currentAngles, angles);
    G_VehicleSetPosition(ent, origin, still, angles);
    // A spawner does not stay a live vehicle: its record goes through VEH_FreeVehicle, and the
    // entity is left with the corpse type.
    if (spawner) {
        VEH_FreeVehicle(ent);
        ent->s.eType = ET_VEHICLE_CORPSE;
        return;
    }
    if (def->isSentient)
        VEH_MakeSentient(ent);
}

void G_SetupVehicleEntity(game_entity_t *ent, scr_vehicle_t *veh, int defIndex)
{
    const VehicleDef *def = BG_GetVehicleDef(defIndex);
    ent->flags |= VEH_ENT_FLAGS;
    ent->handler = ENT_HANDLER_VEHICLE_INIT;
    ent->r.svFlags = VEH_SV_FLAGS;
    ent->r.contents = G_VehicleContents(ent);
    ent->s.eType = ET_VEHICLE;
    ent->s.lerp.pos.trType = VEH_TRAJECTORY_INTERPOLATE;
    ent->s.lerp.apos.trType = VEH_TRAJECTORY_INTERPOLATE;
    ent->s.time2 = 0;
    ent->s.loopSoundId = 0;
    ent->s.loopSoundFade = 0;
    if (!G_ConnectingPaths())
        ent->s.weapon.weaponData = static_cast<uint32_t>(def->turretWeapon && def->turretWeapon[0]
                                                 ? G_GetWeaponIndexForName(def->turretWeapon)
                                                 : 0);
    ent->s.weaponModel = 0;
    // Must come before the rotor speed is set. It also zeroes the gunner angles, which
    // G_InitGunnerTagBones reads as not yet set.
    std::memset(&ent->s.lerp.u.vehicle, 0, sizeof(ent->s.lerp.u.vehicle));
    ent->s.lerp.u.vehicle.targetRotorSpeed = 255;
    // The networked index is a single byte, so definition indices have to stay below 256.
    ent->s.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(defIndex);
    ent->vehicle = veh;
    ent->thinkTime = level.time + 50;
    ent->takedamage = 1;
    ent->active = 1;
    ent->clipmask = VEH_CLIPMASK;
    // The bounds must be in place before linking, since the link files the entity in the world by
    // its box.
    G_SetVehicleBounds(ent, def);
    SV_LinkEntity(ent);
}

// Expects the entity to point at this record already. Fields are set to defaults first, because
// the physics set-up at the end adds flags and reads the definition index.
void VEH_InitVehicleRecord(game_entity_t *ent, scr_vehicle_t *veh, int defIndex)
{
    VehicleDef *def = BG_GetVehicleDef(defIndex);
    veh->defIndex = static_cast<int16_t>(defIndex);
    veh->entNum = ent->s.number;
    veh->moveMode = 0;
    veh->flags = 0;
    ent->s.un2.vehicleState.flags = 0;
    std::memset(&veh->turret, 0, sizeof(veh->turret));
    veh->turretRotScale = 1.0f;
    veh->maxDragSpeed = 1056.0f;
    veh->lookAtText[0] = veh->lookAtText[1] = 0;
    veh->speedMode = 0;
    veh->speed = 0.0f;
    veh->maxSpeedOverride = 0.0f;
    veh->turningAbility = 0.5f;
    VP_InitPathPos(&veh->pathPos);
    veh->pathOffset = {};
    veh->pathTransition = {};
    veh->hasTurretTarget = 0;
    veh->turretTargetEnt = ENTITYNUM_NONE;
    Vec3Clear(veh->turretTargetPos);
    Vec3Clear(veh->turretTargetOffset);
    veh->hover.hoverRadius = 30.0f;
    veh->hover.hoverSpeed = 176.0f;
    veh->hover.hoverAccel = 88.0f;
    veh->yawOvershoot = 0.1f;
    std::memset(&veh->jolt, 0, sizeof(veh->jolt));
    veh->yawSlow = 0;
    veh->lastDesiredYaw = -1.0f;
    veh->nearGoalNotifyDist = 0.0f;
    veh->modelSwapDelay = def->modelSwapDelay;
    veh->oneExhaust = def->oneExhaust;
    veh->deathQuakeScale = def->deathQuakeScale;
    veh->deathQuakeDuration = def->deathQuakeDuration;
    veh->deathQuakeRadius = def->deathQuakeRadius;
    veh->addToCompass = def->addToCompass;
    // An empty seat is ENTITYNUM_NONE; a zero would seat entity 0.
    for (vehicle_seat_t &seat : veh->seats)
        seat._occupantEntNum = ENTITYNUM_NONE;
    for (int g = 0; g < VEH_NUM_GUNNERS; ++g) {
        // Called for its side effect: it resolves the gunner's weapon name and caches the index in
        // the definition.
        if (!G_ConnectingPaths() && !def->gunnerWeaponIndex[g])
            VEH_GetSeatWeapon(ent, VEH_POS_MIN_GUNNER + g);
        veh->gunnerTargets[g].targetEnt = ENTITYNUM_NONE;
        veh->gunners[g].heat = 0.0f;
        veh->gunners[g].overheated = 0;
    }
    // Bounds and bone positions are measured on the model instance, so it is refreshed before the
    // physics set-up.
    G_UpdateEntityDObj(ent);
    VEH_InitPhysics(ent, defIndex);
    // Has to follow VEH_InitPhysics, which zeroes the whole physics part and would erase the angle
    // limits and turn rates set here.
    VEH_SetTuningFromDef(ent, def);
}

void VEH_SetTuningFromDef(game_entity_t *ent, const VehicleDef *def)
{
    scr_vehicle_t *veh = ent->vehicle;
    veh->team = def->team;
    // The low four bits hold the team and the rest is preserved: 0x52 with team 1 becomes 0x51.
    ent->s.lerp.faction.teamAndOwnerIndex =
        static_cast<uint16_t>((ent->s.lerp.faction.teamAndOwnerIndex & ~0xF) | (def->team & 0xF));
    veh->phys.maxPitchAngle = def->maxBodyPitch;
    veh->phys.maxRollAngle = def->maxBodyRoll;
    // Pitch and roll turn at half the yaw rate: a rotRate of 90 gives 45, 90, 45. Yaw also slows
    // more gently than it speeds up, at 65 percent of rotAccel.
    Vec3Set(veh->phys.maxAngleVel, def->rotRate * 0.5f, def->rotRate, def->rotRate * 0.5f);
    veh->phys.yawAccel = def->rotAccel;
    veh->phys.yawDecel = def->rotAccel * 0.65f;
    veh->manualSpeed = def->maxSpeed;
    veh->manualAccel = def->accel;
    veh->manualDecel = def->accel;
}

void VEH_InitPhysics(game_entity_t *ent, int defIndex)
{
    const VehicleDef *def = BG_GetVehicleDef(defIndex);
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    // Clears the box and wheel heights as well, so anything the steps below cannot measure stays
    // 0.
    std::memset(phys, 0, sizeof(*phys));
    phys->curveIndex = -1;
    Vec3Copy(ent->r.currentOrigin, phys->origin);
    Vec3Copy(ent->r.currentOrigin, phys->prevOrigin);
    Vec3Copy(ent->r.currentAngles, phys->angles);
    Vec3Copy(ent->r.currentAngles, phys->prevAngles);
    // A spawner stops here with its position alone: no bounds, no obstacle and no nitrous body.
    if (ent->spawnflags & VEH_SPAWNFLAG_SPAWNER)
        return;
    G_SetPhysicsBounds(ent, def);
    for (int wheel = 0; wheel < VEH_NUM_WHEELS; ++wheel) {
        vec3_t pos;
        if (VEH_GetBoneLocalPos(ent, veh->wheelBones[wheel], pos))
            phys->wheelRestZ[wheel] = pos[2];
    }
    vec3_t flash, barrel;
    // The barrel length is the distance from flash to barrel tag in the base pose, and is left
    // untouched if either position is unavailable.
    if (VEH_GetBoneLocalPos(ent, veh->flashTags[0], flash) && VEH_GetBoneLocalPos(ent, veh->barrelTag, barrel))
        veh->turret.barrelLength = Vec3Distance(flash, barrel);
    G_RegisterVehicleObstacle(ent, def);
    if (def->isNitrous)
        G_CreateNitrousVehicle(ent, def);
}

void VEH_InitTagBones(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    if (!veh)
        return;
    veh->playerTag = G_VehicleBone(ent, "tag_player");
    veh->popoutTag = G_VehicleBone(ent, "tag_popout");
    veh->bodyTag = G_VehicleBone(ent, "tag_body");
    veh->turretTag = G_VehicleBone(ent, "tag_turret");
    veh->barrelTag = G_VehicleBone(ent, "tag_barrel");
    veh->turretBaseTag = G_VehicleBone(ent, "tag_turret_base");
    // A model without its own base tag uses the bone the turret hangs from.
    if (veh->turretBaseTag < 0 && veh->turretTag >= 0) {
        veh->turretBaseTag = SV_DObjGetParentBone(ent, veh->turretTag);
    }
    for (int i = 0; i < 4; ++i)
        veh->flashTags[i] = G_VehicleBone(ent, kFlashTags[i]);
    G_InitGunnerTagBones(ent);
    for (int wheel = 0; wheel < VEH_NUM_WHEELS; ++wheel)
        veh->wheelBones[wheel] = G_VehicleBone(ent, kWheelTags[wheel]);
    for (int seat = 0; seat < VEH_MAX_SEATS; ++seat)
        veh->seatBones[seat] = G_VehicleBone(ent, VEH_SeatTagName(seat));
    for (int entry = 0; entry < VEH_NUM_ENTRY_POINTS; ++entry) {
        veh->enterBones[entry] = G_VehicleBone(ent, kEnterTags[entry][0]);
        if (veh->enterBones[entry] < 0 && kEnterTags[entry][1])
            veh->enterBones[entry] = G_VehicleBone(ent, kEnterTags[entry][1]);
    }
    // Runs last, because VEH_SetUsable fills missing entry and driver bones with "tag_origin" and
    // the lookups above would overwrite them. Either the contents bit or the spawn flag is enough.
    if ((ent->r.contents & VEH_CONTENTS_USE) || (ent->spawnflags & VEH_SPAWNFLAG_USABLE))
        VEH_SetUsable(ent, true);
}

// Judges by the bone indices VEH_InitTagBones stored, so that must have run for the current model.
// A missing wheel fails the check at once, while a missing seat tag is reported and still passes.
bool VEH_CheckRequiredTags(int defIndex, game_entity_t *ent)
{
    const VehicleDef *def = BG_GetVehicleDef(defIndex);
    const scr_vehicle_t *veh = ent->vehicle;
    const char *model = SL_ConvertToString(G_ModelName(ent->model));
    if (G_IsWheelType(def->type)) {
        for (int wheel = 0; wheel < G_RequiredWheels(def->type); ++wheel) {
            if (veh->wheelBones[wheel] < 0) {
                Com_PrintWarning(CON_CHANNEL_ERROR, "WARNING: vehicle model '%s' is missing '%s'\n", model,
                                 kWheelTags[wheel]);
                return false;
            }
        }
    }
    // Types outside this list are not checked for seat tags.
    if (G_IsWheelType(def->type) || def->type == VEH_TYPE_MOTORCYCLE || def->type == VEH_TYPE_BOAT) {
        for (int seat = 0; seat < VEH_MAX_SEATS; ++seat) {
            if (VEH_IsSeatValid(ent, seat, def) && veh->seatBones[seat] < 0)
                Com_PrintWarning(CON_CHANNEL_ERROR, "WARNING: vehicle model '%s' is missing '%s'\n", model,
                                 VEH_SeatTagName(seat));
        }
    }
    return true;
}

void VEH_SetUsable(game_entity_t *ent, bool usable)
{
    // Turning use off clears both marks but leaves the substituted bones in place.
    if (!usable) {
        ent->spawnflags &= ~VEH_SPAWNFLAG_USABLE;
        ent->r.contents &= ~VEH_CONTENTS_USE;
        return;
    }
    ent->spawnflags |= VEH_SPAWNFLAG_USABLE;
    ent->r.contents |= VEH_CONTENTS_USE;
    scr_vehicle_t *veh = ent->vehicle;
    if (!veh)
        return;
    bool anyEntry = false;
    for (int bone : veh->enterBones)
        anyEntry = anyEntry || bone >= 0;
    // With no entry tag at all, the model's origin becomes the first entry point, so there is a
    // place to enter from. One entry tag is enough to prevent this.
    if (!anyEntry)
        veh->enterBones[0] = G_VehicleBone(ent, "tag_origin");
    if (veh->seatBones[VEH_POS_DRIVER] < 0)
        veh->seatBones[VEH_POS_DRIVER] = G_VehicleBone(ent, "tag_origin");
}

void G_VehicleSetPosition(game_entity_t *ent, const vec3_t origin, const vec3_t velocity, const vec3_t angles)
{
    // A refused move leaves the entity where it was; VEH_IsInWorld also resets or pauses the
    // vehicle's physics on the way.
    if (!VEH_IsInWorld(ent, origin)) {
        const char *name = ent->targetname ? SL_ConvertToString(ent->targetname) : "<undefined>";
        Com_PrintWarning(CON_CHANNEL_ERROR, "Vehicle %s has fallen out of the world at (%0.2f, %0.2f, %0.2f)\n", name,
                         origin[0], origin[1], origin[2]);
        return;
    }
    trajectory_t *pos = &ent->s.lerp.pos;
    // Nothing moved, so relinking is skipped and just a changed velocity is stored. Both the
    // current and the trajectory values must match, since they can differ from each other.
    if (Vec3Same(origin, ent->r.currentOrigin) && Vec3Same(origin, pos->trBase) &&
        Vec3Same(angles, ent->r.currentAngles) && Vec3Same(angles, ent->s.lerp.apos.trBase)) {
        if (!Vec3Same(pos->trDelta, velocity))
            Vec3Copy(velocity, pos->trDelta);
        return;
    }
    G_SetEntityOrigin(ent, origin);
    G_SetEntityAngles(ent, angles);
    // Set after the two calls above, so the interpolating type holds whatever they left there.
    ent->s.lerp.pos.trType = VEH_TRAJECTORY_INTERPOLATE;
    ent->s.lerp.apos.trType = VEH_TRAJECTORY_INTERPOLATE;
    Vec3Copy(velocity, ent->s.lerp.pos.trDelta);
    SV_LinkEntity(ent);
}

bool VEH_IsInWorld(game_entity_t *ent, const vec3_t position)
{
    // Whole units compared as floats: a script may put the vehicle, or the map centre, further than an
    // int reaches.
    const float centre = std::trunc(svs.mapCenter[2]);
    const float height = std::trunc(position[2]);
    const float half = static_cast<float>(VEH_WORLD_HALF_HEIGHT);
    // With the centre at 100, heights from -65436 to 65636 pass. A NaN height fails both
    // comparisons and counts as outside.
    if (height >= centre - half && height <= centre + half)
        return true;
    scr_vehicle_t *veh = ent->vehicle;
    if (!veh)
        return false;
    // A plain vehicle is put back at the entity's last accepted origin and stopped, so its next
    // step does not carry on from the refused place.
    if (!veh->nitrousVehicle) {
        Vec3Copy(ent->r.currentOrigin, veh->phys.origin);
        Vec3Clear(veh->phys.vel);
        return false;
    }
    static const vec4_t kRed = {1.0f, 0.0f, 0.0f, 1.0f};
    static const vec3_t kBoxMins = {-25.0f, -25.0f, -25.0f};
    static const vec3_t kBoxMaxs = {25.0f, 25.0f, 25.0f};
    Phys_Lock();
    NitrousVehicle *nv = veh->nitrousVehicle;
    vec3_t axis[3];
    AnglesToAxis(ent->r.currentAngles, axis);
    for (const nitrous_transform_t &wheel : nv->m_wheel_local) {
        vec3_t point;
        Vec3Copy(ent->r.currentOrigin, point);
        // Carries the wheel's local offset into the world along the entity's axes.
        for (int i = 0; i < 3; ++i)
            Vec3Mad(point, wheel.origin[i], axis[i], point);
        point[2] += 10.0f;
        G_DebugBox(point, kBoxMins, kBoxMaxs, 0.0f, kRed, 1, 1000);
    }
    CL_AddDebugLine(ent->r.currentOrigin, position, kRed, 1, 1000);
    // The nitrous vehicle is paused instead of being moved back; its record's position is not
    // rewritten on this path.
    nv->pause(false);
    Phys_Unlock();
    return false;
}

void VEH_Teleport(game_entity_t *ent, const vec3_t origin, const vec3_t angles, const vec3_t velocity)
{
    scr_vehicle_t *veh = ent->vehicle;
    const VehicleDef *def = BG_GetVehicleDef(veh->defIndex);
    // The bit is flipped, not set, so it is the change that signals a jump. With maxSpeed 500 that
    // takes more than 1500 units. The distance must be measured before G_VehicleSetPosition
    // updates the current origin.
    if (Vec3Distance(origin, ent->r.currentOrigin) > 3.0f * def->maxSpeed)
        ent->s.lerp.eFlags ^= EF_TELEPORT_BIT;
    if (NitrousVehicle *nv = veh->nitrousVehicle) {
        Phys_Lock();
        // While physics is paused the stored pose is written directly and marked as changed, in
        // addition to moving the body below.
        if (nv->is_physics_paused()) {
            AnglesToAxis(angles, nv->m_pose.axis);
            Vec3Copy(origin, nv->m_pose.origin);
            nv->m_flags |= NVEH_FLAG_POSE_CHANGED;
        }
        if (nv->m_phys_user_data)
            G_TeleportNitrousBody(nv->m_phys_user_data, origin, velocity);
        Phys_Unlock();
    }
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    // Written before the entity moves: if the position is refused for a plain vehicle,
    // VEH_IsInWorld then restores this origin and clears this velocity.
    Vec3Copy(origin, veh->phys.origin);
    Vec3Copy(angles, veh->phys.angles);
    Vec3Copy(velocity ? velocity : still, veh->phys.vel);
    G_VehicleSetPosition(ent, origin, velocity ? velocity : still, angles);
}

int G_GetNumVehicles()
{
    int count = 0;
    for (const scr_vehicle_t &veh : g_vehicles)
        count += veh.entNum != ENTITYNUM_NONE;
    return count;
}

float VEH_GetHorizontalRadius(const scr_vehicle_t *veh)
{
    const vehicle_physic_t &p = veh->phys;
    // Takes the side that reaches farthest from the origin, not half the width: x from -40 to 60
    // and y from -70 to 30 give 70.
    return std::fmax(std::fmax(std::fabs(p.mins[0]), std::fabs(p.maxs[0])),
                     std::fmax(std::fabs(p.mins[1]), std::fabs(p.maxs[1])));
}

// Reads the base pose, so current animation does not affect the result. A negative bone or a
// missing model instance gives a zero vector and false, which leaves the output defined either
// way.
bool VEH_GetBoneLocalPos(game_entity_t *ent, int bone, vec3_t out)
{
    DObj *obj = bone >= 0 ? Com_GetServerDObj(ent->s.number) : nullptr;
    if (!obj) {
        Vec3Clear(out);
        return false;
    }
    DObjAnimMat mat;
    DObjGetBasePoseMatrix(obj, bone, &mat);
    Vec3Copy(mat.trans, out);
    return true;
}

void VEH_GetWheelLocalPos(game_entity_t *ent, int wheel, vec3_t out)
{
    const scr_vehicle_t *veh = ent->vehicle;
    if (!VEH_GetBoneLocalPos(ent, veh->wheelBones[wheel], out))
        return;
    const float limit = veh->phys.maxs[0];
    const float dist = Vec3Length(out);
    // Off a path, a wheel beyond the box is pulled in along its own direction to 2 units inside
    // the limit: with limit 100, a wheel 120 out ends at 98. The distance includes height, so all
    // three coordinates shrink together.
    if (!(veh->flags & VEH_FLAG_ON_PATH) && dist > limit && dist > 0.0f)
        Vec3Scale(out, (limit - 2.0f) / dist, out);
}
