/*
 * Checks how R_DpvsCullCellStatics marks the surfaces and static models of one cell against
 * hand-made planes. The fixture builds a world of eight surfaces and two models; a test culls for
 * one scene view, then counts the bytes set to 1 in that view's arrays, where index 0 is the
 * camera and 1 and 2 are the first two sun shadow views. The draw switches and the occluder count
 * are globals, so the fixture resets them before and after a test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx_d3d/r_dpvs_static.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_emit_test_world.h"
#include "qcommon/dvar.h"

namespace {

// The inside is where nx * x + dist is above 0, so Plane(1, 100) keeps x > -100. The corners
// depend on the normal and are filled last.
DpvsClipPlane Plane(float nx, float dist)
{
    DpvsClipPlane plane{};
    plane.normal[0] = nx;
    plane.dist = dist;
    R_DpvsFillCorners(&plane);
    return plane;
}

class StaticCulling : public EmitTest {
protected:
    // Declared before the model, and so constructed first, because the model takes its address.
    EmitTestMaterial m_material{5};
    EmitTestModel m_model{&m_material.material};
    EmitTestWorld m_world;

    void SetUp() override
    {
        EmitTest::SetUp();
        m_world.Build(8, &m_material.material, 2, &m_model.model);
        m_world.BuildCell();
        g_frameDraw = GfxFrameDrawSwitches{};
        dpvsGlob.numOccluders = 0;
    }
    void TearDown() override
    {
        g_frameDraw = GfxFrameDrawSwitches{};
        dpvsGlob.numOccluders = 0;
        EmitTest::TearDown();
    }
    int Visible(const std::vector<uint8_t> &bytes, int count) const
    {
        return static_cast<int>(std::count(bytes.begin(), bytes.begin() + count, 1));
    }
};

TEST_F(StaticCulling, ACellWithoutATreeAddsNothing)
{
    m_world.cells[0].aabbTree = nullptr;
    const DpvsClipPlane everything = Plane(1.0f, 100.0f);
    R_DpvsCullCellStatics(&everything, 1, &m_world.cells[0], SCENE_VIEW_CAMERA);
    EXPECT_EQ(Visible(m_world.surfaceVis[0], 8), 0);
    EXPECT_EQ(Visible(m_world.smodelVis[0], 2), 0);
}

TEST_F(StaticCulling, ANodeInsideEveryPlaneMarksItsWholeRangeUntested)
{
    // Surface 0's own box lies outside the plane; the root's box is inside, so it is not tested.
    m_world.surfaces[0].mins[0] = -200.0f;
    m_world.surfaces[0].maxs[0] = -150.0f;
    // Surface 0 ends at x = -150, which gives -150 + 100 = -50: a test of its own box would leave
    // 7 marked instead of 8.
    const DpvsClipPlane everything = Plane(1.0f, 100.0f);
    R_DpvsCullCellStatics(&everything, 1, &m_world.cells[0], SCENE_VIEW_CAMERA);
    EXPECT_EQ(Visible(m_world.surfaceVis[0], 8), 8);
    EXPECT_EQ(Visible(m_world.smodelVis[0], 2), 2);
}

TEST_F(StaticCulling, APlaneThroughTheTreeLeavesOnlyWhatItShows)
{
    // Inside where x < 2.5: the left leaf is tested surface by surface, the right one is culled.
    const DpvsClipPlane left = Plane(-1.0f, 2.5f);
    R_DpvsCullCellStatics(&left, 1, &m_world.cells[0], SCENE_VIEW_CAMERA);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m_world.surfaceVis[0][i], i < 3 ? 1 : 0) << i;
    EXPECT_EQ(Visible(m_world.smodelVis[0], 2), 0);
}

TEST_F(StaticCulling, SwitchedOffKindsKeepTheirBytes)
{
    const DpvsClipPlane everything = Plane(1.0f, 100.0f);
    g_frameDraw.drawSModels = false;
    R_DpvsCullCellStatics(&everything, 1, &m_world.cells[0], SCENE_VIEW_CAMERA);
    EXPECT_EQ(Visible(m_world.smodelVis[0], 2), 0);
    EXPECT_EQ(Visible(m_world.surfaceVis[0], 8), 8);
    g_frameDraw = GfxFrameDrawSwitches{};
    g_frameDraw.drawWorld = false;
    // Starts from zero, so the count below can only come from this call.
    std::fill(m_world.surfaceVis[1].begin(), m_world.surfaceVis[1].end(), 0);
    R_DpvsCullCellStatics(&everything, 1, &m_world.cells[0], SCENE_VIEW_SUNSHADOW_0);
    EXPECT_EQ(Visible(m_world.surfaceVis[1], 8), 0);
    EXPECT_EQ(Visible(m_world.smodelVis[1], 2), 2);
}

TEST_F(StaticCulling, OccludersHideFromTheCameraButNeverFromTheSun)
{
    // One volume holding the whole world.
    for (auto &plane : dpvsGlob.occluderPlanes[0]) {
        plane[0] = 1.0f;
        plane[1] = plane[2] = 0.0f;
        // x + 1e6 stays above 0 for coordinates of this size, so no plane of the volume excludes
        // anything.
        plane[3] = 1e6f;
    }
    dpvsGlob.numOccluders = 1;
    const DpvsClipPlane everything = Plane(1.0f, 100.0f);
    R_DpvsCullCellStatics(&everything, 1, &m_world.cells[0], SCENE_VIEW_CAMERA);
    EXPECT_EQ(Visible(m_world.surfaceVis[0], 8), 0);
    R_DpvsCullCellStatics(&everything, 1, &m_world.cells[0], SCENE_VIEW_SUNSHADOW_1);
    EXPECT_EQ(Visible(m_world.surfaceVis[2], 8), 8);
    EXPECT_EQ(Visible(m_world.smodelVis[2], 2), 2);
}

} // namespace
