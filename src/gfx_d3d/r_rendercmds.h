#pragma once
// The render command list the front end fills and the back end executes, the frame data handed
// over with it, and the frame cycle. The dedicated server allocates the list and makes the first
// frame data current, but never begins or issues a frame.
#include <cstdint>

#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/r_volumes.h"
#include "gfx_d3d/r_wind.h"
#include "gfx_d3d/rb_ui3d.h"
#include "zk/jobqueue/jobqueue.h"

enum GfxRenderCommand : int {
    RC_END_OF_LIST = 0,
    RC_SET_CUSTOM_CONSTANT = 1,
    RC_SET_MATERIAL_COLOR = 2,
    RC_SAVE_SCREEN = 3,
    RC_SAVE_SCREEN_SECTION = 4,
    RC_CLEAR_SCREEN = 5,
    RC_BEGIN_VIEW = 6,
    RC_SET_VIEWPORT = 7,
    RC_SET_SCISSOR = 8,
    RC_RESOLVE_COMPOSITE = 9,
    RC_PC_COPY_IMAGE_GEN_MIP = 10,
    RC_FIRST_NONCRITICAL = 11,
    RC_STRETCH_PIC = 11,
    RC_STRETCH_PIC_FLIP_ST = 12,
    RC_STRETCH_PIC_ROTATE_XY = 13,
    RC_STRETCH_PIC_ROTATE_ST = 14,
    RC_DRAW_QUAD_PIC = 15,
    RC_DRAW_FULL_SCREEN_COLORED_QUAD = 16,
    RC_DRAW_TEXT_2D = 17,
    RC_DRAW_TEXT_3D = 18,
    RC_BLEND_SAVED_SCREEN_BLURRED = 19,
    RC_BLEND_SAVED_SCREEN_FLASHED = 20,
    RC_DRAW_POINTS = 21,
    RC_DRAW_LINES = 22,
    RC_DRAW_UI_QUADS = 23,
    RC_DRAW_UI_QUADS_REPLACE_IMAGE = 24,
    RC_DRAW_UI_TRIANGLES = 25,
    RC_DRAW_TRIANGLES = 26,
    RC_DRAW_QUADLIST_2D = 27,
    RC_DRAW_EMBLEM_LAYER = 28,
    RC_STRETCH_COMPOSITE = 29,
    RC_PROJECTION_SET = 30,
    RC_DRAW_FRAMED = 31,
    RC_CONSTANT_SET = 32,
    RC_COUNT = 33,
};

enum : uint32_t {
    GFX_CMD_BUFFER_SIZE = 0x60000,
    GFX_CMD_BUFFER_WARN_SIZE = 0x48000,
    GFX_CMD_CRITICAL_RESERVE = 8192,
    GFX_CMD_CRITICAL_WARN_SIZE = 7680,
};

enum : int {
    GFX_VIEW_PARMS_COUNT = 9,
    GFX_PARTICLE_CLOUD_LIMIT = 256,
    GFX_WORKER_CMD_QUEUES = 33,
    GFX_SHADER_CONSTANT_SET_LIMIT = 128,
};

struct GfxCmdHeader {
    uint16_t byteCount;
    uint8_t id;
    uint8_t ui3dWindowId;
};
static_assert(sizeof(GfxCmdHeader) == 4);

struct GfxCmdArray {
    uint8_t *cmds;
    int32_t usedTotal;
    int32_t usedCritical;
    GfxCmdHeader *lastCmd;
    int32_t byteSize;
    int32_t warnSize;
    int32_t reserved;
};
static_assert(sizeof(GfxCmdArray) == 28);

// The view-parameter records of a frame; the scene's view set-up fills the rest.
struct GfxViewParms {
    int32_t viewIndex;
    // Row-vector matrices: clip = (p, 1) x M.
    float projectionMatrix[4][4];
    float viewProjectionMatrix[4][4];
    float inverseViewProjectionMatrix[4][4];
    float origin[4]; // w 0: the view has no eye offset
    float axis[3][3]; // forward, left, up
    float viewMatrix[4][4];
    float depthHackNearClip; // the projection's z translation for the view-model depth hack
    float zNear;
    int32_t cameraCellIndex;
};

// Per view: where the view's commands end in the command buffer.
// Storage of the frame's merged draw list (its limit is the draw surfaces' MAX_DRAWSURFS), the
// shadowable lights and the views' static-model LOD bytes.
enum : int {
    GFX_DRAWSURF_CAPACITY = 16384,
    GFX_SHADOWABLE_LIGHT_LIMIT = 256,
    GFX_SMODEL_LOD_SLOTS = 4,
    GFX_SMODEL_LOD_BYTES = 16384,
};

struct GfxLight;
struct DpvsClipPlane;

enum : int {
    GFX_DRAW_SURF_LIST_COUNT = 29,
};

// One draw list of a view as the front end builds it: a range of the frame's merged draw surfaces
// and its set-up (what the back end's GfxDrawSurfListInfo reads is taken from it).
struct GfxViewDrawList {
    int start;
    int count;
    int baseTechType;
    const struct GfxViewInfo *viewInfo;
    float viewOrigin[4];
    uint8_t isExtraCam;
    uint8_t needResolve;
    uint8_t columns[3]; // the set-up table's three further columns (the second: partitioned)
};

enum : int {
    GFX_QR_CODE_COUNT = 12,
    GFX_GENERIC_FILTER_COUNT = 8,
    // Quad counts come from scripts; more than this is drawn as this many.
    GFX_GENERIC_FILTER_MAX_QUADS = 400,
};

// One of the view's generic filter slots: drawn when it is switched on and has a material.
struct GfxGenericFilter {
    uint8_t enabled;
    const Material *material;
    uint32_t value; // the filter's flag word; 0 leaves the slot out of the post-effect flags
    int quadCount;  // below 1: one full-screen quad
    float intensity;
    float params[4][4];
};

struct GfxViewInfo {
    GfxCmdHeader *cmdsEnd;
    // The view's draw parameters; its emission commands read them with the lights it shows (six
    // bounding planes per light).
    GfxViewParms viewParms;
    const GfxLight *visibleLights;
    const DpvsClipPlane (*visibleLightPlanes)[6];
    int visibleLightCount;
    // The camera's four side planes (normal, distance) as visibility built them for the view.
    float frustumPlanes[4][4];
    int localClientNum;
    int viewInfoIndex;
    int sceneTime;
    float sceneFloatTime;
    // The camera position the scene's skinned vertices are made relative to.
    float viewOffset[3];
    // Set, the view before this one is drawn right after it, in the same back-end pass.
    bool pairedWithPrevious;
    bool isRenderingFullScreen;
    bool isCameraCut;
    bool sunShadowActive;
    bool isExtraCam;
    bool needsResolve;
    int sceneViewport[4]; // x, y, width, height
    int displayViewport[4];
    GfxViewDrawList drawList[GFX_DRAW_SURF_LIST_COUNT];
    GfxViewParms viewModelParms[2]; // the view model's two projections
    // The view's shader input (a copy of the default input, then its own constants) and what its
    // post effects read.
    GfxCmdBufInput input;
    GfxPostFxInfo postFxInfo;
    // Two words for the back end, and the targets the view draws into and resolves to.
    int backEndWords[2];
    uint8_t renderTargetId;
    uint8_t resolveTargetId;
    // The view's own render commands, run over its composite (null: none), and what the frame's
    // developer overlays read of it.
    const void *renderCmds;
    bool sonarActive;
    float sonarBlurRadius; // in sonar-target pixels; 0 leaves the sonar picture unblurred
    GfxViewParms sonarViewParms;
    // How much of the sun the view lets its flare, blind and glare show (0 to 1).
    float sunVisibilityScale;
    // Set, the post blur and the waypoints are drawn behind the additional post effects instead of
    // at the end of the scene.
    bool postBlurAfterPostFx;
    bool waypointsAfterPostFx;
    bool noLodCull;
    float autoLod[2];
    float qrCodes[GFX_QR_CODE_COUNT][4];
    GfxGenericFilter genericFilters[GFX_GENERIC_FILTER_COUNT];
    // The six UI texture windows' rectangles (x, y, width, height) as they stood when the view
    // was built, for the back end.
    int ui3dWindows[6][4];
};

enum : int {
    GFX_SHADOWABLE_LIGHT_COUNT = 255,
    R_SPOTSHADOW_TILE_COUNT = 4,
};

struct GfxImage;

// One spot shadow of the frame: its view, its tile of the spot shadow map and the lookup into it.
struct GfxSpotShadow {
    GfxViewParms shadowViewParms;
    float zFar;
    float lookupMatrix[4][4];
    uint8_t shadowableLightIndex;
    uint8_t flags;
    uint8_t backEndByte;
    uint8_t pad;
    const GfxLight *light;
    float fade;
    int viewport[4]; // x, y, width, height in texels
    const GfxImage *image;
    float texelSize[2];
    float zero[2];
    int clear;
};

enum : int {
    GFX_SUN_SHADOW_PARTITIONS = 2,
    R_SUNSHADOW_SIDE_PLANES_MAX = 9,
};

// The outline of a sun partition's area in its own coordinates: the view point's offset from the
// snapped origin, and the hull points (flagged when they came from the list's extra points).
struct GfxSunShadowBoundingPoly {
    float snapDelta[2];
    int32_t pointCount;
    float points[R_SUNSHADOW_SIDE_PLANES_MAX][2];
    int32_t pointIsNear[R_SUNSHADOW_SIDE_PLANES_MAX];
};

// One partition of the sun shadow map: its view and the drawn region inside it.
struct GfxSunShadowPartition {
    GfxViewParms shadowViewParms;
    int32_t partitionIndex;
    int32_t scissor[4]; // x, y, width, height in texels of its tile
    GfxSunShadowBoundingPoly boundingPoly;
};

// The sun shadow of the frame: the lookup into the map, the sun's view matrix, the shading rows
// (partition 1's placement relative to partition 0, and the scale) and the partitions set up.
struct GfxSunShadow {
    float lookupMatrix[4][4];
    float sunViewMatrix[4][4];
    float switchPartition[4];
    float shadowmapScale[4];
    int32_t partitionCount;
    GfxSunShadowPartition partition[GFX_SUN_SHADOW_PARTITIONS];
};

// One of the frame's dynamic buffers the back end's immediate geometry is uploaded into: bytes
// for vertices, indices for indices.
struct GfxDynamicBufferState {
    int32_t used;
    int32_t total;
    ID3D11Buffer *buffer;
};

enum : int {
    GFX_CMDBUF_COUNT = 33,
    GFX_CMDBUF_VIEW_COUNT = 4,
};

class ID3D11CommandList;

// One command buffer of a view: the context its pass is recorded into (the immediate one when the
// back end draws the pass itself) and the slot that receives the finished command list.
struct GfxCmdBuf {
    ID3D11DeviceContext *device;
    ID3D11CommandList **commandList;
    uint16_t viewIndex;
    uint16_t deviceIndex;
};

// Per view: which command-buffer types a worker job was issued for this frame, their records, and
// the batch group each job runs in.
struct GfxViewCmdBufs {
    uint8_t pending[GFX_CMDBUF_COUNT];
    GfxCmdBuf cmdBufs[GFX_CMDBUF_COUNT];
    jqBatchGroup batches[GFX_CMDBUF_COUNT];
};

// The device's deferred contexts and finished command lists of one view.
struct GfxDxViewCmdBufs {
    ID3D11DeviceContext *context[GFX_CMDBUF_COUNT];
    ID3D11CommandList *list[GFX_CMDBUF_COUNT];
};

// The saved-screen records of a frame: a request to save the screen under a timer, and the
// blurred and flashed blends of the saved screen back over the frame.
struct GfxSaveScreenParam {
    uint32_t screenTimerId;
    uint8_t hasSaveScreen;
};
struct GfxBlendSaveScreenBlurredParam {
    int32_t fadeMsec;
    float s0, t0, ds, dt;
    uint32_t screenTimerId;
    uint8_t enabled;
};
struct GfxBlendSaveScreenFlashedParam {
    float intensityWhiteout;
    float intensityScreengrab;
    float s0, t0, ds, dt;
    uint32_t screenTimerId;
    uint8_t enabled;
};

enum : int {
    // Off-screen sections a frame may hold; a further mark leaves its commands in the main pass.
    GFX_OFFSCREEN_SECTION_LIMIT = 8,
};

struct GfxBackEndData {
    GfxCmdArray *commands;
    GfxViewInfo *viewInfo;
    int32_t viewInfoIndex;
    int32_t viewInfoCount;
    int32_t frameCount;
    GfxViewParms viewParms[GFX_VIEW_PARMS_COUNT];
    int32_t viewParmCount;
    GfxDynamicVertexBuffer *skinnedCacheVb;
    int32_t drawSurfCount;
    int32_t cloudCount;
    int32_t textureOverrideCount;
    // Set, the mature textures of materials of class 2 and above are drawn with the first
    // built-in image.
    bool textureSubstitution;
    int32_t shaderConstantSetCount;
    // The frame's shader constant sets; model draw surfaces carry an index (0: none).
    GfxShaderConstantSet shaderConstantSets[GFX_SHADER_CONSTANT_SET_LIMIT];
    uint32_t issueFlags; // 0x2: present; the back end runs the list with 0x2 or 0x10
    int32_t splitScreenMode;
    int32_t frameViewCount;
    GfxCmdHeader *uiCmdsStart;
    GfxCmdHeader *uiCmdsEnd;
    // The frame's off-screen sections, each closed by its own end marker, in list order.
    const void *offscreenCmds[GFX_OFFSCREEN_SECTION_LIMIT];
    int32_t offscreenCmdCount;
    // The views' merged draw lists (R_MergeAndEmitDrawSurfLists), the primary lights some view
    // shows this frame, and each view slot's chosen LOD of every static model.
    uint64_t drawSurfs[GFX_DRAWSURF_CAPACITY];
    uint8_t shadowableLightIsVisible[GFX_SHADOWABLE_LIGHT_LIMIT];
    // The frame's shadowable lights (the primary lights first, then the dynamic ones appended),
    // which of them got a shadow map, and the spot shadows made.
    GfxLight shadowableLights[GFX_SHADOWABLE_LIGHT_COUNT];
    int32_t shadowableLightCount;
    uint8_t shadowableLightHasShadowMap[GFX_SHADOWABLE_LIGHT_COUNT];
    int32_t spotShadowLightIndex; // -1 none
    int32_t spotLightCount;
    int32_t spotShadowCount;
    GfxSpotShadow spotShadows[R_SPOTSHADOW_TILE_COUNT];
    GfxSunShadow sunShadow;
    uint8_t smodelLods[GFX_SMODEL_LOD_SLOTS][GFX_SMODEL_LOD_BYTES];
    GfxDynamicBufferState dynamicVb;
    GfxDynamicBufferState dynamicIb;
    // The meshes and records the surface tessellators draw from: the dynamic code-mesh and
    // mark-mesh buffers (their index arrays are the base the records' indices point into), the
    // frame's scene-surface buffer (model surface records and brush surface references, which
    // model and brush keys address in 32-bit words) and the particle cloud buffers.
    GfxMeshData *codeMeshPtr;
    GfxMeshData *markMeshPtr;
    const struct GfxCodeMeshRecord *codeMeshes;
    int32_t codeMeshCount;
    const float (*codeMeshArgs)[4];
    int32_t codeMeshArgsCount;
    const struct GfxMarkMeshRecord *markMeshes;
    int32_t markMeshCount;
    const uint32_t *modelSurfWords;
    int32_t modelSurfWordCount;
    ID3D11Buffer *particleCloudIb;
    ID3D11Buffer *particleCloudVb;
    GfxViewCmdBufs viewCmdBufs[GFX_CMDBUF_VIEW_COUNT];
    // The end-of-scene query of the frame's last drawn view.
    ID3D11Query *endFenceQuery;
    // The frame's fog and sun, whether the sun's direction differs from the map's, and whether a
    // script overrides it.
    GfxFog fog;
    GfxLight sunLight;
    bool sunDirChanged;
    bool sunOverrideActive;
    // The wind as the client frame left it.
    GfxWind wind;
    // The UI texture windows as the frame left them.
    GfxUI3DBackEnd ui3d;
    GfxSaveScreenParam saveScreenParam;
    GfxBlendSaveScreenBlurredParam blendSaveScreenBlurredParam;
    GfxBlendSaveScreenFlashedParam blendSaveScreenFlashedParam;
    // The frame's twelve QR-code constants for its 2-D pass; null when the frame carries none.
    const float (*qrCodes)[4];
};

extern GfxCmdArray s_frontEndCmds;
extern GfxCmdArray *s_cmdList;
extern GfxViewInfo s_viewInfo[4];
extern GfxBackEndData *frontEndDataOut;
extern int g_smpFrame;

// Reserves one command of `bytes` bytes (a multiple of 4); null when the list cannot take it.
GfxCmdHeader *R_GetCommandBuffer(GfxRenderCommand renderCmd, int bytes);
void R_AddCmdEndOfList();
void R_BeginFrame();
void R_EndFrame();
void R_IssueRenderCommands(uint32_t flags);
// The threaded path of the issue: once the front end's workers are idle, the frame data goes to
// the render thread and the next frame begins.
void R_WakeRenderer();
void R_ToggleSmpFrame();
void R_SyncRenderThread();
void R_BeginRemoteScreenUpdate();
void R_EndRemoteScreenUpdate();
// Ends every open level; the levels that were open.
int R_FlushRemoteScreenUpdates();
void R_RestartRemoteScreenUpdates(int count);
void R_SetRemoteScreenUpdateInGame(bool enable);
bool R_IsRemoteScreenUpdateActive();
void R_SetViewCmdsEnd();
void R_ClearViewCmdsEnd();
// A client view's own commands: begun where the view's commands start and ended, after the client
// game drew it, by an end marker; the first view the client game made in between runs them over
// its composite, and the frame's main pass passes over them. Without a view made they stay in the
// main pass, unmarked.
void R_BeginViewCmds();
void R_EndViewCmds();
// The start of an off-screen section at the list's current end; the caller closes it with
// R_AddCmdEndOfList. The back end runs each section on its own, and the main pass passes over it.
// False when no section was begun (outside a frame, or the frame holds its most): the caller's
// commands then stay in the main pass and must not be closed.
bool R_MarkOffscreenCommandStart();
// The frame's off-screen sections into the data the back end runs (done by the issue).
void R_CopyOffscreenCmdsToBackEnd(GfxBackEndData *data);
void R_MarkUiCmdsStart();
void R_MarkUiCmdsEnd();
GfxViewParms *R_AllocViewParms();
int R_GetFrontEndFrameCount();
// The device's buffers of the frames (the dynamic buffers, the code and mark meshes, the views'
// quads) released; the next toggled frame makes them again on the device it finds.
void R_ReleaseFrameBuffers();
void R_InitTempSkinBuf(int vertexCount);
void R_ShutdownTempSkinBuf();
// Allocates the command buffer once a process; later calls keep it.
void R_InitCmdBuffer();

// The menus' blur amount and the shader constants of their effects (the blur, the population heat
// map, the compass overlay's script vector), kept as they were last set for the frame's 2-D
// pass; a renderer without a device draws no menu effect with them.
enum : int {
    CODE_SHADER_CONSTANT_UI_BLUR = 0,
    CODE_SHADER_CONSTANT_HEATMAP = 1,
    CODE_SHADER_CONSTANT_UI_COUNT = 2,
};
struct GfxMenuShaderInputs {
    float blur;
    float constants[CODE_SHADER_CONSTANT_UI_COUNT][4];
};
extern GfxMenuShaderInputs g_menuShaderInputs;
void R_SetUIBlur(float amount);
void R_SetCodeShaderConstant(int constant, const float value[4]);

// Registers the back-end data with memory tracking at start-up.
void R_RenderCmds_RegisterStaticBuffers();
