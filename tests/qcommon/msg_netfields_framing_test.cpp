// Record framing: skip counts, record numbers, changed-field lists with ALWAYS_CHANGES and
// NEVER_CHANGES fields, numbered records, removal, hint rows and the checks on corrupt input.
#include <cstddef>
#include <random>

#include <gtest/gtest.h>

#include "qcommon/dvar_table.h"
#include "qcommon/netfields_test_support.h"

namespace {

// The field table built in SetUp covers v, at offsets 4 to 32, and leaves number out. The number
// travels separately as a record index, so checks of a decoded list compare v and not the whole
// struct.
struct ListRecord {
    int32_t number;
    int32_t v[8];
};

class DeltaFraming : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        for (int i = 0; i < 8; ++i)
            fields[i] = NetFieldsTestField(names[i], static_cast<int>(offsetof(ListRecord, v) + 4 * i), 4, 16);
    }
    // One bit goes out per character, left to right, so a multi-bit number has to be spelled least
    // significant bit first: 8 in 4 bits is 0001. Characters other than 0 and 1 write nothing.
    void WriteBits(const char *pattern)
    {
        for (const char *p = pattern; *p; ++p) {
            if (*p == '1')
                MSG_WriteBit1(&m.out);
            else if (*p == '0')
                MSG_WriteBit0(&m.out);
        }
    }

    NetFieldsMessage m;
    SnapshotWriteInfo info = {};
    NetField fields[8];
    const char *names[8] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7"};
};

TEST_F(DeltaFraming, SkipCountsInChunks)
{
    struct Case {
        int skipped;
        int bits;
        const char *pattern;
    };
    // At width 1 the count is unary: 4 is three 0s and a 1. At wider widths a lone 1 means 1;
    // otherwise a 0 is followed by count - 1 in chunks, and a chunk of all ones means another
    // follows. So 7 at width 3 is 0 then 6, 8 is 0, 7, 0, and 16 at width 4 is 0, 15, 0.
    const Case cases[] = {
        {8, 3, "0111000"}, {7, 3, "0011"}, {1, 3, "1"}, {1, 1, "1"}, {4, 1, "0001"}, {3, 4, "00100"},
        {16, 4, "011110000"},
    };
    for (const Case &k : cases) {
        m.Restart();
        MSG_WriteNumFieldsSkipped(&m.out, k.skipped, k.bits);
        const int n = static_cast<int>(strlen(k.pattern));
        EXPECT_EQ(m.Bits(), n) << k.skipped;
        m.StartReading();
        // Chunks are written least significant bit first: 6 in 3 bits reads 0, 1, 1.
        std::string expect = k.pattern;
        EXPECT_EQ(m.ReadPattern(n), expect) << k.skipped << "/" << k.bits;
        // StartReading goes back to the first bit, so one message can be checked as raw bits and
        // then decoded.
        m.StartReading();
        EXPECT_EQ(MSG_ReadNumFieldsSkipped(&m.in, k.bits, 100), k.skipped);
        EXPECT_FALSE(m.in.overflowed);
    }
    // A gap beyond what is left of the list is corrupt.
    for (int bits : {1, 3}) {
        m.Restart();
        // The writer is not told the limit; the reader gets it as 5. At width 1 the 9 is eight 0s
        // and a 1, at width 3 it is 0, 7, 1, so the unary and the chunked forms must both apply
        // the limit.
        MSG_WriteNumFieldsSkipped(&m.out, 9, bits);
        m.StartReading();
        MSG_ReadNumFieldsSkipped(&m.in, bits, 5);
        EXPECT_TRUE(m.in.overflowed) << bits;
    }
}

TEST_F(DeltaFraming, RecordNumbersAgainstTheLastReference)
{
    MSG_ClearLastReferencedEntity(&m.out);
    // The first number is coded against -1, so 5 goes out as a difference of 6. 20 - 6 = 14 still
    // fits in 4 bits, but 900 - 20 = 880 does not, so 900 is sent in full.
    MSG_WriteEntityIndex(&m.out, 5, 10);
    MSG_WriteEntityIndex(&m.out, 6, 10);
    MSG_WriteEntityIndex(&m.out, 20, 10);
    MSG_WriteEntityIndex(&m.out, 900, 10);
    m.StartReading();
    // 5: 0, 0, 6 in 4 bits; 6: 1; 20: 0, 0, 14; 900: 0, 1, 900 in 10 bits.
    EXPECT_EQ(m.ReadPattern(6), "000110");
    EXPECT_EQ(m.ReadPattern(1), "1");
    EXPECT_EQ(m.ReadPattern(6), "000111");
    EXPECT_EQ(m.ReadPattern(12), "01" "0010000111");
    m.StartReading();
    // Writer and reader keep separate last numbers. The reader has to start from the same -1 as
    // the writer, or the relative numbers decode wrongly.
    m.in.lastEntityRef = -1;
    for (int expect : {5, 6, 20, 900})
        EXPECT_EQ(MSG_ReadEntityIndex(&m.in, 10), expect);
    EXPECT_FALSE(m.in.overflowed);

    // Other widths: the number in full.
    m.Restart();
    MSG_ClearLastReferencedEntity(&m.out);
    MSG_WriteEntityIndex(&m.out, 3, 6);
    MSG_WriteEntityIndex(&m.out, 4, 6);
    // 3 does not follow -1 directly, so it costs a 0 and six bits with no second flag; 4 follows 3
    // and costs a single 1.
    EXPECT_EQ(m.Bits(), 1 + 6 + 1);
    m.StartReading();
    m.in.lastEntityRef = -1;
    EXPECT_EQ(MSG_ReadEntityIndex(&m.in, 6), 3);
    EXPECT_EQ(MSG_ReadEntityIndex(&m.in, 6), 4);
}

TEST_F(DeltaFraming, RecordNumbersPastTheRangeAreCorrupt)
{
    // A lone 1 means the last number plus one. 1023 + 1 = 1024 no longer fits in ten bits.
    WriteBits("1");
    m.StartReading();
    m.in.lastEntityRef = 1023;
    MSG_ReadEntityIndex(&m.in, 10);
    EXPECT_TRUE(m.in.overflowed);

    m.Restart();
    // Two 0s select the 4-bit difference, here 15. 1020 + 15 = 1035 is past 1023 too, so the
    // difference path needs the range check as well.
    WriteBits("00" "1111");
    m.StartReading();
    m.in.lastEntityRef = 1020;
    MSG_ReadEntityIndex(&m.in, 10);
    EXPECT_TRUE(m.in.overflowed);
}

TEST_F(DeltaFraming, PrintsEntityNumbersWhenAsked)
{
    NetProtoTest_SetDvar(msg_printEntityNums, 1);
    NetPrintCapture print;
    MSG_ClearLastReferencedEntity(&m.out);
    // The three numbers pick the three codes: 0 follows -1 (1 bit), 3 is 3 further on (2 + 4
    // bits), and 300 - 3 = 297 does not fit in 4 bits (2 + 10 bits).
    MSG_WriteEntityIndex(&m.out, 0, 10);
    MSG_WriteEntityIndex(&m.out, 3, 10);
    MSG_WriteEntityIndex(&m.out, 300, 10);
    m.StartReading();
    m.in.lastEntityRef = -1;
    for (int i = 0; i < 3; ++i)
        MSG_ReadEntityIndex(&m.in, 10);
    // The dvar is shared with the other tests, so it is put back before the checks.
    NetProtoTest_SetDvar(msg_printEntityNums, 0);
    EXPECT_TRUE(print.Saw("Entity num: 1 bit (inc)\n"));
    EXPECT_TRUE(print.Saw("Entity num: 6 bits (delta)\n"));
    EXPECT_TRUE(print.Saw("Entity num: 12 bits (full)\n"));
    EXPECT_TRUE(print.Saw("Read entity num 300\n"));
}

TEST_F(DeltaFraming, OnlyTheLastFieldChanged)
{
    ListRecord from = {};
    ListRecord to = {};
    to.v[7] = 5;
    // The result is one more than the index of the last changed field: 8 for field 7. The writer
    // wants the index itself, hence lc - 1, and -1 stands for no change below.
    const int lc = MSG_GetLastChangedField(&info, &from, &to, 8, fields);
    EXPECT_EQ(lc, 8);
    MSG_WriteDeltaFields(&info, &m.out, 0, &from, &to, false, lc - 1, 8, fields, 1);
    m.StartReading();
    // 1, 0, lastChanged 7 in 4 bits, skip count 8 (seven 0s and a 1).
    EXPECT_EQ(m.ReadPattern(2 + 4 + 8), "10" "1110" "00000001");
    m.StartReading();
    ListRecord out = {};
    MSG_ReadDeltaFields(&m.in, 0, &from, &out, 8, fields, 1);
    EXPECT_EQ(memcmp(&out.v, &to.v, sizeof(to.v)), 0);

    // Nothing changed and not forced: a single 0; the reader copies the base.
    m.Restart();
    // out.v[2] is 0 after the first read, so the 9 can only arrive through the copy of the base.
    from.v[2] = 9;
    MSG_WriteDeltaFields(&info, &m.out, 0, &from, &from, false, -1, 8, fields, 1);
    EXPECT_EQ(m.Bits(), 1);
    m.StartReading();
    MSG_ReadDeltaFields(&m.in, 0, &from, &out, 8, fields, 1);
    EXPECT_EQ(out.v[2], 9);
}

TEST_F(DeltaFraming, AlwaysChangesFieldsFollowTheList)
{
    fields[2].changeHints = ALWAYS_CHANGES;
    fields[5].changeHints = ALWAYS_CHANGES;
    ListRecord from = {};
    ListRecord to = {};
    from.v[2] = 3;
    to.v[2] = 3; // unchanged, still written after the list
    to.v[4] = 7;
    to.v[5] = 8; // the last changed field: written inside the list
    // Gaps count table positions, including ALWAYS_CHANGES fields that are passed over: reaching
    // field 4 from before field 0 is 5, although field 2 is held back. Field 2 then needs no gap,
    // because both ends know its hint from the table.
    MSG_WriteDeltaFields(&info, &m.out, 0, &from, &to, false, 5, 8, fields, 1);
    // 1, 0, 5 in 4 bits; skip 5 (field 4), field 4; skip 1 (field 5), field 5; then field 2.
    const int fieldBits = 1 + 16;
    EXPECT_EQ(m.Bits(), 2 + 4 + 5 + fieldBits + 1 + fieldBits + fieldBits);
    ListRecord out = {};
    // The -1 makes sure field 2 is really stored by the reader; a value left over from
    // initialisation could not pass as 3.
    out.v[2] = -1;
    m.StartReading();
    MSG_ReadDeltaFields(&m.in, 0, &from, &out, 8, fields, 1);
    EXPECT_EQ(out.v[2], 3);
    EXPECT_EQ(out.v[4], 7);
    EXPECT_EQ(out.v[5], 8);
    EXPECT_EQ(m.in.readcount, m.out.cursize);
}

TEST_F(DeltaFraming, NeverChangesFieldIsReportedAndStillWritten)
{
    fields[3].changeHints = NEVER_CHANGES;
    info.profileType = 1;
    info.profileArchived = false;
    ListRecord from = {};
    ListRecord to = {};
    to.v[3] = 4;
    NetPrintCapture print;
    // The hint is only a claim that is tested while writing: a change is reported, with
    // profileType and profileArchived choosing the words, but the field is sent all the same.
    MSG_WriteDeltaFields(&info, &m.out, 0, &from, &to, false, 3, 8, fields, 1);
    EXPECT_TRUE(print.Saw("Field v3 changed for unarchived eType Player Entity when we thought it never would\n"));
    ListRecord out = {};
    m.StartReading();
    MSG_ReadDeltaFields(&m.in, 0, &from, &out, 8, fields, 1);
    EXPECT_EQ(out.v[3], 4);
}

TEST_F(DeltaFraming, CorruptLastChangedIsDropped)
{
    // Four bits can hold 0 to 15 while the last valid index is 7, so 8 is the first bad value and
    // 15 the largest. The 32 one bits that follow give the reader data to go on with, so the flag
    // comes from the index check and not from a message that ran out.
    for (int lastChanged : {8, 15}) {
        m.Restart();
        WriteBits("10");
        MSG_WriteBits(&m.out, lastChanged, 4);
        MSG_WriteLong(&m.out, -1);
        NetPrintCapture print;
        ListRecord from = {};
        ListRecord out = {};
        m.StartReading();
        MSG_ReadDeltaFields(&m.in, 0, &from, &out, 8, fields, 1);
        EXPECT_TRUE(m.in.overflowed) << lastChanged;
        EXPECT_TRUE(print.Saw("but there are only 8 fields"));
    }
    // A skip count that runs past the last changed field.
    m.Restart();
    WriteBits("10");
    MSG_WriteBits(&m.out, 2, 4);
    // Six 0s and a 1 skip 7, which leads to field 6. That is inside the table of 8 but past the
    // announced last changed field 2, so the limit has to be the latter.
    WriteBits("0000001");
    ListRecord from = {};
    ListRecord out = {};
    m.StartReading();
    MSG_ReadDeltaFields(&m.in, 0, &from, &out, 8, fields, 1);
    EXPECT_TRUE(m.in.overflowed);
}

TEST_F(DeltaFraming, NumberedRecordsAndRemoval)
{
    ListRecord from = {};
    from.number = 4;
    ListRecord to = from;
    MSG_ClearLastReferencedEntity(&m.out);
    // Unchanged and not forced costs nothing; forced: lead bit, number, 0, 0.
    EXPECT_EQ(MSG_WriteDeltaStruct(&info, &m.out, 0, &from, &to, false, 8, 6, fields, true, 1), 0);
    EXPECT_EQ(m.Bits(), 0);
    // The return value is the number of bits written. Number 4 does not follow -1, so it takes a 0
    // and six bits; the last two 0s mean not removed and no changed field.
    EXPECT_EQ(MSG_WriteDeltaStruct(&info, &m.out, 0, &from, &to, true, 8, 6, fields, true, 1), 1 + 7 + 2);
    m.StartReading();
    EXPECT_EQ(m.ReadPattern(1 + 7 + 2), "1" "0" "001000" "00");

    m.Restart();
    MSG_ClearLastReferencedEntity(&m.out);
    to.number = 5;
    to.v[1] = 77;
    MSG_WriteDeltaStruct(&info, &m.out, 0, &from, &to, false, 8, 6, fields, true, 1);
    // Only the number changes. The v values stay the zeros that 77 was coded against, so from can
    // still be the base when reading. out.number must then be 5, the number passed in, and not the
    // 9 now in the base.
    from.number = 9;
    MSG_WriteRemoval(&info, &m.out, &from, 6, true);
    msg_t *in = m.StartReading();
    in->lastEntityRef = -1;
    ListRecord out = {};
    // The caller reads the lead bit and the number before MSG_ReadDeltaStruct, which goes on with
    // the removal bit. It returns 0 for a record that is present and 1 for a removed one.
    ASSERT_EQ(MSG_ReadBit(in), 1);
    ASSERT_EQ(MSG_ReadEntityIndex(in, 6), 5);
    EXPECT_EQ(MSG_ReadDeltaStruct(in, 0, &from, &out, 5, 8, 6, fields, 1), 0);
    EXPECT_EQ(out.number, 5);
    EXPECT_EQ(out.v[1], 77);
    ASSERT_EQ(MSG_ReadBit(in), 1);
    ASSERT_EQ(MSG_ReadEntityIndex(in, 6), 9);
    EXPECT_EQ(MSG_ReadDeltaStruct(in, 0, &from, &out, 9, 8, 6, fields, 1), 1);
    EXPECT_FALSE(in->overflowed);

    // An unnumbered list: nothing, or a single 0 when forced.
    m.Restart();
    EXPECT_EQ(MSG_WriteDeltaList(&info, &m.out, 0, &from, &from, false, 8, 10, fields, 1), 0);
    EXPECT_EQ(MSG_WriteDeltaList(&info, &m.out, 0, &from, &from, true, 8, 10, fields, 1), 1);
}

TEST_F(DeltaFraming, RandomListsRoundTrip)
{
    std::mt19937 rng(126);
    fields[1].changeHints = ALWAYS_CHANGES;
    fields[6].changeHints = ALWAYS_CHANGES;
    for (int bits : {1, 3, 4}) {
        for (int iteration = 0; iteration < 200; ++iteration) {
            ListRecord from = {};
            ListRecord to = {};
            for (int i = 0; i < 8; ++i) {
                // Base values are 0, 1000 or 2000 and about a third of the fields are redrawn.
                // Values stay below 65536 because the fields carry 16 bits.
                from.v[i] = static_cast<int>(rng() % 3) * 1000;
                to.v[i] = rng() % 3 == 0 ? static_cast<int>(rng() % 65536) : from.v[i];
            }
            m.Restart();
            const bool force = rng() % 2;
            MSG_WriteDeltaList(&info, &m.out, 0, &from, &to, force, 8, 10, fields, bits);
            // An unforced write without a change leaves no bits, so there is nothing to decode.
            if (m.Bits() == 0)
                continue;
            ListRecord out = {};
            m.StartReading();
            MSG_ReadDeltaFields(&m.in, 0, &from, &out, 8, fields, bits);
            EXPECT_FALSE(m.in.overflowed);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(out.v[i], to.v[i]) << bits << " " << i;
        }
    }
}

TEST_F(DeltaFraming, HintRowsChooseExactThenNearestRows)
{
    // A row is three 32-bit words, one bit per field. Rows 1 and 3 are equal on purpose, so that
    // an exact match has to return the first. In the descriptor below, 3 is the words per row, 4
    // the rows and 1 the Rice n of the row number.
    const uint32_t rows[4][3] = {{0x6, 0, 0}, {0x7, 0, 0}, {0xF0, 0, 1}, {0x7, 0, 0}};
    const NetFieldBitFields bitFields = {&rows[0][0], 3, 4, 1};
    bool exact = false;
    const uint32_t same[3] = {0x7, 0, 0};
    EXPECT_EQ(MSG_GetBitFieldIndex(same, &bitFields, &exact, 0), 1);
    EXPECT_TRUE(exact);
    const uint32_t near[3] = {0xF1, 0, 1};
    EXPECT_EQ(MSG_GetBitFieldIndex(near, &bitFields, &exact, 0), 2);
    EXPECT_FALSE(exact);
    // Ties go to the earliest row.
    const uint32_t tie[3] = {0x1, 0, 0};
    // 0x1 is three bits away from row 0, two from rows 1 and 3 and six from row 2.
    EXPECT_EQ(MSG_GetBitFieldIndex(tie, &bitFields, &exact, 0), 1);

    // The row number, the XOR difference list (gap since the previous bit, Rice n = 3) and a 0.
    const uint32_t changed[3] = {0x7 ^ (1u << 4) ^ (1u << 13), 1u << 1, 0};
    // Three bits differ from row 1 and four from row 0, so row 1 is chosen. Positions run on
    // across words: bit 1 of word 1 is 33. A gap leaves out the previous position, so 33 - 13 - 1
    // = 19, which at n = 3 is quotient 2 (110) and remainder 3 (110).
    MSG_WriteBitFieldRow(&m.out, changed, &bitFields, 0);
    m.StartReading();
    // Row 1 at n = 1: "0" then low bit 1; diff bits 4, 13, 33: gaps 4, 8, 19.
    EXPECT_EQ(m.ReadPattern(2), "01");
    EXPECT_EQ(m.ReadPattern(5), "1" "0" "001");
    EXPECT_EQ(m.ReadPattern(6), "1" "10" "000");
    EXPECT_EQ(m.ReadPattern(7), "1" "110" "110");
    EXPECT_EQ(m.ReadPattern(1), "0");
    m.StartReading();
    uint32_t read[3] = {};
    EXPECT_TRUE(MSG_ReadBitFieldRow(&m.in, read, &bitFields, 40));
    EXPECT_EQ(memcmp(read, changed, sizeof(read)), 0);

    // A list without rows names row 0, an all-zero row.
    const NetFieldBitFields none = {nullptr, 3, 0, 0};
    m.Restart();
    // With no rows to start from, the six set positions 0, 1, 2, 4, 13 and 33 all travel as
    // differences.
    MSG_WriteBitFieldRow(&m.out, changed, &none, 0);
    m.StartReading();
    EXPECT_TRUE(MSG_ReadBitFieldRow(&m.in, read, &none, 40));
    EXPECT_EQ(memcmp(read, changed, sizeof(read)), 0);
}

TEST_F(DeltaFraming, CorruptHintRowsAreDropped)
{
    const uint32_t rows[2][3] = {{0x6, 0, 0}, {0x7, 0, 0}};
    const NetFieldBitFields bitFields = {&rows[0][0], 3, 2, 1};
    uint32_t read[3];
    // Row 2 of a two-row table.
    WriteBits("1" "0" "0" "0");
    // The bits 1, 0 are a quotient of 1 and the next 0 is the low bit, giving row 2, while the
    // table has rows 0 and 1.
    m.StartReading();
    EXPECT_FALSE(MSG_ReadBitFieldRow(&m.in, read, &bitFields, 40));
    EXPECT_TRUE(m.in.overflowed);
    // A difference at position 40 of a 40-field list.
    m.Restart();
    WriteBits("0" "0" "1");
    // The first gap is the position itself, so this names position 40, one past the last field,
    // 39.
    MSG_WriteRice(&m.out, 40, 3);
    WriteBits("0");
    m.StartReading();
    EXPECT_FALSE(MSG_ReadBitFieldRow(&m.in, read, &bitFields, 40));
    EXPECT_TRUE(m.in.overflowed);
    // Position 39 is the last field and fine.
    m.Restart();
    WriteBits("0" "0" "1");
    MSG_WriteRice(&m.out, 39, 3);
    WriteBits("0");
    m.StartReading();
    EXPECT_TRUE(MSG_ReadBitFieldRow(&m.in, read, &bitFields, 40));
    // Position 39 is bit 7 of word 1, where row 0 has no bits set.
    EXPECT_EQ(read[1], 1u << 7);
}

// Inside a long message the row and its differences are taken from look-aheads: every list
// length, gap and starting bit must leave the reader where the writer stopped, with the byte
// and the bits written after it still in place, and corrupt rows and gaps still refused.
TEST_F(DeltaFraming, HintRowsReadTheSameInsideLongMessages)
{
    const uint32_t rows[6][3] = {{0x6, 0, 0}, {0x7, 0, 0}, {0xF0, 0, 1}, {0, 0xFFFF, 0}, {~0u, ~0u, 0xFF}, {1, 2, 3}};
    const NetFieldBitFields bitFields = {&rows[0][0], 3, 6, 1};
    std::mt19937 rng(96);
    for (int iteration = 0; iteration < 400; ++iteration) {
        // The mask on the last word keeps the set within 32 + 32 + 8 = 72 positions, the field
        // count given to the reader below.
        uint32_t changed[3] = {rng(), rng(), rng() & 0xFF};
        // Sparse sets too, and sets one bit away from a row.
        if (iteration % 3 == 1) {
            changed[0] &= rng() & rng();
            changed[1] &= rng() & rng() & rng();
            changed[2] &= rng() & rng();
        } else if (iteration % 3 == 2) {
            memcpy(changed, rows[rng() % 6], sizeof(changed));
            const int flip = static_cast<int>(rng() % 72);
            // The position splits into word and bit: 70 is bit 6 of word 2.
            changed[flip >> 5] ^= 1u << (flip & 31);
        }
        const int lead = static_cast<int>(rng() % 13);
        m.Restart();
        for (int i = 0; i < lead; ++i)
            MSG_WriteBits(&m.out, static_cast<int>(rng() & 1), 1);
        MSG_WriteBitFieldRow(&m.out, changed, &bitFields, 0);
        const int end = m.Bits();
        // The byte and the six bits are markers that decode wrongly if the reader stops a bit
        // early or late. The padding keeps the end of the message away, so that look-aheads have
        // bytes to take.
        MSG_WriteByte(&m.out, 0xA5);
        MSG_WriteBits(&m.out, 0x2D, 6);
        MSG_WriteData(&m.out, "padding!", 8);
        m.StartReading();
        for (int i = 0; i < lead; ++i)
            MSG_ReadBit(&m.in);
        uint32_t read[3] = {};
        ASSERT_TRUE(MSG_ReadBitFieldRow(&m.in, read, &bitFields, 72)) << iteration;
        EXPECT_EQ(memcmp(read, changed, sizeof(read)), 0) << iteration;
        EXPECT_EQ(MSG_GetReadBitCount(&m.in), end) << iteration;
        EXPECT_EQ(MSG_ReadByte(&m.in), 0xA5) << iteration;
        EXPECT_EQ(MSG_ReadBits(&m.in, 6), 0x2D) << iteration;
        EXPECT_FALSE(m.in.overflowed);
    }

    struct Corrupt {
        const char *bits;
        // The row cases use n = 1: 1110 is quotient 3 and low bit 0, row 6. A gap of 300 takes 37
        // ones, a 0 and three bits, 41 in all. In the last case a gap of 0 puts the first
        // difference at position 0, and 0 + 1 + 71 = 72 is past the list.
        int gap; // a Rice(3) gap written after the bits, or -1
    } const corrupt[] = {
        {"1110" "0", -1},             // row 6 of six
        {"0" "0" "1", 72},            // a difference at position 72 of a 72-field list
        {"0" "0" "1", 300},           // a gap longer than the look-ahead
        {"0" "0" "1" "0000" "1", 71}, // a second difference past the list
    };
    for (const Corrupt &c : corrupt) {
        // Leads of 0 to 7 start the row at each bit position within a byte.
        for (int lead = 0; lead < 8; ++lead) {
            m.Restart();
            for (int i = 0; i < lead; ++i)
                MSG_WriteBit0(&m.out);
            WriteBits(c.bits);
            if (c.gap >= 0)
                MSG_WriteRice(&m.out, static_cast<uint32_t>(c.gap), 3);
            WriteBits("0");
            MSG_WriteData(&m.out, "padding!", 8);
            m.StartReading();
            for (int i = 0; i < lead; ++i)
                MSG_ReadBit(&m.in);
            uint32_t read[3];
            EXPECT_FALSE(MSG_ReadBitFieldRow(&m.in, read, &bitFields, 72)) << c.bits << " " << lead;
            EXPECT_TRUE(m.in.overflowed);
        }
    }
}

} // namespace
