/*
 * Walks the renderer's front-end command list from a remembered byte offset and turns each 2-D
 * command into a RecordedDraw, leaving the other commands out. The recorder notes that offset when
 * it is built or cleared, and Draws reads the list again once its end has moved. Fills and
 * CountText filter what Draws returns. All of it works on renderer and UI globals, so the recorder
 * must live around the drawing code it watches.
 */
#include "support/ui_draw_recorder.h"

#include <cmath>
#include <cstring>

#include "client/cl_field.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"
#include "ui/ui_draw.h"

namespace {
// Fills recognises this material by its address, not by its name.
Material s_white = [] {
    Material material{};
    material.info.name = "white";
    return material;
}();

// A null material stays null too, so null in a record covers both cases.
const Material *DrawnMaterial(const Material *material)
{
    return material == rgp.defaultMaterial ? nullptr : material;
}

// The lowest byte is channel 0: 0xFF000080 gives colour[0] = 128/255, about 0.502, and colour[3] =
// 1.
void SetColour(RecordedDraw &draw, uint32_t bytes)
{
    draw.colourBytes = bytes;
    for (int i = 0; i < 4; ++i)
        draw.colour[i] = static_cast<float>((bytes >> (8 * i)) & 0xFF) / 255.0f;
}

// The payload starts right behind the header. Nothing checks the type here, so the caller must
// choose it by the header's id.
template <typename Payload> const Payload *PayloadOf(const GfxCmdHeader *header)
{
    return reinterpret_cast<const Payload *>(header + 1);
}

void ReadStretchPic(const GfxCmdStretchPic *cmd, RecordedDraw &draw)
{
    draw.kind = CL_DRAW_STRETCH_PIC;
    draw.x = cmd->x, draw.y = cmd->y, draw.w = cmd->width, draw.h = cmd->height;
    draw.s0 = cmd->s0, draw.t0 = cmd->t0, draw.s1 = cmd->s1, draw.t1 = cmd->t1;
    draw.extra = cmd->w;
    draw.material = DrawnMaterial(cmd->material);
    SetColour(draw, cmd->color);
}

void ReadRotateXY(const GfxCmdStretchPicRotateXY *cmd, RecordedDraw &draw)
{
    draw.kind = CL_DRAW_STRETCH_PIC_ROTATED;
    draw.x = cmd->x, draw.y = cmd->y, draw.w = cmd->width, draw.h = cmd->height;
    draw.s0 = cmd->s0, draw.t0 = cmd->t0, draw.s1 = cmd->s1, draw.t1 = cmd->t1;
    draw.angle = cmd->rotation;
    draw.extra = cmd->w;
    draw.material = DrawnMaterial(cmd->material);
    SetColour(draw, cmd->color);
}

// The texture square about its centre, before the turn.
void ReadRotateST(const GfxCmdStretchPicRotateST *cmd, RecordedDraw &draw)
{
    draw.kind = CL_DRAW_STRETCH_PIC_ROTATED;
    draw.x = cmd->x, draw.y = cmd->y, draw.w = cmd->width, draw.h = cmd->height;
    // Centre 0.5 with radius 0.25 gives texture coordinates from 0.25 to 0.75.
    draw.s0 = cmd->centerS - cmd->radiusST, draw.t0 = cmd->centerT - cmd->radiusST;
    draw.s1 = cmd->centerS + cmd->radiusST, draw.t1 = cmd->centerT + cmd->radiusST;
    draw.angle = cmd->rotation;
    draw.extra = 1.0f;
    draw.material = DrawnMaterial(cmd->material);
    SetColour(draw, cmd->color);
}

void ReadQuadPic(const GfxCmdDrawQuadPic *cmd, RecordedDraw &draw)
{
    draw.kind = CL_DRAW_QUAD_PIC;
    // Copies four corners of two floats each, so the command's vertices must keep that layout.
    std::memcpy(draw.quad, cmd->verts, sizeof(draw.quad));
    draw.extra = cmd->w;
    draw.material = DrawnMaterial(cmd->material);
    SetColour(draw, cmd->color);
}

void ReadFramed(const GfxCmdDrawFramed *cmd, RecordedDraw &draw)
{
    draw.kind = CL_DRAW_SIZED_PIC;
    draw.x = cmd->x, draw.y = cmd->y, draw.w = cmd->width, draw.h = cmd->height;
    draw.sizeX = cmd->borderX, draw.sizeY = cmd->borderY;
    draw.extra = cmd->borderST;
    draw.flags = static_cast<int>(cmd->flags);
    draw.material = DrawnMaterial(cmd->material);
    SetColour(draw, cmd->color);
}

void ReadText(const GfxCmdDrawText2D *cmd, RecordedDraw &draw)
{
    const bool cursor = (cmd->renderFlags & TEXT_RENDERFLAG_SHOW_CURSOR) != 0;
    draw.kind = cursor ? CL_DRAW_TEXT_WITH_CURSOR : CL_DRAW_TEXT;
    draw.x = cmd->x, draw.y = cmd->y;
    draw.angle = cmd->rotation;
    draw.font = cmd->font;
    draw.xScale = cmd->xScale, draw.yScale = cmd->yScale;
    draw.maxChars = cmd->maxChars;
    draw.renderFlags = cmd->renderFlags;
    // Without the cursor flag both cursor fields are zeroed, whatever the command holds in them.
    draw.cursorPos = cursor ? cmd->cursorPos : 0;
    draw.cursorChar = cursor ? static_cast<char>(cmd->cursorLetter) : '\0';
    draw.fxMaterial = cmd->fxMaterial;
    draw.fxMaterialGlow = cmd->fxMaterialGlow;
    draw.fxBirthTime = cmd->fxBirthTime;
    // The characters follow the command struct and end with a NUL. Assigning them to a std::string
    // copies them, so the record outlives the command list.
    draw.text = reinterpret_cast<const char *>(cmd + 1);
    SetColour(draw, cmd->color);
}

// False for commands that are not 2-D draws.
bool ReadDraw(const GfxCmdHeader *header, RecordedDraw &draw)
{
    switch (header->id) {
    case RC_STRETCH_PIC:
        ReadStretchPic(PayloadOf<GfxCmdStretchPic>(header), draw);
        return true;
    case RC_STRETCH_PIC_ROTATE_XY:
        ReadRotateXY(PayloadOf<GfxCmdStretchPicRotateXY>(header), draw);
        return true;
    case RC_STRETCH_PIC_ROTATE_ST:
        ReadRotateST(PayloadOf<GfxCmdStretchPicRotateST>(header), draw);
        return true;
    case RC_DRAW_QUAD_PIC:
        ReadQuadPic(PayloadOf<GfxCmdDrawQuadPic>(header), draw);
        return true;
    case RC_DRAW_FRAMED:
        ReadFramed(PayloadOf<GfxCmdDrawFramed>(header), draw);
        return true;
    case RC_DRAW_TEXT_2D:
        ReadText(PayloadOf<GfxCmdDrawText2D>(header), draw);
        return true;
    default:
        return false;
    }
}

} // namespace

// Repeats the trip through a byte with the same division as SetColour, so expected and recorded
// channels can be compared. For example 0.5 becomes 127.5, rounds to 128 and returns as 128/255,
// about 0.502; values outside 0 to 1 are clamped first.
float DrawnColour(float channel)
{
    const float clamped = channel < 0.0f ? 0.0f : channel > 1.0f ? 1.0f : channel;
    return static_cast<float>(std::lround(clamped * 255.0f)) / 255.0f;
}

std::vector<RecordedDraw> ClientDraws_FromCommands(int start)
{
    std::vector<RecordedDraw> draws;
    for (const GfxCmdHeader *header : RendererTest_CommandsFrom(start)) {
        // A fresh zeroed record for each command keeps fields that its kind does not set at 0 or
        // null.
        RecordedDraw draw{};
        if (ReadDraw(header, draw))
            draws.push_back(draw);
    }
    return draws;
}

int ClientDraws_CommandsEnd()
{
    return s_frontEndCmds.usedTotal;
}

UiDrawRecorder::UiDrawRecorder()
{
    g_uiAssets = UiAssets{};
    g_uiAssets.whiteMaterial = &s_white;
    // The 2-D commands queue whenever a frame is open on the list; the renderer stays unregistered,
    // as the code under test found it.
    if (!s_frontEndCmds.cmds)
        R_InitCmdBuffer();
    // The list the renderer's start names; it stays named after the recorder, as after a start.
    if (!s_cmdList)
        s_cmdList = &s_frontEndCmds;
    // A frame that is already open belongs to someone else. Only a frame opened here is marked as
    // owned, and only that one is closed by the destructor.
    if (!rg.inFrame) {
        rg.inFrame = true;
        m_ownsFrame = true;
    }
    // With the read end equal to the start, Draws returns an empty list until something new is
    // queued.
    m_start = m_readEnd = ClientDraws_CommandsEnd();
    Key_SetOverstrikeMode(0, false);
}

// Closing an owned frame also empties the list, so its commands do not leak into the next frame.
// In a frame opened elsewhere the queued commands are left alone.
UiDrawRecorder::~UiDrawRecorder()
{
    if (m_ownsFrame) {
        rg.inFrame = false;
        s_cmdList->usedTotal = 0;
        s_cmdList->usedCritical = 0;
        s_cmdList->lastCmd = nullptr;
    }
    Key_SetOverstrikeMode(0, false);
    g_uiAssets = UiAssets{};
}

// Read again only when commands were queued since, so that the draws stay put between calls.
const std::vector<RecordedDraw> &UiDrawRecorder::Draws() const
{
    const int end = ClientDraws_CommandsEnd();
    if (end != m_readEnd) {
        m_draws = ClientDraws_FromCommands(m_start);
        m_readEnd = end;
    }
    // The reference is to the cached vector: Clear, or a later call after new commands, replaces
    // its contents.
    return m_draws;
}

// Only moves the recorder's start forward; the commands themselves stay on the renderer's list.
void UiDrawRecorder::Clear()
{
    m_start = m_readEnd = ClientDraws_CommandsEnd();
    m_draws.clear();
}

const Material *UiDrawRecorder::White()
{
    return &s_white;
}

std::vector<RecordedDraw> UiDrawRecorder::Fills() const
{
    std::vector<RecordedDraw> fills;
    for (const RecordedDraw &draw : Draws()) {
        // White pictures of another kind, such as rotated or quad ones, do not count as fills.
        if (draw.material == &s_white && draw.kind == CL_DRAW_STRETCH_PIC)
            fills.push_back(draw);
    }
    return fills;
}

// Counts text draws, not occurrences: "aa" in one drawn "aaaa" adds 1. An empty text matches every
// text draw.
int UiDrawRecorder::CountText(const std::string &text) const
{
    int count = 0;
    for (const RecordedDraw &draw : Draws()) {
        if ((draw.kind == CL_DRAW_TEXT || draw.kind == CL_DRAW_TEXT_WITH_CURSOR) &&
            draw.text.find(text) != std::string::npos)
            ++count;
    }
    return count;
}
