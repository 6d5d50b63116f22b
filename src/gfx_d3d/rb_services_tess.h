#pragma once
// What the surface tessellators ask of draw code that comes later: the world-surface and
// static-model draws, the rigid-model draws of the renderer core and the model lighting of a
// lighting handle. Until they are built their keys are consumed and nothing is drawn. Also the
// debug batch of the physics display: room for 2 vertices and 2 indices and no device.
#include <cstdint>

#include "gfx_d3d/rb_state.h"

struct GfxDrawSurfListArgs;

enum : int {
    RB_TESS_MAX_VERTICES = 2,
    RB_TESS_MAX_INDICES = 2,
};

// Makes room for the counts, drawing out what the buffer holds first when they do not fit
// beside it; false (nothing reserved) for a request larger than the whole buffer.
bool RB_ReserveTess(int vertexCount, int indexCount);

// The world-surface draws of a record of the prim buffer (lit and depth-only forms).
void R_DrawBspDrawSurfsLit(const uint32_t *record, GfxCmdBufContext context);
void R_DrawBspDrawSurfs(const uint32_t *record, GfxCmdBufContext context);
// The static-model draws of a record of the prim buffer.
void R_DrawStaticModelSurfLit(const uint32_t *record, GfxCmdBufContext context);
void R_DrawStaticModelSkinnedSurfLit(const uint32_t *record, GfxCmdBufContext context);
void R_DrawStaticModelSurf(const uint32_t *record, GfxCmdBufContext context);
void R_DrawStaticModelSkinnedSurf(const uint32_t *record, GfxCmdBufContext context);
// The renderer core's rigid-model draw of a run; the keys it consumed (at least 1).
int R_DrawXModelRigidSurfRun(const GfxDrawSurfListArgs *listArgs, int runLength);
// Makes the lighting of a model lighting handle current.
void R_SetModelLightingCoordsForSource(uint16_t lightingHandle, GfxCmdBufSourceState *source);
