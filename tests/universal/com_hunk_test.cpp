/*
 * Exercises the hunk, one block whose low end grows upward and whose high end grows downward, with
 * permanent and temporary allocations at both. The fixture tests start from a cleared hunk, so
 * sizes and offsets can be stated as exact numbers. Expected errors are caught by FilesRaises and
 * then read from com_errorMessage, while failed asserts are counted by a capture object. The last
 * test needs a process without a hunk, so it runs in a child and does not use the fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qcommon/cmd.h"
#include "support/files_test_support.h"
#include "universal/com_hunk.h"

// The protection of the mapping that holds addr, as /proc/self/maps shows it ("rw-p", "---p").
static std::string PageProtection(const void *addr)
{
    FILE *maps = fopen("/proc/self/maps", "r");
    if (!maps)
        return "";
    const uintptr_t a = reinterpret_cast<uintptr_t>(addr);
    char line[512];
    std::string result;
    while (fgets(line, sizeof(line), maps)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[8] = {};
        if (sscanf(line, "%lx-%lx %7s", &start, &end, perms) == 3 && a >= start && a < end) {
            result = perms;
            break;
        }
    }
    fclose(maps);
    return result;
}

// Leaves the hunk empty before and after a test, so blocks a test leaves allocated cannot shift
// the addresses the next one measures.
class HunkMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_EnsureHunk();
        Hunk_Clear();
    }
    void TearDown() override { Hunk_Clear(); }

    // Zero-size allocations at both ends give the block's two ends.
    static int Total()
    {
        // Zero bytes move neither end of a cleared hunk, so the difference is its full size; after
        // other allocations it would be the gap left between the ends.
        uint8_t *low = static_cast<uint8_t *>(Hunk_AllocLowAlign(0, 16, "low end", 12));
        uint8_t *high = static_cast<uint8_t *>(Hunk_AllocAlign(0, 16, "high end", 12));
        return static_cast<int>(high - low);
    }
};

TEST_F(HunkMemory, TempBlocksAreLastInFirstOut)
{
    uint8_t *a = static_cast<uint8_t *>(Hunk_AllocateTempMemory(0, "a"));
    uint8_t *b = static_cast<uint8_t *>(Hunk_AllocateTempMemory(0, "b"));
    EXPECT_EQ(b - a, 16) << "a zero-size block advances by its header alone";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    uint8_t *c = static_cast<uint8_t *>(Hunk_AllocateTempMemory(5, "c"));
    uint8_t *d = static_cast<uint8_t *>(Hunk_AllocateTempMemory(1, "d"));
    EXPECT_EQ(d - c, 32) << "5 bytes round up to the next 16 before the next header";
    Hunk_FreeTempMemory(d);
    Hunk_FreeTempMemory(c);
    Hunk_FreeTempMemory(b);
    Hunk_FreeTempMemory(a);
    EXPECT_EQ(Hunk_AllocateTempMemory(0, "again"), a);
    Hunk_ClearTempMemory();
    Hunk_AssertTempMemoryClear();
}

TEST_F(HunkMemory, FreeOutOfOrderAsserts)
{
    void *first = Hunk_AllocateTempMemory(64, "first");
    Hunk_AllocateTempMemory(64, "second");
    FilesAssertCapture asserts;
    // The second block still lies on top, which breaks the last-in, first-out rule. The capture
    // records the failure so the test can go on, and TearDown drops what remains.
    Hunk_FreeTempMemory(first);
    EXPECT_EQ(asserts.Count(), 1);
}

TEST_F(HunkMemory, DoubleFreeIsBadMagic)
{
    // These permanent bytes share the page with the temporary block, so its header can still be
    // read at the second free and is found to be no longer valid.
    Hunk_AllocLow(100, "keeps the page", 12);
    void *p = Hunk_AllocateTempMemory(10, "twice");
    Hunk_FreeTempMemory(p);
    EXPECT_TRUE(FilesRaises([&] { Hunk_FreeTempMemory(p); }));
    EXPECT_STREQ(com_errorMessage, "\x15Hunk_FreeTempMemory: bad magic");

    // Without anything below it the block's page is given back on the first free.
    Hunk_Clear();
    void *q = Hunk_AllocateTempMemory(10, "alone");
    Hunk_FreeTempMemory(q);
    EXPECT_TRUE(FilesRaises([&] { Hunk_FreeTempMemory(q); }));
    EXPECT_STREQ(com_errorMessage, "\x15Hunk_FreeTempMemory: bad magic");
}

TEST_F(HunkMemory, ExactFitSucceedsOneMoreByteFails)
{
    const int total = Total();
    EXPECT_EQ(total, 0xF00000) << "no useFastFile dvar: the fast-file size";

    // The 16-byte header fills the remainder: total - 16 + 16 is the whole hunk. With total - 15
    // the need is 15728641 bytes, one more than the 15728640 there are.
    EXPECT_NE(Hunk_AllocateTempMemory(total - 16, "exact"), nullptr);
    Hunk_ClearTempMemory();
    FilesPrintCapture prints;
    EXPECT_TRUE(FilesRaises([&] { Hunk_AllocateTempMemory(total - 15, "too big"); }));
    EXPECT_STREQ(com_errorMessage, "\x15Hunk_AllocateTempMemory: failed on 15728641 bytes (total 15 MB, low 15 MB, "
                                   "high 0 MB), needs 1 more hunk bytes");
    // The memory report comes out before the error is raised.
    EXPECT_TRUE(prints.Saw("-type-")) << prints.Text().substr(0, 400);

    uint8_t *high = static_cast<uint8_t *>(Hunk_AllocAlign(total, 16, "whole", 12));
    EXPECT_EQ(high[0], 0);
    Hunk_Clear();
    // The refused request is counted in the reported end, hence 15 MB high on a hunk that was just
    // cleared.
    EXPECT_TRUE(FilesRaises([&] { Hunk_AllocAlign(total + 1, 16, "whole+1", 12); }));
    EXPECT_STREQ(com_errorMessage, "\x15Hunk_AllocAlign failed on 15728641 bytes (total 15 MB, low 0 MB, high 15 MB)");
    EXPECT_TRUE(FilesRaises([&] { Hunk_AllocLowAlign(total + 1, 16, "low+1", 12); }));
    EXPECT_STREQ(com_errorMessage,
                 "\x15Hunk_AllocLowAlign failed on 15728641 bytes (total 15 MB, low 15 MB, high 0 MB)");
    EXPECT_TRUE(FilesRaises([&] { Hunk_AllocateTempMemoryHigh(total + 1, "high+1"); }));
    EXPECT_EQ(Hunk_Used(), 0) << "a failed allocation changes neither end";
}

TEST_F(HunkMemory, PermanentAllocationsAlignAndZero)
{
    uint8_t *a = static_cast<uint8_t *>(Hunk_AllocLow(1, "one", 12));
    uint8_t *b = static_cast<uint8_t *>(Hunk_AllocLowAlign(0, 64, "empty", 12));
    uint8_t *c = static_cast<uint8_t *>(Hunk_AllocLowAlign(8, 64, "eight", 12));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    // One byte moves the low end to 1, and aligning to 64 moves it to 64. The 8 bytes of c then
    // bring it to 72.
    EXPECT_EQ(b - a, 64);
    EXPECT_EQ(c, b) << "a zero-size allocation moves its end only by the alignment gap";

    uint8_t *h1 = static_cast<uint8_t *>(Hunk_Alloc(100, "h1", 12));
    uint8_t *h2 = static_cast<uint8_t *>(Hunk_AllocAlign(10, 4096, "h2", 12));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h1) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h2) % 4096, 0u);
    EXPECT_LT(h2, h1);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(h1[i], 0);
    // The low end stands at 72. At the high end 100 bytes align to 128 below the top, and 10 more
    // make 138, which aligns to 4096.
    EXPECT_EQ(Hunk_Used(), 72 + 4096);
}

TEST_F(HunkMemory, HighTempAndMarks)
{
    Hunk_Alloc(64, "perm", 12);
    const int mark = Hunk_GetMarkHigh();
    // A high mark counts the bytes in use from the top; it is not an address.
    EXPECT_EQ(mark, 64);
    uint8_t *t1 = static_cast<uint8_t *>(Hunk_AllocateTempMemoryHigh(3, "t1"));
    uint8_t *t2 = static_cast<uint8_t *>(Hunk_AllocateTempMemoryHigh(16, "t2"));
    // 3 bytes on top of the 64 in use make 67, aligned to 80; 16 more make 96. No header lies
    // between the blocks, unlike at the low end.
    EXPECT_EQ(t1 - t2, 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t2) % 16, 0u);
    Hunk_ClearTempMemoryHigh();
    Hunk_AssertTempMemoryHighClear();
    EXPECT_EQ(Hunk_AllocateTempMemoryHigh(3, "t1 again"), t1);
    Hunk_ClearTempMemoryHigh();

    Hunk_Alloc(1000, "above the mark", 12);
    Hunk_ClearToMarkHigh(mark);
    EXPECT_EQ(Hunk_GetMarkHigh(), 64);

    FilesAssertCapture asserts;
    Hunk_AllocateTempMemoryHigh(16, "pending");
    Hunk_GetMarkHigh();
    EXPECT_EQ(asserts.Count(), 1) << "a mark needs the high temporary area clear";
}

TEST_F(HunkMemory, ClearToMarkGivesBackOnlyWholePages)
{
    uint8_t *first = static_cast<uint8_t *>(Hunk_AllocLow(100, "first", 12));
    uint8_t *rest = static_cast<uint8_t *>(Hunk_AllocLow(3 * 4096, "rest", 12));
    memset(first, 0x11, 100);
    memset(rest, 0x22, 3 * 4096);
    EXPECT_EQ(PageProtection(first + 8192).substr(0, 2), "rw");

    // Offset 100 lies in the first page, so the release starts at 4096. The start of rest shares
    // that first page and keeps its bytes, though it is above the mark and no longer counts as
    // used.
    Hunk_ClearToMarkLow(100);
    EXPECT_EQ(first[99], 0x11);
    EXPECT_EQ(rest[0], 0x22) << "the page holding the mark stays";
    EXPECT_EQ(PageProtection(first + 4096).substr(0, 3), "---");
    EXPECT_EQ(Hunk_Used(), 100);
}

TEST_F(HunkMemory, TouchAndCommands)
{
    FilesPrintCapture prints;
    Com_TouchMemory();
    EXPECT_TRUE(prints.Saw("msec. Using sum: 0\n")) << prints.Text();

    cmd_function_t *cmd = Cmd_FindCommand("tempmeminfo");
    ASSERT_NE(cmd, nullptr);
    ASSERT_NE(Cmd_FindCommand("meminfo"), nullptr);
    prints.Clear();
    cmd->function();
    EXPECT_TRUE(prints.Saw(
        "Related commands: meminfo, imagelist, gfx_world, gfx_model, cg_drawfps, com_statmon, tempmeminfo\n"));
}

TEST(HunkMemoryDeathTest, BeforeInitTempMemoryComesFromTheZone)
{
    // The threadsafe style runs the test binary anew for the child, so no hunk set up by earlier
    // tests is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code and the text on stderr must both match: a nonzero byte prints dirty and fails
    // the test although the child still exits with 0.
    EXPECT_EXIT(
        {
            FilesTest_InitBase();
            uint8_t *p = static_cast<uint8_t *>(Hunk_AllocateTempMemory(64, "before init"));
            bool zero = true;
            for (int i = 0; i < 64; ++i)
                zero = zero && p[i] == 0;
            Hunk_FreeTempMemory(p);
            Hunk_FreeTempMemory(nullptr);
            fprintf(stderr, zero ? "zeroed" : "dirty");
            exit(0);
        },
        ::testing::ExitedWithCode(0), "zeroed");
}
