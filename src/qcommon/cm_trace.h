#pragma once
// The one entry through which a box or a point is swept along a straight path through one
// collision model: the world, a brush model, or one of the calling thread's two temporary models
// (a box, traced as the vertical capsule inscribed in it, and a physics collision map). Every
// box is traced as a vertical capsule; the work record holds every value derived from the path
// and the shape, so the tests below it only multiply and compare.
#include <cmath>
#include <cstdint>

#include "qcommon/cm_local.h"
#include "qcommon/cm_traceresults.h"

// How far a brush hit stops before the plane; also widens every split test.
constexpr float SURFACE_CLIP_EPSILON = 0.125f;
// Split distances that differ by no more than this are parallel (0.125 over the world's width).
constexpr float TRACE_EPSILON = 0.125f / (128.0f * 1024.0f - (-128.0f * 1024.0f));
// A surface whose normal's z is at least this counts as floor.
constexpr float WALKABLE_NORMAL_Z = 0.7f;

// The traces assert their points and directions are numbers.
inline bool CM_HasNan(const vec3_t v)
{
    return std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]);
}

// A segment with its per-axis inverse deltas (1 / (start - end), 0 where they are equal).
struct TraceExtents {
    vec3_t start;
    vec3_t end;
    vec3_t invDelta;
};
static_assert(sizeof(TraceExtents) == 36);

// One trace: the centred path of the capsule and everything derived from it.
struct TraceWork {
    vec3_t delta;     // extents.end - extents.start
    vec3_t midpoint;
    vec3_t halfDelta;
    vec3_t halfDeltaAbs;
    vec3_t size;          // half extents of the box
    vec3_t bounds[2];     // the box holding the whole swept capsule
    vec3_t radiusOffset;  // the capsule's half extents: radius, radius, offsetZ + radius
    TraceExtents extents; // the path of the box centre
    float deltaLen;
    float deltaLenSq;
    int32_t contents;
    uint8_t isPoint;       // no size and the trace moves
    uint8_t axialCullOnly; // the swept box is compact: mesh culling uses the three axes only
    float radius;
    float offsetZ; // from the capsule centre to each sphere centre
    float boundingRadius;
    TraceThreadInfo threadInfo; // the calling thread's record, its stamp already advanced
};

// result must be cleared (fraction 1) by the caller; params may be null (no primitive list).
void CM_Trace(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
              clipHandle_t model, int contentmask, const IgnoreEntParams *params);
// Clears results (fraction 1, no part) and traces the world.
void CM_BoxTrace(TraceResults *results, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
                 int contentmask, const IgnoreEntParams *params);
// The work record of a trace, as CM_Trace builds it before it looks at the model: the centred
// path, the capsule, the swept bounds and the thread's record with its stamp advanced.
void CM_SetupTraceWork(TraceWork *tw, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
                       int contentmask);
// The moving-trace part of the set-up: isPoint and radiusOffset.
void CM_SetupMovingTraceWork(TraceWork *tw);

bool CM_IsClipHandleValid(clipHandle_t handle);
int32_t CM_ContentsOfModel(clipHandle_t handle);
// The calling thread's temporary models; each set-up replaces the thread's previous one.
clipHandle_t CM_TempBoxModel(const vec3_t mins, const vec3_t maxs, int contents);
clipHandle_t CM_TempCollmapModel(const CollmapGeomList *collmap);
// Advances the calling thread's trace stamp and copies its record out.
void CM_GetTraceThreadInfo(TraceThreadInfo *threadInfo);
void CM_GetTempModelData(CollisionBrush **boxBrush, CollisionModel **boxModel, const CollmapGeomList ***geoms);
ClipMap *CM_GetClipMap();

void CM_CalcTraceExtents(TraceExtents *extents);
// Whether the segment, up to the fraction limit, meets the box; reaching it exactly at the
// limit is a miss.
bool CM_TraceBox(const TraceExtents *extents, const vec3_t mins, const vec3_t maxs, float fractionLimit);
// The same test continuing from the caller's running enter and leave fractions, which it narrows
// when the segment meets the box (and leaves as they were when not).
bool CM_TraceBoxFractions(const TraceExtents *extents, const vec3_t mins, const vec3_t maxs, float *enterFrac,
                          float *leaveFrac);
