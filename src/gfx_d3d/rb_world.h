#pragma once
// World surfaces and rigid model surfaces. World surfaces share the world's vertex and index
// buffers: consecutive surfaces of a material whose indices run on and whose vertex data, light
// map and reflection probe agree are one indexed draw. Rigid model surfaces are drawn from the
// frame's model-surface records, consecutive keys batched while their keys agree.
#include <cstdint>

#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tess_surf.h"

struct GfxSurface;

enum : uint32_t {
    GFX_BSP_GROUP_MARKER = 0xDEADBEEFu,
};

enum : int {
    RIGID_MODEL_HEADER_LIMIT = -256,
};

// A world group stream: per group the surface count (0 ends), the marker, then the surface
// indices two to a word. Lit draws also bind probes and light maps.
void R_DrawBspDrawSurfsLit(const uint32_t *groups, GfxCmdBufContext context);
void R_DrawBspDrawSurfs(const uint32_t *groups, GfxCmdBufContext context);

// The world's vertex-stream strides of a vertex-declaration type; 0 for the second stream of a
// one-stream declaration, and 0, 0 for a type that is no world declaration.
void R_GetBspVertexStrides(int vertDeclType, uint32_t *stride0, uint32_t *stride1);
void R_SetBspVertexStreams(GfxCmdBufState *state, const GfxSurface *surf);
// Sends only the streams whose buffer, offset or stride changed; stream 2 is cleared when in use.
void R_SetVertexStreams2(GfxCmdBufState *state, ID3D11Buffer *vb0, uint32_t offset0, uint32_t stride0,
                         ID3D11Buffer *vb1, uint32_t offset1, uint32_t stride1);

// The rigid-model record of a key's first word; null when its header is not a rigid record's or
// it does not lie inside the frame's scene-surface area with its pieces.
const GfxModelSkinnedSurface *R_GetRigidModelRecord(const GfxBackEndData *data, uint32_t firstWord);
// Each draws the first key of the list at `first` and the following ones the batch rule takes
// (at most `count`); the keys drawn (at least 1).
int R_DrawXModelRigidSurfsLit(const GfxDrawSurf *drawSurfs, int count, GfxCmdBufSourceState *source,
                              GfxCmdBufState *state);
int R_DrawXModelRigidSurfs(const GfxDrawSurf *drawSurfs, int count, GfxCmdBufSourceState *source,
                           GfxCmdBufState *state, const GfxDrawSurfListInfo *info);
int R_DrawXModelRigidSurfsDepth(const GfxDrawSurf *drawSurfs, int count, GfxCmdBufSourceState *source,
                                GfxCmdBufState *state, const GfxDrawSurfListInfo *info);
// The rigid-model draw of a run of a list: lit, depth or unlit by the list's base technique.
int R_DrawXModelRigidSurfRun(const GfxDrawSurfListArgs *listArgs, int runLength);
