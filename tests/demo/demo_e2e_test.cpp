// End to end: the dedicated server started on the loose-file road registers the demo dvars
// at its client start-up, records each game into "demos" when it keeps demos on disk, and the
// demo system stops with the game at map restart and quit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <chrono>
#include <regex>

#include "EffectsCore/fx_system.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_main.h"
#include "client/client.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "ddl/ddl_runtime.h"
#include "ddl/livestats_storage.h"
#include "demo/demo.h"
#include "demo/demo_clip.h"
#include "demo/demo_dvars.h"
#include "demo/demo_format.h"
#include "demo/demo_keyframe.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_client.h"
#include "demo/demo_controls.h"
#include "demo/demo_lobby.h"
#include "demo/demo_reel.h"
#include "qcommon/cmd.h"
#include "qcommon/msg.h"
#include "qcommon/net_fields.h"
#include "support/child_process.h"
#include "support/client_harness.h"
#include "support/demo_content_server.h"
#include "support/demo_file_writer.h"
#include "support/demo_reel_tables.h"
#include "support/demo_test_env.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/sample_client_zones.h"
#include "support/sample_map.h"
#include "support/server_process.h"
#include "support/string_table_builder.h"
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
        EXPECT_NE('\0', footer.info.gametype[0]);
        EXPECT_NE('\0', footer.info.mapname[0]);
        EXPECT_EQ(0, path.stem().string().rfind(std::string(footer.info.gametype) + "_" + footer.info.mapname + "_", 0))
            << path;
    }
}

// The peer the shim speaks for: an address on this machine, only ever written into headers.
const std::array<uint8_t, 4> SHIM_PEER_IP = {127, 0, 0, 2};
const uint16_t SHIM_PEER_PORT = 28960;
const int PLAY_MS = 800;
// Long enough for keyframes a second apart to jump between.
const int PLAYBACK_PLAY_MS = 2600;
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

    // The match played: a client joins, moves for playMs and leaves, the map restarts and the
    // server quits. What the client received, the server's output and the client's film.
    struct PlayedMatch {
        testclient::GameState state;
        std::vector<testclient::Snapshot> snapshots;
        std::string output;
        std::filesystem::path film;
    };
    // With runScriptRoad the server is the run command's (fast files, scripts, bots), else the
    // loose road's.
    void PlayMatch(PlayedMatch *match, int playMs = PLAY_MS, const char *recordingRate = "demo_recordingrate 100",
                   bool runScriptRoad = false)
    {
        const int gamePort = FreeLoopbackUdpPort();
        auto road =
            std::make_unique<testclient::ShimRoad>(static_cast<uint16_t>(gamePort), SHIM_PEER_IP, SHIM_PEER_PORT);
        const uint16_t shimPort = road->ShimPort();
        const std::vector<std::string> sets = {"demo_usefilesystem 1", "demo_debug 33", recordingRate};
        ServerProcess server(VRN_SERVER_EXE,
                             runScriptRoad ? ShimRunScriptArguments("e2efilm", gamePort, shimPort, sets)
                                           : ShimServerArguments("e2edemo", gamePort, shimPort, sets),
                             m_folder.Path(), true);
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STARTUP_TIMEOUT_MS)) << server.Output();

        testclient::TestClient client(std::move(road));
        ASSERT_TRUE(client.JoinGame(&match->state, E2E_REPLY_TIMEOUT_MS)) << server.Output();
        const auto start = std::chrono::steady_clock::now();
        int serverTime = 1;
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(playMs)) {
            serverTime += MOVE_STEP_MS;
            ASSERT_TRUE(client.SendMoves({serverTime}));
            testclient::Snapshot snapshot;
            ASSERT_TRUE(client.ReceiveSnapshot(&snapshot, E2E_REPLY_TIMEOUT_MS)) << client.DecodeError();
            serverTime = std::max(serverTime, snapshot.serverTime);
            match->snapshots.push_back(snapshot);
        }
        ASSERT_TRUE(client.Disconnect());
        const std::string left = std::to_string(match->state.clientNum) + ":tester EXE_DISCONNECTED\n";
        ASSERT_TRUE(server.WaitFor(left, E2E_REPLY_TIMEOUT_MS)) << server.Output();
        const size_t at = server.Output().find(left);
        ASSERT_TRUE(server.Type("map_restart"));
        ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STEP_TIMEOUT_MS, at)) << server.Output();
        ASSERT_TRUE(server.Type("quit"));
        ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
        match->output = server.Output();
        EXPECT_EQ(std::string::npos, match->output.find("ASSERTION FAILURE")) << match->output;
        // The client's film: "<game type>_<map>_<month>_<day>_<year>_<hour>_<minute>.demo", the
        // larger when the restart's film took the next minute's name.
        for (const std::filesystem::path &path : DemoFilesBelow(m_folder.Path())) {
            if (std::regex_match(path.stem().string(),
                                 std::regex("[^_]+_mp_room_[0-9]+_[0-9]+_[0-9]{4}_[0-9]+_[0-9]+")) &&
                (match->film.empty() || std::filesystem::file_size(path) > std::filesystem::file_size(match->film)))
                match->film = path;
        }
        ASSERT_FALSE(match->film.empty()) << match->output;
    }
};

TEST_F(DemoClientEndToEnd, AClientsMatchIsRecordedWithItsGamestateSnapshotsAndFooter)
{
    PlayedMatch match;
    ASSERT_NO_FATAL_FAILURE(PlayMatch(&match));
    const std::string &out = match.output;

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
    const std::filesystem::path &film = match.film;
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
    EXPECT_STREQ("mp_room", footer.info.mapname);
    EXPECT_STRNE("", footer.info.name) << "the map's title names the film";
    ASSERT_EQ(1, footer.connectedPlayerCount);
    EXPECT_EQ(0, footer.connectedPlayers[0].clientNum);
    EXPECT_GT(footer.connectedPlayers[0].disconnectTime, footer.connectedPlayers[0].connectTime);
    EXPECT_LE(footer.startTime, footer.connectedPlayers[0].connectTime);
}

// What playback showed the viewed player at one snapshot.
struct PlayedSnapshot {
    int serverTime;
    float origin[3];
    std::vector<int> entities;
    bool operator==(const PlayedSnapshot &o) const
    {
        return serverTime == o.serverTime && !std::memcmp(origin, o.origin, sizeof(origin)) && entities == o.entities;
    }
};

PlayedSnapshot ViewedSnapshot()
{
    const ClientActive &cl = clients[0];
    PlayedSnapshot seen{cl.snap.serverTime, {cl.snap.ps.origin[0], cl.snap.ps.origin[1], cl.snap.ps.origin[2]}, {}};
    for (int i = 0; i < cl.snap.numEntities; ++i) {
        const int number = cl.parseEntities[(cl.snap.parseEntitiesNum + i) % cl.parseEntityCount].number;
        if (!Demo_IsEntityHiddenFromViewer(number))
            seen.entities.push_back(number);
    }
    return seen;
}

// Every message to the end; the viewed snapshot after each and the commands delivered. A
// refusal of the film fails the test.
std::vector<PlayedSnapshot> PlayToTheEnd(std::vector<std::string> *commands)
{
    std::vector<PlayedSnapshot> played;
    int sequence = clientConnections[0].serverCommandSequence;
    for (int i = 0; i < 10000; ++i) {
        bool more = false;
        if (EngineEnv_Raises([&] { more = Demo_ReadNextMessage(0); })) {
            ADD_FAILURE() << "refused after " << played.size() << " messages: " << com_errorMessage;
            break;
        }
        if (!more)
            break;
        played.push_back(ViewedSnapshot());
        for (; sequence < clientConnections[0].serverCommandSequence; ++sequence) {
            if (commands)
                commands->push_back(clientConnections[0].serverCommands[(sequence + 1) & 127]);
        }
    }
    return played;
}

// At each snapshot time the client also received, the viewed player's position and the entities
// meant for it are what the client got.
void ExpectWhatTheClientReceived(const std::vector<testclient::Snapshot> &received,
                                 const std::vector<PlayedSnapshot> &played)
{
    int compared = 0;
    for (const testclient::Snapshot &got : received) {
        for (const PlayedSnapshot &seen : played) {
            if (seen.serverTime != got.serverTime)
                continue;
            ++compared;
            EXPECT_EQ(0, std::memcmp(got.playerOrigin, seen.origin, sizeof(seen.origin))) << got.serverTime;
            EXPECT_EQ(got.entities, seen.entities) << got.serverTime;
        }
    }
    EXPECT_GE(compared, 3) << "snapshot times the client and the film share";
}

// Back to the start from the end, then forward from there: each time the film reads on as it did
// the first time.
void ExpectTheJumpsReadOnAsTheFirstPass(const std::vector<PlayedSnapshot> &first)
{
    Demo_JumpToStart();
    EXPECT_FALSE(Demo_IsCompleted());
    std::vector<PlayedSnapshot> second = {ViewedSnapshot()};
    for (const PlayedSnapshot &s : PlayToTheEnd(nullptr))
        second.push_back(s);
    ASSERT_LE(second.size(), first.size());
    EXPECT_TRUE(std::equal(second.begin(), second.end(), first.end() - static_cast<long>(second.size())));
    Demo_JumpToStart();
    Demo_JumpForward(-1);
    const PlayedSnapshot landed = ViewedSnapshot();
    const auto at = std::find(first.begin(), first.end(), landed);
    ASSERT_NE(first.end(), at);
    const std::vector<PlayedSnapshot> third = PlayToTheEnd(nullptr);
    EXPECT_TRUE(std::equal(third.begin(), third.end(), at + 1, first.end()));
}

// The film the server wrote plays in this process through "demo_play" into local client 0: at
// each snapshot time the client also received, the viewed player's position and the entities
// meant for it are what the client got, and the commands passed on are among those it got. Jumps
// back and forward land on keyframes after which the snapshots are those of the first pass. A
// truncated copy of the film is refused.
TEST_F(DemoClientEndToEnd, TheRecordedFilmPlaysBackAsTheClientReceivedIt)
{
    PlayedMatch match;
    // A snapshot in the film for every server frame, so that each one the client got is there.
    ASSERT_NO_FATAL_FAILURE(PlayMatch(&match, PLAYBACK_PLAY_MS, "demo_recordingrate 50"));
    std::vector<uint8_t> bytes = FileBytes(match.film);

    DemoTestEnv_Init();
    DemoTestEnv_Reset();
    // The film is the console platform's, as the server wrote it.
    sys_clientPlatform = CLIENT_PLATFORM_XENON;
    Endian_Init();
    // The sample map has no constant config strings: the client takes the empty default.
    StringTableBuilder fallback("mp/defaultStringTable.csv", {});
    ClientHarness_BeginWithoutConstantConfigStrings(&fallback);
    ClientHarness harness;
    harness.AllocateLocalClients();
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    DemoTestEnv_SetInt(demo_keyframerate, 1);
    *Demo_GetClientGameView(0) = {};
    // The effects run far ahead of the film, so that every jump rewinds them.
    constexpr int kEffectsAhead = 1 << 24;
    struct EffectsScope {
        bool own = !FX_GetSystem(0)->isInitialized;
        EffectsScope()
        {
            if (own)
                FX_InitSystem(0);
        }
        ~EffectsScope()
        {
            if (own)
                FX_ShutdownSystem(0);
        }
    } effects;
    FX_GetSystem(0)->msecNow = kEffectsAhead;
    DemoTestEnv_LoadMemoryFile(bytes);
    std::string prints = DemoTestEnv_RunCommand("demo_play film");
    ASSERT_TRUE(Demo_IsPlaying()) << prints << com_errorMessage;
    Demo_InitPlayback(0);
    EXPECT_EQ(0, Demo_GetViewedClient());

    std::vector<std::string> commands;
    const std::vector<PlayedSnapshot> first = PlayToTheEnd(&commands);
    EXPECT_TRUE(Demo_IsCompleted()) << com_errorMessage;
    ASSERT_GE(first.size(), 5u);
    ExpectWhatTheClientReceived(match.snapshots, first);
    std::vector<std::string> received;
    for (const auto &command : match.state.serverCommands)
        received.push_back(command.second);
    for (const testclient::Snapshot &got : match.snapshots) {
        for (const auto &command : got.serverCommands)
            received.push_back(command.second);
    }
    for (const std::string &command : commands) {
        if (command.rfind("2 1060 ", 0) != 0) {
            EXPECT_NE(received.end(), std::find(received.begin(), received.end(), command)) << command;
        }
    }

    ASSERT_NO_FATAL_FAILURE(ExpectTheJumpsReadOnAsTheFirstPass(first));
    EXPECT_LT(FX_GetSystem(0)->msecNow, kEffectsAhead) << "the jumps rewound the effects";
    Demo_Stop(0);

    bytes.resize(bytes.size() - 5);
    harness.AllocateLocalClients();
    DemoTestEnv_LoadMemoryFile(bytes);
    prints = DemoTestEnv_RunCommand("demo_play film");
    EXPECT_NE(std::string::npos, prints.find("ERROR: Error Reading footer\n")) << prints;
    EXPECT_FALSE(Demo_IsPlaying());
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    ClientHarness_EndConfigStrings();
    DemoTestEnv_Reset();
}

// The server's film cut into a clip: two segments with a fade, merged, saved and uploaded; the
// content server receives the opening blocks, the merged segment, the end block, footer and
// trailer, and the clip plays back to its end as a clip of its own duration.
TEST_F(DemoClientEndToEnd, AClipCutFromTheServersFilmUploadsAndPlaysToItsEnd)
{
    PlayedMatch match;
    ASSERT_NO_FATAL_FAILURE(PlayMatch(&match, PLAYBACK_PLAY_MS, "demo_recordingrate 50"));
    const std::vector<uint8_t> bytes = FileBytes(match.film);

    DemoTestEnv_Init();
    DemoTestEnv_Reset();
    sys_clientPlatform = CLIENT_PLATFORM_XENON;
    Endian_Init();
    StringTableBuilder fallback("mp/defaultStringTable.csv", {});
    ClientHarness_BeginWithoutConstantConfigStrings(&fallback);
    auto tables = std::make_unique<DemoReelTables>();
    ClientHarness harness;
    harness.AllocateLocalClients();
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    DemoTestEnv_LoadMemoryFile(bytes);
    std::string prints = DemoTestEnv_RunCommand("demo_play film");
    ASSERT_TRUE(Demo_IsPlaying()) << prints << com_errorMessage;
    Demo_InitPlayback(0);
    ASSERT_TRUE(Demo_ReadNextMessage(0));
    for (int segment = 0; segment < 2; ++segment) {
        prints = DemoTestEnv_RunCommand("demo_startcliprecord");
        ASSERT_TRUE(Demo_IsClipRecording()) << prints;
        for (int i = 0; i < 14; ++i) {
            ASSERT_TRUE(Demo_ReadNextMessage(0)) << com_errorMessage;
            Demo_Frame(50, 50);
        }
        Demo_StopClipRecord(0);
        DemoTestEnv_RunCommand("demo_savesegment 0");
        Dvar_SetBool(demo_pause, false);
    }
    prints = DemoTestEnv_RunCommand("demo_switchtransition 0 1") + DemoTestEnv_RunCommand("demo_mergesegments");
    ASSERT_EQ(demo.playback->segmentCount, 1) << prints;
    const int duration = Demo_GetTotalClipDuration();
    ASSERT_GT(duration, 999);
    const int opening = demo.playback->clipHeaderSize;
    const std::vector<uint8_t> head(demo.playback->clipRecordBuf, demo.playback->clipRecordBuf + opening);
    const DemoSegment &merged = demo.playback->segments[0];
    const std::vector<uint8_t> data(demo.playback->clipRecordBuf + merged.start,
                                    demo.playback->clipRecordBuf + merged.start + merged.size);
    std::vector<uint8_t> clip;
    std::vector<DemoContentSummary> summaries;
    {
        DemoContentServer server;
        server.SetUploadFileId(77);
        prints = DemoTestEnv_RunCommand("demo_saveanduploadclip 0");
        ASSERT_TRUE(server.WaitIdle());
        clip = server.Uploaded();
        summaries = server.Summaries();
    }
    // The stored clip gets its summary: whole-file kind, the metadata and the tags.
    ASSERT_EQ(summaries.size(), 1u) << prints;
    EXPECT_EQ(summaries[0].fileId, 77u);
    EXPECT_EQ(summaries[0].kind, 2);
    EXPECT_EQ(summaries[0].metadata.size(), 255u);
    EXPECT_FALSE(summaries[0].tags.empty());
    ASSERT_GT(clip.size(), head.size() + data.size()) << prints;
    EXPECT_TRUE(std::equal(head.begin(), head.end(), clip.begin()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), clip.begin() + opening));
    Demo_Stop(0);

    // A new playback: the client's tables as at the first one (a clip also reads the star levels).
    tables.reset();
    ClientHarness_BeginWithoutConstantConfigStrings(&fallback);
    tables = std::make_unique<DemoReelTables>();
    harness.AllocateLocalClients();
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    DemoTestEnv_LoadMemoryFile(clip);
    prints = DemoTestEnv_RunCommand("demo_play film");
    ASSERT_TRUE(Demo_IsPlaying()) << prints << com_errorMessage;
    EXPECT_TRUE(demo.header.isClip);
    EXPECT_EQ(demo.footer.endTime, duration);
    Demo_InitPlayback(0);
    // The clip plays on its own timeline, one step per snapshot, whatever the film's times were.
    std::vector<int> snapshotTimes;
    for (int i = 0; i < 200 && !Demo_IsCompleted() && Demo_IsPlaying(); ++i) {
        if (!EngineEnv_Raises([] { Demo_ReadNextMessage(0); })) {
            const int time = CL_GetLocalClientGlobals(0)->snap.serverTime;
            if (time != 0 && (snapshotTimes.empty() || snapshotTimes.back() != time))
                snapshotTimes.push_back(time);
            continue;
        }
        ADD_FAILURE() << com_errorMessage;
        break;
    }
    EXPECT_TRUE(Demo_IsCompleted());
    ASSERT_GE(snapshotTimes.size(), 20u);
    for (size_t i = 0; i < snapshotTimes.size(); ++i)
        EXPECT_EQ(snapshotTimes[i], static_cast<int>(i + 1) * 100) << i;
    Demo_Stop(0);
    tables.reset();
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    ClientHarness_EndConfigStrings();
    DemoTestEnv_Reset();
}

// What a client process has started before a film plays, as far as the client game needs it:
// the base game's settings, the stats definitions and the unlockables with the weapon table they
// name (read from the code zone), and the server's script records, which the client game's load
// compiles the server's scripts into for their checksums.
void StartClientProcess()
{
    BG_RegisterDvars();
    DDL_Init();
    LiveStats_Init();
    if (!gScrVarPub[SCRIPTINSTANCE_SERVER].bInited) {
        Scr_InitVariables(SCRIPTINSTANCE_SERVER);
        Scr_Init(SCRIPTINSTANCE_SERVER);
    }
}

// The README's server (fast files, scripts, bots) records the match a console client plays on it;
// the film plays in this process through "demo_play" with the client game started from the
// film's game state over the sample's fast files, viewing that client: what it shows is what the
// client received, from start to end and again after jumps back to the start, forward and back
// from the end, never refused, and nothing the client side asked for was missing.
TEST_F(DemoClientEndToEnd, TheSampleMatchsFilmPlaysThroughTheTheaterWithTheClientGame)
{
    // The client game's start-up and the zones are once per process.
    InChild([&] {
        PlayedMatch match;
        ASSERT_NO_FATAL_FAILURE(PlayMatch(&match, PLAYBACK_PLAY_MS, "demo_recordingrate 50", true));
        EXPECT_NE(std::string::npos, match.output.find("Loaded fastfile 'mp_room'")) << match.output;
        const std::vector<uint8_t> bytes = FileBytes(match.film);

        DemoTestEnv_Init();
        DemoTestEnv_Reset();
        sys_clientPlatform = CLIENT_PLATFORM_XENON;
        Endian_Init();
        // The client's file system over the game folder, as it starts beside the fast files.
        FilesTestFileSystem fs;
        fs.Prepare();
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, fs.Path()));
        fs.Start();
        EnginePrintCapture prints;
        SampleClientZones zones(kSampleMapName);
        StartClientProcess();
        ClientHarness harness;
        harness.AllocateLocalClients();
        CG_AllocLocalClientRecords();
        DemoTestEnv_SetInt(demo_keyframerate, 1);
        DemoTestEnv_LoadMemoryFile(bytes);
        // The command's own capture takes what the client game's start printed.
        const std::string started = DemoTestEnv_RunCommand("demo_play film");
        ASSERT_TRUE(Demo_IsPlaying()) << started << com_errorMessage << prints.Text();
        ASSERT_TRUE(CL_LocalClient_IsCGameInitialized(0)) << started;
        ASSERT_NE(std::string::npos, started.find("CL_InitCGame: ")) << started;
        // The sample's weapons, from the zones: the null and default weapons, the rifle, the pistol.
        EXPECT_EQ(4, BG_GetNumWeapons());
        // The bots played beside the client.
        EXPECT_GT(demo.footer.connectedPlayerCount, 1);
        Demo_InitPlayback(0);
        const std::string switched =
            DemoTestEnv_RunCommand("demo_switchplayer 0 " + std::to_string(match.state.clientNum));
        ASSERT_EQ(match.state.clientNum, Demo_GetViewedClient()) << switched;

        const std::vector<PlayedSnapshot> first = PlayToTheEnd(nullptr);
        EXPECT_TRUE(Demo_IsCompleted()) << com_errorMessage;
        ASSERT_GE(first.size(), 20u);
        ExpectWhatTheClientReceived(match.snapshots, first);
        ASSERT_NO_FATAL_FAILURE(ExpectTheJumpsReadOnAsTheFirstPass(first));
        // Back from the end to a keyframe in the middle of the film.
        Demo_JumpBack(first[first.size() / 2].serverTime);
        const auto at = std::find(first.begin(), first.end(), ViewedSnapshot());
        ASSERT_NE(first.end(), at);
        EXPECT_LE(at - first.begin(), static_cast<long>(first.size() / 2));
        const std::vector<PlayedSnapshot> rest = PlayToTheEnd(nullptr);
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), at + 1, first.end()));
        EXPECT_TRUE(Demo_IsCompleted());

        const std::string printed = started + prints.Stop();
        for (const char *line : kMissingAssetLines)
            EXPECT_EQ(std::string::npos, printed.find(line)) << line << "\n" << printed;
        Demo_Stop(0);
        CG_FreeLocalClientRecords();
    });
}

} // namespace
