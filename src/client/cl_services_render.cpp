#include "client/cl_services_render.h"

#include <cstring>

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"
#include "gfx_d3d/r_services_debug.h"

namespace {

constexpr int CODE_CONSTANT_COUNT = 211;

int s_addedScenes;

// A command's payload in the open frame's list; null outside a frame or when the list is full.
template <typename Payload> Payload *QueueCommand(GfxRenderCommand id)
{
    if (!rg.inFrame || !s_cmdList || !s_cmdList->cmds)
        return nullptr;
    constexpr int bytes = static_cast<int>((sizeof(GfxCmdHeader) + sizeof(Payload) + 3) & ~size_t{3});
    GfxCmdHeader *header = R_GetCommandBuffer(id, bytes);
    return header ? reinterpret_cast<Payload *>(header + 1) : nullptr;
}

} // namespace

void R_AddScene(const refdef_t *)
{
    ++s_addedScenes;
}

int R_GetAddedSceneCountForTest()
{
    return s_addedScenes;
}

void R_AddCmdSetViewport(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    if (GfxCmdSetViewport *cmd = QueueCommand<GfxCmdSetViewport>(RC_SET_VIEWPORT))
        cmd->viewport = GfxViewport{x, y, width, height};
}

void R_AddCmdSetCustomConstant(int constant, const float vec[4])
{
    if (constant < 0 || constant >= CODE_CONSTANT_COUNT)
        return;
    if (GfxCmdSetCustomConstant *cmd = QueueCommand<GfxCmdSetCustomConstant>(RC_SET_CUSTOM_CONSTANT)) {
        cmd->type = constant;
        for (int i = 0; i < 4; ++i)
            cmd->vec[i] = vec[i];
    }
}

void R_AddCmdClearScreen(int whichToClear, const float colour[4], float depth, int stencil)
{
    if (GfxCmdClearScreen *cmd = QueueCommand<GfxCmdClearScreen>(RC_CLEAR_SCREEN)) {
        cmd->whichToClear = static_cast<uint8_t>(whichToClear);
        cmd->stencil = static_cast<uint8_t>(stencil);
        cmd->depth = depth;
        for (int i = 0; i < 4; ++i)
            cmd->color[i] = colour[i];
    }
}

void R_AddCmdProjectionSet2D()
{
    if (GfxCmdProjectionSet *cmd = QueueCommand<GfxCmdProjectionSet>(RC_PROJECTION_SET))
        cmd->projection = 0;
}

void R_AddCmdDrawStretchPic(float x, float y, float w, float width, float height, float s0, float t0, float s1,
                            float t1, const float *colour, const Material *material)
{
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // A picture whose material is missing shows the default material.
    if (!material)
        material = rgp.defaultMaterial;
    if (!material)
        return;
    if (GfxCmdStretchPic *cmd = QueueCommand<GfxCmdStretchPic>(RC_STRETCH_PIC))
        *cmd = GfxCmdStretchPic{material, x, y, w, width, height, s0, t0, s1, t1, Byte4PackRgba(colour ? colour : white)};
}

void R_AddCmdDrawText(const char *text, int maxChars, const Font *font, float x, float y, float xScale, float yScale,
                      float rotation, const float *colour, int style)
{
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (!text || !*text || !font || !rg.inFrame || !s_cmdList || !s_cmdList->cmds)
        return;
    const size_t length = std::strlen(text);
    const size_t bytes = (sizeof(GfxCmdHeader) + sizeof(GfxCmdDrawText2D) + length + 1 + 3) & ~size_t{3};
    if (bytes > 0xFFFF)
        return;
    GfxCmdHeader *header = R_GetCommandBuffer(RC_DRAW_TEXT_2D, static_cast<int>(bytes));
    if (!header)
        return;
    auto *cmd = reinterpret_cast<GfxCmdDrawText2D *>(header + 1);
    *cmd = GfxCmdDrawText2D{};
    cmd->type = style;
    cmd->x = x;
    cmd->y = y;
    cmd->w = 1.0f;
    cmd->rotation = rotation;
    cmd->font = font;
    cmd->xScale = xScale;
    cmd->yScale = yScale;
    cmd->color = Byte4PackRgba(colour ? colour : white);
    cmd->maxChars = maxChars > 0 ? maxChars : 0x7FFFFFFF;
    cmd->cursorPos = -1;
    std::memcpy(cmd + 1, text, length + 1);
}
