/*
 * Exercises the msg_t writers and readers, from single bits up to strings and appended messages.
 * Many tests write through msg into a shared buffer, call StartReading to open the read-only view
 * in over the bytes written so far, and read the values back in the order they were written. That
 * order matters, because bits gather in an open byte while whole bytes go in behind it. Other
 * tests compare the multi-bit coders with one-bit references, or build their own small records to
 * reach overflow, split areas and garbage input.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qcommon/msg.h"
#include "qcommon/netproto_test_support.h"
#include "win32/win_identity.h"

namespace {

// msg writes into buffer and in reads the same bytes, so the two share storage. The view keeps the
// size msg had when StartReading ran: writes made later need another StartReading, and a test that
// starts over calls MSG_Init on msg first.
class MsgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        // Filled with a non-zero pattern, so a writer that relied on a cleared buffer would leave
        // stray bits. The exact byte checks in the tests below depend on the writer clearing a bit
        // byte when it opens it.
        memset(buffer, 0xCC, sizeof(buffer));
        MSG_Init(&msg, buffer, sizeof(buffer));
    }
    // Reads back what was written, as a receiver sees it.
    void StartReading()
    {
        MSG_InitReadOnly(&in, buffer, msg.cursize);
        MSG_BeginReading(&in);
    }
    uint8_t buffer[4096];
    msg_t msg;
    msg_t in;
};

TEST_F(MsgTest, BitWriterNeedsFourFreeBytesByteWritersTheirOwnSize)
{
    uint8_t small[3];
    msg_t m;
    MSG_Init(&m, small, sizeof(small));
    // A single bit through MSG_WriteBits fails with three free bytes, and the failed write leaves
    // cursize at 0. The byte writers fill all three bytes of the same buffer, and the fourth write
    // is the one that overflows.
    MSG_WriteBits(&m, 1, 1);
    EXPECT_TRUE(m.overflowed);
    EXPECT_EQ(m.cursize, 0);

    MSG_Init(&m, small, sizeof(small));
    MSG_WriteByte(&m, 1);
    MSG_WriteByte(&m, 2);
    MSG_WriteByte(&m, 3);
    EXPECT_FALSE(m.overflowed);
    EXPECT_EQ(m.cursize, 3);
    MSG_WriteByte(&m, 4);
    EXPECT_TRUE(m.overflowed);
    EXPECT_EQ(m.cursize, 3);

    // One free byte is enough for a single bit call.
    MSG_Init(&m, small, 1);
    MSG_WriteBit1(&m);
    EXPECT_FALSE(m.overflowed);
    EXPECT_EQ(m.cursize, 1);
}

TEST_F(MsgTest, MultiByteValuesFollowTheClientPlatformByteOrder)
{
    MSG_WriteLong(&msg, 1);
    MSG_WriteShort(&msg, 0x0102);
    const uint8_t pc[] = {1, 0, 0, 0, 2, 1};
    EXPECT_EQ(0, memcmp(buffer, pc, sizeof(pc)));
    {
        // The platform object lives to the end of this block, so the reads below run under the
        // same byte order as the writes. With the other order the values would come out
        // byte-reversed.
        NetClientPlatform console(CLIENT_PLATFORM_PS3);
        MSG_Init(&msg, buffer, sizeof(buffer));
        MSG_WriteLong(&msg, 1);
        MSG_WriteShort(&msg, 0x0102);
        MSG_WriteInt64(&msg, 0x0102030405060708LL);
        const uint8_t big[] = {0, 0, 0, 1, 1, 2, 1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(0, memcmp(buffer, big, sizeof(big)));
        StartReading();
        EXPECT_EQ(MSG_ReadLong(&in), 1);
        EXPECT_EQ(MSG_ReadShort(&in), 0x0102);
        EXPECT_EQ(MSG_ReadInt64(&in), 0x0102030405060708LL);
    }
}

TEST_F(MsgTest, BitsAndBytesInterleaveAsTheBitByteIsOpened)
{
    // The single bit opens byte 0, 0xAB goes behind it into byte 1, and the three bits continue in
    // byte 0: 1 | 5 << 1 = 0x0B. Four bits of that byte stay free, so 12 of the 16 count as used.
    MSG_WriteBit1(&msg);
    MSG_WriteByte(&msg, 0xAB);
    MSG_WriteBits(&msg, 5, 3);
    ASSERT_EQ(msg.cursize, 2);
    EXPECT_EQ(buffer[0], 0x0B);
    EXPECT_EQ(buffer[1], 0xAB);
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), 2 * 8 - 4);

    StartReading();
    EXPECT_EQ(MSG_ReadBit(&in), 1);
    EXPECT_EQ(MSG_ReadByte(&in), 0xAB);
    EXPECT_EQ(MSG_ReadBits(&in, 3), 5);
    EXPECT_FALSE(in.overflowed);

    // Read in another order the values come out wrong.
    MSG_BeginReading(&in);
    // A byte read first takes byte 0, which holds the gathered bits 0x0B and not 0xAB.
    EXPECT_NE(MSG_ReadByte(&in), 0xAB);
}

// Far from the end of the buffer a whole code goes in as one write; near the end the writes it
// stands for run one by one. On every buffer size, fill and open-bit offset around that edge, the
// stream, the cursor and the overflow state are those of the writes one by one.
TEST_F(MsgTest, OneWriteCodesMatchTheirWritesOneByOneAtTheEndOfTheBuffer)
{
    // Reference gamma coder. With the top bit of v + 1 at position top, it writes a 0 and one
    // value bit for each lower position, lowest first, then a closing 1 that stands for the top
    // bit. For v = 200, a is 201 and top is 7, so 15 bits go out. v must stay below 0xFFFFFFFF, or
    // v + 1 wraps to 0.
    const auto gammaOneByOne = [](msg_t *m, uint32_t v) {
        const uint32_t a = v + 1;
        int top = 0;
        while ((a >> (top + 1)) != 0)
            ++top;
        for (int i = 0; i < top; ++i) {
            MSG_WriteBitChecked(m, 0);
            MSG_WriteBitChecked(m, (a >> i) & 1);
        }
        MSG_WriteBitChecked(m, 1);
    };
    // n is the width for bits and the number of low bits for rice and sgammabits; gamma does not
    // use it.
    struct Case {
        const char *form;
        int32_t value;
        int n;
    };
    const Case cases[] = {
        {"bits", 0x2345, 14}, {"bits", -1, 32},      {"bits", 5, 3},       {"rice", 2, 3},
        {"rice", 71, 3},      {"rice", 300, 2},      {"rice", 0, 0},       {"sgammabits", 0, 5},
        {"sgammabits", -9, 5}, {"sgammabits", 700, 3}, {"sgammabits", 31, 5}, {"gamma", 0, 0},
        {"gamma", 200, 0},
    };
    for (const Case &c : cases) {
        // With fill equal to size even the first offset bit finds no byte to open, so messages
        // that overflowed before the code itself are compared too.
        for (int size = 1; size <= 14; ++size) {
            for (int fill = 0; fill <= size; ++fill) {
                for (int offset = 0; offset < 8; ++offset) {
                    uint8_t a[16] = {};
                    uint8_t b[16] = {};
                    msg_t one;
                    msg_t each;
                    MSG_Init(&one, a, size);
                    MSG_Init(&each, b, size);
                    // Both messages get the same prefix through the same calls, so a difference
                    // found later comes from the coder under comparison.
                    for (msg_t *m : {&one, &each}) {
                        for (int i = 0; i < fill; ++i)
                            MSG_WriteByte(m, 0x40 + i);
                        for (int i = 0; i < offset; ++i)
                            MSG_WriteBitChecked(m, i & 1);
                    }
                    const std::string form = c.form;
                    const uint32_t u = static_cast<uint32_t>(c.value);
                    if (form == "bits") {
                        MSG_WriteBits(&one, c.value, c.n);
                        MSG_WriteBitsChecked(&each, c.value, c.n);
                    } else if (form == "rice") {
                        MSG_WriteRice(&one, u, c.n);
                        MSG_WriteRiceBitByBit(&each, u, c.n);
                    } else if (form == "gamma") {
                        MSG_WriteGamma(&one, u);
                        gammaOneByOne(&each, u);
                    } else {
                        // The magnitude is split at bit n: gamma of the high part, n low bits,
                        // then a sign, which zero does not have. For -9 with n = 5 that is one bit
                        // for gamma of 0, five bits for 9 and a sign of 1, seven in all.
                        MSG_WriteSignedGammaBits(&one, c.value, c.n);
                        const uint32_t m = c.value < 0 ? 0u - u : u;
                        gammaOneByOne(&each, m >> c.n);
                        MSG_WriteBitsChecked(&each, static_cast<int>(m & ((1u << c.n) - 1u)), c.n);
                        if (c.value != 0)
                            MSG_WriteBitChecked(&each, c.value < 0 ? 1u : 0u);
                    }
                    const std::string at = form + " " + std::to_string(c.value) + " size " + std::to_string(size) +
                                           " fill " + std::to_string(fill) + " offset " + std::to_string(offset);
                    ASSERT_EQ(one.overflowed, each.overflowed) << at;
                    ASSERT_EQ(one.cursize, each.cursize) << at;
                    ASSERT_EQ(one.bit, each.bit) << at;
                    // Compared up to cursize, as what lies behind it is not part of the message.
                    ASSERT_EQ(0, memcmp(a, b, static_cast<size_t>(each.cursize))) << at;
                }
            }
        }
    }
}

// The bit coders move whole bytes where they can: the stream, the cursor and the overflow state
// are those of the one-bit coders, on mixed widths (values carrying stray high bits) with byte
// writes between, read back through a split view up to and past its end.
TEST_F(MsgTest, MultiBitCodersMatchTheOneBitCoders)
{
    std::mt19937 rng(777);
    for (int round = 0; round < 50; ++round) {
        uint8_t reference[512];
        msg_t ref;
        MSG_Init(&msg, buffer, 512);
        MSG_Init(&ref, reference, sizeof(reference));
        std::vector<std::pair<int, uint32_t>> ops; // width (-1: a byte) and value
        for (int i = 0; i < 60; ++i) {
            // About one operation in five is a whole byte. The bit widths run from 0 to 32, both
            // ends included.
            const int width = rng() % 5 == 0 ? -1 : static_cast<int>(rng() % 33);
            const uint32_t value = static_cast<uint32_t>(rng());
            ops.push_back({width, value});
            if (width < 0) {
                MSG_WriteByte(&msg, static_cast<int>(value & 0xFF));
                MSG_WriteByte(&ref, static_cast<int>(value & 0xFF));
                continue;
            }
            MSG_WriteBits(&msg, static_cast<int>(value), static_cast<unsigned>(width));
            // The reference sends the lowest bit first and takes just width bits of the value, so
            // stray high bits let through by MSG_WriteBits would show in the comparison.
            for (int b = 0; b < width; ++b)
                (value >> b) & 1 ? MSG_WriteBit1(&ref) : MSG_WriteBit0(&ref);
        }
        ASSERT_EQ(msg.cursize, ref.cursize);
        ASSERT_EQ(msg.bit, ref.bit);
        ASSERT_EQ(0, memcmp(buffer, reference, static_cast<size_t>(ref.cursize)));

        // The cut may be 0 or the full size, which leaves one of the two areas empty.
        const int cut = static_cast<int>(rng() % static_cast<unsigned>(msg.cursize + 1));
        msg_t fast;
        msg_t slow;
        MSG_InitReadOnlySplit(&fast, buffer, cut, buffer + cut, msg.cursize - cut);
        MSG_InitReadOnlySplit(&slow, reference, cut, reference + cut, msg.cursize - cut);
        MSG_BeginReading(&fast);
        MSG_BeginReading(&slow);
        ops.push_back({32, 0}); // reads past the end
        for (const auto &[width, value] : ops) {
            if (width < 0) {
                ASSERT_EQ(MSG_ReadByte(&fast), MSG_ReadByte(&slow));
                continue;
            }
            uint32_t expected = 0;
            bool past = false;
            // The first bit that fails ends the loop. The wide reader must then answer -1 for the
            // whole value, with its cursor in the same place as that of the one-bit reader.
            for (int b = 0; b < width && !past; ++b) {
                const int bit = MSG_ReadBit(&slow);
                past = bit < 0;
                expected |= static_cast<uint32_t>(bit & 1) << b;
            }
            const int got = MSG_ReadBits(&fast, static_cast<unsigned>(width));
            ASSERT_EQ(got, past ? -1 : static_cast<int>(expected));
            ASSERT_EQ(fast.bit, slow.bit);
            ASSERT_EQ(fast.readcount, slow.readcount);
            ASSERT_EQ(fast.overflowed, slow.overflowed);
        }
        EXPECT_TRUE(fast.overflowed);
    }
}

// Every coder, in a random mix, reads back what it wrote.
TEST_F(MsgTest, RandomMixOfCodersRoundTrips)
{
    // OP_COUNT is the number of operations and not one itself: rng() % OP_COUNT picks from those
    // before it.
    enum Op { BITS, BIT, BYTE, SHORT, LONG, INT64, STRING, GAMMA, SGAMMA, NZGAMMA, NZGAMMABITS, SGAMMABITS, RICE, KEYED,
              KEYEDBYTE, KEYEDSHORT, BITS64, DATA, OP_COUNT };
    // value is stored in the form the reader should return, after the masking, sign extension or
    // shifting of its case, so one comparison at the end serves the numeric operations. STRING and
    // DATA compare text instead.
    struct Item {
        Op op;
        int64_t value;
        int bits;
        std::string text;
    };
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; ++round) {
        MSG_Init(&msg, buffer, sizeof(buffer));
        std::vector<Item> items;
        for (int i = 0; i < 100; ++i) {
            Item it{static_cast<Op>(rng() % OP_COUNT), static_cast<int32_t>(rng()), static_cast<int>(rng() % 33), ""};
            switch (it.op) {
            case BITS:
                it.value &= it.bits == 32 ? 0xFFFFFFFFLL : ((1LL << it.bits) - 1);
                MSG_WriteBits(&msg, static_cast<int>(it.value), it.bits);
                break;
            case BIT:
                it.value &= 1;
                it.value ? MSG_WriteBit1(&msg) : MSG_WriteBit0(&msg);
                break;
            case BYTE:
                it.value &= 0xFF;
                MSG_WriteByte(&msg, static_cast<int>(it.value));
                break;
            case SHORT:
                it.value = static_cast<int16_t>(it.value);
                MSG_WriteShort(&msg, static_cast<int>(it.value));
                break;
            case LONG:
                MSG_WriteLong(&msg, static_cast<int>(it.value));
                break;
            case INT64:
                it.value = (it.value << 32) ^ static_cast<int64_t>(rng());
                MSG_WriteInt64(&msg, it.value);
                break;
            case STRING:
                it.text = std::string(rng() % 20, 'a' + rng() % 26);
                MSG_WriteString(&msg, it.text.c_str());
                break;
            case GAMMA:
                // The random shift spreads the magnitudes, so short codes occur beside long ones.
                // 0xFFFFFFFF is replaced because gamma codes the value plus one, which would wrap
                // to 0.
                it.value = static_cast<uint32_t>(it.value) >> (rng() % 32);
                if (it.value == 0xFFFFFFFFLL)
                    it.value = 7;
                MSG_WriteGamma(&msg, static_cast<uint32_t>(it.value));
                break;
            case SGAMMA:
                it.value = static_cast<int32_t>(it.value) >> (rng() % 32);
                MSG_WriteSignedGamma(&msg, static_cast<int>(it.value));
                break;
            case NZGAMMA:
                it.value = static_cast<int32_t>(it.value) >> (rng() % 32);
                // The non-zero coders are not given a 0; it is replaced before the call, here and
                // in the next case.
                if (!it.value)
                    it.value = -1;
                MSG_WriteNonZeroGamma(&msg, static_cast<int>(it.value));
                break;
            case NZGAMMABITS:
                it.value = static_cast<int32_t>(it.value) >> (rng() % 32);
                it.bits %= 8;
                if (!it.value)
                    it.value = 3;
                MSG_WriteNonZeroGammaBits(&msg, static_cast<int>(it.value), it.bits);
                break;
            case SGAMMABITS:
                // Small differences (no high part), zero and wide ones.
                it.value = static_cast<int32_t>(it.value) >> (rng() % 3 ? 26 + rng() % 6 : rng() % 32);
                it.bits %= 8;
                MSG_WriteSignedGammaBits(&msg, static_cast<int>(it.value), it.bits);
                break;
            case RICE:
                it.bits %= 8;
                // value >> bits stays below 50, which bounds the unary part of the Rice code. With
                // bits = 3 the largest value is 199 << 3 >> 2 = 398, and 398 >> 3 is 49.
                it.value = (static_cast<uint32_t>(it.value) % 200) << it.bits >> 2;
                MSG_WriteRice(&msg, static_cast<uint32_t>(it.value), it.bits);
                break;
            case KEYED:
                // About half the values equal the old value 77, so both the unchanged and the
                // changed form occur.
                if (rng() & 1)
                    it.value = 77;
                MSG_WriteKeyedDeltaBits(&msg, 0x5A5A5A5A, 77, static_cast<int>(it.value), 32);
                break;
            case KEYEDBYTE:
                it.value &= 0xFF;
                MSG_WriteKeyedDeltaByte(&msg, 0x1234, 3, static_cast<int>(it.value));
                break;
            case KEYEDSHORT:
                it.value = static_cast<int16_t>(it.value);
                MSG_WriteKeyedDeltaShort(&msg, 0x1234, -5, static_cast<int>(it.value));
                break;
            case BITS64:
                it.bits = 1 + rng() % 64;
                it.value = ((it.value << 32) ^ static_cast<int64_t>(rng()));
                // The mask is skipped at width 64, where the shift would be undefined.
                if (it.bits < 64)
                    it.value &= (1LL << it.bits) - 1;
                MSG_WriteBits64(&msg, static_cast<uint64_t>(it.value), it.bits);
                break;
            case DATA:
                it.text = std::string(rng() % 9, static_cast<char>(rng()));
                MSG_WriteData(&msg, it.text.data(), static_cast<int>(it.text.size()));
                break;
            default:
                break;
            }
            items.push_back(it);
        }
        // A write that did not fit would be missing from the message and put the reads after it
        // out of step, so this has to hold before reading starts.
        ASSERT_FALSE(msg.overflowed);
        StartReading();
        for (size_t i = 0; i < items.size(); ++i) {
            const Item &it = items[i];
            char text[64];
            int64_t got = 0;
            switch (it.op) {
            case BITS:
                // Goes through uint32_t first, as a set bit 31 would otherwise be sign-extended
                // into the 64-bit value and fail the comparison.
                got = static_cast<uint32_t>(MSG_ReadBits(&in, it.bits));
                if (it.bits < 32)
                    got &= (1LL << it.bits) - 1;
                break;
            case BIT:
                got = MSG_ReadBit(&in);
                break;
            case BYTE:
                got = MSG_ReadByte(&in);
                break;
            case SHORT:
                got = MSG_ReadShort(&in);
                break;
            case LONG:
                got = MSG_ReadLong(&in);
                break;
            case INT64:
                got = MSG_ReadInt64(&in);
                break;
            case STRING:
                MSG_ReadString(&in, text, sizeof(text));
                EXPECT_EQ(it.text, text) << "item " << i;
                continue;
            case GAMMA:
                got = MSG_ReadGamma(&in);
                break;
            case SGAMMA:
                got = MSG_ReadSignedGamma(&in);
                break;
            case NZGAMMA:
                got = MSG_ReadNonZeroGamma(&in);
                break;
            case NZGAMMABITS:
                got = MSG_ReadNonZeroGammaBits(&in, it.bits);
                break;
            case SGAMMABITS:
                got = MSG_ReadSignedGammaBits(&in, it.bits);
                break;
            case RICE:
                got = MSG_ReadRice(&in, it.bits);
                break;
            case KEYED:
                got = MSG_ReadKeyedDeltaBits(&in, 0x5A5A5A5A, 77, 32);
                break;
            case KEYEDBYTE:
                got = MSG_ReadKeyedDeltaByte(&in, 0x1234, 3);
                break;
            case KEYEDSHORT:
                got = MSG_ReadKeyedDeltaShort(&in, 0x1234, -5);
                break;
            case BITS64:
                got = static_cast<int64_t>(MSG_ReadBits64(&in, it.bits));
                break;
            case DATA: {
                // The length comes from the stored item, because raw data carries no length or
                // terminator of its own.
                std::string data(it.text.size(), 0);
                MSG_ReadData(&in, data.data(), static_cast<int>(data.size()));
                EXPECT_EQ(it.text, data) << "item " << i;
                continue;
            }
            default:
                break;
            }
            EXPECT_EQ(got, it.value) << "round " << round << " item " << i << " op " << it.op;
        }
        EXPECT_FALSE(in.overflowed);
    }
}

TEST_F(MsgTest, ReadsPastTheEndOverflowAndReturnTheirFixedValues)
{
    uint8_t three[3] = {1, 2, 3};
    msg_t m;
    MSG_InitReadOnly(&m, three, sizeof(three));
    MSG_BeginReading(&m);
    // Three bytes are too few for a long. The read returns -1 and sets overflowed but does not
    // move readcount, so the smaller reads after it still get the bytes that are there: a set
    // overflowed does not stop reading by itself.
    EXPECT_EQ(MSG_ReadLong(&m), -1);
    EXPECT_TRUE(m.overflowed);
    EXPECT_EQ(m.readcount, 0);
    EXPECT_EQ(MSG_ReadShort(&m), 0x0201);
    EXPECT_EQ(MSG_ReadShort(&m), -1);
    EXPECT_EQ(MSG_ReadByte(&m), 3);
    EXPECT_EQ(MSG_ReadByte(&m), -1);
    EXPECT_EQ(MSG_ReadInt64(&m), 0);
    EXPECT_EQ(MSG_ReadFloat(&m), -1.0f);
    EXPECT_EQ(MSG_ReadBits(&m, 5), -1);
    // This is -1 taken as a 16-bit angle: -360 / 65536 degrees.
    EXPECT_EQ(MSG_ReadAngle16(&m), -0.0054931640625f);
    uint8_t out[4] = {};
    MSG_ReadData(&m, out, sizeof(out));
    for (uint8_t b : out)
        EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(m.readcount, 3);

    // A float of all ones bits reads like the end of the data.
    uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    MSG_InitReadOnly(&m, ones, sizeof(ones));
    MSG_BeginReading(&m);
    // The four bytes are all present, but as an integer they are -1, the same as the long reader's
    // end value. The result is therefore -1.0 with overflowed set, and not the NaN that the
    // pattern would be as a float.
    EXPECT_EQ(MSG_ReadFloat(&m), -1.0f);
    EXPECT_TRUE(m.overflowed);
}

// Garbage of every length through every reader: bounded by the data, never an assertion.
TEST_F(MsgTest, HostileDataNeverAssertsAndStaysInBounds)
{
    NetAssertCapture asserts;
    std::mt19937 rng(99);
    for (int len = 0; len < 40; ++len) {
        std::vector<uint8_t> data(len);
        for (uint8_t &b : data)
            b = static_cast<uint8_t>(rng());
        data.push_back(0xEE); // a guard the view must never reach
        msg_t m;
        MSG_InitReadOnly(&m, data.data(), len);
        MSG_BeginReading(&m);
        char text[16];
        // Twenty rounds ask for far more than the 39 bytes of the longest input: the 40-bit read
        // alone wants five bytes a round. That makes the overflow checked at the end certain.
        for (int i = 0; i < 20; ++i) {
            MSG_ReadGamma(&m);
            MSG_ReadSignedGamma(&m);
            MSG_ReadNonZeroGammaBits(&m, 3);
            MSG_ReadRice(&m, 2);
            MSG_ReadQuantizedFloat(&m, -10.0f, 10.0f, 7);
            MSG_ReadAngleBits(&m, 8);
            MSG_ReadKeyedDeltaShort(&m, 9, 1);
            MSG_ReadString(&m, text, sizeof(text));
            MSG_ReadStringLine(&m, text, sizeof(text));
            MSG_ReadDeltaTime(&m, 1000);
            MSG_ReadBits64(&m, 40);
            MSG_ReadAlign(&m);
            EXPECT_LE(m.readcount, len);
        }
        EXPECT_TRUE(m.overflowed);
    }
    EXPECT_EQ(asserts.Count(), 0);
}

// A reused or uninitialised record must not leak its old cursor into a new view.
TEST_F(MsgTest, ReadViewsStartCleanOverAStaleRecord)
{
    uint8_t a[2] = {0x21, 0x22};
    uint8_t b[2] = {0x23, 0x24};
    for (bool split : {false, true}) {
        msg_t m;
        // With the whole record preset, a member that the init call did not set would show as
        // non-zero in the checks below.
        memset(&m, 0xCC, sizeof(m));
        if (split)
            MSG_InitReadOnlySplit(&m, a, 2, b, 2);
        else
            MSG_InitReadOnly(&m, a, 2);
        EXPECT_EQ(m.overflowed, 0) << split;
        EXPECT_EQ(m.readcount, 0) << split;
        EXPECT_EQ(m.bit, 0) << split;
        EXPECT_EQ(m.lastEntityRef, 0) << split;
        EXPECT_EQ(m.flushFragments, 0) << split;
        EXPECT_EQ(m.targetLocalNet, NS_CLIENT1) << split;
        EXPECT_EQ(m.readOnly, 1) << split;
        // cursize is the size of the first area alone, even for a split view, while maxsize counts
        // both: 2 and 4 here.
        EXPECT_EQ(m.cursize, 2) << split;
        EXPECT_EQ(m.maxsize, split ? 4 : 2) << split;
        // Readable straight away, without MSG_BeginReading.
        EXPECT_EQ(MSG_ReadByte(&m), 0x21) << split;
        EXPECT_EQ(MSG_ReadByte(&m), 0x22) << split;
        EXPECT_FALSE(m.overflowed) << split;
    }

    // A view over a record that overflowed earlier reads again.
    msg_t m;
    MSG_InitReadOnly(&m, a, 1);
    MSG_ReadLong(&m);
    ASSERT_TRUE(m.overflowed);
    MSG_InitReadOnly(&m, a, 2);
    EXPECT_EQ(MSG_ReadShort(&m), 0x2221);
    EXPECT_FALSE(m.overflowed);
}

TEST_F(MsgTest, SplitAreasReadAsOne)
{
    uint8_t a[3] = {0x10, 0x11, 0x12};
    uint8_t b[5] = {0x13, 0x14, 0x15, 0x16, 0x17};
    msg_t m;
    MSG_InitReadOnlySplit(&m, a, 3, b, 5);
    MSG_BeginReading(&m);
    EXPECT_EQ(m.maxsize, 8);
    MSG_ReadShort(&m);
    // The short used 0x10 and 0x11, so the long takes 0x12 from the first area and 0x13 to 0x15
    // from the second.
    EXPECT_EQ(static_cast<uint32_t>(MSG_ReadLong(&m)), 0x15141312u);
    uint8_t rest[2];
    MSG_ReadData(&m, rest, 2);
    EXPECT_EQ(rest[0], 0x16);
    EXPECT_EQ(rest[1], 0x17);
    EXPECT_EQ(MSG_ReadByte(&m), -1);
}

TEST_F(MsgTest, StringLimitsAndCleaning)
{
    // 1023 characters and the terminator just reach the limit of 1024 bytes. With one character
    // more a message is printed and an empty string goes out instead, a single zero byte that
    // brings cursize to 1025.
    std::string s1023(1023, 'x');
    MSG_WriteString(&msg, s1023.c_str());
    EXPECT_EQ(msg.cursize, 1024);
    {
        NetPrintCapture print;
        std::string s1024(1024, 'y');
        MSG_WriteString(&msg, s1024.c_str());
        EXPECT_TRUE(print.Saw("MSG_WriteString: MAX_STRING_CHARS"));
    }
    EXPECT_EQ(msg.cursize, 1025);
    EXPECT_EQ(buffer[1024], 0);

    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteString(&msg, "abcdef");
    MSG_WriteString(&msg, "it\x92s");
    MSG_WriteData(&msg, "50%\nnext", 9);
    StartReading();
    char four[4];
    MSG_ReadString(&in, four, sizeof(four));
    EXPECT_STREQ(four, "abc");
    // The output was cut to three characters, but all seven bytes of the string were consumed, so
    // the next read starts at the next string.
    EXPECT_EQ(in.readcount, 7);
    char text[32];
    MSG_ReadString(&in, text, sizeof(text));
    // Byte 0x92 comes back as a plain apostrophe. The line reader below ends at the newline and
    // turns % into a dot.
    EXPECT_STREQ(text, "it's");
    MSG_ReadStringLine(&in, text, sizeof(text));
    EXPECT_STREQ(text, "50.");
    MSG_ReadStringLine(&in, text, sizeof(text));
    EXPECT_STREQ(text, "next");
    EXPECT_FALSE(in.overflowed);

    // The end of the data ends the string and overflows.
    MSG_ReadString(&in, text, sizeof(text));
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(in.overflowed);
}

TEST_F(MsgTest, BigStrings)
{
    std::string big(20479, 'b');
    // The fixture's 4096 bytes are too few here, so this test owns a heap buffer, which it
    // releases through msg.data at the end.
    MSG_Init(&msg, new uint8_t[30000], 30000);
    MSG_WriteBigString(&msg, big.c_str());
    EXPECT_EQ(msg.cursize, 20480);
    {
        NetPrintCapture print;
        MSG_WriteBigString(&msg, std::string(20480, 'c').c_str());
        EXPECT_TRUE(print.Saw("MSG_WriteString: BIG_INFO_STRING"));
    }
    MSG_WriteData(&msg, "a%b", 4);
    msg_t m;
    MSG_InitReadOnly(&m, msg.data, msg.cursize);
    MSG_BeginReading(&m);
    EXPECT_EQ(std::string(MSG_ReadBigString(&m)), big);
    // The string that was one character too long went out empty, and the one after it is still in
    // place, with its % replaced.
    EXPECT_STREQ(MSG_ReadBigString(&m), "");
    EXPECT_STREQ(MSG_ReadBigString(&m), "a.b");
    delete[] msg.data;
}

TEST_F(MsgTest, GammaCodes)
{
    MSG_WriteGamma(&msg, 0);
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), 1);
    EXPECT_EQ(buffer[0], 0x01);
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteGamma(&msg, 1);
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), 3);
    EXPECT_EQ(buffer[0], 0x04); // 0, 0, 1
    MSG_WriteGamma(&msg, 0);
    MSG_WriteSignedGamma(&msg, 0);
    MSG_WriteSignedGamma(&msg, -9);
    // The largest value gamma can carry: plus one it is 0xFFFFFFFF, and anything more would wrap
    // to 0.
    MSG_WriteGamma(&msg, 0xFFFFFFFEu);
    // 300 splits into 300 >> 4 = 18 and 300 & 15 = 12, followed by a sign bit of 1 for negative.
    // The reads below take these parts one at a time.
    MSG_WriteSignedGammaBits(&msg, -300, 4);
    StartReading();
    EXPECT_EQ(MSG_ReadGamma(&in), 1u);
    EXPECT_EQ(MSG_ReadGamma(&in), 0u);
    EXPECT_EQ(MSG_ReadSignedGamma(&in), 0);
    EXPECT_EQ(MSG_ReadSignedGamma(&in), -9);
    EXPECT_EQ(MSG_ReadGamma(&in), 0xFFFFFFFEu);
    // Signed gamma with low bits: gamma of the high part, the low bits, then the sign.
    EXPECT_EQ(MSG_ReadGamma(&in), 300u >> 4);
    EXPECT_EQ(MSG_ReadBits(&in, 4), 300 & 15);
    EXPECT_EQ(MSG_ReadBit(&in), 1);
    EXPECT_FALSE(in.overflowed);
}

TEST_F(MsgTest, Bits64KeepsBothWords)
{
    // Bits 0, 31, 32 and 63 are set, the ends of both 32-bit words, where a mistake in joining the
    // halves would show. The 33-bit value after it crosses the same border by one bit.
    const uint64_t v = (1ull << 31) | (1ull << 32) | 0x8000000000000001ull;
    MSG_WriteBits64(&msg, v, 64);
    MSG_WriteBits64(&msg, 0x1FFFFFFFFull, 33);
    MSG_WriteBits64(&msg, 0x5, 3);
    StartReading();
    EXPECT_EQ(MSG_ReadBits64(&in, 64), v);
    EXPECT_EQ(MSG_ReadBits64(&in, 33), 0x1FFFFFFFFull);
    EXPECT_EQ(MSG_ReadBits64(&in, 3), 0x5ull);
}

TEST_F(MsgTest, AngleAndQuantizedFloatCoding)
{
    MSG_WriteAngle16(&msg, 90.0f);
    MSG_WriteAngleBits(&msg, 8, 180.0f);
    // -90 and 270 degrees share a code, step 192 of 256, and the reader returns the positive
    // angle.
    MSG_WriteAngleBits(&msg, 8, -90.0f);
    // Half of 15 steps is 7.5, rounded to 8, so 8/15 comes back and not a half. The next two
    // values lie outside 0 to 1 and are clamped to its ends.
    MSG_WriteQuantizedFloat(&msg, 0.5f, 0.0f, 1.0f, 4);
    MSG_WriteQuantizedFloat(&msg, 7.0f, 0.0f, 1.0f, 4);
    MSG_WriteQuantizedFloat(&msg, -3.0f, 0.0f, 1.0f, 4);
    MSG_WriteQuantizedFloat(&msg, 1.0f, -1.0f, 1.0f, 10);
    StartReading();
    EXPECT_EQ(MSG_ReadAngle16(&in), 90.0f);
    EXPECT_EQ(MSG_ReadAngleBits(&in, 8), 180.0f);
    EXPECT_EQ(MSG_ReadAngleBits(&in, 8), 270.0f);
    EXPECT_FLOAT_EQ(MSG_ReadQuantizedFloat(&in, 0.0f, 1.0f, 4), 8.0f / 15.0f);
    EXPECT_EQ(MSG_ReadQuantizedFloat(&in, 0.0f, 1.0f, 4), 1.0f);
    EXPECT_EQ(MSG_ReadQuantizedFloat(&in, 0.0f, 1.0f, 4), 0.0f);
    EXPECT_EQ(MSG_ReadQuantizedFloat(&in, -1.0f, 1.0f, 10), 1.0f);
}

TEST_F(MsgTest, KeyedValuesCostOneBitWhenUnchanged)
{
    MSG_WriteKeyedDeltaBits(&msg, 0x77, 5, 5, 16);
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), 1);
    // A changed value costs the change bit and its 16 bits, so 17 are added to the one already
    // used.
    MSG_WriteKeyedDeltaBits(&msg, 0x77, 5, 6, 16);
    EXPECT_EQ(MSG_GetUsedBitCount(&msg), 18);
    MSG_WriteKeyedBits(&msg, 0xF0F0, 0x1234, 16);
    MSG_WriteKeyedDeltaByte(&msg, 0x55, 0x101, 0x201); // equal as bytes
    MSG_WriteKeyedDeltaShort(&msg, 0x55, 1, 2);
    StartReading();
    EXPECT_EQ(MSG_ReadKeyedDeltaBits(&in, 0x77, 5, 16), 5);
    EXPECT_EQ(MSG_ReadKeyedDeltaBits(&in, 0x77, 5, 16), 6);
    EXPECT_EQ(MSG_ReadKeyedBits(&in, 0xF0F0, 16), 0x1234);
    // 0x101 and 0x201 agree in their low byte, so no change was sent and the reader returns the
    // old value as it was passed, upper bits included.
    EXPECT_EQ(MSG_ReadKeyedDeltaByte(&in, 0x55, 0x101), 0x101);
    EXPECT_EQ(MSG_ReadKeyedDeltaShort(&in, 0x55, 1), 2);

    // A change bit with nothing after it: the short reader gives ~key.
    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteBit1(&msg);
    StartReading();
    // The failed read gives -1 and the key is still applied with XOR: -1 ^ 0x55 is ~0x55. Such a
    // result looks like an ordinary value, so the caller has to check overflowed.
    EXPECT_EQ(MSG_ReadKeyedDeltaShort(&in, 0x55, 1), ~0x55);
    EXPECT_TRUE(in.overflowed);
}

TEST_F(MsgTest, SaveAndRestoreUndoBitsOfTheOpenByte)
{
    MSG_WriteBits(&msg, 0x3, 2);
    msg_state_t state;
    MSG_SaveState(&msg, &state);
    // These six bits fill the open byte and the long goes behind it. Cutting cursize back would
    // not be enough: the six bits would stay set in byte 0, so the restore has to bring back that
    // byte's contents too.
    MSG_WriteBits(&msg, 0x3F, 6);
    MSG_WriteLong(&msg, 42);
    MSG_RestoreState(&msg, &state);
    EXPECT_EQ(msg.cursize, 1);
    EXPECT_EQ(buffer[0], 0x03);
    // The two bits land at offset 2, right after the saved ones: 0x03 | 1 << 2 = 0x07.
    MSG_WriteBits(&msg, 0x1, 2);
    EXPECT_EQ(buffer[0], 0x07);
}

TEST_F(MsgTest, AlignedAppendKeepsTheOtherMessagesInterleaving)
{
    uint8_t otherBuffer[64];
    msg_t other;
    MSG_Init(&other, otherBuffer, sizeof(otherBuffer));
    MSG_WriteBit1(&other);
    MSG_WriteByte(&other, 0x99);
    MSG_WriteBits(&other, 0x15, 5);
    MSG_WriteShort(&other, 0x4321);

    MSG_WriteBits(&msg, 0x1F, 5); // five bits in the open byte: only the 3-bit count 0 goes in
    MSG_WriteMessageAligned(&msg, &other);
    EXPECT_EQ(buffer[0], 0x1F);
    // The five bits and the count fill byte 0 exactly, so the other message starts at byte 1 with
    // no padding.
    EXPECT_EQ(msg.cursize, 1 + other.cursize);
    MSG_WriteBits(&msg, 0x2, 2); // continues in the appended message's open bit byte
    // The appended message had used six bits of its open byte, so two more fit without opening a
    // new one.
    EXPECT_EQ(msg.cursize, 1 + other.cursize);

    MSG_Init(&msg, buffer, sizeof(buffer));
    MSG_WriteBit1(&msg);
    MSG_WriteMessageAligned(&msg, &other);
    StartReading();
    EXPECT_EQ(MSG_ReadBit(&in), 1);
    // Skips the count and the padding behind the single bit. Without this call the reader would go
    // on in the first byte and miss the bit byte of the appended message.
    MSG_ReadAlign(&in);
    EXPECT_EQ(MSG_ReadBit(&in), 1);
    EXPECT_EQ(MSG_ReadByte(&in), 0x99);
    EXPECT_EQ(MSG_ReadBits(&in, 5), 0x15);
    EXPECT_EQ(MSG_ReadShort(&in), 0x4321);
    EXPECT_FALSE(in.overflowed);

    uint8_t tiny[4];
    msg_t small;
    MSG_Init(&small, tiny, sizeof(tiny));
    // The other message is four bytes long, yet four bytes of room are not enough for the append.
    // It fails as a whole and leaves cursize at 0, with no part of the message counted.
    MSG_WriteMessageAligned(&small, &other);
    EXPECT_TRUE(small.overflowed);
    EXPECT_EQ(small.cursize, 0);
}

TEST_F(MsgTest, SmallHelpers)
{
    // The number of bits needed to hold the value: one more than the position of its top bit, and
    // 0 for 0.
    EXPECT_EQ(MSG_GetBitCount(0), 0);
    EXPECT_EQ(MSG_GetBitCount(1), 1);
    EXPECT_EQ(MSG_GetBitCount(255), 8);
    EXPECT_EQ(MSG_GetBitCount(0x80000000u), 32);
    const int8_t c = -3;
    const int16_t s = -300;
    const int32_t l = -70000;
    const int64_t q = -5000000000LL;
    // The size picks how many bytes are read, and the result is sign-extended from that width. The
    // 64-bit version takes the smaller sizes as well.
    EXPECT_EQ(MSG_GetFieldValue(&c, 1), -3);
    EXPECT_EQ(MSG_GetFieldValue(&s, 2), -300);
    EXPECT_EQ(MSG_GetFieldValue(&l, 4), -70000);
    EXPECT_EQ(MSG_GetFieldValue64(&q, 8), -5000000000LL);
    EXPECT_EQ(MSG_GetFieldValue64(&s, 2), -300);
    {
        NetAssertCapture asserts;
        // Three is not a field size, so the call asserts and returns 0.
        EXPECT_EQ(MSG_GetFieldValue(&q, 3), 0);
        EXPECT_TRUE(asserts.Saw("unknown field size"));
    }

    // The time form: a 0 bit and an 8-bit step back, or a 1 bit and a whole long.
    MSG_WriteBit0(&msg);
    MSG_WriteBits(&msg, 40, 8);
    MSG_WriteBit1(&msg);
    MSG_WriteLong(&msg, 123456);
    MSG_WriteBits(&msg, 0x2ABCDEF, 26);
    StartReading();
    // 40 back from 1000 is 960. The second value was sent whole, so the same reference time has no
    // effect on it.
    EXPECT_EQ(MSG_ReadDeltaTime(&in, 1000), 960);
    EXPECT_EQ(MSG_ReadDeltaTime(&in, 1000), 123456);
    EXPECT_EQ(MSG_ReadEventParm(&in), 0x2ABCDEF);
    // Discarding ends the message at the current position: cursize drops to readcount, which
    // leaves no bytes to read.
    MSG_Discard(&in);
    EXPECT_TRUE(in.overflowed);
    EXPECT_EQ(in.cursize, in.readcount);
}

} // namespace
