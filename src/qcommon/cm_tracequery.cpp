/*
 * Answers position queries by building paths or points and handing them to the shared trace code:
 * box traces against placed models, water height, height lock patches, undertow volumes and
 * projection onto a brush. Placed models are traced by moving the path into the model's space and,
 * when the model is rotated, turning the hit normal back. Results accumulate, as a trace replaces
 * a hit only with a nearer one, so a query starts from a cleared result with fraction 1. The point
 * queries read the loaded collision map in cm, and some also read the tables of other subsystems
 * or the server's entities.
 */
#include "qcommon/cm_tracequery.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "cgame/cg_undertow.h"
#include "game/g_local.h"
#include "qcommon/cm_test.h"
#include "qcommon/cm_tracebox.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_path.h"

enum : int32_t {
    CONTENTS_WATER = 32,
    // Any surface type: the six bits 20 to 25 of the surface flags.
    SURF_TYPE_MASK = 0x3F00000,
};

static TraceResults CM_ClearedResult()
{
    // Zeroing alone would leave fraction 0, which reads as blocked at the start and lets no later
    // hit be nearer. Fraction 1 means the whole path is free.
    TraceResults results;
    std::memset(&results, 0, sizeof(results));
    results.fraction = 1.0f;
    return results;
}

// Placed models

namespace {

// The box centred on the path: the path moves by the box's centre and back by the origin, the box
// keeps its half size.
struct CentredBox {
    vec3_t mins;
    vec3_t maxs;
    vec3_t start;
    vec3_t end;
};

} // namespace

static CentredBox CM_CentredBox(const vec3_t mins, const vec3_t maxs, const vec3_t start, const vec3_t end,
                                const vec3_t origin)
{
    CentredBox box;
    for (int i = 0; i < 3; ++i) {
        // With mins z 0 and maxs z 72 the centre is 36: the box becomes -36 to 36 and both path
        // ends rise by 36, so the swept volume stays the same.
        const float centre = (mins[i] + maxs[i]) / 2.0f;
        box.maxs[i] = maxs[i] - centre;
        box.mins[i] = -box.maxs[i];
        box.start[i] = start[i] + centre - origin[i];
        box.end[i] = end[i] + centre - origin[i];
    }
    return box;
}

// The rows of axis are the model's axes in world space: dot products with them take the path into
// model space. The box itself is not rotated, so it is swept aligned to the model's axes. results
// must hold a valid fraction on entry.
void CM_TransformedTrace(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins,
                         const vec3_t maxs, clipHandle_t model, int contentmask, const vec3_t origin,
                         const vec3_t axis[3])
{
    const CentredBox box = CM_CentredBox(mins, maxs, start, end, origin);
    vec3_t localStart;
    vec3_t localEnd;
    for (int i = 0; i < 3; ++i) {
        localStart[i] = Vec3Dot(box.start, axis[i]);
        localEnd[i] = Vec3Dot(box.end, axis[i]);
    }
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    const float oldFraction = results->fraction;
    CM_Trace(results, localStart, localEnd, box.mins, box.maxs, model, contentmask, &params);
    // Without a nearer hit the normal still belongs to an earlier trace and is already in world
    // space, so rotating it here would spoil it.
    if (!(results->fraction < oldFraction))
        return;
    // The copy is needed because the loop overwrites the normal while every component still
    // depends on all three old values.
    const vec3_t local = {results->normal[0], results->normal[1], results->normal[2]};
    for (int i = 0; i < 3; ++i)
        results->normal[i] = axis[0][i] * local[0] + axis[1][i] * local[1] + axis[2][i] * local[2];
}

// Keeps what results already holds, so a caller can run several models into one result and end
// with the nearest hit. With zero angles the model's axes are the world's, so the normal needs no
// turning back.
void CM_TransformedBoxTraceInternal(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins,
                                    const vec3_t maxs, clipHandle_t model, int contentmask, const vec3_t origin,
                                    const vec3_t angles)
{
    if (angles[0] != 0.0f || angles[1] != 0.0f || angles[2] != 0.0f) {
        vec3_t axis[3];
        AnglesToAxis(angles, axis);
        CM_TransformedTrace(results, start, end, mins, maxs, model, contentmask, origin, axis);
        return;
    }
    const CentredBox box = CM_CentredBox(mins, maxs, start, end, origin);
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    CM_Trace(results, box.start, box.end, box.mins, box.maxs, model, contentmask, &params);
}

void CM_TransformedBoxTrace(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins,
                            const vec3_t maxs, clipHandle_t model, int contentmask, const vec3_t origin,
                            const vec3_t angles)
{
    *results = CM_ClearedResult();
    CM_TransformedBoxTraceInternal(results, start, end, mins, maxs, model, contentmask, origin, angles);
}

// Path tests

bool CM_PointNearTracePath(const TraceExtents *extents, const vec3_t point, float radius, float fractionLimit)
{
    vec3_t delta;
    vec3_t toPoint;
    Vec3Sub(extents->end, extents->start, delta);
    Vec3Sub(point, extents->start, toPoint);
    float lengthSq = Vec3Dot(delta, delta);
    // A path of no length has a zero delta; dividing by 1 gives t = 0 and the test becomes a
    // distance check from the start.
    if (!(lengthSq > 0.0f))
        lengthSq = 1.0f;
    float t = Vec3Dot(toPoint, delta) / lengthSq;
    t = t < 0.0f ? 0.0f : t;
    // For a path from x 0 to x 100, a point at x 150 and a limit of 0.5, t goes from 1.5 to 0.5
    // and the nearest point is x 50. The distance is then 100, and a radius of exactly 100 still
    // fails.
    t = t > fractionLimit ? fractionLimit : t;
    vec3_t nearest;
    Vec3Mad(extents->start, t, delta, nearest);
    return radius * radius > Vec3DistanceSq(point, nearest);
}

// Points

int32_t CM_PointTraceToEndPos(const vec3_t start, const vec3_t end, int contentmask, int surfaceMask, vec3_t endPos,
                              float *fraction, vec3_t normal)
{
    // The walk below starts at world node 0, so a map with nodes must be loaded.
    ASSERT((cm.numNodes));
    const vec3_t point = {0.0f, 0.0f, 0.0f};
    TraceWork tw;
    CM_SetupTraceWork(&tw, start, end, point, point, contentmask);
    CM_SetupMovingTraceWork(&tw);
    TraceResults trace = CM_ClearedResult();
    const vec4_t p1 = {tw.extents.start[0], tw.extents.start[1], tw.extents.start[2], 0.0f};
    const vec4_t p2 = {tw.extents.end[0], tw.extents.end[1], tw.extents.end[2], trace.fraction};
    CM_TraceThroughTree(&tw, 0, p1, p2, &trace);
    // The fraction and normal are written whatever the outcome, but endPos only when the surface
    // matches or the start is solid.
    if (fraction)
        *fraction = trace.fraction;
    if (normal)
        Vec3Copy(trace.normal, normal);
    // Only the nearest hit is examined: a surface without a bit of surfaceMask is not passed
    // through to look for a matching one behind it.
    if (trace.fraction != 1.0f && (trace.sflags & surfaceMask)) {
        for (int i = 0; i < 3; ++i)
            endPos[i] = start[i] + trace.fraction * (end[i] - start[i]);
        return trace.sflags;
    }
    // Here the flags are returned without being tested against surfaceMask, and the end position
    // is the start itself.
    if (trace.startsolid) {
        Vec3Copy(start, endPos);
        return trace.sflags;
    }
    return 0;
}

// The entity the dvar names, as a linked entity's record; null for none. The dvar's range ends
// at 1024, one past the last entity number, which names none. The dvar is the console's: it may
// name an entity while no game runs, or one that is not in the world.
static const svEntity_t *CM_WaterBrushEntity()
{
    // Traces run on several threads: each keeps its own lookup.
    static thread_local DvarLookup s_entity{"waterbrush_entity"};
    const dvar_t *dvar = Dvar_FindCached(&s_entity);
    if (!dvar)
        return nullptr;
    const int entityNum = Dvar_GetInt(dvar);
    // Number 0 is turned away too, so a dvar of 0 selects no entity. These checks must come before
    // the record lookup.
    if (entityNum <= 0 || entityNum >= MAX_GENTITIES || !sv.gentities)
        return nullptr;
    const svEntity_t *ent = SV_SvEntityForNum(entityNum);
    const game_entity_t *gent = SV_GEntityForSvEntity(ent);
    return gent->r.inuse && gent->r.linked ? ent : nullptr;
}

static float CM_HitHeight(const vec3_t start, const vec3_t end, float fraction)
{
    return start[2] + (end[2] - start[2]) * fraction;
}

// down is added, so it must be negative to reach below the point. With z 100, up 50 and down -200
// the path runs from 150 to -100, and a hit at fraction 0.4 lies at 50. The higher of the entity's
// hit and the world's water surface wins; with neither, CM_NO_WATER_HEIGHT comes back.
float CM_GetWaterHeight(const vec3_t point, float up, float down)
{
    const vec3_t start = {point[0], point[1], point[2] + up};
    const vec3_t end = {point[0], point[1], point[2] + down};
    float height = CM_NO_WATER_HEIGHT;
    if (const svEntity_t *ent = CM_WaterBrushEntity()) {
        pointtrace_t clip;
        std::memset(&clip, 0, sizeof(clip));
        Vec3Copy(start, clip.extents.start);
        Vec3Copy(end, clip.extents.end);
        CM_CalcTraceExtents(&clip.extents);
        clip.contentmask = -1;
        TraceResults trace = CM_ClearedResult();
        SV_PointTraceToEntity(&clip, ent, &trace);
        if (trace.fraction < 1.0f) {
            const float hit = CM_HitHeight(start, end, trace.fraction);
            if (hit > height)
                height = hit;
        }
    }
    vec3_t surface;
    if (CM_PointTraceToEndPos(start, end, CONTENTS_WATER, SURF_TYPE_MASK, surface, nullptr, nullptr) &&
        surface[2] >= height)
        height = surface[2];
    return height;
}

// Brush models of other subsystems' tables

bool CM_TraceBrushModelsVertical(const vec3_t point, float dist, float *height, uint8_t includeAll)
{
    ASSERT(num_heli_height_lock_patches <= MAX_HELI_HEIGHT_LOCK_PATCHES);
    return CM_TraceHeliPatchesVertical(point, dist, height, includeAll, heli_height_lock_patches,
                                       num_heli_height_lock_patches);
}

// Returns the hit closest in height to the point, not the first along the path. For a point at z
// 500 and dist 200, hits at 650 and 450 yield 450. On a tie the earlier patch stays, and without a
// hit height is left unwritten.
bool CM_TraceHeliPatchesVertical(const vec3_t point, float dist, float *height, uint8_t includeAll,
                                 const heli_height_lock_patch_t *patches, int count)
{
    ASSERT((height));
    const vec3_t start = {point[0], point[1], point[2] + dist};
    const vec3_t end = {point[0], point[1], point[2] - dist};
    const vec3_t box = {0.0f, 0.0f, 0.0f};
    const vec3_t angles = {0.0f, 0.0f, 0.0f};
    float best = FLT_MAX;
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const heli_height_lock_patch_t *patch = &patches[i];
        if (!includeAll && !patch->enabled)
            continue;
        // Each patch gets its own fresh result: a shared one would let a higher hit hide a lower
        // patch that is closer to the point.
        TraceResults trace = CM_ClearedResult();
        trace.partIndex = TRACE_PART_INDEX_NONE;
        CM_TransformedBoxTraceInternal(&trace, start, end, box, box, patch->model, -1, patch->origin, angles);
        if (!(trace.fraction < 1.0f))
            continue;
        const float hit = CM_HitHeight(start, end, trace.fraction);
        if (std::fabs(hit - point[2]) < best) {
            best = std::fabs(hit - point[2]);
            found = true;
            *height = hit;
        }
    }
    return found;
}

bool CM_IsBrushModelHandle(int model)
{
    // Handle 0 is not accepted. The sign is tested first, since a negative number cast to unsigned
    // would become a large one.
    return model > 0 && static_cast<uint32_t>(model) < cm.numSubModels;
}

bool CM_FindHeightLockHeight(const vec3_t point, float *height)
{
    // The long search runs only when the short one finds nothing, and both skip patches that are
    // not enabled.
    return CM_TraceBrushModelsVertical(point, 200.0f, height, 0) ||
           CM_TraceBrushModelsVertical(point, 3000.0f, height, 0);
}

// The brush of an undertow volume: its model's brush tree must be a single leaf of brushes, of
// which the first is the volume. A model of no brushes, or whose brushes split into a tree,
// holds no point.
static const CollisionBrush *CM_UndertowBrush(clipHandle_t model)
{
    if (model >= cm.numSubModels)
        return nullptr;
    const int root = cm.cmodels[model].leaf.leafBrushNode;
    if (!root)
        return nullptr;
    const LeafBrushNode *node = &cm.info.leafbrushNodes[root];
    // A count of 0 is a plain split and a negative one a split with its own brushes in the next
    // node. Only a positive count has a brush list in data.leaf, so the read below relies on this
    // test.
    if (node->leafBrushCount <= 0)
        return nullptr;
    return &cm.info.brushes[node->data.leaf.brushes[0]];
}

// Strictly inside the brush's box.
static bool CM_PointInUndertowBrush(const vec3_t p, const CollisionBrush *brush)
{
    for (int i = 0; i < 3; ++i) {
        if (!(p[i] > brush->mins[i] && p[i] < brush->maxs[i]))
            return false;
    }
    return CM_PointBehindBrushSides(p, brush);
}

// The first volume in table order that holds the point decides; overlapping volumes are not
// summed. Without one, dir and force stay unwritten.
bool CM_UndertowAtPoint(const vec3_t point, vec3_t dir, float *force)
{
    ASSERT((force));
    for (int i = 0; i < num_undertow_volumes; ++i) {
        ASSERT((i < MAX_UNDERTOW_VOLUMES));
        const UndertowVolume *volume = &undertow_volumes[i];
        const CollisionBrush *brush = CM_UndertowBrush(volume->model);
        vec3_t local;
        // The brush lies in model space, and only the origin is taken off, so volumes are treated
        // as unrotated.
        Vec3Sub(point, volume->origin, local);
        if (!brush || !CM_PointInUndertowBrush(local, brush))
            continue;
        Vec3Copy(volume->dir, dir);
        *force = volume->force;
        return true;
    }
    return false;
}

bool CM_PointPushForce(const vec3_t, vec3_t, float *)
{
    return false;
}

void CM_ProjectPointIntoBrush(const vec3_t point, const CollisionBrush *brush, vec3_t out)
{
    // Clamps to the brush's box first; a point already within the box and behind all sides comes
    // out unchanged.
    for (int i = 0; i < 3; ++i) {
        const float low = point[i] < brush->mins[i] ? brush->mins[i] : point[i];
        out[i] = low > brush->maxs[i] ? brush->maxs[i] : low;
    }
    // One pass in side order, each push starting from the previous result. With normal (0.6, 0.8,
    // 0), dist 10 and out (10, 10, 0), r is 4 and the point moves to (7.6, 6.8, 0), exactly on the
    // plane.
    for (uint32_t k = 0; k < brush->numsides; ++k) {
        const CollisionPlane *plane = brush->sides[k].plane;
        const float r = Vec3Dot(plane->normal, out) - plane->dist;
        if (r > 0.0f)
            Vec3Mad(out, -r, plane->normal, out);
    }
}
