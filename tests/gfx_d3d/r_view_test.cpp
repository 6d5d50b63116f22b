/*
 * Covers the set-up of a view before it is drawn, from refdef to matrices, viewports and
 * level-of-detail scales, and the sorting of scene surfaces into the view's draw lists. ViewSetup
 * tests start from TestRefdef, change a few fields and call one or more set-up functions.
 * DrawLists tests put surface keys into scene stages, run R_SetupDrawLists or a later step, and
 * look at the list's count, start and technique. Both fixtures work on renderer globals such as
 * vidConfig, rg, scene and frontEndDataOut, so values changed for a test are put back or cleared
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_drawlist.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_emit_test_world.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/rb_tech.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

namespace {

// A refdef of a 640 x 480 view at the origin looking along +x.
refdef_t TestRefdef()
{
    refdef_t refdef{};
    refdef.width = 640;
    refdef.height = 480;
    // Half-angle tangents of 1 agree with the 90 degree fov_x and make the projection's x and y
    // scales 1, which keeps the expected numbers in the tests simple.
    refdef.tanHalfFovX = refdef.tanHalfFovY = 1.0f;
    // The level-of-detail field scale is the tangent times 2.118673, so this default gives a scale
    // of 1.
    refdef.lodTanHalfFov[0] = refdef.lodTanHalfFov[1] = 1.0f / 2.118673f;
    refdef.fov_x = 90.0f;
    refdef.viewaxis[0][0] = refdef.viewaxis[1][1] = refdef.viewaxis[2][2] = 1.0f;
    refdef.lodScaleRigid = refdef.lodScaleSkinned = 1.0f;
    return refdef;
}

class ViewSetup : public EmitTest {
protected:
    GfxVidConfig m_savedVidConfig{};
    void SetUp() override
    {
        EmitTest::SetUp();
        // Taken after the base SetUp, so TearDown returns to the configuration the base left and
        // not to an earlier one.
        m_savedVidConfig = vidConfig;
    }
    void TearDown() override
    {
        vidConfig = m_savedVidConfig;
        for (const dvar_t *dvar : {r_znear, r_fovScaleThresholdRigid})
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        // The level-of-detail state carries over from one R_SetupRefdef to the next, so a locked
        // origin or a held field scale would leak into later tests.
        rg.lodParms = GfxLodParms{};
        EmitTest::TearDown();
    }
    // Scene viewports are scaled by scene size over display size, so tests pick the two sizes for
    // their ratio; 640 x 360 on 1280 x 720 halves everything.
    static void SetDisplay(int width, int height, int sceneWidth, int sceneHeight)
    {
        vidConfig.words[VIDCONFIG_DISPLAY_WIDTH] = uint32_t(width);
        vidConfig.words[VIDCONFIG_DISPLAY_HEIGHT] = uint32_t(height);
        vidConfig.words[VIDCONFIG_SCENE_WIDTH] = uint32_t(sceneWidth);
        vidConfig.words[VIDCONFIG_SCENE_HEIGHT] = uint32_t(sceneHeight);
    }
};

TEST_F(ViewSetup, TheNearPlaneIsAtLeastOneAndDefaultsToTheClampedDvar)
{
    refdef_t refdef = TestRefdef();
    GfxViewParms parms;
    // A near plane given in the refdef is used but raised to 1. Zero means none was given, and the
    // dvar decides instead.
    refdef.zNear = 0.5f;
    R_FillViewParms(&refdef, &parms);
    EXPECT_EQ(parms.zNear, 1.0f);
    // The near distance sits in row 3, column 2 of the projection, so the raised value must reach
    // the matrix as well as the field.
    EXPECT_EQ(parms.projectionMatrix[3][2], 1.0f);
    refdef.zNear = 0.0f;
    const struct {
        float dvar;
        float expected;
    } cases[] = {{4.0f, 4.0f}, {2.5f, 2.5f}, {9.0f, 4.0f}, {1.0f, 1.0f}};
    // The dvar's value is capped at 4, so 9 gives 4 while 2.5 passes through unchanged.
    for (const auto &c : cases) {
        Dvar_SetFloatFromSource(r_znear, c.dvar, DVAR_SOURCE_INTERNAL);
        R_FillViewParms(&refdef, &parms);
        EXPECT_EQ(parms.zNear, c.expected) << c.dvar;
    }
    // A point ahead on the axis projects to the centre with w its distance.
    const float p[4] = {10.0f, 0.0f, 0.0f, 1.0f};
    float clip[4] = {};
    // Points are row vectors, multiplied from the left: clip[c] is the sum of p[r] times m[r][c].
    // Swapping the indices would test the transpose.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            clip[c] += p[r] * parms.viewProjectionMatrix[r][c];
    EXPECT_FLOAT_EQ(clip[0], 0.0f);
    EXPECT_FLOAT_EQ(clip[3], 10.0f);
}

TEST_F(ViewSetup, SceneViewportsScaleFromTheDisplay)
{
    refdef_t refdef = TestRefdef();
    GfxSceneParms parms;
    SetDisplay(1280, 720, 1280, 720);
    R_SetSceneParms(&refdef, &parms);
    EXPECT_EQ(parms.sceneViewport.width, 640);
    EXPECT_EQ(parms.sceneViewport.height, 480);
    EXPECT_FALSE(parms.isFullScreen);
    // With the scene at half the display size, 640 x 480 becomes 320 x 240. Without
    // useScissorViewport the scissor follows the scene viewport.
    SetDisplay(1280, 720, 640, 360);
    R_SetSceneParms(&refdef, &parms);
    EXPECT_EQ(parms.sceneViewport.x, 0);
    EXPECT_EQ(parms.sceneViewport.y, 0);
    EXPECT_EQ(parms.sceneViewport.width, 320);
    EXPECT_EQ(parms.sceneViewport.height, 240);
    EXPECT_EQ(parms.scissorViewport.width, 320);
    refdef.useScissorViewport = true;
    // Elements 2 and 3 are the scissor's width and height, in display units like the refdef's
    // rectangle: 100 x 50 becomes 50 x 25.
    refdef.scissor[2] = 100;
    refdef.scissor[3] = 50;
    R_SetSceneParms(&refdef, &parms);
    EXPECT_EQ(parms.scissorViewport.width, 50);
    EXPECT_EQ(parms.scissorViewport.height, 25);
}

TEST_F(ViewSetup, TheLodFieldScaleNarrowsAtOnceAndWidensPastTheThreshold)
{
    Dvar_SetFloatFromSource(r_fovScaleThresholdRigid, 1.25f, DVAR_SOURCE_INTERNAL);
    refdef_t refdef = TestRefdef();
    // Kept across the whole sequence, because the scale chosen in one step is what the next step
    // is compared with.
    GfxLodParms lod{};
    // Pairs of wanted and resulting scale. 0.9 is held at 1.0 because 1.0 / 0.9 is about 1.11,
    // under the threshold of 1.25; 0.7 is taken because 1.0 / 0.7 is about 1.43. A rise, such as
    // 0.7 to 1.1, is taken at once, so the order of the steps matters.
    const float sequence[][2] = {{1.0f, 1.0f}, {0.9f, 1.0f}, {0.7f, 0.7f}, {1.1f, 1.1f}};
    for (const auto &step : sequence) {
        refdef.lodTanHalfFov[0] = step[0] / 2.118673f;
        R_SetLodParms(&refdef, &lod);
        EXPECT_NEAR(lod.ramp[0].rigid.fovScale, step[1], 1e-5f) << step[0];
    }
    EXPECT_TRUE(lod.valid);
    // The rigid scale combines the field scale with the refdef's lodScaleRigid, which is 1 here,
    // so it equals the 1.1 of the last step.
    EXPECT_NEAR(lod.ramp[0].rigid.scale, 1.1f, 1e-5f);
}

TEST_F(ViewSetup, AnExtraCameraKeepsItsRectangleUnscaledAndFullScreen)
{
    refdef_t refdef = TestRefdef();
    refdef.x = 10;
    refdef.cameraCut = true;
    // The same half-size scene that halves the main view's rectangle; an extra camera must ignore
    // it.
    SetDisplay(1280, 720, 640, 360);
    GfxSceneParms parms;
    R_SetSceneParmsExtraCam(&refdef, &parms);
    EXPECT_TRUE(parms.isFullScreen);
    EXPECT_TRUE(parms.isCameraCut);
    for (const GfxViewport *v : {&parms.sceneViewport, &parms.displayViewport, &parms.scissorViewport}) {
        EXPECT_EQ(v->x, 10);
        EXPECT_EQ(v->width, 640);
        EXPECT_EQ(v->height, 480);
    }
}

TEST_F(ViewSetup, TheSunShadowScaleIsTheNearestFractionWithTheSmallerDenominatorOnTies)
{
    // The scaled size is 2048 x n / d rounded up: 3/10 gives 614.4 and so 615, and 2/3 gives
    // 1365.3 and so 1366. 0.66 settles on 2/3 although 33/50 would be exact, so large denominators
    // are not considered, and 0.5 gives 1/2, not 2/4 or 5/10.
    const struct {
        float dvar;
        int n, d, size;
    } cases[] = {{0.3f, 3, 10, 615}, {0.5f, 1, 2, 1024}, {1.0f, 1, 1, 2048}, {0.25f, 1, 4, 512}, {0.66f, 2, 3, 1366}};
    for (const auto &c : cases) {
        Dvar_SetFloatFromSource(sm_sunShadowScale, c.dvar, DVAR_SOURCE_INTERNAL);
        // The flag marks the fraction as already worked out, so it is cleared for the new dvar
        // value to be taken up.
        scene.sunShadowScaleCached = false;
        R_ComputeSunShadowScale(2048);
        const GfxSunShadowScale &scale = R_GetSunShadowScale();
        EXPECT_EQ(scale.numerator, c.n) << c.dvar;
        EXPECT_EQ(scale.denominator, c.d) << c.dvar;
        EXPECT_EQ(scale.scaledMapSize, c.size) << c.dvar;
        // Four times the inverse of the fraction: for 3/10 that is 40 / 3, about 13.33.
        EXPECT_FLOAT_EQ(scale.ratio, 4.0f * c.d / c.n);
        EXPECT_TRUE(scene.sunShadowScaleCached);
    }
    Dvar_Reset(sm_sunShadowScale, DVAR_SOURCE_INTERNAL);
    // Cleared once more, as the fraction still held belongs to the last case, 0.66, and not to the
    // reset dvar.
    scene.sunShadowScaleCached = false;
}

TEST_F(ViewSetup, ASkinnedCacheNearlyFullRaisesTheLodScaleAndANearlyEmptyOneResetsIt)
{
    const float saved = rg.skinnedVertexCacheUsed[1];
    // Use above 0.9 gives 4 and use below 0.1 gives 1; anything between keeps the scale passed in,
    // 2.5. Both limits are exclusive, which is why 0.9 and 0.1 themselves are among the cases.
    const struct {
        float used, expected;
    } cases[] = {{0.95f, 4.0f}, {0.05f, 1.0f}, {0.5f, 2.5f}, {0.9f, 2.5f}, {0.1f, 2.5f}};
    for (const auto &c : cases) {
        rg.skinnedVertexCacheUsed[1] = c.used;
        EXPECT_EQ(R_GetSkinnedCacheOverflowLodScale(1, 2.5f), c.expected) << c.used;
    }
    rg.skinnedVertexCacheUsed[1] = saved;
}

TEST_F(ViewSetup, SwitchingTheVisibilityLockTakesTheViewOfThatFrameForLevelsOfDetail)
{
    refdef_t refdef = TestRefdef();
    refdef.vieworg[0] = 30.0f;
    // Changing the dvar raises its modified flag, which the next R_SetupRefdef takes as the moment
    // of the switch: it records that frame's origin and clears the flag.
    Dvar_SetBool(r_lockPvsInCode, true);
    R_SetupRefdef(&refdef);
    EXPECT_FALSE(r_lockPvsInCode->modified);
    float origin[3];
    R_GetLockedViewOrigin(origin);
    EXPECT_EQ(origin[0], 30.0f);
    // Later frames keep the locked origin for their levels of detail.
    refdef.vieworg[0] = 500.0f;
    R_SetupRefdef(&refdef);
    EXPECT_EQ(rg.lodParms.origin[0], 30.0f);
    // Unlocking is a switch too, so this frame's origin of 500 replaces the held 30 straight away.
    Dvar_SetBool(r_lockPvsInCode, false);
    R_SetupRefdef(&refdef);
    EXPECT_EQ(rg.lodParms.origin[0], 500.0f);
    Dvar_Reset(r_lockPvsInCode, DVAR_SOURCE_INTERNAL);
    // Cleared after the reset, so that a flag raised by the reset cannot look like a fresh switch
    // to the next test.
    Dvar_ClearModified(r_lockPvsInCode);
}

TEST_F(ViewSetup, RenderingWithoutAWorldIsADrop)
{
    refdef_t refdef = TestRefdef();
    R_SetupRefdef(&refdef);
    GfxViewParms parms;
    R_FillViewParms(&refdef, &parms);
    // Removed only after the view has been set up, so the drop can come from R_RenderScene alone.
    rgp.world = nullptr;
    EXPECT_TRUE(EngineEnv_Raises([&] { R_RenderScene(&refdef, &parms, &parms); }));
    EXPECT_EQ(Com_GetErrorCode(), ERR_DROP);
    EXPECT_NE(std::string(com_errorMessage).find("R_RenderScene: NULL worldmodel"), std::string::npos);
}

// Draw lists over hand-filled stages.
class DrawLists : public EmitTest {
protected:
    EmitTestMaterial m_opaque{3, 0, 0x40, 8};
    // The material whose surfaces R_SetupNeedResolve reacts to; what happens then depends on the
    // sort key the test gives them.
    EmitTestMaterial m_resolve{4, 0, 0x400, 8};
    GfxViewInfo m_view{};

    void SetUp() override
    {
        EmitTest::SetUp();
        m_opaque.Register();
        m_resolve.Register();
        frontEndDataOut->drawSurfCount = 0;
        // The limit is a global of the renderer, so TearDown sets it to MAX_DRAWSURFS again.
        R_SetMaxDrawSurfs(GFX_DRAWSURF_CAPACITY);
    }
    void TearDown() override
    {
        R_SetMaxDrawSurfs(MAX_DRAWSURFS);
        EmitTest::TearDown();
    }
    // Replaces whatever the stage held, keeping the given order, so a test can hand in unsorted
    // keys. The stage must already have room for them, as its maximum is not looked at here.
    void Put(int stage, std::initializer_list<GfxDrawSurf> keys)
    {
        int n = 0;
        for (GfxDrawSurf key : keys)
            g_sceneDrawSurfs.drawSurfs[stage][n++] = key;
        g_sceneDrawSurfs.drawSurfCount[stage] = n;
    }
    // Works on a copy of the material's packed key and changes just the primary sort key, so one
    // material can stand in for opaque and translucent surfaces alike.
    static GfxDrawSurf Key(const Material &material, uint32_t primarySortKey)
    {
        GfxDrawSurf key = material.info.drawSurf;
        DrawSurf_Set(&key, DRAWSURF_PRIMARY_SORT_KEY, primarySortKey);
        return key;
    }
};

TEST_F(DrawLists, LitStagesSplitAtSortKey16IntoTheirTranslucentLists)
{
    // Keys 8 and 9 are below 16 and stay in lists 0 and 1, one for each stage; 20 is not.
    Put(DRAW_SURF_BSP_LIT, {Key(m_opaque.material, 8), Key(m_opaque.material, 20)});
    Put(DRAW_SURF_SMODEL_LIT, {Key(m_opaque.material, 9)});
    R_SetupDrawLists(&m_view, frontEndDataOut);
    EXPECT_EQ(m_view.drawList[0].count, 1);
    EXPECT_EQ(m_view.drawList[1].count, 1);
    // The tail of list 0 moved to list 3, and from there past key 56 nothing goes on.
    EXPECT_EQ(m_view.drawList[3].count, 1);
    // Lists hold no surfaces of their own, just a start and a count into the frame's shared
    // drawSurfs array.
    EXPECT_EQ(frontEndDataOut->drawSurfs[m_view.drawList[3].start], Key(m_opaque.material, 20));
    EXPECT_EQ(m_view.drawList[0].baseTechType, gfxDrawMethod.baseTechType) << "the draw method's base technique";
    EXPECT_EQ(m_view.drawList[0].viewInfo, &m_view);
}

// The blink settings: 0 draws the group every frame, 1 only on frames with bit 3 of the frame
// counter clear, 2 never.
// Every list draws with a real technique: the setups' codes take the draw method's base (-1) and
// emissive (-2; the fullbright emissive draws unlit) techniques, and 255 takes the base one unless
// it is the lit technique, which each material chooses.
TEST_F(DrawLists, TheSetupsTechniqueCodesResolveThroughTheDrawMethod)
{
    // The draw method is a global that the cases overwrite, so it is copied here and put back at
    // the end.
    const GfxDrawMethod saved = gfxDrawMethod;
    // The expected values are for lists 16, 17 and 14. List 14 shows the 255 code: with a lit base
    // it stays at TECHNIQUE_NONE, with an unlit base it takes that base. Full bright changes only
    // the emissive list 17, from emissive to unlit.
    const struct {
        uint8_t base;
        uint8_t emissive;
        bool fullbright;
        int list16, list17, list14;
    } cases[] = {
        {TECHNIQUE_LIT, TECHNIQUE_EMISSIVE, false, TECHNIQUE_LIT, TECHNIQUE_EMISSIVE, TECHNIQUE_NONE},
        {TECHNIQUE_LIT, TECHNIQUE_EMISSIVE, true, TECHNIQUE_LIT, TECHNIQUE_UNLIT, TECHNIQUE_NONE},
        {TECHNIQUE_UNLIT, TECHNIQUE_UNLIT, false, TECHNIQUE_UNLIT, TECHNIQUE_UNLIT, TECHNIQUE_UNLIT},
    };
    for (const auto &c : cases) {
        gfxDrawMethod.baseTechType = c.base;
        gfxDrawMethod.emissiveTechType = c.emissive;
        Dvar_SetBool(r_fullbright, c.fullbright);
        // No surfaces are put into the stages by this test; a list's technique is set without
        // regard to its count.
        R_SetupDrawLists(&m_view, frontEndDataOut);
        EXPECT_EQ(m_view.drawList[16].baseTechType, c.list16) << int(c.base) << c.fullbright;
        EXPECT_EQ(m_view.drawList[17].baseTechType, c.list17) << int(c.base) << c.fullbright;
        EXPECT_EQ(m_view.drawList[14].baseTechType, c.list14) << int(c.base) << c.fullbright;
    }
    Dvar_Reset(r_fullbright, DVAR_SOURCE_INTERNAL);
    Dvar_ClearModified(r_fullbright);
    gfxDrawMethod = saved;
}

TEST_F(DrawLists, TheBlinkSettingsDrawTheirGroupAlwaysOnAlternateFramesOrNever)
{
    // Frame 8 has bit 3 set (8 & 8 is not 0) and frame 0 has it clear, so setting 1 draws on frame
    // 0 and skips frame 8, while 0 and 2 give the same answer on both.
    struct Case {
        int blink;
        int frame;
        bool drawn;
    } const cases[] = {{0, 0, true}, {0, 8, true}, {1, 0, true}, {1, 8, false}, {2, 0, false}, {2, 8, false}};
    const int savedFrame = rg.frontEndFrameCount;
    for (const Case &c : cases) {
        for (const dvar_t *blink : {r_blinkTrans, r_blinkLitQuasiOpaque}) {
            // Every pass starts from an empty frame, view and set of stages, or surfaces from the
            // pass before would add to the counts. The stages are initialised before Put fills
            // them.
            frontEndDataOut->drawSurfCount = 0;
            m_view = GfxViewInfo{};
            R_InitSceneDrawSurfStages();
            Put(DRAW_SURF_BSP_DECAL + 1, {Key(m_opaque.material, 40)}); // a translucent stage
            Put(10, {Key(m_opaque.material, 20)});                      // a quasi-opaque lit stage
            rg.frontEndFrameCount = c.frame;
            Dvar_SetInt(blink, c.blink);
            R_SetupDrawLists(&m_view, frontEndDataOut);
            // Reset straight after the lists are built, so that the other blink dvar is tested
            // with this one at its default.
            Dvar_Reset(blink, DVAR_SOURCE_INTERNAL);
            // r_blinkTrans governs the translucent stage, which ends up in list 14, and
            // r_blinkLitQuasiOpaque the lit one in list 16.
            const int list = blink == r_blinkTrans ? 14 : 16;
            EXPECT_EQ(m_view.drawList[list].count, c.drawn ? 1 : 0)
                << blink->name << " " << c.blink << " frame " << c.frame;
        }
    }
    rg.frontEndFrameCount = savedFrame;
    R_InitSceneDrawSurfStages();
}

TEST_F(DrawLists, AnOpaqueResolveOnAnOpaqueSortKeyIsADropNamingTheMaterial)
{
    // The drop message quotes the material's name, so a known one is needed to match the text.
    m_resolve.material.info.name = "resolve_me";
    // Straight into a resolve list: the lit split would keep a key below 16 in list 0.
    m_view.drawList[3] = {0, 1, 0, &m_view, {}, 0, 0, {}};
    frontEndDataOut->drawSurfs[0] = Key(m_resolve.material, 8);
    frontEndDataOut->drawSurfCount = 1;
    EXPECT_TRUE(EngineEnv_Raises([&] { R_SetupNeedResolve(&m_view); }));
    EXPECT_EQ(Com_GetErrorCode(), ERR_DROP);
    EXPECT_NE(std::string(com_errorMessage).find("Material resolve_me needs opaque resolve but has the incorrect sortKey 8"),
              std::string::npos);
    // On a translucent key it marks the view instead.
    frontEndDataOut->drawSurfs[0] = Key(m_resolve.material, 40);
    R_SetupNeedResolve(&m_view);
    EXPECT_TRUE(m_view.needsResolve);
}

TEST_F(DrawLists, TheEffectStagesFillTheTransparentEmissiveAndSuperFlareLists)
{
    // A lit effect under key 56 stays transparent, one past it joins the view model's; the
    // emissive code meshes and the super flares land in their own lists.
    // The effect stages get room of their own here (their build capacity may be none).
    GfxDrawSurf room[4][2]{};
    const int stages[4] = {DRAW_SURF_FX_CAMERA_LIT, DRAW_SURF_FX_CAMERA_EMISSIVE_CODE, DRAW_SURF_FX_SUPERFLARE,
                           DRAW_SURF_FX_CAMERA_EMISSIVE};
    for (int i = 0; i < 4; ++i) {
        // The room is on this function's stack, so the stages must not keep these pointers once
        // the test returns; R_InitSceneDrawSurfStages at the end sets them up anew.
        g_sceneDrawSurfs.drawSurfs[stages[i]] = room[i];
        g_sceneDrawSurfs.maxDrawSurfCount[stages[i]] = 2;
    }
    // Given in falling order on purpose: the cut at 56 can only part 40 from 58 correctly once the
    // stage has been sorted.
    Put(DRAW_SURF_FX_CAMERA_LIT, {Key(m_opaque.material, 58), Key(m_opaque.material, 40)});
    Put(DRAW_SURF_FX_CAMERA_EMISSIVE_CODE, {Key(m_opaque.material, 48)});
    Put(DRAW_SURF_FX_SUPERFLARE, {Key(m_opaque.material, 49), Key(m_opaque.material, 47)});
    Put(DRAW_SURF_FX_CAMERA_EMISSIVE, {Key(m_opaque.material, 46)});
    R_SetupDrawLists(&m_view, frontEndDataOut);
    // Runs after R_SetupDrawLists, which fills the view's other lists first; the effect stages are
    // then placed in the same shared surface array.
    R_FinishDecalAndEmissiveDrawSurfs(frontEndDataOut, &m_view, &m_view.viewParms);
    // Reads a list back as its sort keys, in drawing order, so that one comparison checks its
    // count, contents and order.
    auto keys = [&](int list) {
        std::vector<uint32_t> out;
        for (int i = 0; i < m_view.drawList[list].count; ++i)
            out.push_back(DrawSurf_Get(frontEndDataOut->drawSurfs[m_view.drawList[list].start + i],
                                       DRAWSURF_PRIMARY_SORT_KEY));
        return out;
    };
    EXPECT_EQ(keys(14), (std::vector<uint32_t>{40}));
    EXPECT_EQ(keys(21), (std::vector<uint32_t>{58}));
    EXPECT_EQ(keys(20), (std::vector<uint32_t>{48}));
    EXPECT_EQ(keys(19), (std::vector<uint32_t>{47, 49})) << "sorted";
    EXPECT_EQ(keys(18), (std::vector<uint32_t>{46}));
    EXPECT_EQ(m_view.drawList[20].baseTechType, gfxDrawMethod.emissiveTechType) << "the draw method's emissive technique";
    EXPECT_EQ(m_view.drawList[18].viewInfo, &m_view);
    R_InitSceneDrawSurfStages();
}

TEST_F(ViewSetup, TheViewModelProjectionsTakeTheirTangentsOrTheZoom)
{
    refdef_t refdef = TestRefdef();
    GfxViewParms draw;
    R_FillViewParms(&refdef, &draw);
    GfxViewParms vm[2];
    // No tangents and no zoom: both keep the view's projection.
    R_SetupViewModelViewParms(&refdef, &draw, vm);
    // Compared byte by byte: without tangents or zoom the projection has to be the view's own, not
    // one that is merely close.
    EXPECT_EQ(std::memcmp(vm[0].projectionMatrix, draw.projectionMatrix, sizeof(draw.projectionMatrix)), 0);
    EXPECT_EQ(std::memcmp(vm[1].projectionMatrix, draw.projectionMatrix, sizeof(draw.projectionMatrix)), 0);
    refdef.viewModelTanHalfFov[0][0] = 0.5f;
    refdef.viewModelTanHalfFov[0][1] = 0.25f;
    refdef.viewModelZoom[0] = 2.0f;
    refdef.viewModelZoom[1] = 3.0f;
    R_SetupViewModelViewParms(&refdef, &draw, vm);
    // The first set has tangents, so its scales are 1 / 0.5 = 2 and 1 / 0.25 = 4. The second has
    // none and takes the view's scale of 1 times the zoom, 2 and 3.
    EXPECT_EQ(vm[0].projectionMatrix[0][0], 2.0f);
    EXPECT_EQ(vm[0].projectionMatrix[1][1], 4.0f);
    EXPECT_EQ(vm[0].projectionMatrix[3][2], draw.zNear) << "the near plane is kept";
    EXPECT_EQ(vm[1].projectionMatrix[0][0], 2.0f);
    EXPECT_EQ(vm[1].projectionMatrix[1][1], 3.0f);
    // The view-projection follows the new projection: the view's forward point at depth 10
    // lands at the same depth, half as far out for the first set.
    const float p[4] = {10.0f, 0.0f, 10.0f, 1.0f};
    float a = 0, b = 0;
    for (int k = 0; k < 4; ++k) {
        // Column 3 yields clip w, the depth, which a change of field of view must leave alone.
        a += p[k] * vm[0].viewProjectionMatrix[k][3];
        b += p[k] * draw.viewProjectionMatrix[k][3];
    }
    EXPECT_FLOAT_EQ(a, b);
    refdef.viewModelTanHalfFov[1][0] = refdef.viewModelTanHalfFov[1][1] = 0.5f;
    R_SetupViewModelViewParms(&refdef, &draw, vm);
    // 1 / 0.5 = 2 from the tangents, where the zoom, still set, would give 3.
    EXPECT_EQ(vm[1].projectionMatrix[1][1], 2.0f) << "the second tangents win over the zoom";
}

TEST_F(ViewSetup, AFlushedShadowableLightCacheIsStaleUntilAViewCopiesItsVisibility)
{
    GfxViewInfo view{};
    // The copy goes to the slot of this index, and the same number is used to read it back.
    view.viewInfoIndex = 2;
    R_FlushShadowableLightCache();
    EXPECT_TRUE(R_ShadowableLightCacheStale());
    frontEndDataOut->shadowableLightIsVisible[7] = 1;
    R_CopyShadowableLightVisibility(&view);
    EXPECT_FALSE(R_ShadowableLightCacheStale());
    EXPECT_EQ(R_GetShadowableLightVisibility(2)[7], 1);
    EXPECT_EQ(R_GetShadowableLightVisibility(2)[6], 0);
    // The second copy is made with the cache no longer stale, and must still overwrite the slot: a
    // light that has gone dark may not remain visible from the earlier copy.
    frontEndDataOut->shadowableLightIsVisible[7] = 0;
    R_CopyShadowableLightVisibility(&view);
    EXPECT_EQ(R_GetShadowableLightVisibility(2)[7], 0);
    R_FlushShadowableLightCache();
}

TEST_F(ViewSetup, AfterAResetNoViewShowsDynamicLights)
{
    R_ResetVisibleDLights();
    for (int i = 0; i < GFX_MAX_CLIENT_VIEWS; ++i) {
        GfxViewInfo view{};
        view.viewInfoIndex = i;
        // Set to a nonzero count beforehand, so the 0 expected below must have been written by the
        // call.
        view.visibleLightCount = 3;
        EXPECT_EQ(R_GetViewVisibleDLights(&view), 0);
        EXPECT_EQ(view.visibleLightCount, 0);
        EXPECT_EQ(view.visibleLights, nullptr);
    }
}

} // namespace
