#pragma once
// What the model system asks of the collision model before its traces exist: the trace result
// record that hit traces write, and the segment-against-box test of traces.
#include <cstdint>

#include "qcommon/cm_local.h"

struct ClipStaticModel;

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
