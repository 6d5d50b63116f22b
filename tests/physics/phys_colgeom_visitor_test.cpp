#include <gtest/gtest.h>

#include <vector>

#include "physics/phys_colgeom_visitor.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"

namespace {

constexpr int kSolid = 1;
constexpr int kWater = 32;

// Counts every hook call, keeping duplicates, and what update_box asked for.
class CountingVisitor : public static_colgeom_visitor_t {
public:
    void visit_brush(const CollisionBrush *brush) override
    {
        brushes.push_back(brush);
        static_colgeom_visitor_t::visit_brush(brush);
    }
    void visit_partition_leaf(const CollisionAabbTree *leaf) override
    {
        partitions.push_back(leaf);
        static_colgeom_visitor_t::visit_partition_leaf(leaf);
    }
    std::vector<const CollisionBrush *> brushes;
    std::vector<const CollisionAabbTree *> partitions;
};

void Walk(colgeom_visitor_t &visitor, const BspVec3 &mins, const BspVec3 &maxs, int contents = -1)
{
    visitor.intersect_box(mins.data(), maxs.data(), contents);
}

// Two leaves split at x = 0, both listing the brush that crosses the split and the mesh tree
// that spans it; a water brush in the front leaf only.
BspMapBuilder SharedMap()
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("solid", 0, kSolid);
    const int water = map.AddMaterial("water", 0, kWater);
    const int shared = map.AddBrush({-32, -32, 0}, {32, 32, 64}, solid);
    const int pool = map.AddBrush({100, -32, 0}, {164, 32, 16}, water);
    const int a = map.AddCollisionVert({-64, -64, -10});
    const int b = map.AddCollisionVert({64, -64, -10});
    const int c = map.AddCollisionVert({-64, 64, -10});
    map.AddPartition(map.AddTriangle(a, b, c), 1, {});
    map.AddAabbTree({0, 0, -10}, {64, 64, 0.5f}, solid, 0, 0);
    const int front = map.AddLeaf({shared, pool}, 0, 0, 1);
    const int back = map.AddLeaf({shared}, 0, 0, 1);
    map.AddNode(map.AddPlane({1, 0, 0}, 0), BspMapBuilder::LeafChild(front), BspMapBuilder::LeafChild(back));
    map.AddModel({-512, -512, -512}, {512, 512, 512}, 0, 0);
    map.AddPrimaryLight(BspMapBuilder::Light(0));
    map.AddPrimaryLight(BspMapBuilder::Light(1));
    return map;
}

// The subtree over leaves lo..hi-1, split at x = mid; a node is added before its children, so
// that the root is node 0. Returns its child reference.
int AddLeafTree(BspMapBuilder *map, int lo, int hi)
{
    if (hi - lo == 1)
        return BspMapBuilder::LeafChild(lo);
    const int mid = (lo + hi) / 2;
    const int node = map->AddNode(map->AddPlane({1, 0, 0}, static_cast<float>(mid)), 0, 0);
    const int front = AddLeafTree(map, mid, hi);
    const int back = AddLeafTree(map, lo, mid);
    map->nodes[node].children[0] = front;
    map->nodes[node].children[1] = back;
    return node;
}

} // namespace

TEST(ColgeomVisitor, ABrushOrPartitionInTwoLeavesIsVisitedOncePerWalk)
{
    BspLoadScope scope;
    scope.LoadMap(SharedMap().Write());
    CountingVisitor visitor;
    Walk(visitor, {-40, -40, -20}, {40, 40, 70});
    EXPECT_EQ(visitor.brushes.size(), 1u);
    EXPECT_EQ(visitor.partitions.size(), 1u);
    // A new walk visits them again.
    Walk(visitor, {-40, -40, -20}, {40, 40, 70});
    EXPECT_EQ(visitor.brushes.size(), 2u);
    EXPECT_EQ(visitor.partitions.size(), 2u);
    EXPECT_EQ(visitor.m_brush_count, 1);
}

TEST(ColgeomVisitor, TheMaskAndTheBoxChooseWhatIsVisited)
{
    BspLoadScope scope;
    scope.LoadMap(SharedMap().Write());
    CountingVisitor water;
    Walk(water, {-200, -200, -200}, {200, 200, 200}, kWater);
    ASSERT_EQ(water.brushes.size(), 1u);
    EXPECT_EQ(water.brushes[0]->contents, kWater);
    EXPECT_TRUE(water.partitions.empty());

    // Touching the pool's face on x is enough.
    CountingVisitor touching;
    Walk(touching, {164, -10, 0}, {170, 10, 10});
    EXPECT_EQ(touching.brushes.size(), 1u);
    CountingVisitor apart;
    Walk(apart, {164.5f, -10, 0}, {170, 10, 10});
    EXPECT_TRUE(apart.brushes.empty());
}

// Leaves past the 2048th are left out, with one line saying so.
TEST(ColgeomVisitor, MoreThan2048LeavesAreCutAtTheLimit)
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("solid", 0, kSolid);
    constexpr int kLeaves = 2050;
    const int early = map.AddBrush({0.25f, -8, -8}, {0.75f, 8, 8}, solid);
    const int late = map.AddBrush({kLeaves - 0.75f, -8, -8}, {kLeaves - 0.25f, 8, 8}, solid);
    for (int i = 0; i < kLeaves; ++i)
        map.AddLeaf(i == 0 ? std::vector<int>{early} : i == kLeaves - 1 ? std::vector<int>{late} : std::vector<int>{});
    // Leaf i holds x from i to i + 1 under a balanced tree; fronts are gathered first, so the
    // lowest leaves are the ones that do not fit.
    AddLeafTree(&map, 0, kLeaves);
    map.AddModel({-8192, -8192, -8192}, {8192, 8192, 8192}, 0, 0);
    map.AddPrimaryLight(BspMapBuilder::Light(0));
    map.AddPrimaryLight(BspMapBuilder::Light(1));
    BspLoadScope scope;
    scope.LoadMap(map.Write());

    EnginePrintCapture prints;
    CountingVisitor visitor;
    Walk(visitor, {-100, -100, -100}, {kLeaves + 100.0f, 100, 100});
    EXPECT_EQ(prints.Count("colgeom_visitor_t::intersect_box: leafList overflow (max 2048)\n"), 1) << prints.Text();
    ASSERT_EQ(visitor.brushes.size(), 1u);
    EXPECT_EQ(visitor.brushes[0], &cm.info.brushes[late]);
}

// The swept box with its margin is walked once; a sweep inside it keeps the lists, one that
// reaches its face walks again.
TEST(ColgeomVisitor, TheStaticVisitorKeepsItsListsWhileTheSweepStaysInside)
{
    BspLoadScope scope;
    scope.LoadMap(SharedMap().Write());
    CountingVisitor visitor;
    const vec3_t mins = {-15, -15, 0}, maxs = {15, 15, 70};
    const vec3_t start = {0, 0, 0}, end = {10, 0, 0};
    Phys_UpdateSweptGeomCache(&visitor, start, end, mins, maxs, kSolid);
    EXPECT_EQ(visitor.m_mins[0], -15 - 1 - 70.0f);
    EXPECT_EQ(visitor.m_maxs[0], 25 + 1 + 70.0f);
    EXPECT_EQ(visitor.m_mins[2], -1 - 20.0f);
    EXPECT_EQ(visitor.m_brush_count, 1);
    EXPECT_EQ(visitor.m_partition_leaf_count, 1);
    const size_t walked = visitor.brushes.size();

    const vec3_t nearby = {20, 0, 0};
    Phys_UpdateSweptGeomCache(&visitor, end, nearby, mins, maxs, kSolid);
    EXPECT_EQ(visitor.brushes.size(), walked);
    EXPECT_EQ(visitor.m_brush_count, 1);

    // The same box with another mask walks again; so does one on the old box's face.
    Phys_UpdateSweptGeomCache(&visitor, end, nearby, mins, maxs, kSolid | kWater);
    EXPECT_EQ(visitor.m_brush_count, 2);
    const vec3_t oldMins = {visitor.m_mins[0], visitor.m_mins[1], visitor.m_mins[2]};
    const vec3_t insideMaxs = {0, 0, 0}, margin = {0, 0, 0};
    const size_t before = visitor.brushes.size();
    visitor.update_box(oldMins, insideMaxs, kSolid | kWater, margin);
    EXPECT_GT(visitor.brushes.size(), before);
}

// The visitor with its own list: kept while a query lies strictly inside the last box and asks
// for no new contents, walked again otherwise; a walk that fills the list keeps nothing.
TEST(ColgeomVisitor, TheInlinedVisitorCachesItsBoxAndDiscardsAFullList)
{
    BspLoadScope scope;
    scope.LoadMap(SharedMap().Write());
    colgeom_visitor_inlined_t<200> visitor;
    EXPECT_EQ(visitor.m_mins[0], 1e38f); // an empty box: the first query walks
    const vec3_t mins = {-40, -40, -20}, maxs = {200, 40, 70}, margin = {1, 1, 1};
    visitor.update_box(mins, maxs, kSolid, margin);
    ASSERT_EQ(visitor.count, 2); // the solid brush and the partition
    EXPECT_EQ(visitor.entries[0].type, COL_BRUSH);
    EXPECT_EQ(visitor.entries[1].type, COL_PARTITION);
    EXPECT_EQ(visitor.m_mins[0], -41.0f);

    // Inside, with fewer contents: the list stands (the water brush is not added).
    visitor.update_box(mins, maxs, 0, margin);
    EXPECT_EQ(visitor.count, 2);
    // One more contents bit walks again and finds the pool too.
    visitor.update_box(mins, maxs, kSolid | kWater, margin);
    EXPECT_EQ(visitor.count, 3);
    // A box on the cached box's face is not inside it: walked with the solid mask alone.
    const vec3_t onFace = {visitor.m_mins[0], mins[1], mins[2]};
    visitor.update_box(onFace, maxs, kSolid, margin);
    EXPECT_EQ(visitor.count, 2);

    colgeom_visitor_inlined_t<2> small;
    small.update_box(mins, maxs, kSolid, margin);
    EXPECT_EQ(small.count, 0);
    EXPECT_EQ(small.overflowed, 1);
    // Kept from the cache, the overflowed list still holds nothing; a box elsewhere walks anew.
    small.update_box(mins, maxs, kSolid, margin);
    EXPECT_EQ(small.overflowed, 1);
    const vec3_t poolMins = {100, -32, 0}, poolMaxs = {164, 32, 16};
    small.update_box(poolMins, poolMaxs, kWater, margin);
    EXPECT_EQ(small.count, 1);
    EXPECT_EQ(small.overflowed, 0);
}
