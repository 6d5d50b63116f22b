/*
 * Exercises an allocator that serves blocks from one static buffer: alignment, zero fill, the edge
 * cases of realloc, and exhaustion. The tests share that buffer, so each one frees the blocks it
 * took. SetUp registers the main thread before any allocation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "qcommon/live_alloc.h"
#include "win32/win_threads.h"

namespace {

bool InBuffer(const void *p)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    return b >= s_liveAllocatorMem && b < s_liveAllocatorMem + LIVE_ALLOCATOR_SIZE;
}

class LiveAllocator : public testing::Test {
protected:
    void SetUp() override { Sys_InitMainThread(); }
};

TEST_F(LiveAllocator, BlocksComeFromTheStaticBufferAlignedTo4)
{
    // Neither 10 nor 7 * 3 = 21 is a multiple of 4, so the alignment cannot come from the sizes
    // alone.
    void *a = LiveAllocator_Alloc(10);
    uint8_t *b = static_cast<uint8_t *>(LiveAllocator_Calloc(7, 3));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(InBuffer(a));
    EXPECT_TRUE(InBuffer(b));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 4, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 4, 0u);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(b[i], 0) << i;
    LiveAllocator_Free(a);
    LiveAllocator_Free(b);
    LiveAllocator_Free(nullptr);
}

TEST_F(LiveAllocator, ReallocOfNullAllocatesAndToZeroFrees)
{
    void *p = LiveAllocator_Realloc(nullptr, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(InBuffer(p));
    EXPECT_EQ(LiveAllocator_Realloc(p, 0), nullptr);
    // First fit hands the freed block out again.
    void *again = LiveAllocator_Alloc(64);
    EXPECT_EQ(again, p);
    LiveAllocator_Free(again);
}

TEST_F(LiveAllocator, GrowingKeepsTheBytesAndShrinkingKeepsThePrefix)
{
    uint8_t *p = static_cast<uint8_t *>(LiveAllocator_Alloc(32));
    for (int i = 0; i < 32; ++i)
        p[i] = static_cast<uint8_t>(i + 1);
    uint8_t *grown = static_cast<uint8_t *>(LiveAllocator_Realloc(p, 4000));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(grown[i], i + 1);
    // The block may move, so from here on only the newest pointer is used.
    uint8_t *shrunk = static_cast<uint8_t *>(LiveAllocator_Realloc(grown, 5));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(std::memcmp(shrunk, "\x01\x02\x03\x04\x05", 5), 0);
    LiveAllocator_Free(shrunk);
}

TEST_F(LiveAllocator, ExhaustionGivesNullAndKeepsTheOldBlock)
{
    uint8_t *p = static_cast<uint8_t *>(LiveAllocator_Alloc(16));
    std::memset(p, 0x5A, 16);
    EXPECT_EQ(LiveAllocator_Alloc(LIVE_ALLOCATOR_SIZE), nullptr);
    // A failed realloc must leave p allocated and unchanged; the test still reads it and frees it.
    EXPECT_EQ(LiveAllocator_Realloc(p, LIVE_ALLOCATOR_SIZE), nullptr);
    EXPECT_EQ(p[15], 0x5A);
    // The product does not fit in size_t, and a count that overflows must give null.
    EXPECT_EQ(LiveAllocator_Calloc(SIZE_MAX / 2, 4), nullptr);
    LiveAllocator_Free(p);
}

} // namespace
