#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "xanim_pose_test_support.h"

namespace {

// Root motion along x, from 0 to `distance` over the animation, in 11 evenly spaced keys of 8
// bits (0, 25, .. 250 of 255).
XAnimTransKeys Walk(float distance)
{
    std::vector<std::array<uint16_t, 3>> keys;
    for (int k = 0; k <= 10; ++k)
        keys.push_back({static_cast<uint16_t>(25 * k), 0, 0});
    return XAnimTransKeys::Keys(true, {0, 0, 0}, {distance * 255.0f / 250.0f, 0, 0}, keys);
}

class XAnimDeltaTest : public XAnimPoseTest {
protected:
    void SetUp() override
    {
        XAnimPoseTest::SetUp();
        m_model.NameBones({"root", "b1"});
        // Walks of 100 and 20 units, a part without root motion, a looping walk of 100 units a
        // cycle, and a half turn of the yaw.
        Load("walk100", XAnimFileWriter().Frames(11).RootMotion(XAnimRotKeys::None(), Walk(100.0f)));
        Load("walk20", XAnimFileWriter().Frames(11).RootMotion(XAnimRotKeys::None(), Walk(20.0f)));
        Load("still", XAnimFileWriter().Frames(11).Part(
                          {"b1", XAnimRotKeys::None(), XAnimTransKeys::Const({50.0f, 0.0f, 0.0f})}));
        Load("cycle", XAnimFileWriter().Frames(10).Looping().RootMotion(XAnimRotKeys::None(), Walk(100.0f)));
        Load("turn", XAnimFileWriter().Frames(2).RootMotion(XAnimRotKeys::ZOnly({0, 32767}), XAnimTransKeys::None()));
        m_anims = FlatList({"walk100", "walk20", "still", "cycle", "turn"});
        m_obj = Object(m_model.Get(), m_anims);
    }
    void TearDown() override
    {
        m_model.ReleaseNames();
        XAnimPoseTest::TearDown();
    }
    // The anim plays at the weight and moved from oldTime to time in the last update.
    void Play(unsigned int animIndex, float weight, float oldTime, float time)
    {
        Weigh(m_obj, animIndex, weight);
        StateOf(m_obj, animIndex)->oldTime = oldTime;
        StateOf(m_obj, animIndex)->currentAnimTime = time;
    }

    InMemoryModel m_model;
    XAnim_s *m_anims = nullptr;
    DObj *m_obj = nullptr;
};

} // namespace

TEST_F(XAnimDeltaTest, AnAnimNotPlayingGivesIdentityAndZero)
{
    float rot[2] = {5.0f, 5.0f};
    float quat[4] = {5.0f, 5.0f, 5.0f, 5.0f};
    float pos[3] = {5.0f, 5.0f, 5.0f};
    XAnimCalcDelta(m_obj, 1, rot, pos, false);
    EXPECT_EQ(rot[0], 0.0f);
    EXPECT_EQ(rot[1], 1.0f);
    EXPECT_EQ(pos[0], 0.0f);
    XAnimCalcAbsDelta(m_obj, 1, quat, pos);
    EXPECT_EQ(quat[3], 1.0f);
    EXPECT_EQ(quat[0] + quat[1] + quat[2], 0.0f);
    EXPECT_EQ(pos[0] + pos[1] + pos[2], 0.0f);
}

TEST_F(XAnimDeltaTest, WeightedChildrenAverageTheirTranslations)
{
    Play(1, 0.25f, 0.0f, 0.5f); // 50 units
    Play(2, 0.75f, 0.0f, 0.5f); // 10 units
    float rot[2];
    float pos[3];
    XAnimCalcDelta(m_obj, 0, rot, pos, false);
    EXPECT_NEAR(pos[0], 20.0f, 1e-3f);
    EXPECT_EQ(rot[0], 0.0f);
    EXPECT_EQ(rot[1], 1.0f);

    // A playing animation without root motion does not dilute the average.
    Play(3, 0.5f, 0.0f, 0.5f);
    XAnimCalcDelta(m_obj, 0, rot, pos, false);
    EXPECT_NEAR(pos[0], 20.0f, 1e-3f);

    // Where the animations put the origin now: the same weighted average.
    float quat[4];
    XAnimCalcAbsDelta(m_obj, 0, quat, pos);
    EXPECT_NEAR(pos[0], 20.0f, 1e-3f);
    EXPECT_NEAR(quat[3], 1.0f, 1e-6f);

    // By goal weights the first walk counts alone once the second fades out; by current ones
    // the second still counts.
    XAnimSetGoalWeightNoParents(m_obj, 2, 0.0f, 1.0f, 1.0f, 0, 0, false, -1);
    XAnimCalcDelta(m_obj, 0, rot, pos, true);
    EXPECT_NEAR(pos[0], 50.0f, 1e-3f);
    XAnimCalcDelta(m_obj, 0, rot, pos, false);
    EXPECT_NEAR(pos[0], 20.0f, 1e-3f);
    XAnimCalcAbsDelta(m_obj, 0, quat, pos);
    EXPECT_NEAR(pos[0], 50.0f, 1e-3f);
}

TEST_F(XAnimDeltaTest, ASingleWeightedChildCountsFully)
{
    Play(1, 0.1f, 0.2f, 0.5f);
    float rot[2];
    float pos[3];
    XAnimCalcDelta(m_obj, 0, rot, pos, false);
    EXPECT_NEAR(pos[0], 30.0f, 1e-3f);
}

TEST_F(XAnimDeltaTest, ALoopingAnimationMovesForwardAcrossTheWrap)
{
    Play(4, 1.0f, 0.9f, 0.1f);
    float rot[2];
    float pos[3];
    XAnimCalcDelta(m_obj, 4, rot, pos, false);
    EXPECT_NEAR(pos[0], 20.0f, 1e-3f);
    XAnimGetRelDelta(m_anims, 4, rot, pos, 0.9f, 0.1f);
    EXPECT_NEAR(pos[0], 20.0f, 1e-3f);
}

TEST_F(XAnimDeltaTest, AYawWithAZeroComponentIsTheIdentityOnlyForTheTree)
{
    // A half turn from time 0 to 1: the relative yaw is (1, 0).
    Play(5, 1.0f, 0.0f, 1.0f);
    float rot[2];
    float pos[3];
    XAnimCalcDelta(m_obj, 5, rot, pos, false);
    EXPECT_EQ(rot[0], 0.0f);
    EXPECT_EQ(rot[1], 1.0f);
    XAnimGetRelDelta(m_anims, 5, rot, pos, 0.0f, 1.0f);
    EXPECT_NEAR(rot[0], 1.0f, 1e-6f);
    EXPECT_EQ(rot[1], 0.0f);

    float quat[4];
    XAnimGetDeltaAtTime(m_anims, 5, quat, pos, 1.0f);
    EXPECT_NEAR(quat[2], 1.0f, 1e-6f);
    EXPECT_EQ(quat[3], 0.0f);
}

TEST_F(XAnimDeltaTest, OneAnimationOfAListWithoutATree)
{
    float rot[2] = {5.0f, 5.0f};
    float quat[4] = {5.0f, 5.0f, 5.0f, 5.0f};
    float pos[3] = {5.0f, 5.0f, 5.0f};
    XAnimGetRelDelta(m_anims, 0, rot, pos, 0.0f, 1.0f);
    EXPECT_EQ(rot[0], 0.0f);
    EXPECT_EQ(rot[1], 1.0f);
    EXPECT_EQ(pos[0], 0.0f);
    XAnimGetDeltaAtTime(m_anims, 0, quat, pos, 0.5f);
    EXPECT_EQ(quat[3], 1.0f);
    EXPECT_EQ(pos[0], 0.0f);

    XAnimGetRelDelta(m_anims, 1, rot, pos, 0.2f, 0.7f);
    EXPECT_NEAR(pos[0], 50.0f, 1e-3f);
    XAnimGetDeltaAtTime(m_anims, 1, quat, pos, 1.0f);
    EXPECT_NEAR(pos[0], 100.0f, 1e-3f);
    // No root motion: nothing, and the identity.
    XAnimGetDeltaAtTime(m_anims, 3, quat, pos, 1.0f);
    EXPECT_EQ(quat[3], 1.0f);
    EXPECT_EQ(pos[0], 0.0f);
}
