// The match state scripts publish: winners, team scores, match and talk flags, scoreboard columns
// and slow motion.
#include "game/g_builtin_test_support.h"

#include <cmath>

#include "game/g_csindex.h"
#include "game/g_scr_match.h"
#include "game/g_utils.h"
#include "live/live_session.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "qcommon/common.h"
#include "support/engine_env.h"
#include "universal/info_string.h"

namespace {

using MatchStateTest = GameBuiltinTest;

std::string GameInfoWinner()
{
    char info[1024];
    SV_GetConfigstring(CS_GAME_INFO, info, sizeof(info));
    // The value becomes a std::string before the local buffer goes away, so the caller can keep
    // it.
    return Info_ValueForKey(info, "winner");
}

TEST_F(MatchStateTest, TheAssignedTeamIsAPlayersOnly)
{
    // A freshly spawned entity has no client, which is what the builtin refuses. The number is not
    // fixed, so the expected text is built from it.
    game_entity_t *prop = G_Spawn();
    EXPECT_EQ(Error("getassignedteam", {E(prop->s.number)}), "entity " + std::to_string(prop->s.number) + " is not a player");
    G_FreeEntity(prop);
}

// The winner key starts as "0". A team is written as a negative number, axis as -2, and a player
// as the client number plus one, so player 0 gives 1 and stays distinct from no winner.
TEST_F(MatchStateTest, WinnersAreWrittenOnChangeOnly)
{
    EXPECT_EQ(GameInfoWinner(), "0");
    Error("setwinningteam", {S("axis")});
    EXPECT_EQ(GameInfoWinner(), "-2");
    // The handle identifies the stored string. Naming the same winner again has to leave it as it
    // is.
    const unsigned int handle = SV_GetConfigstringConst(CS_GAME_INFO);
    Error("setwinningteam", {S("axis")});
    EXPECT_EQ(SV_GetConfigstringConst(CS_GAME_INFO), handle);
    Error("setwinningplayer", {E(0)});
    EXPECT_EQ(GameInfoWinner(), "1");
}

TEST_F(MatchStateTest, TheAdvertisedStateMarksTheSessionForAnUpdateOnlyWhenItChanges)
{
    // Taking the mark also clears it. This first call drops a mark left by earlier work, so the
    // checks below see only what this test causes.
    Session_TakeUpdateMark();
    EXPECT_TRUE(Session_IsAdvertised());
    Error("changeadvertisedstatus", {I(1)});
    EXPECT_FALSE(Session_TakeUpdateMark());
    Error("changeadvertisedstatus", {I(0)});
    EXPECT_FALSE(Session_IsAdvertised());
    EXPECT_TRUE(Session_TakeUpdateMark());
    Error("changeadvertisedstatus", {I(0)});
    EXPECT_FALSE(Session_TakeUpdateMark());
    // A nonzero argument counts as true, so 7 turns advertising back on, and since that is a
    // change it sets the mark again.
    Error("changeadvertisedstatus", {I(7)});
    EXPECT_TRUE(Session_IsAdvertised());
    EXPECT_TRUE(Session_TakeUpdateMark());
}

TEST_F(MatchStateTest, FlagsColumnsAndScores)
{
    Error("setmatchflag", {S("bomb_timer_b"), I(1)});
    Error("setmatchflag", {S("BOMB_TIMER"), I(1)});
    Error("setmatchflag", {S("BOMB_TIMER"), I(0)});
    // Setting and clearing the second flag leaves the bit of the first one, bit 7, untouched.
    EXPECT_EQ(level.matchState.archivedState.matchUIVisibilityFlags, 1 << 7);
    EXPECT_EQ(Error("setmatchflag", {S("nosuch"), I(1)}),
              "GScr_SetMatchFlag: Couldn't find a matching bit for flag name : nosuch ");
    // A bit is set beforehand to show that the builtin adds its own bit and keeps the others: 1 +
    // 32 = 33.
    level.matchState.unarchivedState.talkFlags = 1;
    Error("setmatchtalkflag", {S("DeadHearKiller"), I(1)});
    EXPECT_EQ(level.matchState.unarchivedState.talkFlags, 33);
    EnginePrintCapture prints;
    Error("setscoreboardcolumns", {S("score"), S("kills"), S("deaths"), S("assists"), S("bogus")});
    const int *columns = level.matchState.unarchivedState.scoreboardColumnTypes;
    // The four known names fill columns in argument order. The unknown one leaves 0 in its column
    // and prints a message once, without spoiling the columns before it.
    EXPECT_EQ((std::vector<int>(columns, columns + 5)), (std::vector<int>{2, 3, 4, 5, 0}));
    EXPECT_EQ(prints.Count("Invalid param: bogus is not a valid column type.\n"), 1);
    Error("setteamscore", {S("allies"), I(12)});
    EXPECT_EQ(Value("getteamscore", {S("allies")}), "12");
    // The script score is at once readable through getteamscore; the copy in matchState is checked
    // after this update has run.
    G_UpdateMatchState();
    EXPECT_EQ(level.matchState.unarchivedState.teamScores[TEAM_ALLIES], 12);
    EXPECT_EQ(Error("setbombtimer", {S("c"), I(1)}), "GScr_SetBombTimer: Unknown bomb timer name c");
    EXPECT_EQ(Error("updateclientnames", {}), "Only works in [manual_change] mode");
    EXPECT_EQ(Error("setclientnamemode", {S("sometimes")}), "Unknown mode");
}

TEST_F(MatchStateTest, SlowMotionDelaysASlowingRamp)
{
    int ramp = 0;
    int delay = 0;
    // The delay is taken out of the requested time and not added to it: 150 + 1850 = 2000. When
    // the scale rises, as in the second call, there is no delay and the ramp keeps its full 1000
    // ms.
    G_SlowMotionTimes(1.0f, 0.3f, 2000, &ramp, &delay);
    EXPECT_EQ(delay, 150);
    EXPECT_EQ(ramp, 1850);
    G_SlowMotionTimes(0.3f, 1.0f, 1000, &ramp, &delay);
    EXPECT_EQ(delay, 0);
    EXPECT_EQ(ramp, 1000);
    EXPECT_EQ(Error("setslowmotion", {F(1), F(0.3f), F(2)}), "");
    char text[64];
    SV_GetConfigstring(CS_SLOW_MOTION, text, sizeof(text));
    // The config string holds the start time, the whole duration in milliseconds and the two
    // scales. It carries the full 2000, not the 1850 left after the delay.
    EXPECT_EQ(std::string(text), std::to_string(level.time) + " 2000 1 0.3");
    EXPECT_EQ(Error("setslowmotion", {}), "SetSlowMotion requires at least 1 parameter.");
    // Scales the engine's time scale settings would refuse.
    EXPECT_EQ(Error("setslowmotion", {F(1e30f)}), "time scale 1e+30 is outside 0.001 to 10");
    EXPECT_EQ(Error("setslowmotion", {F(1), F(-1)}), "time scale -1 is outside 0.001 to 10");
    EXPECT_EQ(Error("setslowmotion", {F(0)}), "time scale 0 is outside 0.001 to 10");
    // Two scales a rounding step apart ramp over no time at all, never past the last int.
    EXPECT_EQ(Error("setslowmotion", {F(0.3f), F(0.3f)}), "");
    EXPECT_EQ(Error("setslowmotion", {F(1.0f), F(std::nextafter(1.0f, 2.0f)), F(2)}), "");
    // The accepted calls change the engine's global time scale, so it is reset for the tests that
    // follow.
    Com_ResetTimeScale();
}

} // namespace
