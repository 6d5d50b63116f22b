#pragma once
// Particle clouds as the surface tessellator draws them: the cloud constants and the draw of one
// of the frame's cloud records (r_scene.h's GfxParticleCloud).
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_state.h"

enum : int {
    PARTICLE_CLOUD_HALF = 1024,
    CONST_SRC_CODE_PARTICLE_CLOUD_COLOR = 24,
    CONST_SRC_CODE_PARTICLE_CLOUD_MATRIX = 64,
    CONST_SRC_CODE_PARTICLE_CLOUD_VEL_WORLD = 65,
};

struct GfxParticleCloud;

void R_SetParticleCloudConstants(GfxCmdBufSourceState *source, const GfxParticleCloud *cloud,
                                 const MaterialTechnique *technique);
// The cloud of an index with its placement and draw; false for an index past the frame's clouds or
// a cloud whose particles leave its half of the particle buffer.
bool R_GetParticleCloudDraw(int cloudIndex, const GfxParticleCloud **outCloud, GfxScaledPlacement *outPlacement,
                            GfxDrawPrimArgs *outArgs);
