#pragma once
// Copies of render targets into images: the resolve primitive (a multisampled target is resolved,
// any other copied), the scene depth resolved to linear float Z, the saved screen and its two
// blends back over the frame, and the composite copied into a 256 x 256 image with its mips.
#include <cstdint>

#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_state.h"

enum : int {
    GFX_SAVED_SCREEN_TIMER_COUNT = 4,
    GFX_MIP_COPY_SIZE = 256,
    TEXTURE_SRC_CODE_FEEDBACK = 8,
    TEXTURE_SRC_CODE_FLOATZ = 18,
    GFX_BUILTIN_IMAGE_SCENE_DEPTH = 11,
};

// The payload of the image copy command.
struct GfxCmdPcCopyImageGenMip {
    void (*callback)(void *userData);
    GfxImage *image;
    void *userData;
};

// The scene times at which each saved-screen timer last saved the screen.
extern int32_t g_savedScreenTimes[GFX_SAVED_SCREEN_TIMER_COUNT];

void R_Resolve(GfxCmdBufContext context, GfxImage *image);
void RB_ResolveFloatZ(GfxCmdBufSourceState *source, GfxCmdBufState *state);
void RB_SaveScreen(const GfxSaveScreenParam *request);
void RB_SaveScreen_BlendBlurred(const GfxBlendSaveScreenBlurredParam *blend);
void RB_SaveScreen_BlendFlashed(const GfxBlendSaveScreenFlashedParam *blend);
// The blurred blend's alpha byte after `elapsed` of `fadeMsec`; -1 when nothing is drawn.
int RB_BlurredBlendAlpha(int elapsed, int fadeMsec);
void RB_PcCopyImageGenMipCmd(GfxRenderCommandExecState *execState);
