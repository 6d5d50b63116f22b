// UI texture windows: their rectangles and stack, the frame's copy, and the back end's pass of
// each window's commands into the shared target, with its blur.
#include <cmath>
#include <vector>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_postfx_fixture.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_ui3d.h"
#include "gtest/gtest.h"
#include "qcommon/dvar.h"

namespace {

// Follows a texture window from the front end to the back end. A test places a window, counts
// commands for it, takes the back end's copy of that state and renders a command list against the
// copy. Counts, rectangles, the window stack and the blur radius are shared state, so SetUp starts
// the module on two 512 by 256 targets with an empty stack, and TearDown clears the radius and
// shuts it down.
class RbUi3dTest : public RbPostFxTest {
protected:
    void SetUp() override
    {
        RbPostFxTest::SetUp();
        Target(R_RENDERTARGET_UI3D, 512, 256);
        Target(R_RENDERTARGET_UI3D_PING_PONG, 512, 256);
        R_UI3D_Init(512, 256, 0, nullptr);
        *R_UI3D_GetWindowStack() = {};
    }
    void TearDown() override
    {
        R_UI3D_SetBlurRadius(0.0f);
        R_UI3D_Shutdown();
        RbPostFxTest::TearDown();
    }
    // A list of one picture in the window (or the main pass for -1) and one state command.
    const void *Commands(int window)
    {
        const GfxCmdStretchPic pic = {Unlit("ui3d_pic"), 0, 0, 1, 10, 10, 0, 0, 1, 1, 0xFFFFFFFFu};
        // The high bit marks a window's command, which keeps window 0 (0x80) apart from the main
        // pass (0); window 3 gives 0x83. Both commands of the list carry the same byte, so they
        // are run or skipped together.
        const uint8_t byte = window < 0 ? 0 : static_cast<uint8_t>(0x80 | window);
        const GfxCmdSetMaterialColor colour = {{1, 1, 1, 1}};
        return m_list.Add(RC_STRETCH_PIC, pic, byte).Add(RC_SET_MATERIAL_COLOR, colour, byte).End();
    }
    // Takes a snapshot: counts added after this call do not reach the copy. Tests must therefore
    // place their windows and add their command counts first.
    GfxUI3DBackEnd BackEnd()
    {
        GfxUI3DBackEnd out = {};
        R_UI3D_CopyToBackEnd(&out);
        return out;
    }
    RbCommandList m_list;
};

TEST_F(RbUi3dTest, WindowRectanglesAreClampedFractionsOfTheTarget)
{
    // In the first case x is 0.75 * 512 = 384, and the width is cut from 0.5 to the remaining
    // 0.25, which is 128. In the second the start becomes 0 and the width 1. In the third each NaN
    // or infinity becomes 0, even the infinite y, which is not clamped to the far edge.
    const struct {
        float x, y, w, h;
        int rect[4];
    } cases[] = {
        {0.75f, 0.0f, 0.5f, 1.0f, {384, 0, 128, 256}},  // 0.25 of the target wide
        {-1.0f, 0.5f, 2.0f, 0.25f, {0, 128, 512, 64}},
        {NAN, INFINITY, 0.5f, NAN, {0, 0, 256, 0}},
    };
    for (const auto &c : cases) {
        R_UI3D_SetupTextureWindow(1, c.x, c.y, c.w, c.h);
        const GfxUI3DTextureWindow *w = R_UI3D_GetTextureWindow(1);
        EXPECT_EQ(w->x, c.rect[0]);
        EXPECT_EQ(w->y, c.rect[1]);
        EXPECT_EQ(w->width, c.rect[2]);
        EXPECT_EQ(w->height, c.rect[3]);
    }
    // Sets window 1 up again, because the last case left it with a height of 0. Window 5 is read
    // before and after the write to index 6, so a write running past the windows into its
    // neighbour would show.
    R_UI3D_SetupTextureWindow(1, 0.75f, 0.0f, 0.5f, 1.0f);
    const GfxUI3DTextureWindow before = *R_UI3D_GetTextureWindow(5);
    R_UI3D_SetupTextureWindow(6, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(R_UI3D_GetTextureWindow(5)->width, before.width) << "an index past the windows is ignored";
    float uv[UI3D_MAX_NUM_TEXTURE_WINDOWS][4];
    R_UI3D_CopyUVSetups(uv);
    EXPECT_FLOAT_EQ(uv[1][0], 0.25f); // scale u
    EXPECT_FLOAT_EQ(uv[1][2], 0.75f); // offset u
    // The window is 128 pixels wide, so a scale of 5 means 640 virtual units span the window, not
    // the whole target.
    EXPECT_FLOAT_EQ(R_UI3D_GetTextureWindow(1)->scrPlace.realToVirtualScale[0], 5.0f);
}

TEST_F(RbUi3dTest, StackKeepsTwoWindowsAndCommandsCountPerWindow)
{
    GfxUI3DWindowStack *stack = R_UI3D_GetWindowStack();
    EXPECT_EQ(R_UI3D_TopWindow(stack), -1);
    R_UI3D_PushWindow(stack, 1);
    R_UI3D_PushWindow(stack, 4);
    R_UI3D_PushWindow(stack, 2);
    EXPECT_EQ(R_UI3D_TopWindow(stack), 4) << "a third push is ignored";
    R_UI3D_PopWindow(stack);
    EXPECT_EQ(R_UI3D_TopWindow(stack), 1);
    // The pop has left one place free, so this push is refused for its value and not because the
    // stack is full.
    R_UI3D_PushWindow(stack, 200);
    EXPECT_EQ(R_UI3D_TopWindow(stack), 1) << "only a window or none is pushed";
    // The second argument tells whether the command draws. Both calls for window 1 count as
    // commands but one counts as drawing, and the call for -1, the main pass, is left out of the
    // total as well.
    R_UI3D_AddCommandStats(1, 1);
    R_UI3D_AddCommandStats(1, 0);
    R_UI3D_AddCommandStats(-1, 1);
    const GfxUI3DBackEnd copy = BackEnd();
    EXPECT_EQ(copy.commandCounts[1], 2);
    EXPECT_EQ(copy.drawCommandCounts[1], 1);
    EXPECT_EQ(copy.totalCommandCount, 2);
    R_UI3D_BeginFrame();
    EXPECT_EQ(R_UI3D_TopWindow(stack), -1);
    EXPECT_EQ(BackEnd().totalCommandCount, 0);
}

TEST_F(RbUi3dTest, DebugDvarsMoveOneWindowEachFrame)
{
    const int saved = Dvar_GetInt(r_ui3d_use_debug_values);
    const float savedX = Dvar_GetFloat(r_ui3d_x);
    Dvar_SetFloat(r_ui3d_x, 0.5f);
    // With 2 the debug x moves window 2 to 0.5 * 512 = 256. 6 is past the last window, so window 2
    // stays at 0. The window is placed afresh in each pass; otherwise the 256 of the first would
    // still be there in the second.
    for (const int debug : {2, 6}) {
        R_UI3D_SetupTextureWindow(2, 0.0f, 0.0f, 0.1f, 0.1f);
        Dvar_SetInt(r_ui3d_use_debug_values, debug);
        R_UI3D_BeginFrame();
        EXPECT_EQ(R_UI3D_GetTextureWindow(2)->x, debug == 2 ? 256 : 0) << debug;
    }
    Dvar_SetInt(r_ui3d_use_debug_values, saved);
    Dvar_SetFloat(r_ui3d_x, savedX);
}

TEST_F(RbUi3dTest, OnlyWindowsThatDrawAreRenderedAndOnlyTheirCommandsRun)
{
    R_UI3D_SetupTextureWindow(1, 0.5f, 0.0f, 0.5f, 1.0f);
    R_UI3D_SetupTextureWindow(3, 0.0f, 0.0f, 0.5f, 1.0f);
    R_UI3D_AddCommandStats(1, 1);
    R_UI3D_AddCommandStats(1, 0);
    R_UI3D_AddCommandStats(3, 0); // state commands only
    const GfxUI3DBackEnd copy = BackEnd();
    int active[UI3D_MAX_NUM_TEXTURE_WINDOWS];
    // Window 3 has a rectangle and a command but nothing that draws, so it is not active and gets
    // neither a pass nor a clear. The assert guards the read of active[0].
    ASSERT_EQ(R_UI3D_GetActiveWindows(&copy, active), 1);
    EXPECT_EQ(active[0], 1);
    Unlit("ui3d_clear");
    RB_UI3D_RenderToTexture(Commands(1), &copy, &gfxCmdBufInput);
    // The rectangle's clear and the window's picture; the main pass's commands are not its.
    EXPECT_EQ(Draws(), 2);
    EXPECT_EQ(BoundTargets(), std::vector<int>{R_RENDERTARGET_UI3D});
    EXPECT_FALSE(g_ui3dStatus.rendering.load());

    RbCommandList other;
    const GfxCmdStretchPic pic = {Unlit("ui3d_pic"), 0, 0, 1, 10, 10, 0, 0, 1, 1, 0xFFFFFFFFu};
    // Draw counts run on within a test: the two from before plus one for window 1's clear make
    // three. Neither picture belongs to window 1, one being marked 0 and the other 0x83. Window 3
    // is not rendered either, since the copy holds no drawing command for it.
    RB_UI3D_RenderToTexture(other.Add(RC_STRETCH_PIC, pic, 0).Add(RC_STRETCH_PIC, pic, 0x83).End(), &copy,
                            &gfxCmdBufInput);
    EXPECT_EQ(Draws(), 3) << "commands of the main pass and of other windows stay out";
}

// A window's commands may sit in any piece of the frame's list (a view's own commands, the main
// pass after them): the window's pass runs every piece.
TEST_F(RbUi3dTest, AWindowsCommandsInEveryPieceOfTheListAreRendered)
{
    R_UI3D_SetupTextureWindow(1, 0.5f, 0.0f, 0.5f, 1.0f);
    R_UI3D_AddCommandStats(1, 1);
    const GfxUI3DBackEnd copy = BackEnd();
    Unlit("ui3d_clear");
    const GfxCmdStretchPic pic = {Unlit("ui3d_piece"), 0, 0, 1, 10, 10, 0, 0, 1, 1, 0xFFFFFFFFu};
    RbCommandList view;
    RbCommandList rest;
    const void *viewCmds = view.Add(RC_STRETCH_PIC, pic, 0x81).End();
    const void *restCmds = rest.Add(RC_STRETCH_PIC, pic, 0).Add(RC_STRETCH_PIC, pic, 0x81).End();
    // Each piece carries its own byte count, which bounds how far its commands are read. The main
    // piece mixes a main-pass picture with one for window 1, so the total of three draws also
    // shows that the filter works inside a piece.
    const RbCmdPiece pieces[] = {{viewCmds, view.Size(), 0}, {restCmds, rest.Size(), RB_CMD_PIECE_MAIN}};
    RB_UI3D_RenderPiecesToTexture(pieces, 2, &copy, &gfxCmdBufInput);
    EXPECT_EQ(Draws(), 3) << "the clear and one picture of each piece";
}

TEST_F(RbUi3dTest, BlurRadiusOneBlursAtTwoAndAHalfFadedIn)
{
    // Radii below 2.5 are raised to 2.5 and blended by their share of it: 1.0 / 2.5 = 0.4, and 0.4
    // * 255 = 102. From 2.5 upwards the radius is used as given at full alpha.
    const struct {
        float blurRadius, radius;
        uint32_t alpha;
    } cases[] = {{1.0f, 2.5f, 102}, {2.5f, 2.5f, 255}, {6.0f, 6.0f, 255}};
    for (const auto &c : cases) {
        float radius;
        uint32_t alpha;
        RB_UI3D_BlurParams(c.blurRadius, &radius, &alpha);
        EXPECT_FLOAT_EQ(radius, c.radius) << c.blurRadius;
        EXPECT_EQ(alpha, c.alpha) << c.blurRadius;
    }
    Materials({"ui3d_clear", "postfx_copy", "postfx_blend", "postfx_gaussian_1", "postfx_gaussian_2",
               "postfx_gaussian_3", "postfx_gaussian_4", "postfx_gaussian_5", "postfx_gaussian_6",
               "postfx_gaussian_7", "postfx_gaussian_8", "postfx_gaussian_2d"});
    R_UI3D_SetupTextureWindow(0, 0.0f, 0.0f, 1.0f, 1.0f);
    R_UI3D_AddCommandStats(0, 1);
    R_UI3D_SetBlurRadius(1.0f);
    const GfxUI3DBackEnd copy = BackEnd();
    RB_UI3D_RenderToTexture(Commands(0), &copy, &gfxCmdBufInput);
    const std::vector<int> targets = BoundTargets();
    // How many targets lie between the copy and the last ping-pong step is left open, so the end
    // of the path is checked from the back. This assert keeps the indices below within the vector.
    ASSERT_GE(targets.size(), 4u);
    EXPECT_EQ(targets[0], R_RENDERTARGET_UI3D);
    EXPECT_EQ(targets[1], R_RENDERTARGET_POST_EFFECT_SRC);
    EXPECT_EQ(targets[targets.size() - 2], R_RENDERTARGET_PINGPONG_0);
    EXPECT_EQ(targets.back(), R_RENDERTARGET_UI3D);
}

TEST_F(RbUi3dTest, NothingRendersWithoutDrawingCommandsOrBeforeStartUp)
{
    const GfxUI3DBackEnd empty = BackEnd();
    RB_UI3D_RenderToTexture(Commands(0), &empty, &gfxCmdBufInput);
    R_UI3D_SetupTextureWindow(0, 0.0f, 0.0f, 1.0f, 1.0f);
    R_UI3D_AddCommandStats(0, 1);
    const GfxUI3DBackEnd copy = BackEnd();
    // The copy was taken before the shutdown and still names a drawing window, so what stops the
    // second call is the module being down. The first call was stopped by the empty counts. The
    // module is started again at the end because TearDown shuts it down.
    R_UI3D_Shutdown();
    RB_UI3D_RenderToTexture(Commands(0), &copy, &gfxCmdBufInput);
    EXPECT_EQ(Draws(), 0);
    EXPECT_FALSE(g_ui3dStatus.rendering.load());
    R_UI3D_Init(512, 256, 0, nullptr);
}

TEST_F(RbUi3dTest, AFrameOfMenusOnlyRendersItsWindowsAndBindsTheirSource)
{
    // Without an image, the later comparison of the bound source with this target would pass on
    // two null pointers and prove nothing.
    ASSERT_NE(gfxRenderTargets[R_RENDERTARGET_UI3D].image, nullptr);
    Unlit("ui3d_clear");
    R_UI3D_SetupTextureWindow(1, 0.5f, 0.0f, 0.5f, 1.0f);
    R_UI3D_AddCommandStats(1, 1);
    m_data.ui3d = BackEnd();
    m_data.viewInfoCount = 0;
    GfxImage heatMap = {};
    menuHeatMapImage = &heatMap;
    float qrCodes[GFX_QR_CODE_COUNT][4] = {};
    // Code 0 is expected in constant 189 and code 11 in constant 200, which is 189 + 11. Setting
    // the first component of one and the last of the other checks that the rows are copied whole
    // and in order.
    qrCodes[0][0] = 3;
    qrCodes[11][3] = 7;
    m_data.qrCodes = qrCodes;
    const void *cmds = Commands(1);
    gfxCmdBufState.prim.device = nullptr; // the first frame of a device
    Run(cmds);
    EXPECT_EQ(Draws(), 2) << "the window's clear and its picture, with no 3-D view";
    EXPECT_EQ(BoundTargets().front(), R_RENDERTARGET_UI3D);
    const GfxCmdBufInput &input = gfxCmdBufSourceState.input;
    EXPECT_EQ(input.codeImages[TEXTURE_SRC_CODE_UI3D], gfxRenderTargets[R_RENDERTARGET_UI3D].image);
    EXPECT_FLOAT_EQ(input.consts[CONST_SRC_CODE_UI3D_UV_SETUP_0 + 1][0], m_data.ui3d.uvSetups[1][0]);
    EXPECT_EQ(input.codeImages[TEXTURE_SRC_CODE_HEATMAP], &heatMap);
    EXPECT_EQ(input.consts[189][0], 3);
    EXPECT_EQ(input.consts[200][3], 7);

    // Without a registered map the sampler shows the default image; each issue renders the windows.
    menuHeatMapImage = nullptr;
    m_data.qrCodes = nullptr;
    Run(cmds);
    EXPECT_EQ(Draws(), 4);
    EXPECT_EQ(gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_HEATMAP], rgp.defaultImage);
    // A second request within one issue draws nothing more.
    RB_UI3D_RenderFrameWindows(&m_data);
    EXPECT_EQ(Draws(), 4);
}

} // namespace
