// End to end, the debug geometry of the two threads:
// - on the server thread with the sample map, a level script's "line" is dropped while no
//   renderer runs; once one runs, the line of duration 3 is aged and copied for the client in
//   each of three server frames, then gone;
// - in the client connected to the server process on the sample map, a line of the main thread
//   and one of a server thread reach the renderer in one submission.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "client/cl_connection.h"
#include "client/cl_debug.h"
#include "client/client.h"
#include "clientscript/scr_opcodes.h"
#include "gfx_d3d/r_debug.h"
#include "qcommon/dvar.h"
#include "server/sv_thread_test_support.h"
#include "support/child_process.h"
#include "support/client_harness.h"
#include "support/client_harness_road.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/gsc_function_writer.h"
#include "support/sample_game_scripts.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/server_process.h"
#include "support/string_table_builder.h"
#include "support/test_client.h"
#include "win32/win_threads.h"

namespace {

constexpr char kDraw[] = "e2e_draw";
constexpr int kFrames = 40;
constexpr int kDuration = 3;

// main(): every frame, while the dvar kDraw is 1, one line of duration kDuration, and the dvar
// set back to 0.
GameScriptFile DrawingLevelScript()
{
    return SampleGameScripts_LevelThread("drawer", [](GscObjWriter &w) {
        GscFunction f(w, "drawer");
        f.Forever([&] {
            f.Wait(f.Float(0.05f));
            f.If(f.Binary(OP_Equal, f.DvarInt(kDraw), f.Int(1)), [&] {
                f.Do(f.Call("line", {f.Vec(1, 2, 3), f.Vec(4, 5, 6), f.Vec(1, 1, 1), f.Float(1.0f), f.Int(0),
                                     f.Int(kDuration)},
                            "", true));
                f.Do(f.Call("setdvar", {f.Str(kDraw), f.Str("0")}));
            });
        });
        f.End();
    });
}

// Frames until the script has drawn (the dvar is back to 0).
bool RunUntilDrawn()
{
    EngineEnv_SetInt(kDraw, 1);
    for (int frame = 0; frame < kFrames; ++frame) {
        RunServerFrame();
        if (!Dvar_GetInt(Dvar_FindVar(kDraw)))
            return true;
    }
    return false;
}

TEST(DebugDrawEndToEnd, TheServerThreadDropsLinesWithoutARendererAndAgesAndCopiesThemEachFrame)
{
    InChild([] {
        GameScriptTree_Override(DrawingLevelScript());
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_FALSE(cls.rendererStarted);
        ASSERT_TRUE(RunUntilDrawn());
        RunServerFrame();
        EXPECT_EQ(cls.debug.svLines.num, 0);
        EXPECT_EQ(cls.debug.svLinesBuffer.num, 0);

        // A renderer runs (a listen server's): the line is kept for three frames.
        cls.rendererStarted = 1;
        ASSERT_TRUE(RunUntilDrawn());
        int framesCopied = 1;
        ASSERT_EQ(cls.debug.svLinesBuffer.num, 1);
        EXPECT_EQ(cls.debug.svLinesBuffer.lines[0].end[2], 6.0f);
        for (int frame = 0; frame < kDuration + 1 && cls.debug.svLinesBuffer.num == 1; ++frame) {
            RunServerFrame();
            framesCopied += cls.debug.svLinesBuffer.num;
        }
        EXPECT_EQ(framesCopied, kDuration);
        EXPECT_EQ(cls.debug.svLines.num, 0);
        EXPECT_EQ(cls.debug.clLines.num, 0);
        CL_ShutdownDebugData();
        cls.rendererStarted = 0;
    });
}

std::atomic<int> g_serverLineAdded{0};

// The server thread of the client's process: marked as such, its line goes to the server lists
// and its frame's end copies them for the client.
void ServerThreadDraws(unsigned int)
{
    const float point[3] = {20, 0, 0};
    const float white[4] = {1, 1, 1, 1};
    CL_DebugInitSVThreadVariables();
    CL_AgeServerDebugData();
    CL_AddDebugLine(point, point, white, 0, 1);
    CL_CopyServerDebugDataToBuffer();
    g_serverLineAdded = 1;
}

TEST(DebugDrawEndToEnd, LinesOfTheConnectedClientsMainAndServerThreadsReachOneSubmission)
{
    TempFolder folder("vrn_debug_draw_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    InChild([&] {
        ClientHarnessRoad_InitConsoleClient();
        StringTableBuilder fallback{"mp/defaultStringTable.csv", {}};
        ClientHarness_BeginWithoutConstantConfigStrings(&fallback);
        const int gamePort = FreeLoopbackUdpPort();
        testclient::ShimRoad road(static_cast<uint16_t>(gamePort), {127, 0, 0, 2}, 28960);
        ServerProcess server(VRN_SERVER_EXE, ShimServerArguments("e2edebugdraw", gamePort, road.ShimPort()),
                             folder.Path(), true);
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
        ClientHarness harness;
        ClientHarnessRoad client(&harness, &road, 4322);
        ASSERT_TRUE(client.RunUntil(CA_CONNECTED, E2E_REPLY_TIMEOUT_MS)) << server.Output();

        cls.rendererStarted = 1;
        const float point[3] = {10, 0, 0};
        const float white[4] = {1, 1, 1, 1};
        ASSERT_TRUE(CL_AddDebugLine(point, point, white, 0, 1));
        ASSERT_TRUE(Sys_SpawnServerThread(ServerThreadDraws));
        const E2eDeadline deadline(E2E_STEP_TIMEOUT_MS);
        while (!g_serverLineAdded && !deadline.Passed())
            std::this_thread::yield();
        ASSERT_TRUE(g_serverLineAdded);
        client.Frame(0);
        CL_SubmitDebugData();
        const trDebugLine_t *lines = nullptr;
        ASSERT_EQ(R_GetDebugLineCopy(&lines), 2);
        EXPECT_EQ(lines[0].start[0], 10.0f);
        EXPECT_EQ(lines[1].start[0], 20.0f);
        CL_ShutdownDebugData();
        cls.rendererStarted = 0;
        ClientHarness_EndConfigStrings();
    });
}

} // namespace
