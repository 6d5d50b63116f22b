#pragma once
// The shading records of every back-end draw: the source state (what shaders read as code inputs:
// the code constants, the code matrices derived lazily through version counters, the code
// textures and the view mode) and the device state (what one device context has bound). Binds
// compare against the device state, so nothing is sent to the device twice.
#include <cstdint>

#include "gfx_d3d/r_material_args.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/rb_stats.h"
#include "platform/d3d11/d3d11.h"

struct GfxImage;
struct Material;
struct MaterialTechnique;
struct MtlPass;

enum GfxViewMode : int {
    VIEW_MODE_NONE = 0,
    VIEW_MODE_3D = 1,
    VIEW_MODE_2D = 2,
    VIEW_MODE_IDENTITY = 3,
};

// Code constants the back end writes by name; the rest are known by number only.
enum : int {
    CONST_SRC_CODE_RENDER_TARGET_SIZE = 17,
    CONST_SRC_CODE_GAMETIME = 25,
    CONST_SRC_CODE_DEBUG_BUMPMAP = 44,
    CONST_SRC_CODE_DEBUG_PERFORMANCE = 45,
    CONST_SRC_CODE_CLIP_SPACE_LOOKUP_SCALE = 62,
    CONST_SRC_CODE_CLIP_SPACE_LOOKUP_OFFSET = 63,
    CONST_SRC_CODE_DEPTH_FROM_CLIP = 66,
    CONST_SRC_CODE_EYEOFFSET = 201,
    CONST_SRC_CODE_DEBUG_COLOR_OVERRIDE = 205,
    CONST_SRC_CODE_DEBUG_ALPHA_OVERRIDE = 206,
    CONST_SRC_CODE_DEBUG_NORMAL_OVERRIDE = 207,
    CONST_SRC_CODE_DEBUG_SPECULAR_OVERRIDE = 208,
    CONST_SRC_CODE_DEBUG_GLOSS_OVERRIDE = 209,
    CONST_SRC_CODE_DEBUG_OCCLUSION_OVERRIDE = 210,
    CONST_SRC_CODE_WORLD_MATRIX = 211,
    CONST_SRC_CODE_INVERSE_WORLD_MATRIX = 212,
    CONST_SRC_CODE_TRANSPOSE_WORLD_MATRIX = 213,
    CONST_SRC_CODE_INVERSE_TRANSPOSE_WORLD_MATRIX = 214,
    CONST_SRC_CODE_VIEW_MATRIX = 215,
    CONST_SRC_CODE_INVERSE_VIEW_MATRIX = 216,
    CONST_SRC_CODE_PROJECTION_MATRIX = 219,
    CONST_SRC_CODE_WORLD_VIEW_MATRIX = 223,
    CONST_SRC_CODE_VIEW_PROJECTION_MATRIX = 227,
    CONST_SRC_CODE_WORLD_VIEW_PROJECTION_MATRIX = 231,
    CONST_SRC_CODE_INVERSE_TRANSPOSE_WORLD_VIEW_PROJECTION_MATRIX = 234,
    CONST_SRC_CODE_SHADOW_LOOKUP_MATRIX = 235,
    CONST_SRC_CODE_WORLD_OUTDOOR_LOOKUP_MATRIX = 239,
    CODE_MATRIX_COUNT = 32,
    CODE_MATRIX_GROUP_COUNT = 8,
};

// The base matrix groups, in code-matrix order.
enum : int {
    MATRIX_GROUP_WORLD = 0,
    MATRIX_GROUP_VIEW = 1,
    MATRIX_GROUP_PROJECTION = 2,
    MATRIX_GROUP_WORLD_VIEW = 3,
    MATRIX_GROUP_VIEW_PROJECTION = 4,
    MATRIX_GROUP_WORLD_VIEW_PROJECTION = 5,
    MATRIX_GROUP_SHADOW_LOOKUP = 6,
    MATRIX_GROUP_WORLD_OUTDOOR_LOOKUP = 7,
};

enum : uint32_t {
    GFX_DEPTH_HACK_NONE = 0,
    GFX_DEPTH_HACK_VIEWMODEL = 0x40000000,
};

enum : int {
    GFX_SAMPLER_SLOT_COUNT = 16,
    GFX_STREAM_COUNT = 3,
    GFX_CBUFFER_TOTAL_BYTES = 2448 + 1040 + 512 + 192,
};

// Marks a bound object slot as not known, so the first bind always happens.
#define GFX_INVALID_BIND(type) (reinterpret_cast<type *>(~static_cast<uintptr_t>(0)))

extern const int g_cbufferSizes[R_MAX_CBUFFERS];

struct GfxViewport {
    int x;
    int y;
    int width;
    int height;
};

struct GfxScaledPlacement {
    GfxPlacement base;
    float scale;
};


struct GfxCmdBufSourceState {
    alignas(16) float matrices[CODE_MATRIX_COUNT][4][4];
    GfxCmdBufInput input;
    GfxViewParms viewParms;
    alignas(16) float shadowLookupMatrix[4][4];
    uint16_t constVersions[CONST_SRC_TOTAL_COUNT];
    uint16_t matrixVersions[CODE_MATRIX_GROUP_COUNT];
    alignas(16) float eyeOffset[4];
    uint32_t shadowableLightForShadowLookupMatrix;
    const GfxScaledPlacement *objectPlacement;
    const GfxViewParms *viewParms3D;
    uint32_t depthHackFlags;
    GfxScaledPlacement viewOffsetPlacement;
    int cameraView;
    GfxViewMode viewMode;
    GfxSceneDef sceneDef;
    GfxViewport sceneViewport;
    GfxViewport scissorViewport;
    float materialTime;
    float materialParm;
    uint8_t viewportBehavior;
    int renderTargetWidth;
    int renderTargetHeight;
    bool viewportIsDirty;
    bool scissorEnabled;
    uint32_t shadowableLightIndex;
};

struct GfxCmdBufPrimState {
    ID3D11DeviceContext *device;
    ID3D11Buffer *indexBuffer;
    int vertDeclType;
    uint32_t strides[GFX_STREAM_COUNT];
    ID3D11Buffer *vbs[GFX_STREAM_COUNT];
    uint32_t offsets[GFX_STREAM_COUNT];
    ID3D11InputLayout *vertexDecl;
};

// Which code constant and version last wrote one 32-bit word of a constant buffer.
struct GfxConstCacheEntry {
    uint32_t version;
    uint32_t key;
};

struct GfxCmdBufState {
    uint8_t samplerState[GFX_SAMPLER_SLOT_COUNT];
    uint32_t realSamplerState[GFX_SAMPLER_SLOT_COUNT];
    const GfxImage *samplerTexture[GFX_SAMPLER_SLOT_COUNT];
    GfxCmdBufPrimState prim;
    alignas(16) uint8_t cbufferData[GFX_CBUFFER_TOTAL_BYTES];
    uint8_t *cbufferPtrs[R_MAX_CBUFFERS];
    bool cbufferDirty[R_MAX_CBUFFERS];
    GfxPrimStats stats;
    const Material *material;
    int techType;
    const MaterialTechnique *technique;
    const MtlPass *pass;
    int passIndex;
    int depthRangeType;
    float depthRangeFar;
    float depthRangeNear;
    GfxConstCacheEntry vertexConstCacheData[GFX_CBUFFER_TOTAL_BYTES / 4];
    GfxConstCacheEntry *vertexConstCache[R_MAX_CBUFFERS];
    GfxConstCacheEntry pixelConstCacheData[GFX_CBUFFER_TOTAL_BYTES / 4];
    GfxConstCacheEntry *pixelConstCache[R_MAX_CBUFFERS];
    ID3D11BlendState *blendState;
    ID3D11DepthStencilState *depthStencilState;
    ID3D11RasterizerState *rasterizerState;
    ID3D11PixelShader *pixelShader;
    ID3D11VertexShader *vertexShader;
    int pixKey;
    const char *pixMaterial;
    const char *pixTechnique;
    bool pixCombine;
    GfxViewport viewport;
    GfxViewport scissor;
    int scissorEnabled;
    uint8_t renderTargetId;
    GfxBackEndData *backEndData;
};

struct GfxCmdBufContext {
    GfxCmdBufSourceState *source;
    GfxCmdBufState *state;
};

extern GfxCmdBufInput gfxCmdBufInput;
extern GfxCmdBufSourceState gfxCmdBufSourceState;
extern GfxCmdBufState gfxCmdBufState;
// The pair the back end draws with on its own thread (workers have their own).
inline GfxCmdBufContext RB_GlobalContext()
{
    return {&gfxCmdBufSourceState, &gfxCmdBufState};
}

void R_InitCmdBufSourceState(GfxCmdBufSourceState *source, const GfxCmdBufInput *input, int cameraView);
void R_InitCmdBufState(GfxCmdBufState *state, GfxBackEndData *backEndData);
void R_ShutdownCmdBufState(GfxCmdBufState *state);
// The immediate context's device state; the back end's device context must be set first.
void RB_InitBackendCmdBufState(ID3D11DeviceContext *immediate, GfxBackEndData *backEndData);

// Stores a code constant and bumps its version.
void R_SetCodeConstant(GfxCmdBufSourceState *source, int constant, float x, float y, float z, float w);
void R_SetCodeConstantFromVec4(GfxCmdBufSourceState *source, int constant, const float *value);
// Stores and bumps only when the value differs; whether it did.
bool R_SetCodeConstantIfChanged(GfxCmdBufSourceState *source, int constant, float x, float y, float z, float w);
bool R_SetCodeConstantIfChanged(GfxCmdBufSourceState *source, int constant, const float *value);

void R_Set3D(GfxCmdBufSourceState *source);
void R_Set2D(GfxCmdBufSourceState *source);
void R_SetViewParmsForScene(GfxCmdBufSourceState *source, const GfxSceneDef *sceneDef, const GfxViewParms *viewParms3D);
void R_SetViewParmsFor2D(const GfxViewport *viewport, GfxCmdBufSourceState *source);
void R_SetWorldMatrixIdentity(GfxCmdBufSourceState *source);
// Bumps the world-based groups and returns the world matrix for the caller to write.
float (*R_GetActiveWorldMatrix(GfxCmdBufSourceState *source))[4];
// False (and nothing changed) when an axis of the placement's rotation is not of unit length.
bool R_SetPlacementWorldMatrix(GfxCmdBufSourceState *source, const GfxScaledPlacement *placement);
void R_SetShadowLookupMatrix(GfxCmdBufSourceState *source, const float matrix[4][4]);
void R_PlacementToMatrix(float out[4][4], const GfxScaledPlacement *placement, const float offset[3]);
void R_SetDepthHackFlags(GfxCmdBufSourceState *source, uint32_t flags);
// Row firstRow of a code matrix, derived first when stale; null for an index that names none.
const float *R_GetCodeMatrix(GfxCmdBufSourceState *source, int sourceIndex, int firstRow);
void R_SetDebugOverrideConstants(GfxCmdBufSourceState *source);
bool R_IsMatrixConstantUpToDate(const GfxCmdBufSourceState *source, int constant);
// (sin 2 pi f, cos 2 pi f, f, time) with f the fraction of the time.
void R_GetTimeVector(float time, float out[4]);
void R_SetGameTime(GfxCmdBufSourceState *source, float gameTime);
// The game-time constant from the scene's time minus the object's material time; false when that
// time is the one already set.
bool R_SetMaterialTime(GfxCmdBufSourceState *source, float materialTime, float materialParm);
