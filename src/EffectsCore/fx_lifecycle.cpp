/*
 * Runs the life of an effect from spawn to end: it fills slots of the system's effect ring, bolts
 * effects to bones or entities, restarts them, stops or kills them, and queues spawns for a
 * worker. The play and spawn entry points lead into FX_SpawnEffect, which reserves a ring slot,
 * fills it under the effect's lock and then commits it. The atomic status word ties the rest
 * together: it holds the reference count, the count of owned effects, the lock and the looping and
 * creator flags. An effect lives while references remain, and dropping the last one asks for
 * garbage collection and lets go of its owner. Loops over effects run between
 * FX_BeginIteratingOverEffects and its matching end call, which may nest.
 */
#include "EffectsCore/fx_lifecycle.h"

#include <cstddef>
#include <cstring>

#include "EffectsCore/fx_elem_spawn.h"
#include "DynEntity/dynent.h"
#include "EffectsCore/fx_placement.h"
#include "EffectsCore/fx_sprite.h"
#include "EffectsCore/fx_update.h"
#include "EffectsCore/fx_update_elem.h"
#include "gfx_d3d/r_lightgrid_sample.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/r_warn.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "qcommon/cm_traceresults.h"

// ---- References ----

static uint32_t FX_RefCount(const FxEffect *effect)
{
    return effect->status.load() & FX_STATUS_REF_COUNT_MASK;
}

// The count sits in the lowest bits of status, so adding 1 to the whole word raises it and leaves
// the flags alone. The caller must already know the effect to be alive: a count of zero cannot be
// brought back.
void FX_AddRefToEffect(FxEffect *effect)
{
    const uint32_t before = effect->status.fetch_add(1);
    ASSERT_MSG(before & FX_STATUS_REF_COUNT_MASK, "can't addref to dead fx");
}

// Drops one reference with a compare-and-swap loop, so that exactly one caller sees the count go
// from 1 to 0. That caller lets go of the owner and asks for garbage collection. Through
// FX_DelOwnedEffectRef this can run on up the chain of owners.
void FX_DelRefToEffect(FxSystem *system, FxEffect *effect)
{
    uint32_t status = effect->status.load();
    for (;;) {
        // With a count of zero the subtraction would borrow from the flag bits above it, so the
        // call leaves status as it is.
        if (!(status & FX_STATUS_REF_COUNT_MASK)) {
            ASSERT_MSG(false, "extra del ref effect");
            return;
        }
        // Read before the swap: once dead the slot may be collected.
        const FxUniqueHandle owner = effect->owner;
        const FxUniqueHandle self = effect->uniqueHandle;
        // A failed swap reloads status, so the next round tests the count again and reads both
        // handles anew.
        if (!effect->status.compare_exchange_weak(status, status - 1))
            continue;
        // After a successful swap status still holds the old value, so a count of 1 here means
        // that none are left now.
        if ((status & FX_STATUS_REF_COUNT_MASK) == 1) {
            // An effect spawned without an owner stores its own handle as owner, and holds no
            // owner reference to give back.
            if (owner && owner != self)
                FX_DelOwnedEffectRef(system, owner);
            system->shared->needsGarbageCollection.store(1);
        }
        return;
    }
}

// A child holds its owner twice: by an ordinary reference that keeps the owner alive, and by the
// owned-effects count that tells stop and kill whether there are children to look for.
// FX_DelOwnedEffectRef undoes both.
void FX_AddOwnedEffectRef(FxUniqueHandle ownerHandle, FxSystem *system, FxEffect *newEffect)
{
    FxEffect *owner = FX_EffectFromUniqueHandle(system, ownerHandle);
    ASSERT(owner && owner != newEffect);
    FX_AddRefToEffect(owner);
    // The count is a field inside status, so one child is worth 1 shifted up to that field. The
    // assertion below guards against the field running over into the bits above it.
    const uint32_t before = owner->status.fetch_add(1u << FX_STATUS_OWNED_EFFECTS_SHIFT);
    ASSERT((before & FX_STATUS_OWNED_EFFECTS_MASK) != FX_STATUS_OWNED_EFFECTS_MASK);
}

// Called when a child's last reference goes. The owned count is lowered before the reference,
// since that reference may be the one that keeps the owner's slot in use.
void FX_DelOwnedEffectRef(FxSystem *system, FxUniqueHandle ownerHandle)
{
    FxEffect *owner = FX_EffectFromUniqueHandle(system, ownerHandle);
    ASSERT(owner);
    const uint32_t before = owner->status.fetch_sub(1u << FX_STATUS_OWNED_EFFECTS_SHIFT);
    ASSERT(before & FX_STATUS_OWNED_EFFECTS_MASK);
    FX_DelRefToEffect(system, owner);
}

// Setting the flag and reading its old value are one atomic step, so the creator's reference is
// dropped once however often this is called. The effect may be dead on return.
void FX_ReleaseCreatorRef(FxEffect *effect, FxSystem *system)
{
    const uint32_t before = effect->status.fetch_or(FX_STATUS_CREATOR_RELEASED);
    if (!(before & FX_STATUS_CREATOR_RELEASED))
        FX_DelRefToEffect(system, effect);
}

// Clearing the pending flag gives up the reference that goes with it. A second call finds the flag
// already clear and does nothing, so stopping an effect twice is harmless to the count.
void FX_ReleaseLoopingRef(FxEffect *effect, FxSystem *system)
{
    const uint32_t before = effect->status.fetch_and(~FX_STATUS_HAS_PENDING_LOOP_ELEMS);
    if (before & FX_STATUS_HAS_PENDING_LOOP_ELEMS)
        FX_DelRefToEffect(system, effect);
}

// ---- Spawning ----

uint16_t FX_AdjustedDefFlags(const FxEffectDef *def)
{
    uint16_t flags = def->flags;
    if (!Dvar_GetBool(fx_enable_bounding_boxes))
        flags &= ~FX_DEF_USE_BOUNDING_BOX;
    else if (Dvar_GetBool(fx_force_bounding_boxes))
        flags |= FX_DEF_USE_BOUNDING_BOX;
    if (!Dvar_GetBool(fx_enable_portal_culling))
        flags &= ~FX_DEF_PORTALLED_BOUNDING_BOX;
    else if (Dvar_GetBool(fx_force_portal_culling))
        flags |= FX_DEF_PORTALLED_BOUNDING_BOX;
    return flags;
}

// Definitions can name each other (a runner may name its own effect): each is searched once.
struct FxDefSearch {
    static constexpr int MAX = 64;
    const FxEffectDef *seen[MAX];
    int count = 0;
    // True the first time a definition is seen. Null, a repeat and a full list give false, so
    // callers can pass links that are not set.
    bool Visit(const FxEffectDef *def)
    {
        if (!def || count == MAX)
            return false;
        for (int i = 0; i < count; ++i) {
            if (seen[i] == def)
                return false;
        }
        seen[count++] = def;
        return true;
    }
};

// Depth-first search through a definition, the effects its elements link to on impact, on death,
// by emission or by attachment, and the effects a runner element can pick. One sight-blocking
// element anywhere is enough. The shared search object must be passed down, or definitions that
// name each other would recurse without end.
static bool FX_DefBlocksSight(const FxEffectDef *def, FxDefSearch *search)
{
    if (!search->Visit(def) || !FX_IsSpawnableDef(def))
        return false;
    for (int i = 0; i < FX_EffectElemDefCount(def); ++i) {
        const FxElemDef &elem = def->elemDefs[i];
        if (elem.flags & FX_ELEM_BLOCK_SIGHT)
            return true;
        for (const FxEffectDefRef *link :
             {&elem.effectOnImpact, &elem.effectOnDeath, &elem.effectEmitted, &elem.effectAttached}) {
            if (FX_DefBlocksSight(link->handle, search))
                return true;
        }
        // The visuals are read as effect definitions for runner elements only; other element types
        // keep something else there.
        if (elem.elemType == FX_ELEM_TYPE_RUNNER) {
            for (int v = 0; v < elem.visualCount; ++v) {
                const FxElemVisuals *visual = FX_ElemVisualAt(&elem, v);
                if (visual && FX_DefBlocksSight(visual->effectDef.handle, search))
                    return true;
            }
        }
    }
    return false;
}

// Sight-blocking effects draw the same seed on every client that spawns them at that time.
static uint16_t FX_EffectRandomSeed(const FxEffectDef *def, int msecBegin)
{
    FxDefSearch search;
    if (FX_DefBlocksSight(def, &search)) {
        // One step of a linear congruential generator, done unsigned so that overflow wraps. The
        // top 15 bits are then scaled to 0 to 478. For msecBegin 1000 mixed is 216544011, the
        // shift by 17 gives 1652, and 1652 * 479 >> 15 gives 24.
        const uint32_t mixed = static_cast<uint32_t>(msecBegin) * 214013u + 2531011u;
        return static_cast<uint16_t>(((mixed >> 17) * 479u) >> 15);
    }
    return static_cast<uint16_t>(I_rand() * 479 / 32768);
}

// Gives each trail definition an empty trail from the shared pool. Trails are pushed at the front,
// so the effect's list runs in reverse definition order: trail definitions 1 and 4 end up as 4,
// then 1.
static void FX_CreateTrails(FxSystem *system, FxEffect *effect, const FxEffectDef *def)
{
    effect->firstTrailHandle = FX_HANDLE_NONE;
    FxSystemShared *shared = system->shared;
    for (int i = 0; i < FX_EffectElemDefCount(def); ++i) {
        // A trail's definition index is one byte: later ones get no trail.
        if (def->elemDefs[i].elemType != FX_ELEM_TYPE_TRAIL || i > 0xFF)
            continue;
        // When the pool is empty the effect goes on with the trails it already got; the spawn does
        // not fail.
        FxTrail *trail = FX_PoolAlloc(&shared->firstFreeTrail, system->trails, FX_TRAIL_LIMIT, &shared->activeTrailCount);
        if (!trail)
            return;
        trail->nextTrailHandle = effect->firstTrailHandle;
        effect->firstTrailHandle = FX_TrailToHandle(system, trail);
        trail->firstElemHandle = FX_HANDLE_NONE;
        trail->lastElemHandle = FX_HANDLE_NONE;
        trail->defIndex = static_cast<uint8_t>(i);
        trail->sequence = 0;
    }
}

// Packs what the effect is attached to, and its sort order, into one word. The sort order takes
// the low byte; above it come the bone, the attachment type and the entity or model handle. The
// attachment is a dynamic entity, a marked entity, a model bone or nothing, tested in that order.
static uint32_t FX_BoltAndSortOrder(int localClientNum, const FxEffectDef *def, int dobjHandle, int boneIndex, int markEntnum,
                                    int runnerSortOrder, bool *portalled)
{
    uint32_t bolt = static_cast<uint32_t>(boneIndex & FX_BOLT_BONE_MASK) << FX_BOLT_BONE_SHIFT;
    // A bone index without a model handle is really a dynamic entity's id, as passed by
    // FX_PlayDynEntEffect. The id needs more room than a handle, so it replaces the bone bits set
    // above instead of being joined to them.
    if (dobjHandle == FX_DOBJ_HANDLE_NONE && boneIndex != FX_BONE_INDEX_NONE) {
        ASSERT(static_cast<int>(boneIndex & FX_BOLT_DYNENT_MASK) == boneIndex);
        bolt = (FX_BOLT_TYPE_DYNENT << FX_BOLT_TYPE_SHIFT) |
               (static_cast<uint32_t>(boneIndex & FX_BOLT_DYNENT_MASK) << FX_BOLT_DOBJ_SHIFT);
    } else if (markEntnum != ENTITYNUM_NONE) {
        ASSERT(markEntnum >= 0 && markEntnum < FX_DOBJ_HANDLE_NONE && boneIndex == FX_BONE_INDEX_NONE);
        bolt |= (FX_BOLT_TYPE_MARK_ENT << FX_BOLT_TYPE_SHIFT) | (static_cast<uint32_t>(markEntnum) << FX_BOLT_DOBJ_SHIFT);
        // Effects on entities are not held back by portal culling.
        if (markEntnum < ENTITYNUM_WORLD)
            *portalled = false;
    } else {
        ASSERT(boneIndex >= 0);
        const uint32_t type = dobjHandle == FX_DOBJ_HANDLE_NONE ? FX_BOLT_TYPE_NONE : FX_BOLT_TYPE_DOBJ;
        bolt |= (type << FX_BOLT_TYPE_SHIFT) | (static_cast<uint32_t>(dobjHandle & FX_BOLT_DOBJ_MASK) << FX_BOLT_DOBJ_SHIFT);
        // The update compares the entity's teleport bit with this one to notice a teleport.
        if (!(def->flags & FX_DEF_IGNORE_TELEPORTING) && FX_GetEntityStateBit(localClientNum, dobjHandle))
            bolt |= FX_BOLT_TELEPORTED;
    }
    // A larger value would spill into the bolt bits when the two are joined below.
    ASSERT(runnerSortOrder >= 0 && runnerSortOrder <= 0xFF);
    return bolt | static_cast<uint32_t>(runnerSortOrder);
}

// The spawn, current and previous frames start out equal, so the first update sees no movement
// since the frame before.
static void FX_SetSpawnFrames(FxEffect *effect, const float origin[3], const float axis[3][3])
{
    AxisToQuat(axis, effect->frameAtSpawn.quat);
    for (int k = 0; k < 3; ++k)
        effect->frameAtSpawn.origin[k] = origin[k];
    effect->frameNow = effect->frameAtSpawn;
    effect->framePrev = effect->frameAtSpawn;
}

// Fills a reserved slot under its lock; the creator's (and looping) references are set here.
static void FX_FillEffect(FxSystem *system, FxEffect *effect, const FxEffectDef *def, int msecBegin,
                          const float origin[3], FxUniqueHandle uniqueHandle, const FxOrientation *boltOffset,
                          float lightingSampleScale, int lightingSampleHeight)
{
    // The slot may still carry the handle of an earlier effect. It must be given back before the
    // new one is bound, because binding replaces it.
    FX_FreeEffectUniqueHandle(system, effect);
    FX_BindUniqueHandle(uniqueHandle, system, effect);
    effect->def = def;
    // This adds to status and does not store it, because the caller's lock is already held in the
    // same word. A looping definition starts with two references, the creator's and one for its
    // pending looping elements; others start with one.
    effect->status.fetch_add(def->msecLoopingLife ? 2 | FX_STATUS_HAS_PENDING_LOOP_ELEMS : 1);
    for (int c = 0; c < 3; ++c) {
        effect->firstElemHandle[c] = FX_HANDLE_NONE;
        effect->elemCount[c] = 0;
    }
    effect->firstSortedElemHandle = FX_HANDLE_NONE;
    effect->lightingSampleScale = lightingSampleScale;
    effect->lightingSampleHeight = lightingSampleHeight;
    for (float &channel : effect->spawnLighting)
        channel = 0.0f;
    if (def->flags & FX_DEF_HAS_LIT_ELEMS) {
        // The light is sampled above the origin by the given height along world z: an origin at z
        // 10 with height 64 is sampled at z 74. Definitions without lit elements skip the lookup
        // and keep zero lighting.
        const float samplePoint[3] = {origin[0], origin[1], origin[2] + static_cast<float>(lightingSampleHeight)};
        R_LightGridSampleColor(samplePoint, lightingSampleScale, effect->spawnLighting);
        effect->spawnLighting[3] = 1.0f;
    }
    effect->boltOffset = *boltOffset;
    effect->msecBegin = msecBegin;
    // Begin and last update start equal, so the effect's age is 0 until its first update.
    effect->msecLastUpdate = msecBegin;
    effect->occlusionQueryHandle = -1;
    effect->distanceTraveled = 0.0f;
    effect->occlusionQueryFade = 0.0f;
    effect->occlusionQueryRefCount = 0;
    effect->effectFlags = 0;
    effect->cullBits = 0;
    effect->randomSeed = FX_EffectRandomSeed(def, msecBegin);
    effect->lastUpdateIteration = 0;
}

// The spawn is dropped only when neither camera could see it. An extra camera that is not valid
// counts as not seeing it, and with the culling setting off nothing is dropped here.
static bool FX_SpawnCulledByRange(FxSystem *system, const FxEffectDef *def, const float origin[3])
{
    if (!Dvar_GetBool(fx_cull_effect_spawn) || !FX_EffectOutOfViewForCamera(&system->cameraPrev, def, origin))
        return false;
    return !system->extraCamera.isValid || FX_EffectOutOfViewForCamera(&system->extraCamera, def, origin);
}

// Tests that can refuse the spawn come first, while there is nothing to undo. Then come the unique
// handle, the ring slot, the filling under lock, and the commit. Returns 0 when nothing was
// spawned. On success the caller holds the creator's reference and has to release it at some
// point.
FxUniqueHandle FX_SpawnEffect(FxSystem *system, const FxEffectDef *def, int msecBegin, const float origin[3],
                              const float axis[3][3], int dobjHandle, int boneIndex, int runnerSortOrder,
                              FxUniqueHandle owner, int markEntnum, const FxOrientation *boltOffset, bool markFlag,
                              FxUniqueHandle uniqueHandle, int groundEntNum, float lightingSampleScale,
                              int lightingSampleHeight)
{
    ASSERT(system && def && origin && axis);
    if (!FX_IsSpawnableDef(def))
        return 0;
    FxSystemShared *shared = system->shared;
    const uint16_t flags = FX_AdjustedDefFlags(def);
    bool portalled = false;
    bool boxCulled = false;
    // The box and portal tests use the flags adjusted by the settings. A culled box ends the spawn
    // here only if the definition asks for that; otherwise the effect is made but held back
    // further down.
    if (flags & FX_DEF_USE_BOUNDING_BOX) {
        float mins[3];
        float maxs[3];
        boxCulled = FX_CullBoxAtPlacement(system, def, flags, origin, axis, false, mins, maxs) == 3;
        if (boxCulled && (flags & FX_DEF_SPAWN_CULL_BOUNDING_BOX))
            return 0;
        portalled = flags & FX_DEF_PORTALLED_BOUNDING_BOX;
    }
    if (FX_SpawnCulledByRange(system, def, origin))
        return 0;
    // The spot light limit is tested on the definition's own flags, before a handle or slot is
    // taken, so refusing costs nothing but the warning.
    if ((def->flags & FX_DEF_HAS_SPOT_LIGHT) && shared->activeSpotLightEffectCount.load() >= FX_SPOT_LIGHT_LIMIT) {
        R_WarnOncePerFrame(R_WARN_SPOT_LIGHT_LIMIT);
        return 0;
    }
    // Remembers who took the handle. A handle passed in belongs to the caller, who must free it
    // when 0 comes back, as FX_RunSpawnRequest does.
    const bool ownHandle = !uniqueHandle;
    if (ownHandle)
        uniqueHandle = FX_AllocUniqueHandle(system);
    if (!uniqueHandle)
        return 0;
    int32_t index;
    // From here the slot is taken, and the ring expects it to be committed: there is no way out of
    // the function between this point and the commit.
    if (!FX_ReserveRingSlot(&shared->firstFreeEffect, &shared->firstActiveEffect, FX_EFFECT_LIMIT, &index)) {
        FX_RaisePriorityWarning(system, def->priority);
        if (ownHandle)
            FX_FreeUniqueHandle(system, uniqueHandle);
        return 0;
    }
    // The distance from the oldest active slot tells how full the ring is. The warning is raised
    // before the ring is full, while this spawn can still go through.
    if (index - shared->firstActiveEffect.load() >= FX_EFFECT_PRIORITY_WARN_COUNT)
        FX_RaisePriorityWarning(system, def->priority);

    // The ring index keeps counting up and is masked down to a table position, which needs the
    // effect limit to be a power of two. The table then maps that position to an effect handle.
    FxEffect *effect = FX_EffectFromHandle(system, shared->allEffectHandles[index & (FX_EFFECT_LIMIT - 1)]);
    if (Dvar_GetBool(fx_logging))
        Com_Printf(CON_CHANNEL_FX, "fx: 0x%p 0x%08x FX_SpawnEffect %s\n", static_cast<void *>(effect), uniqueHandle,
                   def->name);
    // Status holds the lock as well as the counts, so it must be cleared before the lock is taken;
    // clearing it afterwards would drop the lock.
    effect->status = 0;
    effect->atomicFlags = 0;
    FX_LockEffect(effect);
    FX_FillEffect(system, effect, def, msecBegin, origin, uniqueHandle, boltOffset, lightingSampleScale,
                  lightingSampleHeight);
    FX_CreateTrails(system, effect, def);
    if (def->flags & FX_DEF_HAS_SPOT_LIGHT) {
        ASSERT(shared->activeSpotLightEffectCount.load() < FX_SPOT_LIGHT_LIMIT);
        shared->activeSpotLightEffectCount.fetch_add(1);
        // The handle is kept so that FX_KillEffectElems can tell whether the live spot light
        // belongs to the effect being killed.
        shared->activeSpotLightEffectHandle = static_cast<int16_t>(FX_EffectToHandle(system, effect));
    }
    ASSERT(!(effect->status.load() & FX_STATUS_OWNED_EFFECTS_MASK));
    ASSERT(owner != 0xFFFF);
    if (owner) {
        // The owner gains a reference and an owned count, which this effect hands back when its
        // own last reference goes.
        effect->owner = owner;
        FX_AddOwnedEffectRef(owner, system, effect);
    } else {
        // Naming itself as owner marks an effect without one. That is why reference release and
        // FX_ForOwnedEffects both leave out an effect that is its own owner.
        effect->owner = effect->uniqueHandle;
    }
    // Must run before the choice between starting and deferring below, since it can clear
    // portalled.
    effect->boltAndSortOrder = FX_BoltAndSortOrder(system->localClientNum, def, dobjHandle, boneIndex, markEntnum, runnerSortOrder, &portalled);
    if (markFlag)
        effect->effectFlags |= FX_EFFECT_MARK_FLAG;
    FX_SetSpawnFrames(effect, origin, axis);
    // -1 means the effect rides on no ground entity. It gets a number only once its spawn frame
    // has been turned into that entity's space, so groundEntFrame is set whenever the number is.
    effect->groundEntNum = -1;
    if (Dvar_GetBool(fx_use_ground_entity) && groundEntNum >= 0 && groundEntNum < ENTITYNUM_WORLD &&
        FX_FrameInEntitySpace(system->localClientNum, groundEntNum, &effect->frameAtSpawn, &effect->groundEntFrame))
        effect->groundEntNum = static_cast<int16_t>(groundEntNum);
    // An effect culled by its box or subject to portal culling is kept but not started. The extra
    // reference keeps it alive in the meantime, and the atomic flag records that it is owed, so
    // FX_StopEffect can drop it if the effect ends first.
    if (boxCulled || portalled) {
        FX_AddRefToEffect(effect);
        effect->effectFlags |= FX_EFFECT_SPAWN_DEFERRED;
        effect->atomicFlags.fetch_or(FX_ATOMIC_HOLDS_DEFERRED_REF);
    } else {
        FX_StartEffect(system, effect);
    }
    FX_UnlockEffect(effect);
    // Committed last: loops that end at firstNewEffect are meant to reach the effect only after it
    // is filled and unlocked.
    FX_CommitRingSlot(&shared->firstNewEffect, index);
    return uniqueHandle;
}

static const FxOrientation kIdentityBolt = {{0.0f, 0.0f, 0.0f}, {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

// Spawns with no bolt, no owner and a handle of its own. The creator's reference stays with the
// caller, so callers either pass the result to FX_ReleaseAtOnce or hand the duty on.
static FxUniqueHandle FX_SpawnUnbolted(int localClientNum, const FxEffectDef *def, int time, const float origin[3],
                                       const float axis[3][3], int markEntnum, bool markFlag, int groundEntNum,
                                       float lightingSampleScale, int lightingSampleHeight)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    return FX_SpawnEffect(system, def, time, origin, axis, FX_DOBJ_HANDLE_NONE, FX_BONE_INDEX_NONE, 255, 0, markEntnum,
                          &kIdentityBolt, markFlag, 0, groundEntNum, lightingSampleScale, lightingSampleHeight);
}

// A spawn whose creator gives its reference up at once: the effect ends by itself.
static FxUniqueHandle FX_ReleaseAtOnce(int localClientNum, FxUniqueHandle handle)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    if (FxEffect *effect = FX_EffectFromUniqueHandle(system, handle))
        FX_ReleaseCreatorRef(effect, system);
    return handle;
}

// The caller keeps the creator's reference and ends the effect through FX_ThroughWithEffectHandle.
// FX_PlayEffectWithMarkEntity is the same spawn with that reference given up.
FxUniqueHandle FX_SpawnEffectWithMarkEntity(int localClientNum, const FxEffectDef *def, int time,
                                            const float origin[3], const float axis[3][3], int markEntnum,
                                            bool markFlag, int groundEntNum)
{
    if (!Dvar_GetBool(fx_enable))
        return 0;
    return FX_SpawnUnbolted(localClientNum, def, time, origin, axis, markEntnum, markFlag, groundEntNum, 1.0f, 64);
}

FxUniqueHandle FX_PlayEffectWithMarkEntity(int localClientNum, const FxEffectDef *def, int time,
                                           const float origin[3], const float axis[3][3], int markEntnum,
                                           int groundEntNum)
{
    return FX_ReleaseAtOnce(localClientNum, FX_SpawnEffectWithMarkEntity(localClientNum, def, time, origin, axis,
                                                                         markEntnum, false, groundEntNum));
}

// Sets the mark flag but names no entity to mark and no ground entity.
FxUniqueHandle FX_PlayEffectWithMarkOption(int localClientNum, const FxEffectDef *def, int time,
                                           const float origin[3], const float axis[3][3])
{
    return FX_ReleaseAtOnce(localClientNum, FX_SpawnEffectWithMarkEntity(localClientNum, def, time, origin, axis,
                                                                         ENTITYNUM_NONE, true, -1));
}

int FX_SpawnOrientedEffect(int localClientNum, const FxEffectDef *def, int time, const float origin[3],
                           const float axis[3][3])
{
    return static_cast<int>(FX_ReleaseAtOnce(localClientNum, FX_SpawnUnbolted(localClientNum, def, time, origin, axis,
                                                                              ENTITYNUM_NONE, false, -1, 1.0f, 64)));
}

FxUniqueHandle FX_PlayEffectWithLightingSample(int localClientNum, const FxEffectDef *def, int time,
                                               const float origin[3], const float axis[3][3],
                                               float lightingSampleScale, int lightingSampleHeight)
{
    return FX_ReleaseAtOnce(localClientNum,
                            FX_SpawnUnbolted(localClientNum, def, time, origin, axis, ENTITYNUM_NONE, false, -1,
                                             lightingSampleScale, lightingSampleHeight));
}

// ---- Bolted spawns ----

bool FX_NeedsBoltUpdates(const FxEffectDef *def)
{
    if (!FX_IsSpawnableDef(def))
        return false;
    for (int i = 0; i < def->elemDefCountLooping + def->elemDefCountOneShot; ++i) {
        const FxElemDef &elem = def->elemDefs[i];
        // The run setting is a field of several bits, so it is masked out and compared whole
        // instead of being tested as a single flag.
        if (elem.elemType == FX_ELEM_TYPE_TRAIL || (elem.flags & FX_ELEM_RUN_MASK) == FX_ELEM_RUN_RELATIVE_TO_EFFECT)
            return true;
    }
    return false;
}

// Only definitions that follow their bone keep it (handles come from the client game; ones that
// cannot name a bolt spawn nothing).
static FxUniqueHandle FX_SpawnBoltedAt(int localClientNum, const FxEffectDef *def, int time, int dobjHandle,
                                       int boneIndex, const FxOrientation *world, const FxOrientation *bolt,
                                       int groundEntNum)
{
    const bool follows = FX_NeedsBoltUpdates(def);
    // The "none" model handle is refused too: joined with a real bone index, FX_BoltAndSortOrder
    // would read that index as a dynamic entity's id. The bone index must fit its mask or it would
    // be cut to another bone.
    if (follows && (dobjHandle < 0 || dobjHandle >= FX_DOBJ_HANDLE_NONE || boneIndex < 0 ||
                    boneIndex > static_cast<int>(FX_BOLT_BONE_MASK)))
        return 0;
    FxOrientation offset;
    FX_OrientationInSpaceOf(world, bolt, &offset);
    FxSystem *system = FX_GetSystem(localClientNum);
    return FX_SpawnEffect(system, def, time, world->origin, world->axis, follows ? dobjHandle : FX_DOBJ_HANDLE_NONE,
                          follows ? boneIndex : FX_BONE_INDEX_NONE, 255, 0, ENTITYNUM_NONE, &offset, false, 0,
                          groundEntNum, 1.0f, 64);
}

static void FX_MakeOrientation(const float origin[3], const float axis[3][3], FxOrientation *out)
{
    Vec3Copy(origin, out->origin);
    for (int r = 0; r < 3; ++r)
        Vec3Copy(axis[r], out->axis[r]);
}

// Common gate of the bolted spawns. The tests run left to right, so the bone is not looked up for
// a null definition or while effects are disabled. On false the callers must not read bolt.
static bool FX_BoltPlacement(int localClientNum, const FxEffectDef *def, int dobjHandle, int boneIndex,
                             FxOrientation *bolt)
{
    return def && Dvar_GetBool(fx_enable) && FX_GetBoltOrientation(localClientNum, dobjHandle, boneIndex, bolt);
}

// Origin and axis are in world space here; FX_SpawnBoltedEffectWithOffset takes them relative to
// the bone.
FxUniqueHandle FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef *def, int time, int dobjHandle, int boneIndex,
                                    const float origin[3], const float axis[3][3], int groundEntNum)
{
    FxOrientation bolt;
    if (!FX_BoltPlacement(localClientNum, def, dobjHandle, boneIndex, &bolt))
        return 0;
    FxOrientation world;
    FX_MakeOrientation(origin, axis, &world);
    return FX_SpawnBoltedAt(localClientNum, def, time, dobjHandle, boneIndex, &world, &bolt, groundEntNum);
}

FxUniqueHandle FX_SpawnBoltedEffectWithOffset(int localClientNum, const FxEffectDef *def, int time, int dobjHandle,
                                              int boneIndex, const float offsetOrigin[3], const float offsetAxis[3][3])
{
    FxOrientation bolt;
    if (!FX_BoltPlacement(localClientNum, def, dobjHandle, boneIndex, &bolt))
        return 0;
    FxOrientation offset;
    FX_MakeOrientation(offsetOrigin, offsetAxis, &offset);
    FxOrientation world;
    // Turns the bone-relative offset into a world placement. FX_SpawnBoltedAt then derives the
    // relative placement again from the two, so both kinds of caller share one path.
    FX_ComposeOrientations(&offset, &bolt, &world);
    return FX_SpawnBoltedAt(localClientNum, def, time, dobjHandle, boneIndex, &world, &bolt, -1);
}

FxUniqueHandle FX_SpawnEffectOnTag(int localClientNum, const FxEffectDef *def, int time, int dobjHandle, int boneIndex)
{
    FxOrientation bolt;
    if (!FX_BoltPlacement(localClientNum, def, dobjHandle, boneIndex, &bolt))
        return 0;
    // The bolt serves as its own world placement, so the effect sits on the bone with no offset.
    return FX_SpawnBoltedAt(localClientNum, def, time, dobjHandle, boneIndex, &bolt, &bolt, -1);
}

FxUniqueHandle FX_PlayBoltedEffect(int localClientNum, const FxEffectDef *def, int time, int dobjHandle, int boneIndex,
                                   const float origin[3], const float axis[3][3], int groundEntNum)
{
    return FX_ReleaseAtOnce(localClientNum, FX_SpawnBoltedEffect(localClientNum, def, time, dobjHandle, boneIndex,
                                                                 origin, axis, groundEntNum));
}

FxUniqueHandle FX_PlayBoltedEffectWithOffset(int localClientNum, const FxEffectDef *def, int time, int dobjHandle,
                                             int boneIndex, const float offsetOrigin[3], const float offsetAxis[3][3])
{
    return FX_ReleaseAtOnce(localClientNum, FX_SpawnBoltedEffectWithOffset(localClientNum, def, time, dobjHandle,
                                                                           boneIndex, offsetOrigin, offsetAxis));
}

FxUniqueHandle FX_PlayEffectOnTag(int localClientNum, const FxEffectDef *def, int time, int dobjHandle, int boneIndex)
{
    return FX_ReleaseAtOnce(localClientNum, FX_SpawnEffectOnTag(localClientNum, def, time, dobjHandle, boneIndex));
}

// Plays an effect at a dynamic entity's pose. If the effect has to follow, the entity's id travels
// in the bone index with no model handle, the combination FX_BoltAndSortOrder packs as a dynamic
// entity bolt.
FxUniqueHandle FX_PlayDynEntEffect(int localClientNum, const FxEffectDef *def, int time, int dynEntId)
{
    if (!def || !Dvar_GetBool(fx_enable))
        return 0;
    const DynEntityPose *pose = FX_DynEntPose(dynEntId);
    if (!pose)
        return 0;
    int boneIndex = FX_BONE_INDEX_NONE;
    if (FX_NeedsBoltUpdates(def)) {
        // The largest id accepted is 2097151, as 1 << 21 is 2097152. The limit matters only when
        // the id is stored in the bolt word; effects that do not follow skip it.
        if (dynEntId >= (1 << 21))
            return 0;
        boneIndex = dynEntId;
    }
    float axis[3][3];
    QuatToAxis(pose->quat, axis);
    FxSystem *system = FX_GetSystem(localClientNum);
    return FX_ReleaseAtOnce(localClientNum,
                            FX_SpawnEffect(system, def, time, pose->origin, axis, FX_DOBJ_HANDLE_NONE, boneIndex, 255, 0,
                                           ENTITYNUM_NONE, &kIdentityBolt, false, 0, -1, 1.0f, 64));
}

// ---- Retrigger ----

void FX_RetriggerEffect(int localClientNum, FxEffect *effect, int msecNow)
{
    if (!FX_RefCount(effect))
        return;
    FxSystem *system = FX_GetSystem(localClientNum);
    FX_LockEffect(effect);
    // This reference keeps the effect alive while its looping part is stopped below. At the end it
    // either becomes the new looping reference or is dropped.
    FX_AddRefToEffect(effect);
    auto restart = [effect, msecNow]() {
        effect->msecBegin = msecNow;
        effect->distanceTraveled = 0.0f;
        effect->occlusionQueryFade = 0.0f;
    };
    // A deferred effect has not been started, so there is nothing to spawn again: its clock is
    // moved and it goes on waiting. Its deferred reference is left in place.
    if (effect->atomicFlags.load() & FX_ATOMIC_HOLDS_DEFERRED_REF) {
        restart();
        FX_DelRefToEffect(system, effect);
        FX_UnlockEffect(effect);
        return;
    }
    // The old loop is first brought up to the last update and then stopped, which gives up its
    // reference. Without this, the flag set again further down would stand for two references and
    // be released once.
    if (effect->status.load() & FX_STATUS_HAS_PENDING_LOOP_ELEMS) {
        FX_SpawnRemainingLoopingElems(system, effect, effect->msecBegin, effect->msecLastUpdate);
        FX_StopEffect(system, effect);
    }
    // New elements go in at the head of each class list, so the old heads mark where the old
    // elements begin. Trails grow at the end, so there the last elements are kept.
    uint16_t oldHeads[FX_ELEM_CLASS_COUNT];
    for (int c = 0; c < FX_ELEM_CLASS_COUNT; ++c)
        oldHeads[c] = effect->firstElemHandle[c];
    uint16_t oldTrailEnds[FX_TRAIL_LIMIT];
    int trailCount = 0;
    FX_GetTrailLastElemHandles(effect, system, oldTrailEnds, &trailCount);
    const FxEffectDef *def = effect->def;
    // With last update 1000 and msecNow 1050, the old elements are run from 1000 to 1050 here.
    // Last update then becomes 1050, and the catch-up of new elements further down is skipped.
    if (effect->msecLastUpdate < msecNow) {
        for (int c = 0; c < FX_ELEM_CLASS_COUNT; ++c)
            FX_UpdateEffectElems(system, effect, def, effect->msecLastUpdate, msecNow, oldHeads[c], FX_HANDLE_NONE, c,
                                 false);
        for (uint16_t handle = effect->firstTrailHandle; handle != FX_HANDLE_NONE;) {
            FxTrail *trail = FX_TrailFromHandle(system, handle);
            handle = trail->nextTrailHandle;
            FX_UpdateTrail(FX_HANDLE_NONE, effect, system, def, trail, effect->msecLastUpdate, msecNow,
                           FX_HANDLE_NONE, &effect->frameNow);
        }
        // The old elements are now at msecNow: the next update must not run them over this time again.
        effect->msecLastUpdate = msecNow;
        // The update can change the lists, so the marks taken before it may no longer fit and are
        // taken again before anything new is spawned.
        for (int c = 0; c < FX_ELEM_CLASS_COUNT; ++c)
            oldHeads[c] = effect->firstElemHandle[c];
        FX_GetTrailLastElemHandles(effect, system, oldTrailEnds, &trailCount);
    }
    restart();
    FX_SpawnOneShotElems(system, effect, &effect->frameNow, msecNow);
    FX_SpawnEffectStartElems(system, effect, &effect->frameNow, &effect->frameNow, msecNow, msecNow);
    const bool looping = def->elemDefCountLooping > 0;
    // Passes the reference taken at the top over to the pending flag, so FX_ReleaseLoopingRef will
    // drop it later. That is why a looping effect skips the release at the end.
    if (looping)
        effect->status.fetch_or(FX_STATUS_HAS_PENDING_LOOP_ELEMS);
    // The effect was already past msecNow. With msecNow 1000 and last update 1050, only the new
    // elements, from the current head up to the old one, run from 1000 to 1050, so they join the
    // old ones at the same time.
    if (msecNow < effect->msecLastUpdate) {
        for (int c = 0; c < FX_ELEM_CLASS_COUNT; ++c)
            FX_UpdateEffectElems(system, effect, def, msecNow, effect->msecLastUpdate, effect->firstElemHandle[c],
                                 oldHeads[c], c, false);
        int t = 0;
        // The saved ends are matched to the trails by position, so this walk must go through the
        // list in the same order as when they were collected.
        for (uint16_t handle = effect->firstTrailHandle; handle != FX_HANDLE_NONE && t < trailCount; ++t) {
            FxTrail *trail = FX_TrailFromHandle(system, handle);
            handle = trail->nextTrailHandle;
            const uint16_t oldEnd = oldTrailEnds[t];
            const uint16_t start =
                oldEnd == FX_HANDLE_NONE ? FX_HANDLE_NONE : FX_TrailElemFromHandle(system, oldEnd)->nextTrailElemHandle;
            // A trail that was empty is updated whole, since FX_HANDLE_NONE as start means from
            // its beginning. A trail that had elements but gained none is skipped: its start would
            // also be FX_HANDLE_NONE and would run the old elements twice.
            if (oldEnd == FX_HANDLE_NONE || start != FX_HANDLE_NONE)
                FX_UpdateTrail(start, effect, system, def, trail, msecNow, effect->msecLastUpdate, FX_HANDLE_NONE,
                               &effect->frameNow);
        }
    }
    FX_SortNewElemsInEffect(system, effect);
    if (!looping)
        FX_DelRefToEffect(system, effect);
    FX_UnlockEffect(effect);
}

// A handle that no longer resolves to an effect is ignored, so callers may keep handles of effects
// that have ended.
void FX_RetriggerEffectHandle(int localClientNum, FxUniqueHandle handle, int msecNow)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    if (!system->isInitialized)
        return;
    if (FxEffect *effect = FX_EffectFromUniqueHandle(system, handle))
        FX_RetriggerEffect(localClientNum, effect, msecNow);
}

// ---- Ending ----

static void FX_LogEffect(const FxEffect *effect, const char *what)
{
    if (Dvar_GetBool(fx_logging))
        Com_Printf(CON_CHANNEL_FX, "fx: 0x%p 0x%08x %s %s\n", static_cast<const void *>(effect), effect->uniqueHandle,
                   what, effect->def ? effect->def->name : "");
}

// Runs fn on every effect of [firstActive, end) other than self whose owner is self's handle.
template <typename Fn>
static void FX_ForOwnedEffects(FxSystem *system, const FxEffect *self, Fn fn)
{
    FxSystemShared *shared = system->shared;
    const int32_t end = shared->firstNewEffect.load();
    int32_t index = shared->firstActiveEffect.load();
    for (int steps = 0; index != end && steps < FX_EFFECT_LIMIT; ++index, ++steps) {
        FxEffect *other = FX_EffectFromHandle(system, shared->allEffectHandles[index & (FX_EFFECT_LIMIT - 1)]);
        if (other != self && other->owner == self->uniqueHandle)
            fn(other);
    }
}

// Ends the looping and, through recursion, that of owned effects. Elements already alive are not
// removed: they play out, and the effect lives on the references that remain.
void FX_StopEffect(FxSystem *system, FxEffect *effect)
{
    if (!FX_RefCount(effect)) {
        ASSERT(!(effect->status.load() & FX_STATUS_HAS_PENDING_LOOP_ELEMS));
        return;
    }
    FX_LogEffect(effect, "FX_StopEffect");
    // Held because the looping reference released next may be the last one, while the effect is
    // still needed for the search for its children.
    FX_AddRefToEffect(effect);
    FX_ReleaseLoopingRef(effect, system);
    // The owned count saves walking the ring for effects without children. Each child is locked
    // for its own stop.
    if (effect->status.load() & FX_STATUS_OWNED_EFFECTS_MASK) {
        FX_BeginIteratingOverEffects(system);
        FX_ForOwnedEffects(system, effect, [system](FxEffect *owned) {
            FX_LockEffect(owned);
            FX_StopEffect(system, owned);
            FX_UnlockEffect(owned);
        });
        FX_EndIteratingOverEffects(system);
    }
    FX_DelRefToEffect(system, effect);
    // An effect stopped before it was started still holds its deferral reference. Clearing the
    // flag and reading its old value in one step makes sure it is dropped once.
    if (effect->atomicFlags.fetch_and(~FX_ATOMIC_HOLDS_DEFERRED_REF) & FX_ATOMIC_HOLDS_DEFERRED_REF)
        FX_DelRefToEffect(system, effect);
}

// Empties the trails but leaves the trails themselves linked to the effect. The inner loop relies
// on FX_FreeTrailElem moving the trail's first handle on.
static void FX_FreeEffectTrailElems(FxSystem *system, FxEffect *effect)
{
    for (uint16_t trailHandle = effect->firstTrailHandle; trailHandle != FX_HANDLE_NONE;) {
        FxTrail *trail = FX_TrailFromHandle(system, trailHandle);
        trailHandle = trail->nextTrailHandle;
        while (trail->firstElemHandle != FX_HANDLE_NONE)
            FX_FreeTrailElem(system, trail->firstElemHandle, effect, trail);
    }
}

// Stops the effect and removes its live elements at once. The effect must still have a reference
// on entry. The creator's reference is not touched, so the slot stays in use until its holder
// releases it.
void FX_KillEffectElems(FxSystem *system, FxEffect *effect)
{
    ASSERT(FX_RefCount(effect));
    FX_AddRefToEffect(effect);
    // Stopped first, so that no looping elements are still due once the lists are emptied.
    FX_StopEffect(system, effect);
    for (int elemClass = 0; elemClass < FX_ELEM_CLASS_COUNT; ++elemClass) {
        // Frees from the head until the list is empty. The assertion catches a free that does not
        // move the head, which would otherwise loop for ever.
        while (effect->firstElemHandle[elemClass] != FX_HANDLE_NONE) {
            const uint16_t head = effect->firstElemHandle[elemClass];
            FX_FreeElem(system, head, effect, effect->def, elemClass);
            ASSERT(effect->firstElemHandle[elemClass] != head);
        }
    }
    FX_FreeEffectTrailElems(system, effect);
    FxSystemShared *shared = system->shared;
    // The spot light is recorded in shared state and not in the effect's lists, so it is freed
    // apart, and only when this effect is the one that holds it.
    if (shared->activeSpotLightElemCount.load() &&
        shared->activeSpotLightEffectHandle == static_cast<int16_t>(FX_EffectToHandle(system, effect)))
        FX_FreeSpotLightElem(system, static_cast<uint16_t>(shared->activeSpotLightElemHandle), effect);
    FX_DelRefToEffect(system, effect);
}

// Kills the effect and the effects it owns. The caller must hold the effect's lock. Its creator's
// reference is left to FX_ThroughWithEffect or whoever else holds it.
void FX_KillEffect(FxSystem *system, FxEffect *effect)
{
    ASSERT(effect->status.load() & FX_STATUS_LOCK_MASK);
    if (!FX_RefCount(effect))
        return;
    FX_LogEffect(effect, "FX_KillEffect");
    FX_AddRefToEffect(effect);
    FX_KillEffectElems(system, effect);
    // Children that had nothing but their looping reference are gone after the stop inside
    // FX_KillEffectElems. This pass removes the elements of those still alive. It goes one level
    // deep, as children are not expected to own effects themselves.
    if (effect->status.load() & FX_STATUS_OWNED_EFFECTS_MASK) {
        FX_BeginIteratingOverEffects(system);
        FX_ForOwnedEffects(system, effect, [system](FxEffect *owned) {
            FX_LockEffect(owned);
            ASSERT(!(owned->status.load() & FX_STATUS_OWNED_EFFECTS_MASK));
            if (FX_RefCount(owned))
                FX_KillEffectElems(system, owned);
            // Children spawned through FX_RunSpawnRequest had their creator's reference released
            // at once, so without looping and elements no reference should remain.
            ASSERT(!FX_RefCount(owned));
            FX_UnlockEffect(owned);
        });
        // A dying child lowers this count, so a value left over means a child the walk did not
        // reach. The effects that name this one as owner are printed before the assertion.
        if (effect->status.load() & FX_STATUS_OWNED_EFFECTS_MASK) {
            FX_PrintMatchingEffects(system->localClientNum, offsetof(FxEffect, owner), effect->uniqueHandle);
            ASSERT_MSG(false, "couldn't find all owned fx");
        }
        FX_EndIteratingOverEffects(system);
    }
    FX_DelRefToEffect(system, effect);
}

// The creator's way to end an effect, either by killing it with its elements or by letting them
// play out. Both ways end in releasing the creator's reference, so the caller must not use the
// effect afterwards.
void FX_ThroughWithEffect(FxSystem *system, FxEffect *effect, bool killAll)
{
    if (!FX_RefCount(effect))
        return;
    FX_LogEffect(effect, "FX_ThroughWithEffect");
    FX_LockEffect(effect);
    if (killAll) {
        FX_KillEffect(system, effect);
    } else {
        // Recorded before the stop, because FX_StopEffect clears the pending flag that this test
        // reads.
        if (effect->status.load() & FX_STATUS_HAS_PENDING_LOOP_ELEMS)
            effect->atomicFlags.fetch_or(FX_ATOMIC_STOPPED_WHILE_LOOPING);
        FX_StopEffect(system, effect);
    }
    // Unlocked first: once the creator's reference goes the effect may be collected at once by
    // another thread's garbage collection, and nothing of it may be touched any more.
    FX_UnlockEffect(effect);
    FX_ReleaseCreatorRef(effect, system);
}

void FX_ThroughWithEffectHandle(int localClientNum, FxUniqueHandle handle, bool killAll)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    if (!system->isInitialized)
        return;
    if (FxEffect *effect = FX_EffectFromUniqueHandle(system, handle))
        FX_ThroughWithEffect(system, effect, killAll);
}

// Locks, kills and unlocks every effect of [firstActive, end) with references that match.
template <typename Match>
static void FX_KillMatchingEffects(FxSystem *system, int32_t end, Match match)
{
    FxSystemShared *shared = system->shared;
    FX_BeginIteratingOverEffects(system);
    for (int32_t index = shared->firstActiveEffect.load(); index != end; ++index) {
        FxEffect *effect = FX_EffectFromHandle(system, shared->allEffectHandles[index & (FX_EFFECT_LIMIT - 1)]);
        if (!FX_RefCount(effect) || !match(effect))
            continue;
        FX_LockEffect(effect);
        FX_KillEffect(system, effect);
        FX_UnlockEffect(effect);
    }
    FX_EndIteratingOverEffects(system);
}

void FX_KillEffectDef(int localClientNum, const FxEffectDef *def)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    if (!system->isInitialized || !system->shared)
        return;
    // Effects still being spawned are included.
    FX_KillMatchingEffects(system, system->shared->firstFreeEffect.load(),
                           [def](const FxEffect *effect) { return effect->def == def; });
}

void FX_KillAllEffects(int localClientNum)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    if (!system->isInitialized)
        return;
    const bool logging = Dvar_GetBool(fx_logging);
    if (logging)
        Com_Printf(CON_CHANNEL_FX, "fx: FX_KillAllEffects start\n");
    // Ends at firstNewEffect, so effects that are reserved but not yet committed are left out,
    // unlike in FX_KillEffectDef.
    FX_KillMatchingEffects(system, system->shared->firstNewEffect.load(), [](const FxEffect *) { return true; });
    if (logging)
        Com_Printf(CON_CHANNEL_FX, "fx: FX_KillAllEffects done\n");
}

// ---- Queries ----

void FX_HideEffectInExtracam(int localClientNum, FxUniqueHandle handle, bool hide)
{
    if (!handle) {
        Com_Printf(CON_CHANNEL_FX, "FX_HideEffectInExtracam() received NULL hEffect, returning\n");
        return;
    }
    FxEffect *effect = FX_GetClientEffectByUniqueHandle(localClientNum, handle);
    if (!effect)
        return;
    if (hide)
        effect->effectFlags |= FX_EFFECT_HIDDEN_IN_EXTRACAM;
    else
        effect->effectFlags &= ~FX_EFFECT_HIDDEN_IN_EXTRACAM;
}

// The age at the last update, not at the present moment: begun at 1000 and last updated at 1500
// gives 500. A retrigger moves the begin time, so the age counts from there. The handle must name
// an existing effect.
int FX_GetEffectElapsedTime(int localClientNum, FxUniqueHandle handle)
{
    const FxEffect *effect = FX_GetClientEffectByUniqueHandle(localClientNum, handle);
    ASSERT(effect);
    return effect->msecLastUpdate - effect->msecBegin;
}

bool FX_IsEffectGone(int localClientNum, FxUniqueHandle handle)
{
    return !FX_GetClientEffectByUniqueHandle(localClientNum, handle);
}

void FX_AssertAllocatedEffect(int localClientNum, FxUniqueHandle handle, const char *context)
{
    const FxEffect *effect = FX_GetClientEffectByUniqueHandle(localClientNum, handle);
    ASSERT(effect);
    if (!FX_RefCount(effect))
        Com_Error(ERR_DROP, "\x15" "FX_AssertAllocatedEffect: %s %s.\n", effect->def ? effect->def->name : "", context);
}

// Debug listing of the committed effects whose 32-bit member at a byte offset equals value;
// returns how many were found. Dead effects not yet collected are listed too. Searching by owner
// also finds an effect that is its own owner.
int FX_PrintMatchingEffects(int localClientNum, int memberOffset, uint32_t value)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    FxSystemShared *shared = system->shared;
    Com_Printf(CON_CHANNEL_FX, "\n\nFX_PrintMatchingEffects( %d, 0x%08x, 0x%08x ) start\n", localClientNum,
               memberOffset, value);
    int matches = 0;
    const int32_t end = shared->firstNewEffect.load();
    for (int32_t index = shared->firstActiveEffect.load(); index != end; ++index) {
        const FxEffect *effect = FX_EffectFromHandle(system, shared->allEffectHandles[index & (FX_EFFECT_LIMIT - 1)]);
        uint32_t member;
        // Copied byte by byte because the member's type is not known here. The offset must leave
        // four bytes inside the effect.
        memcpy(&member, reinterpret_cast<const uint8_t *>(effect) + memberOffset, sizeof(member));
        if (member != value)
            continue;
        ++matches;
        Com_Printf(CON_CHANNEL_FX, "effect 0x%p '%s' status 0x%08x owner 0x%08x uniqueHandle 0x%08x\n",
                   static_cast<const void *>(effect), effect->def ? effect->def->name : "", effect->status.load(),
                   effect->owner, effect->uniqueHandle);
    }
    Com_Printf(CON_CHANNEL_FX, "\nFX_PrintMatchingEffects( %d, 0x%08x, 0x%08x ) end\n", localClientNum, memberOffset,
               value);
    return matches;
}

// ---- Spawn requests ----

FxUniqueHandle FX_QueueSpawnRequest(FxSystem *system, const FxSpawnRequest *request)
{
    if (Com_QueuedWorkerCmdsOfType(&fx_spawnWorkerCmd) >= FX_SPAWN_WORKER_LIMIT) {
        R_WarnOncePerFrame(R_WARN_MAX_FX_SPAWN_WORKERS, FX_SPAWN_WORKER_LIMIT);
        return 0;
    }
    FxSpawnRequest queued = *request;
    queued.uniqueHandle = FX_AllocUniqueHandle(system);
    if (!queued.uniqueHandle)
        return 0;
    if (queued.owner) {
        FxEffect *owner = FX_EffectFromUniqueHandle(system, queued.owner);
        ASSERT(owner);
        // Keeps the owner alive until the request runs; FX_RunSpawnRequest drops this reference.
        // It is taken after the handle, so the early returns above have no reference to give back.
        FX_AddRefToEffect(owner);
    }
    Com_AddWorkerCmd(&fx_spawnWorkerCmd, &queued, nullptr);
    return queued.uniqueHandle;
}

// Carries out a queued request with the handle reserved for it. The owner stays locked during the
// spawn, and the whole runs as an iteration over the effects.
void FX_RunSpawnRequest(const FxSpawnRequest *request)
{
    ASSERT(request->localClientNum == 0);
    FxSystem *system = FX_GetSystem(request->localClientNum);
    FX_BeginIteratingOverEffects(system);
    FxEffect *owner = nullptr;
    if (request->owner) {
        owner = FX_EffectFromUniqueHandle(system, request->owner);
        ASSERT(owner);
        FX_LockEffect(owner);
        ASSERT_MSG(FX_RefCount(owner), "remoteOwner");
    }
    float axis[3][3];
    QuatToAxis(request->quat, axis);
    const FxUniqueHandle spawned =
        FX_SpawnEffect(system, request->def, request->msecBegin, request->origin, axis, request->dobjHandle,
                       request->boneIndex, request->sortOrder, request->owner, request->markEntnum, &kIdentityBolt,
                       false, request->uniqueHandle, request->groundEntNum, 1.0f, 64);
    if (spawned) {
        // Children live on their own references.
        FX_ReleaseCreatorRef(FX_EffectFromUniqueHandle(system, spawned), system);
    } else {
        // FX_SpawnEffect does not free a handle that was passed in, so the one reserved when the
        // request was queued is given back here.
        FX_FreeUniqueHandle(system, request->uniqueHandle);
    }
    if (owner) {
        // Drops the reference taken when the request was queued. By now a spawned child holds its
        // owner through a reference of its own. The lock goes last, as the release still works on
        // the owner.
        FX_DelRefToEffect(system, owner);
        FX_UnlockEffect(owner);
    }
    FX_EndIteratingOverEffects(system);
}

static void FX_SpawnWorkerBody(void *data)
{
    const PixNamedEventScope event("fx_spawn");
    if (FX_GetSystem(0)->isInitialized)
        FX_RunSpawnRequest(static_cast<const FxSpawnRequest *>(data));
}

namespace {
// The size the renderer's command table gives "fx_spawn" while no effect system runs.
struct FxIdleSpawnWorker {
    bool bound;
    int32_t dataSize;
};
FxIdleSpawnWorker s_idleSpawnWorker;
} // namespace

// The body runs inside the renderer's worker command, behind its blocked-spawn test.
void FX_BindSpawnWorker()
{
    // A second bind would save the size already set for FxSpawnRequest as the idle one, and the
    // original would be lost.
    if (s_idleSpawnWorker.bound)
        return;
    s_idleSpawnWorker = {true, fx_spawnWorkerCmd.DataSize};
    R_BindWorkerCmdBody(&fx_spawnWorkerCmd, FX_SpawnWorkerBody);
    // While bound, one command carries one FxSpawnRequest. The old size must already be saved when
    // this line replaces it.
    fx_spawnWorkerCmd.DataSize = sizeof(FxSpawnRequest);
}

void FX_UnbindSpawnWorker()
{
    if (!s_idleSpawnWorker.bound)
        return;
    R_BindWorkerCmdBody(&fx_spawnWorkerCmd, nullptr);
    fx_spawnWorkerCmd.DataSize = s_idleSpawnWorker.dataSize;
    s_idleSpawnWorker.bound = false;
}

// Returns once the spawn group is idle, finishing queued spawn commands on the calling thread
// while it waits. Only client 0 is expected, as in FX_RunSpawnRequest.
void FX_WaitForFxSpawnWorkers(int localClientNum)
{
    ASSERT(localClientNum == 0);
    const PixNamedEventScope event("FX_WaitForFxSpawnWorkers");
    const PixNamedEventScope wait("wait & assist fx_spawn");
    // A running spawn can queue more (runners): done only once the whole group is idle.
    while (jqPoll(&fx_spawnModule.Group))
        Com_FinishWorkerCmdsOfType(&fx_spawnWorkerCmd);
}
