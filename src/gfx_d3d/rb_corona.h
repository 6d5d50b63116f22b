#pragma once
// Coronas: glowing sprites at the world's light sources. Each local client view shows at most 16,
// faded by how much of each is visible: a pair of device occlusion queries per corona counts the
// pixels of a small quad that pass the depth test and those drawn without it. A second set of 16
// probe slots tries the world's coronas one after another; a probe seen within its first 200 ms
// moves to a visible slot, one never seen is dropped.
#include <cstdint>

#include "gfx_d3d/r_init.h"

class ID3D11Query;
struct GfxLightCorona;
struct GfxViewInfo;
struct Material;

enum : int {
    GFX_CORONA_SLOT_COUNT = 16,
    GFX_CORONA_QUERY_SLOTS = 5,
    GFX_CORONA_PROBE_TIME = 200, // ms
    TESS_STATS_OCCLUSION = 6,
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

// The slots' query objects (none without a device); released with the device.
void R_CreateCoronaQueries();
void R_ReleaseCoronaQueries();
// The renderer's GPU count: 2 with "r_multiGpu", else 1. Query slots rotate by it and
// render targets are cleared once a frame only with several cards.
int R_GetGpuCount();

// Empties a slot; its query objects stay with it.
void RB_ClearCoronaSlot(GfxCorona *slot);

void RB_DrawCoronas(int localClientNum);
const GfxLightCorona *RB_PickNextWorldCorona(const GfxCoronaState *state);
void RB_InitCoronaSlot(GfxCorona *slot, const GfxLightCorona *corona);
void RB_PromoteCorona(GfxCoronaState *state, GfxCorona *probe);
void RB_UpdateAndDrawCorona(int frametime, GfxCorona *slot, const Material *material);
void RB_CoronaQueries(GfxCorona *slot);
void RB_CoronaQuad(const GfxCorona *slot, uint32_t color, float size, bool forQuery);
// Four vertices of the colour and the quad's six indices in an empty tess buffer; false (nothing
// added) when the buffer holds something or cannot take them.
bool RB_AllocTessQuad(uint32_t color);

// Device-context calls under its lock. A result read waits while the device says it is not ready;
// -1 when the read fails.
void RB_BeginQuery(ID3D11Query *query);
void RB_EndQuery(ID3D11Query *query);
int RB_GetQueryResult(ID3D11Query *query);
