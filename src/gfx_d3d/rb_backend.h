#pragma once
// The back end's spine: one frame's render command list run command by command through the
// command table, in the main pass or in the pass of one UI texture window, and the frame around
// it. The dedicated server has no device and never issues a frame.
#include <cstdint>

#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/rb_state.h"

struct Material;

enum : int {
    RB_END_FRAME_QUERY_COUNT = 8,
};

struct GfxBackEnd {
    GfxBackEndData *data;
    int frameCount;
    uint8_t defaultRenderTarget;
    int endFrameQueryIndex;
    // The ring the CPU's lead over the device is bounded by, and the query of the current frame.
    ID3D11Query *endFrameQueries[RB_END_FRAME_QUERY_COUNT];
    ID3D11Query *endFrameQuery;
    // The UI texture windows of the current issue are drawn (by the scene pass or the 2-D pass).
    bool ui3dWindowsRendered;
};
extern GfxBackEnd backEnd;

struct GfxRenderCommandExecState {
    const void *cmd;
    // Where the list starts and its size in bytes; null for a list known only by its end marker.
    const void *start = nullptr;
    int byteCount = 0;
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

// Reading one command through the execution state: its header, its payload when the command holds
// at least `bytes` of it (null otherwise: a short command is read as nothing), the payload's size,
// and the step past it.
const GfxCmdHeader *RB_CmdHeader(const GfxRenderCommandExecState *execState);
const void *RB_CmdPayload(const GfxRenderCommandExecState *execState, uint32_t bytes);
int RB_CmdPayloadSize(const GfxRenderCommandExecState *execState);
void RB_AdvanceCmd(GfxRenderCommandExecState *execState);
// The command the walk stands at when the whole of it lies in the list; null at the end marker
// or the list's end, and for a command misaligned, shorter than its header or reaching past the
// end (those print why they end the list when `report`). Every step of the walk reads through it.
const GfxCmdHeader *RB_WalkCmd(const GfxRenderCommandExecState *execState, bool report);
// Whether a command belongs to the pass of one UI texture window (window byte 0x80 | i, i < 6).
bool RB_CmdInUI3DWindow(const GfxCmdHeader *header);
// Draws and empties `tess` when it holds indices.
void RB_FlushTess();

typedef void (*GfxRenderCommandHandler)(GfxRenderCommandExecState *execState);
// The 33 slots by command id; null where no handler is built or the id has none.
extern const GfxRenderCommandHandler RB_RenderCommandTable[RC_COUNT];
const char *RB_RenderCommandName(int id);

enum : int {
    // The length of a list known only by its end marker (a view's own commands).
    RB_CMD_LIST_UNBOUNDED = -1,
};
// Walks one list: window null for the main pass, else the UI texture window whose commands run.
// A list of known length (its bytes used) ends at that length, and a command reaching past it
// ends it too.
void RB_ExecuteRenderCommandsLoop(const void *cmds, const int *window, int byteCount = RB_CMD_LIST_UNBOUNDED);
// The bytes the loop may walk of a frame's list. The front end rewinds the array when its frame
// ends (the bytes stay for the back end), so this is the buffer's size.
int RB_CmdListBytes(const GfxCmdArray *list);
// One stretch of a frame's list: a view's own commands (up to and with their end marker) or a
// stretch of the frame's main pass between them.
struct RbCmdPiece {
    const void *cmds;
    int byteCount;
    int view; // the view whose commands these are; -1 for the main pass, -2 an off-screen section
};
enum : int {
    RB_CMD_PIECE_MAIN = -1,
    RB_CMD_PIECE_OFFSCREEN = -2,
    // A stretch of the main pass before each view's list or off-screen section, one after the last.
    RB_CMD_PIECE_MAX = 2 * (4 + GFX_OFFSCREEN_SECTION_LIMIT) + 1,
};
// The frame's list cut into its pieces, in list order: every view whose own commands lie in the
// frame's list has them as a piece of its own, each off-screen section is one, and the main pass is
// the rest. Returns the count.
int RB_FrameCmdPieces(const GfxBackEndData *data, RbCmdPiece *pieces);
void RB_CallExecuteRenderCommands();
void RB_BeginBackEndFrame(GfxBackEndData *data);
// Draws the frame's current 3-D view.
void RB_Draw3D();
void RB_EndFrame(uint32_t flags);
void RB_Present();
// The frame begin's check of the texture-filter settings: the first one found changed has its
// change taken (its modified flag cleared); the rest wait for later frames.
void RB_CheckTextureFilterDvars();
// Refills the sorted material list from the loaded material assets when they come from fast
// files, then sorts it and gives each material its sorted index and sort key.
void R_SortAllMaterials();
// The ring of end-frame queries, made once the device exists and released with it.
void RB_CreateEndFrameQueries();
void RB_ReleaseEndFrameQueries();
// The hardware gamma curve from r_brightness (held to [0.5, 1.5]), over `count` control points.
void RB_BuildGammaRamp(float brightness, int count, float *out);
void RB_SetGammaRamp();
void RB_RegisterBackEndMemory();
void RB_SetOutdoorImage(const GfxImage *outdoorImage);
// The heat-map image the menus registered (null: none), and what the heat-map sampler shows: it,
// or the built-in default image.
extern const GfxImage *menuHeatMapImage;
const GfxImage *RB_HeatMapImage();
// A material the back end draws with, by name; a missing one is no error.
Material *RB_GetMaterial(const char *name);
// The first static model of the loaded world within 1 unit of the point; -1 without one.
int R_FindStaticModelAtOrigin(const float origin[3]);

// The scene's pixel aspect ratio: square pixels, since no display here reports another.
float RB_GetScenePixelAspect();
// Whether the frame draws its waypoints at half height; nothing marks a frame so.
bool RB_IsHalfHeightWaypointFrame();
