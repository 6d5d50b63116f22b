/*
 * Fills, replaces and releases the entries of the gfxRenderTargets table, each an image with its
 * colour and depth-stencil views and its size. R_InitRenderTarget gives an entry its image and
 * first view through R_AssignImageToRenderTarget, then its kind decides whether it also gets a
 * depth texture of its own or shares the scene target's views. Shadow maps take the same
 * assignment step with a depth format, while the frame buffer entry gets only a size here. An
 * entry must be empty before it is filled, so changing a target means releasing it first. Views
 * are reference counted, and each entry gives up its own references on release.
 */
#include "gfx_d3d/r_rendertarget.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_utils.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "win32/win_threads.h"

// The sizes and value of the last missile camera setup; shutdown clears only the enabled flag, so
// the rest stays readable but stale.
GfxMissileCamSettings gfxMissileCam;
// Edge lengths of one shadow tile in texels, not of the whole map, which holds several tiles.
GfxShadowMapTileSizes gfxShadowMapTileSizes;

namespace {

// Program image indices and tile counts. The multi-camera images are addressed as
// PROG_IMAGE_MISSILE_CAM_MULTI_0 + i for i from 0 to 3, so indices 31 to 34 belong to them.
enum : int {
    PROG_IMAGE_SHADOWMAP_SUN = 0,
    PROG_IMAGE_SHADOWMAP_SPOT = 1,
    PROG_IMAGE_UI3D = 27,
    PROG_IMAGE_UI3D_PING_PONG = 28,
    PROG_IMAGE_MISSILE_CAM = 29,
    PROG_IMAGE_FLOAT_Z_MISSILE_CAM = 30,
    PROG_IMAGE_MISSILE_CAM_MULTI_0 = 31,
    MISSILE_CAM_MULTI_COUNT = 4,
    SUN_SHADOW_TILES = 2,
    SPOT_SHADOW_TILES = 4,
};

// An entry counts as empty only when image, views and size are all clear. Filling one that still
// holds views would overwrite the pointers and leak their references, which is why the init
// functions assert this first.
bool TargetIsEmpty(const GfxRenderTarget &target)
{
    return !target.image && !target.surface.color && !target.surface.depthStencil && !target.width &&
           !target.height;
}

// Pointer subtraction is meaningful only for an element of gfxRenderTargets, so a target held in a
// local variable can't be passed to the functions that use this.
int TargetIndex(const GfxRenderTarget *target)
{
    return static_cast<int>(target - gfxRenderTargets);
}

// The image's texture with a reference of its own, or null while no texture exists.
ID3D11Resource *ImageResource(const GfxImage *image)
{
    const auto *view = static_cast<const ID3D11ShaderResourceView *>(image->texture.basemap);
    if (!view || !view->Resource())
        return nullptr;
    ID3D11Resource *resource = nullptr;
    // GetResource adds a reference, so a caller that gets a non-null result must release it once
    // its view is made.
    view->GetResource(&resource);
    return resource;
}

void CreateColorView(GfxRenderTarget *target, uint32_t format)
{
    ID3D11Resource *resource = ImageResource(target->image);
    if (!resource)
        return;
    D3D11_RENDER_TARGET_VIEW_DESC desc = {};
    // A render target view needs a typed format, so a typeless RGBA8 image is viewed as UNORM;
    // other formats pass through unchanged.
    desc.Format = format == DXGI_FORMAT_R8G8B8A8_TYPELESS ? DXGI_FORMAT_R8G8B8A8_UNORM : static_cast<DXGI_FORMAT>(format);
    // The view dimension must agree with the texture's sample count. Only the scene target is
    // treated as multisampled, and only when more than one sample is in use.
    const bool multisampled = TargetIndex(target) == R_RENDERTARGET_SCENE && dx.multiSampleCount > 1;
    desc.ViewDimension = multisampled ? D3D11_RTV_DIMENSION_TEXTURE2DMS : D3D11_RTV_DIMENSION_TEXTURE2D;
    R_CHECK_DEVICE(dx.device->CreateRenderTargetView(resource, &desc, &target->surface.color));
    R_SetDebugObjectName(target->surface.color, target->image->name);
    // Drops just the reference taken by ImageResource; the view keeps the texture alive by itself.
    resource->Release();
}

void CreateDepthStencilViewOnImage(GfxRenderTarget *target, uint32_t format)
{
    ID3D11Resource *resource = ImageResource(target->image);
    if (!resource)
        return;
    const D3D11_DEPTH_STENCIL_VIEW_DESC desc = {static_cast<DXGI_FORMAT>(format), D3D11_DSV_DIMENSION_TEXTURE2D};
    dx.device->CreateDepthStencilView(resource, &desc, &target->surface.depthStencil);
    R_SetDebugObjectName(target->surface.depthStencil, target->image->name);
    resource->Release();
}

// A depth texture of the target's size that only its depth-stencil view holds.
void CreateOwnDepthTexture(GfxRenderTarget *target, bool floatDepth)
{
    // While the renderer isn't active no texture is made, and the entry keeps its size with a null
    // depth view.
    if (!R_LoadForRendererActive())
        return;
    D3D11_TEXTURE2D_DESC descDepth = {};
    // The size comes from the entry, so this has to run after R_AssignImageToRenderTarget has
    // stored it.
    descDepth.Width = target->width;
    descDepth.Height = target->height;
    descDepth.MipLevels = 1;
    descDepth.ArraySize = 1;
    descDepth.SampleDesc = {1, 0};
    descDepth.Usage = D3D11_USAGE_DEFAULT;
    // A texture bound both as depth and as shader resource can't have a depth format itself, so
    // the float case is typeless and the depth view below supplies D32_FLOAT.
    descDepth.Format = floatDepth ? DXGI_FORMAT_R32_TYPELESS : static_cast<DXGI_FORMAT>(R_DEPTH_STENCIL_FORMAT);
    descDepth.BindFlags = floatDepth ? D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE : D3D11_BIND_DEPTH_STENCIL;
    ID3D11Texture2D *depthTexture = nullptr;
    R_CHECK_DEVICE(dx.device->CreateTexture2D(&descDepth, 0, &depthTexture));
    const D3D11_DEPTH_STENCIL_VIEW_DESC descDSV = {
        floatDepth ? DXGI_FORMAT_D32_FLOAT : static_cast<DXGI_FORMAT>(R_DEPTH_STENCIL_FORMAT),
        D3D11_DSV_DIMENSION_TEXTURE2D};
    R_CHECK_DEVICE(dx.device->CreateDepthStencilView(depthTexture, &descDSV, &target->surface.depthStencil));
    // The view holds its own reference, so releasing this one makes the texture go away together
    // with the view.
    depthTexture->Release();
}

// Takes the scene target's views, one reference each, in place of the colour view made for the
// entry's own image (which would otherwise be left without an owner).
void ShareSceneViews(GfxRenderTarget *target)
{
    // The scene target must have both views before any entry shares them.
    const GfxRenderTarget &scene = gfxRenderTargets[R_RENDERTARGET_SCENE];
    if (!R_LoadForRendererActive())
        return;
    ASSERT(scene.surface.color && scene.surface.depthStencil);
    if (target->surface.color)
        target->surface.color->Release();
    target->surface.depthStencil = scene.surface.depthStencil;
    // Without the extra references, releasing this entry and later the scene would release the
    // same views twice.
    target->surface.depthStencil->AddRef();
    target->surface.color = scene.surface.color;
    target->surface.color->AddRef();
}

// Halves the size mipShift times but never goes below 1: 1280 shifted by 2 gives 320, and 2
// shifted by 3 gives 1 instead of an invalid 0.
int ShiftedSize(int size, int mipShift)
{
    const int shifted = size >> mipShift;
    return shifted > 0 ? shifted : 1;
}

// Also serves the first creation, because releasing an empty entry does nothing harmful.
void ReplaceShadowMap(int tileSize, int progImageIndex, int tileCount, int targetId, bool square)
{
    R_ReleaseRenderTarget(targetId);
    R_InitShadowMapRenderTarget(tileSize, progImageIndex, tileCount, targetId, square);
}

} // namespace

void R_AssignImageToRenderTarget(GfxRenderTarget *target, int progImageIndex, int width, int height,
                                 uint32_t format, int kind)
{
    ASSERT(target);
    ASSERT(TargetIsEmpty(*target));
    ASSERT(width > 0 && height > 0);
    ASSERT_MSG(TargetIndex(target) >= 0 && TargetIndex(target) < R_RENDERTARGET_COUNT,
               "renderTargetId doesn't index R_RENDERTARGET_COUNT\n\t%i not in [0, %i)", TargetIndex(target),
               int(R_RENDERTARGET_COUNT));
    R_SetupProgImage(progImageIndex, IMG_CATEGORY_RENDERTARGET, TS_2D);
    target->image = R_GetProgImage(progImageIndex);
    // The image needs its texture before a view can be made on it, so this comes ahead of the view
    // creation below. The debug name is taken from the entry's position in the table.
    Image_SetupRenderTarget(target->image, width, height, format, R_RenderTargetName(TargetIndex(target)));
    if (kind == R_RENDERTARGET_KIND_DEPTH)
        CreateDepthStencilViewOnImage(target, format);
    else
        CreateColorView(target, format);
    // Sizes are stored in 16 bits and written last; they describe the image after any mip shift.
    target->width = static_cast<uint16_t>(width);
    target->height = static_cast<uint16_t>(height);
}

void R_InitRenderTarget(int mipShift, int kind, int progImageIndex, int width, int height, uint32_t format,
                        int targetId, bool floatDepth)
{
    ASSERT(targetId >= 0 && targetId < R_RENDERTARGET_COUNT);
    GfxRenderTarget *target = &gfxRenderTargets[targetId];
    R_AssignImageToRenderTarget(target, progImageIndex, ShiftedSize(width, mipShift), ShiftedSize(height, mipShift),
                                format, kind);
    // Both extra steps build on the assigned entry: one reads its size, the other replaces the
    // colour view it was just given. The remaining kinds are finished already.
    if (kind == R_RENDERTARGET_KIND_COLOR_DEPTH)
        CreateOwnDepthTexture(target, floatDepth);
    else if (kind == R_RENDERTARGET_KIND_COLOR_SCENE)
        ShareSceneViews(target);
}

void R_InitShadowMapRenderTarget(int tileSize, int progImageIndex, int tileCount, int targetId, bool square)
{
    ASSERT(targetId >= 0 && targetId < R_RENDERTARGET_COUNT);
    GfxRenderTarget *target = &gfxRenderTargets[targetId];
    ASSERT(TargetIsEmpty(*target));
    // Tiles are stacked vertically unless square is set. Two 2048 tiles give 2048 x 4096, while
    // four 1024 tiles in the square layout give 2048 x 2048, two by two. The square formula has
    // room for exactly the tiles only when tileCount is 4.
    const int width = square ? tileSize * tileCount / 2 : tileSize;
    const int height = square ? tileSize * tileCount / 2 : tileSize * tileCount;
    // Both sides must be powers of two, so tile size and tile count have to be chosen together.
    ASSERT(width > 0 && std::has_single_bit(static_cast<unsigned>(width)));
    ASSERT(height > 0 && std::has_single_bit(static_cast<unsigned>(height)));
    R_AssignImageToRenderTarget(target, progImageIndex, width, height, DXGI_FORMAT_D32_FLOAT, R_RENDERTARGET_KIND_DEPTH);
    Image_TrackCardMemory(target->image, IMG_FLAG_NOPICMIP | IMG_FLAG_NOMIPMAPS, DXGI_FORMAT_D32_FLOAT, width, height,
                          1);
}

// Can be called on an empty entry, since each pointer is tested first. The image object itself
// isn't freed here; the entry only lets go of it.
void R_ReleaseRenderTarget(int targetId)
{
    ASSERT(targetId >= 0 && targetId < R_RENDERTARGET_COUNT);
    GfxRenderTarget &target = gfxRenderTargets[targetId];
    if (target.surface.color)
        target.surface.color->Release();
    if (target.surface.depthStencil)
        target.surface.depthStencil->Release();
    if (target.image) {
        Image_Release(target.image);
        // Without a texture the release keeps the tracked amount, and the next size of the
        // same program image would not match it.
        target.image->cardMemory[0] = 0;
        target.image->cardMemory[1] = 0;
    }
    // Clearing the entry keeps a second release from touching the old views and lets the next init
    // pass its empty check.
    target = GfxRenderTarget{};
}

void R_InitFrameBufferRenderTarget()
{
    GfxRenderTarget &frame = gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER];
    // A size already recorded is kept, so repeated calls change nothing until the entry is
    // cleared.
    if (!dx.device || (frame.width && frame.height))
        return;
    int width = static_cast<int>(vidConfig.words[0]);
    int height = static_cast<int>(vidConfig.words[1]);
    if (width <= 0 || height <= 0) {
        char tail = 0;
        // The trailing %c rejects extra text: "1280x720" converts two values and is accepted,
        // "1280x720p" converts three and "1280x" one, and both leave the entry untouched.
        if (std::sscanf(Dvar_GetString(r_defaultMode), "%dx%d%c", &width, &height, &tail) != 2)
            return;
    }
    // The upper bound matches the 16-bit fields, where 65536 would wrap to 0.
    if (width <= 0 || height <= 0 || width > UINT16_MAX || height > UINT16_MAX)
        return;
    frame.width = static_cast<uint16_t>(width);
    frame.height = static_cast<uint16_t>(height);
    // The display is the frame buffer's, also for the client's next look at the video config.
    vidConfig.words[0] = static_cast<uint32_t>(width);
    vidConfig.words[1] = static_cast<uint32_t>(height);
}

void R_InitSunShadowMapRenderTarget()
{
    // Each quality step doubles the tile edge: 0 gives 1024, 1 gives 2048 and 2 gives 4096.
    gfxShadowMapTileSizes.sun = 1024 << Dvar_GetInt(sm_sunQuality);
    ReplaceShadowMap(gfxShadowMapTileSizes.sun, PROG_IMAGE_SHADOWMAP_SUN, SUN_SHADOW_TILES,
                     R_RENDERTARGET_SHADOWMAP_SUN, false);
}

void R_InitSpotShadowMapRenderTarget()
{
    // Starts at half the sun's tile edge: quality 1 gives 1024, and so a 2048 x 2048 map for four
    // tiles.
    gfxShadowMapTileSizes.spot = 512 << Dvar_GetInt(sm_spotQuality);
    ReplaceShadowMap(gfxShadowMapTileSizes.spot, PROG_IMAGE_SHADOWMAP_SPOT, SPOT_SHADOW_TILES,
                     R_RENDERTARGET_SHADOWMAP_SPOT, true);
}

void R_UpdateShadowMapRenderTargets()
{
    // Without a device no target is made, and a change waits for one.
    if (!dx.device)
        return;
    // Both flags are read before anything else happens, so the wait for the render thread is paid
    // only when a map will be rebuilt, and once even if both change.
    const bool sun = Dvar_GetModified(sm_sunQuality);
    const bool spot = Dvar_GetModified(sm_spotQuality);
    if (!sun && !spot)
        return;
    // The back end may still be drawing into the map being replaced.
    if (Sys_IsMainThread() && dx.device)
        R_SyncRenderThread();
    if (R_CheckDvarModified(sm_sunQuality))
        R_InitSunShadowMapRenderTarget();
    if (R_CheckDvarModified(sm_spotQuality))
        R_InitSpotShadowMapRenderTarget();
}

// The six entries must be empty, so resizing the cameras means calling
// R_ShutdownMissileCamRenderTargets first.
void R_InitMissileCamRenderTargets(int width, int height, int multiWidth, int multiHeight, int value)
{
    gfxMissileCam = {true, width, height, multiWidth, multiHeight, value};
    R_InitRenderTarget(0, R_RENDERTARGET_KIND_COLOR_DEPTH, PROG_IMAGE_MISSILE_CAM, width, height,
                       DXGI_FORMAT_R8G8B8A8_UNORM, R_RENDERTARGET_MISSILE_CAM, false);
    R_InitRenderTarget(0, R_RENDERTARGET_KIND_COLOR_DEPTH, PROG_IMAGE_FLOAT_Z_MISSILE_CAM, width, height,
                       DXGI_FORMAT_R32_FLOAT, R_RENDERTARGET_FLOAT_Z_MISSILE_CAM, false);
    for (int i = 0; i < MISSILE_CAM_MULTI_COUNT; ++i)
        R_InitRenderTarget(0, R_RENDERTARGET_KIND_COLOR_DEPTH, PROG_IMAGE_MISSILE_CAM_MULTI_0 + i, multiWidth,
                           multiHeight, DXGI_FORMAT_R8G8B8A8_UNORM, R_RENDERTARGET_MISSILE_CAM_MULTI_0 + i, false);
}

void R_ShutdownMissileCamRenderTargets()
{
    gfxMissileCam.enabled = false;
    const int end = int(R_RENDERTARGET_MISSILE_CAM_MULTI_0) + int(MISSILE_CAM_MULTI_COUNT);
    // Walks the ids as one range, so the float-Z id must lie between the single camera and the
    // multi cameras, with no unrelated target among them.
    for (int id = R_RENDERTARGET_MISSILE_CAM; id < end; ++id)
        R_ReleaseRenderTarget(id);
}

void R_InitUI3DRenderTargets(int width, int height, int mode, bool withPingPong)
{
    // Mode 1 borrows the scene's views, so the scene target has to be set up before this call.
    const int kind = mode == 1 ? R_RENDERTARGET_KIND_COLOR_SCENE : R_RENDERTARGET_KIND_DEPTH;
    R_InitRenderTarget(0, kind, PROG_IMAGE_UI3D, width, height, DXGI_FORMAT_R8G8B8A8_UNORM, R_RENDERTARGET_UI3D,
                       false);
    if (withPingPong)
        R_InitRenderTarget(0, kind, PROG_IMAGE_UI3D_PING_PONG, width, height, DXGI_FORMAT_R8G8B8A8_UNORM,
                           R_RENDERTARGET_UI3D_PING_PONG, false);
}

// Pass the same withPingPong as at init. With false after a pair was made, the second entry stays
// filled and the next init trips the empty check.
void R_ShutdownUI3DRenderTargets(bool withPingPong)
{
    if (withPingPong)
        R_ReleaseRenderTarget(R_RENDERTARGET_UI3D_PING_PONG);
    R_ReleaseRenderTarget(R_RENDERTARGET_UI3D);
}

namespace {
// Whether the pair in the UI3D entries is the one R_SetupUI3DRenderTargets made.
bool s_ui3dTargetsMade;
} // namespace

void R_SetupUI3DRenderTargets(int width, int height, int third, void *)
{
    // A pair already in place is kept and left to whoever made it; the windows draw into it.
    if (s_ui3dTargetsMade || gfxRenderTargets[R_RENDERTARGET_UI3D].image || width <= 0 || height <= 0)
        return;
    // The third value is the mode: 1 draws the windows through the scene target's views. The
    // blur of the windows needs the ping-pong target of the same size.
    R_InitUI3DRenderTargets(width, height, third, true);
    s_ui3dTargetsMade = true;
}

void R_ReleaseUI3DRenderTargets(void *)
{
    if (!s_ui3dTargetsMade)
        return;
    // True matches the pair R_SetupUI3DRenderTargets always asks for; clearing the flag afterwards
    // allows a new setup, for example at another size.
    R_ShutdownUI3DRenderTargets(true);
    s_ui3dTargetsMade = false;
}
