// End to end: the built server starts from its command line with the dedicated identity and
// standard input closed, runs its start-up to the end, turns main-loop frames, writes its console
// log and quits cleanly on SIGTERM; the zombies session mode follows "+zm" and the name "q7zm".
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "qcommon/com_buildinfo.h"
#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {
const char *const SECRET = "E2ESECRETKEY";
const char *const COMPLETE = "--- Common Initialization Complete ---";
const char *const ZOMBIES = "----> Zombie Session Mode Set! <----";

// The identity words, and a game port of its own so that servers run side by side.
std::vector<std::string> IdentityArgs()
{
    return {std::string("license:") + SECRET, "env:dev", "clientPlatform:pc", "serverid:e2estartup",
            "+set net_port " + std::to_string(FreeLoopbackUdpPort())};
}

// A copy of the default game folder the server may write into.
class GameFolder {
public:
    GameFolder() : m_folder("vrn_startup_e2e")
    {
        m_ok = !m_folder.Path().empty() && CopyGameFiles(VRN_GAME_DIR, m_folder.Path());
    }
    bool Ok() const { return m_ok; }
    const std::string &Path() const { return m_folder.Path(); }
    void WriteConfig(const std::string &name, const std::string &text) const
    {
        std::ofstream(Path() + "/main/" + name) << text;
    }

private:
    TempFolder m_folder;
    bool m_ok = false;
};

bool ExitedCleanly(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(StartupEndToEnd, StartsTurnsFramesLogsAndQuitsOnSigterm)
{
    GameFolder game;
    ASSERT_TRUE(game.Ok());
    // Queued after start-up: the marker runs only once 20 main-loop frames have turned.
    game.WriteConfig("e2e_frames.cfg", "wait 20\ne2e_frames_turned\n");

    std::vector<std::string> args = IdentityArgs();
    for (const char *arg : {"+set", "logfile", "2", "+set", "developer", "1", "+exec_addtext", "e2e_frames.cfg"})
        args.emplace_back(arg);
    ServerProcess server(VRN_SERVER_EXE, args, game.Path());
    ASSERT_TRUE(server.Started());

    const std::string banner =
        std::string(Com_GetVersionString()) + " " + Com_GetBuildName() + " build win-x86 Mar 11 2013\n";
    ASSERT_TRUE(server.WaitFor(COMPLETE, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const std::string &out = server.Output();
    const size_t bannerAt = out.find(banner);
    ASSERT_NE(std::string::npos, bannerAt) << out;
    EXPECT_LT(bannerAt, out.find(COMPLETE));
    const size_t completeAt = out.find(COMPLETE);
    EXPECT_NE(std::string::npos, out.find("default_dedicated.cfg")) << out;
    // Start-up runs its steps in order: file system, platform configuration, game settings,
    // system information, network, then the end line.
    size_t at = bannerAt;
    for (const char *step : {"----- FS_Startup -----", "execing default_dedicated.cfg", "default_mp_gamesettings.cfg",
                             "CPU vendor is", "Binding to ", COMPLETE}) {
        const size_t next = out.find(step, at);
        ASSERT_NE(std::string::npos, next) << "missing or out of order: " << step << "\n" << out;
        at = next;
    }

    EXPECT_TRUE(server.WaitFor("Unknown command \"e2e_frames_turned\"", E2E_STEP_TIMEOUT_MS, completeAt))
        << server.Output();

    ASSERT_TRUE(server.SignalAndWait(SIGTERM, E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(ExitedCleanly(server.Status())) << "status " << server.Status() << "\n" << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find(ZOMBIES));

    const std::string logPath = FindFileBelow(game.Path(), "console_mp.log");
    ASSERT_FALSE(logPath.empty()) << server.Output();
    const std::string log = ReadWholeFile(logPath);
    const std::regex head("Build " + std::to_string(Com_GetBuildNumber()) + "\nlogfile opened on [^\n]+\n");
    EXPECT_TRUE(std::regex_search(log, head, std::regex_constants::match_continuous)) << log.substr(0, 200);
    EXPECT_NE(std::string::npos, log.find(COMPLETE));

    // The identity words never run as commands and the service key is never shown.
    EXPECT_EQ(std::string::npos, server.Output().find(SECRET)) << server.Output();
    EXPECT_EQ(std::string::npos, log.find(SECRET));
}

TEST(StartupEndToEnd, BadCommandLinesPrintAndGoOn)
{
    GameFolder game;
    ASSERT_TRUE(game.Ok());
    std::vector<std::string> args = IdentityArgs();
    for (const char *arg : {"+set", "+set", "bad-name", "1"})
        args.emplace_back(arg);
    // More than 32 lines and more than 1,023 characters: the surplus is left out, named, and
    // start-up goes on.
    for (int i = 0; i < 40; ++i)
        args.push_back("+no_such_word_" + std::to_string(i));
    args.push_back(std::string(1200, 'x'));
    ServerProcess server(VRN_SERVER_EXE, args, game.Path());
    ASSERT_TRUE(server.WaitFor(COMPLETE, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(server.WaitFor("Unknown command \"no_such_word_0\"", E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_NE(std::string::npos, server.Output().find("USAGE: set <variable> <value>\n")) << server.Output();
    EXPECT_NE(std::string::npos, server.Output().find("invalid variable name: bad-name\n")) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("Unknown command \"no_such_word_39\"")) << server.Output();
    EXPECT_NE(std::string::npos, server.Output().find("more than 1023: the commands from \"+")) << server.Output();
    ASSERT_TRUE(server.SignalAndWait(SIGTERM, E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(ExitedCleanly(server.Status())) << server.Output();
}

TEST(StartupEndToEnd, SafeModeRunsItsConfigAfterTheDevConfig)
{
    GameFolder game;
    ASSERT_TRUE(game.Ok());
    game.WriteConfig("autoexec_dev_mp.cfg", "e2e_dev_config_ran\n");
    game.WriteConfig("safemode_mp.cfg", "e2e_safe_config_ran\n");
    std::vector<std::string> args = IdentityArgs();
    args.emplace_back("+safe");
    ServerProcess server(VRN_SERVER_EXE, args, game.Path());
    ASSERT_TRUE(server.WaitFor(COMPLETE, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const std::string &out = server.Output();
    const size_t dev = out.find("Unknown command \"e2e_dev_config_ran\"");
    const size_t safe = out.find("Unknown command \"e2e_safe_config_ran\"");
    ASSERT_NE(std::string::npos, dev) << out;
    ASSERT_NE(std::string::npos, safe) << out;
    EXPECT_LT(dev, safe);
    ASSERT_TRUE(server.SignalAndWait(SIGTERM, E2E_STEP_TIMEOUT_MS)) << server.Output();
    // The word itself never reaches the command buffer.
    EXPECT_EQ(std::string::npos, server.Output().find("Unknown command \"safe\"")) << server.Output();
    EXPECT_TRUE(ExitedCleanly(server.Status())) << server.Output();
}

TEST(StartupEndToEnd, ZombiesModeFromThePlusZmWord)
{
    GameFolder game;
    ASSERT_TRUE(game.Ok());
    std::vector<std::string> args = IdentityArgs();
    args.emplace_back("+zm");
    ServerProcess server(VRN_SERVER_EXE, args, game.Path());
    ASSERT_TRUE(server.WaitFor(COMPLETE, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    EXPECT_NE(std::string::npos, server.Output().find(ZOMBIES)) << server.Output();
    ASSERT_TRUE(server.SignalAndWait(SIGINT, E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(ExitedCleanly(server.Status())) << server.Output();
}

TEST(StartupEndToEnd, ZombiesModeFromTheExecutableName)
{
    GameFolder game;
    ASSERT_TRUE(game.Ok());
    // A second name of the same executable: /proc/self/exe reports the name it was started by.
    const std::string named = game.Path() + "/q7zm";
    if (link(VRN_SERVER_EXE, named.c_str()) != 0) {
        std::ifstream in(VRN_SERVER_EXE, std::ios::binary);
        std::ofstream(named, std::ios::binary) << in.rdbuf();
        ASSERT_EQ(0, chmod(named.c_str(), 0755));
    }
    ServerProcess server(named, IdentityArgs(), game.Path());
    ASSERT_TRUE(server.WaitFor(COMPLETE, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    EXPECT_NE(std::string::npos, server.Output().find(ZOMBIES)) << server.Output();
    ASSERT_TRUE(server.SignalAndWait(SIGTERM, E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(ExitedCleanly(server.Status())) << server.Output();
}

// The run script's identity: the "local" row of the game folder's identities.csv, whose
// placeholder key is never shown; the row's folder is the home path.
TEST(StartupEndToEnd, LocalIdentityRowStartsWithoutShowingItsKey)
{
    GameFolder game;
    ASSERT_TRUE(game.Ok());
    const std::string row = ReadWholeFile(game.Path() + "/identities.csv");
    ASSERT_EQ(0u, row.find("local,")) << row;
    const std::string key = row.substr(6, row.find(',', 6) - 6);
    ASSERT_FALSE(key.empty());

    ServerProcess server(VRN_SERVER_EXE,
                         {"id:local", "+set", "net_port", std::to_string(FreeLoopbackUdpPort()), "+set", "logfile", "2"},
                         game.Path());
    ASSERT_TRUE(server.WaitFor(COMPLETE, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    ASSERT_TRUE(server.SignalAndWait(SIGTERM, E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(ExitedCleanly(server.Status())) << server.Output();
    const std::string &out = server.Output();
    EXPECT_NE(std::string::npos, out.find(game.Path() + "/identities/local/main\n")) << out;
    EXPECT_EQ(std::string::npos, out.find(key)) << out;
    const std::string logPath = FindFileBelow(game.Path() + "/identities/local", "console_mp.log");
    ASSERT_FALSE(logPath.empty()) << out;
    EXPECT_EQ(std::string::npos, ReadWholeFile(logPath).find(key));
}
