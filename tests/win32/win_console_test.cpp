#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "client/cl_console.h"
#include "client/cl_keys.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "support/client_harness.h"
#include "support/console_test_support.h"
#include "support/engine_test_env.h"
#include "win32/win_console.h"

namespace {

class WinConsole : public ::testing::Test {
protected:
    // The window's log starts with the console's text: the console starts empty here.
    void SetUp() override
    {
        CoreTest_Init();
        Con_Shutdown();
    }
    void TearDown() override { Con_Shutdown(); }
};

std::string Clean(const char *text)
{
    char out[256];
    const int len = Conbuf_CleanText(out, text, sizeof(out));
    EXPECT_EQ(len, static_cast<int>(std::strlen(out)));
    return out;
}

} // namespace

TEST_F(WinConsole, CleaningDropsColourCodesAndMakesLineBreaks)
{
    EXPECT_EQ(Clean("^1red\n"), "red\r\n");
    EXPECT_EQ(Clean("a\n\rb\rc\nd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(Clean("^^7x^a"), "^x^a");
    // The output keeps room for one line break and the terminator.
    char small[6];
    EXPECT_EQ(Conbuf_CleanText(small, "abcdefgh", sizeof(small)), 3);
    EXPECT_STREQ(small, "abc");
}

TEST_F(WinConsole, TheLogIsReplacedOnceItPassesItsLimit)
{
    Sys_CreateConsole(nullptr);
    Sys_AppendToConsole("^2first\n");
    EXPECT_STREQ(Conbuf_GetLog(), "first\r\n");
    const std::string big(CONSOLE_LOG_LIMIT - 10, 'x');
    Conbuf_AppendText(big.c_str());
    EXPECT_EQ(Conbuf_GetLogLength(), CONSOLE_LOG_LIMIT - 3);
    Conbuf_AppendText("tail\n");
    EXPECT_STREQ(Conbuf_GetLog(), "tail\r\n");
    EXPECT_EQ(Conbuf_GetLogLength(), 6);

    // A text longer than the log keeps only its end.
    const std::string huge = std::string(CONSOLE_LOG_LIMIT + 50, 'y') + "end";
    Conbuf_AppendText(huge.c_str());
    EXPECT_EQ(Conbuf_GetLogLength(), CONSOLE_LOG_LIMIT - 1);
    Sys_DestroyConsole();
    EXPECT_FALSE(Sys_IsConsoleCreated());
}

// A window made after text was printed (a fatal error shows it) starts with that text, cleaned.
TEST_F(WinConsole, ANewWindowShowsWhatTheConsoleHasPrinted)
{
    ClientHarness harness;
    FixedFont font;
    ConsoleTest_Start(harness, font);
    Con_PrintText(0, CON_CHANNEL_DONT_FILTER, "^1early line\n", 0, 1000, 0);
    Con_PrintText(0, CON_CHANNEL_DONT_FILTER, "second\n", 0, 1000, 0);
    Sys_DestroyConsole();
    Sys_ShowConsole();
    EXPECT_STREQ(Conbuf_GetLog(), "early line\r\nsecond\r\n");
    EXPECT_EQ(Conbuf_GetLogLength(), static_cast<int>(std::strlen(Conbuf_GetLog())));
    Sys_AppendToConsole("third\n");
    EXPECT_STREQ(Conbuf_GetLog(), "early line\r\nsecond\r\nthird\r\n");
    Sys_DestroyConsole();
    Con_SetConsoleFont(nullptr);
    Key_Shutdown();
    Cbuf_Init();
}

TEST_F(WinConsole, TypedLinesArriveTogetherAndAreEchoed)
{
    Sys_CreateConsole(nullptr);
    StdoutCapture out;
    Sys_ConsoleTypeLine("status");
    Sys_ConsoleTypeLine("quit");
    const char *typed = Sys_ConsoleInput();
    ASSERT_NE(typed, nullptr);
    EXPECT_STREQ(typed, "status\nquit\n");
    EXPECT_EQ(Sys_ConsoleInput(), nullptr);
    const std::string echoed = out.Text();
    EXPECT_NE(echoed.find("]status\n]quit\n"), std::string::npos) << echoed;

    // A value typed for a secret is not echoed.
    StdoutCapture secret;
    Sys_ConsoleTypeLine("seta rcon_password swordfish");
    Sys_ConsoleTypeLine("g_password  letmein");
    Sys_ConsoleTypeLine("rcon_password");
    EXPECT_STREQ(Sys_ConsoleInput(), "seta rcon_password swordfish\ng_password  letmein\nrcon_password\n");
    EXPECT_EQ(secret.Text(), "]seta rcon_password ********\n]g_password ********\n]rcon_password\n");

    // The waiting text holds at most 507 characters: a longer line is refused whole, and so is
    // one that does not fit behind the lines waiting; nothing of either runs.
    StdoutCapture refusals;
    Sys_ConsoleTypeLine(std::string(600, 'z').c_str());
    EXPECT_EQ(Sys_ConsoleInput(), nullptr);
    Sys_ConsoleTypeLine(std::string(400, 'a').c_str());
    Sys_ConsoleTypeLine(std::string(200, 'b').c_str());
    EXPECT_EQ(std::string(Sys_ConsoleInput()), std::string(400, 'a') + "\n");
    const std::string refused = refusals.Text();
    EXPECT_NE(refused.find("Console input: a line of 600 characters is longer than 507 and is not run\n"),
              std::string::npos) << refused;
    EXPECT_NE(refused.find("Console input: a line of 200 characters does not fit behind the 401 waiting"),
              std::string::npos) << refused;
    Sys_DestroyConsole();
}

TEST_F(WinConsole, StandardInputIsReadWithoutWaiting)
{
    EXPECT_EXIT(
        {
            int fds[2];
            if (pipe(fds) != 0 || dup2(fds[0], STDIN_FILENO) < 0)
                std::_Exit(2);
            Sys_CreateConsole(nullptr);
            // Nothing typed yet: no line, and no wait.
            bool ok = Sys_ConsoleInput() == nullptr;
            const char typed[] = "map mp_x\r\nkick bob\nhalf";
            ok &= write(fds[1], typed, sizeof(typed) - 1) == static_cast<ssize_t>(sizeof(typed) - 1);
            const char *lines = Sys_ConsoleInput();
            ok &= lines && std::strcmp(lines, "map mp_x\nkick bob\n") == 0;
            // A line longer than the typed text holds is refused whole, however it arrives; lines
            // that fill the typed text wait for the next read rather than being cut.
            const std::string longLine = "set sv_hostname " + std::string(20000, 'h') + "\nstatus\n";
            std::string lots;
            for (int i = 0; i < 40; ++i)
                lots += "say line" + std::to_string(i) + "\n";
            ok &= write(fds[1], longLine.data(), longLine.size()) == static_cast<ssize_t>(longLine.size());
            ok &= write(fds[1], lots.data(), lots.size()) == static_cast<ssize_t>(lots.size());
            std::string typedText;
            for (const char *more = Sys_ConsoleInput(); more; more = Sys_ConsoleInput())
                typedText += more;
            ok &= typedText == "status\n" + lots;
            close(fds[1]);
            // The end of input finishes no half line and stops the reading.
            ok &= Sys_ConsoleInput() == nullptr && Sys_ConsoleInput() == nullptr;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WinConsole, AFatalErrorKeepsItsTextAndShowsIt)
{
    EXPECT_EXIT(
        {
            Sys_CreateConsole(nullptr);
            Sys_SetErrorText("the disk is gone");
            const bool ok = std::strcmp(Sys_GetErrorText(), "the disk is gone") == 0 && Sys_ConsoleInput() == nullptr;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "WIN_ERROR: the disk is gone");
}
