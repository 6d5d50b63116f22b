/*
 * Checks the user arenas through their public calls and through the header fields those calls
 * move. The default-scheme tests create an arena, allocate until it chains, stops or fills
 * exactly, then reset or destroy it and look at pos, end, next and current. The others cover
 * arenas in a caller's buffer, the counting null scheme, first fit, tracking rows and the debug
 * arena. Globals such as com_errorEntered, the tracking table and g_ScriptDebugHunk are shared by
 * the whole process, so the tests that touch them compare against a starting value or put one
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "qcommon/com_error.h"
#include "universal/hunk_user.h"
#include "universal/mem_heap.h"
#include "universal/memory_test_support.h"
#include "universal/memtrack.h"
#include "win32/win_threads.h"

namespace {

constexpr int k64K = 64 * 1024;
// Two of these make 81,920 bytes, more than the 65,536 of one block, so the second request cannot
// fit beside the first, while a single one leaves ample room for the header.
constexpr int k40K = 40 * 1024;

// The cast checks nothing, so pass it just arenas made with HU_SCHEME_DEFAULT. The handle is also
// the address of the first block, which is why the result stays valid as the head after the arena
// chains.
HunkUserDefault *Default(HunkUser *user)
{
    return reinterpret_cast<HunkUserDefault *>(user);
}

// A size of zero or less gives true, since the loop never runs.
bool AllZero(const void *p, int size)
{
    const unsigned char *bytes = static_cast<const unsigned char *>(p);
    for (int i = 0; i < size; ++i) {
        if (bytes[i])
            return false;
    }
    return true;
}

// Runs Sys_InitMainThread before each of its tests. The null-scheme and buffer-scheme tests
// further down use plain TEST and do without it.
class HunkUserDefaultScheme : public ::testing::Test {
protected:
    void SetUp() override { Sys_InitMainThread(); }
};

TEST_F(HunkUserDefaultScheme, ChainsABlockWhenFullAndResetKeepsOnlyTheFirst)
{
    HunkUser *user = Hunk_UserCreate(k64K, HU_SCHEME_DEFAULT, 0, nullptr, "HunkUserTest", 12);
    ASSERT_NE(user, nullptr);
    HunkUserDefault *first = Default(user);
    EXPECT_EQ(first->maxSize, k64K);
    EXPECT_EQ(first->pos % 32, 0u);

    char *a = static_cast<char *>(Hunk_UserAlloc(user, k40K, 16, "a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(first->next, nullptr);
    // Dirties the whole allocation, so that the zeros found after the reset must come from the
    // reset or the new allocation and not from memory that was never written.
    memset(a, 0x5A, k40K);

    char *b = static_cast<char *>(Hunk_UserAlloc(user, k40K, 16, "b"));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->current, first->next);
    // The two bounds together show that all 40,960 bytes lie inside the chained block, not just
    // the first one.
    EXPECT_GE(reinterpret_cast<uintptr_t>(b), reinterpret_cast<uintptr_t>(first->next));
    EXPECT_LE(reinterpret_cast<uintptr_t>(b) + k40K, first->next->end);
    memset(b, 0x5A, k40K);

    Hunk_UserReset(user);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(first->current, first);

    // The same request as the first one must land on the same address, which shows that reset
    // rewound pos to its starting value.
    char *again = static_cast<char *>(Hunk_UserAlloc(user, k40K, 16, "a"));
    EXPECT_EQ(again, a);
    EXPECT_TRUE(AllZero(again, k40K));
    Hunk_UserDestroy(user);
}

TEST_F(HunkUserDefaultScheme, NoGrowArenaRunsOutWithAFatalError)
{
    HunkUser *user = Hunk_UserCreate(k64K, HU_SCHEME_DEFAULT, HU_FLAG_NO_GROW, nullptr, "HunkUserNoGrow", 12);
    ASSERT_NE(Hunk_UserAlloc(user, k40K, 16, "a"), nullptr);
    bool raised = false;
    try {
        Hunk_UserAlloc(user, k40K, 16, "b");
    } catch (const ComErrorUnwind &) {
        raised = true;
    }
    // This test catches the unwind itself, so it also sets the entered state back to zero before
    // going on.
    com_errorEntered = 0;
    EXPECT_TRUE(raised);
    EXPECT_EQ(Com_GetErrorCode(), ERR_FATAL);
    EXPECT_STREQ(Com_GetErrorMessage(), "Hunk_UserAlloc: out of memory.  Requested 40960");
    // The failed request must leave no chained block behind.
    EXPECT_EQ(Default(user)->next, nullptr);
    Hunk_UserDestroy(user);
}

// A chained arena cannot grow a block that holds more than one block's data area, and a negative
// size would rewind over live bytes: both are refused before anything moves.
TEST_F(HunkUserDefaultScheme, RequestNoBlockCanHoldIsFatalWithoutChaining)
{
    HunkUser *user = Hunk_UserCreate(k64K, HU_SCHEME_DEFAULT, 0, nullptr, "HunkUserOversize", 12);
    HunkUserDefault *first = Default(user);
    ASSERT_NE(Hunk_UserAlloc(user, 100, 4, "a"), nullptr);
    const uintptr_t pos = first->pos;
    // 65,536 is the size of a whole block, header included, so no block has that much room for
    // data. With -64 the arena would step back over the 100 bytes handed out above.
    for (int size : {k64K, -64}) {
        MemoryAssertCapture asserts;
        EXPECT_TRUE(MemoryRaisesComError([&] { Hunk_UserAlloc(user, size, 4, "b"); })) << size;
        EXPECT_EQ(asserts.Count(), 1) << size;
        EXPECT_EQ(Com_GetErrorCode(), ERR_FATAL);
        EXPECT_EQ(std::string(Com_GetErrorMessage()),
                  "Hunk_UserAlloc: out of memory.  Requested " + std::to_string(size));
        EXPECT_EQ(first->next, nullptr);
        EXPECT_EQ(first->pos, pos);
    }
    Hunk_UserDestroy(user);
}

TEST_F(HunkUserDefaultScheme, RequestThatEndsExactlyAtTheEndFitsWithoutChaining)
{
    HunkUser *user = Hunk_UserCreate(k64K, HU_SCHEME_DEFAULT, 0, nullptr, "HunkUserExact", 12);
    HunkUserDefault *first = Default(user);
    // The request uses an alignment of 32 because pos starts on a multiple of 32. No padding is
    // added, so pos plus usable lands exactly on end. A limit test that refused equality would
    // chain here.
    const int usable = static_cast<int>(first->end - first->pos);
    char *p = static_cast<char *>(Hunk_UserAlloc(user, usable, 32, "all"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(first->pos, first->end);
    p[0] = 1;
    p[usable - 1] = 1; // committed up to the very end
    Hunk_UserDestroy(user);
}

TEST_F(HunkUserDefaultScheme, SetPosRewindsASingleBlockArena)
{
    HunkUser *user = Hunk_UserCreate(k64K, HU_SCHEME_DEFAULT, HU_FLAG_NO_GROW, nullptr, "HunkUserSetPos", 12);
    void *mark = Hunk_UserAlloc(user, 100, 4, "a");
    Hunk_UserAlloc(user, 5000, 4, "b");
    // The pointer from an earlier allocation serves as the mark. Both "a" and "b" are given up by
    // this, and the next request of the same alignment starts at the mark again.
    Hunk_UserSetPos(user, mark);
    EXPECT_EQ(Hunk_UserAlloc(user, 100, 4, "c"), mark);
    Hunk_UserDestroy(user);
}

TEST_F(HunkUserDefaultScheme, CallerBufferIsClearedOnResetAndNeverGrows)
{
    // Two requests of 4,100 bytes need 8,200, more than the 8,192 here even before the header is
    // counted, so the second one must fail.
    alignas(32) static char buffer[8192];
    HunkUser *user = Hunk_UserCreateInBuffer(buffer, sizeof(buffer), HU_SCHEME_DEFAULT, 0, nullptr, "inbuf", 12);
    // The flags passed in were 0, so the create call adds this bit itself for a caller's buffer.
    EXPECT_TRUE(user->flags & HU_FLAG_NO_RESERVE);
    char *p = static_cast<char *>(Hunk_UserAlloc(user, 4100, 4, "a"));
    memset(p, 0x77, 4100);
    Hunk_UserReset(user);
    EXPECT_EQ(Hunk_UserAlloc(user, 4100, 4, "a"), p);
    EXPECT_TRUE(AllZero(p, 4100));
    // Growth was not forbidden by a flag, yet the full buffer raises the error instead of chaining
    // a block.
    bool raised = false;
    try {
        Hunk_UserAlloc(user, 4100, 4, "b");
    } catch (const ComErrorUnwind &) {
        raised = true;
    }
    com_errorEntered = 0;
    EXPECT_TRUE(raised);
    Hunk_UserDestroy(user);
}

TEST_F(HunkUserDefaultScheme, TrackedArenaReportsAllocationsToTheUserHunkTable)
{
    HunkUser *user = Hunk_UserCreate(k64K, HU_SCHEME_DEFAULT, HU_FLAG_TRACK, nullptr, "HunkUserTracked", 7);
    // Other arenas may have rows already, so the counts and indexes below are relative to this
    // one.
    const int rowsBefore = g_userhunk_track_count;
    void *a = Hunk_UserAlloc(user, 300, 4, "first");
    void *b = Hunk_UserAllocByScheme(user, 200, 4, nullptr);
    ASSERT_EQ(g_userhunk_track_count, rowsBefore + 2);
    // This refers to a slot in the table, not to a fixed allocation. Once "a" is freed the same
    // slot holds the row of "b", so rowA must not be read after that.
    const mem_track_t &rowA = g_userhunk_track[rowsBefore];
    EXPECT_STREQ(rowA.name, "first");
    EXPECT_EQ(rowA.size[0], 300);
    EXPECT_EQ(rowA.type, 7);
    EXPECT_EQ(rowA.usage, TRACK_USAGE_USERHUNK);
    // The row keeps a 32-bit position, so the comparison relies on addresses that fit in 32 bits.
    EXPECT_EQ(static_cast<uint32_t>(rowA.pos), reinterpret_cast<uintptr_t>(a));
    // An allocation without a name of its own is listed under the name of its arena.
    EXPECT_STREQ(g_userhunk_track[rowsBefore + 1].name, "HunkUserTracked");

    Hunk_UserFreeByScheme(user, a);
    ASSERT_EQ(g_userhunk_track_count, rowsBefore + 1);
    EXPECT_EQ(static_cast<uint32_t>(g_userhunk_track[rowsBefore].pos), reinterpret_cast<uintptr_t>(b));
    Hunk_UserReset(user);
    EXPECT_EQ(g_userhunk_track_count, rowsBefore);
    // Leaves one allocation live on purpose, so that destroying the arena has a row to remove.
    Hunk_UserAlloc(user, 10, 4, "again");
    Hunk_UserDestroy(user);
    EXPECT_EQ(g_userhunk_track_count, rowsBefore);
}

TEST(HunkUserNullScheme, CountsBytesAndRemembersTheLargestAlignment)
{
    // The running totals live in this record, so it must outlast the handle made from it.
    HunkUserNull record;
    HunkUser *user = Hunk_UserCreateNull(&record);
    EXPECT_EQ(user->scheme, HU_SCHEME_NULL);
    EXPECT_STREQ(user->name, "null");
    EXPECT_EQ(Hunk_UserAllocByScheme(user, 1, 1, "x"), nullptr);
    EXPECT_EQ(Hunk_UserAllocByScheme(user, 4, 8, "x"), nullptr);
    // The requests add up to 5 bytes but count as 8, so the total includes padding. Nothing is
    // handed out: both calls return null.
    EXPECT_EQ(record.size, 8);
    EXPECT_EQ(record.alignment, 8);
    Hunk_UserReset(user);
    EXPECT_EQ(record.size, 0);
    Hunk_UserDestroy(user);
}

TEST(HunkUserBufferSchemes, FirstFitInABufferAllocatesFreesAndCopiesStrings)
{
    alignas(16) static char buffer[4096];
    HunkUser *user = Hunk_UserCreateInBuffer(buffer, sizeof(buffer), HU_SCHEME_FIRSTFIT, 0, nullptr, nullptr, 12);
    ASSERT_EQ(user->scheme, HU_SCHEME_FIRSTFIT);
    char *text = Hunk_UserCopyString(user, "copied text");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "copied text");
    // 5,000 bytes exceed the 4,096-byte buffer. First fit answers with null, where a full default
    // arena raises a fatal error.
    void *big = Hunk_UserAllocByScheme(user, 5000, 4, "big");
    EXPECT_EQ(big, nullptr);
    Hunk_UserFreeByScheme(user, text);
    const FIRSTFIT_HUNKUSER *heap = reinterpret_cast<FIRSTFIT_HUNKUSER *>(user);
    // With the string freed, total falls back to the header alone.
    EXPECT_EQ(heap->total, static_cast<int>(sizeof(FIRSTFIT_HUNKUSER)));
    Hunk_UserDestroy(user);
}

TEST(HunkUserBufferSchemes, DebugSchemeIsRefusedInACallerBuffer)
{
    MemoryAssertCapture asserts;
    alignas(16) static char buffer[4096];
    EXPECT_EQ(Hunk_UserCreateInBuffer(buffer, sizeof(buffer), HU_SCHEME_DEBUG, 0, nullptr, "x", 0), nullptr);
    EXPECT_TRUE(asserts.Saw("(scheme!=HU_SCHEME_DEBUG)"));
}

TEST_F(HunkUserDefaultScheme, DebugMemoryIsAThreadSafeFirstFitArena)
{
    // The global is set aside so that Hunk_InitDebugMemory builds a new arena, and is put back at
    // the end for whatever runs later.
    HunkUser *saved = g_ScriptDebugHunk;
    g_ScriptDebugHunk = nullptr;
    Hunk_InitDebugMemory();
    ASSERT_NE(g_ScriptDebugHunk, nullptr);
    EXPECT_EQ(g_ScriptDebugHunk->scheme, HU_SCHEME_DEBUG);
    EXPECT_EQ(g_ScriptDebugHunk->flags, 18u);
    EXPECT_EQ(g_ScriptDebugHunk->type, 0);
    EXPECT_STREQ(g_ScriptDebugHunk->name, "Hunk_InitDebugMemory");

    void *fromOtherThread = nullptr;
    std::thread worker([&] { fromOtherThread = Hunk_UserAllocByScheme(g_ScriptDebugHunk, 1000, 16, "x"); });
    // The join must come before the pointer is read, since it orders the worker's write before the
    // checks here. The block is then freed on a different thread from the one that allocated it.
    worker.join();
    ASSERT_NE(fromOtherThread, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fromOtherThread) % 16, 0u);
    memset(fromOtherThread, 1, 1000);
    Hunk_UserFreeByScheme(g_ScriptDebugHunk, fromOtherThread);
    EXPECT_EQ(Hunk_UserAllocByScheme(g_ScriptDebugHunk, 0x700000, 16, "too big"), nullptr);

    Hunk_ShutdownDebugMemory();
    EXPECT_EQ(g_ScriptDebugHunk, nullptr);
    g_ScriptDebugHunk = saved;
}

TEST_F(HunkUserDefaultScheme, CreateRefusesSizesThatAreNotWholePages)
{
    MemoryAssertCapture asserts;
    HunkUser *user = Hunk_UserCreate(k64K, HU_SCHEME_DEFAULT, 0, nullptr, "ok", 12);
    EXPECT_EQ(asserts.Count(), 0);
    Hunk_UserDestroy(user);
    user = Hunk_UserCreate(k64K + 100, HU_SCHEME_DEFAULT, 0, nullptr, "odd", 12);
    // 65,536 is sixteen pages of 4,096 bytes. The extra 100 give 65,636, and the assertion text
    // carries that value.
    EXPECT_TRUE(asserts.Saw("(size) = 65636"));
    Hunk_UserDestroy(user);
}

} // namespace
