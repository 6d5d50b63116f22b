#pragma once
// What the server game asks of the renderer's reflection probes. A dedicated server loads no
// world for drawing, so it has no probes and every point falls to the origin; with a render
// world the point's chosen probe answers.

enum : int {
    R_MAX_REFLECTION_PROBES = 255,
};

// Fills up to max probe origins; the number filled.
int R_GetReflectionProbeOrigins(float (*origins)[3], int max);
// The origin of the probe the renderer assigns to the point.
void R_GetReflectionProbeOrigin(const float *point, float *origin);
