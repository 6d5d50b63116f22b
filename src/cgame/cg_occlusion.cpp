/*
 * Tells whether world brushes block a line, cutting the line into stretches where it passes
 * through override volumes. CG_OcclusionTrace retries the remembered brush, collects the intervals
 * covered by volumes, sorts them and traces the gaps between them. Each gap goes through
 * CG_OcclusionTraceSegment, which also takes the whole line when no volume is touched. The
 * caller's brushCache ties the calls together: it must be 0 for a new tree trace and holds the
 * blocker afterwards.
 */
#include "cgame/cg_occlusion.h"

#include <algorithm>

#include "cgame/cg_spawn.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_sighttrace.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_traceresults.h"
#include "universal/com_vector.h"

namespace {

struct OverrideInterval {
    float enter;
    float exit;
};

// f is a fraction of the segment: 0 gives start and 1 gives end.
void PointAt(const vec3_t start, const vec3_t end, float f, vec3_t out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = start[i] + (end[i] - start[i]) * f;
}

int CollectOverrides(const TraceExtents *extents, OverrideInterval out[CG_MAX_OCCLUSION_OVERRIDES])
{
    int count = 0;
    // Held to the size of the caller's array, as each box adds at most one interval.
    const int boxes = std::min<int>(num_occlusion_overrides, CG_MAX_OCCLUSION_OVERRIDES);
    for (int i = 0; i < boxes && count < CG_MAX_OCCLUSION_OVERRIDES; ++i) {
        // The interval starts as the whole segment, and the box test narrows it to the part inside
        // the box. A missed box adds nothing.
        float enter = 0.0f;
        float exit = 1.0f;
        if (CM_TraceBoxFractions(extents, occlusion_overrides[i].mins, occlusion_overrides[i].maxs, &enter, &exit))
            out[count++] = {enter, exit};
    }
    return count;
}

// The stretch from..to of the segment; on a block the result's fraction becomes the whole
// segment's.
bool TraceStretch(uint32_t *brushCache, const vec3_t start, const vec3_t end, float from, float to, int contentmask,
                  TraceResults *result)
{
    vec3_t a, b;
    PointAt(start, end, from, a);
    PointAt(start, end, to, b);
    if (!CG_OcclusionTraceSegment(brushCache, a, b, contentmask, result))
        return false;
    // For a stretch from 0.25 to 0.75 that is blocked halfway, 0.25 + 0.5 * 0.5 gives 0.5 of the
    // whole segment.
    result->fraction = from + (to - from) * result->fraction;
    return true;
}

} // namespace

bool CG_OcclusionTraceSegment(uint32_t *brushCache, const vec3_t start, const vec3_t end, int contentmask,
                              TraceResults *result)
{
    result->fraction = 1.0f;
    result->allsolid = 0;
    result->startsolid = 0;
    // Without a loaded world, or with a position that is no number, nothing is in the way.
    if (!cm.isInUse || !Vec3IsFinite(start) || !Vec3IsFinite(end)) {
        *brushCache = 0;
        return false;
    }
    const vec3_t point = {0.0f, 0.0f, 0.0f};
    TraceWork tw;
    CM_SetupTraceWork(&tw, start, end, point, point, contentmask);
    CM_SetupMovingTraceWork(&tw);
    // A cache that is not 0 counts as blocked without a trace, so a caller that wants a fresh
    // answer clears it first. A clear stretch leaves it 0, ready for the next one.
    if (!*brushCache) {
        const int blocker = CM_SightTraceThroughTree(&tw, 0, tw.extents.start, tw.extents.end, result);
        *brushCache = blocker > 0 ? static_cast<uint32_t>(blocker) : 0;
    }
    return *brushCache != 0;
}

bool CG_OcclusionTrace(uint32_t *brushCache, const vec3_t start, const vec3_t end, int contentmask,
                       TraceResults *result)
{
    TraceExtents extents;
    Vec3Copy(start, extents.start);
    Vec3Copy(end, extents.end);
    CM_CalcTraceExtents(&extents);
    const uint32_t cached = *brushCache;
    *brushCache = 0;
    // The cache holds the brush's index plus 1 so that 0 can mean none. The range test keeps an
    // outdated number from indexing past the brush array.
    if (cm.isInUse && cached >= 1 && cached <= cm.info.numBrushes &&
        CM_SegmentHitsBrush(&extents, &cm.info.brushes[cached - 1])) {
        *brushCache = cached;
        return true;
    }
    OverrideInterval intervals[CG_MAX_OCCLUSION_OVERRIDES];
    const int count = CollectOverrides(&extents, intervals);
    if (!count)
        return CG_OcclusionTraceSegment(brushCache, start, end, contentmask, result);
    // The walk below moves from start to end, so the intervals must be in the order the line
    // enters them.
    std::sort(intervals, intervals + count,
              [](const OverrideInterval &a, const OverrideInterval &b) { return a.enter < b.enter; });
    float resume = 0.0f;
    for (int i = 0; i < count; ++i) {
        // With volumes at 0.2..0.4 and 0.6..0.7 the stretches traced are 0..0.2, 0.4..0.6 and,
        // after the loop, 0.7..1. A volume entered before the previous one was left has no gap to
        // trace.
        if (resume < intervals[i].enter &&
            TraceStretch(brushCache, start, end, resume, intervals[i].enter, contentmask, result))
            return true;
        resume = intervals[i].exit;
    }
    // The last volume reaches the end of the line, so no stretch is left.
    if (resume >= 1.0f)
        return false;
    return TraceStretch(brushCache, start, end, resume, 1.0f, contentmask, result);
}
