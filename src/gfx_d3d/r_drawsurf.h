#pragma once
// Draw surfaces: one 64-bit sort key per thing drawn, filed into 50 per-view stages. World and
// static-model keys point at payload runs in the frame's prim buffer, handed out in 512-dword
// chunks; code meshes, mark meshes and particle clouds point at their per-frame records.
#include <atomic>
#include <cstdint>

#include "gfx_d3d/r_material.h" // MTL_PREPASS_NONE

struct Material;

using GfxDrawSurf = uint64_t;

// Fields of a key, low bit first.
enum GfxDrawSurfField : int {
    DRAWSURF_OBJECT_ID,
    DRAWSURF_CUSTOM_INDEX,
    DRAWSURF_REFLECTION_PROBE_INDEX,
    DRAWSURF_SPOT_LIGHT_MASK,
    DRAWSURF_MATERIAL_SORTED_INDEX,
    DRAWSURF_PRIMARY_LIGHT_INDEX,
    DRAWSURF_SURF_TYPE,
    DRAWSURF_PREPASS,
    DRAWSURF_PRIMARY_SORT_KEY,
    DRAWSURF_FIELD_COUNT,
};

uint32_t DrawSurf_Get(GfxDrawSurf key, GfxDrawSurfField field);
// Stores the value cut to the field's width.
void DrawSurf_Set(GfxDrawSurf *key, GfxDrawSurfField field, uint32_t value);

enum : int {
    MTL_SORT_OBJECT_ID_BITS = 16,
    MTL_SORT_ENVMAP_BITS = 5,
    MTL_SORT_PRIMARY_SORT_KEY_BITS = 6,
};

enum GfxSurfaceType : int {
    SF_TRIANGLES = 0,
    SF_TRIANGLES_NO_SUN_SHADOW = 1,
    SF_STATICMODEL_RIGID = 2,
    SF_STATICMODEL_RIGID_NO_SUN_SHADOW = 3,
    SF_STATICMODEL_SKINNED = 4,
    SF_BMODEL = 5,
    SF_BEGIN_XMODEL = 6,
    SF_XMODEL_RIGID = 6,
    SF_XMODEL_SKINNED = 9,
    SF_END_XMODEL = 11,
    SF_CODE_MESH = 11,
    SF_MARK_MESH = 12,
    SF_PARTICLE_CLOUD = 13,
    SF_ROPE_MESH = 14,
    SF_GLASS_MESH = 15,
    SF_TYPE_COUNT = 16,
};

enum GfxDrawSurfType : int {
    DRAW_SURF_BSP_LIT = 0,
    DRAW_SURF_SMODEL_LIT = 1,
    DRAW_SURF_BSP_LIGHTMAP = 3,
    DRAW_SURF_SMODEL_LIGHTMAP = 4,
    DRAW_SURF_BSP_DECAL = 7,
    DRAW_SURF_SMODEL_DECAL = 8,
    DRAW_SURF_SMODEL_REGION2 = 10,
    DRAW_SURF_FX_CAMERA_LIT = 12,
    DRAW_SURF_FX_CAMERA_LIT_AUTO = 13,
    DRAW_SURF_FX_CAMERA_LIT_DECAL = 14,
    DRAW_SURF_GLASS = 15,
    DRAW_SURF_BSP_EMISSIVE = 16,
    DRAW_SURF_SMODEL_EMISSIVE = 17,
    DRAW_SURF_BSP_EMISSIVE_TRANS = 19,
    DRAW_SURF_SMODEL_EMISSIVE_TRANS = 20,
    DRAW_SURF_FX_CAMERA_EMISSIVE = 24,
    DRAW_SURF_FX_CAMERA_EMISSIVE_AUTO = 25,
    DRAW_SURF_FX_CAMERA_EMISSIVE_DECAL = 26,
    DRAW_SURF_FX_CAMERA_EMISSIVE_CODE = 27,
    DRAW_SURF_FX_SUPERFLARE = 28,
    DRAW_SURF_SUNSHADOW_0_BSP = 29,
    DRAW_SURF_SUNSHADOW_0_SMODEL = 30,
    DRAW_SURF_SUNSHADOW_1_BSP = 33,
    DRAW_SURF_SUNSHADOW_1_SMODEL = 34,
    DRAW_SURF_SPOTSHADOW_BSP = 37,
    DRAW_SURF_SPOTSHADOW_SMODEL = 38,
    DRAW_SURF_SPOTSHADOW_ENT = 39,
    DRAW_SURF_TYPE_COUNT = 50,
};

// Build capacities of this system. The per-frame mesh limits are 1 here; the warning texts
// carry these values.
enum : int {
    PRIM_DRAW_SURF_CHUNK_SIZE = 512,
    PRIM_DRAW_SURF_BUFFER_SIZE = 128 * 512,
    GFX_CODE_MESH_LIMIT = 1,
    GFX_CODE_MESH_ARGS_LIMIT = 256,
    GFX_CODE_MESH_INDEX_LIMIT = GFX_CODE_MESH_LIMIT * 6 * 5,
    GFX_CODE_MESH_VERT_LIMIT = GFX_CODE_MESH_LIMIT * 4 * 3,
    GFX_MARK_MESH_LIMIT = 1,
    GFX_MARK_MESH_INDEX_LIMIT = GFX_MARK_MESH_LIMIT * 6,
    GFX_MARK_MESH_VERT_LIMIT = GFX_MARK_MESH_LIMIT * 4,
    // Room kept for a configuration with larger limits (tests set them through
    // R_SetFrameMeshLimits).
    GFX_CODE_MESH_CAPACITY = 1024,
    GFX_MARK_MESH_CAPACITY = 1024,
    GFX_MESH_VERT_BYTES = 32,
    // The mark mesh holds the effects' 44-byte mark vertices.
    GFX_MARK_MESH_VERT_BYTES = 44,
};

// The frame's mesh limits; the build values unless a test configuration changes them.
struct GfxFrameMeshLimits {
    int codeMeshes;
    int codeMeshIndices;
    int codeMeshVerts;
    int markMeshes;
    int markMeshIndices;
    int markMeshVerts;
};
GfxFrameMeshLimits R_BuildFrameMeshLimits();
void R_SetFrameMeshLimits(const GfxFrameMeshLimits &limits);

// The stage lists of the view being built (set up by the view; the effect stages are shared
// between workers).
struct GfxSceneDrawSurfs {
    GfxDrawSurf *drawSurfs[DRAW_SURF_TYPE_COUNT];
    int maxDrawSurfCount[DRAW_SURF_TYPE_COUNT];
    std::atomic<int> drawSurfCount[DRAW_SURF_TYPE_COUNT];
};
extern GfxSceneDrawSurfs g_sceneDrawSurfs;

struct GfxDrawSurfList {
    GfxDrawSurf *current;
    GfxDrawSurf *end;
};

// One emitter's hold on the prim buffer.
struct GfxDelayedCmdBuf {
    int primDrawSurfPos;
    int primDrawSurfSize;
    uint32_t drawSurfKey[2];
};

struct GfxViewParms;

void R_InitDelayedCmdBuf(GfxDelayedCmdBuf *delayedCmdBuf, const GfxViewParms *viewParms);
// Starts or extends the draw surface of the key with room for size dwords; false when the prim
// buffer or the list is full (the surface is dropped with its warning).
bool R_AllocDrawSurf(GfxDelayedCmdBuf *delayedCmdBuf, GfxDrawSurf key, GfxDrawSurfList *list, int size);
void R_FlushDelayedDrawSurf(GfxDelayedCmdBuf *delayedCmdBuf);
void R_WriteDelayedCmdBufInt(GfxDelayedCmdBuf *delayedCmdBuf, uint32_t value);
void R_WriteDelayedCmdBufData(GfxDelayedCmdBuf *delayedCmdBuf, const void *data, int count);
void R_AddBspDrawSurfRun(GfxDrawSurf key, const uint16_t *indices, int count, GfxDelayedCmdBuf *delayedCmdBuf,
                         GfxDrawSurfList *list);
void R_AddStaticModelDrawSurfRun(GfxDelayedCmdBuf *delayedCmdBuf, const void *modelSurf, const uint16_t *indices,
                                 int count, int allocSize);
// The frame's prim buffer (PRIM_DRAW_SURF_BUFFER_SIZE dwords).
const uint32_t *R_GetPrimDrawSurfBuffer();

GfxDrawSurf *R_AllocFxDrawSurf(int stage);
int R_GetFxRegion(const Material *material, int baseRegion);

struct GfxBackEndData;

// Per-frame code meshes, mark meshes and their arguments.
struct GfxCodeMeshRecord {
    uint32_t triCount;
    const uint16_t *indices;
    uint16_t argOffset;
    uint16_t argCount;
    // The model lighting glass completes its meshes with; cleared for every other mesh.
    uint8_t primaryLightIndex;
    uint8_t reflectionProbeIndex;
    uint16_t lightingHandle;
};

struct GfxMarkMeshRecord {
    uint32_t triCount;
    const uint16_t *indices;
    uint16_t modelIndex;
    uint8_t modelTypeAndSurf;
};

struct GfxMarkContext;

void R_BeginCodeMeshVerts();
void R_EndCodeMeshVerts();
void R_BeginMarkMeshVerts();
void R_EndMarkMeshVerts();
bool R_ReserveCodeMeshIndices(int indexCount, uint16_t **indicesOut);
bool R_ReserveCodeMeshVerts(int vertCount, uint16_t *baseVertex);
bool R_ReserveCodeMeshArgs(int argCount, int *argOffsetOut);
float (*R_GetCodeMeshArgs(int argOffset))[4];
// Code-mesh vertices are read through R_GetCodeMeshVerts.
bool R_ReserveMarkMeshIndices(int indexCount, uint16_t **indicesOut);
bool R_ReserveMarkMeshVerts(int vertCount, uint16_t *baseVertex);
void *R_GetMarkMeshVerts(uint16_t baseVertex);

void R_AddEffectCodeMeshDrawSurf(const Material *material, const uint16_t *indices, int indexCount, int argOffset,
                                 int argCount, const char *fxName, int baseRegion, bool isAuto);
void R_AddCodeGeomDrawSurf(const Material *material, const uint16_t *indices, int indexCount, int argOffset,
                           int argCount, const char *name, int baseRegion, bool emissiveCode, bool superflare);
void R_AddRopeMeshDrawSurf(const Material *material, const uint16_t *indices, int indexCount, int argOffset,
                           int argCount, int primaryLightIndex, int reflectionProbeIndex, int stage);
// A glass mesh in stage 15 with no light or probe yet, its record for the caller to complete;
// null with *drawSurf null past the code-mesh limit or when the stage is full.
GfxCodeMeshRecord *R_AddCodeMeshDrawSurf(const Material *material, const uint16_t *indices, int indexCount,
                                         GfxDrawSurf **drawSurf);
void R_AddMarkMeshDrawSurf(const Material *material, const GfxMarkContext *context, const uint16_t *indices,
                           int indexCount, int spotLightMask);
bool R_AddParticleCloudDrawSurf(int cloudIndex, const Material *material);
void R_SetMarkContextDObjModel(GfxMarkContext *context, int dobjModelIndex, bool isViewModel);

// What readers see of the frame's counts: a count that refused adds left above its limit reads
// as the limit.
int R_GetCodeMeshCount();
int R_GetMarkMeshCount();
int R_GetCodeMeshArgsCount();
const GfxCodeMeshRecord *R_GetCodeMesh(int index);
const GfxMarkMeshRecord *R_GetMarkMesh(int index);

// Hands the frame's code meshes, mark meshes, arguments and scene-surface records to the back-end
// data (before its draw lists are recorded, and at issue).
void R_SetBackEndMeshes(GfxBackEndData *data);

// Every per-frame count and cursor of this module back to empty (the frame's toggle).
void R_ResetDrawSurfFrame();

// The code and mark meshes of the SMP frame just made current, empty and ready for the frame's
// writes, handed to its frame data (the frame's toggle); at the frame's issue their writes go to
// the device. The release leaves them on their CPU memory (the device's end).
void R_AttachFrameMeshes(GfxBackEndData *data);
void R_FinishFrameMeshes();
void R_ReleaseFrameMeshBuffers();

// ---- the view's stage lists ----
// The capacity a stage's emitter assumes (0: nothing fills it in this build).
int R_StageCapacity(int stage);
// Points every stage at its own storage with its capacity and empties it (each view's set-up).
void R_InitSceneDrawSurfStages();

// ---- world surface keys ----
struct GfxSurface;
// The ready-made key of a world surface: its material's template with the surface's primary
// light and no custom index.
GfxDrawSurf R_GetWorldSurfDrawSurf(const GfxSurface *worldSurf);
// Rebuilds the key and the two shadow-caster bytes of every static world surface, then every
// primary light's static shadow-surface count.
void R_InitWorldDrawSurfs();
// The key R_InitWorldDrawSurfs stored for a static surface.
GfxDrawSurf R_WorldSurfKey(uint32_t surfaceIndex);

// ---- the frame's merged draw list ----
// MAX_DRAWSURFS of this build is 1; a test configuration raises it up to the frame's storage
// (GFX_DRAWSURF_CAPACITY).
enum : int {
    MAX_DRAWSURFS = 1,
};
int R_GetMaxDrawSurfs();
void R_SetMaxDrawSurfs(int count);
int R_CountLeadingDrawSurfs(const GfxDrawSurf *drawSurfs, uint32_t primarySortKey, int count);
void R_EmitDrawSurfList(const GfxDrawSurf *drawSurfs, int count, GfxBackEndData *data);
// Appends stages [firstStage, firstStage + stageCount) interleaved by primary sort key; stages that
// do not fit are shortened (warning 15) for the rest of the frame.
void R_MergeAndEmitDrawSurfLists(int firstStage, int stageCount, GfxBackEndData *data);

// The per-frame code-mesh memory (a fixed vertex and index budget per frame), the scene's view of
// a local client as its code meshes face it, and boxes culled by the visibility views.
enum : int {
    R_CODE_MESH_MAX_VERTS = 0x8000,
    R_CODE_MESH_MAX_INDICES = 0x18000,
    R_MAX_LOCAL_CLIENTS = 1,
};

// Starts a frame: every allocation of the last one is given back.
void R_BeginCodeMeshFrame();
bool R_AllocCodeMeshVerts(int count, uint16_t *baseVertex);
bool R_AllocCodeMeshIndices(int count, uint16_t **indices);
void *R_GetCodeMeshVerts(uint16_t baseVertex);
// The scene's view of a local client; the front end sets it when it builds the view.
void R_SetView(int localClientNum, const float origin[3], const float forward[3]);
void R_GetViewOrigin(int localClientNum, float out[3]);
void R_GetViewForward(int localClientNum, float out[3]);
bool R_BoxCulledByView(int viewIndex, int scene, const float mins[3], const float maxs[3]);

// A stage's keys ascending as unsigned 64-bit values.
void R_SortStageDrawSurfKeys(GfxDrawSurf *drawSurfs, int count);
