#pragma once
// The developer side of the asset database: console commands that load a zone or list assets,
// the log of assets replaced by defaults ("missingasset.csv"), pool usage, and the zone-source
// recorder, which rewrites a zone's source list in the order the running game first asked for
// its assets.
#include "database/db_registry.h"

enum : int {
    // The type of a zone-source row whose type text names no asset type.
    ZONE_SOURCE_OTHER_TYPE = ASSET_TYPE_COUNT,
    ZONE_SOURCE_MAX_ROWS = 8192,
};

// "loadzone", "listdefaultassets", "listassetpool", "dumpmateriallist", "dumpmodels" and
// "reportunused" (registered by the first batch).
void DB_AddCommands();
// Loads the zone kept by "loadzone" again (the client calls it to reload it).
void DB_LoadCommandZone();
// Unloads the map's zones and the zones they brought (cinematics stop first); the common and UI
// zones stay. Nothing without fast files.
void DB_UnloadLevelZones();

void DB_ListAssetsOfType(XAssetType type, bool withOverrides);
int DB_CollectXAssetsOfType(XAssetType type, XAssetHeader *headers, int maxCount);
void DB_GetXAssetPoolUsage(XAssetType type, const char **name, int *used, int *poolSize);
// The zone loads have changed the pools: the usage counts are counted again.
void DB_ClearPoolUsageCache();
void DB_LogMissingAsset(XAssetType type, const char *name);

// Zone-source recording.
struct ZoneSourceRow {
    int order; // -1: not asked for yet
    int type;  // 0..59 or ZONE_SOURCE_OTHER_TYPE
    const char *typeText;
    const char *name;
    bool ownsTypeText;
};

void DB_ReadZoneSource(const char *zoneName);
// The rows of a zone-source text (the file DB_ReadZoneSource reads); the text is changed.
void DB_ParseZoneSource(char *text);
void DB_AddZoneSourceRow(const char *typeText, const char *name);
void DB_ZoneSourceOnFind(const XAssetEntry *entry, XAssetType type, const char *name);
void DB_WriteZoneSource();
bool DB_CompareZoneSourceRows(const ZoneSourceRow &a, const ZoneSourceRow &b);
// Drops the rows and the recorded zone.
void DB_ClearZoneSource();
