#include "gfx_d3d/rb_services_ui3d.h"

#include "universal/assertive.h"

static GfxUI3DWindowStack s_windowStack;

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
    return stack->windows[size - 1];
}

void R_UI3D_CountCommand(int windowIndex, bool draws)
{
    if (static_cast<unsigned>(windowIndex) >= static_cast<unsigned>(UI3D_MAX_NUM_TEXTURE_WINDOWS))
        return;
    ++s_windowStack.commandCount[windowIndex];
    if (draws)
        ++s_windowStack.drawCount[windowIndex];
}
