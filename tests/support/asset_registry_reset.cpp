/*
 * Gives tests control over the process-wide asset registry, with every access made inside the DB
 * lookup lock.
 */
#include "support/asset_registry_reset.h"

#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "win32/win_critsect.h"

void AssetRegistryTest_Reset()
{
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_InitRegistry();
    DB_FreeUnusedResources(false);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

void AssetRegistryTest_RegisterDvarsOnce()
{
    // Survives all fixtures, so only the first call initialises.
    static bool s_registered;
    if (s_registered)
        return;
    s_registered = true;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_InitRegistry();
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

void AssetRegistryTest_LinkMaterial(Material *material, const char *name)
{
    XAssetEntry entry = {};
    entry.asset.type = ASSET_TYPE_MATERIAL;
    entry.asset.header.material = material;
    // This call receives only the asset, so the type and material must be set before it.
    DB_SetXAssetName(&entry.asset, name);
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkXAssetEntry(&entry, 0);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}
