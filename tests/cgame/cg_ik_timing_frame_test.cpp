// The client game's frame gives its local client's IK states the frame's time before any skeleton
// of the frame is evaluated; the program registers no client pool, and then the frame leaves IK
// alone.
#include <gtest/gtest.h>

#include <memory>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "gfx_d3d/r_render_scene_e2e_fixture.h"
#include "ik/ik_system.h"
#include "support/cg_harness.h"
#include "support/cg_mp_state_reset.h"
#include "support/cg_snapshot_feed.h"
#include "support/cg_world_frame.h"
#include "universal/com_vector.h"

namespace {

class ClientGameFrameIK : public RenderSceneEndToEnd {
protected:
    CgHarness m_harness;
    CgSnapshotFeed m_feed;

    void SetUp() override
    {
        RenderSceneEndToEnd::SetUp();
        CgMpTest_ForgetSceneRefdefs();
        if (!g_ikSystem.bInitialized)
            IK_Init();
        for (int t : {100, 150})
            Vec3Set(m_feed.Add(t).ps.origin, 10.0f, 0.0f, 0.0f);
        CgameStatic *cgs = CG_GetLocalClientStatics(0);
        cgs->viewWidth = 640;
        cgs->viewHeight = 480;
    }
    void TearDown() override
    {
        IK_SetStatePool(nullptr, 0);
        CgMpTest_ForgetSceneRefdefs();
        RenderSceneEndToEnd::TearDown();
    }
};

TEST_F(ClientGameFrameIK, AnInUseStateOfTheLocalClientTakesTheFramesTime)
{
    auto pool = std::make_unique<IKState[]>(IK_STATE_POOL_SIZE);
    IK_SetStatePool(pool.get(), 0);
    IKState *state = &pool[3];
    state->inUse = 1;
    state->entityNum = 3;
    state->localClientIndex = 0;
    state->ikSystem = &g_ikSystem;
    state->dvarCache[IKDVAR_ENABLE].enabled = true;
    state->time = 1;
    ASSERT_EQ(CgWorldFrame_Run(120), 1);
    const int frameTime = CG_GetLocalClientGlobals(0)->time;
    EXPECT_NE(frameTime, 1);
    EXPECT_EQ(state->time, frameTime);
    // A state whose cached "ik_enable" is off keeps its time.
    state->dvarCache[IKDVAR_ENABLE].enabled = false;
    ASSERT_EQ(CgWorldFrame_Run(140), 1);
    EXPECT_EQ(state->time, frameTime);
    EXPECT_NE(CG_GetLocalClientGlobals(0)->time, frameTime);
}

} // namespace
