/*
 * Answers the live-update queries with an empty world: counts are 0, and the lookups by index or
 * name give null. Only R_FindLoadedModel does real work.
 */
#include "gfx_d3d/r_services_liveupdate.h"

#include "database/db_registry.h"
#include "universal/com_filedata.h"
#include "xanim/xmodel.h"

int R_GetWorldStaticModelCount()
{
    return 0;
}

GfxStaticModelPlacement *R_GetWorldStaticModelPlacement(int index)
{
    return nullptr;
}

XModel *R_GetWorldStaticModel(int index)
{
    return nullptr;
}

int R_GetWorldCoronaCount()
{
    return 0;
}

GfxLightCorona *R_GetWorldCorona(int index)
{
    return nullptr;
}

XModel *R_FindWorldStaticModel(const char *name)
{
    return nullptr;
}

XModel *R_FindLoadedModel(const char *name)
{
    // Models live in one of two registries, depending on whether fast files are in use.
    if (IsFastFileLoad()) {
        // The existence check comes first so that a missing name ends in null here and never
        // reaches the asset lookup.
        if (!DB_XAssetExists(ASSET_TYPE_XMODEL, name))
            return nullptr;
        return DB_FindXAssetHeader(ASSET_TYPE_XMODEL, name, false, 0).model;
    }
    return static_cast<XModel *>(Hunk_FindDataForFile(FILE_DATA_KIND_XMODEL, name));
}

MtlConstantEntry *R_GetMaterialConstants(Material *material, int *count)
{
    *count = 0;
    return nullptr;
}

uint32_t R_HashMaterialConstantName(const char *name)
{
    // No material and so no constant table exists to compare the hash with.
    return 0;
}
