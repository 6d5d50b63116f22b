/*
 * Checks the replaceable hooks behind bdMemory and the tracking allocator bdMallocMemory that they
 * normally point to. Calls through bdMemory reach whichever hook is installed, while the live
 * block and byte counts belong to bdMallocMemory. Tests compare those counts with values taken
 * beforehand, so each one must free what it allocates and leave the default hooks in place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdCore/bdMemory.h"
#include "support/bd_test_support.h"

namespace {
class bdMemoryTest : public bdLibraryTest {
protected:
    bdLogCapture m_log;
};

// Takes every hook away for its lifetime and puts the default ones back.
class bdNoAllocator {
public:
    bdNoAllocator()
    {
        bdMemory::setAllocateFunc(nullptr);
        bdMemory::setDeallocateFunc(nullptr);
        bdMemory::setReallocateFunc(nullptr);
        bdMemory::setAlignedAllocateFunc(nullptr);
        bdMemory::setAlignedDeallocateFunc(nullptr);
        bdMemory::setAlignedReallocateFunc(nullptr);
    }
    // Restoring in the destructor puts the hooks back however the test body ends, before the
    // fixture is torn down.
    ~bdNoAllocator() { bdTest_InstallDefaultAllocator(); }
};
} // namespace

TEST_F(bdMemoryTest, WithoutHooksNothingIsAllocated)
{
    bdNoAllocator none;
    EXPECT_EQ(nullptr, bdMemory::allocate(16));
    EXPECT_EQ(nullptr, bdMemory::reallocate(nullptr, 16));
    bdMemory::deallocate(nullptr);
}

TEST_F(bdMemoryTest, DefaultHooksTrackEveryBlock)
{
    const uint32_t bytes = bdMallocMemory::getLiveBytes();
    uint8_t *plain = static_cast<uint8_t *>(bdMemory::allocate(10));
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(plain) % 8);
    // The count grows by the 10 bytes requested; the header in front of the block is not included.
    EXPECT_EQ(bytes + 10, bdMallocMemory::getLiveBytes());
    EXPECT_EQ(liveBlocksAtStart() + 1, bdMallocMemory::getLiveBlocks());
    std::memcpy(plain, "0123456789", 10);

    plain = static_cast<uint8_t *>(bdMemory::reallocate(plain, 100));
    EXPECT_EQ(0, std::memcmp(plain, "0123456789", 10));
    EXPECT_EQ(bytes + 100, bdMallocMemory::getLiveBytes());
    plain = static_cast<uint8_t *>(bdMemory::reallocate(plain, 4));
    // Shrinking keeps the leading bytes that still fit, just as growing kept all ten.
    EXPECT_EQ(0, std::memcmp(plain, "0123", 4));

    void *aligned = bdMallocMemory::alignedAllocate(33, 64);
    ASSERT_NE(nullptr, aligned);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(aligned) % 64);
    // The alignment may change on reallocation, here from 64 to 256, so the block may have to
    // move.
    aligned = bdMallocMemory::alignedReallocate(aligned, 300, 256);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(aligned) % 256);
    // 24 is not a power of two, and such an alignment is refused with null.
    EXPECT_EQ(nullptr, bdMallocMemory::alignedAllocate(8, 24));

    bdMemory::deallocate(plain);
    // The ordinary deallocate also takes blocks from the aligned functions, even though their
    // start was shifted to meet the alignment.
    bdMallocMemory::deallocate(aligned);
    EXPECT_EQ(bytes, bdMallocMemory::getLiveBytes());
    EXPECT_TRUE(m_log.messages().empty());
}

TEST_F(bdMemoryTest, WrongMagicIsReportedAndTheBlockLeftAlone)
{
    struct Case {
        bool reallocate;
        const char *what;
    };
    const Case cases[] = {
        {false, "freed"},
        {true, "moved to a larger block"},
    };
    for (const Case &c : cases) {
        m_log.clear();
        uint8_t *block = static_cast<uint8_t *>(bdMemory::allocate(16));
        ASSERT_NE(nullptr, block) << c.what;
        const uint32_t bytes = bdMallocMemory::getLiveBytes();
        // The header lies directly before the pointer handed out, and its first two bytes are the
        // magic. They are saved so the block can be repaired after the refusal.
        uint8_t *magic = block - bdMallocMemory::HEADER_SIZE;
        const uint8_t saved[2] = {magic[0], magic[1]};
        magic[0] = magic[1] = 0;
        if (c.reallocate)
            EXPECT_EQ(nullptr, bdMemory::reallocate(block, 32)) << c.what << ": refused, the process goes on";
        else
            bdMemory::deallocate(block);
        EXPECT_EQ(1, m_log.count(" BD_MEMORY_MAGIC is incorrect.")) << c.what;
        // Nothing was unlinked through the bad header.
        EXPECT_EQ(liveBlocksAtStart() + 1, bdMallocMemory::getLiveBlocks()) << c.what;
        EXPECT_EQ(bytes, bdMallocMemory::getLiveBytes()) << c.what;
        // With the magic back in place the block is accepted again; without this it would stay
        // allocated and upset the next case's block count.
        magic[0] = saved[0];
        magic[1] = saved[1];
        bdMemory::deallocate(block);
    }
    // A sound block still moves.
    void *block = bdMemory::reallocate(bdMemory::allocate(16), 32);
    EXPECT_NE(nullptr, block);
    bdMemory::deallocate(block);
}

TEST_F(bdMemoryTest, SecondInitWarnsAndKeepsTheHooks)
{
    bdCore::init(true);
    const bdMemory::AllocateFunc allocate = bdMemory::getAllocateFunc();
    // Drops whatever the first init() logged, so the count below belongs to the second call alone.
    m_log.clear();
    bdCore::init(false);
    EXPECT_EQ(1, m_log.count("init() has been called twice without an intermediate quit()"));
    EXPECT_EQ(allocate, bdMemory::getAllocateFunc());
    EXPECT_EQ(bdMallocMemory::allocate, bdMemory::getAllocateFunc());
    EXPECT_EQ(bdMallocMemory::deallocate, bdMemory::getDeallocateFunc());
    EXPECT_EQ(bdMallocMemory::reallocate, bdMemory::getReallocateFunc());
}
