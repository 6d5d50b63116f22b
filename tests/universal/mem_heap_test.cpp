/*
 * Tests two allocators that manage a block of memory supplied by the caller. The first-fit heap
 * keeps free nodes in a list by address, and its tests read that list as offset and size pairs to
 * see how blocks are split, padded and joined again. The fixed pool hands out equal blocks from a
 * free list. In both, the header sits at the start of the block, so the casts between the handle
 * and the concrete header rely on base being its first member. One test runs the first-fit heap
 * from four threads and inspects it after they have ended.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "universal/mem_heap.h"
#include "universal/memory_test_support.h"

namespace {

constexpr int kHeapSize = 4096;
// The span after the header: 4,096 less 40 gives 4,056 bytes.
constexpr int kFreeSpan = kHeapSize - static_cast<int>(sizeof(FIRSTFIT_HUNKUSER));

class FirstFitHeap : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fills the block with dirt, so that a field the init call failed to set would not pass as
        // zero.
        memset(m_block, 0xCD, sizeof(m_block));
        m_hunk = reinterpret_cast<FIRSTFIT_HUNKUSER *>(
            FirstFit_Init(m_block, kHeapSize, HU_SCHEME_FIRSTFIT, HU_FLAG_NO_RESERVE, nullptr, nullptr, 12));
    }

    // Free nodes as (offset from the block, size) pairs, in list order.
    std::vector<std::pair<int, int>> FreeList() const
    {
        std::vector<std::pair<int, int>> nodes;
        for (FIRSTFIT_HEAPNODE *node = m_hunk->free_blocks; node; node = node->next)
            nodes.emplace_back(static_cast<int>(reinterpret_cast<char *>(node) - m_block), node->size);
        return nodes;
    }

    HunkUser *User() { return &m_hunk->base; }

    alignas(64) char m_block[kHeapSize];
    FIRSTFIT_HUNKUSER *m_hunk = nullptr;
};

TEST_F(FirstFitHeap, InitMakesOneFreeNodeAfterTheHeader)
{
    EXPECT_EQ(m_hunk->size, kHeapSize);
    EXPECT_EQ(m_hunk->total, static_cast<int>(sizeof(FIRSTFIT_HUNKUSER)));
    EXPECT_EQ(m_hunk->watermarkId, -1);
    ASSERT_EQ(FreeList(), (std::vector<std::pair<int, int>>{{40, kFreeSpan}}));
}

TEST_F(FirstFitHeap, LastFreeNodeAlwaysKeepsMoreThanSixteenBytes)
{
    // The node starts 8-aligned, so with alignment 4 the caller's bytes begin 12 bytes past it.
    const int leavesSixteen = kFreeSpan - 12 - 16;
    EXPECT_EQ(FirstFit_Alloc(User(), leavesSixteen, 4, "x"), nullptr);
    EXPECT_EQ(FreeList(), (std::vector<std::pair<int, int>>{{40, kFreeSpan}}));

    // A block is rounded up to whole words, so one byte less still leaves only sixteen.
    EXPECT_EQ(FirstFit_Alloc(User(), leavesSixteen - 1, 4, "x"), nullptr);

    // 4,024 bytes plus the 12 in front take 4,036, leaving 20 of the 4,056. The total becomes 40 +
    // 4,036 = 4,076, which is the heap size less 20.
    void *p = FirstFit_Alloc(User(), leavesSixteen - 4, 4, "x");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<char *>(p) - m_block, 40 + 12);
    ASSERT_EQ(FreeList().size(), 1u);
    EXPECT_EQ(FreeList()[0].second, 20);
    EXPECT_EQ(m_hunk->total, kHeapSize - 20);
}

TEST_F(FirstFitHeap, NodesStayWordAlignedWhateverTheSizes)
{
    std::vector<void *> blocks;
    for (int size : {1, 2, 3, 5, 6, 7, 9, 10, 13}) {
        void *p = FirstFit_Alloc(User(), size, 1, "x");
        ASSERT_NE(p, nullptr) << size;
        blocks.push_back(p);
        FIRSTFIT_HEAPNODE *node;
        // The 4 bytes before a block hold the address of its node, which is how a free finds the
        // node. Copying them out makes no demand on the alignment of p.
        memcpy(&node, static_cast<char *>(p) - 4, sizeof(node));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % alignof(FIRSTFIT_HEAPNODE), 0u) << size;
        for (const auto &[offset, nodeSize] : FreeList())
            EXPECT_EQ(offset % 4, 0) << "free node after a block of " << size;
    }
    // Every other block goes back, so the holes are linked between blocks still in use.
    for (size_t i = 0; i < blocks.size(); i += 2)
        FirstFit_Free(User(), blocks[i]);
    for (const auto &[offset, nodeSize] : FreeList())
        EXPECT_EQ(offset % 4, 0);
    // Each of these blocks lies between two holes, so its release has to join on both sides for a
    // single node to remain.
    for (size_t i = 1; i < blocks.size(); i += 2)
        FirstFit_Free(User(), blocks[i]);
    EXPECT_EQ(FreeList(), (std::vector<std::pair<int, int>>{{40, kFreeSpan}}));
}

TEST_F(FirstFitHeap, FreesInAnyOrderCoalesceToOneNode)
{
    // The orders reach different joins. In 0, 2, 1 the first release stands alone, the second
    // joins the free tail, and the last bridges both sides. In 2, 1, 0 the tail grows downwards
    // step by step.
    const int orders[][3] = {{1, 0, 2}, {0, 1, 2}, {2, 1, 0}, {0, 2, 1}};
    for (const auto &order : orders) {
        void *blocks[3];
        for (void *&block : blocks) {
            block = FirstFit_Alloc(User(), 100, 4, "x");
            ASSERT_NE(block, nullptr);
        }
        EXPECT_LT(blocks[0], blocks[1]);
        EXPECT_LT(blocks[1], blocks[2]);
        for (int index : order)
            FirstFit_Free(User(), blocks[index]);
        EXPECT_EQ(FreeList(), (std::vector<std::pair<int, int>>{{40, kFreeSpan}}))
            << order[0] << order[1] << order[2];
        EXPECT_EQ(m_hunk->total, static_cast<int>(sizeof(FIRSTFIT_HUNKUSER)));
    }
}

TEST_F(FirstFitHeap, FreedHoleIsReusedFirst)
{
    void *a = FirstFit_Alloc(User(), 64, 4, "x");
    void *b = FirstFit_Alloc(User(), 64, 4, "x");
    ASSERT_NE(b, nullptr);
    FirstFit_Free(User(), a);
    // The hole left by "a" lies below the free tail, so the search meets it first, and 32 bytes
    // fit where 64 did.
    EXPECT_EQ(FirstFit_Alloc(User(), 32, 4, "x"), a);
}

TEST_F(FirstFitHeap, AlignmentPlacesBackPointerBeforeTheBytes)
{
    // The padding for a large alignment goes between the node and the back pointer, so the back
    // pointer stays directly in front of the bytes. The distance from node to bytes is therefore
    // at least 12 and may be much more.
    for (int alignment : {1, 4, 16, 64, 256}) {
        char *p = static_cast<char *>(FirstFit_Alloc(User(), 10, alignment, "x"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
        FIRSTFIT_HEAPNODE *node;
        memcpy(&node, p - 4, sizeof(node));
        EXPECT_GE(p - reinterpret_cast<char *>(node), 12);
        // While a block is in use its next field holds this mark instead of a list link.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(node->next), 0xDEADBEEFu);
    }
}

TEST_F(FirstFitHeap, DoubleFreeAndForeignPointersAssertAndChangeNothing)
{
    MemoryAssertCapture asserts;
    void *a = FirstFit_Alloc(User(), 100, 4, "x");
    void *b = FirstFit_Alloc(User(), 100, 4, "x");
    FirstFit_Free(User(), a);
    const auto before = FreeList();
    const int total = m_hunk->total;

    FirstFit_Free(User(), a);
    EXPECT_TRUE(asserts.Saw("buffer overrun or underrun or illegal ptr detected"));
    asserts.Clear();

    static char outside[64];
    // The pointer is taken from the middle of the array so that the 4 bytes before it, where a
    // back pointer would be, still belong to the array.
    FirstFit_Free(User(), outside + 32);
    EXPECT_TRUE(asserts.Saw("buffer overrun or underrun or illegal ptr detected"));

    EXPECT_EQ(FreeList(), before);
    EXPECT_EQ(m_hunk->total, total);
    // Freeing null does nothing. Releasing "b" afterwards joins the hole of "a", its own space and
    // the tail into the single starting node.
    FirstFit_Free(User(), nullptr);
    FirstFit_Free(User(), b);
    EXPECT_EQ(FreeList(), (std::vector<std::pair<int, int>>{{40, kFreeSpan}}));
}

TEST_F(FirstFitHeap, ResetAndDestroy)
{
    ASSERT_NE(FirstFit_Alloc(User(), 500, 4, "x"), nullptr);
    // Reset takes back the 500 bytes without their being freed one by one, so pointers handed out
    // before it are no longer valid.
    FirstFit_Reset(User());
    EXPECT_EQ(FreeList(), (std::vector<std::pair<int, int>>{{40, kFreeSpan}}));
    EXPECT_EQ(m_hunk->total, static_cast<int>(sizeof(FIRSTFIT_HUNKUSER)));
    // The header can still be read after this because the memory belongs to the fixture, not to
    // the heap.
    FirstFit_Destroy(User());
    EXPECT_EQ(m_hunk->size, 0);
    EXPECT_EQ(m_hunk->free_blocks, nullptr);
}

TEST(FirstFitHeapThreads, ThreadSafeHeapSurvivesConcurrentUse)
{
    alignas(16) static char block[1 << 16];
    HunkUser *hunk = FirstFit_Init(block, sizeof(block), HU_SCHEME_FIRSTFIT, HU_FLAG_NO_RESERVE | HU_FLAG_THREAD_SAFE,
                                   nullptr, "FirstFitHeapThreads", 12);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([hunk, t] {
            void *live[8] = {};
            for (int i = 0; i < 2000; ++i) {
                // Since 7 and 8 share no factor, eight steps in a row visit each slot once. Each
                // slot is visited 250 times, alternately filled and emptied, and t shifts the
                // starting slot so the threads ask for different sizes.
                const int slot = (i * 7 + t) % 8;
                if (live[slot]) {
                    // 24 bytes is the smallest size requested (slot 0; slot 7 gets 80), so this
                    // write stays within every block.
                    memset(live[slot], t, 24);
                    FirstFit_Free(hunk, live[slot]);
                    live[slot] = nullptr;
                } else {
                    live[slot] = FirstFit_Alloc(hunk, 24 + slot * 8, 8, "x");
                }
            }
            for (void *p : live)
                FirstFit_Free(hunk, p);
        });
    }
    // The heap is read without a lock below, so all the threads must have finished first.
    for (std::thread &thread : threads)
        thread.join();
    const FIRSTFIT_HUNKUSER *heap = reinterpret_cast<FIRSTFIT_HUNKUSER *>(hunk);
    ASSERT_NE(heap->free_blocks, nullptr);
    EXPECT_EQ(heap->free_blocks->next, nullptr);
    EXPECT_EQ(heap->free_blocks->size, static_cast<int>(sizeof(block) - sizeof(FIRSTFIT_HUNKUSER)));
    EXPECT_EQ(heap->total, static_cast<int>(sizeof(FIRSTFIT_HUNKUSER)));
    // Zero shows that each lock taken for writing was given back.
    EXPECT_EQ(heap->critSect.writeCount, 0);
}

class FixedPool : public ::testing::Test {
protected:
    void Init(int blockSize)
    {
        FixedSchemeData data{blockSize};
        m_hunk = reinterpret_cast<FIXED_HUNKUSER *>(
            Fixed_Init(m_block, sizeof(m_block), HU_SCHEME_FIXED, HU_FLAG_NO_RESERVE, &data, "pool", 12));
    }
    HunkUser *User() { return &m_hunk->base; }

    int ListLength() const
    {
        int count = 0;
        for (FIXED_HEAPNODE *node = m_hunk->free_blocks; node; node = node->next)
            ++count;
        return count;
    }

    // Holds a 36-byte header and ten blocks of 20 bytes, each being 16 usable bytes and a 4-byte
    // link. Other block sizes give a different count.
    alignas(16) char m_block[36 + 10 * 20];
    FIXED_HUNKUSER *m_hunk = nullptr;
};

TEST_F(FixedPool, HandsOutEveryBlockOnceThenNull)
{
    Init(16);
    EXPECT_EQ(m_hunk->block_size, 16);
    const int count = (static_cast<int>(sizeof(m_block)) - 36) / 20;
    EXPECT_EQ(ListLength(), count);
    std::vector<char *> blocks;
    for (int i = 0; i < count; ++i) {
        // The size and alignment have no effect here: 999 bytes at 64 still yields an ordinary
        // 16-byte block.
        char *p = static_cast<char *>(Fixed_Alloc(User(), 999, 64, "x"));
        ASSERT_NE(p, nullptr);
        EXPECT_GE(p, m_block + 36);
        EXPECT_LE(p + 16, m_block + sizeof(m_block));
        // Starts that lie at least 16 bytes apart prove that no two blocks overlap.
        for (char *q : blocks)
            EXPECT_GE(std::abs(p - q), 16);
        blocks.push_back(p);
    }
    EXPECT_EQ(Fixed_Alloc(User(), 1, 1, "x"), nullptr);

    // The pool is drained, so this is the one free block and the next request must return it.
    Fixed_Free(User(), blocks[3]);
    EXPECT_EQ(Fixed_Alloc(User(), 1, 1, "x"), blocks[3]);
    Fixed_Reset(User());
    EXPECT_EQ(ListLength(), count);
}

TEST_F(FixedPool, SmallBlockSizeIsRaisedToFour)
{
    Init(1);
    EXPECT_EQ(m_hunk->block_size, 4);
}

TEST_F(FixedPool, ForeignPointerAssertsAndLeavesTheList)
{
    Init(16);
    MemoryAssertCapture asserts;
    void *head = m_hunk->free_blocks;
    static char outside[16];
    Fixed_Free(User(), outside);
    EXPECT_TRUE(asserts.Saw("invalid pointer passed into first fit free\n"));
    asserts.Clear();
    // Blocks are 20 bytes apart, so an offset of 5 past the header falls within the first one and
    // is refused although the address lies in the pool.
    Fixed_Free(User(), m_block + 36 + 5); // inside, but not at a block's start
    EXPECT_TRUE(asserts.Saw("invalid pointer passed into first fit free\n"));
    EXPECT_EQ(m_hunk->free_blocks, head);
    Fixed_Free(User(), nullptr);
    // The one report is from the misplaced pointer above, so freeing null added none.
    EXPECT_EQ(asserts.Count(), 1);
}

} // namespace
