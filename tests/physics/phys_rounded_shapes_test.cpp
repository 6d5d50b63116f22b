// The rounded shape built from a box's bounds when the box is too flat to hold a capsule.
#include <gtest/gtest.h>

#include "bgame/bg_test_support.h"
#include "physics/phys_gjk_geoms.h"
#include "support/engine_env.h"

namespace {

class RoundedShapesTest : public BgTest {};

} // namespace

TEST_F(RoundedShapesTest, AFlatBoxGetsTheSmallestCapsuleAndSaysSo)
{
    const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    const vec3_t maxs = {15.0f, 15.0f, 1.0f};
    EnginePrintCapture prints;
    gjk_polygon_cylinder_t shape;
    gjk_polygon_cylinder_setup(mins, maxs, GJK_CHARACTER_MARGIN, &shape);
    EXPECT_TRUE(prints.Saw("degenerate capsule1.\n")) << prints.Text();
    EXPECT_EQ(shape.m_half_height, 1.0f);
    EXPECT_EQ(shape.m_capsule_radius, 1.0f);
    EXPECT_EQ(shape.m_foot_offset, 1.0f);
}
