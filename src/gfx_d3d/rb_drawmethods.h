#pragma once
// The four ways of drawing the 3-D scene (none, fullbright, debug shader, standard), chosen per
// frame by the draw method: the frame-level switch run before the render commands and the
// per-view switch of the 3-D draw command; the fullbright and debug-shader methods; the standard
// method's composite of every view, the backing around a view smaller than the frame buffer and
// the alpha fix-up; and the developer overlays and texts drawn over the frame.
#include <cstdint>

struct GfxBackEndData;
struct GfxCmdBuf;
struct GfxViewInfo;

enum : int {
    GFX_OVERLAY_TEXT_LIMIT = 12,
    GFX_OVERLAY_TEXT_SIZE = 64,
};

// One developer text of the frame, in 640x480-style screen units.
struct GfxOverlayText {
    char text[GFX_OVERLAY_TEXT_SIZE];
    float x;
    float y;
    uint32_t color;
};

enum : int {
    TEXTURE_SRC_CODE_MISSILE_CAM = 34,
    TEXTURE_SRC_CODE_MISSILE_CAM_0 = 35, // to missileCam3, 38
    TEXTURE_SRC_CODE_SONAR_COLOR = 41,
    TEXTURE_SRC_CODE_SONAR_DEPTH = 42,
    GFX_BUILTIN_IMAGE_SONAR = 35,
    GFX_BUILTIN_IMAGE_SONAR_DEPTH = 37,
};

struct GfxCmdBufSourceState;

// The extra camera's target as the missileCam code texture (when it has an image), and the
// sonar's colour and depth images as the sonar code textures.
void R_SetExtraCamCodeImage(GfxCmdBufSourceState *source);
void R_SetSonarCodeImages(GfxCmdBufSourceState *source);

void RB_DrawCommandsCommon();
void RB_Draw3DInternal(GfxViewInfo *viewInfo);

void RB_StandardDrawCommandsCommon();
void RB_StandardRenderCommands(GfxViewInfo *viewInfo);
void RB_ClearViewportBacking();
void RB_SetFrameBufferAlpha();

void RB_FullbrightDrawCommandsCommon();
void RB_FullbrightDrawCommands(GfxViewInfo *viewInfo);
void RB_DebugShaderDrawCommandsCommon();
void RB_DebugShaderDrawCommands(GfxViewInfo *viewInfo);
void RB_ClearRenderTarget(const GfxViewInfo *viewInfo);

void RB_DrawUI3DDebugOverlay();
void RB_DrawMissileCamDebugOverlay(const GfxBackEndData *data);
void RB_DrawQRCodeDebugOverlay();
// The frame's texts over view 0, in drawing order: sonar, lighting and sun notes, LOD scale and
// automatic LOD; their count.
int RB_CollectOverlayTexts(const GfxBackEndData *data, GfxOverlayText *out, int limit);
