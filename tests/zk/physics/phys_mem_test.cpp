/*
 * Exercises the slot pools and the arena that feeds them. A pool is found by slot size and
 * alignment, and a caller must give the same pair again when it frees or validates a slot. Misuse
 * is recorded as fatal text by the fixture's capture, so the tests count messages and then check
 * that counts, contents and the free list were left intact. The last test puts six threads on one
 * pool and afterwards drains its free list to look for lost or doubled slots.
 */
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "zk/physics/phys_test_support.h"

namespace {

const char *const kDoubleFree = "incorrect owner attempting to free a slot, possibly trying to free a slot more than once.";
const char *const kForeignPool = "attempting to free a slot that was not allocated from this pool.";

using PhysSlotPool = PhysMemoryTest;

TEST_F(PhysSlotPool, SecondFreeIsReportedAndListsTheSlotOnce)
{
    void *slot = phys_slot_alloc(32, 16);
    ASSERT_NE(slot, nullptr);
    phys_slot_free(slot, 32, 16);
    EXPECT_TRUE(capture.fatals.empty());
    // This second free is deliberate. It must be refused before it touches the count, which would
    // otherwise drop from 0 to -1.
    phys_slot_free(slot, 32, 16);
    EXPECT_EQ(FatalsWith(kDoubleFree), 1);
    phys_slot_pool *pool = phys_slot_pool_get(32, 16);
    EXPECT_EQ(pool->m_allocated_slot_count.load(), 0);
    // Listed once: the next two allocations are the freed slot and a fresh one.
    void *first = phys_slot_alloc(32, 16);
    void *second = phys_slot_alloc(32, 16);
    // The freed slot comes back first. Had it been linked twice, the second allocation would
    // return it as well and the pool would still hold one slot in total instead of two.
    EXPECT_EQ(first, slot);
    EXPECT_NE(second, slot);
    EXPECT_EQ(pool->m_total_slot_count.load(), 2);
}

TEST_F(PhysSlotPool, FreeWithAnotherSizeIsReportedAndLeavesTheSlotAlone)
{
    void *slot = phys_slot_alloc(16, 4);
    // Slots of 64 and 8 bytes make those pools exist, so two of the wrong sizes below reach a real
    // pool and 128 reaches none.
    void *big = phys_slot_alloc(64, 4);
    void *small = phys_slot_alloc(8, 4);
    ASSERT_TRUE(slot && big && small);
    // The pattern shows whether a refused free wrote to the slot, as an accepted free overwrites
    // it.
    std::memset(slot, 0x5A, 16);
    const uint32_t pools = phys_mem_pool_count();

    const uint32_t wrongSizes[] = {64, 8, 128}; // a larger pool, a smaller one, no pool at all
    for (uint32_t size : wrongSizes) {
        capture.fatals.clear();
        phys_slot_free(slot, size, 4);
        EXPECT_EQ(FatalsWith(kForeignPool), 1) << size;
    }
    EXPECT_EQ(phys_mem_pool_count(), pools); // a free makes no pool
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<unsigned char *>(slot)[i], 0x5A) << i;
    capture.fatals.clear();
    // The slot still counts as allocated after three refused frees, so it validates and its proper
    // free gives no report.
    EXPECT_TRUE(phys_slot_validate(slot, 16, 4));
    phys_slot_free(slot, 16, 4);
    phys_slot_free(big, 64, 4);
    phys_slot_free(small, 8, 4);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysSlotPool, FreedBytesReadFFButTheFirstWordLinksTheList)
{
    unsigned char *a = static_cast<unsigned char *>(phys_slot_alloc(48, 16));
    unsigned char *b = static_cast<unsigned char *>(phys_slot_alloc(48, 16));
    std::memset(a, 0x11, 48);
    std::memset(b, 0x22, 48);
    phys_slot_free(a, 48, 16);
    phys_slot_free(b, 48, 16);
    uint32_t link;
    std::memcpy(&link, b, 4);
    // The link is the low 32 bits of the next free slot's address. b was freed last, so it heads
    // the list and points at a; a ends the list with 0.
    EXPECT_EQ(link, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a)));
    std::memcpy(&link, a, 4);
    EXPECT_EQ(link, 0u);
    // The check starts at byte 4 because bytes 0 to 3 hold the link.
    for (int i = 4; i < 48; ++i) {
        EXPECT_EQ(a[i], 0xFF) << i;
        EXPECT_EQ(b[i], 0xFF) << i;
    }
}

TEST_F(PhysSlotPool, ValidationNamesForeignAndFreeSlots)
{
    void *slot = phys_slot_alloc(32, 4);
    EXPECT_TRUE(phys_slot_validate(slot, 32, 4));
    // A stack address lies in no pool, which gives the pool message. A freed slot does lie in its
    // pool and so gets the owner message instead.
    int local = 0;
    EXPECT_FALSE(phys_slot_validate(&local, 32, 4));
    EXPECT_EQ(FatalsWith("slot does not belong to this slot_pool."), 1);
    phys_slot_free(slot, 32, 4);
    EXPECT_FALSE(phys_slot_validate(slot, 32, 4));
    EXPECT_EQ(FatalsWith("slot does not belong to this allocation_owner."), 1);
}

TEST_F(PhysSlotPool, MisuseIsRefused)
{
    // The calls break one rule each: size 0, alignment 2 below the minimum of 4, and 20 % 8 = 4,
    // which is not 0. The closing count of 0 shows that a refused request makes no pool.
    EXPECT_EQ(phys_slot_alloc(0, 4), nullptr);
    EXPECT_EQ(FatalsWith("\"size > 0\""), 1);
    EXPECT_EQ(phys_slot_alloc(8, 2), nullptr);
    EXPECT_EQ(FatalsWith("\"slot_alignment >= 4\""), 1);
    EXPECT_EQ(phys_slot_alloc(20, 8), nullptr);
    EXPECT_EQ(FatalsWith("\"slot_size % slot_alignment == 0\""), 1);
    phys_slot_free(nullptr, 8, 4);
    EXPECT_EQ(FatalsWith("no support support for freeing NULL slots."), 1);
    EXPECT_EQ(phys_mem_pool_count(), 0u);
}

TEST_F(PhysSlotPool, SixtyFourthPoolIsRefused)
{
    // Sizes 4, 8, ... 252 at alignment 4 give 63 separate pools. Size 256 would need one more and
    // is refused with a null.
    for (uint32_t i = 1; i <= 63; ++i)
        ASSERT_NE(phys_slot_alloc(4 * i, 4), nullptr) << i;
    EXPECT_TRUE(capture.fatals.empty());
    EXPECT_EQ(phys_slot_alloc(4 * 64, 4), nullptr);
    EXPECT_EQ(FatalsWith("m_mod > 0 && m_mod < TABLE_SIZE"), 1);
    EXPECT_EQ(phys_mem_pool_count(), 63u);
    // Every pool made so far is still found.
    for (uint32_t i = 1; i <= 63; ++i)
        EXPECT_EQ(phys_slot_pool_get(4 * i, 4)->requested_size(), 4 * i);
}

TEST_F(PhysSlotPool, ArenaEndTestDoesNotWrap)
{
    // In 32 bits 0xFFFFFFF0 + 16 wraps to 0, so comparing a plain sum with the arena's end would
    // let this request through. The huge alignment tests the same hazard in the rounding step.
    EXPECT_EQ(phys_mem_arena_alloc(0xFFFFFFF0u, 16), nullptr);
    EXPECT_EQ(phys_mem_arena_alloc(16, 0x80000000u), nullptr);
    EXPECT_EQ(FatalsWith("physics memory manager error: out of memory."), 2);
    void *ok = phys_mem_arena_alloc(64, 64);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ok) % 64, 0u);
}

// Gives the pools a 16 KB arena, small enough to run out. SetUp replaces the base version instead
// of calling it, so memory is started once, at this size.
class PhysSmallArena : public PhysMemoryTest {
protected:
    void SetUp() override { StartMemory(16 * 1024); }
};

TEST_F(PhysSmallArena, ExhaustedArenaStillServesPoolsWithFreeSlots)
{
    std::vector<void *> slots;
    // Ends at the first null. At most 16384 / 64 = 256 slots can fit, so the loop is bounded.
    while (void *slot = phys_slot_alloc(64, 16))
        slots.push_back(slot);
    ASSERT_GT(slots.size(), 10u);
    EXPECT_TRUE(capture.fatals.empty()); // an exhausted arena is no report of the pool's own
    EXPECT_EQ(phys_slot_alloc(128, 16), nullptr); // larger than what is left
    phys_slot_free(slots[3], 64, 16);
    // With the arena spent, the one freed slot is the only thing the pool can hand out. The next
    // request finds the list empty again and gets null.
    EXPECT_EQ(phys_slot_alloc(64, 16), slots[3]);
    EXPECT_EQ(phys_slot_alloc(64, 16), nullptr);
}

// Six threads allocate, write, check and free slots of one pool; a slot handed to two threads
// at once shows as a foreign mark in its words.
TEST_F(PhysSlotPool, StressSixThreadsShareOnePoolWithoutLoss)
{
    constexpr int kThreads = 6;
    constexpr int kSlots = 32;
    constexpr int kRounds = 300;
    std::atomic<int> ready{0};
    std::atomic<int> clashes{0};
    auto work = [&](uint32_t mark) {
        // The threads spin until all six have arrived, so that their first allocations, which also
        // make the pool, overlap.
        ready.fetch_add(1);
        while (ready.load() < kThreads) {
        }
        uint32_t *held[kSlots];
        for (int round = 0; round < kRounds; ++round) {
            for (uint32_t *&slot : held) {
                slot = static_cast<uint32_t *>(phys_slot_alloc(64, 16));
                for (int w = 0; slot && w < 16; ++w)
                    slot[w] = mark;
            }
            // The marks are read back only after all 32 slots have been taken and written, which
            // leaves other threads time to spoil a shared slot.
            for (uint32_t *slot : held) {
                for (int w = 0; slot && w < 16; ++w)
                    clashes.fetch_add(slot[w] != mark);
                if (slot)
                    phys_slot_free(slot, 64, 16);
            }
        }
    };
    std::vector<std::thread> threads;
    // Each thread gets its own mark, 0xA0000000 to 0xA0000005, so a foreign write cannot look like
    // its own.
    for (uint32_t t = 0; t < kThreads; ++t)
        threads.emplace_back(work, 0xA0000000u + t);
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(clashes.load(), 0);
    EXPECT_TRUE(capture.fatals.empty());
    EXPECT_EQ(phys_mem_pool_count(), 1u);
    phys_slot_pool *pool = phys_slot_pool_get(64, 16);
    EXPECT_EQ(pool->m_allocated_slot_count.load(), 0);
    const int total = pool->m_total_slot_count.load();
    // At most 6 * 32 = 192 slots are held at once. A larger total would mean that the pool made
    // new slots while freed ones were lost.
    EXPECT_LE(total, kThreads * kSlots);
    // The free list holds every slot exactly once.
    std::set<void *> distinct;
    // Takes exactly as many slots as the pool owns. A slot listed twice would shrink the set, and
    // a missing one would force a new slot and raise the total.
    for (int i = 0; i < total; ++i)
        distinct.insert(phys_slot_alloc(64, 16));
    EXPECT_EQ(static_cast<int>(distinct.size()), total);
    EXPECT_EQ(pool->m_total_slot_count.load(), total);
}

} // namespace
