#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx_d3d/r_dpvs_test_world.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/dvar_table.h"
#include "win32/win_threads.h"

namespace {

// Three cells along x joined by portals whose normals point to +x; the sun's rays run along -x,
// so each cell reaches the cells beyond it in +x.
class SunCasterCells : public RendererTest {
protected:
    DpvsTestWorld m_cells;
    std::vector<uint32_t> m_bits;
    GfxLight m_sun{};

    void SetUp() override
    {
        RendererTest::SetUp();
        Sys_InitMainThread();
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        m_cells.Build(3);
        m_bits.assign(3, 0xFFFFFFFFu);
        m_cells.world.cellCasterBits = m_bits.data();
        m_sun.type = GFX_LIGHT_TYPE_DIR;
        Vec3Set(m_sun.dir, 1, 0, 0);
        m_cells.world.sunLight = &m_sun;
        m_cells.world.sunPrimaryLightIndex = 1;
        scene.dpvs.localClientNum = 0;
        R_DpvsSetViewContext(0, SCENE_VIEW_CAMERA);
    }
    void TearDown() override
    {
        Dvar_SetBoolFromSource(sm_strictCull, true, DVAR_SOURCE_INTERNAL);
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        rgp.world = nullptr;
        RendererTest::TearDown();
    }
    std::vector<int> Row(int cell)
    {
        std::vector<int> out;
        for (int d = 0; d < 3; ++d) {
            if (R_DpvsCellCastsInto(cell, d))
                out.push_back(d);
        }
        return out;
    }
    std::vector<int> SunViewCells(int view)
    {
        R_DpvsSunShadowCells(view, true);
        std::vector<int> out;
        for (int i = 0; i < dpvsGlob.cachedCellCount[view]; ++i)
            out.push_back(DpvsCachedCell_Cell(dpvsGlob.cachedCells[dpvsGlob.cachedCellBase[view] + i]));
        return out;
    }
};

TEST_F(SunCasterCells, EachCellReachesTheCellsTowardTheSun)
{
    R_DpvsInitSunCasterBits();
    EXPECT_EQ(Row(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Row(1), (std::vector<int>{1, 2}));
    EXPECT_EQ(Row(2), (std::vector<int>{2})); // no portal leads on: only itself
    // Without a sun every row is empty, and strict culling then gives the sun views no cells.
    m_cells.world.sunPrimaryLightIndex = 0;
    R_DpvsInitSunCasterBits();
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(Row(c).empty()) << c;
    dpvsGlob.cellVisible[0] = 1;
    EXPECT_TRUE(SunViewCells(SCENE_VIEW_SUNSHADOW_0).empty());
}

// The camera in cell 2 sees only that cell. Strict culling keeps the cells that can cast into
// it; without it every cell inside the partition's frustum is taken, also those behind the camera.
TEST_F(SunCasterCells, StrictCullingKeepsOnlyCellsCastingIntoWhatTheCameraSees)
{
    m_sun.dir[0] = -1.0f; // rays along +x: cell 2 reaches back to 0
    R_DpvsInitSunCasterBits();
    ASSERT_EQ(Row(2), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(Row(0), (std::vector<int>{0}));
    std::memset(dpvsGlob.cellVisible, 0, sizeof(dpvsGlob.cellVisible));
    dpvsGlob.cellVisible[0] = 1;
    // The partition: x < 250.
    DpvsViewState &view = dpvsGlob.views[0][SCENE_VIEW_SUNSHADOW_0];
    view.frustumPlanes[0] = DpvsClipPlane{{-1, 0, 0}, 250, {}, 0};
    R_DpvsFillCorners(&view.frustumPlanes[0]);
    view.frustumPlaneCount = 1;
    EXPECT_EQ(SunViewCells(SCENE_VIEW_SUNSHADOW_0), (std::vector<int>{0}));
    Dvar_SetBoolFromSource(sm_strictCull, false, DVAR_SOURCE_INTERNAL);
    dpvsGlob.cachedCellBase[SCENE_VIEW_SUNSHADOW_0] = 0;
    EXPECT_EQ(SunViewCells(SCENE_VIEW_SUNSHADOW_0), (std::vector<int>{0, 1, 2}));
}

// A portal of 20 points gives 16 planes: edges 0, 2, 4, 6 and then every edge from 8 to 19.
TEST_F(SunCasterCells, LargePortalsKeepSixteenEvenlySpreadEdges)
{
    const float dir[3] = {0, 0, -1};
    Vec3Scale(dir, -1.0f, dpvsGlob.viewOrg);
    dpvsGlob.viewOrg[3] = 0.0f;
    float points[20][3];
    for (int i = 0; i < 20; ++i) {
        const float a = -6.2831853f * float(i) / 20.0f;
        Vec3Set(points[i], 100.0f * std::cos(a), 100.0f * std::sin(a), 0.0f);
    }
    DpvsClipPlane planes[DPVS_SUN_PORTAL_PLANES];
    ASSERT_EQ(R_DpvsBuildSunPortalPlanes(points, 20, planes), 16);
    const int edges[16] = {0, 2, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    for (int k = 0; k < 16; ++k) {
        const int i = edges[k];
        float edge[3], normal[3];
        Vec3Sub(points[(i + 1) % 20], points[i], edge);
        Vec3Cross(dpvsGlob.viewOrg, edge, normal);
        Vec3Normalize(normal);
        EXPECT_NEAR(planes[k].normal[0], normal[0], 1e-5f) << k;
        EXPECT_NEAR(planes[k].normal[1], normal[1], 1e-5f) << k;
        EXPECT_NEAR(planes[k].dist, 0.001f - Vec3Dot(normal, points[i]), 1e-3f) << k;
    }
    float small[5][3];
    std::memcpy(small, points, sizeof(small));
    EXPECT_EQ(R_DpvsBuildSunPortalPlanes(small, 5, planes), 5);
}

} // namespace
