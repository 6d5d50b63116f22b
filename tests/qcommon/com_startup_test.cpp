// The command line's road into the engine: console lines, safe mode, the identity words, the
// start-up "set" passes, protected dvars and the start-up commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "game/g_gamerprofile.h"
#include "live/live_base.h"
#include "qcommon/cmd.h"
#include "support/engine_test_env.h"
#include "qcommon/com_startup.h"
#include "qcommon/dvar.h"
#include "support/gamerprofile_ddl.h"

namespace {

// Owns the command-line text that the console lines point into.
class CommandLine {
public:
    // Keeps a writable copy with its own terminating zero, because the parser cuts the text into
    // lines in place and a string literal could not be changed.
    explicit CommandLine(const std::string &text) : m_text(text.begin(), text.end()) { m_text.push_back(0); }
    // The console lines point into the text: later tests (a file-system start reads them) must
    // not find them.
    ~CommandLine() { com_numConsoleLines = 0; }
    // A copy would hold text that the console lines do not point into, and its destructor would
    // still reset the line count under the original.
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;
    char *Text() { return m_text.data(); }
    void Parse() { Com_ParseCommandLine(Text()); }

private:
    std::vector<char> m_text;
};

// Returns copies, so a snapshot keeps its text when a later call empties or edits a line in place.
std::vector<std::string> Lines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < com_numConsoleLines; ++i)
        lines.emplace_back(com_consoleLines[i]);
    return lines;
}

// Prepares the command system and the script strings for cases that touch dvars or commands. Cases
// that only split or edit the text use plain TEST.
class ComStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CmdTest_Init();
        // Dvars created from text keep their strings in the script string list.
        if (!gScrStringGlob.inited)
            SL_Init();
    }
    void TearDown() override { CmdTest_RecoverFromError(); }
};

} // namespace

TEST(ComStartupCommandLine, SplitsAtPlusAndNewlineWithoutQuoting)
{
    struct Case {
        const char *text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {""}},
        {"map_restart", {"map_restart"}},
        {"nosnd +set sv_hostname a+b", {"nosnd ", "set sv_hostname a", "b"}},
        {"+set a 1\nexec x.cfg", {"", "set a 1", "exec x.cfg"}},
        {"a++b", {"a", "", "b"}},
    };
    for (const Case &c : cases) {
        CommandLine line(c.text);
        line.Parse();
        EXPECT_EQ(c.lines, Lines()) << c.text;
    }
}

TEST(ComStartupCommandLine, SurplusLinesStayInTheLast)
{
    // Builds x+l1+l2 up to +l39, which is 40 lines in which line i holds l followed by i. The
    // table has 32 places, so index 31 takes the remaining text from l31 to l39 with its plus
    // signs unsplit.
    std::string text = "x";
    for (int i = 1; i < 40; ++i)
        text += "+l" + std::to_string(i);
    CommandLine line(text);
    line.Parse();
    ASSERT_EQ(MAX_CONSOLE_LINES, com_numConsoleLines);
    EXPECT_STREQ("l30", com_consoleLines[30]);
    EXPECT_EQ(0, std::string(com_consoleLines[31]).rfind("l31+l32+", 0));
    EXPECT_NE(std::string::npos, std::string(com_consoleLines[31]).find("+l39"));
}

TEST(ComStartupCommandLine, IdentityWordsNeverStayInALine)
{
    // The identity words stand at the start, in the middle and at the end of lines, and one is in
    // capitals, since the match ignores case.
    CommandLine line("license:SECRET env:dev clientPlatform:pc serverid:NAME +set logfile 2 "
                     "+nosnd LICENSE:SECRET2 id:row +set sv_hostname titleid:1 authAddr:x lsgAddr:y");
    line.Parse();
    Com_RemoveIdentityArguments();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("", lines[0]); // nothing but identity words: emptied
    EXPECT_EQ("set logfile 2 ", lines[1]);
    EXPECT_EQ(std::string::npos, lines[2].find("SECRET2"));
    // Only the start of the line is compared, so the number of blanks left by the removed words is
    // not fixed here.
    EXPECT_EQ(0u, lines[2].find("nosnd "));
    // The only colons in this line belonged to identity words, so one that remains would be part
    // of such a word.
    EXPECT_EQ(std::string::npos, lines[3].find(':'));
    EXPECT_EQ(0u, lines[3].find("set sv_hostname "));
}

TEST_F(ComStartupTest, SafeModeEmptiesItsLineOnly)
{
    struct Case {
        const char *text;
        bool safe;
        int emptiedLine;
    };
    // dvar_restart counts as a request for safe mode as well. The word must be the whole command,
    // so "safemode" and a dvar named safe do not count.
    const Case cases[] = {
        {"+set a 1+safe+quit", true, 2},
        {"+SAFE", true, 1},
        {"dvar_restart", true, 0},
        {"+set safe 1", false, -1},
        {"+safemode", false, -1},
    };
    for (const Case &c : cases) {
        CommandLine line(c.text);
        line.Parse();
        // Taken before the call, because Com_SafeMode empties the line in place.
        const std::vector<std::string> before = Lines();
        EXPECT_EQ(c.safe, Com_SafeMode()) << c.text;
        for (int i = 0; i < com_numConsoleLines; ++i) {
            const std::string expected = i == c.emptiedLine ? "" : before[i];
            EXPECT_EQ(expected, com_consoleLines[i]) << c.text << " line " << i;
        }
        // Asking again finds no second request.
        if (c.safe) {
            EXPECT_FALSE(Com_SafeMode()) << c.text;
        }
    }
}

TEST_F(ComStartupTest, StartupVariablesApplyInOrderAndByMatch)
{
    const dvar_t *first = Dvar_RegisterInt("startup_test_first", 0, 0, 10, DVAR_NOFLAG, "");
    const dvar_t *second = Dvar_RegisterInt("startup_test_second", 0, 0, 10, DVAR_NOFLAG, "");
    CommandLine line("+set startup_test_first 1+set startup_test_second 5+set startup_test_first 2+quitx");
    line.Parse();

    // With a name, only the set lines for that dvar are applied, so the first dvar is still 0.
    Com_StartupVariable("startup_test_second");
    EXPECT_EQ(0, Dvar_GetInt(first));
    EXPECT_EQ(5, Dvar_GetInt(second));

    // Null applies each set line in order: the first dvar becomes 1 and then 2, so the later line
    // wins. The quitx line is no set command and is passed over.
    Com_StartupVariable(nullptr);
    EXPECT_EQ(2, Dvar_GetInt(first));
    // The lines stay for the start-up commands.
    EXPECT_STREQ("set startup_test_first 1", com_consoleLines[1]);

    // A match is exact, including case.
    Dvar_SetInt(first, 0);
    Com_StartupVariable("STARTUP_TEST_FIRST");
    EXPECT_EQ(0, Dvar_GetInt(first));
}

TEST_F(ComStartupTest, StartupVariablesCreateUnknownDvarsAndSetaArchives)
{
    // Neither name is registered beforehand. Both commands create the dvar, and seta also marks it
    // for archiving.
    CommandLine line("+set startup_test_created hello+seta startup_test_archived 3");
    line.Parse();
    Com_StartupVariable(nullptr);
    const dvar_t *created = Dvar_FindByName("startup_test_created");
    ASSERT_NE(nullptr, created);
    EXPECT_STREQ("hello", Dvar_GetValueString(created));
    const dvar_t *archived = Dvar_FindByName("startup_test_archived");
    ASSERT_NE(nullptr, archived);
    EXPECT_TRUE(Dvar_GetFlags(archived) & DVAR_ARCHIVE);
}

TEST_F(ComStartupTest, ProtectedSetAppliesFromTheCommandLineOnly)
{
    const dvar_t *dvar = Dvar_RegisterString("startup_test_protected", "base", DVAR_WRITE_PROTECTED, "");
    CommandLine line("+set startup_test_protected two words+set startup_test_unprotected 1");
    line.Parse();
    // The second argument is the index of the console line; the first is a name filter, where null
    // accepts any name. A name that does not match returns false and changes nothing.
    EXPECT_FALSE(Com_SetProtectedFromCommandLine("other_name", 1));
    EXPECT_STREQ("base", Dvar_GetString(dvar));
    EXPECT_TRUE(Com_SetProtectedFromCommandLine("startup_test_protected", 1));
    // The arguments after the name are joined with single blanks, so the value needs no quotes.
    EXPECT_STREQ("two words", Dvar_GetString(dvar));
    // Not protected (or not registered): left to the "set" handler.
    EXPECT_FALSE(Com_SetProtectedFromCommandLine(nullptr, 2));

    // The same change typed at the console is refused.
    Dvar_SetCommand("startup_test_protected", "console");
    EXPECT_STREQ("two words", Dvar_GetString(dvar));
}

TEST_F(ComStartupTest, ProtectedValueKeepsArgumentsWithinTheLimit)
{
    const dvar_t *dvar = Dvar_RegisterString("startup_test_long", "", DVAR_WRITE_PROTECTED, "");
    // Arguments of 99 characters each count 100: two fit in 253, the third would pass it.
    const std::string word(99, 'w');
    CommandLine line("+set startup_test_long " + word + " " + word + " " + word + " x");
    line.Parse();
    ASSERT_TRUE(Com_SetProtectedFromCommandLine(nullptr, 1));
    // The count is 100, then 200, and the third word would make 300. The final x would still fit
    // at 202 but is dropped too: joining stops at the first argument that does not fit.
    EXPECT_EQ(word + " " + word, Dvar_GetString(dvar));

    // 252 characters count 253: still taken whole.
    const std::string exact(252, 'e');
    CommandLine line2("+set startup_test_long " + exact + " y");
    line2.Parse();
    ASSERT_TRUE(Com_SetProtectedFromCommandLine(nullptr, 1));
    // The y would raise the count from 253 to 255, so it is left out.
    EXPECT_EQ(exact, Dvar_GetString(dvar));
}

TEST_F(ComStartupTest, BadSetLinesPrintAndGoOn)
{
    const dvar_t *good = Dvar_RegisterInt("startup_test_good", 0, 0, 10, DVAR_NOFLAG, "");
    CommandLine line("+set+set bad-name 1+set startup_test_good 7");
    line.Parse();
    CmdPrintCapture capture;
    Com_StartupVariable(nullptr);
    EXPECT_TRUE(capture.Saw("USAGE: set <variable> <value>\n")) << capture.Text();
    EXPECT_TRUE(capture.Saw("invalid variable name: bad-name\n")) << capture.Text();
    EXPECT_EQ(7, Dvar_GetInt(good));
}

TEST_F(ComStartupTest, StartupCommandsRunEveryLineButEmptiedOnes)
{
    const dvar_t *dvar = Dvar_RegisterInt("startup_test_command", 0, 0, 10, DVAR_NOFLAG, "");
    const dvar_t *protectedDvar = Dvar_RegisterInt("startup_test_command_protected", 0, 0, 10, DVAR_WRITE_PROTECTED, "");
    CommandLine line("license:SECRET serverid:x +startup_test_command 4+no_such_command_here+safe"
                     "+set startup_test_command_protected 9");
    line.Parse();
    Com_RemoveIdentityArguments();
    EXPECT_TRUE(Com_SafeMode());
    CmdPrintCapture capture;
    Com_AddStartupCommands();
    EXPECT_EQ(4, Dvar_GetInt(dvar));
    EXPECT_EQ(9, Dvar_GetInt(protectedDvar));
    // An unknown command is only printed; the protected set after it is still applied.
    EXPECT_TRUE(capture.Saw("Unknown command \"no_such_command_here\"")) << capture.Text();
    EXPECT_FALSE(capture.Saw("SECRET")) << capture.Text();
    EXPECT_FALSE(capture.Saw("\"safe\"")) << capture.Text();
}

TEST_F(ComStartupTest, CheckForInvitesMovesTheInviteIntoTheProfile)
{
    const dvar_t *invite = Dvar_RegisterString("startup_test_invite", "0", DVAR_NOFLAG, "");
    live_inviteDvar = invite;
    // The profile has to be in place before its invite string can be cleared below.
    GamerProfileDdlTest_Install();
    GamerProfile_MapStart();
    GamerProfile_SetString(PROFILE_INVITE_XUID_DECIMAL, 0, "");
    Live_SetInvitePending(false);

    // A dvar value of "0" together with an empty profile string means that there is no invite.
    Com_CheckForInvites_f();
    EXPECT_FALSE(Live_IsInvitePending());

    // This is the largest unsigned 64-bit value, so a conversion through a signed or narrower type
    // would change the digits.
    Dvar_SetString(invite, "18446744073709551615");
    Com_CheckForInvites_f();
    EXPECT_TRUE(Live_IsInvitePending());
    EXPECT_STREQ("18446744073709551615", GamerProfile_GetString(PROFILE_INVITE_XUID_DECIMAL, 0));
    // The dvar goes back to "0" once its value is in the profile, so the next check finds the
    // invite only there.
    EXPECT_STREQ("0", Dvar_GetString(invite));

    // The stored invite alone raises the flag again.
    Live_SetInvitePending(false);
    Com_CheckForInvites_f();
    EXPECT_TRUE(Live_IsInvitePending());

    // The dvar pointer, the profile and the flag are global, so they are reset here for later
    // cases.
    live_inviteDvar = nullptr;
    GamerProfile_Shutdown();
    Live_SetInvitePending(false);
}
