// Bot goals: the four slots, replacement by priority with its "failed" notify, the move of a
// named goal, arrival, the goal queries and the priorities the slots cannot hold.
#include "game/g_bot_test_support.h"

#include "clientscript/scr_stringlist.h"
#include "game/g_bot_goals.h"
#include "game/g_bot_nav.h"
#include "universal/com_vector.h"

namespace {

// Holds six interned names, g0 to g5, for the goals. Each SL_GetString takes a reference that
// ReleaseTestData gives back exactly once.
class BotGoalsTest : public BotGameTest {
protected:
    void SetUp() override
    {
        BotGameTest::SetUp();
        for (const char *name : {"g0", "g1", "g2", "g3", "g4", "g5"})
            m_names.push_back(SL_GetString(name, 0));
    }
    void ReleaseTestData() override
    {
        // The references go back before the base class releases its own data.
        for (unsigned int name : m_names)
            SL_RemoveRefToString(name);
        m_names.clear();
        BotGameTest::ReleaseTestData();
    }
    unsigned int Name(int i) const { return m_names[i]; }
    std::vector<unsigned int> m_names;
};

// Fills every slot at priority 2, then tries an equal and a higher priority to pin down who gives
// way.
TEST_F(BotGoalsTest, FullSlotsRejectAnEqualPriorityAndAHigherOneReplacesTheFirstSlot)
{
    const vec3_t point = {100.0f, 0.0f, 0.0f};
    for (int i = 0; i < BOT_GOAL_SLOTS; ++i) {
        ASSERT_TRUE(Bot_SetGoal(Bot(), point, nullptr, 32.0f, 2, Name(i)));
        // The clock moves between the goals, so each slot has its own age and slot 0 is clearly
        // the oldest.
        level.time += 50;
    }
    EXPECT_FALSE(Bot_SetGoal(Bot(), point, nullptr, 32.0f, 2, Name(4)));
    EXPECT_TRUE(Notifies().empty());
    // The oldest of the equal priorities is active until something outranks it.
    EXPECT_EQ(&Bot()->goals[0], Bot_GetActiveGoal(Bot()));
    // Priority 3 outranks the 2s. The new goal takes slot 0, and the name that was there, g0,
    // hears "failed".
    EXPECT_TRUE(Bot_SetGoal(Bot(), point, nullptr, 32.0f, 3, Name(5)));
    ASSERT_EQ(1u, Notifies().size());
    EXPECT_EQ("g0", Notifies()[0].name);
    EXPECT_EQ("failed", Notifies()[0].param);
    EXPECT_EQ(Name(5), Bot()->goals[0].name);
    EXPECT_EQ(&Bot()->goals[0], Bot_GetActiveGoal(Bot()));
}

TEST_F(BotGoalsTest, ReaddingANameMovesItsGoalInPlaceWithoutANotify)
{
    const vec3_t a = {100.0f, 0.0f, 0.0f}, b = {0.0f, 200.0f, 0.0f};
    ASSERT_TRUE(Bot_SetGoal(Bot(), a, nullptr, 32.0f, 1, Name(0)));
    ASSERT_TRUE(Bot_SetGoal(Bot(), a, nullptr, 32.0f, 1, Name(1)));
    // Read before the clock moves on by 500, so the equality check below shows that a moved goal
    // keeps its first time, and with it its age among equal priorities.
    const int time = Bot()->goals[1].time;
    level.time += 500;
    ASSERT_TRUE(Bot_SetGoal(Bot(), b, nullptr, 64.0f, 4, Name(1)));
    EXPECT_TRUE(Notifies().empty());
    EXPECT_TRUE(VecNCompareEpsilon(b, Bot()->goals[1].pos, 0.0f, 3));
    EXPECT_EQ(64.0f, Bot()->goals[1].radius);
    EXPECT_EQ(4, Bot()->goals[1].priority);
    EXPECT_EQ(time, Bot()->goals[1].time);
    vec3_t got;
    EXPECT_TRUE(Bot_GetGoal(BotClient(), Name(1), got));
    EXPECT_TRUE(Bot_HasGoal(BotClient(), Name(0)));
    EXPECT_FALSE(Bot_HasGoal(BotClient(), Name(2)));
}

TEST_F(BotGoalsTest, PrioritiesOutsideTheSlotsAreRefused)
{
    const vec3_t point = {100.0f, 0.0f, 0.0f};
    // The range is half open: -1 is below it, and GOAL_PRIORITY_MAX itself is already refused.
    for (int priority : {-1, static_cast<int>(GOAL_PRIORITY_MAX), 99})
        EXPECT_FALSE(Bot_SetGoal(Bot(), point, nullptr, 32.0f, priority, Name(0))) << priority;
    EXPECT_EQ(nullptr, Bot_GetActiveGoal(Bot()));
}

TEST_F(BotGoalsTest, AtGoalNeedsTheBotStrictlyInsideTheRadius)
{
    EXPECT_FALSE(Bot_AtGoal(BotClient(), 0));
    const vec3_t here = {0.0f, 0.0f, 0.0f};
    // The goal lies on the bot's own spot, so the distance is 0. With radius 0 the test 0 < 0
    // fails; with radius 10, set below under the same name, 0 < 10 holds.
    ASSERT_TRUE(Bot_SetGoal(Bot(), here, nullptr, 0.0f, 1, Name(0)));
    EXPECT_FALSE(Bot_AtGoal(BotClient(), 0));
    EXPECT_FALSE(Bot_AtGoal(BotClient(), Name(0)));
    ASSERT_TRUE(Bot_SetGoal(Bot(), here, nullptr, 10.0f, 1, Name(0)));
    EXPECT_TRUE(Bot_AtGoal(BotClient(), Name(0)));
    EXPECT_FALSE(Bot_AtGoal(BotClient(), Name(3)));
}

TEST_F(BotGoalsTest, ArrivalNotifiesGoalOnEveryThinkAndCancelNotifiesFailed)
{
    const vec3_t here = {8.0f, 0.0f, 0.0f};
    ASSERT_TRUE(Bot_SetGoal(Bot(), here, nullptr, 64.0f, 1, Name(0)));
    // A path that already ends at the goal: the bot is there.
    Bot()->path.wPathLen = 1;
    // -1 marks a point that stands at no path node.
    Bot()->path.pts[0].iNodeNum = -1;
    Vec3Copy(here, Bot()->path.vFinalGoal);
    Think();
    Think();
    // Arrival does not remove the goal: two thinks give two notifies, and the goal ends only when
    // it is cancelled.
    EXPECT_EQ((std::vector<std::string>{"goal", "goal"}), ParamsOf("g0"));
    Bot_CancelGoal(BotClient(), Name(0));
    EXPECT_EQ((std::vector<std::string>{"goal", "goal", "failed"}), ParamsOf("g0"));
    EXPECT_EQ(0, Bot()->path.wPathLen); // the active goal's path goes with it
    Bot_CancelGoal(BotClient(), Name(1));
    // Cancelling a name that no slot holds notifies nothing, so the total stays at three.
    EXPECT_EQ(3u, Notifies().size());
}

} // namespace
