// The UI refresh: the toast popup's timing and the developer overlays.
#include <gtest/gtest.h>

#include <string>

#include "client/cl_server_load.h"
#include "client/client.h"
#include "ddl/livestats_history.h"
#include "ddl/livestats_storage.h"
#include "qcommon/cmd.h"
#include "support/ddl_builder.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_text.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "live/live_session.h"
#include "support/engine_env.h"
#include "support/menu_fixtures.h"
#include "support/ui_draw_recorder.h"
#include "ui/ui_active.h"
#include "ui/ui_menus.h"
#include "ui/ui_refresh.h"
#include "cgame/cg_main.h"

namespace {

class UiRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env.SetUp();
        Dvar_RegisterBool("ui_drawOldUI", true, 0, "Draw the old UI");
        Dvar_RegisterFloat("ui_animSpeedScale", 1.0f, 0.001f, 1000.0f, 0, "Scales the UI animation speed.");
        Dvar_RegisterBool("ui_showSessionMode", false, 0, "");
        Dvar_RegisterVec2("ui_sessionModeLocation", 550.0f, 100.0f, -10000.0f, 10000.0f, 0, "");
        Dvar_SetFromStringByName("ui_drawOldUI", "1");
        Dvar_SetFromStringByName("ui_animSpeedScale", "1");
    }
    void TearDown() override
    {
        Dvar_SetFromStringByName("ui_buildSize", "0");
        Dvar_SetFromStringByName("ui_showSessionMode", "0");
        CL_GetLocalClientState(0)->keyCatchers = 0;
        m_env.TearDown();
    }
    void Load(const std::string &text)
    {
        MenuList *list = m_env.Parse(text);
        ASSERT_TRUE(list);
        Menus_AddList(0, &uiInfoArray, list, 0);
    }
    // One frame after the given time; whether the 100-wide toast fill was drawn.
    bool Frame(int advance)
    {
        m_clock.Advance(advance);
        m_draws.Clear();
        UI_Refresh(0);
        for (const RecordedDraw &draw : m_draws.Draws()) {
            if (draw.material == UiDrawRecorder::White() && draw.w == 100.0f)
                return true;
        }
        return false;
    }

    EngineTestClock m_clock{10000};
    UiDrawRecorder m_draws;
    MenuTestEnv m_env;
};

constexpr const char *kToast = "menuDef { name menu_toast_popup visible 1 rect 0 0 100 50 style 1 backcolor 1 1 1 1 %s }";

std::string Toast(const char *transitions)
{
    char text[256];
    std::snprintf(text, sizeof(text), kToast, transitions);
    return text;
}

} // namespace

// Each UI frame times itself on the system clock, whatever clock the client game's menus set the
// context to in between; four frames of 16 ms give 62 frames a second.
TEST_F(UiRefresh, EachFrameTimesTheUiAndGivesItsFrameRate)
{
    uiInfoArray.frameCount = 0;
    for (int frame = 0; frame < 6; ++frame) {
        Frame(16);
        CG_SetDisplayContextTime(0, 123456 + frame); // the game's clock, for its own menus
    }
    EXPECT_EQ(16, uiInfoArray.frameTime);
    EXPECT_EQ(62.0f, uiInfoArray.fps);
}

TEST_F(UiRefresh, AToastOfNoDisplayTimePaintsOnlyDuringItsTransitions)
{
    Load(Toast("openFadingTime 50 closeFadingTime 50"));
    UI_ShowToast(0, "text", "icon", "title", 0);
    int painted = 0;
    int frames = 0;
    while (uiInfoArray.toast.active && frames < 100) {
        painted += Frame(10) ? 1 : 0;
        ++frames;
    }
    EXPECT_FALSE(uiInfoArray.toast.active);
    EXPECT_EQ(-1, uiInfoArray.toast.startTime);
    EXPECT_GE(frames, 10) << "the show and the hide fade of 50 ms each run to their end";
    EXPECT_LE(frames, 12);
    EXPECT_GE(painted, frames - 1) << "every frame paints; the hide's last one at alpha 0 draws nothing";
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Frame(10)) << "over";
}

TEST_F(UiRefresh, AToastShowsForItsTimeAndEndsWithoutTransitions)
{
    Load(Toast(""));
    UI_ShowToast(0, "text", "icon", "title", 100);
    for (int t = 0; t < 100; t += 20)
        EXPECT_TRUE(Frame(t ? 20 : 0)) << t;
    // Past its time a toast menu without a hide transition paints once more and ends.
    EXPECT_TRUE(Frame(20));
    EXPECT_FALSE(uiInfoArray.toast.active);
    EXPECT_FALSE(Frame(20));
}

TEST_F(UiRefresh, TheVersionLineFollowsTheBuildSize)
{
    Load("menuDef { name main fullscreen 1 rect 0 0 640 480 }");
    CL_GetLocalClientState(0)->connectionState = CA_DISCONNECTED;
    Dvar_SetFromStringByName("ui_buildSize", "0");
    Frame(10);
    for (const RecordedDraw &draw : m_draws.Draws())
        EXPECT_EQ(std::string::npos, draw.text.find("[Net: 30")) << draw.text;
    Dvar_SetFromStringByName("ui_buildSize", "1");
    Frame(10);
    bool drawn = false;
    for (const RecordedDraw &draw : m_draws.Draws())
        drawn = drawn || draw.text.find(".32 [Net: 30 CL:") != std::string::npos;
    EXPECT_TRUE(drawn);
}

TEST_F(UiRefresh, TheSessionOverlayListsControllersNotInUse)
{
    Load("menuDef { name main rect 0 0 10 10 }");
    Dvar_SetFromStringByName("ui_buildSize", "1");
    Dvar_SetFromStringByName("ui_showSessionMode", "1");
    const bool wasUsed = Com_LocalClient_IsBeingUsed(0);
    Com_LocalClient_SetBeingUsed(0, false);
    Frame(10);
    Com_LocalClient_SetBeingUsed(0, wasUsed);
    EXPECT_EQ(1, m_draws.CountText("0: -           "));
    EXPECT_EQ(1, m_draws.CountText("SessionModes:"));
    EXPECT_EQ(1, m_draws.CountText("g_lobbyData: -       "));
    EXPECT_EQ(1, m_draws.CountText("g_serversession: 0"));
    EXPECT_EQ(1, m_draws.CountText("g_partyPresenceSession: 0"));

    g_serverSession.dyn.sessionHandle = true;
    Frame(10);
    g_serverSession.dyn.sessionHandle = false;
    EXPECT_EQ(1, m_draws.CountText("g_serversession: 1"));
    EXPECT_EQ(1, m_draws.CountText("g_partySession: 0"));
}

// Outside the front end the UI catcher goes once no menu has focus, unless the client game's
// scoreboard pop-up holds it.
TEST_F(UiRefresh, TheUiCatcherStaysWhileTheScoreboardPopupIsUp)
{
    Load("menuDef { name main rect 0 0 10 10 }");
    LocalClientState *client = CL_GetLocalClientState(0);
    const int state = client->connectionState;
    client->connectionState = CA_ACTIVE;
    for (const int menu : {UIMENU_SCOREBOARD, UIMENU_NONE}) {
        SCOPED_TRACE(menu);
        uiInfoArray.activeMenu = menu;
        client->keyCatchers = UI_KEYCATCH_UI;
        Frame(10);
        EXPECT_EQ(menu == UIMENU_SCOREBOARD, (client->keyCatchers & UI_KEYCATCH_UI) != 0);
    }
    client->connectionState = state;
}

TEST_F(UiRefresh, TheGameModeHistoryShowsTheCountsTheMenusRecorded)
{
    Load("menuDef { name main rect 0 0 10 10 }");
    Dvar_SetFromStringByName("ui_buildSize", "1");
    Dvar_RegisterBool("ui_showGameModeHistory", false, 0, "");
    Dvar_SetFromStringByName("ui_showGameModeHistory", "1");
    Frame(10);
    EXPECT_EQ(1, m_draws.CountText("NO STATS"));

    const ddlDef_t *ddl = StatsDdlTest_Install();
    std::vector<uint8_t> stats(static_cast<size_t>(DDL_GetBufferSize(ddl)), 0);
    DDL_InitBuffer(stats.data(), static_cast<int>(stats.size()), ddl);
    ASSERT_TRUE(LiveStorage_SetStats(0, stats.data(), static_cast<int>(stats.size())));
    UI_AddCommands();
    for (const char *line : {"gamehistory_addmatchhistory quit HOSTED", "gamehistory_addmatchhistory dashboard",
                             "gamehistory_addmatchhistory", "gamehistory_clear"})
        Cmd_ExecuteLineNoItem(0, 0, line);
    UI_RemoveCommands();
    Frame(10);
    Dvar_SetFromStringByName("ui_showGameModeHistory", "0");
    LiveStorage_ClearStats(0);
    LiveStats_ClearMatchHistory();

    EXPECT_EQ(0, m_draws.CountText("NO STATS"));
    int panels = 0;
    for (const RecordedDraw &draw : m_draws.Draws()) {
        if (draw.material == UiDrawRecorder::White() && draw.x == 120.0f && draw.y == 0.0f && draw.w == 100.0f &&
            draw.h == 400.0f && draw.colour[0] == 0.0f && draw.colour[1] == 0.0f && draw.colour[2] == 0.0f &&
            draw.colour[3] == 1.0f)
            ++panels;
    }
    EXPECT_EQ(1, panels) << "the black panel behind the counts";
    EXPECT_EQ(1, m_draws.CountText("leaguematch:"));
    // Public match: hosted started 1 and quit 1; played started 2, quit 1 and completed 1. The
    // dashboard counts only as a start; the other categories and counts are 0.
    EXPECT_EQ(1, m_draws.CountText("started: 1"));
    EXPECT_EQ(1, m_draws.CountText("started: 2"));
    EXPECT_EQ(2, m_draws.CountText("quit: 1"));
    EXPECT_EQ(1, m_draws.CountText("completed: 1"));
    EXPECT_EQ(6, m_draws.CountText("dashboard: 0"));
}

// While the server loads a new map the refresh closes the open menus once for the wait and draws
// the waiting line, until the load shows progress.
TEST_F(UiRefresh, WaitingForTheServersMapClosesTheMenusOnceAndShowsTheWaitingLine)
{
    Load("menuDef { name waiting_menu visible 1 rect 0 0 100 50 }");
    const connstate_t savedState = CL_GetLocalClientConnectionState(0);
    const uint8_t savedWaiting = cl_waitingForMapLoad;
    const uint8_t savedChanging = cl_serverChangingMaps;
    // Loose files: the server's load progress, not yet measured, says whether the load began.
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    const bool savedFastFile = useFastFile && Dvar_GetBool(useFastFile);
    if (useFastFile)
        Dvar_SetFromStringByName("useFastFile", "0");
    const float savedProgress = cl_serverLoadProgress;
    cl_serverLoadProgress = 0.0f;
    CL_SetLocalClientConnectionState(0, CA_CONNECTING);
    cl_waitingForMapLoad = 1;
    cl_serverChangingMaps = 1;
    CL_SetServerLoadMessageShown(0, false);
    Menus_OpenByName(0, &uiInfoArray, "waiting_menu");
    ASSERT_TRUE(Menus_FindByName(&uiInfoArray, "waiting_menu") && uiInfoArray.openMenuCount == 1);
    const std::string line = SEH_TranslateExeString("CGAME_WAITINGFORSERVERLOAD");
    Frame(10);
    EXPECT_EQ(0, uiInfoArray.openMenuCount) << "closed for the wait";
    EXPECT_EQ(1, m_draws.CountText(line));
    EXPECT_TRUE(CL_IsServerLoadMessageShown(0));
    // A menu opened during the wait stays open: the menus close once a wait.
    Menus_OpenByName(0, &uiInfoArray, "waiting_menu");
    Frame(10);
    EXPECT_EQ(1, uiInfoArray.openMenuCount);
    EXPECT_EQ(1, m_draws.CountText(line));
    // Not changing maps: nothing drawn; the wait over: the mark is cleared.
    cl_serverChangingMaps = 0;
    Frame(10);
    EXPECT_EQ(0, m_draws.CountText(line));
    cl_waitingForMapLoad = 0;
    Frame(10);
    EXPECT_FALSE(CL_IsServerLoadMessageShown(0));
    Menus_CloseAll(0, &uiInfoArray);
    cl_waitingForMapLoad = savedWaiting;
    cl_serverChangingMaps = savedChanging;
    cl_serverLoadProgress = savedProgress;
    if (useFastFile)
        Dvar_SetFromStringByName("useFastFile", savedFastFile ? "1" : "0");
    CL_SetLocalClientConnectionState(0, savedState);
}
