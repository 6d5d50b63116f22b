/*
 * Holds the table of render targets and switches the device between them, together with viewport,
 * depth range, scissor and clears. Work is split in two: the source state records what is wanted
 * and marks it dirty, while the command-buffer state mirrors what the device has, so unchanged
 * settings cost no device call. To change target, its size is first stored in the source and then
 * the target is set, which marks the viewport dirty. R_UpdateViewport later carries the pending
 * viewport and scissor to the device. Without a device context the mirrored state is still kept
 * up.
 */
#include "gfx_d3d/rb_rendertarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/rb_corona.h"
#include "gfx_d3d/rb_drawmethods.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "qcommon/com_print.h"
#include "universal/com_filters.h"

// Indexed by target id. Entry 0 also stands in wherever a command-buffer state holds an id out of
// range.
GfxRenderTarget gfxRenderTargets[R_RENDERTARGET_COUNT];

namespace {

constexpr int kTextureSrcCodeUi3d = 33;
// Splits the depth buffer in two: R_ChangeDepthRange gives type 0 everything up to this value and
// other types the thin slice from here to 1.
constexpr float kSceneDepthFar = 0.984375f;

// Indexed by id, so the order must follow the target enum: R_RENDERTARGET_LUT2D is 45 and sits at
// index 45. A new target needs its name at the matching place.
const char *const kRenderTargetNames[R_RENDERTARGET_COUNT] = {
    "R_RENDERTARGET_NULL",
    "R_RENDERTARGET_SAVED_SCREEN",
    "R_RENDERTARGET_FRAME_BUFFER",
    "R_RENDERTARGET_FRAME_BUFFER_COMPOSITE",
    "R_RENDERTARGET_SCENE",
    "R_RENDERTARGET_SCENE_NULLCOLOR",
    "R_RENDERTARGET_RESOLVED_POST_SUN",
    "R_RENDERTARGET_RESOLVED_SCENE",
    "R_RENDERTARGET_FLOAT_Z",
    "R_RENDERTARGET_PINGPONG_0",
    "R_RENDERTARGET_PINGPONG_1",
    "R_RENDERTARGET_POST_EFFECT_SRC",
    "R_RENDERTARGET_POST_EFFECT_GODRAYS",
    "R_RENDERTARGET_POST_EFFECT_0",
    "R_RENDERTARGET_POST_EFFECT_1",
    "R_RENDERTARGET_SHADOWMAP_SUN",
    "R_RENDERTARGET_SHADOWMAP_SPOT",
    "R_RENDERTARGET_UI3D",
    "R_RENDERTARGET_UI3D_PING_PONG",
    "R_RENDERTARGET_MISSILE_CAM",
    "R_RENDERTARGET_FLOAT_Z_MISSILE_CAM",
    "R_RENDERTARGET_MISSILE_CAM_MULTI_0",
    "R_RENDERTARGET_MISSILE_CAM_MULTI_1",
    "R_RENDERTARGET_MISSILE_CAM_MULTI_2",
    "R_RENDERTARGET_MISSILE_CAM_MULTI_3",
    "R_RENDERTARGET_COMPOSITE",
    "R_RENDERTARGET_DOF_SCENE_MASK_PING",
    "R_RENDERTARGET_DOF_SCENE_MASK_PONG",
    "R_RENDERTARGET_DOF_SCENE_FP16",
    "R_RENDERTARGET_DOF_SCENE_FP16_0",
    "R_RENDERTARGET_DOF_SCENE_FP16_1",
    "R_RENDERTARGET_DOF_SCENE_FP16_2",
    "R_RENDERTARGET_DOF_SCENE_FP16_3",
    "R_RENDERTARGET_DOF_SCENE_FP16_4",
    "R_RENDERTARGET_DOF_SCENE_FP16_5",
    "R_RENDERTARGET_DOF_SCENE_FINAL",
    "R_RENDERTARGET_BLOOM_MIP1_PING",
    "R_RENDERTARGET_BLOOM_MIP1_PONG",
    "R_RENDERTARGET_BLOOM_MIP2_PING",
    "R_RENDERTARGET_BLOOM_MIP2_PONG",
    "R_RENDERTARGET_BLOOM_MIP3_PING",
    "R_RENDERTARGET_BLOOM_MIP3_PONG",
    "R_RENDERTARGET_BLOOM_MIP4_PING",
    "R_RENDERTARGET_BLOOM_MIP4_PONG",
    "R_RENDERTARGET_BLOOM_STREAK",
    "R_RENDERTARGET_LUT2D",
    "R_RENDERTARGET_SSAO_CSZ",
    "R_RENDERTARGET_SSAO_CSZ_0",
    "R_RENDERTARGET_SSAO_CSZ_1",
    "R_RENDERTARGET_SSAO_CSZ_2",
    "R_RENDERTARGET_SSAO_CSZ_3",
    "R_RENDERTARGET_SSAO_CSZ_4",
    "R_RENDERTARGET_SSAO_CSZ_5",
    "R_RENDERTARGET_SSAO_1",
    "R_RENDERTARGET_SSAO_2",
    "R_RENDERTARGET_TXAA_FEEDBACK",
    "R_RENDERTARGET_TXAA_SRGB",
    "R_RENDERTARGET_SONAR",
    "R_RENDERTARGET_SONAR_BLUR",
    "R_RENDERTARGET_SHADOWMAP_SUN_HI_FULL",
    "R_RENDERTARGET_SHADOWMAP_SUN_HI_PARTITION_0",
    "R_RENDERTARGET_SHADOWMAP_SUN_HI_PARTITION_1",
    "R_RENDERTARGET_SHADOWMAP_SUN_LO_FULL",
    "R_RENDERTARGET_SHADOWMAP_SUN_LO_PARTITION_0",
    "R_RENDERTARGET_SHADOWMAP_SUN_LO_PARTITION_1",
    "R_RENDERTARGET_SHADOWMAP_SPOT_FULL",
    "R_RENDERTARGET_SHADOWMAP_SPOT_0",
    "R_RENDERTARGET_SHADOWMAP_SPOT_1",
    "R_RENDERTARGET_SHADOWMAP_SPOT_2",
    "R_RENDERTARGET_SHADOWMAP_SPOT_3",
    "R_RENDERTARGET_SHADOWMAP_SPOT_HI_0",
    "R_RENDERTARGET_SHADOWMAP_SPOT_HI_1",
};

// 0: the viewport is the source's scene viewport; 1: the whole target.
uint8_t ViewportBehavior(int id)
{
    // The answer is stored by R_SetRenderTargetSize and read by R_GetViewport. A target missing
    // from this list ignores the scene viewport and is drawn in full.
    switch (id) {
    case R_RENDERTARGET_FRAME_BUFFER_COMPOSITE:
    case R_RENDERTARGET_SHADOWMAP_SUN:
    case R_RENDERTARGET_SHADOWMAP_SPOT:
    case R_RENDERTARGET_UI3D:
        return 0;
    default:
        return 1;
    }
}

bool ValidTarget(int id)
{
    return id >= 0 && id < R_RENDERTARGET_COUNT;
}

void SetDeviceViewport(GfxCmdBufState *state)
{
    // The mirrored viewport was already updated by the caller; only the device call is skipped.
    if (!state->prim.device)
        return;
    // Direct3D takes the rectangle and the depth range in one structure, so a change to either one
    // sends both.
    const D3D11_VIEWPORT viewport = {static_cast<float>(state->viewport.x),
                                     static_cast<float>(state->viewport.y),
                                     static_cast<float>(state->viewport.width),
                                     static_cast<float>(state->viewport.height),
                                     state->depthRangeNear,
                                     state->depthRangeFar};
    state->prim.device->RSSetViewports(1, &viewport);
}

bool SameRect(const GfxViewport &a, const GfxViewport &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

static_assert(sizeof(kRenderTargetNames) / sizeof(kRenderTargetNames[0]) == R_RENDERTARGET_COUNT);

const char *R_RenderTargetName(int id)
{
    // Only the low byte counts: 261 becomes 5 and names R_RENDERTARGET_SCENE_NULLCOLOR.
    const int index = id & 0xFF;
    return ValidTarget(index) ? kRenderTargetNames[index] : "";
}

bool R_SetRenderTargetSize(GfxCmdBufSourceState *source, int newTargetId)
{
    if (!ValidTarget(newTargetId))
        return false;
    const GfxRenderTarget &target = gfxRenderTargets[newTargetId];
    // A target with no width or height has not been set up. The source keeps its earlier size and
    // behaviour in that case.
    if (!target.width || !target.height) {
        Com_PrintError(CON_CHANNEL_GFX, "(R_RenderTargetName(newTargetId)) = %s has no size\n",
                       R_RenderTargetName(newTargetId));
        return false;
    }
    // R_SetRenderTarget compares the height stored here with the target's, so this function has to
    // run first.
    source->viewportBehavior = ViewportBehavior(newTargetId);
    source->renderTargetWidth = target.width;
    source->renderTargetHeight = target.height;
    return true;
}

void R_HW_SetRenderTarget(GfxCmdBufState *state, int newTargetId)
{
    if (!ValidTarget(newTargetId))
        return;
    const GfxRenderTarget &next = gfxRenderTargets[newTargetId];
    Prof_SetMarker(0, PIXEventName("%d %s", newTargetId,
                                   next.image && next.image->name ? next.image->name : R_RenderTargetName(newTargetId)));
    // The state still holds the old id at this point; R_SetRenderTarget stores the new one only
    // after this call, otherwise the comparison below would find no difference.
    const GfxRenderTarget &current = gfxRenderTargets[ValidTarget(state->renderTargetId) ? state->renderTargetId : 0];
    ID3D11DeviceContext *device = state->prim.device;
    // The views are compared, not the ids, so two ids that share the same colour and depth views
    // switch without a device call.
    if (next.surface.color != current.surface.color) {
        // A new colour view starts with the full target as viewport and the whole depth range. The
        // type -1 matches neither range type, so the next R_ChangeDepthRange with 0 or 1 takes
        // effect.
        state->viewport = {0, 0, next.width, next.height};
        state->depthRangeType = -1;
        state->depthRangeNear = 0.0f;
        state->depthRangeFar = 1.0f;
        if (device) {
            ID3D11RenderTargetView *color = next.surface.color;
            // A depth-only target has a null colour view and is bound with a count of 0.
            device->OMSetRenderTargets(color ? 1 : 0, &color, next.surface.depthStencil);
        }
        // Same colour view but another depth buffer: the views are bound again, while viewport and
        // depth range keep their values.
        SetDeviceViewport(state);
    } else if (next.surface.depthStencil != current.surface.depthStencil) {
        if (device) {
            ID3D11RenderTargetView *color = next.surface.color;
            device->OMSetRenderTargets(color ? 1 : 0, &color, next.surface.depthStencil);
        }
        SetDeviceViewport(state);
    }
}

bool R_SetRenderTarget(GfxCmdBufContext context, int newTargetId)
{
    if (!ValidTarget(newTargetId))
        return false;
    // Already bound counts as success and changes nothing, so the viewport is not marked dirty
    // here.
    if (context.state->renderTargetId == newTargetId)
        return true;
    const GfxRenderTarget &target = gfxRenderTargets[newTargetId];
    // Fails when R_SetRenderTargetSize has not been called for this target, or was called for one
    // of another height.
    if (context.source->renderTargetWidth <= 0 || context.source->renderTargetHeight != target.height ||
        !target.height)
        return false;
    // Direct3D 11 does not allow a texture to be read and drawn into at once, so the image leaves
    // its sampler slots before it becomes the target.
    if (target.image)
        R_UnbindImage(context.state, target.image);
    R_HW_SetRenderTarget(context.state, newTargetId);
    context.state->renderTargetId = static_cast<uint8_t>(newTargetId);
    // The old view belongs to the previous target. With no view mode set, R_SetupViewportConstants
    // waits until one is chosen.
    context.source->viewMode = VIEW_MODE_NONE;
    context.source->viewportIsDirty = true;
    return true;
}

void R_GetViewport(const GfxCmdBufSourceState *source, GfxViewport *out)
{
    if (source->viewportBehavior == 1)
        *out = {0, 0, source->renderTargetWidth, source->renderTargetHeight};
    else
        *out = source->sceneViewport;
    // 2-D drawing is never shrunk by r_scaleViewport.
    if (source->viewMode == VIEW_MODE_2D)
        return;
    const float scale = r_scaleViewport ? Dvar_GetFloat(r_scaleViewport) : 1.0f;
    if (scale == 1.0f)
        return;
    // Keeps the smaller viewport centred, and must be worked out before the size changes. With a
    // width of 1280 and a scale of 0.5, x moves by 1280 * 0.5 * 0.5 = 320 and the width becomes
    // 640.
    out->x += static_cast<int>(static_cast<float>(out->width) * (1.0f - scale) * 0.5f);
    out->y += static_cast<int>(static_cast<float>(out->height) * (1.0f - scale) * 0.5f);
    // At least one pixel remains, as R_SetViewport ignores an empty viewport.
    out->width = std::max(1, static_cast<int>(static_cast<float>(out->width) * scale));
    out->height = std::max(1, static_cast<int>(static_cast<float>(out->height) * scale));
}

void R_SetViewport(GfxCmdBufState *state, const GfxViewport *viewport)
{
    // A negative origin or an empty size is dropped and the previous viewport stays in force.
    if (viewport->x < 0 || viewport->y < 0 || viewport->width <= 0 || viewport->height <= 0)
        return;
    if (SameRect(*viewport, state->viewport))
        return;
    state->viewport = *viewport;
    SetDeviceViewport(state);
}

void R_ChangeDepthRange(GfxCmdBufState *state, int depthRangeType)
{
    // Callers can set the range for each draw without cost, since a repeated type returns here.
    if (depthRangeType == state->depthRangeType)
        return;
    state->depthRangeType = depthRangeType;
    if (depthRangeType) {
        state->depthRangeFar = 1.0f;
        state->depthRangeNear = kSceneDepthFar;
    } else {
        state->depthRangeFar = kSceneDepthFar;
        state->depthRangeNear = 0.0f;
    }
    SetDeviceViewport(state);
}

void R_SetupViewportConstants(GfxCmdBufSourceState *source, const GfxViewport *viewport)
{
    // Leaves the dirty flag set, so the constants are written by a later update once a view mode
    // and target size are known.
    if (source->viewMode == VIEW_MODE_NONE || source->renderTargetWidth <= 0 || source->renderTargetHeight <= 0)
        return;
    source->viewportIsDirty = false;
    const float width = static_cast<float>(source->renderTargetWidth);
    const float height = static_cast<float>(source->renderTargetHeight);
    const float w = static_cast<float>(viewport->width);
    const float h = static_cast<float>(viewport->height);
    R_SetCodeConstant(source, CONST_SRC_CODE_RENDER_TARGET_SIZE, width, height, 1.0f / width, 1.0f / height);
    // Scale and offset from clip space to texture coordinates in the target. With a target 1280
    // wide and a viewport at x 320 of width 640, both are 0.25 + nothing more for the scale and
    // 0.25 + 0.25 = 0.5 for the offset, so clip x -1 maps to 0.25 and 1 to 0.75. The y scale is
    // negative because clip space points up and texture rows run down.
    R_SetCodeConstant(source, CONST_SRC_CODE_CLIP_SPACE_LOOKUP_SCALE, 0.5f * w / width, -0.5f * h / height, 0.0f,
                      1.0f);
    R_SetCodeConstant(source, CONST_SRC_CODE_CLIP_SPACE_LOOKUP_OFFSET,
                      0.5f * w / width + static_cast<float>(viewport->x) / width,
                      0.5f * h / height + static_cast<float>(viewport->y) / height, 0.0f, 0.0f);
}

void R_SetViewportValues(GfxCmdBufSourceState *source, int x, int y, int width, int height)
{
    // An empty viewport is ignored and the earlier one stays.
    if (width <= 0 || height <= 0)
        return;
    source->sceneViewport = {x, y, width, height};
    // A new viewport makes the current view's setup out of date, so the mode is reset as well as
    // the flag being raised.
    source->viewMode = VIEW_MODE_NONE;
    source->viewportIsDirty = true;
}

void R_SetSceneViewport(GfxCmdBufSourceState *source, const GfxViewport *viewport)
{
    R_SetViewportValues(source, viewport->x, viewport->y, viewport->width, viewport->height);
}

void R_SetFullViewport(GfxCmdBufSourceState *source)
{
    // Uses the size stored by R_SetRenderTargetSize; before that call a size of 0 makes this do
    // nothing.
    R_SetViewportValues(source, 0, 0, source->renderTargetWidth, source->renderTargetHeight);
}

void R_SetScissorViewport(GfxCmdBufSourceState *source, const GfxViewport *scissor)
{
    if (scissor->width <= 0 || scissor->height <= 0)
        return;
    // The rectangle comes relative to the scene viewport and is stored in target pixels: x 10 in a
    // viewport at 100 becomes 110. The shift is made once, so set the scene viewport first; moving
    // it later does not move the scissor.
    source->scissorViewport = {scissor->x + source->sceneViewport.x, scissor->y + source->sceneViewport.y,
                               scissor->width, scissor->height};
    source->viewportIsDirty = true;
    source->scissorEnabled = true;
}

void R_DisableScissorViewport(GfxCmdBufSourceState *source)
{
    // The device keeps its old scissor until R_UpdateViewport sees the flag and calls
    // R_HW_DisableScissor.
    source->viewportIsDirty = true;
    source->scissorEnabled = false;
}

bool R_GetScissor(const GfxCmdBufSourceState *source, GfxViewport *out)
{
    // The output is left untouched when there is no scissor, so callers must check the result.
    if (!source->scissorEnabled)
        return false;
    *out = source->scissorViewport;
    return true;
}

void R_HW_SetScissor(GfxCmdBufState *state, const GfxViewport *rect)
{
    GfxViewport r = *rect;
    // Cuts off the part left of the target instead of shifting the rectangle: x -20 with width 100
    // becomes x 0 with width 80.
    if (r.x < 0) {
        r.width = std::max(0, r.width + r.x);
        r.x = 0;
    }
    if (r.y < 0) {
        r.height = std::max(0, r.height + r.y);
        r.y = 0;
    }
    const GfxRenderTarget &target = gfxRenderTargets[ValidTarget(state->renderTargetId) ? state->renderTargetId : 0];
    const int W = target.width;
    const int H = target.height;
    // Clips against the far edges. On a target 1280 wide, x 1200 with width 200 keeps 80. A
    // rectangle wholly outside ends up empty.
    if (r.x > W) {
        r.x = W;
        r.width = 0;
    }
    if (r.x + r.width > W)
        r.width = W - r.x;
    if (r.y > H) {
        r.y = H;
        r.height = 0;
    }
    if (r.y + r.height > H)
        r.height = H - r.y;
    r.width = std::max(0, r.width);
    r.height = std::max(0, r.height);
    // Compared after clipping, so different requests that clip to the same rectangle reach the
    // device once.
    if (state->scissorEnabled && SameRect(r, state->scissor))
        return;
    state->scissor = r;
    state->scissorEnabled = 1;
    if (state->prim.device) {
        // Direct3D wants the right and bottom edges here, not the width and height.
        const D3D11_RECT d3dRect = {r.x, r.y, r.x + r.width, r.y + r.height};
        state->prim.device->RSSetScissorRects(1, &d3dRect);
    }
}

void R_HW_DisableScissor(GfxCmdBufState *state)
{
    if (!state->scissorEnabled)
        return;
    state->scissorEnabled = 0;
    if (state->prim.device) {
        // Scissoring is undone by a rectangle of 8192 by 8192, which covers targets up to that
        // size.
        const D3D11_RECT full = {0, 0, 8192, 8192};
        state->prim.device->RSSetScissorRects(1, &full);
    }
}

void R_UpdateViewport(GfxCmdBufContext context)
{
    // The flag is cleared only in R_SetupViewportConstants. Until a view mode is set this function
    // runs in full at each call, and the comparisons with the mirrored state keep repeated device
    // calls away.
    if (!context.source->viewportIsDirty)
        return;
    GfxViewport viewport;
    R_GetViewport(context.source, &viewport);
    R_SetViewport(context.state, &viewport);
    R_SetupViewportConstants(context.source, &viewport);
    GfxViewport scissor;
    if (R_GetScissor(context.source, &scissor))
        R_HW_SetScissor(context.state, &scissor);
    else
        R_HW_DisableScissor(context.state);
}

void R_HW_ClearPixelTexture(GfxCmdBufState *state, int slot)
{
    if (slot < 0 || slot >= GFX_SAMPLER_SLOT_COUNT)
        return;
    // The mirrored entry is cleared with the device slot, so the state does not claim that the
    // image is still bound.
    state->samplerTexture[slot] = nullptr;
    if (state->prim.device) {
        ID3D11ShaderResourceView *none = nullptr;
        state->prim.device->PSSetShaderResources(static_cast<uint32_t>(slot), 1, &none);
    }
}

void R_UnbindImage(GfxCmdBufState *state, const GfxImage *image)
{
    // Goes through all slots without stopping at the first match, as one image can be bound in
    // several.
    for (int slot = 0; slot < GFX_SAMPLER_SLOT_COUNT; ++slot) {
        if (state->samplerTexture[slot] == image)
            R_HW_ClearPixelTexture(state, slot);
    }
}

void R_HW_ClearScreen(GfxCmdBufState *state, int whichToClear, const float color[4], float depth, int stencil)
{
    // Written as a negated range test so that a NaN depth is rejected too.
    if (!whichToClear || !(depth >= 0.0f && depth <= 1.0f))
        return;
    const GfxRenderTarget &target = gfxRenderTargets[ValidTarget(state->renderTargetId) ? state->renderTargetId : 0];
    ID3D11DeviceContext *device = state->prim.device;
    if (!device)
        return;
    // A Direct3D clear fills the whole view and ignores viewport and scissor. Parts the target
    // does not have are skipped.
    if ((whichToClear & R_CLEAR_COLOR) && target.surface.color)
        device->ClearRenderTargetView(target.surface.color, color);
    // The depth and stencil bits go to Direct3D as they are, so the R_CLEAR values must keep
    // matching the D3D11 ones.
    const uint32_t depthBits = static_cast<uint32_t>(whichToClear) & (D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL);
    if (depthBits && target.surface.depthStencil)
        device->ClearDepthStencilView(target.surface.depthStencil, depthBits, depth, static_cast<uint8_t>(stencil));
}

void R_ClearScreen(GfxCmdBufContext context, int whichToClear, const float color[4], float depth, int stencil)
{
    // An unknown bit cancels the whole clear, not just that bit.
    if (whichToClear & ~R_CLEAR_ALL)
        return;
    R_HW_ClearScreen(context.state, whichToClear, color, depth, stencil);
}

void R_ClearRenderTargetOnce(GfxCmdBufState *state, int targetId)
{
    if (!ValidTarget(targetId))
        return;
    GfxRenderTarget &target = gfxRenderTargets[targetId];
    // Applies only with two or more GPUs, and once for each target until its cleared mark is
    // reset.
    if (R_GetGpuCount() < 2 || target.cleared)
        return;
    if (state->prim.device && target.surface.color) {
        const float black[4] = {};
        state->prim.device->ClearRenderTargetView(target.surface.color, black);
    }
    target.cleared = 1;
}

void R_DrawCall(GfxDrawCallback callback, const void *userData, GfxCmdBufSourceState *source,
                const GfxSceneDef *sceneDef, const void *viewInfo, const GfxViewParms *viewParms3D,
                ID3D11DeviceContext *deferredContext)
{
    // Records one callback's drawing into a deferred context, with a command-buffer state of its
    // own so that the main one is not disturbed. The source state belongs to the caller and is
    // changed here.
    R_SetViewParmsForScene(source, sceneDef, viewParms3D);
    // Held so that an error raised while drawing frees it.
    const auto state = std::make_unique<GfxCmdBufState>();
    // Everything later in this call reaches the device through this pointer, so it is set before
    // the state is initialised.
    state->prim.device = deferredContext;
    R_InitCmdBufState(state.get(), source->input.data);
    // A deferred context starts with nothing bound: the shaders' constant buffers too.
    R_BindConstantBuffers(deferredContext);
    // Set before the callback so that its draws can sample the 3-D UI target's image.
    source->input.codeImages[kTextureSrcCodeUi3d] = gfxRenderTargets[R_RENDERTARGET_UI3D].image;
    // A list drawn on a worker samples the extra camera as the main pass does.
    R_SetExtraCamCodeImage(source);
    // Runs at once, so userData and viewInfo need to stay valid only until this function returns.
    callback(userData, source, state.get(), viewInfo);
    R_ShutdownCmdBufState(state.get());
}
