/*
 * Exercises a heap that splits one power-of-two region into halves and merges freed blocks back.
 * Requests are rounded up to a block size, and the checks rely on the heap's level bitmaps and its
 * counters of allocated blocks and bytes. FullyMerged is the common end check: after the last
 * free, one top-level block must remain. ZkCapture collects prints and fatal assertions, so misuse
 * can be tested without ending the run. The random and threaded tests also look at the memory
 * handed out, to find blocks that overlap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "zk/jobqueue/jobqueue_atomic_heap.h"
#include "zk/zk_test_support.h"

namespace {

class JqAtomicHeap : public testing::Test {
protected:
    static constexpr uint32_t kSize = 16384;
    alignas(128) uint8_t memory[kSize];
    jqAtomicHeap heap;
    ZkCapture capture;

    void SetUp() override
    {
        // The capture goes in first, so that an assertion raised while the heap is set up is
        // recorded too.
        capture.Install();
        jqAtomicHeapInit(&heap, memory, kSize, 16);
    }
    void TearDown() override { jqAtomicHeapRelease(&heap); }

    // True when the heap is back to one free top-level block and nothing else is marked.
    bool FullyMerged()
    {
        for (int i = 0; i < heap.NLevels; ++i) {
            const jqAtomicHeapLevel &level = heap.Levels[i];
            for (uint32_t w = 0; w < level.NumWords; ++w) {
                // The top level has a single cell, held in bit 0 of word 0. A free bit at a lower
                // level would mean two halves that were not merged, so everywhere else zero is
                // expected.
                const uint64_t expected = (i == heap.NLevels - 1 && w == 0) ? 1u : 0u;
                if (level.CellAvailable[w].load() != expected || level.CellAllocated[w].load() != 0)
                    return false;
            }
        }
        return heap.AllocatedBlocks.load() == 0 && heap.AllocatedBytes.load() == 0;
    }
};

TEST_F(JqAtomicHeap, LevelsOfA16KHeapWith16ByteBlocks)
{
    // Block sizes double from 16 to 16384, and 16 << 10 = 16384 makes 11 levels. The lowest
    // level's 1024 cells fill 16 words of 64 bits.
    EXPECT_EQ(heap.NLevels, 11);
    EXPECT_EQ(heap.Levels[0].BlockSize, 16u);
    EXPECT_EQ(heap.Levels[0].NumCells, 1024u);
    EXPECT_EQ(heap.Levels[0].NumWords, 16u);
    EXPECT_EQ(heap.Levels[10].BlockSize, 16384u);
    EXPECT_EQ(heap.Levels[10].NumCells, 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(heap.Bitmaps) % 128, 0u);
    EXPECT_TRUE(FullyMerged());
}

TEST_F(JqAtomicHeap, RequestsTakeTheSmallestFittingBlock)
{
    struct Case {
        uint32_t size, minSize, blockBytes;
    } cases[] = {{17, 16, 32}, {16, 16, 16}, {1, 16, 16}, {33, 16, 64}, {4096, 16, 4096}, {4097, 16, 8192}};
    for (const Case &c : cases) {
        void *p = jqAtomicHeapAllocate(&heap, c.size, c.minSize);
        ASSERT_NE(p, nullptr) << c.size;
        // The byte counter grows by the block's size and not the request's: 17 bytes count as 32.
        // The block also starts at a multiple of its own size.
        EXPECT_EQ(heap.AllocatedBytes.load(), static_cast<int32_t>(c.blockBytes)) << c.size;
        EXPECT_EQ((static_cast<uint8_t *>(p) - memory) % c.blockBytes, 0) << c.size;
        jqAtomicHeapFree(&heap, p);
        EXPECT_TRUE(FullyMerged()) << c.size;
    }
}

TEST_F(JqAtomicHeap, NeighbouringBlocksDoNotOverlap)
{
    uint8_t *a = static_cast<uint8_t *>(jqAtomicHeapAllocate(&heap, 17, 16));
    uint8_t *b = static_cast<uint8_t *>(jqAtomicHeapAllocate(&heap, 17, 16));
    ASSERT_TRUE(a && b);
    // Which block comes first is not fixed, so the distance is taken either way round.
    EXPECT_GE(std::max(a, b) - std::min(a, b), 32);
    EXPECT_EQ(heap.AllocatedBlocks.load(), 2);
    jqAtomicHeapFree(&heap, a);
    // The block still held by b keeps the halves above it split, so the heap cannot be whole yet.
    EXPECT_FALSE(FullyMerged());
    jqAtomicHeapFree(&heap, b);
    EXPECT_TRUE(FullyMerged());
}

TEST_F(JqAtomicHeap, OversizeRequestReturnsNullAndTheHeapStillServes)
{
    EXPECT_EQ(jqAtomicHeapAllocate(&heap, kSize + 1, 16), nullptr);
    ASSERT_EQ(capture.prints.size(), 1u);
    EXPECT_EQ(capture.prints[0], "Size (16385) > HeapSize (16384), return NULL\n");
    void *whole = jqAtomicHeapAllocate(&heap, kSize, 16);
    EXPECT_EQ(whole, memory);
    EXPECT_EQ(jqAtomicHeapAllocate(&heap, 16, 16), nullptr); // exhausted: null without a message
    EXPECT_EQ(capture.prints.size(), 1u);
    jqAtomicHeapFree(&heap, whole);
    EXPECT_TRUE(FullyMerged());
}

TEST_F(JqAtomicHeap, ForeignOrDoubleFreeAssertsAndChangesNothing)
{
    void *p = jqAtomicHeapAllocate(&heap, 64, 16);
    // Blocks start at multiples of 16, so no level has one at offset 8 and the search for it runs
    // past the last level.
    jqAtomicHeapFree(&heap, memory + 8); // inside a block but not its start
    EXPECT_TRUE(capture.AnyFatalContains("FitLevel < Levels+NLevels"));
    EXPECT_EQ(heap.AllocatedBlocks.load(), 1);
    jqAtomicHeapFree(&heap, p);
    // Emptied so that the next check can be met just by the second free of p, not by the message
    // from above.
    capture.fatals.clear();
    jqAtomicHeapFree(&heap, p);
    EXPECT_TRUE(capture.AnyFatalContains("FitLevel < Levels+NLevels"));
    EXPECT_TRUE(FullyMerged());
}

TEST_F(JqAtomicHeap, RandomSequenceKeepsBlocksDisjointAndMergesBack)
{
    std::mt19937 rng(1234);
    std::vector<std::pair<uint8_t *, uint32_t>> live;
    for (int step = 0; step < 4000; ++step) {
        // About two steps in three allocate, so the heap tends to fill up. A null result is then
        // expected and the step is skipped.
        if (live.empty() || rng() % 3 != 0) {
            const uint32_t size = 1 + rng() % 700;
            uint8_t *p = static_cast<uint8_t *>(jqAtomicHeapAllocate(&heap, size, 16));
            if (!p)
                continue;
            std::memset(p, static_cast<int>(live.size() & 0xFF), size);
            live.emplace_back(p, size);
        } else {
            const size_t i = rng() % live.size();
            jqAtomicHeapFree(&heap, live[i].first);
            live.erase(live.begin() + static_cast<long>(i));
        }
        if (step % 500 == 0) {
            std::vector<std::pair<uint8_t *, uint32_t>> sorted = live;
            std::sort(sorted.begin(), sorted.end());
            // With the blocks sorted by address, it is enough to compare neighbours: the end of
            // one may not pass the start of the next.
            for (size_t i = 1; i < sorted.size(); ++i)
                ASSERT_LE(sorted[i - 1].first + sorted[i - 1].second, sorted[i].first);
        }
    }
    for (auto &block : live)
        jqAtomicHeapFree(&heap, block.first);
    EXPECT_TRUE(FullyMerged());
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(JqAtomicHeap, ConcurrentAllocateAndFree)
{
    std::atomic<int> failures{0};
    auto worker = [&](int seed) {
        std::mt19937 rng(seed);
        std::vector<uint8_t *> mine;
        for (int i = 0; i < 3000; ++i) {
            if (mine.size() < 8 && rng() % 2) {
                // Sizes run from 16 to 215, so a block takes at most 256 bytes. Four threads with
                // 8 blocks each hold at most 8192 bytes, half the heap. The minimum of 16 also
                // keeps the read of p[15] inside the request.
                const uint32_t size = 16 + rng() % 200;
                if (uint8_t *p = static_cast<uint8_t *>(jqAtomicHeapAllocate(&heap, size, 16))) {
                    std::memset(p, seed, size);
                    mine.push_back(p);
                }
            } else if (!mine.empty()) {
                uint8_t *p = mine.back();
                mine.pop_back();
                // Each thread fills its blocks with its own nonzero seed, so a foreign value shows
                // that two threads were given the same memory.
                if (p[0] != static_cast<uint8_t>(seed) || p[15] != static_cast<uint8_t>(seed))
                    failures.fetch_add(1);
                jqAtomicHeapFree(&heap, p);
            }
        }
        for (uint8_t *p : mine)
            jqAtomicHeapFree(&heap, p);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; ++t)
        threads.emplace_back(worker, t);
    // The bitmaps and counters are read only after the threads have ended, as a running one could
    // still hold blocks or be halfway through a merge.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(FullyMerged());
    EXPECT_TRUE(capture.fatals.empty());
}

TEST(JqAtomicHeapInit, SizeThatIsNotAPowerOfTwoTimesTheBlockAsserts)
{
    ZkCapture capture;
    capture.Install();
    alignas(128) static uint8_t memory[3000];
    jqAtomicHeap heap;
    // Doubling 16 gives 2048 and then 4096, never 3000, so the level sizes cannot match the heap.
    // After the assertion, allocation returns null and the release call is still made.
    jqAtomicHeapInit(&heap, memory, 3000, 16);
    EXPECT_TRUE(capture.AnyFatalContains("(BlockSize << (NLevels-1)) == HeapSize"));
    EXPECT_EQ(jqAtomicHeapAllocate(&heap, 16, 16), nullptr);
    jqAtomicHeapRelease(&heap);
}

} // namespace
