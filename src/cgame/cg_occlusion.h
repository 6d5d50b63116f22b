#pragma once
// The sound occlusion trace: a line against the world's brushes only, the brush that blocked last
// time tried first, with the stretches inside "occlusion_override" volumes left out.
#include <cstdint>

#include "universal/q_shared.h"

struct TraceResults;

enum : int {
    CG_OCCLUSION_CONTENTS = 0x31,
};

// Whether start..end is blocked outside the override volumes; the fraction is of the whole
// segment. brushCache is 0 or the number + 1 of the brush that blocked last.
bool CG_OcclusionTrace(uint32_t *brushCache, const vec3_t start, const vec3_t end, int contentmask,
                       TraceResults *result);
bool CG_OcclusionTraceSegment(uint32_t *brushCache, const vec3_t start, const vec3_t end, int contentmask,
                              TraceResults *result);
