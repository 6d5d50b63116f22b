/*
 * Checks how playing animations advance: a weight pass moves each info toward its goal and frees
 * what has faded, then a time pass moves the animations on. Times are fractions of the animation's
 * length, so a step in seconds counts as the step divided by the length. The fixture loads
 * animations with round lengths to keep the expected fractions easy to work out. The tests then
 * read the state straight from the pool through StateOf, which gives null once an info is gone.
 */
#include <gtest/gtest.h>

#include <limits>

#include "xanim_test_support.h"

namespace {

class XAnimUpdateTest : public XAnimTest {
protected:
    void SetUp() override
    {
        XAnimTest::SetUp();
        m_body.NameBones({"tag"});
        // 61 frames at 30 a second last 60 / 30 = 2 s, so one second moves the time by 0.5.
        Load("half", XAnimFileWriter().Frames(61).Framerate(30));
        // A looping animation counts all its frames, so 8 at 8 a second last 1 s. The loop_begin
        // note on frame 2 puts the loop start at 2/8 = 0.25.
        Load("loop8", XAnimFileWriter().Frames(8).Framerate(8).Looping().Note("loop_begin", 2));
        Load("cycle_a", XAnimFileWriter().Frames(10).Framerate(10).Looping());
        Load("cycle_b", XAnimFileWriter().Frames(10).Framerate(10).Looping());
        // At half the frame rate this cycle lasts 2 s against 1 s for the other two, which gives
        // the sync group members of different speed.
        Load("cycle_slow", XAnimFileWriter().Frames(10).Framerate(5).Looping());
    }
    void TearDown() override
    {
        // The model's bone names are string references, so they go before the base tear-down
        // compares the count.
        m_body.ReleaseNames();
        XAnimTest::TearDown();
    }
    XAnimState *StateOf(const DObj *obj, unsigned int animIndex)
    {
        const unsigned int info = XAnimFindInfo(obj->tree, animIndex);
        return info ? &g_xAnimInfo[info].state : nullptr;
    }
    // A goal time of 0 sets the weight at once, and parents are left as they are. Tests that need
    // an active parent use XAnimSetGoalWeightFull instead.
    static void Instant(DObj *obj, unsigned int animIndex, float weight)
    {
        XAnimSetGoalWeightNoParents(obj, animIndex, weight, 0.0f, 1.0f, 0, 0, false, -1);
    }
    static void Frame(DObj *obj, float dtime)
    {
        XAnimUpdateWeightsObj(obj, dtime);
        XAnimUpdateTimeObj(obj, dtime, false);
    }
    // root -> 1 "cycle" (loopsync) -> 2 cycle_a, 3 cycle_b, 4 cycle_slow
    XAnim_s *SyncList()
    {
        XAnim_s *anims = XAnimCreateAnimList("sync", 5, Hunk_AllocXAnimPrecache);
        XAnimBlend(anims, 0, "root", 1, 1, 0);
        XAnimBlend(anims, 1, "cycle", 2, 3, XANIM_LOOP_SYNC_TIME);
        XAnimCreate(anims, 2, "cycle_a");
        XAnimCreate(anims, 3, "cycle_b");
        XAnimCreate(anims, 4, "cycle_slow");
        XAnimProcessListFlags(anims);
        return anims;
    }

    InMemoryModel m_body{1, "body"};
};

} // namespace

TEST_F(XAnimUpdateTest, WeightsMoveTowardTheirGoals)
{
    DObj *obj = Object(m_body.Get(), FlatList({"half", "loop8"}));
    Instant(obj, 1, 0.5f);
    XAnimSetGoalWeightNoParents(obj, 1, 0.0f, 1.0f, 1.0f, 0, 0, false, -1);
    XAnimState *state = StateOf(obj, 1);
    EXPECT_EQ(state->instantWeightChange, 1);
    // A quarter of the goal time covers a quarter of the distance: 0.5 - 0.5 * 0.25 = 0.375, with
    // 0.75 s left.
    XAnimUpdateWeightsObj(obj, 0.25f);
    EXPECT_EQ(state->weight, 0.375f);
    EXPECT_EQ(state->goalTime, 0.75f);
    EXPECT_EQ(state->instantWeightChange, 0);
    XAnimUpdateWeightsObj(obj, 0.75f);
    EXPECT_EQ(state->weight, 0.0f) << "a step of the whole goal time reaches the goal";
    EXPECT_EQ(state->goalTime, 0.0f);

    Instant(obj, 2, 1.0f);
    XAnimState *tiny = StateOf(obj, 2);
    // The first row steps to 2e-6 * 0.4 = 8e-7, which is cut to 0. The second reaches only about
    // 6e-7 on its way up and is raised to 0.0005. The third is plain interpolation, half of the
    // way from 0.5 to 1.
    struct Case {
        float weight;
        float goal;
        float goalTime;
        float dtime;
        float after;
    } cases[] = {
        {2e-6f, 0.0f, 1.0f, 0.6f, 0.0f},
        {1e-7f, 0.5f, 1000.0f, 0.001f, 0.0005f},
        {0.5f, 1.0f, 1.0f, 0.5f, 0.75f},
    };
    for (const Case &c : cases) {
        tiny->weight = c.weight;
        tiny->goalWeight = c.goal;
        tiny->goalTime = c.goalTime;
        XAnimUpdateWeightsObj(obj, c.dtime);
        EXPECT_EQ(tiny->weight, c.after) << c.weight << " toward " << c.goal;
    }
}

TEST_F(XAnimUpdateTest, NonLoopingAnimationsStopJustShortOfTheEnd)
{
    DObj *obj = Object(m_body.Get(), FlatList({"half"}));
    Instant(obj, 1, 1.0f);
    XAnimSetTime(obj->tree, 1, 0.8f, -1);
    XAnimState *state = StateOf(obj, 1);
    // 0.8 + 1/2 = 1.3 lies past the end, yet the first update stops just below 1. Only the next
    // one reaches 1 and counts as finished.
    Frame(obj, 1.0f);
    EXPECT_EQ(state->currentAnimTime, 0.9999999f);
    EXPECT_FALSE(XAnimHasFinished(obj->tree, 1));
    Frame(obj, 0.001f);
    EXPECT_EQ(state->currentAnimTime, 1.0f);
    EXPECT_TRUE(XAnimHasFinished(obj->tree, 1));
    Frame(obj, 1.0f);
    EXPECT_EQ(state->currentAnimTime, 1.0f);

    // A second time pass in one frame recomputes the same time from the frame's start.
    XAnimSetTime(obj->tree, 1, 0.2f, -1);
    // The expected time is 0.2 + 0.1/2 = 0.25; if the second time pass added to the first, it
    // would be 0.3.
    XAnimUpdateWeightsObj(obj, 0.1f);
    XAnimUpdateTimeObj(obj, 0.1f, false);
    XAnimUpdateTimeObj(obj, 0.1f, false);
    EXPECT_FLOAT_EQ(state->currentAnimTime, 0.25f);
}

TEST_F(XAnimUpdateTest, LoopingAnimationsWrapToTheirLoopStart)
{
    DObj *obj = Object(m_body.Get(), FlatList({"loop8"}));
    Instant(obj, 1, 1.0f);
    XAnimSetTime(obj->tree, 1, 0.9f, -1);
    XAnimState *state = StateOf(obj, 1);
    // 0.9 + 0.2 = 1.1 runs 0.1 past the end, and that excess continues from the loop start: 0.25 +
    // 0.1 = 0.35.
    Frame(obj, 0.2f);
    EXPECT_FLOAT_EQ(state->currentAnimTime, 0.35f);
    EXPECT_EQ(state->cycleCount, 1);
    EXPECT_TRUE(XAnimHasFinished(obj->tree, 1)) << "it wrapped in the last update";
    Frame(obj, 0.2f);
    EXPECT_FLOAT_EQ(state->currentAnimTime, 0.55f);
    EXPECT_FALSE(XAnimHasFinished(obj->tree, 1));

    // A rate of many cycles per frame wraps in one step.
    XAnimSetAnimRate(obj->tree, 1, 1e30f);
    // So large a step leaves no exact fraction to expect, so only the range from the loop start to
    // the end is checked.
    Frame(obj, 0.05f);
    EXPECT_GE(state->currentAnimTime, 0.25f);
    EXPECT_LT(state->currentAnimTime, 1.0f);
}

// Loaders keep a loop start below the end; one at or past it, before the start or no number has
// no loop to wrap by: the time wraps over the whole length, one cycle further.
TEST_F(XAnimUpdateTest, ALoopStartOutsideTheAnimationWrapsOverTheWholeLength)
{
    // These are the same parts the object's list plays, so changing the loop start here takes
    // effect in its next update. The old value is put back at the end.
    XAnimParts *parts = XAnimFindOrLoadParts("loop8", Hunk_AllocXAnimPrecache);
    ASSERT_NE(parts, nullptr);
    const float saved = parts->loopStartTime;
    DObj *obj = Object(m_body.Get(), FlatList({"loop8"}));
    for (const float loopStart : {1.0f, 1.5f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(loopStart);
        parts->loopStartTime = loopStart;
        Instant(obj, 1, 1.0f);
        XAnimSetTime(obj->tree, 1, 0.9f, -1);
        XAnimState *state = StateOf(obj, 1);
        // The object is kept from case to case, so the wrap is measured against the count before
        // the step.
        const int cycles = state->cycleCount;
        Frame(obj, 0.2f);
        EXPECT_NEAR(state->currentAnimTime, 0.1f, 1e-6f) << "0.9 moved on by 0.2 of one cycle a second";
        EXPECT_EQ(state->cycleCount, cycles + 1);
    }
    parts->loopStartTime = saved;
}

TEST_F(XAnimUpdateTest, FadedInfosAreFreedWithTheirSubtrees)
{
    XAnim_s *anims = XAnimCreateAnimList("fade", 4, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 1, 0);
    XAnimBlend(anims, 1, "group", 2, 2, 0);
    XAnimCreate(anims, 2, "half");
    XAnimCreate(anims, 3, "loop8");
    XAnimProcessListFlags(anims);
    DObj *obj = Object(m_body.Get(), anims);
    XAnimSetGoalWeightFull(obj, 2, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
    Instant(obj, 3, 1.0f);
    // The group fades over 0.5 s while leaf 3 drops at once, so the first frame frees only that
    // leaf: four infos become three.
    XAnimClearGoalWeight(obj->tree, 1, 0.5f, -1);
    XAnimClearGoalWeight(obj->tree, 3, 0.0f, -1);

    Frame(obj, 0.1f);
    EXPECT_EQ(XAnimFindInfo(obj->tree, 3), 0u) << "weight and goal 0: freed";
    ASSERT_NE(StateOf(obj, 2), nullptr);
    EXPECT_GT(StateOf(obj, 2)->currentAnimTime, 0.0f) << "below a fading node time still runs";
    EXPECT_EQ(InfosInUse(), 3);
    XAnimClearGoalWeight(obj->tree, 2, 0.0f, -1);
    // The first frame left 0.4 s of the fade, and six more of 0.1 s cover it with room for
    // rounding. Only the root's info remains.
    for (int i = 0; i < 6; ++i)
        Frame(obj, 0.1f);
    EXPECT_EQ(XAnimFindInfo(obj->tree, 1), 0u) << "the faded node went with its leaf";
    EXPECT_EQ(InfosInUse(), 1);
}

TEST_F(XAnimUpdateTest, AnimsThatStopContributingGoBackToTheStart)
{
    XAnim_s *anims = XAnimCreateAnimList("idle", 3, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 1, 0);
    XAnimBlend(anims, 1, "group", 2, 1, 0);
    XAnimCreate(anims, 2, "loop8");
    XAnimProcessListFlags(anims);
    DObj *obj = Object(m_body.Get(), anims);
    // The group is not given a weight, so the leaf has full weight but contributes nothing.
    Instant(obj, 2, 1.0f);
    XAnimSetTime(obj->tree, 2, 0.5f, -1);
    // The weight pass alone runs here, which shows that it is the one that resets the time.
    XAnimUpdateWeightsObj(obj, 0.05f);
    const XAnimState *state = StateOf(obj, 2);
    EXPECT_EQ(state->currentAnimTime, 0.0f) << "its parent has no weight";
    EXPECT_EQ(state->weight, 1.0f) << "below an inactive parent the weight jumps to its goal";
}

TEST_F(XAnimUpdateTest, SyncGroupMembersFollowTheRootsTime)
{
    DObj *obj = Object(m_body.Get(), SyncList());
    XAnimSetGoalWeightFull(obj, 2, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
    Instant(obj, 3, 1.0f);
    Frame(obj, 0.3f);
    EXPECT_FLOAT_EQ(StateOf(obj, 1)->currentAnimTime, 0.3f);
    EXPECT_FLOAT_EQ(StateOf(obj, 2)->currentAnimTime, 0.3f);
    EXPECT_FLOAT_EQ(StateOf(obj, 3)->currentAnimTime, 0.3f);

    // The new member starts at 0 and stays there until the next update moves it to the group's
    // time.
    Instant(obj, 4, 1.0f);
    EXPECT_EQ(StateOf(obj, 4)->currentAnimTime, 0.0f);
    const unsigned int group = XAnimFindInfo(obj->tree, 1);
    // The group advances at the mean of its members' cycles per second, (1 + 1 + 0.5) / 3 = 0.833.
    // The next 0.3 s therefore add 0.25, from 0.3 to 0.55.
    EXPECT_FLOAT_EQ(XAnimGetAverageRateFrequency(obj->tree, group), (1.0f + 1.0f + 0.5f) / 3.0f);
    Frame(obj, 0.3f);
    const float groupTime = StateOf(obj, 1)->currentAnimTime;
    EXPECT_FLOAT_EQ(groupTime, 0.3f + 0.3f * 2.5f / 3.0f);
    EXPECT_EQ(StateOf(obj, 4)->currentAnimTime, groupTime) << "a member added mid-play jumps to the group";
    EXPECT_EQ(StateOf(obj, 2)->currentAnimTime, groupTime);

    XAnimSetAnimRate(obj->tree, 1, 0.0f);
    Frame(obj, 0.3f);
    EXPECT_EQ(StateOf(obj, 1)->currentAnimTime, groupTime) << "a group at rate 0 stands";
}

TEST_F(XAnimUpdateTest, ClientUpdateRunsBothPassesUnderTheLock)
{
    DObj *obj = Object(m_body.Get(), FlatList({"loop8"}));
    Instant(obj, 1, 1.0f);
    XAnimSetGoalWeightNoParents(obj, 1, 0.0f, 1.0f, 1.0f, 0, 0, false, -1);
    // Half of the 1 s fade takes the weight from 1 to 0.5, and the same 0.5 s is half of the 1 s
    // cycle.
    XAnimUpdateObj(obj, 0.5f, 0);
    EXPECT_EQ(StateOf(obj, 1)->weight, 0.5f);
    EXPECT_EQ(StateOf(obj, 1)->currentAnimTime, 0.5f);
    EXPECT_EQ(obj->locked, 0);
    // The step is longer than the 0.5 s left of the fade, so the weight reaches 0 and the info is
    // freed in this same call.
    XAnimUpdateObj(obj, 1.0f, 0);
    EXPECT_EQ(XAnimFindInfo(obj->tree, 1), 0u) << "the faded leaf went";
}
