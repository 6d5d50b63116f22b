/*
 * Exercises the creation, sizing, naming, sharing and release of render targets. The tests drive
 * init and shutdown calls, then read the results from the global gfxRenderTargets table, where
 * each id has an entry with image, sizes and views. Views appear only while the renderer is
 * loaded, so a test that needs them calls RendererTest_SetLoadForRenderer(true) first; the others
 * check what an entry holds without a device. Table, dvars and globals are shared by all the
 * tests, so the fixture empties the table before and after each one and puts back the shadow
 * qualities.
 */
#include <gtest/gtest.h>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendertarget.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_ui3d.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"

namespace {

// The references a device object holds, read without changing them.
uint32_t RefCount(ID3D11DeviceChild *object)
{
    // Release returns the count left after it, so the added reference cancels out and the result
    // is the count before the call.
    object->AddRef();
    return object->Release();
}

// Starts and ends each test with an empty target table. Tests that touch other globals, such as
// rg.registered or vidConfig, restore those themselves.
class RenderTargets : public RendererTest {
protected:
    // Targets another suite made and left stand are not this suite's starting point.
    void SetUp() override
    {
        RendererTest::SetUp();
        for (int id = 0; id < R_RENDERTARGET_COUNT; ++id)
            R_ReleaseRenderTarget(id);
    }
    void TearDown() override
    {
        for (int id = 0; id < R_RENDERTARGET_COUNT; ++id)
            R_ReleaseRenderTarget(id);
        // The values go back first and the modified flags are cleared after them, so no pending
        // quality change reaches the next test's update.
        Dvar_Reset(sm_sunQuality, DVAR_SOURCE_INTERNAL);
        Dvar_Reset(sm_spotQuality, DVAR_SOURCE_INTERNAL);
        Dvar_ClearModified(sm_sunQuality);
        Dvar_ClearModified(sm_spotQuality);
        gfxMissileCam = {};
        gfxShadowMapTileSizes = {};
        RendererTest::TearDown();
    }
};

TEST_F(RenderTargets, NamesComeFromTheIdsLowByte)
{
    struct Case {
        int id;
        const char *name;
    };
    // 260 is 0x104, whose low byte is 4, so it names the same target as id 4. 72 and -1 (low byte
    // 255) have no name and give an empty string, not null.
    for (const Case c : {Case{4, "R_RENDERTARGET_SCENE"}, Case{260, "R_RENDERTARGET_SCENE"},
                         Case{20, "R_RENDERTARGET_FLOAT_Z_MISSILE_CAM"}, Case{24, "R_RENDERTARGET_MISSILE_CAM_MULTI_3"},
                         Case{72, ""}, Case{-1, ""}})
        EXPECT_STREQ(R_RenderTargetName(c.id), c.name) << c.id;
}

TEST_F(RenderTargets, ShadowMapsFollowTheirQualityOnTheFrameThatSeesTheChange)
{
    // Both the loaded renderer and the registered flag are set before the update; the next test
    // sets neither and sees its change wait.
    RendererTest_SetLoadForRenderer(true);
    rg.registered = true;
    struct Case {
        const dvar_t *dvar;
        int quality;
        int target;
        int width, height;
    };
    // Each quality step doubles both sides: the sun map is 1024 << quality wide and twice as high,
    // the spot map 1024 << quality square. Quality 1 thus gives 2048 by 4096 and 2048 by 2048.
    for (const Case c : {Case{sm_sunQuality, 1, R_RENDERTARGET_SHADOWMAP_SUN, 2048, 4096},
                         Case{sm_spotQuality, 1, R_RENDERTARGET_SHADOWMAP_SPOT, 2048, 2048},
                         Case{sm_sunQuality, 0, R_RENDERTARGET_SHADOWMAP_SUN, 1024, 2048},
                         Case{sm_spotQuality, 2, R_RENDERTARGET_SHADOWMAP_SPOT, 4096, 4096}}) {
        SCOPED_TRACE(c.quality);
        Dvar_SetInt(c.dvar, c.quality);
        R_UpdateShadowMapRenderTargets();
        const GfxRenderTarget &t = gfxRenderTargets[c.target];
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.height, c.height);
        // The sun map uses program image 0 and the spot map image 1, whatever the quality.
        EXPECT_EQ(t.image, R_GetProgImage(c.target == R_RENDERTARGET_SHADOWMAP_SUN ? 0 : 1));
        EXPECT_NE(t.surface.depthStencil, nullptr);
        EXPECT_EQ(t.surface.color, nullptr);
        // The update consumes the change by clearing the flag.
        EXPECT_FALSE(Dvar_GetModified(c.dvar));
    }
    // The last cases left the sun at quality 0 and the spot at 2: the sun tile is the full 1024
    // width, the spot tile half of 4096.
    EXPECT_EQ(gfxShadowMapTileSizes.sun, 1024);
    EXPECT_EQ(gfxShadowMapTileSizes.spot, 2048);
    rg.registered = false;
}

TEST_F(RenderTargets, WithoutADeviceAChangeWaitsAndAReCreationNeverTripsOnTheOldSize)
{
    Dvar_SetInt(sm_sunQuality, 1);
    R_UpdateShadowMapRenderTargets();
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SUN].image, nullptr);
    // The flag stays set, so the change is still pending for a later update.
    EXPECT_TRUE(Dvar_GetModified(sm_sunQuality));
    // Re-created at other sizes without a texture behind the image (the tracked amount goes).
    EngineAssertCapture asserts;
    // Calls the init directly, past the update that would wait. The order grows the map and then
    // shrinks it: heights 4096, 8192, 2048.
    for (const int quality : {1, 2, 0}) {
        Dvar_SetInt(sm_sunQuality, quality);
        R_InitSunShadowMapRenderTarget();
        EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SUN].height, 2048 << quality);
    }
    EXPECT_EQ(asserts.Count(), 0);
}

TEST_F(RenderTargets, MissileCameraTargetsHaveTheirSizesAndGoOnShutdown)
{
    RendererTest_SetLoadForRenderer(true);
    R_InitMissileCamRenderTargets(512, 512, 256, 256, 1);
    EXPECT_TRUE(gfxMissileCam.enabled);
    EXPECT_EQ(gfxMissileCam.value, 1);
    // Walks consecutive ids: those below the first multi target take the first size pair, 512, and
    // the four multi targets the second, 256.
    for (int id = R_RENDERTARGET_MISSILE_CAM; id <= R_RENDERTARGET_MISSILE_CAM_MULTI_0 + 3; ++id) {
        const GfxRenderTarget &t = gfxRenderTargets[id];
        const int size = id < R_RENDERTARGET_MISSILE_CAM_MULTI_0 ? 512 : 256;
        EXPECT_EQ(t.width, size) << id;
        EXPECT_EQ(t.height, size) << id;
        EXPECT_NE(t.surface.color, nullptr) << id;
        EXPECT_NE(t.surface.depthStencil, nullptr) << id; // a depth texture of its own
    }
    EXPECT_STREQ(gfxRenderTargets[R_RENDERTARGET_FLOAT_Z_MISSILE_CAM].image->name, "$floatz_missilecam");
    R_ShutdownMissileCamRenderTargets();
    EXPECT_FALSE(gfxMissileCam.enabled);
    for (int id = R_RENDERTARGET_MISSILE_CAM; id <= R_RENDERTARGET_MISSILE_CAM_MULTI_0 + 3; ++id)
        EXPECT_EQ(gfxRenderTargets[id].image, nullptr) << id;
}

// A graphics debugger shows each view under its image's name: the colour views and the depth view
// made on a shadow map's image alike.
TEST_F(RenderTargets, ViewsOnImagesCarryTheImagesNames)
{
    RendererTest_SetLoadForRenderer(true);
    rg.registered = true;
    R_InitMissileCamRenderTargets(64, 64, 32, 32, 1);
    Dvar_SetInt(sm_sunQuality, 0);
    Dvar_SetInt(sm_spotQuality, 0);
    R_UpdateShadowMapRenderTargets();
    // The int casts give the braced list a single element type, which the range-for must deduce;
    // an enumerator plus 3 is already an int.
    for (int id : {int(R_RENDERTARGET_MISSILE_CAM), int(R_RENDERTARGET_FLOAT_Z_MISSILE_CAM),
                   int(R_RENDERTARGET_MISSILE_CAM_MULTI_0) + 3}) {
        const GfxRenderTarget &t = gfxRenderTargets[id];
        ASSERT_NE(t.surface.color, nullptr) << id;
        EXPECT_STREQ(t.surface.color->DebugName(), t.image->name) << id;
    }
    // The loop only compares view with image; this pins the actual text.
    EXPECT_STREQ(gfxRenderTargets[R_RENDERTARGET_FLOAT_Z_MISSILE_CAM].surface.color->DebugName(), "$floatz_missilecam");
    for (int id : {int(R_RENDERTARGET_SHADOWMAP_SUN), int(R_RENDERTARGET_SHADOWMAP_SPOT)}) {
        const GfxRenderTarget &t = gfxRenderTargets[id];
        ASSERT_NE(t.surface.depthStencil, nullptr) << id;
        // EXPECT_STREQ accepts two null pointers as equal, so an unnamed image has to be ruled out
        // first.
        ASSERT_NE(t.image->name, nullptr) << id;
        EXPECT_STREQ(t.surface.depthStencil->DebugName(), t.image->name) << id;
    }
    R_ShutdownMissileCamRenderTargets();
    rg.registered = false;
}

// Sharing targets use the scene's own views and must give back exactly the references they took,
// or the scene's views would leak or die early.
TEST_F(RenderTargets, ASceneSharingTargetHoldsOneReferenceOfEachSceneView)
{
    RendererTest_SetLoadForRenderer(true);
    R_InitRenderTarget(0, R_RENDERTARGET_KIND_COLOR_DEPTH, 9, 64, 32, DXGI_FORMAT_R8G8B8A8_UNORM, R_RENDERTARGET_SCENE,
                       false);
    const GfxRenderTarget &scene = gfxRenderTargets[R_RENDERTARGET_SCENE];
    // Baselines are taken before sharing, so the checks hold whatever number of references the
    // scene itself keeps.
    const uint32_t colorRefs = RefCount(scene.surface.color);
    const uint32_t depthRefs = RefCount(scene.surface.depthStencil);
    R_InitUI3DRenderTargets(32, 32, 1, true);
    for (const int id : {R_RENDERTARGET_UI3D, R_RENDERTARGET_UI3D_PING_PONG}) {
        EXPECT_EQ(gfxRenderTargets[id].surface.color, scene.surface.color) << id;
        EXPECT_EQ(gfxRenderTargets[id].surface.depthStencil, scene.surface.depthStencil) << id;
    }
    // One reference for each of the two targets, the UI one and its ping-pong partner.
    EXPECT_EQ(RefCount(scene.surface.color), colorRefs + 2);
    EXPECT_EQ(RefCount(scene.surface.depthStencil), depthRefs + 2);
    R_ShutdownUI3DRenderTargets(true);
    // Back at the baseline: the scene still holds its views after the sharers are gone.
    EXPECT_EQ(RefCount(scene.surface.color), colorRefs);
    EXPECT_EQ(RefCount(scene.surface.depthStencil), depthRefs);
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_UI3D].image, nullptr);
}

TEST_F(RenderTargets, MipShiftedSizesStayAtLeastOne)
{
    // The first argument shifts both sizes right: 64 >> 3 is 8, while 4 >> 3 is 0 and is raised to
    // 1.
    R_InitRenderTarget(3, R_RENDERTARGET_KIND_COLOR_DEPTH, 29, 64, 4, DXGI_FORMAT_R8G8B8A8_UNORM,
                       R_RENDERTARGET_MISSILE_CAM, false);
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].width, 8);
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].height, 1);
    // Without a device the entry keeps its image and sizes and no views.
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].surface.color, nullptr);
    EXPECT_EQ(R_GetProgImage(29)->category, IMG_CATEGORY_RENDERTARGET);
}

// Each case runs a registration with its own display config, default mode and device state, then
// checks the frame buffer and what the client was told.
TEST_F(RenderTargets, TheFrameBufferTakesTheDisplaysSizeOnceADeviceDraws)
{
    struct Case {
        uint32_t configWidth, configHeight;
        const char *mode;
        bool device;
        uint16_t width, height;
    };
    const Case cases[] = {
        {800, 600, "1280x720", true, 800, 600}, // the video config's display
        {0, 0, "1280x720", true, 1280, 720},    // no window: the mode it would open with
        {0, 0, "1024x768", true, 1024, 768},
        {0, 0, "1280x", true, 0, 0},            // a mode that names no size gives none
        {0, 0, "1280x720x", true, 0, 0},
        {0, 0, "70000x720", true, 0, 0},        // wider than a target can be
        {800, 600, "1280x720", false, 0, 0},    // nothing to draw with
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        RendererTest_SetLoadForRenderer(c.device);
        vidConfig.words[0] = c.configWidth;
        vidConfig.words[1] = c.configHeight;
        Dvar_SetString(r_defaultMode, c.mode);
        // The device's registration hand-shake: the client takes the display the frame buffer has.
        GfxVidConfig client{};
        R_BeginRegistration(&client);
        // Cleared after every registration so that the next case registers from the same state.
        r_glob.startedRenderThread = false;
        EXPECT_EQ(c.width, gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].width);
        EXPECT_EQ(c.height, gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].height);
        if (c.width) {
            EXPECT_EQ(c.width, client.words[0]);
            EXPECT_EQ(c.height, client.words[1]);
        }
        // Selecting it for a frame then needs no word about its size.
        if (c.width) {
            EnginePrintCapture prints;
            GfxCmdBufSourceState source{};
            EXPECT_TRUE(R_SetRenderTargetSize(&source, R_RENDERTARGET_FRAME_BUFFER));
            EXPECT_EQ(c.width, source.renderTargetWidth);
            EXPECT_EQ("", prints.Text());
        }
        // A sized frame buffer keeps its size; one without a size takes a later display's.
        vidConfig.words[0] = 320;
        vidConfig.words[1] = 240;
        R_InitFrameBufferRenderTarget();
        // A sized case keeps its width, an unsized one with a device now takes 320, and without a
        // device it stays 0.
        EXPECT_EQ(c.width ? c.width : c.device ? 320 : 0, gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].width);
        // Unloading the renderer drops the size. Without this, the 800 of the first case would be
        // kept in the second, which expects 1280.
        RendererTest_SetLoadForRenderer(false);
        EXPECT_EQ(0, gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER].width);
    }
    // The fixture's TearDown does not restore these two.
    vidConfig = {};
    Dvar_Reset(r_defaultMode, DVAR_SOURCE_INTERNAL);
}

} // namespace

// Covers both kinds of ownership: a pair the start-up makes is released by the shutdown, while one
// that already stood is left alone.
TEST_F(RenderTargets, UiTextureStartUpMakesTheWindowPairAndShutdownReleasesIt)
{
    R_UI3D_Init(256, 128, 0, nullptr);
    for (const int id : {R_RENDERTARGET_UI3D, R_RENDERTARGET_UI3D_PING_PONG}) {
        ASSERT_NE(gfxRenderTargets[id].image, nullptr) << id;
        EXPECT_EQ(gfxRenderTargets[id].width, 256) << id;
        EXPECT_EQ(gfxRenderTargets[id].height, 128) << id;
    }
    EXPECT_STREQ(gfxRenderTargets[R_RENDERTARGET_UI3D].image->name, "$ui3d");
    EXPECT_STREQ(gfxRenderTargets[R_RENDERTARGET_UI3D_PING_PONG].image->name, "$ui3d_ping_pong");
    // The windows address the target the start-up made: half of it is half of its width.
    R_UI3D_SetupTextureWindow(0, 0.5f, 0.0f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(R_UI3D_GetTextureWindow(0)->uvSetup[0], 0.5f);
    R_UI3D_Shutdown();
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_UI3D].image, nullptr);
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_UI3D_PING_PONG].image, nullptr);

    // A pair someone else put in place is used as it is and outlives the windows.
    R_InitUI3DRenderTargets(64, 64, 0, false);
    // The requested 256 by 128 is ignored because a UI target already exists at 64.
    R_UI3D_Init(256, 128, 0, nullptr);
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_UI3D].width, 64);
    // The third argument of 0 above made no ping-pong target, and the start-up does not add the
    // missing one.
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_UI3D_PING_PONG].image, nullptr);
    R_UI3D_Shutdown();
    // Still there after the shutdown; the fixture's TearDown releases it.
    EXPECT_NE(gfxRenderTargets[R_RENDERTARGET_UI3D].image, nullptr);
}
