// What a jump in the film resets that the next snapshots cannot rebuild: the renderer's entity
// cells of the local client, the client's message windows and the characters' IK timing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/cl_console.h"
#include "client/cl_keyevents.h"
#include "client/cl_keys.h"
#include "client/client.h"
#include "demo/demo_keyframe.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dpvs_test_world.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "gfx_d3d/r_test_support.h"
#include "ik/ik_test_support.h"
#include "qcommon/cmd.h"
#include "support/client_harness.h"
#include "support/console_test_support.h"
#include "support/engine_env.h"

namespace {

class DemoWorldResetRendererTest : public SceneFrameTest {
protected:
    void TearDown() override
    {
        rgp.world = nullptr;
        SceneFrameTest::TearDown();
    }
};

TEST_F(DemoWorldResetRendererTest, AJumpUnfilesTheClientsEntitiesFromTheRenderersCells)
{
    DpvsTestWorld cells;
    cells.Build(3);
    cells.planes[0].type = 2; // the tree's first plane is z = 50
    std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
    R_InitSceneBuffers();
    std::vector<uint8_t> entBits(size_t(3) * 2048, 0);
    cells.world.dpvsPlanes.sceneEntCellBits = entBits.data();
    const float origin[3] = {150.0f, 0.0f, 0.0f};
    R_DpvsLinkDObjEntity(0, 7, origin, 60.0f);
    ASSERT_TRUE(R_DpvsEntityLinkedInCell(0, 7, 0, false));
    ASSERT_TRUE(R_DpvsEntityLinkedInCell(0, 7, 1, false));
    Demo_ResetWorld(0, 3000);
    for (int c = 0; c < 3; ++c)
        EXPECT_FALSE(R_DpvsEntityLinkedInCell(0, 7, c, false)) << c;
    // Without a world there is nothing to unfile and the jump goes on.
    rgp.world = nullptr;
    Demo_ResetWorld(0, 3000);
}

class DemoWorldResetConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConsoleTest_StartDrawing(m_harness, m_font);
    }
    void TearDown() override
    {
        CL_LocalClient_ClearFlags(0, LCF_RUNNING);
        CL_GetLocalClientGlobals(0)->serverTime = 0;
        rg.inFrame = false;
        rg.registered = false;
        Con_SetConsoleFont(nullptr);
        Con_Shutdown();
        Key_Shutdown();
        Cbuf_Init();
    }
    FixedFont m_font;
    ClientHarness m_harness;
};

TEST_F(DemoWorldResetConsoleTest, AJumpEmptiesTheGameMessageWindowsAndClosesTheConsole)
{
    CL_LocalClient_SetFlags(0, LCF_RUNNING);
    Con_PrintText(0, CON_CHANNEL_OBITUARY, "before the jump\n", 0, 0, 0);
    MessageWindow *wnd = Con_GetWindow(CON_DEST_GAME_FIRST, 0);
    ASSERT_EQ(wnd->activeLineCount, 1);
    CL_GetLocalClientState(0)->keyCatchers |= CATCH_CONSOLE;
    Demo_ResetWorld(0, 500);
    EXPECT_EQ(wnd->activeLineCount, 0);
    EXPECT_FALSE(CL_GetLocalClientState(0)->keyCatchers & CATCH_CONSOLE);
}

using DemoWorldResetIKTest = IKPlayerTest;

TEST_F(DemoWorldResetIKTest, AJumpStartsEveryCharactersIKTimingAfresh)
{
    DObj *obj = Player();
    RunFrames(obj, 1000, 3);
    IKState *state = State();
    ASSERT_TRUE(state->inUse);
    ASSERT_NE(-9999, state->time);
    Demo_ResetWorld(0, 500);
    EXPECT_EQ(-9999, state->time);
    EXPECT_EQ(-9999, state->lastLayerUpdateTime);
    EXPECT_EQ(-1, g_ikSystem.frameStamp);
}

} // namespace
