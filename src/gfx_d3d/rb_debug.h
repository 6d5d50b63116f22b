#pragma once
// The back end's debug drawing: the frame's debug record drawn at the end of the scene (plumes as
// rising numbers, the physics brushes and patches, polygons, spheres, lines and strings), and the
// debug triangle batch that the physics display writes into. Without a device (no debug
// materials) the batch only reserves room in the tessellation buffer and nothing is written.
#include <cstdint>

struct DebugGlobals;
struct GfxTess;
struct GfxViewParms;

// Draws the record for the view at the given client time and resets its polygon, sphere and
// line counts.
void RB_DrawDebug(DebugGlobals *record, const GfxViewParms *viewParms, int clientTime);

// The fade of a plume age milliseconds old: 1 in the first half of its duration, then down to 0.
float RB_DebugPlumeFade(int age, int duration);

void RB_BeginDebugTriangles(bool depthTest, bool blend);
void RB_AddDebugTriangleFan(int vertexCount, const float (*points)[3], const float *colour, bool unshaded);
// colour with red, green and blue shaded by the face's angle to the frame's sun; alpha kept.
void RB_ShadeDebugTriangleColor(const float (*points)[3], const float *colour, float *out);
void RB_SetDebugTessVertex(const float *position, uint32_t packedColor, int vertexIndex);
GfxTess *RB_GetDebugTess();
void RB_EndDebugTriangles();
