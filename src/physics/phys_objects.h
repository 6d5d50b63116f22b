#pragma once
// Physics objects: one rigid body of the physics library with the game-side record that ties it
// to its geometries, its broad-phase node, its material values and the transform the game reads
// back. Owners hold an object through its physObjId. Callers off the main thread hold Phys_Lock.
#include <cstdint>

#include "physics/phys_geom_list.h"
#include "universal/q_shared.h"
#include "zk/physics/include/phys_math.h"

struct broad_phase_base;
struct NitrousVehicle;
struct PhysPreset;
struct rigid_body;

struct phys_user_data;
typedef phys_user_data *physObjId;

#define PHYS_OBJ_ID_NULL (static_cast<physObjId>(nullptr))
#define PHYS_OBJ_ID_DEAD (reinterpret_cast<physObjId>(~static_cast<uintptr_t>(0)))

// Object types creators pass.
enum : int32_t {
    PHYS_OBJ_TYPE_PIECE = 0, // dynamic-entity pieces and glass shards
    PHYS_OBJ_TYPE_ENTITY = 1, // client entities and server movers
    PHYS_OBJ_TYPE_EFFECT = 3,
    PHYS_OBJ_TYPE_RAGDOLL = 4,
    PHYS_OBJ_TYPE_XDOLL = 5,
};

enum : uint32_t {
    // Keeps the global drags at their set strength; without it they are doubled.
    PHYS_USER_DATA_FLAG_FULL_DRAG = 0x1,
};

// Collision masks of an object's broad-phase nodes.
enum : uint32_t {
    PHYS_COLLISION_MASK_DEFAULT = 0x1C7,
    PHYS_COLLISION_MASK_ENTITIES = 0x02,
    PHYS_COLLISION_MASK_DYN_ENTS = 0x04,
};

// The game-side record of a physics object, one element of the physics object list.
struct phys_user_data {
    rigid_body *body;
    NitrousVehicle *ownerVehicle; // keeps the drags the vehicle model sets
    gjk_geom_list m_gjk_geom_list;
    phys_transform centerOfMassOffset; // identity axes; the body sits at the centre of mass
    phys_transform objectTransform; // the owner's frame in the world, after the last step
    broad_phase_base *m_bpb;
    phys_vec3 t_vel;
    phys_vec3 a_vel;
    float friction;
    float bounce;
    int32_t sharedId; // -1 for none
    int32_t reserved;
    int32_t floatRate;
    int32_t unused[2];
    uint16_t refCount;
    float impactSilenceTimer; // seconds
    float reevalTimer; // seconds
    uint32_t flags;
    float mass;
    phys_vec3 buoyancyMin;
    phys_vec3 buoyancyMax;
    phys_vec3 massOffset;
    int32_t owner;
    int32_t objectType;
    // The impulses its owner has applied, counted in 16 bits (0 at creation).
    uint16_t impulseCount;
    // The first new contact with another entity's body since the owner last took it: that
    // entity and the contact normal toward this body.
    bool hasContact;
    int32_t contactEntity;
    phys_vec3 contactNormal;
};

// What a creation starts an object from.
struct PhysObjState {
    vec3_t position;
    vec3_t axis[3];
    vec3_t velocity;
    vec3_t angVelocity;
    vec3_t centerOfMassOffset;
    vec3_t buoyancyMin;
    vec3_t buoyancyMax;
    float mass;
    float friction;
    float bounce;
    int32_t creationTime;
    int32_t sharedId;
    int32_t floatRate;
    int32_t reserved;
    int32_t owner;
    int32_t objectType;
};

// Creation and destruction; each takes the object section itself. The geometry list passes to
// the object (freed when the creation fails or finds the shared object). Null when no body or
// record is left.
physObjId Phys_ObjCreate(const vec3_t position, const vec4_t quat, const vec3_t velocity, const PhysPreset *physPreset,
                         gjk_geom_list *list, int sharedId, int owner, int objectType);
physObjId Phys_ObjCreateFromState(const PhysObjState *state, gjk_geom_list *list);
// A kinematic body its owner moves (players and actors), shared by owner id; kind picks its shape.
physObjId Phys_ObjCreateUserRigidBody(const vec3_t position, int ownerId, int kind);
// Drops one reference; the last destroys the object, its node, body and geometries.
void Phys_ObjDestroy(physObjId id);

// The per-step follow-up the world runs for every object: transform and velocities back from
// the body, drags and timers.
void Phys_ObjPostStepUpdate(phys_user_data *userData, float dt);

// Reads.
void Phys_ObjGetTransform(physObjId id, vec3_t origin, vec3_t axis[3]);
void Phys_ObjGetMatrix(physObjId id, vec3_t matrix[4]);
void Phys_ObjGetInterpolatedState(physObjId id, vec3_t origin, vec4_t quat);
void Phys_ObjGetCenterOfMass(physObjId id, vec3_t center);
// Where the body's centre of mass lies for the object at `position` under `axis`.
void Phys_ObjGetCenterOfMassUnder(physObjId id, const vec3_t position, const vec3_t axis[3], vec3_t center);
void Phys_ObjGetVelocity(physObjId id, vec3_t velocity, vec3_t angularVelocity);
int Phys_ObjIsRunaway(physObjId id);
int Phys_ObjIsUnstable(physObjId id);
bool Phys_ObjIsLostOrBroken(physObjId id);
bool Phys_ObjIsLostOrAtRest(physObjId id);

// Writes. A position or velocity that is not a number is reported to the library's debug
// callback and leaves the old value.
void Phys_ObjSetPosition(physObjId id, const vec3_t position);
void Phys_ObjSetTransform(physObjId id, const vec3_t position, const vec3_t angles);
// Where the body's coming sweep starts: its position for the object at `position` under `axis`.
// A value that is not a number or lies beyond 100000 goes to the library's debug callback.
void Phys_ObjSetLastPosition(physObjId id, const vec3_t position, const vec3_t axis[3]);
void Phys_ObjSetVelocity(physObjId id, const vec3_t velocity);
void Phys_ObjSetAngularVelocity(physObjId id, const vec3_t angularVelocity);
void Phys_ObjSetAngularVelocityFromAngles(physObjId id, const vec3_t angularVelocity);
void Phys_ObjSetGravity(physObjId id, const vec3_t gravity);
void Phys_ObjSetUserRigidBodyPosition(physObjId id, const vec3_t position);
void Phys_ObjAddCollisionFlags(physObjId id, uint32_t bits);
// The object's flag word (see phys_user_data::flags); owners add their own bits.
void Phys_ObjAddFlags(physObjId id, uint32_t bits);
void Phys_ObjRemoveCollisionFlags(physObjId id, uint32_t bits);

// Forces. Null and dead ids are ignored by the force, impact and hit calls.
void Phys_ObjAddForce(physObjId id, const vec3_t point, const vec3_t force, bool local);
void Phys_ObjAddTorque(physObjId id, const vec3_t torque);
void Phys_ObjBulletImpact(physObjId id, const vec3_t hitPoint, const vec3_t direction, float magnitude, float scale);
void Phys_ObjApplyHit(physObjId id, const vec3_t hitPoint, const vec3_t direction, int meansOfDeath,
                      const PhysPreset *preset);

// Impulses: an owner that mirrors a body simulated elsewhere counts the impulses it applied and
// compares the count with its source's. An impulse changes the velocities at once: the linear
// velocity, and a turn about the unit axis at the speed (radians per second), both times the
// factor (a preset's bullet force scale). Values that are not numbers are refused and reported.
uint16_t Phys_ObjGetImpulseCount(physObjId id);
void Phys_ObjSetImpulseCount(physObjId id, uint16_t count);
void Phys_ObjApplyImpulse(physObjId id, const vec3_t linearVelocity, const vec3_t angularAxis, float angularSpeed,
                          float factor);

// Completes a preset an owner builds without a preset file, from its size and surface type.
void Phys_PresetFillDefaults(PhysPreset *preset, const vec3_t size, int surfaceType);
