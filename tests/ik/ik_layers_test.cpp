// IK layers and the pass: how weights fade, ease and are scaled down, the state time of 0, a
// skeleton left as animated, and transforms blended by the strongest upper layer.
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_entity_state.h"
#include "ik/ik_test_support.h"

namespace {

// Drives single layers by hand on a state claimed directly from the pool, without evaluating a
// skeleton, so a test controls both the clock and the flags.
class IKLayersTest : public IKPlayerTest {
protected:
    // A claimed state with its dvar cache filled, at time 2000.
    IKState *Claimed()
    {
        DObj *obj = Player();
        IKState *state = IK_FindFreeIKState(0, obj);
        state->time = 2000;
        IK_UpdateDvarCache(state);
        // Every layer starts level with the clock; otherwise its first update would count the time
        // since its old stamp as elapsed.
        for (IKLayer &layer : state->layers)
            layer.lastTime = state->time;
        return state;
    }
    // The layer's weight ms after its last update (the state's clock moves on).
    static float Advance(IKState *state, int ms, int layer, int32_t flags = 0)
    {
        // The stamp is set before the clock moves, so exactly ms elapse for this layer, whatever
        // the other layers did in between. The result is the weight as returned, which can differ
        // from the one stored in the layer.
        state->layers[layer].lastTime = state->time;
        state->time += ms;
        return IK_GetLayerWeight(state, layer, IK_GetLayerLerpTime(layer), flags);
    }
};

TEST_F(IKLayersTest, TheVehicleLayerSwitchesAtOnce)
{
    IKState *state = Claimed();
    EXPECT_EQ(0.0f, IK_GetLayerLerpTime(15));
    EXPECT_EQ(1.0f, Advance(state, 1, 15, EF_VEHICLE));
    EXPECT_EQ(0.0f, Advance(state, 1, 15, 0));
}

TEST_F(IKLayersTest, ALayerHeldOnReachesOneAfterExactlyItsLerpTime)
{
    IKState *state = Claimed();
    Advance(state, 299, 23);
    EXPECT_LT(state->layers[23].weight, 1.0f);
    // Starting again from zero makes the next step a full 300 ms fade; without it the 299 ms
    // already gained would count too.
    state->layers[23].weight = 0.0f;
    Advance(state, 300, 23);
    EXPECT_EQ(1.0f, state->layers[23].weight);
    // Half the lerp time takes half the weight away: 1 - 150 / 300 = 0.5.
    Advance(state, 150, 23, EF_MANTLE);
    EXPECT_FLOAT_EQ(0.5f, state->layers[23].weight) << "a veto fades it out at the same rate";
}

TEST_F(IKLayersTest, UpperLayersReturnEasedWeights)
{
    IKState *state = Claimed();
    // The stored weight is linear, 75 / 300 = 0.25, and only the returned one is eased: (1 -
    // cos(45 degrees)) / 2, about 0.146. Were the eased value stored, the next 75 ms would end
    // near 0.396 instead of 0.5.
    EXPECT_NEAR((1.0f - std::cos(static_cast<float>(M_PI) / 4.0f)) / 2.0f, Advance(state, 75, 23), 1e-6f);
    EXPECT_FLOAT_EQ(0.25f, state->layers[23].weight);
    EXPECT_NEAR(0.5f, Advance(state, 75, 23), 1e-6f);
    EXPECT_FLOAT_EQ(0.25f, Advance(state, 75, 0, EF_CROUCHING)) << "lower layers are linear";
}

TEST_F(IKLayersTest, LayerTwoAtHalfOrMoreZeroesTheScaledUpperLayers)
{
    IKState *state = Claimed();
    Advance(state, 300, 23);
    // Layer 2 has to be updated before the upper layers are asked, since its update leaves the
    // scale in the state for them. Two steps of 375 ms take that scale from 1 to 0.5 and then to
    // 0.
    Advance(state, 375, 2, EF_PRONE);
    EXPECT_FLOAT_EQ(0.5f, state->upperLayerScale);
    EXPECT_NEAR(0.5f, IK_GetLayerWeight(state, 23, 0.3f, 0), 1e-6f);
    // Layer 18 was not advanced before, so its stamp is still 2000 while the clock reads 2675;
    // this one call covers more than its 300 ms and brings it to full weight.
    EXPECT_EQ(1.0f, IK_GetLayerWeight(state, 18, 0.3f, 0)) << "layer 18 is not scaled";
    Advance(state, 375, 2, EF_PRONE);
    EXPECT_EQ(0.0f, state->upperLayerScale);
    EXPECT_EQ(0.0f, IK_GetLayerWeight(state, 23, 0.3f, 0));
}

TEST_F(IKLayersTest, AStateTimeOfZeroRunsAsTenThousand)
{
    DObj *obj = Player();
    RunFrames(obj, 1000, 2);
    Evaluate(obj, 0);
    EXPECT_EQ(10000, State()->time);
}

TEST_F(IKLayersTest, WithNoUpperLayerWeightedTheSkeletonStaysAsAnimated)
{
    Dvar_SetBool(Dvar(IKDVAR_FOOT_TEST), true);
    DObj *obj = Player();
    Dvar_SetBool(Dvar(IKDVAR_ENABLE), false);
    std::vector<DObjAnimMat> animated(Evaluate(obj, 1000), Evaluate(obj, 1000) + IKBONE_COUNT);
    Dvar_SetBool(Dvar(IKDVAR_ENABLE), true);
    // Clears any refusal left by the evaluation with IK off, so that the instance can be asked
    // again.
    DObjSetNotIKEntity(obj, false);
    g_entities[0].s.lerp.eFlags = EF_MANTLE;
    // Twenty frames of 50 ms are a full second, well past a 0.3 s fade.
    const int time = RunFrames(obj, 1050, 20);
    EXPECT_FALSE(State()->active);
    // The pass itself, asked directly, restores the root and changes no bone.
    const DObjAnimMat *skel = Evaluate(obj, time + 50);
    // With every part bit set the pass may touch any bone, so an unchanged skeleton is not merely
    // the result of an empty request.
    uint32_t all[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    IKState *state = State();
    std::memcpy(state->calcBones, all, sizeof(all));
    IK_Process(state);
    // Comparing bytes covers rotations as well as positions, and would catch even the rounding of
    // a bone that was computed again to nearly the same place.
    for (int bone = 0; bone < IKBONE_COUNT; ++bone)
        EXPECT_EQ(0, std::memcmp(&animated[bone], &skel[bone], sizeof(DObjAnimMat))) << bone;
    Dvar_SetBool(Dvar(IKDVAR_FOOT_TEST), false);
}

TEST_F(IKLayersTest, TheStrongestUpperLayerAtHalfGivesHalfwayTransforms)
{
    IKState *state = Claimed();
    // Each IK bone maps to the instance bone of the same number, so index 5 means the same bone in
    // all three arrays.
    for (int bone = 0; bone < IKBONE_COUNT; ++bone)
        state->objBone[bone] = static_cast<uint8_t>(bone);
    float pre[IKBONE_COUNT][4][4], post[IKBONE_COUNT][4][4], out[IKBONE_COUNT][4][4];
    for (int bone = 0; bone < IKBONE_COUNT; ++bone) {
        IK_MatrixIdentity(pre[bone]);
        IK_MatrixIdentity(post[bone]);
    }
    // Bone 5 turned a quarter about z and raised by 4.
    const float quarter[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    const float raised[3] = {0, 0, 4};
    IK_MatrixFromAxisOrigin(post[5], raised, quarter, 1.0f);
    state->matArrayPreIK = pre;
    state->matArrayPostIK = post;
    state->matArrayOutput = out;
    // All weights start at zero so that only the two set below compete. The larger, 0.5, must win:
    // adding them would give 0.75 and a height of 3, the smaller alone a height of 1.
    for (IKLayer &layer : state->layers)
        layer.weight = 0.0f;
    state->layers[23].weight = 0.5f;
    state->layers[21].weight = 0.25f;
    IK_GenerateIKXformMatrices(state);
    // The first row is the bone's x axis, so its angle in the xy plane is the turn: half of 90
    // degrees. The height is likewise half of 4.
    EXPECT_NEAR(45.0f, std::atan2(out[5][0][1], out[5][0][0]) * 180.0f / static_cast<float>(M_PI), 1e-4f);
    EXPECT_NEAR(2.0f, out[5][3][2], 1e-6f);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(i == j ? 1.0f : 0.0f, out[4][i][j], 1e-6f) << "an unchanged bone stays the identity";
    }
    // The arrays are locals of this test, so the state must not keep pointing at them.
    state->matArrayPreIK = state->matArrayPostIK = state->matArrayOutput = nullptr;
}

} // namespace
