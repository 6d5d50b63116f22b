// A clip's recorded times moved onto the clip's own timeline: start times keep their distance to
// the clock, loops keep their phase, HUD animations keep the part already played and ended ones
// are cleared, and the level time of config string 12 follows the clip's snapshots.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "demo/demo_retime.h"
#include "game/g_hudelem.h"
#include "game/g_match_state.h"

namespace {

TEST(DemoRetimeTest, TimesMoveOntoTheClipTimelineKeepingTheirPhase)
{
    struct Case {
        int t, period, cur, clip, start, looping;
    } cases[] = {
        // t, period, recorded now, clip now -> plain start time, looping time
        {0, 500, 90000, 300, 0, 0},            // no time stays none
        {89000, 500, 90000, 3000, 2000, 2000}, // moved by clip - cur
        {91000, 0, 90000, 300, 1300, 1300},    // a time to come keeps its distance
        {80000, 0, 90000, 300, 0, 0},          // below 0 without a period: 0
        {80250, 1000, 90000, 300, 0, 550},     // 9750 ms into a 1 s loop: 750 ms in
        {89900, 1000, 90000, 50, 0, 950},      // 100 ms in, before the clip's start: one period on
        {INT_MIN, 1000, INT_MAX, 0, 0, 705},   // outside data saturates instead of overflowing
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Demo_RetimeTime(c.t, c.cur, c.clip), c.start) << c.t;
        const int looping = Demo_RetimeLoopingTime(c.t, c.period, c.cur, c.clip);
        EXPECT_EQ(looping, c.looping) << c.t;
        if (c.period > 0 && looping > 0) {
            const long long phase = (static_cast<long long>(c.cur) - c.t) % c.period;
            EXPECT_EQ((c.clip - looping + c.period) % c.period, phase) << c.t;
        }
    }
}

TEST(DemoRetimeTest, EntityAndMatchTimesFollowTheClipClock)
{
    entity_state_t e = {};
    e.eType = ET_MISSILE;
    e.lerp.pos.trTime = 89500;
    e.lerp.pos.trDuration = 0;
    e.lerp.apos.trTime = 70000;
    e.lerp.apos.trDuration = 400;
    e.lerp.u.missile.launchTime = 89500;
    e.time2 = 95000;
    Demo_RetimeEntityState(&e, 90000, 1000);
    EXPECT_EQ(e.lerp.pos.trTime, 500);
    EXPECT_EQ(e.lerp.apos.trTime, 1000 - (20000 % 400));
    EXPECT_EQ(e.lerp.u.missile.launchTime, 500);
    EXPECT_EQ(e.time2, 6000);

    entity_state_t player = {};
    player.eType = ET_PLAYER;
    player.time2 = 89000;
    Demo_RetimeEntityState(&player, 90000, 1000);
    EXPECT_EQ(player.time2, 89000) << "only general entities and missiles shift their other times";

    match_state_t match = {};
    match.archivedState.bombTimer[0] = 120000;
    Demo_RetimeMatchState(&match, 90000, 1000);
    EXPECT_EQ(match.archivedState.bombTimer[0], 31000);
    EXPECT_EQ(match.archivedState.bombTimer[1], 0);
}

TEST(DemoRetimeTest, HudElementsKeepWhatTheyShowedInTheMatch)
{
    player_state_t *ps = new player_state_t{};
    hudelem_t &timer = ps->hud.current[0];
    timer.type = HE_TYPE_TIMER_UP;
    timer.time = 30000; // a minute up at 90000
    timer.fadeStartTime = 89500;
    timer.fadeTime = 1000; // half faded
    timer.moveStartTime = 80000;
    timer.moveTime = 500; // long over: cleared
    hudelem_t &text = ps->hud.archival[3];
    text.type = HE_TYPE_TEXT;
    text.fxBirthTime = 85000;
    text.fxDecayStartTime = 1000;
    text.fxDecayDuration = 1000; // the effect ended at 87000
    hudelem_t &waypoint = ps->hud.current[1];
    waypoint.type = HE_TYPE_WAYPOINT;
    waypoint.time = 89000;

    Demo_RetimePlayerState(ps, 90000, 300);
    EXPECT_EQ(300 - timer.time, 60000);
    EXPECT_EQ(300 - timer.fadeStartTime, 500);
    EXPECT_EQ(timer.moveStartTime, 0);
    EXPECT_EQ(text.fxBirthTime, 0);
    EXPECT_TRUE(text.flags & DEMO_HUDELEM_FLAG_FX_ENDED);
    EXPECT_EQ(waypoint.time, 89000);
    delete ps;
}

TEST(DemoRetimeTest, TheLevelTimeFollowsTheClipSnapshots)
{
    EXPECT_EQ(Demo_RetimeConfigString(89000, 300, 90000), 89000) << "a result below 0 keeps the value";
    EXPECT_EQ(Demo_RetimeConfigString(91000, 300, 90000), 1300);

    struct Case {
        const char *text;
        bool rewritten;
        const char *out;
    } cases[] = {
        {"2 12 90500", true, "2 12 800"},
        {"2 12 0", true, "2 12 400"}, // no level time yet: one step on
        {"2 12 10", true, "2 12 0"},  // never below 0
        {"2 13 90500", false, "2 13 90500"},
        {"2 12 99999999999", false, "2 12 99999999999"},
        {"2 12 5x", false, "2 12 5x"},
    };
    for (const Case &c : cases) {
        char text[64];
        std::strcpy(text, c.text);
        EXPECT_EQ(Demo_RetimeServerCommand(text, sizeof(text), 300, 90000), c.rewritten) << c.text;
        EXPECT_STREQ(text, c.out);
    }
}

} // namespace
