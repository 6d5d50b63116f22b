#include <gtest/gtest.h>

#include <cstring>

#include "qcommon/cm_sighttrace.h"
#include "qcommon/cm_trace_test_support.h"
#include "support/prim_list_builder.h"
#include "xanim/xmodel.h"

namespace {

constexpr int kFloor = 0;
constexpr int kWest = 2;
constexpr int kCrate = BSP_ROOM_CRATE_BRUSH;
constexpr int kRampTree = 0;
const BspVec3 kPoint = {0, 0, 0};

int Sight(const BspVec3 &start, const BspVec3 &end, int hint = 0, const BspVec3 &mins = kPoint,
          const BspVec3 &maxs = kPoint, clipHandle_t model = 0, int mask = kCmTestSolid)
{
    return CM_BoxSightTrace(hint, start.data(), end.data(), mins.data(), maxs.data(), model, mask);
}

class CmSight : public testing::Test {
protected:
    void SetUp() override { m_scope.LoadMap(BspMapBuilder::Room().Write()); }

    BspLoadScope m_scope;
};

} // namespace

TEST_F(CmSight, BrushesBlockFromInsideAndUpToTheirFacesWithoutEpsilon)
{
    EXPECT_EQ(kFloor + 1, Sight({0, 0, -8}, {50, 0, -8})) << "a path that starts inside the floor";
    EXPECT_EQ(0, Sight({0, 0, -8}, {50, 0, -8}, 0, kPoint, kPoint, 0, kCmTestWater)) << "outside the mask";

    // The west wall's face lies at x = -128.
    EXPECT_EQ(0, Sight({-50, 0, 64}, {-128, 0, 64})) << "ending exactly on the face";
    EXPECT_EQ(kWest + 1, Sight({-50, 0, 64}, {-128.01f, 0, 64}));
    // A sphere of radius 8 reaches the face 8 units early.
    EXPECT_EQ(0, Sight({-50, 0, 64}, {-120, 0, 64}, 0, {-8, -8, -8}, {8, 8, 8}));
    EXPECT_EQ(kWest + 1, Sight({-50, 0, 64}, {-120.01f, 0, 64}, 0, {-8, -8, -8}, {8, 8, 8}));
}

TEST_F(CmSight, AHintIsTestedBeforeTheWalkAndReturnedWhileItBlocks)
{
    const int blocker = Sight({-50, 0, 64}, {-130, 0, 64});
    ASSERT_EQ(kWest + 1, blocker);
    EXPECT_EQ(blocker, Sight({-50, 0, 64}, {-130, 0, 64}, blocker));

    // The crate is brush model 1's brush and lies in no world leaf: the world walk never meets it,
    // so only the hint reports it.
    const BspVec3 start = {-64, 0, 16};
    const BspVec3 end = {64, 0, 16};
    EXPECT_EQ(0, Sight(start, end));
    EXPECT_EQ(kCrate + 1, Sight(start, end, kCrate + 1));
    EXPECT_EQ(0, Sight({-64, 0, 64}, {64, 0, 64}, kCrate + 1)) << "a hint that no longer blocks";
    EXPECT_EQ(kWest + 1, Sight({-50, 0, 64}, {-130, 0, 64}, BSP_ROOM_BRUSHES + 1)) << "past the brushes: no hint";

    // Point sight traces test the bare segment against the hint.
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, kCmTestSolid);
    EXPECT_EQ(kCrate + 1, CM_PointSightTrace(kCrate + 1, start.data(), end.data(), &params));
    EXPECT_EQ(0, CM_PointSightTrace(0, start.data(), end.data(), &params));
}

TEST_F(CmSight, MeshTreesAndPrimitivesNameWhatBlocked)
{
    // The ramp (tree 0 of the leaf x >= 0) is met from above, at z 11 where x = 60, y = -20.
    const BspVec3 below = {60, -20, 5};
    const BspVec3 above = {60, -20, 30};
    EXPECT_EQ(BSP_ROOM_BRUSHES + kRampTree + 1, Sight(above, below));
    EXPECT_EQ(0, Sight(below, above)) << "its back face";

    PrimListBuilder partition;
    partition.Partition(kRampTree);
    EXPECT_EQ(BSP_ROOM_BRUSHES + 1, CM_PointSightTrace(0, above.data(), below.data(), partition.Params(kCmTestSolid)));
    EXPECT_EQ(0, CM_PointSightTrace(0, above.data(), below.data(), partition.Params(kCmTestWater)));

    PrimListBuilder brushes;
    brushes.Brush(kFloor).Brush(kCrate);
    EXPECT_EQ(kCrate + 1, CM_PointSightTrace(0, (BspVec3{-64, 0, 16}).data(), (BspVec3{64, 0, 16}).data(),
                                             brushes.Params(kCmTestSolid)))
        << "only the list, not the world";
}

TEST_F(CmSight, TemporaryModelsBlockAsMinusOneAndOnlyWithinTheMask)
{
    // Radius 16 about (0, 0, 36), spheres 20 above and below.
    const vec3_t mins = {-16, -16, 0};
    const vec3_t maxs = {16, 16, 72};
    const clipHandle_t box = CM_TempBoxModel(mins, maxs, kCmTestWater);
    EXPECT_EQ(0, Sight({-100, 0, 36}, {100, 0, 36}, 0, kPoint, kPoint, box, kCmTestSolid)) << "outside the mask";
    EXPECT_EQ(-1, Sight({-100, 0, 36}, {100, 0, 36}, 0, kPoint, kPoint, box, kCmTestWater));
    // Stopping more than the clip epsilon short of the surface is clear.
    EXPECT_EQ(0, Sight({-100, 0, 36}, {-16.2f, 0, 36}, 0, kPoint, kPoint, box, kCmTestWater));
    EXPECT_EQ(-1, Sight({-100, 0, 36}, {-15.9f, 0, 36}, 0, kPoint, kPoint, box, kCmTestWater));
    // From above onto the top sphere (its top at z 72), and a sphere passing beside it.
    EXPECT_EQ(0, Sight({0, 0, 200}, {0, 0, 80}, 0, kPoint, kPoint, box, kCmTestWater));
    EXPECT_EQ(-1, Sight({0, 0, 200}, {0, 0, 60}, 0, kPoint, kPoint, box, kCmTestWater));
    EXPECT_EQ(0, Sight({-100, 30, 36}, {100, 30, 36}, 0, {-4, -4, -4}, {4, 4, 4}, box, kCmTestWater));
    EXPECT_EQ(-1, Sight({-100, 20, 36}, {100, 20, 36}, 0, {-5, -5, -5}, {5, 5, 5}, box, kCmTestWater));

    CollmapGeom geom;
    std::memset(&geom, 0, sizeof(geom));
    geom.brush = &cm.info.brushes[kCrate];
    CollmapGeomList collmap = {1, &geom, kCmTestSolid};
    const clipHandle_t collmapHandle = CM_TempCollmapModel(&collmap);
    EXPECT_EQ(-1, Sight({-64, 0, 16}, {64, 0, 16}, 0, kPoint, kPoint, collmapHandle));
    EXPECT_EQ(0, Sight({-64, 0, 64}, {64, 0, 64}, 0, kPoint, kPoint, collmapHandle));
}

TEST_F(CmSight, APlacedModelIsSeenWhereItIsPlacedAndTurned)
{
    // The crate moved to y = 96; turned 45 degrees about z its corner reaches 16 * sqrt(2) along x.
    const vec3_t origin = {0, 96, 0};
    const vec3_t unturned = {0, 0, 0};
    const vec3_t turned = {0, 45, 0};
    const vec3_t start = {-64, 96, 16};
    const vec3_t end = {-20, 96, 16};
    const vec3_t zero = {0, 0, 0};
    EXPECT_EQ(0, CM_TransformedBoxSightTrace(0, start, end, zero, zero, 1, kCmTestSolid, origin, unturned));
    EXPECT_EQ(kCrate + 1, CM_TransformedBoxSightTrace(0, start, end, zero, zero, 1, kCmTestSolid, origin, turned));
    // A box offset from its origin: the path moves by the box's centre.
    const vec3_t low = {-2, -2, 40};
    const vec3_t high = {2, 2, 44};
    EXPECT_EQ(0, CM_TransformedBoxSightTrace(0, start, end, low, high, 1, kCmTestSolid, origin, turned));
}

// The sight walks agree with every brush tested in turn: blocked exactly when some brush of the
// mask meets the swept shape.
TEST(CmSightBruteForce, TreeWalksAgreeWithEveryBrushTestedInTurn)
{
    BspRandom random(0x51687);
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::BrushGrid(12, 64.0f, 9.0f, 0x5EED1234u).Write());
    const struct {
        BspVec3 mins, maxs;
    } shapes[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{-8, -8, -16}, {8, 8, 16}},
        {{-6, -6, -6}, {6, 6, 6}},
        {{-4, -4, 0}, {4, 4, 20}},
    };
    const float high = 12 * 64.0f + 20;
    int blocked = 0;
    int mismatches = 0;
    for (int n = 0; n < 3000; ++n) {
        const auto &shape = shapes[n % 4];
        const BspVec3 start = {random.Range(-20, high), random.Range(-20, high), random.Range(-20, 120)};
        const BspVec3 end = {random.Range(-20, high), random.Range(-20, high), random.Range(-20, 120)};
        TraceWork tw;
        CM_SetupTraceWork(&tw, start.data(), end.data(), shape.mins.data(), shape.maxs.data(), kCmTestSolid);
        CM_SetupMovingTraceWork(&tw);
        TraceResults scratch = CmTest_Cleared();
        bool expected = false;
        for (uint32_t i = 0; i < cm.info.numBrushes && !expected; ++i)
            expected = CM_SightTraceThroughBrush(&tw, &cm.info.brushes[i], static_cast<int>(i), &scratch) != 0;
        const int result = Sight(start, end, 0, shape.mins, shape.maxs);
        blocked += result != 0;
        mismatches += expected != (result != 0);
    }
    EXPECT_EQ(0, mismatches);
    EXPECT_GT(blocked, 500) << "the traces must meet brushes";
}
