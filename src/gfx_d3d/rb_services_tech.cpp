/*
 * Records a light index below 255 as the source state's current shadowable light; the constant-set
 * call does nothing.
 */
#include "gfx_d3d/rb_services_tech.h"

#include "gfx_d3d/rb_state.h"

void R_SetShadowableLight(GfxCmdBufSourceState *source, uint32_t shadowableLightIndex, const GfxViewInfo *)
{
    if (shadowableLightIndex >= GFX_MAX_SHADOWABLE_LIGHTS)
        return;
    source->shadowableLightIndex = shadowableLightIndex;
}

void R_ApplyDrawSurfShaderConstantSet(GfxCmdBufSourceState *, GfxDrawSurf)
{
}
