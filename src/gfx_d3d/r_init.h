#pragma once
// Renderer start-up and its global records. The dedicated server configures the renderer,
// registers its dvars, loads the start-up zones with loading for the renderer switched off
// (`r_loadForRenderer` false) and holds the command list and the first frame data; no device and
// no render thread ever exist.
#include <atomic>
#include <cstdint>

#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_rendercmds.h"
#include "platform/d3d11/d3d11.h"

struct GfxImage;
struct GfxWorld;
struct Material;

enum : int {
    GFX_MAX_CLIENT_VIEWS = 4,
    MAX_MATERIAL_POOL_SIZE = 4736,
    MATERIAL_HASH_SLOTS = 4735, // hashing uses every slot but the last
    GFX_VIDCONFIG_WORDS = 16,
};

// The record the client hands in, six words copied whole.
struct GfxConfiguration {
    int32_t maxClientViews;
    int32_t entCount;
    int32_t entnumNone;
    int32_t entnumWorld;
    int32_t threadContextCount;
    int32_t critSectCount;
};
static_assert(sizeof(GfxConfiguration) == 24);

// The values both callers pass.
inline constexpr GfxConfiguration GFX_DEDICATED_CONFIG = {1, 1792, 1023, 1022, 17, 78};

// A view's level-of-detail distances: origin, then two ramp sets (one per LOD field tangent) of
// scale and bias for rigid and skinned models (fovScale carries the view's hysteresis between
// frames).
struct GfxLodRamp {
    float scale;
    float bias;
    float fovScale;
};
struct GfxLodRampSet {
    GfxLodRamp rigid;
    GfxLodRamp skinned;
};
enum : int {
    GFX_LOD_EXTRA_CAMERAS = 4,
};
struct GfxLodParms {
    float origin[3];
    GfxLodRampSet ramp[2];
    bool valid;
    // The extra cameras whose bit is set also count as views for level of detail.
    float extraCamOrigins[GFX_LOD_EXTRA_CAMERAS][3];
    uint32_t extraCamMask;
};

// Per-frame and registry state.
struct r_globals_t {
    bool registered;
    bool inFrame;
    bool needSortMaterials;
    bool forceDefaultMaterials;
    int32_t frontEndFrameCount;
    int32_t viewInfoCount;
    int32_t warmShaderIndex;
    int32_t warmShaderBudget;
    float skinnedVertexCacheUsed[GFX_MAX_CLIENT_VIEWS];
    GfxLodParms lodParms;
    GfxLodParms correctedLodParms[GFX_MAX_CLIENT_VIEWS];
    Material *materialHashTable[MAX_MATERIAL_POOL_SIZE];
    GfxClientFog clientFogs[GFX_MAX_CLIENT_VIEWS];
    // The per-view QR-code values each view record expands; nothing here writes them.
    float viewParamTable[12];
    // A material constant that r_MaterialParameterTweak drives, and the name hash it was taken
    // for; a tool connection sets them, nothing in this program does.
    struct MtlConstantEntry *tweakConstant;
    uint32_t tweakConstantHash;
};

// Persistent state.
struct r_global_permanent_t {
    GfxWorld *world;
    Material *defaultMaterial;
    Material *sortedMaterials[MAX_MATERIAL_POOL_SIZE];
    int32_t materialCount;
    bool needSortWorldSurfaces;
    // The views images without pixels share, by semantic.
    GfxImage *defaultImage;
    GfxImage *defaultNormalMapImage;
    GfxImage *defaultSpecularImage;
    // What a movie's luminance plane and its two chroma planes show without a view of their own.
    GfxImage *defaultLuminanceImage;
    GfxImage *defaultChromaImage;
};

// The render thread's hand-shake and the remote screen updates.
struct r_globals_render_t {
    bool startedRenderThread;
    bool isRenderingRemoteUpdate;
    int32_t remoteScreenUpdateNesting;
    int32_t remoteScreenUpdateInGame;
    int32_t screenUpdateNotify;
    uint32_t pendingShutdownMode;
    // A display restart the renderer asked for, and the client's hand-over while the render side
    // carries it out (the render side clears the second).
    std::atomic<bool> restartPending;
    std::atomic<bool> restartInProgress;
};

struct DxGlobals {
    ID3D11Device *device;
    ID3D11DeviceContext *context;
    void *swapChain;
    int32_t multiSampleCount;
    int32_t multiSampleQuality;
    int32_t windowCount;
    GfxDxViewCmdBufs cmdBuf[GFX_CMDBUF_VIEW_COUNT];
};

struct GfxVidConfig {
    uint32_t words[GFX_VIDCONFIG_WORDS]; // display width and height first; the last word: hardware gamma
};
static_assert(sizeof(GfxVidConfig) == 64);

extern GfxConfiguration gfxCfg;
extern r_globals_t rg;
extern r_global_permanent_t rgp;
extern r_globals_render_t r_glob;
extern DxGlobals dx;
extern GfxVidConfig vidConfig;

// Checks the record and copies it into gfxCfg.
void R_SetConfig(const GfxConfiguration *config);
// The dedicated server's start-up: the dvars when still missing, loading for the renderer off at
// once, then the start-up zones, waited for.
void R_InitDedicated(const GfxConfiguration *config = &GFX_DEDICATED_CONFIG);
void R_Init(const GfxConfiguration *config);
void R_InitRenderCommands();
void R_BeginRegistration(GfxVidConfig *vidConfigOut);
void R_EndRegistration();
void R_Shutdown(uint32_t mode);
// The asset database unloads a world asset: fatal while the world is loaded.
void R_UnloadWorld();
void R_ResetDrawState();
const char *R_GetFontPath(const char *fontName);
void R_SetZombiesRendering(bool zombies);
void R_SetZombiesSession(bool zombies);
bool R_IsZombiesRendering();
bool R_IsZombiesSession();
bool R_IsServerOnlyRenderer();
// Device objects are made only with loading for the renderer on and a device present.
bool R_LoadForRendererActive();

// The dedicated server's renderer holds no server buffers: the server's shutdown releases none.
void R_ReleaseServerBuffers();
