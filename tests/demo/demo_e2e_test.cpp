// End to end: the dedicated server started on the loose-file road registers the demo dvars
// at its client start-up, records each game into "demos" when it keeps demos on disk, and the
// demo system stops with the game at map restart and quit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <chrono>
#include <regex>

#include "demo/demo.h"
#include "demo/demo_format.h"
#include "qcommon/msg.h"
#include "qcommon/net_fields.h"
#include "support/demo_file_writer.h"
#include "support/e2e_wait.h"
#include "support/engine_test_env.h"
#include "support/server_process.h"
#include "support/test_client.h"
#include "universal/com_endian.h"
#include "win32/win_identity.h"

namespace {

const char *const GAME_START = "------- Game Initialization -------";

std::vector<std::filesystem::path> DemoFilesBelow(const std::string &folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".demo")
            files.push_back(entry.path());
    }
    return files;
}

bool AnyDemoFileBelow(const std::string &folder)
{
    return !DemoFilesBelow(folder).empty();
}

std::vector<uint8_t> FileBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DemoEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path()));
    }

    TempFolder m_folder{"vrn_demo_e2e"};
};

TEST_F(DemoEndToEnd, TheServerRegistersTheDemoDvarsStaysIdleWhenDisabledAndStopsTheDemoAtQuit)
{
    std::vector<std::string> args = LooseRoadArguments();
    args.insert(args.end(), {"+set", "net_port", std::to_string(FreeLoopbackUdpPort()), "+set", "demo_enabled", "0",
                             "+set", "demo_usefilesystem", "1"});
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    size_t at = server.Output().find(GAME_START);

    ASSERT_TRUE(server.Type("demo_recordingrate"));
    ASSERT_TRUE(server.WaitFor("\"demo_recordingrate\" is: \"100^7\"", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    ASSERT_TRUE(server.Type("demoRenderSizeX"));
    ASSERT_TRUE(server.WaitFor("\"demoRenderSizeX\" is: \"1280^7\"", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    ASSERT_TRUE(server.Type("demo_enabled"));
    ASSERT_TRUE(server.WaitFor("\"demo_enabled\" is: \"0^7\" default: \"1^7\"", E2E_STEP_TIMEOUT_MS, at))
        << server.Output();

    // A map restart starts the game again without starting a recording.
    ASSERT_TRUE(server.Type("set demo_debug 2"));
    ASSERT_TRUE(server.Type("map_restart"));
    ASSERT_TRUE(server.WaitFor("------ Server Initialization ------", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    at = server.Output().find("------ Server Initialization ------", at);
    ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STEP_TIMEOUT_MS, at)) << server.Output();

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    const std::string &out = server.Output();
    // The server's shutdown stops the demo system, which prints its (empty) profile.
    const size_t profile = out.find("Total Demo Filesize: 0 bytes\n", at);
    EXPECT_NE(std::string::npos, profile) << out;
    EXPECT_NE(std::string::npos, out.find("-----------------End of Demo Profile-----------------\n", profile)) << out;
    EXPECT_LT(profile, out.find("----- Server Shutdown -----", at)) << out;
    EXPECT_EQ(std::string::npos, out.find("ASSERTION FAILURE")) << out;
    EXPECT_FALSE(AnyDemoFileBelow(m_folder.Path()));
}

// With demo_usefilesystem the match is recorded from the game's start: the header waits in the
// message buffer, so a game no client joined is one data block (the header and the end of the
// demo), the footer and the trailer, written when the map restarts and again at quit.
TEST_F(DemoEndToEnd, EachGameIsRecordedIntoTheDemosFolderAndClosedAtRestartAndQuit)
{
    std::vector<std::string> args = LooseRoadArguments();
    args.insert(args.end(),
                {"+set", "net_port", std::to_string(FreeLoopbackUdpPort()), "+set", "demo_usefilesystem", "1"});
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    size_t at = server.Output().find(GAME_START);
    ASSERT_TRUE(server.Type("set demo_debug 2"));
    ASSERT_TRUE(server.Type("map_restart"));
    ASSERT_TRUE(server.WaitFor("-----------------End of Demo Profile-----------------\n", E2E_STEP_TIMEOUT_MS, at))
        << server.Output();
    at = server.Output().find("-----------------End of Demo Profile-----------------\n", at);
    ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("ASSERTION FAILURE")) << server.Output();

    const std::vector<std::filesystem::path> files = DemoFilesBelow(m_folder.Path());
    ASSERT_FALSE(files.empty()) << server.Output();
    for (const std::filesystem::path &path : files) {
        EXPECT_EQ("demos", path.parent_path().filename()) << path;
        const DemoTestParsedFile file = DemoTest_SplitFile(FileBytes(path), false);
        ASSERT_TRUE(file.complete) << path;
        ASSERT_EQ(2u, file.blocks.size()) << path;
        EXPECT_EQ(static_cast<uint32_t>(DEMO_VERSION), file.trailerVersion);
        EXPECT_EQ(8 + file.blocks[1].compressedSize, file.trailerLength);
        ASSERT_FALSE(file.blocks[0].inflated.empty());
        EXPECT_EQ(DEMO_VERSION, file.blocks[0].inflated[0]) << "the header's version";

        std::vector<uint8_t> footerBytes = file.blocks[1].inflated;
        msg_t msg;
        MSG_InitReadOnly(&msg, footerBytes.data(), static_cast<int>(footerBytes.size()));
        static DemoFooter footer;
        ASSERT_TRUE(Demo_ReadFooterFields(&msg, &footer));
        EXPECT_EQ(DEMO_VERSION, footer.version);
        EXPECT_NE('\0', footer.gametype[0]);
        EXPECT_NE('\0', footer.mapname[0]);
        EXPECT_EQ(0, path.stem().string().rfind(std::string(footer.gametype) + "_" + footer.mapname + "_", 0))
            << path;
    }
}

// The peer the shim speaks for: an address on this machine, only ever written into headers.
const std::array<uint8_t, 4> SHIM_PEER_IP = {127, 0, 0, 2};
const uint16_t SHIM_PEER_PORT = 28960;
const int PLAY_MS = 800;
const int MOVE_STEP_MS = 100;

// The header at the start of the first block, as far as the checks need it: version, clients,
// default client and the nine flags; the reader is left after the game-type settings.
struct RecordedHeader {
    int version;
    int maxClients;
    int defaultClient;
    int flags[9];
};

RecordedHeader ReadRecordedHeader(msg_t *msg)
{
    RecordedHeader h = {};
    h.version = MSG_ReadByte(msg);
    h.maxClients = MSG_ReadByte(msg);
    h.defaultClient = MSG_ReadLong(msg);
    for (int &flag : h.flags)
        flag = MSG_ReadBits(msg, 1);
    std::vector<uint8_t> settings(static_cast<size_t>(MSG_ReadShort(msg)));
    if (!settings.empty())
        MSG_ReadData(msg, settings.data(), static_cast<int>(settings.size()));
    return h;
}

// A console client plays on the server: with demo_usefilesystem the match's film is on disk
// once the map restarts, big-endian as the console platform's, and holds the header of a
// dedicated server, the gamestate the client got, snapshots demo_recordingrate apart that show
// the world to the client, the end of the demo and a footer listing the client with its
// disconnect time.
class DemoClientEndToEnd : public DemoEndToEnd {
protected:
    void SetUp() override
    {
        DemoEndToEnd::SetUp();
        EngineEnv_InitMessages();
        m_platform = sys_clientPlatform;
        sys_clientPlatform = CLIENT_PLATFORM_XENON;
        Endian_Init();
        MSG_InitNetFieldChecksum();
    }
    void TearDown() override
    {
        sys_clientPlatform = m_platform;
        Endian_Init();
        MSG_InitNetFieldChecksum();
    }

    int m_platform = CLIENT_PLATFORM_PC;
};

TEST_F(DemoClientEndToEnd, AClientsMatchIsRecordedWithItsGamestateSnapshotsAndFooter)
{
    const int gamePort = FreeLoopbackUdpPort();
    auto road = std::make_unique<testclient::ShimRoad>(static_cast<uint16_t>(gamePort), SHIM_PEER_IP, SHIM_PEER_PORT);
    const uint16_t shimPort = road->ShimPort();
    ServerProcess server(VRN_SERVER_EXE,
                         ShimServerArguments("e2edemo", gamePort, shimPort, {"demo_usefilesystem 1", "demo_debug 33"}),
                         m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STARTUP_TIMEOUT_MS)) << server.Output();

    testclient::TestClient client(std::move(road));
    testclient::GameState state;
    ASSERT_TRUE(client.JoinGame(&state, E2E_REPLY_TIMEOUT_MS)) << server.Output();
    const auto start = std::chrono::steady_clock::now();
    int serverTime = 1;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(PLAY_MS)) {
        serverTime += MOVE_STEP_MS;
        ASSERT_TRUE(client.SendMoves({serverTime}));
        testclient::Snapshot snapshot;
        ASSERT_TRUE(client.ReceiveSnapshot(&snapshot, E2E_REPLY_TIMEOUT_MS)) << client.DecodeError();
        serverTime = std::max(serverTime, snapshot.serverTime);
    }
    ASSERT_TRUE(client.Disconnect());
    ASSERT_TRUE(server.WaitFor("0:tester EXE_DISCONNECTED\n", E2E_REPLY_TIMEOUT_MS)) << server.Output();
    size_t at = server.Output().find("0:tester EXE_DISCONNECTED\n");
    ASSERT_TRUE(server.Type("map_restart"));
    ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    const std::string out = server.Output();
    EXPECT_EQ(std::string::npos, out.find("ASSERTION FAILURE")) << out;

    // Snapshots follow each other by demo_recordingrate, and entities were sent to client 0.
    const std::regex snapshotLine("Demo_BuildDemoSnapshotInternal\\(\\) - msgType: 3 msgSeq: -?[0-9]+ lastFrame:(-?[0-9]+)\n");
    std::vector<int> lastFrames;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), snapshotLine); it != std::sregex_iterator(); ++it)
        lastFrames.push_back(std::stoi((*it)[1]));
    ASSERT_GE(lastFrames.size(), 5u) << out;
    EXPECT_EQ(-1, lastFrames[0]);
    for (size_t i = 2; i < lastFrames.size(); ++i)
        EXPECT_EQ(100, lastFrames[i] - lastFrames[i - 1]) << i;
    EXPECT_NE(std::string::npos, out.find("Writing ClientMask (1) for entity")) << out;

    // The client's film: "<game type>_<map>_<month>_<day>_<year>_<hour>_<minute>.demo", the larger
    // when the restart's film took the next minute's name.
    std::filesystem::path film;
    for (const std::filesystem::path &path : DemoFilesBelow(m_folder.Path())) {
        if (std::regex_match(path.stem().string(), std::regex("[^_]+_mp_room_[0-9]+_[0-9]+_[0-9]{4}_[0-9]+_[0-9]+")) &&
            (film.empty() || std::filesystem::file_size(path) > std::filesystem::file_size(film)))
            film = path;
    }
    ASSERT_FALSE(film.empty()) << out;
    const DemoTestParsedFile file = DemoTest_SplitFile(FileBytes(film), true);
    ASSERT_TRUE(file.complete) << film;
    ASSERT_GE(file.blocks.size(), 3u);
    EXPECT_EQ(static_cast<uint32_t>(DEMO_VERSION), file.trailerVersion);

    std::vector<uint8_t> first = file.blocks[0].inflated;
    msg_t msg;
    MSG_InitReadOnly(&msg, first.data(), static_cast<int>(first.size()));
    const RecordedHeader header = ReadRecordedHeader(&msg);
    EXPECT_EQ(DEMO_VERSION, header.version);
    EXPECT_EQ(1, header.flags[8]) << "isDedicatedServer";
    EXPECT_EQ(1, header.flags[7]) << "isConsolePlatform";
    EXPECT_EQ(DEMO_MSG_SERVER_MESSAGE, MSG_ReadBits(&msg, DEMO_MSG_TYPE_BITS)) << "the gamestate";
    const int gamestateSequence = MSG_ReadLong(&msg);
    EXPECT_FALSE(msg.overflowed);

    std::vector<uint8_t> second = file.blocks[1].inflated;
    MSG_InitReadOnly(&msg, second.data(), static_cast<int>(second.size()));
    EXPECT_EQ(DEMO_MSG_SERVER_MESSAGE, MSG_ReadBits(&msg, DEMO_MSG_TYPE_BITS)) << "the first snapshot";
    EXPECT_EQ(gamestateSequence + 1, MSG_ReadLong(&msg));

    std::vector<uint8_t> footerBytes = file.blocks.back().inflated;
    MSG_InitReadOnly(&msg, footerBytes.data(), static_cast<int>(footerBytes.size()));
    static DemoFooter footer;
    ASSERT_TRUE(Demo_ReadFooterFields(&msg, &footer));
    EXPECT_EQ(DEMO_VERSION, footer.version);
    EXPECT_STREQ("mp_room", footer.mapname);
    ASSERT_EQ(1, footer.connectedPlayerCount);
    EXPECT_EQ(0, footer.connectedPlayers[0].clientNum);
    EXPECT_GT(footer.connectedPlayers[0].disconnectTime, footer.connectedPlayers[0].connectTime);
    EXPECT_LE(footer.startTime, footer.connectedPlayers[0].connectTime);
}

} // namespace
