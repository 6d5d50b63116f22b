#pragma once
// What the command list asks of the back end's UI-in-texture windows before the back end exists:
// the stack of open windows, and a count of the commands added while each is on top.

enum : int {
    UI3D_MAX_NUM_TEXTURE_WINDOWS = 6,
    UI3D_WINDOW_STACK_SIZE = 8,
};

struct GfxUI3DWindowStack {
    int size;
    int windows[UI3D_WINDOW_STACK_SIZE];
    int commandCount[UI3D_MAX_NUM_TEXTURE_WINDOWS];
    int drawCount[UI3D_MAX_NUM_TEXTURE_WINDOWS];
};

GfxUI3DWindowStack *R_UI3D_GetWindowStack();
// The window on top, -1 when none is open.
int R_UI3D_TopWindow(const GfxUI3DWindowStack *stack);
// Counts one command for windows 0 to 5, and one draw when the command draws.
void R_UI3D_CountCommand(int windowIndex, bool draws);

// The part of the texture each window covers (x, y, w, h as fractions; zero: switched off).
void R_UI3D_SetTextureWindow(int windowIndex, float x, float y, float w, float h);
// Null for a window outside 0..5.
const float *R_UI3D_GetTextureWindow(int windowIndex);
// The 2-D commands between these draw into the window.
void R_UI3D_PushWindow(int windowIndex);
void R_UI3D_PopWindow();
