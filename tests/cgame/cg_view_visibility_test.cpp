#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cgame/cg_local.h"
#include "cgame/cg_view_visibility.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dpvs_test_world.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "universal/com_vector.h"

namespace {

// The renderer's three-cell world with the camera at x = 50 looking along +x; brush entities are
// added to the scene and culled by the frame's entity passes.
class CgViewVisibilityTest : public SceneFrameTest {
protected:
    DpvsTestWorld m_cells;
    std::vector<uint8_t> m_entBits;
    GfxViewParms m_view{};
    GfxSurface m_surfaces[1]{};
    GfxBrushModel m_bmodels[2]{};

    void SetUp() override
    {
        SceneFrameTest::SetUp();
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        if (frontEndDataOut)
            frontEndDataOut->spotShadowCount = 0;
        R_InitSceneBuffers();
        m_cells.Build(3);
        m_cells.planes[0].type = 2;
        m_entBits.assign(size_t(3) * 2048, 0);
        m_cells.world.dpvsPlanes.sceneEntCellBits = m_entBits.data();
        m_cells.world.dpvs.surfaces = m_surfaces;
        m_cells.world.surfaceCount = 1;
        scene.dpvs.localClientNum = 0;
        R_DpvsSetViewContext(0, SCENE_VIEW_CAMERA);
        const float eye[3] = {50, 0, 0};
        const float forward[3] = {1, 0, 0};
        DpvsTest_MakeViewParms(&m_view, eye, forward);
        R_DpvsSetupCameraView(&m_view, 0);
        R_ResetSceneSurfs();
        R_SetMaxSceneSurfsSize(4096);
    }
    void TearDown() override
    {
        R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
        R_ResetSceneSurfs();
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        rgp.world = nullptr;
        SceneFrameTest::TearDown();
    }
    void AddBrush(int slot, int entnum, float x)
    {
        GfxBrushModel &bmodel = m_bmodels[slot];
        bmodel.surfaceCount = 1;
        GfxBrushModelWritable *bounds = R_BrushModelWritable(&bmodel);
        Vec3Set(bounds->mins, x, -5, -5);
        Vec3Set(bounds->maxs, x + 10, 5, 5);
        const int b = R_AllocSceneBrush();
        scene.sceneBrush[b] = GfxSceneBrush{};
        scene.sceneBrush[b].bmodel = &bmodel;
        scene.sceneBrush[b].entnum = static_cast<uint16_t>(entnum);
        scene.sceneBrush[b].placement.quat[3] = 1.0f;
    }
    static bool Visible(int localClientNum, int entnum)
    {
        centity_t cent{};
        cent.nextState.number = entnum;
        return CG_IsEntityVisibleToView(localClientNum, &cent);
    }
};

// An entity is in the view when the frame's culling left it visible to the camera: not when the
// frustum culled it, not when it was never added, not for another local client and not without
// a renderer.
TEST_F(CgViewVisibilityTest, AnEntityIsInViewWhenTheCameraOfTheLastFrameSawIt)
{
    AddBrush(0, 40, 150.0f);
    AddBrush(1, 41, -600.0f);
    R_InitialEntityCulling();
    GfxViewInfo viewInfo{};
    R_DpvsFinishSceneEnts(&viewInfo);

    EXPECT_TRUE(Visible(0, 40));
    EXPECT_FALSE(Visible(0, 41)) << "behind the camera";
    EXPECT_FALSE(Visible(0, 42)) << "not in the scene";
    EXPECT_FALSE(Visible(0, -1));
    EXPECT_FALSE(Visible(0, gfxCfg.entCount));
    EXPECT_FALSE(CG_IsEntityVisibleToView(0, nullptr));
    scene.dpvs.localClientNum = 1;
    EXPECT_FALSE(Visible(0, 40)) << "the scene is another local client's";
    scene.dpvs.localClientNum = 0;
    rg.registered = false;
    EXPECT_FALSE(Visible(0, 40)) << "no renderer draws";
    rg.registered = true;
    R_ShutdownScene();
    EXPECT_FALSE(Visible(0, 40)) << "a cleared scene holds nothing";
}

} // namespace
