/*
 * Checks how a position is turned into light from the world's light grid and from its hero lights.
 * Positions are sampled first as eight weighted corners, then as blended samples along the basis
 * directions with a visibility, and finally as a single colour for effects. The fixture builds the
 * basis and points the renderer at a small test world, which tests change to produce empty rows,
 * missing data or bad indices. Points without data must give either the missing colour or a
 * fallback, depending on a setting.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_hero_lights.h"
#include "gfx_d3d/r_lightgrid_sample.h"
#include "gfx_d3d/r_lightgrid_test_world.h"
#include "gfx_d3d/r_primary_lights.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/dvar.h"

namespace {

class LightGridSample : public RendererTest {
protected:
    LightGridTestWorld m_grid;

    void SetUp() override
    {
        RendererTest::SetUp();
        // Sampling and hero lights work along these basis directions, so they are filled before
        // any test body runs.
        R_InitPointLightBasis();
        // The renderer keeps only a pointer to the fixture's world, so it is valid no longer than
        // the test object.
        rgp.world = &m_grid.world;
    }
    const GfxLightGrid *Grid() const { return &m_grid.world.lightGrid; }

    // Gathers the outputs of one corner lookup. A null entry means that the corner gives no data.
    struct Corners {
        uint32_t light;
        uint32_t fallback;
        float weights[8];
        const GfxLightGridEntry *entries[8];
    };
    Corners Sample(float x, float y, float z) const
    {
        Corners c{};
        const float p[3] = {x, y, z};
        c.light = R_LightGridSampleCorners(&c.fallback, c.weights, Grid(), p, c.entries);
        return c;
    }
};

TEST_F(LightGridSample, BasisRunsFromMinusOnesToOnesNormalised)
{
    // A unit vector with three equal components has 1 / sqrt(3), about 0.577, in each.
    const float k = 1.0f / std::sqrt(3.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(g_pointLightBasis[0][i], -k);
        EXPECT_FLOAT_EQ(g_pointLightBasis[POINT_LIGHT_BASIS_COUNT - 1][i], k);
    }
    for (const auto &b : g_pointLightBasis)
        EXPECT_NEAR(b[0] * b[0] + b[1] * b[1] + b[2] * b[2], 1.0f, 1e-6f);
}

TEST_F(LightGridSample, APointOnAGridPointGivesCornerZeroWeightOne)
{
    const Corners c = Sample(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(c.weights[0], 1.0f);
    EXPECT_EQ(c.entries[0], &m_grid.entries[0]);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(c.entries[i], nullptr) << i;
    EXPECT_EQ(c.light, 1u);
    EXPECT_EQ(c.fallback, 1u);
}

TEST_F(LightGridSample, CornersWeighTrilinearlyAndChooseTheLight)
{
    // Halfway up and across the first row: the four corners of that row share the weight; the
    // next row is empty.
    const Corners c = Sample(0.0f, 16.0f, 32.0f);
    // The point is half of a 32-unit step along y and half of a 64-unit step along z, so each
    // corner gets 0.5 x 0.5 = 0.25. It lies exactly on the row in x.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(c.weights[i], 0.25f) << i;
        EXPECT_EQ(c.entries[i], &m_grid.entries[i]) << i;
    }
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(c.entries[i], nullptr) << i;
    // Light 1 first; light 2 is not heavier; the sun (255) never replaces a light.
    EXPECT_EQ(c.light, 1u);
    // Only one corner above 0.001: it alone is kept.
    const Corners one = Sample(0.0f, 0.01f, 63.99f);
    // Corner 1 is one step up in z and weighs about 0.9995. Corner 0 gets about 0.00016, corner 3
    // about 0.0003 and corner 2 far less, so these three are dropped.
    EXPECT_EQ(one.entries[0], nullptr);
    EXPECT_EQ(one.entries[1], &m_grid.entries[1]);
    EXPECT_EQ(one.entries[2], nullptr);
    EXPECT_EQ(one.entries[3], nullptr);
}

TEST_F(LightGridSample, EmptyGridAndPositionsOutsideFallBack)
{
    // The last column is the fallback light: 1 for an empty grid or a point above the data, 0 for
    // a point below it.
    struct Case {
        const char *what;
        bool emptyGrid;
        float z;
        uint32_t fallback;
    } cases[] = {
        {"empty grid", true, 0.0f, 1},
        {"above the stored heights", false, 64.0f * 3, 1},
        {"below the first stored height", false, -64.0f, 0},
    };
    for (const Case &t : cases) {
        LightGridTestWorld grid;
        if (t.emptyGrid) {
            grid.rowStarts = {GFX_LIGHTGRID_EMPTY_ROW};
            grid.entries.clear();
            // The arrays have just been replaced, so they are linked to the world again before the
            // bounds are set by hand.
            grid.Link();
            std::memset(grid.world.lightGrid.mins, 0, sizeof(grid.world.lightGrid.mins));
            std::memset(grid.world.lightGrid.maxs, 0, sizeof(grid.world.lightGrid.maxs));
        }
        Corners c{};
        const float p[3] = {0.0f, 0.0f, t.z};
        c.light = R_LightGridSampleCorners(&c.fallback, c.weights, &grid.world.lightGrid, p, c.entries);
        EXPECT_EQ(c.light, 0u) << t.what;
        EXPECT_EQ(c.fallback, t.fallback) << t.what;
        for (const GfxLightGridEntry *e : c.entries)
            EXPECT_EQ(e, nullptr) << t.what;
    }
}

TEST_F(LightGridSample, CoeffsOfAPointWithoutDataShowTheMissingColourOrColourZero)
{
    const float below[3] = {0.0f, 0.0f, -64.0f};
    GfxLightGridSamples samples;
    GfxLightingCoeffs coeffs;
    // The start value is outside the range of a visibility, so reading 0 shows that the call wrote
    // it.
    float visibility = -1.0f;
    ASSERT_TRUE(Dvar_GetBool(r_showMissingLightGrid));
    // With the setting on, a point without data returns light 0 and the missing colour, which has
    // green and blue at 16.
    EXPECT_EQ(R_LightGridSampleCoeffs(Grid(), below, samples, &visibility, &coeffs, true, false), 0u);
    EXPECT_EQ(coeffs.v[1], 16.0f);
    EXPECT_EQ(coeffs.v[2], 16.0f);
    EXPECT_EQ(visibility, 0.0f);

    // With the setting off, the same point falls back to light 1, fully visible. The setting is
    // put back right after the call because it is global.
    Dvar_SetBool(r_showMissingLightGrid, false);
    const uint32_t light = R_LightGridSampleCoeffs(Grid(), below, samples, &visibility, &coeffs, true, false);
    Dvar_SetBool(r_showMissingLightGrid, true);
    // Colour 0 is all 255: 32 along every direction, old records give no coefficients.
    EXPECT_EQ(light, 1u);
    EXPECT_EQ(visibility, 1.0f);
    EXPECT_FLOAT_EQ(samples[0][0], 32.0f);
    EXPECT_FLOAT_EQ(samples[55][2], 32.0f);
    EXPECT_EQ(coeffs.v[0], 0.0f);
}

TEST_F(LightGridSample, CoeffsBlendTheCornersColoursAndTheirVisibility)
{
    // This point gives four corners a weight of 0.25 each.
    const float p[3] = {0.0f, 16.0f, 32.0f};
    GfxLightGridSamples samples;
    GfxLightingCoeffs coeffs;
    float visibility;
    EXPECT_EQ(R_LightGridSampleCoeffs(Grid(), p, samples, &visibility, &coeffs, true, false), 1u);
    // Half the weight is the bright colour; the two light-1 corners are 255 and 128 visible.
    EXPECT_FLOAT_EQ(samples[10][1], 16.0f);
    // Visibility is averaged over the corners that name the chosen light, not over all four: 383 /
    // 510 is about 0.75.
    EXPECT_FLOAT_EQ(visibility, (255.0f + 128.0f) / (2.0f * 255.0f));
}

TEST_F(LightGridSample, HeroLightsAddTowardsThemselvesAndNothingAtTheirOrigin)
{
    m_grid.AddOmni(0.0f, 0.0f, 10.0f, 100.0f, 2.0f);
    // The point is only 0.0005 from the light, too close to give a usable direction, so nothing
    // may be added.
    const float at[3] = {0.0f, 0.0f, 10.0f + 0.0005f};
    const float below[3] = {0.0f, 0.0f, -40.0f};
    GfxLightGridSamples samples{};
    R_AddHeroLights(samples, at);
    for (const auto &s : samples)
        EXPECT_EQ(s[0], 0.0f);
    // One light and no tree: a point 50 below gets (1 - 0.5)^2 of its colour along the
    // directions facing up.
    R_AddHeroLights(samples, below);
    // The distance 50 over the radius 100 gives 0.5, and (1 - 0.5) squared is 0.25. That scales
    // the colour 2 and the upward part of the direction. Direction 0 points down, away from the
    // light, and stays at zero.
    const float facing = g_pointLightBasis[55][2] * 2.0f * 0.25f;
    EXPECT_FLOAT_EQ(samples[55][0], facing);
    EXPECT_EQ(samples[0][0], 0.0f);
    // Switched off, nothing is added.
    GfxLightGridSamples off{};
    // The switch is global, so it is turned on again before the check.
    Dvar_SetBool(r_heroLighting, false);
    R_AddHeroLights(off, below);
    Dvar_SetBool(r_heroLighting, true);
    EXPECT_EQ(off[55][0], 0.0f);
}

TEST_F(LightGridSample, SpotHeroLightsRiseLinearlyBetweenTheirCones)
{
    GfxHeroLight spot{};
    spot.type = GFX_LIGHT_TYPE_SPOT;
    spot.color[0] = spot.color[1] = spot.color[2] = 1.0f;
    spot.dir[2] = 1.0f; // from the lit points towards the light: shining down
    spot.origin[2] = 100.0f;
    spot.radius = 1000.0f;
    spot.cosHalfFovOuter = 0.5f;
    spot.cosHalfFovInner = 0.9f;
    struct Case {
        float x;
        // At 100 x sqrt(3) the light is 200 away and the cosine is 100 / 200 = 0.5, exactly the
        // outer limit, which counts as unlit. At x = 60 the cosine is about 0.857, between the two
        // cones.
        bool lit;
    } cases[] = {{0.0f, true}, {100.0f * std::sqrt(3.0f), false}, {60.0f, true}};
    for (const Case &t : cases) {
        const float point[3] = {t.x, 0.0f, 0.0f};
        float dir[3], color[3];
        EXPECT_EQ(R_GetHeroLightContribution(&spot, point, dir, color), t.lit) << t.x;
    }
    // Between the cones: (cos - outer) / (inner - outer) times the falloff.
    const float point[3] = {60.0f, 0.0f, 0.0f};
    float dir[3], color[3];
    ASSERT_TRUE(R_GetHeroLightContribution(&spot, point, dir, color));
    const float d = std::sqrt(60.0f * 60.0f + 100.0f * 100.0f);
    const float c = 100.0f / d;
    // The falloff distance is the radius divided by the outer cosine, 1000 / 0.5 = 2000. At a
    // distance of about 116.6 this gives 0.942, which is squared below; with the cone factor of
    // 0.894 the colour is about 0.793.
    const float near = 1.0f - d / (1000.0f / 0.5f);
    EXPECT_NEAR(color[0], near * near * (c - 0.5f) / 0.4f, 1e-5f);
}

TEST_F(LightGridSample, ABrokenHeroTreeIsWalkedWithoutLeavingIt)
{
    m_grid.AddOmni(0.0f, 0.0f, 10.0f, 100.0f, 1.0f);
    // Node 1 names itself and a light that does not exist; node 0 names node 1 and node 7.
    GfxHeroLightNode nodes[2] = {{{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}, 1, 7},
                                 {{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}, 1, ~5}};
    m_grid.world.heroLightTree = reinterpret_cast<uint8_t *>(nodes);
    m_grid.world.heroLightTreeCount = 2;
    GfxLightGridSamples samples{};
    const float p[3] = {0.0f, 0.0f, -40.0f};
    R_AddHeroLights(samples, p);
    // The one real light is 50 from the point and within its radius, but no node names it. Zero
    // shows that lights are taken through the tree once there is one.
    EXPECT_EQ(samples[55][0], 0.0f);
}

TEST_F(LightGridSample, ColourForEffectsIsTheAmbientPlusTheSun)
{
    m_grid.world.sunSettings.sunColor[0] = 1.0f;
    m_grid.world.sunSettings.sunLight = 2.0f;
    float out[3];
    // Corner 0 alone: colour 0 (32) and light 1, the sun, fully visible.
    const float p[3] = {0.0f, 0.0f, 0.0f};
    R_LightGridSampleColor(p, 0.5f, out);
    // The sun adds colour 1 x strength 2 x visibility 1 x the scale 0.5 passed in, so red is 33.
    // Green gets no sun and stays at the ambient 32.
    EXPECT_FLOAT_EQ(out[0], 32.0f + 1.0f * 2.0f * 1.0f * 0.5f);
    EXPECT_FLOAT_EQ(out[1], 32.0f);
    // No data and the missing colour on: (0, 16, 16).
    const float below[3] = {0.0f, 0.0f, -64.0f};
    R_LightGridSampleColor(below, 1.0f, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 16.0f);
    // Without a world: nothing.
    rgp.world = nullptr;
    R_LightGridSampleColor(p, 1.0f, out);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(LightGridSample, GridIndicesOutsideTheirArraysAnswerNoData)
{
    // Each case puts one index or length out of range in a grid of its own, so no damage carries
    // over to the next.
    struct Case {
        const char *what;
        void (*spoil)(LightGridTestWorld &);
    } cases[] = {
        {"row past the row bytes", [](LightGridTestWorld &g) { g.rowStarts[0] = 100; }},
        {"first entry past the entry list", [](LightGridTestWorld &g) { g.rows[8] = 200; }},
        {"colour past the colours", [](LightGridTestWorld &g) { g.entries[0].colorsIndex = 9; }},
        {"runs past the row bytes", [](LightGridTestWorld &g) { g.rows.resize(13); }},
    };
    for (const Case &t : cases) {
        LightGridTestWorld grid;
        t.spoil(grid);
        // Linking follows the change, because resizing an array can move its storage and alters
        // its length.
        grid.Link();
        Corners c{};
        const float p[3] = {0.0f, 0.0f, 0.0f};
        c.light = R_LightGridSampleCorners(&c.fallback, c.weights, &grid.world.lightGrid, p, c.entries);
        // On an unchanged grid this point yields entry 0 with weight one, so null shows that the
        // bad index was noticed.
        EXPECT_EQ(c.entries[0], nullptr) << t.what;
        GfxLightGridSamples samples;
        GfxLightingCoeffs coeffs;
        float visibility;
        // Nothing is compared here: the full sampling path only has to return on the same damaged
        // grid.
        R_LightGridSampleCoeffs(&grid.world.lightGrid, p, samples, &visibility, &coeffs, true, true);
    }
}

} // namespace
