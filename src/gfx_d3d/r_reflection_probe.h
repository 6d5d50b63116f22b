#pragma once
// The world's reflection probes from the map: the default probe 0 (an opaque black cube) and one
// probe per map record with its origin, volumes, lighting coefficients and cube image.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

enum : int {
    GFX_MAX_REFLECTION_PROBES = 254,
    GFX_REFLECTION_PROBE_EDGE = 128,
    GFX_DEFAULT_PROBE_EDGE = 4,
    GFX_PROBE_MAX_VOLUMES = 16,
    GFX_PROBE_PIXEL_BYTES = 131232,
    GFX_DISK_PROBE_SIZE = 132956,
};

struct GfxDiskReflectionProbe {
    float origin[3];
    uint8_t pixels[GFX_PROBE_PIXEL_BYTES];
    float volumes[GFX_PROBE_MAX_VOLUMES][24];
    uint32_t volumeCount;
    float coeffColors[9][3];
    uint8_t unused[64];
};
static_assert(sizeof(GfxDiskReflectionProbe) == GFX_DISK_PROBE_SIZE);

void R_LoadReflectionProbes();
// Twelve coefficients from nine RGB vectors.
void R_ComputeLightingCoeffs(const float (*colors)[3], float *coeffs);
// A cube image "*reflection_probe<index>" from its mips, face after face.
GfxImage *R_CreateReflectionProbeImage(const uint8_t *pixels, int probeIndex, int edge);
// Mip levels of a cube of that edge: halvings down to 1, plus one.
int R_ReflectionProbeMipCount(int edge);
