// The skill update and the nemesis of the after-action report on connected players with
// uploaded stats, in a public online game.
#include "server/sv_client_test_support.h"

#include <cmath>
#include <limits>
#include <utility>

#include "ddl/ddl_runtime.h"
#include "ddl/livestats_storage.h"
#include "game/g_builtin_test_support.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_stats.h"
#include "support/ddl_builder.h"

namespace {

class SkillUpdateTest : public BuiltinCalls<ServerClientTest> {
protected:
    static void SetUpTestSuite()
    {
        BuiltinCalls<ServerClientTest>::SetUpTestSuite();
        StatsDdlTest_Install();
    }
    void SetUp() override
    {
        BuiltinCalls<ServerClientTest>::SetUp();
        Com_SessionMode_SetOnlineGame(true);
        Com_GameMode_SetMode(GAMEMODE_PUBLIC_MATCH, true);
        ddlState_t root;
        ASSERT_TRUE(LiveStats_GetStatsDDLState(&root));
        ASSERT_TRUE(DDL_MoveToName(&root, "skill_rating", &m_skill));
        ASSERT_TRUE(DDL_MoveToName(&root, "skill_variance", &m_variance));
    }
    void TearDown() override
    {
        // Both modes outlive a test, so they are taken back before the base fixture goes down.
        Com_GameMode_SetMode(GAMEMODE_PUBLIC_MATCH, false);
        Com_SessionMode_SetOnlineGame(false);
        BuiltinCalls<ServerClientTest>::TearDown();
    }
    // A player with uploaded stats who entered the match seconds ago with a score and a skill.
    int Player(const char *name, int team, int secondsPlayed, int score, float skill)
    {
        server_client_t *cl = ActivateClient(NewClient(), name);
        EXPECT_TRUE(cl);
        // The client's slot is also its entity number, so one number reaches the entity, the game
        // client and the stats.
        const int num = static_cast<int>(cl - svs.clients);
        // The buffer must have its layout before the two stat writes below, which go into it.
        DDL_InitBuffer(cl->statsBuffer, SV_STATS_BUFFER_SIZE, StatsDdlTest_Install());
        cl->statsBufferChecked = 0;
        game_client_t *client = g_entities[num].client;
        client->sess.connected = CON_CONNECTED;
        client->sess.cs.team = team;
        client->sess.cs.score.score = score;
        client->enterTime = level.time - secondsPlayed * 1000;
        SV_SetClientStatFloat(num, &m_skill, skill);
        SV_SetClientStatFloat(num, &m_variance, 1.0f);
        return num;
    }
    float Skill(int num) { return SV_GetClientStatFloat(num, &m_skill); }
    float Variance(int num) { return SV_GetClientStatFloat(num, &m_variance); }

    ddlState_t m_skill = {};
    ddlState_t m_variance = {};
};

TEST_F(SkillUpdateTest, PlayersOfTwoMinutesAreRatedByScorePerSecondAndAJoinerOf119SecondsIsNot)
{
    level.time = 600000;
    // NaN marks a stat that must stay unwritten: any finite skill stored over it shows up in
    // isnan.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Per second, best has 400 / 200 = 2 points and worst 100 / 200 = 0.5. The late joiner would
    // lead with 900 / 119, about 7.6, but is one second short of being rated.
    const int best = Player("best", 1, 200, 400, 0.0f);
    const int worst = Player("worst", 2, 200, 100, 0.0f);
    const int late = Player("late", 1, 119, 900, nan);
    const int watcher = Player("watcher", 9, 300, 0, nan);
    EXPECT_EQ("", Error("skillupdate", {I(0), I(0)}));
    EXPECT_GT(Skill(best), 0.0f);
    EXPECT_LT(Skill(worst), 0.0f);
    EXPECT_LT(Variance(best), 1.0f);
    // A rating shrinks the variance from its start of 1, but not below 0.01.
    EXPECT_GE(Variance(worst), 0.01f);
    EXPECT_TRUE(std::isnan(Skill(late))) << "not rated, not written";
    EXPECT_TRUE(std::isnan(Skill(watcher))) << "a spectator is not rated";

    // A NaN skill of a rated player counts as skill 0 and variance 1 and is written over.
    SV_SetClientStatFloat(best, &m_skill, nan);
    level.time += 1000; // the late joiner has played its 120 seconds now
    Error("skillupdate", {I(0), I(0)});
    EXPECT_FALSE(std::isnan(Skill(best)));
    EXPECT_FALSE(std::isnan(Skill(late)));
    // 900 points in 120 seconds are 7.5 a second, against about 2 for best.
    EXPECT_GT(Skill(late), 0.0f) << "the best score per second";

    // Stored values the rating cannot start from begin again at skill 0 and variance 1 too.
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto &[skill, variance] : {std::pair{inf, 1.0f}, std::pair{-inf, 1.0f}, std::pair{0.5f, inf},
                                          std::pair{0.5f, -2.0f}, std::pair{0.5f, nan}}) {
        // Both stats are set again in each round because the update before has overwritten them.
        // Each pair has one unusable value, so either one alone must trigger the restart.
        SV_SetClientStatFloat(best, &m_skill, skill);
        SV_SetClientStatFloat(best, &m_variance, variance);
        Error("skillupdate", {I(0), I(0)});
        EXPECT_TRUE(std::isfinite(Skill(best))) << skill << " " << variance;
        // A NaN variance fails this too, since its comparisons are false.
        EXPECT_TRUE(Variance(best) > 0.0f && Variance(best) <= 1.0f) << skill << " " << variance;
    }

    // Off a public match nothing is rated.
    const float before = Skill(worst);
    // The online session stays on, so the missing match mode alone must stop the update. An
    // untouched float compares exactly equal.
    Com_GameMode_SetMode(GAMEMODE_PUBLIC_MATCH, false);
    Error("skillupdate", {I(0), I(0)});
    EXPECT_EQ(before, Skill(worst));
}

TEST_F(SkillUpdateTest, TheNemesisIsTheHexadecimalXuid)
{
    const int num = Player("victim", 1, 0, 0, 0.0f);
    EXPECT_EQ("", Method(num, "setnemesisxuid", {S("0000000000000001")}).error);
    ddlState_t root;
    ddlState_t nemesis;
    ASSERT_TRUE(LiveStats_GetStatsDDLState(&root));
    ASSERT_TRUE(DDL_MoveToPath(&root, &nemesis, 2, "AfterActionReportStats", "nemesisXuid"));
    int64_t value = 0;
    ASSERT_TRUE(SV_GetClientStat(num, &nemesis, &value));
    EXPECT_EQ(1, value);
    Method(num, "setnemesisxuid", {S("110000100000abc")});
    ASSERT_TRUE(SV_GetClientStat(num, &nemesis, &value));
    // The text is read as hexadecimal without a prefix, and the value needs 57 bits, so a 32-bit
    // step on the way would lose its upper digits.
    EXPECT_EQ(0x110000100000abcLL, value);
    EXPECT_EQ("setnemesisxuid: entity must be a player entity",
              Method(ENTITYNUM_WORLD, "setnemesisxuid", {S("1")}).error);
}

} // namespace
