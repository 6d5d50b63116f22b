#pragma once
// Xdolls: up to three bones of a client entity's model simulated as rigid bodies, optionally
// held by the constraints of a physics constraints asset that switch with the piece's health and
// expire; the simulated poses replace the animation in the entity's skeleton. Client side: on a
// dedicated server none is created, and the update runs over the empty table.
#include <cstdint>

#include "physics/phys_objects.h"
#include "universal/q_shared.h"

struct DObj;
struct PhysConstraint;
struct PhysConstraints;
struct PhysPreset;
struct XModel;
struct rbc_base;

typedef uint32_t xdollHandle;

enum : int {
    XDOLL_MAX = 128,
    XDOLL_MAX_BONES = 4, // fewer are used: a slot holds at most three
    XDOLL_MAX_CONSTRAINTS = 4,
};

enum : uint8_t {
    XDOLL_BONE_AT_REST = 0x1,
    XDOLL_BONE_COLLIDES = 0x2,
};

struct XDollBone {
    uint8_t boneIndex; // in the DObj; 0 when not found
    uint8_t flags;
    uint32_t boneName; // script string
    physObjId body;
    const PhysPreset *physPreset;
};

struct XDollBoneSnapshot {
    vec3_t origin;
    vec4_t quat;
};

struct XDollConstraintState {
    int32_t type;
    int32_t activeTime; // ms
    rbc_base *constraint; // null when not active
};

struct XDoll {
    int32_t refCount;
    int32_t entnum;
    int32_t localClientNum;
    int32_t key;
    const PhysConstraints *constraintsDef;
    int32_t numBones;
    XDollBone bones[XDOLL_MAX_BONES];
    XDollBoneSnapshot snapshots[XDOLL_MAX_BONES];
    XDollConstraintState constraints[XDOLL_MAX_CONSTRAINTS];
    physObjId anchorBody;
    uint32_t anchorBone; // script string of "body_animate_jnt"
};

xdollHandle XDoll_Alloc();
XDoll *XDoll_Get(xdollHandle xdollHandle);
xdollHandle XDoll_Create(int localClientNum, int entnum, int key, const char *boneName, const PhysPreset *physPreset);
xdollHandle XDoll_CreateConstrained(int localClientNum, int entnum, int key, int health,
                                    const PhysConstraints *constraintsDef, const PhysPreset *physPreset);
bool XDoll_CreatePhysObj(XDoll *xdoll, const XModel *model, XDollBone *bone, const PhysPreset *physPreset,
                         bool collide);
// Every physics step, main thread.
void XDoll_Update(int msec);
void XDoll_UpdateDObjSkel(xdollHandle handle, const uint32_t *partBits, int localClientNum);
void XDoll_UpdateConstraints(xdollHandle handle, int health);
void XDoll_ApplyImpact(xdollHandle handle, const vec3_t point, const vec3_t direction, int meansOfDeath);
void XDoll_SetCollisionByHandle(xdollHandle handle, bool enable);
void XDoll_FreeByHandle(xdollHandle handle);
// True when the handle names a slot in use by that entity and key.
bool XDoll_BelongsTo(xdollHandle handle, int entnum, int key);
// Frees every slot (the client game's shutdown, before the bodies' world goes).
void XDoll_FreeAll();

// out's axis rows become b's axis rows in a's frame; the translation row is not written.
void phys_relative_rotation(phys_transform *out, const phys_transform &a, const phys_transform &b);
