/*
 * Checks point contents and box-to-leaf lookups on small maps loaded through a BspLoadScope. The
 * contents tests expect the OR of the contents of the brushes that hold a point, asked in the
 * world, in the frame of a placed model or in a brush model. The leaf list test walks the room's
 * tree with lists of different capacity and reads back order, count and overflow mark.
 */
#include <gtest/gtest.h>

#include "qcommon/cm_test.h"
#include "qcommon/cm_trace_test_support.h"

namespace {

constexpr int kBoxContents = 0x10000;

// A box 0..128 on x, and a brush -64..0 cut to x >= -32 by a side of normal (-1, 0, 0).
BspMapBuilder ContentsMap()
{
    BspMapBuilder map;
    const int box = map.AddMaterial("box", 0, kBoxContents);
    const int solid = map.AddMaterial("solid", 0, kCmTestSolid);
    const int first = map.AddBrush({0, -64, -64}, {128, 64, 64}, box);
    // Inside this side means -x <= 32, which is x >= -32.
    const int cut = map.AddBrush({-64, -64, -64}, {0, 64, 64}, solid, {map.AddPlane({-1, 0, 0}, 32)});
    map.AddOneLeafWorld({first, cut});
    return map;
}

int32_t Contents(const BspVec3 &p, clipHandle_t model = 0)
{
    return CM_PointContents(p.data(), model);
}

} // namespace

TEST(CmPointContents, BrushesHoldTheirFacesButLeavesNotTheirBounds)
{
    BspLoadScope scope;
    scope.LoadMap(ContentsMap().Write());
    EXPECT_EQ(kBoxContents, Contents({64, 0, 0}));
    EXPECT_EQ(kBoxContents | kCmTestSolid, Contents({0, 0, 0})) << "both brushes hold their shared face";
    EXPECT_EQ(kCmTestSolid, Contents({-32, 0, 0})) << "a point on a side's plane is inside";
    EXPECT_EQ(0, Contents({-32.5f, 0, 0}));
    EXPECT_EQ(0, Contents({64, 100, 0})) << "open air of the leaf";
    EXPECT_EQ(0, Contents({9000, 0, 0})) << "a leaf without brushes";

    // The loaded leaf is narrowed in place. The box brush still reaches x = 128, yet a point on
    // the leaf's edge finds nothing.
    cm.leafs[0].maxs[0] = 64;
    EXPECT_EQ(0, Contents({64, 0, 0})) << "on the leaf's bounds";
    EXPECT_EQ(kBoxContents, Contents({63.5f, 0, 0}));
}

TEST(CmPointContents, PlacedModelsTurnThePointIntoTheirFrame)
{
    BspLoadScope scope;
    scope.LoadMap(ContentsMap().Write());
    // Taken as it is, x = -40 lies past the cut at -32, in open air. The yaw turns it into the
    // box, and the moved origin shifts it to x = 60.
    const vec3_t p = {-40, 50, 0};
    const vec3_t origin = {0, 0, 0};
    const vec3_t none = {0, 0, 0};
    const vec3_t yaw = {0, 90, 0};
    EXPECT_EQ(0, CM_TransformedPointContents(p, 0, origin, none));
    EXPECT_EQ(kBoxContents, CM_TransformedPointContents(p, 0, origin, yaw)) << "(50, 40, 0) in the model's frame";
    const vec3_t moved = {-100, 0, 0};
    EXPECT_EQ(kBoxContents, CM_TransformedPointContents(p, 0, moved, none)) << "only the origin is taken off";
}

TEST(CmPointContents, BrushModelsUseTheirOwnLeaf)
{
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    EXPECT_EQ(BSP_ROOM_CONTENTS_SOLID, Contents({0, 0, 16}, 1)) << "the crate, brush model 1";
    EXPECT_EQ(0, Contents({0, 0, 40}, 1));
    EXPECT_EQ(0, Contents({0, 0, 16})) << "the world does not hold the crate";
}

TEST(CmLeafList, FrontLeavesComeFirstAndOverflowIsCounted)
{
    BspLoadScope scope;
    BspMapBuilder map = BspMapBuilder::Room();
    map.leafs[1].cluster = -1;
    scope.LoadMap(map.Write());
    uint16_t leafs[4];
    // The -7 is a marker that shows whether the walk wrote lastLeaf.
    LeafList ll = {0, 4, 0, leafs, {{-10, -10, -10}, {10, 10, 10}}, -7};
    CM_BoxLeafnums_r(&ll, 0);
    ASSERT_EQ(2, ll.count);
    EXPECT_EQ(0, leafs[0]);
    EXPECT_EQ(1, leafs[1]);
    EXPECT_EQ(0, ll.overflowed);
    EXPECT_EQ(0, ll.lastLeaf) << "leaf 1 has no cluster";

    // With room for one leaf, the second sets the overflow mark and is not counted.
    ll = {0, 1, 0, leafs, {{-10, -10, -10}, {10, 10, 10}}, -7};
    CM_BoxLeafnums_r(&ll, 0);
    EXPECT_EQ(1, ll.count);
    EXPECT_EQ(1, ll.overflowed);

    // This box reaches leaf 1 alone, which has cluster -1, so the marker survives.
    ll = {0, 4, 0, leafs, {{-20, -10, -10}, {-10, 10, 10}}, -7};
    CM_BoxLeafnums_r(&ll, 0);
    ASSERT_EQ(1, ll.count);
    EXPECT_EQ(1, leafs[0]);
    EXPECT_EQ(-7, ll.lastLeaf);
}
