#include "client/cl_services_render.h"

#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_skinned_verts.h"
#include "universal/com_memory.h"

namespace {

int s_addedScenes;

} // namespace

void R_AddScene(const refdef_t *)
{
    ++s_addedScenes;
}

int R_GetAddedSceneCountForTest()
{
    return s_addedScenes;
}

void CL_ReleaseSkinnedCacheVbPool()
{
    if (gfxBuf.skinnedCacheVbPool[0].total <= 0)
        return;
    R_ShutdownSkinnedCacheVbPool();
    // Without a device no buffer was made, and the shutdown leaves such an entry's memory.
    for (GfxDynamicVertexBuffer &vb : gfxBuf.skinnedCacheVbPool) {
        if (vb.verts)
            Z_VirtualFree(vb.verts);
        vb.verts = nullptr;
        vb.used = 0;
        vb.total = 0;
    }
}

void R_CreateSkinnedCacheVbPool(const SkinnedVerts *asset)
{
    // The count comes from the level's fast file.
    if (!asset || asset->maxSkinnedVerts == 0 || asset->maxSkinnedVerts > CL_MAX_SKINNED_CACHE_VERTS)
        return;
    const int count = static_cast<int>(asset->maxSkinnedVerts);
    if (gfxBuf.skinnedCacheVbPool[0].total == count * GFX_SKINNED_VERTEX_SIZE)
        return;
    CL_ReleaseSkinnedCacheVbPool();
    R_InitSkinnedCacheVbPool(count);
}
