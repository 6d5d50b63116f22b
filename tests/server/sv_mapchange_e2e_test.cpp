// End to end on the run command's road (fast files, the sample game type's scripts, bots): the
// operator's map changes at the console, in turns, each unload the level's zone and load it
// again, or restart the game on it; after every change a new game starts, the bots are back in
// "status" on the new map and kill each other there, the resident memory stays where it was
// after the first change, and "quit" ends the process with status 0. An unknown map, and a fast
// file of the engine's own zones, are refused and the level goes on; the game type's own change at each round's end works the same. The
// servers run at four times the game's speed so the bots' kills come quickly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace {

constexpr int kBots = 4;
constexpr const char *kGameInit = "------- Game Initialization -------";

struct MapChange {
    const char *command;
    const char *map;
};

// One turn of the operator's changes, in the order typed.
const MapChange kTurn[] = {
    {"map mp_yard", "mp_yard"},
    {"map mp_room", "mp_room"},
    {"map_restart", "mp_room"},
    {"fast_restart", "mp_room"},
    {"devmap mp_room", "mp_room"},
};

// The resident set of the process in kB; 0 when it cannot be read.
long ResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// A kill written to the game log after the game start that follows from (the log's size before
// the change).
bool KillAfter(const std::string &log, size_t from)
{
    const size_t start = log.find("InitGame:", from);
    return start != std::string::npos && log.find(" K;", start) != std::string::npos;
}

class MapChangeEndToEnd : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path())); }

    // The run command's server with bots, its game log written as it happens and a score limit
    // no round reaches while the test runs.
    std::vector<std::string> Arguments() const
    {
        std::vector<std::string> args = QuietRunScriptArguments();
        for (const char *set : {"scr_bots 4", "g_logSync 1", "scr_dm_scorelimit 1000", "timescale 4"})
            args.push_back(std::string("+set ") + set);
        return args;
    }

    // Types the change and waits for its game start, the bots in "status" on its map and a kill.
    void Change(ServerProcess &server, const MapChange &change)
    {
        const size_t logFrom = ReadGameLog(m_folder.Path()).size();
        const size_t from = server.Output().size();
        ASSERT_TRUE(server.Type(change.command));
        ASSERT_TRUE(server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS, from)) << change.command << server.Output();
        StatusTable status;
        EXPECT_TRUE(AwaitStatus(server, E2E_STARTUP_TIMEOUT_MS, &status, [&](const StatusTable &table) {
            return table.map == change.map && static_cast<int>(table.rows.size()) == kBots;
        })) << change.command << ": " << status.map << " with " << status.rows.size() << " rows";
        const E2eDeadline deadline(E2E_STARTUP_TIMEOUT_MS);
        while (!KillAfter(ReadGameLog(m_folder.Path()), logFrom) && !deadline.Passed())
            server.Pump(100);
        EXPECT_TRUE(KillAfter(ReadGameLog(m_folder.Path()), logFrom))
            << change.command << "\n" << ReadGameLog(m_folder.Path()).substr(logFrom);
    }

    void RunChanges(const std::string &exe, int count)
    {
        ServerProcess server(exe, Arguments(), m_folder.Path(), true);
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
        // A map the server does not have, and a fast file of the engine's own zones, are refused,
        // and the level plays on.
        const std::vector<ConsoleExchange> refusals = {
            {"map mp_nonexistent", "Can't find map \"mp_nonexistent\".\n"},
            {"map code_pre_gfx_mp", "Can't start map \"code_pre_gfx_mp\": its fast file is a zone the server loads for itself.\n"},
        };
        ASSERT_EQ("", TypeAndAwaitAnswers(server, refusals));
        long firstKb = 0;
        for (int i = 0; i < count; ++i) {
            ASSERT_NO_FATAL_FAILURE(Change(server, kTurn[i % std::size(kTurn)]));
            if (HasFailure())
                break;
            if (i == 0)
                firstKb = ResidentKb(server.Pid());
        }
        EXPECT_GT(firstKb, 0);
#ifndef __SANITIZE_ADDRESS__
        // The address sanitizer keeps freed blocks resident in its quarantine: there the bound
        // says nothing about the program.
        const long lastKb = ResidentKb(server.Pid());
        EXPECT_LE(lastKb, firstKb + firstKb / 10) << "after the first change " << firstKb << " kB";
#endif
        ASSERT_TRUE(server.Type("quit"));
        ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
        EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
        EXPECT_EQ(std::string::npos, server.Output().find("Sys_Error")) << server.Output();
        // Each change kicks the bots: no address compare along the way meets a kind it cannot.
        EXPECT_EQ(std::string::npos, server.Output().find("bad address type")) << server.Output();
    }

    TempFolder m_folder{"vrn_mapchange_e2e"};
};

TEST_F(MapChangeEndToEnd, TwentyChangesAtTheConsoleEachStartAGameWithTheBotsKillingOnIt)
{
    RunChanges(VRN_SERVER_EXE, 20);
}

// The game type's own change at a round's end (the first kill reaches the score limit), three
// rounds in a row: each round's winner in the log, and after each a new game with its bots.
TEST_F(MapChangeEndToEnd, EachRoundsEndChangesTheLevelAndTheBotsPlayOn)
{
    std::vector<std::string> args = Arguments();
    args.push_back("+set scr_dm_scorelimit 1");
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    const E2eDeadline deadline(E2E_STARTUP_TIMEOUT_MS);
    auto done = [&] {
        return CountOf(ReadGameLog(m_folder.Path()), " W;") >= 3 && CountOf(server.Output(), kGameInit) >= 4;
    };
    while (!done() && !deadline.Passed())
        server.Pump(100);
    ASSERT_TRUE(done()) << ReadGameLog(m_folder.Path());
    StatusTable status;
    EXPECT_TRUE(AwaitStatus(server, E2E_STARTUP_TIMEOUT_MS, &status, [&](const StatusTable &table) {
        return static_cast<int>(table.rows.size()) == kBots;
    })) << status.rows.size() << " rows";
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("Sys_Error")) << server.Output();
}

// A player stays over a change: under the relay identity (the test is the relay) a client joins
// the run command's server, is told of the new map, asks again with its old server id and gets
// the new level's game state, and the status lists it on the new map beside the bots again.
TEST_F(MapChangeEndToEnd, AConnectedPlayerGetsTheNewLevelsGameState)
{
    const testclient::ConsoleClientCoding coding;
    const int gamePort = FreeLoopbackUdpPort();
    auto road = std::make_unique<testclient::ShimRoad>(static_cast<uint16_t>(gamePort), std::array<uint8_t, 4>{127, 0, 0, 2},
                                                       28960);
    const uint16_t relayPort = road->ShimPort();
    std::vector<std::string> args = Arguments();
    ASSERT_EQ("id:local", args[0]);
    args[0] = "id:relay";
    for (const std::string &set : {"net_port " + std::to_string(gamePort), std::string("shim_addr 127.0.0.1"),
                                   "shim_port " + std::to_string(relayPort)})
        args.push_back("+set " + set);
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    testclient::TestClient client(std::move(road));
    testclient::GameState first;
    ASSERT_TRUE(client.JoinGame(&first, E2E_REPLY_TIMEOUT_MS)) << server.Output();
    EXPECT_EQ("mp_room", first.mapName);

    const size_t from = server.Output().size();
    ASSERT_TRUE(server.Type("map mp_room"));
    EXPECT_TRUE(client.ReceiveTextStartingWith("loadingnewmap", E2E_REPLY_TIMEOUT_MS)) << server.Output();
    ASSERT_TRUE(server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS, from)) << server.Output();
    testclient::GameState next;
    const E2eDeadline deadline(E2E_REPLY_TIMEOUT_MS);
    bool got = false;
    while (!got && !deadline.Passed())
        got = client.SendMessage() && client.ReceiveGameState(&next, 200);
    ASSERT_TRUE(got) << server.Output().substr(from);
    EXPECT_EQ("mp_room", next.mapName);
    EXPECT_EQ(first.clientNum, next.clientNum);
    StatusTable status;
    EXPECT_TRUE(AwaitStatus(server, E2E_STARTUP_TIMEOUT_MS, &status, [&](const StatusTable &table) {
        bool player = false;
        for (const StatusRow &row : table.rows)
            player = player || row.name == "tester";
        return player && static_cast<int>(table.rows.size()) == kBots + 1;
    })) << status.rows.size() << " rows\n" << server.Output().substr(from);
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
}

// The operator switches the session mode to zombies: the next changes shut the multiplayer level
// down with the trees it made, start the level again under the zombies defaults, and the process
// goes on until "quit".
TEST_F(MapChangeEndToEnd, ChangesAfterTheZombiesModeAtTheConsoleStartTheLevelWithTheZombiesDefaults)
{
    ServerProcess server(VRN_SERVER_EXE, Arguments(), m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    ASSERT_EQ("", TypeAndAwaitAnswers(server, {{"zm", "Cmd_SetZM_f: zombie session mode set!!!!!\n"}}));
    for (int change = 0; change < 2; ++change) {
        const size_t from = server.Output().size();
        ASSERT_TRUE(server.Type("map mp_room"));
        ASSERT_TRUE(server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS, from)) << server.Output().substr(from);
        const std::vector<ConsoleExchange> defaults = {
            {"scr_team_fftype", "\"scr_team_fftype\" is: \"1^7\" default: \"1^7\""},
            {"vehicle_riding", "\"vehicle_riding\" is: \"1^7\" default: \"1^7\""},
            {"player_meleeChargeMaxSpeed", "\"player_meleeChargeMaxSpeed\" is: \"600^7\" default: \"600^7\""},
            {"tu7_clampMeleeChargeJumping", "\"tu7_clampMeleeChargeJumping\" is: \"0^7\" default: \"0^7\""},
            {"disableLookAtEntityLogic", "\"disableLookAtEntityLogic\" is: \"0^7\" default: \"0^7\""},
        };
        ASSERT_EQ("", TypeAndAwaitAnswers(server, defaults)) << "change " << change;
    }
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("ASSERTBEGIN")) << server.Output();
}

TEST_F(MapChangeEndToEnd, ThePcExecutableTakesTwoChanges)
{
    RunChanges(VRN_SERVER_PC_EXE, 2);
}

} // namespace
