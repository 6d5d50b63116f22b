/*
 * Records loader data by type and name in a hash table, keeps unnamed data in a separate list, and
 * lets callers walk the loaded assets of one type. The records live in hunk memory and are chained
 * through themselves, so Hunk_ClearData has to unlink those in the released range. Asset walks
 * have two sources: the asset registry when fast files are in use, otherwise this hash table for
 * models and the renderer for materials, technique sets and images. The record functions assert
 * the main thread, while the registry walk takes a lock.
 */
#include "universal/com_filedata.h"

#include <cstring>

#include "database/db_commands.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"
#include "xanim/xanim.h"

// Loader kinds whose data a clear has to release, and the kind of loose models.
enum : int {
    // These are compared with the type byte in each record, so they must agree with the numbers
    // passed to Hunk_SetDataForFile and Hunk_AddData.
    FILE_DATA_XANIM_DEBUG_PARTS = 2,
    FILE_DATA_XMODEL_PARTS = 5,
    FILE_DATA_XMODEL = 6,
    FILE_DATA_XANIM = 7,
};

fileData_t *com_fileDataHashTable[FILE_DATA_HASH_SIZE];
static fileData_t *com_hunkData; // the unnamed entries

void TRACK_com_memory()
{
    track_static_alloc(com_fileDataHashTable, sizeof(com_fileDataHashTable), "com_fileDataHashTable", TRACK_MISC);
}

// The bucket must be the hash of this same name. One name may be recorded under several types, so
// both are compared; null means no record, or a record whose data is null.
void *Hunk_FindDataForFileInternal(int bucket, const char *name, int type)
{
    ASSERT(Sys_IsMainThread());
    for (const fileData_t *entry = com_fileDataHashTable[bucket]; entry; entry = entry->next) {
        if (entry->type == type && !I_stricmp(entry->name, name))
            return entry->data;
    }
    return nullptr;
}

void *Hunk_FindDataForFile(int type, const char *name)
{
    ASSERT(Sys_IsMainThread());
    return Hunk_FindDataForFileInternal(FS_HashFileName(name, FILE_DATA_HASH_SIZE), name, type);
}

const char *Hunk_SetDataForFile(int type, const char *name, void *data, FileDataAllocFn alloc)
{
    ASSERT(Sys_IsMainThread());
    const int bucket = FS_HashFileName(name, FILE_DATA_HASH_SIZE);
    // Type and name together identify a record. New records go to the head of the chain, so a
    // duplicate would hide the older one from lookups.
    ASSERT(!Hunk_FindDataForFileInternal(bucket, name, type));
    const int nameLen = static_cast<int>(strlen(name));
    // The name is stored inside the record: 9 bytes for the fixed part, as in Hunk_AddData, plus
    // the characters and a terminator. The name "abc" asks for 13.
    fileData_t *entry = static_cast<fileData_t *>(alloc(nameLen + 10));
    ASSERT(Hunk_DataOnHunk(entry));
    entry->data = data;
    entry->type = static_cast<uint8_t>(type);
    // The type is kept in one byte; 256 would be stored as 0 and trip this.
    ASSERT_MSG(type == entry->type, "(type == fileData->type)");
    memcpy(entry->name, name, static_cast<size_t>(nameLen) + 1);
    entry->next = com_fileDataHashTable[bucket];
    com_fileDataHashTable[bucket] = entry;
    // This is the record's own copy of the name, which lasts only as long as the record's hunk
    // memory.
    return entry->name;
}

void Hunk_AddData(int type, void *data, FileDataAllocFn alloc)
{
    ASSERT(Sys_IsMainThread());
    // No room is reserved for a name, so the name of such a record must not be read. The list
    // exists for Hunk_ClearData to walk.
    fileData_t *entry = static_cast<fileData_t *>(alloc(9));
    ASSERT(Hunk_DataOnHunk(entry));
    entry->data = data;
    entry->type = static_cast<uint8_t>(type);
    ASSERT_MSG(type == entry->type, "(type == fileData->type)");
    entry->next = com_hunkData;
    com_hunkData = entry;
}

void Hunk_OverrideDataForFile(int type, const char *name, void *data)
{
    ASSERT(Sys_IsMainThread());
    for (fileData_t *entry = com_fileDataHashTable[FS_HashFileName(name, FILE_DATA_HASH_SIZE)]; entry;
         entry = entry->next) {
        if (entry->type == type && !I_stricmp(entry->name, name)) {
            // Only the pointer changes; the data it replaced is not released here.
            entry->data = data;
            return;
        }
    }
    ASSERT_MSG(false, "Hunk_OverrideDataForFile: could not find data");
}

static void Hunk_ReleaseFileData(const fileData_t *entry)
{
    // Three kinds have a release call of their own. For the others, loose models included,
    // unlinking the record is all that happens.
    switch (entry->type) {
    case FILE_DATA_XANIM_DEBUG_PARTS:
        XAnimFreeList(static_cast<XAnim_s *>(entry->data));
        break;
    case FILE_DATA_XMODEL_PARTS:
        XModelPartsFree(entry->data);
        break;
    case FILE_DATA_XANIM:
        XAnimFreePartsStrings(static_cast<XAnimParts *>(entry->data));
        break;
    default:
        break;
    }
}

// Unlinks every entry of the chain whose own record lies in [begin, end).
static void Hunk_ClearDataChain(fileData_t **link, const uint8_t *begin, const uint8_t *end)
{
    // Following the address of the link rather than the record treats the head and the middle of a
    // chain alike. After a removal the link stays where it is, so the record that moved up is
    // tested next.
    while (*link) {
        fileData_t *entry = *link;
        const uint8_t *at = reinterpret_cast<const uint8_t *>(entry);
        if (at >= begin && at < end) {
            *link = entry->next;
            Hunk_ReleaseFileData(entry);
        } else {
            link = &entry->next;
        }
    }
}

void Hunk_ClearData()
{
    ASSERT(Sys_IsMainThread());
    const uint8_t *begin = nullptr;
    const uint8_t *end = nullptr;
    // Links and data pointers are read from the records being dropped, so this must run before the
    // released memory is overwritten.
    Hunk_GetReleasedRange(&begin, &end);
    // The bucket is taken by reference because its head may change; a copy would leave the table
    // pointing at released records.
    for (fileData_t *&bucket : com_fileDataHashTable)
        Hunk_ClearDataChain(&bucket, begin, end);
    Hunk_ClearDataChain(&com_hunkData, begin, end);
}

static void DB_EnumXAssets_LoadObj(XAssetType type, void (*func)(XAssetHeader, void *), void *userData)
{
    switch (type) {
    case ASSET_TYPE_XMODEL:
        for (const fileData_t *bucket : com_fileDataHashTable) {
            for (const fileData_t *entry = bucket; entry; entry = entry->next) {
                // The table mixes all loader kinds, so everything but loose models is skipped.
                if (entry->type != FILE_DATA_XMODEL)
                    continue;
                XAssetHeader header;
                header.data = entry->data;
                func(header, userData);
            }
        }
        break;
    case ASSET_TYPE_MATERIAL:
        R_EnumMaterials(func, userData);
        break;
    case ASSET_TYPE_TECHNIQUE_SET:
        R_EnumTechniqueSets(func, userData);
        break;
    case ASSET_TYPE_IMAGE: {
        // The image walk passes a GfxImage pointer and one user pointer, so the callback and its
        // data travel together in this struct. It lives on the stack and is valid only until this
        // case ends.
        struct Walk {
            void (*func)(XAssetHeader, void *);
            void *userData;
        } walk = {func, userData};
        R_EnumImages(
            [](GfxImage *image, void *data) {
                const Walk *w = static_cast<const Walk *>(data);
                XAssetHeader header;
                header.image = image;
                w->func(header, w->userData);
            },
            &walk);
        break;
    }
    default:
        break;
    }
}

// The fast-file walk over the asset registry, every bucket and chain in order, each entry of the
// type and, when asked, its override chain, all under the registry's lock. With a budget the walk
// stops, leaving the lock, once more than budgetMs have passed after a call; false then.
static bool DB_EnumXAssets_FastFile(XAssetType type, void (*func)(XAssetHeader, void *), void *userData,
                                    bool includeOverride, bool timed, int budgetMs)
{
    // The clock starts before the lock is requested, so time spent waiting for it counts against
    // the budget.
    const int start = timed ? Sys_Milliseconds() : 0;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    for (int bucket = 0; bucket < DB_HASH_TABLE_SIZE; ++bucket) {
        // Links are pool indices, and index 0 ends a chain.
        for (int index = db_hashTable[bucket]; index;) {
            const XAssetEntry *entry = &g_assetEntryPool[index];
            index = entry->nextHash;
            if (entry->asset.type != type)
                continue;
            // Here 0 stands for the entry itself, and later rounds follow nextOverride: entry 5
            // with override 9 yields the header of 5, then that of 9.
            for (int over = 0;;) {
                func(over ? g_assetEntryPool[over].asset.header : entry->asset.header, userData);
                // The test follows the call, so even a budget of 0 handles at least one matching
                // asset. False can also be returned right after the last one.
                if (timed && Sys_Milliseconds() - start > budgetMs) {
                    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
                    return false;
                }
                if (!includeOverride)
                    break;
                over = over ? g_assetEntryPool[over].nextOverride : entry->nextOverride;
                if (!over)
                    break;
            }
        }
    }
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    return true;
}

void DB_EnumXAssets(XAssetType type, void (*func)(XAssetHeader, void *), void *userData, bool includeOverride)
{
    if (IsFastFileLoad())
        DB_EnumXAssets_FastFile(type, func, userData, includeOverride, false, 0);
    else
        DB_EnumXAssets_LoadObj(type, func, userData);
}

bool DB_EnumXAssetsTimed(XAssetType type, void (*func)(XAssetHeader, void *), void *userData, bool includeOverride,
                         int budgetMs)
{
    // Only the registry walk honours the budget; the other one runs to its end and reports true.
    if (IsFastFileLoad())
        return DB_EnumXAssets_FastFile(type, func, userData, includeOverride, true, budgetMs);
    DB_EnumXAssets_LoadObj(type, func, userData);
    return true;
}

// Stores each header while the array has room; counts every one.
static void DB_AssetListCallback(XAssetHeader header, void *userData)
{
    struct assetList *assetList = static_cast<struct assetList *>(userData);
    // Without an array the callback only counts.
    if (assetList->assets) {
        ASSERT(assetList->assetCount < assetList->maxCount);
        // A full array keeps counting without writing past its end.
        if (assetList->assetCount < assetList->maxCount)
            assetList->assets[assetList->assetCount] = header;
    }
    ++assetList->assetCount;
}

int DB_GetAllXAssetOfType(XAssetType type, XAssetHeader *headers, int maxCount)
{
    if (IsFastFileLoad())
        return DB_CollectXAssetsOfType(type, headers, maxCount);
    assetList list;
    list.assetCount = 0;
    list.maxCount = maxCount;
    list.assets = headers;
    DB_EnumXAssets_LoadObj(type, DB_AssetListCallback, &list);
    // This is the number found, not the number stored: 12 assets with room for 10 give 12, so a
    // caller must compare it with maxCount before using it as the array's length.
    return list.assetCount;
}
