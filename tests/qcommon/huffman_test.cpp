/*
 * Holds the message body compressor to a reference, the coder that walks the shared tree in
 * msgHuff one symbol at a time. The fixture sets up that tree, then the tests pack bodies with
 * MSG_WriteBitsCompress and unpack them with MSG_DecompressBody. The first byte of a packed body
 * names its method: raw, Huffman or zlib. A Huffman body carries no symbol count, so its padding
 * bits can decode as extra bytes, and several tests pin down how many.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "qcommon/huffman.h"
#include "qcommon/netproto_test_support.h"

namespace {

class MsgHuffmanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        uint8_t b[4];
        msg_t m;
        MSG_Init(&m, b, sizeof(b)); // builds the tree on first use
    }
    // The dvar is global state, so a test that turns zlib on must not leave it on for the tests
    // that expect a Huffman or raw body.
    void TearDown() override { NetProtoTest_SetDvar(msg_zlibCompress, 0); }

    // Counts the parent links up to the root, which is also the length in bits of the symbol's
    // code: a leaf three links down has a 3-bit code.
    static int Depth(const nodetype *n)
    {
        int d = 0;
        for (; n->parent; n = n->parent)
            ++d;
        return d;
    }
};

TEST_F(MsgHuffmanTest, TreeFromTheWeightTable)
{
    const huff_t &h = msgHuff.compressDecompress;
    // A binary tree with 257 leaves, the 256 byte values and NYT, has 256 inner nodes, and 257 +
    // 256 = 513.
    EXPECT_EQ(h.blocNode, 513);
    EXPECT_EQ(h.tree->parent, nullptr);
    EXPECT_EQ(Depth(h.loc[0]), 3);
    EXPECT_EQ(Depth(h.loc[NYT]), 11);
    int shortest = 99;
    int longest = 0;
    for (int i = 0; i < HMAX; ++i) {
        shortest = std::min(shortest, Depth(h.loc[i]));
        longest = std::max(longest, Depth(h.loc[i]));
    }
    EXPECT_EQ(shortest, 3);
    EXPECT_EQ(longest, 11);

    // Byte 6 is five 0 bits; byte 0 the path right, left, left.
    uint8_t out[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    int offset = 0;
    Huff_EncodeSymbol(&msgHuff.compressDecompress, 6, out, &offset);
    EXPECT_EQ(offset, 5);
    // The buffer starts as all ones, so five zero bits here show that the coder clears bits as
    // well as setting them.
    EXPECT_EQ(out[0] & 0x1F, 0);
    offset = 0;
    Huff_EncodeSymbol(&msgHuff.compressDecompress, 0, out, &offset);
    EXPECT_EQ(offset, 3);
    // Codes fill a byte from its lowest bit: right, left, left is 1, 0, 0 and reads back as binary
    // 001.
    EXPECT_EQ(out[0] & 0x7, 0x1);
}

TEST_F(MsgHuffmanTest, TreeWalkAndBodyCoderAgree)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> data(3000);
    // Mostly values below 40, with about one byte in seven drawn from the full range. The skew
    // matters: the body must come out smaller than raw, or the method check below fails.
    for (uint8_t &b : data)
        b = static_cast<uint8_t>(rng() % 7 == 0 ? rng() : rng() % 40);
    // Two bytes a symbol is ample, since the longest code is 11 bits.
    std::vector<uint8_t> walked(data.size() * 2 + 4, 0);
    int offset = 0;
    for (uint8_t b : data)
        Huff_EncodeSymbol(&msgHuff.compressDecompress, b, walked.data(), &offset);

    std::vector<uint8_t> body(data.size() + 1);
    const int size = MSG_WriteBitsCompress(false, data.data(), static_cast<int>(data.size()), body.data(),
                                           static_cast<int>(body.size()));
    ASSERT_EQ(body[0], MSG_COMPRESS_HUFFMAN);
    // The size counts the method byte, and the code bits are rounded up to whole bytes: 17 bits
    // take (17 + 7) / 8 = 3.
    ASSERT_EQ(size - 1, (offset + 7) / 8);
    EXPECT_EQ(0, memcmp(body.data() + 1, walked.data(), size - 1));

    int readOffset = 0;
    // Nothing in the stream marks its end, so the loop has to be driven by the known symbol count.
    for (size_t i = 0; i < data.size(); ++i) {
        int ch;
        Huff_DecodeSymbol(msgHuff.compressDecompress.tree, &ch, walked.data(), &readOffset);
        ASSERT_EQ(ch, data[i]) << i;
    }
    EXPECT_EQ(readOffset, offset);
}

TEST_F(MsgHuffmanTest, OneZeroByteAndItsPadding)
{
    const uint8_t body[] = {0x00};
    uint8_t out[8];
    ASSERT_EQ(MSG_WriteBitsCompress(false, body, 1, out, sizeof(out)), 2);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x01);
    uint8_t back[8];
    // The code of byte 0 takes three bits and leaves five zero bits of padding, which are exactly
    // the code of byte 6. The decoder cannot tell them from data and returns two bytes for one.
    ASSERT_EQ(MSG_DecompressBody(out, 2, back, sizeof(back)), 2);
    EXPECT_EQ(back[0], 0x00);
    EXPECT_EQ(back[1], 0x06);

    // An empty body is the method byte alone.
    ASSERT_EQ(MSG_WriteBitsCompress(false, body, 0, out, sizeof(out)), 1);
    EXPECT_EQ(out[0], MSG_COMPRESS_HUFFMAN);
    EXPECT_EQ(MSG_DecompressBody(out, 1, back, sizeof(back)), 0);
}

TEST_F(MsgHuffmanTest, UnknownMethodGivesNothing)
{
    const uint8_t in[] = {3, 1, 2, 3};
    uint8_t out[8];
    EXPECT_EQ(MSG_DecompressBody(in, sizeof(in), out, sizeof(out)), 0);
    // With a length of 0 there is not even a method byte to look at.
    EXPECT_EQ(MSG_DecompressBody(in, 0, out, sizeof(out)), 0);
}

TEST_F(MsgHuffmanTest, LongCodesFallBackToTheRawBody)
{
    // Byte 169 has one of the longest codes: the Huffman body would pass the raw size.
    std::vector<uint8_t> data(50, 169);
    std::vector<uint8_t> out(data.size() + 1);
    // With an 11-bit code, 50 symbols need 550 bits, or 69 bytes, while the raw form costs 50 and
    // the method byte.
    ASSERT_EQ(MSG_WriteBitsCompress(false, data.data(), 50, out.data(), static_cast<int>(out.size())), 51);
    EXPECT_EQ(out[0], MSG_COMPRESS_RAW);
    EXPECT_EQ(0, memcmp(out.data() + 1, data.data(), 50));
    std::vector<uint8_t> back(64);
    ASSERT_EQ(MSG_DecompressBody(out.data(), 51, back.data(), static_cast<int>(back.size())), 50);
    EXPECT_EQ(0, memcmp(back.data(), data.data(), 50));
}

TEST_F(MsgHuffmanTest, ZlibWhenItWinsHuffmanOtherwise)
{
    NetProtoTest_SetDvar(msg_zlibCompress, 1);
    std::vector<uint8_t> repetitive(1400);
    // The word has eight letters, so i % 8 never reaches the terminating zero.
    for (size_t i = 0; i < repetitive.size(); ++i)
        repetitive[i] = static_cast<uint8_t>("snapshot"[i % 8]);
    std::vector<uint8_t> out(repetitive.size() + 1);
    int size = MSG_WriteBitsCompress(false, repetitive.data(), 1400, out.data(), static_cast<int>(out.size()));
    EXPECT_EQ(out[0], MSG_COMPRESS_ZLIB);
    EXPECT_LT(size, 100);
    std::vector<uint8_t> back(2000);
    EXPECT_EQ(MSG_DecompressBody(out.data(), size, back.data(), static_cast<int>(back.size())), 1400);
    EXPECT_EQ(0, memcmp(back.data(), repetitive.data(), 1400));
    // A destination one byte too small fails the inflate.
    EXPECT_EQ(MSG_DecompressBody(out.data(), size, back.data(), 1399), 0);

    // Random bytes do not deflate below their size: the Huffman coder (or the raw body) takes over.
    std::mt19937 rng(3);
    for (uint8_t &b : repetitive)
        b = static_cast<uint8_t>(rng());
    size = MSG_WriteBitsCompress(false, repetitive.data(), 1400, out.data(), static_cast<int>(out.size()));
    EXPECT_NE(out[0], MSG_COMPRESS_ZLIB);
    // 1401 is the raw body and its method byte, the upper bound whichever coder is picked.
    EXPECT_LE(size, 1401);
}

// Random bodies through all three methods come back whole; the Huffman form adds at most two
// bytes 6 decoded from its padding bits.
TEST_F(MsgHuffmanTest, RandomBodiesRoundTrip)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        // Zlib is on in rounds 2, 5, 8 and so on, and off in the other two of each three.
        NetProtoTest_SetDvar(msg_zlibCompress, round % 3 == 2);
        const int length = static_cast<int>(rng() % 1500);
        // A spread of 1 makes every byte 0, and 256 gives the whole byte range; the values between
        // change how well the body packs.
        const int spread = 1 + static_cast<int>(rng() % 256);
        std::vector<uint8_t> data(length);
        for (uint8_t &b : data)
            b = static_cast<uint8_t>(rng() % spread);
        std::vector<uint8_t> out(length + 1);
        const int size = MSG_WriteBitsCompress(false, data.data(), length, out.data(), length + 1);
        ASSERT_GE(size, 1);
        ASSERT_LE(size, length + 1);
        // The spare bytes leave room for symbols decoded from padding, so they show up in n
        // instead of being cut off.
        std::vector<uint8_t> back(length + 8);
        const int n = MSG_DecompressBody(out.data(), size, back.data(), static_cast<int>(back.size()));
        ASSERT_GE(n, length) << "method " << int(out[0]);
        ASSERT_TRUE(length == 0 || memcmp(back.data(), data.data(), length) == 0) << "round " << round;
        if (out[0] == MSG_COMPRESS_HUFFMAN) {
            // Padding is at most seven zero bits. Five of them make one byte 6, and the two left
            // start another code that is completed with zeros from past the end, hence two at
            // most.
            ASSERT_LE(n, length + 2);
            for (int i = length; i < n; ++i)
                EXPECT_EQ(back[i], 6);
        } else {
            EXPECT_EQ(n, length);
        }
    }
}

TEST_F(MsgHuffmanTest, DecompressionStopsAtTheOutputBuffer)
{
    std::vector<uint8_t> data(500, 0);
    std::vector<uint8_t> out(501);
    const int size = MSG_WriteBitsCompress(false, data.data(), 500, out.data(), 501);
    std::vector<uint8_t> back(110, 0xEE);
    EXPECT_EQ(MSG_DecompressBody(out.data(), size, back.data(), 100), 100);
    EXPECT_EQ(back[100], 0xEE);
    const uint8_t raw[] = {0, 1, 2, 3, 4};
    EXPECT_EQ(MSG_DecompressBody(raw, sizeof(raw), back.data(), 2), 2);
    // The first call left zeros in back, so a raw copy that ran past its limit of 2 would show
    // here as a 3.
    EXPECT_EQ(back[2], 0);
}

// Any input, whole or cut by the output's size, decodes as the tree walk decodes it one code at
// a time (bits past the input read as zero, until the input or the output is used up), and no
// byte past the count is written. The lengths cover the bodies read from the start alone and
// those read from two and from three starts at once, the inputs random bits, encoded bodies and
// runs of one byte (whose codes may never fall into step from a later start).
TEST_F(MsgHuffmanTest, DecodingMatchesTheTreeWalkAndWritesNothingPastItsCount)
{
    const auto walk = [](const std::vector<uint8_t> &in, int outSize) {
        std::vector<uint8_t> padded(in);
        padded.resize(in.size() + 4, 0);
        std::vector<uint8_t> out;
        int offset = 0;
        // The input limit is tested only between codes, so the last code may start inside the
        // input and end in the four zero bytes added above.
        while (offset < static_cast<int>(in.size()) * 8 && static_cast<int>(out.size()) < outSize) {
            int ch;
            Huff_DecodeSymbol(msgHuff.compressDecompress.tree, &ch, padded.data(), &offset);
            out.push_back(static_cast<uint8_t>(ch));
        }
        return out;
    };
    std::mt19937 rng(29);
    // Many of these lie just below, on and just above a power of two: 8, 128, 256 and 2048.
    const int lengths[] = {1, 7, 8, 9, 40, 127, 128, 129, 255, 256, 257, 700, 1400, 2047, 2048, 2049, 3000};
    constexpr int kLengths = static_cast<int>(std::size(lengths));
    for (int round = 0; round < 600; ++round) {
        // The first 51 rounds go through the 17 lengths three times. As 17 is not a multiple of 3,
        // each length meets each of the three kinds of input once.
        const int length = round < 3 * kLengths ? lengths[round % kLengths] : 1 + static_cast<int>(rng() % 3000);
        std::vector<uint8_t> in(static_cast<size_t>(length));
        const int kind = round % 3;
        if (kind == 0) {
            for (uint8_t &b : in)
                b = static_cast<uint8_t>(rng());
        } else {
            const int symbol = static_cast<int>(rng() % 256);
            std::vector<uint8_t> data(static_cast<size_t>(length) * 2);
            for (uint8_t &b : data)
                b = kind == 1 ? static_cast<uint8_t>(rng() % 10 < 4 ? 0 : rng() % 24) : static_cast<uint8_t>(symbol);
            std::vector<uint8_t> packed(data.size() * 2 + 4, 0);
            int offset = 0;
            // Stops once length bytes are full. With a 3-bit code the symbols run out first, at 6
            // bits per input byte, and the rest stays zero.
            for (size_t i = 0; i < data.size() && offset < length * 8; ++i)
                Huff_EncodeSymbol(&msgHuff.compressDecompress, data[i], packed.data(), &offset);
            std::copy(packed.begin(), packed.begin() + length, in.begin());
        }
        // The shortest code is 3 bits, so a byte yields fewer than three symbols and length * 3 +
        // 8 never cuts the output. Every fourth round picks a random size instead, which may be 0.
        const int outSize = round % 4 == 0 ? static_cast<int>(rng() % (length * 3 + 8)) : length * 3 + 8;
        const std::vector<uint8_t> expected = walk(in, outSize);
        std::vector<uint8_t> body(in.size() + 1);
        body[0] = MSG_COMPRESS_HUFFMAN;
        std::copy(in.begin(), in.end(), body.begin() + 1);
        std::vector<uint8_t> out(static_cast<size_t>(outSize) + 16, 0xEE);
        const int n = MSG_DecompressBody(body.data(), static_cast<int>(body.size()), out.data(), outSize);
        ASSERT_EQ(static_cast<int>(expected.size()), n) << "round " << round << " length " << length;
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << "round " << round;
        // Starts at n, not at outSize, so unused room inside the permitted output must stay
        // untouched too.
        for (size_t i = static_cast<size_t>(n); i < out.size(); ++i)
            ASSERT_EQ(0xEE, out[i]) << "round " << round << " byte " << i << " of " << n;
    }
}

TEST_F(MsgHuffmanTest, SymbolCountsPrintAsAWeightTable)
{
    MSG_ReportHuffmanCounts(); // starts from zero counts
    std::vector<uint8_t> data(40, 'A');
    std::vector<uint8_t> out(41);
    // The first argument is true here, unlike in the other tests, and the symbols of this body are
    // counted.
    MSG_WriteBitsCompress(true, data.data(), 40, out.data(), 41);
    NetPrintCapture print;
    MSG_PrintHuffmanTable();
    EXPECT_TRUE(print.Saw("\t2,\t\t// 65\n"));
    EXPECT_TRUE(print.Saw("\t0,\t\t// 66\n"));
    EXPECT_EQ(print.Count("\t\t// "), 256);
    // Clears the counts again so that they do not carry over into another test.
    MSG_ReportHuffmanCounts();
}

} // namespace
