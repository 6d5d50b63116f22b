#pragma once
// What technique selection asks of the back end's lighting and constant-set code before they
// exist: making a surface's shadowable light current before a lit run, and applying the shader
// constant set a surface carries. Until they are built the light only becomes current and no set
// is applied.
#include <cstdint>

#include "gfx_d3d/r_drawsurf.h"

struct GfxCmdBufSourceState;
struct GfxViewInfo;

enum : uint32_t {
    GFX_MAX_SHADOWABLE_LIGHTS = 255,
};

void R_SetShadowableLight(GfxCmdBufSourceState *source, uint32_t shadowableLightIndex, const GfxViewInfo *viewInfo);
void R_ApplyDrawSurfShaderConstantSet(GfxCmdBufSourceState *source, GfxDrawSurf drawSurf);
