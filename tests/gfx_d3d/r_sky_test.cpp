// The sky model: registered by the world's name for it and added around the view each frame,
// turned about the vertical axis by twice r_skyRotation.
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "gfx_d3d/r_sky.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "universal/com_filedata.h"
#include "xanim/xmodel.h"

namespace {

constexpr char kSkyName[] = "sky_test_dome";

class SkyModelTest : public SceneFrameTest {
protected:
    void SetUp() override
    {
        SceneFrameTest::SetUp();
        // No view culls anything.
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        // The model is found among the loaded files, not in the fast files.
        m_useFastFile = Dvar_FindByName("useFastFile");
        if (!m_useFastFile)
            m_useFastFile = Dvar_RegisterBool("useFastFile", true, 0, "test");
        m_savedUseFastFile = Dvar_GetBool(m_useFastFile);
        Dvar_SetBool(m_useFastFile, false);
        s_model.radius = 10.0f;
        if (!Hunk_FindDataForFile(FILE_DATA_KIND_XMODEL, kSkyName))
            s_model.name = Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, kSkyName, &s_model, SV_AllocXModelPrecache);
        R_ClearScene(0, false, false);
    }
    void TearDown() override
    {
        R_ClearSkyModel();
        Dvar_SetBool(m_useFastFile, m_savedUseFastFile);
        Dvar_Reset(r_skyRotation, DVAR_SOURCE_INTERNAL);
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        SceneFrameTest::TearDown();
    }
    static inline XModel s_model{};
    const dvar_t *m_useFastFile = nullptr;
    bool m_savedUseFastFile = true;
};

TEST_F(SkyModelTest, NinetyDegreesTurnTheSkyHalfATurnAroundTheView)
{
    R_ClearSkyModel();
    R_RegisterSkyModel(kSkyName);
    ASSERT_EQ(R_GetSkyModel(), &s_model);
    Dvar_SetFloat(r_skyRotation, 90.0f);
    const float view[3] = {100.0f, -20.0f, 64.0f};
    R_AddSkyModel(view);
    ASSERT_EQ(scene.sceneModelCount.load(), 1u);
    const GfxSceneModel &sky = scene.sceneModel[0];
    EXPECT_EQ(sky.model, &s_model);
    EXPECT_EQ(sky.placement.origin[0], 100.0f);
    EXPECT_EQ(sky.placement.origin[1], -20.0f);
    EXPECT_EQ(sky.placement.origin[2], 64.0f);
    EXPECT_EQ(sky.scale, 1.0f);
    // The model's x axis under the placement: (cos 2a, sin 2a, 0) for the quaternion (0, 0, s, c).
    const float *q = sky.placement.quat;
    EXPECT_EQ(q[0], 0.0f);
    EXPECT_EQ(q[1], 0.0f);
    EXPECT_NEAR(q[3] * q[3] - q[2] * q[2], -1.0f, 1e-6f);
    EXPECT_NEAR(2.0f * q[2] * q[3], 0.0f, 1e-6f);
}

TEST_F(SkyModelTest, AWorldWithoutASkyModelAddsNothing)
{
    R_RegisterSkyModel(kSkyName);
    R_ClearSkyModel();
    EXPECT_EQ(R_GetSkyModel(), nullptr);
    const float view[3] = {};
    R_AddSkyModel(view);
    EXPECT_EQ(scene.sceneModelCount.load(), 0u);
}

} // namespace
