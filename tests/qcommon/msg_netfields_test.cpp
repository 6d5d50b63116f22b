// Delta coding of single fields: wire costs of the compact forms, exact round trips of every
// kind, equality rules and the checks on corrupt input.
#include <bit>
#include <cmath>
#include <cstddef>
#include <random>

#include <gtest/gtest.h>

#include "qcommon/netfields_test_support.h"

namespace {

// One message and one field description are shared by a Write and the Read calls after it. Write
// has to come first: it restarts the message and sets up field, and Read decodes with the field
// that the last Write left. A value may be read several times, since Read starts again from the
// beginning of the message.
class DeltaField : public ::testing::Test {
protected:
    void SetUp() override { NetProtoTest_Init(); }

    // Writes value against base with the given kind on a fresh message; returns the bits used.
    int Write(int bits, int size, const void *base, const void *value, int time = 0)
    {
        // Restarting here makes the returned bit count the cost of this one field, whatever was
        // written before.
        m.Restart();
        field = NetFieldsTestField("f", 0, size, bits);
        MSG_WriteDeltaField(&info, &m.out, time, &field, base, value);
        return m.Bits();
    }
    // Reads back what Write wrote, against the same base, into out.
    void Read(const void *base, void *out, int time = 0, bool print = false)
    {
        m.StartReading();
        MSG_ReadDeltaField(&m.in, time, base, out, &field, print, false);
    }
    int WriteFloat(int bits, float base, float value, int time = 0) { return Write(bits, 4, &base, &value, time); }
    float ReadFloat(float base, int time = 0)
    {
        // The odd start value makes a reader that leaves out untouched fail the comparison rather
        // than pass by chance.
        float out = 12345.0f;
        Read(&base, &out, time);
        return out;
    }
    int WriteInt(int bits, int size, int32_t base, int32_t value, int time = 0)
    {
        // Kept in members because ReadInt decodes against baseBytes later and takes no base of its
        // own. For sizes 1 and 2 the field is the first bytes of the int32_t, which hold the low
        // part of the number on a little-endian host.
        baseBytes = base;
        valueBytes = value;
        return Write(bits, size, &baseBytes, &valueBytes, time);
    }
    int32_t ReadInt(int size, int time = 0)
    {
        int32_t out = 0x5A5A5A5A;
        Read(&baseBytes, &out, time);
        // The cast drops the bytes beyond the field and sign-extends what is left. An unsigned
        // byte of 200 therefore comes back as -56, and callers that expect 200 cast the result to
        // uint8_t.
        return size == 1 ? static_cast<int8_t>(out) : size == 2 ? static_cast<int16_t>(out) : out;
    }

    NetFieldsMessage m;
    SnapshotWriteInfo info = {};
    NetField field = {};
    int32_t baseBytes = 0;
    int32_t valueBytes = 0;
};

TEST_F(DeltaField, FloatCostsMatchTheirCompactForms)
{
    // Both 5 and 6 are whole: a bit for non-zero, a bit for the whole form, then five low bits and
    // a byte, 15 in all. 6.5 has a fraction, so 32 bits follow the first two instead.
    EXPECT_EQ(WriteFloat(MSG_FIELD_FLOAT, 5.0f, 6.0f), 1 + 1 + 5 + 8);
    EXPECT_EQ(ReadFloat(5.0f), 6.0f);
    EXPECT_EQ(WriteFloat(MSG_FIELD_FLOAT, 5.0f, 6.5f), 1 + 1 + 32);
    EXPECT_EQ(ReadFloat(5.0f), 6.5f);

    // -0.0 and +0.0 cost the same two bits and still come back apart. The bit patterns are
    // compared because -0.0f == 0.0f holds for floats and would hide a lost sign.
    EXPECT_EQ(WriteFloat(MSG_FIELD_FLOAT, 5.0f, -0.0f), 2);
    const float negativeZero = ReadFloat(5.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(negativeZero), 0x80000000u);
    EXPECT_EQ(WriteFloat(MSG_FIELD_FLOAT, 5.0f, 0.0f), 2);
    EXPECT_EQ(std::bit_cast<uint32_t>(ReadFloat(5.0f)), 0u);

    // A whole number whose base is out of the 13-bit range goes as the full XOR.
    EXPECT_EQ(WriteFloat(MSG_FIELD_FLOAT, 100000.0f, 6.0f), 1 + 1 + 32);
    EXPECT_EQ(ReadFloat(100000.0f), 6.0f);
    // Without the zero shortcut, -0.0 is not a whole number of the short form.
    EXPECT_EQ(WriteFloat(MSG_FIELD_FLOAT_NOZEROSHORTCUT, 5.0f, -0.0f), 1 + 32);
    EXPECT_EQ(std::bit_cast<uint32_t>(ReadFloat(5.0f)), 0x80000000u);
    // This kind has no bit for zero, so 0.0 goes as an ordinary whole number: 14 bits against 2
    // for the kind above.
    EXPECT_EQ(WriteFloat(MSG_FIELD_FLOAT_NOZEROSHORTCUT, 5.0f, 0.0f), 1 + 5 + 8);
}

// Plain integer kinds give their width in bits, negative for a signed field. Going from 1234 to 0
// costs one bit because the new value is zero; the distance from the base does not matter.
TEST_F(DeltaField, IntegerCostsAndWidths)
{
    // Zero is one bit whatever the width; a non-zero 32-bit value is a bit and four bytes.
    for (int bits : {1, 7, 8, 13, 26, 32, -16})
        EXPECT_EQ(WriteInt(bits, 4, 1234, 0), 1) << bits;
    EXPECT_EQ(WriteInt(32, 4, 0, 0x12345678), 33);
    EXPECT_EQ(ReadInt(4), 0x12345678);
    EXPECT_EQ(WriteInt(8, 1, 3, 200), 9);
    EXPECT_EQ(static_cast<uint8_t>(ReadInt(1)), 200);
    EXPECT_EQ(WriteInt(10, 2, 1000, 1023), 11);
    EXPECT_EQ(ReadInt(2), 1023);
    // Signed fields are sign-extended from their top bit; bits above the width are not carried.
    EXPECT_EQ(WriteInt(-16, 2, 7, -300), 17);
    EXPECT_EQ(ReadInt(2), -300);
    // Six bits of 0x7F are 0x3F: the cost is 1 + 6, and the receiver gets 63 instead of 127.
    EXPECT_EQ(WriteInt(6, 4, 0, 0x7F), 7);
    EXPECT_EQ(ReadInt(4), 0x3F);
}

TEST_F(DeltaField, AngleStepsUseTheCommonTableOrTwelveBitsOrTheFullShort)
{
    // One unit is 45/8192 degrees, which a float holds exactly, as it does the products with
    // 16-bit integers. That is why the decoded angles can be compared with EXPECT_EQ.
    const float unit = 360.0f / 65536.0f;
    // 364 units (two degrees) is a table entry: 1, sign, 3 bits.
    EXPECT_EQ(WriteFloat(MSG_FIELD_ES_ANGLE, 1000 * unit, 1364 * unit), 5);
    EXPECT_EQ(ReadFloat(1000 * unit), 1364 * unit);
    EXPECT_EQ(WriteFloat(MSG_FIELD_ES_ANGLE, 1000 * unit, 636 * unit), 5);
    EXPECT_EQ(ReadFloat(1000 * unit), 636 * unit);
    // Other steps below 4096: 0, 1, sign, 12 bits.
    EXPECT_EQ(WriteFloat(MSG_FIELD_ANGLE2SHORT, 1000 * unit, 1100 * unit), 15);
    EXPECT_EQ(ReadFloat(1000 * unit), 1100 * unit);
    // 4096 units or more: 0, 0 and the short.
    EXPECT_EQ(WriteFloat(MSG_FIELD_ES_ANGLE, 0.0f, 4096 * unit), 2 + 16);
    EXPECT_EQ(ReadFloat(0.0f), 4096 * unit);
    // On the circle these angles are two degrees apart, about 364 units, but as signed shorts they
    // differ by about 65171. The cost of 18 bits shows that the step is not wrapped round the
    // circle first. -179 is no multiple of the unit, so the result is compared within one unit.
    EXPECT_EQ(WriteFloat(MSG_FIELD_ES_ANGLE, 179.0f, -179.0f), 2 + 16);
    EXPECT_NEAR(ReadFloat(179.0f), -179.0f, unit);
    // Angles within the same 16-bit step count as unchanged.
    const float a = 10 * unit + unit / 4;
    const float b = 10 * unit + unit / 2;
    // 10.25 and 10.5 units both fall in step 10, while 11 units is the next step and counts as a
    // change.
    EXPECT_TRUE(MSG_ValuesAreEqual(MSG_FIELD_ES_ANGLE, 4, &a, &b));
    const float c = 11 * unit;
    EXPECT_FALSE(MSG_ValuesAreEqual(MSG_FIELD_ES_ANGLE, 4, &a, &c));
}

TEST_F(DeltaField, EFlagsCarryTheLowTwentyFourBits)
{
    // One flag differs, which takes the short form: a 0 bit and a five-bit index of that flag. In
    // the next pair bits 1 and 2 both differ, so a 1 bit and all 24 low bits are sent, 25 in all.
    EXPECT_EQ(WriteInt(MSG_FIELD_EFLAGS, 4, 0x00F00001, 0x00F00003), 6);
    EXPECT_EQ(ReadInt(4), 0x00F00003);
    EXPECT_EQ(WriteInt(MSG_FIELD_EFLAGS, 4, 0x00000001, 0x00000007), 25);
    EXPECT_EQ(ReadInt(4), 0x7);
    // The upper 8 bits never reach the receiver: a single-bit change keeps the base's upper
    // bits, a wider change clears them.
    EXPECT_EQ(WriteInt(MSG_FIELD_EFLAGS, 4, 0, 0x02000010), 6);
    // Bit 25 of the new value lies outside the 24 and did not count as a change, so bit 4 was the
    // one difference and the short form was enough.
    EXPECT_EQ(ReadInt(4), 0x10);
    EXPECT_EQ(WriteInt(MSG_FIELD_EFLAGS, 4, 0x7F000000, 0x7F000030), 25);
    EXPECT_EQ(ReadInt(4), 0x30);
    const int32_t x = 0x12345678;
    const int32_t y = 0x7F345678;
    EXPECT_TRUE(MSG_ValuesAreEqual(MSG_FIELD_EFLAGS, 4, &x, &y));
}

TEST_F(DeltaField, TimesWithinTheLast255MillisecondsAreNineBits)
{
    // The short form is one bit and an eight-bit step back from the time argument. 255 is the
    // longest step that fits; 256, or a time even one millisecond ahead, takes one bit and the
    // full 32. Writer and reader need the same time, as the step means nothing without it.
    for (int kind : {MSG_FIELD_TIME, MSG_FIELD_POS_TRTIME, MSG_FIELD_ANGLE_TRTIME, MSG_FIELD_WEAPON_IDLE_TIME}) {
        EXPECT_EQ(WriteInt(kind, 4, 0, 10000 - 255, 10000), 9) << kind;
        EXPECT_EQ(ReadInt(4, 10000), 10000 - 255);
        EXPECT_EQ(WriteInt(kind, 4, 0, 10000 - 256, 10000), 33) << kind;
        EXPECT_EQ(ReadInt(4, 10000), 10000 - 256);
        EXPECT_EQ(WriteInt(kind, 4, 0, 10001, 10000), 33) << kind;
        EXPECT_EQ(ReadInt(4, 10000), 10001);
    }
}

TEST_F(DeltaField, RangedFloatsQuantiseAndCompareByQuantum)
{
    // In hundredths these are 0.4, 0.49 and 0.5. Adding a half and cutting gives 0, 0 and 1, so a
    // and b are equal on the wire and c is not.
    const float a = 0.004f;
    const float b = 0.0049f;
    const float c = 0.005f;
    EXPECT_TRUE(MSG_ValuesAreEqual(MSG_FIELD_0TO1_P2, 4, &a, &b));
    EXPECT_FALSE(MSG_ValuesAreEqual(MSG_FIELD_0TO1_P2, 4, &a, &c));
    // 0 to 1 in hundredths has 101 values, which need seven bits. 0.005 comes back as one whole
    // quantum.
    EXPECT_EQ(WriteFloat(MSG_FIELD_0TO1_P2, 0.0f, 0.005f), 7);
    EXPECT_FLOAT_EQ(ReadFloat(0.0f), 0.01f);

    struct Case {
        int kind;
        int bits;
        float value;
        float decoded;
    };
    // Two rows lie outside their kind's range and come back at its limit: 300 as 255 and -5 as 0.
    // The others lose what is below the quantum, as 0.2504 becomes 250 thousandths.
    const Case cases[] = {
        {MSG_FIELD_VEHICLE_TVEL, 17, 123.44f, 123.4f}, {MSG_FIELD_VEHICLE_AVEL, 8, -3.26f, -3.3f},
        {MSG_FIELD_NEG1TO1_P2, 8, 0.504f, 0.5f},      {MSG_FIELD_0TO1_P3, 10, 0.2504f, 0.25f},
        {MSG_FIELD_AIM_SPREAD_SCALE, 15, 300.0f, 255.0f}, {MSG_FIELD_VIEW_HEIGHT, 13, -5.0f, 0.0f},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(WriteFloat(k.kind, 1.0f, k.value), k.bits) << k.kind;
        EXPECT_NEAR(ReadFloat(1.0f), k.decoded, 1e-3f) << k.kind;
    }

    // The angle kinds held in shorts: 180/32767 degrees per unit, 0.1 degree quanta.
    const int16_t yawBase = 0;
    // 45 degrees are 8191.75 units, rounded to 8192. That is 45.0 in tenths of a degree and rounds
    // to 8192 again on the way back, so this value survives exactly.
    const int16_t yaw = static_cast<int16_t>(std::floor(45.0f * (32767.0f / 180.0f) + 0.5f));
    EXPECT_EQ(Write(MSG_FIELD_YAW_P1, 2, &yawBase, &yaw), 12);
    int16_t yawOut = 0;
    Read(&yawBase, &yawOut);
    EXPECT_EQ(yawOut, yaw);
    // -5000 units are about -27.47 degrees. The nearest tenth, -27.5, is about -5006 units, so an
    // exact match is impossible. The tolerance is half a quantum in units, plus one for rounding.
    const int16_t pitch = -5000;
    EXPECT_EQ(Write(MSG_FIELD_PITCH_P1, 2, &yawBase, &pitch), 11);
    int16_t pitchOut = 0;
    Read(&yawBase, &pitchOut);
    EXPECT_NEAR(pitchOut, pitch, 182.0389f * 0.05f + 1);
    // 16384 / 32767 is a little over a half, which goes as 0.5 and then rounds from 16383.5 back
    // up to 16384. In tenths, -1 to 1 has 21 values, hence five bits.
    const int16_t unitShort = 16384;
    EXPECT_EQ(Write(MSG_FIELD_SHORT_NEG1TO1_P1, 2, &yawBase, &unitShort), 5);
    int16_t unitOut = 0;
    Read(&yawBase, &unitOut);
    EXPECT_EQ(unitOut, 16384);
}

TEST_F(DeltaField, RangedFloatWarnsOnEqualQuantaAndOnHugeRanges)
{
    NetPrintCapture print;
    // The first value is the base, the second the new one. Both are 50 hundredths, so there is no
    // change to send, and the writer warns with the width it spends.
    MSG_WriteRangedFloat(&m.out, 0.5f, 0.5f, 0.0f, 1.0f, 100.0f);
    EXPECT_TRUE(print.Saw("MSG_WriteRangedFloat writing 7 bits of 0.\n"));
    m.Restart();
    // 1e9 times 100 steps is 1e11, more than 32 bits can count, so the value takes 32 bits without
    // being quantised and 2.5 returns exactly.
    MSG_WriteRangedFloat(&m.out, 1.0f, 2.5f, 0.0f, 1.0e9f, 100.0f);
    EXPECT_TRUE(print.Saw("The numerical space defined by range/precision combination is too large."));
    EXPECT_EQ(m.Bits(), 32);
    m.StartReading();
    EXPECT_EQ(MSG_ReadRangedFloat(&m.in, 1.0f, 0.0f, 1.0e9f, 100.0f), 2.5f);
    // The result is the zero-based position of the highest set bit: 1000 lies between 512 and
    // 1024, so 9.
    EXPECT_EQ(MSG_HighBitNumber(1), 0);
    EXPECT_EQ(MSG_HighBitNumber(0x80000000u), 31);
    EXPECT_EQ(MSG_HighBitNumber(1000), 9);
}

TEST_F(DeltaField, ColourAlphaToggleIsOneBit)
{
    // Alpha going between 255 and 0 with the colour unchanged has its own form. The single bit
    // does not tell the direction: the reader takes that from the base, so it must hold the same
    // base as the writer.
    const uint8_t base[4] = {10, 20, 30, 255};
    const uint8_t off[4] = {10, 20, 30, 0};
    EXPECT_EQ(Write(MSG_FIELD_RGBA, 4, base, off), 1);
    uint8_t out[4] = {};
    Read(base, out);
    EXPECT_EQ(memcmp(out, off, 4), 0);
    EXPECT_EQ(Write(MSG_FIELD_RGBA, 4, off, base), 1);
    Read(off, out);
    EXPECT_EQ(memcmp(out, base, 4), 0);

    // Same colour, other alpha: 0, 1, alpha >> 3 in five bits; the low alpha bits are rebuilt.
    const uint8_t half[4] = {10, 20, 30, 128};
    EXPECT_EQ(Write(MSG_FIELD_RGBA, 4, base, half), 7);
    Read(base, out);
    // 128 >> 3 is 16, and the rebuilt byte is 128 | 4 = 132, so the receiver's alpha can differ a
    // little from the sender's.
    EXPECT_EQ(out[3], (16 << 3) | (16 >> 2));
    const uint8_t other[4] = {1, 2, 3, 255};
    // Two form bits, three colour bytes and five alpha bits. Alpha 255 survives, as 31 << 3 | 31
    // >> 2 is 255 again, which lets the whole array be compared.
    EXPECT_EQ(Write(MSG_FIELD_RGBA, 4, base, other), 2 + 24 + 5);
    Read(base, out);
    EXPECT_EQ(memcmp(out, other, 4), 0);
    const uint8_t close[4] = {10, 20, 30, 250};
    // 250 >> 3 and 255 >> 3 are both 31: a change that the five alpha bits cannot show does not
    // count as one.
    EXPECT_TRUE(MSG_ValuesAreEqual(MSG_FIELD_RGBA, 4, base, close));
}

TEST_F(DeltaField, OriginsTravelAsRoundedDifferences)
{
    // Halves go upward; the reader adds the difference to its own base.
    EXPECT_EQ(WriteFloat(MSG_FIELD_ES_ORIGINX, 10.25f, 11.5f), 7);
    // 10.25 rounds to 10 and 11.5 to 12, so the difference is 2 and the reader gets 10.25 + 2. The
    // receiver keeps the fraction of its own base, not that of the new value.
    EXPECT_EQ(ReadFloat(10.25f), 12.25f);
    // floor(-2.5 + 0.5) is -2: a half goes towards positive infinity for negative numbers too.
    EXPECT_EQ(WriteFloat(MSG_FIELD_ORIGINZ, 0.0f, -2.5f), 5);
    EXPECT_EQ(ReadFloat(0.0f), -2.0f);
    // 1000 splits into 1000 >> 5 = 31 and five low bits. The gamma of 31 codes 32, whose top bit
    // is bit 5, in 2 * 5 + 1 = 11 bits. The last bit is the sign.
    EXPECT_EQ(WriteFloat(MSG_FIELD_ES_ORIGINY, 0.0f, 1000.0f), 11 + 5 + 1);
    EXPECT_EQ(ReadFloat(0.0f), 1000.0f);
    const float a = 3.4f;
    const float b = 2.6f;
    // 3.4 and 2.6 both round to 3, though they are 0.8 apart. Below, 0.5 and 0.4 are much closer
    // but round to 1 and 0.
    EXPECT_TRUE(MSG_ValuesAreEqual(MSG_FIELD_ES_ORIGINZ, 4, &a, &b));
    const float h1 = 0.5f;
    const float h0 = 0.4f;
    EXPECT_FALSE(MSG_ValuesAreEqual(MSG_FIELD_ORIGINX, 4, &h1, &h0));
}

TEST_F(DeltaField, SmallFormsOfTheOtherKinds)
{
    // Ground entity: the world is one bit, none two, anything else two, two bits and a byte.
    EXPECT_EQ(WriteInt(MSG_FIELD_GROUNDENTITY, 2, 5, 1022), 1);
    EXPECT_EQ(ReadInt(2), 1022);
    EXPECT_EQ(WriteInt(MSG_FIELD_GROUNDENTITY, 2, 5, 0), 2);
    EXPECT_EQ(ReadInt(2), 0);
    EXPECT_EQ(WriteInt(MSG_FIELD_GROUNDENTITY, 2, 5, 1021), 4 + 8);
    EXPECT_EQ(ReadInt(2), 1021);
    // Event sequence: gamma of the step after the expected +1.
    EXPECT_EQ(WriteInt(MSG_FIELD_EVENTSEQUENCE, 2, 41, 42), 1);
    EXPECT_EQ(ReadInt(2), 42);
    // The step is not wrapped to 16 bits: it is -65535, and less the expected 1 it is -65536. The
    // gamma of 65536 takes 33 bits and the sign one more.
    EXPECT_EQ(WriteInt(MSG_FIELD_EVENTSEQUENCE, 2, 32767, -32768), 34);
    EXPECT_EQ(ReadInt(2), -32768);
    EXPECT_EQ(WriteInt(MSG_FIELD_MOVEMENTDIR, 4, 10, 9), 2);
    EXPECT_EQ(ReadInt(4), 9);
    EXPECT_EQ(WriteInt(MSG_FIELD_EVENT, 1, 0, 200), 8);
    EXPECT_EQ(static_cast<uint8_t>(ReadInt(1)), 200);
    EXPECT_EQ(WriteInt(MSG_FIELD_EVENTPARAM, 4, 0, (1 << 26) - 1), 26);
    EXPECT_EQ(ReadInt(4), (1 << 26) - 1);
    EXPECT_EQ(WriteInt(MSG_FIELD_ETYPE, 2, 0, 200), 8);
    EXPECT_EQ(ReadInt(2), 200);
    EXPECT_EQ(WriteInt(MSG_FIELD_POS_TRDURATION, 4, 0, -7), 32);
    EXPECT_EQ(ReadInt(4), -7);
    // 1299 / 100 is cut to 12, not rounded, and the reader multiplies it back to 1200.
    EXPECT_EQ(WriteInt(MSG_FIELD_HUNDREDS, 4, 0, 1299), 7);
    EXPECT_EQ(ReadInt(4), 1200);
    // Signed integer deltas by range.
    const int32_t deltas[][2] = {{63, 9}, {-64, 9}, {4095, 15}, {-4096, 15}, {(1 << 23) - 1, 26}, {-(1 << 23), 26},
                                 {1 << 23, 34}, {INT32_MIN, 34}};
    // The rows sit on the edges of the signed ranges of 7, 13, 24 and 32 bits: 63 and -64 still
    // fit seven bits. Each cost is the width of the range plus two bits.
    for (const auto &d : deltas) {
        EXPECT_EQ(WriteInt(MSG_FIELD_INT_DELTA, 4, 1000, 1000 + d[0]), d[1]) << d[0];
        EXPECT_EQ(ReadInt(4), static_cast<int32_t>(1000u + static_cast<uint32_t>(d[0])));
    }
    // Raw 32: a zero bit, or a one and the four bytes.
    EXPECT_EQ(WriteInt(MSG_FIELD_RAW32, 4, 5, 0), 1);
    EXPECT_EQ(ReadInt(4), 0);
    EXPECT_EQ(WriteInt(MSG_FIELD_RAW32, 4, 5, -2), 33);
    EXPECT_EQ(ReadInt(4), -2);
    EXPECT_EQ(WriteFloat(MSG_FIELD_FONTSCALE, 0.0f, 1.56f), 6);
    EXPECT_FLOAT_EQ(ReadFloat(0.0f), 1.6f);
    // 90 degrees is exactly 16384 of 65536 steps, and 256 of 1024 for the ten-bit demo kind below,
    // so both return it unchanged.
    EXPECT_EQ(WriteFloat(MSG_FIELD_VIEWANGLES, 0.0f, 90.0f), 16);
    EXPECT_EQ(ReadFloat(0.0f), 90.0f);
    EXPECT_EQ(WriteFloat(MSG_FIELD_FLOAT_RARELYZERO_NONINT, 1.0f, 3.14f), 32);
    EXPECT_EQ(ReadFloat(1.0f), 3.14f);
    EXPECT_EQ(WriteFloat(MSG_FIELD_DEMO_VIEWANGLES, 0.0f, 90.0f), 10);
    EXPECT_EQ(ReadFloat(0.0f), 90.0f);
}

TEST_F(DeltaField, TrajectoryDeltasCodeTheValueAlone)
{
    EXPECT_EQ(WriteFloat(MSG_FIELD_ES_ORIGIN_DELTA, 77.0f, 0.0f), 2);
    EXPECT_EQ(std::bit_cast<uint32_t>(ReadFloat(77.0f)), 0u);
    // The writer sends -0.0 as +0.0.
    EXPECT_EQ(WriteFloat(MSG_FIELD_ES_ANGLE_DELTA, 77.0f, -0.0f), 2);
    EXPECT_EQ(std::bit_cast<uint32_t>(ReadFloat(77.0f)), 0u);
    // Two form bits, then -3 as a signed gamma with four low bits: 3 >> 4 is 0 and costs one bit,
    // the low bits four, the sign one.
    EXPECT_EQ(WriteFloat(MSG_FIELD_ES_ORIGIN_DELTA, 77.0f, -3.0f), 2 + 1 + 4 + 1);
    // Written against 77 and read against 0, the value still comes back as -3, so the base takes
    // no part in decoding it.
    EXPECT_EQ(ReadFloat(0.0f), -3.0f);
    EXPECT_EQ(WriteFloat(MSG_FIELD_ES_ANGLE_DELTA, 77.0f, 0.25f), 2 + 32);
    EXPECT_EQ(ReadFloat(-5.0f), 0.25f);
}

TEST_F(DeltaField, HudCoordinatesAndDemoOrigins)
{
    EXPECT_EQ(WriteFloat(MSG_FIELD_HUDELEMCOORD, 7.0f, 0.0f), 1);
    EXPECT_EQ(ReadFloat(7.0f), 0.0f);
    // A whole coordinate takes two form bits and twelve value bits, four low ones and a byte. A
    // fraction falls back to 32 bits after the same two.
    EXPECT_EQ(WriteFloat(MSG_FIELD_HUDELEMCOORD, 7.0f, -100.0f), 2 + 4 + 8);
    EXPECT_EQ(ReadFloat(7.0f), -100.0f);
    EXPECT_EQ(WriteFloat(MSG_FIELD_HUDELEMCOORD, 7.0f, 0.5f), 2 + 32);
    EXPECT_EQ(ReadFloat(7.0f), 0.5f);
    // A base outside the coordinate range forces the long form.
    EXPECT_EQ(WriteFloat(MSG_FIELD_HUDELEMCOORD, 5000.0f, 10.0f), 2 + 32);
    EXPECT_EQ(ReadFloat(5000.0f), 10.0f);

    EXPECT_EQ(WriteFloat(MSG_FIELD_DEMO_ORIGINX, 100.0f, 110.0f), 6);
    EXPECT_EQ(ReadFloat(100.0f), 110.0f);
    EXPECT_EQ(WriteFloat(MSG_FIELD_DEMO_ORIGINZ, 100.0f, -3000.0f), 17);
    EXPECT_EQ(ReadFloat(100.0f), -3000.0f);
    // 63 goes in 8 bits and 500 in 13. For 5000 the writer prints an error but still spends 13
    // bits, and the value is not read back here.
    EXPECT_EQ(WriteFloat(MSG_FIELD_DEMO_VELOCITY, 0.0f, 63.0f), 8);
    EXPECT_EQ(ReadFloat(0.0f), 63.0f);
    EXPECT_EQ(WriteFloat(MSG_FIELD_DEMO_VELOCITY, 0.0f, 500.0f), 13);
    EXPECT_EQ(ReadFloat(0.0f), 500.0f);
    NetPrintCapture print;
    EXPECT_EQ(WriteFloat(MSG_FIELD_DEMO_VELOCITY, 0.0f, 5000.0f), 13);
    EXPECT_TRUE(print.Saw("Demo Error: Bits needed to transmit"));
}

TEST_F(DeltaField, WeaponFlagsCarryTheLow31Bits)
{
    const int64_t base = 0;
    const int64_t value = 0x123456789ABCDEF0LL;
    EXPECT_EQ(Write(MSG_FIELD_PS_WEAPON_FLAGS, 8, &base, &value), 31);
    int64_t out = -1;
    Read(&base, &out);
    EXPECT_EQ(out, value & 0x7FFFFFFF);
}

TEST_F(DeltaField, PrintFlagShowsFloatsAndWholeNumbers)
{
    NetPrintCapture print;
    WriteFloat(MSG_FIELD_FLOAT, 0.0f, 12.0f);
    m.StartReading();
    float out = 0.0f;
    const float base = 0.0f;
    // Read with print set. A whole value of the float kind is printed as an integer after the
    // field's name, while the origin further down is printed in the float format although it is
    // whole.
    MSG_ReadDeltaField(&m.in, 0, &base, &out, &field, true, false);
    EXPECT_TRUE(print.Saw("f:12 "));
    WriteFloat(MSG_FIELD_ORIGINX, 0.0f, 12.0f);
    m.StartReading();
    MSG_ReadDeltaField(&m.in, 0, &base, &out, &field, true, false);
    EXPECT_TRUE(print.Saw("f:12.000000 "));
}

TEST_F(DeltaField, UnknownKindIsReportedAndCodedAsInteger)
{
    NetAssertCapture asserts;
    // The writer asserts and carries on with a non-zero bit and 32 value bits, and the reader
    // still gets 77.
    EXPECT_EQ(WriteInt(-78, 4, 0, 77), 33);
    EXPECT_TRUE(asserts.Saw("Missed a MSG_ case in MSG_WriteDeltaField - value is -78"));
    EXPECT_EQ(ReadInt(4), 77);
}

// Corrupt input marks the message overflowed instead of asserting or indexing past a table.
TEST_F(DeltaField, CorruptFormsMarkTheMessageOverflowed)
{
    NetAssertCapture asserts;
    NetPrintCapture print;
    struct Case {
        int kind;
        float base;
        const char *bits; // the pattern written
    };
    // Bits are read lowest first, so the index 00011 stands for binary 11000, which is 24, one
    // past the last of the 24 flags.
    const Case cases[] = {
        {MSG_FIELD_EFLAGS, 0.0f, "0" "00011"},              // flag index 24
        {MSG_FIELD_ES_ANGLE, 0.0f, "1" "0" "111"},          // angle table index 7
        {MSG_FIELD_ANGLE2SHORT, 0.0f, "0" "1" "0" "000000000000"}, // zero 12-bit step
    };
    for (const Case &k : cases) {
        m.Restart();
        for (const char *p = k.bits; *p; ++p) {
            if (*p == '1')
                MSG_WriteBit1(&m.out);
            else
                MSG_WriteBit0(&m.out);
        }
        // Enough data follows that the field cannot run out of bits. The overflow checked below
        // must then come from the refused form, not from the end of the message.
        MSG_WriteLong(&m.out, 0);
        field = NetFieldsTestField("f", 0, 4, k.kind);
        int32_t base = 0;
        int32_t out = 0;
        m.StartReading();
        MSG_ReadDeltaField(&m.in, 0, &base, &out, &field, false, false);
        EXPECT_TRUE(m.in.overflowed) << k.kind;
    }
    // A whole-number short form (HUD coordinate, float, float without the zero shortcut) against
    // a base outside its range.
    const struct {
        // nonZeroBit tells whether the kind starts with a bit for non-zero, lowBits how many value
        // bits stand before the byte.
        int kind;
        bool nonZeroBit;
        int lowBits;
    } wholeForms[] = {{MSG_FIELD_HUDELEMCOORD, true, 4}, {MSG_FIELD_FLOAT, true, 5},
                      {MSG_FIELD_FLOAT_NOZEROSHORTCUT, false, 5}};
    for (const auto &w : wholeForms) {
        m.Restart();
        if (w.nonZeroBit)
            MSG_WriteBit1(&m.out);
        MSG_WriteBit0(&m.out);
        MSG_WriteBits(&m.out, 0, w.lowBits);
        // The form is complete, so the overflow has to come from the base: 9000 fits neither the
        // 12 bits of the coordinate nor the 13 of the floats.
        MSG_WriteByte(&m.out, 0);
        field = NetFieldsTestField("f", 0, 4, w.kind);
        const float base = 9000.0f;
        // Starts at 1 because a refused form must store 0 and not leave the old contents behind.
        float out = 1.0f;
        m.StartReading();
        MSG_ReadDeltaField(&m.in, 0, &base, &out, &field, false, false);
        EXPECT_TRUE(m.in.overflowed) << w.kind;
        EXPECT_EQ(out, 0.0f) << w.kind;
    }
    EXPECT_EQ(asserts.Count(), 0);
}

// Inside a long message angle steps and origin differences come from a look-ahead; they read
// as in a message that ends with them (byte by byte), and what follows is still in place.
TEST_F(DeltaField, AnglesAndOriginsReadAlikeInsideLongMessages)
{
    std::mt19937 rng(2078);
    const float unit = 360.0f / 65536.0f;
    const int common[] = {364, 546, 182, 1, 910, 1092, 729};
    const int kinds[] = {MSG_FIELD_ES_ANGLE, MSG_FIELD_ANGLE2SHORT, MSG_FIELD_ES_ORIGINX, MSG_FIELD_ES_ORIGINZ,
                         MSG_FIELD_ORIGINY};
    for (int iteration = 0; iteration < 300; ++iteration) {
        for (int kind : kinds) {
            float base;
            float value;
            if (kind == MSG_FIELD_ES_ANGLE || kind == MSG_FIELD_ANGLE2SHORT) {
                const int a = static_cast<int>(rng() % 65536) - 32768;
                const int sign = rng() % 2 ? 1 : -1;
                // Rounds cycle through common steps, steps of 1 to 4095 and steps from the full
                // 16-bit range, so that the three angle forms are reached in turn.
                const int step = iteration % 3 == 0   ? common[rng() % 7]
                                 : iteration % 3 == 1 ? 1 + static_cast<int>(rng() % 4095)
                                                      : static_cast<int>(rng() % 65536);
                base = static_cast<float>(a) * unit;
                // The sum is cut to 16 bits, so a step across half a turn wraps to the other sign
                // instead of leaving the range of an angle.
                value = static_cast<float>(static_cast<int16_t>(a + sign * step)) * unit;
            } else {
                base = static_cast<float>(static_cast<int>(rng() % 16000) - 8000);
                const int step = iteration % 2 ? static_cast<int>(rng() % 63) - 31
                                               : static_cast<int>(rng() % 200000) - 100000;
                value = base + static_cast<float>(step);
            }
            Write(kind, 4, &base, &value);
            // The message ends with the field here, so there is little or nothing behind it to
            // look ahead into. This result is the reference for the second read.
            const float alone = ReadFloat(base);
            EXPECT_FALSE(m.in.overflowed);

            const int lead = static_cast<int>(rng() % 9);
            m.Restart();
            for (int i = 0; i < lead; ++i)
                MSG_WriteBit1(&m.out);
            MSG_WriteDeltaField(&info, &m.out, 0, &field, &base, &value);
            // A marker directly behind the field: if the look-ahead left the cursor too far on or
            // not far enough, these seven bits come out wrong.
            MSG_WriteBits(&m.out, 0x5B, 7);
            MSG_WriteData(&m.out, "padding!", 8);
            m.StartReading();
            for (int i = 0; i < lead; ++i)
                MSG_ReadBit(&m.in);
            float inside = 12345.0f;
            MSG_ReadDeltaField(&m.in, 0, &base, &inside, &field, false, false);
            EXPECT_EQ(std::bit_cast<uint32_t>(inside), std::bit_cast<uint32_t>(alone)) << kind << " " << value;
            EXPECT_EQ(MSG_ReadBits(&m.in, 7), 0x5B) << kind << " " << value;
            EXPECT_FALSE(m.in.overflowed);
        }
    }
}

// Seeded random values of every kind come back as the kind's decoding says, against random bases.
TEST_F(DeltaField, RandomRoundTripsOfEveryKind)
{
    NetPrintCapture quiet; // equal quanta of the ranged kinds warn
    std::mt19937 rng(20780);
    const float unit = 360.0f / 65536.0f;
    auto randFloat = [&]() {
        switch (rng() % 4) {
        case 0:
            return static_cast<float>(static_cast<int>(rng() % 8192) - 4096);
        case 1:
            // Clearing bit 30, the top bit of the exponent, rules out infinities and NaN, whose
            // exponent bits are all set.
            return std::bit_cast<float>(static_cast<uint32_t>(rng()) & 0xBFFFFFFFu); // finite
        case 2:
            return 0.0f;
        default:
            return static_cast<float>(static_cast<int>(rng() % 200000) - 100000) * 0.125f;
        }
    };
    for (int iteration = 0; iteration < 400; ++iteration) {
        // Lossless kinds: the value comes back bit for bit.
        const float fb = randFloat();
        const float fv = randFloat();
        for (int kind : {MSG_FIELD_FLOAT, MSG_FIELD_FLOAT_NOZEROSHORTCUT, MSG_FIELD_FLOAT_RARELYZERO_NONINT,
                         MSG_FIELD_RAW32}) {
            WriteFloat(kind, fb, fv);
            EXPECT_EQ(std::bit_cast<uint32_t>(ReadFloat(fb)), std::bit_cast<uint32_t>(fv)) << kind << " " << fv;
        }
        for (int kind : {MSG_FIELD_ES_ORIGIN_DELTA, MSG_FIELD_ES_ANGLE_DELTA}) {
            WriteFloat(kind, fb, fv);
            // Read against -fb instead of fb, as the base must not matter. The comparison is
            // between floats because -0.0 is sent as +0.0, and the two are equal as floats though
            // not as bits.
            EXPECT_EQ(ReadFloat(-fb), fv) << kind;
        }
        const int32_t ib = static_cast<int32_t>(rng());
        const int32_t iv = static_cast<int32_t>(rng());
        const int nearTime = iv + static_cast<int>(rng() % 300);
        const int exactKinds[] = {MSG_FIELD_POS_TRDURATION, MSG_FIELD_TIME, MSG_FIELD_INT_DELTA, 32, -32};
        for (int kind : exactKinds) {
            WriteInt(kind, 4, ib, iv, nearTime);
            EXPECT_EQ(ReadInt(4, nearTime), iv) << kind;
        }
        if (iv != ib) {
            WriteInt(MSG_FIELD_MOVEMENTDIR, 4, ib, iv);
            EXPECT_EQ(ReadInt(4), iv);
        }
        const int time = static_cast<int>(rng() % 100000);
        // Steps of 0 to 399 lie on both sides of the limit of 255, so both time forms occur.
        WriteInt(MSG_FIELD_TIME, 4, 0, time - static_cast<int>(rng() % 400), time);
        EXPECT_EQ(ReadInt(4, time), valueBytes);
        // Integers of every width: the low bits, sign-extended for signed fields.
        const int n = 1 + static_cast<int>(rng() % 32);
        const int size = n <= 8 ? 1 : n <= 16 ? 2 : 4;
        WriteInt(n, size, ib, iv);
        // Width 32 is handled apart because shifting a 32-bit value by 32 is undefined.
        const uint32_t mask = n == 32 ? 0xFFFFFFFFu : (1u << n) - 1;
        const int32_t unsignedExpect = iv == 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(iv) & mask);
        const int32_t stored = size == 1 ? static_cast<int8_t>(unsignedExpect)
                               : size == 2 ? static_cast<int16_t>(unsignedExpect) : unsignedExpect;
        EXPECT_EQ(ReadInt(size), stored) << n;
        WriteInt(-n, size, ib, iv);
        int32_t signedExpect = unsignedExpect;
        // For width 6 and low bits 0x3F, bit 5 is set and filling the bits above the mask gives
        // -1. With 0x1F the bit is clear and the value stays 31.
        if (n < 32 && (signedExpect >> (n - 1)) & 1)
            signedExpect |= static_cast<int32_t>(~mask);
        const int32_t signedStored = size == 1 ? static_cast<int8_t>(signedExpect)
                                     : size == 2 ? static_cast<int16_t>(signedExpect) : signedExpect;
        EXPECT_EQ(ReadInt(size), signedStored) << -n;
        // Angles: the 16-bit step of the new value.
        const int16_t sa = static_cast<int16_t>(rng());
        // About one new angle in eight is placed within 4500 units of the base, on both sides of
        // the 4096 limit, so the short forms are not left to chance.
        const int16_t sb = static_cast<int16_t>(rng() % 8 == 0 ? sa + static_cast<int>(rng() % 9000) - 4500 : rng());
        for (int kind : {MSG_FIELD_ES_ANGLE, MSG_FIELD_ANGLE2SHORT, MSG_FIELD_VIEWANGLES}) {
            WriteFloat(kind, sa * unit, sb * unit);
            EXPECT_EQ(ReadFloat(sa * unit), sb * unit) << kind;
        }
        // Origins: the base plus the difference of the rounded values.
        const float ob = static_cast<float>(static_cast<int>(rng() % 60000) - 30000) * 0.25f;
        // Quarters include exact halves, the case in which the direction of rounding matters.
        const float ov = static_cast<float>(static_cast<int>(rng() % 60000) - 30000) * 0.25f;
        for (int kind : {MSG_FIELD_ES_ORIGINX, MSG_FIELD_ES_ORIGINY, MSG_FIELD_ES_ORIGINZ, MSG_FIELD_ORIGINX,
                         MSG_FIELD_ORIGINY, MSG_FIELD_ORIGINZ}) {
            WriteFloat(kind, ob, ov);
            EXPECT_EQ(ReadFloat(ob), ob + (std::floor(ov + 0.5f) - std::floor(ob + 0.5f))) << kind;
        }
        for (int kind : {MSG_FIELD_DEMO_ORIGINX, MSG_FIELD_DEMO_ORIGINY, MSG_FIELD_DEMO_ORIGINZ}) {
            WriteFloat(kind, std::floor(ob), std::floor(ov / 4));
            EXPECT_EQ(ReadFloat(std::floor(ob)), std::floor(ov / 4)) << kind;
        }
        // Flags: the low 24 bits.
        WriteInt(MSG_FIELD_EFLAGS, 4, ib & 0xFFFFFF, iv & 0xFFFFFF);
        EXPECT_EQ(ReadInt(4), iv & 0xFFFFFF);
        // Ranged floats: the quantum of the new value, whatever the base.
        const float r = static_cast<float>(rng() % 10001) / 10000.0f;
        WriteFloat(MSG_FIELD_0TO1_P3, 1.0f - r, r);
        // Rounded to thousandths by adding a half and cutting: r = 0.2504 gives 250.9, cut to 250,
        // or 0.25.
        EXPECT_EQ(ReadFloat(1.0f - r), static_cast<float>(static_cast<int>(r * 1000.0f + 0.5f)) / 1000.0f);
        // 0 to 1023 covers the ten-bit entity numbers, among them the two with a shortcut, 0 and
        // 1022.
        const int ge = static_cast<int>(rng() % 1024);
        WriteInt(MSG_FIELD_GROUNDENTITY, 2, 0, ge);
        EXPECT_EQ(ReadInt(2), ge);
    }
}

} // namespace
