// Effect models through the device-less renderer side reach the scene's model list; placements
// the scene cannot take are dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EffectsCore/fx_services_codemesh.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_test_support.h"
#include "win32/win_threads.h"
#include "xanim/xmodel.h"

namespace {

// A renderer frame with an empty scene (the effects' header and the draw surfaces' name the
// same stages, so this is not the scene tests' fixture).
class FxSceneModels : public RendererTest {
protected:
    // The scene and rg are globals. The scene is emptied here and again in TearDown, and the two
    // rg flags are cleared there, so one test's frame does not reach the next.
    void SetUp() override
    {
        RendererTest::SetUp();
        Sys_InitMainThread();
        R_SetConfig(&GFX_DEDICATED_CONFIG);
        R_InitSceneBuffers();
        R_ShutdownScene();
        rg.registered = true;
        rg.inFrame = true;
        model.name = "fx_model";
        model.radius = 4.0f;
    }
    void TearDown() override
    {
        R_ShutdownScene();
        rg.registered = rg.inFrame = false;
        RendererTest::TearDown();
    }
    XModel model{};
    uint16_t lightingHandle = 0;
};

TEST_F(FxSceneModels, AnEffectModelIsASceneModelWithItsFlagsHandleAndMaterialTime)
{
    const float quat[4] = {0.0f, 0.0f, 0.0f, 1.0f}, origin[3] = {10.0f, 20.0f, 30.0f};
    // The scale multiplies the model's radius: 4 * 2 gives the 8 expected below.
    FX_AddModelToScene(&model, quat, origin, 2.0f, 0x40000000 | 0x80, &lightingHandle);
    ASSERT_EQ(1u, scene.sceneModelCount.load());
    const GfxSceneModel &added = scene.sceneModel[0];
    EXPECT_EQ(&model, added.model);
    EXPECT_EQ(&lightingHandle, added.lightingHandle);
    EXPECT_EQ(2.0f, added.scale);
    EXPECT_EQ(8.0f, added.radius);
    EXPECT_EQ(4096.0f, added.materialTime);
    EXPECT_EQ(30.0f, added.placement.origin[2]);
    // The scene model stores an index, not the flags. The index must be non-zero before it is
    // followed, and the entry it leads to must hold both bits, 0x40000080.
    ASSERT_NE(0, added.drawFlagsIndex);
    EXPECT_EQ(0x40000080u, R_GetDrawFlags(added.drawFlagsIndex)->renderFlags);
}

// Each case spoils one part of an otherwise valid placement, so a drop can be traced to that part.
TEST_F(FxSceneModels, PlacementsTheSceneCannotTakeAreDropped)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *what;
        bool hasModel;
        float scale;
        float quatW;
        float originX;
    } const cases[] = {
        {"no model", false, 1.0f, 1.0f, 0.0f},   {"negative scale", true, -1.0f, 1.0f, 0.0f},
        {"infinite scale", true, inf, 1.0f, 0.0f}, {"NaN scale", true, nan, 1.0f, 0.0f},
        {"long quaternion", true, 1.0f, 1.1f, 0.0f}, {"NaN quaternion", true, 1.0f, nan, 0.0f},
        {"NaN origin", true, 1.0f, 1.0f, nan},   {"infinite origin", true, 1.0f, 1.0f, -inf},
    };
    // Nothing is cleared between cases because the count must stay at 0 throughout; a model let in
    // by one case would also fail those after it.
    for (const Case &c : cases) {
        // With x, y and z at 0, w alone sets the quaternion's length, so 1.1 makes it too long.
        // NaN compares false with everything, so a test such as "scale < 0" would not catch it.
        const float quat[4] = {0.0f, 0.0f, 0.0f, c.quatW}, origin[3] = {c.originX, 0.0f, 0.0f};
        FX_AddModelToScene(c.hasModel ? &model : nullptr, quat, origin, c.scale, 0, &lightingHandle);
        EXPECT_EQ(0u, scene.sceneModelCount.load()) << c.what;
    }
}

} // namespace
