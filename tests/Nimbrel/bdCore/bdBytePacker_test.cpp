/*
 * Tests the bdBytePacker functions, which write and read values in a caller's array at a given
 * offset and report the offset after them. That end offset is what a caller passes to the next
 * call, so it is checked along with the bytes. Bounds are probed with offsets and sizes whose
 * 32-bit sum wraps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Nimbrel/bdCore/bdBytePacker.h"
#include "support/bd_test_support.h"

TEST(bdBytePackerTest, EncodedUInt16)
{
    struct Case {
        uint16_t value;
        std::vector<uint8_t> bytes;
    };
    // Values below 128 take one byte. Larger ones set the top bit of the first byte and keep their
    // high 7 bits there, then the low byte: 0x1234 gives 0x80 + 0x12 = 0x92, then 0x34. That
    // leaves 15 bits, so 0x7FFF is the largest.
    const Case cases[] = {{0, {0x00}}, {127, {0x7F}}, {128, {0x80, 0x80}}, {0x1234, {0x92, 0x34}}, {0x7FFF, {0xFF, 0xFF}}};
    for (const Case &c : cases) {
        uint8_t buffer[4] = {};
        uint32_t end = 0;
        ASSERT_TRUE(bdBytePacker::appendEncodedUInt16(buffer, sizeof(buffer), 1, &end, c.value));
        EXPECT_EQ(1 + c.bytes.size(), end);
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(buffer + 1, buffer + end)) << c.value;
        uint16_t back = 0;
        uint32_t readEnd = 0;
        ASSERT_TRUE(bdBytePacker::removeEncodedUInt16(buffer, end, 1, &readEnd, &back));
        EXPECT_EQ(c.value, back);
        EXPECT_EQ(end, readEnd);
    }
    // The second byte missing: the high part alone, and a failure.
    const uint8_t cut[1] = {0x92};
    uint16_t value = 0;
    uint32_t end = 0;
    EXPECT_FALSE(bdBytePacker::removeEncodedUInt16(cut, sizeof(cut), 0, &end, &value));
    EXPECT_EQ(0x1200, value);
    EXPECT_FALSE(bdBytePacker::removeEncodedUInt16(cut, sizeof(cut), 1, &end, &value));
    EXPECT_EQ(0, value);
}

TEST(bdBytePackerTest, BoundsCannotWrap)
{
    bdLogCapture log;
    uint8_t buffer[8] = {};
    uint32_t end = 0;
    uint32_t value = 0;
    EXPECT_TRUE(bdBytePacker::appendUInt32(buffer, sizeof(buffer), 4, &end, 0x11223344));
    EXPECT_EQ(8u, end);
    EXPECT_FALSE(bdBytePacker::appendUInt32(buffer, sizeof(buffer), 5, &end, 1));
    EXPECT_EQ(1, log.count("Not enough room left to write 4 bytes."));
    // offset + n wraps to a small number: still refused.
    EXPECT_FALSE(bdBytePacker::removeUInt32(buffer, sizeof(buffer), 0xFFFFFFFEu, &end, &value));
    // 4 + 0xFFFFFFFD wraps to 1, which would pass a plain sum check and copy far beyond the 4
    // bytes of value.
    EXPECT_FALSE(bdBytePacker::removeBuffer(buffer, sizeof(buffer), 4, &end, &value, 0xFFFFFFFDu));
    EXPECT_EQ(1, log.count("Not enough data left to read 4 bytes."));
    EXPECT_EQ(1, log.count("Not enough data left to read 4294967293 bytes."));
    // The bytes are intact, so the refused append at offset 5 wrote nothing.
    EXPECT_TRUE(bdBytePacker::removeUInt32(buffer, sizeof(buffer), 4, &end, &value));
    EXPECT_EQ(0x11223344u, value);
    // A null array measures.
    EXPECT_TRUE(bdBytePacker::appendUInt32(nullptr, 0, 6, &end, 1));
    EXPECT_EQ(10u, end);

    EXPECT_TRUE(bdBytePacker::skipBytes(buffer, sizeof(buffer), 2, &end, 6));
    // 2 + 0xFFFFFFFF wraps to 1, while the skip of 6 above ends exactly at the array's size and is
    // allowed.
    EXPECT_FALSE(bdBytePacker::skipBytes(buffer, sizeof(buffer), 2, &end, 0xFFFFFFFFu));
    EXPECT_TRUE(bdBytePacker::rewindBytes(buffer, sizeof(buffer), 2, &end, 2));
    EXPECT_EQ(0u, end);
    EXPECT_FALSE(bdBytePacker::rewindBytes(buffer, sizeof(buffer), 2, &end, 3));
}
