#pragma once
// The effect system of a local client: every running effect with its elements, trails, trail
// elements, the spot light, queued sound actions, sight blockers and unique handles, all in fixed
// pools inside one block set up once. Pools are shared by the client thread and the job-queue
// workers, so they are lock-free or guarded by the few locks below.
#include <atomic>
#include <cstdint>

#include "EffectsCore/fx_effectdef.h"
#include "qcommon/dvar.h"

// The process-wide critical sections the effects system takes (the platform layer's table leaves
// these indices to it).
enum : int {
    CRITSECT_FX_MARKS = 0,
    CRITSECT_FX_VIS = 1,
    CRITSECT_FX_UNIQUE_HANDLES = 6,
};

enum : int {
    FX_EFFECT_LIMIT = 1024,
    FX_ELEM_LIMIT = 2048,
    FX_TRAIL_LIMIT = 128,
    FX_TRAIL_ELEM_LIMIT = 2048,
    FX_SPOT_LIGHT_LIMIT = 1,
    FX_VIS_BLOCKER_LIMIT = 256,
    FX_ACTION_LIMIT = 128,
    FX_SPAWN_WORKER_LIMIT = 512,
    FX_UNIQUE_HANDLE_LIMIT = 1024,
    // Spawning at or above this many effects asks for low-priority removal.
    FX_EFFECT_PRIORITY_WARN_COUNT = 1014,
    // More elements than this after an allocation asks for low-priority removal.
    FX_ELEM_PRIORITY_WARN_COUNT = 2018,
};

// Pool handles are slot index times a stride: the record size in 16-byte units for effects and in
// 4-byte units for the rest.
inline constexpr int FX_EFFECT_HANDLE_STRIDE = 17;
inline constexpr int FX_ELEM_HANDLE_STRIDE = 12;
inline constexpr int FX_TRAIL_ELEM_HANDLE_STRIDE = 8;
inline constexpr int FX_TRAIL_HANDLE_STRIDE = 2;
inline constexpr uint16_t FX_HANDLE_NONE = 0xFFFF;

enum : int {
    FX_DOBJ_HANDLE_NONE = 2047,
    FX_BONE_INDEX_NONE = 511,
};

// FxEffect::status
enum : uint32_t {
    FX_STATUS_REF_COUNT_MASK = 0x00003FFF,
    FX_STATUS_ATTACHED_ELEM_GONE = 0x00004000,
    FX_STATUS_CREATOR_RELEASED = 0x00008000,
    FX_STATUS_HAS_PENDING_LOOP_ELEMS = 0x00010000,
    FX_STATUS_OWNED_EFFECTS_MASK = 0x07FE0000,
    FX_STATUS_OWNED_EFFECTS_SHIFT = 17,
    FX_STATUS_LOCK_MASK = 0xE0000000,
    FX_STATUS_LOCK_UNIT = 0x20000000,
    FX_STATUS_IS_LOCKED_MASK = 0x60000000,
};

// FxEffect::atomicFlags
enum : uint32_t {
    FX_ATOMIC_STOPPED_WHILE_LOOPING = 0x1,
    FX_ATOMIC_HOLDS_DEFERRED_REF = 0x4,
};

// FxEffect::effectFlags
enum : uint8_t {
    FX_EFFECT_MARK_FLAG = 0x1,
    FX_EFFECT_HIDDEN_IN_EXTRACAM = 0x2,
    FX_EFFECT_SPAWN_DEFERRED = 0x4,
};

// FxEffect::boltAndSortOrder
enum : uint32_t {
    FX_BOLT_TYPE_NONE = 0,
    FX_BOLT_TYPE_DOBJ = 1,
    FX_BOLT_TYPE_DYNENT = 2,
    FX_BOLT_TYPE_MARK_ENT = 3,
    FX_BOLT_SORT_ORDER_MASK = 0xFF,
    FX_BOLT_TYPE_SHIFT = 8,
    FX_BOLT_DOBJ_SHIFT = 10,
    FX_BOLT_DOBJ_MASK = 0x7FF,
    FX_BOLT_TELEPORTED = 1u << 21,
    FX_BOLT_BONE_SHIFT = 22,
    FX_BOLT_BONE_MASK = 0x1FF,
    FX_BOLT_DYNENT_MASK = 0x1FFFFF,
};

typedef uint32_t FxUniqueHandle;

struct FxSpatialFrame {
    float quat[4]; // w last
    float origin[3];
};

struct FxOrientation {
    float origin[3];
    float axis[3][3];
};

struct FxCamera {
    float origin[3];
    int32_t isValid;
    float frustum[6][4];
    float axis[3][3];
    int32_t frustumPlaneCount;
};

struct alignas(16) FxEffect {
    FxOrientation boltOffset;
    FxSpatialFrame frameAtSpawn;
    FxSpatialFrame frameNow;
    FxSpatialFrame framePrev;
    FxSpatialFrame groundEntFrame;
    const FxEffectDef *def;
    uint16_t firstElemHandle[3];
    uint16_t firstSortedElemHandle;
    uint16_t firstTrailHandle;
    uint16_t randomSeed;
    FxUniqueHandle owner;
    uint32_t boltAndSortOrder;
    std::atomic<uint32_t> lastUpdateIteration;
    int32_t msecBegin;
    int32_t msecLastUpdate;
    float distanceTraveled;
    int32_t elemCount[3];
    FxUniqueHandle uniqueHandle;
    float occlusionQueryFade;
    float spawnLighting[4];
    float lightingSampleScale;
    int32_t lightingSampleHeight;
    int16_t occlusionQueryHandle;
    int16_t groundEntNum;
    int16_t occlusionQueryRefCount;
    uint8_t effectFlags;
    uint8_t cullBits;
    std::atomic<uint32_t> status;
    std::atomic<uint32_t> atomicFlags;
};
// Handles are slot x stride: the sizes are part of the handle arithmetic.
static_assert(sizeof(FxEffect) == 272);

struct FxEffectContainer {
    FxEffect effect;
};
static_assert(sizeof(FxEffectContainer) == FX_EFFECT_HANDLE_STRIDE * 16);

struct FxElem {
    uint8_t defIndex;
    uint8_t sequence;
    uint8_t atRestFraction;
    uint8_t emitResidual;
    int32_t msecBegin;
    float baseVel[3];
    float origin[3];
    uint16_t lightingHandle;
    FxUniqueHandle attachedEffect;
    uint8_t windFraction;
    uint8_t cullResult;
    uint16_t nextElemHandleInEffect;
    uint16_t prevElemHandleInEffect;
};
static_assert(sizeof(FxElem) == 48);

struct FxElemContainer {
    FxElem elem;
};
static_assert(sizeof(FxElemContainer) == FX_ELEM_HANDLE_STRIDE * 4);

struct FxTrail {
    uint16_t nextTrailHandle;
    uint16_t firstElemHandle;
    uint16_t lastElemHandle;
    uint8_t defIndex;
    uint8_t sequence;
};
static_assert(sizeof(FxTrail) == FX_TRAIL_HANDLE_STRIDE * 4);

struct FxTrailElem {
    float origin[3];
    float spawnDist;
    int32_t msecBegin;
    uint16_t nextTrailElemHandle;
    int16_t baseVelZ;
    int8_t basis[2][3];
    uint8_t sequence;
};
static_assert(sizeof(FxTrailElem) == 32);
static_assert(sizeof(FxTrailElem) == FX_TRAIL_ELEM_HANDLE_STRIDE * 4);

struct FxVisBlocker {
    float origin[3];
    uint16_t radius;     // radius x 16
    uint16_t visibility; // (1 - opacity) x 65535 + 0.5
};

struct FxVisState {
    FxVisBlocker blockers[FX_VIS_BLOCKER_LIMIT];
    int32_t blockerCount;
};

enum : uint8_t {
    FX_ACTION_SOUND = 0,
};

struct FxAction {
    float origin[3];
    const char *aliasName;
};

struct FxUniqueHandleNode {
    int32_t nextNode;
    uint32_t handle; // low 16 bits sequence, high 16 bits node index + 1
    uint16_t effect; // pool handle, FX_HANDLE_NONE when none
};

struct FxUniqueHandleDb {
    static constexpr int32_t INVALID_NODE = -1;
    FxUniqueHandleNode nodes[FX_UNIQUE_HANDLE_LIMIT];
    int32_t firstFreeNode;
    std::atomic<int32_t> usedCount;
};

// Index in the high 16 bits, tag in the low 16.
typedef std::atomic<uint32_t> FxPoolFreeHead;

struct FxPriorityInfo {
    std::atomic<int32_t> maxPriority[2];
    int32_t readIndex;
};

struct FxSystemShared {
    FxPoolFreeHead firstFreeElem;
    FxPoolFreeHead firstFreeTrailElem;
    FxPoolFreeHead firstFreeTrail;
    std::atomic<int32_t> activeElemCount;
    std::atomic<int32_t> activeTrailElemCount;
    std::atomic<int32_t> activeTrailCount;
    std::atomic<int32_t> firstActiveEffect;
    std::atomic<int32_t> firstNewEffect;
    std::atomic<int32_t> firstFreeEffect;
    int16_t activeSpotLightEffectHandle;
    int16_t activeSpotLightElemHandle;
    std::atomic<int32_t> activeSpotLightEffectCount;
    std::atomic<int32_t> activeSpotLightElemCount;
    uint16_t allEffectHandles[FX_EFFECT_LIMIT];
    std::atomic<int32_t> iteratorCount;
    std::atomic<int32_t> firstActiveActionPPU;
    std::atomic<int32_t> firstNewActionPPU;
    std::atomic<int32_t> firstFreeActionPPU;
    FxPriorityInfo priorityInfo;
    std::atomic<int32_t> needsGarbageCollection;
};

struct FxDrawSurfInfo {
    const uint16_t *indices;
    int32_t indexCount;
    const Material *material;
    const char *effectName;
    uint8_t viewModel;
    uint8_t superflare;
};

struct FxSystem {
    FxCamera camera;
    FxCamera cameraPrev;
    FxCamera extraCameraNext;
    FxCamera extraCamera;
    FxDrawSurfInfo drawSurfInfo;
    FxEffectContainer *effects;
    FxElemContainer *elems;
    FxTrail *trails;
    FxTrailElem *trailElems;
    int32_t gfxCloudCount;
    FxVisState *visStateBuffers;
    FxVisState *visState;
    FxVisState *visStateNext;
    int32_t msecNow;
    int32_t msecDraw;
    std::atomic<int32_t> msecUpdateStamp;
    int32_t iteration;
    bool isInitialized;
    uint8_t localClientNum;
    uint32_t deferredUpdateBits[FX_EFFECT_LIMIT / 32];
    FxUniqueHandleDb *uniqueHandleDb;
    uint8_t *actionTypes;
    FxAction *actions;
    bool occlusionDisabled;
    // Sight blockers past the limit warn once per frame; the client the read buffer was made for.
    std::atomic<bool> visBlockerWarned;
    uint8_t visBlockerClient;
    FxSystemShared *shared;
};

struct FxSystemBuffers {
    FxEffectContainer effects[FX_EFFECT_LIMIT];
    FxElemContainer elems[FX_ELEM_LIMIT];
    FxTrail trails[FX_TRAIL_LIMIT];
    FxTrailElem trailElems[FX_TRAIL_ELEM_LIMIT];
    FxVisState visState[2];
    FxUniqueHandleDb uniqueHandleDb;
    uint8_t actionTypes[FX_ACTION_LIMIT];
    FxAction actions[FX_ACTION_LIMIT];
};

// 1/255 steps, for colour bytes.
extern float fx_byteToFloat[256];

extern const dvar_t *fx_enable;
extern const dvar_t *fx_draw;
extern const dvar_t *fx_drawClouds;
extern const dvar_t *fx_hide_superflare;
extern const dvar_t *fx_alphacull_enable;
extern const dvar_t *fx_visMinTraceDist;
extern const dvar_t *fx_priority_enable;
extern const dvar_t *fx_occlusion_max_player_count;
extern const dvar_t *fx_use_ground_entity;
extern const dvar_t *fx_marks_range;
extern const dvar_t *fx_enable_bounding_boxes;
extern const dvar_t *fx_force_bounding_boxes;
extern const dvar_t *fx_enable_portal_culling;
extern const dvar_t *fx_force_portal_culling;
extern const dvar_t *fx_logging;
extern const dvar_t *fx_marks_draw;
extern const dvar_t *fx_marks_draw_impact_axis;
extern const dvar_t *fx_marks_grid_debug;
extern const dvar_t *fx_marks_grid_enable;
extern const dvar_t *fx_profile;
extern const dvar_t *fx_mark_profile;
extern const dvar_t *fx_priority_debug;
extern const dvar_t *fx_occlusion_query_profile;
extern const dvar_t *fx_show_names_range;
extern const dvar_t *fx_show_bounding_boxes;
extern const dvar_t *fx_debugBolt;

void FX_RegisterDvars();
// Registers the system's blocks with memory tracking (once, at start-up).
void FX_RegisterSystemPools();

FxSystem *FX_GetSystem(int localClientNum);
void FX_InitSystem(int localClientNum);
void FX_ShutdownSystem(int localClientNum);

// Handle arithmetic; every conversion asserts the handle or pointer lies in its pool.
FxEffect *FX_EffectFromHandle(FxSystem *system, uint16_t handle);
uint16_t FX_EffectToHandle(FxSystem *system, const FxEffect *effect);
FxElem *FX_ElemFromHandle(FxSystem *system, uint16_t handle);
uint16_t FX_ElemToHandle(FxSystem *system, const FxElem *elem);
FxTrailElem *FX_TrailElemFromHandle(FxSystem *system, uint16_t handle);
uint16_t FX_TrailElemToHandle(FxSystem *system, const FxTrailElem *elem);
FxTrail *FX_TrailFromHandle(FxSystem *system, uint16_t handle);
uint16_t FX_TrailToHandle(FxSystem *system, const FxTrail *trail);
int FX_ElemHandleToIndex(uint16_t handle);

// Reader share of the iteration lock; the last reader to leave runs garbage collection.
void FX_BeginIteratingOverEffects(FxSystem *system);
void FX_EndIteratingOverEffects(FxSystem *system);
// Released by storing 0 in iteratorCount.
void FX_BeginExclusiveEffectAccess(FxSystem *system);
bool FX_TryLockForGarbageCollection(FxSystem *system);

void FX_LockEffect(FxEffect *effect);
void FX_UnlockEffect(FxEffect *effect);

// One tagged free list for the element, trail element and trail pools.
void *FX_PoolAllocRaw(FxPoolFreeHead *head, void *pool, int itemSize, int poolSize, std::atomic<int32_t> *activeCount);
void FX_PoolFreeRaw(void *item, FxPoolFreeHead *head, void *pool, int itemSize, int poolSize);
template <typename T, int N>
T *FX_PoolAlloc(FxPoolFreeHead *head, T (&pool)[N], std::atomic<int32_t> *activeCount)
{
    return static_cast<T *>(FX_PoolAllocRaw(head, pool, sizeof(T), N, activeCount));
}
template <typename T>
T *FX_PoolAlloc(FxPoolFreeHead *head, T *pool, int poolSize, std::atomic<int32_t> *activeCount)
{
    return static_cast<T *>(FX_PoolAllocRaw(head, pool, sizeof(T), poolSize, activeCount));
}
template <typename T>
void FX_PoolFree(T *item, FxPoolFreeHead *head, T *pool, int poolSize)
{
    FX_PoolFreeRaw(item, head, pool, sizeof(T), poolSize);
}

bool FX_ReserveRingSlot(std::atomic<int32_t> *firstFree, const std::atomic<int32_t> *firstActive, int limit,
                        int32_t *outIndex);
void FX_CommitRingSlot(std::atomic<int32_t> *firstNew, int32_t index);

void FX_RunGarbageCollection(FxSystem *system);

void FX_RaisePriorityWarning(FxSystem *system, int priority);
int FX_GetPriorityWarning(FxSystem *system);
void FX_ClearPriorityWarning(FxSystem *system);
void FX_FlipPriorityWarning(FxSystem *system);
void FX_RemoveLowPriorityEffects(FxSystem *system);

// Whether a world box can be seen through the render world's portals from the system's client view.
bool FX_IsBoxVisibleThroughPortals(const FxSystem *system, const float mins[3], const float maxs[3]);

float FX_GetClientVisibility(int localClientNum, const float start[3], const float end[3]);
bool FX_IsVisibleToClient(int localClientNum, const float start[3], const float end[3]);

FxAction *FX_AllocAction(FxSystem *system, uint8_t type, int32_t *outIndex);
bool FX_QueueSoundAction(FxSystem *system, const char *aliasName, const float origin[3]);
void FX_ProcessActionsPPU(FxSystem *system);

// Unique handles.
void FX_InitUniqueHandles(FxUniqueHandleDb *db);
FxUniqueHandle FX_AllocUniqueHandle(FxSystem *system);
void FX_BindUniqueHandle(FxUniqueHandle handle, FxSystem *system, FxEffect *effect);
void FX_FreeUniqueHandle(FxSystem *system, FxUniqueHandle handle);
void FX_FreeEffectUniqueHandle(FxSystem *system, FxEffect *effect);
FxEffect *FX_EffectFromUniqueHandle(FxSystem *system, FxUniqueHandle handle);
FxEffect *FX_GetClientEffectByUniqueHandle(int localClientNum, FxUniqueHandle handle);

// Number of effects in use (live and being spawned).
int FX_GetActiveEffectCount(const FxSystem *system);
