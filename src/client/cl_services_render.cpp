#include "client/cl_services_render.h"

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_backend.h"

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
