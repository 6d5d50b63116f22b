/*
 * Keeps two static tables: the stack of open windows with its command and draw counts, and the
 * rectangle of each window. Pushes and pops have to pair up, as both ends of the stack are
 * asserted.
 */
#include "gfx_d3d/rb_services_ui3d.h"

#include "universal/assertive.h"

static GfxUI3DWindowStack s_windowStack;
static float s_textureWindows[UI3D_MAX_NUM_TEXTURE_WINDOWS][4];

GfxUI3DWindowStack *R_UI3D_GetWindowStack()
{
    return &s_windowStack;
}

int R_UI3D_TopWindow(const GfxUI3DWindowStack *stack)
{
    const int size = stack->size;
    ASSERT(size >= 0);
    if (size <= 0)
        return -1;
    // The size is one past the top: with size 2 the top window is windows[1].
    return stack->windows[size - 1];
}

void R_UI3D_CountCommand(int windowIndex, bool draws)
{
    // The unsigned cast tests both ends at once: -1, the answer for an empty stack, becomes a huge
    // number and is ignored.
    if (static_cast<unsigned>(windowIndex) >= static_cast<unsigned>(UI3D_MAX_NUM_TEXTURE_WINDOWS))
        return;
    ++s_windowStack.commandCount[windowIndex];
    if (draws)
        ++s_windowStack.drawCount[windowIndex];
}

void R_UI3D_SetTextureWindow(int windowIndex, float x, float y, float w, float h)
{
    if (static_cast<unsigned>(windowIndex) >= static_cast<unsigned>(UI3D_MAX_NUM_TEXTURE_WINDOWS))
        return;
    float *window = s_textureWindows[windowIndex];
    window[0] = x;
    window[1] = y;
    window[2] = w;
    window[3] = h;
}

const float *R_UI3D_GetTextureWindow(int windowIndex)
{
    if (static_cast<unsigned>(windowIndex) >= static_cast<unsigned>(UI3D_MAX_NUM_TEXTURE_WINDOWS))
        return nullptr;
    return s_textureWindows[windowIndex];
}

void R_UI3D_PushWindow(int windowIndex)
{
    ASSERT(s_windowStack.size < UI3D_WINDOW_STACK_SIZE);
    s_windowStack.windows[s_windowStack.size++] = windowIndex;
}

void R_UI3D_PopWindow()
{
    ASSERT(s_windowStack.size > 0);
    --s_windowStack.size;
}
