// The post-effect chain over the recording null device: the effect bits of a view, the order of
// its targets, the debug and fallback paths and the constants of grading and the look-up table.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cgame_mp/cg_waypoints.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_drawmethods.h"
#include "gfx_d3d/rb_gaussian.h"
#include "gfx_d3d/rb_postfx.h"
#include "gfx_d3d/rb_postfx_fixture.h"
#include "gfx_d3d/rb_resolve.h"
#include "gfx_d3d/rb_screenfx.h"
#include "gfx_d3d/rb_sun.h"
#include "gfx_d3d/rb_tess.h"
#include "gtest/gtest.h"
#include "qcommon/dvar_table.h"

namespace {

constexpr int kMarkerConstant = 176; // a script vector no effect of these tests writes

// SetUp registers these under their names before a test runs, so the effects under test can find
// their materials. Tests of effects not listed here, such as the water sheeting or the revive
// effect, register their own.
const char *const kChainMaterials[] = {
    "postfx_copy", "postfx_blend", "postfx_bloom_downsample", "postfx_bloom_downsample_hq", "postfx_bloom_hblur",
    "postfx_bloom_vblur", "postfx_bloom_combine", "postfx_bloom_upsample", "postfx_composite", "postfx_composite_hq",
    "postfx_composite_extracam",
    "postfx_fxaa", "postfx_flame", "postfx_poison", "postfx_gaussian_1", "postfx_gaussian_2", "postfx_gaussian_3",
    "postfx_gaussian_4", "postfx_gaussian_5", "postfx_gaussian_6", "postfx_gaussian_7", "postfx_gaussian_8",
    "postfx_gaussian_2d", "postfx_ssao_reconstruct", "postfx_ssao_minify", "postfx_ssao_raw", "postfx_ssao_blur",
    "postfx_ssao_apply",
};

// Each test gets a fresh instance, so m_view starts zeroed and a test sets just the fields its
// effect reads. Dvars, vidConfig, the saved-screen timers and the sun flares are globals that
// outlive the instance, so a test that changes them has to put them back.
class RbPostFxChainTest : public RbPostFxTest {
protected:
    void SetUp() override
    {
        // The base goes first, since it opens the frame and the targets before the materials are
        // registered.
        RbPostFxTest::SetUp();
        for (const char *name : kChainMaterials)
            Unlit(name);
        m_view.viewParms.zNear = 4.0f;
        // Elements 2 and 3 are the width and height, matching the 640 by 480 targets the base has
        // made.
        m_view.sceneViewport[2] = 640;
        m_view.sceneViewport[3] = 480;
        gfxCmdBufInput.data = &m_data;
        // The look-up material is renderer-wide state, so it is cleared here and each test starts
        // without a table until it calls Lut.
        R_SetWorldLutMaterial(nullptr);
    }
    void TearDown() override
    {
        // The material set by Lut points at m_lutEntry and m_lutImage, which die with this object,
        // so the renderer has to let go of it before then.
        R_SetWorldLutMaterial(nullptr);
        RbPostFxTest::TearDown();
    }
    // A look-up material whose image has the rows given (32 lines each).
    const Material *Lut(int lines)
    {
        // A second call in the same test rebuilds the same entry and image, so it replaces the
        // earlier table instead of adding one. Lut(64) gives two rows, and Lut(16) gives none
        // because 16 / 32 rounds down to 0.
        Material *lut = Unlit("test_lut");
        m_lutImage = {};
        m_lutImage.height = static_cast<uint16_t>(lines);
        m_lutImage.width = 32;
        m_lutEntry = {};
        m_lutEntry.image = &m_lutImage;
        lut->textureTable = &m_lutEntry;
        lut->textureCount = 1;
        R_SetWorldLutMaterial(lut);
        return lut;
    }
    // This points into the live constants, not at a copy: a later effect that writes the same
    // index changes what the pointer shows, so read it before running the next one.
    const float *Constant(int index) const { return gfxCmdBufSourceState.input.consts[index]; }
    GfxViewInfo m_view = {};
    GfxImage m_lutImage = {};
    MtlTextureEntry m_lutEntry = {};
};

TEST_F(RbPostFxChainTest, EffectBitsFollowTheViewAndTheSwitches)
{
    RbDvarScope dvars({r_anaglyphFX_enable, r_flame_allowed, r_blur});
    GfxPostFxBlocks &b = m_view.postFxInfo.blocks;
    b.flame[0].magnitude = 1.0f;
    b.poisonAmount = 0.5f;
    // Flame, poison and anaglyph exclude one another: the poison amount stays at 0.5 throughout,
    // yet its bit shows only while neither of the others claims the view. The scene blur is
    // independent and adds its bit beside the winner.
    EXPECT_EQ(R_GetPostFxFlags(&m_view), GFX_POSTFX_FLAME) << "the first effect that applies wins";
    Dvar_SetBool(r_flame_allowed, false);
    EXPECT_EQ(R_GetPostFxFlags(&m_view), GFX_POSTFX_POISON);
    Dvar_SetBool(r_anaglyphFX_enable, true);
    EXPECT_EQ(R_GetPostFxFlags(&m_view), GFX_POSTFX_ANAGLYPH);
    Dvar_SetFloat(r_blur, 1.0f);
    EXPECT_EQ(R_GetPostFxFlags(&m_view), GFX_POSTFX_ANAGLYPH | GFX_POSTFX_SCENE_BLUR);
}

TEST_F(RbPostFxChainTest, ChainTargetsComeInOrder)
{
    RbDvarScope dvars({r_bloomHiQuality, r_fxaa});
    // FXAA is held off so that the expected lists do not depend on the dvar's current value.
    Dvar_SetBool(r_fxaa, false);
    Lut(64);
    // The lists open with the scene target bound by the test itself. High quality inserts 39, 38,
    // 39 between the last 41 and 45 and leaves the rest alone. Since BoundTargets merges
    // consecutive repeats, two passes in a row into one target show as a single entry.
    const struct {
        bool hq;
        std::vector<int> targets;
    } cases[] = {
        {false, {4, 38, 40, 42, 43, 42, 41, 40, 41, 45, 2}},
        {true, {4, 38, 40, 42, 43, 42, 41, 40, 41, 39, 38, 39, 45, 2}},
    };
    for (const auto &c : cases) {
        Dvar_SetBool(r_bloomHiQuality, c.hq);
        // BoundTargets reads everything since recording started, so without a restart the second
        // case would also see the first one's bindings.
        dx.context->StopRecording();
        dx.context->StartRecording();
        RB_SetRenderTargetWithViewport(R_RENDERTARGET_SCENE);
        RB_ApplyPostEffects(&m_view);
        EXPECT_EQ(BoundTargets(), c.targets) << c.hq;
    }
}

// The frame's composite is the last draw: the extra camera's own, else the bloom quality's.
TEST_F(RbPostFxChainTest, TheCompositeMaterialFollowsTheExtraCameraAndTheBloomQuality)
{
    RbDvarScope dvars({r_bloomHiQuality, r_fxaa});
    Dvar_SetBool(r_fxaa, false);
    Lut(64);
    // The third case has high quality on as well, which shows that the extra camera's material
    // takes precedence over the quality choice.
    const struct {
        bool extraCam;
        bool hq;
        const char *material;
    } cases[] = {
        {false, false, "postfx_composite"},
        {false, true, "postfx_composite_hq"},
        {true, true, "postfx_composite_extracam"},
    };
    for (const auto &c : cases) {
        Dvar_SetBool(r_bloomHiQuality, c.hq);
        m_view.isExtraCam = c.extraCam;
        RB_SetRenderTargetWithViewport(R_RENDERTARGET_SCENE);
        RB_ApplyPostEffects(&m_view);
        // The command buffer state keeps the last material set, so no recording restart is needed
        // between cases. The assertion comes first because the next line reads through the
        // pointer.
        ASSERT_NE(nullptr, gfxCmdBufState.material);
        EXPECT_STREQ(c.material, gfxCmdBufState.material->info.name) << c.extraCam << c.hq;
    }
    m_view.isExtraCam = false;
}

TEST_F(RbPostFxChainTest, SsaoDebugShowsOnlyTheAoBuffer)
{
    RbDvarScope dvars({r_ssaoDebug});
    Dvar_SetBool(r_ssaoDebug, true);
    // The scene is bound here by the test, which accounts for the first entry expected below. The
    // debug path then goes straight to the frame buffer with one draw, skipping the bloom and
    // grading targets.
    RB_SetRenderTargetWithViewport(R_RENDERTARGET_SCENE);
    RB_ApplyPostEffects(&m_view);
    EXPECT_EQ(BoundTargets(), (std::vector<int>{R_RENDERTARGET_SCENE, R_RENDERTARGET_FRAME_BUFFER}));
    EXPECT_EQ(Draws(), 1);
    EXPECT_EQ(gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_POST_EFFECT_SRC],
              gfxRenderTargets[R_RENDERTARGET_SSAO_1].image);
}

TEST_F(RbPostFxChainTest, SsaoRunsItsStagesIntoTheScene)
{
    RbDvarScope dvars({r_ssao});
    Dvar_SetBool(r_ssao, true);
    // The scene is not bound beforehand, so its entry at the end of the list comes from the effect
    // itself. Target 53 is listed twice because 54 is bound in between.
    RB_SSAO(&m_view);
    const std::vector<int> expected = {46, 48, 49, 50, 51, 52, 53, 54, 53, R_RENDERTARGET_SCENE};
    EXPECT_EQ(BoundTargets(), expected);
    // Read after the whole effect has run, so this also shows that no later stage overwrote the
    // intensity.
    EXPECT_EQ(Constant(CONST_SRC_CODE_POSTFX_CONTROL_0)[0], Dvar_GetFloat(r_ssaoIntensity));
}

TEST_F(RbPostFxChainTest, TxaaWithoutSupportSwitchesItselfOffAndHdrDofNeedsTheViewsRequest)
{
    RbDvarScope dvars({r_txaa, r_dofHDR});
    // The chain itself writes this dvar back to false, so the scope is needed to restore it even
    // though the test never clears it.
    Dvar_SetBool(r_txaa, true);
    Dvar_SetInt(r_dofHDR, 1);
    RB_ApplyPostEffects(&m_view);
    EXPECT_FALSE(Dvar_GetBool(r_txaa));
    // The view is zeroed and so asks for no depth of field. The check covers every id between the
    // two bounds inclusive, and so relies on those targets having consecutive ids.
    for (const int target : BoundTargets())
        EXPECT_FALSE(target >= R_RENDERTARGET_DOF_SCENE_FP16 && target <= R_RENDERTARGET_DOF_SCENE_FINAL) << target;
}

TEST_F(RbPostFxChainTest, LookUpRowsSoftClipAndATableWithoutRows)
{
    RbDvarScope dvars({vc_LUT, exp_softclip});
    Dvar_SetFloat(exp_softclip, 0.0f);
    Lut(16); // under one row
    // Failing for want of a row comes without binding a target, but the soft-clip constants
    // checked below are still written. A zero soft clip is raised to 1/1024, which keeps the
    // division finite.
    EXPECT_FALSE(RB_SetLUTConstants(&m_view));
    EXPECT_TRUE(BoundTargets().empty());
    const float s = 1.0f / 1024.0f;
    EXPECT_FLOAT_EQ(Constant(CONST_SRC_CODE_POSTFX_CONTROL_D)[0], -1.442695f / s) << "soft clip 0 acts as 1/1024";
    EXPECT_FLOAT_EQ(Constant(CONST_SRC_CODE_POSTFX_CONTROL_D)[2], s);

    Lut(64);
    // The dvar counts rows from 1, with 0 meaning none. With two rows 5 becomes 2, the clamped
    // value is written back to the dvar, and the row used is the second: index 1 of 2, or 0.5.
    Dvar_SetInt(vc_LUT, 5);
    EXPECT_TRUE(RB_SetLUTConstants(&m_view));
    EXPECT_EQ(Dvar_GetInt(vc_LUT), 2) << "a table past the image's rows is clamped";
    const float *rows = Constant(CONST_SRC_CODE_POSTFX_CONTROL_F);
    EXPECT_FLOAT_EQ(rows[0], 0.5f);
    EXPECT_FLOAT_EQ(rows[1], 0.5f);
    EXPECT_FLOAT_EQ(rows[2], 0.5f);
    // Recording was not restarted, so this single entry also confirms that the failed call above
    // bound nothing.
    EXPECT_EQ(BoundTargets(), std::vector<int>{R_RENDERTARGET_LUT2D});
}

// Without a dvar row the table is looked up at the scripts' row, or at the film's two rows when
// the scripts named none, weighted by the film's blend.
TEST_F(RbPostFxChainTest, LookUpRowsComeFromTheScriptsOrTheFilmWhenTheDvarNamesNone)
{
    RbDvarScope dvars({vc_LUT});
    Dvar_SetInt(vc_LUT, 0);
    Lut(4 * 32);
    GfxPostFxBlocks &b = m_view.postFxInfo.blocks;
    b.film.lutRows[0] = 1;
    b.film.lutRows[1] = 9; // past the table's rows
    const float blend[4] = {0.75f, 0.25f, 0.0f, 0.5f};
    std::memcpy(b.film.lutBlend, blend, sizeof(blend));
    struct Case {
        uint16_t index;
        float rowA, rowB;
    };
    // The table has four rows, and a row index counted from 0 becomes index / 4. Script row 2
    // gives 0.5 for both lookups. 0xFFFF means no script row, so the film's rows 1 and 9 apply, 9
    // being clamped to 3: 0.25 and 0.75. Script row 7 is clamped to 3 as well: 0.75 twice.
    for (const Case &c : {Case{2, 0.5f, 0.5f}, Case{0xFFFF, 0.25f, 0.75f}, Case{7, 0.75f, 0.75f}}) {
        b.lutScriptIndex = c.index;
        EXPECT_TRUE(RB_SetLUTConstants(&m_view));
        const float *rows = Constant(CONST_SRC_CODE_POSTFX_CONTROL_F);
        EXPECT_FLOAT_EQ(rows[1], c.rowA) << c.index;
        EXPECT_FLOAT_EQ(rows[2], c.rowB) << c.index;
    }
    // The blend of the film's lookups goes to the table pass.
    EXPECT_EQ(0, std::memcmp(Constant(CONST_SRC_CODE_POSTFX_CONTROL_E), blend, sizeof(blend)));
}

TEST_F(RbPostFxChainTest, GradingIsNeutralUnderWorldDebugRendering)
{
    ASSERT_NE(g_bDebugRenderBrushes, nullptr);
    RbDvarScope dvars({g_bDebugRenderBrushes});
    float p[GFX_COLOR_GRADING_PARAM_COUNT];
    // Each parameter holds its own index, so the value found in a constant tells which parameter
    // was put there: 20 in control C comes from p[20].
    for (int i = 0; i < GFX_COLOR_GRADING_PARAM_COUNT; ++i)
        p[i] = static_cast<float>(i);
    p[34] = NAN;
    RB_SetColorGradingConstants(p);
    EXPECT_EQ(Constant(CONST_SRC_CODE_POSTFX_CONTROL_C)[0], 20.0f);
    EXPECT_EQ(Constant(CONST_SRC_CODE_POSTFX_CONTROL_F)[2], 0.0f) << "a bad integer parameter is 0";
    // r(p8, p0) = 1 / (max(8, 0 + 1/16384) - 0).
    EXPECT_FLOAT_EQ(Constant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 7)[0], 0.125f);
    // The debug switch neutralizes chosen parameters, not the whole set: p[20] drops to 0 while
    // p[23] in the same vector still arrives as 23.
    Dvar_SetBool(g_bDebugRenderBrushes, true);
    RB_SetColorGradingConstants(p);
    EXPECT_EQ(Constant(CONST_SRC_CODE_POSTFX_CONTROL_C)[0], 0.0f);
    EXPECT_EQ(Constant(CONST_SRC_CODE_POSTFX_CONTROL_C)[3], 23.0f);
}

TEST(RbScreenFx, SceneBlurRadiusAndFade)
{
    // The two radii combine as the root of the sum of their squares, so 3 and 4 give 5. A small
    // blur keeps a radius of 4 and is weakened through its alpha instead: 0.5 is an eighth of 4,
    // hence 32 out of 255. A NaN dvar counts as no blur.
    const struct {
        float dvar, view;
        int lines;
        float radius;
        int alpha;
    } cases[] = {
        {0.5f, 0.0f, 720, 4.0f, 32}, // r_blur 0.5 on 720 lines
        {3.0f, 4.0f, 720, 5.0f, 255},
        {0.0f, 0.0f, 720, 0.0f, 0},
        {NAN, 0.0f, 720, 0.0f, 0},
    };
    for (const auto &c : cases) {
        float radius;
        int alpha;
        RB_BlurSceneParams(c.dvar, c.view, c.lines, &radius, &alpha);
        EXPECT_FLOAT_EQ(radius, c.radius) << c.dvar;
        EXPECT_EQ(alpha, c.alpha) << c.dvar;
    }
}

TEST(RbScreenFx, OverlayFadeAndDepthOfFieldEquation)
{
    // The arguments are start, current time, duration and scaler. With 100, 150, 100 the fade is
    // 50 / 100 = 0.5, and 900 would give 8 but is clamped to 1. A scaler of 1 leaves the timer in
    // charge, and 0.25 gives 1 - 0.25 = 0.75 whatever the times are.
    EXPECT_EQ(RB_OverlayFade(100.0f, 150.0f, 0.0f, 1.0f), 0.0f) << "no duration, no fade";
    EXPECT_FLOAT_EQ(RB_OverlayFade(100.0f, 150.0f, 100.0f, 1.0f), 0.5f);
    EXPECT_EQ(RB_OverlayFade(100.0f, 900.0f, 100.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(RB_OverlayFade(0.0f, 0.0f, 0.0f, 0.25f), 0.75f) << "a flame scaler overrides the timer";
    float eq[4];
    // The result holds a scale and an offset for each range: elements 0 and 2 for the near one, 1
    // and 3 for the far one. The near fallback from 0 to 2 gives 3.9375 / -2 = -1.96875 and offset
    // 1. The far range ends at 50, before its start at 100, so both its terms are 0.
    R_GetDofEquation(eq, 10.0f, 5.0f, 100.0f, 50.0f, 4.0f);
    // A near range ending before the plane falls back to (0, zNear / 2); no far range.
    EXPECT_FLOAT_EQ(eq[0], 4.0f * 0.984375f / -2.0f);
    EXPECT_FLOAT_EQ(eq[2], 1.0f);
    EXPECT_EQ(eq[1], 0.0f);
    EXPECT_EQ(eq[3], 0.0f);
    // A valid far range from 100 to 300 spans 200, so the scale is 3.9375 / 200 and the offset
    // -100 / 200 = -0.5: no blur at 100 and full blur at 300.
    R_GetDofEquation(eq, 0.0f, 20.0f, 100.0f, 300.0f, 4.0f);
    EXPECT_FLOAT_EQ(eq[1], 4.0f * 0.984375f / 200.0f);
    EXPECT_FLOAT_EQ(eq[3], -0.5f);
}

TEST_F(RbPostFxChainTest, ScreenEffectsDrawTheirMaterialsOverTheFrame)
{
    RbDvarScope dvars({r_blur});
    vidConfig.words[1] = 720;
    m_view.postFxInfo.blocks.poisonAmount = 1.0f;
    Dvar_SetFloat(r_blur, 0.5f);
    // The flags are worked out separately and passed in, because RB_AdditionalPostFX runs the
    // effects whose bits it is given.
    const uint32_t flags = R_GetPostFxFlags(&m_view);
    ASSERT_EQ(flags, GFX_POSTFX_POISON | GFX_POSTFX_SCENE_BLUR);
    RB_AdditionalPostFX(&m_view, flags);
    const std::vector<int> targets = BoundTargets();
    ASSERT_FALSE(targets.empty());
    // Only the use of the post-effect target and the final return to the frame buffer are checked,
    // not the full order, so the number of blur passes may vary.
    EXPECT_NE(std::find(targets.begin(), targets.end(), R_RENDERTARGET_POST_EFFECT_0), targets.end());
    EXPECT_EQ(targets.back(), R_RENDERTARGET_FRAME_BUFFER);
    // Poison, the blur's passes into the post-effect target and the blend back.
    EXPECT_GE(Draws(), 3);
    vidConfig.words[1] = 480;
}

// Behind the post effects the sun effects take the view's sun visibility, and the waypoints draw
// over the post-effect source as it stands instead of setting up the view's again.
TEST_F(RbPostFxChainTest, TheSunTakesTheViewsVisibilityAndLateWaypointsKeepThePostEffectSource)
{
    m_view.sunVisibilityScale = 0.25f;
    m_view.waypointsAfterPostFx = true;
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float origin[3] = {10.0f, 0.0f, 0.0f};
    ASSERT_TRUE(CG_AddRenderWaypoint(0, Unlit("waypoint"), colour, origin, 1.0f, false, false, false));
    // Setting up the view's source again would replace the constants, so the marker surviving the
    // call at 7 shows that the waypoints kept the source they found.
    R_SetCodeConstant(&gfxCmdBufSourceState, kMarkerConstant, 7.0f, 7.0f, 7.0f, 7.0f);
    // No effect bits are passed: the sun and the late waypoints depend on the view's fields, not
    // on the flags.
    RB_AdditionalPostFX(&m_view, 0);
    EXPECT_FLOAT_EQ(0.25f, sunFlareArray[0].visibilityScale);
    EXPECT_EQ(7.0f, Constant(kMarkerConstant)[0]) << "the post-effect source was not set up again";
    // The waypoint list and the flare array are globals, so both are emptied for the tests that
    // follow.
    CG_ClearRenderWaypoints(0);
    sunFlareArray[0].visibilityScale = 0.0f;
}

} // namespace

namespace {

// The frame's saved-screen records set their bits, and the chain runs them after the scene blur:
// the blurred blend reads its timer before the save of the same timer moves it, the flashed blend
// draws after the blurred one, and a record whose bit is clear is passed over.
TEST_F(RbPostFxChainTest, SavedScreenRecordsBlendBlurredThenFlashedThenSave)
{
    Unlit("shellshock");
    Unlit("shellshock_flashed");
    // SetUp points the command buffer's input at the frame data but leaves the view's own input
    // null, so it is set here for the records to be found through the view.
    m_view.input.data = &m_data;
    EXPECT_EQ(R_GetPostFxFlags(&m_view) & GFX_POSTFX_SAVED_SCREEN, 0u) << "no record, no bit";
    // The timers are global, so they are copied here and put back at the end of the test.
    const int32_t savedTimes[GFX_SAVED_SCREEN_TIMER_COUNT] = {g_savedScreenTimes[0], g_savedScreenTimes[1],
                                                                g_savedScreenTimes[2], g_savedScreenTimes[3]};
    // The blurred blend lasts 1000 and timer 1 stands at 4500, so at time 5000 half of it has
    // passed. The save record names the same timer, which is what makes the order of the two
    // visible.
    gfxCmdBufSourceState.sceneDef.time = 5000;
    g_savedScreenTimes[1] = 4500;
    m_data.blendSaveScreenBlurredParam = {1000, 0, 0, 1, 1, 1, 1};
    m_data.saveScreenParam = {1, 1};
    const uint32_t flags = R_GetPostFxFlags(&m_view);
    EXPECT_EQ(flags, GFX_POSTFX_BLEND_SAVED_SCREEN_BLURRED | GFX_POSTFX_SAVE_SCREEN);
    // The mask takes out both bits while the records stay set, so nothing may run on the strength
    // of a record alone.
    RB_AdditionalPostFX(&m_view, flags & ~GFX_POSTFX_SAVED_SCREEN);
    EXPECT_EQ(Draws(), 0);
    EXPECT_EQ(g_savedScreenTimes[1], 4500) << "without its bit the save is passed over";

    RB_AdditionalPostFX(&m_view, flags);
    EXPECT_EQ(Draws(), 1);
    // The tessellation buffer still holds the last quad, and its top colour byte is the alpha. Had
    // the save run first, timer 1 would read 5000 with no time passed, and the alpha would differ.
    EXPECT_EQ(tess.verts[0].color >> 24, 26u) << "half the fade: the blend read the timer before the save";
    EXPECT_EQ(g_savedScreenTimes[1], 5000);

    m_data.blendSaveScreenFlashedParam = {1.0f, 0.5f, 0, 0, 1, 1, 0, 1};
    m_data.saveScreenParam.hasSaveScreen = 0;
    // The save above moved the timer to 5000, so it is wound back for the blurred blend to be half
    // way again.
    g_savedScreenTimes[1] = 4500;
    EXPECT_EQ(R_GetPostFxFlags(&m_view), GFX_POSTFX_BLEND_SAVED_SCREEN_BLURRED | GFX_POSTFX_BLEND_SAVED_SCREEN_FLASHED);
    RB_AdditionalPostFX(&m_view, R_GetPostFxFlags(&m_view));
    // The count is cumulative as recording was not restarted: one draw from the run before and two
    // from this one.
    EXPECT_EQ(Draws(), 3);
    // The flashed record's 0.5 becomes alpha 0x80 over white. The blurred blend's alpha was 26, so
    // this value also tells which of the two drew last.
    EXPECT_EQ(tess.verts[0].color, 0x80FFFFFFu) << "the flashed blend draws last";
    EXPECT_EQ(g_savedScreenTimes[1], 4500);
    std::copy(savedTimes, savedTimes + GFX_SAVED_SCREEN_TIMER_COUNT, g_savedScreenTimes);
}

// Each back-end frame starts with the post effects' viewport over the whole display.
TEST_F(RbPostFxChainTest, TheFrameStartsWithTheFullDisplayViewport)
{
    vidConfig.words[0] = 1280;
    vidConfig.words[1] = 720;
    // A small off-centre viewport is set first, so the full-display values found afterwards must
    // come from the frame's start.
    R_SetViewportValues(&gfxCmdBufSourceState, 10, 20, 30, 40);
    m_data.issueFlags = 3;
    RB_BeginBackEndFrame(&m_data);
    const GfxViewport &viewport = gfxCmdBufSourceState.sceneViewport;
    EXPECT_EQ((std::vector<int>{viewport.x, viewport.y, viewport.width, viewport.height}),
              (std::vector<int>{0, 0, 1280, 720}));
    EXPECT_TRUE(gfxCmdBufSourceState.viewportIsDirty);
    // vidConfig is global, so the fixture's 640 by 480 display is put back.
    vidConfig.words[0] = 640;
    vidConfig.words[1] = 480;
}

} // namespace

namespace {

TEST(RbScreenFx, GenericFilterQuadCountsAreBounded)
{
    // The bound is on the upper side only: 401 and the largest int become 400, while zero and
    // negative counts pass through for the caller to treat as a full-screen quad.
    const int counts[][2] = {{-7, -7}, {0, 0}, {1, 1}, {400, 400}, {401, 400}, {0x7FFFFFFF, 400}};
    for (const auto &c : counts)
        EXPECT_EQ(RB_GenericFilterQuadCount(c[0]), c[1]) << c[0];
}

TEST(RbScreenFx, WaterSheetingFadeIsUnclamped)
{
    // The fade is (current - start) / duration, so 250 / 500 = 0.5 and 1000 / 500 = 2. A zero
    // duration yields 0 instead of a division by zero.
    const struct {
        GfxEffectTimer timer;
        float fade;
    } fades[] = {
        {{1000, 1250, 0}, 0.0f},   // no duration
        {{1000, 1250, 500}, 0.5f}, // half way
        {{1000, 2000, 500}, 2.0f}, // past the end: not clamped
        {{0, 0, 500}, 0.0f},
    };
    for (const auto &c : fades)
        EXPECT_FLOAT_EQ(RB_WaterSheetingFade(c.timer), c.fade) << c.timer.startTime << " " << c.timer.currentTime;
}

// The overlays and the water sheeting fade by the timers of their blocks.
TEST_F(RbPostFxChainTest, OverlayAndWaterSheetingFadeByTheirTimers)
{
    RbDvarScope dvars({r_flameScaler, r_waterSheetingFX_enable, r_waterSheetingFX_allowed});
    Unlit("postfx_watersheeting");
    GfxPostFxBlocks &b = m_view.postFxInfo.blocks;
    b.flame[0].timer = {1000, 1250, 500};
    RB_FlameFX(&m_view);
    EXPECT_FLOAT_EQ(Constant(CONST_SRC_CODE_FADE_EFFECT)[0], 0.5f);
    // 4000 / 500 would be 8, so this shows the clamp that the water sheeting does without.
    b.flame[0].timer.currentTime = 5000;
    RB_FlameFX(&m_view);
    EXPECT_EQ(Constant(CONST_SRC_CODE_FADE_EFFECT)[0], 1.0f) << "an overlay's fade is clamped";
    Dvar_SetFloat(r_flameScaler, 0.25f);
    RB_FlameFX(&m_view);
    EXPECT_FLOAT_EQ(Constant(CONST_SRC_CODE_FADE_EFFECT)[0], 0.75f) << "the scaler overrides the timer";

    b.waterSheeting.timer = {1000, 1250, 500};
    RB_WaterSheetingFX(&m_view);
    // The constant falls as 1 - 2 * fade: 0 at a fade of 0.5, and -3 at the unclamped 2.0 checked
    // next.
    EXPECT_FLOAT_EQ(Constant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 2)[0], 0.0f);
    b.waterSheeting.timer.currentTime = 2000;
    RB_WaterSheetingFX(&m_view);
    EXPECT_FLOAT_EQ(Constant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 2)[0], -3.0f);

    // The sheeting is on by its switch, or by its amount while the dvar is on.
    Dvar_SetBool(r_waterSheetingFX_enable, false);
    b.waterSheeting.magnitude = 1.0f;
    EXPECT_EQ(R_GetPostFxFlags(&m_view) & GFX_POSTFX_WATER_SHEETING, 0u);
    Dvar_SetBool(r_waterSheetingFX_enable, true);
    EXPECT_EQ(R_GetPostFxFlags(&m_view) & GFX_POSTFX_WATER_SHEETING, GFX_POSTFX_WATER_SHEETING);
    Dvar_SetBool(r_waterSheetingFX_enable, false);
    b.waterSheeting.active = true;
    EXPECT_EQ(R_GetPostFxFlags(&m_view) & GFX_POSTFX_WATER_SHEETING, GFX_POSTFX_WATER_SHEETING);
    // The allowed dvar overrules both ways of turning the sheeting on: the amount, the enable
    // dvar's route, and the active switch, which is still set here.
    Dvar_SetBool(r_waterSheetingFX_allowed, false);
    EXPECT_EQ(R_GetPostFxFlags(&m_view) & GFX_POSTFX_WATER_SHEETING, 0u);
}

// The revive effect grades each colour channel by its own brightness, contrast and offset; the
// neutral temperature and a saturation of 1 leave the matrix the identity.
TEST_F(RbPostFxChainTest, ReviveGradesEachChannelByItsOwnScaleContrastAndOffset)
{
    Unlit("postfx_revive");
    GfxRevive &r = m_view.postFxInfo.blocks.revive;
    r = {};
    r.enabled = 1.0f;
    r.edgeColorTemp = 6500.0f;
    r.edgeSaturation = 1.0f;
    const float scale[3] = {1.0f, 2.0f, 0.5f};
    const float contrast[3] = {1.0f, 0.5f, 3.0f};
    const float offset[3] = {0.0f, 0.25f, -1.0f};
    std::copy(scale, scale + 3, r.edgeScale);
    std::copy(contrast, contrast + 3, r.edgeContrast);
    std::copy(offset, offset + 3, r.edgeOffset);
    r.edgeMaskAdjust = 0.3f;
    r.edgeAmount = 0.7f;
    ASSERT_EQ(R_GetPostFxFlags(&m_view) & GFX_POSTFX_REVIVE, GFX_POSTFX_REVIVE);
    RB_ReviveFX(&m_view);
    // Channel k has its own vector, with scale times contrast on the diagonal and the constant
    // term last. Contrast pivots about 0.5: the second channel gives 2 * 0.5 = 1 and (1 - 0.5) *
    // 0.5 + 0.25 = 0.5, the third 0.5 * 3 = 1.5 and (1 - 3) * 0.5 - 1 = -2.
    for (int k = 0; k < 3; ++k) {
        const float *c = Constant(CONST_SRC_CODE_POSTFX_CONTROL_0 + k);
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(c[row], row == k ? scale[k] * contrast[k] : 0.0f, 1e-4f) << k << " " << row;
        EXPECT_FLOAT_EQ(c[3], (1.0f - contrast[k]) * 0.5f + offset[k]) << k;
    }
    EXPECT_FLOAT_EQ(Constant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 3)[0], 0.3f);
    EXPECT_FLOAT_EQ(Constant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 3)[1], 0.7f);
}

// The generic filter runs the view's slots that are on and have a material: one full-screen quad
// below one quad, otherwise that many quads (bounded) with the slot's intensity; each slot sets its
// four vectors. A slot adds the filter's bit only with a material and a value.
TEST_F(RbPostFxChainTest, GenericFilterSlotsDrawTheirMaterialsWithTheirVectors)
{
    RbDvarScope dvars({r_genericFilter_enable, r_disableGenericFilter});
    // With the dvar off, the filter's bit depends on the slots alone.
    Dvar_SetBool(r_genericFilter_enable, false);
    const Material *full = Unlit("filter_full");
    const Material *quads = Unlit("filter_quads");
    GfxGenericFilter *slots = m_view.genericFilters;
    EXPECT_EQ(R_GetPostFxFlags(&m_view) & GFX_POSTFX_GENERIC_FILTER, 0u);
    slots[1] = {1, full, 0, 0, 0.0f, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
    EXPECT_EQ(R_GetPostFxFlags(&m_view) & GFX_POSTFX_GENERIC_FILTER, 0u) << "no value";
    // The value makes the slot count for the flag but is not its quad count, which stays 0, so
    // this slot later draws one full-screen quad of 6 indices.
    slots[1].value = 3;
    EXPECT_EQ(R_GetPostFxFlags(&m_view) & GFX_POSTFX_GENERIC_FILTER, GFX_POSTFX_GENERIC_FILTER);
    slots[2] = {0, quads, 1, 5, 0.5f, {}}; // off
    slots[4] = {1, nullptr, 1, 5, 0.5f, {}}; // no material
    slots[6] = {1, quads, 1, 100000, 0.5f, {{-1, -2, -3, -4}}};

    // Room for the bounded count of quads; the fixture's buffers are put back after.
    const GfxDynamicBufferState vb = m_data.dynamicVb, ib = m_data.dynamicIb;
    // A quad takes four vertices and six indices, with 64 of each to spare. The vertex buffer is
    // sized in bytes, but the index buffer in indices of two bytes each, hence the doubled size
    // when it is created.
    const int vertexBytes = (4 * GFX_GENERIC_FILTER_MAX_QUADS + 64) * static_cast<int>(sizeof(GfxVertex));
    const int indices = 6 * GFX_GENERIC_FILTER_MAX_QUADS + 64;
    m_data.dynamicVb = {0, vertexBytes, Buffer(vertexBytes)};
    m_data.dynamicIb = {0, indices, Buffer(2 * indices)};
    // The tessellator's capacity has to grow along with the buffers, or the bounded batch could
    // not go out as the single draw expected below. The fixture's small capacity is put back
    // straight after the call.
    RB_SetTessCapacity(TESS_VERTEX_LIMIT, TESS_INDEX_LIMIT);
    RB_GenericFilterFX(&m_view);
    RB_SetTessCapacity(64, 96);
    // These buffers were created here, so they are released before the saved states overwrite the
    // only pointers to them.
    m_data.dynamicVb.buffer->Release();
    m_data.dynamicIb.buffer->Release();
    m_data.dynamicVb = vb;
    m_data.dynamicIb = ib;
    // Slots 2 and 4 add nothing, being off and without a material, so slot 1's quad is followed
    // directly by slot 6's batch, its 100000 cut to the maximum.
    EXPECT_EQ(DrawSizes(), (std::vector<int>{6, 6 * GFX_GENERIC_FILTER_MAX_QUADS}));
    const float *intensity = Constant(178);
    EXPECT_EQ((std::vector<float>(intensity, intensity + 4)), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
    // Constants 169 to 172 take the slot's four vectors. Slot 6 gives just the first, and its
    // zeros replace slot 1's 5 in constant 170, so nothing carries over between slots.
    EXPECT_EQ(Constant(169)[0], -1.0f) << "the last slot drawn set its vectors";
    EXPECT_EQ(Constant(170)[0], 0.0f);
    EXPECT_EQ(gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_MISSILE_CAM],
              gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].image)
        << "the filters see the extra camera's image";

    // The view's custom code constants reach the filters' buffers.
    slots[6].enabled = 0;
    R_SetCodeConstant(&gfxCmdBufSourceState, 157, 7.0f, 0.0f, 0.0f, 0.0f);
    dx.context->StopRecording();
    dx.context->StartRecording();
    RB_GenericFilterFX(&m_view);
    EXPECT_EQ(DrawSizes(), (std::vector<int>{6}));
    EXPECT_EQ(Constant(172)[3], 16.0f);
    EXPECT_EQ(7.0f, reinterpret_cast<const float *>(gfxCmdBufState.cbufferPtrs[0] + 16)[0]) << "adsZScale";

    // Slot 1 is still on and has a material, so the absence of draws is due to this dvar alone.
    Dvar_SetBool(r_disableGenericFilter, true);
    dx.context->StopRecording();
    dx.context->StartRecording();
    RB_GenericFilterFX(&m_view);
    EXPECT_EQ(Draws(), 0);
}

} // namespace
