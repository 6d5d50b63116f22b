#pragma once
// UI texture windows: up to six rectangles of one shared render target that menus and weapon
// screens draw 2-D interface into and 3-D materials sample. Client code pushes the window its
// following drawing belongs to; the renderer core tags each command with the window on top; before
// the scene the back end renders each window's commands into its rectangle and may blur the target.
#include <atomic>
#include <cstdint>

#include "client/cl_scrplace.h"

struct GfxBackEndData;
struct GfxCmdBufInput;
struct GfxCmdBufSourceState;
struct GfxViewInfo;

enum : int {
    UI3D_MAX_NUM_TEXTURE_WINDOWS = 6,
    UI3D_WINDOW_STACK_SIZE = 2,
    UI3D_TARGET_WIDTH = 1024,
    UI3D_TARGET_HEIGHT = 1024,
    CONST_SRC_CODE_UI3D_UV_SETUP_0 = 158,
    TEXTURE_SRC_CODE_UI3D = 33,
    TEXTURE_SRC_CODE_HEATMAP = 40,
};

struct GfxUI3DStatus {
    bool initialized;
    std::atomic<bool> rendering; // set by the back end while it renders the windows
    int targetWidth;
    int targetHeight;
    int third;
    void *handle;
    float blurRadius;
};

struct GfxUI3DTextureWindow {
    int x;
    int y;
    int width;
    int height;
    ScreenPlacement scrPlace;
    float uvSetup[4]; // scale u, scale v, offset u, offset v
    int commandCount;
    int drawCommandCount;
};

struct GfxUI3DWindowStack {
    int windows[UI3D_WINDOW_STACK_SIZE];
    int size;
};

// The frame's copy of the windows the back end reads.
struct GfxUI3DBackEnd {
    int rects[UI3D_MAX_NUM_TEXTURE_WINDOWS][4];
    float uvSetups[UI3D_MAX_NUM_TEXTURE_WINDOWS][4];
    int commandCounts[UI3D_MAX_NUM_TEXTURE_WINDOWS];
    int drawCommandCounts[UI3D_MAX_NUM_TEXTURE_WINDOWS];
    int totalCommandCount;
    int totalDrawCommandCount;
    float blurRadius;
};

extern GfxUI3DStatus g_ui3dStatus;

void R_UI3D_Init(int targetWidth, int targetHeight, int third, void *handle);
void R_UI3D_Shutdown();
// Fractions of the target; an index past the windows is ignored.
void R_UI3D_SetupTextureWindow(int windowIndex, float x, float y, float w, float h);
void R_UI3D_InitScreenPlacement(ScreenPlacement *placement, float width, float height);
void R_UI3D_BeginFrame();
GfxUI3DWindowStack *R_UI3D_GetWindowStack();
// A push onto a full stack is ignored.
void R_UI3D_PushWindow(GfxUI3DWindowStack *stack, int windowIndex);
void R_UI3D_PopWindow(GfxUI3DWindowStack *stack);
// The window on top, -1 when none is open.
int R_UI3D_TopWindow(const GfxUI3DWindowStack *stack);
GfxUI3DTextureWindow *R_UI3D_GetTextureWindow(int windowIndex);
void R_UI3D_SetBlurRadius(float radius);
// Counts one command of windows 0 to 5 and adds its draw weight (1 for a drawing command).
void R_UI3D_AddCommandStats(int windowIndex, int drawWeight);
void R_UI3D_CopyToBackEnd(GfxUI3DBackEnd *out);
void R_UI3D_CopyUVSetups(float out[UI3D_MAX_NUM_TEXTURE_WINDOWS][4]);
// The windows' rectangles into the view's record (its hand-over of the UI texture state).
void R_UI3D_CopyWindowsToView(GfxViewInfo *viewInfo);
void R_UI3D_SetupCodeConstants(GfxCmdBufSourceState *source, const GfxUI3DBackEnd *backEnd);
void R_UI3D_SetupSource(GfxCmdBufSourceState *source, const GfxUI3DBackEnd *backEnd);
// The windows with commands that draw and a non-empty rectangle, in index order; their count.
int R_UI3D_GetActiveWindows(const GfxUI3DBackEnd *backEnd, int out[UI3D_MAX_NUM_TEXTURE_WINDOWS]);
// The radius the target's blur is drawn with and the alpha byte it is blended at: radii below
// 2.5 are drawn at 2.5 and faded in.
void RB_UI3D_BlurParams(float blurRadius, float *radius, uint32_t *alpha);
// byteCount: the list's length, as the command loop takes it (-1: known only by its end marker).
void RB_UI3D_RenderToTexture(const void *cmds, const GfxUI3DBackEnd *backEnd, const GfxCmdBufInput *input,
                             int byteCount = -1);
// The same over the pieces of a frame's list (RB_FrameCmdPieces), in their order.
void RB_UI3D_RenderPiecesToTexture(const struct RbCmdPiece *pieces, int pieceCount, const GfxUI3DBackEnd *backEnd,
                                   const GfxCmdBufInput *input);
// The frame's windows from its command list and window copy over the global input, under the
// device-context lock; once an issue, however many passes ask.
void RB_UI3D_RenderFrameWindows(const GfxBackEndData *data);
