// End to end: the server started as the run script starts it, on the path test map with its lump
// 40 and fast files off, builds the node graph at map start; a lump cut short in its links
// leaves it running frames on a disconnected graph, with the reason printed once.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/path_test_map.h"
#include "support/server_process.h"

namespace {

const int STARTUP_TIMEOUT_MS = 30000;
const int FRAME_TIMEOUT_MS = 10000;
const int QUIT_TIMEOUT_MS = 10000;
const char *const ENTITY_LIST_END = "1023: (NULL)\n";
const char *const NO_PATHS = "Map does not have paths generated.";

class PathGraphEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path()));
    }
    void WriteMap(const std::vector<uint8_t> &lump)
    {
        std::vector<PathTestNode> nodes(4);
        for (int i = 0; i < 4; ++i) {
            nodes[static_cast<size_t>(i)].origin[0] = 64.0f * static_cast<float>(i);
            nodes[static_cast<size_t>(i)].origin[2] = 8.0f;
        }
        const std::vector<uint8_t> map = PathTestMap_Build(PathTestMap_EntityText(nodes), &lump);
        const std::filesystem::path path = std::filesystem::path(m_folder.Path()) / "main_shared/maps/mp/mp_paths.d3dbsp";
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(map.data()),
                                                    static_cast<std::streamsize>(map.size()));
    }
    // Runs the map until a game frame listed the entities, then quits; the output.
    std::string Run()
    {
        std::vector<std::string> args = RunScriptArguments();
        args.back() = "mp_paths";
        args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
        ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
        EXPECT_TRUE(server.WaitFor("------- Game Initialization -------", STARTUP_TIMEOUT_MS)) << server.Output();
        EXPECT_TRUE(server.Type("set g_listEntity 1"));
        EXPECT_TRUE(server.WaitFor(ENTITY_LIST_END, FRAME_TIMEOUT_MS)) << server.Output();
        EXPECT_TRUE(server.Type("quit"));
        EXPECT_TRUE(server.WaitForExit(QUIT_TIMEOUT_MS)) << server.Output();
        EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
        EXPECT_EQ(std::string::npos, server.Output().find("ASSERTION FAILURE")) << server.Output();
        return server.Output();
    }

    TempFolder m_folder{"vrn_path_e2e"};
};

TEST_F(PathGraphEndToEnd, TheMapsGraphLoadsAndACutLumpLeavesTheServerRunning)
{
    WriteMap(PathLump_Build(PathLump_Chain(4, 64.0f)));
    const std::string good = Run();
    EXPECT_EQ(std::string::npos, good.find(NO_PATHS)) << good;
    EXPECT_EQ(std::string::npos, good.find("is floating")) << good;

    std::vector<uint8_t> cut = PathLump_Build(PathLump_Chain(4, 64.0f));
    cut.resize(20);
    WriteMap(cut);
    const std::string disconnected = Run();
    EXPECT_NE(std::string::npos, disconnected.find(NO_PATHS)) << disconnected;
}

} // namespace
