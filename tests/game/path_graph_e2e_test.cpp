// End to end: the server started on the loose-file road, on the path test map with its lump
// 40 and fast files off, builds the node graph at map start; a lump cut short in its links
// leaves it running frames on a disconnected graph, with the reason printed once.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/path_test_map.h"
#include "support/server_process.h"

namespace {
// The end of the entity listing. Waiting for it shows that a game frame ran and printed its list
// to the end.
const char *const ENTITY_LIST_END = "1023: (NULL)\n";
const char *const NO_PATHS = "Map does not have paths generated.";

class PathGraphEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        // Checked before copying, since without a folder the game files would have nowhere to go.
        ASSERT_FALSE(m_folder.Path().empty());
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path()));
    }
    std::filesystem::path MapPath() const
    {
        return std::filesystem::path(m_folder.Path()) / "main_shared/maps/mp/mp_paths.d3dbsp";
    }
    void WriteMap(const std::vector<uint8_t> *lump)
    {
        // Four nodes 64 units apart along x, the same layout the tests give to PathLump_Chain(4,
        // 64.0f), so entities and lump agree on count and distances.
        std::vector<PathTestNode> nodes(4);
        for (int i = 0; i < 4; ++i) {
            nodes[static_cast<size_t>(i)].origin[0] = 64.0f * static_cast<float>(i);
            nodes[static_cast<size_t>(i)].origin[2] = 8.0f;
        }
        const std::vector<uint8_t> map = PathTestMap_Build(PathTestMap_EntityText(nodes), lump);
        std::filesystem::create_directories(MapPath().parent_path());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before a server is started on it.
        std::ofstream(MapPath(), std::ios::binary).write(reinterpret_cast<const char *>(map.data()),
                                                         static_cast<std::streamsize>(map.size()));
    }
    void WriteMap(const std::vector<uint8_t> &lump) { WriteMap(&lump); }
    // Lump 40 of the map file on disk (the chunk directory: ident, version, count, then id and
    // length per chunk, each chunk padded to 4 bytes); empty when it has none.
    std::vector<uint8_t> SavedPathLump() const
    {
        std::ifstream in(MapPath(), std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Reads past the end give 0, so a short file ends up with no chunks and not with a read
        // outside the buffer.
        const auto word = [&](size_t at) {
            uint32_t v = 0;
            if (at + 4 <= file.size())
                std::memcpy(&v, file.data() + at, 4);
            return v;
        };
        const uint32_t count = word(8);
        // Chunk data starts after the 12 header bytes and 8 bytes for each chunk: with 3 chunks at
        // offset 36.
        size_t offset = 12 + 8 * static_cast<size_t>(count);
        for (uint32_t i = 0; i < count && offset <= file.size(); ++i) {
            const uint32_t id = word(12 + 8 * i);
            const uint32_t length = word(16 + 8 * i);
            // The length comes from the file, so it is checked against the file's size before the
            // bytes are copied.
            if (id == 40 && offset + length <= file.size())
                return std::vector<uint8_t>(file.begin() + static_cast<long>(offset),
                                            file.begin() + static_cast<long>(offset + length));
            // Rounds up to the next multiple of 4: a chunk of 22 bytes takes 24. The length itself
            // stays unpadded.
            offset += (length + 3) & ~3u;
        }
        return {};
    }
    // Runs the map until a game frame listed the entities, then quits; the output.
    std::string Run(const std::vector<std::string> &extra = {})
    {
        // EXPECT and not ASSERT is used in here because the function returns a value. After a
        // failed step it therefore goes on, and each message carries the server's output.
        std::vector<std::string> args = LooseRoadArguments();
        // The last argument is replaced by the map's name before the port is appended, as back()
        // would name the port afterwards.
        args.back() = "mp_paths";
        args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
        // Extra settings go in near the front, ahead of the map's name, so that they come before
        // it on the command line.
        args.insert(args.begin() + 1, extra.begin(), extra.end());
        ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
        EXPECT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
        EXPECT_TRUE(server.Type("set g_listEntity 1"));
        EXPECT_TRUE(server.WaitFor(ENTITY_LIST_END, E2E_STEP_TIMEOUT_MS)) << server.Output();
        EXPECT_TRUE(server.Type("quit"));
        EXPECT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
        // The exit code has a meaning only when the process ended by itself, so WIFEXITED is
        // tested first. The assertion text is looked for as well as the code.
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
    // 20 bytes keep the version and the node count, 6 bytes together, and break off among the
    // nodes' links. The header alone gives no reason to refuse the lump.
    cut.resize(20);
    WriteMap(cut);
    const std::string disconnected = Run();
    // Run has already checked that the server listed its entities and left with code 0, so only
    // the reason is looked for here.
    EXPECT_NE(std::string::npos, disconnected.find(NO_PATHS)) << disconnected;
}

TEST_F(PathGraphEndToEnd, AMapWithoutPathsRunWithConnectPathsGetsItsGraphSavedAndLoadedNextTime)
{
    // The map has its node entities but no lump 40, so the graph can only come from the
    // generation.
    WriteMap(nullptr);
    const std::string generated = Run({"+set g_connectpaths 1"});
    EXPECT_NE(std::string::npos, generated.find("Connecting paths...")) << generated;
    EXPECT_NE(std::string::npos, generated.find("Saving paths done.")) << generated;
    EXPECT_EQ(std::string::npos, generated.find("has no connections leaving it")) << generated;
    const std::vector<uint8_t> lump = SavedPathLump();
    // The version and the node count take the first 6 bytes; the copies below need them to be
    // there.
    ASSERT_GE(lump.size(), 6u) << generated;
    uint32_t version = 0;
    uint16_t nodes = 0;
    std::memcpy(&version, lump.data(), 4);
    std::memcpy(&nodes, lump.data() + 4, 2);
    EXPECT_EQ(10u, version);
    EXPECT_EQ(4, nodes);

    // Started without the extra setting on the file the first run rewrote.
    const std::string loaded = Run();
    EXPECT_EQ(std::string::npos, loaded.find(NO_PATHS)) << loaded;
    EXPECT_EQ(std::string::npos, loaded.find("Connecting paths...")) << "g_connectpaths went back to 0";
    // The whole lump is compared, so a change in any link, flag or table would show.
    EXPECT_EQ(lump, SavedPathLump()) << "the next start reads the same links and saves nothing";
}

} // namespace
