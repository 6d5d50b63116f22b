/*
 * Drives the dog's animation states through an anim tree and reads back the weights, times and
 * notifies that result. The fixture loads the dog animations, builds a one-bone object on the tree
 * and keeps one entity state and one applied record. A state is first written to the entity state;
 * the update then carries it to the tree and notes in the record what it applied. Goal weights
 * become readable weights after a blend step, so the weight checks advance the tree first. The
 * plain tests at the end need no tree and call the name, lean and prone functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_player_side_support.h"
#include "bgame/bg_test_support.h"
#include "clientscript/scr_stringlist.h"
#include "support/loc_test_support.h"
#include "support/player_anim_files.h"
#include "xanim/xanim.h"
#include "xanim/xanim_test_support.h"

namespace {

// States and animations are numbered separately: the front death is state 27 but entry 22 of the
// dog tree.
enum : int {
    DOG_ENT = 40,
    STATE_PAIN_MAIN = 18,
    STATE_DEATH_FRONT = 27,
    STATE_DEATH_BACK = 28,
    ANIM_RUN_PAIN = 4,
    ANIM_DEATH_FRONT = 22,
    ANIM_DEATH_BACK = 23,
};

class DogAnimStateTest : public BgTest, protected XAnimTestEnv {
protected:
    // The animations are loaded before BG_CreateDogAnims builds the tree from them, and the tree
    // exists before createDObj, which attaches it to the model under DOG_ENT. Each file has 11
    // frames and loops exactly when DogAnimLoops says so for its name.
    void SetUp() override
    {
        BgTest::SetUp();
        Begin();
        // A switch that outlives the fixture, so TearDown sets it back to true.
        LocTest_SetFastFiles(false);
        for (const char *name : kDogAnimNames)
            Load(name, XAnimFileWriter().Frames(11).Looping(DogAnimLoops(name)));
        BG_CreateDogAnims(Hunk_AllocXAnimPrecache);
        ASSERT_NE(nullptr, BG_GetDogAnims());
        m_body.NameBones({"tag_origin"});
        m_side = std::make_unique<FakeModelSide>();
        DObjModel model = {};
        model.model = m_body.Get();
        m_info.tree = XAnimCreateTree(BG_GetDogAnims(), XAnimTestTreeAlloc);
        m_side->state.createDObj(&model, 1, m_info.tree, DOG_ENT, -1, nullptr);
        m_es.number = DOG_ENT;
    }
    // Undoes SetUp from the inside out: the tree is emptied and the object that refers to it is
    // destroyed before the tree's memory is freed.
    void TearDown() override
    {
        XAnimClearTree(m_info.tree);
        m_side.reset();
        XAnimFreeTree(m_info.tree, XAnimTestTreeFree);
        BG_ShutdownEntityAnimStates();
        m_body.ReleaseNames();
        LocTest_SetFastFiles(true);
        End();
        BgTest::TearDown();
    }
    // Has a side effect: it advances the blend by 0.2 s and then reads the current weight, so
    // calling it twice moves the tree by 0.4 s.
    float WeightAfterBlend(int anim)
    {
        XAnimUpdateWeightsObj(m_side->Get(DOG_ENT), 0.2f);
        return XAnimGetWeight(m_info.tree, static_cast<unsigned>(anim));
    }
    // The first call changes the entity state alone; the second brings the tree into line and
    // stores the applied word in m_info.
    void Enter(int state)
    {
        Actor_SetAnimState(&m_es, state, 0);
        BG_UpdateEntityAnimState(-1, &m_es, &m_info);
    }

    std::unique_ptr<FakeModelSide> m_side;
    InMemoryModel m_body{1, "dog"};
    AnimStateInfo m_info = {};
    entity_state_t m_es = {};
};

TEST_F(DogAnimStateTest, SettingAStateTwiceRunsItsEnterHandlerAgain)
{
    Enter(STATE_PAIN_MAIN);
    // The word starts at 0, so the first set gives 0x100 | 18 and the second, flipping the bit
    // back, plain 18. The state number is the same both times; the differing bit is what tells the
    // update to enter it again.
    EXPECT_EQ(0x100 | STATE_PAIN_MAIN, m_info.applied.stateWord);
    EXPECT_FLOAT_EQ(1.0f, WeightAfterBlend(ANIM_RUN_PAIN));
    // Fades the pain animation out by hand, so that a weight of 1 at the end can come from nothing
    // but a second run of the enter handler.
    XAnimClearTreeGoalWeights(m_info.tree, ANIM_RUN_PAIN, 0.0f, 0);
    XAnimUpdateWeightsObj(m_side->Get(DOG_ENT), 0.05f);
    Enter(STATE_PAIN_MAIN);
    EXPECT_EQ(STATE_PAIN_MAIN, m_info.applied.stateWord) << "the toggle bit flipped";
    EXPECT_FLOAT_EQ(1.0f, WeightAfterBlend(ANIM_RUN_PAIN));
}

TEST_F(DogAnimStateTest, IdleIsNeverReenteredAndOtherStatesAreAfterTheTreeIsReset)
{
    // The record is the applied flag followed by the state word; 0x100 is state 0, idle, with the
    // toggle bit set.
    const AnimStateApplied idle = {1, 0x100};
    XAnimClearTree(m_info.tree);
    EXPECT_FALSE(BG_AnimStateNeedsApply(m_info.tree, &idle, 0x100));
    const AnimStateApplied pain = {1, STATE_PAIN_MAIN};
    EXPECT_TRUE(BG_AnimStateNeedsApply(m_info.tree, &pain, STATE_PAIN_MAIN)) << "the tree lost its anims";
    EXPECT_FALSE(BG_AnimStateNeedsApply(nullptr, &pain, STATE_PAIN_MAIN));
    // With the applied flag at 0 the state is entered even though both words match.
    const AnimStateApplied unapplied = {0, STATE_PAIN_MAIN};
    EXPECT_TRUE(BG_AnimStateNeedsApply(m_info.tree, &unapplied, STATE_PAIN_MAIN));
}

TEST_F(DogAnimStateTest, AStateOfFortySevenOrMorePlaysNothing)
{
    // Written straight into the word: the low bits hold 50, beyond the last named state, 46.
    m_es.un2.animState.state = 0x100 | 50;
    BG_UpdateEntityAnimState(-1, &m_es, &m_info);
    EXPECT_EQ(0, m_info.applied.applied);
    EXPECT_EQ(nullptr, Actor_GetAnimStateName(47));
    EXPECT_EQ(nullptr, Actor_GetAnimStateCategoryName(0x100 | 47));
}

TEST_F(DogAnimStateTest, DeathFinishShowsTheLastFrameUnlessTheAnimLoops)
{
    Enter(STATE_DEATH_FRONT);
    // The blend step comes before the finish so that the death animation is already weighted in
    // when its time is moved to the end. Times run from 0 to 1, so 1.0 is the last frame.
    XAnimUpdateWeightsObj(m_side->Get(DOG_ENT), 0.2f);
    BG_FinishEntityAnimState(-1, &m_es, &m_info);
    EXPECT_FLOAT_EQ(1.0f, XAnimGetTime(m_info.tree, ANIM_DEATH_FRONT));
    Enter(STATE_DEATH_BACK);
    BG_FinishEntityAnimState(-1, &m_es, &m_info);
    EXPECT_FLOAT_EQ(0.0f, XAnimGetTime(m_info.tree, ANIM_DEATH_BACK)) << "a looping death anim is left alone";
}

// Running raises the run knob: the setter that ends with the done notify of type 2, without
// restarting the knob, on entering the state and on every update.
TEST_F(DogAnimStateTest, RunningRaisesTheRunKnobWithTheDoneNotify)
{
    enum : int { STATE_MOVE_RUN = 1, RUN_KNOB = 39 };
    // Takes a reference to the string, released at the end. Equal strings share one number, so the
    // notify can be compared as an integer.
    const unsigned int done = SL_GetString("done", 0);
    Enter(STATE_MOVE_RUN);
    // The first pass sees the knob as entering the state left it, the second as a plain update
    // left it.
    for (int pass = 0; pass < 2; ++pass) {
        const unsigned int info = XAnimFindInfo(m_info.tree, RUN_KNOB);
        ASSERT_NE(0u, info) << pass;
        EXPECT_EQ(done, XAnimGetInfo(info)->notifyName) << pass;
        EXPECT_EQ(2, XAnimGetInfo(info)->notifyType) << pass;
        EXPECT_FLOAT_EQ(1.0f, WeightAfterBlend(RUN_KNOB)) << pass;
        BG_UpdateEntityAnimState(-1, &m_es, &m_info);
    }
    SL_RemoveRefToString(done);
}

// Looking from the aim weighs each look node by its own direction and keeps the idle playing.
TEST_F(DogAnimStateTest, TheAimWeighsTheLookNodesBesideTheIdle)
{
    enum : int { STATE_STOP_IDLE = 14, ANIM_IDLE = 1, LOOK_DOWN = 41, LOOK_UP = 42, LOOK_RIGHT = 43, LOOK_LEFT = 44 };
    Enter(STATE_STOP_IDLE);
    // The sign picks the node and the magnitude is its weight: up-down 0.5 gives LOOK_UP 0.5,
    // left-right -0.25 gives LOOK_RIGHT 0.25, and the opposite nodes stay at 0.
    m_es.un2.animState.fAimUpDown = 0.5f;
    m_es.un2.animState.fAimLeftRight = -0.25f;
    BG_UpdateEntityAnimState(-1, &m_es, &m_info);
    XAnimUpdateWeightsObj(m_side->Get(DOG_ENT), 0.2f);
    EXPECT_FLOAT_EQ(1.0f, XAnimGetWeight(m_info.tree, ANIM_IDLE));
    EXPECT_FLOAT_EQ(0.5f, XAnimGetWeight(m_info.tree, LOOK_UP));
    EXPECT_FLOAT_EQ(0.25f, XAnimGetWeight(m_info.tree, LOOK_RIGHT));
    EXPECT_FLOAT_EQ(0.0f, XAnimGetWeight(m_info.tree, LOOK_DOWN));
    EXPECT_FLOAT_EQ(0.0f, XAnimGetWeight(m_info.tree, LOOK_LEFT));
}

TEST(ActorAnimStateNames, NamesCategoriesAndTheToggleBit)
{
    EXPECT_STREQ("death_front", Actor_GetAnimStateName(0x100 | 27));
    EXPECT_STREQ("death", Actor_GetAnimStateCategoryName(27));
    EXPECT_STREQ("traverse", Actor_GetAnimStateCategoryName(46));
    entity_state_t es = {};
    // Setting state 14 on a zeroed word stores 0x10e; the getter strips the toggle bit and returns
    // 14.
    Actor_SetAnimState(&es, 14, 3);
    int state = -1;
    int subState = -1;
    Actor_GetAnimState(&es, &state, &subState);
    EXPECT_EQ(14, state);
    EXPECT_EQ(3, subState);
    EXPECT_EQ(0x100 | 14, es.un2.animState.state);
}

TEST(ActorAnimStateNames, RunLeanWeights)
{
    // The three weights add up to 1 in each row. A positive lean shares with the right animation,
    // a negative one with the left: 0.975 splits evenly, while 0, 1 and NaN give the run
    // everything.
    const struct {
        float lean, run, left, right;
    } cases[] = {
        {0.5f, 0.0f, 0.0f, 1.0f},
        {0.975f, 0.5f, 0.0f, 0.5f},
        {1.0f, 1.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.0f, 0.0f},
        {-0.975f, 0.5f, 0.5f, 0.0f},
        {std::nanf(""), 1.0f, 0.0f, 0.0f},
    };
    for (const auto &c : cases) {
        float run = -1.0f, left = -1.0f, right = -1.0f;
        BG_DogRunLeanWeights(c.lean, &run, &left, &right);
        EXPECT_NEAR(c.run, run, 1e-5f) << c.lean;
        EXPECT_NEAR(c.left, left, 1e-5f) << c.lean;
        EXPECT_NEAR(c.right, right, 1e-5f) << c.lean;
    }
}

TEST(ActorAnimStateNames, ProneBlendInAndOut)
{
    // The last three values are the prone flag, the start time and the blend duration. At 1100,
    // 100 of 200 ms have passed, which gives 0.5.
    actor_prone_info_t in = {0, 0, 1, 1000, 200};
    EXPECT_FLOAT_EQ(0.5f, BG_ActorProneFraction(&in, 1100));
    // The query also updates the record: past 1200 it clears the duration, and the fraction then
    // stays at 1.
    EXPECT_TRUE(BG_ActorProneIsActive(&in, 1300));
    EXPECT_EQ(0, in.blendDuration) << "the blend in is over";
    EXPECT_FLOAT_EQ(1.0f, BG_ActorProneFraction(&in, 1300));
    // A negative duration blends out: after 50 of 200 ms the fraction is 1 - 0.25 = 0.75, and a
    // query after 1200 clears the prone flag.
    actor_prone_info_t out = {0, 0, 1, 1000, -200};
    EXPECT_FLOAT_EQ(0.75f, BG_ActorProneFraction(&out, 1050));
    EXPECT_FALSE(BG_ActorProneIsActive(&out, 1201));
    EXPECT_EQ(0, out.prone);
    actor_prone_info_t held = {1, 0, 1, 1000, 0};
    EXPECT_FALSE(BG_ActorProneIsActive(&held, 1000)) << "flag A holds it off";
}

TEST(ActorAnimStateNames, UnknownNamesGiveIdle)
{
    const unsigned int name = SL_GetString("no_such_state", 0);
    // Idle's own index is 0 too, so a caller cannot tell an unknown name from idle by the result.
    EXPECT_EQ(0, Actor_GetAnimStateIndex(name));
    SL_RemoveRefToString(name);
}

} // namespace
