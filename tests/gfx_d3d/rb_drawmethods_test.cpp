// The frame's draw methods over the recording null device: the standard composite with its
// viewport backing and developer overlays, and the fullbright and debug-shader methods.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/rb_drawmethods.h"
#include "gfx_d3d/rb_occlusion.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_sun.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/rb_frame_fixture.h"

namespace {

// Drives the back end's draw entry points against a recording device and judges them by what was
// recorded (draw counts, clear calls and their arguments) and by the state they leave in the back
// end's globals. SetUp publishes one active 640x480 view through backEnd.data and a world through
// rgp.world; a test then alters a view, a dvar or a render target and calls one function. Recorded
// draws add up over a test, so tests with several cases either restart the recording or compare
// the count before and after a call. Dvars outlive the fixture, so tests that set one save and
// restore it.
class DrawMethodTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        // gfxDrawMethod is global, so its scene method is kept here before the overwrite and
        // TearDown puts it back.
        m_savedDrawScene = gfxDrawMethod.drawScene;
        gfxDrawMethod.drawScene = GFX_DRAW_SCENE_STANDARD;
        for (const char *name : {"feedbackreplace", "white", "sun", "sun_flare", "$additive", "pc_resolve_floatz1"})
            Unlit(name);
        m_world = std::make_unique<GfxWorld>();
        rgp.world = m_world.get();
        // Two views are allocated although the frame starts with a count of 1; tests that need a
        // second view raise viewInfoCount to 2 and find it already set up.
        m_views = std::make_unique<GfxViewInfo[]>(2);
        for (int v = 0; v < 2; ++v) {
            GfxViewInfo &view = m_views[v];
            view.viewInfoIndex = v;
            view.sceneViewport[2] = view.displayViewport[2] = 640;
            view.sceneViewport[3] = view.displayViewport[3] = 480;
            // The array comes from make_unique zeroed, so writing the diagonal is enough for an
            // identity matrix.
            for (int i = 0; i < 4; ++i)
                view.viewParms.viewProjectionMatrix[i][i] = 1.0f;
            view.viewParms.axis[0][0] = 1.0f;
        }
        // The frame data holds a plain pointer into m_views, so the array must live as long as
        // anything may draw.
        m_data.viewInfo = m_views.get();
        m_data.viewInfoCount = 1;
        backEnd.data = &m_data;
        // The entries are copied by value: scene and composite start out naming the frame buffer's
        // image and view, but replacing one entry later leaves the other two alone.
        gfxRenderTargets[R_RENDERTARGET_SCENE] = gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER];
        gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER_COMPOSITE] = gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER];
    }
    void TearDown() override
    {
        gfxDrawMethod.drawScene = m_savedDrawScene;
        // The world is owned by m_world, which dies with the fixture, so the global pointer is
        // dropped first.
        rgp.world = nullptr;
        RbFrameTest::TearDown();
    }
    // A render target's image with the target's size.
    void TargetImage(int renderTargetId, uint16_t width, uint16_t height)
    {
        // Targets made here share m_image and the kView view; they differ from each other in size
        // alone.
        gfxRenderTargets[renderTargetId] = {&m_image, {kView, nullptr}, width, height, 0};
    }
    int m_savedDrawScene = GFX_DRAW_SCENE_STANDARD;
    std::unique_ptr<GfxWorld> m_world;
    std::unique_ptr<GfxViewInfo[]> m_views;
    GfxImage m_image = {};
};

TEST_F(DrawMethodTest, AFrameWithoutViewsDrawsNoOverlay)
{
    const bool saved = Dvar_GetBool(r_ui3d_debug_display);
    Dvar_SetBool(r_ui3d_debug_display, true);
    TargetImage(R_RENDERTARGET_UI3D, 256, 128);
    // The overlay is switched on and its target has an image, so the view count is what holds the
    // draw back.
    m_data.viewInfoCount = 0;
    RB_DrawCommandsCommon();
    EXPECT_EQ(Draws(), 0);
    m_data.viewInfoCount = 1;
    RB_DrawCommandsCommon();
    // The dvar is restored before the ASSERT, since a failed ASSERT leaves the test at once and
    // would skip the restore.
    Dvar_SetBool(r_ui3d_debug_display, saved);
    ASSERT_EQ(Draws(), 1) << "the UI3D window overlay";
    // An empty tessellator shows that the overlay's geometry was sent and not left over for the
    // next draw.
    EXPECT_EQ(tess.vertexCount, 0);
}

TEST_F(DrawMethodTest, OnlyOneViewSmallerThanTheFrameBufferGetsTheBacking)
{
    const struct {
        int views;
        // Order is x, y, width, height. One missing row (479) or a full-sized rectangle moved
        // right by 10 is enough to need the backing, while two views get none however small the
        // first is.
        int rect[4];
        int clears;
    } cases[] = {
        {1, {0, 0, 640, 480}, 0},
        {1, {0, 0, 640, 479}, 1},
        {1, {10, 0, 640, 480}, 1},
        {2, {10, 10, 320, 240}, 0},
    };
    for (const auto &c : cases) {
        // Restarting gives each case a recording of its own, so the counts below need no
        // subtraction.
        dx.context->StopRecording();
        dx.context->StartRecording();
        m_data.viewInfoCount = c.views;
        std::memcpy(m_views[0].displayViewport, c.rect, sizeof(c.rect));
        RB_ClearViewportBacking();
        EXPECT_EQ(Count("ClearRenderTargetView"), c.clears) << c.views << " " << c.rect[0] << " " << c.rect[3];
        if (c.clears == 0)
            continue;
        int count = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        for (int i = 0; i < count; ++i) {
            if (!std::strcmp(calls[i].name, "ClearRenderTargetView")) {
                // 0.08 * 255 is 20.4, so a byte holds 20 and reads back as about 0.0784. That is
                // off by 0.0016, within the tolerance of one byte step (about 0.0039).
                EXPECT_NEAR(calls[i].floats[0], 0.08f, 1.0f / 255.0f) << "a colour setting keeps bytes";
                EXPECT_FLOAT_EQ(calls[i].floats[3], 1.0f);
            }
        }
        EXPECT_EQ(Draws(), 1) << "the view's image drawn back into its rectangle";
    }
}

TEST_F(DrawMethodTest, FullbrightDrawsTheSkyAndCopiesTheSceneDebugShaderNeither)
{
    R_SetSunFromDvars(&m_world->sun);
    R_CreateOcclusionQueries();
    for (int method : {GFX_DRAW_SCENE_DEBUGSHADER, GFX_DRAW_SCENE_FULLBRIGHT}) {
        gfxDrawMethod.drawScene = method;
        // The handle is cleared before each method, so an allocated one afterwards can come from
        // this call alone. It serves as the sign that the sun was handled, while the draw count
        // shows the copy of the scene.
        sunFlareArray[0].occlusionQueryHandle = RB_OCCLUSION_QUERY_NONE;
        const int draws = Draws();
        RB_Draw3DInternal(&m_views[0]);
        const bool fullbright = method == GFX_DRAW_SCENE_FULLBRIGHT;
        EXPECT_EQ(R_IsOcclusionQueryAllocated(sunFlareArray[0].occlusionQueryHandle), fullbright) << method;
        EXPECT_EQ(Draws() - draws, fullbright ? 1 : 0) << method;
    }
    // sunFlareArray is global, so no query handle is left in it for a later test.
    sunFlareArray[0].occlusionQueryHandle = RB_OCCLUSION_QUERY_NONE;
}

TEST_F(DrawMethodTest, TextsShowOnlyWhatDiffersFromTheDefaults)
{
    const float sampleSize = Dvar_GetFloat(sm_sunSampleSizeNear);
    const float lodRigid = Dvar_GetFloat(r_lodScaleRigid);
    // Collects anew from m_data at each call, so the same lambda shows the effect of every setting
    // changed in between. The whole vectors are compared, which makes the order and any extra line
    // count too.
    auto texts = [&] {
        GfxOverlayText out[GFX_OVERLAY_TEXT_LIMIT];
        std::vector<std::string> lines;
        const int count = RB_CollectOverlayTexts(&m_data, out, GFX_OVERLAY_TEXT_LIMIT);
        for (int i = 0; i < count; ++i)
            lines.push_back(out[i].text);
        return lines;
    };
    EXPECT_EQ(texts(), std::vector<std::string>{}) << "the defaults show nothing";
    Dvar_SetFloat(sm_sunSampleSizeNear, 1.0f);
    Dvar_SetFloat(r_lodScaleRigid, 0.5f);
    m_data.sunDirChanged = true;
    m_views[0].autoLod[0] = 1.5f;
    m_views[0].autoLod[1] = 2.0f;
    m_views[0].noLodCull = true;
    // One changed value brings out its whole line: the rigid scale of 0.5 is printed together with
    // a second scale still at 1.0.
    EXPECT_EQ(texts(), (std::vector<std::string>{"NO LOD CULL", "SUN DIR CHANGED", "SUN SAMPLE SIZE 1.0",
                                                 "LOD SCALE 0.5 1.0", "AUTO LOD 1.5/2.0"}));
    m_views[0].sonarActive = true;
    EXPECT_EQ(texts().front(), "SONAR") << "the first sonar view ends the scan";
    Dvar_SetFloat(sm_sunSampleSizeNear, sampleSize);
    Dvar_SetFloat(r_lodScaleRigid, lodRigid);
}

TEST_F(DrawMethodTest, TheCodeImageOverlayShowsTwelveImagesAndNothingPastThem)
{
    const int saved = Dvar_GetInt(r_qrcode_debug_display);
    // Slots 43 to 54 get an image, so display index 11 is the last one covered (43 + 11 = 54).
    for (int i = 0; i < 12; ++i)
        gfxCmdBufSourceState.input.codeImages[43 + i] = &m_image;
    // The cases sit on both edges of the range: -1 and 12 draw nothing, 0 and 11 draw one image.
    const struct {
        int index;
        int draws;
    } cases[] = {{-1, 0}, {0, 1}, {11, 1}, {12, 0}};
    for (const auto &c : cases) {
        const int draws = Draws();
        Dvar_SetInt(r_qrcode_debug_display, c.index);
        RB_DrawQRCodeDebugOverlay();
        EXPECT_EQ(Draws() - draws, c.draws) << c.index;
    }
    Dvar_SetInt(r_qrcode_debug_display, saved);
}

TEST_F(DrawMethodTest, AViewsRenderCommandsRunInItsComposite)
{
    // The view keeps a pointer into this list's storage, so the list must outlive both composites.
    RbCommandList list;
    const GfxCmdStretchPic pic = {Unlit("pic"), 0, 0, 1, 10, 10, 0, 0, 1, 1, 0xFFFFFFFFu};
    m_views[0].renderCmds = list.Add(RC_STRETCH_PIC, pic).End();
    RB_StandardDrawCommandsCommon();
    EXPECT_EQ(Draws(), 1);
    // An extra camera's commands are not composited.
    m_views[0].isExtraCam = true;
    RB_StandardDrawCommandsCommon();
    // The total is still 1, so the second composite added no draw.
    EXPECT_EQ(Draws(), 1);
}

// The composite binds the sonar's images for a view with sonar, and the extra camera's image for a
// view's own commands once that target has an image.
TEST_F(DrawMethodTest, TheCompositeBindsTheSonarAndExtraCameraImages)
{
    RbCommandList list;
    const GfxCmdStretchPic pic = {Unlit("pic"), 0, 0, 1, 10, 10, 0, 0, 1, 1, 0xFFFFFFFFu};
    const void *cmds = list.Add(RC_STRETCH_PIC, pic).End();
    GfxImage missileCam = {};
    const struct {
        bool sonar;
        bool commands;
        bool missileCamImage;
    } cases[] = {
        {false, false, true}, {true, false, true}, {false, true, false}, {false, true, true}, {true, true, true},
    };
    for (const auto &c : cases) {
        gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].image = c.missileCamImage ? &missileCam : nullptr;
        // Case two binds the sonar depth and case three expects null there, so a binding must not
        // carry over from one call to the next. The slots are cleared in gfxCmdBufInput, while the
        // checks read the source state's input.
        for (int slot : {TEXTURE_SRC_CODE_MISSILE_CAM, TEXTURE_SRC_CODE_SONAR_COLOR, TEXTURE_SRC_CODE_SONAR_DEPTH})
            gfxCmdBufInput.codeImages[slot] = nullptr;
        m_views[0].sonarActive = c.sonar;
        m_views[0].renderCmds = c.commands ? cmds : nullptr;
        RB_StandardRenderCommands(&m_views[0]);
        const GfxImage *const *images = gfxCmdBufSourceState.input.codeImages;
        // Names the case by three digits: "101" is sonar on, no commands, image present.
        const std::string what = std::to_string(c.sonar) + std::to_string(c.commands) + std::to_string(c.missileCamImage);
        // The view's own list binds the sonar colour for multiplayer menus and HUD as well.
        EXPECT_EQ(images[TEXTURE_SRC_CODE_SONAR_COLOR],
                  c.sonar || c.commands ? R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SONAR) : nullptr)
            << what;
        EXPECT_EQ(images[TEXTURE_SRC_CODE_SONAR_DEPTH],
                  c.sonar ? R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SONAR_DEPTH) : nullptr)
            << what;
        EXPECT_EQ(images[TEXTURE_SRC_CODE_MISSILE_CAM], c.commands && c.missileCamImage ? &missileCam : nullptr)
            << what;
    }
    // Were both the same image, the checks above could not tell colour from depth.
    EXPECT_NE(R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SONAR), R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SONAR_DEPTH));
    // missileCam is a local, so the global target table must let go of it before the test returns.
    gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].image = nullptr;
}

// A view flagged as paired is drawn, then the view before it; each into its own scene target,
// which the debug-shader method clears and draws into as the standard one does.
TEST_F(DrawMethodTest, APairedViewIsDrawnThenTheViewBeforeItEachIntoItsOwnTarget)
{
    // Made-up addresses that serve as identities: the test compares them with the recorded clears
    // and never reads through them.
    auto *const viewA = reinterpret_cast<ID3D11RenderTargetView *>(0x200);
    auto *const viewB = reinterpret_cast<ID3D11RenderTargetView *>(0x300);
    gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM] = {&m_image, {viewA, nullptr}, 320, 240, 0};
    gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM_MULTI_0] = {&m_image, {viewB, nullptr}, 320, 240, 0};
    m_views[0].renderTargetId = R_RENDERTARGET_MISSILE_CAM;
    m_views[1].renderTargetId = R_RENDERTARGET_MISSILE_CAM_MULTI_0;
    gfxDrawMethod.drawScene = GFX_DRAW_SCENE_DEBUGSHADER;
    m_data.viewInfoCount = 2;
    // Drawing starts from the second view, which leaves view 0 as the one before it for the paired
    // case.
    m_data.viewInfoIndex = 1;
    // Gathers the cleared target views in the order they were recorded, so the comparison below
    // checks the sequence as well as the set.
    auto cleared = [&] {
        std::vector<const void *> views;
        int count = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        for (int i = 0; i < count; ++i) {
            if (!std::strcmp(calls[i].name, "ClearRenderTargetView"))
                views.push_back(calls[i].objects[0]);
        }
        return views;
    };
    for (const bool paired : {false, true}) {
        dx.context->StopRecording();
        dx.context->StartRecording();
        m_views[1].pairedWithPrevious = paired;
        RB_Draw3D();
        const std::vector<const void *> expected =
            paired ? std::vector<const void *>{viewB, viewA} : std::vector<const void *>{viewB};
        EXPECT_EQ(expected, cleared()) << paired;
        // In the paired case view 0 comes last, so its target is the current one; unpaired, view 1
        // is the only view drawn.
        EXPECT_EQ(paired ? R_RENDERTARGET_MISSILE_CAM : R_RENDERTARGET_MISSILE_CAM_MULTI_0,
                  static_cast<int>(gfxCmdBufState.renderTargetId))
            << "the scene source of the last view drawn";
    }
    m_views[1].pairedWithPrevious = false;
    // The global entries point at m_image, which goes away with the fixture.
    gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM] = {};
    gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM_MULTI_0] = {};
}

} // namespace
