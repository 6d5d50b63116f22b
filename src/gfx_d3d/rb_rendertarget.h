#pragma once
// Render targets as the back end binds them: the 72 targets, their viewports, depth ranges and
// scissors, clears, and the wrapper with which a worker draws a draw list into a deferred context.
#include <cstdint>

#include "gfx_d3d/rb_state.h"

enum GfxRenderTargetId : uint8_t {
    R_RENDERTARGET_NULL = 0,
    R_RENDERTARGET_SAVED_SCREEN,
    R_RENDERTARGET_FRAME_BUFFER,
    R_RENDERTARGET_FRAME_BUFFER_COMPOSITE,
    R_RENDERTARGET_SCENE,
    R_RENDERTARGET_SCENE_NULLCOLOR,
    R_RENDERTARGET_RESOLVED_POST_SUN,
    R_RENDERTARGET_RESOLVED_SCENE,
    R_RENDERTARGET_FLOAT_Z,
    R_RENDERTARGET_PINGPONG_0,
    R_RENDERTARGET_PINGPONG_1,
    R_RENDERTARGET_POST_EFFECT_SRC,
    R_RENDERTARGET_POST_EFFECT_GODRAYS,
    R_RENDERTARGET_POST_EFFECT_0,
    R_RENDERTARGET_POST_EFFECT_1,
    R_RENDERTARGET_SHADOWMAP_SUN,
    R_RENDERTARGET_SHADOWMAP_SPOT,
    R_RENDERTARGET_UI3D,
    R_RENDERTARGET_UI3D_PING_PONG,
    R_RENDERTARGET_MISSILE_CAM,
    R_RENDERTARGET_FLOAT_Z_MISSILE_CAM,
    R_RENDERTARGET_MISSILE_CAM_MULTI_0,
    R_RENDERTARGET_MISSILE_CAM_MULTI_1,
    R_RENDERTARGET_MISSILE_CAM_MULTI_2,
    R_RENDERTARGET_MISSILE_CAM_MULTI_3,
    R_RENDERTARGET_COMPOSITE,
    R_RENDERTARGET_SONAR = 57,
    R_RENDERTARGET_SONAR_BLUR = 58,
    R_RENDERTARGET_COUNT = 72,
};
static_assert(R_RENDERTARGET_COMPOSITE == 25);

struct GfxRenderTargetSurface {
    ID3D11RenderTargetView *color;
    ID3D11DepthStencilView *depthStencil;
};

struct GfxRenderTarget {
    GfxImage *image;
    GfxRenderTargetSurface surface;
    uint16_t width;
    uint16_t height;
    uint8_t cleared;
};

enum : int {
    R_CLEAR_COLOR = 0x4,
    R_CLEAR_ALL = 0x7,
};

extern GfxRenderTarget gfxRenderTargets[R_RENDERTARGET_COUNT];

// The R_RENDERTARGET_ name of the id's low 8 bits; "" past the table.
const char *R_RenderTargetName(int id);

// Each returns false (changing nothing) for a target id past the table or a target without a size.
bool R_SetRenderTargetSize(GfxCmdBufSourceState *source, int newTargetId);
bool R_SetRenderTarget(GfxCmdBufContext context, int newTargetId);
void R_HW_SetRenderTarget(GfxCmdBufState *state, int newTargetId);

void R_GetViewport(const GfxCmdBufSourceState *source, GfxViewport *out);
void R_SetViewport(GfxCmdBufState *state, const GfxViewport *viewport);
void R_SetupViewportConstants(GfxCmdBufSourceState *source, const GfxViewport *viewport);
void R_SetSceneViewport(GfxCmdBufSourceState *source, const GfxViewport *viewport);
void R_SetViewportValues(GfxCmdBufSourceState *source, int x, int y, int width, int height);
void R_SetFullViewport(GfxCmdBufSourceState *source);
void R_SetScissorViewport(GfxCmdBufSourceState *source, const GfxViewport *scissor);
void R_DisableScissorViewport(GfxCmdBufSourceState *source);
bool R_GetScissor(const GfxCmdBufSourceState *source, GfxViewport *out);
void R_HW_SetScissor(GfxCmdBufState *state, const GfxViewport *rect);
void R_HW_DisableScissor(GfxCmdBufState *state);
void R_ChangeDepthRange(GfxCmdBufState *state, int depthRangeType);
// The viewport, its constants and the scissor once something made them dirty.
void R_UpdateViewport(GfxCmdBufContext context);

void R_UnbindImage(GfxCmdBufState *state, const GfxImage *image);
void R_HW_ClearPixelTexture(GfxCmdBufState *state, int slot);
void R_ClearScreen(GfxCmdBufContext context, int whichToClear, const float color[4], float depth, int stencil);
void R_HW_ClearScreen(GfxCmdBufState *state, int whichToClear, const float color[4], float depth, int stencil);
void R_ClearRenderTargetOnce(GfxCmdBufState *state, int targetId);

typedef void (*GfxDrawCallback)(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                const void *viewInfo);
// Runs one draw list on a deferred context with a device state of its own.
void R_DrawCall(GfxDrawCallback callback, const void *userData, GfxCmdBufSourceState *source,
                const GfxSceneDef *sceneDef, const void *viewInfo, const GfxViewParms *viewParms3D,
                ID3D11DeviceContext *deferredContext);
