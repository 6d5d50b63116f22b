#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_dpvs_test_world.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_emit_test_world.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_sunshadow.h"
#include "gfx_d3d/r_view.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_vector.h"
#include "win32/win_threads.h"

namespace {

// The visibility world (three cells along +x, y and z within +-50) lit by a sun, a camera in
// cell 0 looking along +x.
class SunShadowSetup : public EmitTest {
protected:
    DpvsTestWorld m_cells;
    GfxViewParms m_view{};

    void SetUp() override
    {
        EmitTest::SetUp();
        Sys_InitMainThread();
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        m_cells.Build(3);
        Vec3Set(m_cells.world.mins, 0, -50, -50);
        Vec3Set(m_cells.world.maxs, 300, 50, 50);
        scene.dpvs.localClientNum = 0;
        scene.sunShadowScaleCached = false;
        R_DpvsSetViewContext(0, SCENE_VIEW_CAMERA);
        SetSun(0.3f, 0.2f, 1.0f);
        const float eye[3] = {10, 0, 0}, forward[3] = {1, 0, 0};
        DpvsTest_MakeViewParms(&m_view, eye, forward);
        m_view.zNear = 4.0f;
        R_DpvsSetupCameraView(&m_view, 0);
    }
    void TearDown() override
    {
        for (const dvar_t *dvar : {sm_sunShadowScale, sm_sunShadowCenter, sm_sunQuality, sm_sunSampleSizeNear})
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        scene.sunShadowScaleCached = false;
        frontEndDataOut->sunLight = GfxLight{};
        frontEndDataOut->sunShadow = GfxSunShadow{};
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        rgp.world = nullptr;
        EmitTest::TearDown();
    }
    void SetSun(float x, float y, float z)
    {
        GfxLight &sun = frontEndDataOut->sunLight;
        sun = GfxLight{};
        sun.type = GFX_LIGHT_TYPE_DIR;
        Vec3Set(sun.dir, x, y, z);
        Vec3Normalize(sun.dir);
    }
    // Texel column and row of a world point in a partition's tile.
    static void Texel(const GfxSunShadowPartition &partition, const float p[3], int mapSize, float out[2])
    {
        float ndc[1][3];
        const float in[1][3] = {{p[0], p[1], p[2]}};
        ASSERT_TRUE(R_ProjectPoints(1, partition.shadowViewParms.viewProjectionMatrix, in, ndc));
        out[0] = (ndc[0][0] + 1.0f) * 0.5f * float(mapSize);
        out[1] = (1.0f - ndc[0][1]) * 0.5f * float(mapSize);
    }
};

TEST(SunShadowAxis, UpFollowsTheWorldUnlessTheSunIsNearlyOverhead)
{
    R_ToggleSmpFrame();
    const struct {
        float dir[3];
        float right[3];
        float up[3];
    } cases[] = {
        {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},     // straight down: (1, 0, 0) is the reference up
        {{1, 0, 1}, {0, -1, 0}, {-0.7071f, 0, 0.7071f}},
        {{0.2f, 0, 1}, {0, 1, 0}, {0.9806f, 0, -0.1961f}}, // forward.x^2 < 0.1: still overhead
    };
    for (const auto &c : cases) {
        GfxLight &sun = frontEndDataOut->sunLight;
        Vec3Copy(c.dir, sun.dir);
        Vec3Normalize(sun.dir);
        float axis[3][3];
        R_SetupSunAxis(axis);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(axis[0][k], -sun.dir[k], 1e-5f) << c.dir[0];
            EXPECT_NEAR(axis[1][k], c.right[k], 1e-4f) << c.dir[0] << " right " << k;
            EXPECT_NEAR(axis[2][k], c.up[k], 1e-4f) << c.dir[0] << " up " << k;
        }
    }
    frontEndDataOut->sunLight = GfxLight{};
}

// The four boundary planes from a plane v = x: v >= 0, v >= 0.75, v <= 1 and v <= the ratio.
TEST_F(SunShadowSetup, CullPlanesBoundTheTwoPartitionsAlongTheView)
{
    Dvar_SetFloat(sm_sunShadowScale, 0.5f);
    R_ComputeSunShadowScale(1024);
    const float plane[4] = {2, 0, 0, 0};
    R_SetupSunShadowCullPlanes(plane);
    const DpvsClipPlane *planes = R_GetSunShadowCullPlanes();
    const float ratio = R_GetSunShadowScale().ratio;
    ASSERT_FLOAT_EQ(ratio, 8.0f);
    const float limits[4] = {0.0f, 0.375f, 0.5f, 4.0f}; // in x, as v = 2x
    for (int i = 0; i < 4; ++i) {
        const float side = i < 2 ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ(Vec3Length(planes[i].normal), 1.0f) << i;
        EXPECT_FLOAT_EQ(planes[i].normal[0], side) << i;
        EXPECT_NEAR(planes[i].dist, -side * limits[i], 1e-6f) << i;
    }
}

// Partition 1 keeps the edges touching its extra points and four border planes of +-scale.
TEST_F(SunShadowSetup, PartitionOneKeepsEdgesOfItsExtraPointsAndTheBorder)
{
    Dvar_SetFloat(sm_sunShadowScale, 0.5f);
    R_ComputeSunShadowScale(1024);
    GfxSunShadowBoundingPoly poly{};
    const float points[5][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {0, -2}};
    poly.pointCount = 5;
    std::memcpy(poly.points, points, sizeof(points));
    poly.pointIsNear[4] = 1;
    float planes[R_SUNSHADOW_SIDE_PLANES_MAX][4];
    ASSERT_EQ(R_GetSunShadowPartitionSidePlanes(&poly, 1.0f, 0, planes, 1024), 5);
    // Edge 0 -> 1 runs up the left side; its normal points inside (+x).
    EXPECT_FLOAT_EQ(planes[0][0], 2.0f);
    EXPECT_FLOAT_EQ(planes[0][1], 0.0f);
    EXPECT_FLOAT_EQ(planes[0][3], 2.0f);
    ASSERT_EQ(R_GetSunShadowPartitionSidePlanes(&poly, 1.0f, 1, planes, 1024), 6);
    EXPECT_FLOAT_EQ(planes[0][0], -1.0f); // 3 -> 4
    EXPECT_FLOAT_EQ(planes[1][0], 1.0f); // 4 -> 0
    const float border[4][4] = {{1, 0, 0, 0.5f}, {0, -1, 0, 0.5f}, {-1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(planes[2 + i][k], border[i][k]) << i << " " << k;
    // Without a scale computed this frame every edge stays and no border is added.
    scene.sunShadowScaleCached = false;
    EXPECT_EQ(R_GetSunShadowPartitionSidePlanes(&poly, 1.0f, 1, planes, 1024), 5);
}

TEST_F(SunShadowSetup, DepthRangeClipsTheSunLineToTheWorldNearTheView)
{
    float axis[3][3];
    SetSun(0, 0, 1); // forward (0, 0, -1): depth = -z
    R_SetupSunAxis(axis);
    float distMin, distMax;
    const float centre[3] = {10, 0, 0};
    ASSERT_TRUE(R_GetSunShadowDepthRange(axis, centre, centre, 10.0f, &distMin, &distMax));
    EXPECT_FLOAT_EQ(distMin, -50.0f);
    EXPECT_FLOAT_EQ(distMax, 10.0f); // the centre's depth + the range lies inside: it bounds
    ASSERT_TRUE(R_GetSunShadowDepthRange(axis, centre, centre, 1000.0f, &distMin, &distMax));
    EXPECT_FLOAT_EQ(distMax, 50.0f);
    // A world without height along the sun, or a view away from the world, gives no range.
    m_cells.world.maxs[2] = m_cells.world.mins[2];
    EXPECT_FALSE(R_GetSunShadowDepthRange(axis, centre, centre, 10.0f, &distMin, &distMax));
    m_cells.world.maxs[2] = 50.0f;
    const float far[3] = {10000, 0, 0};
    EXPECT_FALSE(R_GetSunShadowDepthRange(axis, far, far, 10.0f, &distMin, &distMax));
}

// The view point lands inside both partitions' windows; partition 1's texels are the ratio
// larger; a collapsed depth range leaves the view without a sun shadow.
TEST_F(SunShadowSetup, PartitionsHoldTheViewAndScaleByTheRatio)
{
    Dvar_SetFloat(sm_sunShadowScale, 0.5f);
    for (int quality : {0, 2}) {
        Dvar_SetInt(sm_sunQuality, quality);
        scene.sunShadowScaleCached = false;
        std::memset(dpvsGlob.cachedCellBase, 0, sizeof(dpvsGlob.cachedCellBase));
        GfxSunShadow &sun = frontEndDataOut->sunShadow;
        ASSERT_TRUE(R_SetupSunShadowMaps(&m_view, &sun)) << quality;
        ASSERT_EQ(sun.partitionCount, 2);
        const int mapSize = 1024 << quality;
        const float ratio = R_GetSunShadowScale().ratio;
        const float k0 = sun.partition[0].shadowViewParms.projectionMatrix[0][0];
        const float k1 = sun.partition[1].shadowViewParms.projectionMatrix[0][0];
        EXPECT_FLOAT_EQ(k0, 2.0f / (Dvar_GetFloat(sm_sunSampleSizeNear) * 1024.0f));
        EXPECT_FLOAT_EQ(k0 / k1, ratio);
        for (int p = 0; p < 2; ++p) {
            const int32_t *w = sun.partition[p].scissor;
            float texel[2];
            Texel(sun.partition[p], m_view.origin, mapSize, texel);
            EXPECT_GE(texel[0], float(w[0]) - 1.0f) << p;
            EXPECT_LE(texel[0], float(w[0] + w[2]) + 1.0f) << p;
            EXPECT_GE(texel[1], float(w[1]) - 1.0f) << p;
            EXPECT_LE(texel[1], float(w[1] + w[3]) + 1.0f) << p;
            EXPECT_GE(sun.partition[p].boundingPoly.pointCount, 3);
            EXPECT_GT(dpvsGlob.views[0][SCENE_VIEW_SUNSHADOW_0 + p].frustumPlaneCount, 0);
        }
        // The lookup's first column is partition 0's u across the map.
        const float(*m)[4] = sun.partition[0].shadowViewParms.viewProjectionMatrix;
        EXPECT_FLOAT_EQ(sun.lookupMatrix[3][0], (m[3][0] + m[3][3]) * 0.5f);
        EXPECT_FLOAT_EQ(sun.shadowmapScale[0], 32.0f);
        EXPECT_FLOAT_EQ(sun.switchPartition[3], 1.0f / ratio);
    }
    SetSun(0, 0, 1);
    m_cells.world.maxs[2] = m_cells.world.mins[2];
    GfxSunShadow &sun = frontEndDataOut->sunShadow;
    EXPECT_FALSE(R_SetupSunShadowMaps(&m_view, &sun));
    EXPECT_EQ(sun.partitionCount, 0);
    m_cells.world.maxs[2] = 50.0f;
}

// A fixed centre sits in the middle of partition 1 whichever side of the footprint the view is.
TEST_F(SunShadowSetup, AFixedCentreLandsInTheMiddleOfPartitionOne)
{
    SetSun(0, 0, 1);
    const float centre[3] = {40, 10, 0};
    Dvar_SetVec3(sm_sunShadowCenter, centre[0], centre[1], centre[2]);
    Dvar_SetInt(sm_sunQuality, 0);
    for (float dx : {1.0f, -1.0f}) {
        for (float dy : {1.0f, -1.0f}) {
            const float eye[3] = {10, 0, 0};
            float forward[3] = {dx, dy, 0};
            Vec3Normalize(forward);
            GfxViewParms view{};
            DpvsTest_MakeViewParms(&view, eye, forward);
            view.zNear = 4.0f;
            R_DpvsSetupCameraView(&view, 0);
            GfxSunShadow &sun = frontEndDataOut->sunShadow;
            ASSERT_TRUE(R_SetupSunShadowMaps(&view, &sun));
            float texel[2];
            Texel(sun.partition[1], centre, 1024, texel);
            EXPECT_NEAR(texel[0], 512.0f, 1.01f) << dx << " " << dy;
            EXPECT_NEAR(texel[1], 512.0f, 1.01f) << dx << " " << dy;
        }
    }
}

} // namespace
