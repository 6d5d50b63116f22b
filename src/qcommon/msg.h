#pragma once
// Bit-packed message buffer: a byte stream with an interleaved LSB-first bit stream.
#include <cstdint>
#include <cstring>

#include "qcommon/netadr.h"

struct msg_t {
    int32_t overflowed;
    int32_t readOnly;
    uint8_t *data;
    uint8_t *splitData;
    int32_t maxsize;
    int32_t cursize;
    int32_t splitSize;
    int32_t readcount;
    int32_t bit;
    int32_t lastEntityRef;
    int32_t flushFragments;
    netsrc_t targetLocalNet;
};
static_assert(sizeof(msg_t) == 48);

struct msg_state_t {
    int32_t overflowed;
    int32_t cursize;
    int32_t bit;
    int32_t lastEntityRef;
    int32_t readcount;
    uint8_t bitByte;
};

// Initialisation and read views.
void MSG_Init(msg_t *msg, uint8_t *data, int length);
void MSG_InitReadOnly(msg_t *msg, uint8_t *data, int length);
void MSG_InitReadOnlySplit(msg_t *msg, uint8_t *data, int length, uint8_t *data2, int length2);
void MSG_BeginReading(msg_t *msg);
void MSG_Discard(msg_t *msg);
int MSG_GetUsedBitCount(const msg_t *msg);
int MSG_GetReadBitCount(const msg_t *msg);

// Bit stream.
void MSG_WriteBitsChecked(msg_t *msg, int value, unsigned int bits);

// Far from the end of the buffer (room for the 4 bytes a code of up to 32 bits can open and the
// 4 a checked write asks for), a code goes straight in: every write it stands for would have
// found room, so the bytes are those of the bit-by-bit writes.
inline bool MSG_CanWriteFast(const msg_t *msg)
{
    return !msg->readOnly && msg->maxsize - msg->cursize >= 8;
}

// Puts a code of at most 32 bits (none set above them): the rest of the open bit byte, then new
// bytes at the end of the byte stream. The caller checked MSG_CanWriteFast.
inline void MSG_PutBitsFast(msg_t *msg, uint32_t value, unsigned int bits)
{
    const int bit = msg->bit;
    const unsigned int offset = static_cast<unsigned int>(bit & 7);
    if (offset != 0) {
        msg->data[bit >> 3] |= static_cast<uint8_t>(value << offset);
        const unsigned int room = 8u - offset;
        if (bits <= room) {
            msg->bit = bit + static_cast<int>(bits);
            return;
        }
        value >>= room;
        bits -= room;
    }
    if (bits == 0)
        return;
    // The bytes past the new end are scratch (every later write sets its byte first).
    const int cursize = msg->cursize;
    memcpy(msg->data + cursize, &value, 4);
    msg->bit = cursize * 8 + static_cast<int>(bits);
    msg->cursize = cursize + static_cast<int>((bits + 7) >> 3);
}

inline uint32_t MSG_LowBits(uint32_t value, unsigned int bits)
{
    return bits >= 32 ? value : value & ((1u << bits) - 1u);
}

inline void MSG_WriteBits(msg_t *msg, int value, unsigned int bits)
{
    if (bits <= 32 && MSG_CanWriteFast(msg)) {
        MSG_PutBitsFast(msg, MSG_LowBits(static_cast<uint32_t>(value), bits), bits);
        return;
    }
    MSG_WriteBitsChecked(msg, value, bits);
}
// One bit; the common case (a bit byte is open and in the buffer) inline, the rest through the
// checked forms.
void MSG_WriteBitChecked(msg_t *msg, uint32_t b);
int MSG_ReadBitChecked(msg_t *msg);

inline void MSG_WriteBitInline(msg_t *msg, uint32_t b)
{
    const int bit = msg->bit;
    if ((bit & 7) != 0 && !msg->readOnly && msg->cursize < msg->maxsize) {
        msg->data[bit >> 3] |= static_cast<uint8_t>(b << (bit & 7));
        msg->bit = bit + 1;
        return;
    }
    MSG_WriteBitChecked(msg, b);
}

inline void MSG_WriteBit0(msg_t *msg)
{
    MSG_WriteBitInline(msg, 0);
}

inline void MSG_WriteBit1(msg_t *msg)
{
    MSG_WriteBitInline(msg, 1);
}

inline int MSG_ReadBit(msg_t *msg)
{
    const int bit = msg->bit;
    if ((bit & 7) != 0 && (bit >> 3) < msg->cursize) {
        msg->bit = bit + 1;
        return (msg->data[bit >> 3] >> (bit & 7)) & 1;
    }
    return MSG_ReadBitChecked(msg);
}
int MSG_ReadBitsChecked(msg_t *msg, unsigned int bits);

// Reads that stay inside the open bit byte (most small codes) inline; away from the end of the
// data part, the rest of the open byte and one 32-bit load of the bytes the byte-at-a-time rule
// would open in turn; the rest byte by byte.
inline int MSG_ReadBits(msg_t *msg, unsigned int bits)
{
    const int bit = msg->bit;
    const unsigned int offset = static_cast<unsigned int>(bit & 7);
    const unsigned int room = offset ? 8u - offset : 0u;
    const uint32_t mask = bits >= 32 ? ~0u : (1u << bits) - 1u;
    if (room != 0 && bits <= room && (bit >> 3) < msg->cursize) {
        msg->bit = bit + static_cast<int>(bits);
        return static_cast<int>((static_cast<uint32_t>(msg->data[bit >> 3]) >> offset) & mask);
    }
    const int readcount = msg->readcount;
    if (bits != 0 && bits <= 32 && readcount <= msg->cursize - 4 && (room == 0 || (bit >> 3) < msg->cursize)) {
        const uint32_t open = room ? static_cast<uint32_t>(msg->data[bit >> 3]) >> offset : 0u;
        uint32_t next;
        memcpy(&next, msg->data + readcount, 4);
        const unsigned int rest = bits - room;
        msg->bit = readcount * 8 + static_cast<int>(rest);
        msg->readcount = readcount + static_cast<int>((rest + 7) / 8);
        return static_cast<int>((open | (next << room)) & mask);
    }
    return MSG_ReadBitsChecked(msg, bits);
}
// The next 32 bits MSG_ReadBits would give, without taking them; false near the end of the
// data part (the callers then read bit by bit).
inline bool MSG_PeekBits32(const msg_t *msg, uint32_t *out)
{
    const int bit = msg->bit;
    const unsigned int offset = static_cast<unsigned int>(bit & 7);
    if (msg->readcount > msg->cursize - 4 || (offset != 0 && (bit >> 3) >= msg->cursize))
        return false;
    uint32_t next;
    memcpy(&next, msg->data + msg->readcount, 4);
    if (offset == 0) {
        *out = next;
        return true;
    }
    *out = (static_cast<uint32_t>(msg->data[bit >> 3]) >> offset) | (next << (8u - offset));
    return true;
}

// Takes n (at most 32) peeked bits: the rest of the open byte, then bytes opened in turn.
inline void MSG_SkipPeekedBits(msg_t *msg, unsigned int n)
{
    const int bit = msg->bit;
    const unsigned int room = (bit & 7) ? 8u - static_cast<unsigned int>(bit & 7) : 0u;
    if (n <= room) {
        msg->bit = bit + static_cast<int>(n);
        return;
    }
    const unsigned int rest = n - room;
    msg->bit = msg->readcount * 8 + static_cast<int>(rest);
    msg->readcount += static_cast<int>((rest + 7) / 8);
}

void MSG_WriteBits64(msg_t *msg, uint64_t value, unsigned int bits);
uint64_t MSG_ReadBits64(msg_t *msg, unsigned int bits);

// Byte stream.
void MSG_WriteByte(msg_t *msg, int c);
void MSG_WriteData(msg_t *msg, const void *data, int length);
void MSG_WriteShort(msg_t *msg, int c);
void MSG_WriteLong(msg_t *msg, int c);
void MSG_WriteInt(msg_t *msg, int c);
void MSG_WriteInt64(msg_t *msg, int64_t c);
void MSG_WriteString(msg_t *msg, const char *s);
void MSG_WriteBigString(msg_t *msg, const char *s);
int MSG_ReadByte(msg_t *msg);
int MSG_ReadShort(msg_t *msg);
int MSG_ReadLong(msg_t *msg);
int64_t MSG_ReadInt64(msg_t *msg);
float MSG_ReadFloat(msg_t *msg);
void MSG_ReadData(msg_t *msg, void *buffer, int length);
char *MSG_ReadString(msg_t *msg, char *buffer, unsigned int size);
char *MSG_ReadStringLine(msg_t *msg, char *buffer, unsigned int size);
char *MSG_ReadBigString(msg_t *msg);

// Angles and quantised floats.
void MSG_WriteAngleBits(msg_t *msg, int bits, float angle);
float MSG_ReadAngleBits(msg_t *msg, int bits);
void MSG_WriteAngle16(msg_t *msg, float angle);
float MSG_ReadAngle16(msg_t *msg);
void MSG_WriteQuantizedFloat(msg_t *msg, float value, float begin, float end, int bits);
float MSG_ReadQuantizedFloat(msg_t *msg, float begin, float end, int bits);

// Variable-length integer codes.
void MSG_WriteGamma(msg_t *msg, uint32_t v);
uint32_t MSG_ReadGamma(msg_t *msg);
void MSG_WriteSignedGamma(msg_t *msg, int d);
int MSG_ReadSignedGamma(msg_t *msg);
void MSG_WriteNonZeroGamma(msg_t *msg, int d);
int MSG_ReadNonZeroGamma(msg_t *msg);
void MSG_WriteSignedGammaBits(msg_t *msg, int d, int n);
int MSG_ReadSignedGammaBits(msg_t *msg, int n);
void MSG_WriteNonZeroGammaBits(msg_t *msg, int d, int n);
int MSG_ReadNonZeroGammaBits(msg_t *msg, int n);
void MSG_WriteRiceBitByBit(msg_t *msg, uint32_t v, int n);
// The Rice code of v with n low bits as one value of *length bits (the run of 1s first); false
// when it is longer than 32 bits.
inline bool MSG_RiceCode(uint32_t v, int n, uint32_t *code, unsigned int *length)
{
    const uint32_t run = v >> n;
    if (run > 31u - static_cast<uint32_t>(n))
        return false;
    const uint32_t low = n ? (v & ((1u << n) - 1u)) << (run + 1) : 0u;
    *code = ((1u << run) - 1u) | low;
    *length = run + 1 + static_cast<unsigned int>(n);
    return true;
}

inline void MSG_WriteRice(msg_t *msg, uint32_t v, int n)
{
    uint32_t code;
    unsigned int length;
    if (n >= 0 && n < 32 && MSG_CanWriteFast(msg) && MSG_RiceCode(v, n, &code, &length)) {
        MSG_PutBitsFast(msg, code, length);
        return;
    }
    MSG_WriteRiceBitByBit(msg, v, n);
}
uint32_t MSG_ReadRice(msg_t *msg, int n);

// Keyed values.
void MSG_WriteKeyedDeltaBits(msg_t *msg, int key, int oldV, int newV, unsigned int bits);
int MSG_ReadKeyedDeltaBits(msg_t *msg, int key, int oldV, unsigned int bits);
void MSG_WriteKeyedBits(msg_t *msg, int key, int newV, unsigned int bits);
int MSG_ReadKeyedBits(msg_t *msg, int key, unsigned int bits);
void MSG_WriteKeyedDeltaByte(msg_t *msg, int key, int oldV, int newV);
int MSG_ReadKeyedDeltaByte(msg_t *msg, int key, int oldV);
void MSG_WriteKeyedDeltaShort(msg_t *msg, int key, int oldV, int newV);
int MSG_ReadKeyedDeltaShort(msg_t *msg, int key, int oldV);

// Other coders.
int MSG_ReadDeltaTime(msg_t *msg, int time);
int MSG_ReadEvent(msg_t *msg);
int MSG_ReadEventParm(msg_t *msg);
int MSG_GetFieldValue(const void *field, int size);
int64_t MSG_GetFieldValue64(const void *field, int size);
int MSG_GetBitCount(uint32_t n);
const float *MSG_GetMapCenter();

// Demo support.
void MSG_SaveState(const msg_t *msg, msg_state_t *state);
void MSG_RestoreState(msg_t *msg, const msg_state_t *state);
void MSG_WriteMessageAligned(msg_t *msg, const msg_t *other);
void MSG_ReadAlign(msg_t *msg);
