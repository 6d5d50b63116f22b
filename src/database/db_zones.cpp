/*
 * Loads and unloads fast files in batches. The main thread turns requests into unload masks, frees
 * the zones they name, adds patch zones and copies the list into g_zoneInfo. The database thread,
 * or the caller while no thread was started, reads those files with their dependencies and signals
 * idle. DB_PostLoadXZone then marks the zones complete, links postponed overrides and signals
 * synced. Both sides change g_zoneNames and g_zones, so a new batch must first wait until the
 * previous one is idle and linked.
 */
#include "database/db_zones.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_weapons.h"
#include "database/db_commands.h"
#include "database/db_file_load.h"
#include "database/db_gump.h"
#include "database/db_registry.h"
#include "database/ipak.h"
#include "database/db_stream.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/rb_fonticon.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/r_rendercmds.h"
#include "DynEntity/dynent_client.h"
#include "live/live_storage_ffotd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_content.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/crc.h"
#include "qcommon/dvar.h"
#include "server/sv_main.h"
#include "stringed/stringed_hooks.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_stream.h"
#include "universal/memtrack.h"
#include "universal/physicalmemory.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_shared.h"
#include "win32/win_threads.h"

// Slots 1 to MAX_ZONES hold zones; index 0 stands for the default asset pool, which is why 0 can
// also mean that no slot was found. A zone keeps its slot number until it is freed.
XZoneName g_zoneNames[MAX_ZONES + 1];
// The first g_zoneCount records are in use, without gaps and in load order. Removing one shifts
// the later ones down, so refer to a zone by its slot index, not by its position or address here.
XZone g_zones[MAX_ZONES];
int g_zoneCount;
// Slot of the zone whose read began last. It keeps its value after that read has ended.
int g_zoneIndex;
// True from the moment a zone has its record until its own data is read. After a drop error it
// decides whether there is a half-read zone to abandon.
bool g_loadingZone;
// Starts at the number of queued requests and grows by one for each dependency about to be loaded;
// a request that fails is taken off again.
std::atomic<int> g_loadingZoneCount;
alignas(16) uint8_t g_fileBuf[DB_FILE_BUF_SIZE];
char g_zoneNameList[DB_ZONE_NAME_LIST_SIZE];
char FFOTD_FAST_FILE_NAME[DB_FAST_FILE_NAME_SIZE] = "sv_ffotd_tu8_mp_147";

// The batch handed to the database thread; the count is non-zero while it is not yet taken.
struct XZoneInfoInternal {
    // A copy of the requested name, so the caller's strings may go out of scope as soon as the
    // batch is queued.
    char name[ZONE_NAME_LENGTH];
    int32_t flags;
};
static XZoneInfoInternal g_zoneInfo[MAX_ZONES];
static std::atomic<int> g_zoneInfoCount;

static bool s_initPending;
static const dvar_t *zone_reorder;
// The zone being read has its named physical-memory allocation (or the gump allocation) open.
static bool s_zoneAllocOpen;

// ---- fast-file names --------------------------------------------------------------------------

enum DBFastFile : int {
    // The values before DB_FF_CODE_POST_GFX_RES index s_fastFileStems, so both lists must keep the
    // same order. The resolution-dependent name has no stem there because it is assembled
    // separately.
    DB_FF_CODE_PRE_GFX,
    DB_FF_CODE_POST_GFX,
    DB_FF_DEV,
    DB_FF_PATCH,
    DB_FF_PATCH_LOC,
    DB_FF_PATCH_UI,
    DB_FF_PATCH_UI_LOC,
    DB_FF_UI,
    DB_FF_COMMON,
    DB_FF_CODE_POST_GFX_RES,
    DB_FF_COUNT,
};

static const char *const s_fastFileStems[DB_FF_CODE_POST_GFX_RES] = {
    "code_pre_gfx", "code_post_gfx", "dev", "patch", "patch_loc", "patch_ui", "patch_ui_loc", "ui", "common",
};

static char s_fastFileNames[DB_FF_COUNT][DB_FAST_FILE_NAME_SIZE];
static const char s_defaultZoneName[] = "default";

// Follows the session mode at the time of the call, whereas the cached fast-file names keep the
// mode they were built in until DB_InitFastFileNames runs again.
static const char *DB_FastFileSuffix()
{
    return Com_SessionMode_IsZombiesGame() ? "_zm" : "_mp";
}

// Writes into a buffer that must hold DB_FAST_FILE_NAME_SIZE bytes. The format must take exactly
// three strings; the assertion catches a name that would be cut short.
static void DB_SetFastFileName(char *out, const char *format, const char *a, const char *b, const char *c)
{
    const int len = I_snprintf(out, DB_FAST_FILE_NAME_SIZE, format, a, b, c);
    ASSERT(len >= 0 && len < DB_FAST_FILE_NAME_SIZE);
}

void DB_InitFastFileNames()
{
    const char *suffix = DB_FastFileSuffix();
    for (int i = 0; i < DB_FF_CODE_POST_GFX_RES; ++i)
        DB_SetFastFileName(s_fastFileNames[i], "%s%s%s", s_fastFileStems[i], suffix, "");
    // With the dvar at 720 in a multiplayer session the name becomes "code_post_gfx_720_mp"; if
    // the dvar is not registered yet, the number is 0.
    const dvar_t *fontResolution = Dvar_FindByName("r_fontResolution");
    char resolution[16];
    I_snprintf(resolution, sizeof(resolution), "_%d", fontResolution ? Dvar_GetInt(fontResolution) : 0);
    DB_SetFastFileName(s_fastFileNames[DB_FF_CODE_POST_GFX_RES], "%s%s%s", "code_post_gfx", resolution, suffix);
    // Gives "sv_ffotd_tu8_mp_147" in multiplayer, the same as the initial value, and
    // "sv_ffotd_tu8_zm_147" in zombies.
    DB_SetFastFileName(FFOTD_FAST_FILE_NAME, "sv_ffotd%s%s%s", "_tu8", suffix, "_147");
}

static const char *DB_FastFileName(DBFastFile which)
{
    // An empty entry means the table was not built yet. Building fills every entry at once and
    // also rewrites FFOTD_FAST_FILE_NAME.
    if (!s_fastFileNames[which][0])
        DB_InitFastFileNames();
    return s_fastFileNames[which];
}

// A name ending in "_<zone>" is that zone's localized form ("en_code_post_gfx_mp").
static bool DB_NamesZoneOrItsLocalizedForm(const char *name, const char *zone)
{
    const size_t nameLength = std::strlen(name);
    const size_t zoneLength = std::strlen(zone);
    // Compares the tails without regard to case. For "en_code_post_gfx_mp" and "code_post_gfx_mp"
    // the lengths are 19 and 16, so the comparison starts at character 3 and the character before
    // it must be the underscore. The length test keeps that start from going negative.
    if (!zoneLength || nameLength < zoneLength || I_stricmp(name + nameLength - zoneLength, zone))
        return false;
    return nameLength == zoneLength || name[nameLength - zoneLength - 1] == '_';
}

bool DB_IsEngineZoneName(const char *name)
{
    for (int i = 0; i < DB_FF_COUNT; ++i) {
        if (DB_NamesZoneOrItsLocalizedForm(name, DB_FastFileName(static_cast<DBFastFile>(i))))
            return true;
    }
    char commonPatch[DB_FAST_FILE_NAME_SIZE];
    I_snprintf(commonPatch, sizeof(commonPatch), "common_patch%s", DB_FastFileSuffix());
    return DB_NamesZoneOrItsLocalizedForm(name, commonPatch) || DB_NamesZoneOrItsLocalizedForm(name, FFOTD_FAST_FILE_NAME);
}

const char *DB_GetCodePreGfxZoneName()
{
    return DB_FastFileName(DB_FF_CODE_PRE_GFX);
}

const char *DB_GetCommonZoneName()
{
    return DB_FastFileName(DB_FF_COMMON);
}

void DB_PreloadCommonZone()
{
}

void DB_SetInitPending(bool pending)
{
    s_initPending = pending;
}

bool DB_IsInitPending()
{
    return s_initPending;
}

// ---- the hand-off with the database thread ----------------------------------------------------

// Without a database thread (tools and tests that never start it) the caller's thread loads
// each batch as it is queued, and the batch's state lives here instead of in the events.
static bool s_threadStarted;
// Starts as true so that DB_PostLoadXZone has nothing to do before the first batch was queued.
static bool s_threadlessSynced = true;
// Makes DB_IsZoneReaderThread answer true on the caller's thread while it reads a batch itself.
static bool s_readingBatchInline;

// With a database thread this returns at once and the batch is read in parallel; without one the
// whole batch has been read by the time it returns.
static void DB_SignalWork()
{
    if (s_threadStarted) {
        Sys_WakeDatabase();
        return;
    }
    s_readingBatchInline = true;
    DB_LoadQueuedBatch();
    s_readingBatchInline = false;
}

bool DB_IsZoneReaderThread()
{
    return Sys_IsDatabaseThread() || s_readingBatchInline;
}

// Withdraws both the synced and the idle signal. It has to run before the batch is published: done
// later, it could wipe out the idle signal of a batch that had already finished and leave waiters
// stuck.
static void DB_ResetBatchSignals()
{
    if (s_threadStarted) {
        Sys_DatabasePause();
        Sys_DatabaseBusy();
    } else {
        s_threadlessSynced = false;
    }
}

static void DB_SignalIdle()
{
    if (s_threadStarted)
        Sys_DatabaseIdle();
}

// Without the thread a batch is read when it is queued; zones still counted are being read by
// the caller's thread.
static bool DB_IsIdle()
{
    return s_threadStarted ? Sys_IsDatabaseIdle() : g_loadingZoneCount.load() <= 0;
}

static void DB_WaitUntilIdle()
{
    if (s_threadStarted)
        Sys_SyncDatabase();
}

// Ends the unsynced state that DB_ResetBatchSignals begins; until then DB_AreAssetsLinked reports
// false.
static void DB_SignalSynced()
{
    if (s_threadStarted)
        Sys_DatabaseResume();
    else
        s_threadlessSynced = true;
}

static bool DB_AreSynced()
{
    return s_threadStarted ? Sys_IsDatabaseResumed() : s_threadlessSynced;
}

bool DB_AreAssetsLinked()
{
    return DB_AreSynced();
}

bool DB_IsDatabaseBatchDone()
{
    // Both tests are needed: the count drops to zero when the batch is taken, long before it is
    // read, and idleness alone says nothing about a batch still waiting to be taken.
    return DB_IsIdle() && !g_zoneInfoCount.load();
}

// ---- zone queries -----------------------------------------------------------------------------

// The loaded or complete slot of that name; null when none.
static const XZoneName *DB_FindLoadedZone(const char *name)
{
    for (int i = 1; i <= MAX_ZONES; ++i) {
        const XZoneName &zone = g_zoneNames[i];
        // A zone still being read or being unloaded does not count as loaded. Names are compared
        // without regard to case.
        if ((zone.state == XZONE_LOADED || zone.state == XZONE_COMPLETE) && !I_stricmp(zone.name, name))
            return &zone;
    }
    return nullptr;
}

bool DB_IsZoneLoaded(const char *name)
{
    return DB_FindLoadedZone(name) != nullptr;
}

int DB_GetLoadedZoneFlags(const char *name)
{
    const XZoneName *zone = DB_FindLoadedZone(name);
    // Zero means that no such zone is loaded, but a zone loaded with flags of zero gives the same
    // answer.
    return zone ? zone->flags : 0;
}

// A named slot whose flags equal flags exactly and whose state is one of the two given.
static bool DB_HasZoneOfType(int flags, int state, int otherState)
{
    for (int i = 1; i <= MAX_ZONES; ++i) {
        const XZoneName &zone = g_zoneNames[i];
        // This is equality, unlike the bit test of DB_ZoneMatches: a zone whose flags hold a
        // further bit is not found. Callers interested in one state pass it twice.
        if (zone.name[0] && zone.flags == flags && (zone.state == state || zone.state == otherState))
            return true;
    }
    return false;
}

bool DB_IsZoneLoading(int flags)
{
    return DB_HasZoneOfType(flags, XZONE_LOADING, XZONE_LOADING);
}

bool DB_IsZoneTypeLoaded(int flags)
{
    return DB_HasZoneOfType(flags, XZONE_LOADED, XZONE_COMPLETE);
}

bool DB_IsZoneTypeComplete(int flags)
{
    return DB_HasZoneOfType(flags, XZONE_COMPLETE, XZONE_COMPLETE);
}

int DB_GetLoadingZoneIndex()
{
    return g_zoneIndex;
}

const char *DB_GetZoneName(int zoneIndex)
{
    if (zoneIndex == 0)
        return "default asset pool";
    if (zoneIndex < 0 || zoneIndex > MAX_ZONES)
        return "";
    return g_zoneNames[zoneIndex].name;
}

int DB_GetZoneFlags(int zoneIndex)
{
    if (zoneIndex <= 0 || zoneIndex > MAX_ZONES)
        return 0;
    return g_zoneNames[zoneIndex].flags;
}

// The names or file sizes of the named slots, except the current language's localized zones.
static const char *DB_BuildZoneList(bool sizes)
{
    const char *language = SEH_GetLanguageName(SEH_GetCurrentLanguage());
    // Names and sizes share this one buffer, so each call overwrites the text an earlier call
    // returned. Both lists walk the slots in the same order with the same filter, so the nth size
    // belongs to the nth name.
    g_zoneNameList[0] = 0;
    for (int i = 1; i <= MAX_ZONES; ++i) {
        const XZoneName &zone = g_zoneNames[i];
        if (!zone.name[0] || (language && !I_strnicmp(zone.name, language, 3)))
            continue;
        if (g_zoneNameList[0])
            I_strncat(g_zoneNameList, sizeof(g_zoneNameList), " ");
        if (sizes)
            I_strncat(g_zoneNameList, sizeof(g_zoneNameList), va("%d", zone.fileSize));
        else
            I_strncat(g_zoneNameList, sizeof(g_zoneNameList), zone.name);
    }
    return g_zoneNameList;
}

const char *DB_GetZoneNameList()
{
    return DB_BuildZoneList(false);
}

const char *DB_GetZoneSizeList()
{
    return DB_BuildZoneList(true);
}

// ---- zone files -------------------------------------------------------------------------------

static const char *const s_languageFolders[2] = {"dedicated", "english"};

static void DB_BuildZonePathIn(const char *folder, const char *name, const char *extension, int size, char *out)
{
    I_snprintf(out, size, "%s\\zone\\%s\\%s%s", Sys_GetExeDirectory(), folder, name, extension);
}

void DB_BuildZonePath(const char *name, const char *extension, int size, char *out)
{
    DB_BuildZonePathIn(s_languageFolders[1], name, extension, size, out);
}

// Opens the zone file in the "dedicated" folder, else in the "english" one; path gets the last
// path tried.
static int DB_OpenZoneFile(const char *name, bool dedicatedFirst, char *path, int size)
{
    // When the dedicated folder has no such file, path is overwritten by the english one, and that
    // is the path a failure message shows.
    if (dedicatedFirst) {
        DB_BuildZonePathIn(s_languageFolders[0], name, ".ff", size, path);
        const int f = DB_OpenFastFile(path);
        if (f >= 0)
            return f;
    }
    DB_BuildZonePathIn(s_languageFolders[1], name, ".ff", size, path);
    return DB_OpenFastFile(path);
}

// Zone names come from requests (a map command's argument) and from the dependency lists of
// fast files: a name that is no plain file name cannot leave the zone folder.
static bool DB_IsPlainZoneName(const char *name)
{
    return !strpbrk(name, "/\\:") && !strstr(name, "..");
}

bool DB_FastFileExists(const char *name)
{
    if (!DB_IsPlainZoneName(name))
        return false;
    char path[256];
    // Existence is tested by really opening the file, so the handle must be closed again below.
    const int f = DB_OpenZoneFile(name, true, path, sizeof(path));
    if (f < 0)
        return false;
    Stream_Close(f);
    return true;
}

uint32_t DB_GetMapChecksum()
{
    const uint8_t *world = reinterpret_cast<const uint8_t *>(&s_world);
    uint32_t crc = 0;
    // Each result seeds the next step, so the checksum depends on the order of these four 4-byte
    // pieces as well as on their contents.
    for (int offset : {8, 12, 16, 536})
        crc = CRC32_Update(world + offset, 4, crc);
    return crc;
}

// ---- loading one zone (database thread) -------------------------------------------------------

static int DB_TakeEmptyZoneSlot()
{
    for (int i = 1; i <= MAX_ZONES; ++i) {
        // The slot is only found here, not reserved; the caller has to set its state and name
        // before anyone looks for another. Both must be clear, as they are after
        // DB_FreeZoneMemory.
        if (g_zoneNames[i].state == XZONE_EMPTY && !g_zoneNames[i].name[0])
            return i;
    }
    return 0;
}

// Opens what the zone's blocks are allocated in: the gump allocation for a gump zone, none for
// the fast file of the day, else a named physical-memory allocation of its own.
static void DB_BeginZoneAllocation(const char *name, int flags, int allocType)
{
    // s_zoneAllocOpen stays false here, so DB_EndZoneAllocation later finds nothing to close for
    // such a zone.
    if (flags & DB_ZONE_FFOTD)
        return;
    if (flags & DB_ZONE_GUMP)
        DB_BeginGumpAlloc(name, allocType);
    else
        PMem_BeginAlloc(name, allocType, TRACK_FASTFILE);
    s_zoneAllocOpen = true;
}

static void DB_EndZoneAllocation(const char *name, int flags, int allocType)
{
    // Lets the normal path and the abandon path both call this: whichever comes second, or comes
    // before an allocation was opened, does nothing.
    if (!s_zoneAllocOpen)
        return;
    s_zoneAllocOpen = false;
    if (flags & DB_ZONE_GUMP)
        DB_EndGumpAlloc();
    else
        PMem_EndAlloc(name, allocType);
}

// Gives back the memory of a zone whose assets have left the registry.
static void DB_FreeZoneMemory(XZone *zone)
{
    // This points into the zone's slot, so the slot can be wiped only after the last use of the
    // name, in the frees and the message below.
    const char *name = g_zoneNames[zone->index].name;
    if (zone->flags & DB_ZONE_GUMP) {
        DB_FreeGumpZoneMemory(name, &zone->mem, zone->flags);
    } else {
        DB_FreeXZoneMemory(name, &zone->mem, zone->flags);
        if (!(zone->flags & DB_ZONE_FFOTD))
            PMem_Free(name);
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "Unloaded fastfile '%s'\n", name);
    memset(&g_zoneNames[zone->index], 0, sizeof(g_zoneNames[zone->index]));
}

static void DB_RemoveZoneRecord(int i)
{
    // Closes the gap and keeps load order. With five zones and i = 2, the 5 - 2 - 1 = 2 records
    // after it move down; for the last record nothing moves.
    memmove(&g_zones[i], &g_zones[i + 1], static_cast<size_t>(g_zoneCount - i - 1) * sizeof(g_zones[0]));
    --g_zoneCount;
}

static int DB_AllocTypeForZone(int flags)
{
    // Kinds from 0x400000 up go to the high end: DB_ZONE_FFOTD (0x20000000) is high, DB_ZONE_GUMP
    // (0x200000) is low. Begin and end of an allocation must get the same answer, so both derive
    // it from the zone's flags.
    return flags > 0x3FFFFF ? PHYS_ALLOC_HIGH : PHYS_ALLOC_LOW;
}

// A zone whose data was refused while it was read: its assets leave the registry (a lookup
// made during its load is the only holder one can have) and its memory and slot are freed.
static void DB_AbandonLoadingZone()
{
    // The zone being read is the newest record, because dependencies are not started until their
    // parent has been read. Zones loaded earlier, the parent included, therefore stay.
    XZone *zone = &g_zones[g_zoneCount - 1];
    const char *name = g_zoneNames[zone->index].name;
    // The allocation is closed first, since DB_FreeZoneMemory below frees it by name. The assets
    // leave the registry before that memory goes, so lookups cannot reach them afterwards.
    DB_EndZoneAllocation(name, zone->flags, DB_AllocTypeForZone(zone->flags));
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_DropDelayedXAssetsForZone(zone->index);
    DB_UnloadXZoneInternal(zone->index, false);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    DB_FreeZoneMemory(zone);
    DB_RemoveZoneRecord(g_zoneCount - 1);
    g_loadingZone = false;
}

static void DB_WaitForInit()
{
    // A batch read on the caller's thread does not wait here; only the database thread polls until
    // DB_SetInitPending clears the flag.
    if (!s_initPending || !Sys_IsDatabaseThread())
        return;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Waiting for $init to finish.  There may be assets missing from code_post_gfx.\n");
    const int start = Sys_Milliseconds();
    while (s_initPending)
        Sys_Sleep(1);
    Com_Printf(CON_CHANNEL_SYSTEM, "Waited %d ms for $init to finish.\n", Sys_Milliseconds() - start);
}

// Zones whose flags meet the first mask leave the progress alone. Kind 0x20000, for example, is
// skipped in zombies (0xB4000 contains it), while in multiplayer it begins progress with false,
// since 0x8000 does not contain it.
static void DB_BeginZoneLoadProgress(int flags)
{
    const bool zombies = Com_SessionMode_IsZombiesGame();
    if (flags & (zombies ? 0xB4000 : 0x14000))
        return;
    DB_BeginLoadProgress((flags & (zombies ? 0x48000 : 0x8000)) != 0);
}

static void DB_StartZoneSource(const char *name)
{
    // Registered on first use, as this may run before other code has created the dvar.
    if (!zone_reorder)
        zone_reorder = Dvar_RegisterString("zone_reorder", "", DVAR_NOFLAG,
                                           "Set to the name of the fast file you want to reorder");
    if (!I_stricmp(Dvar_GetString(zone_reorder), name))
        DB_ReadZoneSource(name);
}

// Opens the zone's file: the fast file of the day comes from memory (-1), the others from disk.
static bool DB_OpenZone(const char *name, int flags, int *f)
{
    char path[256];
    // A refused name never reaches the file system; path receives the bare name just for the
    // warning below.
    if (!DB_IsPlainZoneName(name)) {
        *f = -1;
        I_strlcpy(path, name, sizeof(path));
    } else if (!strcmp(name, FFOTD_FAST_FILE_NAME)) {
        *f = -1;
        // Success with *f still at -1: the caller must judge by the returned value, not by the
        // handle.
        if (LiveStorage_DoWeHaveFFOTD())
            return true;
        I_strlcpy(path, name, sizeof(path));
    } else {
        *f = DB_OpenZoneFile(name, !(flags & 0x4092214), path, sizeof(path));
        if (*f >= 0)
            return true;
    }
    Com_Printf(CON_CHANNEL_FILES, "WARNING: Could not find zone '%s'\n", path);
    return false;
}

static bool DB_LoadZoneFile(const char *name, int flags);

// Loads what the zone just read depends on, with the flags of that zone. The parent is already
// XZONE_LOADED, so a dependency that names it again is skipped and cannot recurse forever. The
// first dependency that fails ends the walk and makes the whole request count as failed, though
// the parent stays loaded.
static bool DB_LoadZoneDependencies(int flags)
{
    const XAssetList *list = DB_GetLoadedXAssetList();
    for (int i = 0; i < list->dependCount; ++i) {
        const char *dependency = list->depends[i];
        if (!dependency || DB_IsZoneLoaded(dependency))
            continue;
        ++g_loadingZoneCount;
        // The list belongs to the last zone read: keep the name across the nested load.
        char name[ZONE_NAME_LENGTH];
        I_strlcpy(name, dependency, sizeof(name));
        if (!DB_LoadZoneFile(name, flags))
            return false;
        list = DB_GetLoadedXAssetList();
    }
    return true;
}

static bool DB_LoadZoneFile(const char *name, int flags)
{
    // Tested here again because dependencies add zones beyond those that were queued.
    if (g_zoneCount >= MAX_ZONES)
        DB_Drop("\x15" "Max zone count exceeded");
    XZone *zone = &g_zones[g_zoneCount];
    // The record is prepared beyond the counted ones, so if the file cannot be opened nothing has
    // to be undone.
    memset(zone, 0, sizeof(*zone));
    int f;
    if (!DB_OpenZone(name, flags, &f))
        return false;
    const int slot = DB_TakeEmptyZoneSlot();
    ASSERT(slot);
    XZoneName *zoneName = &g_zoneNames[slot];
    zoneName->state = XZONE_LOADING;
    I_strlcpy(zoneName->name, name, sizeof(zoneName->name));
    zoneName->flags = flags;
    zoneName->fileSize = f >= 0 ? Stream_GetFileSize(f) : LiveStorage_GetFFOTDSize();
    zone->index = static_cast<uint16_t>(slot);
    zone->flags = flags;
    g_zoneIndex = slot;
    DB_StartZoneSource(name);
    // From here on the zone is the last counted record and g_loadingZone is set, which is what
    // DB_AbandonLoadingZone relies on when the read below is unwound by an error.
    ++g_zoneCount;
    g_loadingZone = true;

    const int allocType = DB_AllocTypeForZone(flags);
    if (allocType == PHYS_ALLOC_HIGH)
        DB_WaitForInit();
    DB_BeginZoneAllocation(zoneName->name, flags, allocType);
    DB_BeginZoneLoadProgress(flags);
    DB_LoadXFile(zoneName->name, f, &zone->mem, nullptr, g_fileBuf, allocType, flags, 0);
    DB_EndZoneAllocation(zoneName->name, flags, allocType);
    ASSERT(zoneName->state == XZONE_LOADING);
    // Loaded means read but not yet linked; DB_PostLoadXZone raises it to complete on the other
    // side of the hand-off.
    zoneName->state = XZONE_LOADED;
    // Cleared before the dependencies start, so that an error before the next zone has its record
    // does not throw away this finished one.
    g_loadingZone = false;
    return DB_LoadZoneDependencies(flags);
}

// Every drop error raised while a zone loads comes from its file: the zone is abandoned and the
// batch goes on ("Fastfile for zone '%s' is corrupt or unreadable." and its kin are printed).
static bool DB_TryLoadZoneFile(const char *name, int flags)
{
    // Stays false both when the file is missing, which returns normally, and when an error unwinds
    // the load.
    bool loaded = false;
    if (Com_RunWithRecovery([&] { loaded = DB_LoadZoneFile(name, flags); }))
        return loaded;
    if (g_loadingZone)
        DB_AbandonLoadingZone();
    // The error ended here, at this thread's recovery point; nothing is left for the main loop.
    Sys_EnterCriticalSection(CRITSECT_COM_ERROR);
    com_errorEntered = 0;
    Sys_LeaveCriticalSection(CRITSECT_COM_ERROR);
    return false;
}

static void DB_CountLevelZones(int count)
{
    int levelZones = 0;
    for (int i = 0; i < count; ++i)
        levelZones += (g_zoneInfo[i].flags & DB_ZONE_LEVEL) != 0;
    // Counts queued requests, not the dependencies they may pull in, and is capped at what the
    // progress bar can show.
    DB_SetLevelZoneCount(std::min(levelZones, static_cast<int>(PROGRESSBAR_MAX_FF_COUNT)));
}

void DB_LoadQueuedBatch()
{
    // Takes the batch and marks it as taken in one step, so a wake-up without work returns at
    // once. The entries are still read after the count is zero; the idle signal, not the count,
    // tells when g_zoneInfo may be refilled.
    const int count = g_zoneInfoCount.exchange(0);
    if (!count)
        return;
    DB_CountLevelZones(count);
    for (int i = 0; i < count; ++i) {
        const XZoneInfoInternal &info = g_zoneInfo[i];
        if (DB_TryLoadZoneFile(info.name, info.flags))
            continue;
        // An "_xpatch" zone that cannot be loaded is replaced by the "default" zone under the same
        // flags; if that loads, the request counts as successful.
        if (strstr(info.name, "_xpatch") && DB_TryLoadZoneFile(s_defaultZoneName, info.flags))
            continue;
        --g_loadingZoneCount;
    }
    // The streams must be quiet before g_fileBuf, the read buffer of the zones, is handed on to
    // the image index.
    while (Stream_IsBusy())
        Sys_Sleep(1);
    IPak_LoadImageIndex(g_fileBuf, DB_FILE_BUF_SIZE);
    DB_FinishPostponedImages();
    DB_LoadDelayedImages();
    DB_WriteZoneSource();
    // Comes last because it releases the threads in DB_WaitUntilIdle, which go on to link the
    // batch.
    DB_SignalIdle();
}

static void DB_Thread(unsigned int)
{
    ASSERT_MSG(Sys_GetCurrentThreadContext() == THREAD_CONTEXT_DATABASE, "%s",
               "(threadContext) == (THREAD_CONTEXT_DATABASE)");
    // The loop has no exit of its own, so coming back means an error was unwound. Errors of single
    // zones are caught in DB_TryLoadZoneFile; one that gets this far arose outside a zone's load
    // and is fatal.
    const bool ended = Com_RunWithRecovery([] {
        for (;;) {
            Sys_WaitDatabaseWork();
            DB_LoadQueuedBatch();
        }
    });
    if (!ended)
        Com_ErrorFatalFromMessage();
}

void DB_InitThread()
{
    if (!Sys_SpawnDatabaseThread(DB_Thread))
        Sys_Error("Failed to create database thread");
    // Set after the spawn succeeded; from then on batches go to the thread instead of being read
    // by the caller.
    s_threadStarted = true;
}

// ---- batches (main thread) --------------------------------------------------------------------

void DB_LoadXZone(const XZoneInfo *infos, int count)
{
    PixNamedEventScope label("DB_LoadXZone");
    if (g_zoneCount >= MAX_ZONES)
        DB_Drop("\x15" "Max zone count exceeded");
    // The previous batch must have been taken, and in fact finished, since its entries are
    // overwritten below; DB_LoadXAssets ensures this by syncing first.
    ASSERT(!g_zoneInfoCount.load());
    int queued = 0;
    for (int i = 0; i < count && queued < MAX_ZONES; ++i) {
        if (!infos[i].name)
            continue;
        I_strlcpy(g_zoneInfo[queued].name, infos[i].name, sizeof(g_zoneInfo[queued].name));
        g_zoneInfo[queued].flags = infos[i].allocFlags;
        Com_Printf(CON_CHANNEL_SYSTEM, "Adding fastfile '%s' to queue\n", g_zoneInfo[queued].name);
        ++queued;
    }
    // With nothing but null names the signals are left alone; withdrawing them would announce a
    // batch that never comes.
    if (!queued)
        return;
    // The order matters: counters and signals are set before g_zoneInfoCount, which publishes the
    // filled entries, and the wake-up comes last.
    g_loadingZoneCount = queued;
    DB_ResetBatchSignals();
    g_zoneInfoCount = queued;
    DB_SignalWork();
}

// The kinds a request unloads: a low kind itself and every higher kind up to 0x200000, a high
// kind itself and every kind from 0x800000 down; with bit 31 the free flags are the mask.
static int DB_UnloadMask(const XZoneInfo &info)
{
    // DB_ZONE_FREE_MASK with no further bits, as DB_LoadFFOTDZone passes, names none of the
    // ordinary kinds and so leaves those zones loaded.
    if (info.freeFlags & DB_ZONE_FREE_MASK)
        return info.freeFlags;
    const uint32_t v = static_cast<uint32_t>(info.allocFlags ? info.allocFlags : info.freeFlags);
    // For 0x4000000, v - 1 is 0x3FFFFFF, which the mask cuts to 0x3800000, giving 0x7800000: the
    // kind itself and those down to 0x800000.
    if (v > 0x400000)
        return static_cast<int>(v | ((v - 1) & 0x3F800000));
    // For 0x8000 the inverted v - 1 leaves 0x3F8000, the bits from 0x8000 to 0x200000. Zero gives
    // an empty mask and unloads nothing, and 0x400000 names itself alone.
    return static_cast<int>(v | (~(v - 1) & 0x3FFFFF));
}

struct DB_FontIconList {
    const XAssetEntry *entries[64]; // more than the asset pool holds
    int count;
};

static void DB_CollectFontIcon(const XAssetEntry *entry, void *data)
{
    auto *list = static_cast<DB_FontIconList *>(data);
    // Entries of the default pool (index 0) belong to no zone and are left out.
    if (entry->zoneIndex && list->count < static_cast<int>(std::size(list->entries)))
        list->entries[list->count++] = entry;
}

// Slot numbers are reused and say nothing about age, so the position in g_zones is what gives load
// order. An index without a record sorts last.
static int DB_ZoneOrder(int zoneIndex)
{
    for (int z = 0; z < g_zoneCount; ++z) {
        if (g_zones[z].index == zoneIndex)
            return z;
    }
    return g_zoneCount;
}

// The renderer searches the font icons of the loaded zones in the order the zones loaded; the
// list holds only assets of complete zones, so it never points into a zone being read.
static void DB_AddRendererFontIcons()
{
    DB_FontIconList list = {};
    // Held until the icons are handed over, because the list points at registry entries.
    // DB_FreeUnloadedZones calls this with the section already entered, so the section has to
    // allow re-entry by the same thread.
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_ForEachXAssetEntry(ASSET_TYPE_FONTICON, true, DB_CollectFontIcon, &list);
    // The stable sort keeps icons of one zone in the order the registry listed them.
    std::stable_sort(list.entries, list.entries + list.count, [](const XAssetEntry *a, const XAssetEntry *b) {
        return DB_ZoneOrder(a->zoneIndex) < DB_ZoneOrder(b->zoneIndex);
    });
    for (int i = 0; i < list.count; ++i)
        R_AddFontIconAsset(list.entries[i]->asset.header.fontIcon);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

// Must run before assets are unloaded, so that the renderer has dropped its state and its thread
// is in step. The icon list cleared here is filled again by DB_AddRendererFontIcons.
static void DB_ReleaseRendererWorldState()
{
    R_ResetDrawState();
    R_FlushRemoteScreenUpdates();
    R_SyncRenderThread();
    R_ClearFontIconAssets();
    R_ReleaseWorldState();
    RB_ReleaseWorldStateA();
    RB_ReleaseWorldStateB();
    RB_ReleaseWorldStateC();
}

// A zone that the mask names; a gump zone only while it lies in the chosen gump slot.
static bool DB_ZoneMatches(const XZone &zone, int bits)
{
    if (!(zone.flags & bits))
        return false;
    return !(zone.flags & DB_ZONE_GUMP) || DB_IsGumpZoneInCurrentSlot(&zone.mem);
}

// Unloads the assets of every zone a mask names; true when any was. The first unload pauses
// the database thread's partners and takes the registry lock, which the caller releases.
static bool DB_UnloadZonesForMasks(const int *masks, int count)
{
    bool unloaded = false;
    for (int i = 0; i < count; ++i) {
        for (int z = g_zoneCount - 1; z >= 0; --z) {
            // Masks of several requests may overlap, so a zone an earlier mask already unloaded is
            // passed over. The records stay in g_zones until their memory is freed.
            if (!DB_ZoneMatches(g_zones[z], masks[i]) || g_zoneNames[g_zones[z].index].state == XZONE_UNLOADING)
                continue;
            if (!unloaded) {
                DB_ReleaseRendererWorldState();
                DB_SignalIdle();
                DB_ArchiveAssets();
                Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
                unloaded = true;
            }
            PixNamedEventScope label("DB_UnloadXZone");
            DB_UnloadXZoneInternal(g_zones[z].index, true);
        }
    }
    // On false the lock was never taken and nothing was archived, so the caller must then skip
    // DB_FreeUnloadedZones.
    return unloaded;
}

static void DB_UnloadXAssetsMemoryForZone(int mask, int kind)
{
    if (!(mask & kind))
        return;
    PixNamedEventScope label("DB_UnloadXAssetsMemoryForZone");
    // Walks backwards because removing record z shifts the later ones down; the positions still to
    // be visited do not change.
    for (int z = g_zoneCount - 1; z >= 0; --z) {
        if (!DB_ZoneMatches(g_zones[z], kind) || g_zoneNames[g_zones[z].index].state != XZONE_UNLOADING)
            continue;
        DB_FreeZoneMemory(&g_zones[z]);
        DB_RemoveZoneRecord(z);
    }
}

// Memory is freed kind by kind: low kinds downwards, then high kinds upwards. This mirrors
// DB_UnloadMask, so the requested kind is freed after the ones it takes along: for 0x8000 the
// kinds 0x200000 to 0x10000 go first.
static const int s_unloadKindOrder[] = {
    0x200000, 0x100000, 0x80000, 0x40000, 0x20000, 0x10000, 0x8000, 0x4000, 0x2000,
    0x1000,   0x800,    0x400,   0x200,   0x100,   0x80,    0x40,   0x20,   0x10,
    0x8,      0x4,      0x2,     0x1000000, 0x2000000, 0x4000000, 0x8000000, 0x10000000,
};

static void DB_FreeUnloadedZones(const int *masks, int count)
{
    // Runs while the memory of the unloaded zones still exists; the loop below gives it back.
    DB_FreeUnusedResources(DB_IsGumpFlushing());
    for (int i = 0; i < count; ++i) {
        for (int kind : s_unloadKindOrder)
            DB_UnloadXAssetsMemoryForZone(masks[i], kind);
    }
    DB_AddRendererFontIcons();
    // Undoes in reverse what the first unload in DB_UnloadZonesForMasks did: the lock was taken
    // after archiving, so it is released before unarchiving.
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    DB_UnarchiveAssets();
    DB_SignalSynced();
}

// The zones whose patch zone loads right after them, and the kind of that patch.
static const char *const s_patchedZones[] = {
    "common_mp", "frontend", "zm_transit", "zm_nuked", "zm_highrise", "zm_transit_dr", "zm_prison", "zm_buried",
    "zm_transit_tm",
};

static int DB_PatchKind(const XZoneInfo &info)
{
    if (!info.name)
        return 0;
    bool patched = false;
    for (const char *name : s_patchedZones)
        patched |= !strcmp(info.name, name);
    if (!patched)
        return 0;
    // The flags must equal one of these kinds exactly; the same name requested under other flags
    // gets no patch.
    switch (info.allocFlags) {
    case DB_ZONE_COMMON:
        return DB_ZONE_PATCH_COMMON;
    case DB_ZONE_LEVEL:
        return DB_ZONE_PATCH_LEVEL;
    case DB_ZONE_ZM_LEVEL:
        return DB_ZONE_PATCH_ZM_LEVEL;
    default:
        // A level-time dependency has no patch kind (the tables that name them are data).
        return 0;
    }
}

static void DB_PatchZoneName(const char *name, char *out, int size)
{
    if (Com_SessionMode_IsZombiesGame()) {
        I_snprintf(out, size, "%s_patch", name);
        return;
    }
    // Drops the three-character suffix and puts it back after the patch part: "common_mp" has 9
    // characters, so 6 remain and the result is "common_patch_mp". The lower bound matters because
    // a negative precision would mean no limit at all.
    const int stem = std::max(static_cast<int>(strlen(name)) - 3, 0);
    I_snprintf(out, size, "%.*s_patch%s", stem, name, DB_FastFileSuffix());
}

static bool DB_CompareZoneInfo(const XZoneInfo &a, const XZoneInfo &b)
{
    if (!a.name || !b.name)
        return !a.name && b.name;
    // Puts high kinds first, from the largest down, then the low kinds in rising order: 0x1000000,
    // 0x8000, 0x10000. Entries without a name come before all others.
    if (a.allocFlags < 0x400000 && b.allocFlags < 0x400000)
        return a.allocFlags < b.allocFlags;
    return a.allocFlags > b.allocFlags;
}

// The requests in order, each patched zone followed by its patch, sorted when patches came in.
static int DB_BuildLoadList(const XZoneInfo *infos, const int *masks, int count, XZoneInfo *list,
                            char (*patchNames)[ZONE_NAME_LENGTH])
{
    int n = 0;
    int patches = 0;
    for (int i = 0; i < count && n < DB_MAX_LOAD_LIST; ++i) {
        list[n++] = {infos[i].name, infos[i].allocFlags, masks[i]};
        const int patchKind = DB_PatchKind(infos[i]);
        // When the list is full the patch is left out, while the zone itself stays.
        if (!patchKind || n >= DB_MAX_LOAD_LIST)
            continue;
        DB_PatchZoneName(infos[i].name, patchNames[patches], ZONE_NAME_LENGTH);
        // The entry points into patchNames, so the caller's array must live until DB_LoadXZone has
        // copied the names.
        list[n++] = {patchNames[patches++], patchKind, 0};
    }
    // Without a patch the caller's order is kept. With one, requests of equal flags may change
    // places, as this sort is not stable.
    if (patches && n > 1)
        std::sort(list, list + n, DB_CompareZoneInfo);
    return n;
}

static void DB_InitOnFirstLoad()
{
    static bool s_initialized;
    if (s_initialized)
        return;
    s_initialized = true;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_InitRegistry();
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    DB_AddCommands();
}

void DB_LoadXAssets(const XZoneInfo *infos, int count, bool sync)
{
    ASSERT(infos && count >= 1);
    ASSERT_MSG(count <= DB_MAX_LOAD_LIST, "%s", "count doesn't index maxZones");
    count = std::min(count, static_cast<int>(DB_MAX_LOAD_LIST));
    DB_InitOnFirstLoad();
    // The previous batch must be read and linked first; otherwise the database thread could still
    // be adding to g_zones while zones are unloaded below.
    DB_SyncXAssets();
    ASSERT(!DB_IsArchived());
    R_ResetDrawState();

    int masks[DB_MAX_LOAD_LIST];
    for (int i = 0; i < count; ++i)
        masks[i] = DB_UnloadMask(infos[i]);
    // Old zones are freed before new ones are queued, so their slots and memory are available to
    // the new batch.
    if (DB_UnloadZonesForMasks(masks, count))
        DB_FreeUnloadedZones(masks, count);

    XZoneInfo list[DB_MAX_LOAD_LIST];
    char patchNames[DB_MAX_LOAD_LIST][ZONE_NAME_LENGTH];
    const int n = DB_BuildLoadList(infos, masks, count, list, patchNames);
    DB_LoadXZone(list, n);
    // Without sync the batch is linked later, by DB_PollPostLoad or by the next DB_SyncXAssets.
    if (sync) {
        ASSERT(!DB_GetDelayedXAssetCount());
        DB_WaitUntilIdle();
        DB_PostLoadXZone();
    }
}

void DB_SyncXAssets()
{
    // When nothing is outstanding this skips the wait and DB_PostLoadXZone returns early, so
    // syncing again costs little.
    if (!DB_IsIdle()) {
        R_BeginRemoteScreenUpdate();
        DB_WaitUntilIdle();
        R_EndRemoteScreenUpdate();
    }
    DB_PostLoadXZone();
}

void DB_SyncAssetLists()
{
    DB_SyncXAssets();
}

// Applies the overrides the batch postponed, while no server frame runs.
static void DB_LinkPostponedOverrides()
{
    const bool mainThread = Sys_IsMainThread();
    // The nesting depth is handed back on both ways out, so that the updates interrupted here
    // resume at the same level; other threads pass 0.
    const int nesting = mainThread ? R_FlushRemoteScreenUpdates() : 0;
    if (!DB_GetDelayedXAssetCount()) {
        R_RestartRemoteScreenUpdates(nesting);
        return;
    }
    if (mainThread)
        SV_WaitServer();
    DB_ArchiveAssets();
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkDelayedXAssets(!DB_IsGumpLoading());
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    DB_UnarchiveAssets();
    R_RestartRemoteScreenUpdates(nesting);
}

void DB_PostLoadXZone()
{
    PixNamedEventScope label("DB_PostLoadXZone");
    ASSERT(Sys_IsMainThread() || Sys_IsRenderThread() || !s_threadStarted);
    ASSERT(!g_loadingZone && !g_zoneInfoCount.load());
    // Makes repeated calls harmless: each batch is linked once, by whichever of the poll and the
    // sync comes first.
    if (DB_AreSynced())
        return;
    for (int i = 0; i < g_zoneCount; ++i) {
        XZoneName &zone = g_zoneNames[g_zones[i].index];
        ASSERT(zone.state == XZONE_LOADED || zone.state == XZONE_COMPLETE);
        zone.state = XZONE_COMPLETE;
    }
    // Needs the states set above, since the list is limited to assets of complete zones.
    DB_AddRendererFontIcons();
    if (DB_GetDelayedXAssetCount())
        DB_LinkPostponedOverrides();
    else
        BG_RefreshWeaponDefs();
    if (DB_IsGumpLoading()) {
        Sys_GumpLoaded();
        DynEntCl_OnZoneLoaded();
    }
    // Signalled last, so DB_AreAssetsLinked does not report true before overrides and icons are in
    // place.
    DB_SignalSynced();
}

void DB_PollPostLoad()
{
    // Never waits for the database thread: while a batch is still being read, the call simply
    // returns.
    if (DB_IsDatabaseBatchDone() && !DB_AreSynced())
        DB_PostLoadXZone();
}

void DB_UnloadAllZones()
{
    DB_SyncXAssets();
    DB_ReleaseRendererWorldState();
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    // The assets of all zones are unloaded before any zone's memory is freed in the second loop,
    // because assets of one zone may still be looked at while another is unloaded.
    for (int z = g_zoneCount - 1; z >= 0; --z) {
        PixNamedEventScope label("DB_UnloadXZone");
        DB_UnloadXZoneInternal(g_zones[z].index, false);
    }
    DB_ReleaseDefaultAssets();
    DB_FreeUnusedResources(false);
    for (int z = g_zoneCount - 1; z >= 0; --z) {
        ASSERT(g_zoneNames[g_zones[z].index].state == XZONE_UNLOADING);
        DB_FreeZoneMemory(&g_zones[z]);
    }
    // Cleared in one go, so the records need not be shifted one at a time.
    g_zoneCount = 0;
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    DB_ClearCodePostGfxLoaded();
}

// ---- the fixed batches ------------------------------------------------------------------------

void DB_LoadCodePostGfxZones()
{
    const XZoneInfo zones[3] = {
        {DB_FastFileName(DB_FF_PATCH), DB_ZONE_PATCH, 0},
        {DB_FastFileName(DB_FF_CODE_POST_GFX), DB_ZONE_CODE_POST_GFX, 0},
        {DB_FastFileName(DB_FF_DEV), DB_ZONE_DEV, 0},
    };
    // None of these names is in s_patchedZones, so no patch is added and the zones load in the
    // order written.
    DB_LoadXAssets(zones, 3, false);
    DB_SyncXAssets();
}

void DB_LoadUIZones(bool skipCommon)
{
    const XZoneInfo zones[2] = {
        {DB_FastFileName(DB_FF_PATCH_UI), DB_ZONE_PATCH_UI, 0},
        {DB_FastFileName(DB_FF_UI), DB_ZONE_UI, 0},
    };
    DB_LoadXAssets(zones, 2, false);
    if (skipCommon)
        return;
    const XZoneInfo common = {DB_FastFileName(DB_FF_COMMON), DB_ZONE_COMMON, 0};
    // Starts by syncing the previous batch, so the UI zones are linked on return while the common
    // zone may still be loading. "common_mp" also brings its patch zone along.
    DB_LoadXAssets(&common, 1, false);
}

void DB_LoadFFOTDZone()
{
    const XZoneInfo ffotd = {FFOTD_FAST_FILE_NAME, DB_ZONE_FFOTD, static_cast<int32_t>(DB_ZONE_FREE_MASK)};
    DB_LoadXAssets(&ffotd, 1, false);
}

void DB_LoadContentPackZones()
{
    // Packs are added once the common zone is there and before a level is loaded or loading. The
    // idle test keeps DB_LoadXAssets from having to wait for a batch.
    if (!DB_IsZoneTypeLoaded(DB_ZONE_COMMON) || DB_IsZoneTypeLoaded(DB_ZONE_LEVEL) || DB_IsZoneLoading(DB_ZONE_LEVEL) ||
        !DB_IsIdle())
        return;
    XZoneInfo zones[DB_MAX_LOAD_LIST];
    char names[DB_MAX_LOAD_LIST][ZONE_NAME_LENGTH];
    int count = 0;
    for (int pack = 0; pack < Content_GetPackCount() && count < DB_MAX_LOAD_LIST; ++pack) {
        const char *packName = Content_GetPackName(pack);
        if (!packName || !Content_IsPackPresent(pack) || Content_IsPackLoaded(pack))
            continue;
        I_snprintf(names[count], ZONE_NAME_LENGTH, "%s_load%s", packName, DB_FastFileSuffix());
        // The bare free mask keeps the common zones already loaded, which an ordinary request of
        // the same kind would unload. A pack called "abc" gives the zone "abc_load_mp" in
        // multiplayer.
        zones[count] = {names[count], DB_ZONE_COMMON, DB_ZONE_FREE_MASK};
        ++count;
        // Marked when queued, not when read, so a pack whose zone fails to load is not requested
        // again on the next call.
        Content_SetPackLoaded(pack, true);
    }
    if (count)
        DB_LoadXAssets(zones, count, false);
}

void DB_RegisterZoneBuffers()
{
    track_static_alloc(g_zones, sizeof(g_zones), "g_zones", TRACK_MISC);
    track_static_alloc(g_zoneNameList, sizeof(g_zoneNameList), "g_zoneNameList", TRACK_MISC);
}
