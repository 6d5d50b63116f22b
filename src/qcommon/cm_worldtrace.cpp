/*
 * Follows a path through the world sectors and tests the entities or static models that lie along
 * it. An entry point fills a walk record with its mask, path and result and starts one of two
 * shared descents at the root, one for a path with a box size and one for a thin path; point sight
 * checks against entities use a recursion of their own. The record decides which sectors to enter,
 * what to test there and when to stop. Trace walks write into the caller's result and keep looking
 * for nearer hits, while sight walks end at the first blocker.
 */
#include "qcommon/cm_worldtrace.h"

#include <algorithm>

#include "qcommon/cm_staticmodel_load_obj.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_world.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

enum : int {
    WORLD_SECTOR_ROOT = 1,
};

// A walk carries the current piece of the path as two points, each with the trace fraction it
// stands for as a fourth value; only trace walks read it, to stop past the nearest hit.
static void CM_LerpWalkPoint(const vec4_t p1, const vec4_t p2, float frac, vec4_t out)
{
    // Going over all four values keeps the fraction in step with the position: halfway between
    // fractions 0 and 1 it is 0.5.
    for (int i = 0; i < 4; ++i)
        out[i] = p1[i] + frac * (p2[i] - p1[i]);
}

static void CM_WalkPoint(const vec3_t p, float fraction, vec4_t out)
{
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out[3] = fraction;
}

// Walks

// The box walk: a sector's own things, then the children whose side the path, widened by the
// clip's outer size, reaches: the near side first with the piece up to the band's far edge, the
// far side with the piece from the band's near edge. Returns the first non-zero test.
template <class Walk>
static int CM_BoxWalk_r(const Walk &walk, const vec3_t outerSize, uint16_t index, const vec4_t p1In, const vec4_t p2)
{
    vec4_t p1;
    Vec4Copy(p1In, p1);
    for (;;) {
        const WorldSector *sector = &cm_world.sectors[index];
        // A missing child leads to sector 0, which holds nothing and has no contents.
        if (!walk.Enters(sector))
            return 0;
        // The sector's own things straddle its split or were left here unsorted, so they are
        // tested whichever side the path takes.
        if (const int result = walk.Test(sector))
            return result;
        const int axis = sector->tree.axis;
        const float t1 = p1[axis] - sector->tree.dist;
        const float t2 = p2[axis] - sector->tree.dist;
        const float offset = outerSize[axis];
        // offset widens the split into a band. With offset 16, a path whose distances are 48 and
        // 30 cannot reach anything in child 1, so no splitting is needed.
        if (std::min(t1, t2) >= offset) {
            index = sector->tree.child[0];
            continue;
        }
        if (std::max(t1, t2) <= -offset) {
            index = sector->tree.child[1];
            continue;
        }
        // The near piece is walked before the far one, so once a piece starts at or past the
        // nearest hit nothing below can come nearer. The sector's own things have been tested by
        // then.
        if (walk.PastNearestHit(p1))
            return 0;
        const float d = t2 - t1;
        // When the path runs parallel to the split inside the band, d is 0 and these defaults send
        // the whole piece to both children.
        int side = 0;
        float frac = 1.0f;
        float frac2 = 0.0f;
        if (d < 0.0f) {
            // The two pieces overlap across the band. From 48 to -48 with offset 16, frac is 64 /
            // 96 = 0.667 and frac2 is 32 / 96 = 0.333, so child 0 gets the first two thirds and
            // child 1 the last two thirds.
            frac = (t1 + offset) / -d;
            frac2 = (t1 - offset) / -d;
        } else if (d > 0.0f) {
            side = 1;
            frac = (-t1 + offset) / d;
            frac2 = (-t1 - offset) / d;
        }
        ASSERT(frac >= 0.0f);
        // A path that ends inside the band can give a frac above 1, and one that starts inside it
        // gives a frac2 below 0, so both are clamped to the piece. The opposite limits hold
        // because the two tests above have already sent away paths that stay outside the band.
        frac = std::min(frac, 1.0f);
        ASSERT(frac2 <= 1.0f);
        frac2 = std::max(frac2, 0.0f);
        vec4_t mid;
        CM_LerpWalkPoint(p1, p2, frac, mid);
        if (const int result = CM_BoxWalk_r(walk, outerSize, sector->tree.child[side], p1, mid))
            return result;
        CM_LerpWalkPoint(p1, p2, frac2, p1);
        index = sector->tree.child[1 - side];
    }
}

// The point walk: a sector's own things, then the side holding the whole piece, or the start's
// side up to the split point and then the end's side from it.
template <class Walk> static int CM_PointWalk_r(const Walk &walk, uint16_t index, const vec4_t p1In, const vec4_t p2)
{
    vec4_t p1;
    Vec4Copy(p1In, p1);
    for (;;) {
        const WorldSector *sector = &cm_world.sectors[index];
        if (!walk.Enters(sector))
            return 0;
        if (const int result = walk.Test(sector))
            return result;
        const int axis = sector->tree.axis;
        const float t1 = p1[axis] - sector->tree.dist;
        const float t2 = p2[axis] - sector->tree.dist;
        // Both on one side, or touching the split: a piece in the split plane goes to child 0.
        if (t1 * t2 >= 0.0f) {
            // Distances of 0 and -5 have a minimum below 0 and go to child 1, since nothing in
            // child 0 reaches down to the split.
            index = sector->tree.child[std::min(t1, t2) >= 0.0f ? 0 : 1];
            continue;
        }
        if (walk.PastNearestHit(p1))
            return 0;
        // The signs differ here, so the divisor is not 0: distances of 30 and -10 give 30 / 40 =
        // 0.75.
        const float frac = t1 / (t1 - t2);
        ASSERT(frac >= 0.0f && frac <= 1.0f);
        vec4_t split;
        CM_LerpWalkPoint(p1, p2, frac, split);
        // As the signs differ, an end above the split means that the start is below it, in child
        // 1.
        const int startSide = t2 >= 0.0f ? 1 : 0;
        if (const int result = CM_PointWalk_r(walk, sector->tree.child[startSide], p1, split))
            return result;
        Vec4Copy(split, p1);
        index = sector->tree.child[1 - startSide];
    }
}

// What each walk does in a sector

namespace {

struct EntityWalk {
    int32_t contentmask;
    bool Enters(const WorldSector *sector) const { return (sector->contents.contentsEntities & contentmask) != 0; }
};

struct StaticModelWalk {
    int32_t contentmask;
    TraceExtents extents; // the whole path, for the models' box test
    bool Enters(const WorldSector *sector) const { return (sector->contents.contentsStaticModels & contentmask) != 0; }
};

struct ClipMoveWalk : EntityWalk {
    const moveclip_t *clip;
    TraceResults *trace;
    int Test(const WorldSector *sector) const
    {
        for (uint16_t num = sector->contents.entities; num; num = SV_SvEntityForNum(num - 1)->nextEntityInWorldSector) {
            const svEntity_t *ent = SV_SvEntityForNum(num - 1);
            // The sector's mask combines many entities, so passing it says nothing about this one,
            // which is checked by itself.
            if (ent->linkcontents & clip->contentmask)
                SV_ClipMoveToEntity(clip, ent, trace);
        }
        return 0;
    }
    bool PastNearestHit(const vec4_t p1) const { return p1[3] >= trace->fraction; }
};

struct ClipSightWalk : EntityWalk {
    const moveclip_t *clip;
    int Test(const WorldSector *sector) const
    {
        for (uint16_t num = sector->contents.entities; num; num = SV_SvEntityForNum(num - 1)->nextEntityInWorldSector) {
            if (const int result = SV_SightTraceToEntity(clip, num - 1))
                return result;
        }
        return 0;
    }
    // A sight check ends at the first blocker, so there is no nearest hit to compare with.
    bool PastNearestHit(const vec4_t) const { return false; }
};

struct PointTraceWalk : EntityWalk {
    const pointtrace_t *clip;
    TraceResults *trace;
    int32_t (*filter)(int32_t entityNum);
    int Test(const WorldSector *sector) const
    {
        for (uint16_t num = sector->contents.entities; num; num = SV_SvEntityForNum(num - 1)->nextEntityInWorldSector) {
            if (!filter || filter(num - 1))
                SV_PointTraceToEntity(clip, SV_SvEntityForNum(num - 1), trace);
        }
        return 0;
    }
    bool PastNearestHit(const vec4_t p1) const { return trace->fraction <= p1[3]; }
};

struct StaticModelTraceWalk : StaticModelWalk {
    const float *start;
    const float *end;
    TraceResults *trace;
    int Test(const WorldSector *sector) const
    {
        for (uint16_t num = sector->contents.staticModels; num;
             num = cm.staticModelList[num - 1].writable.nextModelInWorldSector) {
            ClipStaticModel *model = &cm.staticModelList[num - 1];
            // The fraction is read again for each model, so a hit on one becomes the limit for the
            // box test of the next.
            if (CM_TraceBox(&extents, model->absmin, model->absmax, trace->fraction))
                CM_TraceStaticModel(model, trace, start, end, contentmask);
        }
        return 0;
    }
    bool PastNearestHit(const vec4_t p1) const { return trace->fraction <= p1[3]; }
};

struct StaticModelSightWalk : StaticModelWalk {
    const float *start;
    const float *end;
    int Test(const WorldSector *sector) const
    {
        for (uint16_t num = sector->contents.staticModels; num;
             num = cm.staticModelList[num - 1].writable.nextModelInWorldSector) {
            const ClipStaticModel *model = &cm.staticModelList[num - 1];
            // The inner call gives 0 when the model blocks the path, which is turned into 1 here
            // to stop the walk.
            if (CM_TraceBox(&extents, model->absmin, model->absmax, 1.0f) &&
                !CM_SightTraceStaticModel(model, start, end, contentmask))
                return 1;
        }
        return 0;
    }
    bool PastNearestHit(const vec4_t) const { return false; }
};

} // namespace

static TraceExtents CM_PathExtents(const vec3_t start, const vec3_t end)
{
    TraceExtents extents;
    Vec3Copy(start, extents.start);
    Vec3Copy(end, extents.end);
    CM_CalcTraceExtents(&extents);
    return extents;
}

// The entry points

void CM_ClipMoveToEntities(const moveclip_t *clip, TraceResults *trace)
{
    PIXBeginNamedEvent(0xFFFFFFFF, "clipmoveentities");
    ClipMoveWalk walk;
    walk.contentmask = clip->contentmask;
    walk.clip = clip;
    walk.trace = trace;
    vec4_t p1;
    vec4_t p2;
    CM_WalkPoint(clip->extents.start, 0.0f, p1);
    // The end carries the fraction already in the trace, so an earlier hit limits this walk: a
    // trace that arrives with fraction 0 still tests the root's own entities but stops at the
    // first split it would have to cross.
    CM_WalkPoint(clip->extents.end, trace->fraction, p2);
    CM_BoxWalk_r(walk, clip->outerSize, WORLD_SECTOR_ROOT, p1, p2);
    PIXEndNamedEvent();
}

int CM_ClipSightTraceToEntities(const moveclip_t *clip)
{
    ClipSightWalk walk;
    walk.contentmask = clip->contentmask;
    walk.clip = clip;
    vec4_t p1;
    vec4_t p2;
    CM_WalkPoint(clip->extents.start, 0.0f, p1);
    CM_WalkPoint(clip->extents.end, 0.0f, p2);
    return CM_BoxWalk_r(walk, clip->outerSize, WORLD_SECTOR_ROOT, p1, p2);
}

void CM_PointTraceToEntities(const pointtrace_t *clip, TraceResults *trace, const IgnoreEntParams *params)
{
    ASSERT(params);
    PIXBeginNamedEvent(0xFFFFFFFF, "pointtraceentities");
    PointTraceWalk walk;
    walk.contentmask = clip->contentmask;
    walk.clip = clip;
    walk.trace = trace;
    walk.filter = params->filter;
    vec4_t p1;
    vec4_t p2;
    CM_WalkPoint(clip->extents.start, 0.0f, p1);
    CM_WalkPoint(clip->extents.end, trace->fraction, p2);
    CM_PointWalk_r(walk, WORLD_SECTOR_ROOT, p1, p2);
    PIXEndNamedEvent();
}

// The sectors below a sector are walked before its own entities.
static int CM_PointSightTraceToEntities_r(const pointtrace_t *clip, uint16_t index, const vec3_t p1, const vec3_t p2)
{
    const WorldSector *sector = &cm_world.sectors[index];
    if (!(sector->contents.contentsEntities & clip->contentmask))
        return 0;
    const int axis = sector->tree.axis;
    const float t1 = p1[axis] - sector->tree.dist;
    const float t2 = p2[axis] - sector->tree.dist;
    if (t1 * t2 >= 0.0f) {
        // When several entities block the path, this order decides whose result is returned;
        // CM_PointWalk_r, which tests a sector's own things first, could return another's.
        if (const int result =
                CM_PointSightTraceToEntities_r(clip, sector->tree.child[std::min(t1, t2) >= 0.0f ? 0 : 1], p1, p2))
            return result;
    } else {
        const float frac = t1 / (t1 - t2);
        ASSERT(frac >= 0.0f && frac <= 1.0f);
        vec3_t split;
        for (int i = 0; i < 3; ++i)
            split[i] = p1[i] + (p2[i] - p1[i]) * frac;
        const int startSide = t2 >= 0.0f ? 1 : 0;
        if (const int result = CM_PointSightTraceToEntities_r(clip, sector->tree.child[startSide], p1, split))
            return result;
        if (const int result = CM_PointSightTraceToEntities_r(clip, sector->tree.child[1 - startSide], split, p2))
            return result;
    }
    for (uint16_t num = sector->contents.entities; num; num = SV_SvEntityForNum(num - 1)->nextEntityInWorldSector) {
        if (const int result = SV_SightTraceToEntity(clip, num - 1))
            return result;
    }
    return 0;
}

int CM_PointSightTraceToEntities(const pointtrace_t *clip)
{
    return CM_PointSightTraceToEntities_r(clip, WORLD_SECTOR_ROOT, clip->extents.start, clip->extents.end);
}

void CM_PointTraceStaticModels(TraceResults *trace, const vec3_t start, const vec3_t end, int contentmask)
{
    PIXBeginNamedEvent(0xFFFFFFFF, "pointtracestaticmodels");
    StaticModelTraceWalk walk;
    walk.contentmask = contentmask;
    walk.extents = CM_PathExtents(start, end);
    // The record keeps the caller's pointers, which stay valid because the walk ends before this
    // function returns.
    walk.start = start;
    walk.end = end;
    walk.trace = trace;
    vec4_t p1;
    vec4_t p2;
    CM_WalkPoint(start, 0.0f, p1);
    CM_WalkPoint(end, trace->fraction, p2);
    CM_PointWalk_r(walk, WORLD_SECTOR_ROOT, p1, p2);
    PIXEndNamedEvent();
}

int CM_PointSightTraceStaticModels(const vec3_t start, const vec3_t end, int contentmask)
{
    StaticModelSightWalk walk;
    walk.contentmask = contentmask;
    walk.extents = CM_PathExtents(start, end);
    walk.start = start;
    walk.end = end;
    vec4_t p1;
    vec4_t p2;
    CM_WalkPoint(start, 0.0f, p1);
    CM_WalkPoint(end, 0.0f, p2);
    // The answer is reversed: the walk's 1 for a blocked path becomes 0, and a clear path gives 1.
    // CM_PointSightTraceToEntities works the other way round, with 0 when no entity stopped it.
    return CM_PointWalk_r(walk, WORLD_SECTOR_ROOT, p1, p2) ? 0 : 1;
}
