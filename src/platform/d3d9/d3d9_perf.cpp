#include "platform/d3d9/d3d9_perf.h"

// Without an attached profiler the markers only keep their nesting depth.
static thread_local int s_eventDepth;

int D3DPERF_BeginEvent(D3DCOLOR colour, const char16_t *name)
{
    return s_eventDepth++;
}

int D3DPERF_EndEvent()
{
    if (s_eventDepth > 0)
        --s_eventDepth;
    return s_eventDepth;
}

void D3DPERF_SetMarker(D3DCOLOR colour, const char16_t *name)
{
}
