// End to end: the screen refresh of a client in the game. The client's own connection code plays
// on the dedicated server on the sample map until its connection is active; then every frame
// the client runs (packets, commands, the refresh through `CL_UpdateScreen`) fills the renderer's
// command list from its start, opened by the 2-D pass and closed by the end of the list, and the
// frame is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "client/cl_cgame_mp.h"
#include "client/cl_cgame_servercmds.h"
#include "client/cl_input.h"
#include "client/cl_input_mp.h"
#include "client/cl_scrn.h"
#include "client/cl_usercmd.h"
#include "client/client.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_backend.h"
#include "physics/phys_world.h"
#include "ragdoll/ragdoll.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "support/cg_harness.h"
#include "support/child_process.h"
#include "support/client_harness.h"
#include "support/client_harness_road.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/server_process.h"
#include "support/string_table_builder.h"
#include "support/test_client.h"
#include "win32/win_workers.h"

namespace {

const std::array<uint8_t, 4> SHIM_PEER_IP = {127, 0, 0, 2};
const uint16_t SHIM_PEER_PORT = 28960;

// One client frame without its refresh: packets in, the clock, a user command, the packet out,
// then the server commands the client game would ask for.
void PlayFrame(ClientHarnessRoad &client, int *executed)
{
    client.Frame(10);
    CL_SetCGameTime(0);
    if (CL_GetLocalClientConnectionState(0) == CA_PRIMED)
        CL_CreateNewCommands(0);
    IN_Frame(0);
    CL_WritePacket(0);
    const ClientConnection *clc = CL_GetLocalClientConnection(0);
    while (*executed < clc->serverCommandSequence) {
        if (CL_CGameNeedsServerCommand(0, ++*executed))
            Cmd_PopArgs();
    }
}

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
    TempFolder folder("vrn_client_refresh_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    InChild([&] {
        ClientHarnessRoad_InitConsoleClient();
        StringTableBuilder fallback{"mp/defaultStringTable.csv", {}};
        ClientHarness_BeginWithoutConstantConfigStrings(&fallback);
        const int gamePort = FreeLoopbackUdpPort();
        testclient::ShimRoad road(static_cast<uint16_t>(gamePort), SHIM_PEER_IP, SHIM_PEER_PORT);
        ServerProcess server(VRN_SERVER_EXE, ShimServerArguments("e2eclrefresh", gamePort, road.ShimPort()),
                             folder.Path(), true);
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

        CgHarness cgame({.localServer = true, .loadScripts = false});
        ClientHarnessRoad client(&cgame.Client(), &road, 4321);
        EnginePrintCapture prints;
        bool connected = false;
        const bool raised = EngineEnv_Raises([&] { connected = client.RunUntil(CA_CONNECTED, E2E_REPLY_TIMEOUT_MS); });
        ASSERT_FALSE(raised) << com_errorMessage << "\n" << prints.Text();
        ASSERT_TRUE(connected) << prints.Text() << server.Output();
        CL_WritePacket(0);
        ASSERT_TRUE(client.RunUntil(CA_PRIMED, E2E_REPLY_TIMEOUT_MS)) << prints.Text() << server.Output();
        int executed = CL_GetLocalClientConnection(0)->serverCommandSequence;
        const E2eDeadline active(E2E_REPLY_TIMEOUT_MS);
        while (CL_GetLocalClientConnectionState(0) != CA_ACTIVE && !active.Passed()) {
            PlayFrame(client, &executed);
            server.Pump(0);
        }
        ASSERT_EQ(CA_ACTIVE, CL_GetLocalClientConnectionState(0)) << prints.Text() << server.Output();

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
            PlayFrame(client, &executed);
            server.Pump(0);
            const bool raisedInFrame = EngineEnv_Raises([] { CL_UpdateScreen(); });
            ASSERT_FALSE(raisedInFrame) << com_errorMessage << "\n" << prints.Text();
            const std::vector<int> ids = ListFromStart();
            ASSERT_GE(ids.size(), 2u) << "frame " << frame;
            // The client game's view queues no commands of its own here (its scene goes by the
            // view records): the 2-D pass opens the list, the HUD and screen follow, and only
            // the frame's end closes it.
            EXPECT_EQ(RC_PROJECTION_SET, ids.front()) << "frame " << frame;
            EXPECT_EQ(1, std::count(ids.begin(), ids.end(), static_cast<int>(RC_END_OF_LIST))) << "frame " << frame;
            EXPECT_GE(std::count(ids.begin(), ids.end(), static_cast<int>(RC_PROJECTION_SET)), 2)
                << "the field's and the screen's passes, frame " << frame;
            EXPECT_EQ(RC_END_OF_LIST, ids.back()) << "frame " << frame << ", " << ids.size() << " commands";
            EXPECT_FALSE(rg.inFrame) << "the frame is closed";
            EXPECT_EQ(CA_ACTIVE, CL_GetLocalClientConnectionState(0));
        }
        EXPECT_FALSE(prints.Saw("Illegible server message")) << prints.Text();

        cls.rendererStarted = 0;
        rg.registered = false;
        RendererTest_SetLoadForRenderer(false);
        Sys_ShutdownWorkerThreads();
        ClientHarness_EndConfigStrings();
    });
}

} // namespace
