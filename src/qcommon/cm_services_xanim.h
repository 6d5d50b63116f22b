#pragma once
// What the model system asks of the collision model before it exists: the brush record that
// physics collision maps are built of, the trace result record that hit traces write, and the
// segment-against-box test of traces.
#include <cstdint>

#include "universal/com_bounds.h"

struct ClipStaticModel;

struct CollisionBrushSide {
    CollisionPlane *plane;
    int32_t contents;
    int32_t surfaceFlags;
};
static_assert(sizeof(CollisionBrushSide) == 12);

// The six axial sides are held as bounds and materials; sides holds the others.
struct CollisionBrush {
    vec3_t mins;
    int32_t contents;
    vec3_t maxs;
    uint32_t numsides;
    CollisionBrushSide *sides;
    int32_t axialContents[2][3];
    int32_t axialSurfaceFlags[2][3];
    uint32_t numverts;
    vec3_t *verts;
    void *edgeData; // not set by the loaders that build brushes here
};
static_assert(sizeof(CollisionBrush) == 96);

enum TraceHitType : int32_t {
    TRACE_HITTYPE_NONE = 0,
    TRACE_HITTYPE_ENTITY = 1,
    TRACE_HITTYPE_DYNENT_MODEL = 2,
    TRACE_HITTYPE_DYNENT_BRUSH = 3,
    TRACE_HITTYPE_GLASS = 4,
};

// Cleared to zero with fraction 1 before a trace; a trace only reports hits nearer than the
// fraction it finds.
struct TraceResults {
    vec3_t normal;
    float fraction;
    int32_t sflags;
    uint32_t contents;
    TraceHitType hitType;
    uint16_t hitId;
    uint16_t modelIndex;
    uint16_t partName;
    uint16_t partIndex;
    uint16_t partGroup;
    uint8_t allsolid;
    uint8_t startsolid;
    uint8_t walkable;
    ClipStaticModel *staticModel;
    int32_t partitionIndex;
    uint32_t reserved[2];
};
static_assert(sizeof(TraceResults) == 60);

// A segment with its per-axis inverse deltas (1 / (start - end), 0 where they are equal).
struct TraceExtents {
    vec3_t start;
    vec3_t end;
    vec3_t invDelta;
};
static_assert(sizeof(TraceExtents) == 36);

void CM_CalcTraceExtents(TraceExtents *extents);
// Whether the segment, up to the fraction limit, meets the box; reaching it exactly at the
// limit is a miss.
bool CM_TraceBox(const TraceExtents *extents, const vec3_t mins, const vec3_t maxs, float fractionLimit);
