#include "game/g_vehicle_player.h"

#include <gtest/gtest.h>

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

} // namespace
