#include "support/asset_registry_reset.h"

#include "database/db_registry.h"
#include "win32/win_critsect.h"

void AssetRegistryTest_Reset()
{
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_InitRegistry();
    DB_FreeUnusedResources(false);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}
