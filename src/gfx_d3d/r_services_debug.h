#pragma once
// The renderer's debug polygons and debug vertex batches, as a dedicated server without a
// render device has them: nothing is kept or drawn, and fake lighting leaves a colour as it is.
#include <cstdint>

#include "universal/q_shared.h"

// r, g, b, a in 0..1 as bytes, red lowest.
uint32_t Byte4PackRgba(const float *rgba);

// A filled polygon with its edges in the edge colour: into the frame's debug polygon list, or
// with secondList into the second, global one.
void R_DebugPolygon(const vec4_t fill, const vec4_t edge, bool depthTest, int count, const vec3_t *points,
                    bool secondList);

// A batch of debug triangles: vertices with packed colours between a begin and an end.
void R_DebugBatchBegin(bool depthTest);
void R_DebugBatchAddVertex(const vec3_t xyz, uint32_t packedColor);
void R_DebugBatchEnd();

// The base colour shaded for a face of that normal by the debug lights.
void R_DebugFakeLitColor(const vec3_t normal, const vec4_t base, vec4_t out);

// The callback that draws the physics collision store into the renderer's debug batches; the
// renderer keeps it, and without a device never calls it.
void R_RegisterDebugDrawCallback(void (*callback)());
