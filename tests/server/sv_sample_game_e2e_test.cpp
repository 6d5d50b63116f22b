// End to end: the server started as the run command starts it (the sample fast files beside it,
// the sample game type's scripts, four bots) on ports of its own, with a score limit of 2, plays
// a match: the bots kill each other into the game log, the status lists them with their scores,
// a round ends at the limit and the next map of the rotation starts, the query script's reply
// names the map and the four clients, and "quit" ends the process with status 0 and no leak
// report. Left alone, it plays mp_room, mp_yard, then mp_room again, each round's win written
// to the game log as it happens. A clean start prints no error up to its first game start.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/sample_map.h"
#include "support/server_process.h"

namespace {

constexpr int kBots = 4;
constexpr const char *kGameInit = "------- Game Initialization -------";

// What the README's query script prints for the server's query port.
std::string QueryScript(int queryPort)
{
    const std::string command = std::string("'") + VRN_GAME_DIR + "/../scripts/query-server.sh' info 127.0.0.1 " +
                                std::to_string(queryPort) + " 2>&1";
    return ShellOutput(command);
}

TEST(SampleGameEndToEnd, BotsPlayARoundToTheLimitTheNextMapStartsAndTheOperatorSeesIt)
{
    // The run script starts the real road: fast files and scripts on.
    const std::string runScript = ReadWholeFile(std::string(VRN_GAME_DIR) + "/../scripts/run-server.sh");
    ASSERT_NE(std::string::npos, runScript.find("+map mp_room"));
    for (const char *loose : {"useFastFile", "g_loadScripts"})
        EXPECT_EQ(std::string::npos, runScript.find(loose)) << loose;

    TempFolder folder("vrn_sample_game_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    const int queryPort = FreeLoopbackUdpPort();
    std::vector<std::string> args = RunScriptArguments();
    for (const std::string &set : {"net_port " + std::to_string(FreeLoopbackUdpPort()),
                                   "query_port " + std::to_string(queryPort), std::string("scr_dm_scorelimit 2"),
                                   "scr_bots " + std::to_string(kBots)})
        args.push_back("+set " + set);
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("weapons from table", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

    // The start-up found every zone and default asset and loaded the weapon table.
    {
        const std::string &out = server.Output();
        EXPECT_EQ(std::string::npos, out.find("Could not find zone")) << out;
        EXPECT_EQ(std::string::npos, out.find("Could not load default asset")) << out;
        std::smatch loaded;
        ASSERT_TRUE(std::regex_search(out, loaded, std::regex(R"(Loaded (\d+) weapons from table)"))) << out;
        EXPECT_GE(std::stoi(loaded[1]), 2);
    }

    bool scoredInStatus = false;
    bool queried = false;
    bool restarted = false;
    std::string log;
    std::string lastQuery;
    const E2eDeadline deadline(E2E_STARTUP_TIMEOUT_MS);
    while (!deadline.Passed() && !(scoredInStatus && queried && restarted)) {
        server.WaitFor("\x01", 500);
        log = ReadGameLog(folder.Path());
        const size_t win = log.find(" W;");
        // The next map starts after the round's end: the game starts again.
        restarted = restarted || (win != std::string::npos && CountOf(server.Output(), kGameInit) >= 2);
        if (!scoredInStatus && log.find(" K;") != std::string::npos) {
            StatusTable status;
            int best = 0;
            if (TypeStatus(server, &status)) {
                for (const StatusRow &row : status.rows)
                    best = std::max(best, row.score);
            }
            scoredInStatus = static_cast<int>(status.rows.size()) == kBots && best > 0;
        }
        if (!queried) {
            lastQuery = QueryScript(queryPort);
            queried = lastQuery.find("mapname mp_room\n") != std::string::npos &&
                      lastQuery.find("clientCount " + std::to_string(kBots) + "\n") != std::string::npos;
        }
    }
    EXPECT_NE(std::string::npos, log.find(" K;")) << log;
    // The level script read the renderer: the fog never set (zeros, the two half distances
    // infinite) and, in its developer block, no probes and the origin.
    EXPECT_NE(std::string::npos, log.find(" F;17;0;inf;0;inf;0;0;0;0;0;0;0;0;0;0;0;0;0\n")) << log;
    EXPECT_NE(std::string::npos, log.find(" R;0;(0, 0, 0)\n")) << log;
    EXPECT_TRUE(scoredInStatus) << server.Output();
    EXPECT_TRUE(restarted) << log;
    EXPECT_TRUE(queried) << lastQuery;

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Status();
    EXPECT_EQ(std::string::npos, server.Output().find("leaked string")) << server.Output();
    // The sample configuration keeps films on disk: the match.
    int films = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
        if (entry.path().extension() == ".demo" && entry.path().parent_path().filename() == "demos" &&
            entry.file_size() > 0)
            ++films;
    }
    EXPECT_GE(films, 1) << server.Output();
}

// The README's server with the sets given after the run command's arguments, in a copy of the
// game folder.
std::vector<std::string> ServerArguments(const std::vector<std::string> &sets)
{
    std::vector<std::string> args = RunScriptArguments();
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    args.push_back("+set query_port 0");
    for (const std::string &set : sets)
        args.push_back("+set " + set);
    return args;
}

// The map names of the log's game starts in order (a game start writes its InitGame line twice).
std::vector<std::string> GameStartMaps(const std::string &log)
{
    std::vector<std::string> maps;
    static const std::regex mapname(R"(InitGame: .*\\mapname\\([^\\]+))");
    bool lastWasInitGame = false;
    size_t line = 0;
    for (size_t end = log.find('\n'); end != std::string::npos; line = end + 1, end = log.find('\n', line)) {
        const std::string text = log.substr(line, end - line);
        std::smatch match;
        const bool initGame = std::regex_search(text, match, mapname);
        if (initGame && !lastWasInitGame)
            maps.push_back(match[1]);
        lastWasInitGame = initGame;
    }
    return maps;
}

// Reads the game log until its text satisfies done or a deadline passes, reading the server's
// output meanwhile; gives the last text read.
std::string AwaitLog(ServerProcess &server, const std::string &path, const std::function<bool(const std::string &)> &done)
{
    const E2eDeadline deadline(E2E_STARTUP_TIMEOUT_MS);
    std::string log = ReadWholeFile(path);
    while (!done(log) && !deadline.Passed()) {
        const bool running = server.Pump(50);
        log = ReadWholeFile(path);
        if (!running)
            break;
    }
    return log;
}

TEST(SampleGameEndToEnd, RoundEndsGoAlongTheRotationWithEachWinLoggedAsItHappens)
{
    TempFolder folder("vrn_sample_rotation_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    ServerProcess server(VRN_SERVER_EXE, ServerArguments({"scr_dm_scorelimit 2", "scr_bots " + std::to_string(kBots)}),
                         folder.Path(), true);
    ASSERT_TRUE(server.Started());
    const std::string logPath = folder.Path() + "/identities/local/main/games_mp.log";
    const char *const order[] = {"mp_room", "mp_yard", "mp_room"};
    size_t from = 0;
    for (int round = 0; round < 3; ++round) {
        const std::string start = std::string("Server: ") + order[round] + "\n";
        ASSERT_TRUE(server.WaitFor(start, E2E_STARTUP_TIMEOUT_MS, from)) << "round " << round << "\n" << server.Output();
        from = server.Output().find(start, from) + start.size();
        if (round == 2)
            break;
        // The round's win is in the file while its map still runs: the next map starts 3 s later.
        const std::string log =
            AwaitLog(server, logPath, [round](const std::string &text) { return CountOf(text, " W;") > round; });
        ASSERT_EQ(round + 1, CountOf(log, " W;")) << log;
        EXPECT_EQ(std::string::npos, server.Output().find("Server: ", from))
            << "the win was written only once the map changed\n" << log;
    }
    // The third game start reaches the log too.
    const std::string log = AwaitLog(server, logPath, [&order](const std::string &text) {
        return GameStartMaps(text).size() >= std::size(order);
    });
    EXPECT_EQ(GameStartMaps(log), std::vector<std::string>(std::begin(order), std::end(order))) << log;

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
}

// A kill of the game log: its level time in seconds and its victim's client number.
struct LoggedKill {
    int seconds = 0;
    int victim = -1;
};

std::vector<LoggedKill> LoggedKills(const std::string &log)
{
    std::vector<LoggedKill> kills;
    static const std::regex kill(R"((\d+):(\d\d) K;(\d+);)");
    for (std::sregex_iterator it(log.begin(), log.end(), kill), end; it != end; ++it)
        kills.push_back({std::stoi((*it)[1]) * 60 + std::stoi((*it)[2]), std::stoi((*it)[3])});
    return kills;
}

// The level time in seconds of the game log's last timed line; -1 when none.
int LastLogSeconds(const std::string &log)
{
    static const std::regex stamp(R"((?:^|\n) *(\d+):(\d\d) )");
    int seconds = -1;
    for (std::sregex_iterator it(log.begin(), log.end(), stamp), end; it != end; ++it)
        seconds = std::stoi((*it)[1]) * 60 + std::stoi((*it)[2]);
    return seconds;
}

// Two bots kicked each as soon as its death is in the game log, while its respawn (2 s after the
// death) is still pending: the game type ends their threads as they leave, so nothing runs on the
// removed players, the others play on and the server quits cleanly.
TEST(SampleGameEndToEnd, BotsKickedJustAfterTheirDeathLeaveNoThreadRunningOnThem)
{
    constexpr int kKicked = 2;
    TempFolder folder("vrn_sample_kick_dead_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    ServerProcess server(VRN_SERVER_EXE,
                         ServerArguments({"scr_dm_scorelimit 1000", "scr_bots " + std::to_string(kBots)}),
                         folder.Path(), true);
    ASSERT_TRUE(server.Started());

    std::vector<int> kicked;
    size_t seen = 0;
    int lastKick = 0;
    std::string log;
    const E2eDeadline kills(E2E_STARTUP_TIMEOUT_MS);
    while (static_cast<int>(kicked.size()) < kKicked && !kills.Passed()) {
        if (!server.Pump(20))
            break;
        log = ReadGameLog(folder.Path());
        const std::vector<LoggedKill> logged = LoggedKills(log);
        for (; seen < logged.size() && static_cast<int>(kicked.size()) < kKicked; ++seen) {
            const LoggedKill &kill = logged[seen];
            if (std::find(kicked.begin(), kicked.end(), kill.victim) != kicked.end())
                continue;
            ASSERT_TRUE(server.Type("clientkick " + std::to_string(kill.victim)));
            kicked.push_back(kill.victim);
            lastKick = kill.seconds;
        }
    }
    ASSERT_EQ(kKicked, static_cast<int>(kicked.size())) << log << server.Output();

    // The game goes on past the respawns the kicked bots had pending.
    const E2eDeadline goesOn(E2E_STEP_TIMEOUT_MS);
    while (LastLogSeconds(log) < lastKick + 3 && !goesOn.Passed()) {
        if (!server.Pump(100))
            break;
        log = ReadGameLog(folder.Path());
    }
    ASSERT_GE(LastLogSeconds(log), lastKick + 3) << log << server.Output();
    StatusTable status;
    ASSERT_TRUE(TypeStatus(server, &status)) << server.Output();
    EXPECT_EQ(kBots - kKicked, static_cast<int>(status.rows.size())) << server.Output();

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    const std::string console = ReadWholeFile(FindFileBelow(folder.Path(), "console_mp.log"));
    ASSERT_EQ(kKicked, CountOf(console, " due to EXE_PLAYERKICKED")) << console;
    for (const char *word : {"script runtime error", "must be a player", "removed entity"})
        EXPECT_EQ(std::string::npos, console.find(word)) << word << "\n" << console;
}

// The README's server, on a clean copy of the sample game folder, prints no error, unknown
// command, missing file or failed lookup from its start up to its first game start, and names
// the address its game socket is bound to.
TEST(SampleGameEndToEnd, ACleanStartPrintsNoErrorUpToTheFirstGameStart)
{
    TempFolder folder("vrn_sample_start_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    ServerProcess server(VRN_SERVER_EXE, QuietRunScriptArguments(), folder.Path(), true);
    ASSERT_TRUE(server.Started());
    // Printed once the start-up commands have started the map's game and the game tables are read.
    ASSERT_TRUE(server.WaitFor("Working directory: ", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const std::string out = server.Output();
    ASSERT_NE(std::string::npos, out.find(kGameInit)) << out;
    for (const char *word : {"Error:", "Unknown command", "Couldn't open", "Unable to find", "couldn't exec"})
        EXPECT_EQ(std::string::npos, out.find(word)) << word << "\n" << out;
    EXPECT_NE(std::string::npos, out.find("Binding to ")) << out;

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
}

} // namespace
