/*
 * Runs the back end's side of a frame by walking lists of variable-length render commands and
 * handing each command to a handler picked by its id. RB_BeginBackEndFrame stores the frame's data
 * and resets per-frame state, RB_CallExecuteRenderCommands prepares the device and runs the list
 * piece by piece, and RB_EndFrame presents the result. The handlers share the global tess batch
 * and the command buffer's source state, so those here that change state first flush the geometry
 * gathered so far. A handler must also move the walk past its command, or the loop stops.
 */
#include "gfx_d3d/rb_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_drawsurf.h"
#include "universal/com_filedata.h"
#include "universal/com_filters.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/rb_draw2d.h"
#include "gfx_d3d/r_rendertarget.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_resolve.h"
#include "gfx_d3d/rb_corona.h"
#include "gfx_d3d/rb_drawmethods.h"
#include "gfx_d3d/rb_occlusion.h"
#include "gfx_d3d/rb_shadow.h"
#include "gfx_d3d/rb_stats.h"
#include "gfx_d3d/rb_sun.h"
#include "gfx_d3d/rb_timers.h"
#include "gfx_d3d/rb_ui3d.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"
#include "qcommon/com_print.h"
#include "ui/ui_main.h"
#include "win32/win_input.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"

GfxBackEnd backEnd;
// Null stands for the default image; read it through RB_HeatMapImage, which makes that choice.
const GfxImage *menuHeatMapImage;

namespace {

// Index of the code constant that SetMaterialColorCmd writes.
constexpr int kMaterialColor = 46;
constexpr int kCinematicBlurBox = 155;
constexpr int kCinematicBlurBox2 = 156;
// This and the next two are indices into the codeImages arrays, not texture handles.
constexpr int kTextureSrcOutdoor = 17;
constexpr int kTextureSrcUi3d = 33;
constexpr int kTextureSrcHeatMap = 40;
// Bits of the frame data's issueFlags. RB_EndFrame tests the execute bit in the flags it is given
// as well.
constexpr uint32_t kIssueBeginFrame = 1;
constexpr uint32_t kIssueExecute = 2;

// Indexed by command id, so the order must match that of RB_RenderCommandTable; a new command
// needs an entry at the same place in both.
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
    return RB_CmdHeader(execState);
}

// Null when the command is too short to hold a T. The handlers then leave out the work but still
// advance, so one short command does not end the list.
template <class T> const T *Payload(const GfxRenderCommandExecState *execState)
{
    return static_cast<const T *>(RB_CmdPayload(execState, sizeof(T)));
}

void Advance(GfxRenderCommandExecState *execState)
{
    RB_AdvanceCmd(execState);
}

// Geometry in the batch has to be drawn with the state it was gathered under. That is why the
// state-changing handlers call this before they touch constants, targets or viewports.
void FlushTess()
{
    RB_FlushTess();
}

// Stands in the table for the save-screen and saved-screen blend commands: they are stepped over
// without drawing.
void SkipCmd(GfxRenderCommandExecState *execState)
{
    Advance(execState);
}

void SetCustomConstantCmd(GfxRenderCommandExecState *execState)
{
    FlushTess();
    if (const auto *cmd = Payload<GfxCmdSetCustomConstant>(execState)) {
        // The type is used as a constant index, so a value outside the float4 code constants is
        // ignored.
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
        R_ClearScreen(RB_GlobalContext(), cmd->whichToClear, cmd->color, cmd->depth,
                      cmd->stencil);
    Advance(execState);
}

void BeginViewCmd(GfxRenderCommandExecState *execState)
{
    FlushTess();
    if (const auto *cmd = Payload<GfxCmdBeginView>(execState)) {
        // A command without view parameters leaves the view set before it in force.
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
    // The default target is set before the callback receives the composite image. This also
    // happens when the command has no callback, so later commands draw to the default target
    // either way.
    R_SetRenderTargetSize(&gfxCmdBufSourceState, backEnd.defaultRenderTarget);
    R_SetRenderTarget(RB_GlobalContext(), backEnd.defaultRenderTarget);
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
        // 0 selects the 2D projection and 1 the 3D one. Another value is reported and the
        // projection stays as it was.
        if (cmd->projection == 0)
            R_Set2D(&gfxCmdBufSourceState);
        else if (cmd->projection == 1)
            R_Set3D(&gfxCmdBufSourceState);
        else
            Com_PrintError(CON_CHANNEL_GFX, "Invalid projection type\n");
    }
    Advance(execState);
}

// The command carries its own copy of the set; only its scriptable constants are written.
void ConstantSetCmd(GfxRenderCommandExecState *execState)
{
    FlushTess();
    if (const auto *cmd = Payload<GfxShaderConstantSet>(execState)) {
        // The payload lies in a read-only list that guarantees only four-byte alignment, so the
        // set is copied to a proper local object before it is applied.
        GfxShaderConstantSet set;
        std::memcpy(&set, cmd, sizeof(set));
        R_ShaderConstantSetApply(&gfxCmdBufSourceState, &set);
    }
    Advance(execState);
}

// Adapts a plain draw function to the handler signature, adding the size check and the advance. It
// does not flush, so that is left to Draw.
template <class T, void (*Draw)(const T *)> void PictureCmd(GfxRenderCommandExecState *execState)
{
    if (const T *cmd = Payload<T>(execState))
        Draw(cmd);
    Advance(execState);
}

void BindHeatMap()
{
    gfxCmdBufSourceState.input.codeImages[kTextureSrcHeatMap] = RB_HeatMapImage();
}

// The command has a variable length, so the drawing function is also given the payload's size in
// bytes. The Payload test has already shown that this size covers at least the fixed part.
void QuadList2DCmd(GfxRenderCommandExecState *execState)
{
    if (const auto *cmd = Payload<GfxCmdDrawQuadList2D>(execState))
        RB_DrawQuadList2DCmd(cmd, Header(execState)->byteCount - static_cast<int>(sizeof(GfxCmdHeader)));
    Advance(execState);
}

} // namespace

const GfxCmdHeader *RB_CmdHeader(const GfxRenderCommandExecState *execState)
{
    return static_cast<const GfxCmdHeader *>(execState->cmd);
}

// The byte count asked for leaves out the header: a command with 12 bytes after its header
// satisfies a request for 12 and gives null for 16.
const void *RB_CmdPayload(const GfxRenderCommandExecState *execState, uint32_t bytes)
{
    const GfxCmdHeader *header = RB_CmdHeader(execState);
    if (header->byteCount < sizeof(GfxCmdHeader) + bytes)
        return nullptr;
    return header + 1;
}

int RB_CmdPayloadSize(const GfxRenderCommandExecState *execState)
{
    const int size = RB_CmdHeader(execState)->byteCount - static_cast<int>(sizeof(GfxCmdHeader));
    // A size field smaller than the header would make the difference negative, so it is reported
    // as zero.
    return size > 0 ? size : 0;
}

// Gives the header at the walk's position, or null when the walk must end: at the end marker, a
// misaligned position, too few bytes for a header, or a size that is too small or too large.
// Alignment and remaining room are tested before the header is read. With a null start the length
// is unknown and the size tests are left out, so such a list must have an end marker. The report
// flag affects only the printing.
const GfxCmdHeader *RB_WalkCmd(const GfxRenderCommandExecState *execState, bool report)
{
    if (reinterpret_cast<uintptr_t>(execState->cmd) & 3)
        return nullptr;
    // What is left of a list of known size (offsets, not an end pointer: a hand-made list may
    // give a size past the address space).
    const bool bounded = execState->start != nullptr;
    // In a list of 100 bytes with the walk 40 bytes in, 60 are left, so a command of 64 ends the
    // walk.
    const ptrdiff_t left = bounded ? execState->byteCount - (static_cast<const uint8_t *>(execState->cmd) -
                                                             static_cast<const uint8_t *>(execState->start))
                                   : 0;
    if (bounded && left < static_cast<ptrdiff_t>(sizeof(GfxCmdHeader)))
        return nullptr;
    const GfxCmdHeader *header = RB_CmdHeader(execState);
    if (header->id == RC_END_OF_LIST)
        return nullptr;
    // A command shorter than its header would never move the walk on.
    if (header->byteCount < sizeof(GfxCmdHeader)) {
        if (report)
            Com_PrintError(CON_CHANNEL_GFX, "render command %i of size %i ends the list\n", header->id,
                           header->byteCount);
        return nullptr;
    }
    if (bounded && header->byteCount > left) {
        if (report)
            Com_PrintError(CON_CHANNEL_GFX, "render command %i of size %i runs past the list's end\n", header->id,
                           header->byteCount);
        return nullptr;
    }
    return header;
}

// Relies on the command's own size field, so it should follow a successful RB_WalkCmd, which has
// shown that the size moves the walk forward.
void RB_AdvanceCmd(GfxRenderCommandExecState *execState)
{
    execState->cmd = static_cast<const uint8_t *>(execState->cmd) + RB_CmdHeader(execState)->byteCount;
}

bool RB_CmdInUI3DWindow(const GfxCmdHeader *header)
{
    // Bit 0x80 marks a command meant for a UI window and the low seven bits give the window: 0x83
    // is window 3. Without the bit the low bits are not considered.
    return (header->ui3dWindowId & 0x80) && (header->ui3dWindowId & 0x7f) < UI3D_MAX_NUM_TEXTURE_WINDOWS;
}

// Does nothing on an empty batch, so it can be called before a state change without checking.
void RB_FlushTess()
{
    if (tess.indexCount)
        RB_EndTessSurface();
}

// Indexed by command id and kept in the same order as kCommandNames. The end marker has no handler
// because the walk stops before it could be dispatched.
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
    RB_PcCopyImageGenMipCmd,
    PictureCmd<GfxCmdStretchPic, RB_StretchPicCmd>,
    PictureCmd<GfxCmdStretchPic, RB_StretchPicFlipStCmd>,
    PictureCmd<GfxCmdStretchPicRotateXY, RB_StretchPicRotateXYCmd>,
    PictureCmd<GfxCmdStretchPicRotateST, RB_StretchPicRotateSTCmd>,
    PictureCmd<GfxCmdDrawQuadPic, RB_DrawQuadPicCmd>,
    PictureCmd<GfxCmdDrawFullScreenColoredQuad, RB_DrawFullScreenColoredQuadCmd>,
    RB_DrawText2DCmd,
    RB_DrawText3DCmd,
    SkipCmd,
    SkipCmd,
    RB_DrawPointsCmd,
    RB_DrawLinesCmd,
    RB_DrawUIQuadsCmd,
    RB_DrawUIQuadsReplaceImageCmd,
    RB_DrawUITrianglesCmd,
    RB_DrawTrianglesCmd,
    QuadList2DCmd,
    RB_DrawEmblemLayerCmd,
    RB_StretchCompositeCmd,
    ProjectionSetCmd,
    PictureCmd<GfxCmdDrawFramed, RB_DrawFramedCmd>,
    ConstantSetCmd,
};

// An id outside the table gives an empty string, never null, so the result can go straight into an
// event name.
const char *RB_RenderCommandName(int id)
{
    return id >= 0 && id < RC_COUNT ? kCommandNames[id] : "";
}

// A missing list, a list without storage and a size that is not positive all count as zero bytes.
int RB_CmdListBytes(const GfxCmdArray *list)
{
    return list && list->cmds && list->byteSize > 0 ? list->byteSize : 0;
}

// The bytes of a view's own commands from `at`: up to and with their end marker, or all that is
// left when a command breaks the walk first.
static int RB_ViewCmdsBytes(const uint8_t *at, int left)
{
    // The walk starts its own bounded list here, so the offsets it checks are relative to the
    // section. Nothing is reported, as this pass only measures.
    GfxRenderCommandExecState walk = {at, at, left};
    while (RB_WalkCmd(&walk, false))
        RB_AdvanceCmd(&walk);
    // The walk stops at the end marker, or at a command that breaks it.
    const int offset = static_cast<int>(static_cast<const uint8_t *>(walk.cmd) - at);
    // The header is read again only when enough bytes remain for one. The marker is included in
    // the size, so the next piece begins after it.
    if (left - offset >= static_cast<int>(sizeof(GfxCmdHeader)) && RB_CmdHeader(&walk)->id == RC_END_OF_LIST)
        return offset + static_cast<int>(sizeof(GfxCmdHeader));
    return left;
}

// Cuts the frame's list, from front to back, into main pieces and the sections embedded in it.
// With 1000 bytes and a view's section of 200 at offset 300, the pieces are main 0 to 300, the
// view 300 to 500 and main 500 to 1000. The caller's array must have room for two pieces per
// section and one more.
int RB_FrameCmdPieces(const GfxBackEndData *data, RbCmdPiece *pieces)
{
    if (!data || !data->commands || !data->commands->cmds)
        return 0;
    const uint8_t *base = data->commands->cmds;
    const int size = RB_CmdListBytes(data->commands);
    // The views' own commands and the off-screen sections in the list, by where they start.
    constexpr int kSlots = static_cast<int>(GFX_MAX_CLIENT_VIEWS) + static_cast<int>(GFX_OFFSCREEN_SECTION_LIMIT);
    int starts[kSlots];
    int views[kSlots];
    int viewCount = 0;
    // Adds a section in order of its offset. A start that is null, outside the list or not on a
    // four-byte boundary is ignored, and its bytes then stay part of whatever piece surrounds
    // them.
    const auto add = [&](const void *at, int view) {
        const auto *cmds = static_cast<const uint8_t *>(at);
        if (!cmds || cmds < base || cmds >= base + size || ((cmds - base) & 3))
            return;
        int i = viewCount++;
        // Larger offsets move up one slot to make room. Equal offsets keep the order they were
        // added in, so a view comes before an off-screen section with the same start, and the
        // second of the two is passed over below.
        for (; i > 0 && starts[i - 1] > cmds - base; --i) {
            starts[i] = starts[i - 1];
            views[i] = views[i - 1];
        }
        starts[i] = static_cast<int>(cmds - base);
        views[i] = view;
    };
    const int count = data->viewInfo ? std::min<int>(data->viewInfoCount, GFX_MAX_CLIENT_VIEWS) : 0;
    for (int v = 0; v < count; ++v)
        add(data->viewInfo[v].renderCmds, v);
    // Clamped at both ends, so that a bad count can neither read past the section array nor
    // overfill the slots.
    const int offscreen = std::clamp<int>(data->offscreenCmdCount, 0, GFX_OFFSCREEN_SECTION_LIMIT);
    for (int i = 0; i < offscreen; ++i)
        add(data->offscreenCmds[i], RB_CMD_PIECE_OFFSCREEN);
    int pieceCount = 0;
    int at = 0;
    for (int i = 0; i < viewCount; ++i) {
        // Two views never share commands; a start inside the one before is not a list of its own.
        if (starts[i] < at)
            continue;
        // Commands between the last section and this one belong to the main pass; sections that
        // touch leave no empty piece between them.
        if (starts[i] > at)
            pieces[pieceCount++] = {base + at, starts[i] - at, RB_CMD_PIECE_MAIN};
        const int bytes = RB_ViewCmdsBytes(base + starts[i], size - starts[i]);
        pieces[pieceCount++] = {base + starts[i], bytes, views[i]};
        at = starts[i] + bytes;
    }
    // What follows the last section is main too. For a list without sections this is its single
    // piece.
    if (at < size)
        pieces[pieceCount++] = {base + at, size - at, RB_CMD_PIECE_MAIN};
    return pieceCount;
}

// Runs the commands of one destination: the screen when window is null, otherwise the UI window
// with that number. The caller sets target, viewport and source state beforehand; only a few
// shared images are bound here.
void RB_ExecuteRenderCommandsLoop(const void *cmds, const int *window, int byteCount)
{
    if (!cmds)
        return;
    const PixNamedEventScope event("RB_ExecuteRenderCommandsLoop");
    BindHeatMap();
    if (const GfxImage *ui3d = gfxRenderTargets[R_RENDERTARGET_UI3D].image)
        gfxCmdBufSourceState.input.codeImages[kTextureSrcUi3d] = ui3d;
    // Multiplayer menus and HUD may sample the sonar picture; zombies has none.
    if (!R_IsZombiesRendering())
        gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_SONAR_COLOR] = R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SONAR);
    // Minus one stands for the screen, as no window number taken from seven bits can equal it.
    const int w = window ? *window : -1;
    const bool bounded = byteCount != RB_CMD_LIST_UNBOUNDED;
    // For a list of unknown length the start stays null, which RB_WalkCmd takes as a sign to go by
    // the end marker alone.
    GfxRenderCommandExecState execState = {cmds, bounded ? cmds : nullptr, bounded ? byteCount : 0};
    for (;;) {
        const GfxCmdHeader *header = RB_WalkCmd(&execState, true);
        if (!header)
            break;
        const bool uiWindow = (header->ui3dWindowId & 0x80) != 0;
        // With window 3, a command with id byte 0x83 runs, while one for window 2 or for the
        // screen is stepped over. With no window, only commands without bit 0x80 run.
        const bool belongs = uiWindow ? (w >= 0 && w == (header->ui3dWindowId & 0x7f)) : w == -1;
        const GfxRenderCommandHandler handler = header->id < RC_COUNT ? RB_RenderCommandTable[header->id] : nullptr;
        // Commands for another destination and ids without a handler are passed over by their
        // size, so the rest of the list still runs.
        if (!belongs || !handler) {
            Advance(&execState);
            continue;
        }
        const void *prev = execState.cmd;
        {
            const PixNamedEventScope commandEvent(RB_RenderCommandName(header->id), 0xFFFFFF);
            handler(&execState);
        }
        // A handler that did not advance would be called on the same command for ever, so the loop
        // ends instead.
        if (execState.cmd == prev)
            break;
    }
    // The last batch has no later state change to flush it, so it is drawn here before the caller
    // changes the target or source state.
    FlushTess();
}

void RB_BeginBackEndFrame(GfxBackEndData *data)
{
    // The data is stored even when the frame does not begin or is null, because RB_Draw3D and
    // RB_CallExecuteRenderCommands read it from backEnd and return on null.
    backEnd.data = data;
    backEnd.ui3dWindowsRendered = false;
    if (!data || !(data->issueFlags & kIssueBeginFrame))
        return;
    ++backEnd.frameCount;
    for (GfxRenderTarget &target : gfxRenderTargets)
        target.cleared = 0;
    backEnd.defaultRenderTarget = R_RENDERTARGET_FRAME_BUFFER;
    RB_SetPostFxFullViewport();
    R_Cinematic_UpdateFrame(false);
    RB_CheckTextureFilterDvars();
    // Resetting the counts discards geometry left over from an earlier frame; a flush here would
    // draw it into the new one.
    tess.indexCount = 0;
    tess.vertexCount = 0;
}

namespace {

void Draw3DView(const GfxBackEndData *data, int v)
{
    ASSERT_MSG(v >= 0 && v < data->viewInfoCount, "v doesn't index data->viewInfoCount\n\t%i not in [0, %i)", v,
               data->viewInfoCount);
    // The index is tested again after the assertion so that a bad one is refused and not merely
    // reported. The fixed limit on client views applies too, whatever count the data gives.
    if (v < 0 || v >= data->viewInfoCount || v >= GFX_MAX_CLIENT_VIEWS)
        return;
    const PixNamedEventScope event(
        PIXEventName("RB_Draw3D c=%d v=%d/%d", data->viewInfo[v].localClientNum, v, data->viewInfoCount));
    RB_Draw3DInternal(&data->viewInfo[v]);
}

} // namespace

// Draws the view the frame data selects and, if that view is paired, the one before it: index 3
// gives view 3 and then view 2. Draw3DView checks the second index itself, so a paired view 0 does
// not lead to a read at -1.
void RB_Draw3D()
{
    const GfxBackEndData *data = backEnd.data;
    if (!data || data->viewInfoCount <= 0 || !data->viewInfo)
        return;
    const int v = data->viewInfoIndex;
    if (v < 0 || v >= data->viewInfoCount || v >= GFX_MAX_CLIENT_VIEWS)
        return;
    const bool paired = data->viewInfo[v].pairedWithPrevious;
    Draw3DView(data, v);
    if (paired)
        Draw3DView(data, v - 1);
}

// Draws the 2D part of the frame when the execute bit is set, but moves on to the next
// end-of-frame query either way. RB_BeginBackEndFrame must have stored the data first.
void RB_CallExecuteRenderCommands()
{
    GfxBackEndData *data = backEnd.data;
    if (!data)
        return;
    if (data->issueFlags & kIssueExecute) {
        const PixNamedEventScope event("RB_CallExecuteRenderCommands");
        RB_BeginGpuTimer("2D");
        // The frame's timer graphs stack downwards from the top of the screen.
        R_PerfTimerClearLayout();
        R_InitFrameBufferRenderTarget();
        if (data->viewInfoCount > 0)
            RB_DrawCommandsCommon();
        // The immediate context's state; the first frame of a device also makes the shaders'
        // constant buffers and binds them to it. The windows below draw through it.
        RB_InitBackendCmdBufState(dx.context, data);
        if (R_CreateConstantBuffers())
            R_BindConstantBuffers(dx.context);
        R_CreateOcclusionQueries();
        R_CreateCoronaQueries();
        // The UI texture windows, also for a frame of menus only.
        RB_UI3D_RenderFrameWindows(data);
        // The source state starts afresh for the main list after the UI windows have been
        // rendered, so the data pointer, target, viewport, constants and images are set after this
        // call.
        R_InitCmdBufSourceState(&gfxCmdBufSourceState, &gfxCmdBufInput, 0);
        gfxCmdBufSourceState.input.data = data;
        // What the list draws is counted as "2d", not as the windows' or the default stage's.
        RB_SetPrimStatsStage(&gfxCmdBufState.stats, GFX_PRIM_STATS_STAGE_2D);
        R_SetRenderTargetSize(&gfxCmdBufSourceState, backEnd.defaultRenderTarget);
        R_SetRenderTarget(RB_GlobalContext(), backEnd.defaultRenderTarget);
        R_SetViewportValues(&gfxCmdBufSourceState, 0, 0, static_cast<int>(vidConfig.words[0]),
                            static_cast<int>(vidConfig.words[1]));
        R_SetCodeConstant(&gfxCmdBufSourceState, kCinematicBlurBox, 0, 0, 0, 0);
        R_SetCodeConstant(&gfxCmdBufSourceState, kCinematicBlurBox2, 0, 0, 0, 0);
        BindHeatMap();
        R_UI3D_SetupSource(&gfxCmdBufSourceState, &data->ui3d);
        if (data->qrCodes)
            R_SetQrCodeConstants(&gfxCmdBufSourceState, data->qrCodes);
        // The main pass runs to the list's real end: the views' own commands, each closed by its
        // end marker, were run by their views' passes and are passed over; each off-screen
        // section runs on its own, in its place.
        RbCmdPiece pieces[RB_CMD_PIECE_MAX];
        const int pieceCount = RB_FrameCmdPieces(data, pieces);
        if (pieceCount > 0) {
            const PixNamedEventScope cmdsEvent("backEndData->cmds");
            for (int i = 0; i < pieceCount; ++i) {
                if (pieces[i].view == RB_CMD_PIECE_MAIN || pieces[i].view == RB_CMD_PIECE_OFFSCREEN)
                    RB_ExecuteRenderCommandsLoop(pieces[i].cmds, nullptr, pieces[i].byteCount);
            }
        }
        R_GPU_DrawTimers();
        // Geometry the timer graphs may have left in the batch has to go out before the command
        // buffer state is shut down.
        FlushTess();
        R_ShutdownCmdBufState(&gfxCmdBufState);
        RB_EndGpuTimer();
        RB_EndPrimStatsStage(&gfxCmdBufState.stats);
    }
    // Taken and ended every frame, executed or not.
    backEnd.endFrameQuery = backEnd.endFrameQueries[backEnd.endFrameQueryIndex];
    // The queries are used in turn, wrapping to the first after the last, so one is ended again
    // only after the others have had their turn.
    backEnd.endFrameQueryIndex = (backEnd.endFrameQueryIndex + 1) % RB_END_FRAME_QUERY_COUNT;
    // The slot is null until RB_CreateEndFrameQueries has filled it, and then there is nothing to
    // end.
    if (backEnd.endFrameQuery && dx.context) {
        Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
        // A Direct3D 11 event query has no Begin: End places it in the command stream, and it
        // signals once the GPU has finished what came before. The immediate context is not
        // thread-safe, hence the critical section around the call.
        dx.context->End(backEnd.endFrameQuery);
        Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    }
}

// A frame that was not executed is not presented, so the picture on the screen stays as it was.
void RB_EndFrame(uint32_t flags)
{
    if (!(flags & kIssueExecute))
        return;
    R_GPU_EndFrame();
    RB_Present();
    // The ramp is set again when the ignore setting changed or something marked the ramp dirty,
    // not on each frame.
    if ((r_ignorehwgamma && Dvar_GetModified(r_ignorehwgamma)) || R_IsGammaRampDirty()) {
        if (r_ignorehwgamma)
            Dvar_ClearModified(r_ignorehwgamma);
        R_ClearGammaRampDirty();
        // Both marks are already cleared, so while hardware gamma is ignored a dirty ramp is
        // dropped. Turning the setting off marks it modified, and the ramp is then set.
        if (!r_ignorehwgamma || !Dvar_GetBool(r_ignorehwgamma))
            R_SetHardwareGamma();
    }
}

void RB_CheckTextureFilterDvars()
{
    // One change is taken a frame, in this order; the samplers read the values when they are made.
    const dvar_t *const dvars[] = {r_texFilterAnisoMax, r_texFilterDisable, r_texFilterAnisoMin, r_texFilterMipMode,
                                   r_texFilterMipBias};
    for (const dvar_t *dvar : dvars) {
        if (dvar && Dvar_GetModified(dvar)) {
            Dvar_ClearModified(dvar);
            return;
        }
    }
}

// Presents the frame and then does once-a-frame upkeep. Without a swap chain only the present is
// left out; the steps after it still run.
void RB_Present()
{
    if (auto *swapChain = static_cast<IDXGISwapChain *>(dx.swapChain)) {
        const bool vsync =
            (r_vsync && Dvar_GetBool(r_vsync)) || (r_loadingScreen && Dvar_GetBool(r_loadingScreen));
        const PixNamedEventScope event("Present");
        // A sync interval of 1 waits for the vertical blank and 0 presents at once. The loading
        // screen setting turns the wait on even when r_vsync is off.
        swapChain->Present(vsync ? 1 : 0, 0);
    }
    // A new filter quality takes effect here: the sampler states made with the old one go and
    // are made again on their next use.
    if (r_texFilterQuality && Dvar_HasLatchedValue(r_texFilterQuality)) {
        // The latched value becomes current before the samplers are released, so samplers made
        // afterwards see the new quality.
        Dvar_MakeLatchedValueCurrent(r_texFilterQuality);
        R_ReleaseSamplerStates();
    }
    // Shaders are warmed only on a device of this process's own.
    if (dx.context && r_warmShaders && Dvar_GetBool(r_warmShaders))
        R_WarmShaders();
    // The system cursor shows while the input layer asked for it or the menus show theirs.
    IN_StepCursorDisplayCount(g_wmv.cursorShown || UI_IsMenuCursorVisible());
    // No stereo output exists here: the flag the front end reads stays clear.
    R_SetStereo3DActive(false);
}

void R_SortAllMaterials()
{
    R_RefreshSortedMaterials();
    // Without fast files the list registration built is sorted again.
    if (!IsFastFileLoad())
        R_ResortMaterials(rgp.sortedMaterials, rgp.materialCount);
}

// Fills only empty slots, so calling it again neither replaces nor leaks a query. A slot whose
// creation fails stays null, which the end of the frame allows for.
void RB_CreateEndFrameQueries()
{
    if (!dx.device)
        return;
    const D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
    for (ID3D11Query *&query : backEnd.endFrameQueries) {
        if (!query)
            dx.device->CreateQuery(&desc, &query);
    }
}

void RB_ReleaseEndFrameQueries()
{
    for (ID3D11Query *&query : backEnd.endFrameQueries) {
        if (query)
            query->Release();
        query = nullptr;
    }
    // This is a second pointer to one of the queries released above and holds no reference of its
    // own, so it is cleared without a release.
    backEnd.endFrameQuery = nullptr;
}

// Writes count output levels between 0 and 1. Brightness shifts the input by a constant and the
// curve is applied afterwards; at brightness 1 the shift is zero.
void RB_BuildGammaRamp(float brightness, int count, float *out)
{
    // Values that are not finite are handled first, since clamping would let a NaN through to
    // every entry of the ramp.
    const float b = std::isfinite(brightness) ? std::clamp(brightness, 0.5f, 1.5f) : 1.0f;
    // Brightness 1.5 gives a shift of 0.5 * 32 / 255, about 0.063, and 0.5 gives the same amount
    // downwards.
    const float base = (b - 1.0f) * 32.0f / 255.0f;
    for (int i = 0; i < count; ++i) {
        // Dividing by count and not count - 1 means the top entry falls just short of 1 at normal
        // brightness: 255 / 256 for 256 entries. The clamp matters at the ends, where the shift
        // would leave the range.
        const float x = std::clamp(base + static_cast<float>(i) / static_cast<float>(count), 0.0f, 1.0f);
        float y = x * x;
        // The squared input is treated as linear light and encoded with the sRGB curve, whose
        // straight part covers the darkest values. At normal brightness an input of 0.5 becomes
        // 0.25 and comes out as about 0.537.
        y = y > 0.0031308f ? 1.055f * std::pow(y, 1.0f / 2.4f) - 0.055f : 12.92f * y;
        out[i] = y;
    }
}

void RB_SetGammaRamp()
{
    auto *swapChain = static_cast<IDXGISwapChain *>(dx.swapChain);
    IDXGIOutput *output = nullptr;
    // GetContainingOutput hands over a reference, so each path after this one has to release the
    // output.
    if (!swapChain || FAILED(swapChain->GetContainingOutput(&output)) || !output)
        return;
    // Static storage keeps these large tables off the stack, which also means the function must
    // not run on two threads at once.
    static DXGI_GAMMA_CONTROL_CAPABILITIES caps;
    static DXGI_GAMMA_CONTROL control;
    // The number of points comes from the display's driver. Zero means there is no ramp to set,
    // and more than the maximum would overrun the curve and control arrays.
    if (FAILED(output->GetGammaControlCapabilities(&caps)) || !caps.NumGammaControlPoints ||
        caps.NumGammaControlPoints > DXGI_GAMMA_CONTROL_POINTS_MAX) {
        output->Release();
        return;
    }
    // Neutral scale and offset leave the result to the curve alone.
    control.Scale = {1.0f, 1.0f, 1.0f};
    control.Offset = {0.0f, 0.0f, 0.0f};
    static float curve[DXGI_GAMMA_CONTROL_POINTS_MAX];
    const int count = static_cast<int>(caps.NumGammaControlPoints);
    RB_BuildGammaRamp(r_brightness ? Dvar_GetFloat(r_brightness) : 1.0f, count, curve);
    // One curve serves red, green and blue, so brightness does not tint the picture.
    for (int i = 0; i < count; ++i)
        control.GammaCurve[i] = {curve[i], curve[i], curve[i]};
    output->SetGammaControl(&control);
    output->Release();
}

void RB_RegisterBackEndMemory()
{
    track_set_source_label("rb_backend");
    track_static_alloc(&backEnd, sizeof(backEnd), "backEnd", TRACK_RENDERER_GLOBALS);
    track_static_alloc(&tess, sizeof(tess), "tess", TRACK_RENDERER_GLOBALS);
    track_static_alloc(&gfxCmdBufInput, sizeof(gfxCmdBufInput), "gfxCmdBufInput", TRACK_RENDERER_GLOBALS);
}

Material *RB_GetMaterial(const char *name)
{
    return Material_RegisterHandle(name, 0, false, -1);
}

const GfxImage *RB_HeatMapImage()
{
    return menuHeatMapImage ? menuHeatMapImage : rgp.defaultImage;
}

// Stored in the shared input and not in the source state, because R_InitCmdBufSourceState is
// handed that input for each executed frame, while R_LoadWorld sets the image only once per world.
void RB_SetOutdoorImage(const GfxImage *outdoorImage)
{
    gfxCmdBufInput.codeImages[kTextureSrcOutdoor] = outdoorImage;
}

// Finds the first static model less than one unit from the point, not the nearest, and returns -1
// when there is none or no world is loaded.
int R_FindStaticModelAtOrigin(const float origin[3])
{
    // The loaded world: a fast-file world is not the BSP record.
    const GfxWorld *world = rgp.world;
    if (!world || !world->dpvs.smodelDrawInsts)
        return -1;
    for (uint32_t i = 0; i < world->dpvs.smodelCount; ++i) {
        const float *at = world->dpvs.smodelDrawInsts[i].origin;
        const float dx0 = at[0] - origin[0], dy = at[1] - origin[1], dz = at[2] - origin[2];
        // Squared distances avoid a root, and the limit itself is excluded: an offset of 0.5 on
        // each axis gives 0.75 and matches, while 1 along a single axis does not.
        if (dx0 * dx0 + dy * dy + dz * dz < 1.0f)
            return static_cast<int>(i);
    }
    return -1;
}

float RB_GetScenePixelAspect()
{
    return 1.0f;
}

bool RB_IsHalfHeightWaypointFrame()
{
    return false;
}
