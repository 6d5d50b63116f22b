#pragma once
// The asset registry: (type, name) to one live record. Later zones of higher priority override
// earlier ones by copying their contents into the registered record; the loser waits in the
// override list. A missing asset becomes a copy of its type's default asset under the asked name.
#include <cstdint>

#include "database/db_assettypes.h"

struct XAssetEntry {
    XAsset asset;
    uint8_t zoneIndex; // 0: a default asset that belongs to no zone
    uint8_t inuse;
    uint16_t nextHash;     // next entry of the bucket chain, 0 = end
    uint16_t nextOverride; // next lower-priority entry of the same type and name, 0 = end
};
static_assert(sizeof(XAssetEntry) == 16);

enum : int {
    XASSET_ENTRY_POOL_SIZE = 37900,
    DB_HASH_TABLE_SIZE = 37900,
    DB_MAX_COPY_INFO = 3072,
    DB_INUSE_CACHE_SIZE = 16384,
};

// Guarded by critical section 72 (CRITSECT_DB_LOOKUP). Index 0 of the pool is never used.
extern XAssetEntry g_assetEntryPool[XASSET_ENTRY_POOL_SIZE];
extern uint16_t db_hashTable[DB_HASH_TABLE_SIZE];
extern int g_defaultAssetCount;

// True while assets come from fast files (the "useFastFile" dvar, on when not registered).
bool IsFastFileLoad();
// The priority of a zone kind; 0 (and an assertion) for a value that is no kind.
int DB_GetZonePriority(int zoneFlags);

// The bucket of (name, type): lower-case bytes, '\' hashed as '/'.
int DB_HashForName(const char *name, XAssetType type);
// Registers the debug dvars, the FFOTD region and the read events, initialises every pool
// and empties the registry.
void DB_InitRegistry();

XAssetHeader DB_FindXAssetHeader(XAssetType type, const char *name, bool errorIfMissing, int waitMs);
// The caller holds critical section 72.
XAssetEntry *DB_FindXAssetEntry(XAssetType type, const char *name);
bool DB_XAssetExists(XAssetType type, const char *name);
bool DB_XAssetExistsByTypeName(const char *typeName, const char *name);
bool DB_IsXAssetDefault(XAssetType type, const char *name);
// Links an asset and returns the active entry. With allowOverride false newEntry is a
// temporary holding a freshly loaded record; with it true newEntry is a pool entry. The caller
// holds critical section 72.
XAssetEntry *DB_LinkXAssetEntry(XAssetEntry *newEntry, int allowOverride);
XAssetEntry *DB_CreateDefaultEntry(XAssetType type, const char *name);
XAssetHeader DB_FindDefaultHeader(XAssetType type);
XAssetEntry *DB_AllocXAssetEntry(XAssetType type, int zoneIndex);
void DB_FreeXAssetEntry(XAssetEntry *entry);
void DB_CloneXAsset(const XAsset *to, const XAsset *from, int mode);
void DB_SwapXAssetEntries(XAssetEntry *existing, XAssetEntry *newEntry);
void DB_DelayedCloneXAsset(XAssetEntry *entry);
// Links the overrides postponed during the batch with allowOverride true (the caller holds the
// lock; the main thread does this while no server frame runs).
void DB_LinkDelayedXAssets(bool printRedundant);
int DB_GetDelayedXAssetCount();
// A zone that failed to load takes back the overrides it postponed (the caller holds the lock).
void DB_DropDelayedXAssetsForZone(int zoneIndex);
// Lets the renderer finish the images of postponed image overrides.
void DB_FinishPostponedImages();
// Every image of the loaded zones whose pixels were left for later gets them (or, without loading
// for the renderer, only its card memory counted).
void DB_LoadDelayedImages();
// Every registered entry of the type in bucket order, each followed by its overrides when asked
// (the caller holds critical section 72).
void DB_ForEachXAssetEntry(XAssetType type, bool withOverrides, void (*fn)(const XAssetEntry *, void *), void *data);
// The name names a registered asset of the type (not empty, fits the asset names).
bool DB_IsXAssetNameValid(XAssetType type, const char *name);
void DB_MarkXAssetInUse(XAssetType type, XAssetHeader header);
void DB_EnableInUseCache(uint16_t *buffer);
void DB_DisableInUseCache();
void DB_FreeUnusedResources(bool gumpFlush);
void DB_ReleaseDefaultAssets();
void DB_ClearInUseFlags();
void DB_ArchiveAssets();
void DB_UnarchiveAssets();
void DB_SyncAndCheckArchive();
bool DB_IsArchived();
// The caller holds critical section 72.
void DB_UnloadXZoneInternal(int zoneIndex, bool createDefaults);
void DB_ReplaceModel(const char *name, const char *replacementName);
void DB_ResolveFxName(const char **field);
void DB_ReportMissingAsset(int ms, const char *name, XAssetType type);
int DB_GetXAssetEntryCount();

// The asset checksum the game state carries. How the registry's four counts fold into it is not
// given; server and client both take it from here, so the two agree.
uint32_t DB_GetAssetChecksum();
