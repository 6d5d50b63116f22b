// The rounded shape built from a box's bounds when the box is too flat to hold a capsule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bgame/bg_test_support.h"
#include "physics/phys_gjk_geoms.h"
#include "support/engine_env.h"
#include "zk/zk_system.h"

namespace {

class RoundedShapesTest : public BgTest {};

std::vector<std::string> *s_warnings = nullptr;

// The physics library's warnings, as the program's own warning output would take them.
class WarningCapture {
public:
    WarningCapture()
    {
        s_warnings = &texts;
        zkCallbacks callbacks{};
        callbacks.Warning = [](const char *text) { s_warnings->push_back(text); };
        zkSetCallbacks(&callbacks);
    }
    ~WarningCapture()
    {
        zkSetCallbacks(nullptr);
        s_warnings = nullptr;
    }
    std::vector<std::string> texts;
};

} // namespace

TEST_F(RoundedShapesTest, AFlatBoxGetsTheSmallestCapsuleAndSaysSo)
{
    const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    const vec3_t maxs = {15.0f, 15.0f, 1.0f};
    WarningCapture warnings;
    gjk_polygon_cylinder_t shape;
    gjk_polygon_cylinder_setup(mins, maxs, GJK_CHARACTER_MARGIN, &shape);
    EXPECT_EQ((std::vector<std::string>{"degenerate capsule.", "degenerate capsule1."}), warnings.texts);
    EXPECT_EQ(shape.m_half_height, 1.0f);
    EXPECT_EQ(shape.m_capsule_radius, 1.0f);
    EXPECT_EQ(shape.m_foot_offset, 1.0f);
}

// The bottom ring counts a contact as underfoot within half the margin of it.
TEST_F(RoundedShapesTest, TheBottomRingsAllowanceIsHalfTheMargin)
{
    const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    const vec3_t maxs = {15.0f, 15.0f, 70.0f};
    for (const float margin : {0.5f, 1.0f, 2.0f}) {
        gjk_polygon_cylinder_t shape;
        gjk_polygon_cylinder_setup(mins, maxs, margin, &shape);
        const float line = shape.m_centre[2] - shape.m_half_height + shape.m_foot_offset - 0.5f * margin;
        const vec3_t below = {0.0f, 0.0f, line - 0.05f};
        const vec3_t above = {0.0f, 0.0f, line + 0.05f};
        EXPECT_TRUE(shape.is_bottom_point(below)) << margin;
        EXPECT_FALSE(shape.is_bottom_point(above)) << margin;
    }
}
