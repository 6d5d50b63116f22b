/*
 * Zone requests are recorded by name, not loaded: DB_LoadXAssets sets up the asset registry on its
 * first call, then copies names into a ring of 16 slots that the two query functions read back.
 * The load-state queries answer false whatever was requested. DB_InitZoneNames must fill the
 * fixed-name table before it is read.
 */
#include "database/db_services_startup.h"

#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

enum : int {
    ZONE_REQUEST_HISTORY = 16,
    ZONE_NAME_SIZE = 64,
};

static bool s_startupPhase;
static const char *s_fixedZoneNames[DB_FIXED_ZONE_COUNT];
static char s_requestedZones[ZONE_REQUEST_HISTORY][ZONE_NAME_SIZE];
// Counts all named requests, not the names held: it grows past 16, and its remainder by 16 is the
// next slot to write.
static int s_requestedZoneCount;

void DB_SetStartupPhase(bool on)
{
    s_startupPhase = on;
}

bool DB_IsStartupPhase()
{
    return s_startupPhase;
}

void DB_InitZoneNames()
{
    s_fixedZoneNames[DB_FIXED_ZONE_CODE_PRE_GFX] = "code_pre_gfx";
    s_fixedZoneNames[DB_FIXED_ZONE_CODE_POST_GFX] = "code_post_gfx";
    s_fixedZoneNames[DB_FIXED_ZONE_PATCH] = "patch";
    s_fixedZoneNames[DB_FIXED_ZONE_PATCH_LOC] = "patch_loc";
    s_fixedZoneNames[DB_FIXED_ZONE_PATCH_UI_LOC] = "patch_ui_loc";
    s_fixedZoneNames[DB_FIXED_ZONE_PATCH_UI] = "patch_ui";
    s_fixedZoneNames[DB_FIXED_ZONE_COMMON] = "common";
    s_fixedZoneNames[DB_FIXED_ZONE_DEFAULT] = "default";
}

const char *DB_GetFixedZoneName(DBFixedZone zone)
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails just
    // as 8 does.
    if (static_cast<unsigned>(zone) >= static_cast<unsigned>(DB_FIXED_ZONE_COUNT))
        return nullptr;
    return s_fixedZoneNames[zone];
}

// The loader thread waits for zone work; no request wakes it until fast files can be read.
static void DB_Thread(unsigned int)
{
    for (;;)
        Sys_WaitDatabaseWork();
}

void DB_StartDatabaseThread()
{
    if (!Sys_SpawnDatabaseThread(DB_Thread))
        Sys_Error("Failed to create database thread");
}

bool DB_AreFirstZonesLoaded()
{
    return false;
}

void DB_LoadXAssets(const XZoneInfo *zoneInfo, int zoneCount, bool sync, int flags)
{
    // The first request sets up the asset registry.
    static bool s_registryReady;
    if (!s_registryReady) {
        s_registryReady = true;
        // The registry's pool and hash table are guarded by this lock, so they are set up under
        // it.
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        DB_InitRegistry();
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    }
    for (int i = 0; i < zoneCount; ++i) {
        // An entry without a name only carries free flags, so it takes no slot.
        if (!zoneInfo[i].name)
            continue;
        I_strlcpy(s_requestedZones[s_requestedZoneCount % ZONE_REQUEST_HISTORY], zoneInfo[i].name, ZONE_NAME_SIZE);
        ++s_requestedZoneCount;
    }
}

void DB_SyncXAssets()
{
    Sys_SyncDatabase();
}

bool DB_IsZoneLoaded(int flags)
{
    return false;
}

bool DB_IsZoneLoading(int flags)
{
    return false;
}

void DB_AdvanceLoadProgress(bool streaming)
{
}

void DB_LoadFrontEndZones(bool skipCommon)
{
    const char *suffix = Com_SessionMode_IsZombiesGame() ? "_zm" : "_mp";
    char patchUi[ZONE_NAME_SIZE];
    char ui[ZONE_NAME_SIZE];
    I_snprintf(patchUi, sizeof(patchUi), "patch_ui%s", suffix);
    I_snprintf(ui, sizeof(ui), "ui%s", suffix);
    // The entries point at local buffers, which works because DB_LoadXAssets copies the names
    // before it returns.
    const XZoneInfo front[2] = {{patchUi, DB_ZONE_PATCH_UI, 0}, {ui, DB_ZONE_UI, 0}};
    DB_LoadXAssets(front, 2, false, 0);
    if (skipCommon)
        return;
    char common[ZONE_NAME_SIZE];
    I_snprintf(common, sizeof(common), "common%s", suffix);
    const XZoneInfo commonZone = {common, DB_ZONE_COMMON, 0};
    DB_LoadXAssets(&commonZone, 1, false, 0);
}

int DB_GetRequestedZoneCount()
{
    return s_requestedZoneCount < ZONE_REQUEST_HISTORY ? s_requestedZoneCount : ZONE_REQUEST_HISTORY;
}

const char *DB_GetRequestedZoneName(int index)
{
    const int count = DB_GetRequestedZoneCount();
    if (index < 0 || index >= count)
        return nullptr;
    // After 20 requests count is 16 and first is 4: index 0 reads slot 4, the oldest name kept,
    // and index 15 reads slot 19 % 16 = 3, the newest.
    const int first = s_requestedZoneCount - count;
    return s_requestedZones[(first + index) % ZONE_REQUEST_HISTORY];
}
