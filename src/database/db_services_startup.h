#pragma once
// What the start-up asks of the asset database before it exists: the fixed zone names, the
// database thread and the zone requests. No fast file is read yet, so requested zones are
// noted and never become loaded.
#include <cstdint>

// One zone request: a zone name (null with free flags: every zone carrying them) and its flags.
struct XZoneInfo {
    const char *name;
    int32_t allocFlags;
    int32_t freeFlags;
};
static_assert(sizeof(XZoneInfo) == 12);

enum : int32_t {
    DB_ZONE_CODE_PRE_GFX = 0x1,
    DB_ZONE_COMMON = 0x80,
    DB_ZONE_UI = 0x2000000,
    DB_ZONE_PATCH_UI = 0x8000000,
};

enum DBFixedZone : int {
    DB_FIXED_ZONE_CODE_PRE_GFX = 0,
    DB_FIXED_ZONE_CODE_POST_GFX = 1,
    DB_FIXED_ZONE_PATCH = 2,
    DB_FIXED_ZONE_PATCH_LOC = 3,
    DB_FIXED_ZONE_PATCH_UI_LOC = 4,
    DB_FIXED_ZONE_PATCH_UI = 5,
    DB_FIXED_ZONE_COMMON = 6,
    DB_FIXED_ZONE_DEFAULT = 7,
    DB_FIXED_ZONE_COUNT = 8,
};

// The asset database's start-up phase (the physical-memory block "$init" is open).
void DB_SetStartupPhase(bool on);
bool DB_IsStartupPhase();
void DB_InitZoneNames();
// The name of a fixed zone; null before DB_InitZoneNames.
const char *DB_GetFixedZoneName(DBFixedZone zone);
// Starts the database thread; Sys_Error "Failed to create database thread" when it cannot.
void DB_StartDatabaseThread();
bool DB_AreFirstZonesLoaded();
void DB_LoadXAssets(const XZoneInfo *zoneInfo, int zoneCount, bool sync, int flags);
void DB_SyncXAssets();
bool DB_IsZoneLoaded(int flags);
bool DB_IsZoneLoading(int flags);
void DB_AdvanceLoadProgress(bool streaming);
// The UI patch and UI zones in one request and, unless skipCommon, the common zone in a second,
// each named with the session mode's suffix ("_mp" or "_zm").
void DB_LoadFrontEndZones(bool skipCommon);

// Test-only: the names of the zones requested so far, oldest first (at most the last 16); an
// index past the count gives null.
int DB_GetRequestedZoneCount();
const char *DB_GetRequestedZoneName(int index);
