#pragma once
// Tessellation of draw-surface lists: one tessellator per surface type, reached through
// rb_tessTable, draws a run of keys that share sort state and returns how many it consumed;
// contiguous index ranges of consecutive keys are merged into one draw.
#include <cstdint>

#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_model_skin.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tess_cloud.h"
#include "gfx_d3d/rb_tech.h"

enum : int {
    VERTDECL_PACKED = 1,
    VERTDECL_PACKED_TYPE3 = 2,
    VERTDECL_MARK_BRUSH = 3,
    VERTDECL_WORLD = 4,
    VERTDECL_PARTICLE_CLOUD = 17,
    CONST_SRC_CODE_CODE_MESH_ARG_0 = 67,
    CONST_SRC_CODE_CODE_MESH_ARG_LAST = 68,
    GFX_SKINNED_VERTEX_BYTES = 32,
    GFX_PRIM_STATS_KIND_TRIANGLES = 1,
    GFX_PRIM_STATS_KIND_STATIC_MODELS = 2,
    GFX_PRIM_STATS_KIND_RIGID_MODELS = 3,
    GFX_PRIM_STATS_KIND_SKINNED_MODELS = 4,
    GFX_PRIM_STATS_KIND_BMODELS = 5,
    GFX_PRIM_STATS_KIND_CODE_MESHES = 6,
};

// The record a tessellator gets.
struct GfxDrawSurfListArgs {
    GfxCmdBufContext context;
    int firstDrawSurfIndex;
    const GfxDrawSurfListInfo *info;
};

// One drawable range of a model surface, built from its frame record for a draw: its placement,
// vertices and indices (an index buffer, or inline indices copied into the dynamic index area).
struct GfxTessSubSurface {
    const GfxScaledPlacement *placement;
    const void *verts; // vertCount x 32 bytes
    const uint16_t *indices;
    ID3D11Buffer *indexBuffer;
    uint16_t vertCount;
    uint16_t triCount;
    int32_t baseIndex;
};

using GfxTessFunc = int (*)(const GfxDrawSurfListArgs *listArgs);
extern const GfxTessFunc rb_tessTable[SF_TYPE_COUNT];

int R_TessTrianglesList(const GfxDrawSurfListArgs *listArgs);
int R_TessStaticModelRigidList(const GfxDrawSurfListArgs *listArgs);
int R_TessStaticModelSkinnedList(const GfxDrawSurfListArgs *listArgs);
int R_TessBModel(const GfxDrawSurfListArgs *listArgs);
int R_TessXModelRigidDrawSurfList(const GfxDrawSurfListArgs *listArgs);
int R_TessXModelRigidSkinnedDrawSurfList(const GfxDrawSurfListArgs *listArgs);
int R_TessXModelSkinnedDrawSurfList(const GfxDrawSurfListArgs *listArgs);
int R_TessCodeMeshList(const GfxDrawSurfListArgs *listArgs);
int R_TessMarkMeshList(const GfxDrawSurfListArgs *listArgs);
int R_TessParticleCloudList(const GfxDrawSurfListArgs *listArgs);
int R_TessRopeMeshList(const GfxDrawSurfListArgs *listArgs);
int R_TessGlassMeshList(const GfxDrawSurfListArgs *listArgs);

// Shared with the other draw code.
void R_TessSetVertexDeclType(GfxCmdBufState *state, int vertDeclType);
void R_SetWorldVertexDeclType(GfxCmdBufState *state);
void R_SetModelVertexDeclType(GfxCmdBufState *state);
void R_SetPackedVertexDeclType(GfxCmdBufState *state);
void R_SetIdentityPlacement(GfxCmdBufSourceState *source);
// Binds the loaded world's shared index buffer, which world and brush surfaces index.
void R_SetWorldIndices(GfxCmdBufState *state);
void R_SetCodeMeshArgs(const GfxCodeMeshRecord *mesh, GfxCmdBufSourceState *source, const GfxBackEndData *data);
// False (nothing set) when an axis of the placement is not of unit length.
bool R_SetupBModelPlacement(GfxCmdBufSourceState *source, const GfxScaledPlacement *placement);
// The r_showTess label of a surface drawn by a tessellator: what its state draws it with.
void R_ShowTess(GfxCmdBufSourceState *source, GfxCmdBufState *state, const float *origin, const char *label,
                const float *color);
// The number of sub-surfaces a cached offset carries.
int R_ModelSurfSubSurfaceCount(int32_t skinnedCachedOffset);
// The model surface record at a key's objectId (32-bit words into the frame's scene-surface area)
// with pieceCount pieces after it; null when they do not lie inside the area.
const GfxModelSkinnedSurface *R_GetModelSurfRecord(const GfxBackEndData *data, uint32_t objectId, int pieceCount);
// The record with the sub-surfaces its cached offset carries.
const GfxModelSkinnedSurface *R_GetModelSurfRecordWithPieces(const GfxBackEndData *data, uint32_t objectId);
const GfxModelRigidPiece *R_ModelSurfPieces(const GfxModelSkinnedSurface *surf);
// The model record of a model surface: its entity's draw-flags record of the frame, or null for
// none (index 0, or one the frame did not hand out).
const struct GfxDrawFlags *R_ModelSurfRecord(const GfxModelSkinnedSurface *surf);
// A camera-view surface's model record applied to the source: the view-model depth range by its
// flag, its material overrides, the charred amount (unless the key carries a constant set of its
// own) and its material time.
void R_ApplyModelRecord(GfxCmdBufContext context, GfxDrawSurf key, const GfxModelSkinnedSurface *surf);
// A piece of a record as the range it draws of its surface (the vertices: the surface's own).
GfxTessSubSurface R_ModelSurfPieceRange(const GfxModelSkinnedSurface *surf, const GfxModelRigidPiece *piece);
// The brush surface reference at a key's objectId; null when it does not lie inside the area or
// names no surface or placement.
const GfxBModelSurfRef *R_GetBModelSurfRef(const GfxBackEndData *data, uint32_t objectId);
void R_DrawXModelSkinnedModelSurf(GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                  const GfxModelSkinnedSurface *surf);
void R_DrawXModelSkinnedCached(const GfxModelSkinnedSurface *surf, GfxCmdBufSourceState *source,
                               GfxCmdBufState *state);
void R_DrawXModelSkinnedUncached(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxTessSubSurface *surf);
// One key's surface drawn alone: a rigid model's sub-surfaces from skinned vertices, a brush
// model's triangles (the depth-only draws).
void R_DrawRigidSkinnedSurf(GfxCmdBufContext context, const GfxBackEndData *data, GfxDrawSurf key, bool lit);
void R_DrawBModelSurfDepth(GfxCmdBufContext context, const GfxBackEndData *data, GfxDrawSurf key);
// No depth hack, and the depth range of a camera view (0) or of any other (-1).
void R_SetNormalDepth(GfxCmdBufSourceState *source, GfxCmdBufState *state);
// Sets a sampler slot's state only when it holds another.
void R_SetSamplerStateIfChanged(GfxCmdBufState *state, int slot, uint8_t code);
// The number of keys from `first` whose masked low word and high word equal the first key's.
int R_CountMatchingDrawSurfs(const GfxDrawSurfListInfo *info, int first, uint32_t lowMask, uint32_t highMask);
