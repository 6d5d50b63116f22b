#pragma once
// The asset registry as the localization, string-table and enumeration code reads it before
// the asset database exists: the entry pool and its hash table, lookups by type and name, the
// fast-file enumeration walks and the zone path. The dedicated server starts with nothing
// linked, so every lookup misses until a loader links an asset.
#include <cstdint>

#include "database/db_services_cmd.h"

// A localized text: the text first, the reference name second.
struct LocalizeEntry {
    const char *value;
    const char *name;
};
static_assert(sizeof(LocalizeEntry) == 8);

struct XAsset {
    XAssetType type;
    XAssetHeader header;
};
static_assert(sizeof(XAsset) == 8);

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
};

// Guarded by critical section 72 (CRITSECT_DB_LOOKUP). Index 0 of the pool is never used.
extern XAssetEntry g_assetEntryPool[XASSET_ENTRY_POOL_SIZE];
extern uint16_t db_hashTable[DB_HASH_TABLE_SIZE];

typedef void (*XAssetEnumFunc)(XAssetHeader header, void *userData);

// The bucket of (name, type): lower-case bytes, '\' hashed as '/'.
int DB_HashForName(const char *name, XAssetType type);
const char *DB_GetXAssetHeaderName(XAssetType type, XAssetHeader header);
// Empties the hash table and chains the free entries.
void DB_InitRegistry();
// The caller holds critical section 72.
XAssetEntry *DB_FindXAssetEntry(XAssetType type, const char *name);
// Links a loaded asset under (type, name) and returns the active entry; an asset already
// registered under that name stays active. The caller holds critical section 72.
XAssetEntry *DB_LinkXAssetEntry(XAssetEntry *newEntry, int allowOverride);

// The fast-file forms of the asset enumeration; each walks the registry under critical section 72.
void DB_EnumXAssets_FastFile(XAssetType type, XAssetEnumFunc func, void *userData, bool includeOverride);
bool DB_EnumXAssetsTimed_FastFile(XAssetType type, XAssetEnumFunc func, void *userData, bool includeOverride,
                                  int budgetMs);
int DB_GetAllXAssetOfType_FastFile(XAssetType type, XAssetHeader *headers, int maxCount);

// The path of a zone file of the current build: executable folder, "zone", the build's zone
// folder, name and extension.
void DB_BuildZoneFilePath(const char *name, const char *extension, int size, char *out);
