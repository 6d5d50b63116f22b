/*
 * Follows console prints through the channel filters to their sinks: stdout, the log file, the
 * print history and a redirect buffer. Channels, dvars and the open log are shared by the whole
 * process, so the fixture resets them around each test and puts a fresh home folder under the log.
 * Tests set dvars or run console commands, print, and then look at what each sink received. With
 * logfile at 1 the log has to be closed before it is read; at 2 it can be read while open.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/con_channels.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "support/engine_test_env.h"
#include "qcommon/files.h"
#include "support/files_test_support.h"

namespace {

// The position is the channel number, so the order matters: "steam" is 45, "social" 46 and
// "dcache" 47. A new built-in channel needs its name at the matching place.
const char *const kChannelNames[CON_BUILTIN_CHANNEL_COUNT] = {
    "dontfilter", "error",       "gamenotify",  "boldgame",   "objnotify", "subtitle",    "obituary", "coop",
    "logonly",    "cononly",     "system",      "network",    "task",      "gfx",         "sound",    "file",
    "ui",         "ai",          "anim",        "physics",    "fx",        "script",      "zk",       "perf",
    "devgui",     "client",      "server",      "playerweap", "live",      "fromscript",  "spawn",    "ldrboards",
    "ddl",        "spu",         "userprofile", "presence",   "rumble",    "unlockables", "voip",     "http",
    "gfwl",       "ipak",        "webm",        "prober",     "mipster",   "steam",       "social",   "dcache",
    "streamer",   "scheduler",   "matchrecord", "migrate",
};

class ComPrintTest : public testing::Test {
  protected:
    void SetUp() override
    {
        CoreTest_Init();
        ResetChannels();
        // Logging goes off before the old log is closed, since a print while the dvar is nonzero
        // would open it again.
        CoreTest_SetInt("logfile", 0);
        CoreTest_SetBool("com_filter_output", false);
        CoreTest_SetBool("log_append", false);
        Com_CloseLogFile();
        // The console log goes below the game's home folder: a file system over a fresh folder.
        m_home.Begin({.clearHunk = false, .language = false});
    }
    void TearDown() override
    {
        // The log is closed while its file system is still up, so that buffered lines can reach
        // the file.
        CoreTest_SetInt("logfile", 0);
        Com_CloseLogFile();
        m_home.Stop();
        ResetChannels();
    }

    std::string ReadLog() const { return m_home.Read("main/console_mp.log"); }
    bool LogExists() const { return m_home.Exists("main/console_mp.log"); }

    // Con_InitChannels registers these four commands itself, so the old ones are removed before it
    // runs again. It also drops channels opened and filters changed by a test.
    static void ResetChannels()
    {
        for (const char *command : {"con_channellist", "con_showchannel", "con_hidechannel", "con_visiblechannellist"})
            Cmd_RemoveCommand(command);
        Con_InitChannels();
    }

    FilesTestFileSystem m_home;
};

// Gathers the text of successive flushes, so a test can compare the whole stream. It outlives a
// test and has to be cleared before each use.
std::string s_redirected;

void RedirectFlush(char *text)
{
    s_redirected += text;
}

int s_failedSends;

// A flush whose send fails and reports it, as the remote console's does when its datagram cannot
// go out: the report is longer than the whole buffer.
void FailingSendFlush(char *text)
{
    s_redirected += text;
    // The count goes into the message, which lets a test tell the report of one flush from the
    // next.
    ++s_failedSends;
    Com_PrintError(CON_CHANNEL_SYSTEM, "NET_SendPacket ERROR: send %d of a piece too large for any buffer\n",
                   s_failedSends);
}

} // namespace

TEST_F(ComPrintTest, FiftyTwoChannelsByNumberAndName)
{
    for (int channel = 0; channel < CON_BUILTIN_CHANNEL_COUNT; ++channel) {
        EXPECT_STREQ(kChannelNames[channel], Con_GetChannelName(channel)) << channel;
        // Reset on each pass, so a lookup that fails to write cannot pass with the number of the
        // channel before.
        conChannel_t found = -1;
        EXPECT_TRUE(Con_FindChannel(kChannelNames[channel], &found));
        EXPECT_EQ(channel, found);
        // Among the built-in channels, scripts may print only to "script".
        EXPECT_EQ(channel == CON_CHANNEL_SCRIPT, Con_ScriptHasPermission(channel)) << channel;
    }
    // The count is the first number past the built-in channels, and it stays closed until
    // something opens a channel.
    EXPECT_FALSE(Con_IsChannelOpen(CON_BUILTIN_CHANNEL_COUNT));
    EXPECT_EQ(47, CON_CHANNEL_DCACHE);
}

TEST_F(ComPrintTest, HiddenByDefaultFromChannel46)
{
    // "steam" at 45 is the last channel shown by default and "social" at 46 the first one hidden.
    for (int channel = 1; channel < CON_BUILTIN_CHANNEL_COUNT; ++channel)
        EXPECT_EQ(channel < 46, Con_IsChannelShown(0, channel, 0)) << kChannelNames[channel];
    EXPECT_TRUE(Con_IsChannelShown(0, CON_CHANNEL_DONT_FILTER, 0));
    // Window 1 never shows channels 2 to 5; window 2 shows only errors at start.
    EXPECT_FALSE(Con_IsChannelShown(1, CON_CHANNEL_GAMENOTIFY, 0));
    EXPECT_TRUE(Con_IsChannelShown(1, CON_CHANNEL_NETWORK, 0));
    EXPECT_TRUE(Con_IsChannelShown(2, CON_CHANNEL_ERROR, 0));
    // With 0 as the last argument the channel's own setting decides. The same question with the
    // type bits 3 << 5 = 96 is answered by "error", which window 2 shows.
    EXPECT_FALSE(Con_IsChannelShown(2, CON_CHANNEL_NETWORK, 0));
    // An error-typed print on a hidden channel follows the "error" channel.
    EXPECT_TRUE(Con_IsChannelShown(2, CON_CHANNEL_NETWORK, 3 << 5));
    // The message windows take their default lists.
    EXPECT_TRUE(Con_IsChannelShown(3, CON_CHANNEL_GAMENOTIFY, 0));
    EXPECT_TRUE(Con_IsChannelShown(3, CON_CHANNEL_OBITUARY, 0));
    EXPECT_TRUE(Con_IsChannelShown(4, CON_CHANNEL_BOLDGAME, 0));
    EXPECT_FALSE(Con_IsChannelShown(4, CON_CHANNEL_GAMENOTIFY, 0));
}

TEST_F(ComPrintTest, HiddenChannelPrintsOnlyWarnings)
{
    StdoutCapture capture;
    // Channel 47 is hidden by default, which stops a plain print. A warning passes all the same.
    Com_Printf(CON_CHANNEL_DCACHE, "dcache printf\n");
    Com_PrintWarning(CON_CHANNEL_DCACHE, "dcache warning\n");
    const std::string out = capture.Text();
    EXPECT_EQ(std::string::npos, out.find("dcache printf"));
    EXPECT_NE(std::string::npos, out.find("dcache warning\n"));
    EXPECT_EQ(std::string::npos, out.find("^3")) << "the leading colour code is dropped";
}

TEST_F(ComPrintTest, ShowChannelCommandOpensAHiddenChannel)
{
    CoreTest_SetInt("logfile", 1);
    // Runs before the capture starts, so output of the command itself cannot be taken for the line
    // printed below.
    Cmd_ExecuteLineForClient(0, 0, "con_showchannel dcache", false);
    StdoutCapture capture;
    Com_Printf(CON_CHANNEL_DCACHE, "now visible\n");
    EXPECT_NE(std::string::npos, capture.Text().find("now visible\n"));
    // At logfile 1 the lines may still sit in a buffer; closing writes them out for ReadLog.
    Com_CloseLogFile();
    EXPECT_NE(std::string::npos, ReadLog().find("now visible\n"));
}

TEST_F(ComPrintTest, ShowChannelWithoutArgumentsPrintsUsage)
{
    StdoutCapture capture;
    Cmd_ExecuteLineForClient(0, 0, "con_showchannel", false);
    EXPECT_NE(std::string::npos,
              capture.Text().find("USAGE: con_showchannel <channel>\n<channel> may include wildcards */?\n"));
}

TEST_F(ComPrintTest, FilteredOutputStillReachesTheLog)
{
    CoreTest_SetInt("logfile", 1);
    CoreTest_SetBool("com_filter_output", true);
    // "network" is shown by default, so it has to be hidden by command. The filter then cuts it
    // from stdout only, and the log gets both lines.
    Cmd_ExecuteLineForClient(0, 0, "con_hidechannel network", false);
    StdoutCapture capture;
    Com_Printf(CON_CHANNEL_NETWORK, "net line\n");
    Com_Printf(CON_CHANNEL_SYSTEM, "system line\n");
    const std::string out = capture.Text();
    EXPECT_EQ(std::string::npos, out.find("net line"));
    EXPECT_NE(std::string::npos, out.find("system line"));
    Com_CloseLogFile();
    const std::string log = ReadLog();
    EXPECT_NE(std::string::npos, log.find("net line\n"));
    EXPECT_NE(std::string::npos, log.find("system line\n"));
}

TEST_F(ComPrintTest, AStoppedTestFileSystemClosesTheLogItHeld)
{
    CoreTest_SetInt("logfile", 1);
    // Setting the dvar opens nothing; the first print does.
    Com_Printf(CON_CHANNEL_SYSTEM, "before the stop\n");
    ASSERT_TRUE(Com_IsLogOpen());
    // Stop must close the log as well, or the handle would outlive the file system it belongs to.
    // That close also writes out the buffered line read below.
    m_home.Stop();
    EXPECT_FALSE(Com_IsLogOpen());
    EXPECT_NE(std::string::npos, ReadLog().find("before the stop\n"));
}

TEST_F(ComPrintTest, LogfileZeroWritesNothing)
{
    Com_Printf(CON_CHANNEL_SYSTEM, "not logged\n");
    EXPECT_FALSE(Com_IsLogOpen());
    EXPECT_FALSE(LogExists());
}

TEST_F(ComPrintTest, LogBeginsWithBuildAndOpenTimeAndFlushesAtTwo)
{
    CoreTest_SetInt("logfile", 2);
    ASSERT_TRUE(FS_Initialized());
    Com_Printf(CON_CHANNEL_SYSTEM, "first line\n");
    EXPECT_FALSE(Com_LogOpenFailed());
    EXPECT_TRUE(Com_IsLogOpen());
    // Flushed after each line: readable while the log is still open.
    const std::string log = ReadLog();
    // A position of 0 means that the log begins with this text and does not merely contain it. The
    // date after "opened on" changes, so it is not compared.
    EXPECT_EQ(0u, log.find("Build ")) << log;
    EXPECT_NE(std::string::npos, log.find("\nlogfile opened on "));
    EXPECT_NE(std::string::npos, log.find("first line\n"));
}

TEST_F(ComPrintTest, LogfileOneWritesTheLogWhenItCloses)
{
    CoreTest_SetInt("logfile", 1);
    Com_Printf(CON_CHANNEL_SYSTEM, "buffered line\n");
    EXPECT_TRUE(Com_IsLogOpen());
    Com_CloseLogFile();
    const std::string log = ReadLog();
    EXPECT_EQ(0u, log.find("Build ")) << log;
    EXPECT_NE(std::string::npos, log.find("\nlogfile opened on "));
    EXPECT_NE(std::string::npos, log.find("buffered line\n"));
}

TEST_F(ComPrintTest, LogOnlyAndConsoleOnlyChannels)
{
    CoreTest_SetInt("logfile", 2);
    StdoutCapture capture;
    Com_Printf(CON_CHANNEL_LOGFILEONLY, "to the log\n");
    Com_Printf(CON_CHANNEL_CONSOLEONLY, "to the console\n");
    const std::string out = capture.Text();
    EXPECT_EQ(std::string::npos, out.find("to the log"));
    EXPECT_NE(std::string::npos, out.find("to the console"));
    const std::string log = ReadLog();
    EXPECT_NE(std::string::npos, log.find("to the log"));
    EXPECT_EQ(std::string::npos, log.find("to the console"));
}

TEST_F(ComPrintTest, ColourCodeIsStrippedForSinksButKeptInHistory)
{
    CoreTest_SetInt("logfile", 2);
    // Opened by hand and not by the first print, so whatever opening does is over before the
    // capture starts and the history entry is made.
    Com_OpenLogFile();
    StdoutCapture capture;
    Com_Printf(CON_CHANNEL_SYSTEM, "^1red text\n");
    EXPECT_NE(std::string::npos, capture.Text().find("red text\n"));
    // Entry 0 is the newest print. The history keeps the colour code that stdout and the log lose.
    EXPECT_STREQ("^1red text\n", Com_GetPrintHistoryEntry(0));
    const std::string log = ReadLog();
    EXPECT_NE(std::string::npos, log.find("red text\n"));
    EXPECT_EQ(std::string::npos, log.find("^1red"));
}

TEST_F(ComPrintTest, ErrorsGetTheirPrefix)
{
    StdoutCapture capture;
    Com_PrintError(CON_CHANNEL_SYSTEM, "bad thing %d\n", 7);
    Com_PrintError(CON_CHANNEL_SYSTEM, "an error happened\n");
    // The newest print comes first, so entry 0 is the second message. Its text already speaks of
    // an error and gets only the colour code, while "bad thing 7" also gets the "Error: " prefix.
    EXPECT_STREQ("^1an error happened\n", Com_GetPrintHistoryEntry(0));
    EXPECT_STREQ("^1Error: bad thing 7\n", Com_GetPrintHistoryEntry(1));
    capture.Text();
}

TEST_F(ComPrintTest, RedirectTakesTheTextAndFlushesWhenFull)
{
    // Ten characters fit in 16 bytes, but 10 + 8 = 18 do not. The second print therefore flushes
    // the first ten, and Com_EndRedirect hands over the other eight.
    char buffer[16];
    s_redirected.clear();
    StdoutCapture capture;
    Com_BeginRedirect(buffer, sizeof(buffer), RedirectFlush);
    Com_Printf(CON_CHANNEL_SYSTEM, "0123456789");
    Com_Printf(CON_CHANNEL_SYSTEM, "abcdefgh");
    // Text meant for the log alone has no place in redirected console output, so it must not show
    // up in the buffer.
    Com_Printf(CON_CHANNEL_LOGFILEONLY, "dropped");
    Com_EndRedirect();
    EXPECT_EQ("0123456789abcdefgh", s_redirected);
    EXPECT_EQ(std::string::npos, capture.Text().find("0123456789"));
}

// The flush reports on the console and in the log; its report never goes back into the buffer it
// is sending, which would flush again from inside the flush.
TEST_F(ComPrintTest, WhatTheRedirectFlushPrintsPassesTheRedirectBy)
{
    CoreTest_SetInt("logfile", 2);
    Com_OpenLogFile();
    char buffer[16];
    s_redirected.clear();
    s_failedSends = 0;
    StdoutCapture capture;
    Com_BeginRedirect(buffer, sizeof(buffer), FailingSendFlush);
    Com_Printf(CON_CHANNEL_SYSTEM, "0123456789");
    Com_Printf(CON_CHANNEL_SYSTEM, "abcdefgh");
    Com_EndRedirect();
    // One flush when the second print finds no room and one at the end. Reports that entered the
    // buffer would force more flushes and mix their text into s_redirected.
    EXPECT_EQ(2, s_failedSends);
    EXPECT_EQ("0123456789abcdefgh", s_redirected);
    const std::string out = capture.Text();
    const std::string log = ReadLog();
    for (const char *report : {"send 1 of a piece", "send 2 of a piece"}) {
        EXPECT_NE(std::string::npos, out.find(report)) << out;
        EXPECT_NE(std::string::npos, log.find(report)) << log;
    }
}

TEST_F(ComPrintTest, FilterListNamesTheVisibleChannels)
{
    // Commas and runs of spaces both separate names. Channels left out of the list, such as
    // "subtitle", are hidden in that window.
    Con_SetFiltersFromList("network, script  fx", 5);
    EXPECT_TRUE(Con_IsChannelShown(5, CON_CHANNEL_NETWORK, 0));
    EXPECT_TRUE(Con_IsChannelShown(5, CON_CHANNEL_SCRIPT, 0));
    EXPECT_TRUE(Con_IsChannelShown(5, CON_CHANNEL_FX, 0));
    EXPECT_FALSE(Con_IsChannelShown(5, CON_CHANNEL_SUBTITLE, 0));

    // 256 letters without a separator form one name that is too long. The drop error arrives here
    // as an exception, and FAIL catches the case where nothing is thrown.
    const std::string longName(256, 'n');
    try {
        Con_SetFiltersFromList(longName.c_str(), 5);
        FAIL() << "expected a drop error";
    } catch (const ComErrorUnwind &) {
    }
    EXPECT_EQ(ERR_DROP, com_errorCode);
    EXPECT_EQ(0u, std::string(com_errorMessage).find("Channel name too long in specified list: \""));
    // The error state outlasts the catch, so it is cleared to keep it out of later tests.
    CoreTest_ClearPendingError();
}

TEST_F(ComPrintTest, ScriptsOpenChannelsAtTheNextFreeNumber)
{
    EXPECT_TRUE(Con_OpenChannel("myscript", true));
    conChannel_t channel = -1;
    ASSERT_TRUE(Con_FindChannel("myscript", &channel));
    // Built-in channels take 0 to 51, so the first one opened gets 52. This relies on the reset in
    // SetUp, because a channel left by another test would hold that number.
    EXPECT_EQ(CON_BUILTIN_CHANNEL_COUNT, channel);
    EXPECT_TRUE(Con_ScriptHasPermission(channel));
}

TEST_F(ComPrintTest, InfoPrintPadsKeysAndReportsAMissingValue)
{
    StdoutCapture capture;
    // Keys and values alternate between backslashes, so "lonely" is a key with nothing after it.
    // Keys are padded to 20 columns: "name" gets 16 spaces and "lonely" 14.
    Info_Print("\\name\\player\\lonely");
    EXPECT_EQ("name                player\nlonely              MISSING VALUE\n", capture.Text());
}

TEST_F(ComPrintTest, NothingIsLoggedWhileTheFileSystemIsDown)
{
    // Without a file system there is nowhere to put the log, so the print has to go on without
    // opening one.
    FS_Shutdown();
    CoreTest_SetInt("logfile", 2);
    Com_Printf(CON_CHANNEL_SYSTEM, "too early\n");
    EXPECT_FALSE(Com_IsLogOpen());
    EXPECT_FALSE(LogExists());
}

TEST_F(ComPrintTest, LogAppendKeepsTheEarlierLog)
{
    CoreTest_SetInt("logfile", 1);
    Com_Printf(CON_CHANNEL_SYSTEM, "first run\n");
    Com_CloseLogFile();
    // The choice between appending and starting over is made when the log opens, so each change of
    // this dvar follows a close.
    CoreTest_SetBool("log_append", true);
    Com_Printf(CON_CHANNEL_SYSTEM, "second run\n");
    Com_CloseLogFile();
    const std::string log = ReadLog();
    EXPECT_NE(std::string::npos, log.find("first run\n"));
    EXPECT_NE(std::string::npos, log.find("second run\n"));
    EXPECT_LT(log.find("first run\n"), log.find("second run\n"));

    CoreTest_SetBool("log_append", false);
    Com_Printf(CON_CHANNEL_SYSTEM, "third run\n");
    Com_CloseLogFile();
    EXPECT_EQ(std::string::npos, ReadLog().find("first run\n"));
}

TEST_F(ComPrintTest, FilterConfigNamesTheVisibleChannels)
{
    // The wildcard matches only "network" among the built-in names.
    Cmd_ExecuteLineForClient(0, 0, "con_hidechannel net*", false);
    const fileHandle_t file = FS_FOpenTextFileWrite("filters.cfg");
    ASSERT_NE(0, file);
    Con_WriteFilterConfig(file);
    FS_FCloseFile(file);
    const std::string text = m_home.Read("main/filters.cfg");
    // Hiding everything first makes the saved line give the same filter, whatever was shown before
    // it runs.
    EXPECT_EQ(0u, text.find("con_hidechannel *; con_showchannel dontfilter error gamenotify ")) << text;
    EXPECT_EQ(std::string::npos, text.find(" network"));
    EXPECT_EQ(std::string::npos, text.find(" dcache"));
    // "steam" is the last channel visible by default, so its name ends the list.
    EXPECT_NE(std::string::npos, text.find(" steam\n"));
}
