#include <gtest/gtest.h>

#include <cstring>

#include "cgame/cg_undertow.h"
#include "qcommon/cm_load.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/cm_trace_test_support.h"
#include "qcommon/com_bsp.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "support/game_entity_table.h"
#include "vehicle/vehicle_path.h"

namespace {

constexpr int kCrateModel = 1;
constexpr int kWaterFlags = 0x1500000;
const BspVec3 kPoint = {0, 0, 0};

// A solid floor at z 0 (the top of -512..512), a pool of water from z 0 to 40 over -256..256,
// and a block cut by the side 0.6 x + 0.8 y = 2.
BspMapBuilder WaterMap()
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("floor", 0, kCmTestSolid);
    const int water = map.AddMaterial("water", kWaterFlags, kCmTestWater);
    const int floor = map.AddBrush({-512, -512, -16}, {512, 512, 0}, solid);
    const int pool = map.AddBrush({-256, -256, 0}, {256, 256, 40}, water);
    const int cut = map.AddBrush({-10, -10, 300}, {10, 10, 320}, solid, {map.AddPlane({0.6f, 0.8f, 0}, 2)});
    map.AddOneLeafWorld({floor, pool, cut});
    return map;
}

TraceResults Transformed(const BspVec3 &start, const BspVec3 &end, const BspVec3 &mins, const BspVec3 &maxs,
                         clipHandle_t model, const BspVec3 &origin, const BspVec3 &angles)
{
    TraceResults results;
    CM_TransformedBoxTrace(&results, start.data(), end.data(), mins.data(), maxs.data(), model, kCmTestSolid,
                           origin.data(), angles.data());
    return results;
}

} // namespace

TEST(CmTransformedTrace, UnmovedItIsTheTraceWithPartZero)
{
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    const struct {
        BspVec3 start, end, mins, maxs;
        clipHandle_t model;
    } cases[] = {
        {{-64, 0, 16}, {64, 0, 16}, kPoint, kPoint, kCrateModel},
        {{-64, 4, 40}, {64, 4, 10}, {-8, -8, -20}, {8, 8, 4}, kCrateModel},
        {{0, 0, 100}, {0, 0, 20}, {-4, -4, 0}, {4, 4, 10}, kCrateModel},
        {{-50, 0, 50}, {-50, 0, -50}, {-8, -8, -8}, {8, 8, 8}, 0},
        {{-50, 0, -8}, {-50, 0, -8}, {-1, -1, -1}, {1, 1, 1}, 0},
    };
    for (const auto &c : cases) {
        TraceResults expected = CmTest_Cleared();
        expected.partIndex = TRACE_PART_INDEX_NONE;
        CM_Trace(&expected, c.start.data(), c.end.data(), c.mins.data(), c.maxs.data(), c.model, kCmTestSolid, nullptr);
        expected.partIndex = 0;
        const TraceResults placed = Transformed(c.start, c.end, c.mins, c.maxs, c.model, kPoint, kPoint);
        EXPECT_EQ(0, std::memcmp(&expected, &placed, sizeof(placed))) << c.start[0] << " " << c.end[2];
    }
}

TEST(CmTransformedTrace, ATurnedModelGivesWorldNormals)
{
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    // Turned 90 degrees about z, the crate's +x face looks along +y.
    const TraceResults turned = Transformed({0, 50, 16}, {0, 0, 16}, kPoint, kPoint, kCrateModel, kPoint, {0, 90, 0});
    const TraceResults straight = Transformed({50, 0, 16}, {0, 0, 16}, kPoint, kPoint, kCrateModel, kPoint, kPoint);
    EXPECT_EQ(1.0f, straight.normal[0]);
    EXPECT_EQ(straight.fraction, turned.fraction);
    EXPECT_NEAR(0.0f, turned.normal[0], 1e-6f);
    EXPECT_EQ(1.0f, turned.normal[1]);
    EXPECT_EQ(0.0f, turned.normal[2]);

    // Placed at (0, 200, 0) and turned, from the far side.
    const TraceResults moved =
        Transformed({0, 150, 16}, {0, 200, 16}, kPoint, kPoint, kCrateModel, {0, 200, 0}, {0, 90, 0});
    EXPECT_EQ(straight.fraction, moved.fraction);
    EXPECT_EQ(-1.0f, moved.normal[1]);
    // A miss leaves the normal as cleared.
    const TraceResults miss = Transformed({0, 50, 40}, {0, 0, 40}, kPoint, kPoint, kCrateModel, kPoint, {0, 90, 0});
    EXPECT_EQ(1.0f, miss.fraction);
    EXPECT_EQ(0.0f, miss.normal[1]);
}

TEST(CmPointTraceToEndPos, OnlySurfacesOfTheMaskOrASolidStartMoveTheEnd)
{
    BspLoadScope scope;
    scope.LoadMap(WaterMap().Write());
    const vec3_t above = {0, 0, 100};
    const vec3_t below = {0, 0, -100};
    const vec3_t untouched = {1, 2, 3};

    // The floor's surface has no surface-type bit: 0, and the end stays.
    vec3_t endPos;
    Vec3Copy(untouched, endPos);
    float fraction = -1.0f;
    vec3_t normal = {9, 9, 9};
    EXPECT_EQ(0, CM_PointTraceToEndPos(above, below, kCmTestSolid, 0x3F00000, endPos, &fraction, normal));
    EXPECT_EQ(0, std::memcmp(untouched, endPos, sizeof(endPos)));
    EXPECT_EQ(99.875f * (1.0f / 200.0f), fraction) << "the trace's fraction is still given";
    EXPECT_EQ(1.0f, normal[2]);

    // The water's surface is: the end moves to where the trace stopped.
    EXPECT_EQ(kWaterFlags, CM_PointTraceToEndPos(above, below, kCmTestWater, 0x3F00000, endPos, nullptr, nullptr));
    EXPECT_EQ(100.0f + (59.875f * (1.0f / 200.0f)) * -200.0f, endPos[2]);

    // Starting in the water: the end is the start, with the flags of the water's top.
    const vec3_t inside = {0, 0, 20};
    EXPECT_EQ(kWaterFlags, CM_PointTraceToEndPos(inside, below, kCmTestWater, 0, endPos, nullptr, nullptr));
    EXPECT_EQ(0, std::memcmp(inside, endPos, sizeof(endPos)));
}

TEST(CmGetWaterHeight, TheHigherOfTheWaterAndTheWaterBrushEntity)
{
    BspLoadScope scope;
    const dvar_t *dvar = Dvar_FindByName("waterbrush_entity");
    if (!dvar)
        dvar = Dvar_RegisterInt("waterbrush_entity", -1, -1, 1024, DVAR_NOFLAG, "test");
    scope.LoadMap(BspMapBuilder::Room().Write());
    const vec3_t point = {-50, 0, 0};
    EXPECT_EQ(CM_NO_WATER_HEIGHT, CM_GetWaterHeight(point, 100, -100));
    CM_Shutdown();
    Com_CleanupBsp();

    scope.LoadMap(WaterMap().Write());
    const vec3_t middle = {0, 0, 0};
    const float water = 100.0f + (59.875f * (1.0f / 200.0f)) * -200.0f;
    EXPECT_EQ(water, CM_GetWaterHeight(middle, 100, -100));

    // Entity 5, a linked box whose capsule tops out at z = top, moves the level when it is higher.
    {
        GameEntityTableScope entities;
        game_entity_t *gent = entities.Entity(5);
        sv.svEntities[5].linkcontents = kCmTestWater;
        gent->r.inuse = 1;
        for (const float top : {70.0f, 20.0f}) {
            gent->r.linked = 1;
            gent->r.contents = kCmTestWater;
            Vec3Set(gent->r.mins, -32, -32, top - 70);
            Vec3Set(gent->r.maxs, 32, 32, top);
            Vec3Set(gent->r.absmin, -32, -32, top - 70);
            Vec3Set(gent->r.absmax, 32, 32, top);
            Dvar_SetInt(dvar, 5);
            const float height = CM_GetWaterHeight(middle, 100, -100);
            if (top > 40)
                EXPECT_FLOAT_EQ(top + SURFACE_CLIP_EPSILON, height);
            else
                EXPECT_EQ(water, height);
            // Taken out of the world, it no longer holds the water up.
            gent->r.linked = 0;
            EXPECT_EQ(water, CM_GetWaterHeight(middle, 100, -100));
        }
        // 1024, the end of the dvar's range, names no entity.
        Dvar_SetInt(dvar, 1024);
        EXPECT_EQ(water, CM_GetWaterHeight(middle, 100, -100));
        Dvar_SetInt(dvar, 5);
    }
    // The dvar still names entity 5 when no game runs.
    ASSERT_EQ(nullptr, sv.gentities);
    EXPECT_EQ(water, CM_GetWaterHeight(middle, 100, -100));
    Dvar_SetInt(dvar, -1);
}

TEST(CmTraceBrushModelsVertical, TheNearestEnabledPatchGivesTheHeight)
{
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    // The crate (top at 32) placed three times: far below, near (disabled), and nearer still.
    const heli_height_lock_patch_t patches[] = {
        {kCrateModel, {0, 0, -60}, 0, 1},
        {kCrateModel, {0, 0, 10}, 0, 0},
        {kCrateModel, {0, 0, 0}, 0, 1},
    };
    std::memcpy(heli_height_lock_patches, patches, sizeof(patches));
    num_heli_height_lock_patches = 3;
    const vec3_t point = {0, 0, 50};
    float height = 0.0f;
    ASSERT_TRUE(CM_TraceBrushModelsVertical(point, 100, &height, 0));
    EXPECT_FLOAT_EQ(32.125f, height);
    ASSERT_TRUE(CM_TraceBrushModelsVertical(point, 100, &height, 1));
    EXPECT_FLOAT_EQ(42.125f, height);
    const vec3_t aside = {100, 0, 50};
    height = 7.0f;
    EXPECT_FALSE(CM_TraceBrushModelsVertical(aside, 100, &height, 1));
    EXPECT_EQ(7.0f, height);
    num_heli_height_lock_patches = 0;
    std::memset(heli_height_lock_patches, 0, sizeof(heli_height_lock_patches));
}

TEST(CmUndertowAtPoint, TheFirstVolumeStrictlyHoldingThePointGivesItsForce)
{
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    // The world model has no brushes and handle 99 names no model: neither holds a point.
    const UndertowVolume volumes[] = {
        {0, {0, 0, 0}, {0, 1, 0}, 9},
        {99, {0, 0, 0}, {0, 1, 0}, 9},
        {kCrateModel, {100, 0, 0}, {1, 0, 0}, 5},
        {kCrateModel, {100, 0, 0}, {0, 0, 1}, 7},
    };
    ASSERT_EQ(0, cm.cmodels[0].leaf.leafBrushNode);
    std::memcpy(undertow_volumes, volumes, sizeof(volumes));
    num_undertow_volumes = 4;
    vec3_t dir = {0, 0, 0};
    float force = 0.0f;
    const vec3_t inside = {100, 0, 16};
    ASSERT_TRUE(CM_UndertowAtPoint(inside, dir, &force));
    EXPECT_EQ(5.0f, force);
    EXPECT_EQ(1.0f, dir[0]);
    const vec3_t onFace = {116, 0, 16};
    EXPECT_FALSE(CM_UndertowAtPoint(onFace, dir, &force));
    const vec3_t atWorld = {0, 0, 16};
    EXPECT_FALSE(CM_UndertowAtPoint(atWorld, dir, &force));
    num_undertow_volumes = 0;
    std::memset(undertow_volumes, 0, sizeof(undertow_volumes));
}

TEST(CmTraceQueries, PointsAgainstBrushesAndPaths)
{
    BspLoadScope scope;
    scope.LoadMap(WaterMap().Write());
    // Clamped into the box, then moved back onto the cut once.
    const CollisionBrush *cut = &cm.info.brushes[2];
    const vec3_t far = {20, 20, 310};
    vec3_t projected;
    CM_ProjectPointIntoBrush(far, cut, projected);
    EXPECT_FLOAT_EQ(10 - 12 * 0.6f, projected[0]);
    EXPECT_FLOAT_EQ(10 - 12 * 0.8f, projected[1]);
    EXPECT_EQ(310.0f, projected[2]);
    const vec3_t within = {-5, -5, 305};
    CM_ProjectPointIntoBrush(within, cut, projected);
    EXPECT_EQ(0, std::memcmp(within, projected, sizeof(projected)));

    // A path of no length is its start point.
    TraceExtents extents = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const vec3_t near = {0.5f, 0, 0};
    const vec3_t away = {2, 0, 0};
    EXPECT_TRUE(CM_PointNearTracePath(&extents, near, 1, 1));
    EXPECT_FALSE(CM_PointNearTracePath(&extents, away, 1, 1));
    Vec3Set(extents.end, 10, 0, 0);
    const vec3_t beside = {5, 0.5f, 0};
    EXPECT_TRUE(CM_PointNearTracePath(&extents, beside, 1, 1));
    EXPECT_FALSE(CM_PointNearTracePath(&extents, beside, 1, 0.2f)) << "only up to the fraction limit";
    EXPECT_FALSE(CM_PointNearTracePath(&extents, beside, 0.5f, 1)) << "strictly closer than the radius";

    // The box test from running fractions narrows them only when it meets the box.
    CM_CalcTraceExtents(&extents);
    const vec3_t mins = {2, -1, -1};
    const vec3_t maxs = {4, 1, 1};
    float enter = 0.0f;
    float leave = 1.0f;
    ASSERT_TRUE(CM_TraceBoxFractions(&extents, mins, maxs, &enter, &leave));
    EXPECT_FLOAT_EQ(0.2f, enter);
    EXPECT_FLOAT_EQ(0.4f, leave);
    enter = 0.5f;
    EXPECT_FALSE(CM_TraceBoxFractions(&extents, mins, maxs, &enter, &leave));
    EXPECT_EQ(0.5f, enter);
}
