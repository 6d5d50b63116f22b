#pragma once
// Where the world's reflection probes are, for level scripts. Probe 0 is the built-in default
// probe at the origin and is never listed. Without a loaded world (the dedicated server) there
// are no probes: nothing is listed and every origin is (0, 0, 0).

enum : int {
    // Room the probe-location builtin gives the list.
    R_MAX_REFLECTION_PROBES = 255,
};

// The origins of probes 1, 2, ... in order, at most maxCount of them; their number.
int R_GetReflectionProbeOrigins(float (*origins)[3], int maxCount);
// The origin of one probe of the loaded world, (0, 0, 0) without one. The index is one the
// renderer chose (R_DpvsReflectionProbeForPoint) and must be below the world's probe count.
void R_GetReflectionProbeOrigin(int probeIndex, float *origin);
