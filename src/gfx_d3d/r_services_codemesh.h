#pragma once
// The renderer front end's per-frame code-mesh memory and view queries, as a dedicated server
// without a render device has them: a fixed vertex and index budget per frame, boxes culled by
// the visibility views and no level-of-detail scale. Code-mesh draw surfaces are r_drawsurf's.
#include <cstdint>

enum : int {
    R_CODE_MESH_MAX_VERTS = 0x8000,
    R_CODE_MESH_MAX_INDICES = 0x18000,
    R_MAX_LOCAL_CLIENTS = 1,
};

// Starts a frame: every allocation of the last one is given back.
void R_BeginCodeMeshFrame();
bool R_AllocCodeMeshVerts(int count, uint16_t *baseVertex);
bool R_AllocCodeMeshIndices(int count, uint16_t **indices);
void *R_GetCodeMeshVerts(uint16_t baseVertex);
// The scene's view of a local client; the front end sets it when it builds the view.
void R_SetView(int localClientNum, const float origin[3], const float forward[3]);
void R_GetViewOrigin(int localClientNum, float out[3]);
void R_GetViewForward(int localClientNum, float out[3]);
bool R_BoxCulledByView(int viewIndex, int scene, const float mins[3], const float maxs[3]);
float R_GetAdjustedLodDist(float dist, int ramp);
