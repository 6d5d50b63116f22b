// The left hand on the weapon: where each hold type expects the hand's grip in the weapon tag's
// frame, the hand placed at the weapon's offset when its grip is there, and a new offset reached
// over 100 ms.
#include <gtest/gtest.h>

#include "ik/ik_test_support.h"
#include "support/cl_debug_capture.h"

namespace {

class IKUpperBodyTest : public IKPlayerTest {
protected:
    // A claimed state whose post-IK bones all stand at the origin but the weapon tag, 10 units
    // ahead; layer 12 fully on, the hand offset (1, 2, 3) without rotation.
    IKState *HandState()
    {
        DObj *obj = Player();
        IKState *state = IK_FindFreeIKState(0, obj);
        state->time = 2000;
        IK_UpdateDvarCache(state);
        std::memset(state->calcBones, 0xFF, sizeof(state->calcBones));
        state->limbsReady = 1;
        for (auto &m : m_post)
            IK_MatrixIdentity(m);
        m_post[IKBONE_WEAPON][3][0] = 10.0f;
        state->matArrayPostIK = m_post;
        for (IKLayer &layer : state->layers) {
            layer.lastTime = state->time;
            layer.weight = 0.0f;
        }
        state->layers[12].weight = 1.0f;
        Vec3Set(state->handOffset, 1.0f, 2.0f, 3.0f);
        Vec3Clear(state->handRotation);
        state->handChangeTime = 1;
        return state;
    }
    // The left hand with its grip (2.3 along its first axis) at (-18, 1.6, 0) in the tag's frame.
    static void HandAtHoldPointOfType2(IKState *state)
    {
        IK_MatrixIdentity(state->handTargets[0]);
        Vec3Set(state->handTargets[0][3], 10.0f - 18.0f - 2.3f, 1.6f, 0.0f);
        IK_MatrixIdentity(state->handTargets[1]);
    }
    void TearDown() override
    {
        State()->matArrayPostIK = nullptr;
        IKPlayerTest::TearDown();
    }

    float m_post[IKBONE_COUNT][4][4];
};

TEST_F(IKUpperBodyTest, TheHoldTypePointDecidesWhetherTheLeftHandGoesToTheWeapon)
{
    IKState *state = HandState();
    const struct {
        int holdType;
        bool placed;
    } cases[] = {{2, true}, {4, false}, {0, false}};
    for (const auto &c : cases) {
        state->weaponHoldType = c.holdType;
        HandAtHoldPointOfType2(state);
        IK_UpdateLeftHandTarget(state);
        const float *hand = state->handTargets[0][3];
        if (c.placed) {
            EXPECT_NEAR(11.0f, hand[0], 1e-4f) << "the tag moved by the hand offset";
            EXPECT_NEAR(2.0f, hand[1], 1e-4f);
            EXPECT_NEAR(3.0f, hand[2], 1e-4f);
        } else {
            EXPECT_NEAR(-10.3f, hand[0], 1e-4f) << "hold type " << c.holdType << ": too far from its point";
        }
    }
}

TEST_F(IKUpperBodyTest, ANewHandOffsetIsReachedOver100Milliseconds)
{
    IKState *state = HandState();
    state->weaponHoldType = 2;
    Vec3Set(state->prevHandOffset, 1.0f, 2.0f, 3.0f);
    Vec3Set(state->handOffset, 5.0f, 2.0f, 3.0f);
    const struct {
        int since;
        float x;
    } cases[] = {{0, 11.0f}, {50, 13.0f}, {100, 15.0f}, {400, 15.0f}};
    for (const auto &c : cases) {
        state->handChangeTime = state->time - c.since;
        HandAtHoldPointOfType2(state);
        IK_UpdateLeftHandTarget(state);
        EXPECT_NEAR(c.x, state->handTargets[0][3][0], 1e-4f) << c.since << " ms after the change";
    }
}

// While "ik_ai_hand_tuning" is set, a client state shows where the hold type expects the grip: a
// line (colour 3) from that point to the hand's grip, in world space. A server state draws none.
TEST_F(IKUpperBodyTest, HandTuningOnAClientStateDrawsTheLineFromTheHoldPointToTheGrip)
{
    IKState *state = HandState();
    IK_MatrixIdentity(state->entityWorldMat);
    state->dvarCache[IKDVAR_AI_HAND_TUNING].integer = 1;
    state->weaponHoldType = 0;
    HandAtHoldPointOfType2(state);
    TestDebug_ClearLines();
    IK_UpdateLeftHandTarget(state);
    EXPECT_EQ(0, TestDebug_LineCount()) << "a server state";
    state->isServer = 0;
    HandAtHoldPointOfType2(state);
    IK_UpdateLeftHandTarget(state);
    ASSERT_EQ(1, TestDebug_LineCount());
    const TestDebugLine &line = TestDebug_Lines()[0];
    const float from[3] = {10.0f - 4.0f, 0.1f, -3.4f}; // hold type 0's point in the tag's frame
    const float to[3] = {10.0f - 18.0f, 1.6f, 0.0f};   // the grip
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(from[i], line.start[i], 1e-4f) << i;
        EXPECT_NEAR(to[i], line.end[i], 1e-4f) << i;
    }
    EXPECT_EQ(0.0f, line.color[0]);
    EXPECT_EQ(0.75f, line.color[1]);
    EXPECT_EQ(0.75f, line.color[2]);
    state->isServer = 1;
}

} // namespace
