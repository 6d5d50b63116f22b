// End to end: the server started on the loose-file road loads the sample map and spawns its
// entities, runs game frames on its server thread for as long as it runs, refuses an unknown map
// and goes on, and shuts the map and itself down cleanly on "quit".
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {
// The game frame prints every entity slot once g_listEntity is set, then clears it.
const char *const ENTITY_LIST_END = "1023: (NULL)\n";

class MapEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path()));
    }

    // The position after the next listing of the entities, which a game frame prints.
    size_t ListEntitiesFrom(ServerProcess &server, size_t from)
    {
        EXPECT_TRUE(server.Type("set g_listEntity 1"));
        EXPECT_TRUE(server.WaitFor(ENTITY_LIST_END, E2E_STEP_TIMEOUT_MS, from)) << server.Output();
        const size_t at = server.Output().find(ENTITY_LIST_END, from);
        return at == std::string::npos ? server.Output().size() : at + 1;
    }

    TempFolder m_folder{"vrn_map_e2e"};
};

TEST_F(MapEndToEnd, RunsFramesOnTheSampleMapRefusesAnUnknownMapAndQuitsCleanly)
{
    std::vector<std::string> args = LooseRoadArguments();
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("--- Common Initialization Complete ---", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    // The map spawn profiles its load: the game start is one scope of the report.
    ASSERT_TRUE(server.WaitFor("Total Load Time: ", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const std::string &out = server.Output();
    EXPECT_NE(std::string::npos, out.find("Server: mp_room\n")) << out;
    const size_t profiling = out.find("Activating map load profiler\n");
    EXPECT_NE(std::string::npos, profiling) << out;
    EXPECT_NE(std::string::npos, out.find("Init game - ", profiling)) << out;
    EXPECT_NE(std::string::npos, out.find("Load bsp collision - ", profiling)) << out;

    // Two listings in a row: frames keep running.
    size_t at = ListEntitiesFrom(server, out.find("------- Game Initialization -------"));
    at = ListEntitiesFrom(server, at);

    // The map's entities spawned at the map start: the game's own listing shows them.
    ASSERT_TRUE(server.Type("entitylist"));
    ASSERT_TRUE(server.WaitFor(", 'mp_dm_spawn'\n", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    EXPECT_NE(std::string::npos, server.Output().find(", 'script_brushmodel'\n", at)) << server.Output();
    EXPECT_NE(std::string::npos, server.Output().find(", 'mp_tdm_spawn'\n", at)) << server.Output();
    EXPECT_NE(std::string::npos, server.Output().find("'Primary Light'", at)) << server.Output();

    ASSERT_TRUE(server.Type("map no_such_map"));
    ASSERT_TRUE(server.WaitFor("Can't find map \"no_such_map\".\n", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    EXPECT_NE(std::string::npos, server.Output().find("Can't find map maps/mp/no_such_map.d3dbsp\n", at))
        << server.Output();
    at = server.Output().find("Can't find map \"no_such_map\".\n", at);
    ListEntitiesFrom(server, at);

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    const std::string &final = server.Output();
    const size_t shutdown = final.find("----- Server Shutdown -----");
    EXPECT_NE(std::string::npos, shutdown) << final;
    EXPECT_NE(std::string::npos, final.find("==== ShutdownGame (1) ====", shutdown)) << final;
    EXPECT_EQ(std::string::npos, final.find("ASSERTION FAILURE")) << final;
}

// The operator's commands typed at the running server's console: the status table, a fast
// restart that restarts the game on the loaded map and a map restart that loads the map anew.
TEST_F(MapEndToEnd, StatusAndBothRestartsRunFromTheConsole)
{
    std::vector<std::string> args = LooseRoadArguments();
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    size_t at = ListEntitiesFrom(server, server.Output().find("------- Game Initialization -------"));

    ASSERT_TRUE(server.Type("status"));
    ASSERT_TRUE(server.WaitFor("map: mp_room\nnum score ping guid   name            lastmsg address", E2E_STEP_TIMEOUT_MS,
                               at))
        << server.Output();

    ASSERT_TRUE(server.Type("fast_restart"));
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("------ Server Initialization ------", at)) << server.Output();
    at = ListEntitiesFrom(server, server.Output().find("------- Game Initialization -------", at));

    ASSERT_TRUE(server.Type("map_restart"));
    ASSERT_TRUE(server.WaitFor("------ Server Initialization ------", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    ASSERT_TRUE(server.WaitFor("Server: mp_room\n", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    ListEntitiesFrom(server, server.Output().find("Server: mp_room\n", at));

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("ASSERTION FAILURE")) << server.Output();
}

// Each map spawn clears the constant config strings before it loads the map's table (the
// developer prints of the network channel tell both steps).
TEST_F(MapEndToEnd, EachSpawnClearsTheConstantConfigStringsBeforeLoadingTheMaps)
{
    std::vector<std::string> args = LooseRoadArguments();
    args.insert(args.begin() + 1, {"+set", "developer", "1"});
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const size_t first = server.Output().find("------- Game Initialization -------") + 1;
    ASSERT_TRUE(server.Type("map_restart"));
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STEP_TIMEOUT_MS, first)) << server.Output();
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();

    const std::string &out = server.Output();
    const std::string load = "CCS: CCS_LoadConstantConfigStrings mp/configStrings/configStrings_mp_room.csv";
    int loads = 0;
    for (size_t at = out.find(load); at != std::string::npos; at = out.find(load, at + 1)) {
        ++loads;
        const size_t cleared = out.rfind("CCS: Cleared\n", at);
        ASSERT_NE(std::string::npos, cleared) << out;
        EXPECT_EQ(at, out.find("CCS: ", cleared + 1)) << "the load's own clear comes right before it\n" << out;
    }
    EXPECT_EQ(2, loads) << out;
}

} // namespace
