/*
 * Sweeps a box along a straight path through one collision model, or tests it in place when start
 * equals end, and writes what it meets into the caller's result. CM_Trace builds a work record
 * from the path and box, then picks a test by clip handle: the world, a temporary box, a temporary
 * collision map or a brush model. The temporary models and the trace stamp belong to the calling
 * thread, so a temporary model must be set up on the thread that traces it. The fraction already
 * in the result limits the search, and surface flags are kept only from a nearer hit.
 */
#include "qcommon/cm_trace.h"

#include <cmath>
#include <cstring>

#include "qcommon/cm_mesh.h"
#include "qcommon/cm_test.h"
#include "qcommon/cm_tracebox.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "win32/win_threads.h"

// Clip handles and the temporary models

bool CM_IsClipHandleValid(clipHandle_t handle)
{
    return handle < cm.numSubModels || handle == CLIPHANDLE_TEMP_BOX || handle == CLIPHANDLE_TEMP_COLLMAP;
}

int32_t CM_ContentsOfModel(clipHandle_t handle)
{
    const CollisionModel *model = CM_ClipHandleToModel(handle);
    return model->leaf.terrainContents | model->leaf.brushContents;
}

static TraceThreadInfo *CM_ThreadInfo()
{
    // The record is looked up per thread, so one thread's temporary models and stamps do not
    // disturb another's. It must have been registered for the thread before its first trace.
    auto *value = static_cast<TraceThreadInfo *>(Sys_GetValue(THREAD_VALUE_TRACE));
    ASSERT(value);
    return value;
}

// CM_TempBoxModel writes its contents to the brush alone, so the model's leaf must keep its fixed
// masks: every bit for brushes, none for terrain.
static void CM_CheckTempModels(const TraceThreadInfo *value)
{
    ASSERT((value->box_model->leaf.brushContents == ~0));
    ASSERT((value->box_model->leaf.terrainContents == 0));
}

// The box goes into both the model and the brush because the capsule tests take their shape from
// the model and their contents from the brush. A second call on the same thread overwrites the
// first, so finish tracing one box before setting up the next.
clipHandle_t CM_TempBoxModel(const vec3_t mins, const vec3_t maxs, int contents)
{
    const TraceThreadInfo *info = CM_ThreadInfo();
    Vec3Copy(mins, info->box_model->mins);
    Vec3Copy(maxs, info->box_model->maxs);
    Vec3Copy(mins, info->box_brush->mins);
    Vec3Copy(maxs, info->box_brush->maxs);
    info->box_brush->contents = contents;
    return CLIPHANDLE_TEMP_BOX;
}

// Only the pointer is stored, so the list must stay alive until the thread's last trace against
// this handle.
clipHandle_t CM_TempCollmapModel(const CollmapGeomList *collmap)
{
    *CM_ThreadInfo()->geoms = collmap;
    return CLIPHANDLE_TEMP_COLLMAP;
}

// A thread traces with stamps that are never 0: when the stamp wraps, every partition stamp is
// cleared and counting starts again at 1, so no stale stamp can pass for the current one.
static void CM_AdvanceTraceStamp(TraceThreadInfo *info)
{
    if (++info->checkcount.global)
        return;
    if (info->checkcount.partitions)
        std::memset(info->checkcount.partitions, 0, cm.partitionCount * sizeof(uint16_t));
    info->checkcount.global = 1;
}

// The stamp is advanced in the thread's own record before that record is copied, so the copy
// carries the new stamp and the next trace gets a different one. The copy still points at the
// thread's own partition stamps and temporary models.
void CM_GetTraceThreadInfo(TraceThreadInfo *threadInfo)
{
    TraceThreadInfo *info = CM_ThreadInfo();
    // The stamp array may be null only when the map has no partitions.
    ASSERT(info->checkcount.partitions || !cm.partitionCount);
    CM_CheckTempModels(info);
    CM_AdvanceTraceStamp(info);
    *threadInfo = *info;
}

void CM_GetTempModelData(CollisionBrush **boxBrush, CollisionModel **boxModel, const CollmapGeomList ***geoms)
{
    const TraceThreadInfo *info = CM_ThreadInfo();
    CM_CheckTempModels(info);
    *boxBrush = info->box_brush;
    *boxModel = info->box_model;
    if (geoms)
        *geoms = info->geoms;
}

ClipMap *CM_GetClipMap()
{
    return &cm;
}

// Segments against boxes

void CM_CalcTraceExtents(TraceExtents *extents)
{
    for (int axis = 0; axis < 3; ++axis) {
        const float delta = extents->start[axis] - extents->end[axis];
        // A zero here is never multiplied into a result: on an axis without movement both ends lie
        // on the same side of a plane, and the box test then either rejects the path or skips the
        // plane.
        extents->invDelta[axis] = delta != 0.0f ? 1.0f / delta : 0.0f;
    }
}

// Clips the segment against the six faces, raising the enter fraction at faces it crosses inwards
// and lowering the leave fraction at faces it crosses outwards. For x from 0 to 100 and a box from
// 40 to 60, invDelta is -0.01; the min face gives -0.01 * 40 * -1 = 0.4 and the max face -0.01 *
// -60 * 1 = 0.6.
bool CM_TraceBoxFractions(const TraceExtents *extents, const vec3_t mins, const vec3_t maxs, float *enterFrac,
                          float *leaveFrac)
{
    ASSERT(!CM_HasNan(mins) && !CM_HasNan(maxs));
    float enter = *enterFrac;
    float leave = *leaveFrac;
    const float *planes[2] = {mins, maxs};
    for (int side = 0; side < 2; ++side) {
        const float sign = side ? 1.0f : -1.0f;
        for (int axis = 0; axis < 3; ++axis) {
            const float d1 = (extents->start[axis] - planes[side][axis]) * sign;
            const float d2 = (extents->end[axis] - planes[side][axis]) * sign;
            if (d1 > 0.0f) {
                if (d2 > 0.0f)
                    return false;
                const float f = extents->invDelta[axis] * d1 * sign;
                if (leave <= f)
                    return false;
                if (f > enter)
                    enter = f;
            } else if (d2 > 0.0f) {
                const float f = extents->invDelta[axis] * d1 * sign;
                // Equality is a miss, so a segment that starts on a face and moves outwards (f =
                // 0) does not meet the box.
                if (enter >= f)
                    return false;
                if (f < leave)
                    leave = f;
            }
        }
    }
    *enterFrac = enter;
    *leaveFrac = leave;
    return true;
}

bool CM_TraceBox(const TraceExtents *extents, const vec3_t mins, const vec3_t maxs, float fractionLimit)
{
    float enter = 0.0f;
    float leave = fractionLimit;
    return CM_TraceBoxFractions(extents, mins, maxs, &enter, &leave);
}

// The work record

// The box becomes symmetric about the path: the path moves by the box centre.
static void CM_CentrePath(TraceWork *tw, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs)
{
    for (int i = 0; i < 3; ++i) {
        ASSERT(maxs[i] >= mins[i]);
        // For mins (-15, -15, 0) and maxs (15, 15, 70) the centre is (0, 0, 35) and the half
        // extents are (15, 15, 35), so the path is raised by 35.
        const float centre = (mins[i] + maxs[i]) * 0.5f;
        tw->size[i] = maxs[i] - centre;
        tw->extents.start[i] = start[i] + centre;
        tw->extents.end[i] = end[i] + centre;
        tw->midpoint[i] = (tw->extents.start[i] + tw->extents.end[i]) * 0.5f;
        tw->delta[i] = tw->extents.end[i] - tw->extents.start[i];
        tw->halfDelta[i] = tw->delta[i] * 0.5f;
        tw->halfDeltaAbs[i] = std::fabs(tw->halfDelta[i]);
    }
    CM_CalcTraceExtents(&tw->extents);
    tw->deltaLenSq = Vec3Dot(tw->delta, tw->delta);
    tw->deltaLen = std::sqrt(tw->deltaLenSq);
}

// The vertical capsule inscribed in the box (the y half extent is not consulted) and the box
// that holds it along the whole path.
static void CM_SetupCapsule(TraceWork *tw)
{
    // Half extents (15, 15, 35) give radius 15 and offsetZ 20. A box wider than it is tall, such
    // as (30, 30, 10), gives radius 10 and offsetZ 0: a sphere narrower than the box.
    tw->radius = tw->size[0] < tw->size[2] ? tw->size[0] : tw->size[2];
    tw->offsetZ = tw->size[2] - tw->radius;
    ASSERT((tw->offsetZ >= 0));
    tw->boundingRadius = Vec3Length(tw->size);
    for (int i = 0; i < 3; ++i) {
        const float reach = i == 2 ? tw->offsetZ + tw->radius : tw->radius;
        const float low = tw->extents.start[i] < tw->extents.end[i] ? tw->extents.start[i] : tw->extents.end[i];
        const float high = tw->extents.start[i] < tw->extents.end[i] ? tw->extents.end[i] : tw->extents.start[i];
        tw->bounds[0][i] = low - reach;
        tw->bounds[1][i] = high + reach;
    }
    const float volume = (tw->bounds[1][0] - tw->bounds[0][0]) * (tw->bounds[1][1] - tw->bounds[0][1]) *
                         (tw->bounds[1][2] - tw->bounds[0][2]);
    // Half extents (15, 15, 35) moved 100 along x give 12,600,000 against a swept volume of 130 *
    // 30 * 70 = 273,000, so the flag is set. Half extents of 1 moved by (100, 100, 100) give about
    // 2,771 against 1,061,208, so it is not. A point gives 0 on the left and never sets it.
    tw->axialCullOnly = 16.0f * tw->size[0] * tw->size[1] * tw->size[2] * tw->deltaLen > volume;
}

void CM_SetupTraceWork(TraceWork *tw, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
                       int contentmask)
{
    *tw = TraceWork();
    ASSERT((cm.numNodes));
    ASSERT(!CM_HasNan(end));
    CM_CentrePath(tw, start, end, mins, maxs);
    tw->contents = contentmask;
    CM_SetupCapsule(tw);
    CM_GetTraceThreadInfo(&tw->threadInfo);
}

// Reads size, radius and offsetZ, so CM_SetupTraceWork must have run first.
void CM_SetupMovingTraceWork(TraceWork *tw)
{
    ASSERT(tw->size[0] >= 0.0f && tw->size[1] >= 0.0f && tw->size[2] >= 0.0f);
    tw->isPoint = tw->size[0] + tw->size[1] + tw->size[2] == 0.0f;
    tw->radiusOffset[0] = tw->radius;
    tw->radiusOffset[1] = tw->radius;
    tw->radiusOffset[2] = tw->offsetZ + tw->radius;
}

// The trace

static bool CM_HasPrims(const IgnoreEntParams *params)
{
    return params && params->primCount;
}

// Start equals end: which solids hold the box at the start.
static void CM_PositionTest(TraceWork *tw, clipHandle_t handle, const CollisionModel *model,
                            const IgnoreEntParams *params, TraceResults *results)
{
    tw->isPoint = 0;
    if (handle == 0) {
        CM_PositionTestWorld(tw, results, params);
    } else if (handle == CLIPHANDLE_TEMP_BOX) {
        // The mask is tested against the brush, since the box model's leaf has every brush bit set
        // and would let any mask through.
        if (tw->threadInfo.box_brush->contents & tw->contents)
            CM_TestCapsuleInCapsule(tw, results);
    } else if (handle == CLIPHANDLE_TEMP_COLLMAP) {
        if (!results->allsolid)
            CM_TestInCollmap(tw, results);
    } else if (!results->allsolid) {
        const CollisionLeaf *leaf = &model->leaf;
        if (leaf->brushContents & tw->contents)
            CM_TestInLeafBrushNode(leaf, tw, results);
        // Terrain is tested only if the brushes have not already made the result all solid.
        if (!results->allsolid && (leaf->terrainContents & tw->contents))
            CM_PositionTestInAabbTrees(tw, leaf, results);
    }
    ASSERT((!std::isnan(results->fraction)));
}

static void CM_MovingTrace(TraceWork *tw, clipHandle_t handle, const CollisionModel *model,
                           const IgnoreEntParams *params, TraceResults *results)
{
    CM_SetupMovingTraceWork(tw);
    if (handle == 0) {
        // The fourth component carries the fraction along the path, which the tree walk compares
        // with the nearest hit to drop pieces that lie beyond it.
        const vec4_t p1 = {tw->extents.start[0], tw->extents.start[1], tw->extents.start[2], 0.0f};
        const vec4_t p2 = {tw->extents.end[0], tw->extents.end[1], tw->extents.end[2], results->fraction};
        // A primitive list replaces the walk of the world tree; the two are not combined.
        if (CM_HasPrims(params))
            CM_TraceThroughPrims(params, results, tw);
        else
            CM_TraceThroughTree(tw, 0, p1, p2, results);
    } else if (handle == CLIPHANDLE_TEMP_BOX) {
        if (tw->threadInfo.box_brush->contents & tw->contents)
            CM_TraceCapsuleThroughCapsule(results, tw);
    } else if (handle == CLIPHANDLE_TEMP_COLLMAP) {
        CM_TraceThroughCollmap(tw, results);
    } else {
        CM_TraceThroughLeaf(tw, &model->leaf, results);
    }
}

// The comparison is exact, so even the smallest movement takes the swept path.
static bool CM_SamePoint(const vec3_t a, const vec3_t b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

void CM_Trace(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
              clipHandle_t model, int contentmask, const IgnoreEntParams *params)
{
    PIXBeginNamedEvent(0xFFFFFFFF, "CM_Trace");
    TraceWork tw;
    CM_SetupTraceWork(&tw, start, end, mins, maxs, contentmask);
    const CollisionModel *cmod = CM_ClipHandleToModel(model);

    // The incoming fraction and flags are kept so that a trace that finds nothing nearer can put
    // the flags back.
    const float oldFrac = results->fraction;
    const int32_t oldFlags = results->sflags;
    results->sflags = -1;
    if (CM_SamePoint(start, end))
        CM_PositionTest(&tw, model, cmod, params, results);
    else
        CM_MovingTrace(&tw, model, cmod, params, results);

    // Brush and capsule hits write walkable as 0 and leave the decision to this line. A normal z
    // of 0.7 is a slope of about 45 degrees. After a miss from CM_BoxTrace the normal is still
    // zero, so the result is not walkable.
    if (!results->walkable && !results->startsolid)
        results->walkable = results->normal[2] >= WALKABLE_NORMAL_Z;
    // A nearer hit has written its surface's flags (which a map may give as -1 too).
    if (results->fraction >= oldFrac) {
        ASSERT((results->sflags == (-1) || results->fraction == oldFrac));
        // This also covers a start inside a brush whose end is outside it: the fraction is
        // unchanged, so the flags that brush wrote are replaced by the old ones.
        results->sflags = oldFlags;
    }
    PIXEndNamedEvent();
}

void CM_BoxTrace(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
                 int contentmask, const IgnoreEntParams *params)
{
    // Clearing comes first because the fraction and the part index need values other than zero.
    // With the fraction left at 0 the trace would count as already blocked.
    std::memset(results, 0, sizeof(*results));
    results->fraction = 1.0f;
    results->partIndex = TRACE_PART_INDEX_NONE;
    CM_Trace(results, start, end, mins, maxs, 0, contentmask, params);
}
