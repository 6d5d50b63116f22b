#pragma once
// What scene objects need before they emit surfaces: the reflection probe of a point and the
// spot-light mask of an object against the view's dynamic lights.
#include <cstdint>

struct DpvsClipPlane;
struct GfxLight;

// Probe volumes first (the first probe whose volume holds the point), else the nearest probe
// without volumes listed by the point's cell (all of them outside every cell). Always below 32.
int R_DpvsReflectionProbeForPoint(const float point[3]);

// Bit 0: an omni light reaches the object; bit 1: a spot light does and its planes (positive
// inside) do not exclude it. Planes may be null (every reached spot light counts).
uint32_t R_DpvsSpotLightMaskBox(const GfxLight *lights, const DpvsClipPlane (*planes)[6], int count,
                                const float mins[3], const float maxs[3]);
uint32_t R_DpvsSpotLightMaskSphere(const GfxLight *lights, const DpvsClipPlane (*planes)[6], int count,
                                   const float centre[3], float radius);
