// The left hand on the weapon: where each hold type expects the hand's grip in the weapon tag's
// frame, and the hand placed at the weapon's offset when its grip is there.
#include <gtest/gtest.h>

#include "ik/ik_test_support.h"

namespace {

using IKUpperBodyTest = IKPlayerTest;

TEST_F(IKUpperBodyTest, TheHoldTypePointDecidesWhetherTheLeftHandGoesToTheWeapon)
{
    DObj *obj = Player();
    IKState *state = IK_FindFreeIKState(0, obj);
    state->time = 2000;
    IK_UpdateDvarCache(state);
    std::memset(state->calcBones, 0xFF, sizeof(state->calcBones));
    state->limbsReady = 1;
    float post[IKBONE_COUNT][4][4];
    for (auto &m : post)
        IK_MatrixIdentity(m);
    // The weapon tag 10 units ahead of the right hand, the rest at the origin.
    post[IKBONE_WEAPON][3][0] = 10.0f;
    state->matArrayPostIK = post;
    for (IKLayer &layer : state->layers) {
        layer.lastTime = state->time;
        layer.weight = 0.0f;
    }
    state->layers[12].weight = 1.0f;
    Vec3Set(state->handOffset, 1.0f, 2.0f, 3.0f);
    Vec3Clear(state->handRotation);
    state->handChangeTime = 1;
    const struct {
        int holdType;
        bool placed;
    } cases[] = {{2, true}, {4, false}, {0, false}};
    for (const auto &c : cases) {
        state->weaponHoldType = c.holdType;
        // The hand's grip, 2.3 along its first axis, at (-18, 1.6, 0) in the tag's frame.
        IK_MatrixIdentity(state->handTargets[0]);
        Vec3Set(state->handTargets[0][3], 10.0f - 18.0f - 2.3f, 1.6f, 0.0f);
        IK_MatrixIdentity(state->handTargets[1]);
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
    state->matArrayPostIK = nullptr;
}

} // namespace
