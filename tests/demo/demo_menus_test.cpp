// What the theater menus read: film times as "%02i:%02i", the bookmark timeline's colours for the
// viewed player, segment columns, and the players a clip or screenshot tags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_commands.h"
#include "demo/demo_dvars.h"
#include "demo/demo_menus.h"
#include "demo/demo_playback.h"
#include "demo/demo_client.h"
#include "support/demo_visible_players.h"
#include "qcommon/cmd.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "ui/ui_active.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_menus.h"
#include "support/csv_string_table.h"
#include "support/demo_playback_fixture.h"
#include "support/demo_theater_menus.h"

namespace {

// Plays a still film whose footer lists three players, then checks what the theater menus read:
// time texts, timeline bookmarks, segment columns, tagged players, file names, keyboard state and
// whether something covers the HUD. SetUp fills the footer before it starts the film; tests then
// pose their cases by writing to demo.footer, demo.playback and the demo_client dvar directly. The
// client game view, the UI context and the game info are globals that outlive a test, so whoever
// changes them puts them back or clears them.
class DemoMenusTest : public DemoPlaybackFixture {
protected:
    void SetUp() override
    {
        DemoPlaybackFixture::SetUp();
        *Demo_GetClientGameView(0) = {};
        // Footer slots 0, 1 and 2 hold clients 3, 5 and 7. A slot never equals its client number,
        // so a result that mixes up the two fails.
        m_footer.players = {{0, 3, 0x13, 0, 100000}, {1, 5, 0x15, 0, 100000}, {2, 7, 0x17, 0, 100000}};
        m_footer.startTime = 1000;
        m_footer.endTime = 1000 + 125000;
        ASSERT_TRUE(StartStillFilm(8));
    }
    void TearDown() override
    {
        *Demo_GetClientGameView(0) = {};
        DemoPlaybackFixture::TearDown();
    }
    // The film's one bookmark: a type at 5 s between clients 3 and 5.
    static void OneBookmark(int type)
    {
        DemoBookmarkFields f = {};
        f.type = type;
        f.time = 5000;
        f.clientNum1 = 3;
        f.clientNum2 = 5;
        demo.footer.defaultBookmarks[0] = Demo_PackBookmark(f);
        demo.footer.bookmarkCount = 1;
    }
    // shown is the bookmark's index, 0 here, or -1 when the viewer gets none; the tests look at
    // the other fields only in the first case.
    struct TimelineLook {
        int shown;
        int time = 0;
        float color[4] = {};
        float icon[4] = {};
        bool hasIcon = false;
    };
    // iconBefore: what the caller's icon flag held, to see that the call sets it.
    static TimelineLook LookAs(int viewer, bool iconBefore)
    {
        Dvar_SetInt(demo_client, viewer);
        TimelineLook look;
        look.hasIcon = iconBefore;
        int type = -1;
        look.shown = Demo_GetNextTimelineBookmark(0, -1, &type, &look.time, look.color, &look.hasIcon, look.icon);
        return look;
    }
};

TEST_F(DemoMenusTest, FilmLengthsShowMinutesAndSeconds)
{
    EXPECT_STREQ(Demo_GetFilmDurationText(), "02:05");
    char text[DEMO_TIME_TEXT_SIZE];
    // 6007000 ms is 100 minutes and 7 seconds: minutes are not carried into hours, and two digits
    // are a minimum width, not a limit.
    Demo_FormatTime(text, sizeof(text), 100 * 60 * 1000 + 7000);
    EXPECT_STREQ(text, "100:07");
}

TEST_F(DemoMenusTest, AKillIsRedForTheKillerGreenForTheVictimAndHiddenForOthers)
{
    OneBookmark(DEMO_BOOKMARK_KILL);
    const struct {
        int viewer;
        int shown;
        float red;
        float green;
    } cases[] = {{3, 0, 1, 0}, {5, 0, 0, 1}, {7, -1, 0, 0}};
    for (const auto &c : cases) {
        // The icon flag goes in as true, so the check below passes only if the call clears it; the
        // meat stink test passes false for the reverse reason.
        const TimelineLook look = LookAs(c.viewer, true);
        EXPECT_EQ(look.shown, c.shown) << c.viewer;
        if (c.shown < 0)
            continue;
        EXPECT_EQ(look.color[0], c.red) << c.viewer;
        EXPECT_EQ(look.color[1], c.green) << c.viewer;
        EXPECT_EQ(look.time, 5000);
        EXPECT_FALSE(look.hasIcon);
    }
}

// Meat stink: the one stunk (its second client) sees the bar's colour with a plain icon, the thrower a
// plain bar with the coloured icon, anyone else nothing.
TEST_F(DemoMenusTest, AMeatStinkShowsItsColourOnTheBarOrTheIconByWhoViews)
{
    OneBookmark(DEMO_BOOKMARK_ZM_PLAYER_MEAT_STINK);
    // Client 5 is the bookmark's second client and client 3 its first, so the bar and icon colours
    // swap between the first two rows. White with alpha 0 is the plain look.
    const struct {
        int viewer;
        int shown;
        float color[4];
        float icon[4];
    } cases[] = {{5, 0, {0.5f, 0.5f, 0, 1}, {1, 1, 1, 0}}, {3, 0, {1, 1, 1, 0}, {0.5f, 0.5f, 0, 1}}, {7, -1, {}, {}}};
    for (const auto &c : cases) {
        const TimelineLook look = LookAs(c.viewer, false);
        EXPECT_EQ(look.shown, c.shown) << c.viewer;
        if (c.shown < 0)
            continue;
        EXPECT_TRUE(look.hasIcon) << c.viewer;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(look.color[i], c.color[i]) << c.viewer << " colour " << i;
            EXPECT_EQ(look.icon[i], c.icon[i]) << c.viewer << " icon " << i;
        }
    }
}

TEST_F(DemoMenusTest, SegmentColumns)
{
    DemoPlayback &p = *demo.playback;
    p.segmentCount = 2;
    std::strcpy(p.segments[0].name, "first");
    p.segments[0].duration = 65000;
    p.segments[0].transition = 1;
    p.segments[1].duration = 5000;
    EXPECT_STREQ(Demo_GetSegmentColumn(0, "name"), "first");
    EXPECT_STREQ(Demo_GetSegmentColumn(0, "durationTimeDisplay"), "01:05");
    EXPECT_STREQ(Demo_GetSegmentColumn(0, "transition"), "MENU_DEMO_TRANSITION_FADE");
    EXPECT_STREQ(Demo_GetSegmentColumn(1, "transition"), "MENU_NONE");
    // The total adds both segments, 65000 + 5000, and stays in milliseconds, unlike
    // durationTimeDisplay, which turns 65000 into 01:05.
    EXPECT_STREQ(Demo_GetSegmentColumn(1, "totalClipDuration"), "70000");
    EXPECT_STREQ(Demo_GetSegmentColumn(0, "nosuchcolumn"), "");
    // Index 2 equals segmentCount, the first row past the end, and gives an empty string just as
    // an unknown column does.
    EXPECT_STREQ(Demo_GetSegmentColumn(2, "name"), "");
}

TEST_F(DemoMenusTest, TaggingListsEachPlayerOnceAndStopsAtThirty)
{
    Dvar_SetInt(demo_client, 3);
    DemoVisiblePlayers inView;
    // These bits are client numbers, while the tags checked below are footer slots: clients 3, 5
    // and 7 become 0, 1 and 2.
    inView.Show((1u << 3) | (1u << 5) | (1u << 7));
    DemoFileInfo info = {};
    Demo_TagPlayers(&info, 0);
    Demo_TagPlayers(&info, 0);
    ASSERT_EQ(info.taggedPlayerCount, 3);
    EXPECT_EQ(info.taggedPlayers[0], 0);
    EXPECT_EQ(info.taggedPlayers[1], 1);
    EXPECT_EQ(info.taggedPlayers[2], 2);

    // Room for one of the three new players only: the list stays within its slots.
    info.taggedPlayerCount = 28;
    // The values 10 to 37 match none of slots 0 to 2, so the next call cannot take a player in
    // view as already listed.
    for (int i = 0; i < 28; ++i)
        info.taggedPlayers[i] = 10 + i;
    Demo_TagPlayers(&info, 0);
    EXPECT_EQ(info.taggedPlayerCount, 30);
    info.taggedPlayerCount = 29;
    Demo_TagPlayers(&info, 0);
    EXPECT_EQ(info.taggedPlayerCount, 29);
}


TEST_F(DemoMenusTest, NewClipsAndScreenshotsAreNamedAfterTheMatch)
{
    UI_ClearGameInfo();
    // The key comes from the maps table, whatever the map list says.
    CsvStringTable maps("mp/mapsTable.csv", "mp_dock,x,x,MPUI_DOCK,x,0,x,loadscreen_dock,x,x,YES,0");
    g_uiGameInfo.mapCount = 1;
    std::strcpy(g_uiGameInfo.maps[0].loadName, "mp_dock");
    std::strcpy(g_uiGameInfo.maps[0].displayName, "MPUI_LISTED");
    // Outside zombies the name is the map's key with _CAPS added and the description is the game
    // type. In zombies, ZCLASSIC names the file itself and leaves the description empty, while
    // zstandard moves to the description and the start location, town, becomes the name.
    const struct {
        bool zombies;
        const char *gameType;
        const char *name;
        const char *description;
    } cases[] = {
        {false, "tdm", "MPUI_DOCK_CAPS", "tdm"},
        {true, "ZCLASSIC", "ZCLASSIC", ""},
        {true, "zstandard", "town", "zstandard"},
    };
    for (const auto &c : cases) {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, c.zombies);
        DemoFileInfo info;
        // With no zero byte left in the struct, the empty description, the zero tag count and the
        // zero nameChanged must come from the call itself.
        std::memset(&info, 0x7f, sizeof(info));
        Demo_FillFileInfo(&info, c.gameType, "mp_dock", "group", "town");
        EXPECT_STREQ(info.name, c.name) << c.gameType;
        EXPECT_STREQ(info.description, c.description) << c.gameType;
        EXPECT_STREQ(info.zmStartLocation, "town");
        EXPECT_EQ(info.taggedPlayerCount, 0);
        EXPECT_EQ(info.nameChanged, 0);
    }
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    DemoFileInfo unlisted;
    Demo_FillFileInfo(&unlisted, "tdm", "mp_gone", "", "");
    EXPECT_STREQ(unlisted.name, "mp_gone_CAPS") << "a map outside the table keeps its own name";

    // A screenshot takes the film's match strings and the players in view; its capture is not
    // part of this program, so the capture error follows.
    std::strcpy(demo.footer.info.gametype, "dm");
    std::strcpy(demo.footer.info.mapname, "mp_dock");
    Dvar_SetInt(demo_client, 5);
    DemoTheaterMenus menus;
    DemoTestEnv_RunCommand("demo_screenshot");
    const DemoFileInfo *shot = Demo_GetScreenshotFileInfo();
    EXPECT_STREQ(shot->name, "MPUI_DOCK_CAPS");
    EXPECT_STREQ(shot->gametype, "dm");
    // Client 5 sits in footer slot 1. No other player was put in view here, so the viewed one is
    // tagged alone.
    ASSERT_EQ(shot->taggedPlayerCount, 1);
    EXPECT_EQ(shot->taggedPlayers[0], 1);
    EXPECT_TRUE(menus.IsOpen("demo_error"));
    EXPECT_STREQ(Dvar_GetString(Dvar_FindVar("demo_errormessage")), "MENU_DEMO_SCREENSHOT_CAPTURE_FAILED");
    UI_ClearGameInfo();
}

TEST_F(DemoMenusTest, TheKeyboardShowsTheTitleAndLengthOfWhatItNames)
{
    // segmentName without a number means segment 0, while the kinds that have no segment report
    // -1. The length limit depends on the kind as well: 48 for a segment name, 22 for a screenshot
    // or film name, 64 for the descriptions.
    const struct {
        const char *line;
        const char *title;
        int maxLength;
        int segment;
    } cases[] = {
        {"demo_keyboard segmentName 2", "MENU_SEGMENT", 48, 2},
        {"demo_keyboard segmentName", "MENU_SEGMENT", 48, 0},
        {"demo_keyboard clipDesc", "MENU_CLIP", 64, -1},
        {"demo_keyboard screenshotName", "MENU_SCREENSHOT", 22, -1},
        {"demo_keyboard filmName", "MENU_FILESHARE_NEWNAME", 22, -1},
        {"demo_keyboard emblemDesc", "MENU_FILESHARE_NEWDESCRIPTION", 64, -1},
    };
    for (const auto &c : cases) {
        DemoTestEnv_RunCommand(c.line);
        EXPECT_STREQ(Demo_GetKeyboardTitle(), c.title) << c.line;
        EXPECT_EQ(Demo_GetKeyboardMaxLength(), c.maxLength) << c.line;
        EXPECT_EQ(Demo_GetKeyboardSegmentIndex(), c.segment) << c.line;
        EXPECT_STREQ(Demo_GetKeyboardDefaultText(), "");
    }
    // From here demo.playback is gone, so the getters have to answer without it: an empty title
    // and a length of 0.
    Demo_Stop(0);
    EXPECT_STREQ(Demo_GetKeyboardTitle(), "") << "the keyboard state goes with the playback";
    EXPECT_EQ(Demo_GetKeyboardMaxLength(), 0);
}

TEST_F(DemoMenusTest, PopupsAndOverlaysCoverTheTheaterHud)
{
    EXPECT_TRUE(Demo_AreTheaterMenusClosed(0));
    UiContext *dc = UI_GetContext(0);
    const uint32_t savedMenu = dc->activeMenu;
    dc->activeMenu = UIMENU_SCOREBOARD;
    EXPECT_FALSE(Demo_AreTheaterMenusClosed(0));
    dc->activeMenu = savedMenu;
    // The client's own flag word: bits 22 and 26 cover the HUD, the client's other bits do not.
    const uint32_t savedFlags = CL_GetLocalClientState(0)->flags;
    for (int bit : {22, 26}) {
        CL_LocalClient_SetFlags(0, 1u << bit);
        EXPECT_FALSE(Demo_AreTheaterMenusClosed(0)) << bit;
        // Cleared before the next bit is tried, or bit 22 would still cover the HUD while 26 is
        // being checked.
        CL_LocalClient_ClearFlags(0, 1u << bit);
    }
    CL_LocalClient_SetFlags(0, 1u << 23 | 1u << 31 | LCF_CGAME_INITIALIZED);
    EXPECT_TRUE(Demo_AreTheaterMenusClosed(0));
    // Writing back the whole saved word keeps flags that were set before the test, which clearing
    // these three bits could lose.
    CL_GetLocalClientState(0)->flags = savedFlags;
}

} // namespace
