/*
 * Exercises bit-level writing and reading by filling a bdBitBuffer, rebuilding it from its raw
 * bytes and bit count as a receiver would, and comparing what comes back. Bit 0 of a buffer holds
 * the type-check flag, so bit counts include one bit more than the values written. Reads must
 * follow the order and bounds of the writes, because a value's width depends on its range. Later
 * cases feed in mismatched types, wrong bounds, missing bits and random data to pin down how reads
 * fail.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Nimbrel/bdCore/bdBitBuffer.h"
#include "Nimbrel/bdCore/bdByteBuffer.h"
#include "Nimbrel/bdCore/bdRandom.h"
#include "support/bd_test_support.h"

namespace {
class bdBitBufferTest : public bdLibraryTest {
protected:
    // The bits of a written buffer as the receiving side builds them.
    static bdReference<bdBitBuffer> Received(const bdBitBuffer &written)
    {
        // The written bits already begin with the flag, so the last argument is true: the
        // constructor takes bit 0 as the flag instead of adding one, and the reader picks up the
        // writer's type checking.
        return bdReference<bdBitBuffer>(new bdBitBuffer(written.getData(), written.getNumBitsWritten(), true));
    }

    bdLogCapture m_log;
};
} // namespace

TEST_F(bdBitBufferTest, RangesTakeTheBitsTheyNeed)
{
    struct Case {
        uint32_t min, max, bits;
    };
    // The width comes from max - min, not from max: 10..17 spans 7 and fits in 3 bits, while 0..32
    // spans 32 and needs 6, one more than 0..31. A range of one value takes no bits at all.
    const Case cases[] = {{5, 5, 0}, {0, 1, 1}, {0, 31, 5}, {0, 32, 6}, {10, 17, 3}, {0, 0xFFFFFFFFu, 32}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.bits, bdBitBuffer::rangeBits(c.min, c.max)) << c.min << ".." << c.max;
        bdReference<bdBitBuffer> buffer(new bdBitBuffer(0, false));
        ASSERT_TRUE(buffer->writeRangedUInt32(c.max, c.min, c.max, false));
        // The extra 1 is the flag bit; with the type check off, neither a tag nor the bounds are
        // stored.
        EXPECT_EQ(1 + c.bits, buffer->getNumBitsWritten());
    }
}

TEST_F(bdBitBufferTest, FlagBitAndLeastSignificantBitFirst)
{
    bdReference<bdBitBuffer> buffer(new bdBitBuffer(8, false));
    const uint8_t bits = 0x5; // 1, 0, 1
    ASSERT_TRUE(buffer->writeBits(&bits, 3));
    ASSERT_EQ(4u, buffer->getNumBitsWritten());
    // The flag (0) is bit 0, then the three bits above it.
    EXPECT_EQ(0x0A, buffer->getData()[0]);
}

TEST_F(bdBitBufferTest, TypeCheckedValuesRoundTrip)
{
    bdReference<bdBitBuffer> buffer(new bdBitBuffer(16, true));
    ASSERT_TRUE(buffer->writeUInt32(0xCAFEF00D));
    ASSERT_TRUE(buffer->writeInt32(-2));
    ASSERT_TRUE(buffer->writeRangedUInt32(70, 10, 100, true));
    // Clamped into the range on the way in.
    ASSERT_TRUE(buffer->writeRangedUInt32(500, 10, 100, false));

    bdReference<bdBitBuffer> reader = Received(*buffer);
    ASSERT_TRUE(reader->getTypeCheck());
    uint32_t u = 0;
    int32_t i = 0;
    uint32_t ranged = 0;
    uint32_t clamped = 0;
    ASSERT_TRUE(reader->readUInt32(&u));
    ASSERT_TRUE(reader->readInt32(&i));
    ASSERT_TRUE(reader->readRangedUInt32(&ranged, 10, 100, true));
    ASSERT_TRUE(reader->readRangedUInt32(&clamped, 10, 100, false));
    EXPECT_EQ(0xCAFEF00Du, u);
    EXPECT_EQ(-2, i);
    EXPECT_EQ(70u, ranged);
    EXPECT_EQ(100u, clamped);
    EXPECT_TRUE(m_log.messages().empty());
    // Nothing left: the read fails and marks the error.
    EXPECT_FALSE(reader->readUInt32(&u));
    EXPECT_TRUE(reader->hasReadError());
}

TEST_F(bdBitBufferTest, TagAndRangeMismatches)
{
    bdReference<bdBitBuffer> buffer(new bdBitBuffer(16, true));
    ASSERT_TRUE(buffer->writeUInt32(1));
    ASSERT_TRUE(buffer->writeRangedUInt32(3, 0, 7, true));
    ASSERT_TRUE(buffer->writeRangedUInt32(1, 0, 1, false));
    bdReference<bdBitBuffer> reader = Received(*buffer);
    int32_t i = 0;
    // The next bits hold a UInt32 tag, so asking for an Int32 fails on the tag comparison and is
    // logged.
    EXPECT_FALSE(reader->readInt32(&i));
    EXPECT_EQ(1, m_log.count("Expected: Int32 , read: UInt32 "));

    bdReference<bdBitBuffer> ranged = Received(*buffer);
    uint32_t u = 0;
    ASSERT_TRUE(ranged->readUInt32(&u));
    uint32_t value = 0;
    EXPECT_TRUE(ranged->readRangedUInt32(&value, 0, 7, true));
    EXPECT_EQ(3u, value);
    bdReference<bdBitBuffer> other = Received(*buffer);
    ASSERT_TRUE(other->readUInt32(&u));
    // Other bounds than the writer's are reported and the read goes on.
    EXPECT_TRUE(other->readRangedUInt32(&value, 0, 15, true));
    // The writer stored 3 in the three bits that 0..7 needs, but 0..15 makes the reader take four.
    // The fourth bit is the 1 of the following untagged 0..1 value, which gives 3 + 8 = 11. Wrong
    // bounds therefore also shift whatever is read next.
    EXPECT_EQ(11u, value);
    EXPECT_EQ(1, m_log.count("Range error. Expected: (0,15), read: (0,7)"));
}

TEST_F(bdBitBufferTest, ReceivedBitsWithoutTheFlag)
{
    const uint8_t raw[2] = {0xFF, 0x01};
    // With false the 9 bits are plain data, and the buffer puts its own flag of 0 in front, hence
    // 10 bits in total and exactly 9 to read.
    bdReference<bdBitBuffer> buffer(new bdBitBuffer(raw, 9, false));
    EXPECT_FALSE(buffer->getTypeCheck());
    EXPECT_EQ(10u, buffer->getNumBitsWritten());
    uint8_t out[2] = {};
    ASSERT_TRUE(buffer->readBits(out, 9));
    EXPECT_EQ(0xFF, out[0]);
    EXPECT_EQ(0x01, out[1]);
    EXPECT_FALSE(buffer->readBits(out, 1));

    // A received flag bit of 1 turns type checking on.
    bdReference<bdBitBuffer> flagged(new bdBitBuffer(raw, 16, true));
    // The first of the 16 bits is now the flag, so the read position is 1; adding 0xFFFFFFFF to it
    // in 32 bits would give 0.
    EXPECT_TRUE(flagged->getTypeCheck());
    // An absurd bit count from outside cannot wrap the bounds.
    EXPECT_FALSE(flagged->readBits(out, 0xFFFFFFFFu));
}

TEST_F(bdBitBufferTest, StorageGrowsAcrossByteBoundaries)
{
    bdReference<bdBitBuffer> buffer(new bdBitBuffer(1, false));
    // The flag and 100 values of 3 bits make 301 bits, or 38 bytes. As values start at bit 1, some
    // straddle two bytes: the third occupies bits 7 to 9.
    for (uint32_t i = 0; i < 100; ++i)
        ASSERT_TRUE(buffer->writeRangedUInt32(i % 8, 0, 7, false));
    bdReference<bdBitBuffer> reader(new bdBitBuffer(buffer->getData(), buffer->getNumBitsWritten(), true));
    for (uint32_t i = 0; i < 100; ++i) {
        uint32_t value = 99;
        ASSERT_TRUE(reader->readRangedUInt32(&value, 0, 7, false));
        ASSERT_EQ(i % 8, value);
    }
}

TEST_F(bdBitBufferTest, ArbitraryReceivedBitsAreReadSafely)
{
    bdRandom random;
    // A fixed seed gives the same sequence of inputs on each run, so a failing round can be
    // repeated.
    random.setSeed(99);
    for (int round = 0; round < 500; ++round) {
        std::vector<uint8_t> bytes(1 + random.next() % 24);
        random.getRandomBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        const uint32_t bits = 1 + random.next() % static_cast<uint32_t>(bytes.size() * 8);
        bdReference<bdBitBuffer> reader(new bdBitBuffer(bytes.data(), bits, true));
        uint32_t u = 0;
        int32_t i = 0;
        reader->readUInt32(&u);
        reader->readRangedUInt32(&u, 3, 1000, true);
        // The value 0 is allowed because u starts there and short data may leave it so; a value
        // read from the range is at least its minimum of 3.
        EXPECT_TRUE(u == 0 || u >= 3);
        reader->readInt32(&i);
        reader->readDataType(BD_DT_BLOB);
        uint8_t out[5];
        // At most 39 bits are requested, which fits the 40 bits of out.
        reader->readBits(out, random.next() % 40);
    }
}
