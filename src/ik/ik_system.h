#pragma once
// Inverse kinematics of player skeletons: the 24 IK bones and their tables, the process-wide IK
// system with its console variables, the IK state of one character, the pools of states (one per
// local-client index plus one; slot 0 is the server's), claiming a state for a client slot, the
// per-frame bookkeeping and the state's caches.
#include <cstdint>

#include "physics/phys_colgeom_visitor.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"

struct DObj;

enum IKBone : int {
    IKBONE_ORIGIN = 0,
    IKBONE_MAINROOT = 1,
    IKBONE_SPINELOWER = 2,
    IKBONE_SPINEUPPER = 3,
    IKBONE_SPINE4 = 4,
    IKBONE_NECK = 5,
    IKBONE_HEAD = 6,
    IKBONE_LCLAVICLE = 7,
    IKBONE_LSHOULDER = 8,
    IKBONE_LELBOW = 9,
    IKBONE_LHAND = 10,
    IKBONE_LWRISTTWIST = 11,
    IKBONE_RCLAVICLE = 12,
    IKBONE_RSHOULDER = 13,
    IKBONE_RELBOW = 14,
    IKBONE_RHAND = 15,
    IKBONE_RWRISTTWIST = 16,
    IKBONE_LHIP = 17,
    IKBONE_LKNEE = 18,
    IKBONE_LFOOT = 19,
    IKBONE_RHIP = 20,
    IKBONE_RKNEE = 21,
    IKBONE_RFOOT = 22,
    IKBONE_WEAPON = 23,
    IKBONE_COUNT = 24,
};

constexpr int IK_DVAR_COUNT = 33;

enum : int {
    IK_CHAIN_LEFT_ARM = 0,
    IK_CHAIN_RIGHT_ARM = 1,
    IK_CHAIN_LEFT_LEG = 2,
    IK_CHAIN_RIGHT_LEG = 3,
    IK_CHAIN_COUNT = 4,
    IK_END_BONE_COUNT = 7,
    IK_EXTRA_NAME_COUNT = 3,
    IK_LAYER_COUNT = 25,
    IK_MAX_OBJ_BONES = 160,
    IK_NO_OBJ_BONE = 161,
    IK_STATE_POOL_SIZE = 18, // one per client slot
    IK_POOL_SLOTS = 2,       // the server (local client -1), then local client 0
    IK_MAX_ENTITIES = 1024,
    IK_FIRST_ACTOR_ENTITY = 18,
};

// The console variables in registration order.
enum IKDvar : int {
    IKDVAR_ENABLE,
    IKDVAR_DEBUG,
    IKDVAR_PELVIS_TEST,
    IKDVAR_FOOT_TEST,
    IKDVAR_HAND_TEST,
    IKDVAR_LEFT_HAND_LERP_TEST,
    IKDVAR_RIGHT_HAND_LERP_TEST,
    IKDVAR_ENABLE_PLAYER_HAND,
    IKDVAR_ENABLE_PLAYER_TERRAIN,
    IKDVAR_ENABLE_AI_HAND,
    IKDVAR_ENABLE_AI_TERRAIN,
    IKDVAR_AI_HAND_TUNING,
    IKDVAR_AI_HAND_OFFSET_VEC,
    IKDVAR_AI_HAND_ROTATION_VEC,
    IKDVAR_AI_HAND_GET_DATA,
    IKDVAR_PARANOID_MATRIX_CHECKS,
    IKDVAR_PITCH_LIMIT_THRESH,
    IKDVAR_PITCH_LIMIT_MAX,
    IKDVAR_ROLL_LIMIT_THRESH,
    IKDVAR_ROLL_LIMIT_MAX,
    IKDVAR_YAW_LIMIT_THRESH,
    IKDVAR_YAW_LIMIT_MAX,
    IKDVAR_LOOKATENTITY_HEAD_SCALE,
    IKDVAR_LOOKATENTITY_NOTORSO,
    IKDVAR_LOOKATENTITY_TRACKING_RATE,
    IKDVAR_LOOKATENTITY_EYES_SCALE,
    IKDVAR_LOOKATPOS_HEAD_SCALE,
    IKDVAR_LOOKATPOS_NOTORSO,
    IKDVAR_LOOKATPOS_TRACKING_RATE,
    IKDVAR_LOOKATPOS_EYES_SCALE,
    IKDVAR_AI_AIM_TRACKING_RATE,
    IKDVAR_AI_POOL_SIZE,
    IKDVAR_AI_RANGE_MAX,
    IKDVAR_WIIU_IK_ENABLED,
};
static_assert(static_cast<int>(IKDVAR_WIIU_IK_ENABLED) == IK_DVAR_COUNT);

struct IKLimbChain {
    int32_t twist;
    int32_t effector;
    int32_t middle;
    int32_t top;
    int32_t topParent;
};

struct IKJointVars {
    uint8_t valid;
    float UpperLength;
    float invTwoUpper;
    float upperTerm; // (U^2 - Lo^2) / 2U
    float LowerLength;
    float invTwoLower;
    float lowerTerm; // (Lo^2 - U^2) / 2Lo
};

struct IKLayer {
    int32_t lastTime;
    float weight;
    uint8_t on;
};

struct ClipMap;

struct IKSystem {
    uint8_t bInitialized;
    const char *boneNames[IKBONE_COUNT];
    int32_t parents[IKBONE_COUNT];
    IKLimbChain chains[IK_CHAIN_COUNT];
    int32_t frameStamp;
    const char *extraNames[IK_EXTRA_NAME_COUNT];
    ClipMap *collisionWorld;
    const dvar_t *dvars[IK_DVAR_COUNT + 1];
    int32_t activeAICount;
    int32_t activeAIResetStamp;
    float handData[15];
    struct IKState *pools[IK_POOL_SLOTS];
};

// The box query the terrain traces run against.
struct IKCollisionCache {
    static_colgeom_visitor_t visitor;
    vec3_t mins;
    vec3_t maxs;
    int32_t contents;
    int32_t counters[2];
};

struct IKState {
    int32_t inUse;
    int32_t entityNum;
    int32_t isServer;
    int32_t localClientIndex;
    DObj *model;
    int32_t bonesValid;
    IKSystem *ikSystem;
    int32_t time;
    uint8_t objBone[IKBONE_COUNT];
    uint8_t ikBoneOfObjBone[IK_MAX_OBJ_BONES];
    int32_t limbsReady;
    IKJointVars joints[IK_CHAIN_COUNT];
    float ankleHeight;
    uint32_t calcBones[4];
    uint32_t appliedMask;
    float footTargets[2][4][4]; // left, right
    float handTargets[2][4][4]; // left, right
    float leftHandRelRight[4][4];
    float entityYawMat[4][4];
    float entityWorldMat[4][4];
    float (*matArrayPreIK)[4][4];
    float (*matArrayPostIK)[4][4];
    float (*matArrayOutput)[4][4];
    float (*worldCachePostIK)[4][4];
    float (*worldCachePreIK)[4][4];
    int32_t postIKCacheValid;
    vec3_t rootTrans;
    vec4_t rootQuat;
    vec3_t origin;
    vec3_t viewAngles;
    float prevFootHeights[2];
    float pelvisHeight;
    vec3_t lastOrigin;
    float groundHeights[2];
    float tracePoints[2][2];
    IKLayer layers[IK_LAYER_COUNT];
    int32_t lastTerrainTime;
    uint8_t active;
    int32_t lastMovingTime;
    int32_t lastStillTime;
    int32_t lastLayerUpdateTime;
    uint32_t conditions;
    int32_t lastConditionUpdateTime;
    int32_t recheckFrame;
    vec3_t boneControllers[6];
    vec3_t boneControllerExtra;
    uint8_t boneControllersFound;
    DvarValue dvarCache[IK_DVAR_COUNT];
    vec3_t velocity;
    int32_t traceHint;
    IKCollisionCache collision;
    vec3_t weaponOffset;
    vec3_t handOffset;
    vec3_t handRotation;
    vec3_t prevHandOffset;
    vec3_t prevHandRotation;
    int32_t handChangeTime;
    int32_t weaponHoldType;
    vec3_t smoothedFootNormals[2];
    vec3_t footNormals[2];
    int32_t footTraceHints[4];
    uint8_t legsFlag;
    uint8_t armsFlag;
    float legsWeight;
    float armsWeight;
    int32_t weaponHandFlag;
    int32_t obstructionRetryTime;
    int32_t nextDvarRefreshTime;
    float upperLayerScale;
    // The warning about bone data that are no numbers was printed since the state was claimed.
    uint8_t badBoneDataReported;
};

extern IKSystem g_ikSystem;

void IK_Init();
// Stores (or, with null, clears) the pool of IK_STATE_POOL_SIZE states of a local-client index;
// the states are constructed afresh in the caller's memory.
void IK_SetStatePool(IKState *pool, int localClientIndex);
IKState *IK_GetStatePool(int localClientIndex);
void IK_BeginFrame(int time, int localClientIndex);
void IK_ResetTimes();
// Claims the state of a client slot inside the IK critical section; null when none.
IKState *IK_FindFreeIKState(int entityNum, DObj *obj);
IKState *IK_GetIKState(int entityNum, DObj *obj, bool create);
bool IK_IsBoneAnimated(const IKState *state, int ikBone);
void IK_SetupBones(IKState *state);
void IK_SetupLimbs(IKState *state);
void IK_UpdateDvarCache(IKState *state);

// Accessors.
const int32_t *IK_GetParentTable(const IKState *state);
const IKLimbChain *IK_GetLimbChains(const IKState *state);
bool IK_IsBoneRequired(int ikBone);
bool IK_GetPitchSetting(); // "ik_enable"; false before it is registered
bool IK_FootTestEnabled();
int IK_DebugLevel();
bool IK_HandGetDataEnabled();
// Small vector tests IK shares.
inline bool IK_Vec3IsZero(const float *v)
{
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

inline bool IK_Vec3Equal(const float *a, const float *b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

bool IK_StateEnabled(const IKState *state);
int IK_StateDebug(const IKState *state);
int IK_StateHandTuning(const IKState *state);
void IK_StateHandOffsetVec(const IKState *state, vec3_t out);
void IK_StateHandRotationVec(const IKState *state, vec3_t out);
const DvarValue &IK_StateDvar(const IKState *state, IKDvar dvar);

// The end bones whose model bones (and ancestors) the skeleton evaluation must compute.
extern const int g_ikEndBones[IK_END_BONE_COUNT];

// A profile label for a scope.
class IKProfileScope {
public:
    explicit IKProfileScope(const char *name);
    ~IKProfileScope();
    IKProfileScope(const IKProfileScope &) = delete;
    IKProfileScope &operator=(const IKProfileScope &) = delete;
};
