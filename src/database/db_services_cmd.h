#pragma once
// The part of the asset database that the engine core uses before the database exists:
// the spin read/write lock and raw-file lookups (no zone is loaded, so nothing is found).
#include <cstdint>

// Readers and writers are counted with interlocked operations; a writer waits for no reader.
struct SpinRWLock {
    volatile int32_t readCount;
    volatile int32_t writeCount;
};

void Sys_LockRead(SpinRWLock *critSect);
void Sys_UnlockRead(SpinRWLock *critSect);
void Sys_LockWrite(SpinRWLock *critSect);
void Sys_UnlockWrite(SpinRWLock *critSect);

enum XAssetType : int32_t {
    ASSET_TYPE_XMODEL = 5,
    ASSET_TYPE_MATERIAL = 6,
    ASSET_TYPE_TECHNIQUE_SET = 7,
    ASSET_TYPE_IMAGE = 8,
    ASSET_TYPE_LOCALIZE_ENTRY = 24,
    ASSET_TYPE_RAWFILE = 41,
    ASSET_TYPE_STRINGTABLE = 42,
    ASSET_TYPE_COUNT = 60,
};

struct RawFile {
    const char *name;
    int32_t len;
    const char *buffer;
};

struct LocalizeEntry;
struct StringTable;

union XAssetHeader {
    RawFile *rawfile;
    LocalizeEntry *localize;
    StringTable *stringTable;
    void *data;
};

// Finds an asset by type and name, waiting up to waitTime ms (-1: as long as zones load).
XAssetHeader DB_FindXAssetHeader(XAssetType type, const char *name, bool allowDefault, int waitTime);
