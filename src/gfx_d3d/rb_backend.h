#pragma once
// The back end's spine: one frame's render command list run command by command through the
// command table, in the main pass or in the pass of one UI texture window, and the frame around
// it. The dedicated server has no device and never issues a frame.
#include <cstdint>

#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/rb_state.h"

struct GfxBackEnd {
    GfxBackEndData *data;
    int frameCount;
    uint8_t defaultRenderTarget;
    int endFrameQueryIndex;
};
extern GfxBackEnd backEnd;

struct GfxRenderCommandExecState {
    const void *cmd;
};

// The payloads of the state commands, after the command header.
struct GfxCmdSetCustomConstant {
    int32_t type;
    float vec[4];
};
struct GfxCmdSetMaterialColor {
    float color[4];
};
struct GfxCmdClearScreen {
    uint8_t whichToClear;
    uint8_t stencil;
    uint8_t pad[2];
    float depth;
    float color[4];
};
struct GfxCmdBeginView {
    GfxSceneDef sceneDef;
    const GfxViewParms *viewParms;
};
struct GfxCmdSetViewport {
    GfxViewport viewport;
};
struct GfxCmdSetScissor {
    int32_t enabled;
    GfxViewport rect;
};
struct GfxCmdResolveComposite {
    void (*callback)(const GfxImage *image);
};
struct GfxCmdProjectionSet {
    int32_t projection;
};

typedef void (*GfxRenderCommandHandler)(GfxRenderCommandExecState *execState);
// The 33 slots by command id; null where no handler is built or the id has none.
extern const GfxRenderCommandHandler RB_RenderCommandTable[RC_COUNT];
const char *RB_RenderCommandName(int id);

// Walks one list: window null for the main pass, else the UI texture window whose commands run.
void RB_ExecuteRenderCommandsLoop(const void *cmds, const int *window);
void RB_CallExecuteRenderCommands();
void RB_BeginBackEndFrame(GfxBackEndData *data);
void RB_EndFrame(uint32_t flags);
void RB_RegisterBackEndMemory();
void RB_SetOutdoorImage(const GfxImage *outdoorImage);
// The first static model of the loaded world within 1 unit of the point; -1 without one.
int R_FindStaticModelAtOrigin(const float origin[3]);
