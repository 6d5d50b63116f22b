// The sun: its dvars and ".sun" files, the flare's strength and fades, blind and glare, and the
// fog constants of a view.
#include <cmath>
#include <memory>
#include <string>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/rb_occlusion.h"
#include "gfx_d3d/rb_sun.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/rb_frame_fixture.h"

namespace {

// Checks the sun from its settings to the pixels it affects: dvars or a sun file fill the world's
// sun record, and the per-client flare records carry visibility, fades and timing from frame to
// frame. The drawing functions read both, together with the 3-D view. Changing a dvar has no
// effect until R_SetSunFromDvars copies it into the record. The dvars and flare records are
// global, so the fixture resets them after each test, using the names listed here. Fog constants
// are checked with the same fixture.
const char *const kSunDvars[] = {
    "r_sunsprite_shader",   "r_sunsprite_size",      "r_sunflare_shader",    "r_sunflare_min_size",
    "r_sunflare_min_angle", "r_sunflare_max_size",   "r_sunflare_max_angle", "r_sunflare_max_alpha",
    "r_sunflare_fadein",    "r_sunflare_fadeout",    "r_sunblind_min_angle", "r_sunblind_max_angle",
    "r_sunblind_max_darken", "r_sunblind_fadein",    "r_sunblind_fadeout",   "r_sunglare_min_angle",
    "r_sunglare_max_angle", "r_sunglare_max_lighten", "r_sunglare_fadein",   "r_sunglare_fadeout",
    "r_sun_fx_position",
};

// The sun record keeps its angles as cosines, to be compared with the dot product of view and sun
// directions, so the tests convert their degrees here.
float Cos(float degrees)
{
    return std::cos(degrees * 0.017453292f);
}

class SunTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        Unlit("sun");
        Unlit("sun_flare");
        Unlit("$glare_blind");
        m_world = std::make_unique<GfxWorld>();
        rgp.world = m_world.get();
        // Fills the new world's sun from the dvars, which are at their defaults because TearDown
        // resets them.
        R_SetSunFromDvars(&m_world->sun);
        R_InitSunFlareState();
        // The view looks along x, towards the sun of the default angles.
        m_view.viewProjectionMatrix[0][3] = 1.0f;
        // A point on the x axis gets its x as clip w and zeros elsewhere, which puts the sun in
        // the middle of the screen.
        m_view.viewProjectionMatrix[1][1] = m_view.viewProjectionMatrix[2][2] = 1.0f;
        m_view.axis[0][0] = 1.0f;
        gfxCmdBufSourceState.viewParms3D = &m_view;
    }
    void TearDown() override
    {
        for (const char *name : kSunDvars)
            Dvar_Reset(Dvar_FindByName(name), DVAR_SOURCE_INTERNAL);
        R_InitSunFlareState();
        // The tests write these two fields themselves, so they are also cleared by hand to keep a
        // visible sun or an old query handle from the next test.
        for (GfxSunFlareDynamic &record : sunFlareArray) {
            record.visibilityScale = 0.0f;
            record.occlusionQueryHandle = RB_OCCLUSION_QUERY_NONE;
        }
        // m_world is destroyed with the fixture, so the global pointer must be cleared.
        rgp.world = nullptr;
        RbFrameTest::TearDown();
    }
    GfxSunFlare &Sun() { return m_world->sun; }

    std::unique_ptr<GfxWorld> m_world;
    GfxViewParms m_view = {};
};

TEST_F(SunTest, TheFlareIsFullInsideItsMaximumAngleAndGoneOutsideItsMinimum)
{
    const struct {
        float degrees;
        float lerp;
    } cases[] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {45.0f, 0.0f}, {60.0f, 0.0f}};
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(RB_SunFlareLerp(Cos(c.degrees), &Sun()), c.lerp) << c.degrees;
    // 20 degrees lies between the two limits, where the strength is partial. Only its bounds are
    // checked, not the shape of the curve.
    const float middle = RB_SunFlareLerp(Cos(20.0f), &Sun());
    EXPECT_GT(middle, 0.0f);
    EXPECT_LT(middle, 1.0f);
    // A minimum size of 0 halves the largest size, 2500: 1250 at full strength, 625 at half.
    EXPECT_EQ(Sun().flareMaxSize, 1250.0f);
    EXPECT_FLOAT_EQ(RB_SunFlareSize(0.5f, &Sun()), 625.0f);
    // At 45 degrees nothing is drawn.
    GfxSunFlareDynamic &record = sunFlareArray[0];
    // Full visibility leaves the angle as the only thing that can hide the flare.
    record.lastVisibility = 1.0f;
    record.visibilityScale = 1.0f;
    const float color[3] = {1.0f, 1.0f, 1.0f};
    record.sunDot = Cos(45.0f);
    RB_DrawSunFlare(16, color, &record);
    EXPECT_EQ(Draws(), 0);
    record.sunDot = Cos(1.0f);
    RB_DrawSunFlare(16, color, &record);
    EXPECT_EQ(Draws(), 1);
    EXPECT_FLOAT_EQ(record.flareIntensity, 0.016f) << "16 ms of a one-second fade-in";
    // Nor while stereoscopic output is on.
    R_SetStereo3DActive(true);
    RB_DrawSunFlare(16, color, &record);
    // Turned off before the check, so that later tests do not inherit it.
    R_SetStereo3DActive(false);
    EXPECT_EQ(Draws(), 1);
}

TEST_F(SunTest, FadesMoveByTheFrameTimeAndJumpWithoutOne)
{
    // The columns follow R_FadeValue's argument order. The direction picks the fade time: going
    // up, 100 / 1000 takes 0.2 to 0.3; going down, 100 / 500 takes 0.9 to 0.7.
    const struct {
        int frametime, fadeOut;
        float current, target;
        int fadeIn;
        float result;
    } cases[] = {
        {0, 1000, 0.2f, 0.9f, 1000, 0.9f},  // no time: the target
        {100, 1000, 0.2f, 0.9f, 1000, 0.3f},
        {100, 1000, 0.85f, 0.9f, 1000, 0.9f}, // never past the target
        {100, 1000, 0.2f, 0.9f, 0, 0.9f},     // no fade-in time: at once
        {100, 500, 0.9f, 0.2f, 1000, 0.7f},
        {100, 0, 0.9f, 0.2f, 1000, 0.2f},
        {100, 1000, 0.5f, 0.5f, 1000, 0.5f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(R_FadeValue(c.frametime, c.fadeOut, c.current, c.target, c.fadeIn), c.result)
            << c.frametime << " " << c.current << " -> " << c.target;
}

TEST_F(SunTest, BlindAndGlareFollowTheAngleAndAZeroFrameTimeSetsThem)
{
    GfxSunFlareDynamic &record = sunFlareArray[0];
    record.lastVisibility = 1.0f;
    record.visibilityScale = 1.0f;
    float blind = 0.0f, glare = 0.0f;
    // With no frame time both strengths jump to 1 in the record, and the outputs are that strength
    // times the maximum, 0.75.
    RB_CalcSunBlindAndGlare(0, &record, &blind, &glare);
    EXPECT_FLOAT_EQ(blind, 0.75f);
    EXPECT_FLOAT_EQ(glare, 0.75f);
    // Looking away fades over the fade-out time (3 s): a tenth of a second takes a thirtieth.
    m_view.axis[0][0] = 0.0f;
    m_view.axis[0][1] = 1.0f;
    RB_CalcSunBlindAndGlare(100, &record, &blind, &glare);
    EXPECT_NEAR(record.currentBlind, 1.0f - 1.0f / 30.0f, 1e-6f);
    // A fade-in of 0 blinds at once.
    Dvar_SetFloat(Dvar_FindByName("r_sunblind_fadein"), 0.0f);
    // Without this copy the sun would keep its old fade-in time and the blind would only creep up.
    R_SetSunFromDvars(&Sun());
    m_view.axis[0][0] = 1.0f;
    m_view.axis[0][1] = 0.0f;
    RB_CalcSunBlindAndGlare(10, &record, &blind, &glare);
    EXPECT_FLOAT_EQ(record.currentBlind, 1.0f);
    // The glare's own fade-in time is unchanged, so 10 ms cannot bring it back to full.
    EXPECT_LT(record.currentGlare, 1.0f);
}

TEST_F(SunTest, PostEffectsTimeTheirFramesAndDrawTheBlindQuadWhenItShows)
{
    GfxViewInfo view = {};
    // The record's last time is still 0, and taking the full 5000 ms as the first step would end
    // the fade-in at once.
    view.sceneTime = 5000;
    sunFlareArray[0].lastVisibility = 1.0f;
    sunFlareArray[0].sunDot = 1.0f;
    RB_DrawSunPostEffects(&view, 0, 1.0f);
    EXPECT_EQ(sunFlareArray[0].lastTime, 5000);
    EXPECT_FLOAT_EQ(sunFlareArray[0].currentBlind, 10.0f / 500.0f) << "the first frame counts 10 ms";
    EXPECT_EQ(Draws(), 2) << "the flare and the blind quad";
    view.sceneTime = 5100;
    RB_DrawSunPostEffects(&view, 0, 1.0f);
    // The second frame adds its real 100 ms to the first 10, and 110 / 500 = 0.22.
    EXPECT_FLOAT_EQ(sunFlareArray[0].currentBlind, 110.0f / 500.0f);
    // Outside the four client records nothing is touched.
    RB_DrawSunPostEffects(&view, 4, 1.0f);
    RB_DrawSunPostEffects(&view, -1, 1.0f);
}

TEST_F(SunTest, TheSunQueryMeasuresTheSunsDirection)
{
    // The queries have to exist before RB_DrawSun can allocate one for this client.
    R_CreateOcclusionQueries();
    RB_DrawSun(0);
    const int handle = sunFlareArray[0].occlusionQueryHandle;
    ASSERT_TRUE(R_IsOcclusionQueryAllocated(handle));
    EXPECT_EQ(occlusionQueryArray[handle].hasOrigin, 1);
    // The origin holds the sun's direction, x in this setup, not a position in the map.
    EXPECT_FLOAT_EQ(occlusionQueryArray[handle].origin[0], 1.0f);
    EXPECT_FLOAT_EQ(sunFlareArray[0].sunDot, 1.0f);
    // Turned off, the sun is not measured.
    const bool saved = Dvar_GetBool(r_drawSun);
    Dvar_SetBool(r_drawSun, false);
    // Measuring would set this back to 1, so a value still at 0 shows that the sun was skipped.
    sunFlareArray[0].sunDot = 0.0f;
    RB_DrawSun(0);
    Dvar_SetBool(r_drawSun, saved);
    EXPECT_EQ(sunFlareArray[0].sunDot, 0.0f);
}

TEST_F(SunTest, FogConstantsComeFromTheFrameFogUnlessFogIsOff)
{
    GfxCmdBufInput input = {};
    GfxFog fog = {};
    fog.color[0] = 0.5f;
    fog.colorScale = 1.0f;
    fog.fogStart = 100.0f;
    // The constants below follow from this: -400 is minus the inverse of the density, and the
    // start of 100 times 1/400 gives 0.25, which also appears as its logarithm.
    fog.density = 1.0f / 400.0f;
    // Equal angles leave no range to divide by, so a large fixed factor is expected in place of an
    // infinite one.
    fog.sunFogStartAngle = fog.sunFogEndAngle = 30.0f;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    R_SetFogConstants(&input, &fog, origin);
    EXPECT_FLOAT_EQ(input.consts[49][0], 0.5f);
    EXPECT_FLOAT_EQ(input.consts[50][1], 10000000.0f) << "equal sun-fog angles";
    EXPECT_NEAR(input.consts[47][0], std::log(0.25f), 1e-6f);
    EXPECT_FLOAT_EQ(input.consts[47][1], -400.0f);
    EXPECT_FLOAT_EQ(input.consts[47][2], 0.25f);
    EXPECT_NEAR(input.consts[48][0], 0.25f, 1e-6f);
    const bool saved = Dvar_GetBool(r_fog);
    Dvar_SetBool(r_fog, false);
    // A new colour that must not get through, since with fog off only the strengths are zeroed.
    fog.color[0] = 0.9f;
    R_SetFogConstants(&input, &fog, origin);
    Dvar_SetBool(r_fog, saved);
    EXPECT_FLOAT_EQ(input.consts[49][0], 0.5f) << "the fog colour stays";
    EXPECT_EQ(input.consts[47][0], 0.0f);
    EXPECT_EQ(input.consts[48][0], 0.0f);
    R_SetAdsZScale(&input, 0.25f);
    EXPECT_EQ(input.consts[157][0], 0.25f);
}

// Adds a file system that reads loose files, so that sun files can be written and loaded by a
// test. It starts after the sun fixture is up and stops before that is torn down.
class SunFileTest : public SunTest {
protected:
    void SetUp() override
    {
        SunTest::SetUp();
        m_fs.Begin({.looseFiles = true});
    }
    void TearDown() override
    {
        m_fs.Stop();
        SunTest::TearDown();
    }
    FilesTestFileSystem m_fs;
};

TEST_F(SunFileTest, AFileSetsItsDvarsAndReturnsTheOthersToTheirDefaults)
{
    EnginePrintCapture prints;
    // The file does not mention this dvar, so loading it must replace the 5 with the default of
    // 0.5.
    Dvar_SetFloat(Dvar_FindByName("r_sunblind_fadein"), 5.0f);
    // The loader is given the bare name x and adds the folder and the extension itself.
    m_fs.Write("main_shared/sun/x.sun", "r_sunflare_max_angle 4\nr_bogus 1\n");
    R_LoadSunFile("x", &Sun());
    EXPECT_EQ(Dvar_GetFloat(Dvar_FindByName("r_sunflare_max_angle")), 4.0f);
    EXPECT_EQ(Dvar_GetFloat(Dvar_FindByName("r_sunblind_fadein")), 0.5f);
    // The load also refreshes the sun record, with the angle as a cosine and the fade time turned
    // from 0.5 s into 500 ms.
    EXPECT_FLOAT_EQ(Sun().flareMaxDot, Cos(4.0f));
    EXPECT_EQ(Sun().blindFadeInTime, 500);
    // The unknown name only causes a warning, and the file as a whole still counts as loaded.
    EXPECT_TRUE(Sun().hasValidData);
    EXPECT_TRUE(prints.Saw("WARNING: unknown dvar 'r_bogus' in file 'sun/x.sun'\n"));
    // A missing file warns and leaves the record.
    Sun().flareMaxDot = 0.5f;
    R_LoadSunFile("none", &Sun());
    EXPECT_TRUE(prints.Saw("WARNING: couldn't load sun file 'sun/none.sun'\n"));
    EXPECT_EQ(Sun().flareMaxDot, 0.5f);
}

} // namespace
