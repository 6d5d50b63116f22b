/*
 * Tests the containers that hand out physics memory: the free list of rigid bodies, the contacts
 * keyed by a pair of bodies, and the block-based transient allocator. All draw on slot pools fed
 * by the arena the fixtures set up, so the tests can check for leaks by reading a pool's slot
 * count and force exhaustion by emptying the arena. Failures come back as null, and the captured
 * warnings and fatals show whether and how often they were reported. The final test has several
 * threads allocate at once.
 */
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "zk/physics/include/phys_warning.h"
#include "zk/physics/phys_test_support.h"

namespace {

const char *const kRigidBodyMessage = "POOL OUT OF MEMORY, rigid_body, INCREASE phys_mem_info::m_num_rigid_body.";
const char *const kContactMessage = "OUT_OF_MEMORY, rbc_contact, INCREASE phys_mem_info::m_num_rbc_contact.";
const char *const kTooLarge = "transient allocation too large, increase block_size.";

using PhysFreeList = PhysMemoryTest;

TEST_F(PhysFreeList, Object257HasNoArrayIndexAndNeverGetsOne)
{
    phys_free_list<rigid_body> list;
    std::vector<rigid_body *> bodies;
    // The pointer array holds 256 entries, so the last body is linked into the list but gets index
    // -1.
    for (int i = 0; i < 257; ++i)
        bodies.push_back(list.create(false, kRigidBodyMessage));
    EXPECT_EQ(list.ptr_list_index(bodies[255]), 255);
    EXPECT_EQ(list.ptr_list_index(bodies[256]), -1);
    EXPECT_EQ(list.m_peak_count, 257);

    // The last array entry fills the hole: bodies[255] moves from 255 to 10 and the array count
    // drops to 255. The body without an index is not moved into the freed place.
    list.destroy(bodies[10]);
    EXPECT_EQ(list.ptr_list_index(bodies[255]), 10);
    EXPECT_EQ(list.m_ptr_list[10], bodies[255]);
    EXPECT_EQ(list.m_ptr_list_count, 255);
    EXPECT_EQ(list.ptr_list_index(bodies[256]), -1);
    // The array has room again, so the new body gets index 255 while the older one stays at -1.
    rigid_body *later = list.create(false, kRigidBodyMessage);
    EXPECT_EQ(list.ptr_list_index(later), 255);
    EXPECT_EQ(list.ptr_list_index(bodies[256]), -1);
    // The count covers linked objects whether indexed or not: 257, less one destroyed, plus one
    // created.
    EXPECT_EQ(list.get_count(), 257);

    list.teardown();
    EXPECT_EQ(list.m_peak_count, 0);
    EXPECT_EQ(phys_slot_pool_get(list.SLOT_SIZE, list.SLOT_ALIGNMENT)->m_allocated_slot_count.load(), 0);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysFreeList, NewestFirstAndRelinkFollowsTheArray)
{
    phys_free_list<rigid_body> list;
    rigid_body *a = list.create(false, kRigidBodyMessage);
    rigid_body *b = list.create(false, kRigidBodyMessage);
    rigid_body *c = list.create(false, kRigidBodyMessage);
    rigid_body *order[3];
    list.copy_to_array(order, 3);
    // New objects go in at the head, so the copy runs from newest to oldest.
    EXPECT_EQ(order[0], c);
    EXPECT_EQ(order[1], b);
    EXPECT_EQ(order[2], a);
    rigid_body *reversed[3] = {a, b, c};
    // The links are rebuilt in array order, which here names all three bodies and makes the oldest
    // the first.
    list.relink_from_array(reversed, 3);
    EXPECT_EQ(list.first(), a);
    EXPECT_EQ(list.next(a), b);
    EXPECT_EQ(list.next(b), c);
    EXPECT_EQ(list.next(c), nullptr);
    // Removing the middle body has to join its neighbours using the rebuilt links, not the
    // original ones.
    list.destroy(b);
    EXPECT_EQ(list.next(a), c);

    // A null pointer is accepted and changes nothing; two bodies are still counted below.
    list.destroy(nullptr);
    // A slot of another pool: reported, nothing unlinked.
    void *foreign = phys_slot_alloc(64, 16);
    list.destroy(static_cast<rigid_body *>(foreign));
    EXPECT_EQ(FatalsWith("slot does not belong to this slot_pool."), 1);
    EXPECT_EQ(list.get_count(), 2);
    list.teardown();
}

class PhysFreeListSmallArena : public PhysMemoryTest {
protected:
    // A small arena lets the creation loop run dry after few bodies.
    void SetUp() override { StartMemory(32 * 1024); }
};

TEST_F(PhysFreeListSmallArena, ExhaustionReportsTheKindsMessageUnlessNoError)
{
    phys_free_list<rigid_body> list;
    // With no_error set, exhaustion shows only as the null that ends this loop, and no fatal is
    // raised.
    while (list.create(true, kRigidBodyMessage)) {
    }
    EXPECT_TRUE(capture.fatals.empty());
    EXPECT_EQ(list.create(false, kRigidBodyMessage), nullptr);
    EXPECT_EQ(FatalsWith(std::string("\"no_error\" - ") + kRigidBodyMessage), 1);
    list.teardown();
}

using PhysContacts = PhysSystemTest;

// Adds a body to the system's own list. All bodies get the same pose at the origin, since the
// contact tests use them only as halves of a pair.
rigid_body *NewBody(physics_system_internal *sys)
{
    rigid_body *rb = sys->m_list_rigid_body.create(true, kRigidBodyMessage);
    phys_transform pose = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};
    rigid_body_init(rb, 1.0f, phys_vec3(1, 1, 1), pose, phys_vec3(0, 0, 0), phys_vec3(0, 0, 0), 0);
    return rb;
}

TEST_F(PhysContacts, BothOrdersOfAPairShareOneContactInTheFirstOrder)
{
    rigid_body *a = NewBody(sys);
    rigid_body *b = NewBody(sys);
    rbc_contact *ab = sys->create_rbc_contact(a, b, false);
    ASSERT_NE(ab, nullptr);
    // The lookup ignores order, so asking for (b, a) finds the contact made for (a, b), which
    // keeps a as its first body.
    EXPECT_EQ(sys->create_rbc_contact(b, a, false), ab);
    EXPECT_EQ(ab->get_b1(), a);
    EXPECT_EQ(ab->get_b2(), b);
    EXPECT_EQ(ab->m_cpi_list, nullptr);
    EXPECT_EQ(ab->m_order_class, 0u);
    EXPECT_EQ(sys->find_rbc_contact(b, a), ab);
    EXPECT_EQ(sys->m_list_rbc_contact.get_count(), 1);

    rbc_contact *world = sys->create_rbc_contact(a, &sys->m_environment_rigid_body, false);
    EXPECT_NE(world, ab);
    // The world contact also involves a, so this checks that only the one pair is taken out and
    // the other can still be found, even with its bodies swapped.
    sys->destroy_rbc_contact(ab);
    EXPECT_EQ(sys->find_rbc_contact(a, b), nullptr);
    EXPECT_EQ(sys->find_rbc_contact(&sys->m_environment_rigid_body, a), world);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysContacts, BadPairsAreRefused)
{
    rigid_body *a = NewBody(sys);
    EXPECT_EQ(sys->create_rbc_contact(a, a, false), nullptr);
    EXPECT_EQ(FatalsWith("\"b1 != b2\""), 1);
    EXPECT_EQ(sys->create_rbc_contact(a, nullptr, false), nullptr);
    EXPECT_EQ(FatalsWith("\"b2\""), 1);
    // Each system has an environment body of its own, and that of another system is refused as a
    // partner.
    physics_system_internal other;
    EXPECT_EQ(sys->create_rbc_contact(a, &other.m_environment_rigid_body, false), nullptr);
    EXPECT_EQ(FatalsWith("\"rb == &m_environment_rigid_body\""), 1);
    EXPECT_EQ(sys->m_list_rbc_contact.get_count(), 0);
}

TEST_F(PhysContacts, ExhaustionIsWarnedAtMostTwicePerRun)
{
    rigid_body *a = NewBody(sys);
    rigid_body *b = NewBody(sys);
    // This has to come after the bodies are made, as they need arena memory too.
    phys_mem_arena_alloc(phys_mem_arena_remaining(), 1); // no contact slot can be had any more
    phys_limited_warning_reset_run_counts();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sys->create_rbc_contact(a, b, false), nullptr);
    EXPECT_EQ(sys->create_rbc_contact(a, b, true), nullptr);
    ASSERT_EQ(capture.warnings.size(), 2u);
    const std::string line = capture.warnings[0];
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(line.rfind("source/physics_system.cpp(", 0), 0u) << line;
    EXPECT_NE(line.find(std::string(") - 'rbc || no_error' \"") + kContactMessage + "\"\n"), std::string::npos) << line;
    phys_limited_warning_reset_run_counts();
    for (int i = 0; i < 3; ++i)
        sys->create_rbc_contact(a, b, false);
    // The reset allows two more warnings, so three further failures raise the total from 2 to 4.
    EXPECT_EQ(WarningsWith(kContactMessage), 4);
    EXPECT_TRUE(capture.fatals.empty());
}

using PhysTransient = PhysMemoryTest;

TEST_F(PhysTransient, ABlockOffers16372Bytes)
{
    phys_transient_allocator allocator;
    // A block takes 16384 bytes and offers 16372 of them. A request one byte larger would not fit
    // even an empty block, so it is refused instead of opening a new one.
    EXPECT_NE(allocator.allocate(16372, 4, false, "m"), nullptr);
    EXPECT_EQ(allocator.m_block_total, 0x4000u);
    EXPECT_EQ(allocator.allocate(16373, 4, false, "phys_transient_allocator out of memory."), nullptr);
    EXPECT_EQ(WarningsWith(kTooLarge), 1);
    EXPECT_EQ(FatalsWith("\"ptr || no_error\" - phys_transient_allocator out of memory."), 1);
    // The no_error flag silences the fatal but not the warning about the size, so warnings reach 2
    // while fatals stay at 1.
    EXPECT_EQ(allocator.allocate_concurrent(16373, 4, true, "m"), nullptr);
    EXPECT_EQ(WarningsWith(kTooLarge), 2);
    EXPECT_EQ(capture.fatals.size(), 1u);
    allocator.reset();
    EXPECT_TRUE(allocator.is_empty());
}

TEST_F(PhysTransient, RewindReturnsTheBlocksTakenAfterTheMark)
{
    phys_transient_allocator allocator;
    char *first = static_cast<char *>(allocator.allocate(100, 16, false, "m"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    const phys_transient_mark mark = allocator.get_mark();
    // Each request needs a whole block, so three blocks join the first, which is already in use.
    for (int i = 0; i < 3; ++i)
        allocator.allocate(16372, 4, false, "m");
    EXPECT_EQ(allocator.m_block_total, 4 * 0x4000u);
    // Kept in a local so the slot counts can be read once the allocator has given its blocks back.
    phys_slot_pool *blocks = allocator.m_block_pool;
    EXPECT_EQ(blocks->m_allocated_slot_count.load(), 4);
    allocator.rewind(mark);
    EXPECT_EQ(allocator.m_block_total, 0x4000u);
    EXPECT_EQ(blocks->m_allocated_slot_count.load(), 1);
    // Allocation resumes right at the mark. The first address is a multiple of 16 and 100 is a
    // multiple of 4, so no padding comes in between.
    EXPECT_EQ(allocator.allocate(4, 4, false, "m"), first + 100);
    allocator.reset();
    EXPECT_EQ(blocks->m_allocated_slot_count.load(), 0);
    EXPECT_EQ(allocator.m_block_total, 0u);
}

TEST_F(PhysTransient, StressConcurrentAllocationsNeverOverlap)
{
    constexpr int kThreads = 6;
    constexpr int kEach = 2000;
    phys_transient_allocator allocator;
    // Each thread appends only to its own vector, and the vectors are read after the join, so they
    // need no lock.
    std::vector<char *> got[kThreads];
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Spinning until all six threads have arrived makes them start together and compete
            // for the same block.
            while (ready.load() < kThreads) {
            }
            // The 12000 requests of 24 bytes come to 288000 bytes, at least 18 blocks, so the
            // threads also compete when a new block has to be opened.
            for (int i = 0; i < kEach; ++i) {
                char *p = static_cast<char *>(allocator.allocate_concurrent(24, 8, false, "m"));
                if (p)
                    std::fill(p, p + 24, static_cast<char>(t));
                got[t].push_back(p);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    std::vector<char *> all;
    for (int t = 0; t < kThreads; ++t) {
        for (char *p : got[t]) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
            EXPECT_TRUE(std::all_of(p, p + 24, [t](char c) { return c == static_cast<char>(t); }));
            all.push_back(p);
        }
    }
    std::sort(all.begin(), all.end());
    // The fill pattern cannot reveal an overlap within one thread. In sorted order, neighbours at
    // least 24 bytes apart rule out an overlap of any two.
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_GE(all[i] - all[i - 1], 24);
    EXPECT_TRUE(capture.fatals.empty());
    allocator.reset();
    EXPECT_EQ(phys_slot_pool_get(PHYS_TRANSIENT_BLOCK_SIZE, 4)->m_allocated_slot_count.load(), 0);
}

} // namespace
