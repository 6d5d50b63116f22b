#include "database/db_services_loc.h"

#include <cctype>
#include <cstring>

#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_shared.h"

XAssetEntry g_assetEntryPool[XASSET_ENTRY_POOL_SIZE];
uint16_t db_hashTable[DB_HASH_TABLE_SIZE];

void TRACK_db_registry()
{
    track_static_alloc(g_assetEntryPool, sizeof(g_assetEntryPool), "g_assetEntryPool", TRACK_MISC);
    track_static_alloc(db_hashTable, sizeof(db_hashTable), "db_hashTable", TRACK_MISC);
}

static int s_freeAssetEntry; // head of the free list, chained through asset.type
static bool s_registryInitialized;

int DB_HashForName(const char *name, XAssetType type)
{
    uint32_t hash = static_cast<uint32_t>(type);
    for (const char *p = name; *p; ++p) {
        int c = tolower(static_cast<signed char>(*p));
        if (c == '\\')
            c = '/';
        hash = hash * 65599 + static_cast<uint32_t>(c);
    }
    return static_cast<int>(hash % DB_HASH_TABLE_SIZE);
}

const char *DB_GetXAssetHeaderName(XAssetType type, XAssetHeader header)
{
    ASSERT(header.data);
    switch (type) {
    case ASSET_TYPE_IMAGE:
        // The image record keeps its name at byte 72.
        return *reinterpret_cast<const char *const *>(static_cast<const uint8_t *>(header.data) + 72);
    case ASSET_TYPE_LOCALIZE_ENTRY:
        return header.localize->name;
    default:
        return *static_cast<const char *const *>(header.data);
    }
}

void DB_InitRegistry()
{
    memset(db_hashTable, 0, sizeof(db_hashTable));
    memset(g_assetEntryPool, 0, sizeof(g_assetEntryPool));
    for (int i = 1; i < XASSET_ENTRY_POOL_SIZE - 1; ++i)
        g_assetEntryPool[i].asset.type = static_cast<XAssetType>(i + 1);
    g_assetEntryPool[XASSET_ENTRY_POOL_SIZE - 1].asset.type = static_cast<XAssetType>(0);
    s_freeAssetEntry = 1;
    s_registryInitialized = true;
}

XAssetEntry *DB_FindXAssetEntry(XAssetType type, const char *name)
{
    for (int index = db_hashTable[DB_HashForName(name, type)]; index;) {
        XAssetEntry *entry = &g_assetEntryPool[index];
        if (entry->asset.type == type && !I_stricmp(DB_GetXAssetHeaderName(type, entry->asset.header), name))
            return entry;
        index = entry->nextHash;
    }
    return nullptr;
}

XAssetEntry *DB_LinkXAssetEntry(XAssetEntry *newEntry, int allowOverride)
{
    (void)allowOverride;
    if (!s_registryInitialized)
        DB_InitRegistry();
    const XAssetType type = newEntry->asset.type;
    const char *name = DB_GetXAssetHeaderName(type, newEntry->asset.header);
    if (XAssetEntry *existing = DB_FindXAssetEntry(type, name))
        return existing;
    if (!s_freeAssetEntry) {
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        Com_Error(ERR_DROP, "\x15" "Could not allocate asset - increase XASSET_ENTRY_POOL_SIZE");
    }
    const int index = s_freeAssetEntry;
    XAssetEntry *entry = &g_assetEntryPool[index];
    s_freeAssetEntry = static_cast<int>(entry->asset.type);
    entry->asset = newEntry->asset;
    entry->zoneIndex = newEntry->zoneIndex;
    entry->inuse = 0;
    entry->nextOverride = 0;
    const int bucket = DB_HashForName(name, type);
    entry->nextHash = db_hashTable[bucket];
    db_hashTable[bucket] = static_cast<uint16_t>(index);
    return entry;
}

XAssetHeader DB_FindXAssetHeader(XAssetType type, const char *name, bool allowDefault, int waitTime)
{
    (void)allowDefault;
    (void)waitTime;
    ASSERT(name);
    XAssetHeader header;
    header.data = nullptr;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    if (XAssetEntry *entry = DB_FindXAssetEntry(type, name)) {
        entry->inuse = 1;
        header = entry->asset.header;
    }
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    return header;
}

void DB_EnumXAssets_FastFile(XAssetType type, XAssetEnumFunc func, void *userData, bool includeOverride)
{
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    for (int bucket = 0; bucket < DB_HASH_TABLE_SIZE; ++bucket) {
        for (int index = db_hashTable[bucket]; index;) {
            const XAssetEntry *entry = &g_assetEntryPool[index];
            index = entry->nextHash;
            if (entry->asset.type != type)
                continue;
            func(entry->asset.header, userData);
            if (!includeOverride)
                continue;
            for (int over = entry->nextOverride; over; over = g_assetEntryPool[over].nextOverride)
                func(g_assetEntryPool[over].asset.header, userData);
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

bool DB_EnumXAssetsTimed_FastFile(XAssetType type, XAssetEnumFunc func, void *userData, bool includeOverride,
                                  int budgetMs)
{
    const int start = Sys_Milliseconds();
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    for (int bucket = 0; bucket < DB_HASH_TABLE_SIZE; ++bucket) {
        for (int index = db_hashTable[bucket]; index;) {
            const XAssetEntry *entry = &g_assetEntryPool[index];
            index = entry->nextHash;
            if (entry->asset.type != type)
                continue;
            func(entry->asset.header, userData);
            if (Sys_Milliseconds() - start > budgetMs) {
                Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
                return false;
            }
            if (!includeOverride)
                continue;
            for (int over = entry->nextOverride; over; over = g_assetEntryPool[over].nextOverride) {
                func(g_assetEntryPool[over].asset.header, userData);
                if (Sys_Milliseconds() - start > budgetMs) {
                    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
                    return false;
                }
            }
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    return true;
}

int DB_GetAllXAssetOfType_FastFile(XAssetType type, XAssetHeader *headers, int maxCount)
{
    int assetCount = 0;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    for (int bucket = 0; bucket < DB_HASH_TABLE_SIZE; ++bucket) {
        for (int index = db_hashTable[bucket]; index; index = g_assetEntryPool[index].nextHash) {
            const XAssetEntry *entry = &g_assetEntryPool[index];
            if (entry->asset.type != type)
                continue;
            if (headers) {
                ASSERT(assetCount < maxCount);
                // A full array keeps counting without writing past its end.
                if (assetCount < maxCount)
                    headers[assetCount] = entry->asset.header;
            }
            ++assetCount;
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    return assetCount;
}

void DB_BuildZoneFilePath(const char *name, const char *extension, int size, char *out)
{
    // One zone folder serves every language of this build.
    I_snprintf(out, size, "%s/zone/all/%s%s", Sys_GetExeDirectory(), name, extension);
}
