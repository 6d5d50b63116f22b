/*
 * Checks what happens when the legs or torso of a player change animation: how long the blend
 * lasts, how fast the new animation plays, and what weights the animation tree ends with.
 * BG_SetLerpFrameAnimation picks the blend time from the old and new animations, keeps it in the
 * frame and sets goals in the tree; the weights reach them only once XAnimUpdateWeightsObj passes
 * time. BG_RunLerpFrameRate compares the distance moved between two snapshots with the animation's
 * move speed. Results depend on what the frame held before, so the order of calls within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "bgame/bg_player_lerp.h"
#include "bgame/bg_player_model.h"
#include "bgame/bg_player_side_support.h"
#include "qcommon/com_error.h"
#include "support/engine_env.h"
#include "xanim/xanim.h"

namespace {

enum : int {
    STAND = 3,
    WALK = 4,
    RUN = 5,
    CROUCH_WALK = 6,
    CLIMB = 7,
};

class PlayerLerpTest : public PlayerModelTest {
protected:
    void SetUp() override
    {
        PlayerModelTest::SetUp();
        // A move speed marks an animation as moving and is also what the measured speed is divided
        // by.
        Anim(WALK)->moveSpeed = 100.0f;
        Anim(RUN)->moveSpeed = 85.0f;
        Anim(CLIMB)->moveSpeed = 100.0f;
        Anim(CLIMB)->flags |= ANIMFL_CLIMB;
        m_es = PlayerState();
        // Builds the player's object first, since the weight updates in the tests run on it.
        BG_UpdatePlayerDObj(-1, nullptr, &m_es, m_ci, 0);
        ASSERT_NE(nullptr, m_side->Get(kClient));
    }
    // Returns the blend time in milliseconds. The frame keeps the animation, which is then the old
    // one for the next call.
    int BlendInto(lerp_frame_t *frame, int anim)
    {
        BG_SetLerpFrameAnimation(anim, frame, -1, m_ci, &m_es);
        return frame->animationTime;
    }
    // The rate after moving by offset over 50 ms on that animation.
    float RateAfter(int anim, const vec3_t offset)
    {
        const vec3_t origin = {0.0f, 0.0f, 0.0f};
        const vec3_t angles = {0.0f, 0.0f, 0.0f};
        m_side->state.latestSnapshotTime = 1000;
        // This call only records where and when the player was; the next one, 50 ms later, has
        // something to measure against.
        BG_RunLerpFrameRate(m_ci, &m_ci->legs, -1, anim, &m_es, origin, angles);
        m_side->state.latestSnapshotTime = 1050;
        BG_RunLerpFrameRate(m_ci, &m_ci->legs, -1, anim, &m_es, offset, angles);
        return m_ci->legs.animSpeedScale;
    }
    entity_state_t m_es = {};
};

TEST_F(PlayerLerpTest, BlendTimesFollowTheMovementOfTheOldAndNewAnimations)
{
    EXPECT_EQ(0, BlendInto(&m_ci->legs, WALK)) << "the first legs animation has no blend";
    // Unlike the legs, the torso blends into its very first animation.
    EXPECT_EQ(133, BlendInto(&m_ci->torso, WALK));
    EXPECT_EQ(267, BlendInto(&m_ci->torso, STAND)) << "no blend times after a moving animation";
    EXPECT_EQ(133, BlendInto(&m_ci->torso, WALK)) << "a moving animation after a still one";
    Anim(STAND)->blendTime = 50;
    EXPECT_EQ(50, BlendInto(&m_ci->torso, STAND)) << "its own blend time holds";
}

TEST_F(PlayerLerpTest, AStanceChangeHoldsLaterLegsBlendsForItsRemainingTime)
{
    Anim(CROUCH_WALK)->stanceBits = 0x2;
    BlendInto(&m_ci->legs, STAND);
    BlendInto(&m_ci->legs, CROUCH_WALK);
    EXPECT_EQ(m_side->state.time + 400, m_ci->stanceTransitionTime);
    m_side->state.time += 100;
    // The same stance as the crouched walk, so no new change begins and 300 of the 400 ms are
    // left.
    Anim(WALK)->stanceBits = 0x2;
    EXPECT_EQ(300, BlendInto(&m_ci->legs, WALK)) << "a crouched walk 100 ms later";
}

TEST_F(PlayerLerpTest, TheNewAnimationReachesFullWeightAfterItsBlend)
{
    // The first legs animation has no blend, so another one has to come before the one being
    // measured.
    BlendInto(&m_ci->legs, STAND);
    const int blend = BlendInto(&m_ci->legs, WALK);
    XAnimUpdateWeightsObj(m_side->Get(kClient), static_cast<float>(blend) * 0.001f);
    EXPECT_FLOAT_EQ(1.0f, XAnimGetWeight(m_ci->pXAnimTree, WALK));
}

// The torso's animation takes the "torso" node to full weight and leaves the "legs" node a trace;
// a torso without one gives the legs back the whole body.
TEST_F(PlayerLerpTest, TheTorsoAnimationSetsBothBodyNodes)
{
    // Nodes of the tree that stand above the single animations and share the body between torso
    // and legs.
    enum : unsigned int { TORSO_NODE = 1, LEGS_NODE = 2 };
    BlendInto(&m_ci->legs, CROUCH_WALK);
    const float blend = static_cast<float>(BlendInto(&m_ci->torso, WALK)) * 0.001f;
    XAnimUpdateWeightsObj(m_side->Get(kClient), blend);
    EXPECT_FLOAT_EQ(1.0f, XAnimGetWeight(m_ci->pXAnimTree, TORSO_NODE));
    EXPECT_FLOAT_EQ(0.01f, XAnimGetWeight(m_ci->pXAnimTree, LEGS_NODE));
    // Animation 0 stands for none, which hands the body back over a blend of its own.
    const float back = static_cast<float>(BlendInto(&m_ci->torso, 0)) * 0.001f;
    XAnimUpdateWeightsObj(m_side->Get(kClient), back);
    EXPECT_FLOAT_EQ(0.0f, XAnimGetWeight(m_ci->pXAnimTree, TORSO_NODE));
    EXPECT_FLOAT_EQ(1.0f, XAnimGetWeight(m_ci->pXAnimTree, LEGS_NODE));
}

TEST_F(PlayerLerpTest, MeasuredRatesAreClampedByMoveSpeed)
{
    const vec3_t creep = {0.025f, 0.0f, 0.0f};
    const vec3_t climb = {0.0f, 0.0f, 0.025f};
    // 0.025 units in 0.05 s is 0.5 per second, and divided by the move speed of 100 that is 0.005.
    // A climb stops at such a rate, while a walk is held at 0.1 or more.
    EXPECT_FLOAT_EQ(0.0f, RateAfter(CLIMB, climb)) << "0.005 on a climb";
    // An empty frame makes the next measurement start afresh, as RateAfter sets the snapshot time
    // back to 1000.
    m_ci->legs = {};
    EXPECT_FLOAT_EQ(0.1f, RateAfter(WALK, creep)) << "0.005 on a walk";
    m_ci->legs = {};
    // 14.875 units in 50 ms is 3.5 times the move speed, above the limit of 2.5.
    const vec3_t fast85 = {3.5f * 85.0f * 0.05f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(2.5f, RateAfter(RUN, fast85));
    m_ci->legs = {};
    // At this low move speed the same 3.5 is cut to 3 instead, so the upper limit depends on the
    // move speed.
    Anim(RUN)->moveSpeed = 10.0f;
    const vec3_t fast10 = {3.5f * 10.0f * 0.05f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(3.0f, RateAfter(RUN, fast10));
    const vec3_t angles = {0.0f, 0.0f, 0.0f};
    BG_RunLerpFrameRate(m_ci, &m_ci->legs, -1, RUN, &m_es, creep, angles);
    EXPECT_FLOAT_EQ(3.0f, m_ci->legs.animSpeedScale) << "the same snapshot time changes nothing";
}

TEST_F(PlayerLerpTest, AnAnimationNumberBeyondTheTableDrops)
{
    // The table has 9 entries, so 20 is out of range. The message shows the number without the
    // 0x400.
    ASSERT_TRUE(EngineEnv_Raises([&] { BlendInto(&m_ci->legs, 0x400 | 20); }));
    EXPECT_NE(std::string::npos, std::string(com_errorMessage).find("Player animation index out of range (9): 20"));
}

TEST_F(PlayerLerpTest, AFadedOutAnimationIsClearedFromItsFrame)
{
    BlendInto(&m_ci->torso, WALK);
    // A goal of 0 with no blend time, then an update: the frame is cleared because the weight has
    // really reached 0.
    XAnimClearTreeGoalWeights(m_ci->pXAnimTree, WALK, 0.0f, 0);
    XAnimUpdateWeightsObj(m_side->Get(kClient), 0.05f);
    BG_ClearFinishedLerpFrame(&m_ci->torso, m_ci->pXAnimTree);
    EXPECT_EQ(0, m_ci->torso.animationNumber);
    EXPECT_EQ(nullptr, m_ci->torso.animation);
    // Clearing puts in 167 in place of the 133 that the walk had set.
    EXPECT_EQ(167, m_ci->torso.animationTime);
}

TEST_F(PlayerLerpTest, APendingModelRefreshWaitsForTheTorsoAnimation)
{
    // The dirty flag starts clear, so finding it set later proves that the refresh was passed on
    // to it.
    m_ci->dobjDirty = 0;
    m_ci->pendingModelRefresh = 1;
    BlendInto(&m_ci->legs, WALK);
    BlendInto(&m_ci->torso, 0);
    EXPECT_EQ(1, m_ci->pendingModelRefresh) << "neither the legs nor an empty torso take it";
    BlendInto(&m_ci->torso, WALK);
    EXPECT_EQ(0, m_ci->pendingModelRefresh);
    EXPECT_EQ(1, m_ci->dobjDirty) << "the torso's new animation rebuilds the model list";

    m_ci->dobjDirty = 0;
    m_ci->pendingModelRefresh = 1;
    BlendInto(&m_ci->torso, 0x400);
    // The entity state has to ask for the same empty torso as the frame; a real animation there
    // would take the refresh the other way.
    m_es.un2.anim.torsoAnim = 0x400;
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    BG_PlayerAnimation(-1, &m_es, m_ci, origin, origin);
    EXPECT_EQ(0, m_ci->pendingModelRefresh) << "a torso without an animation takes it at once";
    EXPECT_EQ(1, m_ci->dobjDirty);
}

} // namespace
