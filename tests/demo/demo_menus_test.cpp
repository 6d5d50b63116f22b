// What the theater menus read: film times as "%02i:%02i", the bookmark timeline's colours for the
// viewed player, segment columns, and the players a clip or screenshot tags.
#include <gtest/gtest.h>

#include <string>

#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "demo/demo_menus.h"
#include "demo/demo_playback.h"
#include "demo/demo_services_client.h"
#include "qcommon/dvar.h"
#include "support/demo_playback_fixture.h"

namespace {

class DemoMenusTest : public DemoPlaybackFixture {
protected:
    void SetUp() override
    {
        DemoPlaybackFixture::SetUp();
        Demo_ResetClientServiceCalls();
        m_footer.players = {{0, 3, 0x13, 0, 100000}, {1, 5, 0x15, 0, 100000}, {2, 7, 0x17, 0, 100000}};
        m_footer.startTime = 1000;
        m_footer.endTime = 1000 + 125000;
        ASSERT_TRUE(StartStillFilm(8));
    }
    void TearDown() override
    {
        Demo_ResetClientServiceCalls();
        DemoPlaybackFixture::TearDown();
    }
};

TEST_F(DemoMenusTest, FilmLengthsShowMinutesAndSeconds)
{
    EXPECT_STREQ(Demo_GetFilmDurationText(), "02:05");
    char text[DEMO_TIME_TEXT_SIZE];
    Demo_FormatTime(text, sizeof(text), 100 * 60 * 1000 + 7000);
    EXPECT_STREQ(text, "100:07");
}

TEST_F(DemoMenusTest, AKillIsRedForTheKillerGreenForTheVictimAndHiddenForOthers)
{
    DemoBookmarkFields f = {};
    f.type = DEMO_BOOKMARK_KILL;
    f.time = 5000;
    f.clientNum1 = 3;
    f.clientNum2 = 5;
    demo.footer.defaultBookmarks[0] = Demo_PackBookmark(f);
    demo.footer.bookmarkCount = 1;
    const struct {
        int viewer;
        int shown;
        float red;
        float green;
    } cases[] = {{3, 0, 1, 0}, {5, 0, 0, 1}, {7, -1, 0, 0}};
    for (const auto &c : cases) {
        Dvar_SetInt(demo_client, c.viewer);
        int type = -1;
        int time = 0;
        float color[4] = {};
        float icon[4] = {};
        bool hasIcon = true;
        EXPECT_EQ(Demo_GetNextTimelineBookmark(0, -1, &type, &time, color, &hasIcon, icon), c.shown) << c.viewer;
        if (c.shown < 0)
            continue;
        EXPECT_EQ(color[0], c.red) << c.viewer;
        EXPECT_EQ(color[1], c.green) << c.viewer;
        EXPECT_EQ(time, 5000);
        EXPECT_FALSE(hasIcon);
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
    EXPECT_STREQ(Demo_GetSegmentColumn(1, "totalClipDuration"), "70000");
    EXPECT_STREQ(Demo_GetSegmentColumn(0, "nosuchcolumn"), "");
    EXPECT_STREQ(Demo_GetSegmentColumn(2, "name"), "");
}

TEST_F(DemoMenusTest, TaggingListsEachPlayerOnceAndStopsAtThirty)
{
    Dvar_SetInt(demo_client, 3);
    Demo_SetVisibleClientsForTest((1u << 3) | (1u << 5) | (1u << 7));
    DemoFileInfo info = {};
    Demo_TagPlayers(&info, 0);
    Demo_TagPlayers(&info, 0);
    ASSERT_EQ(info.taggedPlayerCount, 3);
    EXPECT_EQ(info.taggedPlayers[0], 0);
    EXPECT_EQ(info.taggedPlayers[1], 1);
    EXPECT_EQ(info.taggedPlayers[2], 2);

    // Room for one of the three new players only: the list stays within its slots.
    info.taggedPlayerCount = 28;
    for (int i = 0; i < 28; ++i)
        info.taggedPlayers[i] = 10 + i;
    Demo_TagPlayers(&info, 0);
    EXPECT_EQ(info.taggedPlayerCount, 30);
    info.taggedPlayerCount = 29;
    Demo_TagPlayers(&info, 0);
    EXPECT_EQ(info.taggedPlayerCount, 29);
}

} // namespace
