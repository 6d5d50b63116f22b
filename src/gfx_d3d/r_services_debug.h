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

// A line, and the twelve edges of an axis-aligned box (depth test off), for the frame's
// debug lines; colour r, g, b, a in 0..1.
void R_AddDebugLine(const vec3_t start, const vec3_t end, const vec4_t color, bool depthTest);
// How many lines were added (the dedicated server keeps no debug list, it only counts them).
int R_DebugLinesAdded();
void R_AddDebugBox(const vec3_t mins, const vec3_t maxs, const vec4_t color);

// A batch of debug triangles: vertices with packed colours between a begin and an end.
void R_DebugBatchBegin(bool depthTest);
void R_DebugBatchAddVertex(const vec3_t xyz, uint32_t packedColor);
void R_DebugBatchEnd();

// The base colour shaded for a face of that normal by the debug lights.
void R_DebugFakeLitColor(const vec3_t normal, const vec4_t base, vec4_t out);

// The callback that draws the physics collision store into the renderer's debug batches; the
// renderer keeps it, and without a device never calls it.
void R_RegisterDebugDrawCallback(void (*callback)());

// The debug allocator: stores a new zeroed block of size bytes (above 0, a multiple of 4) in
// *ptr, which must be null; *ptr stays null when the block cannot be had.
void R_DebugAlloc(void **ptr, int size, const char *name);
void R_DebugFree(void **ptr);

struct trDebugString_t;
struct trDebugLine_t;
struct trDebugSphere_t;
// The entries of the frame being closed, the client's list then the server's copy, taken into
// the renderer's own arrays of the combined capacity.
void R_CopyDebugStrings(const trDebugString_t *clStrings, int clCount, const trDebugString_t *svStrings,
                        int svCount, int capacity);
void R_CopyDebugLines(const trDebugLine_t *clLines, int clCount, const trDebugLine_t *svLines, int svCount,
                      int capacity);
void R_CopyDebugSpheres(const trDebugSphere_t *clSpheres, int clCount, const trDebugSphere_t *svSpheres,
                        int svCount, int capacity);
void R_FreeDebugCopies();
// What the last copy took; a renderer without a device draws none of it.
int R_GetDebugStringCopy(const trDebugString_t **strings);
int R_GetDebugLineCopy(const trDebugLine_t **lines);
int R_GetDebugSphereCopy(const trDebugSphere_t **spheres);
