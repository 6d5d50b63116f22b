/*
 * Keeps count of the program's memory by type and location, and prints reports of it. Allocation
 * hooks record a row, a node in front of the block or an aggregated entry, and most also adjust
 * the running totals; the matching free hooks take it back. The state is global and guarded by one
 * critical section, and the first hook that takes the lock also sets up the tables and runs the
 * modules' registration routines. track_PrintInfo works from the rows and not from the running
 * totals, so the two can show different sums.
 */
#include "universal/memtrack.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qcommon/com_print.h"
#include "server/sv_game.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

// Indexed by type, so the order must follow the type values. An entry left out at the end would be
// a null pointer, not an empty name.
const char *const g_mem_track_type_names[TRACK_COUNT] = {
    "debug",         "hunk",           "binaries",          "misc swap",         "",
    "ai",            "ai nodes",       "script",            "script debug",      "FX",
    "Glass",         "ent/net",        "misc",              "fastfile",          "animation",
    "animation cache", "world gbl",    "sound gbl",         "client animscript", "sound",
    "",              "gfx gbl",        "gfx images",        "gfx world",         "gfx model",
    "gfx misc",      "gfx siege",      "cinematics",        "",                  "coll misc",
    "coll brush",    "coll model tri", "coll terrain",      "physics",           "map ents",
    "temp",          "",               "localize",          "flame",             "ui",
    "zk reserve",    "zmem",           "firemanager",       "profile",           "client",
    "recorder",      "rstream",        "stream",            "extra stream",      "geo stream",
    "ddl",           "online",         "emblem",            "vehicledef",        "thread local",
    "min spec pc images", "",          "",
};

// Indexed by usage, in the order in which track_PrintInfo groups its rows.
const char *const g_mem_track_usage_names[TRACK_USAGE_COUNT] = {
    "static ", "vstatic", "malloc ", "hunk   ", "       ", "image  ", "temp   ", "phys   ", "usrhunk",
};

static const char *const s_trackModuleNames[TRACK_MODULE_COUNT] = {"exe", "cgame", "game", "renderer"};

// The first TRACK_COUNT rows are built in, one per type at the index of that type; registered
// static buffers follow. TRACK_STATICS_MAX has to cover both.
mem_track_t g_staticsMemTrack[TRACK_STATICS_MAX];
int g_staticsMemTrackCount;
mem_track_t g_userhunk_track[TRACK_USERHUNK_MAX];
int g_userhunk_track_count;
mem_track_t g_hunk_track[TRACK_HUNK_MAX];
int g_hunk_track_count;
mem_track_t g_hunklow_track[TRACK_HUNKLOW_MAX];
int g_hunklow_track_count;

// This and the four tables below hold one entry per key, name and usage, most recently used first.
// An entry therefore changes its index whenever another one is looked up.
MemInfo g_mallocMemInfoArray[TRACK_MEMINFO_MAX];
int g_mallocMemInfoCount;
MemInfo g_tempMemInfoArray[TRACK_MEMINFO_MAX];
int g_tempMemInfoCount;
MemInfo g_tempHighMemInfoArray[TRACK_MEMINFO_MAX];
int g_tempHighMemInfoCount;
MemInfo g_combinedMemInfoArray[TRACK_MEMINFO_MAX];
int g_combinedMemInfoCount;
MemInfo g_physicalMemInfoArray[TRACK_MEMINFO_MAX];
int g_physicalMemInfoCount;

// Head of a doubly linked list of live zone blocks. The nodes lie in the blocks' own memory, so
// the list needs no storage here.
static mem_track_node_t *s_memTrackHead;
// Running sums over the hooks that report to track_AddTotals; the temp hooks do not.
static TrackTotals s_trackTotals;
// The share that came through track_virtual_alloc, which is also part of s_trackTotals.
static TrackTotals s_virtualTotals;
static int s_zoneUsed;
static int s_zonePeak;
// Stored as the filename of static rows at the time they are registered. Rows keep the pointer, so
// a label must stay valid for as long as they do.
static const char *s_trackSourceLabel = "";
static bool s_trackInitialized;

// Weak empty routines for modules that register nothing; a module with static buffers defines
// its own routine, which the linker takes in place of these.
#define TRACK_DEFAULT_ROUTINE(label) \
    __attribute__((weak)) void TRACK_##label() {}
// Two routines of the table below have no default in this list: memtrack, which is defined next,
// and g_vehicle_path, which needs a definition elsewhere.
TRACK_DEFAULT_ROUTINE(scr_memorytree)
TRACK_DEFAULT_ROUTINE(scr_debugger)
TRACK_DEFAULT_ROUTINE(scr_evaluate)
TRACK_DEFAULT_ROUTINE(scr_variable)
TRACK_DEFAULT_ROUTINE(scr_compiler)
TRACK_DEFAULT_ROUTINE(scr_parser)
TRACK_DEFAULT_ROUTINE(scr_animtree)
TRACK_DEFAULT_ROUTINE(scr_stringlist)
TRACK_DEFAULT_ROUTINE(scr_vm)
TRACK_DEFAULT_ROUTINE(net_chan)
TRACK_DEFAULT_ROUTINE(xmodel)
TRACK_DEFAULT_ROUTINE(sv_main)
TRACK_DEFAULT_ROUTINE(cm_load)
TRACK_DEFAULT_ROUTINE(cm_showcollision)
TRACK_DEFAULT_ROUTINE(cm_world)
TRACK_DEFAULT_ROUTINE(cmd)
TRACK_DEFAULT_ROUTINE(com_files)
TRACK_DEFAULT_ROUTINE(com_math)
TRACK_DEFAULT_ROUTINE(fx_draw)
TRACK_DEFAULT_ROUTINE(fx_random)
TRACK_DEFAULT_ROUTINE(fx_marks)
TRACK_DEFAULT_ROUTINE(fx_system)
TRACK_DEFAULT_ROUTINE(dvar)
TRACK_DEFAULT_ROUTINE(dvar_cmds)
TRACK_DEFAULT_ROUTINE(msg)
TRACK_DEFAULT_ROUTINE(q_parse)
TRACK_DEFAULT_ROUTINE(win_common)
TRACK_DEFAULT_ROUTINE(win_syscon)
TRACK_DEFAULT_ROUTINE(win_net)
TRACK_DEFAULT_ROUTINE(gamerprofile)
TRACK_DEFAULT_ROUTINE(q_shared)
TRACK_DEFAULT_ROUTINE(common)
TRACK_DEFAULT_ROUTINE(dobj_management)
TRACK_DEFAULT_ROUTINE(files)
TRACK_DEFAULT_ROUTINE(com_memory)
TRACK_DEFAULT_ROUTINE(sv_init)
TRACK_DEFAULT_ROUTINE(zutil)
TRACK_DEFAULT_ROUTINE(memfile)
TRACK_DEFAULT_ROUTINE(devgui)
TRACK_DEFAULT_ROUTINE(win_gamepad)
TRACK_DEFAULT_ROUTINE(assertive)
TRACK_DEFAULT_ROUTINE(db_registry)
TRACK_DEFAULT_ROUTINE(com_profilemapload)
TRACK_DEFAULT_ROUTINE(profileMem)
TRACK_DEFAULT_ROUTINE(missile_attractors)
TRACK_DEFAULT_ROUTINE(DynEntityCollWorld)
TRACK_DEFAULT_ROUTINE(ragdoll)
TRACK_DEFAULT_ROUTINE(cgame)
TRACK_DEFAULT_ROUTINE(game)
TRACK_DEFAULT_ROUTINE(ui)
TRACK_DEFAULT_ROUTINE(renderer)
#undef TRACK_DEFAULT_ROUTINE

void TRACK_memtrack()
{
    track_static_alloc(g_staticsMemTrack, sizeof(g_staticsMemTrack), "g_staticsMemTrack", TRACK_DEBUG);
    track_static_alloc(g_userhunk_track, sizeof(g_userhunk_track), "g_userhunk_track", TRACK_DEBUG);
    track_static_alloc(g_mallocMemInfoArray, sizeof(g_mallocMemInfoArray), "g_mallocMemInfoArray", TRACK_DEBUG);
    track_static_alloc(g_hunk_track, sizeof(g_hunk_track), "g_hunk_track", TRACK_DEBUG);
    track_static_alloc(g_hunklow_track, sizeof(g_hunklow_track), "g_hunklow_track", TRACK_DEBUG);
    track_static_alloc(g_tempMemInfoArray, sizeof(g_tempMemInfoArray), "g_tempMemInfoArray", TRACK_DEBUG);
    track_static_alloc(g_tempHighMemInfoArray, sizeof(g_tempHighMemInfoArray), "g_tempHighMemInfoArray",
                       TRACK_DEBUG);
    track_static_alloc(g_combinedMemInfoArray, sizeof(g_combinedMemInfoArray), "g_combinedMemInfoArray",
                       TRACK_DEBUG);
    track_static_alloc(g_physicalMemInfoArray, sizeof(g_physicalMemInfoArray), "g_physicalMemInfoArray",
                       TRACK_DEBUG);
}

namespace {
struct TrackModuleRoutine {
    const char *label;
    void (*routine)();
};
} // namespace

// track_init runs these in order and sets each label just before its routine. A module's routine
// is called only if it is listed here or belongs to one of the grouped routines.
static const TrackModuleRoutine s_trackModuleRoutines[] = {
    {"scr_memorytree", TRACK_scr_memorytree},
    {"scr_debugger", TRACK_scr_debugger},
    {"scr_evaluate", TRACK_scr_evaluate},
    {"scr_variable", TRACK_scr_variable},
    {"scr_compiler", TRACK_scr_compiler},
    {"scr_parser", TRACK_scr_parser},
    {"scr_animtree", TRACK_scr_animtree},
    {"scr_stringlist", TRACK_scr_stringlist},
    {"scr_vm", TRACK_scr_vm},
    {"net_chan", TRACK_net_chan},
    {"xmodel", TRACK_xmodel},
    {"sv_main", TRACK_sv_main},
    {"cm_load", TRACK_cm_load},
    {"cm_showcollision", TRACK_cm_showcollision},
    {"cm_world", TRACK_cm_world},
    {"cmd", TRACK_cmd},
    {"com_files", TRACK_com_files},
    {"com_math", TRACK_com_math},
    {"fx_draw", TRACK_fx_draw},
    {"fx_random", TRACK_fx_random},
    {"fx_marks", TRACK_fx_marks},
    {"fx_system", TRACK_fx_system},
    {"dvar", TRACK_dvar},
    {"dvar_cmds", TRACK_dvar_cmds},
    {"msg", TRACK_msg},
    {"q_parse", TRACK_q_parse},
    {"win_common", TRACK_win_common},
    {"win_syscon", TRACK_win_syscon},
    {"win_net", TRACK_win_net},
    {"g_vehicle_path", TRACK_g_vehicle_path},
    {"gamerprofile", TRACK_gamerprofile},
    {"q_shared", TRACK_q_shared},
    {"common", TRACK_common},
    {"dobj_management", TRACK_dobj_management},
    {"files", TRACK_files},
    {"memtrack", TRACK_memtrack},
    {"scr_animtree", TRACK_scr_animtree},
    {"com_memory", TRACK_com_memory},
    {"sv_init", TRACK_sv_init},
    {"zutil", TRACK_zutil},
    {"memfile", TRACK_memfile},
    {"devgui", TRACK_devgui},
    {"win_gamepad", TRACK_win_gamepad},
    {"assertive", TRACK_assertive},
    {"db_registry", TRACK_db_registry},
    {"com_profilemapload", TRACK_com_profilemapload},
    {"profileMem", TRACK_profileMem},
    {"missile_attractors", TRACK_missile_attractors},
    {"DynEntityCollWorld", TRACK_DynEntityCollWorld},
    {"ragdoll", TRACK_ragdoll},
};

// Decides which types count toward currentTotal. Hunk is left out, so when a hunk allocation moves
// 1,000 bytes from the hunk type to a counted one, currentTotal rises by 1,000 while the total for
// the location stays the same.
bool track_IsCurrentTotalType(int type)
{
    return type != TRACK_DEBUG && type != TRACK_HUNK && type != TRACK_MISC_SWAP && type != TRACK_UI &&
           type != TRACK_MINSPEC_IMAGES;
}

// A subset of the current total: whatever is left out there is left out here, and the two sound
// types as well.
bool track_IsMinPcTotalType(int type)
{
    return track_IsCurrentTotalType(type) && type != TRACK_SOUND_GLOBALS && type != TRACK_SOUND;
}

// Changes all sums that a type takes part in together, so they stay in step. Pass a negative n to
// undo an earlier call. The caller holds the lock.
static void track_AddTotals(TrackTotals *totals, int type, int location, int n)
{
    ASSERT(type >= 0 && type < TRACK_COUNT);
    ASSERT(location >= 0 && location < TRACK_LOCATION_COUNT);
    totals->typeTotal[type][location] += n;
    totals->total[location] += n;
    if (track_IsCurrentTotalType(type))
        totals->currentTotal += n;
    if (track_IsMinPcTotalType(type))
        totals->minPcTotal += n;
}

// Adds to first without clearing it, so the caller must start from zeroed totals to get a plain
// copy.
static void track_SumTotals(TrackTotals *first, const TrackTotals *second)
{
    for (int t = 0; t < TRACK_COUNT; ++t) {
        for (int l = 0; l < TRACK_LOCATION_COUNT; ++l)
            first->typeTotal[t][l] += second->typeTotal[t][l];
    }
    first->total[0] += second->total[0];
    first->total[1] += second->total[1];
    first->currentTotal += second->currentTotal;
    first->minPcTotal += second->minPcTotal;
}

// Cuts the name to the size of the row's field. Names that differ only past that point become
// equal once stored.
static void track_SetRowName(mem_track_t *row, const char *name)
{
    I_strlcpy(row->name, name, sizeof(row->name));
}

// Sets up the tables on first use, so a hook may be called before anyone has called track_init.
// Nested calls on one thread are normal: track_init itself comes back through here.
static void track_Lock()
{
    Sys_EnterCriticalSection(CRITSECT_MEMORY_TRACK);
    if (!s_trackInitialized)
        track_init();
}

static void track_Unlock()
{
    Sys_LeaveCriticalSection(CRITSECT_MEMORY_TRACK);
}

// Enters the critical section directly and not through track_Lock, so setting a label does not
// start the set-up. Null counts as an empty label.
void track_set_source_label(const char *label)
{
    Sys_EnterCriticalSection(CRITSECT_MEMORY_TRACK);
    s_trackSourceLabel = label ? label : "";
    Sys_LeaveCriticalSection(CRITSECT_MEMORY_TRACK);
}

// Runs once; later calls return at once. The test lies inside the critical section, so two threads
// cannot both do the set-up.
void track_init()
{
    Sys_EnterCriticalSection(CRITSECT_MEMORY_TRACK);
    if (s_trackInitialized) {
        Sys_LeaveCriticalSection(CRITSECT_MEMORY_TRACK);
        return;
    }
    // Set first: the module routines below come back in through track_static_alloc.
    s_trackInitialized = true;

    memset(&s_trackTotals, 0, sizeof(s_trackTotals));
    memset(&s_virtualTotals, 0, sizeof(s_virtualTotals));

    // Row i describes type i. Other functions index these rows by type, for example to keep the
    // hunk's unallocated remainder.
    for (int i = 0; i < TRACK_COUNT; ++i) {
        mem_track_t *row = &g_staticsMemTrack[i];
        memset(row, 0, sizeof(*row));
        track_SetRowName(row, "internal");
        row->filename = "";
        row->type = static_cast<uint8_t>(i);
        row->usage = TRACK_USAGE_BUILTIN;
    }
    track_SetRowName(&g_staticsMemTrack[TRACK_HUNK], "(hunk memory)");
    track_SetRowName(&g_staticsMemTrack[TRACK_RENDERER_MISC], "(agp memory)");
    // Registered buffers are appended from here on, so this must be set before the routines run.
    g_staticsMemTrackCount = TRACK_COUNT;
    g_userhunk_track_count = 0;
    g_hunk_track_count = 0;
    g_hunklow_track_count = 0;

    for (const TrackModuleRoutine &module : s_trackModuleRoutines) {
        // Set before the call, because the rows copy the label pointer while the routine runs.
        s_trackSourceLabel = module.label;
        module.routine();
    }
    // The grouped routines set the labels of their own modules.
    TRACK_cgame();
    SV_TrackGameMemory();
    TRACK_ui();
    TRACK_renderer();
    s_trackSourceLabel = "";

    Sys_LeaveCriticalSection(CRITSECT_MEMORY_TRACK);
}

// Expects the caller to hold the lock. A registration that cannot be stored, or has no size or no
// name, adds neither a row nor anything to the totals.
void track_static_alloc_internal(void *buffer, int size, const char *name, int type)
{
    ASSERT(g_staticsMemTrackCount < TRACK_STATICS_MAX);
    ASSERT(size > 0);
    ASSERT(name[0]);
    if (g_staticsMemTrackCount >= TRACK_STATICS_MAX || size <= 0 || !name[0])
        return;
    mem_track_t *row = &g_staticsMemTrack[g_staticsMemTrackCount++];
    memset(row, 0, sizeof(*row));
    row->filename = s_trackSourceLabel;
    row->size[TRACK_LOCATION_MRAM] = size;
    track_SetRowName(row, name);
    row->type = static_cast<uint8_t>(type);
    row->usage = TRACK_USAGE_STATIC;
    track_AddTotals(&s_trackTotals, type, TRACK_LOCATION_MRAM, size);
}

void track_static_alloc(void *buffer, int size, const char *name, int type)
{
    // Makes sure the critical sections exist before the lock is taken, since a registration may
    // come early in start-up.
    Sys_InitCriticalSections();
    track_Lock();
    track_static_alloc_internal(buffer, size, name, type);
    track_Unlock();
}

// Aggregated rows: looked up by key, name (any case) and usage, kept in most-recently-used order.
static MemInfo *track_FindMemInfo(MemInfo *array, int count, int key, const char *name, int usage)
{
    for (int i = 0; i < count; ++i) {
        MemInfo *info = &array[i];
        if (info->key == key && info->info.usage == usage && !I_stricmp(info->info.name, name)) {
            // Moves the hit to the front. For a hit at index 3, rows 0 to 2 shift to 1 to 3 and
            // the copy goes to index 0; the copy is needed because the shift overwrites the hit.
            // The returned pointer is good until the next lookup in the same table.
            if (i) {
                MemInfo found = *info;
                memmove(&array[1], &array[0], i * sizeof(MemInfo));
                array[0] = found;
            }
            return &array[0];
        }
    }
    return nullptr;
}

// The aggregated tables, for the one message a full table prints and its flag.
enum : int {
    TRACK_MEMINFO_TABLE_COUNT = 5,
};

// Identifies a table by its address, so that a plain array pointer can lead to the table's name
// and its full flag.
static int track_MemInfoTableIndex(const MemInfo *array)
{
    const MemInfo *const tables[TRACK_MEMINFO_TABLE_COUNT] = {g_mallocMemInfoArray, g_tempMemInfoArray,
                                                              g_tempHighMemInfoArray, g_combinedMemInfoArray,
                                                              g_physicalMemInfoArray};
    for (int i = 0; i < TRACK_MEMINFO_TABLE_COUNT; ++i) {
        if (tables[i] == array)
            return i;
    }
    return 0;
}

// Must keep the order of the tables in track_MemInfoTableIndex.
static const char *const s_memInfoTableNames[TRACK_MEMINFO_TABLE_COUNT] = {
    "g_mallocMemInfoArray", "g_tempMemInfoArray", "g_tempHighMemInfoArray", "g_combinedMemInfoArray",
    "g_physicalMemInfoArray"};

// Set while a full table refuses rows, so that it reports once until it takes a row again.
static bool s_memInfoTableFull[TRACK_MEMINFO_TABLE_COUNT];

// A full table takes the least recently used row whose allocations are all freed. Labels may
// carry sizes from loaded data, so the number of distinct names has no bound of our own.
static int track_FindReusableMemInfo(const MemInfo *array, int count)
{
    // Searches from the back because the least recently used rows are there. A row qualifies when
    // its count and both of its sizes have come down to zero.
    for (int i = count - 1; i >= 0; --i) {
        const MemInfo &info = array[i];
        if (info.count <= 0 && !info.info.size[TRACK_LOCATION_MRAM] && !info.info.size[TRACK_LOCATION_LRAM])
            return i;
    }
    return -1;
}

// Returns the matching row, moved to the front, or a new one there. The result is null when the
// table is full and no row can be reused, so callers must test it. The type is stored when the row
// is created; a later call with the same name and another type does not change it.
static MemInfo *track_FindOrAddMemInfo(MemInfo *array, int *count, int key, const char *name, int usage, int type)
{
    MemInfo *info = track_FindMemInfo(array, *count, key, name, usage);
    if (info)
        return info;
    const int table = track_MemInfoTableIndex(array);
    // Number of rows to shift back by one. With 3 rows and room left, all 3 move and the count
    // becomes 4. In a full table whose row 5 can be reused, rows 0 to 4 move over it and the count
    // stays.
    int moved = *count;
    if (*count >= TRACK_MEMINFO_MAX) {
        moved = track_FindReusableMemInfo(array, *count);
        if (moved < 0) {
            // The totals still count the bytes; only their aggregated row is not kept.
            if (!s_memInfoTableFull[table]) {
                s_memInfoTableFull[table] = true;
                track_Printf("track: %s is full; allocations named '%s' and others get no row of their own\n",
                             s_memInfoTableNames[table], name);
            }
            return nullptr;
        }
    } else {
        ++*count;
    }
    // Taking a row again arms the message for the next time the table fills up.
    s_memInfoTableFull[table] = false;
    memmove(&array[1], &array[0], moved * sizeof(MemInfo));
    info = &array[0];
    memset(info, 0, sizeof(*info));
    info->key = key;
    track_SetRowName(&info->info, name);
    info->info.filename = "";
    info->info.type = static_cast<uint8_t>(type);
    info->info.usage = static_cast<uint8_t>(usage);
    return info;
}

// Records a zone block in a node directly in front of ptr. The allocator must have set aside that
// space inside its header, whose headerSize bytes are counted as debug memory and not under the
// block's type.
void track_z_alloc(int size, const char *name, int type, void *ptr, int module, int headerSize)
{
    ASSERT(name[0]);
    track_Lock();
    g_staticsMemTrack[0].size[TRACK_LOCATION_MRAM] += headerSize;
    track_AddTotals(&s_trackTotals, TRACK_DEBUG, TRACK_LOCATION_MRAM, headerSize);

    // Blocks of this type still get a node and enter the totals, but they stay out of the malloc
    // table and the zone usage. track_z_free makes the same exception, so both sides match.
    if (type != TRACK_MINSPEC_IMAGES) {
        MemInfo *info = track_FindOrAddMemInfo(g_mallocMemInfoArray, &g_mallocMemInfoCount, 0, name,
                                               TRACK_USAGE_MALLOC, type);
        // A full table gives no row; the node below still records the block.
        if (info) {
            info->info.size[TRACK_LOCATION_MRAM] += size;
            ++info->count;
            info->highestSize = std::max(info->highestSize, info->info.size[TRACK_LOCATION_MRAM]);
        }
        s_zoneUsed += size;
        s_zonePeak = std::max(s_zonePeak, s_zoneUsed);
    }

    // The node ends exactly where the caller's bytes begin, which is how track_z_free finds it
    // again from ptr alone.
    mem_track_node_t *node = reinterpret_cast<mem_track_node_t *>(static_cast<char *>(ptr)) - 1;
    memset(&node->data, 0, sizeof(node->data));
    track_SetRowName(&node->data, name);
    node->data.filename = "";
    node->data.size[TRACK_LOCATION_MRAM] = size;
    node->data.size[TRACK_LOCATION_LRAM] = 0;
    node->data.type = static_cast<uint8_t>(type);
    node->data.usage = TRACK_USAGE_MALLOC;
    node->module = module;
    node->prev = nullptr;
    // New nodes go in at the head, so adding one costs the same however long the list is.
    node->next = s_memTrackHead;
    if (s_memTrackHead)
        s_memTrackHead->prev = node;
    s_memTrackHead = node;

    track_AddTotals(&s_trackTotals, type, TRACK_LOCATION_MRAM, size);
    track_Unlock();
}

// Must run before the block is released, since the node is read from the block's own memory. type
// and headerSize must be the values given to track_z_alloc, or the totals drift.
void track_z_free(int type, void *ptr, int headerSize)
{
    track_Lock();
    mem_track_node_t *node = reinterpret_cast<mem_track_node_t *>(static_cast<char *>(ptr)) - 1;
    ASSERT_MSG((node->data.type) == (type), "node->data.type == type\n\t%i, %i", node->data.type, type);

    g_staticsMemTrack[0].size[TRACK_LOCATION_MRAM] -= headerSize;
    track_AddTotals(&s_trackTotals, TRACK_DEBUG, TRACK_LOCATION_MRAM, -headerSize);

    // The size comes from the node, so the caller does not have to know it.
    const int size = node->data.size[TRACK_LOCATION_MRAM];
    if (type != TRACK_MINSPEC_IMAGES) {
        s_zoneUsed = std::max(0, s_zoneUsed - size);
        MemInfo *info =
            track_FindMemInfo(g_mallocMemInfoArray, g_mallocMemInfoCount, 0, node->data.name, TRACK_USAGE_MALLOC);
        if (info) {
            info->info.size[TRACK_LOCATION_MRAM] -= size;
            --info->count;
            info->lowestSize = std::min(info->lowestSize, info->info.size[TRACK_LOCATION_MRAM]);
        }
    }
    track_AddTotals(&s_trackTotals, type, TRACK_LOCATION_MRAM, -size);

    // A node without a predecessor must be the head. Both neighbours are relinked before the
    // node's own pointers are cleared.
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        ASSERT(node == s_memTrackHead);
        s_memTrackHead = node->next;
    }
    if (node->next)
        node->next->prev = node->prev;
    node->prev = nullptr;
    node->next = nullptr;
    track_Unlock();
}

// Adds to both sets of totals but makes no row. This memory therefore appears in track_GetInfo and
// track_PrintCategory, not in the sums of track_PrintInfo.
void track_virtual_alloc(int size, int type)
{
    track_Lock();
    track_AddTotals(&s_virtualTotals, type, TRACK_LOCATION_MRAM, size);
    track_AddTotals(&s_trackTotals, type, TRACK_LOCATION_MRAM, size);
    track_Unlock();
}

// Sets the hunk row to the unallocated size, from which hunk allocations are then taken. With
// 1,000 set and 300 allocated, the row shows 700 and the new row 300, so the report still adds up
// to 1,000. It replaces the value, so it belongs before the allocations.
void track_set_hunk_size(int size)
{
    track_Lock();
    g_staticsMemTrack[TRACK_HUNK].size[TRACK_LOCATION_MRAM] = size;
    track_Unlock();
}

// Moves size bytes from the hunk type to the allocation's own type, both in the rows and in the
// totals. The total for the location does not change. The caller holds the lock and has made sure
// the row exists.
static void track_HunkRowAlloc(mem_track_t *row, int size, int pos, const char *name, int type)
{
    g_staticsMemTrack[TRACK_HUNK].size[TRACK_LOCATION_MRAM] -= size;
    track_AddTotals(&s_trackTotals, TRACK_HUNK, TRACK_LOCATION_MRAM, -size);
    memset(row, 0, sizeof(*row));
    row->filename = "";
    row->size[TRACK_LOCATION_MRAM] = size;
    row->pos = pos;
    track_SetRowName(row, name);
    row->type = static_cast<uint8_t>(type);
    row->usage = TRACK_USAGE_HUNK;
    track_AddTotals(&s_trackTotals, type, TRACK_LOCATION_MRAM, size);
}

// Appends a row to the table as to a stack. pos should rise from call to call, because
// track_hunk_clear_to removes rows from the end.
void track_hunk_alloc(int size, int pos, const char *name, int type)
{
    track_Lock();
    ASSERT(g_hunk_track_count < TRACK_HUNK_MAX);
    if (g_hunk_track_count < TRACK_HUNK_MAX)
        track_HunkRowAlloc(&g_hunk_track[g_hunk_track_count++], size, pos, name, type);
    track_Unlock();
}

// Same scheme as track_hunk_alloc with a table of its own. Both take their bytes from the one hunk
// row, which must not fall below zero.
void track_hunklow_alloc(int size, int pos, const char *name, int type)
{
    track_Lock();
    ASSERT(g_hunklow_track_count < TRACK_HUNKLOW_MAX);
    if (g_hunklow_track_count < TRACK_HUNKLOW_MAX)
        track_HunkRowAlloc(&g_hunklow_track[g_hunklow_track_count++], size, pos, name, type);
    ASSERT(g_staticsMemTrack[TRACK_HUNK].size[TRACK_LOCATION_MRAM] >= 0);
    track_Unlock();
}

// Pops rows while the last one lies above mark and gives their bytes back to the hunk type. With
// positions 100, 200 and 300 and a mark of 200, only the row at 300 goes. It stops at the first
// row that stays, which is why the rows must be in ascending order.
static void track_HunkClearTo(mem_track_t *table, int *count, int mark)
{
    while (*count > 0 && table[*count - 1].pos > mark) {
        // The row keeps its contents after the count drops, so it can still be read here.
        const mem_track_t *row = &table[--*count];
        const int size = row->size[TRACK_LOCATION_MRAM];
        g_staticsMemTrack[TRACK_HUNK].size[TRACK_LOCATION_MRAM] += size;
        track_AddTotals(&s_trackTotals, TRACK_HUNK, TRACK_LOCATION_MRAM, size);
        track_AddTotals(&s_trackTotals, row->type, TRACK_LOCATION_MRAM, -size);
    }
}

void track_hunk_clear_to(int mark)
{
    track_Lock();
    track_HunkClearTo(g_hunk_track, &g_hunk_track_count, mark);
    track_Unlock();
}

void track_hunklow_clear_to(int mark)
{
    track_Lock();
    track_HunkClearTo(g_hunklow_track, &g_hunklow_track_count, mark);
    track_Unlock();
}

// Adds to the row for key and name in one of the two temp tables. The running totals are left
// alone, and temp rows do not appear in track_PrintInfo.
static void track_TempAlloc(MemInfo *array, int *count, int size, int totalUse, int key, const char *name)
{
    track_Lock();
    MemInfo *info = track_FindOrAddMemInfo(array, count, key, name, TRACK_USAGE_TEMP, TRACK_MISC);
    if (info) {
        info->info.size[TRACK_LOCATION_MRAM] += size;
        ++info->count;
        info->highestSize = std::max(info->highestSize, info->info.size[TRACK_LOCATION_MRAM]);
        // Remembers the share this name had when overall use peaked. If totalUse is 500 while the
        // row holds 200, those two are stored; a later call with totalUse 450 leaves them as they
        // are.
        if (totalUse > info->highWater) {
            info->highWater = totalUse;
            info->sizeAtHighWater = info->info.size[TRACK_LOCATION_MRAM];
        }
    }
    track_Unlock();
}

// Takes count by value, as a free never adds a row. A name without a row, for instance because the
// table was full, is ignored.
static void track_TempFree(MemInfo *array, int count, int size, int key, const char *name)
{
    track_Lock();
    MemInfo *info = track_FindMemInfo(array, count, key, name, TRACK_USAGE_TEMP);
    if (info) {
        info->info.size[TRACK_LOCATION_MRAM] -= size;
        --info->count;
    }
    track_Unlock();
}

// Zeroes the current sizes of all rows with this key and keeps their peak figures for inspection.
static void track_TempClear(MemInfo *array, int count, int key)
{
    track_Lock();
    for (int i = 0; i < count; ++i) {
        if (array[i].key == key)
            array[i].info.size[TRACK_LOCATION_MRAM] = 0;
    }
    track_Unlock();
}

void track_temp_alloc(int size, int totalUse, int key, const char *name)
{
    track_TempAlloc(g_tempMemInfoArray, &g_tempMemInfoCount, size, totalUse, key, name);
}

void track_temp_free(int size, int key, const char *name)
{
    track_TempFree(g_tempMemInfoArray, g_tempMemInfoCount, size, key, name);
}

void track_temp_clear(int key)
{
    track_TempClear(g_tempMemInfoArray, g_tempMemInfoCount, key);
}

void track_temp_high_alloc(int size, int totalUse, int key, const char *name)
{
    track_TempAlloc(g_tempHighMemInfoArray, &g_tempHighMemInfoCount, size, totalUse, key, name);
}

void track_temp_high_free(int size, int key, const char *name)
{
    track_TempFree(g_tempHighMemInfoArray, g_tempHighMemInfoCount, size, key, name);
}

void track_temp_high_clear(int key)
{
    track_TempClear(g_tempHighMemInfoArray, g_tempHighMemInfoCount, key);
}

// Forgets all temp rows by dropping the counts. The old contents need no clearing because a row is
// zeroed when it is handed out again.
void track_temp_reset()
{
    track_Lock();
    g_tempMemInfoCount = 0;
    g_tempHighMemInfoCount = 0;
    track_Unlock();
}

// Records one allocation inside a user hunk. The address serves as the row's identity for the two
// free functions below. When the table is full, nothing is recorded and the totals do not change.
void track_userhunk_alloc(int size, void *ptr, const char *name, int type)
{
    track_Lock();
    ASSERT(g_userhunk_track_count < TRACK_USERHUNK_MAX);
    if (g_userhunk_track_count < TRACK_USERHUNK_MAX) {
        mem_track_t *row = &g_userhunk_track[g_userhunk_track_count++];
        memset(row, 0, sizeof(*row));
        row->filename = "";
        row->size[TRACK_LOCATION_MRAM] = size;
        row->pos = static_cast<int32_t>(reinterpret_cast<uintptr_t>(ptr));
        track_SetRowName(row, name);
        row->type = static_cast<uint8_t>(type);
        row->usage = TRACK_USAGE_USERHUNK;
        track_AddTotals(&s_trackTotals, type, TRACK_LOCATION_MRAM, size);
    }
    track_Unlock();
}

// Removes the first row with this address; an unknown address changes nothing.
void track_userhunk_free(void *ptr)
{
    track_Lock();
    const int32_t pos = static_cast<int32_t>(reinterpret_cast<uintptr_t>(ptr));
    for (int i = 0; i < g_userhunk_track_count; ++i) {
        if (g_userhunk_track[i].pos == pos) {
            // The last row fills the gap, so the table stays dense but does not keep its order. If
            // the row is itself the last, it is copied onto itself and the count drops.
            g_userhunk_track[i] = g_userhunk_track[--g_userhunk_track_count];
            break;
        }
    }
    track_Unlock();
}

// Drops the rows whose address lies from start up to, but not including, start + size. Useful when
// a whole user hunk goes away at once.
void track_userhunk_free_range(void *start, int size)
{
    track_Lock();
    const uintptr_t begin = reinterpret_cast<uintptr_t>(start);
    for (int i = 0; i < g_userhunk_track_count;) {
        // The address was stored in a signed field; going through uint32_t keeps one at 0x90000000
        // from turning into a huge sign-extended value where pointers are wider.
        const uintptr_t pos = static_cast<uint32_t>(g_userhunk_track[i].pos);
        // Subtracting after the lower test avoids start + size, which could wrap. After a removal
        // i stays put, because the row moved into the slot has not been tested yet.
        if (pos >= begin && pos - begin < static_cast<uintptr_t>(size))
            g_userhunk_track[i] = g_userhunk_track[--g_userhunk_track_count];
        else
            ++i;
    }
    track_Unlock();
}

// The sign of size tells the direction: positive records an allocation, negative a free, and zero
// returns before taking the lock. The same name must be used for both, as it selects the row.
void track_physical_alloc(int size, const char *name, int type, int location)
{
    if (!size)
        return;
    track_Lock();
    if (size > 0) {
        MemInfo *info = track_FindOrAddMemInfo(g_physicalMemInfoArray, &g_physicalMemInfoCount, 0, name,
                                               TRACK_USAGE_PHYSICAL, type);
        if (info) {
            info->info.size[location] += size;
            ++info->count;
            // The peak follows MRAM only, whichever location this call changed.
            info->highestSize = std::max(info->highestSize, info->info.size[TRACK_LOCATION_MRAM]);
        }
    } else {
        // A free must not create a row, so it only searches. The totals below are adjusted even
        // when no row is found.
        MemInfo *info =
            track_FindMemInfo(g_physicalMemInfoArray, g_physicalMemInfoCount, 0, name, TRACK_USAGE_PHYSICAL);
        if (info) {
            info->info.size[location] += size;
            --info->count;
            info->lowestSize = std::min(info->lowestSize, info->info.size[TRACK_LOCATION_MRAM]);
        }
    }
    track_AddTotals(&s_trackTotals, type, location, size);
    track_Unlock();
}

// Gathers the parts of one thing into its main row. For the name "map", a row "map::light" is
// folded in, while "map2" and "map:x" stay. The prefix is compared without regard to case. If the
// main row does not exist, the parts are just zeroed.
void track_fold_physical(const char *name, int type)
{
    track_Lock();
    // The lookup moves the row to the front before the loop starts. The loop does no lookups of
    // its own, so target stays valid throughout.
    MemInfo *target =
        track_FindMemInfo(g_physicalMemInfoArray, g_physicalMemInfoCount, 0, name, TRACK_USAGE_PHYSICAL);
    const int nameLen = static_cast<int>(strlen(name));
    for (int i = 0; i < g_physicalMemInfoCount; ++i) {
        MemInfo *info = &g_physicalMemInfoArray[i];
        if (info == target)
            continue;
        const char *rowName = info->info.name;
        // The second colon is read only if the first is there, so the test never goes past the end
        // of a shorter name.
        if (I_strnicmp(rowName, name, nameLen) || rowName[nameLen] != ':' || rowName[nameLen + 1] != ':')
            continue;
        if (target) {
            target->info.size[0] += info->info.size[0];
            target->info.size[1] += info->info.size[1];
        }
        info->info.size[0] = 0;
        info->info.size[1] = 0;
    }
    track_Unlock();
}

// Copies the running totals under the lock, so the caller gets figures that belong together.
void track_GetInfo(TrackTotals *info)
{
    ASSERT(info);
    if (!info)
        return;
    track_Lock();
    memset(info, 0, sizeof(*info));
    track_SumTotals(info, &s_trackTotals);
    track_Unlock();
}

// Brings one type to zero by adding its negated sums. Going through track_AddTotals also takes the
// amount out of the totals that include this type. Rows and nodes are not changed, so
// track_PrintInfo still shows them. A category out of range is ignored.
void MemTrack_ResetCategory(int category)
{
    if (category < 0 || category >= TRACK_COUNT)
        return;
    track_Lock();
    for (TrackTotals *totals : {&s_trackTotals, &s_virtualTotals}) {
        for (int location = 0; location < TRACK_LOCATION_COUNT; ++location)
            track_AddTotals(totals, category, location, -totals->typeTotal[category][location]);
    }
    track_Unlock();
}

// Copies both figures under the lock and prints after releasing it. Output is in units of
// 1,048,576 bytes, so 1,572,864 bytes print as 1.50.
void track_PrintCategory(int category)
{
    if (category < 0 || category >= TRACK_COUNT)
        return;
    track_Lock();
    const int mram = s_trackTotals.typeTotal[category][TRACK_LOCATION_MRAM];
    const int lram = s_trackTotals.typeTotal[category][TRACK_LOCATION_LRAM];
    track_Unlock();
    track_Printf("%-20s %6.2f \t%6.2f\n", g_mem_track_type_names[category], mram / 1048576.0, lram / 1048576.0);
}

// Text beyond 4,095 characters is cut off. The finished text is passed on through "%s", so a
// percent sign in an allocation's name is not taken as a format again.
void track_Printf(const char *format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    buffer[sizeof(buffer) - 1] = 0;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", buffer);
}

// Usage is not compared, so equal names from different tables count as the same thing. The
// built-in rows called "internal" differ in type and so stay apart.
static bool track_SameRow(const mem_track_t &a, const mem_track_t &b)
{
    return a.type == b.type && a.filename && b.filename && !strcmp(a.name, b.name) && !strcmp(a.filename, b.filename);
}

// Smallest first, by MRAM and then LRAM. The further fields settle ties, so rows of equal size
// come out in a steady order.
static bool track_RowLess(const mem_track_t &a, const mem_track_t &b)
{
    if (a.size[0] != b.size[0])
        return a.size[0] < b.size[0];
    if (a.size[1] != b.size[1])
        return a.size[1] < b.size[1];
    if (a.type != b.type)
        return a.type < b.type;
    if (a.usage != b.usage)
        return a.usage < b.usage;
    return strcmp(a.name, b.name) < 0;
}

static const char *track_UsageName(int usage)
{
    // One upper bound is enough because the row fields passed in are unsigned bytes.
    return usage < TRACK_USAGE_COUNT ? g_mem_track_usage_names[usage] : "";
}

static const char *track_TypeName(int type)
{
    return type < TRACK_COUNT ? g_mem_track_type_names[type] : "";
}

// Copies all rows into one temporary array, merges equal ones, adds them up and prints a list and
// a table per type. The lock is held throughout, so the counts taken at the start still fit when
// the rows are copied. The merge compares rows pairwise, so the time grows with the square of
// their number.
void track_PrintInfo()
{
    track_Lock();

    int zoneCount = 0;
    for (const mem_track_node_t *node = s_memTrackHead; node; node = node->next)
        ++zoneCount;
    const int len = g_staticsMemTrackCount + g_userhunk_track_count + g_hunk_track_count + g_hunklow_track_count +
                    zoneCount + g_physicalMemInfoCount;
    // At least one row is requested, because malloc may return null for zero bytes and that would
    // look like a failure.
    mem_track_t *rows = static_cast<mem_track_t *>(malloc(std::max(len, 1) * sizeof(mem_track_t)));
    if (!rows) {
        track_Printf("track_PrintInfo: out of memory\n");
        track_Unlock();
        return;
    }

    int len2 = 0;
    memcpy(&rows[len2], g_staticsMemTrack, g_staticsMemTrackCount * sizeof(mem_track_t));
    len2 += g_staticsMemTrackCount;
    memcpy(&rows[len2], g_userhunk_track, g_userhunk_track_count * sizeof(mem_track_t));
    len2 += g_userhunk_track_count;
    memcpy(&rows[len2], g_hunk_track, g_hunk_track_count * sizeof(mem_track_t));
    len2 += g_hunk_track_count;
    memcpy(&rows[len2], g_hunklow_track, g_hunklow_track_count * sizeof(mem_track_t));
    len2 += g_hunklow_track_count;
    for (const mem_track_node_t *node = s_memTrackHead; node; node = node->next)
        rows[len2++] = node->data;
    // Physical entries carry extra fields, so only the embedded row is copied, one at a time.
    for (int i = 0; i < g_physicalMemInfoCount; ++i)
        rows[len2++] = g_physicalMemInfoArray[i].info;
    ASSERT(len == len2);

    // Rows of the same thing from different tables are reported once.
    int count = len2;
    // Each row is compared with those before it and folded into the nearest match. For A B A C,
    // the second A goes into the first and C moves into its slot. The row moved in needs no second
    // look: it was already compared with everything below it.
    for (int i = count - 1; i > 0; --i) {
        for (int j = i - 1; j >= 0; --j) {
            if (track_SameRow(rows[j], rows[i])) {
                rows[j].size[0] += rows[i].size[0];
                rows[j].size[1] += rows[i].size[1];
                rows[i] = rows[count - 1];
                --count;
                break;
            }
        }
    }

    TrackTotals totals;
    memset(&totals, 0, sizeof(totals));
    // Sums are rebuilt from the merged rows. User hunk rows are skipped here but still appear in
    // the list below.
    for (int i = 0; i < count; ++i) {
        const mem_track_t *mem_track = &rows[i];
        if (mem_track->usage == TRACK_USAGE_USERHUNK)
            continue;
        ASSERT_MSG(mem_track->size[TRACK_LOCATION_MRAM] >= 0 || mem_track->size[TRACK_LOCATION_LRAM] >= 0,
                   "%s, %s, %i, %i, %s, %s\n", track_TypeName(mem_track->type), track_UsageName(mem_track->usage),
                   mem_track->size[0], mem_track->size[1], mem_track->name,
                   mem_track->filename ? mem_track->filename : "");
        for (int l = 0; l < TRACK_LOCATION_COUNT; ++l) {
            // A negative size would pull down the sum of its type and could be mistaken for the
            // delimiter mark set below.
            if (mem_track->size[l] > 0)
                track_AddTotals(&totals, mem_track->type, l, mem_track->size[l]);
        }
    }

    std::sort(rows, rows + count, track_RowLess);

    // -1 marks a delimiter type, for which the table prints a dividing line. Setting it after the
    // summing keeps it out of all totals.
    totals.typeTotal[TRACK_DELIMITER1][TRACK_LOCATION_MRAM] = -1;
    totals.typeTotal[TRACK_DELIMITER2][TRACK_LOCATION_MRAM] = -1;
    totals.typeTotal[TRACK_DELIMITER3][TRACK_LOCATION_MRAM] = -1;
    totals.typeTotal[TRACK_DELIMITER4][TRACK_LOCATION_MRAM] = -1;
    totals.typeTotal[TRACK_DELIMITER5][TRACK_LOCATION_MRAM] = -1;

    track_Printf("\n%-18s  %-10s  %7s  %7s  %-26s  %s\n\n", "-type-", "-alocator-", "-MRAM-", "-LRAM-", "-instance-",
                 "-filename-");
    // One pass per usage groups the list by allocator, and the sort above leaves each group in
    // ascending order of size.
    for (int usage = 0; usage < TRACK_USAGE_COUNT; ++usage) {
        for (int i = 0; i < count; ++i) {
            const mem_track_t *row = &rows[i];
            if (row->usage != usage)
                continue;
            // Rows below 8,192 bytes in both locations are left out of the list but are still part
            // of the totals. Sizes print in whole units of 1,024 bytes, so 10,000 becomes 9.
            if (row->size[0] < 8192 && row->size[1] < 8192)
                continue;
            track_Printf("%-18s, %-10s, %7i, %7i, %-26s, %s\n", track_TypeName(row->type), track_UsageName(usage),
                         row->size[0] / 1024, row->size[1] / 1024, row->name, row->filename ? row->filename : "");
        }
    }

    track_Printf("\ntotals:\n");
    track_Printf("%-20s -MRAM- \t-LRAM-\n", "-type-");
    int sum[TRACK_LOCATION_COUNT] = {};
    bool printedCategory = false;
    for (int type = 0; type < TRACK_COUNT; ++type) {
        const int mram = totals.typeTotal[type][TRACK_LOCATION_MRAM];
        const int lram = totals.typeTotal[type][TRACK_LOCATION_LRAM];
        if (mram >= 0) {
            // Added before the size test, so TOTAL includes types too small to get a line of their
            // own.
            sum[0] += mram;
            sum[1] += lram;
            if (mram > 1024 || lram > 1024) {
                track_Printf("%-20s %6.2f \t%6.2f\n", g_mem_track_type_names[type], mram / 1048576.0,
                             lram / 1048576.0);
                printedCategory = true;
            }
        } else if (printedCategory) {
            track_Printf("------------------------------------\n");
        }
    }
    track_Printf("%-20s %6.2f \t%6.2f\n", "TOTAL", sum[0] / 1048576.0, sum[1] / 1048576.0);
    // Smaller than TOTAL when the types that track_IsCurrentTotalType leaves out hold memory.
    track_Printf("current total      %5.1f\n", totals.currentTotal / 1048576.0);
    track_Printf("min pc total       %5.1f\n", totals.minPcTotal / 1048576.0);
    track_Printf("\n\n");

    free(rows);
    track_Unlock();
}

// Does nothing on other threads.
void track_PrintAllInfo()
{
    if (Sys_IsMainThread())
        track_PrintInfo();
}

// Walks the live zone blocks and reports those that belong to the executable; for other modules it
// returns at once. Call it when that module should have freed everything, since any block still
// alive counts as a leak. Blocks named "MSS_MallocCallback" are exempt.
void track_CheckLeaks(int module)
{
    if (module != TRACK_MODULE_EXE)
        return;
    track_Lock();
    int total = 0;
    bool leaked = false;
    for (const mem_track_node_t *node = s_memTrackHead; node; node = node->next) {
        if (node->module != module || !strcmp(node->data.name, "MSS_MallocCallback"))
            continue;
        Com_Printf(CON_CHANNEL_ERROR, "Error: memory leak of '%s' in %s", node->data.name, s_trackModuleNames[module]);
        total += node->data.size[TRACK_LOCATION_MRAM];
        leaked = true;
    }
    // One assertion after the loop, so that every leak has been printed and the message can give
    // the sum.
    if (leaked)
        ASSERT_MSG(!leaked, "Total memory leak in '%s': %d", s_trackModuleNames[module], total);
    track_Unlock();
}
