#pragma once
// What the effects system asks of the renderer back end: its 40 occlusion queries. Without a
// device nothing is ever tested, so a query reports its origin fully visible.
#include <cstdint>

enum : int {
    RB_OCCLUSION_QUERY_LIMIT = 40,
    RB_OCCLUSION_QUERY_NONE = 0xFFFF,
};

// A query handle 0..39, or RB_OCCLUSION_QUERY_NONE (with its renderer warning) when all are taken.
int RB_AllocOcclusionQuery(int localClientNum, const float *origin, int count, float depthBias);
void RB_FreeOcclusionQuery(int handle);
void RB_GetOcclusionQueryUsage(int *outMax, int *outCount);
float RB_OcclusionQueryGetVisibility(int handle);
void RB_OcclusionQuerySetOrigin(int handle, const float origin[3]);
