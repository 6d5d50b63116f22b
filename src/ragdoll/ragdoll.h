#pragma once
// Ragdolls: the physical skeletons of dying characters. Two definitions built by console
// commands ("ragdoll.cfg"), a pool of at most 32 bodies the client game holds through handles,
// each body a six-state machine that captures the animated pose, builds one capsule rigid body
// per bone tied by joints, simulates, and freezes once at rest; explosions, bullets and
// directional blasts push them. On the dedicated server the definitions load and the per-step
// update runs, but no body is ever created.
#include <cstdint>

#include "physics/phys_joint.h"
#include "physics/phys_objects.h"
#include "universal/q_shared.h"

struct broad_phase_explicit_pair;
struct broad_phase_group;
struct cpose_t;
struct DObj;
struct rbc_dist;
struct rbc_point;

enum : int {
    RAGDOLL_MAX_DEFS = 2,
    RAGDOLL_MAX_BONES = 14,
    RAGDOLL_MAX_LERP_BONES = 9,
    RAGDOLL_MAX_JOINTS = 28,
    RAGDOLL_MAX_SELF_PAIRS = 33,
    RAGDOLL_MAX_LIMITS = 3,
    RAGDOLL_NAME_LEN = 20,
    RAGDOLL_MAX_BODIES = 32,
    RAGDOLL_MAX_PENDING_IMPULSES = 2,
    RAGDOLL_NUM_STATES = 6,
    // Orientation entries: the bones, then the lerp bones.
    RAGDOLL_MAX_ORIENTATIONS = RAGDOLL_MAX_BONES + RAGDOLL_MAX_LERP_BONES,
};

enum RagdollBodyState : int32_t {
    BS_NONE = 0,
    BS_WAIT_FOR_SKELETON = 1,
    BS_VELOCITY_CAPTURE = 2,
    BS_BUILD_PHYSICS = 3,
    BS_SIMULATING = 4,
    BS_FROZEN = 5,
};

enum : int32_t {
    RAGDOLL_JOINT_NONE = 0,
    RAGDOLL_JOINT_HINGE = 1,
    RAGDOLL_JOINT_SWIVEL = 2,
};

enum : uint32_t {
    // Both pose captures in one step: the rigid bodies start without velocity.
    RAGDOLL_FLAG_NO_INITIAL_VELOCITY = 0x4,
};

// ---------------------------------------------------------------------------------------------
// Definitions

struct RagdollBoneDef {
    char animBoneNameText[2][RAGDOLL_NAME_LEN];
    uint32_t animBoneNames[2]; // script strings once bound; 0 for "none"
    float radius;
    bool flip;
    float param5;
    float mass;
    float friction;
    float param11;
    int32_t parent;
    int32_t geomType;
};

struct RagdollLerpBoneDef {
    char nameText[RAGDOLL_NAME_LEN];
    uint32_t name;
    int32_t parentIndex; // 0: found by name at binding
    int32_t lerpTime; // ms; 0 for a pinned bone
};

struct RagdollJointDef {
    uint8_t bone;
    int32_t type;
    int32_t numLimits;
    vec3_t axes[RAGDOLL_MAX_LIMITS];
    float minAngle[RAGDOLL_MAX_LIMITS];
    float maxAngle[RAGDOLL_MAX_LIMITS];
    float friction[RAGDOLL_MAX_LIMITS];
};

struct RagdollDef {
    bool bound;
    int32_t numBones;
    RagdollBoneDef bones[RAGDOLL_MAX_BONES];
    int32_t numBaseLerpBones;
    RagdollLerpBoneDef baseLerpBones[RAGDOLL_MAX_LERP_BONES];
    int32_t numJoints;
    RagdollJointDef joints[RAGDOLL_MAX_JOINTS];
    int32_t numSelfPairs;
    uint8_t selfPairs[RAGDOLL_MAX_SELF_PAIRS][2];
};
static_assert(sizeof(RagdollDef) == 3848);

// ---------------------------------------------------------------------------------------------
// Bodies

struct RagdollOrientation {
    vec3_t origin;
    vec4_t orientation; // x, y, z, w
};

struct RagdollBone {
    int32_t parentBone;
    uint8_t animBones[2]; // 255: not found; the second 0 when the definition names none
    physObjId physObj;
    float length;
    vec3_t capsuleCentre;
};

struct RagdollLerpBone {
    int32_t parentIndex;
    uint8_t boneIndex;
};

struct RagdollJoint {
    PhysJoint constraint;
    int32_t reserved;
};

struct RagdollTieRequest {
    int32_t parameter;
    int32_t entityNum;
    int32_t reserved;
};

struct RagdollBody {
    int32_t references;
    int32_t ragdollDef;
    int32_t dobj; // the client entity's model-instance handle, -1 for none
    int32_t localClientNum;
    int32_t state;
    int32_t stateMsec;
    int32_t stateFrames;
    int32_t captureMsec;
    int32_t restMsec;
    int32_t numBones;
    RagdollBone bones[RAGDOLL_MAX_BONES];
    int32_t numLerpBones;
    RagdollLerpBone lerpBones[RAGDOLL_MAX_LERP_BONES];
    int32_t numJoints;
    RagdollJoint joints[RAGDOLL_MAX_JOINTS];
    int32_t curOrientationBuffer;
    RagdollOrientation orientations[2][RAGDOLL_MAX_ORIENTATIONS];
    RagdollOrientation lerpBaseOffsets[RAGDOLL_MAX_LERP_BONES];
    uint32_t flags;
    int32_t pendingImpulseCount;
    int32_t pendingHitLocations[RAGDOLL_MAX_PENDING_IMPULSES];
    vec3_t pendingImpulses[RAGDOLL_MAX_PENDING_IMPULSES];
    RagdollTieRequest tieRequest;
    rbc_point *debugHold;
    broad_phase_group *bpGroup;
    broad_phase_explicit_pair *selfPairs;
    int32_t tiedEntity; // entity number + 1; 0: none
    ::rbc_dist *rbc_dist;
};

// A body as the client game holds it: the body's address; 0 and -1 mean none.
typedef intptr_t RagdollHandle;

// ---------------------------------------------------------------------------------------------
// Definitions and configuration commands

// Once, main thread: the console variables, the seven definition commands, "exec ragdoll.cfg".
void Ragdoll_Init();
// Whether Ragdoll_Init has run.
bool Ragdoll_IsInitialised();
// Frees every body and removes the commands, so that Ragdoll_Init can run again.
void Ragdoll_Shutdown();
void Ragdoll_RegisterDvars();
void Ragdoll_AddCommands();
// The client game's start and shutdown.
void Ragdoll_ClientInit();
void Ragdoll_ClientShutdown();
bool Ragdoll_IsClientInitialised();
bool Ragdoll_BindDef(int index);
// Bodies past the pose capture go back to waiting for the skeleton and rebuild.
void Ragdoll_RestartBodies();
void Ragdoll_TrackMemory();
RagdollDef *Ragdoll_GetDef(int index);

// ---------------------------------------------------------------------------------------------
// Bodies and handles

RagdollHandle Ragdoll_Create(int localClientNum, int dobj, bool reset, bool reuse);
RagdollHandle Ragdoll_FindBody(int dobj);
void Ragdoll_Release(RagdollHandle handle);
// Frees every body whatever its references (shutdown).
void Ragdoll_FreeAllBodies();
void Ragdoll_GetPosition(RagdollHandle handle, vec3_t position);
void Ragdoll_SetFlags(RagdollHandle handle, uint32_t mask, bool set);
// Moves the ragdoll mark and handle of the source pose to the target pose; the body then drives
// the target entity's model instance.
void Ragdoll_TransferHandle(cpose_t *source, cpose_t *target, int targetEntityNum);
// Moves the ragdoll of an actor's entity to the entity of its corpse (releasing a body the corpse
// entity still held); nothing when the actor has none or either number names no client entity.
void Ragdoll_TransferToCorpse(int localClientNum, int actorEntityNum, int corpseEntityNum);
int Ragdoll_CountSimulating();
int Ragdoll_CountBodies();
// The most bodies listed at once since the list was last emptied.
int Ragdoll_PeakBodies();
void Ragdoll_DrawDebugStats();
void Ragdoll_ApplyToSkeleton(const cpose_t *pose, DObj *obj, const uint32_t *wantedBits);
RagdollBody *Ragdoll_HandleToBody(RagdollHandle handle);
RagdollHandle Ragdoll_BodyToHandle(const RagdollBody *body);
bool Ragdoll_BodyInUse(const RagdollBody *body);
const RagdollDef *Ragdoll_BodyGetDef(const RagdollBody *body);
DObj *Ragdoll_BodyGetObj(const RagdollBody *body);
cpose_t *Ragdoll_BodyGetPose(const RagdollBody *body);
bool Ragdoll_BodyHasPose(const RagdollBody *body);
RagdollOrientation *Ragdoll_CurrentOrientations(RagdollBody *body);
RagdollOrientation *Ragdoll_PreviousOrientations(RagdollBody *body);
// The bodies in list order.
RagdollBody *Ragdoll_FirstBody();
RagdollBody *Ragdoll_NextBody(const RagdollBody *body);

// ---------------------------------------------------------------------------------------------
// State machine and per-step update

// After every physics step, main thread.
void Ragdoll_Update(int msec);
bool Ragdoll_SetState(RagdollBody *body, int state);
void Ragdoll_StepBody(RagdollBody *body, int msec);
bool Ragdoll_RebindSkeleton(RagdollHandle handle);
bool Ragdoll_SkeletonReady(RagdollBody *body);
// The model instance's indices of the bone definition's two animation bones; false (255) when
// one is missing or the definition names none, which gives the bone no rigid body.
bool Ragdoll_FindAnimBones(const DObj *obj, const RagdollBoneDef *boneDef, RagdollBone *bone);
void Ragdoll_CapturePose(RagdollBody *body, RagdollOrientation *buffer);
bool Ragdoll_GetBoneWorldTransform(DObj *obj, const cpose_t *pose, int boneIndex, vec3_t position, vec4_t quat);
// The linear and angular velocities the two captures give a bone (the linear one clamped).
void Ragdoll_CaptureVelocity(const RagdollOrientation &previous, const RagdollOrientation &current, int captureMsec,
                             vec3_t velocity, vec3_t angularVelocity);

// ---------------------------------------------------------------------------------------------
// Physics build and pose transfer

bool Ragdoll_BuildPhysics(RagdollBody *body);
void Ragdoll_TeardownPhysics(RagdollBody *body);
void Ragdoll_ResetPhysics(RagdollBody *body);
void Ragdoll_SetBodiesFromOrientations(RagdollBody *body, const RagdollOrientation *buffer);
void Ragdoll_ReadBodies(RagdollBody *body, RagdollOrientation *buffer);
bool Ragdoll_TunnelTest(RagdollBody *body);
void Ragdoll_PoseAxis(const cpose_t *pose, vec3_t axis[3]);

void RagdollQuat_Multiply(const vec4_t qa, const vec4_t qb, vec4_t dest);
void RagdollQuat_MultiplyConjugate(const vec4_t qa, const vec4_t qb, vec4_t dest);
void RagdollQuat_Conjugate(const vec4_t src, vec4_t dest);
void RagdollQuat_FromAxis(const vec3_t axis[3], vec4_t quat);
void RagdollQuat_ToRotationVector(const vec4_t quat, vec3_t rotation);
void RagdollQuat_Nlerp(const vec4_t qa, const vec4_t qb, float t, vec4_t dest);
void RagdollQuat_ApplyFlip(const vec4_t src, bool flip, vec4_t dest);
// b expressed in a's frame; out may be a.
void MatrixTransformToLocal(float out[4][4], const float a[4][4], const float b[4][4]);
struct DObjAnimMat;
void SkelMatToAxisMatrix(const DObjAnimMat *mat, vec3_t out[4]);

// ---------------------------------------------------------------------------------------------
// Impulses and entity ties

void Ragdoll_ExplosionEvent(int localClientNum, bool flat, const vec3_t origin, float innerRadius, float outerRadius,
                            const vec3_t direction, float scale);
void Ragdoll_DirectionalImpulse(int localClientNum, const vec3_t origin, const vec3_t velocity, float radius,
                                float minCos);
void Ragdoll_BulletImpulse(int localClientNum, RagdollHandle handle, const vec3_t direction, int hitLocation);
// The launch vector as an impulse on the next step: on the bone of the hit location, or spread
// over all bones for location 0.
void Ragdoll_Launch(int localClientNum, RagdollHandle handle, const vec3_t launch, int hitLocation);
void Ragdoll_TieRequest(int localClientNum, RagdollHandle handle, int entityNum, int parameter);
void Ragdoll_DetachFromEntity(int entityNum);
physObjId Ragdoll_GetBoneObj(int dobj, unsigned int tag);
void Ragdoll_ApplyPendingImpulses(RagdollBody *body);
