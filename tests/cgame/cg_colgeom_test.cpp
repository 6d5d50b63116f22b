// The client game's cached geometry visitor: its 300 entries, its box and contents cache, and
// the list it throws away when a walk fills it.
#include <gtest/gtest.h>

#include <vector>

#include "cgame/cg_colgeom.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"

namespace {

constexpr int kSolid = 1;
constexpr int kWater = 32;

// A row of small solid brushes along x in one leaf, a water brush beside them.
std::vector<uint8_t> RowOfBrushes(int count)
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("solid", 0, kSolid);
    const int water = map.AddMaterial("water", 0, kWater);
    std::vector<int> brushes;
    for (int i = 0; i < count; ++i) {
        const float x = 4.0f + static_cast<float>(i) * 2.0f;
        brushes.push_back(map.AddBrush({x, 0, 0}, {x + 1.0f, 1, 1}, solid));
    }
    brushes.push_back(map.AddBrush({4, 4, 0}, {8, 8, 1}, water));
    const int front = map.AddLeaf(brushes);
    const int back = map.AddLeaf({});
    map.AddNode(map.AddPlane({1, 0, 0}, 0), BspMapBuilder::LeafChild(front), BspMapBuilder::LeafChild(back));
    map.AddModel({-2048, -2048, -512}, {2048, 2048, 512}, 0, 0);
    map.AddPrimaryLight(BspMapBuilder::Light(0));
    map.AddPrimaryLight(BspMapBuilder::Light(1));
    return map.Write();
}

} // namespace

TEST(CgColgeomVisitor, TheSameBoxReusesTheListAndANewContentsBitWalksAgain)
{
    BspLoadScope scope;
    scope.LoadMap(RowOfBrushes(10));
    cg_colgeom_visitor_t visitor;
    const vec3_t mins = {3, -1, -1}, maxs = {30, 10, 2}, extents = {1, 1, 1};
    visitor.update_box(mins, maxs, kSolid, extents);
    ASSERT_EQ(visitor.count, 10);
    // A list that is kept keeps what the test wrote into it; a walk writes it anew.
    visitor.entries[0].brush = nullptr;
    visitor.update_box(mins, maxs, kSolid, extents);
    EXPECT_EQ(visitor.count, 10);
    EXPECT_EQ(visitor.entries[0].brush, nullptr);
    visitor.update_box(mins, maxs, kSolid | kWater, extents);
    EXPECT_EQ(visitor.count, 11);
    EXPECT_NE(visitor.entries[0].brush, nullptr);
    // Without extents the box is never strictly inside the last one.
    const vec3_t none = {0, 0, 0};
    cg_colgeom_visitor_t exact;
    exact.update_box(mins, maxs, kSolid, none);
    exact.entries[0].brush = nullptr;
    exact.update_box(mins, maxs, kSolid, none);
    EXPECT_NE(exact.entries[0].brush, nullptr);
}

TEST(CgColgeomVisitor, ExactlyThreeHundredGeometriesEmptyTheListAsOverflowed)
{
    struct Case {
        int brushes;
        int count;
        int overflowed;
    };
    const Case cases[] = {{299, 299, 0}, {300, 0, 1}, {301, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.brushes);
        BspLoadScope scope;
        scope.LoadMap(RowOfBrushes(c.brushes));
        cg_colgeom_visitor_t visitor;
        const vec3_t mins = {3, -1, -1}, maxs = {1000, 2, 2}, extents = {1, 1, 1};
        visitor.update_box(mins, maxs, kSolid, extents);
        EXPECT_EQ(visitor.count, c.count);
        EXPECT_EQ(visitor.overflowed, c.overflowed);
    }
}
