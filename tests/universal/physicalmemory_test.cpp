/*
 * Tests the physical memory block, which hands out space upward from its low end and downward from
 * its high end. An allocation is opened by name, pieces are taken from it, it is closed, and later
 * it is freed by that name. The fixture records both ends before each test and requires the same
 * positions and list counts afterwards, so a test has to undo what it does. Expected addresses are
 * worked out from the recorded ends, since other owners may already hold memory.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "qcommon/com_error.h"
#include "qcommon/com_quit.h"
#include "universal/memory_test_support.h"
#include "universal/memtrack.h"
#include "universal/physicalmemory.h"

namespace {

// Returns a pointer into the live table, or nullptr if no row has exactly this name.
const MemInfo *FindPhysicalRow(const char *name)
{
    for (int i = 0; i < g_physicalMemInfoCount; ++i) {
        if (!strcmp(g_physicalMemInfoArray[i].info.name, name))
            return &g_physicalMemInfoArray[i];
    }
    return nullptr;
}

// Physical memory lives for the process, and owners such as the asset database keep blocks of
// it for good: each test works from the ends as it finds them, with no allocation left open.
class PhysicalMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The block is set up once and then shared by all later tests in the process.
        if (!g_physicalMemory.buf)
            PMem_Init();
        // A name here means an allocation is still open, and a test could not start its own from a
        // known state.
        ASSERT_EQ(Low().allocName, nullptr);
        ASSERT_EQ(High().allocName, nullptr);
        m_low = Low().pos;
        m_high = High().pos;
        m_lowCount = Low().allocListCount;
        m_highCount = High().allocListCount;
        // Offsets below are from a page-aligned low end.
        ASSERT_EQ(m_low % 4096, 0);
        // With this end on a page boundary too, rounding down to 16 gives offsets that can be
        // written as plain numbers.
        ASSERT_EQ(m_high % 4096, 0);
    }
    void TearDown() override
    {
        // A position or count that differs here means that the test left something allocated.
        EXPECT_EQ(Low().pos, m_low);
        EXPECT_EQ(High().pos, m_high);
        EXPECT_EQ(Low().allocListCount, m_lowCount);
        EXPECT_EQ(High().allocListCount, m_highCount);
    }

    int m_low = 0;
    int m_high = 0;
    int m_lowCount = 0;
    int m_highCount = 0;

    static PhysicalMemoryPrim &Low() { return g_physicalMemory.prim[PHYS_ALLOC_LOW]; }
    static PhysicalMemoryPrim &High() { return g_physicalMemory.prim[PHYS_ALLOC_HIGH]; }

    static void Open(const char *name, int allocType, int type = TRACK_MISC) { PMem_BeginAlloc(name, allocType, type); }
    static void *Take(int size, int alignment, int allocType, const char *name, int protect = 0, int type = TRACK_MISC)
    {
        return PMem_Alloc(size, alignment, protect, allocType, name, type, __FILE__, __LINE__);
    }
};

TEST_F(PhysicalMemoryTest, InitSetsUpTheMainBlock)
{
    EXPECT_STREQ(g_physicalMemory.name, "main");
    EXPECT_EQ(g_physicalMemory.size, 0x10000000);
    // Both free ends are committed memory.
    g_physicalMemory.buf[m_low] = 1;
    g_physicalMemory.buf[m_high - 1] = 1;
}

TEST_F(PhysicalMemoryTest, LowEndAlignsUpward)
{
    MemoryPrintCapture prints;
    Open("pm_low", PHYS_ALLOC_LOW);
    char *a = static_cast<char *>(Take(1, 1, PHYS_ALLOC_LOW, "pm_low"));
    // The first byte moves the position to m_low + 1, which is rounded up to m_low + 4096 for this
    // piece. Its single byte then ends at m_low + 4097.
    char *b = static_cast<char *>(Take(1, 4096, PHYS_ALLOC_LOW, "pm_low"));
    PMem_EndAlloc("pm_low", PHYS_ALLOC_LOW);
    EXPECT_EQ(a, g_physicalMemory.buf + m_low);
    EXPECT_EQ(b, g_physicalMemory.buf + m_low + 4096);
    EXPECT_EQ(Low().pos, m_low + 4097);
    // Freeing returns to where the allocation began, so the alignment gap goes with it.
    PMem_Free("pm_low");
    EXPECT_EQ(Low().pos, m_low);
    EXPECT_EQ(Low().allocListCount, m_lowCount);
}

TEST_F(PhysicalMemoryTest, HighEndAlignsDownward)
{
    MemoryPrintCapture prints;
    Open("pm_high", PHYS_ALLOC_HIGH);
    // At the high end the size is subtracted first and the result is rounded down: m_high - 10
    // becomes m_high - 16.
    char *p = static_cast<char *>(Take(10, 16, PHYS_ALLOC_HIGH, "pm_high"));
    PMem_EndAlloc("pm_high", PHYS_ALLOC_HIGH);
    EXPECT_EQ(p, g_physicalMemory.buf + m_high - 16);
    EXPECT_EQ(High().pos, m_high - 16);
    PMem_Free("pm_high");
    EXPECT_EQ(High().pos, m_high);
}

TEST_F(PhysicalMemoryTest, AllocationThatMeetsTheOtherEndExactlySucceeds)
{
    MemoryPrintCapture prints;
    // Both ends are multiples of 4096, so each half is a multiple of 2048. The alignment of 16
    // adds no padding, and the two positions meet exactly.
    const int room = m_high - m_low;
    Open("pm_all_high", PHYS_ALLOC_HIGH);
    Take(room / 2, 16, PHYS_ALLOC_HIGH, "pm_all_high");
    PMem_EndAlloc("pm_all_high", PHYS_ALLOC_HIGH);
    Open("pm_all_low", PHYS_ALLOC_LOW);
    Take(room - room / 2, 16, PHYS_ALLOC_LOW, "pm_all_low");
    PMem_EndAlloc("pm_all_low", PHYS_ALLOC_LOW);
    EXPECT_EQ(PMem_GetOverAllocation(), 0);
    EXPECT_EQ(Low().pos, High().pos);
    PMem_Free("pm_all_low");
    PMem_Free("pm_all_high");
}

TEST_F(PhysicalMemoryTest, OverAllocationEndsTheProcess)
{
    // The threadsafe style runs the test binary again for the child process, so the exit happens
    // there and this process keeps its memory block unchanged.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Open("pm_over", PHYS_ALLOC_LOW);
            Take(PHYS_MEMORY_SIZE + 1, 1, PHYS_ALLOC_LOW, "pm_over");
        },
        ::testing::ExitedWithCode(255), "Out of memory");
    // The excess is 16 rather than 1, which keeps the size a multiple of the alignment.
    EXPECT_EXIT(
        {
            Open("pm_over", PHYS_ALLOC_HIGH);
            Take(PHYS_MEMORY_SIZE + 16, 16, PHYS_ALLOC_HIGH, "pm_over");
        },
        ::testing::ExitedWithCode(255), "Out of memory");
}

TEST_F(PhysicalMemoryTest, FreesMustComeInReverseOrder)
{
    MemoryPrintCapture prints;
    Open("pm_first", PHYS_ALLOC_LOW);
    Take(100, 4, PHYS_ALLOC_LOW, "pm_first");
    PMem_EndAlloc("pm_first", PHYS_ALLOC_LOW);
    Open("pm_second", PHYS_ALLOC_LOW);
    Take(100, 4, PHYS_ALLOC_LOW, "pm_second");
    PMem_EndAlloc("pm_second", PHYS_ALLOC_LOW);

    PMem_Free("pm_second");
    // The position returns to the start of pm_second, which is right behind the 100 bytes of
    // pm_first because 100 is already a multiple of 4.
    EXPECT_EQ(Low().pos, m_low + 100);
    PMem_Free("pm_first");
    EXPECT_EQ(Low().pos, m_low);

    Open("pm_first", PHYS_ALLOC_LOW);
    Take(100, 4, PHYS_ALLOC_LOW, "pm_first");
    PMem_EndAlloc("pm_first", PHYS_ALLOC_LOW);
    Open("pm_second", PHYS_ALLOC_LOW);
    Take(100, 4, PHYS_ALLOC_LOW, "pm_second");
    PMem_EndAlloc("pm_second", PHYS_ALLOC_LOW);
    bool raised = false;
    try {
        // pm_second lies above pm_first and is still allocated, so this free is out of order and
        // raises a fatal error, which arrives here as an exception.
        PMem_Free("pm_first");
    } catch (const ComErrorUnwind &) {
        raised = true;
    }
    // Cleared by hand, because the next error would otherwise be taken for a recursive one.
    com_errorEntered = 0;
    EXPECT_TRUE(raised);
    EXPECT_EQ(Com_GetErrorCode(), ERR_FATAL);
    EXPECT_STREQ(Com_GetErrorMessage(), "free does not match allocation");
    // The report came before the error.
    EXPECT_NE(prints.Stop().find("totals:"), std::string::npos);

    // The later free takes the nameless entry below it along.
    PMem_Free("pm_second");
    EXPECT_EQ(Low().allocListCount, m_lowCount);
    // Sets the position directly, so that TearDown and later tests find the recorded low end after
    // the forced wrong order.
    Low().pos = m_low;
}

TEST_F(PhysicalMemoryTest, FreeOfAnUnknownNameOnlyPrints)
{
    MemoryPrintCapture prints;
    PMem_Free("pm_nobody");
    // The caller does not say which end holds the name: both are tried, low first, and each prints
    // its line.
    EXPECT_EQ(prints.Stop(), "PMem_Free( pm_nobody, Low )\nPMem_Free( pm_nobody, High )\n");
}

TEST_F(PhysicalMemoryTest, FreeWhileQuittingDoesNothing)
{
    MemoryPrintCapture prints;
    Open("pm_quit", PHYS_ALLOC_LOW);
    Take(64, 4, PHYS_ALLOC_LOW, "pm_quit");
    PMem_EndAlloc("pm_quit", PHYS_ALLOC_LOW);
    com_quitting = true;
    PMem_Free("pm_quit");
    // Has to be reset before the second free, which would otherwise do nothing either and leave 64
    // bytes behind.
    com_quitting = false;
    EXPECT_EQ(prints.Stop(), "");
    EXPECT_EQ(Low().pos, m_low + 64);
    PMem_Free("pm_quit");
    EXPECT_EQ(Low().pos, m_low);
}

TEST_F(PhysicalMemoryTest, TrackingFoldsNamedPiecesIntoTheirAllocation)
{
    MemoryPrintCapture prints;
    TrackTotals before;
    track_GetInfo(&before);

    Open("pm_tracked", PHYS_ALLOC_LOW, TRACK_FASTFILE);
    Take(100, 4, PHYS_ALLOC_LOW, "pm_tracked", 0, TRACK_FASTFILE);
    // This call gives no allocation name. Its row is named after the open allocation followed by
    // file and line, giving "pm_tracked::pm_file.cpp 7".
    PMem_AllocNamed(50, 4, 0, PHYS_ALLOC_LOW, TRACK_FASTFILE, "pm_file.cpp", 7);
    // The INT_MIN protection value sends these bytes to the second location, size[1]. The position
    // stands at 100 + 50 = 150 and is aligned to 152, so 2 + 64 = 66 bytes are counted.
    Take(64, 4, PHYS_ALLOC_LOW, "pm_tracked", INT_MIN, TRACK_FASTFILE);
    PMem_EndAlloc("pm_tracked", PHYS_ALLOC_LOW);

    const MemInfo *row = FindPhysicalRow("pm_tracked");
    const MemInfo *piece = FindPhysicalRow("pm_tracked::pm_file.cpp 7");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(row->info.size[0], 100);
    EXPECT_EQ(row->info.size[1], 66); // with the 2 bytes of alignment before it
    EXPECT_EQ(row->info.usage, TRACK_USAGE_PHYSICAL);
    // Only the two pieces taken under the allocation's own name count here; the named piece has
    // its own row.
    EXPECT_EQ(row->count, 2);
    EXPECT_EQ(piece->info.size[0], 50);

    TrackTotals during;
    track_GetInfo(&during);
    EXPECT_EQ(during.typeTotal[TRACK_FASTFILE][0] - before.typeTotal[TRACK_FASTFILE][0], 150);
    EXPECT_EQ(during.typeTotal[TRACK_FASTFILE][1] - before.typeTotal[TRACK_FASTFILE][1], 66);
    // Both locations are included: 150 + 66 = 216.
    EXPECT_EQ(during.currentTotal - before.currentTotal, 216);

    PMem_Free("pm_tracked");
    piece = FindPhysicalRow("pm_tracked::pm_file.cpp 7");
    row = FindPhysicalRow("pm_tracked");
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->info.size[0], 0);
    // The whole span is released as one, so the count falls by one, from 2 to 1, although two
    // pieces were taken.
    EXPECT_EQ(row->count, 1);
    TrackTotals after;
    track_GetInfo(&after);
    // The release is counted at location 0 for the whole span.
    EXPECT_EQ(after.typeTotal[TRACK_FASTFILE][0] + after.typeTotal[TRACK_FASTFILE][1],
              before.typeTotal[TRACK_FASTFILE][0] + before.typeTotal[TRACK_FASTFILE][1]);
    // Location 0 ends 66 below its start and location 1 stays 66 above, so only sums over both
    // locations, like this one, match again.
    EXPECT_EQ(after.currentTotal, before.currentTotal);
}

TEST_F(PhysicalMemoryTest, MisuseAsserts)
{
    // With assertions captured, each misuse returns and the next one can be tried.
    MemoryAssertCapture asserts;
    Open("pm_open", PHYS_ALLOC_LOW);
    PMem_EndAlloc("pm_other", PHYS_ALLOC_LOW);
    EXPECT_TRUE(asserts.Saw("(I_stricmp( prim->allocName, name ) == 0)"));
    // Forgets the first assertion, so the next check can only be met by the bad allocType.
    asserts.Clear();
    PMem_BeginAlloc("pm_bad", 2, TRACK_MISC);
    EXPECT_TRUE(asserts.Saw("allocType doesn't index PHYS_ALLOC_COUNT"));
    MemoryPrintCapture prints;
    // Gives back the allocation opened above, so that TearDown finds the ends unchanged.
    PMem_Free("pm_open");
    EXPECT_EQ(Low().allocListCount, m_lowCount);
}

} // namespace
