/*
 * Draws developer lines that tie surfaces, objects and shadow casters to the light or reflection
 * probe they use. The entry points compare a setting with a mode before touching the frame's debug
 * list, so a setting that is off costs one lookup. A light index is turned into a colour first,
 * then lines, outlines, boxes or text are added in it. Surface triangles come from the world's
 * index and vertex data after a range check, and light origins from the copies behind
 * R_GetWorldPrimaryLight. Nothing is remembered between calls.
 */
#include "gfx_d3d/r_primarylight_lines.h"

#include <cstdio>

#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_light.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"

namespace {

constexpr float kNearViewSquared = 1024.0f * 1024.0f;
constexpr int kSunLight = 1;
constexpr int kNoLight = 255;
constexpr float kBoxHalf = 0.75f;
constexpr float kAxisLength = 5.0f;

// Compares squared lengths to spare a square root. A point offset by (600, 800, 0) is 1000 units
// away and passes, since 1000000 < 1048576; one at exactly 1024 units fails.
bool NearView(const float point[3])
{
    float d[3];
    Vec3Sub(point, scene.def.viewOffset, d);
    return Vec3Dot(d, d) < kNearViewSquared;
}

bool IsOrdinaryLight(int light)
{
    return light != 0 && light != kSunLight && light != kNoLight;
}

// A line from the point to an ordinary light's origin.
void LineToLight(DebugGlobals *debug, const float from[3], int light, const float color[4])
{
    // The record is null when the index lies outside the copied world lights or the copies belong
    // to another world; the line is then left out.
    const GfxLight *record = R_GetWorldPrimaryLight(light);
    if (record)
        R_AddDebugLine(debug, from, record->origin, color, 1);
}

// Whether the surface's triangles and vertices lie inside the world's index and vertex data.
bool SurfaceGeometryInWorld(const GfxSurface &surface)
{
    const GfxWorldDraw &draw = rgp.world->draw;
    if (!draw.indices || !draw.vertexData0 || surface.baseIndex < 0 || surface.vertexDataOffset0 < 0)
        return false;
    // baseIndex counts indices while vertexDataOffset0 counts bytes, hence the vertex size in the
    // second sum. Negative offsets are refused above, before the casts, and the 64-bit sums cannot
    // wrap. Base 300 with 10 triangles ends at 330, which still fits an indexCount of 330.
    const uint64_t indexEnd = uint64_t(surface.baseIndex) + 3u * uint64_t(surface.triCount);
    const uint64_t vertexEnd =
        uint64_t(surface.vertexDataOffset0) + uint64_t(surface.vertexCount) * sizeof(GfxWorldVertex);
    return indexEnd <= draw.indexCount && vertexEnd <= draw.vertexDataSize0;
}

} // namespace

void R_PrimaryLightLineColor(int primaryLightIndex, bool withoutLightmap, float out[4])
{
    // White stays for ordinary lights. Light 0 gives red, or (0.88, 0, 0.88) without a light map,
    // the sun yellow and index 255 a dark (0.25, 0.25, 0).
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (primaryLightIndex == 0) {
        color[1] = color[2] = 0.0f;
        if (withoutLightmap)
            color[0] = color[2] = 0.88f;
    } else if (primaryLightIndex == kSunLight) {
        color[2] = 0.0f;
    } else if (primaryLightIndex == kNoLight) {
        color[0] = color[1] = 0.25f;
        color[2] = 0.0f;
    }
    Vec4Copy(color, out);
}

void R_ShowPrimaryLightLinesForSurface(const GfxSurface *surface, int primaryLightIndex)
{
    if (Dvar_GetInt(r_debugShowPrimaryLightLines) != PRIMARY_LIGHT_LINES_WORLD || !rgp.world)
        return;
    float centre[3];
    for (int k = 0; k < 3; ++k)
        centre[k] = 0.5f * (surface->mins[k] + surface->maxs[k]);
    // The range check must come before the index pointer below is formed and read.
    if (!NearView(centre) || !SurfaceGeometryInWorld(*surface))
        return;
    float color[4];
    R_PrimaryLightLineColor(primaryLightIndex, surface->lightmapIndex == GFX_LIGHTMAP_NONE, color);
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    const uint16_t *indices = rgp.world->draw.indices + surface->baseIndex;
    for (int t = 0; t < surface->triCount; ++t) {
        float corners[3][3];
        bool inSurface = true;
        for (int v = 0; v < 3; ++v) {
            // Indices count from the surface's own first vertex, so they are held against its
            // vertexCount. Triangle 2 reads entries 6, 7 and 8; one bad corner drops that triangle
            // and the loop goes on with the next.
            const int vertex = indices[3 * t + v];
            inSurface = inSurface && vertex < surface->vertexCount;
            if (!inSurface)
                break;
            float normal[3];
            R_GetWorldVertexXyz(surface, vertex, corners[v]);
            R_GetWorldVertexNormal(surface, vertex, normal);
            // Moving the corner by its normal, one unit for a unit normal, keeps the outline from
            // coinciding with the face.
            Vec3Add(corners[v], normal, corners[v]);
        }
        if (inSurface)
            R_AddDebugPolyline(debug, 3, corners, color, 1);
    }
    if (IsOrdinaryLight(primaryLightIndex))
        LineToLight(debug, centre, primaryLightIndex, color);
}

void R_ShowPrimaryLightLinesForObject(const float origin[3], const float (*axis)[3], const float centre[3],
                                      int primaryLightIndex, int mode)
{
    // Either point being near is enough, because the lighting centre can lie apart from the
    // object's origin.
    if (Dvar_GetInt(r_debugShowPrimaryLightLines) != mode || (!NearView(origin) && !NearView(centre)))
        return;
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    if (axis)
        R_AddDebugAxis(debug, origin, axis, kAxisLength, 0);
    static const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    R_AddDebugLine(debug, origin, centre, blue, 0);
    float color[4];
    R_PrimaryLightLineColor(primaryLightIndex, false, color);
    const float mins[3] = {centre[0] - kBoxHalf, centre[1] - kBoxHalf, centre[2] - kBoxHalf};
    const float maxs[3] = {centre[0] + kBoxHalf, centre[1] + kBoxHalf, centre[2] + kBoxHalf};
    R_AddDebugBox(debug, mins, maxs, color);
    if (IsOrdinaryLight(primaryLightIndex))
        LineToLight(debug, centre, primaryLightIndex, color);
}

// Unlike the object lines, this has no distance test and draws for whatever index the caller
// passes, with the index used just for the colour.
void R_ShowPrimaryLightLineToCaster(const float from[3], const GfxLight *light, int lightIndex, int mode)
{
    if (!light || Dvar_GetInt(r_debugShowPrimaryLightLines) != mode)
        return;
    float color[4];
    R_PrimaryLightLineColor(lightIndex, false, color);
    R_AddDebugLine(R_GetFrameDebugGlobals(), from, light->origin, color, 1);
}

void R_ShowReflectionProbeSelection(const float centre[3], int reflectionProbeIndex)
{
    if (Dvar_GetInt(r_showReflectionProbeSelection) != R_PROBE_SELECTION_SURFACES || !rgp.world || !NearView(centre))
        return;
    // A map's probe index past its probes has no origin to draw from.
    if (reflectionProbeIndex < 0 || uint32_t(reflectionProbeIndex) >= rgp.world->draw.reflectionProbeCount ||
        !rgp.world->draw.reflectionProbes)
        return;
    static const float cyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    R_AddDebugLine(debug, rgp.world->draw.reflectionProbes[reflectionProbeIndex].origin, centre, cyan, 0);
    char text[16];
    // The longest 32-bit integer takes 11 characters with its sign, so 16 bytes hold it and the
    // terminator.
    std::snprintf(text, sizeof(text), "%i", reflectionProbeIndex);
    R_AddDebugString(debug, centre, cyan, 0.5f, text);
}
