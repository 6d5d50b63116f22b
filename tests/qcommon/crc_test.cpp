/*
 * Checks the CRC-32 and MD4 routines against published values, against zlib, and against
 * themselves with the input cut into pieces. Md4 runs the whole init, update and final sequence
 * and returns the digest as hex text, so most MD4 checks are string comparisons. The seeded hash
 * is checked by building its expected input by hand and hashing that with Md4.
 */
#include "qcommon/crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Hex(const uint8_t digest[16])
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // The high half of the byte comes first: 0x3d is written as "3d".
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

std::string Md4(const std::string &text)
{
    MD4_CTX context;
    MD4_Init(&context);
    MD4_Update(&context, text.data(), static_cast<unsigned int>(text.size()));
    uint8_t digest[16];
    MD4_Final(digest, &context);
    return Hex(digest);
}

} // namespace

TEST(CrcCrc32, CheckValueAndPieces)
{
    EXPECT_EQ(0xCBF43926u, CRC32_Update("123456789", 9, 0));
    EXPECT_EQ(0u, CRC32_Update("", 0, 0));
    // With no bytes to add the running value comes back unchanged, and the next check shows that
    // the data pointer may then be null.
    EXPECT_EQ(0x12345678u, CRC32_Update("x", 0, 0x12345678u));
    EXPECT_EQ(0x12345678u, CRC32_Update(nullptr, 0, 0x12345678u));

    // The result of one call is passed as the start of the next, with no final step between them.
    uint32_t first = CRC32_Update("1234", 4, 0);
    EXPECT_EQ(0xCBF43926u, CRC32_Update("56789", 5, first));

    // Matches zlib's CRC-32 on arbitrary data.
    std::vector<uint8_t> data(3001);
    // A fixed seed gives the same bytes on each run. They are taken from bits 16 to 23, because
    // the low bits of such a generator repeat after few steps.
    uint32_t x = 1;
    for (uint8_t &b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    uLong reference = crc32(0L, data.data(), static_cast<uInt>(data.size()));
    EXPECT_EQ(static_cast<uint32_t>(reference), CRC32_Update(data.data(), static_cast<int>(data.size()), 0));
    // The pieces of 1000, 1 and 2000 bytes add up to the 3001 of the whole.
    uint32_t split = CRC32_Update(data.data(), 1000, 0);
    split = CRC32_Update(data.data() + 1000, 1, split);
    split = CRC32_Update(data.data() + 1001, 2000, split);
    EXPECT_EQ(static_cast<uint32_t>(reference), split);
}

TEST(CrcMd4, Rfc1320Suite)
{
    EXPECT_EQ("31d6cfe0d16ae931b73c59d7e0c089c0", Md4(""));
    EXPECT_EQ("bde52cb31de33e46245e05fbdbd6fb24", Md4("a"));
    EXPECT_EQ("a448017aaf21d8525fc10ae87aa6729d", Md4("abc"));
    EXPECT_EQ("d9130a8164549fe818874806e1c7014b", Md4("message digest"));
    EXPECT_EQ("d79e1c308aa5bbcdeea8ed63df412da9", Md4("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ("043f8582f241db351ce627e153e7f0e4",
              Md4("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"));
    // These 80 characters are more than one 64-byte MD4 block.
    EXPECT_EQ("e33b4ddc9c38f2199c3e7b164fcc0536",
              Md4("12345678901234567890123456789012345678901234567890123456789012345678901234567890"));
}

TEST(CrcMd4, PiecesEqualTheWholeAndFinalClears)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>('a' + i % 26);
    const std::string whole = Md4(text);

    // The running totals are 1, 56, 64, 128, 191, 191 and 291, so pieces end on a block boundary,
    // fill a whole block and add nothing. The last 9 of the 300 bytes follow after the loop.
    const unsigned int pieces[] = {1, 55, 8, 64, 63, 0, 100};
    MD4_CTX context;
    MD4_Init(&context);
    unsigned int pos = 0;
    for (unsigned int n : pieces) {
        MD4_Update(&context, text.data() + pos, n);
        pos += n;
    }
    MD4_Update(&context, text.data() + pos, static_cast<unsigned int>(text.size()) - pos);
    uint8_t digest[16];
    MD4_Final(digest, &context);
    EXPECT_EQ(whole, Hex(digest));

    MD4_CTX cleared;
    std::memset(&cleared, 0, sizeof(cleared));
    EXPECT_EQ(0, std::memcmp(&cleared, &context, sizeof(context)));
}

TEST(CrcMd4, SeededHash)
{
    uint8_t digest[16];
    // With no data the hash covers just the four bytes of the seed.
    Com_HashSeededMD4(nullptr, 0, 0, digest);
    EXPECT_EQ(Md4(std::string(4, '\0')), Hex(digest));

    Com_HashSeededMD4("xyz", 3, 0x04030201u, digest);
    // The seed goes in ahead of the data with its lowest byte first, so 0x04030201 becomes 01 02
    // 03 04.
    EXPECT_EQ(Md4("\x01\x02\x03\x04xyz"), Hex(digest));

    std::vector<uint8_t> record(1288, 0xA5);
    Com_HashSeededMD4(record.data(), static_cast<int>(record.size()), 0, digest);
    std::string prefixed(4, '\0');
    prefixed.append(reinterpret_cast<const char *>(record.data()), record.size());
    EXPECT_EQ(Md4(prefixed), Hex(digest));
}
