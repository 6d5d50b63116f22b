/*
 * Hands out vertices and indices from fixed arrays by advancing two counters, and keeps a view
 * origin and direction per local client. Starting a frame resets only the counters, so pointers
 * from the last frame then refer to memory that new allocations overwrite. Box culling does not
 * use the stored view; it asks the visibility code.
 */
#include "gfx_d3d/r_services_codemesh.h"

#include <cstddef>

#include "gfx_d3d/r_dpvs.h"

namespace {

struct CodeMeshFrame {
    alignas(16) uint8_t verts[R_CODE_MESH_MAX_VERTS * 32];
    uint16_t indices[R_CODE_MESH_MAX_INDICES];
    int usedVerts;
    int usedIndices;
};
CodeMeshFrame s_frame;
float s_viewOrigin[R_MAX_LOCAL_CLIENTS][3];
// Only client 0 has a starting direction; a higher R_MAX_LOCAL_CLIENTS would leave the others at
// zero until R_SetView.
float s_viewForward[R_MAX_LOCAL_CLIENTS][3] = {{1.0f, 0.0f, 0.0f}};

void GetViewVector(const float (*table)[3], int localClientNum, float out[3], const float fallback[3])
{
    const bool known = localClientNum >= 0 && localClientNum < R_MAX_LOCAL_CLIENTS;
    for (int i = 0; i < 3; ++i)
        out[i] = known ? table[localClientNum][i] : fallback[i];
}

} // namespace

void R_BeginCodeMeshFrame()
{
    s_frame.usedVerts = 0;
    s_frame.usedIndices = 0;
}

bool R_AllocCodeMeshVerts(int count, uint16_t *baseVertex)
{
    // Comparing with the room left avoids the overflow that adding a huge count could cause. With
    // 0x7FFE vertices used, a count of 2 fits and 3 fails, leaving the counter and the output
    // untouched.
    if (count < 0 || count > R_CODE_MESH_MAX_VERTS - s_frame.usedVerts)
        return false;
    *baseVertex = uint16_t(s_frame.usedVerts);
    s_frame.usedVerts += count;
    return true;
}

bool R_AllocCodeMeshIndices(int count, uint16_t **indices)
{
    if (count < 0 || count > R_CODE_MESH_MAX_INDICES - s_frame.usedIndices)
        return false;
    *indices = s_frame.indices + s_frame.usedIndices;
    s_frame.usedIndices += count;
    return true;
}

// A vertex takes 32 bytes, so base 3 starts at byte 96, and the array's 16-byte alignment holds
// for every vertex.
void *R_GetCodeMeshVerts(uint16_t baseVertex) { return s_frame.verts + std::size_t(baseVertex) * 32; }

void R_SetView(int localClientNum, const float origin[3], const float forward[3])
{
    if (localClientNum < 0 || localClientNum >= R_MAX_LOCAL_CLIENTS)
        return;
    for (int i = 0; i < 3; ++i) {
        s_viewOrigin[localClientNum][i] = origin[i];
        s_viewForward[localClientNum][i] = forward[i];
    }
}

void R_GetViewOrigin(int localClientNum, float out[3])
{
    static const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
    GetViewVector(s_viewOrigin, localClientNum, out, kOrigin);
}

void R_GetViewForward(int localClientNum, float out[3])
{
    static const float kForward[3] = {1.0f, 0.0f, 0.0f};
    GetViewVector(s_viewForward, localClientNum, out, kForward);
}

bool R_BoxCulledByView(int viewIndex, int scene, const float mins[3], const float maxs[3])
{
    // The visibility view's planes of that client and scene view; a view never set up has none.
    if (viewIndex < 0 || viewIndex >= GFX_MAX_CLIENT_VIEWS_DPVS || scene < 0 || scene >= SCENE_VIEW_COUNT)
        return false;
    return R_DpvsBoxCulledInView(mins, maxs, viewIndex, scene);
}

float R_GetAdjustedLodDist(float dist, int) { return dist; }
