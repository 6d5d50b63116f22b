#pragma once
// The back end's corona slots of each local client view, which its corona drawing (not built
// yet) fills; the front end clears them when a world loads.
#include <cstdint>

#include "gfx_d3d/r_init.h"

class ID3D11Query;
struct GfxLightCorona;

enum : int {
    GFX_CORONA_SLOT_COUNT = 16,
    GFX_CORONA_QUERY_SLOTS = 5,
};

struct GfxCorona {
    uint8_t inUse;
    const GfxLightCorona *corona;
    int32_t totalTime; // ms since the slot took the corona
    float fade;
    float visibility;
    uint32_t reserved;
    uint8_t everVisible;
    uint8_t queryIssued[GFX_CORONA_QUERY_SLOTS];
    ID3D11Query *query[GFX_CORONA_QUERY_SLOTS];
    ID3D11Query *queryMax[GFX_CORONA_QUERY_SLOTS];
};

struct GfxCoronaState {
    uint32_t visibleCount;
    uint32_t probeCount;
    GfxCorona visible[GFX_CORONA_SLOT_COUNT];
    GfxCorona probes[GFX_CORONA_SLOT_COUNT];
};

extern GfxCoronaState s_coronaStates[GFX_MAX_CLIENT_VIEWS];
