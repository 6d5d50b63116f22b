#include <gtest/gtest.h>

#include "qcommon/cm_trace_test_support.h"

namespace {

constexpr int kFloorFlags = 0x100;
constexpr int kWallFlags = 0x200;
constexpr int kWideChildren = 200;

int AddQuadFloor(BspMapBuilder *map, float z)
{
    const int a = map->AddCollisionVert({-64, -64, z});
    const int b = map->AddCollisionVert({-64, 64, z});
    const int c = map->AddCollisionVert({64, -64, z});
    const int d = map->AddCollisionVert({64, 64, z});
    const int first = map->AddTriangle(a, b, c);
    map->AddTriangle(d, c, b);
    return first;
}

// Triangle geometry in one leaf, the front of a triangle being the side its normal
// (V0 - V2) x (V0 - V1) points to:
// - tree 0: a floor quad at z 0 (partition 0);
// - tree 1: a ceiling triangle at z 100 facing down, over x + y < 0 (partition 1);
// - tree 2: two wall triangles at x 300 facing -x, the first with its vertical edge V0-V2 walkable
//   (partition 2);
// - tree 3: a root of 200 children, more than the walk's stack holds, all over a floor quad at
//   z -200 that only the last child's partition holds.
BspMapBuilder MeshMap()
{
    BspMapBuilder map;
    const int floor = map.AddMaterial("floor", kFloorFlags, kCmTestSolid);
    const int wall = map.AddMaterial("wall", kWallFlags, kCmTestSolid);

    map.AddPartition(AddQuadFloor(&map, 0), 2, {});
    map.AddAabbTree({0, 0, 0}, {64, 64, 0.5f}, floor, 0, 0);

    const int c0 = map.AddCollisionVert({-64, -64, 100});
    const int c1 = map.AddCollisionVert({64, -64, 100});
    const int c2 = map.AddCollisionVert({-64, 64, 100});
    map.AddPartition(map.AddTriangle(c0, c1, c2), 1, {});
    map.AddAabbTree({0, 0, 100}, {64, 64, 0.5f}, floor, 0, 1);

    int firstWall = -1;
    for (const float y : {0.0f, 200.0f}) {
        const int w0 = map.AddCollisionVert({300, y, 0});
        const int w1 = map.AddCollisionVert({300, y + 64, 0});
        const int w2 = map.AddCollisionVert({300, y, 64});
        const int tri = map.AddTriangle(w0, w1, w2);
        if (firstWall < 0)
            firstWall = tri;
    }
    map.SetEdgeWalkable(firstWall, 1);
    map.AddPartition(firstWall, 2, {});
    map.AddAabbTree({300, 132, 32}, {1, 132, 32}, wall, 0, 2);

    const int deep = map.AddPartition(AddQuadFloor(&map, -200), 2, {});
    const int empty = map.AddPartition(0, 0, {});
    map.AddAabbTree({0, 0, -200}, {64, 64, 1}, floor, kWideChildren, 4);
    for (int k = 0; k < kWideChildren; ++k)
        map.AddAabbTree({0, 0, -200}, {64, 64, 1}, floor, 0, k == kWideChildren - 1 ? deep : empty);

    map.AddOneLeafWorld({}, 0, 4);
    return map;
}

class CmMesh : public testing::Test {
protected:
    void SetUp() override { m_scope.LoadMap(MeshMap().Write()); }
    BspLoadScope m_scope;
};

} // namespace

TEST_F(CmMesh, PointsPassThroughFrontFacesOnly)
{
    TraceResults trace = CmTest_Cleared();
    trace.partitionIndex = -1;
    const vec3_t above = {10, 20, 10};
    const vec3_t below = {10, 20, -10};
    const vec3_t zero = {0, 0, 0};
    CM_Trace(&trace, above, below, zero, zero, 0, -1, nullptr);
    EXPECT_EQ(0.5f, trace.fraction) << "no clip epsilon for points";
    EXPECT_EQ(0.0f, trace.normal[0]);
    EXPECT_EQ(1.0f, trace.normal[2]);
    EXPECT_TRUE(trace.walkable) << "from the normal, after the triangle left it 0";
    EXPECT_EQ(kFloorFlags, trace.sflags);
    EXPECT_EQ(static_cast<uint32_t>(kCmTestSolid), trace.contents);
    EXPECT_EQ(0, trace.partitionIndex);
    EXPECT_FALSE(trace.startsolid);

    EXPECT_EQ(1.0f, CmTest_Trace({10, 20, -10}, {10, 20, 10}).fraction) << "the back face";
    EXPECT_EQ(1.0f, CmTest_Trace({-50, 20, 0}, {50, 20, 0}).fraction) << "parallel to the plane";
    EXPECT_EQ(1.0f, CmTest_Trace({10, 20, 10}, {10, 20, -10}, {0, 0, 0}, {0, 0, 0}, 0, kCmTestWater).fraction);
    EXPECT_EQ(0.5f, CmTest_Trace({-10, -20, 90}, {-10, -20, 110}).fraction) << "the ceiling, from below";
}

TEST_F(CmMesh, CapsulesMeetTrianglesWithTheFacingSphere)
{
    // Radius 8, spheres 8 above and below the centre.
    const BspVec3 mins = {-8, -8, -16};
    const BspVec3 maxs = {8, 8, 16};
    TraceResults trace = CmTest_Trace({10, 20, 60}, {10, 20, 0}, mins, maxs);
    EXPECT_NEAR(16.125f, 60 - 60 * trace.fraction, 0.0001f) << "the bottom sphere stops 0.125 above the floor";
    EXPECT_EQ(1.0f, trace.normal[2]);
    EXPECT_TRUE(trace.walkable);
    trace = CmTest_Trace({-10, -20, 40}, {-10, -20, 96}, mins, maxs);
    EXPECT_NEAR(100 - 16.125f, 40 + 56 * trace.fraction, 0.0001f) << "the top sphere meets the ceiling";
    EXPECT_EQ(-1.0f, trace.normal[2]);
    EXPECT_FALSE(trace.walkable);

    // Sliding down already within reach of the floor: stopped at once and start solid.
    trace = CmTest_Trace({10, 20, 15}, {10, 20, 5}, mins, maxs);
    EXPECT_EQ(0.0f, trace.fraction);
    EXPECT_TRUE(trace.startsolid);
    EXPECT_FALSE(trace.allsolid);
}

TEST_F(CmMesh, EdgesCarryTheirWalkableBits)
{
    // Spheres of radius 6 passing 3 units beside the walls' vertical edge: they meet the edge,
    // with a horizontal normal.
    const BspVec3 mins = {-6, -6, -6};
    const BspVec3 maxs = {6, 6, 6};
    const TraceResults walkable = CmTest_Trace({250, -3, 20}, {310, -3, 20}, mins, maxs);
    const TraceResults plain = CmTest_Trace({250, 197, 20}, {310, 197, 20}, mins, maxs);
    for (const TraceResults *trace : {&walkable, &plain}) {
        ASSERT_LT(trace->fraction, 1.0f);
        EXPECT_EQ(0.0f, trace->normal[2]);
        EXPECT_LT(trace->normal[0], -0.8f);
        EXPECT_LT(trace->normal[1], 0.0f);
        EXPECT_EQ(kWallFlags, trace->sflags);
        // Where the sphere's centre lies 6.125 from the edge line.
        const float x = 250 + 60 * trace->fraction - 300;
        EXPECT_NEAR(6.125f * 6.125f, x * x + 9, 0.01f);
    }
    EXPECT_TRUE(walkable.walkable) << "the edge's bit, though the normal is horizontal";
    EXPECT_FALSE(plain.walkable);

    // Straight at the face between the edges: the face's normal.
    const TraceResults face = CmTest_Trace({250, 20, 20}, {310, 20, 20}, mins, maxs);
    EXPECT_EQ(-1.0f, face.normal[0]);
    EXPECT_NEAR(300 - 6.125f, 250 + 60 * face.fraction, 0.0001f);
}

TEST_F(CmMesh, WideTreesAreWalkedWhole)
{
    // The floor at z -200 is held only by the last of the root's 200 children.
    const TraceResults trace = CmTest_Trace({10, 20, -190}, {10, 20, -210});
    EXPECT_EQ(0.5f, trace.fraction);
    EXPECT_EQ(3, trace.partitionIndex);
    const TraceResults box = CmTest_Trace({10, 20, -150}, {10, 20, -250}, {-4, -4, -4}, {4, 4, 4});
    EXPECT_NEAR(-195.875f, -150 - 100 * box.fraction, 0.0001f);
    EXPECT_TRUE(CmTest_Trace({10, 20, -198}, {10, 20, -198}, {-4, -4, -4}, {4, 4, 4}).allsolid);
}

TEST_F(CmMesh, PartitionStampsAreClearedWhenTheStampWraps)
{
    TraceThreadInfo *info = &g_traceThreadInfo[THREAD_CONTEXT_MAIN];
    CmTest_Trace({10, 20, 10}, {10, 20, -10});
    EXPECT_EQ(info->checkcount.global, info->checkcount.partitions[0]) << "tested by the last trace";

    // The last stamp before the wrap, and a stale stamp equal to the first one after it.
    info->checkcount.global = 0xFFFF;
    info->checkcount.partitions[0] = 1;
    const TraceResults trace = CmTest_Trace({10, 20, 10}, {10, 20, -10});
    EXPECT_EQ(0.5f, trace.fraction) << "the partition is tested";
    EXPECT_EQ(1, info->checkcount.global);
    EXPECT_EQ(1, info->checkcount.partitions[0]);
    EXPECT_EQ(0, info->checkcount.partitions[1]);
}

TEST_F(CmMesh, PositionTestsOfSpheresAndCapsules)
{
    const struct {
        BspVec3 at, mins, maxs;
        bool solid;
    } cases[] = {
        {{10, 20, 8}, {-8, -8, -8}, {8, 8, 8}, false},      // a sphere touching the floor
        {{10, 20, 7.9f}, {-8, -8, -8}, {8, 8, 8}, true},    // reaching through it
        {{70, 20, 4}, {-8, -8, -8}, {8, 8, 8}, true},       // beside the floor's edge
        {{74, 20, 4}, {-8, -8, -8}, {8, 8, 8}, false},      // out of reach of the edge
        {{10, 20, 20}, {-8, -8, -24}, {8, 8, 24}, true},    // a capsule standing in the floor
        {{10, 20, 24.5f}, {-8, -8, -24}, {8, 8, 24}, false} // and above it
    };
    for (const auto &c : cases) {
        const TraceResults trace = CmTest_Trace(c.at, c.at, c.mins, c.maxs);
        EXPECT_EQ(c.solid, trace.allsolid != 0) << c.at[0] << " " << c.at[2];
        EXPECT_EQ(c.solid, trace.startsolid != 0);
        if (c.solid) {
            EXPECT_EQ(0.0f, trace.fraction);
            EXPECT_EQ(kFloorFlags, trace.sflags);
            EXPECT_EQ(0.0f, trace.normal[2]) << "triangles never write the normal here";
        }
    }
}

TEST_F(CmMesh, PrimitivePartitionsAreTracedAlone)
{
    const CollisionPrim prim = {COL_PARTITION, {.aabbTree = &cm.aabbTrees[1]}};
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    params.prims = &prim;
    params.primCount = 1;
    TraceResults trace = CmTest_Trace({-10, -20, 10}, {-10, -20, -10}, {0, 0, 0}, {0, 0, 0}, 0, -1, &params);
    EXPECT_EQ(1.0f, trace.fraction) << "the floor is not in the list";
    trace = CmTest_Cleared();
    trace.partitionIndex = 9;
    const vec3_t start = {-10, -20, 90};
    const vec3_t end = {-10, -20, 110};
    const vec3_t zero = {0, 0, 0};
    CM_Trace(&trace, start, end, zero, zero, 0, -1, &params);
    EXPECT_EQ(0.5f, trace.fraction);
    EXPECT_EQ(kFloorFlags, trace.sflags);
    EXPECT_EQ(9, trace.partitionIndex) << "primitive partitions are not recorded";
    trace = CmTest_Trace({-10, -20, 100}, {-10, -20, 100}, {-4, -4, -4}, {4, 4, 4}, 0, -1, &params);
    EXPECT_TRUE(trace.allsolid);
}
