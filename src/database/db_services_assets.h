#pragma once
// The parts of the asset database that the registry, the zone stream and the fast-file reader
// call but that are not built yet: the zone slots of the zone manager, the image-pack adjacency,
// reference marking, the asset listing and the per-type zone-stream loader.
#include <atomic>
#include <cstdint>

#include "database/db_assettypes.h"
#include "database/db_registry.h"

enum : int {
    MAX_ZONES = 64,
    ZONE_NAME_LENGTH = 64,
};

enum XZoneState : int32_t {
    XZONE_UNLOADING = -1,
    XZONE_EMPTY = 0,
    XZONE_LOADING = 1,
    XZONE_LOADED = 2,
    XZONE_COMPLETE = 3,
};

struct XZoneName {
    char name[ZONE_NAME_LENGTH];
    int32_t flags;
    int32_t fileSize;
    int32_t state;
};
static_assert(sizeof(XZoneName) == 76);

// Slot 0 is never used: zone index 0 marks a default asset.
extern XZoneName g_zoneNames[MAX_ZONES + 1];
// The slot of the zone being loaded.
extern int g_zoneIndex;
// Zones queued and not yet finished.
extern std::atomic<int> g_loadingZoneCount;

int DB_GetLoadingZoneIndex();
// The zone's name, "default asset pool" for index 0.
const char *DB_GetZoneName(int zoneIndex);
int DB_GetZoneFlags(int zoneIndex);
// No gump (swappable zone) is ever loading here.
bool DB_IsGumpLoading();
// The image-pack adjacency is rebuilt when images change; no image pack is read here.
void IPak_MarkAdjacencyStale();
// Marks what an asset's record references; the records of this build reference nothing marked.
void Mark_XAsset(XAsset *asset);
// Lists the registered assets of a type when a pool runs out; nothing is listed here.
void DB_ListAssetsOfType(XAssetType type);

// The zone-stream loader of one asset of the current asset list (varXAsset): reads the type's
// record into the virtual block, its name (and, for a raw file, its buffer), and adds it; string
// tables and menu lists come without their cells and menus.
extern XAsset *varXAsset;
void Load_XAsset(bool atStreamStart);

// The zone manager's batch state, the gump slots and the developer-side asset logs as the
// registry's lookup and the zone memory statistics use them, before those parts exist. No batch
// is queued here beyond the zones counted in g_loadingZoneCount, no gump is ever loaded and no
// zone source is being recorded.

// All zones of the last batch are linked: every queued file has been read and the overrides it
// postponed have been applied.
bool DB_AreAssetsLinked();
// The database thread has finished reading its batch.
bool DB_IsDatabaseBatchDone();
// Links the batch on the main thread: applies the postponed overrides.
void DB_PostLoadXZone();

// Gump slots the heaps are divided into, and the sum of the eight blocks' slot sizes.
int DB_GetGumpSlotCount();
int DB_GetGumpSlotSizeTotal();

// The zone-source recorder hears of every lookup; nothing is recorded here.
void DB_ZoneSourceOnFind(const XAssetEntry *entry, XAssetType type, const char *name);
// The log of assets replaced by defaults ("missingasset.csv"); nothing is written here.
void DB_LogMissingAsset(XAssetType type, const char *name);
