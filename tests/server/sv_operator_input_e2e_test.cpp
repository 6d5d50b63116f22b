// End to end on the run command's road: values an operator can get wrong. A configuration file
// with a line too long for a command line runs none of that line and names the file and the line;
// a console line too long for the console, and the last command of a process command line too long
// to keep, are refused whole; a number the dvar's domain refuses changes nothing; scr_bots above
// the slots leaves one slot for a player and the game log says so; lines typed during start-up run
// once it is done.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

constexpr const char *kGameInit = "------- Game Initialization -------";

class OperatorInputEndToEnd : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path())); }

    void Quit(ServerProcess &server)
    {
        ASSERT_TRUE(server.Type("quit"));
        ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
        EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    }

    TempFolder m_folder{"vrn_operator_input_e2e"};
};

TEST_F(OperatorInputEndToEnd, OverLongLinesRunNoneOfThemAndRefusedNumbersChangeNothing)
{
    const std::string longHostname(20000, 'h');
    {
        std::ofstream cfg(m_folder.Path() + "/main/long_line.cfg");
        cfg << "set sv_hostname before\n// a comment\nset sv_hostname " << longHostname << "\nset g_motd after\n";
    }
    // A command line too long for the process keeps the console lines before the one it would cut.
    std::vector<std::string> args = QuietRunScriptArguments();
    args.push_back("+set sv_hostname " + std::string(2000, 'c'));
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    EXPECT_NE(std::string::npos, server.Output().find("more than 1023: the commands from \"+set sv_hostname cccc"))
        << server.Output();

    const size_t from = server.Output().size();
    const std::string longConsoleLine = "set sv_hostname " + std::string(20000, 'k');
    const std::vector<ConsoleExchange> exchanges = {
        {"exec long_line.cfg",
         "long_line.cfg, line 3: a command line of 20016 characters is longer than 4095 and is not run\n"},
        {"sv_hostname", "\"sv_hostname\" is: \"before^7\""},
        {"g_motd", "\"g_motd\" is: \"after^7\""},
        {longConsoleLine.c_str(),
         "Console input: a line of 20016 characters is longer than 507 and is not run\n"},
        {"sv_hostname", "\"sv_hostname\" is: \"before^7\""},
        {"com_maxfps 1e30", "'1e30' is not a valid value for dvar 'com_maxfps'\n  Domain is any integer from 0 to 1000\n"},
        {"com_maxfps", "\"com_maxfps\" is: \"60^7\""},
    };
    EXPECT_EQ("", TypeAndAwaitAnswers(server, exchanges));
    EXPECT_EQ(std::string::npos, server.Output().find("Unknown command", from)) << server.Output().substr(from);
    EXPECT_EQ(std::string::npos, server.Output().find("hhhhhhhh", from));
    EXPECT_EQ(std::string::npos, server.Output().find("kkkkkkkk", from));
    Quit(server);
}

// What the operator types while the server starts (before its map's game runs) is kept and runs
// once the event loop begins, after the start-up's own commands.
TEST_F(OperatorInputEndToEnd, LinesTypedWhileTheServerStartsRunOnceItHasStarted)
{
    ServerProcess server(VRN_SERVER_EXE, QuietRunScriptArguments(), m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.Type("set g_motd typed_at_start"));
    ASSERT_TRUE(server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const std::vector<ConsoleExchange> exchanges = {
        {"g_motd", "\"g_motd\" is: \"typed_at_start^7\""},
    };
    EXPECT_EQ("", TypeAndAwaitAnswers(server, exchanges));
    Quit(server);
}

TEST_F(OperatorInputEndToEnd, MoreBotsThanSlotsLeaveOneSlotForAPlayerAndTheLogSaysSo)
{
    std::vector<std::string> args = QuietRunScriptArguments();
    // The game log written as it happens.
    for (const char *set : {"+set scr_bots 100", "+set g_logSync 1"})
        args.push_back(set);
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor(kGameInit, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const std::string line = "scr_bots 100 leaves no slot for a player: 17 bots play\n";
    const E2eDeadline deadline(E2E_STARTUP_TIMEOUT_MS);
    while (ReadGameLog(m_folder.Path()).find(line) == std::string::npos && !deadline.Passed())
        server.Pump(100);
    EXPECT_NE(std::string::npos, ReadGameLog(m_folder.Path()).find(line)) << ReadGameLog(m_folder.Path());
    // The slots of com_maxclients (18) less one: the game type stops adding there.
    StatusTable status;
    EXPECT_TRUE(AwaitStatus(server, E2E_STARTUP_TIMEOUT_MS, &status,
                            [](const StatusTable &table) { return table.rows.size() == 17u; }))
        << status.rows.size() << " rows";
    EXPECT_EQ(1, CountOf(ReadGameLog(m_folder.Path()), "leaves no slot for a player"));
    Quit(server);
}

} // namespace
