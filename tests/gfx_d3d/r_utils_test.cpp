/*
 * Checks the renderer's small helpers one by one: repeated warnings, name hashes, Fresnel, the
 * clear colour, error texts, gamma, shader constants, sphere culling and primitive counters.
 * Time-dependent tests run on EngineTestClock, so frame rates and blinking come out exact. Much of
 * the state is global (rg, frontEndDataOut, the dvars, g_primStatsShared), and tests that change
 * dvars, fog, the view parameter table or the shared counters put them back at their end. The last
 * two suites use plain TEST and so run without the renderer fixture.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_stats.h"
#include "qcommon/dvar_table.h"

namespace {

// Adds nothing of its own. The inherited set-up resets the warnings and sets rg.frontEndFrameCount
// to 0, so the warning tests start without a history.
class RendererUtilities : public RendererTest {};

// A warning of frame 10 at 60 frames a second and a 5 s delay may print again after frame 310.
// Whole milliseconds between frames never measure 60 exactly: the rate is set.
TEST_F(RendererUtilities, WarningsRepeatAfterTheDelayInFrames)
{
    EngineTestClock clock(1000);
    EnginePrintCapture prints;
    const char *const text = "too many scene entities (more than 7)\n";
    R_SetWarningFrameRate(60.0f);
    for (int frame : {10, 11, 310}) {
        rg.frontEndFrameCount = frame;
        R_WarnOncePerFrame(R_WARN_SCENE_ENTITIES, 7);
        // The count covers everything captured so far: frame 10 prints, and 11 and 310 must add
        // nothing. The limit is 10 + 5 * 60 = 310, and the frame has to be past it.
        EXPECT_EQ(prints.Count(text), 1) << frame;
    }
    rg.frontEndFrameCount = 311;
    R_WarnOncePerFrame(R_WARN_SCENE_ENTITIES, 7);
    EXPECT_EQ(prints.Count(text), 2);
}

TEST_F(RendererUtilities, RateIsMeasuredBetweenConsecutiveFrames)
{
    EngineTestClock clock(5000);
    rg.frontEndFrameCount = 1;
    R_WarnOncePerFrame(R_WARN_MAX_DLIGHTS);
    rg.frontEndFrameCount = 2;
    clock.Set(5020);
    R_WarnOncePerFrame(R_WARN_MAX_DLIGHTS);
    // One frame took 20 ms, so the rate is 1000 / 20 = 50.
    EXPECT_FLOAT_EQ(R_GetWarningFrameRate(), 50.0f);
    rg.frontEndFrameCount = 5;
    clock.Set(5040);
    R_WarnOncePerFrame(R_WARN_MAX_DLIGHTS);
    // Frame 5 doesn't follow frame 2 directly, so the 20 ms between the calls say nothing about
    // one frame and the rate becomes 0.
    EXPECT_EQ(R_GetWarningFrameRate(), 0.0f);
}

TEST_F(RendererUtilities, NameHashes)
{
    EXPECT_EQ(R_HashString(""), 0u);
    // The hash starts at 0, and each byte multiplies it by 33 and then XORs the byte in: 97, then
    // 3201 ^ 98 = 3299, then 108867 ^ 99 = 108832.
    EXPECT_EQ(R_HashString("abc"), ((97u * 33u) ^ 98u) * 33u ^ 99u);
    EXPECT_EQ(R_HashStringNoCase("ABC", 0), R_HashString("abc"));
    // Bytes above 127 count as negative.
    EXPECT_EQ(R_HashString("\xe9"), 0xFFFFFFE9u);
}

TEST_F(RendererUtilities, FresnelAtNormalIncidenceHasItsLimit)
{
    // Reflectance straight on, from the indices 1 and 1.5: (-0.5 / 2.5) squared = 0.04.
    const float expected = ((1.0f - 1.5f) / (1.0f + 1.5f)) * ((1.0f - 1.5f) / (1.0f + 1.5f));
    EXPECT_NEAR(R_FresnelReflectance(1.0f, 1.5f, 1.0f), expected, 1e-6f);
    // A cosine of 0.05 is about 87 degrees off the normal, where most of the light is reflected.
    const float grazing = R_FresnelReflectance(1.0f, 1.5f, 0.05f);
    EXPECT_GT(grazing, 0.5f);
    EXPECT_LE(grazing, 1.0f);
    EXPECT_FALSE(std::isnan(R_FresnelReflectance(1.0f, 1.33f, 0.5f)));
}

TEST_F(RendererUtilities, ClearColorBlinksEvery512Milliseconds)
{
    // 0x1000 is 8 * 512 and 0x1200 is 9 * 512, so the two times fall in neighbouring halves of the
    // blink. Both calls rely on r_clear starting in a blinking mode.
    EngineTestClock clock(0x1000);
    float color[4];
    EXPECT_TRUE(R_GetClearColor(color));
    EXPECT_FLOAT_EQ(color[2], Dvar_GetColorBlue(r_clearColor));
    clock.Set(0x1200);
    EXPECT_TRUE(R_GetClearColor(color));
    EXPECT_FLOAT_EQ(color[0], Dvar_GetColorRed(r_clearColor2));
    Dvar_SetInt(r_clear, 0);
    EXPECT_FALSE(R_GetClearColor(color));
    // Even when it reports that nothing is to be cleared, the function fills in the colour, with
    // alpha 0.
    EXPECT_EQ(color[3], 0.0f);
    Dvar_Reset(r_clear, DVAR_SOURCE_INTERNAL);
}

// Device failures are told by their result codes' texts, DXGI's and Direct3D 11's among them.
TEST_F(RendererUtilities, DeviceResultCodesHaveTheirTexts)
{
    const struct {
        uint32_t code;
        const char *prefix;
    } cases[] = {{0x80004005u, "E_FAIL: "},
                 {0x887A0005u, "DXGI_ERROR_DEVICE_REMOVED: "},
                 {0x887A0006u, "DXGI_ERROR_DEVICE_HUNG: "},
                 {0x887A0001u, "DXGI_ERROR_INVALID_CALL: "},
                 {0x887C0002u, "D3D11_ERROR_FILE_NOT_FOUND: "},
                 {0x8007000Eu, "E_OUTOFMEMORY: Ran out of memory"},
                 {0x80001234u, "Unknown error"}};
    for (const auto &c : cases) {
        const std::string text = R_ErrorDescription(static_cast<HRESULT>(c.code));
        // Position 0 means the text begins with the prefix; whatever follows is left open.
        EXPECT_EQ(0u, text.find(c.prefix)) << std::hex << c.code << " " << text;
    }
}

// Clear mode 4 takes the frame's fog colour, opaque, while the fog shows; without fog it blinks
// as mode 2 does.
TEST_F(RendererUtilities, ClearModeFourTakesTheFramesFogColourWhileItsFogShows)
{
    R_InitRenderCommands();
    ASSERT_NE(frontEndDataOut, nullptr);
    // This time falls in the half of the blink that shows r_clearColor, which is why the case
    // without fog can expect that colour.
    EngineTestClock clock(0x1000);
    const GfxFog saved = frontEndDataOut->fog;
    Dvar_SetInt(r_clear, 4);
    struct Case {
        float opacity;
        float expected[4];
    };
    float blink[4];
    Dvar_GetColor(r_clearColor, blink);
    for (const Case &c : {Case{0.5f, {0.25f, 0.5f, 0.75f, 1.0f}}, Case{0.0f, {blink[0], blink[1], blink[2], blink[3]}}}) {
        frontEndDataOut->fog.color[0] = 0.25f;
        frontEndDataOut->fog.color[1] = 0.5f;
        frontEndDataOut->fog.color[2] = 0.75f;
        // The fog colour is the same in both cases, so colorScale alone decides between fog and
        // blinking.
        frontEndDataOut->fog.colorScale = c.opacity;
        float color[4] = {};
        EXPECT_TRUE(R_GetClearColor(color)) << c.opacity;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(color[i], c.expected[i]) << c.opacity << " " << i;
    }
    frontEndDataOut->fog = saved;
    Dvar_Reset(r_clear, DVAR_SOURCE_INTERNAL);
}

// Brightness 1 keeps black black and lifts the middle grey as the display's encoding does; a
// brighter setting lifts every byte; the ramp never reorders two bytes.
TEST_F(RendererUtilities, ScreenshotBytesPassThroughTheGammaRampOfTheBrightness)
{
    const float saved = Dvar_GetFloat(r_brightness);
    uint8_t bytes[256];
    const auto corrected = [&](float brightness) {
        Dvar_SetFloat(r_brightness, brightness);
        // R_GammaCorrect overwrites the bytes in place, so each run starts again from 0 to 255.
        // Afterwards bytes[i] is what the ramp makes of i, and the copy returned outlives the next
        // run.
        for (int i = 0; i < 256; ++i)
            bytes[i] = static_cast<uint8_t>(i);
        R_GammaCorrect(bytes, 256);
        return std::vector<uint8_t>(bytes, bytes + 256);
    };
    const std::vector<uint8_t> normal = corrected(1.0f);
    const std::vector<uint8_t> bright = corrected(1.5f);
    EXPECT_EQ(normal[0], 0);
    EXPECT_NEAR(normal[128], 136, 1);
    EXPECT_GT(bright[0], 0);
    for (int i = 1; i < 256; ++i) {
        EXPECT_LE(normal[i - 1], normal[i]) << i;
        EXPECT_LE(normal[i], bright[i]) << i;
    }
    Dvar_SetFloat(r_brightness, saved);
}

TEST_F(RendererUtilities, QrCodeConstantsComeFromTheViewOrAreBlank)
{
    // Values 1 to 12 differ from each other, so a constant written to the wrong slot shows up.
    for (int i = 0; i < 12; ++i)
        rg.viewParamTable[i] = static_cast<float>(i + 1);
    float values[12][4];
    R_ExpandViewParamTable(values);
    GfxCmdBufSourceState source = {};
    R_SetQrCodeConstants(&source, values);
    for (int i = 0; i < 12; ++i) {
        const float *c = source.input.consts[CONST_SRC_CODE_QRCODE0 + i];
        EXPECT_EQ(c[0], float(i + 1));
        EXPECT_EQ(c[1], float(i + 1));
        EXPECT_EQ(c[2], 0.0f);
        EXPECT_EQ(c[3], 0.0f);
    }
    // A null table stands for no view and gives every constant the blank (1, 1, 0, 0).
    R_SetQrCodeConstants(&source, nullptr);
    for (int i = 0; i < 12; ++i) {
        const float *c = source.input.consts[CONST_SRC_CODE_QRCODE0 + i];
        EXPECT_TRUE(c[0] == 1.0f && c[1] == 1.0f && c[2] == 0.0f && c[3] == 0.0f) << i;
    }
    // The source began zeroed, so a 0 here shows that neither call wrote past its twelve
    // constants.
    EXPECT_EQ(source.input.consts[CONST_SRC_CODE_QRCODE0 + 12][0], 0.0f) << "the constant after the twelve";
    for (float &v : rg.viewParamTable)
        v = 0.0f;
}

TEST_F(RendererUtilities, SphereCullAgainstPlanes)
{
    // The planes keep x >= 0 and y >= 0. The outside point lies 5 behind the first: radius 1
    // leaves the sphere wholly outside, while radius 6 reaches across and keeps it.
    const float planes[2][5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}};
    const float inside[3] = {5, 5, 0};
    const float outside[3] = {-5, 5, 0};
    EXPECT_FALSE(R_CullSphereOutsidePlanes(inside, 1.0f, planes, 2));
    EXPECT_TRUE(R_CullSphereOutsidePlanes(outside, 1.0f, planes, 2));
    EXPECT_FALSE(R_CullSphereOutsidePlanes(outside, 6.0f, planes, 2));
}

} // namespace

namespace {

TEST(PrimStats, MergedCountersSumOverStagesAndTargets)
{
    const GfxPrimStats savedShared = g_primStatsShared;
    g_primStatsShared = GfxPrimStats{};
    GfxPrimStats local = {};
    RB_SetPrimStatsStage(&local, 4);
    RB_SetPrimStatsTarget(&local, 1);
    RB_TrackPrim(&local, 12);
    RB_TrackPrim(&local, 3);
    RB_EndPrimStatsTarget(&local);
    // Tracked after the target has ended, so the upload counts under target 0, where the sum of
    // 128 below looks for it.
    RB_TrackPrimUpload2(&local, 2, 64);
    RB_EndPrimStatsStage(&local);
    RB_MergePrimStats(&g_primStatsShared, &local);
    // Merging the same counters twice shows that a merge adds rather than replaces, so every sum
    // is doubled: 2 * 2 calls = 4, 2 * (12 + 3) = 30 and 2 * 64 = 128.
    RB_MergePrimStats(&g_primStatsShared, &local);
    EXPECT_EQ(R_SumPrimStats(0, 0, 15, 0, 9), 4u);
    EXPECT_EQ(R_SumPrimStats(1, 4, 4, 1, 1), 30u);
    EXPECT_EQ(R_SumPrimStats(5, 0, 15, 0, 0), 128u);
    // The first stage lies after the last, so the range is empty and sums to 0.
    EXPECT_EQ(R_SumPrimStats(0, 3, 2, 0, 9), 0u);
    EXPECT_TRUE(g_primStatsShared.stages[4].used);
    EXPECT_FALSE(g_primStatsShared.stages[3].used);
    EXPECT_STREQ(R_PrimStatsStageName(15), "2d");
    EXPECT_STREQ(R_PrimStatsTargetName(7), "hud&2d");
    g_primStatsShared = savedShared;
}

} // namespace

namespace {

TEST(RegistryNames, DataNamesHashAsTheirLowerCaseForm)
{
    // Besides lowering the case, the registry hash treats a backslash as a forward slash, so both
    // spellings of a path find the same entry.
    EXPECT_EQ(R_HashRegistryName("Mc\\Brick"), R_HashString("mc/brick"));
    EXPECT_EQ(R_HashRegistryName("abc"), R_HashString("abc"));
}

} // namespace
