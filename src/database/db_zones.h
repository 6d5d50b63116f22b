#pragma once
// Zones and the database thread. A zone is the set of assets of one fast file. Callers ask for
// batches of zones: zones of the kinds the batch replaces are unloaded first, then the batch is
// queued for the database thread, which loads each zone (and the zones it depends on) in the
// background; once it is idle the main thread links the overrides that had to wait. A zone's
// kind is a flag bit that also gives its assets their priority in the registry.
#include <atomic>
#include <cstdint>

#include "database/db_stream.h"

enum : int {
    MAX_ZONES = 64,
    ZONE_NAME_LENGTH = 64,
    // Requests of one batch with their patch zones.
    DB_MAX_LOAD_LIST = 20,
    DB_FILE_BUF_SIZE = 0x80000,
    DB_ZONE_NAME_LIST_SIZE = 4160,
    DB_FAST_FILE_NAME_SIZE = 24,
};

// Zone kinds (allocation and free flags).
enum : int32_t {
    DB_ZONE_CODE_PRE_GFX = 0x1,
    DB_ZONE_PATCH = 0x2,
    DB_ZONE_CODE_POST_GFX = 0x8,
    DB_ZONE_DEV = 0x40,
    DB_ZONE_COMMON = 0x80,
    DB_ZONE_PATCH_COMMON = 0x100,
    DB_ZONE_LEVEL_TIME = 0x1000,
    DB_ZONE_PATCH_LEVEL = 0x4000,
    DB_ZONE_LEVEL = 0x8000,
    DB_ZONE_PATCH_ZM_LEVEL = 0x20000,
    DB_ZONE_ZM_LEVEL = 0x40000,
    DB_ZONE_LOAD_COMMAND = 0x1000000,
    DB_ZONE_UI = 0x2000000,
    DB_ZONE_PATCH_UI = 0x8000000,
    // With this bit the free flags are the unload mask itself.
    DB_ZONE_FREE_MASK = static_cast<int32_t>(0x80000000u),
};

// One request of a batch: a zone to load (name) of a kind, and the kinds to unload first. A null
// name only unloads.
struct XZoneInfo {
    const char *name;
    int32_t allocFlags;
    int32_t freeFlags;
};
static_assert(sizeof(XZoneInfo) == 12);

enum XZoneState : int32_t {
    XZONE_UNLOADING = -1,
    XZONE_EMPTY = 0,
    XZONE_LOADING = 1,
    XZONE_LOADED = 2,
    XZONE_COMPLETE = 3, // linked and post-loaded
};

struct XZoneName {
    char name[ZONE_NAME_LENGTH];
    int32_t flags;
    int32_t fileSize;
    int32_t state;
};
static_assert(sizeof(XZoneName) == 76);

// A loaded zone, in load order.
struct XZone {
    uint16_t index; // its g_zoneNames slot
    int32_t flags;
    XZoneMemory mem;
};
static_assert(sizeof(XZone) == 72);

// Slot 0 is never used: zone index 0 marks a default asset.
extern XZoneName g_zoneNames[MAX_ZONES + 1];
extern XZone g_zones[MAX_ZONES];
extern int g_zoneCount;
// The slot of the zone being loaded, and whether its file is being read.
extern int g_zoneIndex;
extern bool g_loadingZone;
// Zones queued and not yet finished.
extern std::atomic<int> g_loadingZoneCount;
// The fast-file reader's ring while a zone loads, the image packs' work buffer afterwards.
extern uint8_t g_fileBuf[DB_FILE_BUF_SIZE];
extern char g_zoneNameList[DB_ZONE_NAME_LIST_SIZE];
extern char FFOTD_FAST_FILE_NAME[DB_FAST_FILE_NAME_SIZE];

// Batches (main or render thread).
void DB_LoadXAssets(const XZoneInfo *infos, int count, bool sync);
void DB_LoadXZone(const XZoneInfo *infos, int count);
void DB_SyncXAssets();
void DB_PostLoadXZone();
void DB_PollPostLoad();
// Waits for the database thread and links what it loaded (before and after unloads).
void DB_SyncAssetLists();
// Unloads every zone and every default asset (shutdown).
void DB_UnloadAllZones();

// Zone queries.
bool DB_IsZoneLoaded(const char *name);
// The name is one of the zones the engine loads for itself (code, patch, UI, common, development,
// the fast file of the day) or a localized form of one.
bool DB_IsEngineZoneName(const char *name);
// The flags of the loaded zone of that name; 0 when none is loaded.
int DB_GetLoadedZoneFlags(const char *name);
bool DB_IsZoneLoading(int flags);
bool DB_IsZoneTypeLoaded(int flags);
bool DB_IsZoneTypeComplete(int flags);
int DB_GetLoadingZoneIndex();
// The zone's name, "default asset pool" for index 0.
const char *DB_GetZoneName(int zoneIndex);
int DB_GetZoneFlags(int zoneIndex);
const char *DB_GetZoneNameList();
const char *DB_GetZoneSizeList();
// All zones of the last batch are linked; the database thread has finished reading its batch.
bool DB_AreAssetsLinked();
bool DB_IsDatabaseBatchDone();

// Zone files.
bool DB_FastFileExists(const char *name);
// The path of a zone file in the "english" folder.
void DB_BuildZonePath(const char *name, const char *extension, int size, char *out);
uint32_t DB_GetMapChecksum();

// The fixed batches.
void DB_LoadCodePostGfxZones();
void DB_LoadUIZones(bool skipCommon);
void DB_LoadContentPackZones();
// Queues the fast file of the day that online storage handed in (read from memory). It unloads
// nothing: its own kind's mask would take the ui and "loadzone" zones with it, and the zone
// stays for the rest of the process.
void DB_LoadFFOTDZone();
// The common zone needs no preparation before it is requested.
void DB_PreloadCommonZone();

// Start-up.
void DB_InitFastFileNames();
// The code zone loaded first, and the common zone, of the session mode.
const char *DB_GetCodePreGfxZoneName();
const char *DB_GetCommonZoneName();
void DB_SetInitPending(bool pending);
bool DB_IsInitPending();
// Starts the database thread; "Failed to create database thread" is fatal.
void DB_InitThread();
// Runs the queued batch as the database thread does (the thread's work after each signal).
void DB_LoadQueuedBatch();
// The calling thread is reading zones: the database thread, or the caller that reads a batch
// itself when no database thread runs.
bool DB_IsZoneReaderThread();

// Registers g_zones and g_zoneNameList with memory tracking (g_fileBuf is a start-up buffer).
void DB_RegisterZoneBuffers();
