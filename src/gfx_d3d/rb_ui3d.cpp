/*
 * Front-end calls gather window state in s_windows and s_windowStack, and R_UI3D_CopyToBackEnd
 * takes a snapshot of it for the frame. The RB_ functions take their window data from that
 * snapshot: they pick the windows that have something to draw, clear the area around them, replay
 * the command pieces once per window and blur the target if asked. R_UI3D_Init must come before
 * window setup, and R_UI3D_BeginFrame before a frame's pushes and counts, since it zeroes them.
 * Both sides share g_ui3dStatus, whose two flags let shutdown wait for a pass in progress.
 */
#include "gfx_d3d/rb_ui3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_rendertarget.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_gaussian.h"
#include "gfx_d3d/rb_postfx.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_timers.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"

GfxUI3DStatus g_ui3dStatus;

namespace {

// Rectangles and UV setups last from frame to frame; only the two counts are zeroed by
// R_UI3D_BeginFrame.
GfxUI3DTextureWindow s_windows[UI3D_MAX_NUM_TEXTURE_WINDOWS];
GfxUI3DWindowStack s_windowStack;

// The fade scale is the reciprocal of this radius, 1 / 2.5 = 0.4, so the blend alpha becomes full
// just where the real radius takes over and the blur grows without a jump. Change the two
// together.
constexpr float kMinBlurRadius = 2.5f;
constexpr float kBlurFadeScale = 0.4f;

void ResetWindow(GfxUI3DTextureWindow *window)
{
    window->x = window->y = window->width = window->height = 0;
    window->commandCount = window->drawCommandCount = 0;
    std::fill(window->uvSetup, window->uvSetup + 4, 0.0f);
    R_UI3D_InitScreenPlacement(&window->scrPlace, 0.0f, 0.0f);
}

// A NaN compares false with both bounds and would pass through std::clamp, hence the finite test.
// Infinity also becomes 0, not 1.
float Fraction(float value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

// The smallest rectangle around the active windows: left, top, right, bottom.
void BoundingRect(const GfxUI3DBackEnd *backEnd, const int *active, int count, int out[4])
{
    // Starts inside out so that window edges replace these values; with a count of 0 it stays so
    // and ClearRect draws nothing. Windows {0, 0, 512, 512} and {512, 256, 256, 256}, as x, y,
    // width and height, give 0, 0, 768, 512.
    out[0] = out[1] = 4095;
    out[2] = out[3] = 0;
    for (int i = 0; i < count; ++i) {
        const int *rect = backEnd->rects[active[i]];
        out[0] = std::min(out[0], rect[0]);
        out[1] = std::min(out[1], rect[1]);
        out[2] = std::max(out[2], rect[0] + rect[2]);
        out[3] = std::max(out[3], rect[1] + rect[3]);
    }
}

void ClearRect(const int rect[4])
{
    if (rect[2] <= rect[0] || rect[3] <= rect[1])
        return;
    R_Set2D(&gfxCmdBufSourceState);
    RB_DrawStretchPic(RB_GetMaterial("ui3d_clear"), static_cast<float>(rect[0]), static_cast<float>(rect[1]),
                      static_cast<float>(rect[2] - rect[0]), static_cast<float>(rect[3] - rect[1]), 0.0f, 0.0f, 1.0f,
                      1.0f, 0u, TESS_STATS_FULLSCREEN);
    // The quad has to go out before RenderWindow narrows the viewport, or it would land in the
    // first window's rectangle.
    RB_FlushTess();
}

// A window's commands may lie in any piece of the frame's list: the views' own and the main pass's.
void RenderWindow(const RbCmdPiece *pieces, int pieceCount, const GfxUI3DBackEnd *backEnd, int index)
{
    gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_HEATMAP] = RB_HeatMapImage();
    const int *rect = backEnd->rects[index];
    R_SetViewportValues(&gfxCmdBufSourceState, rect[0], rect[1], rect[2], rect[3]);
    const GfxViewport scissor = {0, 0, rect[2], rect[3]};
    R_SetScissorViewport(&gfxCmdBufSourceState, &scissor);
    R_Set2D(&gfxCmdBufSourceState);
    // Each piece is walked again for every active window, with index choosing whose commands run:
    // three windows over two pieces make six walks.
    for (int i = 0; i < pieceCount; ++i)
        RB_ExecuteRenderCommandsLoop(pieces[i].cmds, &index, pieces[i].byteCount);
}

void BlurTarget(float blurRadius)
{
    const GfxRenderTarget &ui3d = gfxRenderTargets[R_RENDERTARGET_UI3D];
    const GfxRenderTarget &pingPong = gfxRenderTargets[R_RENDERTARGET_UI3D_PING_PONG];
    // The negated test also turns away a NaN radius. The ping-pong target must exist and match the
    // main one in size, else the target stays unblurred.
    if (!(blurRadius > 0.0f) || !pingPong.height || pingPong.width != ui3d.width || pingPong.height != ui3d.height)
        return;
    const PixNamedEventScope event("UI3D Blur");
    float radius;
    uint32_t alpha;
    RB_UI3D_BlurParams(blurRadius, &radius, &alpha);
    // The filter works on a copy because its result is blended back over the target it came from.
    // With an alpha below 255 the sharp image shows through, which is how small radii fade in.
    RB_PostFxCopy(ui3d.image, R_RENDERTARGET_POST_EFFECT_SRC);
    RB_GaussianFilterImageEx(radius, radius, R_RENDERTARGET_POST_EFFECT_SRC, R_RENDERTARGET_PINGPONG_0,
                             R_RENDERTARGET_PINGPONG_1);
    // The alpha goes into the top byte over white: 102 gives 0x66FFFFFF.
    RB_PostFxBlend(gfxRenderTargets[R_RENDERTARGET_PINGPONG_0].image, R_RENDERTARGET_UI3D, alpha << 24 | 0xFFFFFFu);
}

} // namespace

void R_UI3D_Init(int targetWidth, int targetHeight, int third, void *handle)
{
    ASSERT_MSG(!g_ui3dStatus.initialized, "(!g_ui3dStatus.initialized)");
    g_ui3dStatus.targetWidth = targetWidth;
    g_ui3dStatus.targetHeight = targetHeight;
    g_ui3dStatus.third = third;
    g_ui3dStatus.handle = handle;
    // The targets are set up before initialized is raised, since a render pass takes that flag as
    // leave to draw into them.
    R_SetupUI3DRenderTargets(targetWidth, targetHeight, third, handle);
    g_ui3dStatus.blurRadius = 0.0f;
    g_ui3dStatus.initialized = true;
    for (GfxUI3DTextureWindow &window : s_windows)
        ResetWindow(&window);
}

void R_UI3D_Shutdown()
{
    if (!g_ui3dStatus.initialized)
        return;
    // Cleared before the wait, while RB_UI3D_RenderPiecesToTexture raises rendering before it
    // tests initialized. Swapping the steps on either side would let a pass start on targets that
    // are being released.
    g_ui3dStatus.initialized = false;
    while (g_ui3dStatus.rendering.load())
        Sys_Sleep(1);
    R_ReleaseUI3DRenderTargets(g_ui3dStatus.handle);
    g_ui3dStatus.handle = nullptr;
    g_ui3dStatus.blurRadius = 0.0f;
}

void R_UI3D_SetupTextureWindow(int windowIndex, float x, float y, float w, float h)
{
    ASSERT_MSG(g_ui3dStatus.initialized, "(g_ui3dStatus.initialized)");
    if (windowIndex < 0 || windowIndex >= UI3D_MAX_NUM_TEXTURE_WINDOWS)
        return;
    x = Fraction(x);
    y = Fraction(y);
    // The size is cut to what the position leaves, so a window ends at the target's edge at the
    // latest: x 0.75 with w 0.5 keeps w 0.25, which is pixels 768 to 1024 of a 1024-wide target.
    w = std::clamp(Fraction(w), 0.0f, 1.0f - x);
    h = std::clamp(Fraction(h), 0.0f, 1.0f - y);
    const float tw = static_cast<float>(g_ui3dStatus.targetWidth);
    const float th = static_cast<float>(g_ui3dStatus.targetHeight);
    GfxUI3DTextureWindow &window = s_windows[windowIndex];
    // Pixel values are truncated, while the placement below gets the size before truncation.
    window.x = static_cast<int>(tw * x);
    window.y = static_cast<int>(th * y);
    window.width = static_cast<int>(tw * w);
    window.height = static_cast<int>(th * h);
    R_UI3D_InitScreenPlacement(&window.scrPlace, tw * w, th * h);
    const GfxRenderTarget &target = gfxRenderTargets[R_RENDERTARGET_UI3D];
    // UVs address the target at its actual size, which may differ from the requested one: a window
    // starting halfway across a requested 1024 begins at u 0.25 if the target is 2048 wide.
    // Without a recorded size the ratio is 1.
    const float rtWidth = target.width ? static_cast<float>(target.width) : tw;
    const float rtHeight = target.height ? static_cast<float>(target.height) : th;
    // Held as offset u, offset v, scale u, scale v; R_UI3D_CopyUVSetups swaps the pairs on the way
    // out.
    window.uvSetup[0] = tw / rtWidth * x;
    window.uvSetup[1] = th / rtHeight * y;
    window.uvSetup[2] = tw / rtWidth * w;
    window.uvSetup[3] = th / rtHeight * h;
}

void R_UI3D_InitScreenPlacement(ScreenPlacement *placement, float width, float height)
{
    std::memset(placement, 0xB0, sizeof(*placement));
    // The factors are 1/640 and 1/480 of the virtual screen: a 1024 by 1024 window scales by 1.6
    // across and about 2.133 down.
    placement->virtualToRealScale[0] = placement->virtualToFullScale[0] = width * 0.0015625f;
    placement->virtualToRealScale[1] = placement->virtualToFullScale[1] = height * 0.0020833334f;
    // The zero size that ResetWindow passes makes both of these infinite, so a placement has
    // meaning only once R_UI3D_SetupTextureWindow has given it a size.
    placement->realToVirtualScale[0] = 640.0f / width;
    placement->realToVirtualScale[1] = 480.0f / height;
    placement->viewportOrigin[0] = placement->viewportOrigin[1] = 0.0f;
    placement->viewportSize[0] = width;
    placement->viewportSize[1] = height;
    placement->safeRealMin[0] = placement->safeRealMin[1] = 0.0f;
    placement->safeRealMax[0] = width;
    placement->safeRealMax[1] = height;
    placement->hudScale = 1.0f;
}

void R_UI3D_BeginFrame()
{
    // Emptying the stack keeps a push left open in the last frame from claiming this frame's
    // commands.
    s_windowStack.size = 0;
    for (GfxUI3DTextureWindow &window : s_windows)
        window.commandCount = window.drawCommandCount = 0;
    // A missing dvar or an index outside the windows overrides nothing. Otherwise the debug values
    // are applied at the start of each frame, so a later setup call for the same window wins.
    const int debugWindow = r_ui3d_use_debug_values ? Dvar_GetInt(r_ui3d_use_debug_values) : -1;
    if (debugWindow >= 0 && debugWindow < UI3D_MAX_NUM_TEXTURE_WINDOWS && g_ui3dStatus.initialized)
        R_UI3D_SetupTextureWindow(debugWindow, Dvar_GetFloat(r_ui3d_x), Dvar_GetFloat(r_ui3d_y),
                                  Dvar_GetFloat(r_ui3d_w), Dvar_GetFloat(r_ui3d_h));
}

GfxUI3DWindowStack *R_UI3D_GetWindowStack()
{
    return &s_windowStack;
}

void R_UI3D_PushWindow(GfxUI3DWindowStack *stack, int windowIndex)
{
    // Commands carry the window in seven bits: anything but a window or none is refused.
    if (windowIndex < -1 || windowIndex >= UI3D_MAX_NUM_TEXTURE_WINDOWS)
        return;
    // -1 is stored like a window, which marks drawing inside an open window as belonging to none.
    // A refused push leaves the size alone, so a pop made for it would take the entry beneath.
    if (stack->size < UI3D_WINDOW_STACK_SIZE)
        stack->windows[stack->size++] = windowIndex;
}

void R_UI3D_PopWindow(GfxUI3DWindowStack *stack)
{
    // The caller must have an entry to pop: the size is lowered without a further test.
    ASSERT_MSG(stack->size > 0, "(stack->size > 0)");
    --stack->size;
}

int R_UI3D_TopWindow(const GfxUI3DWindowStack *stack)
{
    ASSERT(stack->size >= 0);
    return stack->size > 0 ? stack->windows[stack->size - 1] : -1;
}

// Hands out the live window, so changes made through it reach the back end with the next
// R_UI3D_CopyToBackEnd.
GfxUI3DTextureWindow *R_UI3D_GetTextureWindow(int windowIndex)
{
    ASSERT_MSG(windowIndex >= 0 && windowIndex < UI3D_MAX_NUM_TEXTURE_WINDOWS,
               "windowIndex doesn't index UI3D_MAX_NUM_TEXTURE_WINDOWS");
    return &s_windows[windowIndex];
}

void R_UI3D_SetBlurRadius(float radius)
{
    // Zero is the value that turns the blur off in BlurTarget, so negative, NaN and infinite radii
    // all end as no blur.
    g_ui3dStatus.blurRadius = std::isfinite(radius) && radius > 0.0f ? radius : 0.0f;
}

void R_UI3D_AddCommandStats(int windowIndex, int drawWeight)
{
    if (windowIndex < 0 || windowIndex >= UI3D_MAX_NUM_TEXTURE_WINDOWS)
        return;
    // A command of weight 0 is still counted here, but R_UI3D_GetActiveWindows wants both counts
    // above 0, so a window holding only such commands is passed over.
    ++s_windows[windowIndex].commandCount;
    s_windows[windowIndex].drawCommandCount += drawWeight;
}

void R_UI3D_CopyToBackEnd(GfxUI3DBackEnd *out)
{
    // The totals are built from zero on each copy and let the render pass leave before it looks at
    // single windows.
    out->totalCommandCount = out->totalDrawCommandCount = 0;
    for (int i = 0; i < UI3D_MAX_NUM_TEXTURE_WINDOWS; ++i) {
        const GfxUI3DTextureWindow &window = s_windows[i];
        out->rects[i][0] = window.x;
        out->rects[i][1] = window.y;
        out->rects[i][2] = window.width;
        out->rects[i][3] = window.height;
        out->commandCounts[i] = window.commandCount;
        out->drawCommandCounts[i] = window.drawCommandCount;
        out->totalCommandCount += window.commandCount;
        out->totalDrawCommandCount += window.drawCommandCount;
    }
    R_UI3D_CopyUVSetups(out->uvSetups);
    out->blurRadius = g_ui3dStatus.blurRadius;
}

void R_UI3D_CopyUVSetups(float out[UI3D_MAX_NUM_TEXTURE_WINDOWS][4])
{
    for (int i = 0; i < UI3D_MAX_NUM_TEXTURE_WINDOWS; ++i) {
        // A window stored as 0.75, 0, 0.25, 1 goes out as 0.25, 1, 0.75, 0: u becomes 0.25 * u +
        // 0.75, the right quarter of the target.
        const float *uv = s_windows[i].uvSetup;
        // Scale first, then offset.
        out[i][0] = uv[2];
        out[i][1] = uv[3];
        out[i][2] = uv[0];
        out[i][3] = uv[1];
    }
}

void R_UI3D_CopyWindowsToView(GfxViewInfo *viewInfo)
{
    // sizeof does not evaluate its operand, so viewInfo is not read ahead of the assert below.
    static_assert(sizeof(viewInfo->ui3dWindows) / sizeof(viewInfo->ui3dWindows[0]) == UI3D_MAX_NUM_TEXTURE_WINDOWS);
    ASSERT(viewInfo);
    for (int windowIndex = 0; windowIndex < UI3D_MAX_NUM_TEXTURE_WINDOWS; ++windowIndex) {
        ASSERT_MSG(windowIndex >= 0 && windowIndex < UI3D_MAX_NUM_TEXTURE_WINDOWS,
                   "windowIndex doesn't index UI3D_MAX_NUM_TEXTURE_WINDOWS\n\t%i not in [0, %i)", windowIndex,
                   int(UI3D_MAX_NUM_TEXTURE_WINDOWS));
        const GfxUI3DTextureWindow &window = s_windows[windowIndex];
        int *rect = viewInfo->ui3dWindows[windowIndex];
        rect[0] = window.x;
        rect[1] = window.y;
        rect[2] = window.width;
        rect[3] = window.height;
    }
}

void R_UI3D_SetupCodeConstants(GfxCmdBufSourceState *source, const GfxUI3DBackEnd *backEnd)
{
    // A scale of 0 with an offset of 0.01 sends every coordinate to one point near the target's
    // corner.
    static const float kNone[4] = {0.0f, 0.0f, 0.01f, 0.01f};
    // The constants are consecutive: 158 for window 0 up to 163 for window 5.
    for (int i = 0; i < UI3D_MAX_NUM_TEXTURE_WINDOWS; ++i)
        R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_UI3D_UV_SETUP_0 + i, backEnd ? backEnd->uvSetups[i] : kNone);
}

void R_UI3D_SetupSource(GfxCmdBufSourceState *source, const GfxUI3DBackEnd *backEnd)
{
    if (const GfxImage *image = gfxRenderTargets[R_RENDERTARGET_UI3D].image)
        source->input.codeImages[TEXTURE_SRC_CODE_UI3D] = image;
    // A null copy leaves the constants as they are, whereas calling R_UI3D_SetupCodeConstants with
    // null writes kNone.
    if (backEnd)
        R_UI3D_SetupCodeConstants(source, backEnd);
}

int R_UI3D_GetActiveWindows(const GfxUI3DBackEnd *backEnd, int out[UI3D_MAX_NUM_TEXTURE_WINDOWS])
{
    int count = 0;
    for (int i = 0; i < UI3D_MAX_NUM_TEXTURE_WINDOWS; ++i) {
        if (backEnd->commandCounts[i] > 0 && backEnd->drawCommandCounts[i] > 0 && backEnd->rects[i][3] > 0 &&
            backEnd->rects[i][2] > 0)
            out[count++] = i;
    }
    return count;
}

void RB_UI3D_BlurParams(float blurRadius, float *radius, uint32_t *alpha)
{
    *radius = blurRadius;
    *alpha = 255;
    // A radius of 1.0 gives 2.5 with an alpha of rint(1.0 * 0.4 * 255) = 102; 2.5 itself is kept
    // and gets 255.
    if (blurRadius < kMinBlurRadius) {
        *radius = kMinBlurRadius;
        *alpha = static_cast<uint32_t>(std::rint(blurRadius * kBlurFadeScale * 255.0f));
    }
}

void RB_UI3D_RenderToTexture(const void *cmds, const GfxUI3DBackEnd *backEnd, const GfxCmdBufInput *input,
                             int byteCount)
{
    const PixNamedEventScope event("RB_UI3D_RenderToTexture");
    if (!cmds)
        return;
    const RbCmdPiece piece = {cmds, byteCount, -1};
    RB_UI3D_RenderPiecesToTexture(&piece, 1, backEnd, input);
}

void RB_UI3D_RenderPiecesToTexture(const RbCmdPiece *pieces, int pieceCount, const GfxUI3DBackEnd *backEnd,
                                   const GfxCmdBufInput *input)
{
    if (!pieces || pieceCount <= 0 || !backEnd || backEnd->totalCommandCount <= 0 || backEnd->totalDrawCommandCount <= 0)
        return;
    int active[UI3D_MAX_NUM_TEXTURE_WINDOWS];
    const int count = R_UI3D_GetActiveWindows(backEnd, active);
    if (!count)
        return;
    // Every way out from here has to lower this again, or R_UI3D_Shutdown would wait for ever.
    g_ui3dStatus.rendering = true;
    if (!g_ui3dStatus.initialized) {
        g_ui3dStatus.rendering = false;
        return;
    }
    // Begun after the last early return, so each begin meets its end below even when the target
    // cannot be set.
    R_GPU_BeginTimer(0);
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, input, 0);
    if (RB_SetRenderTargetWithViewport(R_RENDERTARGET_UI3D)) {
        int bounds[4];
        BoundingRect(backEnd, active, count, bounds);
        ClearRect(bounds);
        for (int i = 0; i < count; ++i)
            RenderWindow(pieces, pieceCount, backEnd, active[i]);
        // The last window's scissor and viewport would otherwise still be in force when the blur
        // covers the whole target.
        R_DisableScissorViewport(&gfxCmdBufSourceState);
        R_SetFullViewport(&gfxCmdBufSourceState);
        BlurTarget(backEnd->blurRadius);
    }
    R_GPU_EndTimer();
    g_ui3dStatus.rendering = false;
}

void RB_UI3D_RenderFrameWindows(const GfxBackEndData *data)
{
    // Once an issue: a frame with a 3-D view draws them before its scene, one of menus only in
    // its 2-D pass.
    if (!data || !data->commands || backEnd.ui3dWindowsRendered)
        return;
    // Set before drawing, so a frame whose windows turn out empty is not tried again by a later
    // pass.
    backEnd.ui3dWindowsRendered = true;
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    RbCmdPiece pieces[RB_CMD_PIECE_MAX];
    const int pieceCount = RB_FrameCmdPieces(data, pieces);
    RB_UI3D_RenderPiecesToTexture(pieces, pieceCount, &data->ui3d, &gfxCmdBufInput);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}
