// The zombies score bars, the HUD window fades and the chat, vote and centre-print boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cgame/cg_main.h"
#include "cgame_mp/cg_chat_mp.h"
#include "cgame_mp/cg_hud_fades.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_scoreboard_zm.h"
#include "client/cl_scrplace.h"
#include "client/cl_keys.h"
#include "hud_fixture.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/console_test_support.h"
#include "ui/ui_fonts.h"
#include "ui/ui_input.h"
#include "ui/ui_menus.h"

namespace {

// Runs the HUD drawing against hand-set clocks, snapshots and dvars, then checks the recorded
// draws or the state the drawing leaves behind. The displayed scores, the active menu, the fonts
// and the centre print live outside the fixture, so SetUp saves or clears them after the base
// fixture is ready, and TearDown puts them back before the base is torn down.
class HudBoxesTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        std::memcpy(m_savedScores, cg_zmDisplayedScores, sizeof(m_savedScores));
        std::memset(cg_zmDisplayedScores, 0, sizeof(cg_zmDisplayedScores));
        m_savedMenu = UI_GetContext(0)->activeMenu;
        *CG_GetCenterPrint(0) = cg_center_print_t{};
        // The three replaced pointers lead into m_font, a member of this fixture; unless the saved
        // struct is put back they dangle once the test object is destroyed.
        m_savedFonts = g_uiFonts;
        g_uiFonts.normal = g_uiFonts.small = g_uiFonts.big = &m_font.font;
    }
    void TearDown() override
    {
        g_uiFonts = m_savedFonts;
        *CG_GetCenterPrint(0) = cg_center_print_t{};
        UI_GetContext(0)->activeMenu = m_savedMenu;
        std::memcpy(cg_zmDisplayedScores, m_savedScores, sizeof(m_savedScores));
        HudTest::TearDown();
    }
    std::vector<RecordedDraw> DrawsWith(const Material *material) const
    {
        std::vector<RecordedDraw> found;
        for (const RecordedDraw &draw : m_recorder->Draws()) {
            if (draw.material == material)
                found.push_back(draw);
        }
        return found;
    }

    FixedFont m_font;
    UiFonts m_savedFonts = {};
    int32_t m_savedScores[CG_MAX_CLIENTS] = {};
    uint32_t m_savedMenu = 0;
};

TEST_F(HudBoxesTest, ZombiesBarsStandUpwardsWithTheLocalPlayersTaller)
{
    LinkMaterial("scorebar_zom_1");
    LinkMaterial("scorebar_zom_2");
    SetDvar("cg_scoreboardItemHeight", "20");
    CG_ScoreboardRegisterDvars();
    for (int clientNum : {0, 1}) {
        cg_client_info_t &ci = Cg().clientinfo[clientNum];
        ci.infoValid = 1;
        ci.team = 3;
    }
    Cg().clientNum = 1;
    Snap().numClients = 2;
    const rectDef_s rect = {100.0f, 400.0f, 120.0f, 0.0f, SCRPLACE_ALIGN_LEFT, SCRPLACE_ALIGN_LEFT};
    EXPECT_EQ(1, CG_DrawZombieScoreboard(0, &rect));
    struct Bar {
        const char *material;
        float y, w, h;
    };
    // Client 1 is the local player, so its bar is the 120 by 29 one. The other bar's top is 388 -
    // 29 = 359, and its bottom, 385, leaves 3 units before the first.
    const Bar bars[] = {{"scorebar_zom_2", 388.0f, 120.0f, 29.0f}, {"scorebar_zom_1", 359.0f, 100.0f, 26.0f}};
    for (const Bar &bar : bars) {
        const std::vector<RecordedDraw> drawn = DrawsWith(Material_Register(bar.material, 7, true, -1));
        ASSERT_EQ(1u, drawn.size()) << bar.material;
        float x = 100.0f, y = bar.y, w = bar.w, h = bar.h;
        // The expected numbers are unplaced menu units, so they go through the screen placement
        // first. x is needed by the call but is not compared.
        ScrPlace_ApplyRect(ScrPlace_GetView(0), &x, &y, &w, &h, SCRPLACE_ALIGN_LEFT, SCRPLACE_ALIGN_LEFT);
        EXPECT_FLOAT_EQ(y, drawn[0].y) << bar.material;
        EXPECT_FLOAT_EQ(w, drawn[0].w) << bar.material;
        EXPECT_FLOAT_EQ(h, drawn[0].h) << bar.material;
    }
    // The pause setting as the engine registers it (an int), when no start-up ran before.
    if (!Dvar_FindByName("cl_paused"))
        Dvar_RegisterInt("cl_paused", 0, 0, 2, DVAR_NOFLAG, "Pause the client");
    SetDvar("cl_paused", "1");
    EXPECT_EQ(0, CG_DrawZombieScoreboard(0, &rect));
}

TEST_F(HudBoxesTest, DisplayedScoresCountTowardsTheScore)
{
    struct Case {
        int from;
        int to;
        std::vector<int> shown;
    };
    // The step shrinks with the gap: from 0 to 100 the score moves by 21, 16, 13 and so on, and by
    // 1 from 85 on. The first step down from 100 is 19, so the directions are not mirror images. A
    // score that is reached stays, as the repeated 3 shows.
    const Case cases[] = {
        {0, 100, {21, 37, 50, 61, 69, 76, 81, 85, 86, 87}},
        {100, 0, {81, 66, 54, 45, 37, 31, 26, 22, 19, 17, 15, 14}},
        {50, 40, {49, 48, 47}},
        {0, 3, {1, 2, 3, 3}},
    };
    for (const Case &c : cases) {
        // Seeded once per case: the function stores what it returns, so the following calls
        // continue from there.
        cg_zmDisplayedScores[5] = c.from;
        for (int shown : c.shown)
            EXPECT_EQ(shown, CG_ZmScoreboardGetDisplayedScore(5, c.to)) << c.from << " -> " << c.to;
    }
    // A jump across the whole int range moves towards the score without passing it.
    cg_zmDisplayedScores[5] = -2000000000;
    int shown = cg_zmDisplayedScores[5];
    // The gap is 4000000000, more than a signed 32-bit int holds, so a plain int difference would
    // overflow. The strict increase catches a wrapped or stalled step, and the limit of 200 keeps
    // the loop finite.
    for (int draw = 0; draw < 200 && shown != 2000000000; ++draw) {
        const int next = CG_ZmScoreboardGetDisplayedScore(5, 2000000000);
        ASSERT_GT(next, shown);
        shown = next;
    }
    EXPECT_EQ(2000000000, shown);
}

TEST_F(HudBoxesTest, FadedGroupsHideAfterTheirTime)
{
    SetDvar("hud_fade_healthbar", "0");
    SetDvar("hud_fade_sprint", "2");
    SetDvar("hud_fade_ammodisplay", "30");
    Snap().ps.stats[PS_STAT_HEALTH] = 100;
    Snap().ps.stats[PS_STAT_MAX_HEALTH] = 100;
    Cg().time = 1000;
    // Slot 0 belongs to the health group, 1 to the weapon info and 7 to the sprint group; a time
    // of 0 means hidden.
    for (int kind : {0, 1, 7})
        Cg().menuNotifyTime[kind] = 1000;
    Cg().time = 1000000;
    CG_HudFadeHealth(0);
    EXPECT_EQ(1000, Cg().menuNotifyTime[0]) << "a fade of 0 never hides";
    // The limit is exclusive: at 1000 + 2 * 1000 = 3000 the group is still up, and 3001 hides it.
    Cg().time = 3000;
    CG_HudFadeSprint(0);
    EXPECT_EQ(1000, Cg().menuNotifyTime[7]) << "not before its time";
    Cg().time = 3001;
    CG_HudFadeSprint(0);
    EXPECT_EQ(0, Cg().menuNotifyTime[7]);
    // 8001 ms after the notify: past the 8 s of zombies but within the 30 s of
    // hud_fade_ammodisplay, so the mode alone separates the two calls.
    Cg().time = 9001;
    CG_HudFadeWeaponInfo(0);
    EXPECT_EQ(1000, Cg().menuNotifyTime[1]) << "outside zombies the ammo fade counts";
    const bool wasZombies = Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    CG_HudFadeWeaponInfo(0);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, wasZombies);
    EXPECT_EQ(0, Cg().menuNotifyTime[1]) << "zombies hide the weapon info after 8 s";
    user_cmd_t a{};
    user_cmd_t b{};
    EXPECT_FALSE(CG_UserCmdShowsActivity(a, b));
    b.angles[1] = 5;
    EXPECT_TRUE(CG_UserCmdShowsActivity(a, b));
    // Levels the angles again, so the sideways move is the sole difference left to detect.
    a = b;
    b.rightmove = -10;
    EXPECT_TRUE(CG_UserCmdShowsActivity(a, b));
}

TEST_F(HudBoxesTest, ChatLinesFadeAndExpireOnePerFrame)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    cgs->viewHeight = 480;
    Cg().time = 20000;
    const int times[3] = {1000, 19900, 19999};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(cgs->teamChatMsgs[i], sizeof(cgs->teamChatMsgs[i]), "line%d", i);
        cgs->teamChatMsgTimes[i] = times[i];
    }
    cgs->teamChatPos = 3;
    SetDvar("cg_chatTime", "200");
    SetDvar("cg_chatHeight", "0");
    CG_DrawChatMessages(0);
    EXPECT_EQ(0, cgs->teamLastChatPos) << "no chat lines: nothing expires";
    EXPECT_TRUE(Draws().Draws().empty());
    SetDvar("cg_chatHeight", "8");
    CG_DrawChatMessages(0);
    EXPECT_EQ(1, cgs->teamLastChatPos) << "one line expires per frame";
    std::vector<RecordedDraw> fills = Draws().Fills();
    ASSERT_EQ(2u, fills.size()) << "the expired line is gone";
    EXPECT_FLOAT_EQ(DrawnColour(0.4f * 0.995f), fills[0].colour[3]) << "the newest line starts its last 200 ms";
    EXPECT_FLOAT_EQ(0.4f * 0.5f, fills[1].colour[3]) << "half way through its fade";
    // Line 9 is up but line 8 is the oldest: line 9 is skipped, not drawn at alpha 0.
    cgs->teamChatMsgTimes[0] = 19990;
    cgs->teamChatMsgTimes[1] = 500;
    cgs->teamChatPos = 10;
    cgs->teamLastChatPos = 8;
    Draws().Clear();
    CG_DrawChatMessages(0);
    fills = Draws().Fills();
    EXPECT_EQ(8, cgs->teamLastChatPos) << "the oldest line is still up";
    ASSERT_EQ(1u, fills.size());
    EXPECT_FLOAT_EQ(DrawnColour(0.4f * 0.95f), fills[0].colour[3]);
}

// The vote line names the keys bound to "vote yes" and "vote no" as the menus name keys, and
// shows the command itself where no key is bound.
TEST_F(HudBoxesTest, TheVoteNamesItsKeysAsTheMenusDo)
{
    Key_Init();
    const int device = clientGameStates[0].lastInputDevice;
    clientGameStates[0].lastInputDevice = INPUT_DEVICE_KEYBOARD;
    ASSERT_FALSE(Key_IsCommandBound(0, "vote yes", 0));
    ASSERT_FALSE(Key_IsCommandBound(0, "vote no", 0));
    // Binds yes and leaves no unbound, so one drawing covers both forms of the label.
    Key_SetBinding(0, K_F11, Key_GetBindingIndex("vote yes"), 0);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    cgs->vote.time = 20000;
    std::snprintf(cgs->vote.text, sizeof(cgs->vote.text), "kick");
    Cg().time = 9000;
    CG_DrawVote(0);
    Key_SetBinding(0, K_F11, 0, 0);
    clientGameStates[0].lastInputDevice = device;
    EXPECT_EQ(1, Draws().CountText("(F11):0")) << "the bound key by its display name";
    EXPECT_EQ(1, Draws().CountText("(vote no):0")) << "the command where no key is bound";
}

TEST_F(HudBoxesTest, VoteAndCentrePrintFollowTheClock)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    // vote.time is the end of the vote. It lies 5 seconds before the clock's 9000, and the
    // countdown stops at 0 instead of going negative.
    cgs->vote.time = 4000;
    std::snprintf(cgs->vote.text, sizeof(cgs->vote.text), "kick");
    Cg().time = 9000;
    CG_DrawVote(0);
    EXPECT_EQ(1, Draws().CountText("(0):kick")) << "a vote past its end shows 0 seconds";
    cg_center_print_t *print = CG_GetCenterPrint(0);
    std::snprintf(print->message, sizeof(print->message), "centre");
    // 500 ms ahead of the clock. A time of 0 stands for no print.
    print->time = 9500;
    const rectDef_s rect = {320.0f, 100.0f, 0.0f, 0.0f, 0, 0};
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(0, CG_DrawCenterString(0, &rect, &m_font.font, 1.0f, colour, 0));
    EXPECT_EQ(0, print->time) << "a print from the future is cleared at once";
    print->time = 8000;
    // Half a second from 8000 ends at 8500, before the clock's 9000. The message is still set, so
    // a new time is enough to start the print again.
    SetDvar("cg_centertime", "0.5");
    EXPECT_EQ(0, CG_DrawCenterString(0, &rect, &m_font.font, 1.0f, colour, 0));
    EXPECT_EQ(0, print->time) << "a faded print is cleared";
    EXPECT_EQ(nullptr, print->shown);
}

} // namespace
