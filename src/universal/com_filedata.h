#pragma once
// The hunk's file-data table: what loose-file loaders put on the hunk, found again by kind and
// name, dropped when the hunk is cleared past it. Also the asset enumeration front, which walks
// the asset registry with fast files and this table (or the renderer) with loose files.
#include <cstddef>
#include <cstdint>

#include "database/db_registry.h"

enum : int {
    FILE_DATA_HASH_SIZE = 1024,
};

struct fileData_t {
    void *data;
    fileData_t *next;
    uint8_t type;
    char name[1]; // named entries only; the name continues past the record
};
// Entries are packed: a named one takes strlen(name) + 10 bytes, an unnamed one 9.
static_assert(offsetof(fileData_t, name) == 9);

// Records of the loose enumeration of DB_GetAllXAssetOfType.
struct assetList {
    int32_t assetCount;
    int32_t maxCount;
    XAssetHeader *assets;
};
static_assert(sizeof(assetList) == 12);

extern fileData_t *com_fileDataHashTable[FILE_DATA_HASH_SIZE];

typedef void *(*FileDataAllocFn)(int size);

void *Hunk_FindDataForFileInternal(int bucket, const char *name, int type);
void *Hunk_FindDataForFile(int type, const char *name);
// Registers data under (type, name); returns the name inside the entry, which callers keep.
const char *Hunk_SetDataForFile(int type, const char *name, void *data, FileDataAllocFn alloc);
void Hunk_AddData(int type, void *data, FileDataAllocFn alloc);
void Hunk_OverrideDataForFile(int type, const char *name, void *data);
// Drops the entries that lie in the part of the hunk the last clear released.
void Hunk_ClearData();

void DB_EnumXAssets(XAssetType type, void (*func)(XAssetHeader, void *), void *userData, bool includeOverride);
// false when the time budget ran out before the walk ended.
bool DB_EnumXAssetsTimed(XAssetType type, void (*func)(XAssetHeader, void *), void *userData, bool includeOverride,
                         int budgetMs);
// The number of assets of the type; with headers, each header is stored in order.
int DB_GetAllXAssetOfType(XAssetType type, XAssetHeader *headers, int maxCount);
