/*
 * Cuts the triangles near a projected mark down to the mark's box and hands the pieces to a
 * callback in batches. R_MarkFragments_Begin sets up the box and empties the lists, the Add
 * functions enter moving things, and R_MarkFragments then searches either brushes and glass or
 * models. MarkInfo carries the request and the output buffers through all steps; a batch gathers
 * there in one coordinate space and is flushed before the next space begins. False from an inner
 * marking step means that the buffers ran out: the search stops, the unfinished batch is dropped,
 * and batches already handed over stand.
 */
#include "gfx_d3d/r_marks.h"

#include <cmath>
#include <cstring>

#include "EffectsCore/fx_marks.h"
#include "cgame/cg_ragdoll_queries.h"
#include "cgame/cg_scene_pose.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/r_world.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_pack.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/dobj_utils.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"

namespace {

// Points within this distance of a clip plane count as lying on it and are not cut.
constexpr float MARK_CLIP_EPSILON = 0.5f;
// The lightmapIndex of a surface without a lightmap; static model fragments carry it too.
constexpr uint8_t MARK_NO_LIGHTMAP = 31;
// Checked for animated models only; static models are marked whatever this flag says.
constexpr uint16_t XSURFACE_FLAG_NO_MARKS_ON_ENTITY = 0x80;

// A rigid placement: world = origin + v[0] axis[0] + v[1] axis[1] + v[2] axis[2].
struct MarkMatrix {
    float axis[3][3];
    float origin[3];
};

// in and out must be different arrays, since out is written while in is still being read.
void TransformPoint(const MarkMatrix &m, const float in[3], float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = m.origin[k] + in[0] * m.axis[0][k] + in[1] * m.axis[1][k] + in[2] * m.axis[2][k];
}

// Rotation without the origin, for normals and axes. Here too in and out must not be the same
// array.
void TransformDir(const MarkMatrix &m, const float in[3], float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = in[0] * m.axis[0][k] + in[1] * m.axis[1][k] + in[2] * m.axis[2][k];
}

// Into the placement's space (its axis taken as orthonormal).
void UntransformPoint(const MarkMatrix &m, const float in[3], float out[3])
{
    float d[3];
    Vec3Sub(in, m.origin, d);
    for (int k = 0; k < 3; ++k)
        out[k] = Vec3Dot(d, m.axis[k]);
}

// Dot products with the axis undo a rotation only while the axis is orthonormal; a scaled axis
// would scale the result instead.
void UntransformDir(const MarkMatrix &m, const float in[3], float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = Vec3Dot(in, m.axis[k]);
}

// The inverse of a rotation is its transpose, so the placement must carry no scale. Solving world
// = origin + R v for v leaves -(origin . axis[k]) as the new origin. out must not be m itself,
// whose values are still needed.
void InvertMatrix(const MarkMatrix &m, MarkMatrix *out)
{
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            out->axis[i][k] = m.axis[k][i];
    }
    for (int k = 0; k < 3; ++k)
        out->origin[k] = -Vec3Dot(m.origin, m.axis[k]);
}

// first, then second.
void ComposeMatrices(const MarkMatrix &first, const MarkMatrix &second, MarkMatrix *out)
{
    // The result takes a point through first and then through second: the axes are only turned,
    // while the origin is also moved. out must be neither of the inputs.
    for (int i = 0; i < 3; ++i)
        TransformDir(second, first.axis[i], out->axis[i]);
    TransformPoint(second, first.origin, out->origin);
}

// Refuses a bone with NaN in its rotation, so the caller passes over that vertex list rather than
// cutting with a NaN placement.
bool MatrixFromBone(const DObjAnimMat &mat, MarkMatrix *out)
{
    for (int i = 0; i < 4; ++i) {
        if (std::isnan(mat.quat[i]))
            return false;
    }
    if (std::isnan(mat.transWeight))
        return false;
    QuatToAxisScaled(mat.quat, mat.transWeight, out->axis);
    Vec3Copy(mat.trans, out->origin);
    return true;
}

void MatrixFromAngles(const float origin[3], const float angles[3], MarkMatrix *out)
{
    AnglesToAxis(angles, out->axis);
    Vec3Copy(origin, out->origin);
}

// The clip planes and the projection direction in the space of what is being cut.
struct MarkSpace {
    float planes[MARK_MAX_CLIP_PLANES][4];
    int planeCount;
    float facing[3];
};

void WorldSpace(const MarkInfo &info, MarkSpace *space)
{
    // World geometry needs no conversion, so planes and facing are taken over as they stand.
    std::memcpy(space->planes, info.clipPlanes, sizeof(space->planes));
    space->planeCount = info.clipPlaneCount;
    Vec3Copy(info.axis[0], space->facing);
}

// The planes through a placement whose points are v: normal' = (axis[k] . n), distance' =
// distance - origin . n.
void PlacedSpace(const MarkInfo &info, const MarkMatrix &m, MarkSpace *space)
{
    space->planeCount = info.clipPlaneCount;
    for (int i = 0; i < info.clipPlaneCount; ++i) {
        const float *plane = info.clipPlanes[i];
        UntransformDir(m, plane, space->planes[i]);
        // A plane with normal (1, 0, 0) and distance 10, seen from an unrotated placement at (8,
        // 0, 0), gets distance 10 - 8 = 2.
        space->planes[i][3] = plane[3] - Vec3Dot(m.origin, plane);
    }
    // The facing test compares against a unit direction, so the placement's axis has to be a pure
    // rotation.
    UntransformDir(m, info.axis[0], space->facing);
}

// The effects system's switch; looked up only where a surface is refused.
bool MarksDebugText()
{
    const dvar_t *debugText = Dvar_FindVar("fx_marks_debug_text");
    return debugText && Dvar_GetBool(debugText);
}

const char *MaterialName(const Material *material)
{
    // Gives an empty string for a missing material or name, so the result can always go to a %s.
    return material && material->info.name ? material->info.name : "";
}

// ---- one triangle ----

struct MarkTriangle {
    float xyz[3][3];
    // Stays zero for model triangles, which have no lightmap coordinates.
    float lmapCoord[3][2];
    float normal[3][3];
};

// Nothing is an ordinary outcome and the search goes on. Full means that a polygon did not fit the
// buffers, and it ends the whole request.
enum class CutResult : uint8_t {
    Nothing,
    Emitted,
    Full,
};

// More than 60 degrees away from the projection, or facing away: nothing to mark.
bool TriangleFacesMark(const MarkTriangle &tri, const float facing[3])
{
    float ab[3], cb[3], n[3];
    Vec3Sub(tri.xyz[0], tri.xyz[1], ab);
    Vec3Sub(tri.xyz[2], tri.xyz[1], cb);
    Vec3Cross(ab, cb, n);
    // With a unit facing, w is |n| times the cosine of the angle. Comparing squares avoids a
    // square root: the cosine is at least 0.5 when w * w >= 0.25 * |n|^2. For |n| = 10, w = 6
    // passes (36 against 25) and w = 4 does not (16 against 25).
    const float w = Vec3Dot(n, facing);
    return !(w < 0.0f) && !(0.25f * Vec3LengthSq(n) > w * w);
}

// Writes the polygon as a fan around its first point; the caller has already checked that there is
// room. Five points from base 10 give the triangles (11, 12, 10), (12, 13, 10) and (13, 14, 10).
// Indices count from the start of the batch and are 16 bits wide, so a batch's points have to stay
// within that range.
void EmitPolygon(MarkInfo *info, const float (*poly)[6], int count, const MarkTriangle &tri,
                 const GfxMarkContext &context)
{
    const int base = info->usedPointCount;
    MarkFragmentTri *tris = info->tris + info->usedTriCount;
    for (int k = 2; k < count; ++k, ++tris) {
        tris->indices[0] = uint16_t(base + k - 1);
        tris->indices[1] = uint16_t(base + k);
        tris->indices[2] = uint16_t(base);
        tris->context = context;
    }
    for (int i = 0; i < count; ++i) {
        MarkFragmentPoint &point = info->points[base + i];
        // The last three floats of a polygon point are its weights for the triangle's corners.
        // They rebuild lightmap coordinates and normal at points that clipping created. The
        // blended normal is not brought back to unit length.
        const float *bary = poly[i] + 3;
        Vec3Copy(poly[i], point.xyz);
        for (int k = 0; k < 2; ++k)
            point.lmapCoord[k] = bary[0] * tri.lmapCoord[0][k] + bary[1] * tri.lmapCoord[1][k] +
                                 bary[2] * tri.lmapCoord[2][k];
        for (int k = 0; k < 3; ++k)
            point.normal[k] = bary[0] * tri.normal[0][k] + bary[1] * tri.normal[1][k] + bary[2] * tri.normal[2][k];
    }
    info->usedPointCount += count;
    info->usedTriCount += count - 2;
}

CutResult CutTriangle(MarkInfo *info, const MarkSpace &space, const MarkTriangle &tri, const GfxMarkContext &context)
{
    if (!TriangleFacesMark(tri, space.facing))
        return CutResult::Nothing;
    // Each point is a position followed by three corner weights. Corner i starts with weight 1 for
    // itself and 0 for the others, and clipping interpolates all six floats together, so the
    // weights keep describing the point within the original triangle.
    float polys[2][MARK_MAX_POLY_POINTS][6] = {};
    for (int i = 0; i < 3; ++i) {
        Vec3Copy(tri.xyz[i], polys[0][i]);
        polys[0][i][3 + i] = 1.0f;
    }
    int count = 3;
    int in = 0;
    for (int p = 0; p < space.planeCount; ++p) {
        // The two buffers take turns as input and output. After the flip, polys[in] holds the
        // newest polygon, which is also what gets emitted after the last plane.
        count = R_ClipMarkPolygon(polys[in], count, polys[in ^ 1], space.planes[p]);
        in ^= 1;
        if (!count)
            return CutResult::Nothing;
    }
    // Every polygon of n points is given room for 3n - 6 triangles, though n - 2 are written.
    if (count > info->maxPointCount - info->usedPointCount || 3 * count - 6 > info->maxTriCount - info->usedTriCount)
        return CutResult::Full;
    EmitPolygon(info, polys[in], count, tri, context);
    return CutResult::Emitted;
}

// Hands the batch over in the given space and starts the next.
void FlushBatch(MarkInfo *info, const float origin[3], const float texCoordAxis[3])
{
    // origin and texCoordAxis have to be in the same space as the points in the batch. An empty
    // batch does not reach the callback.
    if (info->usedTriCount && info->usedPointCount)
        info->callback(info->userData, info->usedTriCount, info->tris, info->usedPointCount, info->points, origin,
                       texCoordAxis);
    // Indices count from the batch's first point, so both counts start again at zero together.
    info->usedTriCount = 0;
    info->usedPointCount = 0;
}

// ---- world and brush surfaces ----

// The surface's triangles and vertices lie inside the world's arrays (a fast-file world comes
// as it was written).
bool SurfaceGeometryInWorld(const GfxWorld &world, const GfxSurface &surface)
{
    const GfxWorldDraw &draw = world.draw;
    // Signs are checked before the casts, and the sums are done in 64 bits, so large offsets or
    // counts cannot wrap round to a small value. baseIndex counts indices, while vertexDataOffset0
    // counts bytes.
    return draw.indices && draw.vertexData0 && surface.baseIndex >= 0 &&
           uint64_t(surface.baseIndex) + 3ull * surface.triCount <= draw.indexCount &&
           surface.vertexDataOffset0 >= 0 &&
           uint64_t(surface.vertexDataOffset0) + uint64_t(surface.vertexCount) * sizeof(GfxWorldVertex) <=
               draw.vertexDataSize0;
}

bool LightingMatches(const MarkInfo &info, const GfxSurface &surface)
{
    const bool surfaceLit = surface.lightmapIndex != MARK_NO_LIGHTMAP;
    // The match has to hold both ways: a lightmapped mark is refused on an unlit surface, and an
    // unlit mark on a lightmapped one.
    if ((info.markHasLightmap != 0) != surfaceLit) {
        if (MarksDebugText())
            R_WarnOncePerFrame(R_WARN_MARKS_LMAP_MISMATCH, int(info.markHasLightmap), int(surface.lightmapIndex),
                               MaterialName(info.material), MaterialName(surface.material));
        return false;
    }
    // Probe index 0 stands for no reflection probe; the same two-way match applies.
    const bool surfaceProbe = surface.reflectionProbeIndex != 0;
    if ((info.markHasReflection != 0) != surfaceProbe) {
        if (MarksDebugText())
            R_WarnOncePerFrame(R_WARN_MARKS_PROBE_MISMATCH, int(info.markHasReflection),
                               int(surface.reflectionProbeIndex), MaterialName(info.material),
                               MaterialName(surface.material));
        return false;
    }
    return true;
}

CutResult CutSurface(MarkInfo *info, const MarkSpace &space, const GfxSurface &surface, GfxMarkContext context)
{
    // context is passed by value, so filling in this surface's lighting leaves the caller's copy
    // as it was for the next surface.
    context.lmapIndex = surface.lightmapIndex;
    context.primaryLightIndex = surface.primaryLightIndex;
    context.reflectionProbeIndex = surface.reflectionProbeIndex;
    if (!LightingMatches(*info, surface))
        return CutResult::Nothing;
    const GfxWorld &world = *rgp.world;
    if (!SurfaceGeometryInWorld(world, surface))
        return CutResult::Nothing;
    CutResult result = CutResult::Nothing;
    const uint16_t *indices = world.draw.indices + surface.baseIndex;
    // The index pointer advances in the loop header so that skipped triangles move it too.
    for (int t = 0; t < surface.triCount; ++t, indices += 3) {
        MarkTriangle tri;
        bool inside = true;
        for (int i = 0; i < 3 && inside; ++i) {
            const int vertex = indices[i];
            // Indices are relative to the surface's own vertices. One that is too large drops its
            // triangle alone, and the rest of the surface is still cut.
            inside = vertex < surface.vertexCount;
            if (!inside)
                break;
            R_GetWorldVertexXyz(&surface, vertex, tri.xyz[i]);
            R_GetWorldVertexLmapCoord(&surface, vertex, tri.lmapCoord[i]);
            R_GetWorldVertexNormal(&surface, vertex, tri.normal[i]);
        }
        if (!inside)
            continue;
        const CutResult cut = CutTriangle(info, space, tri, context);
        if (cut == CutResult::Full)
            return cut;
        if (cut == CutResult::Emitted)
            result = cut;
    }
    return result;
}

bool WorldSurfaceTakesMarks(int surfaceIndex, const void *filterData)
{
    // The box query passes its filter data through untyped; here it is the request itself, for its
    // material.
    const MarkInfo *info = static_cast<const MarkInfo *>(filterData);
    return R_MaterialAllowsMarks(rgp.world->dpvs.surfaces[surfaceIndex].material, info->material);
}

// A brush model's surfaces, as far as the world has them.
int BrushModelSurfaces(const GfxWorld &world, const GfxBrushModel *model, const GfxSurface **surfaces)
{
    *surfaces = nullptr;
    if (!model || !world.dpvs.surfaces || model->startSurfIndex < 0 || model->startSurfIndex >= world.surfaceCount)
        return 0;
    *surfaces = world.dpvs.surfaces + model->startSurfIndex;
    // Cuts the model's surface count down to what the world holds: a model starting at surface 90
    // of 100 and claiming 20 gets 10.
    const uint32_t room = uint32_t(world.surfaceCount - model->startSurfIndex);
    return int(model->surfaceCount < room ? model->surfaceCount : room);
}

// Every surface of the brush model that takes the mark, in the placement's space; true when
// something was emitted, through *full when the buffers ran out.
bool CutBrushModel(MarkInfo *info, const GfxBrushModel *model, const MarkSpace &space, const GfxMarkContext &context,
                   bool *full)
{
    const GfxSurface *surfaces;
    const int count = BrushModelSurfaces(*rgp.world, model, &surfaces);
    bool emitted = false;
    for (int i = 0; i < count; ++i) {
        if (!R_MaterialAllowsMarks(surfaces[i].material, info->material))
            continue;
        const CutResult cut = CutSurface(info, space, surfaces[i], context);
        // Callers look at *full before the return value, because polygons emitted earlier are
        // still in the buffers at this point.
        if (cut == CutResult::Full) {
            *full = true;
            return emitted;
        }
        emitted |= cut == CutResult::Emitted;
    }
    return emitted;
}

// Holds what is the same for all surfaces of one thing. CutSurface or the model code adds the
// lighting fields.
GfxMarkContext Context(uint8_t modelTypeAndSurf, uint16_t modelIndex)
{
    GfxMarkContext context{};
    context.modelTypeAndSurf = modelTypeAndSurf;
    context.modelIndex = modelIndex;
    return context;
}

bool MarkWorldBrushes(MarkInfo *info)
{
    PIXBeginNamedEvent(0, "markfragments worldbrushes");
    GfxSurface *surfaces[MARK_MAX_WORLD_SURFS];
    GfxSurface **lists[1] = {surfaces};
    const R_BoxSurfacesFilter filters[1] = {WorldSurfaceTakesMarks};
    int count = 0;
    // The query already applies the material filter, so the loop below does not repeat it. At most
    // MARK_MAX_WORLD_SURFS surfaces come back.
    R_BoxSurfaces(info->mins, info->maxs, filters, info, lists, MARK_MAX_WORLD_SURFS, &count, 1);
    MarkSpace space;
    WorldSpace(*info, &space);
    const GfxMarkContext context = Context(MARK_MODEL_TYPE_WORLD_BRUSH, 0);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = CutSurface(info, space, *surfaces[i], context) != CutResult::Full;
    // All world surfaces share one space, so they go out as a single batch, and running out of
    // room on any of them loses the whole batch.
    if (ok)
        FlushBatch(info, info->origin, info->axis[1]);
    PIXEndNamedEvent();
    return ok;
}

bool MarkBrushEntities(MarkInfo *info)
{
    PIXBeginNamedEvent(0, "markfragments entbrushes");
    bool ok = true;
    for (int i = 0; i < info->brushModelCount && ok; ++i) {
        const MarkInfoBrushModel &entry = info->brushModels[i];
        if (!entry.pose)
            continue;
        MarkMatrix placement;
        MatrixFromAngles(entry.pose->origin, entry.pose->angles, &placement);
        MarkSpace space;
        // The entity's triangles are cut where they are stored, in its own space; moving six
        // planes there is cheaper than moving each vertex out.
        PlacedSpace(*info, placement, &space);
        bool full = false;
        const bool emitted =
            CutBrushModel(info, entry.brushModel, space, Context(MARK_MODEL_TYPE_ENT_BRUSH, entry.entityNumber), &full);
        ok = !full;
        if (ok && emitted) {
            float origin[3], texCoordAxis[3];
            // The fragments stay in the entity's space, so the mark's origin and texture axis are
            // brought there as well. That also makes a separate batch for each entity necessary.
            UntransformPoint(placement, info->origin, origin);
            UntransformDir(placement, info->axis[1], texCoordAxis);
            FlushBatch(info, origin, texCoordAxis);
        }
    }
    PIXEndNamedEvent();
    return ok;
}

// Glass batches go back to world space, normals with them.
void PlaceBatchInWorld(MarkInfo *info, const MarkMatrix &placement)
{
    for (int i = 0; i < info->usedPointCount; ++i) {
        MarkFragmentPoint &point = info->points[i];
        // A temporary is needed because TransformPoint and TransformDir cannot work in place.
        float world[3];
        TransformPoint(placement, point.xyz, world);
        Vec3Copy(world, point.xyz);
        TransformDir(placement, point.normal, world);
        Vec3Copy(world, point.normal);
    }
}

const GfxBrushModel *BrushModelOf(const GfxWorld &world, int index)
{
    // Glass pieces name their brush model by number. One outside the world's list gives null,
    // which BrushModelSurfaces treats as having no surfaces.
    return world.models && index >= 0 && index < world.modelCount ? &world.models[index] : nullptr;
}

bool MarkGlass(MarkInfo *info)
{
    PIXBeginNamedEvent(0, "markfragments glass");
    const GlassPane *pieces[MARK_MAX_GLASS_PIECES];
    const int count = GlassCl_GetPiecesInBox(info->mins, info->maxs, pieces, MARK_MAX_GLASS_PIECES);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const GlassPane &piece = *pieces[i];
        MarkMatrix placement;
        MatrixFromAngles(piece.origin, piece.angles, &placement);
        MarkSpace space;
        PlacedSpace(*info, placement, &space);
        bool full = false;
        // Glass is labelled as world brush, with the piece's index as model index.
        const GfxMarkContext context = Context(MARK_MODEL_TYPE_WORLD_BRUSH, uint16_t(piece.index));
        const bool emitted = CutBrushModel(info, BrushModelOf(*rgp.world, piece.brushModel), space, context, &full);
        ok = !full;
        if (ok && emitted) {
            // Has to come before the flush, which hands out the points and resets the count this
            // loop runs on. Since the points are then in world space, the mark's own origin and
            // axis go with them.
            PlaceBatchInWorld(info, placement);
            FlushBatch(info, info->origin, info->axis[1]);
        }
    }
    PIXEndNamedEvent();
    return ok;
}

// Brushes are the world's: without a world there are none.
bool MarkBrushes(MarkInfo *info)
{
    // The && chain stops at the first search that runs out of room, so the later ones are not
    // started.
    return !rgp.world || (MarkWorldBrushes(info) && MarkBrushEntities(info) && MarkGlass(info));
}

bool FiniteRequest(const MarkInfo &info)
{
    // One NaN or infinity among the terms makes the sum non-finite, so a single test covers them
    // all. mins and maxs are tested separately because they can overflow even when the origin and
    // radius are finite.
    float sum = info.radius;
    for (int k = 0; k < 3; ++k)
        sum += info.origin[k] + info.axis[0][k] + info.axis[1][k] + info.axis[2][k];
    return std::isfinite(sum) && info.radius > 0.0f && std::isfinite(info.mins[0] + info.mins[1] + info.mins[2]) &&
           std::isfinite(info.maxs[0] + info.maxs[1] + info.maxs[2]);
}

bool AddEntry(MarkInfoDObj *list, int32_t *count, int limit, DObj *dobj, const cpose_t *pose, int entityNumber)
{
    // A full list refuses the entry and leaves those already there alone.
    if (*count >= limit)
        return false;
    ASSERT(entityNumber >= 0 && entityNumber <= 0xFFFF);
    list[*count] = {dobj, pose, uint16_t(entityNumber)};
    ++*count;
    return true;
}

} // namespace

// ---- the request ----

void R_MarkFragments_Begin(MarkInfo *markInfo, int markAgainst, const float origin[3], const float axis[3][3],
                           float radius, const float extraVector[3], Material *material)
{
    Vec3Copy(origin, markInfo->origin);
    for (int i = 0; i < 3; ++i)
        Vec3Copy(axis[i], markInfo->axis[i]);
    markInfo->radius = radius;
    markInfo->material = material;
    Vec3Copy(extraVector, markInfo->extraVector);
    markInfo->markAgainst = markAgainst;
    const uint32_t gameFlags = material ? material->info.gameFlags : 0;
    // These flags decide later which surfaces match: a lightmapped mark takes lightmapped surfaces
    // and no models.
    markInfo->markHasLightmap = (gameFlags & MTL_GAMEFLAG_LIGHTMAP_MARK) ? 1 : 0;
    markInfo->markHasReflection = (gameFlags & MTL_GAMEFLAG_REFLECTION_MARK) ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
        // Half the size of the upright box around the turned cube. With radius 10 and no rotation
        // it is 10 on each side; with a 45 degree yaw, x and y become 10 * (0.707 + 0.707), about
        // 14.1.
        const float extent = radius * (std::fabs(axis[0][k]) + std::fabs(axis[1][k]) + std::fabs(axis[2][k]));
        markInfo->mins[k] = origin[k] - extent;
        markInfo->maxs[k] = origin[k] + extent;
    }
    for (int i = 0; i < 3; ++i) {
        // Each axis gives two planes facing inwards. With axis . origin = 100 and radius 10, the
        // front plane keeps points at 90 or more along the axis and the back plane those at 110 or
        // less. R_ClipMarkPolygon keeps the positive side, so the signs matter.
        const float d = Vec3Dot(axis[i], origin);
        float *front = markInfo->clipPlanes[2 * i];
        float *back = markInfo->clipPlanes[2 * i + 1];
        Vec3Copy(axis[i], front);
        front[3] = d - radius;
        Vec3Negate(axis[i], back);
        back[3] = -d - radius;
    }
    markInfo->clipPlaneCount = 6;
    // Clears all lists, so things must be added after this call and not before it.
    markInfo->smodelCount = 0;
    markInfo->sceneDObjCount = 0;
    markInfo->viewmodelDObjCount = 0;
    markInfo->brushModelCount = 0;
    markInfo->usedTriCount = 0;
    markInfo->usedPointCount = 0;
    // Static models are collected here rather than through an Add function. The query and the
    // check both read mins and maxs, so this has to follow their computation.
    if (markAgainst == MARK_FRAGMENTS_AGAINST_MODELS && rgp.world && material && FiniteRequest(*markInfo))
        markInfo->smodelCount =
            R_BoxStaticModels(markInfo->mins, markInfo->maxs, nullptr, markInfo->smodels, MARK_MAX_SMODELS);
}

bool R_MarkFragments_AddBModel(MarkInfo *markInfo, const GfxBrushModel *brushModel, const cpose_t *pose,
                               int entityNumber)
{
    if (markInfo->brushModelCount >= MARK_MAX_BRUSH_MODELS)
        return false;
    ASSERT(entityNumber >= 0 && entityNumber <= 0xFFFF);
    // The pointers are stored as given, so model and pose have to stay valid until R_MarkFragments
    // has run.
    markInfo->brushModels[markInfo->brushModelCount++] = {brushModel, pose, uint16_t(entityNumber)};
    return true;
}

bool R_MarkFragments_AddDObj(MarkInfo *markInfo, DObj *dobj, const cpose_t *pose, int entityNumber)
{
    return AddEntry(markInfo->sceneDObjs, &markInfo->sceneDObjCount, MARK_MAX_SCENE_DOBJS, dobj, pose, entityNumber);
}

bool R_MarkFragments_AddViewmodelDObj(MarkInfo *markInfo, DObj *dobj, const cpose_t *pose)
{
    // Viewmodels have no entity number to give and enter 0; the viewmodel bit in the fragment's
    // type tells them apart.
    return AddEntry(markInfo->viewmodelDObjs, &markInfo->viewmodelDObjCount, MARK_MAX_VIEWMODEL_DOBJS, dobj, pose, 0);
}

// Runs the whole search before returning and may call the callback several times. Each batch
// overwrites the same tris and points arrays, so the callback has to take what it needs before it
// returns.
void R_MarkFragments(MarkInfo *markInfo, MarkFragmentsCallback callback, void *userData, int maxTriCount,
                     MarkFragmentTri *tris, int maxPointCount, MarkFragmentPoint *points)
{
    PIXBeginNamedEvent(0, "R_MarkFragments_Go");
    ASSERT(markInfo->markAgainst == MARK_FRAGMENTS_AGAINST_BRUSHES ||
           markInfo->markAgainst == MARK_FRAGMENTS_AGAINST_MODELS);
    markInfo->maxTriCount = maxTriCount;
    markInfo->tris = tris;
    markInfo->maxPointCount = maxPointCount;
    markInfo->points = points;
    markInfo->usedTriCount = 0;
    markInfo->usedPointCount = 0;
    markInfo->callback = callback;
    markInfo->userData = userData;
    // The mark's material and box come from effect assets: without a material or a finite box
    // nothing is searched.
    if (markInfo->material && FiniteRequest(*markInfo)) {
        const bool ok = markInfo->markAgainst == MARK_FRAGMENTS_AGAINST_BRUSHES ? MarkBrushes(markInfo)
                                                                                : R_MarkFragments_Models(markInfo);
        // Either buffer running out leads here. Batches delivered before that point are not taken
        // back.
        if (!ok)
            Com_Printf(CON_CHANNEL_CLIENT,
                       "R_MarkFragments: Too many triangles to mark, max %d radius %.2f at %.2f %.2f %.2f\n",
                       maxTriCount, markInfo->radius, markInfo->origin[0], markInfo->origin[1], markInfo->origin[2]);
    }
    markInfo->usedTriCount = 0;
    markInfo->usedPointCount = 0;
    PIXEndNamedEvent();
}

bool R_MaterialAllowsMarks(const Material *surfaceMaterial, const Material *markMaterial)
{
    ASSERT(markMaterial);
    if (!surfaceMaterial)
        return false;
    const char *reason = nullptr;
    // Decal surfaces are refused first, so marks do not land on other decals.
    if (surfaceMaterial->info.sortKey == MARK_DECAL_SORT_KEY)
        reason = "decal sortkey";
    else if (surfaceMaterial->info.gameFlags & MTL_GAMEFLAG_NO_MARKS)
        reason = "MTL_GAMEFLAG_NO_MARKS";
    else if ((markMaterial->info.surfaceTypeMask & surfaceMaterial->info.surfaceTypeMask) ==
             markMaterial->info.surfaceTypeMask)
        return true;
    // Refusals are common, so the text is built only when the debug switch is on. A null reason
    // here means that the surface types did not match.
    if (!MarksDebugText())
        return false;
    if (reason)
        Com_Printf(CON_CHANNEL_FX, "material 0x%p '%s' not allow marks. %s\n", static_cast<const void *>(surfaceMaterial),
                   MaterialName(surfaceMaterial), reason);
    else
        Com_Printf(CON_CHANNEL_FX, "material 0x%p '%s' not allow marks. surf type bits not matching (mark: '%s')\n",
                   static_cast<const void *>(surfaceMaterial), MaterialName(surfaceMaterial),
                   MaterialName(markMaterial));
    return false;
}

// Keeps the part of a convex polygon on the plane's positive side and returns its point count, 0
// when nothing is left. out must not overlap in, since input points are read again after output
// has been written.
int R_ClipMarkPolygon(const float (*in)[6], int inCount, float (*out)[6], const float plane[4])
{
    ASSERT(inCount <= MARK_MAX_POLY_POINTS);
    enum : uint8_t { SIDE_ON, SIDE_FRONT, SIDE_BACK };
    float dists[MARK_MAX_POLY_POINTS];
    uint8_t sides[MARK_MAX_POLY_POINTS];
    bool anyFront = false;
    bool anyBack = false;
    for (int i = 0; i < inCount; ++i) {
        dists[i] = Vec3Dot(in[i], plane) - plane[3];
        sides[i] = dists[i] > MARK_CLIP_EPSILON ? SIDE_FRONT : dists[i] < -MARK_CLIP_EPSILON ? SIDE_BACK : SIDE_ON;
        anyFront |= sides[i] == SIDE_FRONT;
        anyBack |= sides[i] == SIDE_BACK;
    }
    // A polygon lying in the plane, or touching it from behind, has no point clearly in front and
    // is dropped.
    if (!anyFront)
        return 0;
    // With no point clearly behind, the polygon passes uncut, including points up to the epsilon
    // on the wrong side.
    if (!anyBack) {
        std::memcpy(out, in, sizeof(*in) * size_t(inCount));
        return inCount;
    }
    int count = 0;
    for (int i = 0; i < inCount; ++i) {
        // Wraps round, so the edge from the last point back to the first is cut too.
        const int next = (i + 1) % inCount;
        if (sides[i] != SIDE_BACK) {
            // A convex polygon gains at most one point a plane; rounding that would pass the room
            // drops the polygon instead.
            if (count == MARK_MAX_POLY_POINTS)
                return 0;
            std::memcpy(out[count++], in[i], sizeof(*in));
        }
        // An edge gets a new point only when it runs from clearly in front to clearly behind or
        // the reverse. A point on the plane has already been kept as the corner and needs no
        // second one beside it.
        if (sides[i] == SIDE_ON || sides[next] == SIDE_ON || sides[next] == sides[i])
            continue;
        if (count == MARK_MAX_POLY_POINTS)
            return 0;
        // Distances 4 and -12 give t = 4 / 16 = 0.25, a quarter of the way along the edge. The two
        // ends lie on opposite sides beyond the epsilon, so the divisor is larger than 1 in size
        // and never zero.
        const float t = dists[i] / (dists[i] - dists[next]);
        for (int k = 0; k < 6; ++k)
            out[count][k] = in[i][k] + t * (in[next][k] - in[i][k]);
        ++count;
    }
    return count;
}

// ---- models ----

namespace {

// One list of model triangles being cut: positions through toWorld when set (static models;
// normals through normalAxis), else as they are (animated models, in the bone's bind space).
struct ModelCut {
    MarkInfo *info;
    // Must be in the space the cut positions end up in: world space when toWorld is set, bind
    // space otherwise.
    const MarkSpace *space;
    GfxMarkContext context;
    const MarkMatrix *toWorld;
    const float (*normalAxis)[3];
    // Set by the triangle callback, because CutVertList learns from it, and not from the visit
    // itself, that room ran out.
    bool full;
};

bool CutModelTriangle(void *userData, const float *positions[3], const uint8_t *normals[3])
{
    ModelCut *cut = static_cast<ModelCut *>(userData);
    MarkTriangle tri{};
    for (int i = 0; i < 3; ++i) {
        uint32_t packed;
        // Copied byte by byte because the normal comes as a byte pointer, which need not be
        // aligned for a 32-bit read.
        std::memcpy(&packed, normals[i], sizeof(packed));
        float normal[3];
        Com_UnpackUnitVec3(packed, normal);
        if (cut->toWorld) {
            TransformPoint(*cut->toWorld, positions[i], tri.xyz[i]);
            // normalAxis is the instance's unscaled axis, so the model's scale does not change the
            // length of the normal.
            for (int k = 0; k < 3; ++k)
                tri.normal[i][k] = normal[0] * cut->normalAxis[0][k] + normal[1] * cut->normalAxis[1][k] +
                                   normal[2] * cut->normalAxis[2][k];
        } else {
            Vec3Copy(positions[i], tri.xyz[i]);
            Vec3Copy(normal, tri.normal[i]);
        }
    }
    if (CutTriangle(cut->info, *cut->space, tri, cut->context) == CutResult::Full) {
        cut->full = true;
        return false;
    }
    return true;
}

// A list cut against the box; false when the buffers ran out.
bool CutVertList(ModelCut *cut, const XSurface &surface, int list, const float boxMins[3], const float boxMaxs[3])
{
    // A list without a collision tree or vertex data has nothing to cut, which counts as success.
    if (!surface.vertList[list].collTree || !surface.triIndices || !surface.verts0)
        return true;
    XSurfaceVisitTriangles(&surface, list, boxMins, boxMaxs, CutModelTriangle, cut);
    return !cut->full;
}

bool MarkStaticModel(MarkInfo *info, int smodelIndex)
{
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    // The unsigned cast turns a negative index into a huge one, so one comparison covers both
    // ends.
    if (!dpvs.smodelDrawInsts || uint32_t(smodelIndex) >= dpvs.smodelCount)
        return true;
    const GfxStaticModelDrawInst &inst = dpvs.smodelDrawInsts[smodelIndex];
    // The negated comparison refuses zero and negative scales; the scale is a divisor below.
    if (!inst.model || !std::isfinite(inst.scale) || !(inst.scale > 0.0f))
        return true;
    XSurface *surfaces;
    const int surfaceCount = XModelGetSurfaces(inst.model, &surfaces, 0);
    Material *const *skins = XModelGetSkins(inst.model, 0);
    if (!skins || !surfaces)
        return true;
    MarkMatrix toWorld;
    // Carries the scale, so this placement is good for TransformPoint but not for the functions
    // that expect an orthonormal axis.
    for (int i = 0; i < 3; ++i)
        Vec3Scale(inst.axis[i], inst.scale, toWorld.axis[i]);
    Vec3Copy(inst.origin, toWorld.origin);
    MarkSpace space;
    WorldSpace(*info, &space);
    float centre[3], d[3];
    Vec3Sub(info->origin, inst.origin, d);
    // Brings the mark's centre into the model's unscaled space, where the triangles are searched.
    // At scale 2 a mark of radius 10 searches a half size of 5.
    for (int k = 0; k < 3; ++k)
        centre[k] = Vec3Dot(d, inst.axis[k]) / inst.scale;
    const float half = info->radius / inst.scale;
    const float boxMins[3] = {centre[0] - half, centre[1] - half, centre[2] - half};
    const float boxMaxs[3] = {centre[0] + half, centre[1] + half, centre[2] + half};
    ModelCut cut{info, &space, {}, &toWorld, inst.axis, false};
    cut.context.lmapIndex = MARK_NO_LIGHTMAP;
    cut.context.primaryLightIndex = inst.primaryLightIndex;
    cut.context.reflectionProbeIndex = inst.reflectionProbeIndex;
    cut.context.modelIndex = uint16_t(smodelIndex);
    // The surface number shares a byte with the type bits below, so surfaces past the limit take
    // no marks.
    const int marked = surfaceCount < MARK_MAX_SMODEL_SURFS ? surfaceCount : int(MARK_MAX_SMODEL_SURFS);
    bool ok = true;
    for (int s = 0; s < marked && ok; ++s) {
        const XSurface &surface = surfaces[s];
        if (!R_MaterialAllowsMarks(skins[s], info->material) || !surface.vertList)
            continue;
        cut.context.modelTypeAndSurf = uint8_t(MARK_MODEL_TYPE_WORLD_MODEL | s);
        for (int list = 0; list < surface.vertListCount && ok; ++list)
            ok = CutVertList(&cut, surface, list, boxMins, boxMaxs);
    }
    // Fragments are already in world space, so all surfaces of the model go out together.
    if (ok)
        FlushBatch(info, info->origin, info->axis[1]);
    return ok;
}

bool MarkStaticModels(MarkInfo *info)
{
    if (!rgp.world)
        return true;
    PIXBeginNamedEvent(0, "markfragments smodel");
    bool ok = true;
    for (int i = 0; i < info->smodelCount && ok; ++i)
        ok = MarkStaticModel(info, info->smodels[i]);
    PIXEndNamedEvent();
    return ok;
}

bool BoneHidden(const uint32_t hidePartBits[5], int bone)
{
    return DObjPartBitsTest(hidePartBits, bone);
}

// The instance's bones for one model of it.
struct PosedModel {
    const XModel *model;
    // Where this model's bones start in the instance's list, which joins the bones of all its
    // models.
    int boneBase;
    int boneCount; // the whole instance's
    const DObjAnimMat *boneMatrices;
    const uint32_t *hidePartBits;
    uint8_t modelTypeAndSurf;
    uint16_t entityNumber;
};

// One vertex list in the bind space of its bone; false when the buffers ran out.
bool MarkVertList(MarkInfo *info, const PosedModel &posed, const XSurface &surface, int list)
{
    // boneOffset counts 64 for each bone, so 192 is bone 3. That number belongs to this model;
    // adding boneBase gives the place in the whole instance, which the matrices and hide bits use.
    const int bone = surface.vertList[list].boneOffset / 64;
    const int absolute = posed.boneBase + bone;
    if (bone >= posed.model->numBones || absolute >= posed.boneCount || BoneHidden(posed.hidePartBits, absolute))
        return true;
    MarkMatrix skinned, base, baseInverse, toWorld;
    if (!MatrixFromBone(posed.boneMatrices[absolute], &skinned) ||
        !MatrixFromBone(posed.model->basePose[bone], &base))
        return true;
    // Vertices are stored in the bind pose. The inverse base pose takes them into the bone's space
    // and the posed bone takes them on to where it is now, so the order of the two matters.
    InvertMatrix(base, &baseInverse);
    ComposeMatrices(baseInverse, skinned, &toWorld);
    MarkSpace space;
    // Cutting in bind space keeps the fragments independent of the current pose; the planes are
    // moved there instead.
    PlacedSpace(*info, toWorld, &space);
    float toVertex[3][3];
    for (int k = 0; k < 3; ++k)
        Vec3Copy(toWorld.axis[k], toVertex[k]);
    // The bind space's origin: through the inverse of the bone placement.
    MarkMatrix fromWorld;
    InvertMatrix(toWorld, &fromWorld);
    TransformPoint(fromWorld, info->origin, info->localOrigin);
    const float r = info->radius;
    const float boxMins[3] = {info->localOrigin[0] - r, info->localOrigin[1] - r, info->localOrigin[2] - r};
    const float boxMaxs[3] = {info->localOrigin[0] + r, info->localOrigin[1] + r, info->localOrigin[2] + r};
    ModelCut cut{info, &space, {}, nullptr, nullptr, false};
    // For entity models this field carries the bone's number within its model rather than a
    // lightmap.
    cut.context.lmapIndex = uint8_t(bone);
    cut.context.modelTypeAndSurf = posed.modelTypeAndSurf;
    cut.context.modelIndex = posed.entityNumber;
    if (!CutVertList(&cut, surface, list, boxMins, boxMaxs))
        return false;
    if (info->usedPointCount) {
        // The mark's texture axis turned into bind space, the same dot products as UntransformDir.
        // It is worked out only when the list gave points to hand over.
        for (int k = 0; k < 3; ++k)
            info->localTexCoordAxis[k] = Vec3Dot(toVertex[k], info->axis[1]);
    }
    // Each list follows its own bone and so has its own space; nothing may be left in the buffers
    // for the next list.
    FlushBatch(info, info->localOrigin, info->localTexCoordAxis);
    return true;
}

bool MarkPosedModel(MarkInfo *info, const PosedModel &posed)
{
    ASSERT(!info->usedTriCount && !info->usedPointCount);
    XSurface *surfaces;
    const int surfaceCount = XModelGetSurfaces(posed.model, &surfaces, 0);
    Material *const *skins = XModelGetSkins(posed.model, 0);
    if (!skins || !surfaces || !posed.model->basePose)
        return true;
    for (int s = 0; s < surfaceCount; ++s) {
        const XSurface &surface = surfaces[s];
        if (!R_MaterialAllowsMarks(skins[s], info->material) || (surface.flags & XSURFACE_FLAG_NO_MARKS_ON_ENTITY) ||
            !surface.vertList)
            continue;
        for (int list = 0; list < surface.vertListCount; ++list) {
            if (!MarkVertList(info, posed, surface, list))
                return false;
        }
    }
    return true;
}

bool MarkDObj(MarkInfo *info, const MarkInfoDObj &entry, uint8_t typeBits)
{
    if (!entry.dobj || !entry.pose)
        return true;
    const DObjAnimMat *boneMatrices;
    uint32_t hidePartBits[DOBJ_PART_BITS_WORDS];
    // Without bones there is nothing to mark, which is not a failure; false is kept for full
    // buffers.
    if (!R_MarkFragments_GetDObjBones(entry.dobj, entry.pose, &boneMatrices, hidePartBits))
        return true;
    PosedModel posed{};
    posed.boneCount = DObjGetNumBones(entry.dobj);
    posed.boneMatrices = boneMatrices;
    posed.hidePartBits = hidePartBits;
    posed.entityNumber = entry.entityNumber;
    const int modelCount = DObjGetNumModels(entry.dobj);
    // The model's number goes into the type byte, so models past what the mask can hold are left
    // unmarked.
    for (int i = 0; i < modelCount && i <= MARK_MODEL_MASK_ENTMDL_INDEX; ++i) {
        posed.model = DObjGetModel(entry.dobj, i);
        if (!posed.model)
            break;
        posed.modelTypeAndSurf = uint8_t(typeBits | i);
        if (!MarkPosedModel(info, posed))
            return false;
        // Has to be added even when the model took no marks, or the following models would read
        // the wrong bones.
        posed.boneBase += posed.model->numBones;
    }
    return true;
}

bool MarkDObjList(MarkInfo *info, const MarkInfoDObj *list, int count, uint8_t typeBits, const char *label)
{
    PIXBeginNamedEvent(0, label);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = MarkDObj(info, list[i], typeBits);
    PIXEndNamedEvent();
    return ok;
}

} // namespace

bool R_MarkFragments_GetDObjBones(DObj *dobj, const cpose_t *pose, const DObjAnimMat **outBoneMatrices,
                                  uint32_t outHidePartBits[5])
{
    *outBoneMatrices = nullptr;
    const int modelCount = DObjGetNumModels(dobj);
    if (modelCount <= 0)
        return false;
    // All zero, so each model is asked for at level 0, the same level whose surfaces
    // MarkPosedModel cuts.
    int8_t lods[DOBJ_MAX_SUBMODELS] = {};
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    // Fills partBits with what that level needs, and the pose is then calculated for those parts,
    // so this step has to come first.
    if (!DObjGetLodSurfaceInfo(dobj, partBits, lods))
        return false;
    *outBoneMatrices = CG_DObjCalcScenePose(pose, dobj, partBits);
    if (!*outBoneMatrices)
        return false;
    // Filled in on success only; after a false return the caller must not read the hide bits.
    DObjGetHidePartBits(dobj, outHidePartBits);
    return true;
}

bool R_MarkFragments_Models(MarkInfo *markInfo)
{
    ASSERT(!markInfo->usedTriCount && !markInfo->usedPointCount);
    // Models carry no lightmaps: a lightmapped mark material (an effect asset's) marks no model.
    if (markInfo->markHasLightmap)
        return true;
    // Static models, scene models and viewmodels share the buffers in turn. The first to run out
    // of room ends the search.
    return MarkStaticModels(markInfo) &&
           MarkDObjList(markInfo, markInfo->sceneDObjs, markInfo->sceneDObjCount, MARK_MODEL_TYPE_ENT_MODEL,
                        "markfragments scenedobj") &&
           MarkDObjList(markInfo, markInfo->viewmodelDObjs, markInfo->viewmodelDObjCount,
                        MARK_MODEL_TYPE_ENT_MODEL | MARK_MODEL_VIEWMODEL, "markfragments viewmodeldobj");
}
