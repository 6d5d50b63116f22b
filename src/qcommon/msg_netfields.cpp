// Delta coding of one field against its base value, by field kind (NetField::bits). The writer
// is called for a field that changed by its kind's equality rule (MSG_ValuesAreEqual), and each
// form spends its shortest code on the changes common for its kind. Single bits show as 0 and 1:
//   n or -n (1..32)  integer (negative: sign-extended on reading): 0 for a zero value, else 1,
//                    then value xor base in n bits (the n % 8 low bits, then whole bytes)
//   FLOAT            00 +0.0, 01 -0.0, else 1 and the whole-or-bits form (13-bit whole numbers)
//   FLOAT_NOZEROSHORTCUT  the whole-or-bits form alone
//   HUDELEMCOORD     0 for +0.0, else 1 and the whole-or-bits form (12-bit whole numbers)
//   ranged kinds     the value clamped and quantised to its range and precision, xor the base's
//                    quantum, in as many bits as the range needs
//   origins          the difference of the rounded values, gamma-coded over 3 (z) or 5 low bits
//   demo origins     0 and a small difference, else 1 and the value against the map centre
//   angles           a common step, a 12-bit step or the whole 16-bit angle (WriteAngleDelta)
//   times            0 and the age against the snapshot time in 8 bits, else 1 and the long
//   EFLAGS           0 and the index of the one flag that changed, else 1 and the low 24 bits
//   the rest         one short form each, beside its writer below
// The forms that quantise (ranged, origins, angles, colours, scales, hundreds) drop what their
// kind's equality rule ignores, so a value that differs only there is never sent.
#include "qcommon/msg_netfields.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// A whole number costs 14 bits in this form (the leading 0, 5 low bits and a byte) and covers
// -4096 to 4095. Anything else costs 33. WriteWholeOrBits sends N - 8 low bits and then a byte, so
// this width must stay above 8, and writer and reader must be built with the same one.
constexpr int FLOAT_INT_BITS = 13;
// Covers whole numbers from -2048 to 2047 with 4 low bits and a byte.
constexpr int HUDELEM_COORD_BITS = 12;
constexpr int COMMON_ANGLE_DELTA_ARRAYCOUNT = 7;
// The position of a step is its code on the wire, so reordering this table changes what the bits
// mean to the other end. The index travels in 3 bits. Seven entries leave index 7 without a
// meaning, and ReadAngleDelta refuses it.
constexpr int kCommonAngleDeltas[COMMON_ANGLE_DELTA_ARRAYCOUNT] = {364, 546, 182, 1, 910, 1092, 729};

constexpr float kAngleToShort = 182.04445f;           // 65536 / 360
constexpr float kShortToAngle = 0.0054931640625f;     // 360 / 65536
// Scaled to 32767 rather than 32768 so that both +180 and -180 degrees fit a signed short; with
// kAngleToShort, +180 would come to 32768 and wrap to the negative end.
constexpr float kHalfAngleToShort = 182.0389f;        // 32767 / 180
constexpr float kShortToHalfAngle = 0.0054933317f;    // 180 / 32767
constexpr float kUnitToShort = 32767.0f;
constexpr uint32_t kEFlagsMask = 0xFFFFFFu;
constexpr int kEFlagsBits = 24;

// Takes the place of the base record's bytes when origins are coded absolutely. Writer and reader
// both use it, so the difference they exchange is the value itself. Eight bytes match the largest
// field size the reader accepts.
const uint8_t s_zeroField[8] = {};

uint32_t Mask(int n)
{
    // A shift by 32 is undefined for a 32-bit value, so full width is answered separately. Mask(0)
    // is 0 and Mask(5) is 31.
    return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

// Nearest integer with halves going upward (value + 2^-30, rounded to nearest). The sum is
// taken in double so that it still moves exact halves of every float magnitude; no float plus
// 2^-30 lies exactly halfway, so rounding to nearest is the floor of the sum plus 0.5.
int32_t RoundToInt(float f)
{
    // 2.5 becomes just over 3.0 and gives 3, while -2.5 becomes just over -2.0 and gives -2, so
    // both halves move up. Writer, reader and equality rule all round through here; a second
    // rounding rule anywhere would let them disagree about whether a value changed.
    const double t = (static_cast<double>(f) + 0x1p-30) + 0.5;
    // The test is written so that NaN fails it too. NaN and values beyond the int range all become
    // INT32_MIN instead of reaching an undefined cast.
    if (!(t >= -2147483648.0 && t < 2147483648.0))
        return INT32_MIN;
    int32_t i = static_cast<int32_t>(t);
    // The cast truncates towards zero, which is one too high for negative fractions. For -2.7, t
    // is about -2.2, the cast gives -2, and this step lowers it to -3.
    if (static_cast<double>(i) > t)
        --i;
    return i;
}

float LoadFloat(const void *p)
{
    // Going through memcpy lets a field be read at any address and whatever its declared type,
    // without breaking the alignment and aliasing rules. The other load and store helpers do the
    // same.
    float f;
    memcpy(&f, p, 4);
    return f;
}

uint32_t LoadBits32(const void *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

void StoreFloat(void *p, float f)
{
    memcpy(p, &f, 4);
}

void StoreBits32(void *p, uint32_t v)
{
    memcpy(p, &v, 4);
}

void StoreInt(void *p, int size, int32_t v)
{
    // Sizes 1 and 2 keep only the low bits of v. FieldValue sign-extends when it loads, so 255
    // stored in a one-byte field reads back as -1. Any other size asserts and stores nothing.
    switch (size) {
    case 1: {
        const int8_t b = static_cast<int8_t>(v);
        memcpy(p, &b, 1);
        break;
    }
    case 2: {
        const int16_t s = static_cast<int16_t>(v);
        memcpy(p, &s, 2);
        break;
    }
    case 4:
        memcpy(p, &v, 4);
        break;
    default:
        ASSERT_MSG(false, "unknown field size %i", size);
        break;
    }
}

// A field's bytes by its size, as fixed-size copies (no library call per field).
void CopyFieldBytes(uint8_t *out, const uint8_t *in, int size)
{
    switch (size) {
    case 1:
        memcpy(out, in, 1);
        break;
    case 2:
        memcpy(out, in, 2);
        break;
    case 4:
        memcpy(out, in, 4);
        break;
    case 8:
        memcpy(out, in, 8);
        break;
    default:
        memcpy(out, in, size);
        break;
    }
}

int16_t LoadShort(const void *p)
{
    int16_t s;
    memcpy(&s, p, 2);
    return s;
}

void StoreShort(void *p, int32_t v)
{
    const int16_t s = static_cast<int16_t>(v);
    memcpy(p, &s, 2);
}

// A whole float in [lo, hi) as an int, or false.
bool WholeInRange(float f, int lo, int hi, int32_t *out)
{
    // NaN fails the positive comparison. The upper end is exclusive, which also keeps the cast
    // below defined: called with INT_MAX, the bound becomes the float 2147483648, and the largest
    // float under it still fits an int.
    if (!(f >= static_cast<float>(lo) && f < static_cast<float>(hi)))
        return false;
    const int32_t i = static_cast<int32_t>(f);
    // Fractions are rejected by the round trip: 3.5 casts to 3, and 3.0 differs from 3.5. Negative
    // zero passes as 0 because the two zeros compare equal, so callers that must keep its sign
    // test for it first.
    if (static_cast<float>(i) != f)
        return false;
    *out = i;
    return true;
}

int16_t Angle16(float angle)
{
    // Narrowing to 16 bits folds full turns together: 270 degrees scales to 49152, which becomes
    // -16384, the same code as -90 degrees. Angles a whole turn apart therefore count as unchanged
    // in MSG_ValuesAreEqual.
    return static_cast<int16_t>(I_TruncToInt(angle * kAngleToShort));
}

int AngleBits10(float angle)
{
    const float scaled = 1024.0f * angle;
    // The mask wraps negative angles into the upper half of the circle: 10 degrees gives 28, and
    // -10 degrees gives -28, which becomes 996.
    return I_TruncToInt(scaled * 0.0027777778f) & 1023;
}

// The limits of a ranged float and its number of steps per unit. A precision of 10 over -180 to
// 180 means tenths of a degree, which makes 3600 steps.
struct RangedKind {
    float begin;
    float end;
    float precision;
};

// This switch also decides membership. Both classifiers ask it first, so adding a kind here
// changes its wire form and its equality rule together. Changing a row changes the bit count,
// which both ends must agree on.
[[gnu::always_inline]] constexpr bool GetRangedKind(int bits, RangedKind *kind)
{
    switch (bits) {
    case MSG_FIELD_VEHICLE_TVEL:
        *kind = {-6000.0f, 6000.0f, 10.0f};
        return true;
    case MSG_FIELD_VEHICLE_AVEL:
        *kind = {-12.0f, 12.0f, 10.0f};
        return true;
    case MSG_FIELD_YAW_P1:
        *kind = {-180.0f, 180.0f, 10.0f};
        return true;
    case MSG_FIELD_PITCH_P1:
        *kind = {-90.0f, 90.0f, 10.0f};
        return true;
    case MSG_FIELD_SHORT_NEG1TO1_P1:
        *kind = {-1.0f, 1.0f, 10.0f};
        return true;
    case MSG_FIELD_NEG1TO1_P2:
        *kind = {-1.0f, 1.0f, 100.0f};
        return true;
    case MSG_FIELD_0TO1_P3:
        *kind = {0.0f, 1.0f, 1000.0f};
        return true;
    case MSG_FIELD_0TO1_P2:
        *kind = {0.0f, 1.0f, 100.0f};
        return true;
    case MSG_FIELD_AIM_SPREAD_SCALE:
        *kind = {0.0f, 255.0f, 100.0f};
        return true;
    case MSG_FIELD_VIEW_HEIGHT:
        *kind = {0.0f, 70.0f, 100.0f};
        return true;
    default:
        return false;
    }
}

// The value a ranged kind codes: the float itself, or the float a scaled short stands for.
float RangedValue(int bits, const void *p)
{
    // These kinds are stored as 16-bit shorts in the record but coded as real units, so they are
    // scaled before quantising. LoadFloat on them would read four bytes from a two-byte field.
    if (bits == MSG_FIELD_YAW_P1 || bits == MSG_FIELD_PITCH_P1)
        return static_cast<float>(LoadShort(p)) * kShortToHalfAngle;
    if (bits == MSG_FIELD_SHORT_NEG1TO1_P1)
        return static_cast<float>(LoadShort(p)) / kUnitToShort;
    return LoadFloat(p);
}

void StoreRangedValue(int bits, void *p, float v)
{
    // Rounds to the nearest short, which keeps the received step intact. 10.0 degrees is stored as
    // 1820, which reads back as about 9.998 and still falls on step 1900 of the range. The short's
    // step of about 0.0055 degrees is far finer than the tenth being coded.
    if (bits == MSG_FIELD_YAW_P1 || bits == MSG_FIELD_PITCH_P1)
        StoreShort(p, static_cast<int32_t>(std::floor(v * kHalfAngleToShort + 0.5f)));
    else if (bits == MSG_FIELD_SHORT_NEG1TO1_P1)
        StoreShort(p, static_cast<int32_t>(std::floor(v * kUnitToShort + 0.5f)));
    else
        StoreFloat(p, v);
}

float RangedSpan(float begin, float end, float precision)
{
    // The result is also the highest quantum, since RangedQuantum numbers its steps from 0 up to
    // the span inclusive.
    return (end - begin) * precision;
}

uint32_t RangedQuantum(float v, float begin, float end, float precision, float range)
{
    // Values outside the range are pulled to its ends, so two different values past the same end
    // quantise alike and count as equal.
    if (v < begin)
        v = begin;
    else if (v > end)
        v = end;
    float x = (v - begin) * precision + 0.5f;
    // Adding 0.5 for rounding can push a value at the top end past the last step, so it is brought
    // back to the span. The negated test also sends NaN there, which keeps the integer cast below
    // defined.
    if (!(x < range))
        x = range;
    return static_cast<uint32_t>(x);
}

int RangedBitCount(float range)
{
    // With less than one step there is nothing to distinguish, so no bits are sent. The early
    // return also keeps zero away from MSG_HighBitNumber, which asserts on it. A span of 7000 lies
    // between 4096 and 8191 and takes 13 bits.
    if (range < 1.0f)
        return 0;
    return MSG_HighBitNumber(static_cast<uint32_t>(range)) + 1;
}

// Origin kinds: the bits of the gamma-coded difference.
[[gnu::always_inline]] constexpr int OriginKindBits(int bits)
{
    // The width is how many low bits of the step's magnitude are sent plainly. Only 3 and 5 have a
    // FieldForm, so a new width here also needs a form there, with its writer and reader cases.
    switch (bits) {
    case MSG_FIELD_ES_ORIGINZ:
    case MSG_FIELD_ORIGINZ:
        return 3;
    case MSG_FIELD_ES_ORIGINY:
    case MSG_FIELD_ES_ORIGINX:
    case MSG_FIELD_ORIGINY:
    case MSG_FIELD_ORIGINX:
        return 5;
    default:
        return -1;
    }
}

// smallBits sets the window for a step from the base: 5 bits cover -16 to 15 and 7 bits cover -64
// to 63. fullBits sets the window for the value itself: 16 bits cover -32768 to 32767 around the
// map centre on that axis.
struct DemoKind {
    int smallBits;
    int fullBits;
    int axis; // -1: no map-centre offset
};

[[gnu::always_inline]] constexpr bool GetDemoKind(int bits, DemoKind *kind)
{
    switch (bits) {
    case MSG_FIELD_DEMO_ORIGINZ:
        *kind = {5, 16, 2};
        return true;
    case MSG_FIELD_DEMO_ORIGINY:
        *kind = {5, 16, 1};
        return true;
    case MSG_FIELD_DEMO_ORIGINX:
        *kind = {5, 16, 0};
        return true;
    case MSG_FIELD_DEMO_VELOCITY:
        *kind = {7, 12, -1};
        return true;
    default:
        return false;
    }
}

int DemoCentreOffset(const DemoKind &kind)
{
    if (kind.axis < 0)
        return 0;
    // The centre isn't part of the message. Both ends must hold the same map centre when they code
    // a demo origin, or the full form decodes to another place.
    return I_TruncToInt(MSG_GetMapCenter()[kind.axis] + 0.5f);
}

constexpr bool IsIntegerKind(int bits)
{
    // The sign of the code says whether the reader extends the sign, and its magnitude is the
    // width. Zero is no width, so it is left out.
    return bits != 0 && bits >= -32 && bits <= 32;
}

void PrintFloat(bool print, const NetField *field, float v)
{
    if (print)
        Com_Printf(CON_CHANNEL_SYSTEM, "%s:%f ", field->name, v);
}

void PrintWhole(bool print, const NetField *field, int v)
{
    if (print)
        Com_Printf(CON_CHANNEL_SYSTEM, "%s:%i ", field->name, v);
}

// ---- writers of the forms ----

void WriteInteger(msg_t *msg, int n, int32_t value, int32_t base)
{
    if (value == 0) {
        MSG_WriteBit0(msg);
        return;
    }
    // Only bits that differ from the base are set. For a 10-bit field going from 500 to 600 the
    // xor is 940, sent as the 2 low bits 0 and then the byte 235. With its leading 1 that is 11
    // bits.
    uint32_t d = (static_cast<uint32_t>(value) ^ static_cast<uint32_t>(base)) & Mask(n);
    const int low = n & 7;
    // MSG_PutBitsFast needs a code with nothing set above its width, which the mask ensures. The
    // code is at most 8 bits long. For whole-byte widths, low is 0 and just the 1 is put.
    if (MSG_CanWriteFast(msg)) {
        // The 1 and the low bits in one write.
        MSG_PutBitsFast(msg, 1u | ((d & Mask(low)) << 1), 1 + static_cast<unsigned int>(low));
        d >>= low;
    } else {
        MSG_WriteBit1(msg);
        if (low) {
            MSG_WriteBits(msg, static_cast<int>(d & Mask(low)), low);
            d >>= low;
        }
    }
    for (int i = 0; i < n / 8; ++i) {
        MSG_WriteByte(msg, static_cast<int>(d & 0xFF));
        d >>= 8;
    }
}

int32_t ReadInteger(msg_t *msg, int n, bool isSigned, int32_t base)
{
    // Any result but 1 is taken as the zero form, and the base plays no part in it.
    if (MSG_ReadBit(msg) != 1)
        return 0;
    uint32_t d = 0;
    int shift = 0;
    const int low = n & 7;
    if (low) {
        d = static_cast<uint32_t>(MSG_ReadBits(msg, low)) & Mask(low);
        shift = low;
    }
    for (int i = 0; i < n / 8; ++i) {
        // The mask keeps a byte read that returns something outside 0 to 255 from disturbing bits
        // already gathered. The order, low bits first and then bytes upwards, mirrors
        // WriteInteger.
        d |= (static_cast<uint32_t>(MSG_ReadByte(msg)) & 0xFFu) << shift;
        shift += 8;
    }
    uint32_t v = (d ^ static_cast<uint32_t>(base)) & Mask(n);
    // Copies the top bit of the field upwards: for a signed 8-bit field 0xF0 becomes -16, while
    // the unsigned kind gives 240.
    if (isSigned && n < 32 && (v >> (n - 1)) & 1)
        v |= ~Mask(n);
    return static_cast<int32_t>(v);
}

// A whole number in [-2^(N-1), 2^(N-1)) against a base whose truncation lies in the same range
// travels as 0, then the xor of the two biased values (its low N-8 bits, then a byte); any other
// value as 1 and its bits xor the base's. Both ends must be in range: the xor of two biased N-bit
// values is N bits again, so the reader needs no other check.
enum class WholeOrBits { Whole, Bits, Refused };

// Adding the bias makes both numbers non-negative before the xor, so close values mostly differ in
// low bits. With N = 13, going from 96 to 100 compares 4192 with 4196. The xor is 4, sent as 5 low
// bits holding 4 and a zero byte.
template <int N>
void WriteWholeOrBits(msg_t *msg, float value, float base)
{
    constexpr int bias = 1 << (N - 1);
    constexpr int low = N - 8;
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    int32_t whole;
    // The base needn't be whole, because the reader truncates it the same way: a base of 10.7
    // counts as 10 at both ends.
    const int32_t truncBase = I_TruncToInt(base);
    // -0.0 is whole but would come back as +0.0.
    if (bits != 0x80000000u && WholeInRange(value, -bias, bias, &whole) && truncBase >= -bias && truncBase < bias) {
        MSG_WriteBit0(msg);
        const int t = (whole + bias) ^ (truncBase + bias);
        MSG_WriteBits(msg, t & static_cast<int>(Mask(low)), low);
        MSG_WriteByte(msg, t >> low);
        return;
    }
    MSG_WriteBit1(msg);
    // The raw pattern is exact, so fractions, huge values, NaN and negative zero all come back bit
    // for bit.
    MSG_WriteLong(msg, static_cast<int>(bits ^ std::bit_cast<uint32_t>(base)));
}

template <int N>
WholeOrBits ReadWholeOrBits(msg_t *msg, float base, void *out)
{
    constexpr int bias = 1 << (N - 1);
    constexpr int low = N - 8;
    if (MSG_ReadBit(msg) == 0) {
        const int t = (MSG_ReadBits(msg, low) & static_cast<int>(Mask(low))) | ((MSG_ReadByte(msg) & 0xFF) << low);
        const int32_t truncBase = I_TruncToInt(base);
        // The writer sends this form only for a base inside the range.
        if (truncBase < -bias || truncBase >= bias) {
            // Raising overflowed marks the message as bad for whoever checks it later. A defined
            // 0.0 is still stored, so the field never keeps old bytes after a refusal.
            msg->overflowed = 1;
            StoreFloat(out, 0.0f);
            return WholeOrBits::Refused;
        }
        // Xor with the base's biased value undoes the writer's xor, and removing the bias restores
        // the sign. 4 against a base of 96 gives 4196 and then 100.
        StoreFloat(out, static_cast<float>((t ^ (truncBase + bias)) - bias));
        return WholeOrBits::Whole;
    }
    StoreBits32(out, static_cast<uint32_t>(MSG_ReadLong(msg)) ^ std::bit_cast<uint32_t>(base));
    return WholeOrBits::Bits;
}

// Float form: 00 is +0.0, 01 is -0.0, 1 the whole-or-bits form. withZero false is code -89, which
// has no zero shortcut: for values that are seldom zero the two bits would be wasted.
void WriteFloat(msg_t *msg, float value, float base, bool withZero)
{
    // With the shortcut either zero costs 2 bits, a whole number in range 15 and other values 34.
    // Without it the last two cost one bit less, but +0.0 costs 14 when the base is in range.
    if (withZero) {
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        if ((bits & 0x7FFFFFFFu) == 0) {
            MSG_WriteBit0(msg);
            if (bits != 0)
                MSG_WriteBit1(msg);
            else
                MSG_WriteBit0(msg);
            return;
        }
        MSG_WriteBit1(msg);
    }
    WriteWholeOrBits<FLOAT_INT_BITS>(msg, value, base);
}

void ReadFloat(msg_t *msg, float base, bool withZero, const NetField *field, bool print, void *out)
{
    if (withZero && MSG_ReadBit(msg) == 0) {
        StoreBits32(out, MSG_ReadBit(msg) == 1 ? 0x80000000u : 0u);
        PrintFloat(print, field, LoadFloat(out));
        return;
    }
    // The value is already stored by this call. The result only chooses how it is printed, and a
    // refused value isn't printed.
    switch (ReadWholeOrBits<FLOAT_INT_BITS>(msg, base, out)) {
    case WholeOrBits::Whole:
        PrintWhole(print, field, static_cast<int>(LoadFloat(out)));
        break;
    case WholeOrBits::Bits:
        PrintFloat(print, field, LoadFloat(out));
        break;
    case WholeOrBits::Refused:
        break;
    }
}

// Trajectory deltas code the value alone.
void WriteTrajectoryDelta(msg_t *msg, float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    if ((bits & 0x7FFFFFFFu) == 0) {
        MSG_WriteBit0(msg);
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    int32_t whole;
    // The upper bound turns into 2147483648 as a float and is exclusive, so whatever passes fits
    // an int. Zero has left the function above, as the non-zero gamma code requires.
    if (WholeInRange(value, INT_MIN, INT_MAX, &whole)) {
        MSG_WriteBit0(msg);
        MSG_WriteNonZeroGammaBits(msg, whole, 4);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteLong(msg, static_cast<int>(bits));
}

void ReadTrajectoryDelta(msg_t *msg, void *out)
{
    if (MSG_ReadBit(msg) == 0) {
        StoreBits32(out, MSG_ReadBit(msg) == 1 ? 0x80000000u : 0u);
        return;
    }
    if (MSG_ReadBit(msg) == 0) {
        StoreFloat(out, static_cast<float>(MSG_ReadNonZeroGammaBits(msg, 4)));
        return;
    }
    StoreBits32(out, static_cast<uint32_t>(MSG_ReadLong(msg)));
}

// A 1, the sign and an n-bit step, in one write where the buffer allows.
void WriteSignedStep(msg_t *msg, bool negative, int step, int n)
{
    // Bit 0 is the 1, bit 1 the sign and the step starts at bit 2: a negative step with index 2 is
    // 1 + 2 + 8 = 11 in 5 bits. WriteAngleDelta uses it for both step forms and puts a 0 in front
    // for the 12-bit one, which makes 15 bits there.
    if (MSG_CanWriteFast(msg)) {
        MSG_PutBitsFast(msg, 1u | (negative ? 2u : 0u) | (static_cast<uint32_t>(step) << 2),
                        2u + static_cast<unsigned int>(n));
        return;
    }
    MSG_WriteBit1(msg);
    if (negative)
        MSG_WriteBit1(msg);
    else
        MSG_WriteBit0(msg);
    MSG_WriteBits(msg, step, n);
}

// Angle form, on 16-bit angles: 1, the sign and the index of a common step (turns of 1 to 6
// whole degrees and the smallest step, which cover most frames); 01, the sign and a step under
// 4096; 00 and the whole angle.
void WriteAngleDelta(msg_t *msg, float value, float base)
{
    const int a = Angle16(base);
    const int b = Angle16(value);
    // Both angles are already 16-bit codes, so the difference is exact in an int. From 90 to 92
    // degrees is 16384 to 16748, a step of 364, which is index 0 and costs 5 bits. A small turn
    // across the 180-degree seam looks like a large difference and goes out as a whole angle.
    const int diff = b - a;
    const int m = diff < 0 ? -diff : diff;
    for (int i = 0; i < COMMON_ANGLE_DELTA_ARRAYCOUNT; ++i) {
        if (m == kCommonAngleDeltas[i]) {
            WriteSignedStep(msg, diff < 0, i, 3);
            return;
        }
    }
    MSG_WriteBit0(msg);
    // 4096 no longer fits in 12 bits. A zero step must also take the whole angle, because the
    // reader treats a zero in the 12-bit form as a broken message.
    if (m == 0 || m >= 4096) {
        MSG_WriteBit0(msg);
        MSG_WriteAngle16(msg, value);
        return;
    }
    WriteSignedStep(msg, diff < 0, m, 12);
}

void ReadAngleDelta(msg_t *msg, float base, void *out)
{
    const int a = Angle16(base);
    int delta;
    int negative;
    uint32_t peek;
    // The pattern 00 means a whole angle, which is left to MSG_ReadAngle16 further down. The peek
    // takes nothing from the message, so falling through starts again at the same bit. Both paths
    // must accept and refuse the same codes, since only the distance to the end of the data
    // chooses between them.
    if (MSG_PeekBits32(msg, &peek) && (peek & 3) != 0) {
        // The step forms from one look-ahead: a 1, the sign and a common step's index, or 0 1,
        // the sign and a 12-bit step.
        if (peek & 1) {
            // Five bits are the 1, the sign and the 3-bit index.
            MSG_SkipPeekedBits(msg, 5);
            negative = static_cast<int>((peek >> 1) & 1);
            const uint32_t index = (peek >> 2) & 7;
            if (index >= COMMON_ANGLE_DELTA_ARRAYCOUNT) {
                msg->overflowed = 1;
                StoreFloat(out, 0.0f);
                return;
            }
            delta = kCommonAngleDeltas[index];
        } else {
            // Fifteen bits are the 0, the 1, the sign and the 12-bit step.
            MSG_SkipPeekedBits(msg, 15);
            negative = static_cast<int>((peek >> 2) & 1);
            delta = static_cast<int>((peek >> 3) & 0xFFF);
            if (delta == 0) {
                msg->overflowed = 1;
                StoreFloat(out, 0.0f);
                return;
            }
        }
        // Narrowing to 16 bits wraps past half a turn: a base code of 32700 plus 364 is 33064,
        // which becomes -32472, or about -178.4 degrees. The result always lies on the 16-bit
        // angle grid, whatever fraction the base had.
        const int16_t s = static_cast<int16_t>((negative == 1 ? -delta : delta) + a);
        StoreFloat(out, static_cast<float>(s) * kShortToAngle);
        return;
    }
    if (MSG_ReadBit(msg) == 1) {
        negative = MSG_ReadBit(msg);
        const int index = MSG_ReadBits(msg, 3);
        if (index < 0 || index >= COMMON_ANGLE_DELTA_ARRAYCOUNT) {
            msg->overflowed = 1;
            StoreFloat(out, 0.0f);
            return;
        }
        delta = kCommonAngleDeltas[index];
    } else if (MSG_ReadBit(msg) == 0) {
        StoreFloat(out, MSG_ReadAngle16(msg));
        return;
    } else {
        negative = MSG_ReadBit(msg);
        delta = MSG_ReadBits(msg, 12) & 0xFFF;
        // The writer sends a zero step as the full angle.
        if (delta == 0) {
            msg->overflowed = 1;
            StoreFloat(out, 0.0f);
            return;
        }
    }
    const int16_t s = static_cast<int16_t>((negative == 1 ? -delta : delta) + a);
    StoreFloat(out, static_cast<float>(s) * kShortToAngle);
}

// Times are mostly of the last few frames: 0 and how long before the snapshot's time, in 8 bits;
// else 1 and the time itself.
void WriteTime(msg_t *msg, int time, int32_t value)
{
    // Unsigned subtraction turns a value later than the snapshot into a very large age, so one
    // comparison sends both future and old times to the long form. With time 10000, a value of
    // 9950 has age 50, while 10001 gives 4294967295.
    const uint32_t age = static_cast<uint32_t>(time) - static_cast<uint32_t>(value);
    if (age <= 255) {
        if (MSG_CanWriteFast(msg)) {
            // Shifting by one leaves the form's leading 0 in the lowest bit: age 50 goes out as
            // 100 in 9 bits.
            MSG_PutBitsFast(msg, age << 1, 9);
            return;
        }
        MSG_WriteBit0(msg);
        MSG_WriteBits(msg, static_cast<int>(age), 8);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteLong(msg, value);
}

void WriteEFlags(msg_t *msg, int32_t value, int32_t base)
{
    // Only the masked difference decides the form, so a change confined to the top 8 bits never
    // shows here. If nothing in the mask differs there is no flag to name, and the full form is
    // used.
    const uint32_t x = (static_cast<uint32_t>(value) ^ static_cast<uint32_t>(base)) & kEFlagsMask;
    // One flag changed (no population-count call: the target has no such instruction).
    if (x != 0 && (x & (x - 1)) == 0) {
        if (MSG_CanWriteFast(msg)) {
            // The index starts at bit 1 behind the form's 0. If only flag 0x10 changed, the index
            // is 4 and the code is 8 in 6 bits.
            MSG_PutBitsFast(msg, static_cast<uint32_t>(std::countr_zero(x)) << 1, 6);
            return;
        }
        MSG_WriteBit0(msg);
        MSG_WriteBits(msg, std::countr_zero(x), 5);
        return;
    }
    // This form carries the value itself rather than the xor, so it can be read whatever the base
    // was.
    MSG_WriteBit1(msg);
    MSG_WriteBits(msg, static_cast<int>(static_cast<uint32_t>(value) & kEFlagsMask), kEFlagsBits);
}

int32_t ReadEFlags(msg_t *msg, int32_t base)
{
    if (MSG_ReadBit(msg) == 0) {
        const int index = MSG_ReadBits(msg, 5);
        // Only the low 24 bits travel.
        if (index < 0 || index >= kEFlagsBits) {
            msg->overflowed = 1;
            return base;
        }
        // Flipping works for setting and clearing alike, but it needs the very base the writer
        // used. The base's top 8 bits stay in this form and are zero in the full one. The equality
        // rule for this kind ignores them.
        return static_cast<int32_t>(static_cast<uint32_t>(base) ^ (1u << index));
    }
    return static_cast<int32_t>(static_cast<uint32_t>(MSG_ReadBits(msg, kEFlagsBits)) & kEFlagsMask);
}

// 1 for the world (what a player stands on most), 01 for entity 0, else 00 and the 10-bit number.
void WriteGroundEntity(msg_t *msg, int32_t value)
{
    if (value == ENTITYNUM_WORLD) {
        MSG_WriteBit1(msg);
        return;
    }
    MSG_WriteBit0(msg);
    if (value == 0) {
        MSG_WriteBit1(msg);
        return;
    }
    MSG_WriteBit0(msg);
    // The two low bits go first and then the upper eight as a byte. 1000 is sent as 0 and 250, and
    // the reader shifts the byte back up by 2.
    MSG_WriteBits(msg, value & 3, 2);
    MSG_WriteByte(msg, value >> 2);
}

int32_t ReadGroundEntity(msg_t *msg)
{
    if (MSG_ReadBit(msg) == 1)
        return ENTITYNUM_WORLD;
    if (MSG_ReadBit(msg) == 1)
        return 0;
    const int low = MSG_ReadBits(msg, 2) & 3;
    return ((MSG_ReadByte(msg) & 0xFF) << 2) | low;
}

// HUD coordinate form: 0 is +0.0, 1 the whole-or-bits form with 12-bit whole numbers (screen
// positions are whole far more often than not).
void WriteHudElemCoord(msg_t *msg, float value, float base)
{
    // The comparison is on the bit pattern, so negative zero isn't caught here and goes on to the
    // raw-bits form, which keeps its sign.
    if (std::bit_cast<uint32_t>(value) == 0) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    WriteWholeOrBits<HUDELEM_COORD_BITS>(msg, value, base);
}

void ReadHudElemCoord(msg_t *msg, float base, void *out)
{
    if (MSG_ReadBit(msg) == 0) {
        StoreFloat(out, 0.0f);
        return;
    }
    // The result can be ignored, because a refused value has already set overflowed and stored
    // 0.0.
    ReadWholeOrBits<HUDELEM_COORD_BITS>(msg, base, out);
}

// 1 for the same colour flipped between opaque and clear (a blink); else 0, then 1 for the same
// colour or 0 and three bytes, and the alpha's top 5 bits.
void WriteRgba(msg_t *msg, const uint8_t *value, const uint8_t *base)
{
    const bool sameColour = value[0] == base[0] && value[1] == base[1] && value[2] == base[2];
    // The flip needs the base alpha to be exactly 0 or 255, since the reader only inverts what it
    // finds in its own base. Partly transparent ends fall through to the longer form.
    if (sameColour && ((base[3] == 255 && value[3] == 0) || (base[3] == 0 && value[3] == 255))) {
        MSG_WriteBit1(msg);
        return;
    }
    MSG_WriteBit0(msg);
    if (!sameColour) {
        MSG_WriteBit0(msg);
        MSG_WriteByte(msg, value[0]);
        MSG_WriteByte(msg, value[1]);
        MSG_WriteByte(msg, value[2]);
    } else {
        MSG_WriteBit1(msg);
    }
    // The low 3 bits of alpha are dropped, as in the equality rule, so alphas 128 to 135 all
    // travel as 16.
    MSG_WriteBits(msg, value[3] >> 3, 5);
}

void ReadRgba(msg_t *msg, const uint8_t *base, uint8_t *out)
{
    uint8_t c[4];
    if (MSG_ReadBit(msg) == 1) {
        c[0] = base[0];
        c[1] = base[1];
        c[2] = base[2];
        c[3] = base[3] == 0 ? 255 : 0;
    } else {
        if (MSG_ReadBit(msg) == 0) {
            c[0] = static_cast<uint8_t>(MSG_ReadByte(msg));
            c[1] = static_cast<uint8_t>(MSG_ReadByte(msg));
            c[2] = static_cast<uint8_t>(MSG_ReadByte(msg));
        } else {
            c[0] = base[0];
            c[1] = base[1];
            c[2] = base[2];
        }
        const int v = MSG_ReadBits(msg, 5) & 31;
        // Repeating the top bits in the low ones stretches 5 bits over the full range: 31 becomes
        // 255, 0 stays 0 and 16 becomes 132. Exact ends matter, because the blink form depends on
        // a base of 0 or 255.
        c[3] = static_cast<uint8_t>((v << 3) | (v >> 2));
    }
    memcpy(out, c, 4);
}

// The difference in 7, 13, 24 or 32 bits after a 2-bit size code.
void WriteIntDelta(msg_t *msg, int32_t value, int32_t base)
{
    // The subtraction is done unsigned so that it may wrap, and ReadIntDelta adds with the same
    // wrap, so any pair of ints comes back exactly. The four forms cost 9, 15, 26 and 34 bits.
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(base));
    if (d >= -64 && d <= 63) {
        MSG_WriteBits(msg, 0, 2);
        MSG_WriteBits(msg, d & 0x7F, 7);
    } else if (d >= -4096 && d <= 4095) {
        MSG_WriteBits(msg, 1, 2);
        MSG_WriteBits(msg, d & 0x1FFF, 13);
    } else if (d >= -(1 << 23) && d < (1 << 23)) {
        MSG_WriteBits(msg, 2, 2);
        // The low byte goes first and the upper 16 bits follow as a short. For -70000 these are
        // 0x90 and 0xFEEE, which the reader joins to 0xFEEE90 and sign-extends from 24 bits.
        MSG_WriteByte(msg, d & 0xFF);
        MSG_WriteShort(msg, d >> 8);
    } else {
        MSG_WriteBits(msg, 3, 2);
        MSG_WriteLong(msg, d);
    }
}

int32_t SignExtend(uint32_t v, int n)
{
    // The top bit of the n-bit value is its sign: in 7 bits, 0x7F is -1 and 0x3F is 63. n must be
    // at least 1.
    if ((v >> (n - 1)) & 1)
        v |= ~Mask(n);
    return static_cast<int32_t>(v);
}

int32_t ReadIntDelta(msg_t *msg, int32_t base)
{
    int32_t d;
    switch (MSG_ReadBits(msg, 2) & 3) {
    case 0:
        d = SignExtend(static_cast<uint32_t>(MSG_ReadBits(msg, 7)) & 0x7F, 7);
        break;
    case 1:
        d = SignExtend(static_cast<uint32_t>(MSG_ReadBits(msg, 13)) & 0x1FFF, 13);
        break;
    case 2: {
        const uint32_t low = static_cast<uint32_t>(MSG_ReadByte(msg)) & 0xFF;
        const uint32_t high = static_cast<uint32_t>(MSG_ReadShort(msg)) & 0xFFFF;
        d = SignExtend((high << 8) | low, 24);
        break;
    }
    default:
        d = MSG_ReadLong(msg);
        break;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(d));
}

void WriteDemo(msg_t *msg, const DemoKind &kind, float value, float base, int bitsCode)
{
    int a = RoundToInt(value);
    int b = RoundToInt(base);
    const int half = 1 << (kind.smallBits - 1);
    // Taken in 64 bits, because far-apart rounded values could overflow an int. For 103.2 against
    // a base of 100 with 5 bits it is 103 + 16 - 100 = 19, and the reader takes 16 off again to
    // get a step of 3.
    const int64_t e = static_cast<int64_t>(a) + half - b;
    if (e >= 0 && e < (1 << kind.smallBits)) {
        MSG_WriteBit0(msg);
        MSG_WriteBits(msg, static_cast<int>(e), kind.smallBits);
        return;
    }
    MSG_WriteBit1(msg);
    const int centre = DemoCentreOffset(kind);
    a -= centre;
    b -= centre;
    const int fullHalf = 1 << (kind.fullBits - 1);
    // Both numbers are moved to the middle of the window and then compared by xor. While both lie
    // within it, the xor has no bit above fullBits. A longer one means that the value or the base
    // is too far from the centre, which the error below reports.
    const uint32_t v = static_cast<uint32_t>(a + fullHalf) ^ static_cast<uint32_t>(b + fullHalf);
    const int needed = MSG_GetBitCount(v);
    if (needed > kind.fullBits)
        Com_PrintError(CON_CHANNEL_CLIENT,
                       "Demo Error: Bits needed to transmit %d in field %d is %d but fullBits is only %d\n",
                       static_cast<int>(v), bitsCode, needed, kind.fullBits);
    MSG_WriteBits(msg, static_cast<int>(v), kind.fullBits);
}

float ReadDemo(msg_t *msg, const DemoKind &kind, float base)
{
    if (MSG_ReadBit(msg) == 0) {
        const int e = MSG_ReadBits(msg, kind.smallBits) & static_cast<int>(Mask(kind.smallBits));
        // The step is added to the base as it stands, not to its rounded value, so a fraction in
        // the base carries over into the result.
        return static_cast<float>(e - (1 << (kind.smallBits - 1))) + base;
    }
    const int centre = DemoCentreOffset(kind);
    const int fullHalf = 1 << (kind.fullBits - 1);
    const uint32_t v = static_cast<uint32_t>(MSG_ReadBits(msg, kind.fullBits)) & Mask(kind.fullBits);
    const int b = RoundToInt(base) - centre;
    // The base is rounded and centred exactly as in WriteDemo before the xor is undone. The mask
    // leaves an unsigned window value, and subtracting half the window makes it signed again.
    const int a = static_cast<int>((v ^ static_cast<uint32_t>(b + fullHalf)) & Mask(kind.fullBits)) - fullHalf;
    return static_cast<float>(a + centre);
}

// The value form of each field kind (the writer and the reader share it), in the order the kinds
// are tried: ranged floats, origins, demo origins, the named kinds, then plain integers.
enum class FieldForm : uint8_t {
    // A new form needs a case in ClassifyFieldForm and in both the write and the read switch. If
    // it drops any part of the value, it also needs an EqualForm that ignores the same part.
    Unknown,
    Ranged,
    Origin3,
    Origin5,
    Demo,
    Float,
    FloatNoZero,
    WeaponFlags,
    Byte,
    EventSequence,
    MovementDir,
    TrajectoryDelta,
    Angle,
    Long,
    Time,
    IntDelta,
    Rgba,
    FontScale,
    ViewAngles,
    RareFloat,
    EventParam,
    Hundreds,
    GroundEntity,
    EFlags,
    HudElemCoord,
    DemoViewAngles,
    Raw32,
    Integer,
};

constexpr FieldForm ClassifyFieldForm(int bits)
{
    // The result is only needed to learn whether the kind is ranged. The users look the limits up
    // again when they code a value.
    RangedKind ranged{};
    if (GetRangedKind(bits, &ranged))
        return FieldForm::Ranged;
    const int originBits = OriginKindBits(bits);
    if (originBits == 3)
        return FieldForm::Origin3;
    if (originBits == 5)
        return FieldForm::Origin5;
    DemoKind demo{};
    if (GetDemoKind(bits, &demo))
        return FieldForm::Demo;
    switch (bits) {
    case MSG_FIELD_FLOAT:
        return FieldForm::Float;
    case MSG_FIELD_FLOAT_NOZEROSHORTCUT:
        return FieldForm::FloatNoZero;
    case MSG_FIELD_PS_WEAPON_FLAGS:
        return FieldForm::WeaponFlags;
    case MSG_FIELD_ETYPE:
    case MSG_FIELD_EVENT:
        return FieldForm::Byte;
    case MSG_FIELD_EVENTSEQUENCE:
        return FieldForm::EventSequence;
    case MSG_FIELD_MOVEMENTDIR:
        return FieldForm::MovementDir;
    case MSG_FIELD_ES_ANGLE_DELTA:
    case MSG_FIELD_ES_ORIGIN_DELTA:
        return FieldForm::TrajectoryDelta;
    case MSG_FIELD_ES_ANGLE:
    case MSG_FIELD_ANGLE2SHORT:
        return FieldForm::Angle;
    case MSG_FIELD_POS_TRDURATION:
    case MSG_FIELD_ANGLE_TRDURATION:
        return FieldForm::Long;
    case MSG_FIELD_POS_TRTIME:
    case MSG_FIELD_ANGLE_TRTIME:
    case MSG_FIELD_WEAPON_IDLE_TIME:
    case MSG_FIELD_TIME:
        return FieldForm::Time;
    case MSG_FIELD_INT_DELTA:
        return FieldForm::IntDelta;
    case MSG_FIELD_RGBA:
        return FieldForm::Rgba;
    case MSG_FIELD_FONTSCALE:
        return FieldForm::FontScale;
    case MSG_FIELD_VIEWANGLES:
        return FieldForm::ViewAngles;
    case MSG_FIELD_FLOAT_RARELYZERO_NONINT:
        return FieldForm::RareFloat;
    case MSG_FIELD_EVENTPARAM:
        return FieldForm::EventParam;
    case MSG_FIELD_HUNDREDS:
        return FieldForm::Hundreds;
    case MSG_FIELD_GROUNDENTITY:
        return FieldForm::GroundEntity;
    case MSG_FIELD_EFLAGS:
        return FieldForm::EFlags;
    case MSG_FIELD_HUDELEMCOORD:
        return FieldForm::HudElemCoord;
    case MSG_FIELD_DEMO_VIEWANGLES:
        return FieldForm::DemoViewAngles;
    case MSG_FIELD_RAW32:
        return FieldForm::Raw32;
    default:
        return IsIntegerKind(bits) ? FieldForm::Integer : FieldForm::Unknown;
    }
}

// Every kind code from -128 to 127 by table; the rest (no table uses them) by the rule itself.
constexpr int kFieldFormFirst = -128;
struct FieldFormTable {
    FieldForm form[256];
};
// The table is filled at compile time from the rule itself, so the two can't drift apart and a
// lookup costs one load. Entry 0 belongs to code -128.
constexpr FieldFormTable kFieldForms = [] {
    FieldFormTable table{};
    for (int i = 0; i < 256; ++i)
        table.form[i] = ClassifyFieldForm(kFieldFormFirst + i);
    return table;
}();

[[gnu::always_inline]] inline FieldForm FieldFormOf(int bits)
{
    // One unsigned comparison checks both ends: code -89 lands on entry 39, while -129 wraps to a
    // huge index and goes to the rule instead.
    const unsigned int at = static_cast<unsigned int>(bits - kFieldFormFirst);
    return at < 256 ? kFieldForms.form[at] : ClassifyFieldForm(bits);
}

// MSG_ReadSignedGammaBits with the low-bit count fixed: most origin steps have no high part, so
// the 1, the low bits and the sign come from one look-ahead.
template <int N>
[[gnu::always_inline]] inline int ReadOriginStep(msg_t *msg)
{
    // The longest code taken here is the 1, N low bits and the sign, or N + 2 bits, which must fit
    // in the 32 bits peeked.
    static_assert(N > 0 && N <= 30);
    uint32_t peek;
    if (MSG_PeekBits32(msg, &peek) && (peek & 1)) {
        // For N = 3 a step of -5 arrives as 27 in 5 bits: the 1, then 5, then the sign at bit 4.
        const uint32_t m = (peek >> 1) & ((1u << N) - 1u);
        // Zero has no sign bit, so one bit less is taken. Taking the longer count would shift
        // every value read after it.
        if (m == 0) {
            MSG_SkipPeekedBits(msg, 1 + N);
            return 0;
        }
        MSG_SkipPeekedBits(msg, 2 + N);
        return (peek >> (1 + N)) & 1 ? static_cast<int>(0u - m) : static_cast<int>(m);
    }
    // Reached near the end of the data or when the step has a high part, which starts with a 0.
    // Nothing has been taken yet, so the general reader starts at the first bit of the code.
    return MSG_ReadSignedGammaBits(msg, N);
}

// MSG_WriteSignedGammaBits with the low-bit count fixed: a step without a high part is the 1 of
// its gamma code, the low bits and the sign, in one write.
template <int N>
[[gnu::always_inline]] inline void WriteOriginStep(msg_t *msg, int d)
{
    static_assert(N > 0 && N <= 30);
    // The magnitude is formed unsigned, because negating the lowest int would overflow.
    const uint32_t m = d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
    if ((m >> N) == 0 && MSG_CanWriteFast(msg)) {
        // The length leaves out the sign for zero, matching the reader. With N = 3, -5 gives 1 +
        // 10 + 16 = 27 in 5 bits and 0 gives 1 in 4 bits.
        MSG_PutBitsFast(msg, 1u | (m << 1) | (d < 0 ? 1u << (N + 1) : 0u), 1u + N + (d != 0 ? 1u : 0u));
        return;
    }
    MSG_WriteSignedGammaBits(msg, d, N);
}

// MSG_GetFieldValue without the call.
[[gnu::always_inline]] inline int FieldValue(const void *p, int size)
{
    switch (size) {
    case 1:
        return *static_cast<const int8_t *>(p);
    case 2:
        return LoadShort(p);
    case 4:
        return static_cast<int32_t>(LoadBits32(p));
    default:
        ASSERT_MSG(false, "unknown field size");
        return 0;
    }
}

} // namespace

int MSG_HighBitNumber(uint32_t v)
{
    // Zero has no highest bit, so callers must rule it out. Where the assertion doesn't stop, the
    // answer is 0, the same as for 1.
    ASSERT_MSG(v != 0, "MSG_HighBitNumber, no bits set, so cannot find highest.");
    if (v == 0)
        return 0;
    return 31 - std::countl_zero(v);
}

void MSG_WriteRangedFloat(msg_t *msg, float base, float value, float begin, float end, float precision)
{
    ASSERT_MSG(end >= begin, "MSG_WriteRangedFloat, end of range is less then the begining.");
    ASSERT_MSG(precision > 0.0f, "MSG_WriteRangedFloat, precision must be positive.");
    const float range = RangedSpan(begin, end, precision);
    // A span of 2^32 or more has step numbers that don't fit 32 bits, so the raw pattern is sent
    // instead. The reader computes the same span from the same limits and takes the same branch
    // without being told.
    if (range >= 4294967296.0f) {
        Com_PrintWarning(CON_CHANNEL_SERVER, "The numerical space defined by range/precision combination is too "
                                             "large. No compression performed.\n");
        const uint32_t x = std::bit_cast<uint32_t>(value) ^ std::bit_cast<uint32_t>(base);
        if (x == 0)
            Com_PrintWarning(CON_CHANNEL_SERVER, "MSG_WriteRangedFloat writing 0.\n");
        MSG_WriteLong(msg, static_cast<int>(x));
        return;
    }
    const int bits = RangedBitCount(range);
    // For yaw, 10.04 against a base of 9.5 gives steps 1900 and 1895. Their xor is 11, sent in 12
    // bits, and the reader gets 1900 back and returns 10.0.
    const uint32_t q = RangedQuantum(value, begin, end, precision, range);
    const uint32_t qb = RangedQuantum(base, begin, end, precision, range);
    // Equal steps mean the field needn't have been sent. The bits are still written, because the
    // reader takes them whenever the field is marked as changed.
    if (q == qb)
        Com_PrintWarning(CON_CHANNEL_SERVER, "MSG_WriteRangedFloat writing %d bits of 0.\n", bits);
    MSG_WriteBits(msg, static_cast<int>(q ^ qb), bits);
}

float MSG_ReadRangedFloat(msg_t *msg, float base, float begin, float end, float precision)
{
    ASSERT_MSG(end >= begin, "MSG_ReadRangedFloat, end of range is less then the begining.");
    ASSERT_MSG(precision > 0.0f, "MSG_ReadRangedFloat, precision must be positive.");
    const float range = RangedSpan(begin, end, precision);
    if (range >= 4294967296.0f) {
        Com_PrintWarning(CON_CHANNEL_SERVER, "The numerical space defined by range/precision combination is too "
                                             "large. No compression performed.");
        return std::bit_cast<float>(static_cast<uint32_t>(MSG_ReadLong(msg)) ^ std::bit_cast<uint32_t>(base));
    }
    const int bits = RangedBitCount(range);
    const uint32_t qb = RangedQuantum(base, begin, end, precision, range);
    const uint32_t q = (static_cast<uint32_t>(MSG_ReadBits(msg, bits)) & Mask(bits)) ^ qb;
    return begin + static_cast<float>(q) / precision;
}

bool MSG_CompareRangedFloat(float precision, float a, float b, float begin, float end)
{
    ASSERT_MSG(end >= begin, "MSG_CompareRangedFloat, end of range is less then the begining.");
    ASSERT_MSG(precision > 0.0f, "MSG_CompareRangedFloat, precision must be positive.");
    const float range = RangedSpan(begin, end, precision);
    ASSERT_MSG(range <= 4294967295.0f, "MSG_CompareRangedFloat, range should be range <= UINT_MAX.");
    // Compares the same step numbers the writer sends, so values that differ here never produce an
    // xor of zero in MSG_WriteRangedFloat.
    return RangedQuantum(a, begin, end, precision, range) == RangedQuantum(b, begin, end, precision, range);
}

static bool RawEqual(int size, const void *a, const void *b)
{
    switch (size) {
    case 1:
        return *static_cast<const uint8_t *>(a) == *static_cast<const uint8_t *>(b);
    case 2:
        return LoadShort(a) == LoadShort(b);
    case 4:
        return LoadBits32(a) == LoadBits32(b);
    default:
        return memcmp(a, b, size) == 0;
    }
}

namespace {

// How a kind's values compare once their bytes differ: by the value the kind codes (ranged,
// rounded, angle, colour, scale, hundreds, masked flags), or not at all (Bytes: differing bytes
// are a change).
enum class EqualForm : uint8_t {
    Bytes,
    Ranged,
    Rounded,
    Angle16,
    Rgba,
    FontScale,
    Hundreds,
    EFlags,
    DemoViewAngles,
};

// This must follow what WriteDeltaFieldInline drops for each kind. A stricter rule would resend
// values that decode the same, and a looser one would hold back changes that the form can express.
constexpr EqualForm ClassifyEqualForm(int bits)
{
    RangedKind ranged{};
    if (GetRangedKind(bits, &ranged))
        return EqualForm::Ranged;
    DemoKind demo{};
    if (OriginKindBits(bits) >= 0 || GetDemoKind(bits, &demo))
        return EqualForm::Rounded;
    switch (bits) {
    case MSG_FIELD_ES_ANGLE:
    case MSG_FIELD_ANGLE2SHORT:
    case MSG_FIELD_VIEWANGLES:
        return EqualForm::Angle16;
    case MSG_FIELD_RGBA:
        return EqualForm::Rgba;
    case MSG_FIELD_FONTSCALE:
        return EqualForm::FontScale;
    case MSG_FIELD_HUNDREDS:
        return EqualForm::Hundreds;
    case MSG_FIELD_EFLAGS:
        return EqualForm::EFlags;
    case MSG_FIELD_DEMO_VIEWANGLES:
        return EqualForm::DemoViewAngles;
    default:
        return EqualForm::Bytes;
    }
}

struct EqualFormTable {
    EqualForm form[256];
};
constexpr EqualFormTable kEqualForms = [] {
    EqualFormTable table{};
    for (int i = 0; i < 256; ++i)
        table.form[i] = ClassifyEqualForm(kFieldFormFirst + i);
    return table;
}();

EqualForm EqualFormOf(int bits)
{
    const unsigned int at = static_cast<unsigned int>(bits - kFieldFormFirst);
    return at < 256 ? kEqualForms.form[at] : ClassifyEqualForm(bits);
}

} // namespace

bool MSG_KindEqualsByBytes(int bits)
{
    // When this is true, MSG_ValuesAreEqual gives exactly the result of comparing the bytes for
    // this kind.
    return EqualFormOf(bits) == EqualForm::Bytes;
}

bool MSG_ValuesAreEqual(int bits, int size, const void *a, const void *b)
{
    // Identical bytes are equal under any rule, so the quantising below runs only for values that
    // differ. This also makes a NaN equal to itself when its bits match.
    if (RawEqual(size, a, b))
        return true;
    switch (EqualFormOf(bits)) {
    case EqualForm::Bytes:
        return false;
    case EqualForm::Ranged: {
        RangedKind ranged{};
        GetRangedKind(bits, &ranged);
        return MSG_CompareRangedFloat(ranged.precision, RangedValue(bits, a), RangedValue(bits, b), ranged.begin,
                                      ranged.end);
    }
    case EqualForm::Rounded:
        // 2.4 and 2.0 both round to 2 and count as unchanged. When this returns false the rounded
        // difference is at least 1, so the origin step sent is never zero.
        return RoundToInt(LoadFloat(a)) == RoundToInt(LoadFloat(b));
    case EqualForm::Angle16:
        return Angle16(LoadFloat(a)) == Angle16(LoadFloat(b));
    case EqualForm::Rgba: {
        const uint8_t *ca = static_cast<const uint8_t *>(a);
        const uint8_t *cb = static_cast<const uint8_t *>(b);
        return ca[0] == cb[0] && ca[1] == cb[1] && ca[2] == cb[2] && (ca[3] >> 3) == (cb[3] >> 3);
    }
    case EqualForm::FontScale:
        return RoundToInt((LoadFloat(a) - 1.0f) * 10.0f) == RoundToInt((LoadFloat(b) - 1.0f) * 10.0f);
    case EqualForm::Hundreds:
        // The division drops the same remainder as the writer: 250 and 299 are both 2 and count as
        // equal.
        return MSG_GetFieldValue(a, size) / 100 == MSG_GetFieldValue(b, size) / 100;
    case EqualForm::EFlags:
        return ((static_cast<uint32_t>(MSG_GetFieldValue(a, size)) ^
                 static_cast<uint32_t>(MSG_GetFieldValue(b, size))) & kEFlagsMask) == 0;
    case EqualForm::DemoViewAngles:
        return AngleBits10(LoadFloat(a)) == AngleBits10(LoadFloat(b));
    }
    return false;
}

namespace {

// The body of MSG_WriteDeltaField, inline into the changed-field loop of the entity writer.
[[gnu::always_inline]] inline void WriteDeltaFieldInline(msg_t *msg, int time, const NetField *field, const void *base,
                                                         const void *value)
{
    // base and value point at the field's own bytes here, not at the start of a record. The caller
    // has already added the offset or put in the zero base.
    const int bits = field->bits;
    const int size = field->size;
    switch (FieldFormOf(bits)) {
    case FieldForm::Ranged: {
        RangedKind ranged{};
        GetRangedKind(bits, &ranged);
        MSG_WriteRangedFloat(msg, RangedValue(bits, base), RangedValue(bits, value), ranged.begin, ranged.end,
                             ranged.precision);
        return;
    }
    case FieldForm::Origin3:
        // The values are rounded before they are subtracted, and the unsigned subtraction may wrap
        // without undefined behaviour. A move from 10.0 to 13.2 is sent as 3.
        WriteOriginStep<3>(msg, static_cast<int>(static_cast<uint32_t>(RoundToInt(LoadFloat(value))) -
                                                 static_cast<uint32_t>(RoundToInt(LoadFloat(base)))));
        return;
    case FieldForm::Origin5:
        WriteOriginStep<5>(msg, static_cast<int>(static_cast<uint32_t>(RoundToInt(LoadFloat(value))) -
                                                 static_cast<uint32_t>(RoundToInt(LoadFloat(base)))));
        return;
    case FieldForm::Demo: {
        DemoKind demo{};
        GetDemoKind(bits, &demo);
        WriteDemo(msg, demo, LoadFloat(value), LoadFloat(base), bits);
        return;
    }
    case FieldForm::Float:
        WriteFloat(msg, LoadFloat(value), LoadFloat(base), true);
        return;
    case FieldForm::FloatNoZero:
        WriteFloat(msg, LoadFloat(value), LoadFloat(base), false);
        return;
    case FieldForm::WeaponFlags:
        // Only the low 31 bits of this 64-bit field travel, and the reader stores the upper ones
        // as zero.
        MSG_WriteBits(msg, static_cast<int>(MSG_GetFieldValue64(value, size) & 0x7FFFFFFF), 31);
        return;
    case FieldForm::Byte:
        MSG_WriteByte(msg, FieldValue(value, size));
        return;
    case FieldForm::EventSequence:
        // An advance of exactly one is coded as 0: going from 5 to 6 gives 6 - 5 - 1. The reader
        // adds the 1 back.
        MSG_WriteSignedGamma(msg, FieldValue(value, size) - FieldValue(base, size) - 1);
        return;
    case FieldForm::MovementDir:
        // The code has no room for zero, so this relies on being called only for a field whose
        // value differs from the base.
        MSG_WriteNonZeroGamma(msg, static_cast<int>(static_cast<uint32_t>(FieldValue(value, size)) -
                                                    static_cast<uint32_t>(FieldValue(base, size))));
        return;
    case FieldForm::TrajectoryDelta:
        WriteTrajectoryDelta(msg, LoadFloat(value));
        return;
    case FieldForm::Angle:
        WriteAngleDelta(msg, LoadFloat(value), LoadFloat(base));
        return;
    case FieldForm::Long:
        MSG_WriteLong(msg, FieldValue(value, size));
        return;
    case FieldForm::Time:
        WriteTime(msg, time, FieldValue(value, size));
        return;
    case FieldForm::IntDelta:
        WriteIntDelta(msg, FieldValue(value, size), FieldValue(base, size));
        return;
    case FieldForm::Rgba:
        WriteRgba(msg, static_cast<const uint8_t *>(value), static_cast<const uint8_t *>(base));
        return;
    case FieldForm::FontScale:
        // Scales are counted in tenths above 1.0, so 1.5 is sent as 5. Six bits reach from 1.0 to
        // 7.3.
        MSG_WriteBits(msg, RoundToInt((LoadFloat(value) - 1.0f) * 10.0f) & 63, 6);
        return;
    case FieldForm::ViewAngles:
        MSG_WriteAngle16(msg, LoadFloat(value));
        return;
    case FieldForm::RareFloat:
        MSG_WriteLong(msg, static_cast<int>(LoadBits32(value) ^ LoadBits32(base)));
        return;
    case FieldForm::EventParam:
        MSG_WriteBits(msg, FieldValue(value, size), 26);
        return;
    case FieldForm::Hundreds:
        // Seven bits reach 127 hundreds, or 12700. 1250 is sent as 12 and comes back as 1200.
        MSG_WriteBits(msg, FieldValue(value, size) / 100, 7);
        return;
    case FieldForm::GroundEntity:
        WriteGroundEntity(msg, FieldValue(value, size));
        return;
    case FieldForm::EFlags:
        WriteEFlags(msg, FieldValue(value, size), FieldValue(base, size));
        return;
    case FieldForm::HudElemCoord:
        WriteHudElemCoord(msg, LoadFloat(value), LoadFloat(base));
        return;
    case FieldForm::DemoViewAngles:
        MSG_WriteAngleBits(msg, 10, LoadFloat(value));
        return;
    case FieldForm::Raw32:
        if (LoadBits32(value) == 0) {
            MSG_WriteBit0(msg);
        } else {
            MSG_WriteBit1(msg);
            MSG_WriteData(msg, value, 4);
        }
        return;
    case FieldForm::Integer:
        // The writer needs only the width, since the low bits of the xor are the same for signed
        // and unsigned fields. The sign of the kind matters when reading.
        WriteInteger(msg, bits < 0 ? -bits : bits, FieldValue(value, size), FieldValue(base, size));
        return;
    case FieldForm::Unknown:
        break;
    }
    ASSERT_MSG(false, "Missed a MSG_ case in MSG_WriteDeltaField - value is %i", bits);
    // The reader falls back to the same 32-bit form for an unknown kind, so the stream stays in
    // step where the assertion doesn't stop.
    WriteInteger(msg, 32, FieldValue(value, size), FieldValue(base, size));
}

} // namespace

bool MSG_WriteDeltaField(SnapshotWriteInfo *info, msg_t *msg, int time, const NetField *field, const void *base,
                         const void *value)
{
    WriteDeltaFieldInline(msg, time, field, base, value);
    return true;
}

void MSG_WriteChangedEntityFields(msg_t *msg, int time, const void *from, const void *to, const NetField *fields,
                                  const uint32_t *changed, int words, bool originsAbsolute)
{
    for (int w = 0; w < words; ++w) {
        // Clearing the lowest set bit visits the fields in ascending order; bit 3 of word 1 is
        // field 35. No field number is written here, so the reader must walk the same mask in the
        // same order.
        for (uint32_t bits = changed[w]; bits; bits &= bits - 1) {
            const NetField *field = &fields[w * 32 + std::countr_zero(bits)];
            // Origins are then coded against zero, so the receiver needs no matching origin in its
            // base record. The reader must be given the same originsAbsolute, because the message
            // itself doesn't show it here.
            const bool zeroBase = originsAbsolute && MSG_IsAbsoluteOriginKind(field->bits);
            WriteDeltaFieldInline(msg, time, field,
                                  zeroBase ? s_zeroField : static_cast<const uint8_t *>(from) + field->offset,
                                  static_cast<const uint8_t *>(to) + field->offset);
        }
    }
}

namespace {

// The body of MSG_ReadDeltaField, inline into the changed-field loop of the entity reader.
[[gnu::always_inline]] inline void ReadDeltaFieldInline(msg_t *msg, int time, const void *from, void *to,
                                                        const NetField *field, bool print, bool zeroBase)
{
    // The base is copied first: from and to may be the same record.
    uint8_t baseBytes[8];
    const int size = field->size;
    // The size also bounds the copy into the 8-byte buffer.
    ASSERT(size >= 1 && size <= 8);
    CopyFieldBytes(baseBytes, zeroBase ? s_zeroField : static_cast<const uint8_t *>(from) + field->offset, size);
    const void *base = baseBytes;
    uint8_t *out = static_cast<uint8_t *>(to) + field->offset;
    const int bits = field->bits;

    switch (FieldFormOf(bits)) {
    case FieldForm::Ranged: {
        RangedKind ranged{};
        GetRangedKind(bits, &ranged);
        StoreRangedValue(bits, out,
                         MSG_ReadRangedFloat(msg, RangedValue(bits, base), ranged.begin, ranged.end, ranged.precision));
        return;
    }
    case FieldForm::Origin3:
        // The step is added to the unrounded base, so a fraction there stays in the result: a step
        // of 3 on 10.4 gives 13.4.
        StoreFloat(out, LoadFloat(base) + static_cast<float>(ReadOriginStep<3>(msg)));
        PrintFloat(print, field, LoadFloat(out));
        return;
    case FieldForm::Origin5:
        StoreFloat(out, LoadFloat(base) + static_cast<float>(ReadOriginStep<5>(msg)));
        PrintFloat(print, field, LoadFloat(out));
        return;
    case FieldForm::Demo: {
        DemoKind demo;
        GetDemoKind(bits, &demo);
        StoreFloat(out, ReadDemo(msg, demo, LoadFloat(base)));
        PrintFloat(print, field, LoadFloat(out));
        return;
    }
    case FieldForm::Float:
        ReadFloat(msg, LoadFloat(base), true, field, print, out);
        return;
    case FieldForm::FloatNoZero:
        ReadFloat(msg, LoadFloat(base), false, field, print, out);
        return;
    case FieldForm::WeaponFlags: {
        ASSERT(size == 8);
        // Masked as a 32-bit value and then widened, so the upper 33 bits of the field are zero.
        // The copy below writes 8 bytes, hence the size check.
        const uint64_t v = static_cast<uint32_t>(MSG_ReadBits(msg, 31)) & 0x7FFFFFFFu;
        memcpy(out, &v, 8);
        return;
    }
    case FieldForm::Byte:
        StoreInt(out, size, MSG_ReadByte(msg) & 0xFF);
        return;
    case FieldForm::EventSequence:
        // The sum is formed unsigned so that it may wrap, and StoreInt cuts it to the field, which
        // lets a narrow counter roll over.
        StoreInt(out, size, static_cast<int32_t>(static_cast<uint32_t>(MSG_GetFieldValue(base, size)) +
                                                 static_cast<uint32_t>(MSG_ReadSignedGamma(msg)) + 1u));
        return;
    case FieldForm::MovementDir:
        StoreInt(out, size, static_cast<int32_t>(static_cast<uint32_t>(MSG_GetFieldValue(base, size)) +
                                                 static_cast<uint32_t>(MSG_ReadNonZeroGamma(msg))));
        return;
    case FieldForm::TrajectoryDelta:
        ReadTrajectoryDelta(msg, out);
        return;
    case FieldForm::Angle:
        ReadAngleDelta(msg, LoadFloat(base), out);
        return;
    case FieldForm::Long:
        StoreInt(out, size, MSG_ReadLong(msg));
        return;
    case FieldForm::Time:
        StoreInt(out, size, MSG_ReadDeltaTime(msg, time));
        return;
    case FieldForm::IntDelta:
        StoreInt(out, size, ReadIntDelta(msg, MSG_GetFieldValue(base, size)));
        return;
    case FieldForm::Rgba:
        ReadRgba(msg, static_cast<const uint8_t *>(base), out);
        return;
    case FieldForm::FontScale:
        StoreFloat(out, static_cast<float>(MSG_ReadBits(msg, 6) & 63) * 0.1f + 1.0f);
        return;
    case FieldForm::ViewAngles:
        StoreFloat(out, MSG_ReadAngle16(msg));
        return;
    case FieldForm::RareFloat:
        StoreBits32(out, static_cast<uint32_t>(MSG_ReadLong(msg)) ^ LoadBits32(base));
        return;
    case FieldForm::EventParam:
        StoreInt(out, size, MSG_ReadEventParm(msg));
        return;
    case FieldForm::Hundreds:
        StoreInt(out, size, (MSG_ReadBits(msg, 7) & 0x7F) * 100);
        return;
    case FieldForm::GroundEntity:
        StoreInt(out, size, ReadGroundEntity(msg));
        return;
    case FieldForm::EFlags:
        StoreInt(out, size, ReadEFlags(msg, MSG_GetFieldValue(base, size)));
        return;
    case FieldForm::HudElemCoord:
        ReadHudElemCoord(msg, LoadFloat(base), out);
        return;
    case FieldForm::DemoViewAngles:
        StoreFloat(out, MSG_ReadAngleBits(msg, 10));
        PrintFloat(print, field, LoadFloat(out));
        return;
    case FieldForm::Raw32:
        if (MSG_ReadBit(msg) == 1)
            MSG_ReadData(msg, out, 4);
        else
            StoreBits32(out, 0);
        return;
    case FieldForm::Integer:
        // A negative kind code asks for sign extension and its magnitude is the width: -8 reads 8
        // bits and turns 0xF0 into -16.
        StoreInt(out, size, ReadInteger(msg, bits < 0 ? -bits : bits, bits < 0, MSG_GetFieldValue(base, size)));
        return;
    case FieldForm::Unknown:
        break;
    }
    ASSERT_MSG(false, "Missed a MSG_ case in MSG_ReadDeltaField - value is %i", bits);
    StoreInt(out, size, ReadInteger(msg, 32, false, MSG_GetFieldValue(base, size)));
}

} // namespace

void MSG_ReadDeltaField(msg_t *msg, int time, const void *from, void *to, const NetField *field, bool print,
                        bool zeroBase)
{
    ReadDeltaFieldInline(msg, time, from, to, field, print, zeroBase);
}

void MSG_ReadChangedEntityFields(msg_t *msg, int time, const void *from, void *to, const NetField *fields, int count,
                                 const uint32_t *changed, int words, bool originsAbsolute)
{
    for (int w = 0; w < words; ++w) {
        for (uint32_t bits = changed[w]; bits; bits &= bits - 1) {
            const int i = w * 32 + std::countr_zero(bits);
            // Hint rows name only fields of their list, and the reader refuses differences past it.
            ASSERT(i < count);
            // Bits are visited in ascending order, so once one is past the list the rest of the
            // word is too, and the word can be left.
            if (i >= count)
                break;
            const NetField *field = &fields[i];
            // Fields are decoded one after another from the same stream, so a wrong width or base
            // flag in one displaces the fields after it. Printing is off on this path.
            ReadDeltaFieldInline(msg, time, from, to, field, false,
                                 originsAbsolute && MSG_IsAbsoluteOriginKind(field->bits));
        }
    }
}
