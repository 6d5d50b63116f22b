#pragma once
// Static model surfaces, drawn instanced: each group of a static-model stream is one model
// surface and the static models placed with it. The surface's geometry is bound once per group;
// per instance only the per-instance constants change before the draw. What is written per
// instance follows the vertex shader the pass was compiled for.
#include <cstdint>

#include "gfx_d3d/rb_state.h"

struct GfxImage;
struct GfxStaticModelDrawInst;
struct XSurface;

enum : uint8_t {
    VERTEX_SHADER_NONE = 0,
    VERTEX_SHADER_MODEL_LIT = 1,
    VERTEX_SHADER_MODEL_LIT_LIGHTMAP_VC = 2,
    VERTEX_SHADER_MODEL_UNLIT = 3,
};

enum : int {
    SMODEL_CBUFFER = 3,
    SMODEL_CBUFFER_WORLD_MATRIX = 0,
    SMODEL_CBUFFER_LIGHTING = 64,
    SMODEL_CBUFFER_PROBE = 128,
    SMODEL_VERTEX_STRIDE = 32,
    SMODEL_PROBE_SLOT = 15,
    SMODEL_VERTEX_COLOR_STREAM = 2,
};

// One group of a stream as it is walked.
struct GfxStaticModelDrawStream {
    uint8_t precompiledIndex;
    uint8_t passFlags;
    uint32_t smodelCount;
    const uint16_t *smodelList;
    const XSurface *localSurf;
    const GfxImage *reflectionProbeTexture;
    const float *eyeOffset;
    int viewIndex;
};

// The next group of a stream at `at` (advanced past it); false at the stream's end.
bool R_ReadStaticModelGroup(const uint32_t **at, GfxStaticModelDrawStream *stream);

void R_DrawStaticModelSurfLit(const uint32_t *groups, GfxCmdBufContext context);
void R_DrawStaticModelSurf(const uint32_t *groups, GfxCmdBufContext context);
void R_DrawStaticModelSkinnedSurfLit(const uint32_t *groups, GfxCmdBufContext context);
void R_DrawStaticModelSkinnedSurf(const uint32_t *groups, GfxCmdBufContext context);

void R_DrawStaticModelsPrecompiled(GfxStaticModelDrawStream *stream, GfxCmdBufContext context);
void R_DrawStaticModelsPrecompiledLit(GfxStaticModelDrawStream *stream, GfxCmdBufContext context);
void R_DrawStaticModelsPrecompiledLightmapVC(GfxStaticModelDrawStream *stream, GfxCmdBufContext context);
void R_DrawStaticModelsGeneric(GfxStaticModelDrawStream *stream, GfxCmdBufContext context);

void R_SetStaticModelPlacement(const GfxStaticModelDrawInst *inst, GfxCmdBufSourceState *source);
void R_SetStaticModelIndexBuffer(const XSurface *surf, GfxCmdBufState *state);
void R_SetStaticModelVertexBuffer(const XSurface *surf, GfxCmdBufState *state);
// The 4 by 4 world matrix rows of an instance relative to an eye offset (w 0: none).
void R_StaticModelWorldMatrix(const GfxStaticModelDrawInst *inst, const float eyeOffset[4], float out[4][4]);

// Makes the lighting of a model lighting handle current; a handle that names no dynamic entry
// leaves the lighting as it was.
void R_SetModelLightingCoordsForSource(uint16_t lightingHandle, GfxCmdBufSourceState *source);
