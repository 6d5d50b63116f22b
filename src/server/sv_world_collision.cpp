/*
 * Finds the entities near a path and tests them one by one, and traces boxes against a model that
 * has its own origin and angles. The three entity walks share one bounds query and differ in how
 * they filter and when they stop. Placed models are handled by moving the path into the model's
 * space, running the trace there and turning a new hit's normal back. The sight tests for placed
 * models and for the world run an ordinary trace into a local result and reduce it to 0 or 1.
 */
#include "server/sv_world_collision.h"

#include <cstring>

#include "qcommon/cm_world.h"
#include "server/server.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"

enum : int {
    WALK_ENTITY_MAX = 1024,
};

static const vec3_t s_zeroVec = {0.0f, 0.0f, 0.0f};

// The entities whose bounds touch the box swept along the path, widened by the box's outer size.
static int SV_EntitiesAlongPath(const TraceExtents *extents, const vec3_t outerSize, int contentmask, int *list)
{
    vec3_t mins;
    vec3_t maxs;
    for (int i = 0; i < 3; ++i) {
        // The path may run either way along an axis, so its ends are sorted first. From 10 to -20
        // with an outer size of 15, the bounds are -35 to 25.
        const float low = extents->start[i] < extents->end[i] ? extents->start[i] : extents->end[i];
        const float high = extents->start[i] < extents->end[i] ? extents->end[i] : extents->start[i];
        mins[i] = low - outerSize[i];
        maxs[i] = high + outerSize[i];
    }
    return CM_AreaEntities(mins, maxs, list, WALK_ENTITY_MAX, contentmask);
}

void SV_ClipMoveToEntities(const moveclip_t *clip, TraceResults *results)
{
    int list[WALK_ENTITY_MAX];
    const int count = SV_EntitiesAlongPath(&clip->extents, clip->outerSize, clip->contentmask, list);
    // The results carry over from one entity to the next; at fraction 0 no nearer hit is possible,
    // so the walk ends.
    for (int i = 0; i < count && results->fraction > 0.0f; ++i)
        SV_ClipMoveToEntity(clip, &sv.svEntities[list[i]], results);
}

void SV_PointTraceToEntities(const pointtrace_t *clip, TraceResults *results)
{
    // A point has no size of its own; one unit on each side keeps the search bounds from being
    // flat when the path runs along an axis.
    static const vec3_t s_pointSize = {1.0f, 1.0f, 1.0f};
    int list[WALK_ENTITY_MAX];
    const int count = SV_EntitiesAlongPath(&clip->extents, s_pointSize, clip->contentmask, list);
    for (int i = 0; i < count && results->fraction > 0.0f; ++i) {
        // The filter takes the entity number and runs before the trace; a null filter lets every
        // candidate through.
        if (clip->filter && !clip->filter(list[i]))
            continue;
        SV_PointTraceToEntity(clip, &sv.svEntities[list[i]], results);
    }
}

int SV_SightTraceToEntities(const sightclip_t *clip)
{
    int list[WALK_ENTITY_MAX];
    const int count = SV_EntitiesAlongPath(&clip->extents, clip->outerSize, clip->contentmask, list);
    for (int i = 0; i < count; ++i) {
        // The value is passed on unchanged. It belongs to the first blocker in list order, which
        // need not be the nearest.
        if (const int blocked = SV_SightTraceToEntity(clip, list[i]))
            return blocked;
    }
    return 0;
}

static bool SV_HasRotation(const vec3_t angles)
{
    return angles[0] != 0.0f || angles[1] != 0.0f || angles[2] != 0.0f;
}

void SV_TransformedBoxTrace(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins,
                            const vec3_t maxs, clipHandle_t model, int contentmask, const vec3_t origin,
                            const vec3_t angles)
{
    vec3_t localStart;
    vec3_t localEnd;
    // Subtracting the origin puts the path where the model sits at zero.
    Vec3Sub(start, origin, localStart);
    Vec3Sub(end, origin, localEnd);
    if (!SV_HasRotation(angles)) {
        CM_Trace(results, localStart, localEnd, mins, maxs, model, contentmask, nullptr);
        return;
    }
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    vec3_t turnedStart;
    vec3_t turnedEnd;
    AxisTransformVec3(axis, localStart, turnedStart);
    AxisTransformVec3(axis, localEnd, turnedEnd);
    // The caller's results may already hold a hit from another model. Only a lower fraction shows
    // that the normal was written by this trace and is in model space; turning an older normal
    // would spoil it.
    const float oldFraction = results->fraction;
    CM_Trace(results, turnedStart, turnedEnd, mins, maxs, model, contentmask, nullptr);
    if (results->fraction < oldFraction) {
        vec3_t normal;
        // The turn reads all three components while it writes, so it needs a separate source.
        Vec3Copy(results->normal, normal);
        AxisTransformVector(axis, normal, results->normal);
    }
}

static void SV_ClearTrace(TraceResults *results)
{
    std::memset(results, 0, sizeof(*results));
    // Zeroed memory alone would read as blocked at the start; 1 means the whole path is clear.
    results->fraction = 1.0f;
    results->partIndex = TRACE_PART_INDEX_NONE;
}

static int SV_Blocked(const TraceResults *results)
{
    // A box that starts in solid counts as blocked even if the fraction stayed at 1.
    return results->fraction < 1.0f || results->startsolid || results->allsolid ? 1 : 0;
}

int SV_TransformedBoxSightTrace(const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
                                clipHandle_t model, int contentmask, const vec3_t origin, const vec3_t angles)
{
    TraceResults results;
    SV_ClearTrace(&results);
    SV_TransformedBoxTrace(&results, start, end, mins, maxs, model, contentmask, origin, angles);
    return SV_Blocked(&results);
}

int SV_WorldBoxSightTrace(int hint, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
                          int contentmask)
{
    TraceResults results;
    CM_BoxTrace(&results, start, end, mins, maxs, contentmask, nullptr);
    return SV_Blocked(&results);
}

int SV_WorldPointSightTrace(int hint, const vec3_t start, const vec3_t end, const IgnoreEntParams *params)
{
    TraceResults results;
    // A box of no size is a point; the mask and the rest of the trace's parameters come from the
    // same block.
    CM_BoxTrace(&results, start, end, s_zeroVec, s_zeroVec, static_cast<int>(params->contentmask), params);
    return SV_Blocked(&results);
}

void SV_TraceStaticModels(TraceResults *results, const vec3_t start, const vec3_t end, int contentmask)
{
}

bool SV_SightTraceStaticModels(const vec3_t start, const vec3_t end, int contentmask)
{
    // True means clear here, the opposite sense of the sight tests above, where non-zero means
    // blocked.
    return true;
}
