#pragma once
// Rope rendering: the frame's list of visible physics ropes, each tessellated into the code mesh
// as a camera-facing ribbon when far from the camera or a half tube when near, one code-mesh draw
// surface per rope.
#include <cstdint>

#include "gfx_d3d/r_model_lighting.h"
#include "universal/q_shared.h"

struct Material;

enum : int {
    GFX_MAX_ROPES = 96,
    GFX_ROPE_RIBBON_RING = 2,
    GFX_ROPE_TUBE_RING = 5,
    GFX_ROPE_RIBBON_SEGMENT_INDICES = 6,
    GFX_ROPE_TUBE_SEGMENT_INDICES = 24,
    // The most segments a rope may have: a tube of that many stays inside 16-bit vertex numbers.
    GFX_ROPE_MAX_SEGMENTS = 256,
    GFX_ROPE_DEFAULT_REGION = 15,
};

struct GfxRope {
    float startThickness;
    float endThickness;
    Material *material;
    int segmentCount;
    const float (*points)[3]; // segmentCount + 1 positions
    uint32_t cleared;         // zero once added
    uint16_t *lightingHandle; // the owner's cached model-lighting handle
    GfxModelLightingInfo lightingInfo;
    uint32_t visibilityBits;  // one bit per scene view
};
static_assert(sizeof(GfxRope) == 36);

struct GfxRopeList {
    GfxRope ropes[GFX_MAX_ROPES];
    int count;
};

struct GfxRopeRenderCmd {
    GfxRopeList *ropeInfo; // the lighting lookup fills each rope's lighting info
    int localClientNum;
    float cameraPos[3];
    float cameraAxis[3][3];
};

// A code-mesh vertex of a rope.
struct GfxRopeVertex {
    float xyzw[4];
    uint32_t color;
    uint32_t texCoord; // u in bits 0..15, v in bits 16..31, each a half float
    uint32_t normal;   // 10:10:10
    uint32_t tangent;  // 10:10:10
};
static_assert(sizeof(GfxRopeVertex) == 32);

void R_ResetRopes();
// Appends a copy of the rope; false (silently) once 96 are listed or for a rope without points,
// with a segment count outside 1..GFX_ROPE_MAX_SEGMENTS or without a material.
bool R_AddRope(const GfxRope *rope);
// Bit v is set when the box passes the culling of scene view v of the local client's view (a
// view without planes, never set up, holds nothing).
uint32_t R_CullRope(const float mins[3], const float maxs[3], int localClientNum);
// The world's rope data: the world record carries none, so null.
const void *R_GetWorldRopes();
GfxRopeList *R_GetRopeList();
void R_RenderRopes(const GfxRopeRenderCmd *cmd, int viewIndex, int region, bool forceRibbon);
void R_RenderRopesCmd(const GfxRopeRenderCmd *cmd);

// One rope vertex as the code mesh stores it; u comes as its half-float bits.
void R_PackRopeVertex(const float position[3], uint32_t uBits, float v, const float normal[3],
                      const float tangent[3], GfxRopeVertex *out);
// The 16-bit pattern a texture v coordinate is stored as.
uint32_t R_PackRopeHalf(float value);
uint32_t R_PackRopeUnitVec(const float v[3]);

// The physics ropes' side: the views' frustum and bounds tests, the world's rope material and
// the entry that appends to the frame's list.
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
