// End to end: the dedicated server on the sample map with every physics debug switch on keeps
// running its frames, prints nothing from the view's debug tools (it has no client view) and
// quits cleanly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {
// The closing row of the entity listing, so seeing it means the whole listing was printed. It
// relies on slot 1023 being empty on this map.
const char *const ENTITY_LIST_END = "1023: (NULL)\n";

TEST(PhysDebugEndToEnd, TheServerWithTheDebugSwitchesOnRunsFramesAndPrintsNoViewTool)
{
    TempFolder folder("vrn_phys_debug_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    std::vector<std::string> args = LooseRoadArguments();
    // The first entry is only a prefix: the loop below appends a free port to it, so the server
    // does not collide with another one on the same machine.
    for (const char *set : {"+set net_port ", "+set ai_showDodge 1", "+set g_vehicleDebug 4", "+set debug_trace 11",
                            "+set debugRenderMask 7", "+set phys_drawCollisionObj 1", "+set phys_drawcontacts 1",
                            "+set g_bDebugRenderBrushes 1", "+set g_bDebugRenderPatches 1",
                            "+set g_bDebugRenderEntityBrushes 1", "+set g_bDebugRenderBulletMeshes 1",
                            "+set g_bDebugRenderStaticModelsBounds 1", "+set g_dumpStaticModels 1"}) {
        std::string arg = set;
        if (arg == "+set net_port ")
            arg += std::to_string(FreeLoopbackUdpPort());
        args.push_back(arg);
    }
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    size_t at = server.Output().find("------- Game Initialization -------");
    // Two listings a frame apart: frames keep running.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(server.Type("set g_listEntity 1"));
        ASSERT_TRUE(server.WaitFor(ENTITY_LIST_END, E2E_STEP_TIMEOUT_MS, at)) << server.Output();
        // The next search starts one character past the row just found; otherwise the second wait
        // would be met by the first listing and would prove nothing about later frames.
        at = server.Output().find(ENTITY_LIST_END, at) + 1;
    }
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first; a server
    // ended by a signal fails here.
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    const std::string &out = server.Output();
    // The output is searched only after the process has ended, so text printed during shutdown
    // counts too. debug_trace was set to 11, which prints this heading when the tool runs.
    EXPECT_EQ(std::string::npos, out.find("MOVER INFOS")) << out;
    EXPECT_EQ(std::string::npos, out.find("Debug brush")) << out;
    EXPECT_EQ(std::string::npos, out.find("Static models")) << out;
    EXPECT_EQ(std::string::npos, out.find("Debug patches")) << out;
    EXPECT_EQ(std::string::npos, out.find("ASSERTION FAILURE")) << out;
}

} // namespace
