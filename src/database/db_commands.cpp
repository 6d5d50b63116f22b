/*
 * Lists, counts and loads assets from the console, logs lookups that found nothing, and rewrites a
 * zone's source list in the order the game asked for its assets. The listings walk the registry
 * under CRITSECT_DB_LOOKUP and pass each entry to a small callback that adds to a struct on the
 * caller's stack. For recording, DB_ReadZoneSource fills a row table, DB_ZoneSourceOnFind numbers
 * rows as lookups hit them, and DB_WriteZoneSource sorts and saves them. The table and its
 * counters are file statics, with s_zoneSourceLock taken around parsing, numbering and writing.
 */
#include "database/db_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cgame/cg_weapons.h"
#include "cgame/cg_visionsets.h"
#include "client/cl_cgame.h"
#include "database/db_zones.h"
#include "database/threads_interlock.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/cmd.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_filedata.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "game/g_vehicle_defs.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

// ---- listings ---------------------------------------------------------------------------------

static const char *DB_EntryZoneName(const XAssetEntry *entry)
{
    return DB_GetZoneName(entry->zoneIndex);
}

// Totals carried through the void pointer of the registry walk; size is in bytes and is filled
// only by the pool listing.
struct DBListing {
    int count;
    int size;
};

static void DB_PrintListedAsset(const XAssetEntry *entry, void *data)
{
    DBListing *listing = static_cast<DBListing *>(data);
    // The count is printed before it goes up, so the rows are numbered from 0 and the final value
    // is the total.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%i:'%s','%s'\n", listing->count++, DB_GetXAssetName(&entry->asset),
               DB_EntryZoneName(entry));
}

void DB_ListAssetsOfType(XAssetType type, bool withOverrides)
{
    DBListing listing = {};
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_ForEachXAssetEntry(type, withOverrides, DB_PrintListedAsset, &listing);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n------Total assets: %d\n\n", listing.count);
}

// With null headers the walk only counts, so a caller can ask for the number first and size its
// array from it.
struct DBCollection {
    XAssetHeader *headers;
    int maxCount;
    int count;
};

static void DB_CollectAsset(const XAssetEntry *entry, void *data)
{
    DBCollection *collection = static_cast<DBCollection *>(data);
    if (collection->headers) {
        ASSERT_MSG(collection->count < collection->maxCount, "%s", "(assetCount < maxCount)");
        if (collection->count < collection->maxCount)
            collection->headers[collection->count] = entry->asset.header;
    }
    // Counts entries that did not fit as well, so the result is the number of assets found, which
    // can be larger than the number of headers stored.
    ++collection->count;
}

int DB_CollectXAssetsOfType(XAssetType type, XAssetHeader *headers, int maxCount)
{
    DBCollection collection = {headers, maxCount, 0};
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_ForEachXAssetEntry(type, false, DB_CollectAsset, &collection);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    return collection.count;
}

// Records in use per type, counted once and kept until a zone load changes the pools.
static int s_poolUsage[ASSET_TYPE_COUNT];
// Kept apart from the counts because 0 is a valid count; clearing these flags is enough to force a
// new walk.
static bool s_poolUsageCounted[ASSET_TYPE_COUNT];

static void DB_CountAsset(const XAssetEntry *, void *data)
{
    ++*static_cast<int *>(data);
}

// Walks the pool only on the first call for a type after the cache was cleared; later calls return
// the stored number. The walk passes true for overrides, because an overridden asset still
// occupies a record of the pool.
void DB_GetXAssetPoolUsage(XAssetType type, const char **name, int *used, int *poolSize)
{
    *name = DB_GetXAssetTypeName(type);
    *poolSize = DB_XAssetPoolSize[type];
    if (!s_poolUsageCounted[type]) {
        s_poolUsage[type] = 0;
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        DB_ForEachXAssetEntry(type, true, DB_CountAsset, &s_poolUsage[type]);
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        s_poolUsageCounted[type] = true;
    }
    *used = s_poolUsage[type];
}

void DB_ClearPoolUsageCache()
{
    memset(s_poolUsageCounted, 0, sizeof(s_poolUsageCounted));
}

// ---- the missing-asset log --------------------------------------------------------------------

static bool s_missingAssetLogCreated;

// Types whose failed lookups leave no row in the log.
static bool DB_IsMissingAssetLogged(XAssetType type)
{
    switch (type) {
    case ASSET_TYPE_SOUND:
    case ASSET_TYPE_MENU:
    case ASSET_TYPE_LOCALIZE_ENTRY:
    case ASSET_TYPE_SNDDRIVER_GLOBALS:
    case ASSET_TYPE_XGLOBALS:
        return false;
    default:
        return true;
    }
}

void DB_LogMissingAsset(XAssetType type, const char *name)
{
    if (!DB_IsMissingAssetLogged(type))
        return;
    // Lookups run before the file system starts and on threads it gives no handles to.
    if (!FS_Initialized() || FS_GetCurrentThread() == FS_THREAD_INVALID)
        return;
    // Keeps the choice between create and append, the row itself and the flag together, so two
    // threads cannot both start the file anew or mix their rows.
    Sys_EnterCriticalSection(CRITSECT_DB_POOLS);
    // The first row of the run starts the file anew.
    const fileHandle_t f = s_missingAssetLogCreated ? FS_FOpenFileAppend("missingasset.csv")
                                                    : FS_FOpenFileWriteCurrentThread("missingasset.csv", fs_gamedir);
    if (f) {
        // Set only once a file was opened, so a failed first attempt leaves the next row to create
        // the file.
        s_missingAssetLogCreated = true;
        // Weapon rows get the "mp/" folder, the same form that zone source rows use and
        // DB_AddZoneSourceRow strips again.
        const char *format = type == ASSET_TYPE_WEAPON ? "%s,mp/%s\n" : "%s,%s\n";
        FS_Printf(f, format, DB_GetXAssetTypeName(type), name);
        FS_FCloseFile(f);
    }
    Sys_LeaveCriticalSection(CRITSECT_DB_POOLS);
}

// ---- console commands -------------------------------------------------------------------------

static char s_commandZoneName[ZONE_NAME_LENGTH];

void DB_UnloadLevelZones()
{
    // Nothing loaded, nothing to unload (the database may not have started).
    if (!g_zoneCount)
        return;
    // A playing cinematic streams from zone memory: it ends before a zone unloads.
    R_Cinematic_StopAll();
    // The same zones the server's map change frees.
    Com_UnloadModeZones();
}

// Loads the zone whose name the loadzone command stored. The name stays set afterwards, so a
// further call loads the same zone again, and without a name the call does nothing.
void DB_LoadCommandZone()
{
    if (!s_commandZoneName[0])
        return;
    Com_SyncThreads();
    // A playing cinematic streams from zone memory: it ends before a zone unloads.
    R_Cinematic_StopAll();
    const XZoneInfo zones[2] = {
        {nullptr, 0, DB_ZONE_LOAD_COMMAND},
        {s_commandZoneName, DB_ZONE_LOAD_COMMAND, 0},
    };
    DB_LoadXAssets(zones, 2, true);
    // The reloads come after the load call; placed before it, they would work from the assets as
    // they stood without the new zone.
    CG_VisionSetsReload();
    if (!CL_ShouldSkipWeaponReload())
        CG_ReloadWeapons();
    G_ReloadVehicleInfos();
}

static void DB_LoadZone_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: loadzone <zonename>\n");
        return;
    }
    I_strlcpy(s_commandZoneName, Cmd_Argv(1), sizeof(s_commandZoneName));
    DB_LoadCommandZone();
}

struct DBDefaultListing {
    int count;
    int size;
};

// Entries in zone 0 are the defaults, so an entry with any other zone index is passed over. The
// size adds the record size of the type, not the data a record points at.
static void DB_PrintDefaultAsset(const XAssetEntry *entry, void *data)
{
    if (entry->zoneIndex)
        return;
    DBDefaultListing *listing = static_cast<DBDefaultListing *>(data);
    const XAssetType type = entry->asset.type;
    Com_Printf(CON_CHANNEL_SYSTEM, "%s,%s\n", DB_GetXAssetTypeName(type), DB_GetXAssetName(&entry->asset));
    ++listing->count;
    listing->size += DB_GetXAssetTypeSize(type);
}

static void DB_ListDefaultEntries_f()
{
    DBDefaultListing listing = {};
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    for (int type = 0; type < ASSET_TYPE_COUNT; ++type) {
        if (DB_XAssetTypeHasPool(type))
            DB_ForEachXAssetEntry(static_cast<XAssetType>(type), false, DB_PrintDefaultAsset, &listing);
    }
    // The entries found in zone 0 over all pools must add up to the registry's own running total.
    ASSERT_MSG(listing.count == g_defaultAssetCount, "%s", "(!defaultAssetCount)");
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    Com_Printf(CON_CHANNEL_SYSTEM, "Total default assets %d, size %d\n", listing.count, listing.size);
}

static void DB_PrintPoolAsset(const XAssetEntry *entry, void *data)
{
    DBListing *listing = static_cast<DBListing *>(data);
    Com_Printf(CON_CHANNEL_SYSTEM, "%s,%s\n", DB_GetXAssetName(&entry->asset), DB_EntryZoneName(entry));
    ++listing->count;
    listing->size += DB_GetXAssetTypeSize(entry->asset.type);
}

// The pool number of the command's argument, -1 when it names no pool.
static int DB_PoolNumberArgument()
{
    const char *text = Cmd_Argv(1);
    char *end;
    const long type = strtol(text, &end, 10);
    // The whole argument must be a number from 0 to 59: "12" gives 12, while an empty text, "12x",
    // "-1" and "60" all give -1. A number too large for long is clamped by strtol and fails the
    // range test.
    if (!*text || *end || type < 0 || type >= ASSET_TYPE_COUNT)
        return -1;
    return static_cast<int>(type);
}

static void DB_ListAssetPool_f()
{
    // A wrong argument count is treated like a bad number, so both print the usage line and the
    // table of pool numbers.
    const int type = Cmd_Argc() == 2 ? DB_PoolNumberArgument() : -1;
    if (type < 0) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "listassetpool <poolnumber>: lists all the assets in the specified pool\n");
        for (int i = 0; i < ASSET_TYPE_COUNT; ++i)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%d %s\n", i, DB_GetXAssetTypeName(i));
        return;
    }
    const char *typeName = DB_GetXAssetTypeName(type);
    Com_Printf(CON_CHANNEL_SYSTEM, "Listing assets in %s pool.\n", typeName);
    DBListing listing = {};
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_ForEachXAssetEntry(static_cast<XAssetType>(type), true, DB_PrintPoolAsset, &listing);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    Com_Printf(CON_CHANNEL_SYSTEM, "Total of %d assets in %s pool, size %d\n", listing.count, typeName, listing.size);
}

static void DB_PrintLooseAssetName(XAssetHeader header, void *data)
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", DB_GetXAssetHeaderName(*static_cast<XAssetType *>(data), header));
}

// With fast files the registry entries are listed along with their zones. Otherwise the
// enumeration yields only headers, which do not tell their type, so the type travels as the
// callback data; it is the address of this function's parameter and is valid only during the call.
static void DB_DumpAssetsOfType(XAssetType type)
{
    if (IsFastFileLoad()) {
        DB_ListAssetsOfType(type, true);
        return;
    }
    DB_EnumXAssets(type, DB_PrintLooseAssetName, &type, false);
}

static void DB_DumpMaterialList_f()
{
    DB_DumpAssetsOfType(ASSET_TYPE_MATERIAL);
}

static void DB_DumpModels_f()
{
    DB_DumpAssetsOfType(ASSET_TYPE_XMODEL);
}

static void DB_ReportUnused_f()
{
}

// The command records are handed to Cmd_AddCommand by address, and static storage keeps them valid
// for the whole run.
static cmd_function_t DB_LoadZone_f_VAR;
static cmd_function_t DB_ListDefaultEntries_f_VAR;
static cmd_function_t DB_ListAssetPool_f_VAR;
static cmd_function_t DB_DumpMaterialList_f_VAR;
static cmd_function_t DB_DumpModels_f_VAR;
static cmd_function_t DB_ReportUnused_f_VAR;

void DB_AddCommands()
{
    Cmd_AddCommand("loadzone", DB_LoadZone_f, &DB_LoadZone_f_VAR);
    Cmd_AddCommand("listdefaultassets", DB_ListDefaultEntries_f, &DB_ListDefaultEntries_f_VAR);
    Cmd_AddCommand("listassetpool", DB_ListAssetPool_f, &DB_ListAssetPool_f_VAR);
    Cmd_AddCommand("dumpmateriallist", DB_DumpMaterialList_f, &DB_DumpMaterialList_f_VAR);
    Cmd_AddCommand("dumpmodels", DB_DumpModels_f, &DB_DumpModels_f_VAR);
    Cmd_AddCommand("reportunused", DB_ReportUnused_f, &DB_ReportUnused_f_VAR);
}

// ---- zone-source recording --------------------------------------------------------------------

static ZoneSourceRow s_zoneSourceRows[ZONE_SOURCE_MAX_ROWS];
static int s_zoneSourceRowCount;
static char s_zoneSourceZone[ZONE_NAME_LENGTH];
// Index of the row the last lookup matched, or -1; it must be reset whenever rows move or are
// dropped.
static int s_lastMatchedRow = -1;
// Used rows take even orders from 2 upwards, which leaves the odd number after each one free for
// the includes; 0 and 1 belong to "ignore" and clipmap rows.
static int s_nextOrder = 2;
static int s_includeOrder = 3;
// Set by the first save; from then on a newly matched row saves the file again at once.
static bool s_zoneSourceWritten;
static bool s_localizeUseRecorded;
static bool s_soundUseRecorded;
static SpinRWLock s_zoneSourceLock;

// Returns the recorder to its starting state. The name of a row is always its own copy, but the
// type text of a known type points into g_assetNames and must not be freed, which is what
// ownsTypeText tells apart. Takes no lock itself.
void DB_ClearZoneSource()
{
    for (int i = 0; i < s_zoneSourceRowCount; ++i) {
        ZoneSourceRow &row = s_zoneSourceRows[i];
        if (row.ownsTypeText)
            FreeString(row.typeText);
        FreeString(row.name);
    }
    s_zoneSourceRowCount = 0;
    s_zoneSourceZone[0] = 0;
    s_lastMatchedRow = -1;
    s_nextOrder = 2;
    s_includeOrder = 3;
    s_zoneSourceWritten = false;
    s_localizeUseRecorded = false;
    s_soundUseRecorded = false;
}

// The source file of a zone: "..\share\zone_source\%s.csv" from the working folder (the zone
// manager loads only zones with plain names, so the name cannot leave that folder).
static bool DB_ZoneSourcePath(const char *zoneName, const char *extension, char *out, int size)
{
    // An empty name means that no zone is being recorded. The extension goes behind ".csv", so
    // ".bak" gives a name ending in ".csv.bak".
    if (!zoneName[0])
        return false;
    I_snprintf(out, size, "../share/zone_source/%s.csv%s", zoneName, extension);
    return true;
}

// Only the 60 real types are searched, ignoring case; other words, such as "include" and "ignore",
// share ZONE_SOURCE_OTHER_TYPE and are told apart by their text.
static int DB_FindZoneSourceType(const char *typeText)
{
    for (int type = 0; type < ASSET_TYPE_COUNT; ++type) {
        if (!I_stricmp(g_assetNames[type], typeText))
            return type;
    }
    return ZONE_SOURCE_OTHER_TYPE;
}

// Order -1 marks a row not asked for yet. "ignore" rows get 0 and clipmaps 1, which puts them
// ahead of the used rows, and since they are not -1 a later lookup leaves their order alone.
static int DB_InitialZoneSourceOrder(int type, const char *typeText)
{
    if (type == ZONE_SOURCE_OTHER_TYPE && !I_stricmp(typeText, "ignore"))
        return 0;
    if (type == ASSET_TYPE_CLIPMAP || type == ASSET_TYPE_CLIPMAP_PVS)
        return 1;
    return -1;
}

// Adds a row unless the same type and name are already there, ignoring case. The type text is
// compared too, because "include,x" and "ignore,x" have the same type number. The folder is
// stripped before the comparison, so a weapon listed as "mp/x" and as "x" gives one row.
void DB_AddZoneSourceRow(const char *typeText, const char *name)
{
    const int type = DB_FindZoneSourceType(typeText);
    // Weapons are listed with their folder; the registry knows them without it.
    if (type == ASSET_TYPE_WEAPON && !I_strnicmp(name, "mp/", 3))
        name += 3;
    for (int i = 0; i < s_zoneSourceRowCount; ++i) {
        const ZoneSourceRow &row = s_zoneSourceRows[i];
        if (row.type == type && !I_stricmp(row.typeText, typeText) && !I_stricmp(row.name, name))
            return;
    }
    if (s_zoneSourceRowCount >= ZONE_SOURCE_MAX_ROWS) {
        Com_PrintError(CON_CHANNEL_FILES, "Zone source for '%s' has more than %d rows; '%s,%s' is not kept\n",
                       s_zoneSourceZone, static_cast<int>(ZONE_SOURCE_MAX_ROWS), typeText, name);
        return;
    }
    ZoneSourceRow &row = s_zoneSourceRows[s_zoneSourceRowCount++];
    row.type = type;
    row.ownsTypeText = type == ZONE_SOURCE_OTHER_TYPE;
    row.typeText = row.ownsTypeText ? CopyString(typeText) : g_assetNames[type];
    row.name = CopyString(name);
    row.order = DB_InitialZoneSourceOrder(type, typeText);
}

// Cuts leading and trailing blanks off [begin, end) into out; false when nothing is left.
static bool DB_TrimField(const char *begin, const char *end, char *out, int size)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (begin == end)
        return false;
    // The field is not terminated in the line, so the copy is bounded by its length plus one for
    // the NUL: a two-letter field passes 3. A field longer than the output buffer is cut to fit.
    I_strlcpy(out, begin, std::min(size, static_cast<int>(end - begin) + 1));
    return true;
}

// Splits at the first comma. Lines without a comma or with a blank field on either side give no
// row, which also drops the empty line the writer puts in.
static void DB_ParseZoneSourceLine(const char *line, const char *end)
{
    const char *comma = static_cast<const char *>(memchr(line, ',', static_cast<size_t>(end - line)));
    char typeText[32];
    char name[256];
    if (comma && DB_TrimField(line, comma, typeText, sizeof(typeText)) &&
        DB_TrimField(comma + 1, end, name, sizeof(name)))
        DB_AddZoneSourceRow(typeText, name);
}

void DB_ParseZoneSource(char *text)
{
    // Carriage returns are dropped.
    char *out = text;
    // Compacts the text in place; the write position never passes the read position, so no second
    // buffer is needed.
    for (const char *in = text; *in; ++in) {
        if (*in != '\r')
            *out++ = *in;
    }
    *out = 0;
    for (const char *line = text; *line;) {
        const char *end = strchr(line, '\n');
        if (!end)
            end = line + strlen(line);
        DB_ParseZoneSourceLine(line, end);
        // A last line without a newline leaves the pointer on the terminating NUL, which ends the
        // loop.
        line = *end ? end + 1 : end;
    }
}

// Starts recording for a zone: drops the old rows, remembers the name and reads the list. When the
// file is missing or cannot be read in full, the table stays empty, and lookups and writes then do
// nothing.
void DB_ReadZoneSource(const char *zoneName)
{
    DB_ClearZoneSource();
    I_strlcpy(s_zoneSourceZone, zoneName, sizeof(s_zoneSourceZone));
    char path[256];
    if (!DB_ZoneSourcePath(zoneName, "", path, sizeof(path)))
        return;
    Sys_LockWrite(&s_zoneSourceLock);
    if (FILE *file = fopen(path, "rb")) {
        fseek(file, 0, SEEK_END);
        const long size = ftell(file);
        fseek(file, 0, SEEK_SET);
        // One byte more than the file, for the NUL the parser stops at; a failed ftell gives no
        // buffer and skips the parsing.
        char *text = size >= 0 ? static_cast<char *>(Z_Malloc(static_cast<int>(size) + 1, "DB_ReadZoneSource", TRACK_MISC))
                               : nullptr;
        if (text && fread(text, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
            text[size] = 0;
            DB_ParseZoneSource(text);
        }
        if (text)
            Z_Free(text, TRACK_MISC);
        fclose(file);
    }
    Sys_UnlockWrite(&s_zoneSourceLock);
}

// A row the game asked for gets the next order; a script's row moves the includes behind it.
static void DB_RecordZoneSourceUse(ZoneSourceRow *row)
{
    // For example, the first used row gets 2 and the second 4; if the second is a ".gsc" raw file,
    // the includes move to 5, and the next used row gets 6 and follows them. The caller holds the
    // write lock, since both counters are shared.
    row->order = s_nextOrder;
    const size_t len = strlen(row->name);
    if (row->type == ASSET_TYPE_RAWFILE && len >= 4 && !I_stricmp(row->name + len - 4, ".gsc"))
        s_includeOrder = row->order + 1;
    s_nextOrder += 2;
}

static void DB_WriteZoneSourceLocked();

// Localized strings and sounds are recorded all at once, at the first lookup of the type that
// finds an asset of the recorded zone.
static void DB_RecordAllOfType(const XAssetEntry *entry, XAssetType type, bool *recorded)
{
    // Lookups made by the zone reader thread do not count as use by the game, and a hit in another
    // zone says nothing about this one. The flag is left unset in these cases, so a later lookup
    // can still trigger the recording.
    if (*recorded || !entry || DB_IsZoneReaderThread() || I_stricmp(DB_GetZoneName(entry->zoneIndex), s_zoneSourceZone))
        return;
    *recorded = true;
    Sys_LockWrite(&s_zoneSourceLock);
    for (int i = 0; i < s_zoneSourceRowCount; ++i) {
        if (s_zoneSourceRows[i].type == type && s_zoneSourceRows[i].order == -1)
            DB_RecordZoneSourceUse(&s_zoneSourceRows[i]);
    }
    Sys_UnlockWrite(&s_zoneSourceLock);
}

// Lets repeated lookups of the same asset return before the lock and the scan. The index is
// checked against the row count before the row is read.
static bool DB_IsLastMatchedRow(XAssetType type, const char *name)
{
    const int last = s_lastMatchedRow;
    return last >= 0 && last < s_zoneSourceRowCount && s_zoneSourceRows[last].type == type &&
           !I_stricmp(s_zoneSourceRows[last].name, name);
}

// Called for a lookup with the entry it found. Sounds and localized texts need that entry to know
// its zone; other types are matched by type and name alone, so their row is numbered even if the
// lookup found nothing.
void DB_ZoneSourceOnFind(const XAssetEntry *entry, XAssetType type, const char *name)
{
    if (!s_zoneSourceRowCount)
        return;
    if (type == ASSET_TYPE_LOCALIZE_ENTRY) {
        DB_RecordAllOfType(entry, type, &s_localizeUseRecorded);
        return;
    }
    if (type == ASSET_TYPE_SOUND) {
        DB_RecordAllOfType(entry, type, &s_soundUseRecorded);
        return;
    }
    if (DB_IsLastMatchedRow(type, name))
        return;
    Sys_LockWrite(&s_zoneSourceLock);
    for (int i = 0; i < s_zoneSourceRowCount; ++i) {
        ZoneSourceRow &row = s_zoneSourceRows[i];
        if (row.type != type || I_stricmp(row.name, name))
            continue;
        s_lastMatchedRow = i;
        // Only the first use sets the order; later lookups must not move the row.
        if (row.order == -1) {
            DB_RecordZoneSourceUse(&row);
            // Saving sorts the table, so the row reference and the index no longer stand for the
            // matched row afterwards; the loop must end here without using them.
            if (s_zoneSourceWritten)
                DB_WriteZoneSourceLocked();
        }
        break;
    }
    Sys_UnlockWrite(&s_zoneSourceLock);
}

// Sort order of the saved file. Equal orders are common, as unused rows all have -1 and includes
// share one number, so ties fall back to type and then name.
bool DB_CompareZoneSourceRows(const ZoneSourceRow &a, const ZoneSourceRow &b)
{
    // Compared as unsigned, -1 becomes 4294967295 and sorts behind every order handed out, so
    // unused rows end up last.
    if (a.order != b.order)
        return static_cast<uint32_t>(a.order) < static_cast<uint32_t>(b.order);
    // Rows of other types come before known ones of the same order, and are sorted among
    // themselves by type text and then name.
    if (a.type == ZONE_SOURCE_OTHER_TYPE || b.type == ZONE_SOURCE_OTHER_TYPE) {
        if (a.type != b.type)
            return a.type == ZONE_SOURCE_OTHER_TYPE;
        if (const int byText = I_stricmp(a.typeText, b.typeText))
            return byText < 0;
        return I_stricmp(a.name, b.name) < 0;
    }
    if (a.type != b.type) {
        // Among unused rows sounds come first, then localized texts, then the rest by type number.
        // Together with the rule above, this keeps the kinds that DB_StartsUnorderedRows exempts
        // ahead of the blank line.
        if (a.order == -1 && (a.type == ASSET_TYPE_SOUND || b.type == ASSET_TYPE_SOUND))
            return a.type == ASSET_TYPE_SOUND;
        if (a.order == -1 && (a.type == ASSET_TYPE_LOCALIZE_ENTRY || b.type == ASSET_TYPE_LOCALIZE_ENTRY))
            return a.type == ASSET_TYPE_LOCALIZE_ENTRY;
        return a.type < b.type;
    }
    return I_stricmp(a.name, b.name) < 0;
}

// Rows never asked for come after one blank line, except the kinds the tools place themselves.
static bool DB_StartsUnorderedRows(const ZoneSourceRow &row)
{
    return row.order == -1 && row.type != ASSET_TYPE_SOUND && row.type != ASSET_TYPE_CLIPMAP &&
           row.type != ASSET_TYPE_CLIPMAP_PVS && row.type != ASSET_TYPE_LOCALIZE_ENTRY &&
           row.type != ZONE_SOURCE_OTHER_TYPE;
}

// Puts back what the table does not hold: the folder of a weapon, and the zone name and "all_mp"
// fields of a sound.
static void DB_WriteZoneSourceRow(FILE *file, const ZoneSourceRow &row)
{
    if (row.type == ASSET_TYPE_WEAPON)
        fprintf(file, "%s,%s%s\r\n", row.typeText, "mp/", row.name);
    else if (row.type == ASSET_TYPE_SOUND)
        fprintf(file, "%s,%s,%s,%s\r\n", row.typeText, row.name, s_zoneSourceZone, "all_mp");
    else
        fprintf(file, "%s,%s\r\n", row.typeText, row.name);
}

// The caller must hold the write lock, because this changes orders and sorts the shared table.
static void DB_WriteZoneSourceLocked()
{
    s_zoneSourceWritten = true;
    char path[256];
    char backup[256];
    if (!DB_ZoneSourcePath(s_zoneSourceZone, "", path, sizeof(path)) ||
        !DB_ZoneSourcePath(s_zoneSourceZone, ".bak", backup, sizeof(backup)))
        return;
    // On Windows rename fails if the target exists, so the old backup goes first. The previous
    // list then survives as the backup even if the new file cannot be opened.
    remove(backup);
    rename(path, backup);
    FILE *file = fopen(path, "wb");
    if (!file)
        return;
    // Includes get their order only now, as each script used so far may have moved it. This must
    // come before the sort.
    for (int i = 0; i < s_zoneSourceRowCount; ++i) {
        ZoneSourceRow &row = s_zoneSourceRows[i];
        if (row.type == ZONE_SOURCE_OTHER_TYPE && !I_strnicmp(row.typeText, "include", 7))
            row.order = s_includeOrder;
    }
    std::sort(s_zoneSourceRows, s_zoneSourceRows + s_zoneSourceRowCount, DB_CompareZoneSourceRows);
    // The sort moved the rows, so the remembered index may point at a different one.
    s_lastMatchedRow = -1;
    bool blankWritten = false;
    for (int i = 0; i < s_zoneSourceRowCount; ++i) {
        if (!blankWritten && DB_StartsUnorderedRows(s_zoneSourceRows[i])) {
            fputs("\r\n", file);
            blankWritten = true;
        }
        DB_WriteZoneSourceRow(file, s_zoneSourceRows[i]);
    }
    fclose(file);
}

// With no rows it returns before touching the disk; otherwise a zone whose list was not read would
// have its file replaced by an empty one.
void DB_WriteZoneSource()
{
    if (!s_zoneSourceRowCount)
        return;
    Sys_LockWrite(&s_zoneSourceLock);
    DB_WriteZoneSourceLocked();
    Sys_UnlockWrite(&s_zoneSourceLock);
}
