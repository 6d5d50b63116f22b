#include "gfx_d3d/rb_backend.h"

#include <cstring>

#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_services_assets.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_tess.h"
#include "qcommon/com_print.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"

GfxBackEnd backEnd;

namespace {

constexpr int kMaterialColor = 46;
constexpr int kCinematicBlurBox = 155;
constexpr int kCinematicBlurBox2 = 156;
constexpr int kTextureSrcOutdoor = 17;
constexpr int kTextureSrcUi3d = 33;
constexpr uint32_t kIssueBeginFrame = 1;
constexpr uint32_t kIssueExecute = 2;

const char *const kCommandNames[RC_COUNT] = {
    "RC_END_OF_LIST",
    "RC_SET_CUSTOM_CONSTANT",
    "RC_SET_MATERIAL_COLOR",
    "RC_SAVE_SCREEN",
    "RC_SAVE_SCREEN_SECTION",
    "RC_CLEAR_SCREEN",
    "RC_BEGIN_VIEW",
    "RC_SET_VIEWPORT",
    "RC_SET_SCISSOR",
    "RC_RESOLVE_COMPOSITE",
    "RC_PC_COPY_IMAGE_GEN_MIP",
    "RC_STRETCH_PIC",
    "RC_STRETCH_PIC_FLIP_ST",
    "RC_STRETCH_PIC_ROTATE_XY",
    "RC_STRETCH_PIC_ROTATE_ST",
    "RC_DRAW_QUAD_PIC",
    "RC_DRAW_FULL_SCREEN_COLORED_QUAD",
    "RC_DRAW_TEXT_2D",
    "RC_DRAW_TEXT_3D",
    "RC_BLEND_SAVED_SCREEN_BLURRED",
    "RC_BLEND_SAVED_SCREEN_FLASHED",
    "RC_DRAW_POINTS",
    "RC_DRAW_LINES",
    "RC_DRAW_UI_QUADS",
    "RC_DRAW_UI_QUADS_REPLACE_IMAGE",
    "RC_DRAW_UI_TRIANGLES",
    "RC_DRAW_TRIANGLES",
    "RC_DRAW_QUADLIST_2D",
    "RC_DRAW_EMBLEM_LAYER",
    "RC_STRETCH_COMPOSITE",
    "RC_PROJECTION_SET",
    "RC_DRAW_FRAMED",
    "RC_CONSTANT_SET",
};

const GfxCmdHeader *Header(const GfxRenderCommandExecState *execState)
{
    return static_cast<const GfxCmdHeader *>(execState->cmd);
}

template <class T> const T *Payload(const GfxRenderCommandExecState *execState)
{
    const GfxCmdHeader *header = Header(execState);
    // A command too short for its payload is read as nothing (its handler then does nothing).
    if (header->byteCount < sizeof(GfxCmdHeader) + sizeof(T))
        return nullptr;
    return reinterpret_cast<const T *>(header + 1);
}

void Advance(GfxRenderCommandExecState *execState)
{
    execState->cmd = static_cast<const uint8_t *>(execState->cmd) + Header(execState)->byteCount;
}

void FlushTess()
{
    if (tess.indexCount)
        RB_EndTessSurface();
}

void SkipCmd(GfxRenderCommandExecState *execState)
{
    Advance(execState);
}

void SetCustomConstantCmd(GfxRenderCommandExecState *execState)
{
    FlushTess();
    if (const auto *cmd = Payload<GfxCmdSetCustomConstant>(execState)) {
        if (cmd->type >= 0 && cmd->type < CONST_SRC_CODE_COUNT_FLOAT4)
            R_SetCodeConstantFromVec4(&gfxCmdBufSourceState, cmd->type, cmd->vec);
    }
    Advance(execState);
}

void SetMaterialColorCmd(GfxRenderCommandExecState *execState)
{
    FlushTess();
    if (const auto *cmd = Payload<GfxCmdSetMaterialColor>(execState))
        R_SetCodeConstantFromVec4(&gfxCmdBufSourceState, kMaterialColor, cmd->color);
    Advance(execState);
}

void ClearScreenCmd(GfxRenderCommandExecState *execState)
{
    FlushTess();
    if (const auto *cmd = Payload<GfxCmdClearScreen>(execState))
        R_ClearScreen({&gfxCmdBufSourceState, &gfxCmdBufState}, cmd->whichToClear, cmd->color, cmd->depth,
                      cmd->stencil);
    Advance(execState);
}

void BeginViewCmd(GfxRenderCommandExecState *execState)
{
    FlushTess();
    if (const auto *cmd = Payload<GfxCmdBeginView>(execState)) {
        if (cmd->viewParms)
            R_SetViewParmsForScene(&gfxCmdBufSourceState, &cmd->sceneDef, cmd->viewParms);
    }
    Advance(execState);
}

void SetViewportCmd(GfxRenderCommandExecState *execState)
{
    FlushTess();
    if (const auto *cmd = Payload<GfxCmdSetViewport>(execState))
        R_SetSceneViewport(&gfxCmdBufSourceState, &cmd->viewport);
    Advance(execState);
}

void SetScissorCmd(GfxRenderCommandExecState *execState)
{
    FlushTess();
    if (const auto *cmd = Payload<GfxCmdSetScissor>(execState)) {
        if (cmd->enabled)
            R_SetScissorViewport(&gfxCmdBufSourceState, &cmd->rect);
        else
            R_DisableScissorViewport(&gfxCmdBufSourceState);
    }
    Advance(execState);
}

void ResolveCompositeCmd(GfxRenderCommandExecState *execState)
{
    FlushTess();
    R_SetRenderTargetSize(&gfxCmdBufSourceState, backEnd.defaultRenderTarget);
    R_SetRenderTarget({&gfxCmdBufSourceState, &gfxCmdBufState}, backEnd.defaultRenderTarget);
    if (const auto *cmd = Payload<GfxCmdResolveComposite>(execState)) {
        if (cmd->callback)
            cmd->callback(gfxRenderTargets[R_RENDERTARGET_COMPOSITE].image);
    }
    Advance(execState);
}

void ProjectionSetCmd(GfxRenderCommandExecState *execState)
{
    FlushTess();
    if (const auto *cmd = Payload<GfxCmdProjectionSet>(execState)) {
        if (cmd->projection == 0)
            R_Set2D(&gfxCmdBufSourceState);
        else if (cmd->projection == 1)
            R_Set3D(&gfxCmdBufSourceState);
        else
            Com_PrintError(CON_CHANNEL_GFX, "Invalid projection type\n");
    }
    Advance(execState);
}

template <class T, void (*Draw)(const T *)> void PictureCmd(GfxRenderCommandExecState *execState)
{
    if (const T *cmd = Payload<T>(execState))
        Draw(cmd);
    Advance(execState);
}

void QuadList2DCmd(GfxRenderCommandExecState *execState)
{
    if (const auto *cmd = Payload<GfxCmdDrawQuadList2D>(execState))
        RB_DrawQuadList2DCmd(cmd, Header(execState)->byteCount - static_cast<int>(sizeof(GfxCmdHeader)));
    Advance(execState);
}

} // namespace

const GfxRenderCommandHandler RB_RenderCommandTable[RC_COUNT] = {
    nullptr,
    SetCustomConstantCmd,
    SetMaterialColorCmd,
    SkipCmd,
    SkipCmd,
    ClearScreenCmd,
    BeginViewCmd,
    SetViewportCmd,
    SetScissorCmd,
    ResolveCompositeCmd,
    nullptr, // image copies: resolves and image copies are not built
    PictureCmd<GfxCmdStretchPic, RB_StretchPicCmd>,
    PictureCmd<GfxCmdStretchPic, RB_StretchPicFlipStCmd>,
    PictureCmd<GfxCmdStretchPicRotateXY, RB_StretchPicRotateXYCmd>,
    PictureCmd<GfxCmdStretchPicRotateST, RB_StretchPicRotateSTCmd>,
    PictureCmd<GfxCmdDrawQuadPic, RB_DrawQuadPicCmd>,
    PictureCmd<GfxCmdDrawFullScreenColoredQuad, RB_DrawFullScreenColoredQuadCmd>,
    nullptr, // text
    nullptr, // 3-D text
    SkipCmd,
    SkipCmd,
    nullptr, // points
    nullptr, // lines
    nullptr, // UI quads
    nullptr, // UI quads with a replaced image
    nullptr, // UI triangles
    nullptr, // triangles
    QuadList2DCmd,
    nullptr, // emblem layers
    nullptr, // composite stretch
    ProjectionSetCmd,
    PictureCmd<GfxCmdDrawFramed, RB_DrawFramedCmd>,
    nullptr, // shader constant sets
};

const char *RB_RenderCommandName(int id)
{
    return id >= 0 && id < RC_COUNT ? kCommandNames[id] : "";
}

void RB_ExecuteRenderCommandsLoop(const void *cmds, const int *window)
{
    if (!cmds)
        return;
    if (const GfxImage *ui3d = gfxRenderTargets[R_RENDERTARGET_UI3D].image)
        gfxCmdBufSourceState.input.codeImages[kTextureSrcUi3d] = ui3d;
    const int w = window ? *window : -1;
    GfxRenderCommandExecState execState = {cmds};
    for (;;) {
        if (reinterpret_cast<uintptr_t>(execState.cmd) & 3)
            break;
        const GfxCmdHeader *header = Header(&execState);
        if (header->id == RC_END_OF_LIST)
            break;
        // A command shorter than its header would never move the walk on.
        if (header->byteCount < sizeof(GfxCmdHeader)) {
            Com_PrintError(CON_CHANNEL_GFX, "render command %i of size %i ends the list\n", header->id,
                           header->byteCount);
            break;
        }
        const bool uiWindow = (header->ui3dWindowId & 0x80) != 0;
        const bool belongs = uiWindow ? (w >= 0 && w == (header->ui3dWindowId & 0x7f)) : w == -1;
        const GfxRenderCommandHandler handler = header->id < RC_COUNT ? RB_RenderCommandTable[header->id] : nullptr;
        if (!belongs || !handler) {
            Advance(&execState);
            continue;
        }
        const void *prev = execState.cmd;
        handler(&execState);
        if (execState.cmd == prev)
            break;
    }
    FlushTess();
}

void RB_BeginBackEndFrame(GfxBackEndData *data)
{
    backEnd.data = data;
    if (!data || !(data->issueFlags & kIssueBeginFrame))
        return;
    ++backEnd.frameCount;
    for (GfxRenderTarget &target : gfxRenderTargets)
        target.cleared = 0;
    backEnd.defaultRenderTarget = R_RENDERTARGET_FRAME_BUFFER;
    tess.indexCount = 0;
    tess.vertexCount = 0;
}

void RB_CallExecuteRenderCommands()
{
    GfxBackEndData *data = backEnd.data;
    if (!data)
        return;
    if (data->issueFlags & kIssueExecute) {
        R_InitCmdBufSourceState(&gfxCmdBufSourceState, &gfxCmdBufInput, 0);
        gfxCmdBufSourceState.input.data = data;
        R_InitCmdBufState(&gfxCmdBufState, data);
        R_SetRenderTargetSize(&gfxCmdBufSourceState, backEnd.defaultRenderTarget);
        R_SetRenderTarget({&gfxCmdBufSourceState, &gfxCmdBufState}, backEnd.defaultRenderTarget);
        R_SetViewportValues(&gfxCmdBufSourceState, 0, 0, static_cast<int>(vidConfig.words[0]),
                            static_cast<int>(vidConfig.words[1]));
        R_SetCodeConstant(&gfxCmdBufSourceState, kCinematicBlurBox, 0, 0, 0, 0);
        R_SetCodeConstant(&gfxCmdBufSourceState, kCinematicBlurBox2, 0, 0, 0, 0);
        if (data->commands && data->commands->cmds)
            RB_ExecuteRenderCommandsLoop(data->commands->cmds, nullptr);
        FlushTess();
        R_ShutdownCmdBufState(&gfxCmdBufState);
    }
    backEnd.endFrameQueryIndex = (backEnd.endFrameQueryIndex + 1) % 8;
}

void RB_EndFrame(uint32_t flags)
{
    // Without a swap chain there is nothing to present.
    (void)flags;
}

void RB_RegisterBackEndMemory()
{
    track_set_source_label("rb_backend");
    track_static_alloc(&backEnd, sizeof(backEnd), "backEnd", TRACK_RENDERER_GLOBALS);
    track_static_alloc(&tess, sizeof(tess), "tess", TRACK_RENDERER_GLOBALS);
    track_static_alloc(&gfxCmdBufInput, sizeof(gfxCmdBufInput), "gfxCmdBufInput", TRACK_RENDERER_GLOBALS);
}

void RB_SetOutdoorImage(const GfxImage *outdoorImage)
{
    gfxCmdBufInput.codeImages[kTextureSrcOutdoor] = outdoorImage;
}

int R_FindStaticModelAtOrigin(const float origin[3])
{
    if (!s_world.dpvs.smodelDrawInsts)
        return -1;
    for (uint32_t i = 0; i < s_world.dpvs.smodelCount; ++i) {
        const float *at = s_world.dpvs.smodelDrawInsts[i].origin;
        const float dx0 = at[0] - origin[0], dy = at[1] - origin[1], dz = at[2] - origin[2];
        if (dx0 * dx0 + dy * dy + dz * dz < 1.0f)
            return static_cast<int>(i);
    }
    return -1;
}
