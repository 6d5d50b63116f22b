#include <gtest/gtest.h>

#include <cmath>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_light.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "qcommon/dvar_table.h"

namespace {

class DynamicLights : public SceneFrameTest {
protected:
    void TearDown() override
    {
        Dvar_SetIntFromSource(r_dlightLimit, 4, DVAR_SOURCE_INTERNAL);
        SceneFrameTest::TearDown();
    }
    GfxLight &Add(uint8_t type, float x, float radius, float red)
    {
        const int i = scene.addedLightCount.fetch_add(1);
        GfxLight &light = scene.addedLight[i];
        light = GfxLight{};
        light.type = type;
        light.origin[0] = x;
        light.radius = radius;
        light.shadingColor[0] = red;
        light.dir[2] = -1.0f;
        light.cosHalfFovOuter = 0.5f;
        scene.addedLightCulled[i] = 0;
        return light;
    }
};

// Omni lights 5 units apart merge while their radii differ by less than 10: the larger radius at
// the midpoint with the colours summed.
TEST_F(DynamicLights, NearbyOmniLightsOfSimilarRadiusMerge)
{
    const float eye[3] = {0, 0, 0};
    struct Case {
        float secondRadius;
        int count;
    };
    for (const Case &c : {Case{108.0f, 1}, Case{110.0f, 2}}) {
        scene.addedLightCount.store(0);
        Add(GFX_LIGHT_TYPE_OMNI, 100.0f, 100.0f, 0.25f);
        Add(GFX_LIGHT_TYPE_OMNI, 105.0f, c.secondRadius, 0.5f);
        GfxLight out[GFX_MAX_VISIBLE_DLIGHTS];
        ASSERT_EQ(R_GetVisibleDLights(eye, out), c.count) << c.secondRadius;
        if (c.count == 1) {
            EXPECT_FLOAT_EQ(out[0].origin[0], 102.5f);
            EXPECT_FLOAT_EQ(out[0].radius, 108.0f);
            EXPECT_FLOAT_EQ(out[0].shadingColor[0], 0.75f);
        }
    }
}

// With one light kept a spot light wins over every omni light, however near and large; among
// lights of one type the one that looks larger from the viewer is kept. A light outside the
// camera frustum is not considered at all.
TEST_F(DynamicLights, LimitKeepsSpotLightsFirstThenTheLargestLooking)
{
    Dvar_SetIntFromSource(r_dlightLimit, 1, DVAR_SOURCE_INTERNAL);
    const float eye[3] = {0, 0, 0};
    Add(GFX_LIGHT_TYPE_OMNI, 20.0f, 500.0f, 1.0f);
    Add(GFX_LIGHT_TYPE_OMNI, 300.0f, 400.0f, 1.0f);
    Add(GFX_LIGHT_TYPE_SPOT, 5000.0f, 10.0f, 1.0f);
    Add(GFX_LIGHT_TYPE_OMNI, 40.0f, 600.0f, 1.0f);
    GfxLight out[GFX_MAX_VISIBLE_DLIGHTS];
    ASSERT_EQ(R_GetVisibleDLights(eye, out), 1);
    EXPECT_EQ(out[0].type, GFX_LIGHT_TYPE_SPOT);
    scene.addedLightCulled[2] = 1;
    ASSERT_EQ(R_GetVisibleDLights(eye, out), 1);
    EXPECT_FLOAT_EQ(out[0].origin[0], 20.0f); // 500 / 20 beats 600 / 40 and 400 / 300
}

// The cone of a spot light opens along -dir: points inside it between the near and far planes
// are inside all six planes, points beyond the radius, before the near distance or off the cone
// are not.
TEST_F(DynamicLights, SpotCullPlanesBoundTheCone)
{
    GfxLight light{};
    light.type = GFX_LIGHT_TYPE_SPOT;
    Vec3Set(light.origin, 10, 20, 30);
    Vec3Set(light.dir, 0, 0, 1); // shines down
    light.radius = 200.0f;
    light.cosHalfFovOuter = std::cos(0.5f);
    float planes[6][4];
    R_GetSpotLightCullPlanes(&light, 8.0f, planes);
    auto inside = [&](float x, float y, float z) {
        for (const float *p : planes) {
            if (p[0] * x + p[1] * y + p[2] * z + p[3] >= 0.0f)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(inside(10, 20, -100));
    EXPECT_TRUE(inside(10 + 40, 20, -100)); // tan(0.5) * 130 is about 71
    EXPECT_FALSE(inside(10 + 90, 20, -100));
    EXPECT_FALSE(inside(10, 20 - 90, -100));
    EXPECT_FALSE(inside(10, 20, -180));
    EXPECT_FALSE(inside(10, 20, 25));
    EXPECT_FALSE(inside(10, 20, 60));
}

} // namespace
