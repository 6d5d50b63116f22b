// End to end: the zombies server started as the run command starts it with VRN_ZM=1 (the zombies
// session mode on the zombies sample map, its fast files beside the executable), on ports of its
// own with four bots and short rounds, plays three rounds: it starts with no missing zone and no
// error, the zombies spawn from the map's spawners, walk the path graph to the windows, tear the
// barriers' boards off (a bot goes to a barrier no zombie stands at and puts them back) and are
// shot dead by the bots; each round and
// each kill reaches the game log as it happens; "status" lists the four bots and "quit" ends the
// process with status 0. What the log shows is the program's own: the windows are reached only
// along the path graph, and a board is written open or closed only once the barrier's think has
// brought it there. When every survivor is down the game is over: the log says so, the map
// restarts from its fast file and the survivors play a new first round.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <regex>
#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/sample_map.h"
#include "support/server_process.h"

namespace {

constexpr int kBots = 4;
constexpr int kRounds = 3;
// The rounds' sizes: 2, 3 and 4 zombies.
constexpr int kFirstRound = 2;
constexpr int kMorePerRound = 1;
// Three rounds take about 40 s on an idle machine; the wait is sized for one at full load.
constexpr int kRoundsDeadlineMs = 4 * 60 * 1000;
// The three rounds and a board torn off and put back, however the bots roamed: the game goes on
// into later rounds until both have happened.
constexpr int kBoardsDeadlineMs = 5 * 60 * 1000;

int Count(const std::string &text, const std::string &what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The lines of the log of that kind ("ZK"), each without its time and kind.
std::vector<std::string> LogLines(const std::string &log, const std::string &kind)
{
    std::vector<std::string> lines;
    const std::string mark = " " + kind + ";";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const size_t from = at + mark.size();
        lines.push_back(log.substr(from, log.find('\n', from) - from));
    }
    return lines;
}

// The rows of the status table the server prints for "status"; 0 when none came in time.
int StatusRows(ServerProcess &server)
{
    const size_t from = server.Output().size();
    const std::string header = "--- ----- ----";
    if (!server.Type("status") || !server.WaitFor(header, E2E_STEP_TIMEOUT_MS, from))
        return 0;
    const size_t table = server.Output().find(header, from);
    if (!server.WaitFor("\n\n", E2E_STEP_TIMEOUT_MS, table))
        return 0;
    const std::string &output = server.Output();
    static const std::regex row(R"(^\s*\d+\s+-?\d+\s+\d+\s+)");
    int rows = 0;
    size_t line = output.find('\n', table) + 1;
    for (size_t end = output.find('\n', line); end != std::string::npos; end = output.find('\n', line)) {
        if (!std::regex_search(output.substr(line, end - line), row))
            break;
        ++rows;
        line = end + 1;
    }
    return rows;
}

TEST(SampleZombiesEndToEnd, BotsSurviveThreeRoundsOfZombiesThatComeThroughTheBarriers)
{
    // The run script's zombies switch gives the server these words.
    const std::string runScript = ReadWholeFile(std::string(VRN_GAME_DIR) + "/../scripts/run-server.sh");
    ASSERT_NE(std::string::npos, runScript.find("VRN_ZM")) << runScript;
    ASSERT_NE(std::string::npos, runScript.find("(+zm +map zm_room)")) << runScript;

    TempFolder folder("vrn_sample_zombies_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    std::vector<std::string> args = ZombiesRunScriptArguments();
    for (const std::string &set :
         {"net_port " + std::to_string(FreeLoopbackUdpPort()), std::string("query_port 0"),
          "scr_bots " + std::to_string(kBots), "scr_zm_zombies " + std::to_string(kFirstRound),
          "scr_zm_zombies_more " + std::to_string(kMorePerRound), std::string("scr_zm_round_delay 1"),
          std::string("scr_zm_spawn_interval 0.5"), std::string("scr_zm_repair_interval 0.5"),
          // Zombies that take some shooting, so they reach the windows and pull boards off, and
          // whose blows are light, so that bots slowed by a loaded machine still survive them.
          std::string("scr_zm_zombie_health 400"), std::string("scr_zm_zombie_damage 5")})
        args.push_back("+set " + set);
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    const std::string logPath = folder.Path() + "/identities/local/main/games_mp.log";

    // Round after round reaches the log while the server runs, and a board comes off a barrier and
    // goes back on.
    std::string log;
    const auto seen = [&log] {
        return Count(log, " ZE;") >= kRounds && Count(log, ";open\n") >= 1 && Count(log, ";closed\n") >= 1;
    };
    const E2eDeadline deadline(kBoardsDeadlineMs);
    while (!seen() && !deadline.Passed()) {
        if (!server.Pump(100))
            break;
        log = ReadWholeFile(logPath);
    }
    ASSERT_GE(Count(log, " ZE;"), kRounds) << log << server.Output();
    EXPECT_GE(Count(log, ";open\n"), 1) << log;
    EXPECT_GE(Count(log, ";closed\n"), 1) << log;
    EXPECT_EQ(kBots, StatusRows(server)) << server.Output();
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();

    // The start found every zone and file, and nothing went wrong on the way.
    const std::string &out = server.Output();
    for (const char *word : {"Could not find zone", "Com_ERROR", "Error:", "ERROR", "Couldn't open", "Unable to find",
                             "couldn't exec", "ASSERT", "script runtime error", "leaked string"})
        EXPECT_EQ(std::string::npos, out.find(word)) << word << "\n" << out;

    // Rounds 1 to 3 began with their zombie counts and ended, in order, and none was the last.
    log = ReadWholeFile(logPath);
    const std::vector<std::string> begun = LogLines(log, "ZR");
    const std::vector<std::string> ended = LogLines(log, "ZE");
    ASSERT_GE(begun.size(), static_cast<size_t>(kRounds)) << log;
    int zombies = 0;
    for (int round = 1; round <= kRounds; ++round) {
        const int count = kFirstRound + (round - 1) * kMorePerRound;
        zombies += count;
        EXPECT_EQ(std::to_string(round) + ";" + std::to_string(count), begun[round - 1]) << log;
        EXPECT_EQ(std::to_string(round), ended[round - 1]) << log;
    }
    EXPECT_EQ(std::string::npos, log.find(" ZG;")) << "the bots survived\n" << log;

    // Every zombie of the three rounds died, each by a bot's weapon (client numbers 0 to 3).
    const std::vector<std::string> kills = LogLines(log, "ZK");
    ASSERT_GE(kills.size(), static_cast<size_t>(zombies)) << log;
    static const std::regex kill(R"(^(\d+);([0-3]);[^;]+;sample_(rifle|pistol)_zm;MOD_[A-Z_]+;[a-z_]+$)");
    int byBots = 0;
    for (const std::string &line : kills)
        byBots += std::regex_match(line, kill) ? 1 : 0;
    EXPECT_GE(byBots, zombies) << log;

    // Zombies walked from their spawners along the yard to the windows outside the room.
    const std::vector<std::string> arrivals = LogLines(log, "ZA");
    EXPECT_GE(arrivals.size(), 2u) << log;
    static const std::regex arrival(R"(^\d+;\((-?\d+(\.\d+)?), (-?\d+(\.\d+)?), (-?\d+(\.\d+)?)\)$)");
    for (const std::string &line : arrivals) {
        std::smatch at;
        ASSERT_TRUE(std::regex_match(line, at, arrival)) << line;
        EXPECT_GT(std::abs(std::stof(at[1])), 256.0f) << "outside the room's walls: " << line;
        EXPECT_LT(std::abs(std::stof(at[3])), 64.0f) << "before a window: " << line;
    }
}

// Zombies no bot can kill and that down a survivor with one strike: both bots go down in the first
// round, the game over reaches the log, the map restarts and round 1 begins again with the bots.
TEST(SampleZombiesEndToEnd, WhenEverySurvivorIsDownTheGameIsOverAndTheMapRestarts)
{
    constexpr int kSurvivors = 2;
    constexpr const char *kGameInit = "------- Game Initialization -------";
    TempFolder folder("vrn_sample_zombies_over_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    std::vector<std::string> args = ZombiesRunScriptArguments();
    for (const std::string &set :
         {"net_port " + std::to_string(FreeLoopbackUdpPort()), std::string("query_port 0"), std::string("g_logSync 1"),
          "scr_bots " + std::to_string(kSurvivors), std::string("scr_zm_zombies 4"), std::string("scr_zm_zombies_more 0"),
          std::string("scr_zm_round_delay 1"), std::string("scr_zm_spawn_interval 0.5"),
          std::string("scr_zm_zombie_health 100000"), std::string("scr_zm_zombie_damage 1000"),
          std::string("scr_zm_repair_interval 600")})
        args.push_back("+set " + set);
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const int starts = CountOf(server.Output(), kGameInit);

    // The game over: the round it ended in, written once every survivor is down.
    std::string log;
    const E2eDeadline over(kRoundsDeadlineMs);
    while (log.find(" ZG;") == std::string::npos && !over.Passed()) {
        if (!server.Pump(100))
            break;
        log = ReadGameLog(folder.Path());
    }
    const size_t gameOver = log.find(" ZG;");
    ASSERT_NE(std::string::npos, gameOver) << log << server.Output();
    EXPECT_EQ("1", LogLines(log, "ZG").front()) << log;
    EXPECT_EQ(kSurvivors, CountOf(log.substr(0, gameOver), " ZD;")) << log;

    // The map restarts: a new game, and its first round with the bots back.
    const E2eDeadline restart(E2E_STARTUP_TIMEOUT_MS);
    while (CountOf(server.Output(), kGameInit) == starts && !restart.Passed()) {
        if (!server.Pump(100))
            break;
    }
    ASSERT_GT(CountOf(server.Output(), kGameInit), starts) << server.Output();
    const auto newRound = [&] {
        const std::string now = ReadGameLog(folder.Path());
        const size_t init = now.find("InitGame:", gameOver);
        return init != std::string::npos && now.find(" ZR;1;", init) != std::string::npos;
    };
    const E2eDeadline round(E2E_STARTUP_TIMEOUT_MS);
    while (!newRound() && !round.Passed()) {
        if (!server.Pump(100))
            break;
    }
    ASSERT_TRUE(newRound()) << ReadGameLog(folder.Path()).substr(gameOver) << server.Output();
    StatusTable status;
    EXPECT_TRUE(AwaitStatus(server, E2E_STEP_TIMEOUT_MS, &status, [&](const StatusTable &table) {
        return table.map == kSampleZombiesMapName && static_cast<int>(table.rows.size()) == kSurvivors;
    })) << status.map << " with " << status.rows.size() << " rows\n" << server.Output();

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    const std::string &out = server.Output();
    for (const char *word : {"ASSERT", "Com_ERROR", "Sys_Error", "Could not find zone", "Couldn't open",
                             "script runtime error", "leaked string"})
        EXPECT_EQ(std::string::npos, out.find(word)) << word << "\n" << out;
}

} // namespace
