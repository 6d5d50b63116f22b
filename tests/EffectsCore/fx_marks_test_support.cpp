/*
 * Sets up impact-mark tests and reads back what they left behind. The fixture builds the effect
 * system, a frame and optional walls, then notes where the frame's mark-mesh reservations begin;
 * the readers measure indices and vertices against those two bases, so their results belong to the
 * frame last begun. Marks can also be made straight from generated triangles, skipping the search
 * for fragments. A consistency check walks the whole mark pool under its lock and accounts for
 * every mark and group.
 */
#include "EffectsCore/fx_marks_test_support.h"

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_scene.h"
#include "universal/com_vector.h"
#include "win32/win_critsect_scope.h"

namespace {

// Puts triCount + 2 points on a circle in the plane of axis[1] and axis[2], with axis[0] as their
// normal, and joins them as a fan from point 0. The caller supplies room for triCount triangles
// and triCount + 2 points. One triangle gives points at 0, 120 and 240 degrees.
void FanFragments(int triCount, const float origin[3], const float axis[3][3], float radius,
                  const GfxMarkContext &context, FxMarkTri *tris, FxMarkPoint *points)
{
    const int pointCount = triCount + 2;
    for (int i = 0; i < pointCount; ++i) {
        FxMarkPoint &point = points[i];
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(pointCount);
        for (int k = 0; k < 3; ++k) {
            point.xyz[k] = origin[k] + radius * (std::cos(angle) * axis[1][k] + std::sin(angle) * axis[2][k]);
            point.normal[k] = axis[0][k];
        }
        // The first coordinate grows by 0.01 a point, so neighbouring points stay distinguishable
        // once they have been copied into a mark.
        point.lmapCoord[0] = 0.25f + 0.01f * static_cast<float>(i);
        point.lmapCoord[1] = 0.75f;
    }
    for (int i = 0; i < triCount; ++i) {
        // The hub is a rim point, not the centre. The last triangle, i = triCount - 1, ends at
        // index triCount + 1, which is the last point.
        tris[i].indices[0] = 0;
        tris[i].indices[1] = static_cast<uint16_t>(i + 1);
        tris[i].indices[2] = static_cast<uint16_t>(i + 2);
        tris[i].context = context;
    }
}

} // namespace

// Packs the model pointers and then the parent bytes into block, which has room for four of each,
// so count must not exceed 4. obj.models points into this object's own block: a copied FxTestDObj
// would still refer to the block of the one it was copied from.
void FxTestDObj::Set(XModel *const *models, const uint8_t *parents, int count, float radius)
{
    std::memset(block, 0, sizeof(block));
    obj.numModels = static_cast<uint8_t>(count);
    obj.models = reinterpret_cast<XModel **>(block);
    for (int i = 0; i < count; ++i) {
        obj.models[i] = models[i];
        // The parent bytes follow the last pointer in use, so their offset depends on count: with
        // two models and 8-byte pointers they sit at bytes 16 and 17.
        block[count * sizeof(XModel *) + i] = parents[i];
    }
    obj.radius = radius;
}

// The base set-up comes first because m_system is used further down, and m_frame must exist before
// materials are taken from it and before BeginFrame records the mesh bases.
void FxMarksTest::SetUp()
{
    FxSystemTest::SetUp();
    m_frame = std::make_unique<FxRenderFrame>();
    m_brushMaterial = m_frame->MaterialOf(0, true);
    m_modelMaterial = m_frame->MaterialOf(1, true);
    m_cg.emplace();
    Dvar_SetBool(fx_marks, true);
    Dvar_SetBool(fx_marks_ents, true);
    Dvar_SetBool(fx_marks_smodels, true);
    Dvar_SetBool(fx_marks_grid_enable, true);
    m_system->camera.isValid = 0;
    m_marks = FX_GetMarksSystem(0);
    BeginFrame();
}

// The client game's records go before the base class shuts the effect system down; the world and
// the frame stay until after it, so they are still there while that runs.
void FxMarksTest::TearDown()
{
    m_cg.reset();
    FxSystemTest::TearDown();
    m_world.reset();
    m_frame.reset();
    // Dvars outlive the fixture, so a test that turned one of these off must not leave it off for
    // whatever runs next.
    Dvar_SetBool(fx_marks, true);
    Dvar_SetBool(fx_marks_ents, true);
    Dvar_SetBool(fx_marks_smodels, true);
}

// Each wall is a right triangle with its long side on y + z = 800. The corner (400, 400) lies just
// on that line, which is why legs of 1600 are needed to cover the square from -400 to 400.
void FxMarksTest::Walls(std::initializer_list<float> xs)
{
    m_world = std::make_unique<MarksTestWorld>();
    for (float x : xs) {
        // Seen from +x: (a - b) x (c - b) points along +x.
        const float a[3] = {x, 1200.0f, -400.0f}, b[3] = {x, -400.0f, -400.0f}, c[3] = {x, -400.0f, 1200.0f};
        m_world->AddTriangle(a, b, c, &m_wallSurface);
    }
    m_world->Finish();
}

// Reserving zero elements takes nothing and yields the next free position. Done right after the
// frame is emptied, that gives the bases which Surfs, Indices, UsedVerts and Verts count from.
void FxMarksTest::BeginFrame()
{
    m_frame->BeginFrame();
    R_BeginMarkMeshVerts();
    R_ReserveMarkMeshIndices(0, &m_indexBase);
    R_ReserveMarkMeshVerts(0, &m_vertexBase);
    R_EndMarkMeshVerts();
}

// Starts from the renderer's own limits and replaces only the code-mesh and mark-mesh ones, so a
// test can make mark reservations run out early while the other limits keep their usual values.
void FxMarksTest::SetMarkMeshLimits(int verts, int indices)
{
    GfxFrameMeshLimits limits = R_BuildFrameMeshLimits();
    limits.codeMeshes = GFX_CODE_MESH_CAPACITY;
    limits.codeMeshVerts = GFX_CODE_MESH_CAPACITY * 4 * 3;
    limits.codeMeshIndices = GFX_CODE_MESH_CAPACITY * 6 * 5;
    limits.markMeshes = GFX_MARK_MESH_CAPACITY;
    limits.markMeshVerts = verts;
    limits.markMeshIndices = indices;
    R_SetFrameMeshLimits(limits);
}

// Rebuilds each mark surface from two places: the packed draw-surface key gives material, lights,
// probe and custom index, and the mesh record that the key's object id selects gives the model and
// the index range.
std::vector<FxFrameMarkSurf> FxMarksTest::Surfs() const
{
    std::vector<FxFrameMarkSurf> surfs;
    // The counter is clamped to the stage's capacity so that the loop cannot read past the list if
    // the count is higher.
    const int count = std::min(g_sceneDrawSurfs.drawSurfCount[DRAW_SURF_FX_CAMERA_LIT].load(),
                               static_cast<int>(FxRenderFrame::kStageCapacity));
    for (int i = 0; i < count; ++i) {
        const GfxDrawSurf key = g_sceneDrawSurfs.drawSurfs[DRAW_SURF_FX_CAMERA_LIT][i];
        // The lit camera stage can hold other kinds of surface, whose object ids would not be
        // mark-mesh indices.
        if (DrawSurf_Get(key, DRAWSURF_SURF_TYPE) != SF_MARK_MESH)
            continue;
        const GfxMarkMeshRecord *mesh = R_GetMarkMesh(static_cast<int>(DrawSurf_Get(key, DRAWSURF_OBJECT_ID)));
        FxFrameMarkSurf surf{};
        surf.material = rgp.sortedMaterials[DrawSurf_Get(key, DRAWSURF_MATERIAL_SORTED_INDEX)];
        surf.context.modelTypeAndSurf = mesh->modelTypeAndSurf;
        surf.context.modelIndex = mesh->modelIndex;
        surf.context.lmapIndex = static_cast<uint8_t>(DrawSurf_Get(key, DRAWSURF_CUSTOM_INDEX));
        // Pointer distance from the frame's first index, so it can be used directly as a position
        // in the vector Indices() returns. A record of 3 triangles covers 9 entries from there.
        surf.firstIndex = static_cast<int>(mesh->indices - m_indexBase);
        surf.indexCount = static_cast<int>(mesh->triCount * 3);
        surf.lightBits = DrawSurf_Get(key, DRAWSURF_SPOT_LIGHT_MASK);
        surf.reflectionProbeIndex = static_cast<uint8_t>(DrawSurf_Get(key, DRAWSURF_REFLECTION_PROBE_INDEX));
        surfs.push_back(surf);
    }
    return surfs;
}

// Finds the end with another empty reservation and copies everything from the recorded base up to
// it, so the result stays usable after the next BeginFrame.
std::vector<uint16_t> FxMarksTest::Indices() const
{
    R_BeginMarkMeshVerts();
    uint16_t *end = nullptr;
    R_ReserveMarkMeshIndices(0, &end);
    R_EndMarkMeshVerts();
    return std::vector<uint16_t>(m_indexBase, end);
}

// Both positions are 16-bit but are subtracted as int: a base of 0 and an end of 12 give 12.
int FxMarksTest::UsedVerts() const
{
    R_BeginMarkMeshVerts();
    uint16_t end = 0;
    R_ReserveMarkMeshVerts(0, &end);
    R_EndMarkMeshVerts();
    return end - m_vertexBase;
}

// Points into the mesh itself and copies nothing; elements 0 to UsedVerts() - 1 are the ones this
// frame reserved.
const FxMarkVertex *FxMarksTest::Verts() const
{
    return static_cast<const FxMarkVertex *>(R_GetMarkMeshVerts(m_vertexBase));
}

// The model material comes before the brush material here, the reverse of the order FX_ImpactMark
// takes them in. Both samples are filled alike, so size and colour hold steady over the mark's
// life.
FxTestDecal::FxTestDecal(float size, uint8_t color, Material *modelMaterial, Material *brushMaterial, int lifeMsec,
                         int fadeMsec)
{
    for (FxElemVisStateSample &s : samples) {
        s.base.size[0] = size;
        for (int c = 0; c < 4; ++c)
            s.base.color[c] = s.amplitude.color[c] = color;
    }
    visuals.materials[0] = modelMaterial;
    visuals.materials[1] = brushMaterial;
    elem.elemType = FX_ELEM_TYPE_DECAL;
    elem.visualCount = 1;
    // elem keeps the addresses of this object's visuals and samples, so the decal must outlive
    // every use of elem, and a copy's elem would still point at the original's arrays.
    elem.visuals.markArray = &visuals;
    elem.visStateIntervalCount = 1;
    elem.visSamples = samples;
    elem.lifeSpanMsec = {lifeMsec, 0};
    // The field is 16 bits wide, so a fade time above 32767 does not fit.
    elem.alphaFadeTimeMsec = static_cast<int16_t>(fadeMsec);
}

GfxMarkContext FxTest_Context(uint8_t modelTypeAndSurf, uint16_t modelIndex, uint8_t bone)
{
    GfxMarkContext context{};
    // The bone number travels in lmapIndex; the context has no field of its own for it here.
    context.lmapIndex = bone;
    context.modelTypeAndSurf = modelTypeAndSurf;
    context.modelIndex = modelIndex;
    return context;
}

// Lays the fan flat in the xy plane facing +z and hands it over as if a fragment search had found
// it. Two triangles, for example, come with four points.
void FxTest_AddMark(int triCount, const float origin[3], float radius, const GfxMarkContext &context, Material *material,
                    int lifetime, int fadeStart)
{
    static const float axis[3][3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    std::vector<FxMarkTri> tris(static_cast<size_t>(triCount));
    std::vector<FxMarkPoint> points(static_cast<size_t>(triCount + 2));
    FanFragments(triCount, origin, axis, radius, context, tris.data(), points.data());
    FxImpactMarkPass pass{};
    pass.localClientNum = 0;
    pass.material = material;
    pass.radius = radius;
    pass.color[0] = pass.color[1] = pass.color[2] = 200;
    pass.color[3] = 255;
    pass.lifetime = lifetime;
    pass.fadeStart = fadeStart;
    FX_AddMarkFromFragments(&pass, triCount, tris.data(), triCount + 2, points.data(), origin, axis[1]);
}

// Subtracts two running totals, so 5000 made and 4000 freed gives 1000. They are loaded one after
// the other, so the result is exact only while no other thread makes or frees marks.
int FxTest_LiveMarks()
{
    const FxMarksSystem *marks = FX_GetMarksSystem(0);
    return static_cast<int>(marks->allocedMarkCount.load() - marks->freedMarkCount.load());
}

std::vector<uint16_t> FxTest_MarkList(uint16_t head)
{
    const FxMarksSystem *marks = FX_GetMarksSystem(0);
    std::vector<uint16_t> list;
    // A list that loops back on itself stops at FX_MARKS_LIMIT + 1 entries, one more than a sound
    // list can have, instead of growing forever.
    for (uint16_t h = head; h != FX_MARK_HANDLE_NONE && list.size() <= FX_MARKS_LIMIT; h = marks->marks[h].nextMark)
        list.push_back(h);
    return list;
}

namespace {

::testing::AssertionResult CheckList(const FxMarksSystem *marks, uint16_t head, std::vector<int> &seen,
                                     const char *what, int index)
{
    // The head must have no predecessor, and each later mark must name the one just visited: for a
    // list 7, 3 the marks hold none and 7.
    uint16_t prev = FX_MARK_HANDLE_NONE;
    int steps = 0;
    for (uint16_t h = head; h != FX_MARK_HANDLE_NONE; h = marks->marks[h].nextMark) {
        // The range test has to come before the handle is used as an index; the step count ends a
        // walk caught in a cycle.
        if (h >= FX_MARKS_LIMIT || ++steps > FX_MARKS_LIMIT)
            return ::testing::AssertionFailure() << what << " " << index << " runs away";
        const FxMark &mark = marks->marks[h];
        if (mark.frameCountDrawn == FX_MARK_FREE)
            return ::testing::AssertionFailure() << what << " " << index << " holds free mark " << h;
        if (mark.prevMark != prev)
            return ::testing::AssertionFailure() << what << " " << index << ": mark " << h << " prev " << mark.prevMark
                                                 << " not " << prev;
        // Counts add up over all the lists checked with the same vector, so a mark linked into two
        // lists ends at 2 and the caller can tell.
        ++seen[h];
        prev = h;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult FxTest_MarksConsistent()
{
    // Held until return, so no thread that takes this lock can relink a mark between one walk and
    // the next.
    CriticalSectionScope lock(CRITSECT_FX_MARKS);
    const FxMarksSystem *marks = FX_GetMarksSystem(0);
    std::vector<int> seen(FX_MARKS_LIMIT, 0);
    ::testing::AssertionResult result = CheckList(marks, marks->firstWorldMarkHandle, seen, "world", 0);
    if (!result)
        return result;
    result = CheckList(marks, marks->firstViewModelMarkHandle, seen, "viewmodel", 0);
    if (!result)
        return result;
    for (int e = 0; e < FX_MARKS_ENT_LIMIT; ++e) {
        result = CheckList(marks, marks->entFirstMarkHandles[e], seen, "ent", e);
        if (!result)
            return result;
    }
    // Static-model lists have no array of heads to go through, so every mark is asked whether it
    // heads one.
    for (int i = 0; i < FX_MARKS_LIMIT; ++i) {
        if (FX_MarkHeadsStaticModelList(marks, static_cast<uint16_t>(i))) {
            result = CheckList(marks, static_cast<uint16_t>(i), seen, "sm", i);
            if (!result)
                return result;
        }
    }
    int live = 0, freeCount = 0;
    for (int i = 0; i < FX_MARKS_LIMIT; ++i) {
        const bool isFree = marks->marks[i].frameCountDrawn == FX_MARK_FREE;
        live += !isFree;
        // 0 means a live mark no list reaches, 2 or more a mark that is shared.
        if (!isFree && seen[i] != 1)
            return ::testing::AssertionFailure() << "mark " << i << " is in " << seen[i] << " lists";
    }
    // Free marks are linked through nextMark alone, so prevMark is not checked. A cycle never
    // reaches the end handle and is caught when freeCount passes the limit.
    for (uint16_t h = marks->firstFreeMarkHandle; h != FX_MARK_HANDLE_NONE; h = marks->marks[h].nextMark) {
        if (h >= FX_MARKS_LIMIT || marks->marks[h].frameCountDrawn != FX_MARK_FREE || ++freeCount > FX_MARKS_LIMIT)
            return ::testing::AssertionFailure() << "free chain broken at " << h;
    }
    // A mark flagged free but absent from the free chain would leave this sum short.
    if (live + freeCount != FX_MARKS_LIMIT)
        return ::testing::AssertionFailure() << live << " live and " << freeCount << " free marks";
    if (live != static_cast<int>(marks->allocedMarkCount.load() - marks->freedMarkCount.load()))
        return ::testing::AssertionFailure() << "live count " << live << " disagrees with the counters";
    int triGroups = 0, pointGroups = 0;
    for (const FxMark &mark : marks->marks) {
        if (mark.frameCountDrawn == FX_MARK_FREE)
            continue;
        int tris = 0, groups = 0;
        for (uint16_t g = static_cast<uint16_t>(mark.tris); g != FX_MARK_HANDLE_NONE; g = marks->triGroups[g].next) {
            tris += marks->triGroups[g].triCount;
            ++triGroups;
        }
        for (uint16_t g = static_cast<uint16_t>(mark.points); g != FX_MARK_HANDLE_NONE;
             g = marks->pointGroups[g].next) {
            ++groups;
            ++pointGroups;
        }
        // A point group holds two points, so the count is rounded up: 5 points need 3 groups, 4
        // need 2.
        if (tris != mark.triCount || groups != (mark.pointCount + 1) / 2)
            return ::testing::AssertionFailure() << "a mark's groups do not hold its triangles and points";
    }
    // A free triangle group keeps its link in its first index, not in next as a group in use does.
    for (uint16_t g = marks->firstFreeTriGroup; g != FX_MARK_HANDLE_NONE; g = marks->triGroups[g].indices[0][0])
        ++triGroups;
    for (uint16_t g = marks->firstFreePointGroup; g != FX_MARK_HANDLE_NONE;) {
        ++pointGroups;
        uint32_t link;
        // A free point group keeps its link in the first bytes of its first point; memcpy reads
        // them as an integer without aliasing the point's type.
        std::memcpy(&link, &marks->pointGroups[g].points[0], sizeof(link));
        g = static_cast<uint16_t>(link);
    }
    // Groups owned by live marks plus free ones must make up each pool exactly; fewer means some
    // were lost, more that some are counted twice.
    if (triGroups != FX_TRI_GROUP_LIMIT || pointGroups != FX_POINT_GROUP_LIMIT)
        return ::testing::AssertionFailure() << triGroups << " triangle groups and " << pointGroups
                                             << " point groups accounted for";
    return ::testing::AssertionSuccess();
}
