/*
 * Draws one frame's debug record through the shared tess buffer. RB_DrawDebug first turns plumes
 * into strings, then runs the brush callback and draws polygons, spheres, lines and strings.
 * Triangles go through BeginDebugBatch, which selects a material, and stay pending in tess until
 * RB_EndDebugTriangles. Lines gather in a DebugLineBatch over one of three static buffers and
 * leave through RB_DrawLines3D. A null gfxCmdBufState.material is the sign shared by the triangle
 * functions that nothing may be written.
 */
#include "gfx_d3d/rb_debug.h"
#include "universal/com_vector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_stats.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"
#include "universal/memtrack.h"

namespace {

// Bounds the pointer array that DrawSpheres keeps on the stack; usable spheres past the first 256
// of a list are not drawn.
constexpr int MAX_SORTED_SPHERES = 256;
// At 32 sides one sphere takes 32 * 32 = 1024 vertices and 6 * 32 * 31 = 5952 indices.
constexpr int SPHERE_MAX_SIDES = 32;
constexpr uint32_t DEBUG_PACKED_NORMAL = GFX_PACKED_NORMAL_2D;

// The debug material chosen on the first batch (depth test, blend) and kept: -1 before it.
int s_debugMaterialIndex = -1;

// Adds a debug string for each plume alive at clientTime, so it has to run before the strings are
// drawn. Plumes outside their time stay in the array and are passed over.
void DrawPlumes(DebugGlobals *record, const GfxViewParms *viewParms, int clientTime)
{
    const DebugArray<GfxDebugPlume> &plumes = record->plumes;
    for (int j = 0; j < plumes.count && plumes.entries; ++j) {
        GfxDebugPlume &plume = plumes.entries[j];
        // The age is negative while the client time still lies before the plume's start.
        const int age = clientTime - plume.startTime;
        if (age < 0 || age > plume.duration)
            continue;
        plume.color[3] = RB_DebugPlumeFade(age, plume.duration);
        // The factor is 2 pi / 500, so the number sways 4 units to either side once every 500 ms.
        // Adding j shifts the phase, which keeps plumes started together from swaying in step.
        const float swing = 4.0f * std::sin(static_cast<float>(age) * 0.012566371f + static_cast<float>(j));
        float origin[3];
        for (int k = 0; k < 3; ++k)
            origin[k] = plume.origin[k] + viewParms->axis[1][k] * swing;
        // The rise is 64 units per second, always along world z whatever the view.
        origin[2] += static_cast<float>(age) * 0.064f;
        // The longest int, -2147483648, needs 11 characters and the terminator, so 16 bytes hold
        // any score.
        char text[16];
        std::snprintf(text, sizeof(text), "%i", plume.score);
        R_AddDebugString(record, origin, plume.color, 0.5f, text);
    }
}

// The four debug materials by (depth test, blend).
const Material *DebugMaterial(bool depthTest, bool blend)
{
    // The order must match the index sum: no depth test adds 2 and blending adds 1, so an untested
    // blended face takes entry 3.
    static const char *const kNames[4] = {"$line", "$blend", "$line_nodepth", "$blend_nodepth"};
    return RB_GetMaterial(kNames[(depthTest ? 0 : 2) + (blend ? 1 : 0)]);
}

void BeginDebugBatch(const Material *material)
{
    if (!material) {
        // Nothing may land in another material's batch.
        RB_EndTessSurface();
        // RB_AddDebugTriangleFan and DrawSphere test this pointer before they write, and
        // RB_EndDebugTriangles does before it ends the surface.
        gfxCmdBufState.material = nullptr;
        return;
    }
    RB_SetTessTechnique(material, TECHNIQUE_UNLIT);
    RB_SetPrimStatsTarget(&gfxCmdBufState.stats, TESS_STATS_LINES);
}

} // namespace

// Line lists of one depth-test flag, drawn when full, when the flag changes and at the end.
void DebugLineBatch::Add(const float *start, const float *end, const float *colour, bool depthTest)
{
    // Flush draws with the stored flag, so the pending lines have to go out before the new flag
    // replaces it. An empty batch can change its flag without a draw.
    if (count && (depthTest != this->depthTest || count == capacity))
        Flush();
    this->depthTest = depthTest;
    const uint32_t packed = Byte4PackRgba(colour);
    // Line n owns vertices 2n and 2n + 1; the flush above keeps count below capacity here.
    GfxPointVertex *pair = verts + 2 * count;
    for (int k = 0; k < 3; ++k) {
        pair[0].xyz[k] = start[k];
        pair[1].xyz[k] = end[k];
    }
    pair[0].color = pair[1].color = packed;
    ++count;
}

void DebugLineBatch::Flush()
{
    // RB_DrawLines3D takes its count in lines, not in vertices.
    if (count)
        RB_DrawLines3D(count, 1, verts, depthTest);
    count = 0;
}

namespace {

constexpr int DEBUG_LINE_BATCH = 512;
GfxPointVertex g_debugPolyVerts[2 * DEBUG_LINE_BATCH];
GfxPointVertex g_debugLineVerts[2 * DEBUG_LINE_BATCH];
GfxPointVertex g_debugExternLineVerts[2 * DEBUG_LINE_BATCH];

// Draws all faces and then all outlines in a second pass, so that a later face without depth test
// cannot paint over the edges of an earlier polygon.
void DrawPolygons(DebugPolySet *set)
{
    if (!set->polyCount || !set->polys || !set->verts)
        return;
    for (int i = 0; i < set->polyCount; ++i) {
        const GfxDebugPoly &poly = set->polys[i];
        // The polygon's corners must lie wholly inside the set's vertex array: with firstVert 10
        // and vertCount 4 the set needs at least 14 vertices. The outline pass repeats the test,
        // so both passes skip the same polygons.
        if (poly.firstVert < 0 || poly.vertCount < 3 || poly.firstVert + poly.vertCount > set->vertCount)
            continue;
        BeginDebugBatch(DebugMaterial(poly.faceDepthTest != 0, poly.faceColor[3] < 1.0f));
        // Passing false for unshaded lets a triangle take the sun's shading; faces with more
        // corners keep their flat colour.
        RB_AddDebugTriangleFan(poly.vertCount, set->verts + poly.firstVert, poly.faceColor, false);
    }
    // Ends the pending faces before the outlines fill the same tess buffer with another material.
    RB_EndDebugTriangles();
    // Outlines: one line per edge, the last corner back to the first.
    DebugLineBatch outlines = {g_debugPolyVerts, DEBUG_LINE_BATCH};
    for (int i = 0; i < set->polyCount; ++i) {
        const GfxDebugPoly &poly = set->polys[i];
        if (poly.firstVert < 0 || poly.vertCount < 3 || poly.firstVert + poly.vertCount > set->vertCount)
            continue;
        const vec3_t *corners = set->verts + poly.firstVert;
        for (int k = 0; k < poly.vertCount; ++k)
            outlines.Add(corners[k], corners[(k + 1) % poly.vertCount], poly.edgeColor, poly.edgeDepthTest != 0);
    }
    outlines.Flush();
    set->polyCount = 0;
    set->vertCount = 0;
}

// One sphere as sides rings from pole to pole (the poles' rings are single points) of sides
// corners each, two triangles between neighbouring corners of neighbouring rings, each corner lit
// by the sun as the other debug triangles are.
void DrawSphere(const trDebugSphere_t &sphere, int sides)
{
    BeginDebugBatch(DebugMaterial(sphere.depthTest != 0, sphere.color[3] < 1.0f));
    // There are sides - 1 bands of sides quads, six indices each: 8 sides give 64 vertices and 6 *
    // 8 * 7 = 336 indices.
    const int indexCount = 6 * sides * (sides - 1);
    if (!RB_CheckTessOverflow(sides * sides, indexCount) || !gfxCmdBufState.material)
        return;
    // Room is settled before the first write, so a sphere goes in whole or not at all.
    if (tess.vertexCount + sides * sides > TESS_VERTEX_LIMIT || tess.indexCount + indexCount > TESS_INDEX_LIMIT)
        return;
    const int first = tess.vertexCount;
    for (int ring = 0; ring < sides; ++ring) {
        // The angle runs from 0 at the +z pole to pi at the other, so the last ring is sides - 1.
        // This needs at least two sides, which DrawSpheres sees to.
        const float pitch = static_cast<float>(M_PI) * static_cast<float>(ring) / static_cast<float>(sides - 1);
        for (int corner = 0; corner < sides; ++corner) {
            // Dividing by sides rather than sides - 1 leaves out a duplicate corner at the full
            // turn; the index loop wraps back to corner 0 instead.
            const float yaw = 2.0f * static_cast<float>(M_PI) * static_cast<float>(corner) / static_cast<float>(sides);
            const float normal[3] = {std::sin(pitch) * std::cos(yaw), std::sin(pitch) * std::sin(yaw), std::cos(pitch)};
            float position[3];
            for (int k = 0; k < 3; ++k)
                position[k] = sphere.center[k] + normal[k] * sphere.radius;
            float lit[4];
            RB_ShadeDebugNormalColor(normal, sphere.color, lit);
            RB_SetDebugTessVertex(position, Byte4PackRgba(lit), first + ring * sides + corner);
        }
    }
    for (int ring = 0; ring + 1 < sides; ++ring) {
        for (int corner = 0; corner < sides; ++corner) {
            const int a = first + ring * sides + corner;
            // With 8 sides and first 0, corner 7 of ring 0 gives a = 7, b = 0, c = 15 and d = 8,
            // which closes the band.
            const int b = first + ring * sides + (corner + 1) % sides;
            const int c = a + sides;
            const int d = b + sides;
            for (int v : {a, c, b, b, c, d})
                tess.indices[tess.indexCount++] = static_cast<uint16_t>(v);
        }
    }
    tess.vertexCount += sides * sides;
}

// The usable spheres of a list, farthest first.
void DrawSpheres(const trDebugSphere_t *spheres, int count, const float *viewOrigin)
{
    if (!spheres)
        return;
    const trDebugSphere_t *sorted[MAX_SORTED_SPHERES];
    int sortedCount = 0;
    // Too small a radius or fewer than two sides rules a sphere out, and those ruled out take no
    // place in the sorted array.
    for (int i = 0; i < count && sortedCount < MAX_SORTED_SPHERES; ++i)
        if (spheres[i].radius > 0.001f && spheres[i].sides >= 2)
            sorted[sortedCount++] = &spheres[i];
    // Squared distance gives the same order as distance and spares the root.
    auto distance = [viewOrigin](const trDebugSphere_t *s) {
        float d = 0.0f;
        for (int k = 0; k < 3; ++k)
            d += (s->center[k] - viewOrigin[k]) * (s->center[k] - viewOrigin[k]);
        return d;
    };
    // Far spheres go first so that blended near ones mix with what lies behind them.
    std::sort(sorted, sorted + sortedCount,
              [&](const trDebugSphere_t *a, const trDebugSphere_t *b) { return distance(a) > distance(b); });
    // Sides are capped at 32 and rounded down to an even number: 40 becomes 32 and 7 becomes 6.
    // The minimum of 2 survives the rounding.
    for (int i = 0; i < sortedCount; ++i)
        DrawSphere(*sorted[i], std::min(sorted[i]->sides, SPHERE_MAX_SIDES) & ~1);
    RB_EndDebugTriangles();
}

// Lines batched into line lists, flushed whenever the depth flag changes.
void DrawLines(const trDebugLine_t *lines, int count, GfxPointVertex *verts)
{
    if (!lines)
        return;
    DebugLineBatch batch = {verts, DEBUG_LINE_BATCH};
    for (int i = 0; i < count; ++i)
        batch.Add(lines[i].start, lines[i].end, lines[i].color, lines[i].depthTest != 0);
    batch.Flush();
}

// Each string faces the viewer: its axes the view's right and up scaled by minus its scale.
void DrawStrings(const trDebugString_t *strings, int count, const GfxViewParms *viewParms)
{
    if (!strings || count <= 0)
        return;
    // Looked up each time: a loose font lives only until the hunk is cleared.
    const Font *font = rg.registered ? R_RegisterFont(R_GetFontPath("consoleFont"), 0) : nullptr;
    if (!font)
        return;
    for (int i = 0; i < count; ++i) {
        const trDebugString_t &string = strings[i];
        float xAxis[3];
        float yAxis[3];
        for (int k = 0; k < 3; ++k) {
            // axis[1] points left: the right vector is its opposite.
            xAxis[k] = viewParms->axis[1][k] * string.scale;
            yAxis[k] = -viewParms->axis[2][k] * string.scale;
        }
        RB_DrawText3D(string.text, font, string.xyz, xAxis, yAxis, Byte4PackRgba(string.color));
    }
}

} // namespace

void RB_RegisterDebugMemory()
{
    track_static_alloc(g_debugPolyVerts, sizeof(g_debugPolyVerts), "g_debugPolyVerts", TRACK_DEBUG);
    track_static_alloc(g_debugLineVerts, sizeof(g_debugLineVerts), "g_debugLineVerts", TRACK_DEBUG);
    track_static_alloc(g_debugExternLineVerts, sizeof(g_debugExternLineVerts), "g_debugExternLineVerts",
                       TRACK_DEBUG);
}

// For a duration of 2000 the fade is 1 up to age 1000, 0.5 at 1500 and 0 at 2000. Past the
// duration it would turn negative, so DrawPlumes drops such plumes first. A duration of 0 or less
// gives 1 and avoids the division.
float RB_DebugPlumeFade(int age, int duration)
{
    if (duration <= 0 || 2 * age <= duration)
        return 1.0f;
    return 2.0f - 2.0f * static_cast<float>(age) / static_cast<float>(duration);
}

void RB_DrawDebug(DebugGlobals *record, const GfxViewParms *viewParms, int clientTime)
{
    if (!record || !viewParms)
        return;
    // Must stay ahead of DrawStrings, since the plumes reach the screen only as strings of this
    // record.
    DrawPlumes(record, viewParms, clientTime);
    if (void (*callback)() = R_GetDebugBrushesAndPatchesCallback())
        callback();
    DrawPolygons(&record->polySet);
    DrawSpheres(record->spheres.entries, record->spheres.count, viewParms->origin);
    DrawSpheres(record->externSpheres.entries, record->externSpheres.count, viewParms->origin);
    // Only the record's own list is emptied; the extern lists and the string lists keep their
    // counts in this function.
    record->spheres.count = 0;
    DrawLines(record->lines.entries, record->lines.count, g_debugLineVerts);
    DrawLines(record->externLines.entries, record->externLines.count, g_debugExternLineVerts);
    record->lines.count = 0;
    DrawStrings(record->strings.entries, record->strings.count, viewParms);
    DrawStrings(record->externStrings.entries, record->externStrings.count, viewParms);
}

void RB_BeginDebugTriangles(bool depthTest, bool blend)
{
    // Bit 1 of the index stands for no depth test and bit 0 for blending. If the first call is
    // (false, true) the index becomes 3, and later calls get that material whatever they pass.
    if (s_debugMaterialIndex < 0)
        s_debugMaterialIndex = (depthTest ? 0 : 2) + (blend ? 1 : 0);
    // Without a device no debug material exists: the batch has none and writes nothing.
    BeginDebugBatch(DebugMaterial(s_debugMaterialIndex < 2, s_debugMaterialIndex & 1));
}

// Appends a convex fan around points[0] to the batch opened by RB_BeginDebugTriangles. A fan that
// does not fit is dropped whole, without a report to the caller.
void RB_AddDebugTriangleFan(int vertexCount, const float (*points)[3], const float *colour, bool unshaded)
{
    if (vertexCount < 3 || !points || !colour)
        return;
    // Five corners make three triangles and so nine indices.
    const int indexCount = 3 * (vertexCount - 2);
    if (!RB_CheckTessOverflow(vertexCount, indexCount) || !gfxCmdBufState.material)
        return;
    if (tess.vertexCount + vertexCount > TESS_VERTEX_LIMIT || tess.indexCount + indexCount > TESS_INDEX_LIMIT)
        return;
    float shaded[4];
    // Only a fan of exactly three points gets a face normal and shading.
    if (vertexCount == 3 && !unshaded)
        RB_ShadeDebugTriangleColor(points, colour, shaded);
    else
        std::copy(colour, colour + 4, shaded);
    const uint32_t packed = Byte4PackRgba(shaded);
    const int first = tess.vertexCount;
    for (int i = 0; i < vertexCount; ++i)
        RB_SetDebugTessVertex(points[i], packed, first + i);
    // Each triangle runs against the order of the points: a quad gives 0, 2, 1 and then 0, 3, 2.
    for (int i = 2; i < vertexCount; ++i) {
        tess.indices[tess.indexCount++] = static_cast<uint16_t>(first);
        tess.indices[tess.indexCount++] = static_cast<uint16_t>(first + i);
        tess.indices[tess.indexCount++] = static_cast<uint16_t>(first + i - 1);
    }
    tess.vertexCount += vertexCount;
}

void RB_ShadeDebugTriangleColor(const float (*points)[3], const float *colour, float *out)
{
    float a[3];
    float b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = points[1][k] - points[0][k];
        b[k] = points[2][k] - points[0][k];
    }
    // The cross product's sign follows the corner order, so listing the corners the other way
    // round changes the shade.
    const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    RB_ShadeDebugNormalColor(n, colour, out);
}

void RB_ShadeDebugNormalColor(const float *normal, const float *colour, float *out)
{
    float n[3] = {normal[0], normal[1], normal[2]};
    Vec3Normalize(n);
    float s[3] = {0.0f, 0.0f, 0.0f};
    if (rgp.world && rgp.world->sunLight)
        std::copy(rgp.world->sunLight->dir, rgp.world->sunLight->dir + 3, s);
    Vec3Normalize(s);
    // The factor is 1 for a normal along the sun's dir, 0.7 at a dot product of 0.6, and never
    // below 0.4, because the dot product is held at 0.2 or more.
    const float light = (std::max(n[0] * s[0] + n[1] * s[1] + n[2] * s[2], 0.2f) - 1.0f) * 0.75f + 1.0f;
    for (int k = 0; k < 3; ++k)
        out[k] = colour[k] * light;
    out[3] = colour[3];
}

// Fills one slot without raising tess.vertexCount; the caller does that once its vertices are in.
// An index outside the buffer is ignored.
void RB_SetDebugTessVertex(const float *position, uint32_t packedColor, int vertexIndex)
{
    if (vertexIndex < 0 || vertexIndex >= TESS_VERTEX_LIMIT)
        return;
    GfxVertex &vertex = tess.verts[vertexIndex];
    vertex.xyzw[0] = position[0];
    vertex.xyzw[1] = position[1];
    vertex.xyzw[2] = position[2];
    vertex.xyzw[3] = 1.0f;
    vertex.color = packedColor;
    vertex.texCoord[0] = vertex.texCoord[1] = 0.0f;
    vertex.normal = DEBUG_PACKED_NORMAL;
}

GfxTess *RB_GetDebugTess()
{
    return &tess;
}

void RB_EndDebugTriangles()
{
    // With no material BeginDebugBatch has already ended the surface, so nothing is left to draw.
    if (gfxCmdBufState.material)
        RB_EndTessSurface();
}
