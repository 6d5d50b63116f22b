#pragma once
// The client game's vehicles: the definitions it loads from the server's config strings, the
// per-vehicle client record (tread, engine and drive-by state, tag positions, the wheel-contact
// cache) with its accessors, and the riders: which player sits in which seat, and where.
#include <cstdint>

#include "cgame/cg_colgeom.h"
#include "cgame/cg_local.h"
#include "universal/q_shared.h"

struct DObj;
struct VehicleDef;
struct XAnimTree_s;
struct entity_state_t;
struct player_state_t;

// The vehicle definition of a helicopter, plane, vehicle or vehicle corpse: the registered one
// its state names; null for any other entity or an index no definition holds.
const VehicleDef *CG_GetVehicleDef(const centity_t *cent);

// What the client game's vehicle record holds of a vehicle's wheels, one slot per wheel name;
// bit 0 of a contact flag: the wheel touches the ground.
struct CgVehicleWheels {
    uint8_t surfaceType[6];
    uint8_t contactFlags[6];
};
// The wheel record of a vehicle entity; null when it has none.
const CgVehicleWheels *CG_GetVehicleWheels(int localClientNum, const centity_t *cent);
// The base pose angles of a gunner's barrel tag on the primary local client's model of the
// vehicle; false without a model instance.
bool CG_GetGunnerBarrelAngles(int localClientNum, const centity_t *cent, int gunnerIndex, float angles[3]);

enum : int {
    CG_CS_VEHICLE_DEFS = 2690,
    CG_VEHICLE_WHEELS = 6,
    CG_VEHICLE_GUNNERS = 4,
    CG_VEHICLE_ANTENNAS = 2,
    CG_VEHICLE_TURRET_SPEEDS = 5,
    CG_BONE_NONE = 254,
    CG_BONE_MISSING = 255,
    // Vehicle entities whose numbers a rider's record may name: the server's fixed vehicle slots,
    // and the numbers above the players, corpses and turrets.
    CG_FIRST_STATIC_VEHICLE_ENTITY = 62,
    CG_LAST_STATIC_VEHICLE_ENTITY = 77,
    CG_FIRST_VEHICLE_ENTITY = 111,
};

// Bits of ClientVehicle::flags.
enum : uint32_t {
    CG_VEH_FLAG_ROTORS_SET = 1u << 1,
    CG_VEH_FLAG_TURRET_ROTATING = 1u << 3,
    // Bits 4 .. 7: gunner turret 1 .. 4 plays its rotate loop.
    CG_VEH_FLAG_GUNNER_ROTATING = 1u << 4,
    CG_VEH_FLAG_READ_TAGS = 1u << 8,
};

// The engine and gear state of the sound model.
struct CgVehicleEngineState {
    float throttle;
    float load;
    float rpm;
    int32_t gear;
    // 0 idle, 1 accelerating, 2 shifting.
    int32_t gearState;
    uint8_t mayShiftUp;
    uint8_t engaged;
};

// One set of drive-by sounds (primary or secondary).
struct CgVehicleDriveBy {
    int32_t pending;
    float delay;
    float coolDown;
};

struct CgVehicleWheelCache {
    vec3_t origin;
    vec3_t angles;
    // The world geometry near the wheels' segments, and the segments' bounds it was gathered for.
    cg_colgeom_visitor_t visitor;
    vec3_t mins;
    vec3_t maxs;
    int32_t count;
    float height[CG_VEHICLE_WHEELS];
    int32_t surface[CG_VEHICLE_WHEELS];
};

struct ClientVehicle {
    int32_t wheelSurface[CG_VEHICLE_WHEELS];
    uint32_t flags;
    float treadDistance[2];
    CgVehicleEngineState engine;
    CgVehicleDriveBy driveBy[2];
    int32_t groundSurface[3]; // the surface each tyre loop plays, -1 for none
    int32_t prevGroundSurface[3];
    float prevTurretPitch;
    float prevTurretYaw;
    float prevGunnerAngles[CG_VEHICLE_GUNNERS][2];
    float turretSpeeds[CG_VEHICLE_TURRET_SPEEDS];
    vec3_t barrelPos;
    vec3_t gunnerBarrelPos[CG_VEHICLE_GUNNERS];
    uint8_t gunnerFiring;
    vec3_t antennaPos[CG_VEHICLE_ANTENNAS];
    vec3_t antennaVel[CG_VEHICLE_ANTENNAS];
    // Each antenna bone's position in the vehicle's frame, from the last skeleton worked out (at
    // first from the model's pose when the record is made).
    vec3_t antennaBase[CG_VEHICLE_ANTENNAS];
    CgVehicleWheelCache *vehicle_cache;
    vec3_t axis[3];
    vec3_t origin;
    // When the vehicle was last jolted (0 for never); the weapon code sets it.
    int32_t joltStartTime;
    float materialTimeBase;
    // What the client scripts read of the wheels: the surface under each, none sliding or
    // peeling out while the client keeps no physics vehicle.
    CgVehicleWheels wheels;
    // A physics vehicle's wheel bones: each wheel's steering yaw and spin (degrees) from its
    // physics wheel, written by the pre-controllers (the pose keeps the heights).
    float physicsWheelSteer[CG_VEHICLE_WHEELS];
    float physicsWheelSpin[CG_VEHICLE_WHEELS];
};

// Definitions from config strings 2690 .. 2721: at most 32, named files only.
void CG_RegisterVehicleDefs();
// The compass icons of the loaded definitions.
void CG_RegisterVehicleMaterials();
// Whether a config string's name may be loaded as a vehicle file: no "..", no leading slash or
// backslash, no drive.
bool CG_IsVehicleDefNameSafe(const char *name);

int CG_GetVehicleDefIndex(const centity_t *cent);
bool CG_VehicleDefIsRemoteControl(int defIndex);
bool CG_VehicleIsRemoteControl(const centity_t *cent);
bool CG_VehicleSeatFlag(const centity_t *cent, int seat);
// Seat 0 the driver's turret, 1 .. 4 the gunners; false for any other seat.
bool CG_VehicleSeatIsFiring(const centity_t *cent, int seat);

ClientVehicle *CG_AllocClientVehicle(int localClientNum, centity_t *cent, DObj *obj);
// Frees the record and its cache, if any.
void CG_FreeClientVehicle(centity_t *cent);
// Every entity's record, for the end of the client records.
void CG_FreeAllClientVehicles();
void CG_ResetVehiclePose(centity_t *cent);
void CG_VehicleInitCollisionCache(centity_t *cent, bool wanted);
void CG_VehicleUpdateTreadDistance(centity_t *cent, int frametime, float speed);
bool CG_VehicleTurretFollowsView(const player_state_t *ps, const centity_t *cent, const VehicleDef *def);
bool CG_GetEntityVelocity(int localClientNum, int entnum, vec3_t velocity);
// With g_vehicleDebug on: the entity number, definition and model name above the vehicle.
void CG_VehicleDebugInfo(const centity_t *cent, DObj *obj);
// The vehicle-local positions of "tag_barrel" and the gunner barrel tags, while the record asks.
void CG_VehicleInitBarrelTags(int localClientNum, centity_t *cent, DObj *obj);

// Riders.
cg_client_info_t *CG_GetClientInfoForPlayerEnt(int localClientNum, int entnum);
// Whether a rider's record may name this entity as his vehicle: the fixed vehicle slots and the
// numbers above the players, corpses and turrets, never 1023 (none).
bool CG_IsRiddenVehicleNumber(int entnum);
bool CG_IsPlayerInVehicle(int localClientNum, int entnum);
bool CG_IsPlayerInRemoteControlVehicle(int localClientNum, int entnum);
int CG_GetPlayerVehicleSeat(int localClientNum, int entnum);
// A tag's world matrix on the vehicle; the identity and a zero origin (with a warning) when the
// vehicle is missing from the snapshot or has no model instance.
void GetTagMatrix(int vehicleEntnum, vec3_t origin, int localClientNum, unsigned int tagName, vec3_t axis[3]);
// origin and angles may be null; false when the record names no vehicle.
bool CG_GetPlayerVehicleSeatTag(const cg_client_info_t *ci, int localClientNum, vec3_t origin, vec3_t angles);
bool CG_GetPlayerVehicleSeatTagForEnt(int localClientNum, int entnum, vec3_t origin, vec3_t angles);

// A rider's seat animation moves it: the root motion of its legs animation in its tree, turned
// into its frame, moves the origin, and the motion's turn about the vertical turns the angles.
// Nothing while vehanim_enable is off.
void CG_ApplyVehicleAnimDelta(const entity_state_t *es, const XAnimTree_s *tree, vec3_t origin, vec3_t angles);
