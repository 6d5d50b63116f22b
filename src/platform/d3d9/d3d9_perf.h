#pragma once
// Direct3D 9 profiling markers. No profiler is attached on this machine.
#include <cstdint>

typedef uint32_t D3DCOLOR;

int D3DPERF_BeginEvent(D3DCOLOR colour, const char16_t *name);
int D3DPERF_EndEvent();
void D3DPERF_SetMarker(D3DCOLOR colour, const char16_t *name);
