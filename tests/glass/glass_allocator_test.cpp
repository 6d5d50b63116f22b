// The glass allocators: the block pool's reuse order and counts, and the shard heap's block
// sizes with its five-link header, best fit, splitting, merging and defragmenting.
#include <gtest/gtest.h>

#include <vector>

#include "glass/glass_allocator.h"

namespace {

TEST(GlassBlockPoolTest, ReusesTheLastFreedBlockAndKeepsThePeak)
{
    alignas(8) uint8_t buffer[4 * 16];
    GlassBlockPool pool;
    pool.Init(buffer, 16, 4);
    void *a = pool.Alloc(16);
    void *b = pool.Alloc(8);
    void *c = pool.Alloc(1);
    EXPECT_EQ(buffer, a);
    EXPECT_EQ(buffer + 16, b);
    EXPECT_EQ(3u, pool.NumUsed());
    pool.Free(a, 1);
    pool.Free(c, 1);
    EXPECT_EQ(c, pool.Alloc(4));
    pool.Free(c, 1);
    pool.Free(b, 1);
    EXPECT_EQ(0u, pool.NumUsed());
    EXPECT_EQ(3u, pool.MaxUsed());
    // Every block comes back: four allocations fit again.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(nullptr, pool.Alloc(16));
}

class GlassShardHeapTest : public ::testing::Test {
protected:
    void SetUp() override { m_heap.Init(m_buffer, sizeof(m_buffer)); }

    alignas(16) uint8_t m_buffer[1024];
    GlassShardHeap m_heap;
};

TEST_F(GlassShardHeapTest, ABlockTakesItsHeaderAndSizeRoundedUpToSixteen)
{
    struct Case {
        size_t size;
        int taken;
    };
    for (const Case &c : {Case{1, 32}, Case{12, 32}, Case{13, 48}, Case{16, 48}, Case{17, 48}, Case{44, 64}}) {
        SetUp();
        void *p = m_heap.Alloc(c.size, nullptr);
        ASSERT_NE(nullptr, p) << c.size;
        EXPECT_EQ(c.taken, m_heap.GetSize(p)) << c.size;
        // The user's bytes fit before the next block.
        EXPECT_LE(static_cast<int>(c.size) + GLASS_HEAP_HEADER, m_heap.GetSize(p));
    }
    EXPECT_EQ(-1, m_heap.GetSize(nullptr));
}

TEST_F(GlassShardHeapTest, FreeingBetweenTwoFreeBlocksLeavesOneSpanningAllThree)
{
    const size_t whole = m_heap.TotalFree();
    void *a = m_heap.Alloc(40, nullptr);
    void *b = m_heap.Alloc(40, nullptr);
    void *c = m_heap.Alloc(40, nullptr);
    void *d = m_heap.Alloc(40, nullptr);
    m_heap.Free(a);
    m_heap.Free(c);
    // 100 bytes need 128: no single 64-byte hole holds them, the tail does.
    void *e = m_heap.Alloc(100, nullptr);
    EXPECT_EQ(128, m_heap.GetSize(e));
    EXPECT_NE(a, e);
    m_heap.Free(b);
    // One hole of 192 now, the best fit before the larger tail.
    EXPECT_EQ(a, m_heap.Alloc(3 * 64 - GLASS_HEAP_HEADER, nullptr));
    m_heap.Free(a);
    m_heap.Free(d);
    EXPECT_EQ(whole - 128u, m_heap.TotalFree());
    m_heap.Free(e);
    EXPECT_EQ(whole, m_heap.TotalFree());
    EXPECT_EQ(whole, m_heap.LargestFree());
    EXPECT_EQ(4u * 64u + 128u, m_heap.MaxUsed());
}

TEST_F(GlassShardHeapTest, BestFitPrefersTheSmallestHoleAndSplitsOnlyPastThirtyTwoBytes)
{
    // Holes of 64 and 48 bytes, each fenced by a used block.
    void *hole64 = m_heap.Alloc(44, nullptr);
    void *fence1 = m_heap.Alloc(1, nullptr);
    void *hole48 = m_heap.Alloc(28, nullptr);
    void *fence2 = m_heap.Alloc(1, nullptr);
    ASSERT_EQ(64, m_heap.GetSize(hole64));
    ASSERT_EQ(48, m_heap.GetSize(hole48));
    m_heap.Free(hole64);
    m_heap.Free(hole48);
    // 20 bytes need 48: the later, smaller hole.
    EXPECT_EQ(hole48, m_heap.Alloc(20, nullptr));
    // 1 byte needs 32; the 64-byte hole leaves exactly 32 over: not split.
    void *whole = m_heap.Alloc(1, nullptr);
    EXPECT_EQ(hole64, whole);
    EXPECT_EQ(64, m_heap.GetSize(whole));
    m_heap.Free(whole);
    m_heap.Free(fence1);
    // Now 64 + 32 = 96 bytes: a 1-byte block leaves 64, which is split off.
    void *small = m_heap.Alloc(1, nullptr);
    EXPECT_EQ(hole64, small);
    EXPECT_EQ(32, m_heap.GetSize(small));
    (void)fence2;
}

TEST_F(GlassShardHeapTest, AFullHeapGivesNull)
{
    EXPECT_EQ(nullptr, m_heap.Alloc(sizeof(m_buffer), nullptr));
    EXPECT_NE(nullptr, m_heap.Alloc(m_heap.LargestFree() - GLASS_HEAP_HEADER, nullptr));
    EXPECT_EQ(nullptr, m_heap.Alloc(1, nullptr));
}

struct Owner {
    GlassShardHeap *heap;
    void *data;
};

void MoveOwner(void *p)
{
    Owner *owner = static_cast<Owner *>(p);
    const int size = owner->heap->GetSize(owner->data) - GLASS_HEAP_HEADER;
    void *moved = owner->heap->Alloc(static_cast<size_t>(size), owner);
    owner->heap->Free(owner->data);
    owner->data = moved;
}

TEST_F(GlassShardHeapTest, DefragmentingMovesUsedBlocksIntoTheFirstHole)
{
    Owner owners[3] = {};
    void *gap = m_heap.Alloc(40, nullptr);
    for (Owner &o : owners)
        o = Owner{&m_heap, m_heap.Alloc(40, &o)};
    m_heap.Free(gap);
    const void *firstHole = gap;
    EXPECT_EQ(0, m_heap.Defragment(MoveOwner, 1));
    EXPECT_EQ(firstHole, owners[0].data);
    // Once every used block is packed at the front the walk stops with steps left.
    EXPECT_GT(m_heap.Defragment(MoveOwner, 10), 0);
    EXPECT_EQ(m_heap.TotalFree(), m_heap.LargestFree());
}

} // namespace
