#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_lightgrid_test_world.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_rope_render.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "gfx_d3d/r_drawsurf.h"
#include "support/engine_env.h"
#include "universal/com_pack.h"

namespace {

constexpr int kMaterialIndex = 7;

// Straight ropes along x through the light grid's origin, seen from a camera on +y; the code
// mesh takes several meshes a frame and the rope stage has room.
class RopeRender : public SceneFrameTest {
protected:
    LightGridTestWorld m_grid;
    MaterialTechniqueSet m_techSet{};
    Material m_material{};
    std::vector<GfxDrawSurf> m_stage;
    std::vector<std::vector<float>> m_points;
    std::vector<uint16_t> m_handles;

    void SetUp() override
    {
        SceneFrameTest::SetUp();
        R_InitPointLightBasis();
        rgp.world = &m_grid.world;
        m_techSet.techniques[TECHNIQUE_LIT] = reinterpret_cast<MaterialTechnique *>(&m_techSet);
        m_material.techniqueSet = &m_techSet;
        m_material.info.name = "rope_test";
        DrawSurf_Set(&m_material.info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX, kMaterialIndex);
        rgp.sortedMaterials[kMaterialIndex] = &m_material;
        GfxFrameMeshLimits limits = R_BuildFrameMeshLimits();
        limits.codeMeshes = 16;
        limits.codeMeshIndices = 16 * GFX_CODE_MESH_INDEX_LIMIT;
        limits.codeMeshVerts = 16 * GFX_CODE_MESH_VERT_LIMIT;
        R_SetFrameMeshLimits(limits);
        m_stage.assign(65, 0);
        g_sceneDrawSurfs.drawSurfs[GFX_ROPE_DEFAULT_REGION] = m_stage.data();
        g_sceneDrawSurfs.maxDrawSurfCount[GFX_ROPE_DEFAULT_REGION] = 64;
        m_handles.assign(GFX_MAX_ROPES + 4, 0);
        R_ResetRopes();
        R_BeginCodeMeshFrame();
        R_BeginCodeMeshVerts();
    }
    void TearDown() override
    {
        R_EndCodeMeshVerts();
        R_ResetRopes();
        rgp.sortedMaterials[kMaterialIndex] = nullptr;
        rgp.world = nullptr;
        SceneFrameTest::TearDown();
    }

    // A rope of `segments` equal segments from (-half, 0, 0) to (half, 0, 0).
    GfxRope Rope(int segments, float half, float thickness, int handleSlot = 0)
    {
        std::vector<float> &pts = m_points.emplace_back();
        for (int i = 0; i <= segments; ++i) {
            pts.push_back(-half + 2.0f * half * static_cast<float>(i) / static_cast<float>(segments));
            pts.push_back(0.0f);
            pts.push_back(0.0f);
        }
        GfxRope rope{};
        rope.startThickness = rope.endThickness = thickness;
        rope.material = &m_material;
        rope.segmentCount = segments;
        rope.points = reinterpret_cast<const float(*)[3]>(pts.data());
        rope.cleared = 0xFFFFFFFFu;
        rope.lightingHandle = &m_handles[handleSlot];
        rope.visibilityBits = 1;
        return rope;
    }
    GfxRopeRenderCmd Cmd(float cameraY)
    {
        GfxRopeRenderCmd cmd{};
        cmd.ropeInfo = R_GetRopeList();
        cmd.cameraPos[1] = cameraY;
        cmd.cameraAxis[0][1] = -1.0f;
        return cmd;
    }
    const GfxRopeVertex *Verts(uint16_t first) const
    {
        return static_cast<const GfxRopeVertex *>(R_GetCodeMeshVerts(first));
    }
};

TEST_F(RopeRender, TheNinetySeventhRopeIsNotAddedAndNothingIsPrinted)
{
    EnginePrintCapture prints;
    for (int i = 0; i < GFX_MAX_ROPES; ++i) {
        const GfxRope rope = Rope(1, 2.0f, 1.0f, i);
        ASSERT_TRUE(R_AddRope(&rope));
    }
    const GfxRope extra = Rope(1, 2.0f, 1.0f, GFX_MAX_ROPES);
    EXPECT_FALSE(R_AddRope(&extra));
    EXPECT_EQ(R_GetRopeList()->count, GFX_MAX_ROPES);
    EXPECT_EQ(R_GetRopeList()->ropes[0].cleared, 0u);
    EXPECT_EQ(prints.Text(), "");
    // The physics side's add goes through the same list.
    int32_t handle = 0;
    EXPECT_FALSE(R_AddRopeToScene({{1.0f, 1.0f}, &m_material, 1, extra.points, &handle, 1}));
}

TEST_F(RopeRender, RopesWithoutPointsOrWithTooManySegmentsAreRefused)
{
    for (const int segments : {0, -3, GFX_ROPE_MAX_SEGMENTS + 1}) {
        GfxRope rope = Rope(1, 2.0f, 1.0f);
        rope.segmentCount = segments;
        EXPECT_FALSE(R_AddRope(&rope)) << segments;
    }
    GfxRope rope = Rope(1, 2.0f, 1.0f);
    rope.points = nullptr;
    EXPECT_FALSE(R_AddRope(&rope));
    EXPECT_EQ(R_GetRopeList()->count, 0);
}

TEST_F(RopeRender, AFarRopeIsARibbonAndANearOneATube)
{
    struct Case {
        float cameraY;
        bool forceRibbon;
        int ring;
        int indicesPerSegment;
    };
    // Midpoint at the origin, half length 2: d - h is 18 at 20 units and 8 at 10.
    for (const Case c : {Case{20.0f, false, GFX_ROPE_RIBBON_RING, 6}, Case{10.0f, false, GFX_ROPE_TUBE_RING, 24},
                         Case{10.0f, true, GFX_ROPE_RIBBON_RING, 6}}) {
        SCOPED_TRACE(c.cameraY);
        R_ResetRopes();
        R_ResetDrawSurfFrame();
        g_sceneDrawSurfs.drawSurfCount[GFX_ROPE_DEFAULT_REGION] = 0;
        R_BeginCodeMeshFrame();
        const GfxRope rope = Rope(3, 2.0f, 0.5f);
        ASSERT_TRUE(R_AddRope(&rope));
        const GfxRopeRenderCmd cmd = Cmd(c.cameraY);
        R_RenderRopes(&cmd, 0, GFX_ROPE_DEFAULT_REGION, c.forceRibbon);
        ASSERT_EQ(R_GetCodeMeshCount(), 1);
        const GfxCodeMeshRecord *mesh = R_GetCodeMesh(0);
        // Three segments: three times the pattern, a third as many triangles.
        EXPECT_EQ(mesh->triCount, static_cast<uint32_t>(c.indicesPerSegment));
        EXPECT_EQ(g_sceneDrawSurfs.drawSurfCount[GFX_ROPE_DEFAULT_REGION].load(), 1);
        const GfxDrawSurf key = m_stage[0];
        EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_SURF_TYPE), uint32_t(SF_ROPE_MESH));
        EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_PRIMARY_LIGHT_INDEX), 1u);
        // The argument is the rope's lighting handle in all four components.
        const float(*arg)[4] = R_GetCodeMeshArgs(mesh->argOffset);
        EXPECT_NE((*arg)[0], 0.0f);
        EXPECT_EQ((*arg)[0], (*arg)[3]);
        EXPECT_EQ(static_cast<uint16_t>((*arg)[0]), m_handles[0]);
        // Ring i's vertices follow ring i - 1's: the first segment's indices name rings 0 and 1.
        for (uint32_t k = 0; k < 6; ++k)
            EXPECT_LT(mesh->indices[k] - mesh->indices[0], 2 * c.ring);
        EXPECT_EQ(mesh->indices[c.indicesPerSegment] - mesh->indices[0], c.ring);
    }
}

TEST_F(RopeRender, RibbonEdgesFaceTheCameraAndTubeNormalsCircleTheRope)
{
    const GfxRope rope = Rope(1, 2.0f, 0.5f);
    ASSERT_TRUE(R_AddRope(&rope));
    // Seen from +y along a rope on x, the side is t x (p - c), along +-z.
    GfxRopeRenderCmd cmd = Cmd(20.0f);
    R_RenderRopes(&cmd, 0, GFX_ROPE_DEFAULT_REGION, false);
    const GfxCodeMeshRecord *mesh = R_GetCodeMesh(0);
    const GfxRopeVertex *ribbon = Verts(mesh->indices[0]);
    EXPECT_FLOAT_EQ(ribbon[0].xyzw[0], -2.0f);
    EXPECT_FLOAT_EQ(std::fabs(ribbon[0].xyzw[2]), 0.5f);
    EXPECT_FLOAT_EQ(ribbon[1].xyzw[2], -ribbon[0].xyzw[2]);
    EXPECT_EQ(ribbon[0].xyzw[3], 1.0f);
    EXPECT_EQ(ribbon[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(ribbon[0].texCoord & 0xFFFF, 0x0000u);
    EXPECT_EQ(ribbon[1].texCoord & 0xFFFF, 0x3C00u);
    // The tangent is +x in every vertex.
    EXPECT_EQ(ribbon[2].tangent, 511u);

    R_ResetRopes();
    ASSERT_TRUE(R_AddRope(&rope));
    cmd = Cmd(10.0f);
    R_RenderRopes(&cmd, 0, GFX_ROPE_DEFAULT_REGION, false);
    const GfxRopeVertex *tube = Verts(R_GetCodeMesh(1)->indices[0]);
    const uint32_t u[GFX_ROPE_TUBE_RING] = {0x0000, 0x3266, 0x3666, 0x3A66, 0x3C00};
    for (int k = 0; k < GFX_ROPE_TUBE_RING; ++k) {
        EXPECT_EQ(tube[k].texCoord & 0xFFFF, u[k]) << k;
        // Each vertex lies w from the rope along its own normal.
        float n[3];
        Com_UnpackUnitVec3(tube[k].normal, n);
        const float off[3] = {tube[k].xyzw[0] + 2.0f, tube[k].xyzw[1], tube[k].xyzw[2]};
        const float len = std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]);
        EXPECT_NEAR(len, 0.5f, 1e-4f) << k;
        EXPECT_NEAR(off[0] * n[0] + off[1] * n[1] + off[2] * n[2], len, 3e-3f) << k;
    }
    // The half tube bulges towards the camera: its middle vertex lies along up = t x r, +y.
    EXPECT_FLOAT_EQ(tube[2].xyzw[1], 0.5f);
}

TEST_F(RopeRender, TextureVGrowsWithLengthOverTheCircumference)
{
    const GfxRope rope = Rope(2, 2.0f, 0.5f);
    ASSERT_TRUE(R_AddRope(&rope));
    const GfxRopeRenderCmd cmd = Cmd(20.0f);
    R_RenderRopes(&cmd, 0, GFX_ROPE_DEFAULT_REGION, false);
    const GfxRopeVertex *v = Verts(R_GetCodeMesh(0)->indices[0]);
    // Segments of 2 units at w = 0.5: v grows by 2 x 0.25 / (pi x 0.5) each.
    const float step = 2.0f * 0.25f / (3.14159265f * 0.5f);
    EXPECT_EQ(v[0].texCoord >> 16, R_PackRopeHalf(0.0f));
    EXPECT_EQ(v[2].texCoord >> 16, R_PackRopeHalf(step));
    EXPECT_EQ(v[4].texCoord >> 16, R_PackRopeHalf(2.0f * step));
}

TEST_F(RopeRender, AFailedReservationStopsTheFramesRemainingRopes)
{
    for (int i = 0; i < 3; ++i) {
        const GfxRope rope = Rope(4, 2.0f, 0.5f, i);
        ASSERT_TRUE(R_AddRope(&rope));
    }
    // Room for one ribbon of 4 segments (10 vertices) and a little more.
    GfxFrameMeshLimits limits = R_BuildFrameMeshLimits();
    limits.codeMeshes = 16;
    limits.codeMeshIndices = 16 * GFX_CODE_MESH_INDEX_LIMIT;
    limits.codeMeshVerts = 15;
    R_SetFrameMeshLimits(limits);
    EnginePrintCapture prints;
    const GfxRopeRenderCmd cmd = Cmd(20.0f);
    R_RenderRopes(&cmd, 0, GFX_ROPE_DEFAULT_REGION, false);
    EXPECT_EQ(R_GetCodeMeshCount(), 1);
    // The second rope's vertices did not fit: the walk ended there, before the third rope's
    // lighting was looked up.
    EXPECT_NE(m_handles[1], 0u);
    EXPECT_EQ(m_handles[2], 0u);
}

TEST_F(RopeRender, RopesOutsideTheViewBitAreSkipped)
{
    GfxRope rope = Rope(1, 2.0f, 0.5f);
    rope.visibilityBits = 2;
    ASSERT_TRUE(R_AddRope(&rope));
    GfxRopeRenderCmd cmd = Cmd(20.0f);
    R_RenderRopesCmd(&cmd);
    EXPECT_EQ(R_GetCodeMeshCount(), 0);
    R_RenderRopes(&cmd, 1, GFX_ROPE_DEFAULT_REGION, false);
    EXPECT_EQ(R_GetCodeMeshCount(), 1);
}

TEST(RopePacking, HalvesAndUnitVectorsPackAsTheVertexStreamReadsThem)
{
    struct HalfCase {
        float value;
        uint32_t bits;
    };
    for (const HalfCase c : {HalfCase{0.2f, 0x3266}, HalfCase{0.4f, 0x3666}, HalfCase{0.8f, 0x3A66},
                             HalfCase{1.0f, 0x3C00}, HalfCase{-1.0f, 0xBC00}, HalfCase{1.0e9f, 0x7FFF}})
        EXPECT_EQ(R_PackRopeHalf(c.value), c.bits) << c.value;
    struct VecCase {
        float v[3];
        uint32_t bits;
    };
    for (const VecCase &c : {VecCase{{1.0f, 0.0f, 0.0f}, 511u}, VecCase{{0.0f, -1.0f, 0.0f}, 0x201u << 10},
                             VecCase{{0.0f, 0.0f, 4.0f}, 511u << 20}, VecCase{{NAN, 0.0f, 0.0f}, 0u}})
        EXPECT_EQ(R_PackRopeUnitVec(c.v), c.bits);
}

// The rope bounds test against the client's scene views; every view starts never set up.
class RopeCull : public testing::Test {
protected:
    DpvsViewState m_saved[GFX_MAX_CLIENT_VIEWS_DPVS][SCENE_VIEW_COUNT];

    void SetUp() override
    {
        std::memcpy(static_cast<void *>(m_saved), dpvsGlob.views, sizeof(m_saved));
        std::memset(static_cast<void *>(dpvsGlob.views), 0, sizeof(m_saved));
    }
    void TearDown() override { std::memcpy(static_cast<void *>(dpvsGlob.views), m_saved, sizeof(m_saved)); }

    // Adds the plane (positive inside) n . p + dist >= 0 to the view.
    static void AddPlane(int localClientNum, int view, float nx, float ny, float nz, float dist)
    {
        DpvsViewState &state = dpvsGlob.views[localClientNum][view];
        ASSERT_LT(state.frustumPlaneCount, DPVS_FRUSTUM_PLANES);
        DpvsClipPlane &plane = state.frustumPlanes[state.frustumPlaneCount++];
        plane = DpvsClipPlane{{nx, ny, nz}, dist, {}, 0};
        R_DpvsFillCorners(&plane);
    }
};

TEST_F(RopeCull, ABoxIsInTheViewsWhosePlanesItPassesAndNeverInOneNotSetUp)
{
    const float mins[3] = {0, 0, 0}, maxs[3] = {10, 10, 10};
    for (int lc = 0; lc < GFX_MAX_CLIENT_VIEWS_DPVS; ++lc)
        EXPECT_EQ(R_CullRope(mins, maxs, lc), 0u) << "no view set up, client " << lc;
    // Client 0: the camera holds -100 < x < 100, view 1 y > 0; view 2 stays without planes.
    AddPlane(0, 0, -1, 0, 0, 100);
    AddPlane(0, 0, 1, 0, 0, 100);
    AddPlane(0, 1, 0, 1, 0, 0);
    struct Case {
        float mins[3], maxs[3];
        uint32_t bits;
    };
    const Case cases[] = {
        {{0, 5, 0}, {10, 15, 10}, 0x3},        // inside both
        {{200, 5, 0}, {210, 15, 10}, 0x2},     // past the camera's far side
        {{90, 5, 0}, {110, 15, 10}, 0x3},      // across a plane: kept
        {{100, 5, 0}, {110, 15, 10}, 0x2},     // only touching the plane from outside
        {{-50, -30, 0}, {-40, -20, 10}, 0x1},  // behind view 1's plane
        {{-300, -30, 0}, {-200, -20, 10}, 0x0}, // outside both
    };
    for (const Case &c : cases)
        EXPECT_EQ(R_CullRope(c.mins, c.maxs, 0), c.bits) << c.mins[0] << " " << c.mins[1];
    // Another client's views are its own; a client number out of range holds nothing.
    EXPECT_EQ(R_CullRope(mins, maxs, 1), 0u);
    EXPECT_EQ(R_CullRope(mins, maxs, -1), 0u);
    EXPECT_EQ(R_CullRope(mins, maxs, GFX_MAX_CLIENT_VIEWS_DPVS), 0u);
}

// The ropes' visibility segment test: the camera's frustum grown by the margin holds the segment
// unless both ends lie further than the margin outside one plane.
TEST_F(RopeCull, ASegmentIsCulledOnlyBeyondTheMarginOutsideAPlane)
{
    AddPlane(0, 0, 1, 0, 0, 0); // the camera holds x > 0
    struct Case {
        float a[3], b[3];
        bool culled;
    };
    const Case cases[] = {
        {{40, -10, 0}, {40, 10, 0}, false},   // close in front of the plane
        {{-50, 0, 0}, {-60, 0, 0}, false},    // outside, within the margin
        {{-150, 0, 0}, {-50, 0, 0}, false},   // one end within the margin
        {{-150, 0, 0}, {-120, 0, 0}, true},   // both beyond it
    };
    for (const Case &c : cases)
        EXPECT_EQ(R_CullSegmentByFrustum(0, c.a, c.b, 100.0f), c.culled) << c.a[0] << " " << c.b[0];
    EXPECT_TRUE(R_CullSegmentByFrustum(-1, cases[0].a, cases[0].b, 100.0f)) << "no such client";
}

} // namespace
