#include "game/g_vehicle_player.h"

#include <gtest/gtest.h>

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

} // namespace
