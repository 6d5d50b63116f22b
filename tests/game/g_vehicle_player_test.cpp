#include "game/g_vehicle_player.h"

#include <gtest/gtest.h>

#include "qcommon/com_error.h"
#include "support/engine_test_env.h"
#include "xanim/xanim_test_support.h"

namespace {

TEST(VehicleSeatSample, MiddleSampleWithinTheLayer)
{
    struct Case {
        int count;
        int index;
        float fraction;
    } cases[] = {{1, 0, 0.0f}, {2, 1, 0.0f}, {3, 1, 0.5f}, {4, 2, 0.0f}, {5, 2, 0.5f}};
    for (const Case &c : cases) {
        const VehicleSeatSample s = G_VehicleSeatSample(c.count);
        EXPECT_EQ(s.index, c.index) << c.count;
        EXPECT_FLOAT_EQ(s.fraction, c.fraction) << c.count;
    }
}

// The search starts at the last layer: ending there, or past the first, gives one layer 1.
TEST(VehicleSeatPickLayer, TopBlendAndBottom)
{
    const float heights[] = {0.0f, 10.0f, 20.0f};
    VehicleSeatLayerPick pick = G_VehicleSeatPickLayer(heights, 3, 15.0f);
    EXPECT_EQ(pick.layer, 2);
    EXPECT_EQ(pick.previous, -1);
    EXPECT_FLOAT_EQ(pick.weight, 1.0f);

    // The search ends inside the list: blended with the layer tried before it.
    const float falling[] = {20.0f, 10.0f, 0.0f};
    pick = G_VehicleSeatPickLayer(falling, 3, 15.0f);
    EXPECT_EQ(pick.layer, 0);
    EXPECT_EQ(pick.previous, 1);
    EXPECT_FLOAT_EQ(pick.weight, 0.5f);

    pick = G_VehicleSeatPickLayer(falling, 3, 25.0f);
    EXPECT_EQ(pick.layer, 0);
    EXPECT_EQ(pick.previous, -1);
    EXPECT_FLOAT_EQ(pick.weight, 1.0f);
}

// Layers of one height (animation data) never divide by zero: the weight stays within 0..1.
TEST(VehicleSeatPickLayer, EqualLayerHeightsKeepAWholeWeight)
{
    struct Case {
        float heights[3];
        float target;
        int layer;
        float weight;
    } cases[] = {
        {{5.0f, 5.0f, 5.0f}, 5.0f, 2, 1.0f}, {{5.0f, 5.0f, 0.0f}, 5.0f, 1, 1.0f},
        {{5.0f, 5.0f, 0.0f}, 2.5f, 1, 0.5f}, {{0.0f, 0.0f, 0.0f}, 1.0f, 0, 1.0f},
    };
    for (const Case &c : cases) {
        const VehicleSeatLayerPick pick = G_VehicleSeatPickLayer(c.heights, 3, c.target);
        EXPECT_EQ(pick.layer, c.layer) << c.target;
        EXPECT_FLOAT_EQ(pick.weight, c.weight) << c.target;
    }
}

// A layer of seat samples whose root motion sits at the given heights.
class VehicleSeatLayerHeightTest : public XAnimTest {
protected:
    XAnim_s *Layer(const std::vector<float> &heights)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < heights.size(); ++i) {
            names.push_back("seat_sample" + std::to_string(m_next++));
            Load(names.back(), XAnimFileWriter().Frames(2).RootMotion(
                                   XAnimRotKeys::None(), XAnimTransKeys::Const({0.0f, 0.0f, heights[i]})));
        }
        return FlatList(names);
    }
    int m_next = 0;
};

TEST_F(VehicleSeatLayerHeightTest, MiddleSampleOrTheBlendOfTwo)
{
    // Two samples: sample 1 alone. Three: halfway from sample 1 to sample 2.
    EXPECT_NEAR(G_VehicleSeatLayerHeight(Layer({10.0f, 30.0f}), 0), 30.0f, 1e-3f);
    EXPECT_NEAR(G_VehicleSeatLayerHeight(Layer({10.0f, 20.0f, 40.0f}), 0), 30.0f, 1e-3f);
    EXPECT_NEAR(G_VehicleSeatLayerHeight(Layer({12.0f}), 0), 12.0f, 1e-3f);
}

// A seat animation (entry 0) over height layers (entries 1..N), each over its samples, whose
// root motion sits at the sample's height.
class VehicleSeatBlendTest : public XAnimTest {
protected:
    void Build(const std::vector<std::vector<float>> &layers)
    {
        unsigned int size = 1 + static_cast<unsigned int>(layers.size());
        for (const auto &layer : layers)
            size += static_cast<unsigned int>(layer.size());
        m_anims = XAnimCreateAnimList("seat", size, Hunk_AllocXAnimPrecache);
        XAnimBlend(m_anims, 0, "seat", 1, static_cast<unsigned int>(layers.size()), 0);
        unsigned int next = 1 + static_cast<unsigned int>(layers.size());
        for (unsigned int i = 0; i < layers.size(); ++i) {
            m_layer.push_back(1 + i);
            m_samples.push_back(next);
            const std::string layerName = "layer" + std::to_string(i);
            if (layers[i].empty()) { // a plain animation where a layer belongs
                Load(layerName, XAnimFileWriter().Frames(2));
                XAnimCreate(m_anims, 1 + i, layerName.c_str());
                continue;
            }
            XAnimBlend(m_anims, 1 + i, layerName.c_str(), next, static_cast<unsigned int>(layers[i].size()), 0);
            for (float h : layers[i]) {
                const std::string name = "seat_h" + std::to_string(next);
                Load(name, XAnimFileWriter().Frames(2).RootMotion(XAnimRotKeys::None(),
                                                                  XAnimTransKeys::Const({0.0f, 0.0f, h})));
                XAnimCreate(m_anims, next++, name.c_str());
            }
        }
        XAnimProcessListFlags(m_anims);
        m_model.NameBones({"root", "b1"});
        m_obj = Object(m_model.Get(), m_anims);
    }
    void TearDown() override
    {
        m_model.ReleaseNames();
        XAnimTest::TearDown();
    }
    // The goal weight the blend gave the anim (0 when it holds no info).
    float Weight(unsigned int anim) const
    {
        const unsigned int info = XAnimFindInfo(m_obj->tree, anim);
        return info ? XAnimGetInfo(info)->state.goalWeight : 0.0f;
    }

    InMemoryModel m_model;
    XAnim_s *m_anims = nullptr;
    DObj *m_obj = nullptr;
    std::vector<unsigned int> m_layer;
    std::vector<unsigned int> m_samples; // first sample of each layer
};

TEST_F(VehicleSeatBlendTest, TargetBetweenTwoLayersBlendsThem)
{
    // Layer heights 40, 35 (halfway from 30 to 40) and 10, tried from the last: 10 and 35 fall
    // short of 36.25, 40 ends the search a quarter of the way up from 35.
    Build({{40.0f, 40.0f}, {20.0f, 30.0f, 40.0f}, {10.0f}});
    G_VehicleSeatBlendLayers(m_obj, 0, 36.25f);
    EXPECT_NEAR(Weight(m_layer[0]), 0.25f, 1e-5f);
    EXPECT_NEAR(Weight(m_layer[1]), 0.75f, 1e-5f);
    EXPECT_NEAR(Weight(m_layer[2]), 0.0f, 1e-5f);
    EXPECT_NEAR(Weight(m_samples[0] + 1), 1.0f, 1e-5f);
    EXPECT_NEAR(Weight(m_samples[1] + 1), 0.5f, 1e-5f);
    EXPECT_NEAR(Weight(m_samples[1] + 2), 0.5f, 1e-5f);
    EXPECT_NEAR(Weight(m_samples[1]), 0.0f, 1e-5f);

    // A lower target ends on the top layer alone, and the earlier weights are cleared.
    G_VehicleSeatBlendLayers(m_obj, 0, 5.0f);
    EXPECT_NEAR(Weight(m_layer[2]), 1.0f, 1e-5f);
    EXPECT_NEAR(Weight(m_layer[0]), 0.0f, 1e-5f);
    EXPECT_NEAR(Weight(m_samples[1] + 1), 0.0f, 1e-5f);
}

TEST_F(VehicleSeatBlendTest, ALayerWithoutChildrenIsADropError)
{
    Build({{10.0f}, {}});
    const bool completed = Com_RunWithRecovery([&] { G_VehicleSeatBlendLayers(m_obj, 0, 5.0f); });
    EXPECT_FALSE(completed);
    EXPECT_STREQ("\x15Player anim 'layer1' has no children", com_errorMessage);
    CoreTest_ClearPendingError();
}

} // namespace
