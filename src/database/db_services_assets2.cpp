/*
 * Batch state is derived from two counts, zones still loading and overrides still postponed, and
 * DB_PostLoadXZone clears the latter by linking them.
 */
#include "database/db_services_assets2.h"

#include "database/db_services_assets.h"
#include "win32/win_critsect.h"

bool DB_AreAssetsLinked()
{
    return g_loadingZoneCount.load() <= 0 && DB_GetDelayedXAssetCount() == 0;
}

bool DB_IsDatabaseBatchDone()
{
    return g_loadingZoneCount.load() <= 0;
}

void DB_PostLoadXZone()
{
    DB_ArchiveAssets();
    // DB_LinkDelayedXAssets needs its caller to hold this lock; archiving and unarchiving stay
    // outside it.
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkDelayedXAssets(!DB_IsGumpLoading());
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    DB_UnarchiveAssets();
}

int DB_GetGumpSlotCount()
{
    return 0;
}

int DB_GetGumpSlotSizeTotal()
{
    return 0;
}

void DB_ZoneSourceOnFind(const XAssetEntry *, XAssetType, const char *)
{
}

void DB_LogMissingAsset(XAssetType, const char *)
{
}
