#pragma once
// What the ropes ask of the renderer front end: the views' frustum and bounds tests, the world's
// rope material and the frame's rope list. A dedicated server has no view and draws no scene:
// every segment is culled, no box is in a view and the list stays empty.
#include <cstdint>

#include "universal/q_shared.h"

struct Material;

enum : int {
    R_MAX_ROPES_PER_FRAME = 96,
};

struct GfxRopeEntry {
    float halfWidth[2];
    Material *material;
    int pointCount;
    const float (*points)[3];
    int32_t *lightingHandle;
    uint32_t viewBits;
};

// True when the local client's view frustum, grown by the margin, does not hold the segment.
bool R_CullSegmentByFrustum(int localClientNum, const vec3_t start, const vec3_t end, float margin);
// The bits of the local client's views the box lies in.
uint32_t R_BoxVisibleInViews(const vec3_t mins, const vec3_t maxs, int localClientNum);
// The world's own rope material, null without one.
Material *R_GetWorldRopeMaterial();
// Appends a rope to the frame's scene; false once the frame holds its 96.
bool R_AddRopeToScene(const GfxRopeEntry &entry);
