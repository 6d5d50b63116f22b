// The load screen's dvars from the remembered map and game type, and the connection status.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "cgame_mp/cg_loadingtext.h"
#include "client/client.h"
#include "demo/demo.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/dvar.h"
#include "support/client_harness.h"
#include "support/console_test_support.h"
#include "support/engine_test_env.h"
#include "support/ui_draw_recorder.h"
#include "ui/ui_fonts.h"
#include "ui/ui_loadscreen.h"
#include "ui/ui_text.h"

namespace {

// The dvars that the fixture gives a known value before each test and empties after it.
const char *const kDvars[] = {"ls_gametype", "ls_mapname", "ls_maplocation", "ls_status"};

class LoadScreenTest : public EngineTest {
protected:
    // Registers a dvar only if it does not exist yet, then sets each one to "before". That marker
    // lets a test tell a dvar the load screen cleared (empty) from one it left alone (still
    // "before").
    void SetUp() override
    {
        EngineTest::SetUp();
        for (const char *name : kDvars) {
            if (!Dvar_FindVar(name))
                Dvar_RegisterString(name, "", 0, "");
            Dvar_SetFromStringByName(name, "before");
        }
    }
    // The remembered map and the dvars outlive a test, so both are emptied before the engine
    // environment is taken down.
    void TearDown() override
    {
        UI_SetMapInfo("", "");
        for (const char *name : kDvars)
            Dvar_SetFromStringByName(name, "");
        EngineTest::TearDown();
    }
    // Looks the dvar up by name at each call, so it reads the current value. The name must be
    // registered, which SetUp ensures for those in kDvars.
    static std::string Value(const char *name) { return Dvar_GetString(Dvar_FindVar(name)); }
};

} // namespace

TEST_F(LoadScreenTest, WithoutARememberedMapOnlyTheNamesAreClearedAndTheScreenDrawn)
{
    // A game type alone is not enough: with an empty map name no map counts as loaded, and "tdm"
    // must not reach ls_gametype. The location and status keep their marker, which shows that the
    // update did not write them.
    UI_SetMapInfo("", "tdm");
    EXPECT_FALSE(UI_IsMapLoaded());
    UI_UpdateLoadScreen(0);
    EXPECT_EQ(Value("ls_gametype"), "");
    EXPECT_EQ(Value("ls_mapname"), "");
    EXPECT_EQ(Value("ls_maplocation"), "before");
    EXPECT_EQ(Value("ls_status"), "before");
}

TEST_F(LoadScreenTest, ARememberedMapNamesTheLoadScreen)
{
    // The name is longer than the 64-byte limit, so 63 characters and the terminator remain. The
    // load screen must then show this cut name, not the one passed in.
    UI_SetMapInfo("mp_unlisted_map_with_a_name_longer_than_sixty_four_characters_is_cut_here", "koth");
    EXPECT_EQ(std::string(UI_GetRememberedMapName()).size(), 63u);
    EXPECT_TRUE(UI_IsMapLoaded());
    UI_UpdateLoadScreen(0);
    EXPECT_EQ(Value("ls_mapname"), UI_GetRememberedMapName()) << "an unlisted map keeps its name";
    EXPECT_EQ(Value("ls_gametype"), "koth");
}

// While a film plays, the load screen gives its length in whole seconds to the int dvar.
TEST_F(LoadScreenTest, AFilmsDurationIsItsSecondsAsANumber)
{
    // The dvar may already be registered. If it is not, it is made here as an int from 0 to
    // INT_MAX, because the test is about the number reaching an int dvar.
    const dvar_t *duration = Dvar_FindVar("ls_demoduration");
    if (!duration)
        duration = Dvar_RegisterInt("ls_demoduration", 0, 0, INT_MAX, 0, "");
    for (const char *name : {"ls_demotitle", "ls_demoauthor"}) {
        if (!Dvar_FindVar(name))
            Dvar_RegisterString(name, "", 0, "");
    }
    UI_SetMapInfo("mp_room", "dm");
    // The film runs from 4000 to 16500, which is 12500 ms or 12.5 seconds. The expected 12 shows
    // that the fraction is dropped and not rounded up.
    demo.footer.startTime = 4000;
    demo.footer.endTime = 16500;
    Demo_SetState(DEMO_STATE_PLAYING);
    UI_UpdateLoadScreen(0);
    // The film state and footer are global, so they are put back as soon as the update has run.
    // The check then reads the dvar, which keeps its value.
    Demo_SetState(DEMO_STATE_IDLE);
    demo.footer.startTime = demo.footer.endTime = 0;
    EXPECT_EQ(12, Dvar_GetInt(duration));
}

TEST_F(LoadScreenTest, ConnectionStatesNameTheirStatus)
{
    struct Case {
        int state;
        bool texturesLoaded;
        const char *reference;
    };
    // CA_PRIMED appears twice because the state alone does not decide its text: with the textures
    // in, the client waits for the host, without them it waits for the textures. The first three
    // rows pass false for the textures.
    const Case cases[] = {
        {CA_CONNECTED, false, "EXE_AWAITINGGAMESTATE"}, {CA_SENDINGSTATS, false, "EXE_UPLOADINGSTATS"},
        {CA_LOADING, false, "EXE_AWAITINGHOST"},        {CA_PRIMED, true, "EXE_AWAITINGHOST"},
        {CA_PRIMED, false, "EXE_AWAITINGTEXTURES"},
    };
    for (const Case &c : cases) {
        // The expected text goes through the same translation as the status, so the test does not
        // depend on the wording of the loaded language.
        const std::string expected = UI_TranslateString(c.reference);
        EXPECT_EQ(UI_GetConnectionStatusText(c.state, 0, c.texturesLoaded), expected) << c.state;
    }
    // A state with nothing to report gives an empty string, not a null pointer, so the caller can
    // use the result directly.
    EXPECT_STREQ(UI_GetConnectionStatusText(CA_ACTIVE, 0, false), "");
    EXPECT_STREQ(UI_GetConnectionStatusText(CA_DISCONNECTED, 0, false), "");
}

// The load screen reads the status from the client's connection record: the attempts so far while
// connecting, and whether the textures are in once primed.
TEST_F(LoadScreenTest, TheStatusComesFromTheClientsConnectionRecord)
{
    ClientHarness client;
    client.AllocateLocalClients();
    client.ActivateLocalClient(0, CA_PRIMED);
    UI_SetMapInfo("mp_room", "dm");
    // The override is global and stays on for each update in the loop; it is switched off again at
    // the end of the test.
    UI_SetLoadingProgressOverride(true);
    struct Case {
        connstate_t state;
        int attempts;
        uint8_t texturesLoaded;
        const char *expected;
    };
    const Case cases[] = {
        {CA_PRIMED, 0, 1, "EXE_AWAITINGHOST"},
        {CA_PRIMED, 0, 0, "EXE_AWAITINGTEXTURES"},
        {CA_CONNECTING, 3, 0, "EXE_AWAITINGCONNECTION"},
    };
    for (const Case &c : cases) {
        // State, attempts and texture flag are all set before the update, since the status is
        // worked out from the record at that moment. The rows share one client, so each row
        // overwrites all three.
        CL_SetLocalClientConnectionState(0, c.state);
        clientConnections[0].connectPacketCount = c.attempts;
        clientConnections[0].areTexturesLoaded = c.texturesLoaded;
        UI_UpdateLoadScreen(0);
        // Each row is formatted with its own attempts. The number matters for the connecting row,
        // whose text must tell of 3 attempts.
        EXPECT_EQ(Value("ls_status"), UI_FormatWithIntArg(UI_TranslateString(c.expected), c.attempts)) << c.expected;
    }
    UI_SetLoadingProgressOverride(false);
}

// With "profile_show_loading" on, the load screen shows the map-load profiler's figures: the
// scopes as tree lines and the totals.
TEST_F(LoadScreenTest, TheProfilerFiguresShowWhileTheirDvarIsOn)
{
    Com_ProfileMapLoad_Init();
    {
        // Holds back what the profiler prints during the run; the block ends the capture before
        // the drawing is tested.
        EnginePrintCapture quiet;
        // A scope must lie inside a started run, and the run must be ended before its figures are
        // shown: start, open the scope, close it, end.
        Com_ProfileMapLoad_Start();
        Com_ProfileMapLoad_BeginScope("Load the test world");
        Com_ProfileMapLoad_EndScope();
        Com_ProfileMapLoad_End();
    }
    FixedFont font;
    // The font is a local object, so the global font pointers are saved and later restored;
    // otherwise they would point at a dead object after the test.
    const UiFonts savedFonts = g_uiFonts;
    g_uiFonts.normal = g_uiFonts.small = g_uiFonts.big = &font.font;
    UiDrawRecorder draws;
    // The profiler already has figures at this point, so a count of 0 proves that the dvar holds
    // them back, not a lack of data.
    UI_UpdateLoadScreen(0);
    EXPECT_EQ(0, draws.CountText("Total Load Time:"));
    Dvar_SetFromStringByName("profile_show_loading", "1");
    // Drops what the first update drew, so that the counts of 1 below belong to the second update.
    draws.Clear();
    UI_UpdateLoadScreen(0);
    // The dvar and the fonts are put back before the checks, because a failing ASSERT would leave
    // the test at once and skip any clean-up after it.
    Dvar_SetFromStringByName("profile_show_loading", "0");
    g_uiFonts = savedFonts;
    EXPECT_EQ(1, draws.CountText("Load the test world - "));
    EXPECT_EQ(1, draws.CountText("Total Load Time: "));
    EXPECT_EQ(1, draws.CountText("File Read Time: "));
    ASSERT_FALSE(draws.Fills().empty());
}
