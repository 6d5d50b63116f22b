// The IP filter and the game's console commands, and the game log's lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_log.h"
#include "game/g_svcmds.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"

namespace {

// The console command as the server hands it to the game; whether the game took it.
bool Command(const char *text)
{
    // The pushed arguments stay current until they are popped, so the answer is kept in a local
    // and the pop runs whether or not the game took the command.
    Cmd_PushArgs(text);
    const bool taken = G_ConsoleCommand();
    Cmd_PopArgs();
    return taken;
}

// Each test starts and ends with no bans. A test changes the list with console commands or through
// the dvar, then reads it back two ways: Bans gives the dvar's text and Banned asks the filter
// itself.
class IpFilterTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CmdTest_Init();
        G_RegisterDvars();
    }
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // The dvar goes first because the list is rebuilt from its text; processing before
        // clearing would bring the previous test's bans back.
        Dvar_SetString(g_banIPs, "");
        G_ProcessIPBans();
    }
    static std::string Bans() { return Dvar_GetString(g_banIPs); }
    static bool Banned(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
    {
        // The octets stand in the order of the dotted text, a being the first.
        const uint8_t ip[4] = {a, b, c, d};
        return G_FilterAddress(ip);
    }

    // Made anew with the fixture object, so a message printed in one test can't satisfy a check in
    // another.
    CmdPrintCapture m_prints;
};

TEST_F(IpFilterTest, AddedPatternsBanTheirAddressesAndZeroOctetsMatchAnything)
{
    EXPECT_TRUE(Command("addip 192.168"));
    // Every entry in the dvar's text is written with all four octets and a space after it, the
    // last one too.
    EXPECT_EQ("192.168.0.0 ", Bans());
    EXPECT_TRUE(Banned(192, 168, 7, 9));
    EXPECT_FALSE(Banned(192, 169, 7, 9));
    // The command's name is matched without regard to case.
    EXPECT_TRUE(Command("ADDIP 10.0.0.5"));
    EXPECT_EQ("192.168.0.0 10.0.0.5 ", Bans());
    EXPECT_TRUE(Banned(10, 77, 3, 5));
    EXPECT_FALSE(Banned(10, 77, 3, 6));
    EXPECT_TRUE(Command("addip 300.1")) << "octets are taken modulo 256";
    // 300 - 256 = 44, so the entry bans 44.1 with anything behind it.
    EXPECT_TRUE(Banned(44, 1, 2, 3));
}

TEST_F(IpFilterTest, RemovingFindsTheSamePatternAndFreesItsSlot)
{
    Command("addip 192.168");
    Command("addip 1.2.3.4");
    EXPECT_TRUE(Command("removeip 192.168"));
    EXPECT_TRUE(m_prints.Saw("Removed.\n"));
    // A free slot leaves no gap in the text.
    EXPECT_EQ("1.2.3.4 ", Bans());
    EXPECT_FALSE(Banned(192, 168, 1, 1));
    // The same pattern again: its one entry is gone, so this removal finds nothing.
    Command("removeip 192.168");
    EXPECT_TRUE(m_prints.Saw("Didn't find 192.168.\n"));
    Command("addip 5.6.7.8");
    EXPECT_EQ("5.6.7.8 1.2.3.4 ", Bans()) << "the freed slot is taken first";
}

TEST_F(IpFilterTest, BadPatternsAndMissingArgumentsAreRefused)
{
    Command("addip 1.1.1.1");
    Command("addip abc");
    EXPECT_TRUE(m_prints.Saw("Bad filter address: abc\n"));
    const std::string longOctet = "addip 2." + std::string(200, '9');
    {
        // A capture of its own, because m_prints already holds the message about "abc" and would
        // always report it as seen. The scope ends before the usage checks, which read m_prints
        // again.
        CmdPrintCapture quiet;
        Command(longOctet.c_str());
        EXPECT_FALSE(quiet.Saw("Bad filter address")) << "an overlong octet is refused without the message";
    }
    EXPECT_EQ("1.1.1.1 ", Bans()) << "bad patterns leave no entry";
    Command("addip");
    EXPECT_TRUE(m_prints.Saw("Usage:  addip <ip-mask>\n"));
    Command("removeip");
    EXPECT_TRUE(m_prints.Saw("Usage:  sv removeip <ip-mask>\n"));
    // False tells the caller that the name is not one of the game's commands.
    EXPECT_FALSE(Command("notagamecommand"));
}

TEST_F(IpFilterTest, TheListIsRebuiltFromTheDvarAndHasAnEnd)
{
    // Extra spaces before, between and after the patterns are skipped, and processing writes the
    // text back in its full form, so 5.6 becomes 5.6.0.0.
    Dvar_SetString(g_banIPs, "  1.2.3.4   5.6  ");
    G_ProcessIPBans();
    EXPECT_TRUE(Banned(1, 2, 3, 4));
    EXPECT_TRUE(Banned(5, 6, 0, 1));
    EXPECT_EQ("1.2.3.4 5.6.0.0 ", Bans());
    for (int i = 0; i < MAX_IPFILTERS - 2; ++i)
        G_AddIP("9.9.9.9");
    EXPECT_FALSE(m_prints.Saw("IP filter list is full\n"));
    // One more than the list holds: the message appears and the address stays unbanned.
    G_AddIP("8.8.8.8");
    EXPECT_TRUE(m_prints.Saw("IP filter list is full\n"));
    EXPECT_FALSE(Banned(8, 8, 8, 8));
    // Strictly less, since the size also counts the terminating null.
    EXPECT_LT(std::strlen(Dvar_GetString(g_banIPs)), static_cast<size_t>(IP_FILTER_TEXT_SIZE))
        << "the dvar's text stops at its size";
}

using GameCommandTest = GameTest;

// The names looked for come from entities of the sample map, which the fixture's game start
// spawned.
TEST_F(GameCommandTest, EntityListShowsTheSpawnedEntitiesButNotEntityZero)
{
    // Slot 0 is set up as an entity first, so its missing line shows that the command leaves it
    // out, not that the slot was empty.
    G_InitEntitySlot(&g_entities[0]);
    CmdPrintCapture prints;
    EXPECT_TRUE(Command("entitylist"));
    EXPECT_TRUE(prints.Saw(", 'script_brushmodel'\n"));
    EXPECT_TRUE(prints.Saw(", 'mp_tdm_spawn'\n"));
    EXPECT_FALSE(prints.Saw("  0: "));
}

TEST(GameLogLine, PrefixIsMinutesAndSecondsOfTheLevelTime)
{
    // No fixture here, so the test registers the dvars itself; the formatter's prefix depends on
    // g_logTimeStampInSeconds.
    CmdTest_Init();
    G_RegisterDvars();
    const struct {
        int levelTime;
        const char *line;
    } cases[] = {
        {0, "  0:00 hello\n"},
        {754321, " 12:34 hello\n"},
        {3599999, " 59:59 hello\n"},
        {6000000, "100:00 hello\n"},
    };
    // Milliseconds are cut off, not rounded: 754321 ms is 754 s, or 12 * 60 + 34, and 3599999 ms
    // is still 59:59. Minutes run on past an hour, as 6000 s gives 100:00, and are padded to three
    // places.
    char line[GAME_LOG_LINE_SIZE];
    for (const auto &c : cases) {
        G_FormatLogLine(line, sizeof(line), c.levelTime, "hello\n");
        EXPECT_STREQ(c.line, line);
    }
    // Longer than the whole buffer, so the line is cut to the buffer's size less the terminating
    // null, prefix included.
    const std::string longMessage(GAME_LOG_LINE_SIZE + 100, 'x');
    G_FormatLogLine(line, sizeof(line), 0, longMessage.c_str());
    EXPECT_EQ(static_cast<size_t>(GAME_LOG_LINE_SIZE - 1), std::strlen(line)) << "the prefix counts in the line";
    Dvar_SetBool(g_logTimeStampInSeconds, true);
    G_FormatLogLine(line, sizeof(line), 754321, "hello\n");
    // Restored before the checks, so that later tests find the minutes form again whatever these
    // report.
    Dvar_SetBool(g_logTimeStampInSeconds, false);
    EXPECT_EQ(nullptr, std::strstr(line, "12:34"));
    EXPECT_NE(nullptr, std::strstr(line, " hello\n"));
}

TEST(GameLog, LinesGoToTheLogBetweenItsHeaderAndShutdown)
{
    FilesTestFileSystem fs;
    fs.Begin();
    G_RegisterDvars();
    Dvar_SetString(g_log, "test_games.log");
    // No game is started here, so the level is cleared by hand; its time then gives every logged
    // line the prefix 12:34.
    std::memset(&level, 0, sizeof(level));
    level.time = 754321;
    G_OpenGameLog();
    ASSERT_NE(0, level.logFile);
    G_LogPrintf("say;%d;%d;%s;%s\n", 0, 3, "Player", "hi");
    G_CloseGameLog();
    EXPECT_EQ(0, level.logFile);
    // The log is closed and its handle is 0, so this line is dropped; the last check on the text
    // confirms it.
    G_LogPrintf("not written\n");
    // With an empty name, opening the log just prints that nothing goes to disk.
    Dvar_SetString(g_log, "");
    CmdPrintCapture prints;
    G_OpenGameLog();
    EXPECT_TRUE(prints.Saw("Not logging to disk.\n"));
    fs.Stop();
    const std::string text = fs.Read("main/test_games.log");
    EXPECT_NE(std::string::npos, text.find(" 12:34 ------------------------------------------------------------\n"));
    EXPECT_NE(std::string::npos, text.find(" 12:34 InitGame: "));
    // The settings on the InitGame line end with this dvar, hence the newline right after its
    // value.
    EXPECT_NE(std::string::npos, text.find("\\g_logTimeStampInSeconds\\0\n"));
    EXPECT_NE(std::string::npos, text.find(" 12:34 say;0;3;Player;hi\n"));
    EXPECT_NE(std::string::npos, text.find(" 12:34 ShutdownGame:\n"));
    EXPECT_EQ(std::string::npos, text.find("not written"));
    // The level is a global, so the time set above must not reach the next test.
    std::memset(&level, 0, sizeof(level));
}

} // namespace
