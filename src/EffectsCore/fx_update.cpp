/*
 * Advances the effects of a local client to the current time and keeps their frames, culling and
 * restarts in step. A frame sets the time and iteration, then the camera; worker commands walk the
 * ring of effects, each taking the effects of its batch, and FX_EndUpdate keeps the camera for the
 * culling of the next frame. For one effect, the bolt gives the new frame, the bounding box
 * decides between the full and the culled path, and the full path spawns what came due since the
 * last update before it moves elements and trails. framePrev, frameNow, msecLastUpdate and
 * distanceTraveled describe that window together.
 */
#include "EffectsCore/fx_update.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "DynEntity/dynent.h"
#include "EffectsCore/fx_draw_elem.h"
#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_placement.h"
#include "EffectsCore/fx_profile.h"
#include "EffectsCore/fx_random.h"
#include "EffectsCore/fx_beam.h"
#include "EffectsCore/fx_sprite.h"
#include "EffectsCore/fx_update_elem.h"
#include "bgame/bg_entity_state.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_weapons.h"
#include "client/cl_challenges.h"
#include "gfx_d3d/r_workercmds.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "win32/win_threads.h"
#include "xanim/dobj.h"

namespace {

// Set at the start of every batch, per worker: the effective flags of a definition are
// (flags & ~cullClearMask) | cullForceMask.
thread_local uint16_t t_cullClearMask;
// Kept per thread, so a batch has to set both masks before it sorts or culls effects;
// FX_UpdateBatch does this first.
thread_local uint16_t t_cullForceMask;

uint16_t FX_EffectiveDefFlags(const FxEffectDef *def)
{
    return static_cast<uint16_t>((def->flags & ~t_cullClearMask) | t_cullForceMask);
}

// The count is the low 14 bits of status. Flags, the owned count and the lock share the word, so a
// dead effect may still have a non-zero status.
uint32_t FX_RefCount(const FxEffect *effect)
{
    return effect->status.load() & FX_STATUS_REF_COUNT_MASK;
}

uint32_t FX_BoltType(const FxEffect *effect)
{
    return (effect->boltAndSortOrder >> FX_BOLT_TYPE_SHIFT) & 3;
}

// Definitions name each other (a runner may run its own effect): stabilize times look this deep.
constexpr int FX_STABILIZE_DEPTH_LIMIT = 8;

} // namespace

// Fills a request that is attached to nothing: the handles get their none values, and groundEntNum
// is -1 because 0 counts as an entity number. Callers set placement and attachments afterwards,
// since anything set before the call is wiped.
FxSpawnRequest *FX_InitSpawnParams(FxSpawnRequest *params, int localClientNum, const FxEffectDef *def, int msecBegin)
{
    *params = {};
    params->def = def;
    params->msecBegin = msecBegin;
    params->dobjHandle = FX_DOBJ_HANDLE_NONE;
    params->boneIndex = FX_BONE_INDEX_NONE;
    params->markEntnum = ENTITYNUM_NONE;
    params->groundEntNum = -1;
    params->sortOrder = 255;
    params->localClientNum = static_cast<uint8_t>(localClientNum);
    return params;
}

// ---- Spawning over a window ----

// The frame a fraction of the way from begin to end: origins lerped, quaternions lerped and normalized.
static void FX_LerpFrame(const FxSpatialFrame *begin, const FxSpatialFrame *end, float fraction, FxSpatialFrame *out)
{
    for (int k = 0; k < 3; ++k)
        out->origin[k] = begin->origin[k] + (end->origin[k] - begin->origin[k]) * fraction;
    for (int k = 0; k < 4; ++k)
        out->quat[k] = begin->quat[k] + (end->quat[k] - begin->quat[k]) * fraction;
    // Opposite quaternions cancel out halfway, and a zero quaternion cannot be normalized; it is
    // left as it is.
    if (Vec4Length(out->quat) != 0.0f)
        Vec4Normalize(out->quat);
}

static bool FX_TrailSpawns(const FxEffectDef *def, const FxTrail *trail)
{
    // Trails grow from the looping definitions at the front of elemDefs; a trail of any later
    // definition gets no elements from the callers of this test.
    if (trail->defIndex >= def->elemDefCountLooping)
        return false;
    const FxElemDef &elemDef = def->elemDefs[trail->defIndex];
    return !((elemDef.flags & FX_ELEM_IS_MATURE_CONTENT) && FX_MatureContentHidden());
}

// Spawns what exists from the first moment: sequence 0 of each looping element, and for trails an
// element at either end of the window with the split distances between them. FX_SpawnLoopingRun
// counts from sequence 1 for this reason, so without this call a loop would lack its first
// element.
void FX_SpawnEffectStartElems(FxSystem *system, FxEffect *effect, const FxSpatialFrame *frameBegin,
                              const FxSpatialFrame *frameEnd, int msecWhenPlayed, int msecUpdateEnd)
{
    const FxEffectDef *def = effect->def;
    for (int i = 0; i < def->elemDefCountLooping; ++i) {
        const FxElemDef *elemDef = &def->elemDefs[i];
        if (elemDef->elemType != FX_ELEM_TYPE_TRAIL)
            FX_SpawnElem(system, effect, def, elemDef, i, frameBegin, msecWhenPlayed, 0.0f, 0);
    }
    for (uint16_t handle = effect->firstTrailHandle; handle != FX_HANDLE_NONE;) {
        FxTrail *trail = FX_TrailFromHandle(system, handle);
        handle = trail->nextTrailHandle;
        if (!FX_TrailSpawns(def, trail))
            continue;
        const FxElemDef *elemDef = &def->elemDefs[trail->defIndex];
        FX_SpawnTrailElemIfVisible(system, effect, def, trail, elemDef, frameBegin, msecWhenPlayed, 0.0f);
        if (msecWhenPlayed < msecUpdateEnd)
            FX_SpawnTrailElemsByDistance(system, effect, trail, frameBegin, frameEnd, msecWhenPlayed, msecUpdateEnd,
                                         0.0f, effect->distanceTraveled);
        FX_SpawnTrailElemIfVisible(system, effect, def, trail, elemDef, frameEnd, msecUpdateEnd,
                                   effect->distanceTraveled);
    }
}

// Spawn counts come from effect files; more than the element pool holds is never made.
static int FX_OneShotCount(const FxEffect *effect, const FxElemDef *elemDef)
{
    const FxIntRange &range = elemDef->spawn.countRange;
    // A range without amplitude needs no random draw; otherwise the draw is keyed by the effect's
    // own seed. A negative count becomes 0 in the clamp.
    const int count = range.amplitude ? FX_RandomIntInRange(effect->randomSeed, FXRAND_SPAWN_COUNT, &range) : range.base;
    return std::clamp(count, 0, static_cast<int>(FX_ELEM_LIMIT));
}

void FX_SpawnOneShotElems(FxSystem *system, FxEffect *effect, const FxSpatialFrame *frame, int msecWhenPlayed)
{
    const FxEffectDef *def = effect->def;
    const int end = def->elemDefCountLooping + def->elemDefCountOneShot;
    // One-shot definitions follow the looping ones in elemDefs, so with 3 looping and 2 one-shot
    // the loop takes 3 and 4. The elements of one definition share the start time and differ by
    // sequence.
    for (int i = def->elemDefCountLooping; i < end; ++i) {
        const FxElemDef *elemDef = &def->elemDefs[i];
        if (elemDef->elemType == FX_ELEM_TYPE_TRAIL)
            continue;
        const int count = FX_OneShotCount(effect, elemDef);
        for (int sequence = 0; sequence < count; ++sequence)
            FX_SpawnElem(system, effect, def, elemDef, i, frame, msecWhenPlayed, 0.0f, sequence);
    }
}

// Begins an effect at msecBegin, which may lie in the past. Both frames are frameNow, so
// everything is placed where the effect is now. The window ends no earlier than it starts, even
// for an effect that begins after msecNow. Sorting comes last because it handles the elements just
// spawned.
void FX_StartEffect(FxSystem *system, FxEffect *effect)
{
    FX_SpawnEffectStartElems(system, effect, &effect->frameNow, &effect->frameNow, effect->msecBegin,
                             std::max(system->msecNow, effect->msecBegin));
    FX_SpawnOneShotElems(system, effect, &effect->frameNow, effect->msecBegin);
    FX_SortNewElemsInEffect(system, effect);
}

// The spawn interval with the wind; intervals come from effect files and are at least 1 ms here.
static int FX_LoopingInterval(const FxElemDef *elemDef)
{
    int interval = elemDef->spawn.looping.intervalMsec;
    if (elemDef->maxWindStrength) {
        // Blends the two intervals by wind: 100 ms when calm and 20 ms at full wind give 80 ms at
        // w = 0.25.
        const float w = FX_WindFraction(elemDef);
        interval = static_cast<int>((1.0f - w) * static_cast<float>(interval) +
                                    static_cast<float>(elemDef->spawnIntervalAtMaxWind) * w);
    }
    // FX_SpawnLoopingRun divides by this value and steps by it, so 0 would fault there and a
    // negative one would walk backwards.
    return std::max(interval, 1);
}

// Spawns sequences from the one after msecFrom while below count and not after msecTo.
static void FX_SpawnLoopingRun(FxSystem *system, FxEffect *effect, const FxElemDef *elemDef, int defIndex,
                               const FxSpatialFrame *frameBegin, const FxSpatialFrame *frameEnd, int msecWhenPlayed,
                               int msecFrom, int msecTo)
{
    const int interval = FX_LoopingInterval(elemDef);
    const int count = elemDef->spawn.looping.count;
    // The window excludes its start and includes its end, so with a steady interval adjoining
    // windows do not repeat a spawn. For an effect played at 1000, interval 50 and a window from
    // 1120 to 1230, first is 120 / 50 + 1 = 3, so sequences 3 and 4 spawn at 1150 and 1200. The
    // lower bound of 1 leaves sequence 0 to FX_SpawnEffectStartElems.
    const int64_t first = std::max<int64_t>((static_cast<int64_t>(msecFrom) - msecWhenPlayed) / interval + 1, 1);
    const double span = static_cast<double>(msecTo) - msecFrom;
    int spawned = 0;
    // Time is 64-bit because msecTo may be INT_MAX, and the step past it would overflow an int.
    // The spawn cap bounds a long window with a tiny interval to one pool's worth of elements.
    for (int64_t i = first, t = msecWhenPlayed + first * interval; i < count && t <= msecTo && spawned < FX_ELEM_LIMIT;
         ++i, t += interval, ++spawned) {
        FxSpatialFrame frame;
        // Places the element where the effect was at the element's own time: 1150 in a window from
        // 1120 to 1230 gives 30 / 110, about 0.27. An empty window gives 0 and avoids the
        // division.
        const float fraction = span > 0.0 ? static_cast<float>((static_cast<double>(t) - msecFrom) / span) : 0.0f;
        FX_LerpFrame(frameBegin, frameEnd, fraction, &frame);
        FX_SpawnElem(system, effect, effect->def, elemDef, defIndex, &frame, static_cast<int>(t), 0.0f,
                     static_cast<int>(i));
    }
}

void FX_SpawnLoopingElems(FxSystem *system, FxEffect *effect, const FxElemDef *elemDef, int defIndex,
                          const FxSpatialFrame *frameBegin, const FxSpatialFrame *frameEnd, int msecWhenPlayed,
                          int msecUpdateBegin, int msecUpdateEnd)
{
    const int window = msecUpdateEnd - msecUpdateBegin;
    int from = msecUpdateBegin;
    if (msecUpdateEnd != INT_MAX && window > 128) {
        // Spawns whose elements would already be dead are skipped.
        const int stable = FX_LimitStabilizeTimeForElemDef(elemDef, false, window);
        // With a window of 1000 ms and elements gone after 300, the run starts 301 ms before the
        // end. The extra 1 is needed because the run excludes its start, so a spawn exactly 300 ms
        // old still happens. When the limit itself comes back, stable equals window and nothing is
        // skipped.
        if (stable + 1 < window)
            from = msecUpdateEnd - stable - 1;
    }
    // The frames span the whole window, whatever part of it spawns.
    FxSpatialFrame begin = *frameBegin;
    // The start frame moves along with the start time: when the last 301 of 1000 ms are run, it is
    // lerped to 0.699. Otherwise the elements of the shortened run would be spread over the whole
    // path and not over its last part.
    if (from != msecUpdateBegin && window > 0)
        FX_LerpFrame(frameBegin, frameEnd, static_cast<float>(from - msecUpdateBegin) / static_cast<float>(window),
                     &begin);
    FX_SpawnLoopingRun(system, effect, elemDef, defIndex, &begin, frameEnd, msecWhenPlayed, from, msecUpdateEnd);
}

void FX_SpawnRemainingLoopingElems(FxSystem *system, FxEffect *effect, int msecWhenPlayed, int msecFrom)
{
    const FxEffectDef *def = effect->def;
    for (int i = 0; i < def->elemDefCountLooping; ++i) {
        const FxElemDef *elemDef = &def->elemDefs[i];
        // An endless loop has no remainder to finish and would just run into the spawn cap, and
        // trails spawn by distance, not by count.
        if (elemDef->elemType == FX_ELEM_TYPE_TRAIL || elemDef->spawn.looping.count == INT_MAX)
            continue;
        FX_SpawnLoopingRun(system, effect, elemDef, i, &effect->framePrev, &effect->frameNow, msecWhenPlayed, msecFrom,
                           INT_MAX);
    }
}

void FX_SpawnTrailElemsByDistance(FxSystem *system, FxEffect *effect, FxTrail *trail,
                                  const FxSpatialFrame *frameBegin, const FxSpatialFrame *frameEnd,
                                  int msecUpdateBegin, int msecUpdateEnd, float distBegin, float distEnd)
{
    const FxEffectDef *def = effect->def;
    const FxElemDef *elemDef = &def->elemDefs[trail->defIndex];
    const FxTrailDef *trailDef = elemDef->extended.trailDef;
    // Split distances come from effect files.
    if (!trailDef || trailDef->splitDist <= 0)
        return;
    const float split = static_cast<float>(trailDef->splitDist);
    const float a = distBegin / split;
    const float span = (distEnd - distBegin) / split;
    // Distances that are not finite would spread NaN into the frames and into the conversion to
    // int below.
    if (!std::isfinite(a) || !std::isfinite(span))
        return;
    // Position counts split lengths from distBegin to the next multiple of splitDist. A split of
    // 10 over distances 25 to 47 gives a = 2.5, span = 2.2 and a first position of 0.5, so
    // elements land at distances 30 and 40. Without movement span is 0, the loop does not run and
    // nothing is divided by it.
    float position = 1.0f - (a - std::floor(a));
    for (int spawned = 0; position < span && spawned < FX_TRAIL_ELEM_LIMIT; position += 1.0f, ++spawned) {
        const float u = position / span;
        FxSpatialFrame frame;
        FX_LerpFrame(frameBegin, frameEnd, u, &frame);
        // The time is lerped by the same u as the place, which takes the effect to have moved at
        // an even speed through the window.
        const int msecBegin =
            msecUpdateBegin + static_cast<int>(std::trunc(static_cast<float>(msecUpdateEnd - msecUpdateBegin) * u));
        FX_SpawnTrailElemIfVisible(system, effect, def, trail, elemDef, &frame, msecBegin,
                                   distBegin + (distEnd - distBegin) * u);
    }
}

// ---- Stabilize times ----

static int FX_LimitStabilizeEffectDef(const FxEffectDef *def, int limit, int depth);

// Bounds how long the elements of this definition and the effects they start can last. A result
// equal to limit means at least that long, or not known. Trails and nesting at the depth limit
// count as not known, which makes FX_SpawnLoopingElems skip nothing. The sums are 64-bit because
// their terms come from effect files and may exceed an int together.
static int FX_LimitStabilizeElemDef(const FxElemDef *elemDef, bool includeLooping, int limit, int depth)
{
    if (elemDef->elemType == FX_ELEM_TYPE_TRAIL || depth >= FX_STABILIZE_DEPTH_LIMIT)
        return limit;
    // Takes each range at base plus amplitude: a delay of 100 + 50 and a life of 200 + 50 make
    // 400. Five loops at 100 ms then add (5 - 1) x 100, since the last one starts after four
    // intervals.
    int64_t life = static_cast<int64_t>(elemDef->spawnDelayMsec.base) + elemDef->spawnDelayMsec.amplitude +
                   elemDef->lifeSpanMsec.base + elemDef->lifeSpanMsec.amplitude;
    if (includeLooping && elemDef->spawn.looping.count > 0) {
        if (elemDef->spawn.looping.count == INT_MAX)
            return limit;
        life += static_cast<int64_t>(elemDef->spawn.looping.count - 1) * elemDef->spawn.looping.intervalMsec;
    }
    if (life >= limit)
        return limit;
    int64_t result = life;
    // A runner's visuals are effects of their own, so the longest of them counts as well.
    if (elemDef->elemType == FX_ELEM_TYPE_RUNNER) {
        for (int v = 0; v < elemDef->visualCount; ++v) {
            const FxElemVisuals *visual = FX_ElemVisualAt(elemDef, v);
            if (visual && visual->effectDef.handle)
                result = std::max<int64_t>(result, FX_LimitStabilizeEffectDef(visual->effectDef.handle, limit, depth + 1));
            if (result >= limit)
                return limit;
        }
    }
    // Effects started by the element can begin as late as its end, so their time is added to its
    // life: 400 plus a death effect of 300 makes 700. Leaving at the limit also cuts short the
    // walk through nested definitions.
    for (const FxEffectDefRef *child : {&elemDef->effectOnDeath, &elemDef->effectOnImpact, &elemDef->effectEmitted}) {
        if (child->handle)
            result = std::max<int64_t>(result, life + FX_LimitStabilizeEffectDef(child->handle, limit, depth + 1));
        if (result >= limit)
            return limit;
    }
    return static_cast<int>(std::max<int64_t>(result, 0));
}

// The longest element definition decides. A definition that cannot be spawned, or a chain of
// effects that reaches the depth limit, gives the limit, because 0 would claim that it is over at
// once.
static int FX_LimitStabilizeEffectDef(const FxEffectDef *def, int limit, int depth)
{
    if (!FX_IsSpawnableDef(def) || depth >= FX_STABILIZE_DEPTH_LIMIT)
        return limit;
    int result = 0;
    for (int i = 0; i < FX_EffectElemDefCount(def); ++i) {
        result = std::max(result, FX_LimitStabilizeElemDef(&def->elemDefs[i], true, limit, depth));
        if (result >= limit)
            return limit;
    }
    return result;
}

int FX_LimitStabilizeTimeForElemDef(const FxElemDef *elemDef, bool includeLooping, int limit)
{
    return FX_LimitStabilizeElemDef(elemDef, includeLooping, limit, 0);
}

int FX_LimitStabilizeTimeForEffectDef(const FxEffectDef *def, int limit)
{
    return FX_LimitStabilizeEffectDef(def, limit, 0);
}

// ---- Bolts ----

bool FX_IsBoltEntityValid(int localClientNum, int handle)
{
    // Handles past the entities, such as the view model's, have no entity that could vanish, so
    // they count as valid. This test also keeps them from indexing cg_entitiesArray below.
    if (handle >= FX_CLIENT_ENTITY_HANDLE_LIMIT)
        return true;
    if (handle < 0)
        return false;
    vec3_t origin;
    vec3_t angles;
    if (!CG_GetEntityOriginAndAngles(localClientNum, handle, origin, angles))
        return false;
    if (!cg_entitiesArray)
        return true;
    // Toggled and hidden: the slot's entity is gone.
    constexpr int32_t kGone = EF_TELEPORT_BIT | EF_NODRAW;
    // Both bits must be set; an entity with just one of them still counts as valid here.
    return (cg_entitiesArray[handle].nextState.lerp.eFlags & kGone) != kGone;
}

int FX_GetEntityStateBit(int localClientNum, int handle)
{
    (void)localClientNum;
    // Gives 0 where there is no entity to ask. FX_UpdateEffectBolt compares the result with the
    // bit stored in the bolt, so a bolt on the view model has to be recorded with 0 or it is
    // dropped at its first update.
    if (handle >= FX_CLIENT_ENTITY_HANDLE_LIMIT || handle < 0 || !cg_entitiesArray)
        return 0;
    return (cg_entitiesArray[handle].nextState.lerp.eFlags & EF_TELEPORT_BIT) ? 1 : 0;
}

static bool FX_OrientationIsNumber(const FxOrientation *orient)
{
    for (int k = 0; k < 3; ++k) {
        if (std::isnan(orient->origin[k]) || CM_HasNan(orient->axis[k]))
            return false;
    }
    return true;
}

bool FX_GetBoltOrientation(int localClientNum, int dobjHandle, int boneIndex, FxOrientation *orient)
{
    // The one handle past the entities is let through for the view model, and the entity check
    // below leaves it out.
    if (dobjHandle < 0 || dobjHandle > FX_CLIENT_ENTITY_HANDLE_LIMIT)
        return false;
    if (dobjHandle < FX_CLIENT_ENTITY_HANDLE_LIMIT && !FX_IsBoltEntityValid(localClientNum, dobjHandle))
        return false;
    // Without a bone the entity's own origin and angles serve as the bolt, so no model instance is
    // needed.
    if (boneIndex < 0 || boneIndex == FX_BONE_INDEX_NONE) {
        vec3_t angles;
        if (!CG_GetEntityOriginAndAngles(localClientNum, dobjHandle, orient->origin, angles))
            return false;
        AnglesToAxis(angles, orient->axis);
        return FX_OrientationIsNumber(orient);
    }
    DObj *obj = Com_GetClientDObj(dobjHandle, localClientNum);
    if (!obj || boneIndex >= DObjGetNumBones(obj))
        return false;
    // The bone's world placement from the client game's skeleton of the entity (or of the view
    // model, whose model instance has the handle past the entities').
    const ClientEntityPose *pose = nullptr;
    if (dobjHandle < FX_CLIENT_ENTITY_HANDLE_LIMIT)
        pose = &CG_GetEntity(localClientNum, dobjHandle)->pose;
    else if (const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum))
        pose = dobjHandle == CG_GetViewModelDObjHandle(localClientNum) ? &cgameGlob->viewModelPose : nullptr;
    if (!pose || !CG_DObjGetWorldBoneMatrix(pose, obj, boneIndex, orient->axis, orient->origin))
        return false;
    // A NaN is turned away here, before it can get into the effect's frame and from there into
    // whatever the effect spawns.
    return FX_OrientationIsNumber(orient);
}

// The entity's placement as a frame (origin and angles).
static bool FX_EntityFrame(int localClientNum, int entnum, FxSpatialFrame *frame)
{
    vec3_t angles;
    if (!CG_GetEntityOriginAndAngles(localClientNum, entnum, frame->origin, angles))
        return false;
    AnglesToQuat(angles, frame->quat);
    return true;
}

// The rows of axis are the axes themselves, so each world row is the local row expressed through
// the parent's rows. The result is built in a temporary, so out may be the same object as local or
// parent.
void FX_ComposeOrientations(const FxOrientation *local, const FxOrientation *parent, FxOrientation *out)
{
    FxOrientation world;
    FX_OrientationPosToWorld(parent, local->origin, world.origin);
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k)
            world.axis[r][k] = local->axis[r][0] * parent->axis[0][k] + local->axis[r][1] * parent->axis[1][k] +
                               local->axis[r][2] * parent->axis[2][k];
    }
    *out = world;
}

// Undoes FX_ComposeOrientations. The dot products multiply by the transposed parent axes, which is
// the inverse as long as those axes are perpendicular and of unit length; a scaled parent would
// give wrong axes.
void FX_OrientationInSpaceOf(const FxOrientation *world, const FxOrientation *parent, FxOrientation *local)
{
    FxOrientation result;
    FX_OrientationPosFromWorld(parent, world->origin, result.origin);
    for (int r = 0; r < 3; ++r) {
        for (int a = 0; a < 3; ++a)
            result.axis[r][a] = Vec3Dot(world->axis[r], parent->axis[a]);
    }
    *local = result;
}

void FX_ComposeFrames(const FxSpatialFrame *local, const FxSpatialFrame *parent, FxSpatialFrame *out)
{
    FxOrientation parentOrient;
    FX_FrameToOrientation(parent, &parentOrient);
    FxOrientation localOrient;
    FX_FrameToOrientation(local, &localOrient);
    FxOrientation world;
    FX_ComposeOrientations(&localOrient, &parentOrient, &world);
    FX_OrientationToFrame(&world, out);
}

// Gives the placement that FX_ComposeFrames turns back into a world frame once it is combined with
// the entity's frame, as FX_UpdateEffectBolt does with groundEntFrame. When the entity has no
// placement, the result is false and local stays untouched.
bool FX_FrameInEntitySpace(int localClientNum, int entnum, const FxSpatialFrame *world, FxSpatialFrame *local)
{
    FxSpatialFrame entity;
    if (!FX_EntityFrame(localClientNum, entnum, &entity))
        return false;
    FxOrientation entityOrient;
    FX_FrameToOrientation(&entity, &entityOrient);
    FxOrientation worldOrient;
    FX_FrameToOrientation(world, &worldOrient);
    FxOrientation result;
    FX_OrientationInSpaceOf(&worldOrient, &entityOrient, &result);
    FX_OrientationToFrame(&result, local);
    return true;
}

const DynEntityPose *FX_DynEntPose(int absId)
{
    // The id is checked twice: here against the range of all ids and, once it is split by draw
    // type, against the number of entities of that type. Both must hold before a pose is asked
    // for.
    if (absId < 0 || absId >= DYNENT_MAX_COUNT)
        return nullptr;
    int id;
    int drawType;
    DynEnt_GetIdAndDrawType(absId, &id, &drawType);
    const int collType = drawType == DYNENT_DRAW_MODEL ? DYNENT_COLL_CLIENT_MODEL : DYNENT_COLL_CLIENT_BRUSH;
    if (id < 0 || id >= DynEnt_GetEntityCount(collType))
        return nullptr;
    return DynEnt_GetClientPose(id, drawType);
}

// Effects that only emit from elements already out may keep running without their bolt.
static bool FX_EffectOutlivesBolt(const FxEffectDef *def)
{
    if (def->elemDefCountEmission > 0)
        return true;
    for (int i = 0; i < def->elemDefCountLooping + def->elemDefCountOneShot; ++i) {
        if (def->elemDefs[i].elemType == FX_ELEM_TYPE_TRAIL)
            return true;
    }
    return false;
}

// Refreshes frameNow from whatever the effect is attached to and returns true when the attachment
// is lost. The effect has then been stopped or killed, and FX_UpdateEffect still finishes the
// update, without culling, so that elements already out reach the current time.
bool FX_UpdateEffectBolt(FxSystem *system, FxEffect *effect)
{
    if (effect->groundEntNum >= 0) {
        FxSpatialFrame entity;
        if (FX_EntityFrame(system->localClientNum, effect->groundEntNum, &entity)) {
            // frameAtSpawn moves with the ground entity too, and frameNow follows it unless a bolt
            // below replaces it. An entity without a placement leaves both frames as they were.
            FX_ComposeFrames(&effect->groundEntFrame, &entity, &effect->frameAtSpawn);
            effect->frameNow = effect->frameAtSpawn;
        }
    }
    const uint32_t bolt = effect->boltAndSortOrder;
    switch (FX_BoltType(effect)) {
    case FX_BOLT_TYPE_DYNENT: {
        const DynEntityPose *pose = FX_DynEntPose(static_cast<int>((bolt >> FX_BOLT_DOBJ_SHIFT) & FX_BOLT_DYNENT_MASK));
        if (!pose) {
            FX_KillEffect(system, effect);
            return true;
        }
        Vec4Copy(pose->quat, effect->frameNow.quat);
        Vec3Copy(pose->origin, effect->frameNow.origin);
        return false;
    }
    case FX_BOLT_TYPE_DOBJ: {
        // The word packs the sort order in bits 0 to 7, the type in 8 and 9, the object handle in
        // 10 to 20, the teleport bit in 21 and the bone in 22 to 30. A dynent id takes bits 10 to
        // 30 instead, so the fields read here are meaningful for this type alone.
        const int dobjHandle = static_cast<int>((bolt >> FX_BOLT_DOBJ_SHIFT) & FX_BOLT_DOBJ_MASK);
        const int boneIndex = static_cast<int>((bolt >> FX_BOLT_BONE_SHIFT) & FX_BOLT_BONE_MASK);
        const int recordedBit = (bolt & FX_BOLT_TELEPORTED) ? 1 : 0;
        FxOrientation boltOrient;
        // A teleport bit that differs from the recorded one drops the bolt even when the bone can
        // still be found, so the effect does not follow the entity across the jump.
        if (FX_GetEntityStateBit(system->localClientNum, dobjHandle) != recordedBit ||
            !FX_GetBoltOrientation(system->localClientNum, dobjHandle, boneIndex, &boltOrient)) {
            if (FX_EffectOutlivesBolt(effect->def))
                FX_StopEffect(system, effect);
            else
                FX_KillEffect(system, effect);
            // Clearing the type makes later updates pass over the bolt and leaves frameNow where
            // it was; the sort order is kept. The flag set after it keeps FX_ShouldRestart from
            // starting the effect again after a rewind, when there is nothing left to attach it
            // to.
            effect->boltAndSortOrder = (bolt & FX_BOLT_SORT_ORDER_MASK) | (FX_BOLT_TYPE_NONE << FX_BOLT_TYPE_SHIFT) |
                                       (static_cast<uint32_t>(FX_DOBJ_HANDLE_NONE) << FX_BOLT_DOBJ_SHIFT) |
                                       (static_cast<uint32_t>(FX_BONE_INDEX_NONE) << FX_BOLT_BONE_SHIFT);
            effect->atomicFlags.fetch_or(FX_ATOMIC_STOPPED_WHILE_LOOPING);
            return true;
        }
        FxSpatialFrame boltFrame;
        FX_OrientationToFrame(&boltOrient, &boltFrame);
        FxSpatialFrame offset;
        FX_OrientationToFrame(&effect->boltOffset, &offset);
        // The frame is built anew from the stored offset and the bone at each update, so rounding
        // errors do not add up over time.
        FX_ComposeFrames(&offset, &boltFrame, &effect->frameNow);
        return false;
    }
    default:
        return false;
    }
}

// ---- Culling ----

uint8_t FX_CullBoxAtPlacement(const FxSystem *system, const FxEffectDef *def, uint16_t flags, const float origin[3],
                              const float axis[3][3], bool hiddenInExtraCam, float mins[3], float maxs[3])
{
    float centre[3];
    float extent[3];
    if (flags & FX_DEF_LOCAL_BOUNDING_BOX) {
        Vec3Copy(origin, centre);
        for (int r = 0; r < 3; ++r)
            Vec3Mad(centre, def->boundingBoxCentre[r], axis[r], centre);
        // The dimensions are half sizes. This gives the upright world box around the turned one:
        // 10, 20, 5 under a quarter turn about z becomes 20, 10, 5. The absolute values keep the
        // extent from shrinking when an axis points backwards.
        for (int k = 0; k < 3; ++k)
            extent[k] = std::fabs(axis[0][k]) * def->boundingBoxDim[0] + std::fabs(axis[1][k]) * def->boundingBoxDim[1] +
                        std::fabs(axis[2][k]) * def->boundingBoxDim[2];
    } else {
        Vec3Add(origin, def->boundingBoxCentre, centre);
        Vec3Copy(def->boundingBoxDim, extent);
    }
    Vec3Sub(centre, extent, mins);
    Vec3Add(centre, extent, maxs);
    uint8_t bits = 0;
    const FxCamera &extra = system->extraCamera;
    // Bit 2 stands for out of sight in the extra camera and bit 1 for the main one, so 3 means
    // that neither sees the box. A camera that is not valid sees nothing and sets its bit.
    if (hiddenInExtraCam || !extra.isValid || FX_CullBox(extra.frustum, extra.frustumPlaneCount, mins, maxs))
        bits |= 2;
    // The kept camera is used because system->camera is marked invalid in FX_SetNextUpdateTime and
    // stays so until FX_SetCamera fills it; FX_EndUpdate replaces cameraPrev once the frame's
    // camera is known.
    const FxCamera &prev = system->cameraPrev;
    if (!prev.isValid || FX_CullBox(prev.frustum, prev.frustumPlaneCount, mins, maxs))
        bits |= 1;
    return bits;
}

static uint8_t FX_CullEffectBox(FxSystem *system, const FxEffect *effect, uint16_t flags)
{
    // Without a box nothing can be said about visibility, so the effect counts as seen by both
    // cameras.
    if (!(flags & FX_DEF_USE_BOUNDING_BOX))
        return 0;
    float axis[3][3];
    QuatToAxis(effect->frameNow.quat, axis);
    float mins[3];
    float maxs[3];
    uint8_t bits = FX_CullBoxAtPlacement(system, effect->def, flags, effect->frameNow.origin, axis,
                                         effect->effectFlags & FX_EFFECT_HIDDEN_IN_EXTRACAM, mins, maxs);
    // Portals are tested from the main view, so a failed test can add just bit 1. With bits at 0
    // or 1 the extra camera still sees the box, the result could not reach 3, and the test would
    // be wasted.
    if (bits == 2 && (flags & FX_DEF_PORTALLED_BOUNDING_BOX) && !FX_IsBoxVisibleThroughPortals(system, mins, maxs))
        bits = 3;
    return bits;
}

static void FX_RunElemLists(FxSystem *system, FxEffect *effect, int msecUpdateBegin, int msecUpdateEnd, bool culled)
{
    for (int elemClass = 0; elemClass < FX_ELEM_CLASS_COUNT; ++elemClass)
        FX_UpdateEffectElems(system, effect, effect->def, msecUpdateBegin, msecUpdateEnd,
                             effect->firstElemHandle[elemClass], FX_HANDLE_NONE, elemClass, culled);
}

static void FX_UpdateCulledEffect(FxSystem *system, FxEffect *effect)
{
    // Just the rotation is carried forward. framePrev.origin stays at the last full update, so the
    // distance and the spawns on return start from where the effect was last updated in full.
    Vec4Copy(effect->frameNow.quat, effect->framePrev.quat);
    const FxEffectDef *def = effect->def;
    const int elapsed = system->msecNow - effect->msecBegin;
    if (elapsed <= 0)
        return;
    // This stop comes before the test for deferred spawning, so an effect that has not spawned
    // anything yet can also end while out of sight.
    if (elapsed > def->msecLoopingLife && elapsed > def->msecNonLoopingLife)
        FX_StopEffect(system, effect);
    if (effect->effectFlags & FX_EFFECT_SPAWN_DEFERRED)
        return;
    if ((effect->status.load() & FX_STATUS_HAS_PENDING_LOOP_ELEMS) && elapsed > def->msecLoopingLife)
        FX_StopEffect(system, effect);
    // msecLastUpdate stays: the looping spawns of this time happen once the effect is seen again.
    FX_RunElemLists(system, effect, effect->msecLastUpdate, system->msecNow, true);
}

// The order is spawn, stop, move elements, move trails. Spawning comes first so that elements born
// inside the window are also brought up to its end. The stop follows it, so the window in which
// the looping life runs out still gets its last spawns.
void FX_UpdateEffectFull(FxSystem *system, FxEffect *effect, int msecUpdateBegin, int msecUpdateEnd, float distBegin,
                         float distEnd)
{
    const FxEffectDef *def = effect->def;
    if (effect->status.load() & FX_STATUS_HAS_PENDING_LOOP_ELEMS) {
        for (int i = 0; i < def->elemDefCountLooping; ++i) {
            const FxElemDef *elemDef = &def->elemDefs[i];
            if (elemDef->elemType != FX_ELEM_TYPE_TRAIL)
                FX_SpawnLoopingElems(system, effect, elemDef, i, &effect->framePrev, &effect->frameNow,
                                     effect->msecBegin, msecUpdateBegin, msecUpdateEnd);
        }
        for (uint16_t handle = effect->firstTrailHandle; handle != FX_HANDLE_NONE;) {
            FxTrail *trail = FX_TrailFromHandle(system, handle);
            handle = trail->nextTrailHandle;
            if (FX_TrailSpawns(def, trail))
                FX_SpawnTrailElemsByDistance(system, effect, trail, &effect->framePrev, &effect->frameNow,
                                             msecUpdateBegin, msecUpdateEnd, distBegin, distEnd);
        }
        if (msecUpdateEnd - effect->msecBegin > def->msecLoopingLife)
            FX_StopEffect(system, effect);
    }
    FX_RunElemLists(system, effect, msecUpdateBegin, msecUpdateEnd, false);
    for (uint16_t handle = effect->firstTrailHandle; handle != FX_HANDLE_NONE;) {
        FxTrail *trail = FX_TrailFromHandle(system, handle);
        // Taken before the trail is handed on, so the walk does not rely on the trail afterwards.
        handle = trail->nextTrailHandle;
        FX_UpdateTrail(FX_HANDLE_NONE, effect, system, def, trail, msecUpdateBegin, msecUpdateEnd, FX_HANDLE_NONE,
                       &effect->frameNow);
    }
    effect->msecLastUpdate = msecUpdateEnd;
}

static float FX_DistanceNew(const FxEffect *effect)
{
    // The path within one update counts as a straight line, so a curved move is measured a little
    // short.
    return Vec3Distance(effect->frameNow.origin, effect->framePrev.origin) + effect->distanceTraveled;
}

// framePrev and distanceTraveled are written after the update because the spawns inside it lerp
// from the old values to the new ones. For the same reason distanceNew has to be measured against
// the old framePrev before the call.
static void FX_FinishEffectUpdate(FxSystem *system, FxEffect *effect, float distanceNew)
{
    FX_UpdateEffectFull(system, effect, effect->msecLastUpdate, system->msecNow, effect->distanceTraveled, distanceNew);
    FX_SortNewElemsInEffect(system, effect);
    effect->framePrev = effect->frameNow;
    effect->distanceTraveled = distanceNew;
}

void FX_UpdateEffect(FxSystem *system, FxEffect *effect)
{
    // An update to the same millisecond still runs; a time before the last update is refused, as
    // the window would have a negative length. After a rewind an effect therefore stands still
    // until FX_RestartEffect sets msecLastUpdate back.
    if (!FX_RefCount(effect) || system->msecNow < effect->msecLastUpdate)
        return;
    if (FX_UpdateEffectBolt(system, effect)) {
        FX_FinishEffectUpdate(system, effect, FX_DistanceNew(effect));
        return;
    }
    const float distanceNew = FX_DistanceNew(effect);
    const uint16_t flags = FX_EffectiveDefFlags(effect->def);
    effect->cullBits = FX_CullEffectBox(system, effect, flags);
    // Both cameras must miss the box and the definition must allow culling; cullBits keeps the
    // result of the test either way.
    const bool culledAway = effect->cullBits == 3 && (flags & FX_DEF_CULLABLE);
    if (effect->effectFlags & FX_EFFECT_SPAWN_DEFERRED) {
        if (culledAway) {
            FX_UpdateCulledEffect(system, effect);
            return;
        }
        // The effect is in sight for the first time, or may not be culled, so the spawning put off
        // until now happens from msecBegin. The normal update below then brings the new elements
        // up to date.
        effect->effectFlags &= ~FX_EFFECT_SPAWN_DEFERRED;
        FX_StartEffect(system, effect);
        // fetch_and returns the flags as they were, so the deferred reference is dropped just by
        // the call that found the bit set. The update's own reference, taken in FX_UpdateBatch,
        // keeps the effect alive past this point.
        if (effect->atomicFlags.fetch_and(~FX_ATOMIC_HOLDS_DEFERRED_REF) & FX_ATOMIC_HOLDS_DEFERRED_REF)
            FX_DelRefToEffect(system, effect);
    } else if (culledAway) {
        FX_UpdateCulledEffect(system, effect);
        return;
    }
    FX_FinishEffectUpdate(system, effect, distanceNew);
}

void FX_UpdateSpotLightEffect(FxSystem *system, FxEffect *effect)
{
    if (!FX_RefCount(effect) || system->msecNow < effect->msecLastUpdate)
        return;
    // The result is not needed: the spot light effect gets the full update whether its bolt is
    // lost or not, and it is not culled.
    FX_UpdateEffectBolt(system, effect);
    FxSystemShared *shared = system->shared;
    // The light's element is reached through its handle in shared. It has to be updated before
    // FX_FinishEffectUpdate moves msecLastUpdate, which is the start of its window, and it is
    // freed when its update returns false.
    if (shared->activeSpotLightElemCount.load() > 0) {
        const uint16_t handle = static_cast<uint16_t>(shared->activeSpotLightElemHandle);
        if (!FX_UpdateElement(system, effect, effect->def, FX_ElemFromHandle(system, handle), effect->msecLastUpdate,
                              system->msecNow))
            FX_FreeSpotLightElem(system, handle, effect);
    }
    FX_FinishEffectUpdate(system, effect, FX_DistanceNew(effect));
}

// ---- Batches ----

int FX_EffectUpdateBatch(const FxEffect *effect)
{
    // Each effect falls into one batch and the first match wins, so a portalled effect bolted to
    // an entity goes to the portalled batch. The workers of a frame need the same dvar values: an
    // effect judged differently by two of them could be taken by neither.
    const uint16_t flags = FX_EffectiveDefFlags(effect->def);
    if ((flags & FX_DEF_USE_BOUNDING_BOX) && (flags & FX_DEF_PORTALLED_BOUNDING_BOX))
        return FX_UPDATE_BATCH_PORTALLED;
    if (FX_BoltType(effect) != FX_BOLT_TYPE_NONE || effect->groundEntNum >= 0)
        return FX_UPDATE_BATCH_REMAINING;
    // The plain flags will do here, as the cull masks do not touch these two.
    if (effect->def->flags & (FX_DEF_HAS_OMNI_LIGHT | FX_DEF_HAS_MODEL))
        return FX_UPDATE_BATCH_NONSPRITE;
    return FX_UPDATE_BATCH_NON_DEPENDENT;
}

static void FX_SetCullMasks()
{
    t_cullClearMask = 0;
    t_cullForceMask = 0;
    // Switching a feature off wins over forcing it. Forced boxes also set the cullable flag, since
    // FX_UpdateEffect would otherwise update a box out of sight in full. Forced portals do not
    // turn boxes on: without a box, FX_EffectUpdateBatch and FX_CullEffectBox pass over the portal
    // flag.
    if (!Dvar_GetBool(fx_enable_bounding_boxes))
        t_cullClearMask |= FX_DEF_USE_BOUNDING_BOX;
    else if (Dvar_GetBool(fx_force_bounding_boxes))
        t_cullForceMask |= FX_DEF_USE_BOUNDING_BOX | FX_DEF_CULLABLE;
    if (!Dvar_GetBool(fx_enable_portal_culling))
        t_cullClearMask |= FX_DEF_PORTALLED_BOUNDING_BOX;
    else if (Dvar_GetBool(fx_force_portal_culling))
        t_cullForceMask |= FX_DEF_PORTALLED_BOUNDING_BOX;
}

// A reference for the update, unless the effect is already dead.
static bool FX_TryAddRef(FxEffect *effect)
{
    uint32_t status = effect->status.load();
    // A plain increment could raise a count of 0 and bring back an effect that is already being
    // freed. On failure compare_exchange_weak loads the new status, so the count is tested again
    // before the next try.
    while (status & FX_STATUS_REF_COUNT_MASK) {
        if (effect->status.compare_exchange_weak(status, status + 1))
            return true;
    }
    return false;
}

static FxEffect *FX_SpotLightEffect(FxSystem *system)
{
    FxSystemShared *shared = system->shared;
    if (shared->activeSpotLightEffectCount.load() < 1)
        return nullptr;
    return FX_EffectFromHandle(system, static_cast<uint16_t>(shared->activeSpotLightEffectHandle));
}

void FX_UpdateBatch(FxSystem *system, int first, int last, int batch)
{
    FX_SetCullMasks();
    const FxEffect *spotLight = FX_SpotLightEffect(system);
    // While this share is held no collection can take the exclusive lock, so a slot whose last
    // reference goes during the walk can still be unlocked afterwards.
    FX_BeginIteratingOverEffects(system);
    const uint32_t iteration = static_cast<uint32_t>(system->iteration);
    FxSystemShared *shared = system->shared;
    // Ring indices run on past the ring's size and are masked on use: index 1030 is entry 6. The
    // loop therefore ends on inequality and needs last to be reachable from first, which
    // FX_RunUpdateCmd sees to.
    for (int index = first; index != last; ++index) {
        FxEffect *effect = FX_EffectFromHandle(system, shared->allEffectHandles[index & (FX_EFFECT_LIMIT - 1)]);
        // A dead slot's definition may be gone already.
        if (effect == spotLight || !FX_RefCount(effect) || FX_EffectUpdateBatch(effect) != batch)
            continue;
        // At most one update per iteration, whichever command reaches the effect first.
        if (effect->lastUpdateIteration.exchange(iteration) == iteration)
            continue;
        FX_LockEffect(effect);
        // The count tested above may have dropped to 0 before the lock was taken, so it is tested
        // again in the same step that adds the reference.
        if (FX_TryAddRef(effect)) {
            FX_UpdateEffect(system, effect);
            FX_DelRefToEffect(system, effect);
        }
        FX_UnlockEffect(effect);
    }
    FX_EndIteratingOverEffects(system);
}

void FX_RunUpdateCmd(const FxUpdateCmd *cmd, int batch)
{
    if (!Dvar_GetBool(fx_enable))
        return;
    FxSystem *system = FX_GetSystem(cmd->localClientNum);
    if (!system->isInitialized)
        return;
    int first = cmd->first;
    int last = cmd->last;
    // A range of 0 to 0 stands for all active effects, read from the ring at the time the command
    // runs.
    if (!first && !last) {
        first = system->shared->firstActiveEffect.load();
        last = system->shared->firstNewEffect.load();
    }
    // Indices come with the command: a range longer than the ring is cut to the ring.
    if (last - first > FX_EFFECT_LIMIT || last < first)
        last = first + std::clamp(last - first, 0, static_cast<int>(FX_EFFECT_LIMIT));
    FX_UpdateBatch(system, first, last, batch);
}

void FX_RunSpotLightUpdateCmd(int localClientNum)
{
    if (!Dvar_GetBool(fx_enable))
        return;
    FxSystem *system = FX_GetSystem(localClientNum);
    if (!system->isInitialized)
        return;
    // No cull masks are set on this path because it does not ask for effective flags. The light is
    // drawn after the effect lock and the iteration share have been released.
    FX_BeginIteratingOverEffects(system);
    if (FxEffect *effect = FX_SpotLightEffect(system)) {
        FX_LockEffect(effect);
        if (FX_TryAddRef(effect)) {
            FX_UpdateSpotLightEffect(system, effect);
            FX_DelRefToEffect(system, effect);
        }
        FX_UnlockEffect(effect);
    }
    FX_EndIteratingOverEffects(system);
    if (Dvar_GetBool(fx_draw))
        FX_DrawSpotLight(system);
}

namespace {

// Ties a renderer worker command to the body that runs while effects are bound. idleDataSize holds
// the command's own data size so that unbinding can put it back.
struct FxWorkerBinding {
    WorkerCmdType *type;
    const char *label;
    GfxWorkerCmdBody body;
    bool bound;
    int32_t idleDataSize;
};

// Declared ahead because the table names the bodies while the bodies read their label from the
// table.
template <int Batch>
void FX_UpdateWorkerBody(void *data);
void FX_SpotLightWorkerBody(void *data);

// The row number is the batch number, so each row must carry the body of the same number. The last
// row, at FX_UPDATE_BATCH_COUNT, is the spot light.
FxWorkerBinding s_updateWorkers[FX_UPDATE_BATCH_COUNT + 1] = {
    {&fx_updateWorkerCmd, "R_ProcessCmd_UpdateFxNonDependent", FX_UpdateWorkerBody<0>, false, 0},
    {&fx_update_remainingWorkerCmd, "fx_update_remaining cl=%d", FX_UpdateWorkerBody<1>, false, 0},
    {&fx_update_nonspriteWorkerCmd, "fx_update_nonsprite", FX_UpdateWorkerBody<2>, false, 0},
    {&fx_update_portalledWorkerCmd, "fx_update_portalled cl=%d", FX_UpdateWorkerBody<3>, false, 0},
    {&fx_update_spotWorkerCmd, "fx_update_spot", FX_SpotLightWorkerBody, false, 0},
};

template <int Batch>
void FX_UpdateWorkerBody(void *data)
{
    auto *cmd = static_cast<FxUpdateCmd *>(data);
    const PixNamedEventScope event(PIXEventName(s_updateWorkers[Batch].label, cmd->localClientNum));
    FX_RunUpdateCmd(cmd, Batch);
}

void FX_SpotLightWorkerBody(void *data)
{
    const PixNamedEventScope event("fx_update_spot");
    FX_RunSpotLightUpdateCmd(static_cast<FxUpdateCmd *>(data)->localClientNum);
}

} // namespace

// The bodies run inside the renderer's worker commands, whose dependency tests (the remaining
// update waits for the spot-light update) stay in force.
void FX_BindUpdateWorkers()
{
    for (FxWorkerBinding &binding : s_updateWorkers) {
        if (binding.bound)
            continue;
        // Read before DataSize is overwritten below. The bound flag keeps a second call from
        // saving sizeof(FxUpdateCmd) as the idle size.
        binding.idleDataSize = binding.type->DataSize;
        R_BindWorkerCmdBody(binding.type, binding.body);
        binding.type->DataSize = sizeof(FxUpdateCmd);
        binding.bound = true;
    }
}

void FX_UnbindUpdateWorkers()
{
    for (FxWorkerBinding &binding : s_updateWorkers) {
        if (!binding.bound)
            continue;
        R_BindWorkerCmdBody(binding.type, nullptr);
        binding.type->DataSize = binding.idleDataSize;
        binding.bound = false;
    }
}

WorkerCmdType *FX_UpdateWorkerCmd(int batch)
{
    // FX_UPDATE_BATCH_COUNT itself is accepted and gives the spot-light command.
    ASSERT(batch >= 0 && batch <= FX_UPDATE_BATCH_COUNT);
    return s_updateWorkers[batch].type;
}

// ---- Frame ----

FxCameraParams FX_GetCameraParams(const cg_refdef_t *refdef, float zfar)
{
    FxCameraParams params;
    Vec3Copy(refdef->vieworg, params.origin);
    for (int r = 0; r < 3; ++r)
        Vec3Copy(refdef->viewaxis[r], params.axis[r]);
    params.tanHalfFovX = refdef->tanHalfFovX;
    params.tanHalfFovY = refdef->tanHalfFovY;
    params.zfar = zfar;
    return params;
}

// Planes are stored as a unit normal and a distance, with the inside where dot(normal, p) is at
// least the distance. Plane 0 passes through the eye and faces forward, 1 to 4 are the sides, and
// 5 is the optional far plane. The axes must be perpendicular and of unit length for this to hold.
void FX_BuildCamera(FxCamera *camera, const FxCameraParams *params)
{
    Vec3Copy(params->origin, camera->origin);
    for (int r = 0; r < 3; ++r)
        Vec3Copy(params->axis[r], camera->axis[r]);
    const float *f = params->axis[0];
    const float *l = params->axis[1];
    const float *u = params->axis[2];
    Vec3Copy(f, camera->frustum[0]);
    const float tx = params->tanHalfFovX;
    const float ty = params->tanHalfFovY;
    // Scales the side normals to unit length. With tx = 1 the normal of plane 1 is 0.707 forward
    // plus 0.707 left, and a point as far to the right of the eye as it is ahead gives 0, exactly
    // on the edge.
    const float d = 1.0f / std::sqrt(tx * tx + 1.0f);
    const float e = 1.0f / std::sqrt(ty * ty + 1.0f);
    for (int k = 0; k < 3; ++k) {
        camera->frustum[1][k] = f[k] * (tx * d) + l[k] * d;
        camera->frustum[2][k] = f[k] * (tx * d) - l[k] * d;
        camera->frustum[3][k] = f[k] * (ty * e) + u[k] * e;
        camera->frustum[4][k] = f[k] * (ty * e) - u[k] * e;
    }
    for (int p = 0; p < 5; ++p)
        camera->frustum[p][3] = Vec3Dot(camera->frustum[p], params->origin);
    camera->frustumPlaneCount = 5;
    if (params->zfar > 0.0f) {
        Vec3Negate(f, camera->frustum[5]);
        // The far plane faces back towards the eye: with the eye at 100 along forward and zfar at
        // 1000, the distance is -1100, which admits points up to 1100. It reuses the distance of
        // plane 0, so it has to follow the loop above. A zfar of 0 leaves five planes.
        camera->frustum[5][3] = -camera->frustum[0][3] - params->zfar;
        camera->frustumPlaneCount = 6;
    }
}

// Camera validity is read by the update workers.
static void FX_SetCameraValid(FxCamera *camera, int32_t valid)
{
    std::atomic_ref<int32_t>(camera->isValid).store(valid);
}

void FX_BeginFrame(int localClientNum)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    if (!system->isInitialized)
        return;
    FX_FlipPriorityWarning(system);
    // The extra camera set since the last call becomes the current one, and the next starts out
    // invalid. If it is not set again, the following frame treats effects with a box as out of
    // sight for that camera.
    system->extraCamera = system->extraCameraNext;
    FX_SetCameraValid(&system->extraCameraNext, 0);
    system->gfxCloudCount = 0;
    FX_SpriteBegin();
    FX_BeginPostLights();
    FX_Beam_Begin();
    FX_ShowEffectNames(localClientNum);
    FX_DrawDebugBoundsAndBolts(localClientNum);
}

void FX_SetNextUpdateTime(int localClientNum, int msec, int msecDraw)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    if (!system->isInitialized)
        return;
    // The camera stays invalid until FX_SetCamera is called for this frame, so that call has to
    // come after this one.
    FX_SetCameraValid(&system->camera, 0);
    system->msecUpdateStamp.store(msec);
    system->msecNow = msec;
    // A new number lets FX_UpdateBatch take each effect once more; without it the effects would
    // count as already updated.
    system->iteration = system->iteration + 1 > 0 ? system->iteration + 1 : 1;
    system->msecDraw = msecDraw;
    // Occlusion is switched off when the dvar is 0 or less.
    system->occlusionDisabled = 1 > Dvar_GetInt(fx_occlusion_max_player_count);
}

void FX_SetFrameTime(int localClientNum, int time, int frameTime)
{
    FX_SetNextUpdateTime(localClientNum, time, frameTime);
}

void FX_FillUpdateCmd(int localClientNum, bool infrared, FxCmd *cmd)
{
    cmd->system = FX_GetSystem(localClientNum);
    cmd->localClientNum = localClientNum;
    cmd->infrared = infrared ? 1 : 0;
    cmd->reserved = 0;
}

void FX_SetCamera(int localClientNum, const FxCameraParams *params)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    FX_BuildCamera(&system->camera, params);
    // Stored after the planes are written, so the camera is not marked valid while it is half
    // built.
    FX_SetCameraValid(&system->camera, 1);
}

void FX_SetNextExtraCamera(int localClientNum, const FxCameraParams *params)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    FX_BuildCamera(&system->extraCameraNext, params);
    FX_SetCameraValid(&system->extraCameraNext, 1);
}

void FX_EndUpdate(int localClientNum)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    if (!system->isInitialized)
        return;
    if (Dvar_GetBool(fx_enable)) {
        // The camera copy and the removal of effects come after this wait, when the frame's spawn
        // workers are done.
        FX_WaitForFxSpawnWorkers(localClientNum);
        // A frame without a camera keeps the last one seen.
        if (system->camera.isValid)
            system->cameraPrev = system->camera;
        FX_RemoveLowPriorityEffects(system);
    }
    // Runs with fx_enable off as well, so sounds already queued do not stay in the ring.
    FX_ProcessActionsPPU(system);
}

void FX_SetGfxCloudCount(int localClientNum, int count)
{
    if (Dvar_GetBool(fx_enable))
        FX_GetSystem(localClientNum)->gfxCloudCount = count;
}

// Starts a marked effect again from its beginning; the reference taken when it was marked is
// kept while it loops, else dropped.
static void FX_RestartEffect(FxSystem *system, FxEffect *effect, int msec)
{
    // Without this FX_UpdateEffect would refuse the effect as already ahead of the rewound time.
    // The next update now covers everything since the beginning.
    effect->msecLastUpdate = effect->msecBegin;
    if (effect->status.load() & FX_STATUS_ATTACHED_ELEM_GONE) {
        FX_DelRefToEffect(system, effect);
        return;
    }
    if (Dvar_GetBool(fx_logging))
        Com_Printf(CON_CHANNEL_FX, "fx: 0x%p 0x%08x FX_RewindTo %d restart %s\n", static_cast<void *>(effect),
                   effect->uniqueHandle, msec, effect->def->name);
    FX_LockEffect(effect);
    const bool looping = effect->def->msecLoopingLife != 0;
    // fetch_or returns the status as it was. If the loop flag was clear, the mark's reference now
    // serves the loop and is not dropped. If the flag was already set, or the effect does not
    // loop, that reference is one too many and goes below.
    if (looping && !(effect->status.fetch_or(FX_STATUS_HAS_PENDING_LOOP_ELEMS) & FX_STATUS_HAS_PENDING_LOOP_ELEMS)) {
        FX_StartEffect(system, effect);
        FX_UnlockEffect(effect);
        return;
    }
    FX_StartEffect(system, effect);
    FX_UnlockEffect(effect);
    FX_DelRefToEffect(system, effect);
}

static bool FX_ShouldRestart(FxSystem *system, const FxEffect *effect, int msec)
{
    // An effect that begins at or after the rewound time has not started by then, and one whose
    // owner is another handle is not restarted on its own.
    if (!FX_RefCount(effect) || effect->msecBegin >= msec || effect->owner != effect->uniqueHandle)
        return false;
    if (effect->atomicFlags.load() & FX_ATOMIC_STOPPED_WHILE_LOOPING)
        return false;
    if (FX_BoltType(effect) == FX_BOLT_TYPE_DOBJ) {
        const int dobjHandle = static_cast<int>((effect->boltAndSortOrder >> FX_BOLT_DOBJ_SHIFT) & FX_BOLT_DOBJ_MASK);
        if (!FX_IsBoltEntityValid(system->localClientNum, dobjHandle))
            return false;
    }
    return true;
}

// The restart set holds one bit per effect pool slot; a marked effect keeps the reference taken
// when it was marked until its restart.
static int FX_EffectSlot(FxSystem *system, const FxEffect *effect)
{
    // Handles are slot times 17, so handle 51 is slot 3. Numbering the bits by slot makes them fit
    // the FX_EFFECT_LIMIT bits of the set.
    return FX_EffectToHandle(system, effect) / FX_EFFECT_HANDLE_STRIDE;
}

// Restarts the marked effects in ring order, each bit cleared as its effect is taken, so a set
// walked twice never restarts an effect twice.
static void FX_RestartMarkedEffects(FxSystem *system, int msec)
{
    FxSystemShared *shared = system->shared;
    // Read once, so effects that a restart adds to the ring lie past the end and are not visited.
    const int32_t end = shared->firstNewEffect.load();
    for (int32_t index = shared->firstActiveEffect.load(); index != end; ++index) {
        FxEffect *effect = FX_EffectFromHandle(system, shared->allEffectHandles[index & (FX_EFFECT_LIMIT - 1)]);
        const int slot = FX_EffectSlot(system, effect);
        if (!Com_BitTest(system->deferredUpdateBits, slot, sizeof(system->deferredUpdateBits)))
            continue;
        Com_BitClear(system->deferredUpdateBits, slot, sizeof(system->deferredUpdateBits));
        if (FX_RefCount(effect))
            FX_RestartEffect(system, effect, msec);
    }
}

void FX_RewindTo(int localClientNum, int msec)
{
    FxSystem *system = FX_GetSystem(localClientNum);
    if (!system->isInitialized || msec >= system->msecNow)
        return;
    const PixNamedEventScope profile("FX_RewindTo");
    const bool logging = Dvar_GetBool(fx_logging);
    if (logging)
        Com_Printf(CON_CHANNEL_FX, "fx: FX_RewindTo %d\n", msec);
    // Set before the restarts, because FX_StartEffect ends its window at msecNow.
    system->msecNow = msec;
    system->msecDraw = 0;
    FX_BeginIteratingOverEffects(system);
    FxSystemShared *shared = system->shared;
    std::vector<FxEffect *> live;
    live.reserve(FX_EFFECT_LIMIT);
    const int32_t end = shared->firstNewEffect.load();
    for (int32_t index = shared->firstActiveEffect.load(); index != end; ++index) {
        FxEffect *effect = FX_EffectFromHandle(system, shared->allEffectHandles[index & (FX_EFFECT_LIMIT - 1)]);
        if (!FX_RefCount(effect))
            continue;
        live.push_back(effect);
        // All marks are made before the first kill, so each decision sees the effects as they
        // were. The added reference keeps a marked effect from being collected when the kill and
        // the end of the iteration let go of it.
        if (FX_ShouldRestart(system, effect, msec)) {
            FX_AddRefToEffect(effect);
            Com_BitSet(system->deferredUpdateBits, FX_EffectSlot(system, effect), sizeof(system->deferredUpdateBits));
        }
    }
    for (FxEffect *effect : live) {
        FX_LockEffect(effect);
        FX_KillEffect(system, effect);
        FX_UnlockEffect(effect);
    }
    FX_EndIteratingOverEffects(system);
    FX_RestartMarkedEffects(system, msec);
    // Comes last, when the restarts have dropped the references they did not keep.
    FX_RunGarbageCollection(system);
    if (logging)
        Com_Printf(CON_CHANNEL_FX, "fx: FX_RewindTo %d done\n", msec);
}

void FX_BeginArchive()
{
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum) {
        FxSystem *system = FX_GetSystem(localClientNum);
        // Starting from an empty set makes FX_EndArchive restart just the effects marked in
        // between. Systems that are not initialized are cleared too.
        memset(system->deferredUpdateBits, 0, sizeof(system->deferredUpdateBits));
    }
}

void FX_EndArchive()
{
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum) {
        FxSystem *system = FX_GetSystem(localClientNum);
        if (system->isInitialized) {
            FX_RestartMarkedEffects(system, system->msecNow);
            FX_RunGarbageCollection(system);
        }
        // The walk above covers the active part of the ring and is skipped for a system that is
        // not initialized, so bits may be left over. Clearing the whole set keeps them out of a
        // later restart.
        memset(system->deferredUpdateBits, 0, sizeof(system->deferredUpdateBits));
    }
}
