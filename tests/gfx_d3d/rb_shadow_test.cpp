// The depth-only passes before the lit passes and the shadow-map displays.
#include <cstring>
#include <string>
#include <vector>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_sunshadow.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_scene.h"
#include "gfx_d3d/rb_drawlist_cmds.h"
#include "gfx_d3d/rb_shadow.h"
#include "gfx_d3d/rb_timers.h"
#include "qcommon/dvar.h"
#include "support/rb_backend_data.h"
#include "support/rb_material_builder.h"
#include "gfx_d3d/rb_tech.h"
#include "support/rb_frame_fixture.h"

namespace {

// Exercises the depth-only work of a frame, from recording its command lists to running them, and
// the overlays that display the shadow maps. RbBackEndDataBuilder supplies the frame, view, draw
// lists and deferred contexts. R_DrawDepthCmd records a list per command buffer type, and
// RB_StandardDrawCommands later executes those lists in pass order. The fixture points
// backEnd.data at the built frame and fills the scene targets. Tests also change globals such as
// rgp and the dvars, and these are put back afterwards.
class RbShadowTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        // The dvars are global, so their values are kept here for TearDown to restore.
        Dvar_GetVec2(sm_showOverlayDepthBounds, m_bounds);
        m_fullPrepass = Dvar_GetBool(r_fullPrepass);
        backEnd.data = m_frame.Data();
        gfxRenderTargets[R_RENDERTARGET_SCENE] = {nullptr, {kView, nullptr}, 640, 480, 0};
        gfxRenderTargets[R_RENDERTARGET_SCENE_NULLCOLOR] = {nullptr, {kView, nullptr}, 640, 480, 0};
    }
    void TearDown() override
    {
        Dvar_SetVec2(sm_showOverlayDepthBounds, m_bounds[0], m_bounds[1]);
        Dvar_SetBool(r_fullPrepass, m_fullPrepass);
        RbFrameTest::TearDown();
    }
    RbBackEndDataBuilder m_frame;
    float m_bounds[2] = {};
    bool m_fullPrepass = false;
};

TEST_F(RbShadowTest, OverlayDepthBoundsStayApart)
{
    struct Case {
        float near, far, wantNear, wantFar;
    };
    // Bounds closer than 0.01 are moved apart to 0.01 around their middle, keeping their order:
    // 0.3 and 0.305 have the middle 0.3025 and become 0.2975 and 0.3075. Equal bounds end with
    // near as the larger, and bounds far enough apart stay as given.
    const Case cases[] = {
        {0.5f, 0.5f, 0.505f, 0.495f},
        {0.3f, 0.305f, 0.2975f, 0.3075f},
        {0.6f, 0.595f, 0.6025f, 0.5925f},
        {0.25f, 0.75f, 0.25f, 0.75f},
    };
    for (const Case &c : cases) {
        Dvar_SetVec2(sm_showOverlayDepthBounds, c.near, c.far);
        float near = 0, far = 0;
        R_GetShadowOverlayDepthBounds(&near, &far);
        EXPECT_FLOAT_EQ(c.wantNear, near) << c.near << " " << c.far;
        EXPECT_FLOAT_EQ(c.wantFar, far) << c.near << " " << c.far;
    }
    GfxCmdBufSourceState source = {};
    RB_SetShadowOverlayDepthConstant(&source, 0.505f, 0.495f);
    // The constant is 1 / (far - near), here 1 / (0.495 - 0.505) = -100. The tolerance covers the
    // rounding of the small float difference.
    EXPECT_NEAR(-100.0f, source.input.consts[CONST_SRC_CODE_FILTER_TAP_0][0], 0.01f) << "never a division by zero";
}

TEST_F(RbShadowTest, OneFullSizeSpotShadowShowsTheWholeMapAndFourShowTiles)
{
    GfxBackEndData *data = m_frame.Data();
    data->spotShadowCount = 1;
    // With the flag set, the single shadow takes up the full map and its coordinates run from 0 to
    // 1.
    data->spotShadows[0].flags = 1;
    float s0, t0, s1, t1;
    R_SpotShadowOverlayTexCoords(data, 0, &s0, &t0, &s1, &t1);
    EXPECT_EQ((std::vector<float>{0, 0, 1, 1}), (std::vector<float>{s0, t0, s1, t1}));
    data->spotShadowCount = 4;
    data->spotShadows[0].flags = 0;
    // Without the flag the map is a grid of two by two, filled row by row: shadow 1 is to the
    // right of shadow 0, and shadow 2 is below it.
    const std::vector<float> tiles[4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        R_SpotShadowOverlayTexCoords(data, i, &s0, &t0, &s1, &t1);
        EXPECT_EQ(tiles[i], (std::vector<float>{s0, t0, s1, t1})) << i;
    }
}

TEST_F(RbShadowTest, TheLightMapListsJoinThePrepassOnlyWhenFull)
{
    // The full pre-pass writes exactly eight entries, so the array can't be smaller.
    int lists[8];
    Dvar_SetBool(r_fullPrepass, false);
    int count = R_DepthPrepassLists(lists);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 17, 16}), std::vector<int>(lists, lists + count));
    Dvar_SetBool(r_fullPrepass, true);
    count = R_DepthPrepassLists(lists);
    // The three light map lists go in between list 2 and list 17. The vectors compare in order, so
    // the drawing order is checked as well.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 7, 8, 9, 17, 16}), std::vector<int>(lists, lists + count));
}

TEST_F(RbShadowTest, AnUnsupportedDepthCommandIsReportedAndFinishesAnEmptyList)
{
    // The command records into the deferred context of its type, so the contexts have to exist
    // before it runs.
    m_frame.DeferredContexts();
    GfxDrawDepthCmd cmd = {m_frame.Data(), m_frame.Data()->viewCmdBufs[0].cmdBufs, m_frame.View(), CMDBUF_LIT, {}};
    EnginePrintCapture prints;
    R_DrawDepthCmd(&cmd);
    EXPECT_TRUE(prints.Saw("R_DrawDepthCmd: unsupported cmdBufType (2)"));
    ASSERT_NE(nullptr, dx.cmdBuf[0].list[CMDBUF_LIT]) << "the list is finished";
    // Running the list shows that it is usable and holds no draws.
    dx.context->ExecuteCommandList(dx.cmdBuf[0].list[CMDBUF_LIT], 0);
    EXPECT_EQ(0, Draws());
    // The finished list stays in the global dx. It is released here and its pointer cleared, so
    // that later code does not find a released list.
    dx.cmdBuf[0].list[CMDBUF_LIT]->Release();
    dx.cmdBuf[0].list[CMDBUF_LIT] = nullptr;
}

TEST_F(RbShadowTest, APrepassOfEmptyListsDrawsNothing)
{
    m_frame.DeferredContexts();
    GfxDrawDepthCmd cmd = {m_frame.Data(), m_frame.Data()->viewCmdBufs[0].cmdBufs, m_frame.View(),
                           CMDBUF_DEPTH_PREPASS, {}};
    // Recording starts before the command so that its calls on this context are counted.
    m_frame.Context(CMDBUF_DEPTH_PREPASS)->StartRecording();
    R_DrawDepthCmd(&cmd);
    EXPECT_EQ(0, m_frame.Context(CMDBUF_DEPTH_PREPASS)->RecordedCount("DrawIndexed"));
    // Even with nothing to draw, the command leaves a finished list behind.
    ASSERT_NE(nullptr, dx.cmdBuf[0].list[CMDBUF_DEPTH_PREPASS]);
    dx.cmdBuf[0].list[CMDBUF_DEPTH_PREPASS]->Release();
    dx.cmdBuf[0].list[CMDBUF_DEPTH_PREPASS] = nullptr;
}

TEST_F(RbShadowTest, RecordedSunAndSpotMapsRunBeforeThePrepassAndTheLitPasses)
{
    GfxWorld world = {};
    world.sunPrimaryLightIndex = 1;
    GfxWorld *savedWorld = rgp.world;
    // The world lives on this test's stack, so the saved pointer must be back before the test
    // returns.
    rgp.world = &world;
    GfxBackEndData *data = m_frame.Data();
    // Light 1 is the sun of this world, and the sun passes depend on this flag: clearing it
    // further down stops them.
    data->shadowableLightHasShadowMap[1] = 1;
    data->spotShadowCount = 1;
    data->spotShadows[0].backEndByte = R_RENDERTARGET_SHADOWMAP_SPOT;
    data->spotShadows[0].clear = 1;
    gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SUN] = {nullptr, {kView, nullptr}, 512, 1024, 0};
    gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SPOT] = {nullptr, {kView, nullptr}, 1024, 1024, 0};
    gfxRenderTargets[R_RENDERTARGET_FLOAT_Z] = {nullptr, {kView, nullptr}, 640, 480, 0};
    Unlit("pc_resolve_floatz1");
    dx.multiSampleCount = 1;
    // Listed in the order in which the lists are expected to run, as this array also fills the
    // expected result.
    const int types[] = {CMDBUF_SUN_SHADOW_0, CMDBUF_SUN_SHADOW_0 + 1, CMDBUF_SPOT_SHADOW_0, CMDBUF_DEPTH_PREPASS};
    m_frame.DeferredContexts({types[0], types[1], types[2], types[3]});
    std::vector<const void *> lists;
    for (int type : types) {
        GfxDrawDepthCmd cmd = {data, data->viewCmdBufs[0].cmdBufs, m_frame.View(), static_cast<uint8_t>(type), {}};
        R_DrawDepthCmd(&cmd);
        lists.push_back(dx.cmdBuf[0].list[type]);
    }
    m_frame.View()->sunShadowActive = true;
    // Started after the lists were made, so the recorded calls are those of the drawing below.
    dx.context->StartRecording();
    RB_StandardDrawCommands(m_frame.View());
    std::vector<const void *> executed;
    int count = 0;
    const D3D11NullCall *calls = dx.context->Recorded(&count);
    for (int i = 0; i < count; ++i) {
        // Other calls are passed over. The first object of an execute call is the list itself, so
        // lists are matched by address and order.
        if (!std::strcmp(calls[i].name, "ExecuteCommandList"))
            executed.push_back(calls[i].objects[0]);
    }
    EXPECT_EQ(lists, executed) << "both sun partitions, the spot map, then the pre-pass";
    EXPECT_EQ(1, RB_GpuTimerCount("SunShadow0"));
    // Without a map for the sun's light only the spot maps are drawn (and timed).
    data->shadowableLightHasShadowMap[1] = 0;
    // The counts of the first run are dropped, otherwise its SunShadow0 would still be there.
    RB_ResetGpuTimers();
    RB_StandardDrawCommands(m_frame.View());
    EXPECT_EQ(0, RB_GpuTimerCount("SunShadow0"));
    EXPECT_EQ(1, RB_GpuTimerCount("SpotShadow0"));
    dx.multiSampleCount = 0;
    rgp.world = savedWorld;
}

// A square hull of partition coordinates, the near flags given.
void SquareHull(GfxSunShadowBoundingPoly *poly, float half, const int near[4])
{
    *poly = {};
    // The corners go round the square, so each edge joins a point to the next and the last edge
    // joins 3 to 0.
    const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    poly->pointCount = 4;
    for (int i = 0; i < 4; ++i) {
        poly->points[i][0] = corners[i][0];
        poly->points[i][1] = corners[i][1];
        poly->pointIsNear[i] = near[i];
    }
}

TEST_F(RbShadowTest, TheSunOverlayOutlinesEachPartitionsHullAndPartitionOneOnlyNearItsExtraPoints)
{
    const bool savedCached = scene.sunShadowScaleCached;
    // The scale has to be computed before the outlines, which turn the view's snap into partition
    // coordinates with it.
    R_ComputeSunShadowScale(R_GetSunShadowMapSize());
    GfxSunShadow sun = {};
    const int none[4] = {0, 0, 0, 0};
    const int first[4] = {1, 0, 0, 0};
    SquareHull(&sun.partition[0].boundingPoly, 0.5f, none);
    SquareHull(&sun.partition[1].boundingPoly, 0.5f, first);
    // The tile size on a 480-high display, half its height, which the drawn overlay at the end of
    // the test also has.
    const float w = 240.0f;
    struct Case {
        int partitions;
        bool cached; // the scale was computed this frame: partition 1 is closed by its border
        int lines;
    };
    // Each full hull gives four lines. With the cached scale partition 1 gives just the two edges
    // that touch its near point, so 4 + 2 = 6.
    const Case cases[] = {{2, false, 8}, {2, true, 6}, {1, true, 4}, {0, false, 0}};
    for (const Case &c : cases) {
        sun.partitionCount = c.partitions;
        scene.sunShadowScaleCached = c.cached;
        GfxPointVertex points[SHADOW_OVERLAY_POINT_COUNT] = {};
        ASSERT_EQ(c.lines, R_SunShadowOverlayLines(&sun, w, points)) << c.partitions << c.cached;
        // A line takes two points, so the points in use are the first 2 * lines.
        for (int i = 0; i < 2 * c.lines; ++i)
            EXPECT_EQ(0xFF00FF00u, points[i].color) << "green";
        if (c.lines == 0)
            continue;
        // Point (-0.5, -0.5) of partition 0 lies a quarter across and three quarters down its tile.
        EXPECT_FLOAT_EQ(4.0f + 0.25f * w, points[0].xyz[0]);
        // Coordinates from -1 to 1 map to the tile with the vertical axis turned over: -0.5 gives
        // a quarter across, 4 + 60 = 64, and three quarters down, 4 + 180 = 184.
        EXPECT_FLOAT_EQ(4.0f + 0.75f * w, points[0].xyz[1]);
        EXPECT_FLOAT_EQ(4.0f + 0.75f * w, points[1].xyz[0]);
        EXPECT_FLOAT_EQ(4.0f + 0.75f * w, points[1].xyz[1]);
        if (c.partitions == 2 && c.cached) {
            // Only the two edges at the near point 0 remain: 0 to 1 and 3 to 0, in the next tile.
            EXPECT_FLOAT_EQ(4.0f + w + 0.25f * w, points[8].xyz[0]);
            // Points 0 to 7 belong to partition 0, 8 and 9 to edge 0 to 1, and 10 and 11 to edge 3
            // to 0. The second tile starts one width further right: 4 + 240 + 60 = 304.
            EXPECT_FLOAT_EQ(4.0f + w + 0.25f * w, points[10].xyz[0]);
            EXPECT_FLOAT_EQ(4.0f + 0.25f * w, points[10].xyz[1]);
            EXPECT_FLOAT_EQ(4.0f + w + 0.25f * w, points[11].xyz[0]);
            EXPECT_FLOAT_EQ(4.0f + 0.75f * w, points[11].xyz[1]);
        }
    }
    // The snap of the view's origin moves the outline with the map.
    sun.partitionCount = 1;
    const float k = 2.0f / (R_GetSunShadowSampleSizeNear() * static_cast<float>(R_GetSunShadowMapSize()));
    // Dividing by k makes the shift exactly 0.25 in partition coordinates. The point at -0.5 moves
    // to -0.25, which is 0.375 of the tile, or 4 + 90 = 94.
    sun.partition[0].boundingPoly.snapDelta[0] = 0.25f / k;
    GfxPointVertex points[SHADOW_OVERLAY_POINT_COUNT] = {};
    ASSERT_EQ(4, R_SunShadowOverlayLines(&sun, w, points));
    EXPECT_NEAR(4.0f + 0.375f * w, points[0].xyz[0], 1e-3f);
    // A partition without a hull this frame is not outlined.
    sun.partition[0].boundingPoly.pointCount = 0;
    EXPECT_EQ(0, R_SunShadowOverlayLines(&sun, w, points));
    // The overlay of a 480-high display fills g_overlayPoints with the lines it draws.
    GfxBackEndData *data = m_frame.Data();
    data->sunShadow = sun;
    // The copied hull has no points and still carries the snap. SquareHull clears it before
    // filling it in, so the outline is back at its unshifted place.
    SquareHull(&data->sunShadow.partition[0].boundingPoly, 0.5f, none);
    // Zeroed first, so that a colour of 0 after the call marks a point the overlay did not write.
    std::memset(g_overlayPoints, 0, sizeof(g_overlayPoints));
    RB_DrawSunShadowOverlay();
    EXPECT_FLOAT_EQ(4.0f + 0.25f * 240.0f, g_overlayPoints[0].xyz[0]);
    EXPECT_EQ(0xFF00FF00u, g_overlayPoints[7].color);
    EXPECT_EQ(0u, g_overlayPoints[8].color) << "four lines of one partition";
    scene.sunShadowScaleCached = savedCached;
}

} // namespace

namespace {

TEST_F(RbShadowTest, AShadowMapIsDrawnWithTheViewsOwnCodeImages)
{
    using B = RbMaterialBuilder;
    B builder("alpha_tested_leaves");
    // The material table is global, so the entry and the count replaced below are kept for the end
    // of the test.
    const int savedCount = rgp.materialCount;
    Material *const savedMaterial = rgp.sortedMaterials[0];
    // The sampler argument asks for code image 28, the entry that is filled in the view's input
    // below.
    rgp.sortedMaterials[0] = builder.Technique(TECHNIQUE_BUILD_SHADOWMAP_DEPTH)
                                 .Pass(0x18000000, 0, 0xFFFFFFFFu)
                                 .Arg(1, B::Sampler(MTL_ARG_CODE_PIXEL_SAMPLER, 1, 1, 28))
                                 .Build();
    rgp.materialCount = 1;
    // An arbitrary address that serves as a mark to look for among the recorded calls.
    auto *const codeView = reinterpret_cast<ID3D11ShaderResourceView *>(0x404);
    GfxImage codeImage = {};
    codeImage.texture.basemap = codeView;
    // Only the view's input has the image: the frame's global input has none.
    m_frame.View()->input.codeImages[28] = &codeImage;
    m_frame.View()->input.codeImageSamplerStates[28] = 0x62;
    GfxBackEndData *data = m_frame.Data();
    data->spotShadowCount = 1;
    data->spotShadows[0].backEndByte = R_RENDERTARGET_SHADOWMAP_SPOT;
    data->spotShadows[0].viewport[2] = data->spotShadows[0].viewport[3] = 512;
    gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SPOT] = {nullptr, {kView, nullptr}, 1024, 1024, 0};
    RbKey key;
    key.objectId = m_frame.ModelSurf(-17, 1);
    key.surfType = SF_XMODEL_RIGID;
    key.prepass = 1; // alpha tested: drawn with its own material
    // The list is drawn with the technique the material was built for; the sampler argument
    // belongs to that technique's pass.
    m_frame.List(DRAW_LIST_SPOT_SHADOW_MAP0, {RbMakeKey(key)}, TECHNIQUE_BUILD_SHADOWMAP_DEPTH);
    dx.context->StartRecording();
    RB_SpotShadowMaps(data, m_frame.View());
    int count = 0;
    bool bound = false;
    const D3D11NullCall *calls = dx.context->Recorded(&count);
    for (int i = 0; i < count; ++i) {
        // One matching call is enough: it has to start at slot 1 and bind the view's image. Other
        // calls may bind other resources without spoiling the result.
        bound |= !std::strcmp(calls[i].name, "PSSetShaderResources") && calls[i].start == 1 &&
                 calls[i].objects[0] == codeView;
    }
    EXPECT_TRUE(bound) << "the pass's codeTexture0 is the view's";
    // The built material belongs to this test, so the table gets its earlier entry back before the
    // test ends.
    rgp.sortedMaterials[0] = savedMaterial;
    rgp.materialCount = savedCount;
}

} // namespace
