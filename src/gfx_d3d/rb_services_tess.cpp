#include "gfx_d3d/rb_services_tess.h"

namespace {

int s_vertexCount;
int s_indexCount;

} // namespace

bool RB_ReserveTess(int vertexCount, int indexCount)
{
    // A request past the buffer's size cannot be drawn at all.
    if (vertexCount < 0 || indexCount < 0 || vertexCount > RB_TESS_MAX_VERTICES || indexCount > RB_TESS_MAX_INDICES)
        return false;
    // Drawing out has no device to go to: the buffer just empties.
    if (s_vertexCount + vertexCount > RB_TESS_MAX_VERTICES || s_indexCount + indexCount > RB_TESS_MAX_INDICES) {
        s_vertexCount = 0;
        s_indexCount = 0;
    }
    s_vertexCount += vertexCount;
    s_indexCount += indexCount;
    return true;
}

void R_DrawBspDrawSurfsLit(const uint32_t *, GfxCmdBufContext) {}
void R_DrawBspDrawSurfs(const uint32_t *, GfxCmdBufContext) {}
void R_DrawStaticModelSurfLit(const uint32_t *, GfxCmdBufContext) {}
void R_DrawStaticModelSkinnedSurfLit(const uint32_t *, GfxCmdBufContext) {}
void R_DrawStaticModelSurf(const uint32_t *, GfxCmdBufContext) {}
void R_DrawStaticModelSkinnedSurf(const uint32_t *, GfxCmdBufContext) {}

int R_DrawXModelRigidSurfRun(const GfxDrawSurfListArgs *, int runLength)
{
    return runLength > 0 ? runLength : 1;
}

void R_SetModelLightingCoordsForSource(uint16_t, GfxCmdBufSourceState *) {}
