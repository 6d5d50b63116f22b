#pragma once
// The back end's debug drawing: the frame's debug record drawn at the end of the scene (plumes as
// rising numbers, the physics brushes and patches, polygons, spheres, lines and strings), and the
// debug triangle batch that the physics display writes into. Without a device (no debug
// materials) nothing is written.
#include <cstdint>

#include "gfx_d3d/rb_draw2d.h"

struct DebugGlobals;
struct GfxTess;
struct GfxViewParms;

// Draws the record for the view at the given client time and resets its polygon, sphere and
// line counts.
void RB_DrawDebug(DebugGlobals *record, const GfxViewParms *viewParms, int clientTime);

// The static line buffers of the debug drawing, for memory tracking.
void RB_RegisterDebugMemory();

// The fade of a plume age milliseconds old: 1 in the first half of its duration, then down to 0.
float RB_DebugPlumeFade(int age, int duration);

void RB_BeginDebugTriangles(bool depthTest, bool blend);
void RB_AddDebugTriangleFan(int vertexCount, const float (*points)[3], const float *colour, bool unshaded);
// colour with red, green and blue shaded by the face's angle to the frame's sun; alpha kept.
void RB_ShadeDebugTriangleColor(const float (*points)[3], const float *colour, float *out);
// The same shading for a face of the given normal (the physics display's fake lighting).
void RB_ShadeDebugNormalColor(const float *normal, const float *colour, float *out);
void RB_SetDebugTessVertex(const float *position, uint32_t packedColor, int vertexIndex);
GfxTess *RB_GetDebugTess();
void RB_EndDebugTriangles();

// Debug lines gathered into one caller-owned buffer of capacity lines and drawn as line lists:
// when the depth-test flag changes, when the buffer is full and at Flush.
struct DebugLineBatch {
    GfxPointVertex *verts; // 2 * capacity
    int capacity;
    int count = 0;
    bool depthTest = false;
    void Add(const float *start, const float *end, const float *colour, bool depthTest);
    void Flush();
};
