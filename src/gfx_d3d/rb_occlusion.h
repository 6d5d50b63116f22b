#pragma once
// The back end's 40 occlusion queries: callers (effects, the sun) ask how much of a small sprite
// at a world position is visible. Each frame a 16x16-pixel sprite of every active query is drawn
// inside a device occlusion query, read one frame later; the measured fraction is what callers
// read. Beside them: the sort of draw-surface keys.
#include <cstdint>

class ID3D11Query;

enum : int {
    RB_OCCLUSION_QUERY_LIMIT = 40,
    RB_OCCLUSION_QUERY_NONE = 0xFFFF,
    RB_OCCLUSION_SPRITE_PIXELS = 16,
};

struct GfxOcclusionQuery {
    uint8_t enabled;
    uint8_t resultInvalid;
    uint8_t placeNearViewer;
    uint8_t hasOrigin;
    float origin[3];
    float radius;
    float visibility;
    int32_t localClientNum;
    uint32_t areaPending; // cleared at allocation and by a visible screen-area measure
    uint8_t issued[2];
    ID3D11Query *query[2];
};

extern GfxOcclusionQuery occlusionQueryArray[RB_OCCLUSION_QUERY_LIMIT];

// The pool: query objects of the device (none without hardware queries) and the two pool flags
// every query operation needs.
void R_CreateOcclusionQueries();
void R_ReleaseOcclusionQueries();
bool R_OcclusionQueriesReady();

// A handle 0..39; RB_OCCLUSION_QUERY_NONE when all are taken (renderer warning 54) or the pool is
// not ready. A null origin leaves the query without one until R_SetOcclusionQueryOrigin.
int R_AllocOcclusionQuery(int localClientNum, const float *origin, int placeNearViewer, float radius);
// True for a handle of an allocated entry.
bool R_IsOcclusionQueryAllocated(int handle);
// Handles out of range or of a free entry are ignored.
void R_FreeOcclusionQuery(int handle);
void R_SetOcclusionQueryOrigin(int handle, const float origin[3]);
// 0 for a handle out of range or of a free entry.
float R_GetOcclusionQueryVisibility(int handle);
void R_CountOcclusionQueries(int *outMax, int *outUsed);

// 256 x the frame buffer's multisample count: a fully visible sprite.
int R_OcclusionSpriteSamples();
// The per-frame pass of a local client's queries.
void RB_DrawOcclusionQueries(int localClientNum);

// Sorts ascending in place.
void R_SortDrawSurfKeys(uint64_t *keys, int count);
