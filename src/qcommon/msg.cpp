/*
 * Packs values into a byte buffer and reads them back, mixing two streams in one array. Byte
 * writes append at cursize, while bit writes fill the byte that bit points into and claim a new
 * one at cursize when it is full, so a partly filled bit byte may lie behind later bytes. Reading
 * follows the same rule with readcount in place of cursize, and so must repeat the writer's calls
 * in the same order and with the same widths. An operation that lacks room or data sets
 * overflowed, and later successes do not clear it; callers test it because failure values can also
 * be real values.
 */
#include "qcommon/msg.h"

#include <bit>
#include <cstring>
#include <mutex>

#include "qcommon/com_print.h"
#include "qcommon/huffman.h"
#include "qcommon/net_fields.h"
#include "server/sv_game.h"
#include "universal/assertive.h"
#include "universal/com_endian.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"

// Both limits count the terminating zero, so a string of 1024 characters is already too long for
// MAX_STRING_CHARS.
enum : int {
    MAX_STRING_CHARS = 1024,
    BIG_INFO_STRING = 20480,
};

// Entry n has the low n bits set. The table runs to 32 because computing (1u << 32) - 1 would be
// an undefined shift.
static const uint32_t kbitmask[33] = {
    0x00000000u, 0x00000001u, 0x00000003u, 0x00000007u, 0x0000000Fu, 0x0000001Fu, 0x0000003Fu, 0x0000007Fu,
    0x000000FFu, 0x000001FFu, 0x000003FFu, 0x000007FFu, 0x00000FFFu, 0x00001FFFu, 0x00003FFFu, 0x00007FFFu,
    0x0000FFFFu, 0x0001FFFFu, 0x0003FFFFu, 0x0007FFFFu, 0x000FFFFFu, 0x001FFFFFu, 0x003FFFFFu, 0x007FFFFFu,
    0x00FFFFFFu, 0x01FFFFFFu, 0x03FFFFFFu, 0x07FFFFFFu, 0x0FFFFFFFu, 0x1FFFFFFFu, 0x3FFFFFFFu, 0x7FFFFFFFu,
    0xFFFFFFFFu,
};

// Shared by all calls of MSG_ReadBigString, so a returned string lasts only until the next call.
static char s_bigStringBuffer[BIG_INFO_STRING];

// Each init function comes through here, so the Huffman state is built before a message is set up.
// call_once makes a second thread wait until the first has finished building it.
static void MSG_InitHuffmanOnce()
{
    static std::once_flag once;
    std::call_once(once, MSG_InitHuffman);
}

// Byte p of the read view: data first, then the split area.
static uint8_t MSG_ViewByte(const msg_t *msg, int p)
{
    if (p < msg->cursize)
        return msg->data[p];
    // Only the presence of a split area is checked here; the caller must already know that p is
    // below cursize + splitSize.
    ASSERT(msg->splitData);
    return msg->splitData[p - msg->cursize];
}

// Counts whole bytes not yet claimed. Bits still unread in the open bit byte are not included,
// since readcount moved past that byte when it was opened.
static int MSG_BytesLeft(const msg_t *msg)
{
    return msg->cursize + msg->splitSize - msg->readcount;
}

// Called before anything is stored, so a write that does not fit leaves the buffer and cursors
// untouched. The flag is not consulted here: after a large write fails, a smaller one may still
// succeed, leaving a message with a gap that only overflowed reveals.
static bool MSG_HasRoom(msg_t *msg, int bytes)
{
    ASSERT(!msg->readOnly);
    if (msg->maxsize - msg->cursize < bytes) {
        msg->overflowed = 1;
        return false;
    }
    return true;
}

// Copies n bytes from the read position through the read view; the caller checked room.
static void MSG_ViewCopy(msg_t *msg, void *out, int n)
{
    uint8_t *dst = static_cast<uint8_t *>(out);
    int p = msg->readcount;
    // The plain copy works only when the whole range lies in the first area. A value that crosses
    // into the split area, such as a long with two bytes on each side, is gathered byte by byte.
    if (p + n <= msg->cursize) {
        memcpy(dst, msg->data + p, n);
    } else {
        for (int i = 0; i < n; ++i)
            dst[i] = MSG_ViewByte(msg, p + i);
    }
    msg->readcount += n;
}

// The message keeps the caller's pointer, so the buffer must outlive it. With bit at zero, the
// first bit written claims a fresh byte.
void MSG_Init(msg_t *msg, uint8_t *data, int length)
{
    MSG_InitHuffmanOnce();
    memset(msg, 0, sizeof(*msg));
    msg->data = data;
    msg->maxsize = length;
}

// A read view starts as clean as MSG_Init leaves a buffer: a view on the stack would
// otherwise read from a stale cursor or stay overflowed when the caller skips
// MSG_BeginReading.
void MSG_InitReadOnly(msg_t *msg, uint8_t *data, int length)
{
    MSG_InitHuffmanOnce();
    ASSERT(data);
    memset(msg, 0, sizeof(*msg));
    msg->readOnly = 1;
    msg->data = data;
    msg->splitData = nullptr;
    msg->maxsize = length;
    // cursize marks the end of readable data, so a read view starts full, whereas MSG_Init starts
    // empty.
    msg->cursize = length;
    msg->splitSize = 0;
}

void MSG_InitReadOnlySplit(msg_t *msg, uint8_t *data, int length, uint8_t *data2, int length2)
{
    MSG_InitHuffmanOnce();
    ASSERT(data);
    ASSERT(data2);
    memset(msg, 0, sizeof(*msg));
    msg->readOnly = 1;
    msg->data = data;
    msg->splitData = data2;
    msg->maxsize = length + length2;
    // cursize is the seam between the two areas: positions below it come from data, the rest from
    // splitData. Neither area is copied, so both must stay alive while the view is read.
    msg->cursize = length;
    msg->splitSize = length2;
}

// Also needed before reading back a buffer that was just written: bit still holds the write
// position, and a read would otherwise continue in the last bit byte.
void MSG_BeginReading(msg_t *msg)
{
    msg->overflowed = 0;
    msg->readcount = 0;
    msg->bit = 0;
}

void MSG_Discard(msg_t *msg)
{
    // Cutting the data off at the read position leaves no bytes to claim, so a caller that goes on
    // reading bytes fails at once.
    msg->overflowed = 1;
    msg->cursize = msg->readcount;
    msg->splitSize = 0;
}

int MSG_GetUsedBitCount(const msg_t *msg)
{
    // Takes off the unused high bits of the open bit byte. With cursize 2 and bit 11, (-11) & 7 is
    // 5, giving 16 - 5 = 11 bits.
    return (msg->splitSize + msg->cursize) * 8 - ((-msg->bit) & 7);
}

int MSG_GetReadBitCount(const msg_t *msg)
{
    return msg->readcount * 8 - ((-msg->bit) & 7);
}

// One bit into the open bit byte, opening a new one at the end of the byte stream first.
static inline void MSG_PutBit(msg_t *msg, uint32_t b)
{
    // A multiple of 8 means the last bit byte is full or none was opened. bit then jumps to
    // cursize, past any bytes written meanwhile. The new byte is cleared because bits are merged
    // into it with OR.
    if ((msg->bit & 7) == 0) {
        msg->bit = msg->cursize * 8;
        msg->data[msg->cursize] = 0;
        msg->cursize++;
    }
    msg->data[msg->bit >> 3] |= static_cast<uint8_t>(b << (msg->bit & 7));
    msg->bit++;
}

void MSG_WriteBitsChecked(msg_t *msg, int value, unsigned int bits)
{
    ASSERT(bits <= 32);
    // Four bytes are asked for whatever the width, and that covers the worst case: 32 bits with 3
    // bits of room left take 3, then three whole bytes, then 5 bits in a fourth. A narrow write
    // close to the end of the buffer is therefore refused even if its bits would fit.
    if (!MSG_HasRoom(msg, 4))
        return;
    // The open bit byte takes what it has room for; whole bytes follow at the end of the stream
    // (no byte write can come between within one call), then a last open byte.
    uint32_t v = static_cast<uint32_t>(value);
    int bit = msg->bit;
    int cursize = msg->cursize;
    uint8_t *data = msg->data;
    // Writing 12 bits when bit & 7 is 5 puts 3 bits here, 8 in the loop below and the last 1 in a
    // new byte.
    if ((bit & 7) != 0 && bits > 0) {
        const unsigned int room = 8u - static_cast<unsigned int>(bit & 7);
        const unsigned int n = bits < room ? bits : room;
        data[bit >> 3] |= static_cast<uint8_t>((v & kbitmask[n]) << (bit & 7));
        v >>= n;
        bits -= n;
        bit += static_cast<int>(n);
    }
    for (; bits >= 8; bits -= 8) {
        data[cursize++] = static_cast<uint8_t>(v);
        // Leaves bit on a byte boundary, so the next bit write claims a new byte instead of
        // touching this one.
        bit = cursize * 8;
        v >>= 8;
    }
    if (bits > 0) {
        bit = cursize * 8 + static_cast<int>(bits);
        // The mask keeps the unused high bits zero, which later writes rely on when they OR into
        // this byte.
        data[cursize++] = static_cast<uint8_t>(v & kbitmask[bits]);
    }
    msg->bit = bit;
    msg->cursize = cursize;
}

void MSG_WriteBitChecked(msg_t *msg, uint32_t b)
{
    if (!MSG_HasRoom(msg, 1))
        return;
    MSG_PutBit(msg, b);
}

int MSG_ReadBitChecked(msg_t *msg)
{
    if ((msg->bit & 7) == 0) {
        // Only claiming a new byte can fail; bits left in the open one need no check.
        if (msg->readcount >= msg->cursize + msg->splitSize) {
            msg->overflowed = 1;
            return -1;
        }
        msg->bit = msg->readcount * 8;
        msg->readcount++;
    }
    int b = (MSG_ViewByte(msg, msg->bit >> 3) >> (msg->bit & 7)) & 1;
    msg->bit++;
    return b;
}

// The next byte of the read view for the bit stream, or -1 (overflowed) past its end.
static inline int MSG_OpenBitByte(msg_t *msg, int *bit, int *readcount)
{
    if (*readcount >= msg->cursize + msg->splitSize) {
        // The caller works on local copies of the cursors, so they are stored back here before it
        // gives up.
        msg->bit = *bit;
        msg->readcount = *readcount;
        msg->overflowed = 1;
        return -1;
    }
    const int at = (*readcount)++;
    *bit = at * 8;
    return at < msg->cursize ? msg->data[at] : MSG_ViewByte(msg, at);
}

int MSG_ReadBitsChecked(msg_t *msg, unsigned int bits)
{
    // Returns the bits zero-extended. A 32-bit value of all ones equals the failure value -1, so
    // only overflowed tells them apart.
    ASSERT(bits <= 32);
    // The same bit rule as MSG_ReadBit, a byte at a time: the rest of the open bit byte, whole
    // bytes from the read position, then the low bits of one more.
    uint32_t value = 0;
    unsigned int got = 0;
    int bit = msg->bit;
    int readcount = msg->readcount;
    if ((bit & 7) != 0 && bits > 0) {
        const unsigned int room = 8u - static_cast<unsigned int>(bit & 7);
        const unsigned int n = bits < room ? bits : room;
        const int at = bit >> 3;
        const uint8_t byte = at < msg->cursize ? msg->data[at] : MSG_ViewByte(msg, at);
        value = (static_cast<uint32_t>(byte) >> (bit & 7)) & kbitmask[n];
        got = n;
        bit += static_cast<int>(n);
    }
    while (got < bits) {
        const int byte = MSG_OpenBitByte(msg, &bit, &readcount);
        if (byte < 0)
            return -1;
        const unsigned int n = bits - got < 8 ? bits - got : 8;
        // Earlier bits are the less significant ones, so each new piece goes in above the got bits
        // already read.
        value |= (static_cast<uint32_t>(byte) & kbitmask[n]) << got;
        got += n;
        bit += static_cast<int>(n);
    }
    msg->bit = bit;
    msg->readcount = readcount;
    return static_cast<int>(value);
}

void MSG_WriteBits64(msg_t *msg, uint64_t value, unsigned int bits)
{
    ASSERT(bits <= 64);
    if (bits <= 32) {
        MSG_WriteBits(msg, static_cast<int>(static_cast<uint32_t>(value)), bits);
        return;
    }
    // The low half goes first and MSG_ReadBits64 takes it first. A 40-bit value becomes 32 low
    // bits followed by 8 high bits.
    MSG_WriteBits(msg, static_cast<int>(static_cast<uint32_t>(value)), 32);
    MSG_WriteBits(msg, static_cast<int>(static_cast<uint32_t>(value >> 32)), bits - 32);
}

uint64_t MSG_ReadBits64(msg_t *msg, unsigned int bits)
{
    ASSERT(bits > 0 && bits <= 64);
    if (bits <= 32)
        return static_cast<uint32_t>(MSG_ReadBits(msg, bits));
    // The cast to uint32_t stops a half with its top bit set from being sign-extended over the
    // other half.
    uint64_t low = static_cast<uint32_t>(MSG_ReadBits(msg, 32));
    uint64_t high = static_cast<uint32_t>(MSG_ReadBits(msg, bits - 32));
    return low | (high << 32);
}

// Appends at cursize without closing the open bit byte; the next bits still go into that earlier
// byte until it is full.
void MSG_WriteByte(msg_t *msg, int c)
{
    if (!MSG_HasRoom(msg, 1))
        return;
    msg->data[msg->cursize++] = static_cast<uint8_t>(c);
}

void MSG_WriteData(msg_t *msg, const void *data, int length)
{
    ASSERT(data);
    ASSERT(length >= 0);
    if (!MSG_HasRoom(msg, length))
        return;
    if (length > 0)
        memcpy(msg->data + msg->cursize, data, length);
    msg->cursize += length;
}

void MSG_WriteShort(msg_t *msg, int c)
{
    if (!MSG_HasRoom(msg, 2))
        return;
    int16_t v = Endian_ClientShort(static_cast<int16_t>(c));
    memcpy(msg->data + msg->cursize, &v, 2);
    msg->cursize += 2;
}

void MSG_WriteLong(msg_t *msg, int c)
{
    if (!MSG_HasRoom(msg, 4))
        return;
    int32_t v = Endian_ClientLong(c);
    memcpy(msg->data + msg->cursize, &v, 4);
    msg->cursize += 4;
}

void MSG_WriteInt(msg_t *msg, int c)
{
    MSG_WriteLong(msg, c);
}

void MSG_WriteInt64(msg_t *msg, int64_t c)
{
    if (!MSG_HasRoom(msg, 8))
        return;
    int64_t v = Endian_ClientInt64(c);
    memcpy(msg->data + msg->cursize, &v, 8);
    msg->cursize += 8;
}

static void MSG_WriteCleanString(msg_t *msg, const char *s, int limit, const char *tooLong)
{
    ASSERT(s);
    int len = static_cast<int>(strlen(s));
    // An overlong string is replaced by an empty one, not cut short, so the reader still finds a
    // terminator and stays in step with the fields that follow.
    if (len >= limit) {
        Com_Printf(CON_CHANNEL_SYSTEM, "%s", tooLong);
        MSG_WriteByte(msg, 0);
        return;
    }
    // Room for the whole string and its zero is checked at once, so no unterminated part is ever
    // written.
    if (!MSG_HasRoom(msg, len + 1))
        return;
    uint8_t *out = msg->data + msg->cursize;
    for (int i = 0; i < len; ++i)
        out[i] = static_cast<uint8_t>(I_CleanChar(s[i]));
    out[len] = 0;
    msg->cursize += len + 1;
}

void MSG_WriteString(msg_t *msg, const char *s)
{
    MSG_WriteCleanString(msg, s, MAX_STRING_CHARS, "MSG_WriteString: MAX_STRING_CHARS");
}

void MSG_WriteBigString(msg_t *msg, const char *s)
{
    MSG_WriteCleanString(msg, s, BIG_INFO_STRING, "MSG_WriteString: BIG_INFO_STRING");
}

// Gives 0 to 255, so -1 is unambiguous here, unlike in the wider reads, where it is also a
// possible value.
int MSG_ReadByte(msg_t *msg)
{
    if (MSG_BytesLeft(msg) < 1) {
        msg->overflowed = 1;
        return -1;
    }
    return MSG_ViewByte(msg, msg->readcount++);
}

int MSG_ReadShort(msg_t *msg)
{
    if (MSG_BytesLeft(msg) < 2) {
        msg->overflowed = 1;
        return -1;
    }
    int16_t v;
    MSG_ViewCopy(msg, &v, 2);
    return Endian_ClientShort(v);
}

int MSG_ReadLong(msg_t *msg)
{
    if (MSG_BytesLeft(msg) < 4) {
        msg->overflowed = 1;
        return -1;
    }
    int32_t v;
    MSG_ViewCopy(msg, &v, 4);
    return Endian_ClientLong(v);
}

int64_t MSG_ReadInt64(msg_t *msg)
{
    if (MSG_BytesLeft(msg) < 8) {
        msg->overflowed = 1;
        return 0;
    }
    int64_t v;
    MSG_ViewCopy(msg, &v, 8);
    return Endian_ClientInt64(v);
}

float MSG_ReadFloat(msg_t *msg)
{
    if (MSG_BytesLeft(msg) < 4) {
        msg->overflowed = 1;
        return -1.0f;
    }
    int32_t v;
    MSG_ViewCopy(msg, &v, 4);
    v = Endian_ClientLong(v);
    // The pattern with all bits set is a NaN and is treated as a failed read, so it cannot be sent
    // as a value.
    if (v == -1) {
        msg->overflowed = 1;
        return -1.0f;
    }
    return std::bit_cast<float>(v);
}

void MSG_ReadData(msg_t *msg, void *buffer, int length)
{
    ASSERT(buffer);
    ASSERT(length >= 0);
    if (MSG_BytesLeft(msg) < length) {
        // A failed read fills the whole buffer, so the caller never sees stale contents, and
        // consumes nothing.
        memset(buffer, 0xFF, length);
        msg->overflowed = 1;
        return;
    }
    MSG_ViewCopy(msg, buffer, length);
}

// Reads a terminated string, consuming it whole; stores what fits in size bytes.
static char *MSG_ReadStringInternal(msg_t *msg, char *buffer, unsigned int size, bool lineEnds, bool noPercent)
{
    ASSERT(buffer);
    ASSERT(size > 0);
    unsigned int l = 0;
    for (;;) {
        int c = MSG_ReadByte(msg);
        // The end of the data ends the string just as a zero does; MSG_ReadByte has then already
        // set overflowed.
        if (c == -1 || c == 0)
            c = 0;
        else if (lineEnds && c == '\n')
            c = 0;
        else if (noPercent && c == '%')
            c = '.';
        // l keeps counting past the buffer so the read position still reaches the terminator. With
        // size 4 and "abcdef", a to d are stored, the final line overwrites d with zero, and the
        // result is "abc" with all seven bytes consumed.
        if (l < size)
            buffer[l] = c ? I_CleanChar(static_cast<char>(c)) : 0;
        if (c == 0)
            break;
        ++l;
    }
    buffer[size - 1] = 0;
    return buffer;
}

char *MSG_ReadString(msg_t *msg, char *buffer, unsigned int size)
{
    return MSG_ReadStringInternal(msg, buffer, size, false, false);
}

char *MSG_ReadStringLine(msg_t *msg, char *buffer, unsigned int size)
{
    return MSG_ReadStringInternal(msg, buffer, size, true, true);
}

char *MSG_ReadBigString(msg_t *msg)
{
    // The shared static buffer has no lock, hence the restriction to the main thread.
    ASSERT(Sys_IsMainThread());
    return MSG_ReadStringInternal(msg, s_bigStringBuffer, sizeof(s_bigStringBuffer), false, true);
}

// Stores the angle as a fraction of a full turn, cut toward zero; the mask wraps it. With 8 bits,
// 90 becomes 64, and -90 becomes -64, stored as 192, which reads back as 270. bits must stay below
// 32 for the shift.
void MSG_WriteAngleBits(msg_t *msg, int bits, float angle)
{
    float scaled = static_cast<float>(1u << bits) * angle;
    int v = static_cast<int>(scaled * 0.0027777778f);
    MSG_WriteBits(msg, static_cast<int>(static_cast<uint32_t>(v) & kbitmask[bits]), bits);
}

float MSG_ReadAngleBits(msg_t *msg, int bits)
{
    uint32_t v = static_cast<uint32_t>(MSG_ReadBits(msg, bits)) & kbitmask[bits];
    return static_cast<float>(v) * (360.0f / static_cast<float>(1u << bits));
}

void MSG_WriteAngle16(msg_t *msg, float angle)
{
    // The factor is 65536 / 360, so 270 degrees becomes 49152. The reader takes the short as
    // signed, sees -16384 and returns -90, the same direction in the range -180 up to 180.
    MSG_WriteShort(msg, static_cast<int>(angle * 182.04445f) & 0xFFFF);
}

float MSG_ReadAngle16(msg_t *msg)
{
    return static_cast<float>(MSG_ReadShort(msg)) * 0.0054931640625f;
}

void MSG_WriteQuantizedFloat(msg_t *msg, float value, float begin, float end, int bits)
{
    ASSERT(bits > 0 && bits < 32);
    const uint32_t n = kbitmask[bits];
    // The range is divided into n steps and the 0.5 rounds to the nearest. With 4 bits over 0 to
    // 100, n is 15; 40 gives 6.5, is stored as 6 and reads back as about 40.
    float f = static_cast<float>(n) / (end - begin) * (value - begin) + 0.5f;
    uint32_t v;
    // Written as a negated comparison so that a NaN also lands on 0. Both limits are applied
    // before the cast, because converting an out-of-range float to an integer is undefined.
    if (!(f >= 1.0f))
        v = 0;
    else if (f >= static_cast<float>(n))
        v = n;
    else
        v = static_cast<uint32_t>(f);
    MSG_WriteBits(msg, static_cast<int>(v), bits);
}

float MSG_ReadQuantizedFloat(msg_t *msg, float begin, float end, int bits)
{
    ASSERT(bits > 0 && bits < 32);
    const uint32_t n = kbitmask[bits];
    uint32_t v = static_cast<uint32_t>(MSG_ReadBits(msg, bits)) & n;
    float f = begin + (end - begin) / static_cast<float>(n) * static_cast<float>(v);
    // Rounding may step one unit past the range; the value read stays inside it.
    if (f < begin)
        f = begin;
    if (f > end)
        f = end;
    return f;
}

// The gamma code of v, then tailBits more bits (none set above them), in one write where they fit
// in 32 bits and the buffer has room to spare; false otherwise (the caller writes bit by bit).
static inline bool MSG_WriteGammaFast(msg_t *msg, uint32_t v, uint32_t tail, unsigned int tailBits)
{
    const uint32_t a = v + 1;
    // a wraps to 0 for the largest v, which has no code. Below 1 << 16, top is at most 15 and the
    // code at most 31 bits, so the shift by length further down stays defined.
    if (a == 0 || a >= (1u << 16) || !MSG_CanWriteFast(msg))
        return false;
    const unsigned int top = 31u - static_cast<unsigned int>(std::countl_zero(a));
    const unsigned int length = 2 * top + 1;
    if (length + tailBits > 32)
        return false;
    // Each low bit of a after a 0, then the closing 1.
    uint32_t code = 1u << (2 * top);
    // For v = 4, a is 5 (binary 101) and top is 2. The low bits 1 and 0 each follow a 0 and the
    // closing 1 ends the code, so the stream is 0 1 0 0 1 and code is 18.
    for (unsigned int i = 0; i < top; ++i)
        code |= ((a >> i) & 1u) << (2 * i + 1);
    MSG_PutBitsFast(msg, code | (tailBits ? tail << length : 0u), length + tailBits);
    return true;
}

// Small values get short codes: 0 takes one bit, 1 and 2 take three, 3 to 6 take five. Both paths
// must produce the same bits, since the reader cannot tell which one wrote them.
void MSG_WriteGamma(msg_t *msg, uint32_t v)
{
    if (MSG_WriteGammaFast(msg, v, 0, 0))
        return;
    uint32_t a = v + 1;
    ASSERT(a != 0);
    int top = 31 - std::countl_zero(a);
    for (int i = 0; i < top; ++i) {
        MSG_WriteBit0(msg);
        if ((a >> i) & 1)
            MSG_WriteBit1(msg);
        else
            MSG_WriteBit0(msg);
    }
    MSG_WriteBit1(msg);
}

// Undoes the interleaving: after a leading 0, each pair is a data bit and a marker, where 1 ends
// the code. For 0 1 0 0 1 the data bits are 1 and 0, a is 1 | 4 = 5 and the result 4. A failed
// read also returns 0.
uint32_t MSG_ReadGamma(msg_t *msg)
{
    int marker = MSG_ReadBit(msg);
    if (marker == 1)
        return 0;
    if (marker < 0)
        return 0;
    uint32_t low = 0;
    int count = 0;
    for (;;) {
        int b = MSG_ReadBit(msg);
        int m = MSG_ReadBit(msg);
        if (b < 0 || m < 0)
            return 0;
        if (count >= 31) {
            // No 32-bit value has a longer code.
            msg->overflowed = 1;
            return 0;
        }
        low |= static_cast<uint32_t>(b) << count;
        ++count;
        if (m == 1)
            break;
    }
    // The top bit of a is never sent; the number of data bits implies it.
    uint32_t a = low | (1u << count);
    return a - 1;
}

static uint32_t MSG_Abs(int d)
{
    // Negating in unsigned arithmetic keeps the most negative int defined: it gives 0x80000000.
    return d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
}

static int MSG_ApplySign(uint32_t m, int sign)
{
    // Only an exact 1 negates, so the -1 of a failed sign read leaves the value positive.
    return sign == 1 ? static_cast<int>(0u - m) : static_cast<int>(m);
}

// Magnitude first, then a sign bit that is left out for zero. The reader skips it under the same
// condition; otherwise every later bit would be shifted by one.
void MSG_WriteSignedGamma(msg_t *msg, int d)
{
    if (MSG_WriteGammaFast(msg, MSG_Abs(d), d < 0 ? 1u : 0u, d != 0 ? 1u : 0u))
        return;
    MSG_WriteGamma(msg, MSG_Abs(d));
    if (d != 0) {
        if (d < 0)
            MSG_WriteBit1(msg);
        else
            MSG_WriteBit0(msg);
    }
}

int MSG_ReadSignedGamma(msg_t *msg)
{
    uint32_t m = MSG_ReadGamma(msg);
    if (m == 0)
        return 0;
    return MSG_ApplySign(m, MSG_ReadBit(msg));
}

// Sending the magnitude less one makes 1 and -1 cost two bits, where MSG_WriteSignedGamma needs
// four. Zero must not be passed: it would wrap to the one value that has no gamma code.
void MSG_WriteNonZeroGamma(msg_t *msg, int d)
{
    uint32_t un = MSG_Abs(d);
    ASSERT(un > 0);
    if (MSG_WriteGammaFast(msg, un - 1, d < 0 ? 1u : 0u, 1))
        return;
    MSG_WriteGamma(msg, un - 1);
    if (d < 0)
        MSG_WriteBit1(msg);
    else
        MSG_WriteBit0(msg);
}

int MSG_ReadNonZeroGamma(msg_t *msg)
{
    uint32_t m = MSG_ReadGamma(msg);
    return MSG_ApplySign(m + 1, MSG_ReadBit(msg));
}

// Gamma-codes only the part above the low n bits, which go out plainly. For d = -13 and n = 2 the
// magnitude 13 splits into high 3 and low 1: five gamma bits, two low bits and a sign, eight in
// all.
void MSG_WriteSignedGammaBits(msg_t *msg, int d, int n)
{
    ASSERT(n >= 0 && n < 32);
    uint32_t un = MSG_Abs(d);
    const uint32_t sign = d < 0 ? 1u << n : 0u;
    if (MSG_WriteGammaFast(msg, un >> n, (un & kbitmask[n]) | sign, static_cast<unsigned int>(n) + (d != 0)))
        return;
    MSG_WriteGamma(msg, un >> n);
    MSG_WriteBits(msg, static_cast<int>(un & kbitmask[n]), n);
    if (d != 0) {
        if (d < 0)
            MSG_WriteBit1(msg);
        else
            MSG_WriteBit0(msg);
    }
}

int MSG_ReadSignedGammaBits(msg_t *msg, int n)
{
    ASSERT(n >= 0 && n < 32);
    // Most differences have no high part: a 1, the low bits and the sign in one peek.
    uint32_t peek;
    // A leading 1 is the whole gamma code of 0. The marker, n low bits and the sign must fit in
    // the 32 peeked bits, hence the limit of 30.
    if (n <= 30 && MSG_PeekBits32(msg, &peek) && (peek & 1)) {
        const uint32_t m = (peek >> 1) & kbitmask[n];
        // Zero has no sign bit, so one bit fewer is consumed than in the case below.
        if (m == 0) {
            MSG_SkipPeekedBits(msg, 1 + n);
            return 0;
        }
        MSG_SkipPeekedBits(msg, 2 + n);
        return MSG_ApplySign(m, static_cast<int>((peek >> (1 + n)) & 1));
    }
    uint32_t high = MSG_ReadGamma(msg);
    uint32_t low = static_cast<uint32_t>(MSG_ReadBits(msg, n)) & kbitmask[n];
    uint32_t m = (n ? high << n : high) | low;
    if (m == 0)
        return 0;
    return MSG_ApplySign(m, MSG_ReadBit(msg));
}

// Combines the two schemes above: the magnitude less one is split at bit n, and the sign is always
// present. d = 9 with n = 3 sends 8 as high 1 and low 0.
void MSG_WriteNonZeroGammaBits(msg_t *msg, int d, int n)
{
    ASSERT(n >= 0 && n < 32);
    uint32_t un = MSG_Abs(d);
    ASSERT(un > 0);
    uint32_t m = un - 1;
    const uint32_t sign = d < 0 ? 1u << n : 0u;
    if (MSG_WriteGammaFast(msg, m >> n, (m & kbitmask[n]) | sign, static_cast<unsigned int>(n) + 1))
        return;
    MSG_WriteGamma(msg, m >> n);
    MSG_WriteBits(msg, static_cast<int>(m & kbitmask[n]), n);
    if (d < 0)
        MSG_WriteBit1(msg);
    else
        MSG_WriteBit0(msg);
}

int MSG_ReadNonZeroGammaBits(msg_t *msg, int n)
{
    ASSERT(n >= 0 && n < 32);
    uint32_t high = MSG_ReadGamma(msg);
    uint32_t low = static_cast<uint32_t>(MSG_ReadBits(msg, n)) & kbitmask[n];
    uint32_t m = (n ? high << n : high) | low;
    return MSG_ApplySign(m + 1, MSG_ReadBit(msg));
}

// Sends v >> n as a run of 1s closed by a 0, then the low n bits. v = 11 with n = 2 gives 1 1 0
// and then 3 in two bits. The run grows in proportion to v >> n, so n must suit the size of the
// values.
void MSG_WriteRiceBitByBit(msg_t *msg, uint32_t v, int n)
{
    ASSERT(n >= 0 && n < 32);
    for (uint32_t q = v >> n; q != 0; --q)
        MSG_WriteBit1(msg);
    MSG_WriteBit0(msg);
    MSG_WriteBits(msg, static_cast<int>(v & kbitmask[n]), n);
}

uint32_t MSG_ReadRice(msg_t *msg, int n)
{
    ASSERT(n >= 0 && n < 32);
    // A code of up to 32 bits in one peek: the run of 1s, its closing 0 and the low bits.
    uint32_t peek;
    // Without a 0 among the 32 bits the run has no visible end, and the loop below must count it.
    if (MSG_PeekBits32(msg, &peek) && ~peek != 0) {
        const uint32_t run = static_cast<uint32_t>(std::countr_zero(~peek));
        if (run + 1 + static_cast<uint32_t>(n) <= 32) {
            // With a run of 31 the shift would be 32, which is undefined; n is then 0 and there
            // are no low bits to fetch.
            const uint32_t low = run + 1 < 32 ? (peek >> (run + 1)) & kbitmask[n] : 0u;
            MSG_SkipPeekedBits(msg, run + 1 + static_cast<unsigned int>(n));
            return (n ? run << n : run) | low;
        }
    }
    uint32_t count = 0;
    for (;;) {
        int b = MSG_ReadBit(msg);
        if (b < 0)
            return 0;
        if (b == 0)
            break;
        ++count;
    }
    uint32_t low = static_cast<uint32_t>(MSG_ReadBits(msg, n)) & kbitmask[n];
    return (n ? count << n : count) | low;
}

// A single 0 bit means unchanged. Otherwise the value follows XORed with key, and the reader must
// hold the same key and the same oldV to recover it.
void MSG_WriteKeyedDeltaBits(msg_t *msg, int key, int oldV, int newV, unsigned int bits)
{
    if (oldV == newV) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteBits(msg, newV ^ key, bits);
}

int MSG_ReadKeyedDeltaBits(msg_t *msg, int key, int oldV, unsigned int bits)
{
    ASSERT(bits <= 32);
    if (MSG_ReadBit(msg) == 0)
        return oldV;
    // The writer drops bits above the width, so key is cut to the same width before the XOR. For 8
    // bits, key 0x1F5 and value 0x0A, 0xFF is sent, and 0xFF ^ 0xF5 gives 0x0A back. The result is
    // not sign-extended.
    return MSG_ReadBits(msg, bits) ^ static_cast<int>(static_cast<uint32_t>(key) & kbitmask[bits]);
}

void MSG_WriteKeyedBits(msg_t *msg, int key, int newV, unsigned int bits)
{
    MSG_WriteBits(msg, newV ^ key, bits);
}

int MSG_ReadKeyedBits(msg_t *msg, int key, unsigned int bits)
{
    ASSERT(bits <= 32);
    return MSG_ReadBits(msg, bits) ^ static_cast<int>(static_cast<uint32_t>(key) & kbitmask[bits]);
}

void MSG_WriteKeyedDeltaByte(msg_t *msg, int key, int oldV, int newV)
{
    // Only the low bytes are compared, so a change above them is not sent and the reader keeps its
    // whole oldV.
    if (static_cast<uint8_t>(oldV) == static_cast<uint8_t>(newV)) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    // The flag goes into the bit stream but the value is a separate byte at cursize, so the reader
    // must use MSG_ReadByte and not eight bits.
    MSG_WriteByte(msg, newV ^ key);
}

int MSG_ReadKeyedDeltaByte(msg_t *msg, int key, int oldV)
{
    if (MSG_ReadBit(msg) == 0)
        return oldV;
    return (MSG_ReadByte(msg) ^ key) & 0xFF;
}

void MSG_WriteKeyedDeltaShort(msg_t *msg, int key, int oldV, int newV)
{
    if (static_cast<int16_t>(oldV) == static_cast<int16_t>(newV)) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteShort(msg, newV ^ key);
}

int MSG_ReadKeyedDeltaShort(msg_t *msg, int key, int oldV)
{
    if (MSG_ReadBit(msg) == 0)
        return oldV;
    // The cast restores the sign after the XOR, so a changed field comes back as -32768 to 32767,
    // while the byte version gives 0 to 255.
    return static_cast<int16_t>(MSG_ReadShort(msg) ^ key);
}

// A 0 flag is followed by an 8-bit distance back from time: 50 with time 5000 gives 4950.
// Otherwise a full long carries the time itself.
int MSG_ReadDeltaTime(msg_t *msg, int time)
{
    if (MSG_ReadBit(msg) == 0)
        return time - MSG_ReadBits(msg, 8);
    return MSG_ReadLong(msg);
}

int MSG_ReadEvent(msg_t *msg)
{
    return MSG_ReadByte(msg);
}

int MSG_ReadEventParm(msg_t *msg)
{
    return MSG_ReadBits(msg, 26);
}

// Widens with sign, so a one-byte field holding 0xFF yields -1. memcpy lets the wider fields sit
// at any alignment.
int MSG_GetFieldValue(const void *field, int size)
{
    switch (size) {
    case 1:
        return *static_cast<const int8_t *>(field);
    case 2: {
        int16_t v;
        memcpy(&v, field, 2);
        return v;
    }
    case 4: {
        int32_t v;
        memcpy(&v, field, 4);
        return v;
    }
    default:
        ASSERT_MSG(false, "unknown field size");
        return 0;
    }
}

int64_t MSG_GetFieldValue64(const void *field, int size)
{
    if (size == 8) {
        int64_t v;
        memcpy(&v, field, 8);
        return v;
    }
    switch (size) {
    case 1:
    case 2:
    case 4:
        return MSG_GetFieldValue(field, size);
    default:
        ASSERT_MSG(false, "unknown field size");
        return 0;
    }
}

// Bits needed to hold n: 5 gives 3, and 0 gives 0 because countl_zero of zero is 32.
int MSG_GetBitCount(uint32_t n)
{
    return 32 - std::countl_zero(n);
}

const float *MSG_GetMapCenter()
{
    return SV_GetMapCenter();
}

// Together with MSG_RestoreState this lets a caller undo writes. The open bit byte is saved as
// well as the cursors, because writes OR into it: bits left from the undone part would mix with
// the new ones. Other bytes need no copy, as they lie past the restored cursize.
void MSG_SaveState(const msg_t *msg, msg_state_t *state)
{
    state->overflowed = msg->overflowed;
    state->cursize = msg->cursize;
    state->bit = msg->bit;
    state->lastEntityRef = msg->lastEntityRef;
    state->readcount = msg->readcount;
    int at = msg->bit >> 3;
    state->bitByte = at < msg->maxsize ? msg->data[at] : 0;
}

void MSG_RestoreState(msg_t *msg, const msg_state_t *state)
{
    msg->overflowed = state->overflowed;
    msg->cursize = state->cursize;
    msg->bit = state->bit;
    msg->lastEntityRef = state->lastEntityRef;
    msg->readcount = state->readcount;
    int at = msg->bit >> 3;
    if (at < msg->maxsize)
        msg->data[at] = state->bitByte;
}

// Appends another message's contents on a byte boundary, so they can be copied whole.
// MSG_ReadAlign is the reader's counterpart.
void MSG_WriteMessageAligned(msg_t *msg, const msg_t *other)
{
    ASSERT(!msg->readOnly);
    if (msg->maxsize - msg->cursize < other->cursize + 1) {
        msg->overflowed = 1;
        return;
    }
    int wasOverflowed = msg->overflowed;
    // Cleared so the test after the padding reflects only these two writes; an earlier overflow is
    // put back afterwards.
    msg->overflowed = 0;
    // Chosen so that the 3 count bits and pad zero bits end on a byte boundary. With bit & 7 equal
    // to 2, pad is 3 and 2 + 3 + 3 = 8; at most one new byte is claimed.
    int pad = (-3 - msg->bit) & 7;
    MSG_WriteBits(msg, pad, 3);
    MSG_WriteBits(msg, 0, pad);
    if (msg->overflowed)
        return;
    msg->overflowed = wasOverflowed;
    int start = msg->cursize;
    if (other->cursize > 0)
        memcpy(msg->data + start, other->data, other->cursize);
    // Moves the other message's bit position to where its bytes now lie, so bit writes continue in
    // its open byte.
    msg->bit = other->bit + start * 8;
    msg->cursize += other->cursize;
}

void MSG_ReadAlign(msg_t *msg)
{
    int pad = MSG_ReadBits(msg, 3);
    // The test also stops a failed count of -1 from being passed on as a huge unsigned width.
    if (pad > 0)
        MSG_ReadBits(msg, pad);
}

void TRACK_msg()
{
    // The const_casts only satisfy the parameter type when the tables are registered with memory
    // tracking.
    track_static_alloc(&msgHuff, sizeof(msgHuff), "msgHuff", TRACK_NETWORK_ENTITY);
    track_static_alloc(const_cast<uint32_t *>(kbitmask), sizeof(kbitmask), "kbitmask", TRACK_NETWORK_ENTITY);
    track_static_alloc(const_cast<int *>(msg_hData), sizeof(msg_hData), "msg_hData", TRACK_NETWORK_ENTITY);
    TRACK_net_fields();
}
