/*
 * Drives the goal-weight calls on small animation trees and checks the weights, blend times, rates
 * and playing copies that come out. The fixture loads five short animations and installs a game
 * state whose hooks record into two file-wide vectors. Each test then builds an animation list on
 * them, makes an object and reads the playing states back from g_xAnimInfo. An animation is named
 * by its index in the list, while its playing copy is a slot that a restart can replace, so slots
 * are looked up again after restarts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bgame/bg_state.h"
#include "xanim_test_support.h"

namespace {

struct HookCall {
    int hookArg;
    unsigned int info;
    int endTimeMs;
    bool operator==(const HookCall &) const = default;
};

// The hooks are free functions with no access to the fixture, so they record into file-wide
// vectors. SetUp empties both, which keeps one test's calls out of the next.
std::vector<HookCall> s_goalHooks;
std::vector<HookCall> s_timeHooks;

void RecordGoalHook(int hookArg, unsigned int info, int endTimeMs)
{
    s_goalHooks.push_back({hookArg, info, endTimeMs});
}

void RecordTimeHook(int hookArg, unsigned int info)
{
    // A time hook gets no end time. The fixed 0 lets both hooks share HookCall and its comparison.
    s_timeHooks.push_back({hookArg, info, 0});
}

class XAnimGoalTest : public XAnimTest {
protected:
    void SetUp() override
    {
        XAnimTest::SetUp();
        s_goalHooks.clear();
        s_timeHooks.clear();
        // The values are taken in member order. The 1000 is the time that the hooks' end times
        // count from, so a blend of 499 ms is reported as 1499.
        m_state = {1000, RecordGoalHook, RecordTimeHook};
        // The game state is reached through this pointer to a fixture member, so TearDown has to
        // take it back before the fixture is destroyed.
        BG_SetCurrentState(&m_state);
        m_body.NameBones({"tag"});
        for (const char *name : {"walk", "run", "jog"})
            Load(name, XAnimFileWriter().Frames(11));
        for (const char *name : {"cycle_a", "cycle_b"})
            Load(name, XAnimFileWriter().Frames(11).Looping());
    }
    void TearDown() override
    {
        BG_SetCurrentState(nullptr);
        m_body.ReleaseNames();
        XAnimTest::TearDown();
    }
    // Slot 0 stands for no playing copy and gives null here. Tests that dereference the result
    // directly rely on an earlier call having started that animation. When two copies exist, this
    // gives the one that XAnimFindInfo finds first.
    XAnimInfo *InfoOf(const DObj *obj, unsigned int animIndex)
    {
        const unsigned int info = XAnimFindInfo(obj->tree, animIndex);
        return info ? &g_xAnimInfo[info] : nullptr;
    }
    // root -> 1 "cycle" (loopsync) -> 2 cycle_a, 3 cycle_b
    static XAnim_s *SyncList()
    {
        // The two numbers after a blend node's name are its first child and its child count. Here
        // 2, 2 makes entries 2 and 3 the children of node 1, so the children of one node must have
        // consecutive indices.
        XAnim_s *anims = XAnimCreateAnimList("sync", 4, Hunk_AllocXAnimPrecache);
        XAnimBlend(anims, 0, "root", 1, 1, 0);
        XAnimBlend(anims, 1, "cycle", 2, 2, XANIM_LOOP_SYNC_TIME);
        XAnimCreate(anims, 2, "cycle_a");
        XAnimCreate(anims, 3, "cycle_b");
        XAnimProcessListFlags(anims);
        return anims;
    }
    // Puts a weight in place with no blend time, at rate 1, without notify or restart. It uses the
    // NoParents call, so tests can set up one node at a time.
    static void Instant(DObj *obj, unsigned int animIndex, float weight)
    {
        XAnimSetGoalWeightNoParents(obj, animIndex, weight, 0.0f, 1.0f, 0, 0, false, -1);
    }

    bgs_t m_state = {};
    InMemoryModel m_body{1, "body"};
};

} // namespace

TEST_F(XAnimGoalTest, GoalsBlendFromWhereTheWeightStands)
{
    DObj *obj = Object(m_body.Get(), FlatList({"walk", "run", "jog"}));
    // The arguments after the goal are blend time, rate, notify name, notify type, restart flag
    // and the number handed to the hook.
    EXPECT_EQ(XAnimSetGoalWeight(obj, 1, 1.0f, 0.5f, 1.0f, 0, 0, false, 7), XANIM_ERROR_NONE);
    const unsigned int walk = XAnimFindInfo(obj->tree, 1);
    const XAnimState *state = &g_xAnimInfo[walk].state;
    EXPECT_EQ(state->weight, 0.001f) << "a new anim is never exactly 0 while it blends in";
    EXPECT_EQ(state->goalWeight, 1.0f);
    EXPECT_EQ(state->goalTime, 0.5f) << "the scaled 0.4995 s is shorter and does not replace it";
    // The blend covers 1 - 0.001 = 0.999 of the full weight, and 0.999 * 0.5 s = 0.4995 s. In
    // whole milliseconds that is 499, added to the clock's 1000.
    EXPECT_EQ(s_goalHooks, (std::vector<HookCall>{{7, walk, 1000 + 499}})) << "the hook is told 0.4995 s";
    EXPECT_EQ(InfoOf(obj, 0)->state.weight, 1.0f);

    Instant(obj, 2, 1.0f);
    // Emptied so that back() below can only see the record of the next call.
    s_goalHooks.clear();
    XAnimSetGoalWeightNoParents(obj, 2, 0.25f, 1.0f, 1.0f, 0, 0, false, 3);
    EXPECT_EQ(InfoOf(obj, 2)->state.goalTime, 1.0f);
    // From weight 1 to 0.25 there is 0.75 to go, so the hook hears 750 ms although goalTime keeps
    // the full second that was asked for.
    EXPECT_EQ(s_goalHooks.back().endTimeMs, 1000 + 750) << "three quarters of the way are left";

    XAnimSetGoalWeightNoParents(obj, 2, 0.0005f, 1.0f, 1.0f, 0, 0, false, -1);
    EXPECT_EQ(InfoOf(obj, 2)->state.goalWeight, 0.0f) << "a goal below a thousandth is 0";

    const int before = InfosInUse();
    EXPECT_EQ(XAnimSetGoalWeightNoParents(obj, 3, 0.0f, 1.0f, 1.0f, 0, 0, false, -1), 0);
    EXPECT_EQ(InfosInUse(), before) << "a zero goal leaves an anim that does not play alone";

    // Goal, blend time and rate all differ from what the root ends up with, so each check below
    // shows an argument being overridden.
    XAnimSetGoalWeightNoParents(obj, 0, 0.3f, 2.0f, 0.5f, 0, 0, false, -1);
    const XAnimState *root = &InfoOf(obj, 0)->state;
    EXPECT_EQ(root->weight, 1.0f);
    EXPECT_EQ(root->goalTime, 0.0f);
    EXPECT_EQ(root->rate, 1.0f) << "the root always plays at full weight";
}

// The tree is root -> walk, group -> run, and apart -> jog. Only group and apart are siblings of
// walk, and apart carries the separate flag, so a goal on walk may fade group alone.
TEST_F(XAnimGoalTest, KnobsFadeSiblingsOfTheSameSeparateness)
{
    XAnim_s *anims = XAnimCreateAnimList("knobs", 6, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 3, 0);
    XAnimCreate(anims, 1, "walk");
    XAnimBlend(anims, 2, "group", 4, 1, 0);
    XAnimBlend(anims, 3, "apart", 5, 1, XANIM_SEPARATE);
    XAnimCreate(anims, 4, "run");
    XAnimCreate(anims, 5, "jog");
    XAnimProcessListFlags(anims);
    DObj *obj = Object(m_body.Get(), anims);
    for (unsigned int anim = 1; anim <= 5; ++anim)
        Instant(obj, anim, 1.0f);

    // Walk has a distance of 0.5 to cover and group has 1, from full weight down to 0. The larger
    // one scales the time for both: 1 * 0.4 s = 0.4 s.
    XAnimSetGoalWeight(obj, 1, 0.5f, 0.4f, 1.0f, 0, 0, false, -1);
    const XAnimState *group = &InfoOf(obj, 2)->state;
    EXPECT_EQ(group->goalWeight, 0.0f);
    EXPECT_EQ(group->goalTime, 0.4f) << "the largest weight to move, 1, scales the blend";
    EXPECT_EQ(InfoOf(obj, 4)->state.goalWeight, 1.0f) << "only the siblings themselves are cleared";
    EXPECT_EQ(InfoOf(obj, 3)->state.goalWeight, 1.0f) << "a separate sibling is left alone";
    EXPECT_EQ(InfoOf(obj, 1)->state.goalWeight, 0.5f);
}

TEST_F(XAnimGoalTest, FullGoalsRaiseTheAncestors)
{
    XAnim_s *anims = XAnimCreateAnimList("full", 4, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 1, 0);
    XAnimBlend(anims, 1, "legs", 2, 2, 0);
    XAnimCreate(anims, 2, "walk");
    XAnimCreate(anims, 3, "run");
    XAnimProcessListFlags(anims);
    DObj *obj = Object(m_body.Get(), anims);

    // This call creates the playing copy of legs along the way, which gives the Full call below an
    // ancestor at 0 to raise.
    XAnimSetGoalWeight(obj, 2, 1.0f, 0.2f, 1.0f, 0, 0, false, -1);
    EXPECT_EQ(InfoOf(obj, 1)->state.goalWeight, 0.0f) << "a plain goal leaves the new ancestor at 0";
    XAnimSetGoalWeightFull(obj, 2, 0.6f, 0.2f, 1.0f, 0, 0, false, -1);
    // The ancestor is raised to 1, not to the 0.6 asked for the leaf. The pointer stays good to
    // the end of the test because no later call restarts anything, so legs keeps its slot.
    const XAnimState *legs = &InfoOf(obj, 1)->state;
    EXPECT_EQ(legs->goalWeight, 1.0f);
    EXPECT_EQ(legs->goalTime, 0.2f);
    EXPECT_EQ(legs->rate, 1.0f);

    // Gives legs a goal between 0 and 1 and a rate of its own. The next call would overwrite both
    // if it raised ancestors without looking at their goal.
    XAnimSetGoalWeightNoParents(obj, 1, 0.5f, 0.0f, 2.0f, 0, 0, false, -1);
    XAnimSetGoalWeightKnobFull(obj, 3, 1.0f, 0.3f, 1.0f, 0, 0, false, -1);
    EXPECT_EQ(legs->goalWeight, 0.5f) << "a partial ancestor keeps its settings";
    EXPECT_EQ(legs->rate, 2.0f);
    EXPECT_EQ(InfoOf(obj, 2)->state.goalWeight, 0.0f) << "the knob faded its sibling";
}

// The path up from run is 4 -> 3 lower -> 1 upper -> 0 root, while walk, 2, hangs on another
// branch. That makes 1 a valid root index for animation 4, and 2 a bad one.
TEST_F(XAnimGoalTest, ToRootStopsAtItsRootOrReportsABadOne)
{
    XAnim_s *anims = XAnimCreateAnimList("chain", 5, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 2, 0);
    XAnimBlend(anims, 1, "upper", 3, 1, 0);
    XAnimCreate(anims, 2, "walk");
    XAnimBlend(anims, 3, "lower", 4, 1, 0);
    XAnimCreate(anims, 4, "run");
    XAnimProcessListFlags(anims);
    DObj *obj = Object(m_body.Get(), anims);

    EXPECT_EQ(XAnimSetGoalWeightToRoot(obj, 4, 1, 0.8f, 0.3f, 1.0f, 0, 0, false, -1), XANIM_ERROR_NONE);
    EXPECT_EQ(InfoOf(obj, 4)->state.goalWeight, 0.8f);
    EXPECT_EQ(InfoOf(obj, 3)->state.goalWeight, 1.0f) << "an ancestor below the root index is raised";
    EXPECT_EQ(InfoOf(obj, 1)->state.goalWeight, 0.0f) << "the root index itself is not";

    // Index 2 is never met on the way up, so the climb runs past node 1 and raises it too. A
    // caller that gets XANIM_ERROR_BAD_ROOT must therefore expect the weights to have changed.
    EXPECT_EQ(XAnimSetGoalWeightToRoot(obj, 4, 2, 0.8f, 0.3f, 1.0f, 0, 0, false, -1), XANIM_ERROR_BAD_ROOT);
    EXPECT_EQ(InfoOf(obj, 1)->state.goalWeight, 1.0f) << "every ancestor was raised before the code came back";
    EXPECT_EQ(XAnimSetGoalWeightFullToRoot(obj, 4, 2, 1.0f, 0.3f, 1.0f, 0, 0, false, -1), XANIM_ERROR_BAD_ROOT);
}

TEST_F(XAnimGoalTest, RestartsResetOrCloneThePlayingCopy)
{
    DObj *obj = Object(m_body.Get(), FlatList({"walk"}));
    Instant(obj, 1, 1.0f);
    const unsigned int first = XAnimFindInfo(obj->tree, 1);
    XAnimSetTime(obj->tree, 1, 0.5f, 9);
    // The whole vector is compared, so this also shows that starting the animation made no time
    // hook call of its own.
    EXPECT_EQ(s_timeHooks, (std::vector<HookCall>{{9, first, 0}}));

    XAnimSetGoalWeight(obj, 1, 1.0f, 0.0f, 1.0f, 0, 0, true, -1);
    EXPECT_EQ(XAnimFindInfo(obj->tree, 1), first) << "without a blend the times reset in place";
    EXPECT_EQ(g_xAnimInfo[first].state.currentAnimTime, 0.0f);

    XAnimSetTime(obj->tree, 1, 0.5f, -1);
    // Set by hand to stand for a wrap in the last time step, since this test runs no time update.
    // It goes back to 0 below because the next restart has to take effect.
    g_xAnimInfo[first].state.cycleCount = 1;
    XAnimSetGoalWeight(obj, 1, 1.0f, 0.25f, 1.0f, 0, 0, true, -1);
    EXPECT_EQ(g_xAnimInfo[first].state.currentAnimTime, 0.5f) << "an anim that just wrapped is not restarted";
    g_xAnimInfo[first].state.cycleCount = 0;

    const int before = InfosInUse();
    // With a blend time and a copy already playing, a restart needs two copies: the old one fades
    // from where it stands while the new one starts at time 0.
    XAnimSetGoalWeight(obj, 1, 1.0f, 0.25f, 1.0f, 0, 0, true, -1);
    const unsigned int fresh = XAnimFindInfo(obj->tree, 1);
    // Stops the test here if no clone was made, as the checks below compare two different slots.
    ASSERT_NE(fresh, first);
    EXPECT_EQ(InfosInUse(), before + 1);
    EXPECT_EQ(g_xAnimInfo[fresh].next, first) << "the new copy comes first";
    EXPECT_EQ(g_xAnimInfo[fresh].state.currentAnimTime, 0.0f);
    EXPECT_EQ(g_xAnimInfo[fresh].state.weight, 0.001f);
    EXPECT_EQ(g_xAnimInfo[fresh].animToModel, g_xAnimInfo[first].animToModel);
    EXPECT_EQ(g_xAnimInfo[first].state.goalWeight, 0.0f) << "the old copy fades out";
    EXPECT_EQ(g_xAnimInfo[first].state.goalTime, 0.25f);
    EXPECT_EQ(g_xAnimInfo[first].state.currentAnimTime, 0.5f);
}

TEST_F(XAnimGoalTest, RestartingASyncMemberRestartsItsGroup)
{
    DObj *obj = Object(m_body.Get(), SyncList());
    XAnimSetGoalWeightFull(obj, 2, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
    // Gives the second member a weight as well, so the group has two playing leaves when it is
    // cloned.
    XAnimSetGoalWeightNoParents(obj, 3, 0.5f, 0.0f, 1.0f, 0, 0, false, -1);
    const unsigned int group = XAnimFindInfo(obj->tree, 1);
    // Both times are moved off 0, so a copy that kept the old time could not pass for a restarted
    // one.
    XAnimSetTime(obj->tree, 1, 0.5f, -1);
    XAnimSetTime(obj->tree, 2, 0.5f, -1);

    // Only member 2 is asked to restart. The members of a sync group share their timing, so the
    // clone starts at node 1 and takes both leaves with it.
    XAnimSetGoalWeight(obj, 2, 1.0f, 0.2f, 1.0f, 0, 0, true, -1);
    const unsigned int newGroup = XAnimFindInfo(obj->tree, 1);
    ASSERT_NE(newGroup, group) << "the group is cloned from its sync root";
    const unsigned int member = XAnimFindInfo(obj->tree, 2);
    EXPECT_EQ(g_xAnimInfo[member].parent, newGroup);
    EXPECT_EQ(g_xAnimInfo[member].state.currentAnimTime, 0.0f);
    EXPECT_EQ(g_xAnimInfo[member].state.goalWeight, 1.0f);
    EXPECT_EQ(g_xAnimInfo[group].state.goalWeight, 0.0f);
    EXPECT_EQ(InfosInUse(), 1 + 3 + 3) << "the root and both copies of the group";
}

TEST_F(XAnimGoalTest, NotifiesOnSyncNodesNeedAWeightedLeaf)
{
    DObj *obj = Object(m_body.Get(), SyncList());
    const unsigned int done = Intern("done");

    // Leaves no leaf below node 1 with a goal above 0, so the notify asked for next has no leaf to
    // follow.
    XAnimSetGoalWeight(obj, 2, 0.0f, 0.0f, 1.0f, 0, 0, false, -1);
    EXPECT_EQ(XAnimSetGoalWeight(obj, 1, 1.0f, 0.0f, 1.0f, done, 0, false, -1), XANIM_ERROR_BAD_NOTIFY);
    EXPECT_EQ(InfoOf(obj, 1)->state.goalWeight, 1.0f) << "the goal is set anyway";
    Instant(obj, 2, 0.4f);
    Instant(obj, 3, 0.7f);
    // The same request succeeds now that leaves 2 and 3 have goals of 0.4 and 0.7. The choice
    // falls on 3, whose goal is greater.
    EXPECT_EQ(XAnimSetGoalWeight(obj, 1, 1.0f, 0.0f, 1.0f, done, 0, false, -1), XANIM_ERROR_NONE);
    EXPECT_EQ(InfoOf(obj, 1)->notifyChild, 3) << "the leaf with the greatest goal";
    EXPECT_EQ(InfoOf(obj, 1)->notifyName, done);
}

// A plain blend node never reports a notify name: asked for one (animstate definitions, scripts),
// it keeps none and says so, its goal is set all the same, and the time pass of an object with
// an entity number runs through it.
TEST_F(XAnimGoalTest, NotifiesOnPlainNodesAreRefused)
{
    XAnim_s *anims = XAnimCreateAnimList("plain", 4, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 1, 0);
    XAnimBlend(anims, 1, "moves", 2, 2, 0);
    XAnimCreate(anims, 2, "walk");
    XAnimCreate(anims, 3, "run");
    XAnimProcessListFlags(anims);
    DObj *obj = Object(m_body.Get(), anims, 5);
    const unsigned int done = Intern("done");
    Instant(obj, 2, 1.0f);
    EXPECT_EQ(XAnimSetGoalWeightFull(obj, 1, 1.0f, 0.0f, 1.0f, done, 2, false, -1), XANIM_ERROR_BAD_NOTIFY);
    // A null here would be dereferenced by the checks that follow, so the test must stop.
    ASSERT_NE(InfoOf(obj, 1), nullptr);
    EXPECT_EQ(InfoOf(obj, 1)->state.goalWeight, 1.0f) << "the goal is set anyway";
    EXPECT_EQ(InfoOf(obj, 1)->notifyName, 0u);
    EXPECT_EQ(InfoOf(obj, 1)->notifyType, 2u) << "the goal notify of the weight stays";
    // Nothing is compared after this step. It passes by getting through a node that has a notify
    // type but no name.
    XAnimUpdateTimeObj(obj, 0.05f, true);
    EXPECT_EQ(XAnimSetGoalWeightFull(obj, 2, 1.0f, 0.0f, 1.0f, done, 2, false, -1), XANIM_ERROR_NONE);
    EXPECT_EQ(InfoOf(obj, 2)->notifyName, done) << "a leaf keeps its notify";
}

TEST_F(XAnimGoalTest, ClearingFadesAnimsOut)
{
    XAnim_s *anims = XAnimCreateAnimList("clear", 4, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 2, 0);
    XAnimBlend(anims, 1, "group", 3, 1, 0);
    XAnimCreate(anims, 2, "walk");
    XAnimCreate(anims, 3, "run");
    XAnimProcessListFlags(anims);
    DObj *obj = Object(m_body.Get(), anims);
    for (unsigned int anim = 1; anim <= 3; ++anim)
        Instant(obj, anim, 1.0f);
    XAnimSetAnimRate(obj->tree, 3, 2.0f);
    EXPECT_EQ(InfoOf(obj, 3)->state.rate, 2.0f);

    XAnimClearGoalWeight(obj->tree, 2, 0.2f, -1);
    // The shorter of the running and the requested time wins: 0.2 stays against 0.5, and the 0.1
    // asked for next replaces it.
    XAnimClearGoalWeight(obj->tree, 2, 0.5f, -1);
    EXPECT_EQ(InfoOf(obj, 2)->state.goalTime, 0.2f) << "an anim already fading keeps the shorter time";
    XAnimClearGoalWeight(obj->tree, 2, 0.1f, -1);
    EXPECT_EQ(InfoOf(obj, 2)->state.goalTime, 0.1f);

    // Unlike the single clear above, this starts at group and goes down to run. Run was not fading
    // yet, so it takes the full 0.3 s.
    XAnimClearTreeGoalWeights(obj->tree, 1, 0.3f, -1);
    EXPECT_EQ(InfoOf(obj, 1)->state.goalWeight, 0.0f);
    EXPECT_EQ(InfoOf(obj, 3)->state.goalWeight, 0.0f) << "the whole subtree fades";
    EXPECT_EQ(InfoOf(obj, 3)->state.goalTime, 0.3f);

    // Walk is brought back to full weight and moved to half time, so that stopping it at once has
    // both a weight and a time to reset.
    Instant(obj, 2, 1.0f);
    XAnimSetTime(obj->tree, 2, 0.5f, -1);
    XAnimClearChildrenGoalWeights(obj->tree, 0, 0.0f, -1);
    const XAnimState *walk = &InfoOf(obj, 2)->state;
    EXPECT_EQ(walk->weight, 0.0f) << "without a blend the anim stops at once";
    EXPECT_EQ(walk->currentAnimTime, 0.0f);
    EXPECT_EQ(walk->instantWeightChange, 1);
    // A null tree is accepted and does nothing. Returning is the whole check.
    XAnimClearChildrenGoalWeights(nullptr, 0, 0.0f, -1);
}
