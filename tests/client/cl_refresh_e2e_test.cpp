// End to end: the screen refresh of a client in the game. The client's own connection code plays
// on the dedicated server on the sample map until its connection is active; then every frame
// the client runs (packets, commands, the refresh through `CL_UpdateScreen`) fills the renderer's
// command list from its start, opened by the 2-D pass and closed by the end of the list, and the
// frame is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "client/cl_scrn.h"
#include "client/client.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_backend.h"
#include "physics/phys_world.h"
#include "ragdoll/ragdoll.h"
#include "qcommon/com_error.h"
#include "support/client_road_session.h"
#include "support/engine_env.h"
#include "win32/win_workers.h"

namespace {

// The ids of the command list from its start up to and with its end (or where it breaks).
std::vector<int> ListFromStart()
{
    std::vector<int> ids;
    for (int at = 0; at < static_cast<int>(GFX_CMD_BUFFER_SIZE);) {
        const GfxCmdHeader *header = reinterpret_cast<const GfxCmdHeader *>(s_frontEndCmds.cmds + at);
        ids.push_back(header->id);
        if (header->id == RC_END_OF_LIST || header->byteCount == 0)
            break;
        at += header->byteCount;
    }
    return ids;
}

TEST(ClientRefreshEndToEnd, EachFrameOfAClientInTheGameFillsTheCommandListToItsEnd)
{
    ClientRoadSession::Run("e2eclrefresh", ClientRoadSession::Reach::Active, [](ClientRoadSession &session) {
        EnginePrintCapture &prints = session.Prints();
        // The rest of the program's start-up: the worker threads, the renderer over the null
        // device started for the client, physics and the refresh turned on.
        Sys_InitWorkerThreads();
        RendererTest_EnsureDvars();
        R_Init(&GFX_DEDICATED_CONFIG);
        RendererTest_SetLoadForRenderer(true);
        rg.registered = true;
        cls.rendererStarted = 1;
        Phys_Init();
        if (!Ragdoll_IsInitialised())
            Ragdoll_Init();
        CL_EnableScreenRefresh();

        for (int frame = 0; frame < 5; ++frame) {
            session.PlayFrame();
            const bool raisedInFrame = EngineEnv_Raises([] { CL_UpdateScreen(); });
            ASSERT_FALSE(raisedInFrame) << com_errorMessage << "\n" << prints.Text();
            const std::vector<int> ids = ListFromStart();
            ASSERT_GE(ids.size(), 2u) << "frame " << frame;
            // The client game's view queues no scene commands of its own here (its scene goes by
            // the view records), only its 2-D layer's projection: the 2-D pass opens the list,
            // the HUD and screen follow, and only the frame's end closes it.
            EXPECT_EQ(RC_PROJECTION_SET, ids.front()) << "frame " << frame;
            EXPECT_EQ(1, std::count(ids.begin(), ids.end(), static_cast<int>(RC_END_OF_LIST))) << "frame " << frame;
            EXPECT_EQ(std::count(ids.begin(), ids.end(), static_cast<int>(RC_PROJECTION_SET)), 3)
                << "the client game's 2-D layer, the field's and the screen's passes, frame " << frame;
            EXPECT_EQ(RC_END_OF_LIST, ids.back()) << "frame " << frame << ", " << ids.size() << " commands";
            EXPECT_FALSE(rg.inFrame) << "the frame is closed";
            EXPECT_EQ(CA_ACTIVE, CL_GetLocalClientConnectionState(0));
        }
        EXPECT_FALSE(prints.Saw("Illegible server message")) << prints.Text();

        cls.rendererStarted = 0;
        rg.registered = false;
        RendererTest_SetLoadForRenderer(false);
        Sys_ShutdownWorkerThreads();
    });
}

} // namespace
