#pragma once
// Making render targets: a program image with a colour view, a depth-stencil view or both, put
// into its entry of gfxRenderTargets, and the targets re-created while the renderer runs (the sun
// and spot shadow maps, the missile camera and the UI-in-texture targets).
#include <cstdint>

#include "gfx_d3d/rb_rendertarget.h"

enum GfxRenderTargetKind : int {
    R_RENDERTARGET_KIND_DEPTH = 0,        // a depth-stencil view on the image only
    R_RENDERTARGET_KIND_COLOR_DEPTH = 1,  // colour on the image plus a depth texture of its own
    R_RENDERTARGET_KIND_COLOR_SCENE = 2,  // colour, then the scene target's views
};

// The renderer's own depth-stencil format (depth textures without float depth).
inline constexpr uint32_t R_DEPTH_STENCIL_FORMAT = 45; // DXGI_FORMAT_D24_UNORM_S8_UINT

// The missile-camera settings kept beside the table.
struct GfxMissileCamSettings {
    bool enabled;
    int width;
    int height;
    int multiWidth;
    int multiHeight;
    int value;
};
extern GfxMissileCamSettings gfxMissileCam;

// The shadow-map tile sizes: sun 1024 << sm_sunQuality, spot 512 << sm_spotQuality.
struct GfxShadowMapTileSizes {
    int sun;
    int spot;
};
extern GfxShadowMapTileSizes gfxShadowMapTileSizes;

void R_AssignImageToRenderTarget(GfxRenderTarget *target, int progImageIndex, int width, int height,
                                 uint32_t format, int kind);
void R_InitRenderTarget(int mipShift, int kind, int progImageIndex, int width, int height, uint32_t format,
                        int targetId, bool floatDepth);
void R_InitShadowMapRenderTarget(int tileSize, int progImageIndex, int tileCount, int targetId, bool square);
// Releases the entry's views and image and clears it.
void R_ReleaseRenderTarget(int targetId);
// Gives the frame buffer the display's size once a device exists (its registration hand-shake or
// first frame): the video config's display size, or without one (a device with no window: the
// null device) the display mode the window would open with (r_defaultMode), which the video config
// then holds. No window means no back buffer, so the target binds no views.
void R_InitFrameBufferRenderTarget();
void R_InitSunShadowMapRenderTarget();
void R_InitSpotShadowMapRenderTarget();
// The frame's settings step: a changed sm_sunQuality or sm_spotQuality re-creates its map.
void R_UpdateShadowMapRenderTargets();
void R_InitMissileCamRenderTargets(int width, int height, int multiWidth, int multiHeight, int value);
void R_ShutdownMissileCamRenderTargets();
void R_InitUI3DRenderTargets(int width, int height, int mode, bool withPingPong);
void R_ShutdownUI3DRenderTargets(bool withPingPong);
// The UI windows' target pair as the UI-in-texture start-up and shutdown ask for it (size, mode
// and an allocation handle no target needs): R_InitUI3DRenderTargets with the ping-pong target.
// Without a device the entries get their images and sizes but no views. A pair already in the
// entries is kept, and the release frees only the pair the set-up made.
void R_SetupUI3DRenderTargets(int width, int height, int third, void *handle);
void R_ReleaseUI3DRenderTargets(void *handle);
