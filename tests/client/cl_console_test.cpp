// The console: printed text wrapped into the message windows by channel, and the command line's
// execution and history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "client/cl_console.h"
#include "client/cl_draw.h"
#include "client/cl_keyevents.h"
#include "client/cl_keys.h"
#include "client/cl_scrn.h"
#include "client/client.h"
#include "gfx_d3d/r_font.h"
#include "qcommon/cmd.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/console_test_support.h"
#include "support/ui_draw_recorder.h"
#include "win32/win_critsect.h"

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConsoleTest_Start(m_harness, m_font);
    }
    void TearDown() override
    {
        Con_SetConsoleFont(nullptr);
        Con_Shutdown();
        Key_Shutdown();
        Cbuf_Init();
    }
    static std::vector<std::string> Lines(const MessageWindow *wnd) { return MessageWindowLines(wnd); }
    static std::string Pending()
    {
        const CmdText &buffer = cmd_textArray[0];
        return buffer.data ? std::string(reinterpret_cast<const char *>(buffer.data), buffer.cmdsize) : std::string();
    }
    // Opens the console and types the text into its line.
    static void OpenAndType(const char *text)
    {
        CL_GetLocalClientState(0)->keyCatchers = CATCH_CONSOLE;
        for (const char *c = text; *c; ++c)
            Con_CharEvent(static_cast<unsigned char>(*c), 0);
    }
    static void TypeAndEnter(const char *text)
    {
        for (const char *c = text; *c; ++c)
            Con_CharEvent(static_cast<unsigned char>(*c), 0);
        Con_KeyEvent(0, KEYNUM_ENTER);
    }

    FixedFont m_font;
    ClientHarness m_harness;
};

TEST_F(ConsoleTest, LongPrintWrapsIntoLinesOfOneMessageKeepingTheColour)
{
    // 80 pixels hold ten characters.
    Con_PrintText(0, CON_CHANNEL_DONT_FILTER, "^3hello   world again\n", 0, 80, 0);
    const std::vector<std::string> lines = Lines(&con.consoleWindow);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("^3hello   ", lines[0]);
    EXPECT_EQ("^3world ", lines[1]) << "leading spaces dropped, colour carried";
    EXPECT_EQ("^3again", lines[2]);
    EXPECT_EQ(con.consoleWindow.lines[0].messageIndex, con.consoleWindow.lines[2].messageIndex);

    Con_PrintText(0, CON_CHANNEL_DONT_FILTER, "white text wraps here\n", 0, 80, 0);
    const std::vector<std::string> more = Lines(&con.consoleWindow);
    ASSERT_EQ(5u, more.size());
    EXPECT_EQ("white text ", more[3]) << "no colour code for white; the space after a full line stays on it";
    EXPECT_EQ("wraps here", more[4]);
}

TEST_F(ConsoleTest, IconEscapesAreNeverSplitAndShortOnesAreOrdinaryBytes)
{
    // An icon escape: '^', 'H', width, height, name length 4 and the name.
    const std::string icon = std::string("^H\x01\x01\x04") + "abcd";
    const std::string text = "aaaaaaaa" + icon + "bbb\n";
    Con_PrintText(0, CON_CHANNEL_DONT_FILTER, text.c_str(), 0, 80, 0);
    for (const std::string &line : Lines(&con.consoleWindow)) {
        const size_t at = line.find("^H");
        if (at != std::string::npos) {
            EXPECT_EQ(icon, line.substr(at, icon.size()));
        }
    }
    // The name length runs past the end of the text: the '^' is an ordinary byte.
    Cmd_ExecuteLineNoItem(0, 0, "clear");
    const std::string cut = std::string("x^H\x01\x01\x40") + "ab";
    Con_PrintText(0, CON_CHANNEL_DONT_FILTER, cut.c_str(), 0, 0, 0);
    Con_FlushPendingLine(0);
    const std::vector<std::string> lines = Lines(&con.consoleWindow);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(cut, lines[0]);

    // The escape would run past the end of the 512-byte line: its bytes are ordinary ones too.
    Cmd_ExecuteLineNoItem(0, 0, "clear");
    const std::string pending(505, 'a');
    Con_PrintText(0, CON_CHANNEL_DONT_FILTER, pending.c_str(), 0, 100000, 0);
    Con_PrintText(0, CON_CHANNEL_DONT_FILTER, (icon + "\n").c_str(), 0, 100000, 0);
    const std::vector<std::string> split = Lines(&con.consoleWindow);
    ASSERT_EQ(2u, split.size());
    EXPECT_EQ(pending + icon.substr(0, 6), split[0]);
    EXPECT_EQ(icon.substr(6), split[1]);
}

TEST_F(ConsoleTest, TextWithoutNewlineStaysPendingUntilAnotherChannelOrTheDraw)
{
    Con_PrintText(0, CON_CHANNEL_DONT_FILTER, "abc", 0, 0, 0);
    EXPECT_EQ(0, con.consoleWindow.activeLineCount);
    Con_PrintText(0, CON_CHANNEL_DONT_FILTER, "def\n", 0, 0, 0);
    ASSERT_EQ(1, con.consoleWindow.activeLineCount);
    EXPECT_EQ("abcdef", Lines(&con.consoleWindow)[0]);

    Con_PrintText(0, CON_CHANNEL_DONT_FILTER, "first", 0, 0, 0);
    Con_PrintText(0, CON_CHANNEL_CLIENT, "second", 0, 0, 0);
    ASSERT_EQ(2, con.consoleWindow.activeLineCount);
    EXPECT_EQ("first", Lines(&con.consoleWindow)[1]);
    Con_FlushPendingLine(0);
    ASSERT_EQ(3, con.consoleWindow.activeLineCount);
    EXPECT_EQ("second", Lines(&con.consoleWindow)[2]);

    int before[CON_DEST_GAME_LAST + 1];
    for (int dest = 0; dest <= CON_DEST_GAME_LAST; ++dest)
        before[dest] = Con_GetWindow(dest, 0)->activeLineCount;
    Con_PrintText(0, CON_CHANNEL_LOGFILEONLY, "never\n", 0, 0, 0);
    Con_FlushPendingLine(0);
    for (int dest = 0; dest <= CON_DEST_GAME_LAST; ++dest)
        EXPECT_EQ(before[dest], Con_GetWindow(dest, 0)->activeLineCount) << dest;

    // Text on a channel no one opened is not even kept pending.
    const EngineAssertCapture asserts;
    Con_PrintText(0, CON_MAX_CHANNELS - 1, "stray", 0, 0, 0);
    EXPECT_EQ(0u, con.lineOffset);
    Con_FlushPendingLine(0);
    EXPECT_EQ(0, asserts.Count()) << asserts.Text();
}

TEST_F(ConsoleTest, GameWindowWithFourLinesFadesItsOldestMessageOnTheFifth)
{
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_TRUE(cl);
    cl->serverTime = 1000;
    MessageWindow *wnd = Con_GetWindow(CON_DEST_GAME_FIRST, 0);
    ASSERT_EQ(7, wnd->lineCount);
    for (int i = 0; i < 4; ++i)
        Con_PrintText(0, CON_CHANNEL_OBITUARY, "killed\n", 0, 0, 0);
    const Message &oldest = wnd->messages[wnd->lines[wnd->firstLineIndex].messageIndex];
    EXPECT_EQ(6000, oldest.endTime);
    Con_PrintText(0, CON_CHANNEL_OBITUARY, "killed\n", 0, 0, 0);
    EXPECT_EQ(5, wnd->activeLineCount);
    EXPECT_EQ(1000 + wnd->fadeOut, oldest.endTime);
    cl->serverTime = 0;
}

TEST_F(ConsoleTest, RconWithoutSlashInGameGoesToHistoryOnly)
{
    m_harness.ActivateLocalClient(0, CA_ACTIVE);
    TypeAndEnter("rcon status");
    EXPECT_EQ("", Pending());
    ASSERT_EQ(1, Con_GetHistoryCount());
    EXPECT_STREQ("rcon status", Con_GetHistoryLine(0)->buffer);
    TypeAndEnter("/rcon status");
    EXPECT_EQ("rcon status\n", Pending());
    Cbuf_Init();
    TypeAndEnter("hello");
    EXPECT_EQ("cmd say hello\n", Pending());
    EXPECT_STREQ("", g_consoleField.buffer);
}

// Out of a game an executed line refreshes the screen at once; in a game the next frame does.
TEST_F(ConsoleTest, AnExecutedLineRefreshesTheScreenOnlyOutOfAGame)
{
    const ClientScreenRefresh saved = cl_screenRefresh;
    for (const bool inGame : {false, true}) {
        m_harness.ActivateLocalClient(0, inGame ? CA_ACTIVE : CA_DISCONNECTED);
        cl_screenRefresh = ClientScreenRefresh{};
        CL_EnableScreenRefresh();
        // Past the throttle of refreshes before a game.
        cl_screenRefresh.lastThrottleTime = Sys_Milliseconds() - 100;
        TypeAndEnter("echo a");
        EXPECT_EQ(cl_screenRefresh.frameCount, inGame ? 0 : 1) << "in game " << inGame;
    }
    cl_screenRefresh = saved;
}

// The line cleared after a command takes the width the renderer gave the client, not the
// start-up default.
TEST_F(ConsoleTest, TheClearedLineKeepsTheClientsFieldWidth)
{
    EXPECT_EQ(620, g_consoleField.widthInPixels);
    cls.consoleFieldWidth = 1280 - 32;
    g_consoleField.widthInPixels = 333;
    TypeAndEnter("echo a");
    EXPECT_EQ(1280 - 32, g_consoleField.widthInPixels);
    EXPECT_FLOAT_EQ(16.0f, g_consoleField.charHeight);
    EXPECT_EQ(1, g_consoleField.fixedSize);
}

TEST_F(ConsoleTest, TheThirtyThirdHistoryLineReplacesTheOldest)
{
    for (int i = 0; i < 33; ++i)
        TypeAndEnter(("echo " + std::to_string(i)).c_str());
    EXPECT_EQ(33, Con_GetHistoryCount());
    EXPECT_STREQ("echo 32", Con_GetHistoryLine(0)->buffer);
    EXPECT_STREQ("echo 1", Con_GetHistoryLine(1)->buffer);
    // History back stops after 32 steps.
    for (int i = 0; i < 40; ++i)
        Con_KeyEvent(0, KEYNUM_UPARROW);
    EXPECT_STREQ("echo 1", g_consoleField.buffer);
}

TEST_F(ConsoleTest, TwoTabsInARowCycleThePickedMatch)
{
    for (const char *name : {"vrnzzq_alpha", "vrnzzq_beta", "vrnzzq_gamma"})
        Dvar_RegisterInt(name, 0, 0, 1, 0, "");
    CL_GetLocalClientState(0)->keyCatchers = CATCH_CONSOLE;
    for (const char *c = "vrnzzq"; *c; ++c)
        Con_CharEvent(*c, 0);
    Con_KeyEvent(0, KEYNUM_TAB);
    EXPECT_STREQ("\\vrnzzq_", g_consoleField.buffer) << "the common start of the matches";
    EXPECT_EQ(-1, Con_GetAutoCompleteChoice());
    Con_DrawInput(0);
    ASSERT_EQ(3, Con_GetMatchCount());
    Con_KeyEvent(0, KEYNUM_TAB);
    EXPECT_EQ(0, Con_GetAutoCompleteChoice());
    Con_KeyEvent(0, KEYNUM_TAB);
    EXPECT_EQ(1, Con_GetAutoCompleteChoice());
    Con_DrawInput(0);
    const std::string picked = Con_GetAutoCompleteText();
    EXPECT_EQ(0u, picked.find("vrnzzq_")) << picked;
    Con_KeyEvent(0, KEYNUM_ENTER);
    EXPECT_EQ(picked + " ", g_consoleField.buffer) << "ENTER only takes the pick";
    EXPECT_EQ("", Pending());
    CL_GetLocalClientState(0)->keyCatchers = 0;
}

// A name typed in full with white space after it is no longer a choice to pick from, and TAB on it
// completes it as it is; white space in front of the name does not count.
TEST_F(ConsoleTest, WhiteSpaceAfterAFullNameEndsThePickingButNotWhiteSpaceBeforeIt)
{
    static char names[26][16];
    std::snprintf(names[0], sizeof(names[0]), "vrnexa");
    for (int i = 1; i < 26; ++i)
        std::snprintf(names[i], sizeof(names[i]), "vrnexa_%d", i);
    for (int i = 0; i < 3; ++i)
        Dvar_RegisterInt(names[i], 0, 0, 1, 0, "");
    KeyRecord &ctrl = Key_GetKeyboardState(0)->keys[KEYNUM_CTRL];
    const auto pick = [&](const char *typed) {
        Field_Clear(&g_consoleField);
        Con_CancelAutoComplete();
        OpenAndType(typed);
        Con_DrawInput(0);
        ctrl.down = 1;
        Con_KeyEvent(0, KEYNUM_DOWNARROW);
        ctrl.down = 0;
        return Con_GetAutoCompleteChoice();
    };
    EXPECT_EQ(0, pick("vrnexa")) << "three names start with it";
    EXPECT_EQ(-1, pick("vrnexa ")) << "the name is complete";
    EXPECT_EQ(0, pick(" vrnexa")) << "nothing follows the name";

    // With more than 24 matches a partial completion lists them; a full name and a space is final.
    for (int i = 3; i < 26; ++i)
        Dvar_RegisterInt(names[i], 0, 0, 1, 0, "");
    Field_Clear(&g_consoleField);
    Con_CancelAutoComplete();
    OpenAndType("vrnexa ");
    EnginePrintCapture prints;
    Con_KeyEvent(0, KEYNUM_TAB);
    EXPECT_FALSE(prints.Saw("    vrnexa_1")) << prints.Text();
    EXPECT_EQ(0u, std::string(g_consoleField.buffer).find("\\vrnexa ")) << g_consoleField.buffer;
    CL_GetLocalClientState(0)->keyCatchers = 0;
}

// Where matching allows gaps, a partial completion still lists only the names that start with the
// completed text.
TEST_F(ConsoleTest, WithGapsAllowedTheTabListShowsOnlyNamesStartingWithTheCompletion)
{
    ASSERT_TRUE(con_matchPrefixOnly);
    static char names[25][16];
    for (int i = 0; i < 25; ++i) {
        std::snprintf(names[i], sizeof(names[i]), "vrngap_%d", i);
        Dvar_RegisterInt(names[i], 0, 0, 1, 0, "");
    }
    Dvar_RegisterInt("v_r_n_g_a_p_x", 0, 0, 1, 0, "");
    Dvar_SetBool(con_matchPrefixOnly, false);
    OpenAndType("vrngap");
    EnginePrintCapture prints;
    Con_KeyEvent(0, KEYNUM_TAB);
    Dvar_SetBool(con_matchPrefixOnly, true);
    EXPECT_STREQ("\\vrngap_", g_consoleField.buffer);
    EXPECT_TRUE(prints.Saw("    vrngap_24\n")) << prints.Text();
    EXPECT_FALSE(prints.Saw("v_r_n_g_a_p_x")) << "a gapped match does not start with the text";
    CL_GetLocalClientState(0)->keyCatchers = 0;
}

// The texts the renderer was given while draw ran.
struct DrawnTexts {
    template <class Draw> explicit DrawnTexts(Draw &&draw)
    {
        UiDrawRecorder recorder;
        draw();
        for (const RecordedDraw &call : recorder.Draws())
            if (call.kind == CL_DRAW_TEXT || call.kind == CL_DRAW_TEXT_WITH_CURSOR)
                texts.push_back(call.text);
    }
    std::vector<std::string> texts;
    bool Saw(const std::string &text) const
    {
        for (const std::string &t : texts) {
            if (t.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
};

TEST_F(ConsoleTest, ThirtyMatchesShowTheTooManyNotice)
{
    // Dvars keep their names: the texts live as long as the process.
    static char names[30][16];
    for (int i = 0; i < 30; ++i) {
        std::snprintf(names[i], sizeof(names[i]), "vrnmany_%d", i);
        Dvar_RegisterInt(names[i], 0, 0, 1, 0, "");
    }
    CL_GetLocalClientState(0)->keyCatchers = CATCH_CONSOLE;
    for (const char *c = "vrnmany"; *c; ++c)
        Con_CharEvent(*c, 0);
    const DrawnTexts drawn([] { Con_DrawConsole(0); });
    EXPECT_TRUE(drawn.Saw("30 matches (too many to show here, press shift+tilde to open full console)"));
    EXPECT_FALSE(Con_CycleAutoComplete(1)) << "too many to pick from";
    CL_GetLocalClientState(0)->keyCatchers = 0;
}

// The console's boxes take their colour dvars' defaults.
TEST_F(ConsoleTest, TheConsoleBoxesTakeTheirDefaultColours)
{
    Dvar_RegisterInt("vrnboxa", 0, 0, 1, 0, "");
    Dvar_RegisterInt("vrnboxb", 0, 0, 1, 0, "");
    OpenAndType("vrnbox");
    con.outputVisible = true;
    std::vector<RecordedDraw> boxes;
    {
        UiDrawRecorder recorder;
        Con_DrawSolidConsole(0);
        for (const RecordedDraw &call : recorder.Draws())
            if (call.kind == CL_DRAW_STRETCH_PIC)
                boxes.push_back(call);
    }
    // Each box is its fill and four edges: the output window, its scroll bar's track and slider,
    // then the input box and the hints under it.
    ASSERT_EQ(boxes.size(), 25u);
    const struct {
        size_t box;
        float rgba[4];
    } fills[] = {
        {0, {0.35f, 0.35f, 0.3f, 0.75f}}, {5, {1.0f, 1.0f, 0.95f, 0.6f}}, {10, {0.15f, 0.15f, 0.1f, 0.6f}},
        {15, {0.25f, 0.25f, 0.2f, 1.0f}}, {20, {0.4f, 0.4f, 0.35f, 1.0f}},
    };
    for (const auto &fill : fills) {
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(boxes[fill.box].colour[i], DrawnColour(fill.rgba[i])) << fill.box << " " << i;
    }
    con.outputVisible = false;
    CL_GetLocalClientState(0)->keyCatchers = 0;
}

// The value list keeps its names without extensions: fifteen names of 70 bytes (".ext" at the
// end) fit the 1,024-byte store as the 66 bytes each keeps; one more name is too many.
TEST_F(ConsoleTest, TheValueListCountsTheBytesItKeeps)
{
    static char values[17][72];
    static const char *kValues[18] = {};
    for (int i = 0; i < 17; ++i) {
        std::snprintf(values[i], sizeof(values[i]), "v%02d%s.ext", i, std::string(63, 'x').c_str());
        kValues[i] = values[i];
    }
    ASSERT_EQ(std::strlen(values[0]), 70u);
    kValues[15] = nullptr;
    Dvar_RegisterEnum("vrnlonglist", kValues, 0, 0, "");
    OpenAndType("vrnlonglist v");
    // A list line is the name alone; the details and the domain hold the names too, in longer texts.
    const std::string listed = std::string(values[5], 66);
    const auto listShows = [&] {
        const DrawnTexts drawn([] { Con_DrawInput(0); });
        return std::find(drawn.texts.begin(), drawn.texts.end(), listed) != drawn.texts.end();
    };
    EXPECT_TRUE(listShows());
    kValues[15] = values[15];
    kValues[16] = values[16];
    Dvar_RegisterEnum("vrnlonglist2", kValues, 0, 0, "");
    Field_Clear(&g_consoleField);
    OpenAndType("vrnlonglist2 v");
    EXPECT_FALSE(listShows()) << "a 17th value hides the list";
    CL_GetLocalClientState(0)->keyCatchers = 0;
}

TEST_F(ConsoleTest, TabCompletesAnEnumerationValueAfterTheDvarName)
{
    static const char *kValues[] = {"fastest", "fancy", "slow", nullptr};
    Dvar_RegisterEnum("vrnenumtab", kValues, 0, 0, "");
    for (const char *c = "vrnenumta fa"; *c; ++c)
        Con_CharEvent(*c, 0);
    Con_KeyEvent(0, KEYNUM_TAB);
    EXPECT_STREQ("\\vrnenumtab fa", g_consoleField.buffer) << "both values start with 'fa'";
    Field_Clear(&g_consoleField);
    // Each typed character comes with its key press, which ends a run of Tabs.
    for (const char *c = "vrnenumtab sl"; *c; ++c) {
        Con_KeyEvent(0, *c);
        Con_CharEvent(*c, 0);
    }
    Con_KeyEvent(0, KEYNUM_TAB);
    EXPECT_STREQ("\\vrnenumtab slow", g_consoleField.buffer);
}

TEST_F(ConsoleTest, AFullDvarNameAndASpaceShowItsDetails)
{
    Dvar_RegisterInt("vrndetail", 3, 0, 7, 0, "A detailed dvar");
    Dvar_RegisterInt("vrndetail_longer", 0, 0, 1, 0, "");
    OpenAndType("vrndetail ");
    const DrawnTexts details([] { Con_DrawInput(0); });
    EXPECT_TRUE(details.Saw("A detailed dvar"));
    EXPECT_TRUE(details.Saw("  default"));
    EXPECT_FALSE(details.Saw("vrndetail_longer")) << "only the name typed in full";

    // An enumeration dvar and the start of a value list the matching values.
    static const char *kValues[] = {"fastest", "fancy", "slow", nullptr};
    Dvar_RegisterEnum("vrnenumlist", kValues, 0, 0, "");
    Field_Clear(&g_consoleField);
    for (const char *c = "vrnenumlist fa"; *c; ++c)
        Con_CharEvent(*c, 0);
    const DrawnTexts drawn([] { Con_DrawInput(0); });
    const auto at = [&](const char *text) {
        return std::find(drawn.texts.begin(), drawn.texts.end(), text) - drawn.texts.begin();
    };
    const long fancy = at("fancy");
    ASSERT_LT(fancy + 1, static_cast<long>(drawn.texts.size()));
    EXPECT_EQ("fastest", drawn.texts[fancy + 1]) << "sorted, one per line";
    EXPECT_EQ(static_cast<long>(drawn.texts.size()), at("slow"));
    CL_GetLocalClientState(0)->keyCatchers = 0;
}

} // namespace
