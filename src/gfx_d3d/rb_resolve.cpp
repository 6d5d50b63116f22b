/*
 * Moves finished pictures between render targets and images, and draws a saved picture back over
 * the frame. R_Resolve is the common step: it copies from whichever target the state has bound, so
 * a caller binds the source first. RB_SaveScreen uses it to keep a screen and stamps the scene
 * time, and the two blends later sample that picture as the feedback image. RB_ResolveFloatZ
 * instead draws a full-screen pass, chosen by sample count. The save, blend and mip-copy routines
 * work on the back end's global source and command state.
 */
#include "gfx_d3d/rb_resolve.h"

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_tess.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

// Written by RB_SaveScreen and read by RB_SaveScreen_BlendBlurred, which must use the same timer
// id to get the age of the picture.
int32_t g_savedScreenTimes[GFX_SAVED_SCREEN_TIMER_COUNT];

namespace {

constexpr uint8_t kSamplerFloatZ = 97;
constexpr int kStretchPicStats = 9;

// GetResource adds a reference, so the caller must Release a non-null result. An image without a
// view, or a view without a resource, gives null.
ID3D11Resource *ImageResource(const GfxImage *image)
{
    auto *view = static_cast<ID3D11ShaderResourceView *>(image->texture.basemap);
    if (!view || !view->Resource())
        return nullptr;
    ID3D11Resource *resource = nullptr;
    view->GetResource(&resource);
    return resource;
}

// Follows the same ownership rule as ImageResource: a non-null result carries a reference that the
// caller releases.
ID3D11Resource *TargetResource(const GfxRenderTarget &target)
{
    if (!target.surface.color || !target.surface.color->Resource())
        return nullptr;
    ID3D11Resource *resource = nullptr;
    target.surface.color->GetResource(&resource);
    return resource;
}

// The byte of a colour channel: value x 255 rounded, halves up.
uint8_t ColorByte(float value)
{
    // Negative values become 0. Above 1 the mask keeps the low eight bits and does not saturate:
    // 2.0 scales to 510, which leaves 254. Callers wanting a full channel pass 1.0 at most.
    const float scaled = std::floor(value * 255.0f + 0.5f);
    return static_cast<uint8_t>(static_cast<int>(scaled < 0.0f ? 0.0f : scaled) & 0xff);
}

// Red lands in the low byte and alpha in the top one: (255, 255, 255, 128) packs to 0x80FFFFFF.
// Alpha is widened to unsigned first, because shifting a promoted int of 128 or more by 24 would
// run into the sign bit.
uint32_t PackColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return r | (g << 8) | (b << 16) | (static_cast<uint32_t>(a) << 24);
}

// Draws the saved screen over the whole frame buffer with the blend's material and colour.
void DrawSavedScreen(const char *materialName, float s0, float t0, float ds, float dt, uint32_t color)
{
    // The material samples the saved screen through this code image, so it has to be set before
    // the quad is drawn.
    gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_FEEDBACK] = gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN].image;
    const GfxRenderTarget &frame = gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER];
    // The texture arguments arrive as origin and extent, while the draw takes two corners, hence
    // s0 + ds and t0 + dt.
    RB_DrawStretchPic(RB_GetMaterial(materialName), 0.0f, 0.0f, frame.width, frame.height, s0, t0, s0 + ds, t0 + dt, color,
                      kStretchPicStats);
    RB_FlushTess();
}

} // namespace

// The source is the target currently bound in context.state, not an argument. The image must have
// the same size as that target, since neither the resolve nor the copy scales.
void R_Resolve(GfxCmdBufContext context, GfxImage *image)
{
    const PixNamedEventScope event("R_Resolve");
    const int targetId = context.state->renderTargetId;
    const GfxRenderTarget &target = gfxRenderTargets[targetId];
    ASSERT(image);
    if (!image)
        return;
    ASSERT_MSG(image->width == target.width, "%s,%i", image->name ? image->name : "", targetId);
    ASSERT_MSG(image->height == target.height, "%s,%i", image->name ? image->name : "", targetId);
    ASSERT(image != target.image);
    // When the target already renders into this image there is nothing to copy, and a resource
    // cannot be copied onto itself.
    if (image == target.image)
        return;
    ID3D11Resource *src = TargetResource(target);
    ID3D11Resource *dst = ImageResource(image);
    ASSERT(src);
    ASSERT(dst);
    ID3D11DeviceContext *device = context.state->prim.device;
    if (src && dst && device) {
        D3D11_RENDER_TARGET_VIEW_DESC desc = {};
        target.surface.color->GetDesc(&desc);
        // The view's dimension tells whether the texture is multisampled. CopyResource needs equal
        // sample counts, so a multisampled source must go through ResolveSubresource, here for
        // subresource 0 alone.
        if (desc.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2DMS)
            device->ResolveSubresource(dst, 0, src, 0, desc.Format);
        else
            device->CopyResource(dst, src);
    }
    // Both helpers added a reference, and either may have failed on its own, so the two are
    // released separately.
    if (src)
        src->Release();
    if (dst)
        dst->Release();
}

// Leaves the float Z target bound with a full viewport and 2D mode. A caller that goes on drawing
// the scene has to bind its own target again.
void RB_ResolveFloatZ(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    R_SetRenderTargetSize(source, R_RENDERTARGET_FLOAT_Z);
    R_SetRenderTarget({source, state}, R_RENDERTARGET_FLOAT_Z);
    R_SetFullViewport(source);
    R_Set2D(source);
    // During the pass this code image is the raw scene depth, the input. At the end it is switched
    // to the float Z image, so later materials read the result.
    source->input.codeImages[TEXTURE_SRC_CODE_FLOATZ] = R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SCENE_DEPTH);
    source->input.codeImageSamplerStates[TEXTURE_SRC_CODE_FLOATZ] = kSamplerFloatZ;
    const char *name = nullptr;
    switch (dx.multiSampleCount) {
    case 1: name = "pc_resolve_floatz1"; break;
    case 2: name = "pc_resolve_floatz2"; break;
    case 4: name = "pc_resolve_floatz4"; break;
    case 8: name = "pc_resolve_floatz8"; break;
    case 16: name = "pc_resolve_floatz16"; break;
    // The count follows the anti-aliasing setting: an unsupported one is reported, not asserted.
    default: Com_PrintError(CON_CHANNEL_GFX, "Invalid MSAA\n"); break;
    }
    // With an unsupported sample count nothing is drawn, but the unbinding and the switch of the
    // code image below still take place.
    if (name)
        RB_DrawFullScreenTriangle(RB_GetMaterial(name), R_RENDERTARGET_FLOAT_Z);
    RB_EndTessSurface();
    // The scene depth is still bound as a shader input here. Direct3D 11 does not allow a resource
    // to be read and written at once, so the slots are cleared before the depth buffer is used for
    // output again.
    for (int slot = 0; slot < GFX_SAMPLER_SLOT_COUNT; ++slot)
        R_HW_ClearPixelTexture(state, slot);
    source->input.codeImages[TEXTURE_SRC_CODE_FLOATZ] = gfxRenderTargets[R_RENDERTARGET_FLOAT_Z].image;
}

void RB_SaveScreen(const GfxSaveScreenParam *request)
{
    if (!request || !request->hasSaveScreen)
        return;
    const PixNamedEventScope event("RB_SaveScreen");
    ASSERT_MSG(request->screenTimerId < GFX_SAVED_SCREEN_TIMER_COUNT,
               "p->screenTimerId doesn't index ARRAY_COUNT( rgp.savedScreenTimes )\n\t%i not in [0, %i)",
               request->screenTimerId, GFX_SAVED_SCREEN_TIMER_COUNT);
    // Copies from the target bound on entry. The frame buffer is bound only afterwards, so the
    // order decides which picture is saved.
    if (GfxImage *saved = gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN].image)
        R_Resolve(RB_GlobalContext(), saved);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
    R_SetRenderTarget(RB_GlobalContext(), R_RENDERTARGET_FRAME_BUFFER);
    // The range is tested again because an assert may not stop execution, and an id past the array
    // must not be written.
    if (request->screenTimerId < GFX_SAVED_SCREEN_TIMER_COUNT)
        g_savedScreenTimes[request->screenTimerId] = gfxCmdBufSourceState.sceneDef.time;
}

// Alpha falls as 0.01 to the power elapsed / fadeMsec. At 0 ms the value 1 is capped to 0.99,
// giving 252; 250 of 1000 ms gives 0.316, or 81; near the end it is about 0.01, or 3. From
// fadeMsec on, the result is -1.
int RB_BlurredBlendAlpha(int elapsed, int fadeMsec)
{
    if (fadeMsec <= 0 || elapsed < 0 || elapsed >= fadeMsec)
        return -1;
    const float ratio = static_cast<float>(elapsed) / static_cast<float>(fadeMsec);
    float f = static_cast<float>(std::pow(static_cast<double>(0.01f), static_cast<double>(ratio)));
    if (f > 0.99f)
        f = 0.99f;
    return ColorByte(f);
}

void RB_SaveScreen_BlendBlurred(const GfxBlendSaveScreenBlurredParam *blend)
{
    if (!blend || !blend->enabled)
        return;
    const PixNamedEventScope event("RB_SaveScreen_BlendBlurred");
    // Geometry batched so far belongs to the previous state, so it is flushed before the switch to
    // 2D.
    RB_FlushTess();
    R_Set2D(&gfxCmdBufSourceState);
    ASSERT(blend->fadeMsec > 0);
    ASSERT_MSG(blend->screenTimerId < GFX_SAVED_SCREEN_TIMER_COUNT,
               "p->screenTimerId doesn't index ARRAY_COUNT( rgp.savedScreenTimes )\n\t%i not in [0, %i)",
               blend->screenTimerId, GFX_SAVED_SCREEN_TIMER_COUNT);
    if (blend->screenTimerId >= GFX_SAVED_SCREEN_TIMER_COUNT)
        return;
    // Subtracting as unsigned keeps a wrapped clock well defined. If scene time has gone back
    // since the save, the result is negative and RB_BlurredBlendAlpha answers -1.
    const int elapsed = static_cast<int>(static_cast<uint32_t>(gfxCmdBufSourceState.sceneDef.time) -
                                         static_cast<uint32_t>(g_savedScreenTimes[blend->screenTimerId]));
    const int alpha = RB_BlurredBlendAlpha(elapsed, blend->fadeMsec);
    if (alpha < 0)
        return;
    DrawSavedScreen("shellshock", blend->s0, blend->t0, blend->ds, blend->dt,
                    PackColor(255, 255, 255, static_cast<uint8_t>(alpha)));
}

// Uses no timer: the fade comes entirely from the two intensities. Whiteout sets the grey level of
// the vertex colour, and screengrab sets its alpha.
void RB_SaveScreen_BlendFlashed(const GfxBlendSaveScreenFlashedParam *blend)
{
    if (!blend || !blend->enabled)
        return;
    const PixNamedEventScope event("RB_SaveScreen_BlendFlashed");
    RB_FlushTess();
    R_Set2D(&gfxCmdBufSourceState);
    const uint8_t white = ColorByte(blend->intensityWhiteout);
    DrawSavedScreen("shellshock_flashed", blend->s0, blend->t0, blend->ds, blend->dt,
                    PackColor(white, white, white, ColorByte(blend->intensityScreengrab)));
}

namespace {

// The fatal error names the back end's file and the line of the failed call.
void CopyImageCreateFailed(int line, const char *call, HRESULT hr)
{
    R_FatalDeviceError("c:\\q7\\code\\src\\gfx_d3d\\rb_backend", line, call, hr);
}

// A fresh 256 x 256 render-target texture with a full mip chain and its view, into the image.
void RecreateMipTexture(GfxImage *image)
{
    if (auto *old = static_cast<ID3D11ShaderResourceView *>(image->texture.basemap))
        old->Release();
    // Cleared before creation, so a failure below leaves the image without a view and not with a
    // released pointer.
    image->texture.basemap = nullptr;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = GFX_MIP_COPY_SIZE;
    // Zero asks for the full chain, which for 256 x 256 is nine levels, from 256 down to 1.
    // GenerateMips needs both bind flags and the misc flag set below.
    desc.MipLevels = 0;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    desc.MiscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS;
    ID3D11Texture2D *map = nullptr;
    HRESULT hr = dx.device->CreateTexture2D(&desc, nullptr, &map);
    if (FAILED(hr)) {
        CopyImageCreateFailed(4243, "dx.device->CreateTexture2D(&desc, 0, &map)", hr);
        return;
    }
    const char *name = image->name ? image->name : "";
    R_SetDebugObjectName(map, name);
    D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {desc.Format, D3D11_SRV_DIMENSION_TEXTURE2D, 0, 0xFFFFFFFFu};
    ID3D11ShaderResourceView *view = nullptr;
    hr = dx.device->CreateShaderResourceView(map, &viewDesc, &view);
    // The view holds its own reference to the texture, so the local one can go whether or not the
    // view was created.
    map->Release();
    if (FAILED(hr)) {
        CopyImageCreateFailed(4251, "dx.device->CreateShaderResourceView(map, &viewDesc, &image->texture.basemap)", hr);
        return;
    }
    R_SetDebugObjectName(view, name);
    image->texture.basemap = view;
}

// Tells whether the existing texture can be kept. Usage and size are compared, but not format or
// mip count. The result is computed before Release, while the pointer is still held.
bool HasMipTexture(const GfxImage *image)
{
    ID3D11Resource *resource = ImageResource(image);
    if (!resource)
        return false;
    const auto *texture = dynamic_cast<const ID3D11Texture2D *>(resource);
    const bool fits = texture && texture->desc.Usage == D3D11_USAGE_DEFAULT && texture->desc.Width == GFX_MIP_COPY_SIZE &&
                      texture->desc.Height == GFX_MIP_COPY_SIZE;
    resource->Release();
    return fits;
}

} // namespace

void RB_PcCopyImageGenMipCmd(GfxRenderCommandExecState *execState)
{
    const auto *cmd = static_cast<const GfxCmdPcCopyImageGenMip *>(RB_CmdPayload(execState, sizeof(GfxCmdPcCopyImageGenMip)));
    if (cmd && cmd->image && dx.device) {
        GfxImage *image = cmd->image;
        if (!HasMipTexture(image))
            RecreateMipTexture(image);
        ID3D11Resource *dst = ImageResource(image);
        ID3D11Resource *src = TargetResource(gfxRenderTargets[R_RENDERTARGET_COMPOSITE]);
        if (src && dst && gfxCmdBufState.prim.device) {
            // A composite larger than the image is copied cut to the image's 256 x 256.
            const GfxRenderTarget &composite = gfxRenderTargets[R_RENDERTARGET_COMPOSITE];
            const uint32_t size = GFX_MIP_COPY_SIZE;
            const uint32_t width = composite.width < size ? composite.width : size;
            const uint32_t height = composite.height < size ? composite.height : size;
            // A composite smaller than 256 fills just the top-left part: one of 128 x 64 leaves
            // the remaining texels of level 0 as they were.
            const D3D11_BOX box = {0, 0, 0, width, height, 1};
            gfxCmdBufState.prim.device->CopySubresourceRegion(dst, 0, 0, 0, 0, src, 0, &box);
            gfxCmdBufState.prim.device->GenerateMips(static_cast<ID3D11ShaderResourceView *>(image->texture.basemap));
        }
        if (src)
            src->Release();
        if (dst)
            dst->Release();
        // The callback also runs when the copy was skipped for want of a resource, but not when
        // the image or the device is null.
        if (cmd->callback)
            cmd->callback(cmd->userData);
    }
    // Done on every path, so a command that could not be carried out is still stepped over.
    RB_AdvanceCmd(execState);
}
