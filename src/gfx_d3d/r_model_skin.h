#pragma once
// Surface records of animated models in the frame's scene-surface buffer, and the worker
// command that skins the processor-skinned ones into the skinned vertex cache: rigid vertex lists
// with one matrix a list, blended vertices with up to four weighted bone matrices, and the
// per-vertex stretch of surfaces with tension data. Positions come out relative to the scene's
// view origin.
#include <cstdint>

#include "xanim/dobj.h"

struct GfxPackedVertex;
struct XSurface;

enum : int32_t {
    GFX_SKINNED_SURF_HIDDEN = -2,
    GFX_SKINNED_SURF_UNPLACED = -1, // a scene model's surface drawn through the skinned path
    GFX_SKINNED_SURF_RIGID = -16,   // -(16 + pieces)
    GFX_SKIN_TENSION_VERT_LIMIT = 1024,
};

struct GfxModelSurfaceInfo {
    const DObjAnimMat *baseMat;
    uint8_t boneIndex;
    uint8_t boneCount;
    uint16_t gfxEntIndex; // the entity's draw-flags index
    uint16_t lightingHandle;
    uint8_t dobjModelIndex;
    uint8_t pad;
};
static_assert(sizeof(GfxModelSurfaceInfo) == 12);

struct GfxModelSkinnedSurface {
    int32_t skinnedCachedOffset;
    XSurface *xsurf;
    GfxModelSurfaceInfo info;
    GfxPackedVertex *skinnedVert;
};
static_assert(sizeof(GfxModelSkinnedSurface) == 24);

// One rigid transform of a surface's vertex list (or of the whole surface at a placement).
struct GfxModelRigidPiece {
    float quat[4];
    float trans[3];
    float scale;
    uint16_t firstIndex;
    uint16_t vertCount;
    uint16_t triCount;
    uint16_t firstVertex;
};
static_assert(sizeof(GfxModelRigidPiece) == 40);

// The data of "r_model_skin".
struct GfxModelSkinCmd {
    const void *firstSurf;
    const DObjAnimMat *mat;
    uint32_t surfacePartBits[DOBJ_PART_BITS_WORDS];
    float viewOrigin[3];
    uint16_t surfCount;
    uint16_t pad;
    uint32_t reserved; // the command's data block is 48 bytes, all copied
};
static_assert(sizeof(GfxModelSkinCmd) == 48);

// A skinning matrix: rows R0, R1, R2 (w 0) and T (w 1); p' = x R0 + y R1 + z R2 + T.
struct alignas(16) GfxSkinMatrix {
    float m[4][4];
};
static_assert(sizeof(GfxSkinMatrix) == 64);

// Worker body of "r_model_skin".
void R_SkinXModelCmd(void *data);
// boneMatrices is indexed by the byte offsets the surface holds (bone * 64 of its model); an
// offset past boneCount bones takes the zero matrix at boneMatrices[boneCount].
void R_SkinXSurfaceRigid(const XSurface *xsurf, const GfxSkinMatrix *boneMatrices, int boneCount,
                         GfxPackedVertex *dstVerts);
void R_SkinXSurfaceWeighted(const XSurface *xsurf, const GfxSkinMatrix *boneMatrices, int boneCount,
                            GfxPackedVertex *dstVerts);
// positions: vec4 per vertex, w the accumulated doubled area of the vertex's triangles.
void R_SkinXSurfaceTension(const float *tensionData, int vertCount, GfxPackedVertex *dstVerts,
                           const uint16_t (*triIndices)[3], int triCount, float (*positions)[4]);

// The skinning matrix of a bone: the inverse of its base pose, then its skinned matrix, the
// translation taken relative to origin.
void R_SkinMatrixFromBone(const DObjAnimMat *baseMat, const DObjAnimMat *skinMat, const float origin[3],
                          GfxSkinMatrix *out);
// The written form of a unit vector: x rounded to nearest, y and z rounded down (three 10-bit
// two's-complement fields of n / 511).
uint32_t R_PackSkinnedUnitVec(const float v[3]);
// Whether a surface's vertex data is whole for its model (counts agree, lists within the
// vertices, the blend table and vertex array present): an unsound one is recorded hidden.
bool R_IsSkinnableSurface(const XSurface *xsurf);
// How many model matrix ranges skinning commands have built (a profile counter).
int R_SkinMatrixRangesBuilt();
