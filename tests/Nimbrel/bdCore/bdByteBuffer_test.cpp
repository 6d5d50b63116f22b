/*
 * Checks the byte format and the failure behaviour of bdByteBuffer in its two modes: with type
 * checking each value is preceded by a tag byte, without it the bare bytes are stored. Typical
 * cases write values, copy out the bytes, wrap them in a second buffer as received data and read
 * them in the same order. Others hand-build or randomise the bytes so that counts, lengths and
 * terminators cannot be relied on. Failures are observed through return values, untouched outputs,
 * captured log text and the number of live memory blocks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Nimbrel/bdCore/bdByteBuffer.h"
#include "Nimbrel/bdCore/bdRandom.h"
#include "support/bd_test_support.h"

namespace {
class bdByteBufferTest : public bdLibraryTest {
protected:
    // A received buffer over the bytes.
    static bdReference<bdByteBuffer> Received(const std::vector<uint8_t> &bytes, bool typeChecked)
    {
        return bdReference<bdByteBuffer>(new bdByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), typeChecked));
    }
    static std::vector<uint8_t> Written(const bdByteBuffer &buffer)
    {
        // Takes the bytes written so far, not the buffer's capacity, so comparisons see just the
        // encoded data.
        return std::vector<uint8_t>(buffer.getData(), buffer.getData() + buffer.getDataSize());
    }

    bdLogCapture m_log;
};

// Shared by the tests that count this message, so the wording has to match the log in one place
// only.
const char *const INSUFFICIENT_DATA = "Could not read data from buffer. Insufficient data available.\n";
} // namespace

TEST_F(bdByteBufferTest, ReservedValuesBecomeTheNaNTag)
{
    bdReference<bdByteBuffer> typed(new bdByteBuffer(64, true));
    ASSERT_TRUE(typed->writeUInt32(0xFFFFFFFFu));
    ASSERT_TRUE(typed->writeInt32(INT32_MAX));
    ASSERT_TRUE(typed->writeInt64(INT64_MAX));
    ASSERT_TRUE(typed->writeUInt64(UINT64_MAX));
    ASSERT_TRUE(typed->writeFloat32(2147483648.0f));
    ASSERT_TRUE(typed->writeString(nullptr, 16));
    // Each of the six writes leaves a single tag byte and no payload. The reserved values are the
    // largest of each integer type, 2^31 as a float, and a null string.
    EXPECT_EQ(std::vector<uint8_t>(6, BD_DT_NAN), Written(*typed));
    // Readers know no NaN: the tag fails their check.
    uint32_t value = 7;
    EXPECT_FALSE(typed->readUInt32(value));
    EXPECT_EQ(7u, value);
    EXPECT_TRUE(m_log.contains("Expected: UInt32 , read: NaN "));

    bdReference<bdByteBuffer> untyped(new bdByteBuffer(64, false));
    // Without tags there is no way to mark the value, so the write is refused and, as the size of
    // 0 below shows, leaves no bytes behind.
    EXPECT_FALSE(untyped->writeUInt32(0xFFFFFFFFu));
    EXPECT_EQ(1, m_log.count("NaN types cannot be used on not type checked byte buffers"));
    EXPECT_FALSE(untyped->writeNoType());
    EXPECT_EQ(1, m_log.count("No type cannot be written to not type checked byte buffers"));
    EXPECT_EQ(0u, untyped->getDataSize());
}

TEST_F(bdByteBufferTest, TypedValuesRoundTrip)
{
    bdReference<bdByteBuffer> buffer(new bdByteBuffer(128, true));
    ASSERT_TRUE(buffer->writeBool(true));
    ASSERT_TRUE(buffer->writeUInt8(0xAB));
    ASSERT_TRUE(buffer->writeUInt16(0x1234));
    ASSERT_TRUE(buffer->writeInt32(-5));
    ASSERT_TRUE(buffer->writeUInt32(0xDEADBEEF));
    ASSERT_TRUE(buffer->writeInt64(-1));
    ASSERT_TRUE(buffer->writeUInt64(0x0102030405060708ull));
    ASSERT_TRUE(buffer->writeFloat32(1.5f));
    ASSERT_TRUE(buffer->writeString("name", 64));
    const std::vector<uint8_t> bytes = Written(*buffer);
    // Tag then the value's bytes, little-endian.
    EXPECT_EQ((std::vector<uint8_t>{1, 1, 3, 0xAB, 6, 0x34, 0x12}), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 7));

    bdReference<bdByteBuffer> reader = Received(bytes, true);
    bool b = false;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f = 0;
    char text[8];
    // The chain stops at the first failing read. Its order must match the writes, since a reader
    // finds each value only by its position.
    ASSERT_TRUE(reader->readBool(b) && reader->readUInt8(u8) && reader->readUInt16(u16) && reader->readInt32(i32) &&
                reader->readUInt32(u32) && reader->readInt64(i64) && reader->readUInt64(u64) &&
                reader->readFloat32(f) && reader->readString(text, sizeof(text)));
    EXPECT_TRUE(b);
    EXPECT_EQ(0xAB, u8);
    EXPECT_EQ(0x1234, u16);
    EXPECT_EQ(-5, i32);
    EXPECT_EQ(0xDEADBEEFu, u32);
    EXPECT_EQ(-1, i64);
    EXPECT_EQ(0x0102030405060708ull, u64);
    EXPECT_EQ(1.5f, f);
    EXPECT_STREQ("name", text);
    // Past the end: refused, the variable untouched.
    EXPECT_FALSE(reader->readUInt8(u8));
    EXPECT_EQ(0xAB, u8);
    EXPECT_EQ(1, m_log.count(INSUFFICIENT_DATA));
}

TEST_F(bdByteBufferTest, UntypedArrayHeader)
{
    bdReference<bdByteBuffer> buffer(new bdByteBuffer(64, false));
    ASSERT_TRUE(buffer->writeArrayStart(BD_DT_UINT32, 3, sizeof(uint32_t)));
    // Elements are untagged even where the buffer checks types.
    for (uint32_t i = 1; i <= 3; ++i)
        ASSERT_TRUE(buffer->writeUInt32(i));
    buffer->writeArrayEnd();
    const std::vector<uint8_t> bytes = Written(*buffer);
    // 108 is 100 plus the UInt32 tag 8, and the tag 8 follows on its own. Then come 12, the byte
    // size of 3 elements of 4 bytes, and the count 3, both little-endian. These 10 bytes and 12
    // element bytes make the 22 above. The header has tags although the buffer itself is untyped.
    const std::vector<uint8_t> header = {108, 8, 12, 0, 0, 0, 3, 0, 0, 0};
    ASSERT_EQ(22u, bytes.size());
    EXPECT_EQ(header, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10));

    // This reader checks types, yet the elements carry no tags. Between readArrayStart and
    // readArrayEnd it has to take bare 4-byte values, and afterwards type checking must be on
    // again.
    bdReference<bdByteBuffer> reader = Received(bytes, true);
    uint32_t count = 0;
    ASSERT_TRUE(reader->readArrayStart(BD_DT_UINT32, &count));
    EXPECT_EQ(3u, count);
    uint32_t last = 0;
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_TRUE(reader->readUInt32(last));
    reader->readArrayEnd();
    EXPECT_EQ(3u, last);
    EXPECT_TRUE(reader->isTypeChecked());

    bdReference<bdByteBuffer> wrongType = Received(bytes, false);
    // The array type is compared even in an untyped reader: UInt16 has tag 6, so 106 is expected
    // where the data holds 108.
    EXPECT_FALSE(wrongType->readArrayStart(BD_DT_UINT16, &count));
    EXPECT_EQ(1, m_log.count("readArrayStart: Expected type 106 but read type 108\n"));
}

TEST_F(bdByteBufferTest, ReceivedArrayCountIsBoundedByTheBytesLeft)
{
    // A header that claims 0x40000000 elements with no element bytes behind it.
    const std::vector<uint8_t> bytes = {108, 8, 0, 0, 0, 0, 0, 0, 0, 0x40};
    // 0x40000000 elements of 4 bytes come to 2^32, which is 0 in 32 bits and would agree with the
    // byte size of 0 in the header. The count has to be bounded without that wrap, and the
    // caller's 99 is replaced by 0 so that a loop over it does nothing.
    bdReference<bdByteBuffer> reader = Received(bytes, false);
    uint32_t count = 99;
    EXPECT_FALSE(reader->readArrayStart(BD_DT_UINT32, &count));
    EXPECT_EQ(0u, count);
    EXPECT_TRUE(m_log.contains("elements do not fit"));
}

TEST_F(bdByteBufferTest, StringsAreConsumedWholeAndCut)
{
    bdReference<bdByteBuffer> buffer(new bdByteBuffer(64, true));
    ASSERT_TRUE(buffer->writeString("abcdef", 64));
    ASSERT_TRUE(buffer->writeUInt8(9));
    bdReference<bdByteBuffer> reader = Received(Written(*buffer), true);
    char text[4];
    ASSERT_TRUE(reader->readString(text, sizeof(text)));
    // Three characters and the terminator fill the 4-byte array; the rest of the string is dropped
    // rather than left for the next read.
    EXPECT_STREQ("abc", text);
    // The tag and all 7 string bytes are consumed: the UInt8 is next.
    EXPECT_EQ(2u, reader->getReadBytesLeft());
    uint8_t next = 0;
    ASSERT_TRUE(reader->readUInt8(next));
    EXPECT_EQ(9, next);

    // Unterminated within maxLen: cut to maxLen - 1 characters and a NUL.
    bdReference<bdByteBuffer> cut(new bdByteBuffer(64, false));
    ASSERT_TRUE(cut->writeString("abcdef", 3));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 0}), Written(*cut));
    EXPECT_EQ(1, m_log.count("String was not null terminated. Data will be truncated."));
    // A maxLen of 0 writes the terminator alone.
    ASSERT_TRUE(cut->writeString("abc", 0));
    EXPECT_EQ(4u, cut->getDataSize());

    // No terminator in the data: the read fails.
    bdReference<bdByteBuffer> open = Received({16, 'a', 'b'}, true);
    // Tag 16 marks a string, but the data ends after two characters without a NUL.
    EXPECT_FALSE(open->readString(text, sizeof(text)));
}

TEST_F(bdByteBufferTest, BlobsReportTheirLengthAndStayBounded)
{
    uint8_t blob[10];
    for (uint8_t i = 0; i < 10; ++i)
        blob[i] = i;
    bdReference<bdByteBuffer> buffer(new bdByteBuffer(64, true));
    ASSERT_TRUE(buffer->writeBlob(blob, sizeof(blob)));
    const std::vector<uint8_t> bytes = Written(*buffer);
    // One byte of blob tag, one byte of UInt32 tag, 4 bytes of length and the 10 bytes of data.
    EXPECT_EQ(16u, bytes.size());

    bdReference<bdByteBuffer> small = Received(bytes, true);
    uint8_t out[8] = {};
    // The length works both ways: it goes in as the room in out and comes back as the blob's full
    // length, even when that is larger. Code that uses it afterwards must not assume that many
    // bytes were copied.
    uint32_t length = sizeof(out);
    ASSERT_TRUE(small->readBlob(out, &length));
    EXPECT_EQ(10u, length);
    EXPECT_EQ(0, std::memcmp(blob, out, 8));
    // Only the 8 copied bytes were consumed, unlike a string that is cut, so the blob's last 2
    // bytes are what the next read would meet.
    EXPECT_EQ(2u, small->getReadBytesLeft());
    EXPECT_EQ(1, m_log.count("Reading BLOB (10 bytes) buffer too small (8 bytes)."));

    bdReference<bdByteBuffer> measured = Received(bytes, true);
    length = 0;
    // A null destination asks for the length alone: the header is consumed and the 10 data bytes
    // stay unread. The cast selects the void pointer overload over the one that allocates.
    ASSERT_TRUE(measured->readBlob(static_cast<void *>(nullptr), &length));
    EXPECT_EQ(10u, length);
    EXPECT_EQ(10u, measured->getReadBytesLeft());

    bdReference<bdByteBuffer> allocating = Received(bytes, true);
    uint8_t *copy = nullptr;
    // This overload allocates the copy itself and hands it to the caller, who releases it through
    // bdMemory.
    ASSERT_TRUE(allocating->readBlob(&copy, &length));
    EXPECT_EQ(0, std::memcmp(blob, copy, sizeof(blob)));
    bdMemory::deallocate(copy);

    // A received length beyond the data allocates nothing.
    bdReference<bdByteBuffer> lying = Received({19, 8, 0xF0, 0xFF, 0xFF, 0x7F, 1, 2}, true);
    // The bytes claim a length of 0x7FFFFFF0 with 2 bytes behind it. Blocks are counted after the
    // buffer exists, so a difference could come only from readBlob.
    const uint32_t blocks = bdMallocMemory::getLiveBlocks();
    copy = nullptr;
    EXPECT_FALSE(lying->readBlob(&copy, &length));
    EXPECT_EQ(nullptr, copy);
    EXPECT_EQ(blocks, bdMallocMemory::getLiveBlocks());
}

TEST_F(bdByteBufferTest, MeasuringModeCountsThenAllocates)
{
    // A size of 0 means no storage: writes succeed and add up their lengths, here 7 + 9 = 16,
    // without copying anything.
    bdReference<bdByteBuffer> buffer(new bdByteBuffer(0, false));
    const uint32_t blocks = bdMallocMemory::getLiveBlocks();
    uint8_t bytes[9] = {};
    ASSERT_TRUE(buffer->write(bytes, 7));
    ASSERT_TRUE(buffer->write(bytes, 9));
    EXPECT_EQ(16u, buffer->getSize());
    EXPECT_EQ(nullptr, buffer->getData());
    EXPECT_EQ(blocks, bdMallocMemory::getLiveBlocks());
    // Attaching the storage starts the writing over at the beginning. The same data must then be
    // written again: 9 of the 16 bytes go in, 7 remain, and a write of 8 no longer fits.
    ASSERT_TRUE(buffer->allocateBuffer());
    EXPECT_NE(nullptr, buffer->getData());
    EXPECT_FALSE(buffer->allocateBuffer());
    EXPECT_EQ(1, m_log.count("Buffer already allocated."));
    // Full: a write beyond the attached 16 bytes fails.
    ASSERT_TRUE(buffer->write(bytes, 9));
    EXPECT_FALSE(buffer->write(bytes, 8));
}

TEST_F(bdByteBufferTest, ShortDataFailsEveryReader)
{
    bdReference<bdByteBuffer> empty = Received({}, false);
    uint32_t value = 0;
    EXPECT_FALSE(empty->read(&value, 1));
    EXPECT_EQ(1, m_log.count(INSUFFICIENT_DATA));
    bdReference<bdByteBuffer> three = Received({8, 1, 2}, true);
    // The tag matches, but only 2 of the value's 4 bytes are there.
    EXPECT_FALSE(three->readUInt32(value));
    // A read as large as the address space cannot wrap past the end.
    bdReference<bdByteBuffer> one = Received({1}, false);
    EXPECT_FALSE(one->read(nullptr, 0xFFFFFFFFu));
    // The refused read consumed nothing, so the one byte is still available; a null destination
    // skips it.
    EXPECT_TRUE(one->read(nullptr, 1));
}

TEST_F(bdByteBufferTest, ArbitraryReceivedBytesAreReadSafely)
{
    // Every reader over many random buffers: each read either succeeds within the data or fails.
    bdRandom random;
    random.setSeed(4242);
    for (int round = 0; round < 500; ++round) {
        // Between 0 and 47 bytes, so empty buffers are covered too.
        std::vector<uint8_t> bytes(random.next() % 48);
        random.getRandomBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Tags the readers expect turn up often enough to get past the first check.
        for (uint8_t &byte : bytes)
            byte = random.next() % 3 == 0 ? static_cast<uint8_t>(byte % 24) : byte;
        // About half the rounds read with type checking, which exercises both the tag checks and
        // the bare paths.
        bdReference<bdByteBuffer> reader = Received(bytes, random.next() % 2 == 0);
        uint32_t u32;
        uint64_t u64;
        bool b;
        char text[8];
        uint8_t blob[8];
        uint32_t length = sizeof(blob);
        uint8_t *allocated = nullptr;
        uint32_t count = 0;
        reader->readUInt32(u32);
        reader->readString(text, sizeof(text));
        reader->readBlob(blob, &length);
        // On success the caller owns the block, so it is released here; freeing it only then
        // relies on a failed read having allocated nothing.
        if (reader->readBlob(&allocated, &length))
            bdMemory::deallocate(allocated);
        if (reader->readArrayStart(BD_DT_UINT32, &count)) {
            // An element takes 4 bytes, so a count above the bytes left could never be genuine.
            EXPECT_LE(count, reader->getReadBytesLeft());
        }
        // Called even when readArrayStart failed, so ending an array that was not opened has to be
        // harmless.
        reader->readArrayEnd();
        reader->readUInt64(u64);
        reader->readBool(b);
        // The number left is compared as unsigned: a position past the end would wrap to a huge
        // value and show up here.
        EXPECT_LE(reader->getReadBytesLeft(), bytes.size());
    }
}
