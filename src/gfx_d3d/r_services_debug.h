#pragma once
// The colour packing of the client game's HUD, and the back end's debug vertex batches as a
// renderer without a render device has them: nothing is drawn, and fake lighting leaves a colour
// as it is. The debug allocator of the debug stores.
#include <cstdint>

#include "universal/q_shared.h"

// r, g, b, a in 0..1 as bytes, red lowest.
uint32_t Byte4PackRgba(const float *rgba);

// A batch of debug triangles: vertices with packed colours between a begin and an end.
void R_DebugBatchBegin(bool depthTest);
void R_DebugBatchAddVertex(const vec3_t xyz, uint32_t packedColor);
void R_DebugBatchEnd();

// The base colour shaded for a face of that normal by the debug lights.
void R_DebugFakeLitColor(const vec3_t normal, const vec4_t base, vec4_t out);

// The debug allocator: stores a new zeroed block of size bytes (above 0, a multiple of 4) in
// *ptr, which must be null; *ptr stays null when the block cannot be had.
void R_DebugAlloc(void **ptr, int size, const char *name);
void R_DebugFree(void **ptr);
