/*
 * Refills the renderer's material list from the asset database and sorts draw-surface keys. The
 * refresh packs the non-null headers to the front of the list before sorting it.
 */
#include "gfx_d3d/r_services_backend.h"

#include <algorithm>

#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "universal/com_filedata.h"

void R_RefreshSortedMaterials()
{
    if (!IsFastFileLoad())
        return;
    // Static keeps this pool-sized array off the stack, but overlapping calls would share it.
    static XAssetHeader s_headers[MAX_MATERIAL_POOL_SIZE];
    const int count = DB_GetAllXAssetOfType(ASSET_TYPE_MATERIAL, s_headers, MAX_MATERIAL_POOL_SIZE);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (s_headers[i].material)
            rgp.sortedMaterials[kept++] = s_headers[i].material;
    }
    rgp.materialCount = kept;
    R_ResortMaterials(rgp.sortedMaterials, kept);
}

void R_SortStageDrawSurfKeys(GfxDrawSurf *drawSurfs, int count)
{
    if (count > 1)
        std::sort(drawSurfs, drawSurfs + count);
}
