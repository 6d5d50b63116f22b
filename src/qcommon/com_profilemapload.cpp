/*
 * Measures where the main thread's time goes during a map load and reports it as a tree, a list of
 * hot spots and totals. Start clears one static profile; scope brackets then build a tree in its
 * fixed table, while file brackets add their time to every open scope. End stops the clock,
 * derives self times by taking children from parents, and prints. The overlay draws from the same
 * table, also while the load is running. Nothing here takes a lock, so the brackets ignore calls
 * from other threads.
 */
#include "qcommon/com_profilemapload.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "client/cl_scrplace.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

namespace {
// A row of the hot-spot list: the figures of all tree entries that share a label pointer, added
// up.
struct MapLoadHotSpot {
    const char *label;
    int32_t hits;
    int64_t ticksSelf;
    int64_t ticksFile;
};
} // namespace

enum : int {
    PROFLOAD_LINE_SIZE = 256,
    OVERLAY_ENTRY_COUNT = 16,
};

// The entries' parent pointers and currentEntry point into this object's own table, so entries
// must not be moved or reordered during a load.
static MapLoadProfile mapLoadProfile;
// As large as the entry table, because the list starts with one row per entry before equal labels
// are merged.
static MapLoadHotSpot s_hotSpots[PROFLOAD_ENTRY_COUNT];
// Scopes begun while the table was full (and those inside them) are charged to the scope
// around them; their ends are matched here.
static int s_droppedScopeDepth;
// Null until Com_ProfileMapLoad_Init has run; the overlay checks for that.
static const dvar_t *profile_show_loading;

void Com_ProfileMapLoad_RegisterStaticBuffers()
{
    track_static_alloc(&mapLoadProfile, sizeof(mapLoadProfile), "mapLoadProfile", TRACK_MISC);
}

void Com_ProfileMapLoad_Init()
{
    profile_show_loading = Dvar_RegisterBool("profile_show_loading", false, DVAR_NOFLAG, "Show map load profiler");
    mapLoadProfile.isLoading = false;
}

bool Com_ProfileMapLoad_IsLoading()
{
    return mapLoadProfile.isLoading;
}

static double Com_ProfileMapLoad_Seconds(int64_t ticks)
{
    // Ticks to milliseconds to seconds: at 0.0001 ms per tick, 20000 ticks are 2 ms, or 0.002 s.
    return static_cast<double>(ticks) * Sys_GetMsecPerRawTimerTick() * 0.001;
}

static bool Com_ProfileMapLoad_Active()
{
    return mapLoadProfile.isLoading && Sys_IsMainThread();
}

// ---- Scopes --------------------------------------------------------------------------------

// The entry of the label under the current scope, or a new one; null when the table is full.
static MapLoadProfileEntry *Com_ProfileMapLoad_FindEntry(const char *label)
{
    MapLoadProfileEntry *current = mapLoadProfile.currentEntry;
    // Entries are appended while their parent is current, so children lie after their parent in
    // the table and the search can start just behind it.
    const int first = current ? static_cast<int>(current - mapLoadProfile.entries) + 1 : 0;
    for (int i = first; i < mapLoadProfile.profileEntryCount; ++i) {
        MapLoadProfileEntry *entry = &mapLoadProfile.entries[i];
        // The parent must match too, so one label used in two places gets two entries. A scope
        // that opens itself again becomes its own child, which keeps the outer start time intact.
        if (entry->parent == current && entry->label == label)
            return entry;
    }
    ASSERT(mapLoadProfile.profileEntryCount < PROFLOAD_ENTRY_COUNT);
    if (mapLoadProfile.profileEntryCount >= PROFLOAD_ENTRY_COUNT)
        return nullptr;
    // The new entry holds the zeros left by Start, so its hits and totals begin at 0; BeginScope
    // fills in label, parent and depth.
    return &mapLoadProfile.entries[mapLoadProfile.profileEntryCount++];
}

void Com_ProfileMapLoad_BeginScope(const char *label)
{
    if (!Com_ProfileMapLoad_Active())
        return;
    // Once a scope has been dropped, those inside it are dropped without a lookup. They would
    // otherwise be filed under the wrong parent, and EndScope could not tell which ends belong to
    // dropped scopes.
    MapLoadProfileEntry *entry = s_droppedScopeDepth ? nullptr : Com_ProfileMapLoad_FindEntry(label);
    if (!entry) {
        ++s_droppedScopeDepth;
        return;
    }
    MapLoadProfileEntry *parent = mapLoadProfile.currentEntry;
    ++entry->hits;
    entry->parent = parent;
    entry->depth = parent ? parent->depth + 1 : 0;
    mapLoadProfile.currentEntry = entry;
    entry->label = label;
    // The clock is read last, so the table search is not charged to this scope.
    entry->ticksStart = Sys_GetPerformanceCounter();
}

void Com_ProfileMapLoad_EndScope()
{
    if (!Com_ProfileMapLoad_Active())
        return;
    // Dropped scopes are the innermost ones, so their ends arrive first and must be used up before
    // a recorded scope is closed.
    if (s_droppedScopeDepth) {
        --s_droppedScopeDepth;
        return;
    }
    MapLoadProfileEntry *entry = mapLoadProfile.currentEntry;
    ASSERT(entry);
    if (!entry)
        return;
    ASSERT(entry->label);
    const int64_t now = Sys_GetPerformanceCounter();
    // Moved forward at each recorded end, so the overlay has a running total before the load is
    // over.
    mapLoadProfile.ticksEnd = now;
    entry->ticksTotal += now - entry->ticksStart;
    // Outermost scopes alone add to the profiled time, as theirs already contains the nested ones:
    // an outer 10 with an inner 4 adds 10, not 14.
    if (!entry->parent)
        mapLoadProfile.ticksProfiled += now - entry->ticksStart;
    mapLoadProfile.currentEntry = entry->parent;
}

// ---- File operations -----------------------------------------------------------------------

static bool Com_ProfileMapLoad_FileOpApplies(int kind)
{
    return Com_ProfileMapLoad_Active() && mapLoadProfile.currentEntry && kind >= 0 && kind < MAPLOAD_FILEOP_COUNT;
}

static void Com_ProfileMapLoad_StartValue(MapLoadProfileValue *value, int64_t now)
{
    // A zero start means stopped, so one kind of operation cannot nest in itself. Different kinds
    // may overlap, since each has its own value.
    ASSERT(value->ticksStart == 0);
    value->ticksStart = now;
}

static void Com_ProfileMapLoad_StopValue(MapLoadProfileValue *value, int64_t now)
{
    ASSERT(value->ticksStart != 0);
    value->ticksTotal += now - value->ticksStart;
    value->ticksStart = 0;
}

void Com_ProfileMapLoad_BeginFileOp(int kind)
{
    if (!Com_ProfileMapLoad_FileOpApplies(kind))
        return;
    // A single clock reading serves the whole chain, so parent and child receive equal amounts and
    // cancel exactly when self times are worked out.
    const int64_t now = Sys_GetPerformanceCounter();
    Com_ProfileMapLoad_StartValue(&mapLoadProfile.fileValues[kind], now);
    ++mapLoadProfile.fileOpCounts[kind];
    for (MapLoadProfileEntry *entry = mapLoadProfile.currentEntry; entry; entry = entry->parent)
        Com_ProfileMapLoad_StartValue(&entry->fileValues[kind], now);
}

void Com_ProfileMapLoad_EndFileOp(int kind)
{
    if (!Com_ProfileMapLoad_FileOpApplies(kind))
        return;
    const int64_t now = Sys_GetPerformanceCounter();
    Com_ProfileMapLoad_StopValue(&mapLoadProfile.fileValues[kind], now);
    // This walks up from the scope that is current now. An operation must therefore end in the
    // scope it began in, or the values stopped would not be the ones started.
    for (MapLoadProfileEntry *entry = mapLoadProfile.currentEntry; entry; entry = entry->parent)
        Com_ProfileMapLoad_StopValue(&entry->fileValues[kind], now);
}

// ---- The report ----------------------------------------------------------------------------

static void Com_ProfileMapLoad_ComputeSelfTimes()
{
    // Self times are rebuilt from the totals on each call, so repeated calls, as from the overlay,
    // do not subtract twice.
    for (int i = 0; i < mapLoadProfile.profileEntryCount; ++i) {
        MapLoadProfileEntry &entry = mapLoadProfile.entries[i];
        entry.ticksSelf = entry.ticksTotal;
        for (MapLoadProfileValue &value : entry.fileValues)
            value.ticksSelf = value.ticksTotal;
    }
    for (int i = 0; i < mapLoadProfile.profileEntryCount; ++i) {
        const MapLoadProfileEntry &entry = mapLoadProfile.entries[i];
        if (!entry.parent)
            continue;
        // Only the direct parent is reduced. With a parent of 10, children of 3 and 4, and a
        // grandchild of 2 under the first, the self times are 3, 1, 4 and 2.
        entry.parent->ticksSelf -= entry.ticksTotal;
        for (int kind = 0; kind < MAPLOAD_FILEOP_COUNT; ++kind)
            entry.parent->fileValues[kind].ticksSelf -= entry.fileValues[kind].ticksTotal;
    }
}

static int64_t Com_ProfileMapLoad_FileSelf(const MapLoadProfileEntry &entry)
{
    // Opens, seeks and reads made directly in this scope, without those of its child scopes.
    int64_t ticks = 0;
    for (const MapLoadProfileValue &value : entry.fileValues)
        ticks += value.ticksSelf;
    return ticks;
}

static void Com_ProfileMapLoad_FormatEntry(const MapLoadProfileEntry &entry, char *line)
{
    // The file figure is part of the self figure, not an addition to it. The caller's line must
    // hold PROFLOAD_LINE_SIZE bytes.
    I_snprintf(line, PROFLOAD_LINE_SIZE, "%s - %5.3f total, %5.3f self, %5.3f file, %i hits", entry.label,
               Com_ProfileMapLoad_Seconds(entry.ticksTotal), Com_ProfileMapLoad_Seconds(entry.ticksSelf),
               Com_ProfileMapLoad_Seconds(Com_ProfileMapLoad_FileSelf(entry)), entry.hits);
}

static void Com_ProfileMapLoad_PrintTree()
{
    char line[PROFLOAD_LINE_SIZE];
    for (int i = 0; i < mapLoadProfile.profileEntryCount; ++i) {
        const MapLoadProfileEntry &entry = mapLoadProfile.entries[i];
        Com_ProfileMapLoad_FormatEntry(entry, line);
        // The width pads a single blank, indenting by depth: 1 column at depth 0, 7 at depth 3.
        // Rows follow the order of first entry, so a child first met on a later visit to its
        // parent appears below entries added in between.
        Com_Printf(CON_CHANNEL_PERFORMANCE, "^6%*c %s\n", 2 * entry.depth + 1, ' ', line);
    }
}

// One row per label pointer (summed over its parents), largest self time first.
static int Com_ProfileMapLoad_BuildHotSpots()
{
    const int count = mapLoadProfile.profileEntryCount;
    for (int i = 0; i < count; ++i) {
        const MapLoadProfileEntry &entry = mapLoadProfile.entries[i];
        s_hotSpots[i] = {entry.label, entry.hits, entry.ticksSelf, Com_ProfileMapLoad_FileSelf(entry)};
    }
    // std::less orders unrelated pointers consistently, which a plain < does not promise.
    const std::less<const char *> before;
    // Sorting by label puts equal labels side by side, as the merge below needs.
    std::sort(s_hotSpots, s_hotSpots + count,
              [&](const MapLoadHotSpot &a, const MapLoadHotSpot &b) { return before(a.label, b.label); });
    int merged = 0;
    for (int i = 0; i < count; ++i) {
        // Merges in place: rows A, A, B become A with the sums and B, and merged ends at 2. The
        // write position never passes the read position, so no unread row is lost.
        if (merged > 0 && s_hotSpots[merged - 1].label == s_hotSpots[i].label) {
            s_hotSpots[merged - 1].hits += s_hotSpots[i].hits;
            s_hotSpots[merged - 1].ticksSelf += s_hotSpots[i].ticksSelf;
            s_hotSpots[merged - 1].ticksFile += s_hotSpots[i].ticksFile;
        } else {
            s_hotSpots[merged++] = s_hotSpots[i];
        }
    }
    std::sort(s_hotSpots, s_hotSpots + merged, [&](const MapLoadHotSpot &a, const MapLoadHotSpot &b) {
        // Equal times fall back to the label pointer, so the order of such rows is settled.
        return a.ticksSelf != b.ticksSelf ? a.ticksSelf > b.ticksSelf : before(a.label, b.label);
    });
    return merged;
}

static void Com_ProfileMapLoad_PrintHotSpots()
{
    const int count = std::min<int>(Com_ProfileMapLoad_BuildHotSpots(), PROFLOAD_HOT_SPOT_COUNT);
    Com_Printf(CON_CHANNEL_PERFORMANCE, "\n\n");
    Com_Printf(CON_CHANNEL_PERFORMANCE, "^6---------- Load time hot spots ----------\n");
    // The sums cover the printed rows, at most 16, not the whole load.
    int64_t selfSum = 0;
    int64_t fileSum = 0;
    for (int i = 0; i < count; ++i) {
        const MapLoadHotSpot &spot = s_hotSpots[i];
        Com_Printf(CON_CHANNEL_PERFORMANCE, "^6%s: %5.3f self, %5.3f file, %i hits\n", spot.label,
                   Com_ProfileMapLoad_Seconds(spot.ticksSelf), Com_ProfileMapLoad_Seconds(spot.ticksFile), spot.hits);
        selfSum += spot.ticksSelf;
        fileSum += spot.ticksFile;
    }
    Com_Printf(CON_CHANNEL_PERFORMANCE, "\n");
    Com_Printf(CON_CHANNEL_PERFORMANCE, "^6Hot spot total time: %5.3f self, %5.3f file\n\n",
               Com_ProfileMapLoad_Seconds(selfSum), Com_ProfileMapLoad_Seconds(fileSum));
}

static void Com_ProfileMapLoad_PrintTotals()
{
    const MapLoadProfile &p = mapLoadProfile;
    const int64_t total = p.ticksEnd - p.ticksStart;
    Com_Printf(CON_CHANNEL_PERFORMANCE, "^6Total Load Time: %5.4f\n", Com_ProfileMapLoad_Seconds(total));
    Com_Printf(CON_CHANNEL_PERFORMANCE, "^6Profiled Time: %5.4f\n", Com_ProfileMapLoad_Seconds(p.ticksProfiled));
    // What no scope covered: 12 s in total with 9 s profiled leaves 3 s.
    Com_Printf(CON_CHANNEL_PERFORMANCE, "^6Unprofiled Time: %5.4f\n",
               Com_ProfileMapLoad_Seconds(total - p.ticksProfiled));
    // Indexed by file operation kind, so the lines must keep the order of mapLoadFileOp_t.
    static const char *const s_fileOpLines[MAPLOAD_FILEOP_COUNT] = {
        "^6File Open Time: %5.4f, Accessed %d times\n",
        "^6File Seek Time: %5.4f, Accessed %d times\n",
        "^6File Read Time: %5.4f, Accessed %d times\n",
    };
    for (int kind = 0; kind < MAPLOAD_FILEOP_COUNT; ++kind)
        Com_Printf(CON_CHANNEL_PERFORMANCE, s_fileOpLines[kind], Com_ProfileMapLoad_Seconds(p.fileValues[kind].ticksTotal),
                   p.fileOpCounts[kind]);
}

void Com_ProfileMapLoad_Start()
{
    ASSERT(mapLoadProfile.isLoading == 0);
    std::memset(&mapLoadProfile, 0, sizeof(mapLoadProfile));
    s_droppedScopeDepth = 0;
    // Set after the memset, which clears this flag as well.
    mapLoadProfile.isLoading = true;
    mapLoadProfile.ticksStart = Sys_GetPerformanceCounter();
    // Makes the total read 0 until the first scope ends; a zero end time would make it negative.
    mapLoadProfile.ticksEnd = mapLoadProfile.ticksStart;
    Com_Printf(CON_CHANNEL_PERFORMANCE, "^6Activating map load profiler\n");
}

void Com_ProfileMapLoad_End()
{
    ASSERT(mapLoadProfile.isLoading == 1);
    mapLoadProfile.ticksEnd = Sys_GetPerformanceCounter();
    // Cleared before the report, so any bracket reached while printing is ignored and the figures
    // stay fixed.
    mapLoadProfile.isLoading = false;
    // Must come before the tree and the hot spots, which both read the self times.
    Com_ProfileMapLoad_ComputeSelfTimes();
    Com_ProfileMapLoad_PrintTree();
    Com_ProfileMapLoad_PrintHotSpots();
    Com_ProfileMapLoad_PrintTotals();
}

// ---- The loading screen's overlay ----------------------------------------------------------


// One line of the overlay in the small font at the full screen's placement.
static void Com_ProfileMapLoad_DrawLine(const char *text, float x, float y, const float *colour)
{
    UI_DrawText(&g_scrPlaceFull, text, 0x7fffffff, g_uiFonts.small, x, y, 0, 0, 0.36f, colour, 0, 0);
}

static void Com_ProfileMapLoad_DrawTotals(const float *colour)
{
    const MapLoadProfile &p = mapLoadProfile;
    const int64_t total = p.ticksEnd - p.ticksStart;
    char text[PROFLOAD_LINE_SIZE];
    const double firstColumn[3] = {Com_ProfileMapLoad_Seconds(total), Com_ProfileMapLoad_Seconds(p.ticksProfiled),
                                   Com_ProfileMapLoad_Seconds(total - p.ticksProfiled)};
    static const char *const s_firstColumn[3] = {"Total Load Time: %5.4f", "Profiled Time: %5.4f",
                                                 "Unprofiled Time: %5.4f"};
    static const char *const s_secondColumn[MAPLOAD_FILEOP_COUNT] = {"File Open Time: %5.4f, Accessed %d times",
                                                                     "File Seek Time: %5.4f, Accessed %d times",
                                                                     "File Read Time: %5.4f, Accessed %d times"};
    // Each row pairs a load total with the file operation of the same index, at y 395, 410 and
    // 425.
    for (int row = 0; row < 3; ++row) {
        const float y = 395.0f + 15.0f * row;
        I_snprintf(text, sizeof(text), s_firstColumn[row], firstColumn[row]);
        Com_ProfileMapLoad_DrawLine(text, 60.0f, y, colour);
        I_snprintf(text, sizeof(text), s_secondColumn[row], Com_ProfileMapLoad_Seconds(p.fileValues[row].ticksTotal),
                   p.fileOpCounts[row]);
        Com_ProfileMapLoad_DrawLine(text, 250.0f, y, colour);
    }
}

void Com_ProfileMapLoad_DrawOverlay(float x, float y, float w, float h)
{
    if (!profile_show_loading || !Dvar_GetBool(profile_show_loading))
        return;
    static const float s_background[4] = {0.0f, 0.0f, 0.0f, 0.75f};
    static const float s_text[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The caller's rectangle places the background alone; the text below has fixed positions.
    UI_FillRect(&g_scrPlaceFull, x, y, w, h, 0, 0, s_background);
    // Totals grow when a scope ends, so figures drawn during a load leave out the runs still open.
    Com_ProfileMapLoad_ComputeSelfTimes();
    const int count = mapLoadProfile.profileEntryCount;
    // Keeps the latest 16 entries: with 40 in the table, 24 to 39 are drawn.
    const int first = count > OVERLAY_ENTRY_COUNT ? count - OVERLAY_ENTRY_COUNT : 0;
    char line[PROFLOAD_LINE_SIZE];
    for (int i = first; i < count; ++i) {
        const MapLoadProfileEntry &entry = mapLoadProfile.entries[i];
        Com_ProfileMapLoad_FormatEntry(entry, line);
        // Depth 2 starts at x 70. Sixteen rows end at y 310, above the totals, which start at 395.
        Com_ProfileMapLoad_DrawLine(line, 5.0f * entry.depth + 60.0f, 70.0f + 16.0f * (i - first), s_text);
    }
    Com_ProfileMapLoad_DrawTotals(s_text);
}
