/*
 * Checks the memory tracker from outside, by reading its global row tables, its category totals
 * and its printed report around allocations that the tests make themselves. The tracker's state is
 * shared by the whole process, so most tests take a snapshot with Totals(), register something
 * under a name of their own, and compare differences instead of absolute figures. They then
 * release what they registered, and several require the totals to return exactly to the first
 * snapshot. FindStaticRow and FindInfo locate a row by name, while Report() captures the printed
 * text for comparison. MemTrackReport wraps the zone calls for the tests that mostly look at that
 * text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/g_scr_builtins.h"
#include "glass/glass_allocator.h"
#include "qcommon/cmd.h"
#include "support/files_test_support.h"
#include "universal/com_hunk.h"
#include "universal/memory_test_support.h"
#include "universal/memtrack.h"
#include "win32/win_threads.h"

namespace {

// A zone block as the zone heap lays it out: the tracking header right before the caller's bytes.
struct FakeZoneBlock {
    // A char array needs no alignment padding, so data starts exactly sizeof(mem_track_node_t)
    // bytes in, which is the header size the tests pass with data. Sizes claimed for a block, such
    // as 9 * 1024, are bookkeeping only: data stays 16 bytes and must not be written to that
    // length.
    mem_track_node_t header;
    char data[16];
};

// Gives the first row whose name matches exactly, or nullptr. The result points into the live
// table, so two results can be compared with < to learn which row was registered first.
const mem_track_t *FindStaticRow(const char *name)
{
    for (int i = 0; i < g_staticsMemTrackCount; ++i) {
        if (!strcmp(g_staticsMemTrack[i].name, name))
            return &g_staticsMemTrack[i];
    }
    return nullptr;
}

// Looks only at the first count entries, the part in use. The pointer refers to a position in a
// live table that is kept most recently used first in the zone case, so look the row up again
// after other names have been tracked.
const MemInfo *FindInfo(const MemInfo *array, int count, const char *name)
{
    for (int i = 0; i < count; ++i) {
        if (!strcmp(array[i].info.name, name))
            return &array[i];
    }
    return nullptr;
}

// FindInfo stops at its first match and cannot show a duplicate; this scans on to the end, so a
// test can require one row per name.
int CountInfo(const MemInfo *array, int count, const char *name)
{
    int found = 0;
    for (int i = 0; i < count; ++i)
        found += !strcmp(array[i].info.name, name);
    return found;
}

// Counts matches that do not overlap, because each search resumes after the previous match: "aa"
// is found twice in "aaaa". The text searched for must not be empty, or the position would never
// advance.
int CountOf(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Returns a copy, so a snapshot keeps its figures while the tracker moves on.
TrackTotals Totals()
{
    TrackTotals totals;
    track_GetInfo(&totals);
    return totals;
}

// The capture has to exist before the report is printed; Stop() then hands over the text.
std::string Report()
{
    MemoryPrintCapture prints;
    track_PrintInfo();
    return prints.Stop();
}

TEST(MemTrackStartup, BuiltInRowsAndTheTrackersOwnTablesComeFirst)
{
    // The loop below indexes the first TRACK_COUNT rows, so a shorter table has to end the test
    // here.
    ASSERT_GE(g_staticsMemTrackCount, TRACK_COUNT);
    for (int i = 0; i < TRACK_COUNT; ++i) {
        const mem_track_t &row = g_staticsMemTrack[i];
        // The built-in rows sit at the index of their category. The hunk tests depend on this when
        // they read g_staticsMemTrack[TRACK_HUNK] directly.
        EXPECT_EQ(row.type, i);
        EXPECT_EQ(row.usage, TRACK_USAGE_BUILTIN);
        EXPECT_STREQ(row.filename, "");
        const char *expected = i == 1 ? "(hunk memory)" : i == 25 ? "(agp memory)" : "internal";
        EXPECT_STREQ(row.name, expected) << i;
    }

    const struct {
        const char *name;
        int size;
    } tables[] = {
        {"g_staticsMemTrack", 311296}, {"g_userhunk_track", 38912}, {"g_hunk_track", 79691776},
        {"g_hunklow_track", 9961472},
    };
    for (const auto &table : tables) {
        const mem_track_t *row = FindStaticRow(table.name);
        // A failed ASSERT leaves the test, so the null row is not read by the lines after it.
        ASSERT_NE(row, nullptr) << table.name;
        EXPECT_EQ(row->size[0], table.size) << table.name;
        EXPECT_EQ(row->type, TRACK_DEBUG);
        EXPECT_EQ(row->usage, TRACK_USAGE_STATIC);
        EXPECT_STREQ(row->filename, "memtrack");
    }
    ASSERT_NE(FindStaticRow("g_physicalMemInfoArray"), nullptr);
}

TEST(MemTrackStartup, StartupBuffersCarryTheEmptyLabel)
{
    const mem_track_t *row = FindStaticRow("g_largeLocalBuf");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->size[0], 524288);
    EXPECT_EQ(row->type, TRACK_MISC);
    EXPECT_STREQ(row->filename, "");
}

TEST(MemTrackStartup, TheServerGamesVehicleMethodTableIsAStaticRow)
{
    const auto vehicleMethods = GScr_GetBuiltinTable(4); // after functions, players and movers
    // Confirms that index 4 really selects the vehicle table. If the order of the built-in tables
    // changed, the size below would be compared with that of another table.
    ASSERT_STREQ(vehicleMethods.front().name, "attachpath");
    const mem_track_t *row = FindStaticRow("s_methods");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->size[0], static_cast<int>(vehicleMethods.size_bytes()));
    EXPECT_EQ(row->type, TRACK_SCRIPT);
    EXPECT_STREQ(row->filename, "g_vehicle");
}

// The renderer's rows carry their modules' labels; the debug stores are in the debug category.
TEST(MemTrackStartup, TheRenderersBuffersCarryTheirModules)
{
    const struct {
        const char *name, *module;
        int type;
    } rows[] = {{"debugGlobals", "r_debug", TRACK_DEBUG},       {"g_debugPolyVerts", "rb_debug", TRACK_DEBUG},
                {"g_debugLineVerts", "rb_debug", TRACK_DEBUG},   {"g_debugExternLineVerts", "rb_debug", TRACK_DEBUG},
                {"debugLineVerts", "rb_showcollision", TRACK_DEBUG}, {"sunFlareArray", "rb_sky", 21},
                {"g_overlayPoints", "rb_sunshadow", 21},         {"s_frontEndCmds", "r_rendercmds", 21},
                {"s_streamSourceInfo", "r_material", 21},        {"s_streamDestInfo", "r_material", 21},
                {"cubemapShotAxis", "r_screenshot", 21},         {"cubeShotGlob", "r_screenshot", 21},
                {"boxVerts", "r_model", 21},                     {"s_blendTable", "rb_state", 21},
                {"s_cullTable", "rb_state", 21},                 {"s_stencilOpTable", "rb_state", 21},
                {"s_stencilFuncTable", "rb_state", 21}};
    // The expected name is streamed into each check because all rows share the same lines, and a
    // failure would otherwise not tell which row was wrong.
    for (const auto &expected : rows) {
        const mem_track_t *row = FindStaticRow(expected.name);
        ASSERT_NE(row, nullptr) << expected.name;
        EXPECT_STREQ(row->filename, expected.module) << expected.name;
        EXPECT_EQ(row->type, expected.type) << expected.name;
    }
    EXPECT_EQ(FindStaticRow("boxVerts")->size[0], 288);
    EXPECT_EQ(FindStaticRow("s_blendTable")->size[0], 44);
    // The back end's modules register in their order: ... rb_showcollision, rb_state, ..., rb_sunshadow.
    EXPECT_LT(FindStaticRow("gfxCmdBufInput"), FindStaticRow("debugLineVerts"));
    EXPECT_LT(FindStaticRow("debugLineVerts"), FindStaticRow("s_blendTable"));
    EXPECT_LT(FindStaticRow("s_stencilFuncTable"), FindStaticRow("g_overlayPoints"));
}

TEST(MemTrackCategories, NamesAndSubtotalMembership)
{
    EXPECT_STREQ(g_mem_track_type_names[0], "debug");
    EXPECT_STREQ(g_mem_track_type_names[11], "ent/net");
    EXPECT_STREQ(g_mem_track_type_names[55], "min spec pc images");
    // These entries have empty names but still take up category indexes, so the indexes after them
    // count them.
    for (int separator : {4, 20, 28, 36, 56, 57})
        EXPECT_STREQ(g_mem_track_type_names[separator], "");
    EXPECT_STREQ(g_mem_track_usage_names[8], "usrhunk");

    for (int type = 0; type < TRACK_COUNT; ++type) {
        // The minimum PC total leaves out everything the current total leaves out, and types 17
        // and 19 as well. Type 17 therefore counts in the current total only, type 55 in neither,
        // and type 2 in both.
        const bool outOfCurrent = type == 0 || type == 1 || type == 3 || type == 39 || type == 55;
        const bool outOfMinPc = outOfCurrent || type == 17 || type == 19;
        EXPECT_EQ(track_IsCurrentTotalType(type), !outOfCurrent) << type;
        EXPECT_EQ(track_IsMinPcTotalType(type), !outOfMinPc) << type;
    }
}

TEST(MemTrackStatic, BadRegistrationsAssertAndAddNoRow)
{
    // With assertions captured, the bad calls return and the row count can be checked afterwards.
    MemoryAssertCapture asserts;
    const int count = g_staticsMemTrackCount;
    static char buffer[16];
    track_static_alloc(buffer, 0, "memtrack_zero", TRACK_MISC);
    // Either spacing of the condition is accepted in the assertion text.
    EXPECT_TRUE(asserts.Saw("(size>0)") || asserts.Saw("(size > 0)"));
    track_static_alloc(buffer, 16, "", TRACK_MISC);
    // The count covers both calls: one assertion for the zero size and one for the empty name.
    EXPECT_EQ(asserts.Count(), 2);
    EXPECT_EQ(g_staticsMemTrackCount, count);
}

TEST(MemTrackHunk, HunkAllocationMovesBytesBetweenCategories)
{
    MemoryAssertCapture asserts; // the hunk itself may not exist here, so its row can go negative
    const TrackTotals before = Totals();
    // The hunk's built-in row holds a running figure that falls as pieces are handed to other
    // categories, so it is remembered here to be compared twice below.
    const int hunkRow = g_staticsMemTrack[TRACK_HUNK].size[0];
    // Positions far above any real hunk offset, so clearing touches only these rows.
    track_hunk_alloc(1 << 20, 0x7FFFFF00, "memtrack_anim", TRACK_ANIMATION);
    track_hunklow_alloc(4096, 0x7FFFFF00, "memtrack_low", TRACK_SCRIPT);
    const TrackTotals during = Totals();
    EXPECT_EQ(during.typeTotal[TRACK_ANIMATION][0] - before.typeTotal[TRACK_ANIMATION][0], 1 << 20);
    // Both allocations come out of the hunk category: -1048576 - 4096 = -1052672.
    EXPECT_EQ(during.typeTotal[TRACK_HUNK][0] - before.typeTotal[TRACK_HUNK][0], -(1 << 20) - 4096);
    // The bytes only changed category, so the grand total stands still.
    EXPECT_EQ(during.total[0], before.total[0]);
    // The current total does grow, because it leaves the hunk category out but includes animation
    // and script. Bytes moved from the hunk to those two become visible in it.
    EXPECT_EQ(during.currentTotal - before.currentTotal, (1 << 20) + 4096);
    EXPECT_EQ(g_staticsMemTrack[TRACK_HUNK].size[0], hunkRow - (1 << 20) - 4096);
    EXPECT_EQ(g_hunk_track[g_hunk_track_count - 1].usage, TRACK_USAGE_HUNK);

    // 0x7FFFFEFF is one below the position 0x7FFFFF00 given to both rows, so each clear drops the
    // row its own table received.
    track_hunk_clear_to(0x7FFFFEFF);
    track_hunklow_clear_to(0x7FFFFEFF);
    const TrackTotals after = Totals();
    // Comparing the whole structure catches a change in any category or total, not just in the
    // ones used here.
    EXPECT_EQ(0, memcmp(&after, &before, sizeof(after)));
    EXPECT_EQ(g_staticsMemTrack[TRACK_HUNK].size[0], hunkRow);
}

TEST(MemTrackHunk, TheHunkReportsItsAllocations)
{
    // Unlike the test above, this one allocates from the real hunk, which must exist before a mark
    // can be taken.
    FilesTest_EnsureHunk();
    const int mark = Hunk_GetMarkHigh();
    const TrackTotals before = Totals();
    ASSERT_NE(Hunk_AllocAlign(1 << 20, 16, "memtrack_hunk_anim", TRACK_ANIMATION), nullptr);
    const TrackTotals during = Totals();
    EXPECT_EQ(during.typeTotal[TRACK_ANIMATION][0] - before.typeTotal[TRACK_ANIMATION][0], 1 << 20);
    EXPECT_EQ(during.typeTotal[TRACK_HUNK][0] - before.typeTotal[TRACK_HUNK][0], -(1 << 20));
    EXPECT_STREQ(g_hunk_track[g_hunk_track_count - 1].name, "memtrack_hunk_anim");
    const std::string report = Report();
    char line[256];
    // The report's size columns are in kilobytes, so the 1 << 20 bytes appear as 1048576 / 1024 =
    // 1024. The line is built with full padding, because the test compares the column layout too.
    snprintf(line, sizeof(line), "%-18s, %-10s, %7i, %7i, %-26s, %s\n", "animation", "hunk   ", 1024, 0,
             "memtrack_hunk_anim", "");
    EXPECT_NE(report.find(line), std::string::npos);

    // Going back to the mark releases the allocation, and the tracker has to follow without a
    // separate call from the test.
    Hunk_ClearToMarkHigh(mark);
    const TrackTotals after = Totals();
    EXPECT_EQ(after.typeTotal[TRACK_ANIMATION][0], before.typeTotal[TRACK_ANIMATION][0]);
    EXPECT_EQ(after.typeTotal[TRACK_HUNK][0], before.typeTotal[TRACK_HUNK][0]);
}

TEST(MemTrackZone, BlocksWithOneNameShareAnAggregatedRow)
{
    const TrackTotals before = Totals();
    FakeZoneBlock a;
    FakeZoneBlock b;
    // The tracker is given the address of data, not of the block, and reaches the header through
    // the header size in the last argument. The same size must be passed again to free the block.
    track_z_alloc(100, "memtrack_zone", TRACK_FX, a.data, 0, sizeof(mem_track_node_t));
    track_z_alloc(50, "memtrack_zone", TRACK_FX, b.data, 0, sizeof(mem_track_node_t));
    EXPECT_STREQ(a.header.data.name, "memtrack_zone");
    EXPECT_EQ(a.header.data.usage, TRACK_USAGE_MALLOC);
    const MemInfo *row = FindInfo(g_mallocMemInfoArray, g_mallocMemInfoCount, "memtrack_zone");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, &g_mallocMemInfoArray[0]); // most recently used first
    EXPECT_EQ(row->count, 2);
    EXPECT_EQ(row->info.size[0], 150);
    EXPECT_EQ(row->highestSize, 150);
    const TrackTotals during = Totals();
    EXPECT_EQ(during.typeTotal[TRACK_FX][0] - before.typeTotal[TRACK_FX][0], 150);
    // Each live block also adds 164 bytes to the debug category, so the two blocks add 328 there
    // besides their own 150 in TRACK_FX.
    EXPECT_EQ(during.typeTotal[TRACK_DEBUG][0] - before.typeTotal[TRACK_DEBUG][0], 2 * 164);

    track_z_free(TRACK_FX, a.data, sizeof(mem_track_node_t));
    track_z_free(TRACK_FX, b.data, sizeof(mem_track_node_t));
    // The row outlives its blocks: count and size fall to zero, while highestSize keeps the peak
    // of 100 + 50 = 150.
    row = FindInfo(g_mallocMemInfoArray, g_mallocMemInfoCount, "memtrack_zone");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->count, 0);
    EXPECT_EQ(row->info.size[0], 0);
    EXPECT_EQ(row->highestSize, 150);
    const TrackTotals after = Totals();
    EXPECT_EQ(0, memcmp(&after, &before, sizeof(after)));
}

// Glass work memory labels carry the block's size, which comes from the loaded glass data: the
// distinct names are not bounded by the code. A full aggregated table gives the least recently
// used row whose blocks are all freed to the new name; with none free it keeps no row, says so
// once, and the totals still count every byte.
TEST(MemTrackZone, AFullAggregatedTableReusesFreedRowsAndRefusesRowsOnceWithoutAsserting)
{
    // Each size gives a label not used before in this loop, and each block is freed at once, so a
    // full table still has rows to give away. The last size is 16 + TRACK_MEMINFO_MAX + 99, which
    // is 1615 for a table of 1500 rows, the number in the name expected below.
    for (int i = 0; i < TRACK_MEMINFO_MAX + 100; ++i)
        GlassWork_Free(GlassWork_Alloc(16 + i, "glass/g_glass.cpp", 7));
    EXPECT_EQ(TRACK_MEMINFO_MAX, g_mallocMemInfoCount);
    const char *newest = "Glass work memory 1615 g_glass.cpp(7)";
    ASSERT_STREQ(newest, g_mallocMemInfoArray[0].info.name);
    EXPECT_EQ(0, g_mallocMemInfoArray[0].count);
    EXPECT_EQ(1, CountInfo(g_mallocMemInfoArray, g_mallocMemInfoCount, newest)) << "one row per name";

    // Taken while the blocks of the first loop are all freed, so the differences below come from
    // the live blocks alone.
    const TrackTotals before = Totals();
    std::vector<void *> live;
    int bytes = 0;
    MemoryPrintCapture prints;
    // These blocks stay live, so their rows cannot be reused. There are ten more names than the
    // table has rows, so at least ten blocks must go without one. The 9 in the label keeps the
    // names apart from those of the first loop.
    for (int i = 0; i < TRACK_MEMINFO_MAX + 10; ++i) {
        live.push_back(GlassWork_Alloc(8 + i, "glass/g_glass.cpp", 9));
        bytes += 8 + i;
    }
    const std::string text = prints.Stop();
    // Several blocks are refused, yet the message may appear only once.
    EXPECT_EQ(1, CountOf(text, "track: g_mallocMemInfoArray is full;")) << text;
    const TrackTotals during = Totals();
    EXPECT_GE(during.typeTotal[TRACK_GLASS][0] - before.typeTotal[TRACK_GLASS][0], bytes)
        << "refused rows still count in the totals";
    for (void *block : live)
        GlassWork_Free(block);
    const TrackTotals after = Totals();
    EXPECT_EQ(before.typeTotal[TRACK_GLASS][0], after.typeTotal[TRACK_GLASS][0]);
    // With the live blocks freed there are reusable rows again, and the new name must reach the
    // front of the table.
    GlassWork_Free(GlassWork_Alloc(4, "glass/g_glass.cpp", 11));
    EXPECT_STREQ("Glass work memory 4 g_glass.cpp(11)", g_mallocMemInfoArray[0].info.name)
        << "a freed table takes rows again";
}

TEST(MemTrackZone, FreeWithAnotherCategoryAsserts)
{
    MemoryAssertCapture asserts;
    FakeZoneBlock a;
    track_z_alloc(10, "memtrack_wrongtype", TRACK_FX, a.data, 0, sizeof(mem_track_node_t));
    // The block's header remembers the category it was allocated with, and the free compares that
    // with its own argument. The assertion text shows both: 9 is TRACK_FX as stored, 10 is the
    // value passed here.
    track_z_free(TRACK_FX + 1, a.data, sizeof(mem_track_node_t));
    EXPECT_TRUE(asserts.Saw("node->data.type == type\n\t9, 10"));
}

TEST(MemTrackTemp, TemporaryRowsCountAndKeepTheHighWater)
{
    track_temp_alloc(100, 5000, 77, "memtrack_temp");
    // Names are matched without regard to case, so this call adds to the first row instead of
    // starting another: count 2, size 100 + 50 = 150.
    track_temp_alloc(50, 4000, 77, "MEMTRACK_TEMP");
    const MemInfo *row = FindInfo(g_tempMemInfoArray, g_tempMemInfoCount, "memtrack_temp");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->count, 2);
    EXPECT_EQ(row->info.size[0], 150);
    // The second call came with 4000, below the 5000 already recorded, so the high water stays.
    // The size stored with it also stays at the 100 bytes in use at that moment and does not
    // become 150.
    EXPECT_EQ(row->highWater, 5000);
    EXPECT_EQ(row->sizeAtHighWater, 100);
    // The temporary calls take no category argument; the row is filed under TRACK_MISC.
    EXPECT_EQ(row->info.type, TRACK_MISC);
    track_temp_free(50, 77, "memtrack_temp");
    // Freeing a name that has no row must leave the other rows alone: only the 50 bytes of the
    // line before are taken off.
    track_temp_free(50, 77, "memtrack_absent");
    EXPECT_EQ(row->info.size[0], 100);
    EXPECT_EQ(row->count, 1);
    // Clears by the id 77 that the allocations were made with, without naming a row.
    track_temp_clear(77);
    EXPECT_EQ(row->info.size[0], 0);

    // The high variant has its own table, so the name must be found there and be absent from the
    // low one.
    track_temp_high_alloc(30, 10, 78, "memtrack_temp_high");
    EXPECT_NE(FindInfo(g_tempHighMemInfoArray, g_tempHighMemInfoCount, "memtrack_temp_high"), nullptr);
    EXPECT_EQ(FindInfo(g_tempMemInfoArray, g_tempMemInfoCount, "memtrack_temp_high"), nullptr);
}

TEST(MemTrackUserHunk, RowsAreRemovedByAddressAndRange)
{
    // Rows may exist already, so the test counts from here. The area only supplies addresses, at
    // offsets 0, 8 and 40.
    const int count = g_userhunk_track_count;
    char area[64];
    track_userhunk_alloc(8, area, "memtrack_uh", TRACK_MISC);
    track_userhunk_alloc(8, area + 8, "memtrack_uh", TRACK_MISC);
    track_userhunk_alloc(8, area + 40, "memtrack_uh", TRACK_MISC);
    track_userhunk_free(area + 8);
    EXPECT_EQ(g_userhunk_track_count, count + 2);
    // A row is removed only by the exact address it was registered with. Offset 9 lies inside the
    // second piece but matches no row.
    track_userhunk_free(area + 9);
    EXPECT_EQ(g_userhunk_track_count, count + 2);
    // The range covers offsets 0 to 39, so it takes the row at 0 and leaves the one at 40: the end
    // is exclusive.
    track_userhunk_free_range(area, 40);
    ASSERT_EQ(g_userhunk_track_count, count + 1);
    // The surviving row must have moved to index count, directly behind the rows that were there
    // before the test.
    EXPECT_EQ(static_cast<uint32_t>(g_userhunk_track[count].pos), reinterpret_cast<uintptr_t>(area + 40));
    // One byte more makes offset 40 fall inside the range, and the last row goes.
    track_userhunk_free_range(area, 41);
    EXPECT_EQ(g_userhunk_track_count, count);
}

// Alloc and Free supply the address and header size that belong to a FakeZoneBlock. The type given
// to Free must be the one given to Alloc, since the tracker asserts on a difference.
class MemTrackReport : public ::testing::Test {
protected:
    void SetUp() override { Sys_InitMainThread(); }
    void Alloc(FakeZoneBlock *block, int size, const char *name, int type)
    {
        track_z_alloc(size, name, type, block->data, 0, sizeof(mem_track_node_t));
    }
    void Free(FakeZoneBlock *block, int type) { track_z_free(type, block->data, sizeof(mem_track_node_t)); }
};

TEST_F(MemTrackReport, MeminfoPrintsDetailRowsFromEightKilobytes)
{
    FilesTest_EnsureHunk(); // registers "meminfo"
    FakeZoneBlock big;
    FakeZoneBlock small;
    // The two sizes sit on either side of the limit for detail rows: 8192 bytes are listed, as 8
    // kilobytes, and 8191 bytes are not.
    Alloc(&big, 8192, "memtrack_8192", TRACK_MISC);
    Alloc(&small, 8191, "memtrack_8191", TRACK_MISC);
    MemoryPrintCapture prints;
    // Runs the console command instead of calling the print function, so the command's
    // registration is tested along with the text.
    Cbuf_ExecuteBuffer("meminfo\n", 0, 0, nullptr);
    const std::string report = prints.Stop();
    Free(&big, TRACK_MISC);
    Free(&small, TRACK_MISC);

    char line[256];
    snprintf(line, sizeof(line), "\n%-18s  %-10s  %7s  %7s  %-26s  %s\n\n", "-type-", "-alocator-", "-MRAM-", "-LRAM-",
             "-instance-", "-filename-");
    // Position 0 means that nothing is printed ahead of the column headings.
    EXPECT_EQ(report.find(line), 0u);
    snprintf(line, sizeof(line), "%-18s, %-10s, %7i, %7i, %-26s, %s\n", "misc", "malloc ", 8, 0, "memtrack_8192", "");
    EXPECT_NE(report.find(line), std::string::npos) << report;
    EXPECT_EQ(report.find("memtrack_8191"), std::string::npos);
    snprintf(line, sizeof(line), "\ntotals:\n%-20s -MRAM- \t-LRAM-\n", "-type-");
    EXPECT_NE(report.find(line), std::string::npos);
    EXPECT_NE(report.find("\nTOTAL "), std::string::npos);
    EXPECT_NE(report.find("current total      "), std::string::npos);
    EXPECT_NE(report.find("min pc total       "), std::string::npos);
    EXPECT_EQ(report.substr(report.size() - 2), "\n\n");
}

TEST_F(MemTrackReport, SameRowFromTwoTablesIsPrintedOnceSummed)
{
    FakeZoneBlock block;
    Alloc(&block, 9 * 1024, "memtrack_merge", TRACK_MISC);
    // The same name and category now exist in the zone table and in the physical table. The report
    // must join them into one line of 9 + 9 = 18 kilobytes, shown under the malloc label.
    track_physical_alloc(9 * 1024, "memtrack_merge", TRACK_MISC, 0);
    const std::string report = Report();
    // A negative size gives physical bytes back. Both releases come before the ASSERT below, which
    // returns at once on failure and would leave the tracker counting a block whose stack frame is
    // gone.
    track_physical_alloc(-9 * 1024, "memtrack_merge", TRACK_MISC, 0);
    Free(&block, TRACK_MISC);

    const size_t first = report.find("memtrack_merge");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(report.find("memtrack_merge", first + 1), std::string::npos);
    char line[256];
    snprintf(line, sizeof(line), "%-18s, %-10s, %7i, %7i, %-26s, %s\n", "misc", "malloc ", 18, 0, "memtrack_merge", "");
    EXPECT_NE(report.find(line), std::string::npos) << report;
}

TEST_F(MemTrackReport, CategoryTotalsNeedMoreThanAKilobyte)
{
    // Nothing else of this system lives in the emblem category.
    FakeZoneBlock block;
    // Exactly 1024 bytes are not enough for a category line; the next case shows that 1025 are.
    Alloc(&block, 1024, "memtrack_emblem", TRACK_EMBLEM);
    std::string report = Report();
    Free(&block, TRACK_EMBLEM);
    EXPECT_EQ(report.find("\nemblem "), std::string::npos);

    Alloc(&block, 1025, "memtrack_emblem", TRACK_EMBLEM);
    report = Report();
    Free(&block, TRACK_EMBLEM);
    char line[128];
    // The line appears although its figure is rounded away: 1025 / 1048576 is about 0.00098 and
    // prints as 0.00.
    snprintf(line, sizeof(line), "\n%-20s %6.2f \t%6.2f\n", "emblem", 1025 / 1048576.0, 0.0);
    EXPECT_NE(report.find(line), std::string::npos);
}

TEST_F(MemTrackReport, LeakCheckNamesLiveBlocksOfTheExecutable)
{
    // The leak check asserts on its total, so without the capture the test could not go on to look
    // at the text.
    MemoryAssertCapture asserts;
    FakeZoneBlock leaked;
    FakeZoneBlock ignored;
    Alloc(&leaked, 10, "memtrack_leak", TRACK_MISC);
    // Live like the other block, but the leak check passes over this name.
    Alloc(&ignored, 10, "MSS_MallocCallback", TRACK_MISC);
    MemoryPrintCapture prints;
    track_CheckLeaks(TRACK_MODULE_EXE);
    const std::string text = prints.Stop();
    Free(&ignored, TRACK_MISC);
    Free(&leaked, TRACK_MISC);
    EXPECT_NE(text.find("Error: memory leak of 'memtrack_leak' in exe"), std::string::npos);
    EXPECT_EQ(text.find("MSS_MallocCallback"), std::string::npos);
    // The text is matched only up to the number, so other live blocks in the total do not matter.
    EXPECT_TRUE(asserts.Saw("Total memory leak in 'exe': "));
}

TEST(MemTrackTotals, GrandTotalIsTheSumOfTheCategories)
{
    const TrackTotals totals = Totals();
    int sums[2] = {};
    int current = 0;
    for (int type = 0; type < TRACK_COUNT; ++type) {
        for (int l = 0; l < 2; ++l) {
            sums[l] += totals.typeTotal[type][l];
            // Both locations count toward the current total, while the grand total is kept for
            // each location separately.
            if (track_IsCurrentTotalType(type))
                current += totals.typeTotal[type][l];
        }
    }
    EXPECT_EQ(sums[0], totals.total[0]);
    EXPECT_EQ(sums[1], totals.total[1]);
    EXPECT_EQ(current, totals.currentTotal);
}

// A category's reset takes its bytes out of every total and leaves the other categories.
TEST(MemTrackTotals, ResettingACategoryTakesItsBytesOutOfTheTotals)
{
    const int category = TRACK_DELIMITER6; // no allocator uses it
    const TrackTotals before = Totals();
    // The later checks expect the absolute values 0 and -100 in this category, which holds only if
    // it starts empty.
    ASSERT_EQ(0, before.typeTotal[category][0]);
    track_physical_alloc(100, "memtrack_reset", category, TRACK_LOCATION_MRAM);
    const TrackTotals during = Totals();
    // The values just outside the valid range, one on each side, must change nothing.
    for (const int bad : {-1, static_cast<int>(TRACK_COUNT)}) {
        MemTrack_ResetCategory(bad);
        const TrackTotals same = Totals();
        EXPECT_EQ(0, memcmp(&same, &during, sizeof(same))) << bad;
    }
    MemTrack_ResetCategory(category);
    const TrackTotals after = Totals();
    EXPECT_EQ(0, after.typeTotal[category][0]);
    // The category belongs to the current total and the minimum PC total too, so the reset takes
    // the same 100 bytes from all three.
    EXPECT_EQ(during.total[0] - 100, after.total[0]);
    EXPECT_EQ(during.currentTotal - 100, after.currentTotal);
    EXPECT_EQ(during.minPcTotal - 100, after.minPcTotal);
    for (int type = 0; type < TRACK_COUNT; ++type) {
        if (type != category) {
            EXPECT_EQ(during.typeTotal[type][0], after.typeTotal[type][0]) << type;
        }
    }
    // Released after the reset, the block counts below zero until the next allocation; the tables
    // are left as they were.
    track_physical_alloc(-100, "memtrack_reset", category, TRACK_LOCATION_MRAM);
    EXPECT_EQ(-100, Totals().typeTotal[category][0]);
    // Adds the 100 bytes to a category standing at -100, which brings it to 0 and the totals back
    // to the first snapshot.
    track_physical_alloc(100, "memtrack_reset", category, TRACK_LOCATION_MRAM);
    const TrackTotals restored = Totals();
    EXPECT_EQ(0, memcmp(&restored, &before, sizeof(restored)));
}

} // namespace
