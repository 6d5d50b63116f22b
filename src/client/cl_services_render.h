#pragma once
// The renderer calls the client makes before the renderer has them: adding a scene, and making
// the skinned-vertex cache for the size the level's skinned-vertex asset gives.
#include "gfx_d3d/r_rendercmds_2d.h"

struct refdef_t;
struct SkinnedVerts;

enum : int {
    // The most vertices a level may ask the skinned-vertex cache to hold (32 bytes each).
    CL_MAX_SKINNED_CACHE_VERTS = 1 << 21,
};

void R_AddScene(const refdef_t *refdef);
// Test-only: the scenes added so far.
int R_GetAddedSceneCountForTest();

// Makes both buffers of the skinned-vertex cache for the asset's vertex count, releasing a cache
// of another size first. A count of 0 or above CL_MAX_SKINNED_CACHE_VERTS keeps the cache as it is.
void R_CreateSkinnedCacheVbPool(const SkinnedVerts *asset);
// The cache's release at shutdown, also of buffers made where no device was loaded.
void CL_ReleaseSkinnedCacheVbPool();
