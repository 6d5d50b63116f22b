#pragma once
// What the physics ropes ask of the renderer front end: the views' frustum and bounds tests, the
// world's rope material and the frame's rope list (r_rope_render).
#include <cstdint>

#include "universal/q_shared.h"

struct Material;

enum : int {
    R_MAX_ROPES_PER_FRAME = 96,
};

struct GfxRopeEntry {
    float halfWidth[2]; // at the first and the last point
    Material *material;
    int segmentCount;         // points holds segmentCount + 1 positions
    const float (*points)[3];
    int32_t *lightingHandle;  // the rope's cached model-lighting handle
    uint32_t viewBits;
};

// True when the local client's view frustum, grown by the margin, does not hold the segment.
bool R_CullSegmentByFrustum(int localClientNum, const vec3_t start, const vec3_t end, float margin);
// The bits of the local client's scene views the box lies in.
uint32_t R_BoxVisibleInViews(const vec3_t mins, const vec3_t maxs, int localClientNum);
// The world's own rope material, null without one.
Material *R_GetWorldRopeMaterial();
// Appends a rope to the frame's list; false once the frame holds its 96 (or for a rope the list
// refuses).
bool R_AddRopeToScene(const GfxRopeEntry &entry);
