/*
 * Holds the one static effects system with its buffers, and supplies handles, locks, pools, rings,
 * garbage collection, priority removal, sight checks and queued sounds. Effects are listed in a
 * ring of handles, where firstActiveEffect and firstNewEffect bound the live ones, while elements
 * and trails come from pools chained through their free items. iteratorCount guards that ring: a
 * positive value counts iterators, -1 is exclusive access, and the last iterator to leave starts a
 * garbage collection. FX_InitSystem must run before effects are used, because it connects the
 * system to its buffers, and FX_ShutdownSystem zeroes both blocks again.
 */
#include "EffectsCore/fx_system.h"

#include <algorithm>
#include <cstring>

#include "EffectsCore/fx_draw.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_load.h"
#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_marks_draw.h"
#include "EffectsCore/fx_placement.h"
#include "cgame/cg_sound.h"
#include "EffectsCore/fx_update.h"
#include "qcommon/cmd.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_occlusion.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"
#include "win32/win_critsect_scope.h"
#include "universal/com_zero_pages.h"

float fx_byteToFloat[256];

const dvar_t *fx_enable;
const dvar_t *fx_draw;
const dvar_t *fx_drawClouds;
const dvar_t *fx_hide_superflare;
const dvar_t *fx_alphacull_enable;
const dvar_t *fx_visMinTraceDist;
const dvar_t *fx_priority_enable;
const dvar_t *fx_occlusion_max_player_count;
const dvar_t *fx_use_ground_entity;
const dvar_t *fx_marks_range;
const dvar_t *fx_enable_bounding_boxes;
const dvar_t *fx_force_bounding_boxes;
const dvar_t *fx_enable_portal_culling;
const dvar_t *fx_force_portal_culling;
const dvar_t *fx_logging;
const dvar_t *fx_marks_draw;
const dvar_t *fx_marks_draw_impact_axis;
const dvar_t *fx_marks_grid_debug;
const dvar_t *fx_marks_grid_enable;
const dvar_t *fx_profile;
const dvar_t *fx_mark_profile;
const dvar_t *fx_priority_debug;
const dvar_t *fx_occlusion_query_profile;
const dvar_t *fx_show_names_range;
const dvar_t *fx_show_bounding_boxes;
const dvar_t *fx_debugBolt;

namespace {

// The system and its shared counters sit in one record, the shared part right after the system.
struct FxSystemBlock {
    FxSystem system;
    FxSystemShared shared;
};

// Static storage, so the addresses stay the same from one FX_InitSystem to the next; only the
// contents are cleared.
constinit FxSystemBlock s_fxSystemPool{};
constinit FxSystemBuffers s_fxSystemBufferPool{};

// The one local client this system serves.
constexpr int kLocalClientCount = 1;

} // namespace

void FX_RegisterDvars()
{
    // The effect dvars in the order the system registers them.
    fx_enable = Dvar_RegisterBool("fx_enable", true, DVAR_CHEAT, "Toggles all effects processing");
    fx_draw = Dvar_RegisterBool("fx_draw", true, DVAR_CHEAT, "Toggles drawing of effects after processing");
    fx_marks_draw = Dvar_RegisterBool("fx_marks_draw", true, 0x1080, "Toggles whether decals are rendered");
    Dvar_RegisterBool("fx_freeze", false, DVAR_CHEAT, "Freeze effects");
    fx_debugBolt = Dvar_RegisterInt("fx_debugBolt", 0, 0, 2, DVAR_CHEAT, "Debug effects bolt");
    Dvar_RegisterBool("fx_count", false, DVAR_CHEAT, "Debug effects count");
    fx_visMinTraceDist =
        Dvar_RegisterFloat("fx_visMinTraceDist", 80.0f, 0.0f, 1000.0f, DVAR_CHEAT, "Minimum visibility trace size");
    fx_profile = Dvar_RegisterInt("fx_profile", 0, 0, 1, DVAR_CHEAT,
                     "Turn on FX profiling (specify which local client, with '1' being the first.)");
    fx_mark_profile = Dvar_RegisterInt("fx_mark_profile", 0, 0, 1, DVAR_CHEAT,
                     "Turn on FX profiling for marks (specify which local client, with '1' being the first.)");
    fx_drawClouds = Dvar_RegisterBool("fx_drawClouds", true, DVAR_CHEAT, "Toggles the drawing of particle clouds");
    fx_priority_debug = Dvar_RegisterInt("fx_priority_debug", 0, 0, 1, DVAR_CHEAT,
                     "Turn on priority debug (specify which local client, with '1' being the first.)");
    // Off by default, which makes FX_RaisePriorityWarning and FX_RemoveLowPriorityEffects return
    // at once.
    fx_priority_enable = Dvar_RegisterBool("fx_priority_enable", false, DVAR_CHEAT, "Turn on priority");
    fx_occlusion_query_profile = Dvar_RegisterInt("fx_occlusion_query_profile", 0, 0, 1, DVAR_CHEAT,
                     "Turn on fx occlusion query debug (specify which local client, with '1' being the first.)");
    // Both bounds are 1, equal to kLocalClientCount, so FX_OcclusionDisabled finds 1 > 1 false and
    // leaves occlusion on.
    fx_occlusion_max_player_count =
        Dvar_RegisterInt("fx_occlusion_max_player_count", 1, 1, 1, DVAR_NOFLAG,
                         "Maximium number of local clients that FX is drawing sprite with occlusion test.)");
    Dvar_RegisterBool("fx_draw_weapon_tags", false, DVAR_CHEAT, "Render weapon tag axis");
    fx_use_ground_entity = Dvar_RegisterBool("fx_use_ground_entity", true, DVAR_CHEAT,
                                             "entity ground entity is used to modify frameAtSpawn");
    fx_marks_draw_impact_axis = Dvar_RegisterBool("fx_marks_draw_impact_axis", false, DVAR_CHEAT, "Render impact mark axis for debugging");
    Dvar_RegisterBool("fx_marks_debug_text", false, DVAR_CHEAT, "Show addition marks related debugging text");
    fx_marks_range = Dvar_RegisterFloat("fx_marks_range", 1500.0f, 0.0f, 100000.0f, 0x1000,
                                        "marks will be made only within this range to camera");
    fx_show_names_range = Dvar_RegisterFloat("fx_show_names_range", 0.0f, 0.0f, 10000.0f, DVAR_CHEAT,
                       "shows names of effects within this range");
    fx_hide_superflare = Dvar_RegisterBool("fx_hide_superflare", false, DVAR_CHEAT, "Hide all superflare particles");
    fx_enable_bounding_boxes =
        Dvar_RegisterBool("fx_enable_bounding_boxes", true, DVAR_CHEAT, "Enable effect bounding boxes");
    fx_show_bounding_boxes = Dvar_RegisterInt("fx_show_bounding_boxes", 0, 0, 2, DVAR_CHEAT, "Show effect bounding boxes");
    fx_force_bounding_boxes =
        Dvar_RegisterBool("fx_force_bounding_boxes", false, DVAR_CHEAT, "Force all effects to use bounding boxes");
    fx_enable_portal_culling =
        Dvar_RegisterBool("fx_enable_portal_culling", true, DVAR_CHEAT, "Enable effect portal culling");
    fx_force_portal_culling = Dvar_RegisterBool("fx_force_portal_culling", false, DVAR_CHEAT,
                                                "Force all effects (with bounding boxes) to be portal culled");
    fx_alphacull_enable = Dvar_RegisterBool("fx_alphacull_enable", true, DVAR_CHEAT, "toggles particle alpha-culling");
    fx_marks_grid_debug = Dvar_RegisterBool("fx_marks_grid_debug", false, DVAR_CHEAT, "toggles marks grid debug display");
    fx_marks_grid_enable = Dvar_RegisterBool("fx_marks_grid_enable", true, DVAR_CHEAT, "toggles marks grid-based culling");
    fx_logging = Dvar_RegisterBool("fx_logging", false, DVAR_CHEAT, "toggles fx logging printf's");
}

void FX_RegisterSystemPools()
{
    track_static_alloc_internal(&s_fxSystemPool, sizeof(s_fxSystemPool), "fx_systemPool", TRACK_FX);
    track_static_alloc_internal(&s_fxSystemBufferPool, sizeof(s_fxSystemBufferPool), "fx_systemBufferPool", TRACK_FX);
    FX_RegisterMarksPools();
}

FxSystem *FX_GetSystem(int localClientNum)
{
    ASSERT(localClientNum == 0);
    return &s_fxSystemPool.system;
}

int FX_GetActiveEffectCount(const FxSystem *system)
{
    // The counters run on without wrapping to the ring size, so the difference is the count: 70 -
    // 58 is 12. Effects whose references are gone stay included until they are collected.
    return system->shared->firstNewEffect.load() - system->shared->firstActiveEffect.load();
}

// ---- Handles ----

// One conversion for every pool: a handle is the slot index times the pool's stride.
template <typename T>
static T *FX_PoolItemFromHandle(T *pool, uint16_t handle, int stride, int limit)
{
    // With a stride of 4, handle 12 is slot 3, and 13 would fail the check. FX_HANDLE_NONE names
    // no slot, so callers test for it first.
    ASSERT(handle < limit * stride && handle % stride == 0);
    return &pool[handle / stride];
}

template <typename T>
static uint16_t FX_PoolItemToHandle(const T *pool, const T *item, int stride, int limit)
{
    const ptrdiff_t index = item - pool;
    ASSERT(index >= 0 && index < limit);
    return static_cast<uint16_t>(index * stride);
}

FxEffect *FX_EffectFromHandle(FxSystem *system, uint16_t handle)
{
    return &FX_PoolItemFromHandle(system->effects, handle, FX_EFFECT_HANDLE_STRIDE, FX_EFFECT_LIMIT)->effect;
}

uint16_t FX_EffectToHandle(FxSystem *system, const FxEffect *effect)
{
    // The cast holds as long as the effect is the first thing in its container; FX_ElemToHandle
    // relies on the same layout for elements.
    return FX_PoolItemToHandle<FxEffectContainer>(system->effects, reinterpret_cast<const FxEffectContainer *>(effect),
                                                  FX_EFFECT_HANDLE_STRIDE, FX_EFFECT_LIMIT);
}

FxElem *FX_ElemFromHandle(FxSystem *system, uint16_t handle)
{
    return &FX_PoolItemFromHandle(system->elems, handle, FX_ELEM_HANDLE_STRIDE, FX_ELEM_LIMIT)->elem;
}

uint16_t FX_ElemToHandle(FxSystem *system, const FxElem *elem)
{
    return FX_PoolItemToHandle<FxElemContainer>(system->elems, reinterpret_cast<const FxElemContainer *>(elem),
                                                FX_ELEM_HANDLE_STRIDE, FX_ELEM_LIMIT);
}

FxTrailElem *FX_TrailElemFromHandle(FxSystem *system, uint16_t handle)
{
    return FX_PoolItemFromHandle(system->trailElems, handle, FX_TRAIL_ELEM_HANDLE_STRIDE, FX_TRAIL_ELEM_LIMIT);
}

uint16_t FX_TrailElemToHandle(FxSystem *system, const FxTrailElem *elem)
{
    return FX_PoolItemToHandle<FxTrailElem>(system->trailElems, elem, FX_TRAIL_ELEM_HANDLE_STRIDE, FX_TRAIL_ELEM_LIMIT);
}

FxTrail *FX_TrailFromHandle(FxSystem *system, uint16_t handle)
{
    return FX_PoolItemFromHandle(system->trails, handle, FX_TRAIL_HANDLE_STRIDE, FX_TRAIL_LIMIT);
}

uint16_t FX_TrailToHandle(FxSystem *system, const FxTrail *trail)
{
    return FX_PoolItemToHandle<FxTrail>(system->trails, trail, FX_TRAIL_HANDLE_STRIDE, FX_TRAIL_LIMIT);
}

int FX_ElemHandleToIndex(uint16_t handle)
{
    const int index = handle / FX_ELEM_HANDLE_STRIDE;
    ASSERT(index < FX_ELEM_LIMIT);
    return index;
}

// ---- Locks ----

void FX_BeginIteratingOverEffects(FxSystem *system)
{
    std::atomic<int32_t> &count = system->shared->iteratorCount;
    for (bool first = true;; first = false) {
        if (!first)
            Sys_Sleep(0);
        int32_t current = count.load();
        // A negative count means exclusive access, so wait. The weak exchange may also fail when
        // another iterator enters at the same moment, and the loop just tries again.
        if (current >= 0 && count.compare_exchange_weak(current, current + 1))
            return;
    }
}

void FX_EndIteratingOverEffects(FxSystem *system)
{
    const int32_t before = system->shared->iteratorCount.fetch_sub(1);
    ASSERT(before > 0);
    // The last iterator out gives collection its chance, since it needs the count at 0.
    if (before == 1)
        FX_RunGarbageCollection(system);
}

// Waits until no iterator is left, then sets the count to -1. A thread that is itself iterating
// must not call this: its own count would keep the wait from ending. The holder releases by
// storing 0.
void FX_BeginExclusiveEffectAccess(FxSystem *system)
{
    for (;;) {
        int32_t expected = 0;
        if (system->shared->iteratorCount.compare_exchange_weak(expected, -1))
            return;
        Sys_Sleep(0);
    }
}

// One attempt without waiting, so the caller does not block on running iterators. The strong
// exchange does not fail by chance, which would skip a collection for nothing.
bool FX_TryLockForGarbageCollection(FxSystem *system)
{
    int32_t expected = 0;
    return system->shared->iteratorCount.compare_exchange_strong(expected, -1);
}

// The lock lives in the same word as the reference count and flags. Adding one lock unit leaves
// those bits alone, and a change to the word between load and exchange causes another try. A
// thread that locks the same effect twice waits for ever.
void FX_LockEffect(FxEffect *effect)
{
    for (bool first = true;; first = false) {
        if (!first)
            Sys_Sleep(0);
        uint32_t status = effect->status.load();
        if (!(status & FX_STATUS_LOCK_MASK) && effect->status.compare_exchange_weak(status, status + FX_STATUS_LOCK_UNIT))
            return;
    }
}

void FX_UnlockEffect(FxEffect *effect)
{
    // Subtracting, rather than storing, keeps reference changes made by other threads while the
    // lock was held.
    const uint32_t before = effect->status.fetch_sub(FX_STATUS_LOCK_UNIT);
    ASSERT(before & FX_STATUS_LOCK_MASK);
}

// ---- Pools ----

static uint32_t *FX_PoolItemWord(void *pool, int itemSize, int index)
{
    // The first word of a free item holds the index of the next free one; a handed-out item uses
    // it as its own data.
    return reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(pool) + index * itemSize);
}

// Pops the first free item without a lock. The head keeps the item's index in its upper 16 bits
// and a tag in the lower 16, with index 0xFFFF for an empty pool, which returns null. The item is
// not cleared, so its first word still holds the old link.
void *FX_PoolAllocRaw(FxPoolFreeHead *head, void *pool, int itemSize, int poolSize, std::atomic<int32_t> *activeCount)
{
    for (;;) {
        uint32_t old = head->load();
        const uint32_t index = old >> 16;
        if (index == 0xFFFF)
            return nullptr;
        ASSERT(static_cast<int>(index) < poolSize);
        // Another thread may take the item first: the tag makes the swap below fail then.
        const uint32_t next = __atomic_load_n(FX_PoolItemWord(pool, itemSize, index), __ATOMIC_RELAXED) & 0xFFFF;
        // The tag grows with each allocation. A head of 0x00050007 whose next item is 9 becomes
        // 0x00090008; if item 5 is taken and returned meanwhile, the index matches again but the
        // tag does not, and the stale link is refused.
        const uint32_t replacement = (next << 16) | ((old + 1) & 0xFFFF);
        if (!head->compare_exchange_weak(old, replacement))
            continue;
        // Checked after the swap, since before it next may be data written by the item's new
        // owner.
        ASSERT(next == 0xFFFF || static_cast<int>(next) < poolSize);
        activeCount->fetch_add(1);
        return FX_PoolItemWord(pool, itemSize, index);
    }
}

// Pushes the item at the head of the list and overwrites its first word. The active count is left
// to the caller, as FX_FreeEffectTrails shows.
void FX_PoolFreeRaw(void *item, FxPoolFreeHead *head, void *pool, int itemSize, int poolSize)
{
    const ptrdiff_t offset = static_cast<uint8_t *>(item) - static_cast<uint8_t *>(pool);
    ASSERT(offset >= 0 && offset % itemSize == 0 && offset / itemSize < poolSize);
    const uint32_t index = static_cast<uint32_t>(offset / itemSize);
    for (;;) {
        uint32_t old = head->load();
        ASSERT((old >> 16) != index);
        const uint32_t next = old >> 16;
        // Stored before the exchange, so the link is in place when another thread can first see
        // the item as free. The end mark is widened to 32 bits; FX_PoolAllocRaw masks it back to
        // 0xFFFF.
        __atomic_store_n(static_cast<uint32_t *>(item), next == 0xFFFF ? 0xFFFFFFFFu : next, __ATOMIC_RELAXED);
        if (head->compare_exchange_weak(old, (index << 16) | (old & 0xFFFF)))
            return;
    }
}

bool FX_ReserveRingSlot(std::atomic<int32_t> *firstFree, const std::atomic<int32_t> *firstActive, int limit,
                        int32_t *outIndex)
{
    // Claims the index first and checks for room afterwards. With limit 256 and firstActive 10,
    // index 266 is one too many, and the claim is taken back by moving firstFree from 267 to 266.
    const int32_t reserved = firstFree->fetch_add(1);
    while (reserved - firstActive->load() >= limit) {
        int32_t expected = reserved + 1;
        // Succeeds only if nobody has reserved a later index; otherwise the claim stands and the
        // loop looks for room again.
        if (firstFree->compare_exchange_strong(expected, reserved))
            return false;
        // Someone moved firstFree meanwhile: space may have been freed.
        Sys_Sleep(0);
    }
    *outIndex = reserved;
    return true;
}

// Publishes slots strictly in order: the writer of index 11 waits here until index 10 is
// committed. The slot must be filled before the call, and a reserved index that is never committed
// holds up all later ones.
void FX_CommitRingSlot(std::atomic<int32_t> *firstNew, int32_t index)
{
    for (;;) {
        int32_t expected = index;
        if (firstNew->compare_exchange_weak(expected, index + 1))
            return;
        Sys_Sleep(0);
    }
}

// ---- Garbage collection ----

static void FX_FreeEffectTrails(FxSystem *system, FxEffect *effect)
{
    FxSystemShared *shared = system->shared;
    for (uint16_t handle = effect->firstTrailHandle; handle != FX_HANDLE_NONE;) {
        FxTrail *trail = FX_TrailFromHandle(system, handle);
        // The next handle is read and the trail cleared before the free, because from then on the
        // item belongs to the pool, which keeps its link in the first word.
        handle = trail->nextTrailHandle;
        memset(trail, 0, sizeof(*trail));
        FX_PoolFree(trail, &shared->firstFreeTrail, system->trails, FX_TRAIL_LIMIT);
        const int32_t left = shared->activeTrailCount.fetch_sub(1) - 1;
        ASSERT(left >= 0);
    }
    effect->firstTrailHandle = FX_HANDLE_NONE;
}

// Returns what a dead effect holds besides its elements.
static void FX_CleanDeadEffect(FxSystem *system, FxEffect *effect, uint16_t handle)
{
    FxSystemShared *shared = system->shared;
    FX_FreeEffectTrails(system, effect);
    if (shared->activeSpotLightEffectCount.load() && shared->activeSpotLightEffectHandle == static_cast<int16_t>(handle)) {
        const int32_t before = shared->activeSpotLightEffectCount.fetch_sub(1);
        ASSERT(before == 1);
    }
    if (effect->occlusionQueryHandle >= 0) {
        R_FreeOcclusionQuery(effect->occlusionQueryHandle);
        effect->occlusionQueryHandle = -1;
    }
}

// Moves the handles of effects without references out of the live range, keeping the live ones in
// order. Example: live 10 to 14, with 11 and 13 dead. Walking down, 14 stays, 12 moves to 13 and
// 10 moves to 12; the dead handles fill 10 and 11 and firstActiveEffect becomes 12.
void FX_RunGarbageCollection(FxSystem *system)
{
    const PixNamedEventScope event("FX_RunGarbageCollection");
    FxSystemShared *shared = system->shared;
    // The lock is tried last, so none of the early returns leaves it held.
    if (!shared || !shared->needsGarbageCollection.load() || !FX_TryLockForGarbageCollection(system))
        return;
    // Cleared before the scan, so a request made during it is kept for the next run.
    shared->needsGarbageCollection.store(0);

    const int32_t firstActive = shared->firstActiveEffect.load();
    const int32_t firstNew = shared->firstNewEffect.load();
    uint16_t dead[FX_EFFECT_LIMIT];
    int deadCount = 0;
    for (int32_t index = firstNew - 1; index >= firstActive; --index) {
        const uint16_t handle = shared->allEffectHandles[index & (FX_EFFECT_LIMIT - 1)];
        FxEffect *effect = FX_EffectFromHandle(system, handle);
        if (effect->status.load() & FX_STATUS_REF_COUNT_MASK) {
            // deadCount is the number of gaps found above this index, so the target slot has
            // already been read.
            shared->allEffectHandles[(index + deadCount) & (FX_EFFECT_LIMIT - 1)] = handle;
            continue;
        }
        FX_CleanDeadEffect(system, effect, handle);
        dead[deadCount++] = handle;
    }
    // Oldest first at the bottom of the old live range: they become the tail of the free part.
    for (int i = 0; i < deadCount; ++i) {
        const uint16_t handle = dead[deadCount - 1 - i];
        shared->allEffectHandles[(firstActive + i) & (FX_EFFECT_LIMIT - 1)] = handle;
        FxEffect *effect = FX_EffectFromHandle(system, handle);
        // The unique handle must go before the memset wipes the effect.
        FX_FreeEffectUniqueHandle(system, effect);
        memset(static_cast<void *>(effect), 0, sizeof(FxEffectContainer));
    }
    // Comes after the slots are rewritten, because raising the start of the live range gives them
    // up for reuse.
    shared->firstActiveEffect.fetch_add(deadCount);
    shared->iteratorCount.store(0);
}

// ---- Priority warnings and removal ----

void FX_RaisePriorityWarning(FxSystem *system, int priority)
{
    if (!Dvar_GetBool(fx_priority_enable))
        return;
    FxPriorityInfo &info = system->shared->priorityInfo;
    // Writers use the half that readers do not, so a warning becomes readable after
    // FX_FlipPriorityWarning.
    std::atomic<int32_t> &slot = info.maxPriority[1 - info.readIndex];
    int32_t current = slot.load();
    // An atomic maximum: with 3 stored, 5 replaces it and 2 ends the loop at once. A failed
    // exchange reloads current.
    while (current < priority && !slot.compare_exchange_weak(current, priority)) {
    }
}

int FX_GetPriorityWarning(FxSystem *system)
{
    FxPriorityInfo &info = system->shared->priorityInfo;
    return info.maxPriority[info.readIndex].load();
}

void FX_ClearPriorityWarning(FxSystem *system)
{
    FxPriorityInfo &info = system->shared->priorityInfo;
    info.maxPriority[info.readIndex].store(-1);
}

// Empties the half just read and makes it the one to write, while the warnings gathered since the
// last flip become readable. -1 stands for no warning.
void FX_FlipPriorityWarning(FxSystem *system)
{
    FxPriorityInfo &info = system->shared->priorityInfo;
    ASSERT(info.readIndex == 0 || info.readIndex == 1);
    info.maxPriority[info.readIndex].store(-1);
    info.readIndex = 1 - info.readIndex;
}

// Accepts an unlocked, live effect that is its own owner, owns no others, has no looping elements
// and ranks strictly below the threshold.
static bool FX_IsRemovalCandidate(const FxEffect *effect, int threshold)
{
    const uint32_t status = effect->status.load();
    if ((status & FX_STATUS_IS_LOCKED_MASK) || !(status & FX_STATUS_REF_COUNT_MASK))
        return false;
    if (effect->owner != effect->uniqueHandle || (status & FX_STATUS_OWNED_EFFECTS_MASK))
        return false;
    const FxEffectDef *def = effect->def;
    return def && def->priority < threshold && def->elemDefCountLooping <= 0;
}

void FX_RemoveLowPriorityEffects(FxSystem *system)
{
    FxSystemShared *shared = system->shared;
    if (!shared || !Dvar_GetBool(fx_priority_enable))
        return;
    const int threshold = FX_GetPriorityWarning(system);
    if (threshold < 0)
        return;
    // Keeps collection and sorting out, so the handles gathered here stay valid until the kills
    // are done.
    FX_BeginIteratingOverEffects(system);
    uint32_t keys[FX_EFFECT_LIMIT];
    int keyCount = 0;
    const int32_t end = shared->firstNewEffect.load();
    for (int32_t index = shared->firstActiveEffect.load(); index != end; ++index) {
        const uint16_t handle = shared->allEffectHandles[index & (FX_EFFECT_LIMIT - 1)];
        const FxEffect *effect = FX_EffectFromHandle(system, handle);
        if (!FX_IsRemovalCandidate(effect, threshold))
            continue;
        ASSERT(keyCount < FX_EFFECT_LIMIT);
        // Priority in the upper half makes a plain sort put the lowest first: priority 2 with
        // handle 40 gives 0x00020028. Equal priorities fall back to the lower handle.
        keys[keyCount++] = handle | (static_cast<uint32_t>(effect->def->priority) << 16);
    }
    if (keyCount) {
        std::sort(keys, keys + keyCount);
        for (int i = 0; i < std::min(keyCount, 2); ++i) {
            FxEffect *effect = FX_EffectFromHandle(system, static_cast<uint16_t>(keys[i] & 0xFFFF));
            FX_LockEffect(effect);
            FX_KillEffect(system, effect);
            FX_UnlockEffect(effect);
        }
        // Cleared only when something was killed; without a candidate the warning stays for
        // another try.
        FX_ClearPriorityWarning(system);
    }
    FX_EndIteratingOverEffects(system);
}

// ---- Visibility through sight blockers ----

bool FX_IsBoxVisibleThroughPortals(const FxSystem *system, const float mins[3], const float maxs[3])
{
    // Without portal data (no world, or no cells walked this frame) every box may be seen.
    return R_DpvsBoxInCachedCells(mins, maxs, system->localClientNum, SCENE_VIEW_CAMERA);
}

// Starts from full visibility and multiplies in each blocker the segment crosses, so two blockers
// at half give 0.25.
float FX_GetClientVisibility(int localClientNum, const float start[3], const float end[3])
{
    FxSystem *system = FX_GetSystem(localClientNum);
    CriticalSectionScope lock(CRITSECT_FX_VIS);
    const FxVisState *vis = system->visState;
    if (!vis || !vis->blockerCount)
        return 1.0f;
    vec3_t dir;
    Vec3Sub(end, start, dir);
    const float length = Vec3Length(dir);
    if (length > 0.0f)
        Vec3Scale(dir, 1.0f / length, dir);
    if (length < Dvar_GetFloat(fx_visMinTraceDist))
        return 1.0f;
    ASSERT(vis->blockerCount <= FX_VIS_BLOCKER_LIMIT);
    const float halfLength = length * 0.5f;
    float visibility = 1.0f;
    for (int i = 0; i < vis->blockerCount; ++i) {
        const FxVisBlocker &blocker = vis->blockers[i];
        vec3_t toBlocker;
        Vec3Sub(blocker.origin, start, toBlocker);
        const float t = Vec3Dot(toBlocker, dir);
        // The same as t outside 0 to length. For length 200, t = -10 gives 110 > 100 and the
        // blocker behind the start is skipped.
        if (std::fabs(t - halfLength) > halfLength)
            continue;
        vec3_t offset;
        Vec3Mad(start, t, dir, offset);
        Vec3Sub(offset, blocker.origin, offset);
        // The radius is stored in sixteenths of a unit, so 80 means 5.
        const float radius = blocker.radius / 16.0f;
        // A hit needs the nearest point of the line inside the sphere; visibility is a fraction of
        // 65535.
        if (Vec3LengthSq(offset) < radius * radius)
            visibility *= blocker.visibility / 65535.0f;
    }
    return visibility;
}

bool FX_IsVisibleToClient(int localClientNum, const float start[3], const float end[3])
{
    return FX_GetClientVisibility(localClientNum, start, end) >= 0.0001f;
}

// ---- Actions ----

FxAction *FX_AllocAction(FxSystem *system, uint8_t type, int32_t *outIndex)
{
    // The slot is reserved but not yet visible to FX_ProcessActionsPPU. On success the caller must
    // fill it and pass outIndex to FX_CommitRingSlot; a full ring warns and returns null.
    FxSystemShared *shared = system->shared;
    if (!FX_ReserveRingSlot(&shared->firstFreeActionPPU, &shared->firstActiveActionPPU, FX_ACTION_LIMIT, outIndex)) {
        R_WarnOncePerFrame(R_WARN_MAX_FX_ACTIONS, FX_ACTION_LIMIT);
        return nullptr;
    }
    system->actionTypes[*outIndex & (FX_ACTION_LIMIT - 1)] = type;
    return &system->actions[*outIndex & (FX_ACTION_LIMIT - 1)];
}

bool FX_QueueSoundAction(FxSystem *system, const char *aliasName, const float origin[3])
{
    int32_t index;
    FxAction *action = FX_AllocAction(system, FX_ACTION_SOUND, &index);
    if (!action)
        return false;
    Vec3Copy(origin, action->origin);
    // The pointer alone is kept, so the name must last until the action is processed.
    action->aliasName = aliasName;
    FX_CommitRingSlot(&system->shared->firstNewActionPPU, index);
    return true;
}

// A sound action plays at its point on the local client's world sound entity: fade 0, attenuation 1,
// no direction and no length notify.
static void PlayActionSound(int localClientNum, const char *aliasName, const float origin[3])
{
    CG_PlaySoundAliasAtPosition(localClientNum, origin, false, 0, 1.0f, aliasName);
}

void FX_ProcessActionsPPU(FxSystem *system)
{
    const PixNamedEventScope event("FX_ProcessActionsPPU");
    FxSystemShared *shared = system->shared;
    // Both ends are loaded anew on each turn, so actions queued during the loop are handled too.
    for (int32_t index = shared->firstActiveActionPPU.load(); index != shared->firstNewActionPPU.load();
         index = shared->firstActiveActionPPU.load()) {
        const int slot = index & (FX_ACTION_LIMIT - 1);
        if (system->actionTypes[slot] == FX_ACTION_SOUND)
            PlayActionSound(system->localClientNum, system->actions[slot].aliasName, system->actions[slot].origin);
        // Advanced after the action is played, since this frees the slot for FX_AllocAction.
        shared->firstActiveActionPPU.fetch_add(1);
    }
}

// ---- Start and shutdown ----

static void FX_SetSystemBuffers(FxSystem *system, FxSystemBuffers *buffers)
{
    system->effects = buffers->effects;
    system->elems = buffers->elems;
    system->trails = buffers->trails;
    system->trailElems = buffers->trailElems;
    system->visStateBuffers = buffers->visState;
    system->uniqueHandleDb = &buffers->uniqueHandleDb;
    system->actionTypes = buffers->actionTypes;
    system->actions = buffers->actions;
}

// Chains items 0 -> 1 -> ... -> last -> -1 through their first words.
static void FX_ChainFreeList(FxPoolFreeHead *head, void *pool, int itemSize, int poolSize)
{
    for (int i = 0; i < poolSize; ++i)
        *FX_PoolItemWord(pool, itemSize, i) = i + 1 < poolSize ? static_cast<uint32_t>(i + 1) : 0xFFFFFFFFu;
    head->store(0);
}

// Expects zeroed blocks with shared and the buffers already connected.
static void FX_InitPools(FxSystem *system)
{
    FxSystemShared *shared = system->shared;
    // Each effect handle enters the ring once; sorting and collection later just reorder them.
    for (int i = 0; i < FX_EFFECT_LIMIT; ++i)
        shared->allEffectHandles[i] = static_cast<uint16_t>(i * FX_EFFECT_HANDLE_STRIDE);
    shared->firstActiveEffect = shared->firstNewEffect = shared->firstFreeEffect = 0;
    shared->iteratorCount = 0;
    shared->priorityInfo.maxPriority[0] = shared->priorityInfo.maxPriority[1] = -1;
    shared->priorityInfo.readIndex = 0;
    FX_ChainFreeList(&shared->firstFreeElem, system->elems, sizeof(FxElemContainer), FX_ELEM_LIMIT);
    FX_ChainFreeList(&shared->firstFreeTrailElem, system->trailElems, sizeof(FxTrailElem), FX_TRAIL_ELEM_LIMIT);
    FX_ChainFreeList(&shared->firstFreeTrail, system->trails, sizeof(FxTrail), FX_TRAIL_LIMIT);
    shared->activeElemCount = shared->activeTrailElemCount = shared->activeTrailCount = 0;
    shared->activeSpotLightEffectCount = shared->activeSpotLightElemCount = 0;
    system->gfxCloudCount = 0;
    system->visStateBuffers[0].blockerCount = 0;
    system->visState = &system->visStateBuffers[0];
    system->visStateNext = &system->visStateBuffers[1];
    shared->firstActiveActionPPU = shared->firstNewActionPPU = shared->firstFreeActionPPU = 0;
}

static bool FX_OcclusionDisabled()
{
    return kLocalClientCount > Dvar_GetInt(fx_occlusion_max_player_count);
}

static void FX_ClearBlocks()
{
    Com_ZeroPages(&s_fxSystemPool, sizeof(s_fxSystemPool));
    Com_ZeroPages(&s_fxSystemBufferPool, sizeof(s_fxSystemBufferPool));
}

void FX_InitSystem(int localClientNum)
{
    ASSERT(!jqPoll(&fx_spawnModule.Group));
    ASSERT(localClientNum == 0);
    // Must come first: the pointers set below lie inside the cleared blocks.
    FX_ClearBlocks();
    FxSystem *system = &s_fxSystemPool.system;
    system->shared = &s_fxSystemPool.shared;
    FX_SetSystemBuffers(system, &s_fxSystemBufferPool);
    FX_RegisterDvars();
    // The developer menu's effect entries are added once per process.
    static bool devguiQueued = false;
    if (!devguiQueued) {
        devguiQueued = true;
        Cbuf_InsertText(0, "exec devgui_fx\n");
    }
    FX_BindSpawnWorker();
    FX_BindUpdateWorkers();
    FX_BindDrawWorker();
    FX_BindMarksDrawWorker();
    for (int i = 0; i < 256; ++i)
        fx_byteToFloat[i] = static_cast<float>(i) * 0.003921569f;
    FX_InitPools(system);
    system->msecNow = 0;
    system->msecDraw = 0;
    system->msecUpdateStamp = -1;
    system->cameraPrev.isValid = 1;
    system->iteration = 1;
    system->localClientNum = static_cast<uint8_t>(localClientNum);
    system->isInitialized = true;
    system->occlusionDisabled = FX_OcclusionDisabled();
    FX_InitUniqueHandles(system->uniqueHandleDb);
    FX_InitMarksSystem(localClientNum);
}

void FX_ShutdownSystem(int localClientNum)
{
    // No spawn job may be running, because the memory it would use is about to be cleared.
    ASSERT(!jqPoll(&fx_spawnModule.Group));
    ASSERT(localClientNum == 0);
    FX_UnbindSpawnWorker();
    // Draw workers are waited for before they are unbound and the system's data is zeroed.
    FX_WaitForFXDrawWorkers();
    FX_UnbindUpdateWorkers();
    FX_UnbindDrawWorker();
    FX_UnbindMarksDrawWorker();
    FX_InitMarksSystem(localClientNum);
    // Also resets system.shared to null, which FX_RunGarbageCollection and
    // FX_RemoveLowPriorityEffects take as nothing to do.
    FX_ClearBlocks();
    const FxWind calm{};
    FX_SetWind(&calm);
    // The clear left 0 here, which would count as a real threshold; -1 means no warning.
    s_fxSystemPool.shared.priorityInfo.maxPriority[0] = -1;
    s_fxSystemPool.shared.priorityInfo.maxPriority[1] = -1;
    s_fxSystemPool.shared.priorityInfo.readIndex = 0;
    FX_ClearLooseFileTable();
}
