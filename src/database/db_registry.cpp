#include "database/db_registry.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "EffectsCore/fx_load.h"
#include "client/client.h"
#include "database/db_assettypes.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_commands.h"
#include "database/db_file_load.h"
#include "database/db_gump.h"
#include "database/db_load.h"
#include "database/db_stream.h"
#include "database/db_zones.h"
#include "database/ipak.h"
#include "qcommon/com_profilemapload.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/r_rendercmds.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_filters.h"
#include "universal/memtrack.h"
#include "universal/physicalmemory.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"

// Entry 0 is never handed out: an index of 0 means "none" in the hash table, the bucket chains,
// the override chains and the free list.
XAssetEntry g_assetEntryPool[XASSET_ENTRY_POOL_SIZE];
// Each bucket holds the pool index of its first entry, and the rest follow through nextHash.
// Overrides are not in these chains; they hang from the current entry through nextOverride.
// Indexes are stored in 16 bits, so the pool may not grow beyond what those can hold.
uint16_t db_hashTable[DB_HASH_TABLE_SIZE];
int g_defaultAssetCount;

static int s_freeAssetEntry; // head of the list of freed entries, chained through asset.type
// Entries from here on were never handed out since the registry started: they are taken in order
// once the list is empty, the order of a list threaded through every entry, without touching the
// pages of entries nobody needs.
static int s_freshAssetEntry = 1;
static bool s_registryInitialized;
static int s_XAssetEntryCount;
// Handle of the high-water counter, negative until the first allocation registers it.
static int s_XAssetEntryHighWater = -1;
// Queue of entries that are in the pool but not yet in the hash table, waiting for
// DB_LinkDelayedXAssets. They keep the order in which they were loaded.
static XAssetEntry *g_copyInfo[DB_MAX_COPY_INFO];
static int g_copyInfoCount;
// Borrowed buffer, set just between DB_EnableInUseCache and DB_DisableInUseCache.
static uint16_t *s_inuseCache;
static bool s_inuseCacheEnabled;
static int s_inuseCacheHits;
static int s_inuseCacheMisses;
static bool g_archiveBuf;
static int s_archiveNesting;

static const dvar_t *db_xassetdebug;
static const dvar_t *db_xassetdebugtype;
static const dvar_t *db_xassetdebugname;

void TRACK_db_registry()
{
    track_static_alloc(db_hashTable, sizeof(db_hashTable), "db_hashTable", TRACK_MISC);
    track_static_alloc(g_copyInfo, sizeof(g_copyInfo), "g_copyInfo", TRACK_MISC);
    track_static_alloc(g_zoneNames, sizeof(g_zoneNames), "g_zoneNames", TRACK_MISC);
    DB_RegisterZoneBuffers();
}

bool IsFastFileLoad()
{
    // A missing dvar counts as yes, so fast files are the default before the dvar is registered.
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    return !useFastFile || Dvar_GetBool(useFastFile);
}

// Ranks zones by their flag; the higher number wins when two zones hold the same asset. The top
// two bits are masked off first, and exactly one known flag must remain: 0x40000008 becomes 0x8
// and gives 52, while a combination such as 0x3 matches no case and ends in the default.
int DB_GetZonePriority(int zoneFlags)
{
    switch (zoneFlags & 0x3FFFFFFF) {
    case 0x1: return 51;
    case 0x2: return 65;
    case 0x4: return 7;
    case 0x8: return 52;
    case 0x10: return 1;
    case 0x20: return 53;
    case 0x40: return 67;
    case 0x80: return 54;
    case 0x100: return 55;
    case 0x200: return 2;
    case 0x400: return 50;
    case 0x1000: return 56;
    case 0x2000: return 3;
    case 0x4000: return 58;
    case 0x8000: return 57;
    case 0x10000: return 4;
    case 0x20000: return 60;
    case 0x40000: return 59;
    case 0x80000: return 5;
    case 0x100000: return 63;
    case 0x200000: return 64;
    case 0x1000000: return 68;
    case 0x2000000: return 61;
    case 0x4000000: return 6;
    case 0x8000000: return 62;
    case 0x20000000: return 66;
    default:
        ASSERT_MSG(0, "%s", "(0)");
        return 0;
    }
}

static int DB_EntryPriority(const XAssetEntry *entry)
{
    return DB_GetZonePriority(DB_GetZoneFlags(entry->zoneIndex));
}

static int DB_EntryIndex(const XAssetEntry *entry)
{
    return static_cast<int>(entry - g_assetEntryPool);
}

static bool DB_ShouldDebug(XAssetType type, const char *name)
{
    if (!db_xassetdebug || !Dvar_GetBool(db_xassetdebug))
        return false;
    // A matching type or a matching name is enough. With -1 everything passes and the name is not
    // looked at; with -2 no type matches, so the name alone decides. An empty name filter matches
    // nothing.
    const int debugType = Dvar_GetInt(db_xassetdebugtype);
    if (debugType == -1 || debugType == static_cast<int>(type))
        return true;
    const char *debugName = Dvar_GetString(db_xassetdebugname);
    return debugName[0] && !I_stricmp(debugName, name);
}

static void DB_Debug(XAssetType type, const char *name, const char *format, ...) __attribute__((format(printf, 3, 4)));
static void DB_Debug(XAssetType type, const char *name, const char *format, ...)
{
    if (!DB_ShouldDebug(type, name))
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The finished text goes out through "%s", so a percent sign in an asset name is not taken as
    // a format. Text beyond 1023 characters is cut off by vsnprintf.
    Com_Printf(CON_CHANNEL_SYSTEM, "%s", text);
}

int DB_HashForName(const char *name, XAssetType type)
{
    // The type seeds the hash, so equal names of different types usually land in different
    // buckets. Letters are lowered and backslashes become slashes before they count. For type 0,
    // "ab" gives 97 and then 97 * 65599 + 98 = 6363201, which is finally reduced to the table
    // size. Arithmetic is unsigned, so overflow simply wraps.
    uint32_t hash = static_cast<uint32_t>(type);
    for (const char *p = name; *p; ++p) {
        int c = tolower(static_cast<signed char>(*p));
        if (c == '\\')
            c = '/';
        hash = hash * 65599 + static_cast<uint32_t>(c);
    }
    return static_cast<int>(hash % DB_HASH_TABLE_SIZE);
}

static const char *DB_EntryName(const XAssetEntry *entry)
{
    return DB_GetXAssetName(&entry->asset);
}

void DB_InitRegistry()
{
    db_xassetdebug = Dvar_RegisterBool("db_xassetdebug", false, 0, "debug assets loading");
    db_xassetdebugtype =
        Dvar_RegisterInt("db_xassetdebugtype", -1, -2, 60, 0, "debug assets loading type: -1 all; indexes start at 0");
    db_xassetdebugname = Dvar_RegisterString("db_xassetdebugname", "", 0, "");
    DB_RegisterGumpDvars();
    // The region comes from physical memory, which exists once the engine has started.
    if (g_physicalMemory.buf)
        DB_InitFFOTDMemory();
    DB_InitReadEvents();
    DB_InitPools();
    memset(db_hashTable, 0, sizeof(db_hashTable));
    // Only the entries handed out before were written.
    memset(g_assetEntryPool, 0, sizeof(g_assetEntryPool[0]) * static_cast<size_t>(s_freshAssetEntry));
    // This reset must follow the clearing above, which uses the old s_freshAssetEntry as its
    // length: if entries 1 to 5 were handed out, the value is 6 and entries 0 to 5 are wiped.
    // Reset first, it would leave old contents in the pool.
    s_freeAssetEntry = 0;
    s_freshAssetEntry = 1;
    s_registryInitialized = true;
    s_XAssetEntryCount = 0;
    g_defaultAssetCount = 0;
    g_copyInfoCount = 0;
}

// ---- lookups ----------------------------------------------------------------------------------

// A leading ',' marks a reference to an asset another zone provides; it is not part of the name.
static const char *DB_SkipStubMark(const char *name, bool *isStub)
{
    *isStub = name[0] == ',';
    return *isStub ? name + 1 : name;
}

// Returns the current entry for a name, never one of its overrides, or null. Different types can
// share a bucket, so the type is compared as well as the name. The caller holds the lookup lock,
// and the result is dependable just as long as it does.
XAssetEntry *DB_FindXAssetEntry(XAssetType type, const char *name)
{
    for (int index = db_hashTable[DB_HashForName(name, type)]; index;) {
        XAssetEntry *entry = &g_assetEntryPool[index];
        if (entry->asset.type == type && !I_stricmp(DB_EntryName(entry), name))
            return entry;
        index = entry->nextHash;
    }
    return nullptr;
}

// Maps a spec ops level name to the level it is built on by cutting out the "so_" part and the
// word after it. "maps/so_rescue_mp_town.d3dbsp" becomes "maps/mp/mp_town.d3dbsp", and
// "maps/so_rescue_harbor.d3dbsp" becomes "maps/harbor.d3dbsp". The name must have passed
// DB_IsSpecOpsName, since the first 8 characters are skipped unchecked. Without a second
// underscore the result is an empty string.
static void DB_ConvertSpecOpsName(const char *name, char *out, int outSize)
{
    const char *rest = name + 8;
    const char *underscore = strchr(rest, '_');
    if (!underscore) {
        Com_PrintError(CON_CHANNEL_ERROR, "Bad specop level name\n");
        out[0] = 0;
        return;
    }
    const char *r = underscore + 1;
    if (!strncmp(r, "mp_", 3))
        I_snprintf(out, outSize, "maps/mp/%s", r);
    else
        I_snprintf(out, outSize, "maps/%s", r);
}

static bool DB_IsSpecOpsName(const char *name)
{
    const size_t len = strlen(name);
    return len >= 8 && !strncmp(name, "maps/so_", 8) && len >= 7 && !strcmp(name + len - 7, ".d3dbsp");
}

static bool DB_TypeReturnsNullWhenMissing(XAssetType type)
{
    switch (type) {
    case ASSET_TYPE_LOCALIZE_ENTRY:
    case ASSET_TYPE_ATTACHMENT_UNIQUE:
    case ASSET_TYPE_RAWFILE:
    case ASSET_TYPE_XGLOBALS:
    case ASSET_TYPE_GLASSES:
    case ASSET_TYPE_QDB:
    case ASSET_TYPE_SLUG:
        return true;
    default:
        return false;
    }
}

// Waits of up to 100 ms are not mentioned. Animations, models and sounds get no "could not load"
// line, and neither do raw files with ".cfg" in their name; a missing localized string is a
// warning, and only while loc_warnings is set without loc_warningsAsErrors.
void DB_ReportMissingAsset(int ms, const char *name, XAssetType type)
{
    if (ms > 100) {
        if (type == ASSET_TYPE_SOUND)
            Com_Printf(CON_CHANNEL_FILES, "Waited %i msec for missing asset \"%s\".\n", ms, name);
        else
            Com_PrintError(CON_CHANNEL_ERROR, "Waited %i msec for missing asset \"%s\".\n", ms, name);
    }
    switch (type) {
    case ASSET_TYPE_XANIMPARTS:
    case ASSET_TYPE_XMODEL:
    case ASSET_TYPE_SOUND:
        return;
    case ASSET_TYPE_LOCALIZE_ENTRY: {
        const dvar_t *warnings = Dvar_FindByName("loc_warnings");
        const dvar_t *asErrors = Dvar_FindByName("loc_warningsAsErrors");
        if (warnings && Dvar_GetBool(warnings) && !(asErrors && Dvar_GetBool(asErrors)))
            Com_PrintWarning(CON_CHANNEL_FILES, "Could not load %s \"%s\".\n", DB_GetXAssetTypeName(type), name);
        return;
    }
    case ASSET_TYPE_RAWFILE:
        if (strstr(name, ".cfg"))
            return;
        break;
    default:
        break;
    }
    Com_PrintError(CON_CHANNEL_ERROR, "Could not load %s \"%s\".\n", DB_GetXAssetTypeName(type), name);
}

XAssetHeader DB_FindXAssetHeader(XAssetType type, const char *name, bool errorIfMissing, int waitMs)
{
    ASSERT(name);
    char specOpsName[256];
    if (DB_IsSpecOpsName(name)) {
        DB_ConvertSpecOpsName(name, specOpsName, sizeof(specOpsName));
        name = specOpsName;
    }

    XAssetHeader header;
    header.data = nullptr;
    bool waited = false;
    bool retriedLinked = false;
    int startMs = 0;
    for (;;) {
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        XAssetEntry *entry = DB_FindXAssetEntry(type, name);
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        DB_ZoneSourceOnFind(entry, type, name);
        const bool linked = DB_AreAssetsLinked();
        if (entry && (entry->zoneIndex || linked))
            break;
        if (type == ASSET_TYPE_ADDON_MAP_ENTS) {
            if (waited)
                Com_ProfileMapLoad_EndScope();
            return header;
        }
        if (DB_IsZoneReaderThread())
            break;
        if (!waited) {
            waited = true;
            Com_ProfileMapLoad_BeginScope("Wait for fastfile asset");
            startMs = Sys_Milliseconds();
            if (linked) {
                // The batch may have been linked just now: one more look.
                retriedLinked = true;
                Sys_Sleep(0);
                continue;
            }
        }
        // Waiting for code_post_gfx during "$init" would never end: the stage holds it back.
        const bool initBlocksPostGfx = DB_IsInitPending() && !DB_IsCodePostGfxLoaded();
        // Reasons to stop waiting: linking is finished, the one extra look has been spent, a gump
        // is loading, or startup blocks the needed zone. These are tested on each round, since the
        // state can change during the sleep.
        if (linked || retriedLinked || DB_IsGumpLoading() || initBlocksPostGfx)
            break;
        // The main thread does the post-load step itself when a batch is ready. If it only slept
        // here, that step could be left waiting for the thread that is waiting for its result.
        if (Sys_IsMainThread() && DB_IsDatabaseBatchDone())
            DB_PostLoadXZone();
        if (waitMs != -1 && Sys_Milliseconds() - startMs >= waitMs)
            break;
        Sys_Sleep(0);
    }
    if (waited)
        Com_ProfileMapLoad_EndScope();

    // The entry is looked up again because the lock was released after the search in the loop, and
    // the table may have changed since. Setting inuse and reading the header under the same lock
    // keeps the two consistent.
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    XAssetEntry *entry = DB_FindXAssetEntry(type, name);
    if (entry) {
        entry->inuse = 1;
        header = entry->asset.header;
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        if (waited)
            Com_Printf(CON_CHANNEL_FILES, "Waited %i msec for asset '%s' of type '%s'.\n",
                       Sys_Milliseconds() - startMs, name, DB_GetXAssetTypeName(type));
        return header;
    }
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    // Missing animations are not logged here. The lines about waiting are held back as well unless
    // the caller asked for errors.
    if (errorIfMissing && type != ASSET_TYPE_XANIMPARTS)
        DB_LogMissingAsset(type, name);
    if (waited && errorIfMissing)
        DB_ReportMissingAsset(Sys_Milliseconds() - startMs, name, type);
    if (DB_TypeReturnsNullWhenMissing(type))
        return header;

    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    // The lock was let go for the reports: another thread may have linked it meanwhile.
    entry = DB_FindXAssetEntry(type, name);
    if (!entry) {
        DB_Debug(type, name, "***db_xassetdebug:***\nDB_FindXAssetHeader: missing asset: '%s','%s'\n",
                 DB_GetXAssetTypeName(type), name);
        entry = DB_CreateDefaultEntry(type, name);
    }
    header = entry->asset.header;
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    return header;
}

bool DB_XAssetExists(XAssetType type, const char *name)
{
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    const XAssetEntry *entry = DB_FindXAssetEntry(type, name);
    bool exists = entry != nullptr;
    if (entry && type == ASSET_TYPE_XMODEL)
        exists = !XModelBad(entry->asset.header.model);
    else if (entry && type == ASSET_TYPE_XANIMPARTS)
        exists = !XAnimIsDefault(entry->asset.header.parts);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    return exists;
}

bool DB_XAssetExistsByTypeName(const char *typeName, const char *name)
{
    for (int type = 0; type < ASSET_TYPE_COUNT; ++type) {
        if (!I_stricmp(g_assetNames[type], typeName))
            return DB_XAssetExists(static_cast<XAssetType>(type), name);
    }
    Com_Error(ERR_SCRIPT, "\x15" "type %s is not a valid asset type: see g_assetNames in db_assetnames.h\n", typeName);
    return false;
}

bool DB_IsXAssetDefault(XAssetType type, const char *name)
{
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    const XAssetEntry *entry = DB_FindXAssetEntry(type, name);
    const bool isDefault = !entry || entry->zoneIndex == 0;
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    ASSERT_MSG(entry, "%s", "unreachable");
    return isDefault;
}

// ---- entries ----------------------------------------------------------------------------------

XAssetEntry *DB_AllocXAssetEntry(XAssetType type, int zoneIndex)
{
    // Takes an entry and a record of the given type from their pools, unlinked and not in use. The
    // caller must hold the lookup lock: both failure paths release it before DB_Drop, so that the
    // error does not leave it locked.
    if (!s_registryInitialized)
        DB_InitRegistry();
    // Tested before the record is allocated, so running out of entries does not leave a record
    // without an owner.
    if (!s_freeAssetEntry && s_freshAssetEntry >= XASSET_ENTRY_POOL_SIZE) {
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        DB_Drop("\x15" "Could not allocate asset - increase XASSET_ENTRY_POOL_SIZE");
    }
    XAssetHeader header = DB_AllocXAssetRecord(type);
    if (!header.data) {
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        const int poolSize = DB_XAssetPoolSize[type];
        const char *typeName = DB_GetXAssetTypeName(type);
        Com_PrintError(CON_CHANNEL_ERROR, "Exceeded limit of %d '%s' assets.\n", poolSize, typeName);
        if (IsFastFileLoad())
            DB_ListAssetsOfType(type, true);
        Com_Printf(CON_CHANNEL_SYSTEM, "Delayed assets\n");
        // Queued entries are not in the hash table, so the listing above does not show them
        // although they take records from the same pool.
        for (int i = 0; i < g_copyInfoCount; ++i) {
            if (g_copyInfo[i]->asset.type == type)
                Com_Printf(CON_CHANNEL_SYSTEM, " %s\n", DB_EntryName(g_copyInfo[i]));
        }
        Com_Printf(CON_CHANNEL_SYSTEM, "Delayed assets: %d\n", g_copyInfoCount);
        DB_Drop("\x15" "Exceeded limit of %d '%s' assets.\n", poolSize, typeName);
    }
    const int index = s_freeAssetEntry ? s_freeAssetEntry : s_freshAssetEntry++;
    XAssetEntry *entry = &g_assetEntryPool[index];
    // A freed entry keeps the index of the next free one in its type field, which must be read
    // before the type is set below. If the head is 7 and entry 7 holds 3, the head becomes 3; a
    // stored 0 empties the list. For a fresh entry the head is 0 and the index at least 1, so this
    // is skipped.
    if (index == s_freeAssetEntry)
        s_freeAssetEntry = static_cast<int>(entry->asset.type);
    ++s_XAssetEntryCount;
    if (s_XAssetEntryHighWater < 0)
        s_XAssetEntryHighWater = Blackbox_RegisterHighWater("XAssetEntryCount");
    Blackbox_UpdateHighWater(s_XAssetEntryHighWater, static_cast<uint32_t>(s_XAssetEntryCount));
    entry->asset.type = type;
    entry->asset.header = header;
    entry->zoneIndex = static_cast<uint8_t>(zoneIndex);
    entry->inuse = 0;
    entry->nextHash = 0;
    entry->nextOverride = 0;
    return entry;
}

// Returns the record and puts the entry at the head of the free list. The entry must already be
// out of its bucket, override chain or queue, as no links are repaired here. The record goes first
// because the next lines overwrite the type and header needed to release it.
void DB_FreeXAssetEntry(XAssetEntry *entry)
{
    DB_FreeXAssetRecord(entry->asset.type, entry->asset.header);
    entry->asset.type = static_cast<XAssetType>(s_freeAssetEntry);
    entry->asset.header.data = nullptr;
    s_freeAssetEntry = DB_EntryIndex(entry);
    --s_XAssetEntryCount;
    ASSERT(s_XAssetEntryCount >= 0);
    if (s_XAssetEntryCount < 0)
        s_XAssetEntryCount = 0;
}

int DB_GetXAssetEntryCount()
{
    return s_XAssetEntryCount;
}

// Overwrites the contents of one record with another's and leaves the address of the target as it
// was. The type's clone handler runs before the copy, while both records still have their own
// contents. The name is copied along, so a caller that needs the old one must restore it.
void DB_CloneXAsset(const XAsset *to, const XAsset *from, int mode)
{
    ASSERT(from->type == to->type);
    DB_CallCloneHandler(to->type, from->header, to->header, mode);
    memcpy(to->header.data, from->header.data, static_cast<size_t>(DB_GetXAssetTypeSize(to->type)));
}

// Exchanges the contents of two records of one type, not their header pointers, so whoever holds
// the existing record's address now sees the new asset. Zone indexes and chain links are not
// exchanged; the caller does that.
void DB_SwapXAssetEntries(XAssetEntry *existing, XAssetEntry *newEntry)
{
    ASSERT(existing->asset.type == newEntry->asset.type);
    const XAssetType type = existing->asset.type;
    const size_t size = static_cast<size_t>(DB_GetXAssetTypeSize(type));
    DB_CallCloneHandler(type, newEntry->asset.header, existing->asset.header, 2);
    alignas(8) uint8_t temp[4756]; // the largest record (sound)
    ASSERT(size <= sizeof(temp));
    memcpy(temp, existing->asset.header.data, size);
    memcpy(existing->asset.header.data, newEntry->asset.header.data, size);
    memcpy(newEntry->asset.header.data, temp, size);
}

// Puts the entry at the head of its bucket. The name must come without a leading comma, since
// lookups hash the bare name.
static void DB_LinkIntoBucket(XAssetEntry *entry, const char *name)
{
    const int bucket = DB_HashForName(name, entry->asset.type);
    entry->nextHash = db_hashTable[bucket];
    db_hashTable[bucket] = static_cast<uint16_t>(DB_EntryIndex(entry));
}

XAssetHeader DB_FindDefaultHeader(XAssetType type)
{
    XAssetHeader header;
    header.data = nullptr;
    const char *defaultName = g_defaultAssetName[type];
    if (!defaultName)
        return header;
    XAssetEntry *entry = DB_FindXAssetEntry(type, defaultName);
    if (!entry)
        return header;
    // Override chains run from high to low priority, so the last entry is the lowest-priority copy
    // of the default asset. Null is returned both for a type without a default name and for a
    // default that is not loaded.
    while (entry->nextOverride)
        entry = &g_assetEntryPool[entry->nextOverride];
    return entry->asset.header;
}

XAssetEntry *DB_CreateDefaultEntry(XAssetType type, const char *name)
{
    const XAssetHeader defaultHeader = DB_FindDefaultHeader(type);
    if (!defaultHeader.data) {
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        if (type == ASSET_TYPE_CLIPMAP || type == ASSET_TYPE_CLIPMAP_PVS)
            DB_Drop(
                      "\x15" "Couldn't find the bsp for this map.  Please build the fast file associated with %s and "
                      "try again.",
                      name);
        DB_Drop("\x15" "Could not load default asset '%s' for asset type '%s'.\nTried to load asset '%s'.",
                g_defaultAssetName[type] ? g_defaultAssetName[type] : "", DB_GetXAssetTypeName(type), name);
    }
    ++g_defaultAssetCount;
    XAssetEntry *entry = DB_AllocXAssetEntry(type, 0);
    // This copies the default's name pointer as well, so the requested name has to be set
    // afterwards.
    memcpy(entry->asset.header.data, defaultHeader.data, static_cast<size_t>(DB_GetXAssetTypeSize(type)));
    DB_LinkIntoBucket(entry, name);
    const char *defaultName = DB_GetXAssetHeaderName(type, defaultHeader);
    // The name lives as long as its script string.
    DB_SetXAssetName(&entry->asset, SL_ConvertToString(SL_GetString(name, 4)));
    entry->inuse = 1;
    DB_Debug(type, name, "DB_CreateDefaultEntry: used default asset: '%s','%s' for asset name: '%s'\n",
             DB_GetXAssetTypeName(type), defaultName, name);
    return entry;
}

// Queues an entry that would replace a current asset, so that the replacement happens for the
// whole batch in DB_LinkDelayedXAssets. Until then lookups go on finding the old contents. The
// queue holds DB_MAX_COPY_INFO entries; on overflow the new entry is freed and the lock released
// before the drop.
void DB_DelayedCloneXAsset(XAssetEntry *entry)
{
    const char *name = DB_EntryName(entry);
    DB_Debug(entry->asset.type, name, "DB_DelayedCloneXAsset: postponed load asset: '%s','%s' from fastfile %s\n",
             DB_GetXAssetTypeName(entry->asset.type), name, DB_GetZoneName(entry->zoneIndex));
    if (g_copyInfoCount == DB_MAX_COPY_INFO) {
        Com_Printf(CON_CHANNEL_DONT_FILTER,
                   "g_copyInfo exceeded: too many asset overrides in one call to DB_LoadXAssets.\n");
        for (int i = 0; i < g_copyInfoCount; ++i)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "'%s','%s'\n", DB_GetXAssetTypeName(g_copyInfo[i]->asset.type),
                       DB_EntryName(g_copyInfo[i]));
        // The overrides come from the batch's fast files: the zone that brings one too many is refused.
        DB_FreeXAssetEntry(entry);
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        DB_Drop("\x15" "g_copyInfo exceeded");
    }
    g_copyInfo[g_copyInfoCount++] = entry;
}

int DB_GetDelayedXAssetCount()
{
    return g_copyInfoCount;
}

void DB_DropDelayedXAssetsForZone(int zoneIndex)
{
    // Closes the gaps in place and keeps the order of the rest. With entries from zones 3, 5 and
    // 3, dropping zone 3 frees the first and last, and the one from zone 5 moves to slot 0 with a
    // new count of 1.
    int kept = 0;
    for (int i = 0; i < g_copyInfoCount; ++i) {
        if (g_copyInfo[i]->zoneIndex == zoneIndex)
            DB_FreeXAssetEntry(g_copyInfo[i]);
        else
            g_copyInfo[kept++] = g_copyInfo[i];
    }
    g_copyInfoCount = kept;
}

void DB_FinishPostponedImages()
{
    // Goes over the queue alone, so it has to run before DB_LinkDelayedXAssets empties it.
    for (int i = 0; i < g_copyInfoCount; ++i) {
        if (g_copyInfo[i]->asset.type == ASSET_TYPE_IMAGE)
            R_FinishPostponedImage(g_copyInfo[i]->asset.header.image);
    }
}

static void DB_CollectImage(const XAssetEntry *entry, void *data)
{
    static_cast<std::vector<GfxImage *> *>(data)->push_back(entry->asset.header.image);
}

void DB_LoadDelayedImages()
{
    // Collected under the lookup lock, loaded outside it: an image's pixels may come from a file.
    std::vector<GfxImage *> images;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_ForEachXAssetEntry(ASSET_TYPE_IMAGE, true, DB_CollectImage, &images);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    for (GfxImage *image : images)
        Image_LoadDelayedPixels(image, nullptr);
}

// Calls fn for each current entry of a type and, if asked, for its overrides from high to low
// priority. The caller holds the lookup lock. The next index is read after fn returns, so fn must
// not unlink or free entries.
void DB_ForEachXAssetEntry(XAssetType type, bool withOverrides, void (*fn)(const XAssetEntry *, void *), void *data)
{
    for (int bucket = 0; bucket < DB_HASH_TABLE_SIZE; ++bucket) {
        for (int index = db_hashTable[bucket]; index; index = g_assetEntryPool[index].nextHash) {
            const XAssetEntry *entry = &g_assetEntryPool[index];
            if (entry->asset.type != type)
                continue;
            fn(entry, data);
            for (int over = withOverrides ? entry->nextOverride : 0; over; over = g_assetEntryPool[over].nextOverride)
                fn(&g_assetEntryPool[over], data);
        }
    }
}

void DB_LinkDelayedXAssets(bool printRedundant)
{
    for (int i = 0; i < g_copyInfoCount; ++i) {
        XAssetEntry *entry = g_copyInfo[i];
        // An asset that takes the place of a default stand-in (left by its zone's last unload, or
        // made for a lookup that came first) is no redundant copy.
        const XAssetEntry *existing = DB_FindXAssetEntry(entry->asset.type, DB_EntryName(entry));
        if (printRedundant && existing && existing->zoneIndex != 0)
            Com_Printf(CON_CHANNEL_SYSTEM, "Redundant asset while loading %s: '%s','%s'\n",
                       DB_GetZoneName(entry->zoneIndex), DB_GetXAssetTypeName(entry->asset.type), DB_EntryName(entry));
        // The 1 allows replacement on the spot. With it DB_LinkXAssetEntry does not queue anything
        // again, so the list does not grow while it is being walked.
        DB_LinkXAssetEntry(entry, 1);
    }
    g_copyInfoCount = 0;
}

// Types that may be replaced by another zone although they have no default asset. For other types
// without a default name, a second zone bringing the same asset is an error.
static bool DB_MayOverrideWithoutDefault(XAssetType type)
{
    switch (type) {
    case ASSET_TYPE_MAP_ENTS:
    case ASSET_TYPE_ATTACHMENT_UNIQUE:
    case ASSET_TYPE_RAWFILE:
    case ASSET_TYPE_DDL:
    case ASSET_TYPE_EMBLEMSET:
    case ASSET_TYPE_KEYVALUEPAIRS:
    case ASSET_TYPE_SLUG:
    case ASSET_TYPE_FOOTSTEP_TABLE:
    case ASSET_TYPE_FOOTSTEPFX_TABLE:
        return true;
    default:
        return false;
    }
}

// Called just before a record's contents are replaced: what the old contents refer to is marked
// while the record can still be read. An entry that is not in use has nothing to pass on.
static void DB_MarkEntryReferences(XAssetEntry *entry)
{
    if (entry->inuse)
        Mark_XAsset(&entry->asset);
}

// Links an asset into the registry and returns the entry that stands for its name. With
// allowOverride 0 the entry comes from a loading zone and is copied into the pool, and a
// replacement of a current asset is postponed. With 1 it is a pool entry from the queue, and the
// replacement is done now. The returned entry may therefore still show the old contents after a
// call with 0. The caller holds the lookup lock.
XAssetEntry *DB_LinkXAssetEntry(XAssetEntry *newEntry, int allowOverride)
{
    const XAssetType type = newEntry->asset.type;
    bool isStub;
    const char *name = DB_SkipStubMark(DB_EntryName(newEntry), &isStub);
    const char *typeName = DB_GetXAssetTypeName(type);
    DB_Debug(type, name, "***db_xassetdebug:***\nDB_LinkXAssetEntry: link asset: '%s','%s'\n", typeName, name);

    XAssetEntry *existing = DB_FindXAssetEntry(type, name);
    if (existing)
        DB_Debug(type, name, "DB_LinkXAssetEntry: existing asset: '%s','%s' loaded from fastfile: '%s'\n", typeName,
                 name, DB_GetZoneName(existing->zoneIndex));

    if (!allowOverride) {
        if (isStub) {
            if (!existing)
                return DB_CreateDefaultEntry(type, name);
            DB_Debug(type, name,
                     "DB_LinkXAssetEntry: stub asset: '%s','%s' already exists. Using existingEntry\n", typeName,
                     name);
            return existing;
        }
        if (DB_IsGumpLoading() && type == ASSET_TYPE_MATERIAL)
            Sys_GumpPrint("Material %s is placed in a gump fastfile. Please move it to the level fastfile.", name);
        XAssetEntry *poolEntry = DB_AllocXAssetEntry(type, DB_GetLoadingZoneIndex());
        memcpy(poolEntry->asset.header.data, newEntry->asset.header.data,
               static_cast<size_t>(DB_GetXAssetTypeSize(type)));
        newEntry = poolEntry;
        // The record now lives in the pool; its name pointer still points into zone memory.
        name = DB_SkipStubMark(DB_EntryName(newEntry), &isStub);
    } else {
        ASSERT(!isStub);
    }

    // With no current entry there is nothing to replace, so the asset becomes visible to lookups
    // at once, even in the middle of a batch.
    if (!existing) {
        DB_LinkIntoBucket(newEntry, name);
        DB_Debug(type, name, "DB_LinkXAssetEntry: created new asset: '%s','%s'\n", typeName, name);
        DB_Debug(type, name, "DB_LinkXAssetEntry: return new asset: '%s','%s' loaded from fastfile: '%s'\n",
                 typeName, name, DB_GetZoneName(newEntry->zoneIndex));
        return newEntry;
    }

    if (existing->zoneIndex) {
        // One zone holding an asset twice comes from its file: the zone is corrupt. A second copy
        // that was postponed meets its first one only when the batch is linked; it is dropped.
        if (existing->zoneIndex == newEntry->zoneIndex) {
            DB_FreeXAssetEntry(newEntry);
            if (allowOverride)
                return existing;
            Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
            DB_ZoneCorrupt();
        }
        if (!g_defaultAssetName[type] && !DB_MayOverrideWithoutDefault(type)) {
            Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
            DB_Drop("\x15" "Attempting to override asset '%s' from zone '%s' with zone '%s'", name,
                    DB_GetZoneName(existing->zoneIndex), DB_GetZoneName(newEntry->zoneIndex));
        }
        // Two gump zones, both with flag 0x200000, may not bring the same model while a gump is
        // loading. The mask drops the top two flag bits, as in DB_GetZonePriority.
        if (DB_IsGumpLoading() && type == ASSET_TYPE_XMODEL &&
            (DB_GetZoneFlags(existing->zoneIndex) & 0x3FFFFFFF) == 0x200000 &&
            (DB_GetZoneFlags(newEntry->zoneIndex) & 0x3FFFFFFF) == 0x200000) {
            Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
            DB_Drop("\x15" "Asset '%s' found in simultaneously loaded gumps '%s' and '%s'", name,
                    DB_GetZoneName(existing->zoneIndex), DB_GetZoneName(newEntry->zoneIndex));
        }
        const int newPriority = DB_EntryPriority(newEntry);
        // A lower priority goes into the override chain, sorted from high to low. If the current
        // asset has 52 and its overrides 50 and 1, a new one with 4 passes 50 and lands before 1.
        // An equal priority does not enter here: the newer asset takes over.
        if (newPriority < DB_EntryPriority(existing)) {
            XAssetEntry *prev = existing;
            while (prev->nextOverride && DB_EntryPriority(&g_assetEntryPool[prev->nextOverride]) > newPriority)
                prev = &g_assetEntryPool[prev->nextOverride];
            newEntry->nextOverride = prev->nextOverride;
            prev->nextOverride = static_cast<uint16_t>(DB_EntryIndex(newEntry));
            DB_Debug(type, name, "DB_LinkXAssetEntry: keep existing asset, and put new in its override position\n");
            return existing;
        }
        if (allowOverride) {
            DB_MarkEntryReferences(existing);
            DB_Debug(type, name,
                     "DB_LinkXAssetEntry: swapping existing asset: '%s','%s' with new asset loaded from fastfile: "
                     "'%s'\n",
                     typeName, name, DB_GetZoneName(newEntry->zoneIndex));
            // The existing entry stays in the bucket and its record keeps its address; the
            // contents change places. The new entry then carries the old asset as first override,
            // and the zone indexes are exchanged below to follow the contents. The inuse flag
            // stays with the current entry.
            newEntry->nextOverride = existing->nextOverride;
            existing->nextOverride = static_cast<uint16_t>(DB_EntryIndex(newEntry));
            DB_SwapXAssetEntries(existing, newEntry);
            const uint8_t zoneIndex = existing->zoneIndex;
            existing->zoneIndex = newEntry->zoneIndex;
            newEntry->zoneIndex = zoneIndex;
        } else {
            DB_DelayedCloneXAsset(newEntry);
        }
    } else {
        ASSERT(g_defaultAssetName[type]);
        ASSERT(!existing->nextOverride);
        ASSERT(g_defaultAssetCount > 0);
        if (allowOverride) {
            DB_Debug(type, name, "DB_LinkXAssetEntry: replacing default asset in asset: '%s','%s'\n", typeName, name);
            --g_defaultAssetCount;
            DB_MarkEntryReferences(existing);
            DB_CloneXAsset(&existing->asset, &newEntry->asset, 1);
            existing->zoneIndex = newEntry->zoneIndex;
            DB_FreeXAssetEntry(newEntry);
        } else {
            DB_DelayedCloneXAsset(newEntry);
        }
    }
    DB_Debug(type, name, "DB_LinkXAssetEntry: return asset: '%s','%s' loaded from fastfile: '%s'\n", typeName, name,
             DB_GetZoneName(existing->zoneIndex));
    return existing;
}

// ---- in-use marking and freeing ---------------------------------------------------------------

void DB_MarkXAssetInUse(XAssetType type, XAssetHeader header)
{
    const uint32_t address = reinterpret_cast<uint32_t>(header.data);
    // The index takes address bits from 2 up, since records are aligned, and the tag takes the
    // upper 16: address 0x12345678 has the tag 0x1234. The mask works only if DB_INUSE_CACHE_SIZE
    // is a power of two. Index and tag together tell all aligned addresses apart only if the index
    // reaches bit 15, that is, with at least 16384 slots.
    const uint32_t index = (address >> 2) & (DB_INUSE_CACHE_SIZE - 1);
    const uint16_t tag = static_cast<uint16_t>(address >> 16);
    if (s_inuseCacheEnabled && s_inuseCache[index] == tag) {
        ++s_inuseCacheHits;
        return;
    }
    ++s_inuseCacheMisses;
    const char *name = DB_GetXAssetHeaderName(type, header);
    for (int i = db_hashTable[DB_HashForName(name, type)]; i; i = g_assetEntryPool[i].nextHash) {
        XAssetEntry *entry = &g_assetEntryPool[i];
        if (entry->asset.type == type && entry->asset.header.data == header.data) {
            entry->inuse = 1;
            if (s_inuseCacheEnabled)
                s_inuseCache[index] = tag;
            return;
        }
    }
}

// Lends the marking code a buffer of DB_INUSE_CACHE_SIZE tags. In-use flags must not be cleared
// while the cache is on, because a hit returns without setting the flag again.
void DB_EnableInUseCache(uint16_t *buffer)
{
    PixNamedEventScope label("DB_EnableInUseCache");
    ASSERT(!s_inuseCacheEnabled);
    s_inuseCache = buffer;
    s_inuseCacheEnabled = true;
    s_inuseCacheHits = 0;
    s_inuseCacheMisses = 0;
    // Filling with 0xFF makes each tag 0xFFFF, which stands for an empty slot.
    memset(buffer, 0xFF, DB_INUSE_CACHE_SIZE * sizeof(uint16_t));
}

void DB_DisableInUseCache()
{
    ASSERT(s_inuseCacheEnabled);
    s_inuseCacheEnabled = false;
    s_inuseCache = nullptr;
}

// Removes the entry at *link from its bucket chain.
static void DB_UnlinkAt(uint16_t *link)
{
    // The link is either a bucket head or the nextHash of the entry before, so both cases need the
    // same code. Afterwards it already refers to the following entry, and a loop must not advance
    // it.
    XAssetEntry *entry = &g_assetEntryPool[*link];
    *link = entry->nextHash;
    entry->nextHash = 0;
}

void DB_FreeUnusedResources(bool gumpFlush)
{
    PixNamedEventScope label("DB_FreeUnusedResources");
    if (!gumpFlush) {
        SL_TransferSystem(4, 8);
        static uint16_t cache[DB_INUSE_CACHE_SIZE];
        DB_EnableInUseCache(cache);
        PixNamedEventScope markLabel("Mark_XAsset");
        for (int bucket = 0; bucket < DB_HASH_TABLE_SIZE; ++bucket) {
            for (int i = db_hashTable[bucket]; i; i = g_assetEntryPool[i].nextHash) {
                if (g_assetEntryPool[i].zoneIndex)
                    Mark_XAsset(&g_assetEntryPool[i].asset);
            }
        }
        DB_DisableInUseCache();
    }
    PixNamedEventScope loopLabel("loop2");
    for (int bucket = 0; bucket < DB_HASH_TABLE_SIZE; ++bucket) {
        uint16_t *link = &db_hashTable[bucket];
        while (*link) {
            XAssetEntry *entry = &g_assetEntryPool[*link];
            if (entry->zoneIndex) {
                link = &entry->nextHash;
                continue;
            }
            if (entry->inuse) {
                DB_SetXAssetName(&entry->asset, SL_ConvertToString(SL_GetString(DB_EntryName(entry), 4)));
                link = &entry->nextHash;
                continue;
            }
            ASSERT(!entry->nextOverride);
            const XAssetType type = entry->asset.type;
            DB_Debug(type, DB_EntryName(entry), "DB_FreeUnusedResources: freed asset: '%s','%s'\n",
                     DB_GetXAssetTypeName(type), DB_EntryName(entry));
            DB_UnlinkAt(link);
            --g_defaultAssetCount;
            if (gumpFlush && (type == ASSET_TYPE_MATERIAL || type == ASSET_TYPE_TECHNIQUE_SET))
                continue;
            DB_FreeXAssetEntry(entry);
        }
    }
    SL_ShutdownUser(8);
}

void DB_ReleaseDefaultAssets()
{
    for (int bucket = 0; bucket < DB_HASH_TABLE_SIZE; ++bucket) {
        while (db_hashTable[bucket]) {
            XAssetEntry *entry = &g_assetEntryPool[db_hashTable[bucket]];
            ASSERT(!entry->zoneIndex);
            ASSERT(!entry->nextOverride);
            DB_UnlinkAt(&db_hashTable[bucket]);
            --g_defaultAssetCount;
            DB_FreeXAssetEntry(entry);
        }
    }
    ASSERT(g_defaultAssetCount == 0);
}

void DB_ClearInUseFlags()
{
    // In zombies mode the marks stay while the first local client has a connection state.
    if (Com_SessionMode_IsZombiesGame() && CL_GetLocalClientState(0)->connectionState)
        return;
    // The wait comes before the lock is taken: a load that needs the lock to finish could not end
    // while it is held here.
    Sys_SyncDatabase();
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    for (int bucket = 0; bucket < DB_HASH_TABLE_SIZE; ++bucket) {
        for (int i = db_hashTable[bucket]; i; i = g_assetEntryPool[i].nextHash)
            g_assetEntryPool[i].inuse = 0;
    }
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

// Does nothing if the assets are already archived, so repeated calls are harmless; a single
// DB_UnarchiveAssets ends the state.
void DB_ArchiveAssets()
{
    PixNamedEventScope label("DB_ArchiveAssets");
    if (g_archiveBuf)
        return;
    g_archiveBuf = true;
    // Remote screen updates are stopped on the main thread alone, and the result is handed back to
    // the restart below. Other threads pass 0.
    s_archiveNesting = Sys_IsMainThread() ? R_FlushRemoteScreenUpdates() : 0;
    FX_ArchiveAssets();
    R_RestartRemoteScreenUpdates(s_archiveNesting);
}

void DB_UnarchiveAssets()
{
    PixNamedEventScope label("DB_UnarchiveAssets");
    // Must follow a DB_ArchiveAssets, on the main or render thread. The weapon defs are refreshed
    // before the ammo is registered again, since that registration works from them.
    ASSERT(g_archiveBuf);
    ASSERT(Sys_IsMainThread() || Sys_IsRenderThread());
    g_archiveBuf = false;
    FX_UnarchiveAssets();
    BG_RefreshWeaponDefs();
    // The restored weapons take their ammo, clip and cap registrations again.
    BG_ReregisterAllWeaponAmmo();
}

void DB_SyncAndCheckArchive()
{
    Sys_SyncDatabase();
    ASSERT(!g_archiveBuf);
}

bool DB_IsArchived()
{
    return g_archiveBuf;
}

// ---- unloading --------------------------------------------------------------------------------

void DB_UnloadXZoneInternal(int zoneIndex, bool createDefaults)
{
    PixNamedEventScope label("DB_UnloadXZoneInternal");
    ASSERT(zoneIndex != 0);
    Com_Printf(CON_CHANNEL_SYSTEM, "Unloading assets from fastfile '%s' ", DB_GetZoneName(zoneIndex));
    Com_Printf(CON_CHANNEL_SYSTEM, createDefaults ? "and creating default assets stubs\n" : "and deleting all assets\n");
    IPak_RemovePackfilesForZone(DB_GetZoneName(zoneIndex));
    g_zoneNames[zoneIndex].state = XZONE_UNLOADING;

    PixNamedEventScope loopLabel("db_hashTable loop");
    for (int bucket = 0; bucket < DB_HASH_TABLE_SIZE; ++bucket) {
        uint16_t *link = &db_hashTable[bucket];
        while (*link) {
            XAssetEntry *entry = &g_assetEntryPool[*link];
            const XAssetType type = entry->asset.type;
            if (entry->zoneIndex == zoneIndex) {
                // The references are marked before the record is overwritten, while they can still
                // be read. Without createDefaults everything from the zone goes away, so there is
                // nothing to keep.
                if (entry->inuse && createDefaults)
                    Mark_XAsset(&entry->asset);
                DB_Debug(type, DB_EntryName(entry), "DB_UnloadXZoneInternal: removing asset: '%s','%s'\n",
                         DB_GetXAssetTypeName(type), DB_EntryName(entry));
                DB_CallUnloadHandler(type, entry->asset.header);
                if (entry->nextOverride) {
                    XAssetEntry *over = &g_assetEntryPool[entry->nextOverride];
                    // The override's contents move up into the current record, whose address and
                    // inuse flag stay the same. If zone 4 holds the current copy and zone 2 the
                    // first override, the entry now belongs to zone 2 and the next override moves
                    // up behind it. Zone index and link are read before the override is freed.
                    DB_CloneXAsset(&entry->asset, &over->asset, 0);
                    entry->zoneIndex = over->zoneIndex;
                    entry->nextOverride = over->nextOverride;
                    DB_FreeXAssetEntry(over);
                    DB_Debug(type, DB_EntryName(entry), "DB_UnloadXZoneInternal: reverted to asset: '%s','%s' from %s\n",
                             DB_GetXAssetTypeName(type), DB_EntryName(entry), DB_GetZoneName(entry->zoneIndex));
                } else if (!createDefaults) {
                    // After the unlink, *link already refers to the next entry, so the loop
                    // continues without advancing it.
                    DB_UnlinkAt(link);
                    DB_FreeXAssetEntry(entry);
                    continue;
                } else {
                    const XAssetHeader defaultHeader = DB_FindDefaultHeader(type);
                    // A type without a default name simply loses the entry. A type that has one
                    // but whose default is not loaded is a fatal error.
                    if (!defaultHeader.data) {
                        DB_UnlinkAt(link);
                        DB_FreeXAssetEntry(entry);
                        if (g_defaultAssetName[type])
                            Sys_Error("Could not load default asset for asset type '%s' (%s)",
                                      DB_GetXAssetTypeName(type), g_defaultAssetName[type]);
                        continue;
                    }
                    ++g_defaultAssetCount;
                    entry->zoneIndex = 0;
                    // The name has to be saved before the copy below replaces the name pointer
                    // with the default's own.
                    const char *keptName = DB_EntryName(entry);
                    // The name keeps living in the script string list once the zone's memory is gone.
                    keptName = SL_ConvertToString(SL_GetString(keptName, 4));
                    // The entry can be the default asset itself, in which case source and target
                    // are the same record and there is nothing to copy.
                    if (defaultHeader.data != entry->asset.header.data)
                        memcpy(entry->asset.header.data, defaultHeader.data,
                               static_cast<size_t>(DB_GetXAssetTypeSize(type)));
                    DB_SetXAssetName(&entry->asset, keptName);
                    DB_Debug(type, keptName, "DB_UnloadXZoneInternal: using default for asset: '%s','%s'\n",
                             DB_GetXAssetTypeName(type), keptName);
                }
            }
            // Overrides from this zone lower down the list go away.
            uint16_t *overLink = &entry->nextOverride;
            while (*overLink) {
                XAssetEntry *over = &g_assetEntryPool[*overLink];
                if (over->zoneIndex != zoneIndex) {
                    overLink = &over->nextOverride;
                    continue;
                }
                ASSERT(!over->inuse);
                DB_CallUnloadHandler(over->asset.type, over->asset.header);
                *overLink = over->nextOverride;
                DB_FreeXAssetEntry(over);
            }
            link = &entry->nextHash;
        }
    }
}

void DB_ReplaceModel(const char *name, const char *replacementName)
{
    XAssetHeader model = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, name, true, -1);
    XAssetHeader replacement = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, replacementName, true, -1);
    const char *keptName = model.model->name;
    XAsset to = {ASSET_TYPE_XMODEL, model};
    XAsset from = {ASSET_TYPE_XMODEL, replacement};
    DB_CloneXAsset(&to, &from, 0);
    // The copy brought the replacement's name along. The old one must return, because lookups
    // compare the name stored in the record and would no longer find the model in its bucket.
    model.model->name = keptName;
}

// Turns a field that holds an effect name into a pointer to the effect, in the same storage. It
// must run once per field: a second call would read the effect record as a name. A null field
// stays null, and a missing effect becomes the default one.
void DB_ResolveFxName(const char **field)
{
    if (*field)
        *field = reinterpret_cast<const char *>(DB_FindXAssetHeader(ASSET_TYPE_FX, *field, true, -1).fx);
}

bool DB_IsXAssetNameValid(XAssetType type, const char *name)
{
    // Names of 64 characters or more are refused before the registry is asked. The tests run left
    // to right, so null and empty names do not reach strlen or the lookup.
    return name && *name && strlen(name) < 64 && DB_XAssetExists(type, name);
}

uint32_t DB_GetAssetChecksum()
{
    return 0;
}
