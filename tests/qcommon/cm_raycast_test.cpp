#include <gtest/gtest.h>

#include <cmath>

#include "qcommon/cm_raycast.h"
#include "qcommon/cm_trace_test_support.h"
#include "support/prim_list_builder.h"

namespace {

constexpr int kFloor = 0;
constexpr int kCeiling = 1;
constexpr int kCrate = BSP_ROOM_CRATE_BRUSH;
constexpr int kRampTree = 0;
constexpr int kRampFlags = 0x100000;

class CmRayCast : public testing::Test {
protected:
    void SetUp() override { m_scope.LoadMap(BspMapBuilder::Room().Write()); }

    static TraceResults Ray(const BspVec3 &start, const BspVec3 &end, const IgnoreEntParams *params, int *hitIndex)
    {
        TraceResults results;
        CM_RayCastPrims(&results, start.data(), end.data(), params, hitIndex);
        return results;
    }

    BspLoadScope m_scope;
};

} // namespace

TEST(CmRayTriangle, ParallelRaysAndSmallDeterminantsMiss)
{
    const vec3_t v0 = {0, 0, 0};
    const vec3_t v1 = {10, 0, 0};
    const vec3_t v2 = {0, 10, 0};
    float t = -1.0f;
    const vec3_t above = {2, 2, 5};
    const vec3_t down = {0, 0, -10};
    ASSERT_TRUE(CM_RayHitsTriangle(above, down, v0, v1, v2, 1.0f, &t));
    EXPECT_EQ(0.5f, t);
    EXPECT_FALSE(CM_RayHitsTriangle(above, down, v0, v1, v2, 0.4f, &t)) << "beyond the maximum fraction";
    const vec3_t inPlane = {-5, 2, 0};
    const vec3_t along = {20, 0, 0};
    EXPECT_FALSE(CM_RayHitsTriangle(inPlane, along, v0, v1, v2, 1.0f, &t)) << "parallel";

    // A tiny triangle: the determinant is the unnormalised product, below 1e-4 for a short ray
    // through its middle and above it for a longer one.
    const vec3_t s1 = {0.01f, 0, 0};
    const vec3_t s2 = {0, 0.005f, 0};
    const vec3_t over = {0.002f, 0.001f, 0.5f};
    const vec3_t shortDown = {0, 0, -1};
    const vec3_t longDown = {0, 0, -10};
    EXPECT_FALSE(CM_RayHitsTriangle(over, shortDown, v0, s1, s2, 1.0f, &t));
    EXPECT_TRUE(CM_RayHitsTriangle(over, longDown, v0, s1, s2, 1.0f, &t));
}

TEST(CmSphereTriangle, FacesThenEdgesAreMet)
{
    const vec3_t v0 = {0, 0, 0};
    const vec3_t v1 = {10, 0, 0};
    const vec3_t v2 = {0, 10, 0};
    const vec3_t n = {0, 0, 1};
    // Onto the face: the lowest point reaches the plane 4 units into a 10-unit path.
    float t = 1.0f;
    const vec3_t above = {2, 2, 5};
    const vec3_t down = {0, 0, -10};
    ASSERT_TRUE(CM_SphereHitsTriangle(above, down, &t, 1.0f, v0, v1, v2, n));
    EXPECT_EQ(0.4f, t);

    // Sliding in the plane toward the edge x = 0: touches it where the centre is 1 from (0, 2, 0).
    t = 1.0f;
    const vec3_t beside = {-5, 2, 0.5f};
    const vec3_t across = {10, 0, 0};
    ASSERT_TRUE(CM_SphereHitsTriangle(beside, across, &t, 1.0f, v0, v1, v2, n));
    const vec3_t centre = {beside[0] + t * across[0], 2, 0.5f};
    EXPECT_NEAR(1.0f, std::sqrt(centre[0] * centre[0] + 0.25f), 1e-5f);
    // Passing by more than the radius.
    t = 1.0f;
    const vec3_t far = {-5, -2, 0.5f};
    EXPECT_FALSE(CM_SphereHitsTriangle(far, across, &t, 1.0f, v0, v1, v2, n));
    EXPECT_EQ(1.0f, t);
}

TEST_F(CmRayCast, TheNearerOfABrushAndATriangleIsReportedAndNamed)
{
    PrimListBuilder prims;
    prims.Brush(kFloor).Brush(kCeiling).Partition(kRampTree);
    const IgnoreEntParams *params = prims.Params();

    // From above the ramp (z 11 at x 60, y -20) down through the floor (top z 0).
    int hitIndex = 0;
    TraceResults ray = Ray({60, -20, 17}, {60, -20, -178}, params, &hitIndex);
    EXPECT_FLOAT_EQ(6.0f / 195.0f, ray.fraction);
    EXPECT_EQ(BSP_ROOM_BRUSHES + 0, hitIndex) << "triangle 0 of the ramp";
    EXPECT_EQ(kRampFlags, ray.sflags);
    EXPECT_GT(ray.normal[2], 0.9f) << "the ramp faces up";
    EXPECT_EQ(TRACE_HITTYPE_ENTITY, ray.hitType);
    EXPECT_EQ(ENTITYNUM_WORLD, ray.hitId);
    EXPECT_EQ(TRACE_PART_INDEX_NONE, ray.partIndex);

    // Up from above the ramp only the ceiling is met, the clip epsilon before it; so it is from
    // under the ramp, through its back face.
    hitIndex = 0;
    ray = Ray({60, -20, 20}, {60, -20, 200}, params, &hitIndex);
    EXPECT_EQ(kCeiling, hitIndex);
    EXPECT_EQ((108.0f - SURFACE_CLIP_EPSILON) * (1.0f / 180.0f), ray.fraction);
    EXPECT_EQ(-1.0f, ray.normal[2]);
    hitIndex = 0;
    ray = Ray({60, -20, 5}, {60, -20, 200}, params, &hitIndex);
    EXPECT_EQ(kCeiling, hitIndex);

    // Handed back, the triangle is tried first and found again.
    hitIndex = BSP_ROOM_BRUSHES + 0;
    ray = Ray({60, -20, 17}, {60, -20, -178}, params, &hitIndex);
    EXPECT_EQ(BSP_ROOM_BRUSHES + 0, hitIndex);
    EXPECT_FLOAT_EQ(6.0f / 195.0f, ray.fraction);
}

TEST_F(CmRayCast, HintsThatMissOrNameNothingBecomeMinusOne)
{
    PrimListBuilder empty;
    const IgnoreEntParams *none = empty.Params();
    // The crate is not on the path: the stale hint goes and nothing is hit.
    int hitIndex = kCrate;
    TraceResults ray = Ray({60, -20, 20}, {60, -20, 100}, none, &hitIndex);
    EXPECT_EQ(-1, hitIndex);
    EXPECT_EQ(1.0f, ray.fraction);
    EXPECT_EQ(TRACE_HITTYPE_NONE, ray.hitType);
    EXPECT_EQ(0, ray.hitId);

    // A hinted brush on the path is hit without being on the list.
    hitIndex = kCrate;
    ray = Ray({-64, 0, 16}, {64, 0, 16}, none, &hitIndex);
    EXPECT_EQ(kCrate, hitIndex);
    EXPECT_EQ(TRACE_HITTYPE_ENTITY, ray.hitType);
    EXPECT_EQ(-1.0f, ray.normal[0]);

    // A triangle hint past the map's triangles is no hint (it would read past them).
    PrimListBuilder floor;
    floor.Brush(kFloor);
    for (int past : {BSP_ROOM_BRUSHES + 2, BSP_ROOM_BRUSHES + 1000, 0, -5}) {
        hitIndex = past;
        ray = Ray({60, -20, 20}, {60, -20, -20}, floor.Params(), &hitIndex);
        EXPECT_EQ(kFloor, hitIndex) << past;
        EXPECT_EQ((20.0f - SURFACE_CLIP_EPSILON) * (1.0f / 40.0f), ray.fraction) << past;
    }
}

TEST_F(CmRayCast, SphereCastsKeepTheCallersOtherFields)
{
    PrimListBuilder prims;
    prims.Brush(kFloor).Partition(kRampTree);
    TraceResults results = CmTest_Cleared(0.25f);
    results.partIndex = 77;
    results.modelIndex = 5;
    int hitIndex = 0;
    CM_SphereCastPrimsInMap(&results, (BspVec3{-50, 0, 50}).data(), (BspVec3{-50, 0, -50}).data(), 8.0f, prims.Params(),
                            &hitIndex, CM_GetClipMap());
    EXPECT_EQ((42.0f - SURFACE_CLIP_EPSILON) * (1.0f / 100.0f), results.fraction) << "the fraction starts at 1 again";
    EXPECT_EQ(kFloor, hitIndex);
    EXPECT_EQ(1.0f, results.normal[2]);
    EXPECT_EQ(77, results.partIndex);
    EXPECT_EQ(5, results.modelIndex);
    EXPECT_EQ(TRACE_HITTYPE_ENTITY, results.hitType);

    // Down onto the ramp: the sphere touches its face 2 units from the plane.
    hitIndex = 0;
    results = CmTest_Cleared();
    CM_SphereCastPrimsInMap(&results, (BspVec3{60, -20, 20}).data(), (BspVec3{60, -20, 3}).data(), 2.0f, prims.Params(),
                            &hitIndex, CM_GetClipMap());
    EXPECT_EQ(BSP_ROOM_BRUSHES + 0, hitIndex);
    EXPECT_GT(results.normal[2], 0.9f);
    // The centre at the contact, measured from the ramp's plane through (16, -64, 0).
    const float z = 20 - results.fraction * 17;
    const float dist = results.normal[0] * (60 - 16) + results.normal[1] * (-20 + 64) + results.normal[2] * z;
    EXPECT_NEAR(2.0f, dist, 1e-3f);
}
