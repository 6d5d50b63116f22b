/*
 * Computes a CRC-32 through a table built on first use, and MD4 digests as RFC 1320 defines them.
 * An MD4 context goes through MD4_Init, any number of MD4_Update calls and one MD4_Final; partial
 * blocks wait in the context's buffer between updates, and MD4_Transform folds each full 64-byte
 * block into the state. Com_HashSeededMD4 runs that whole sequence over a seed followed by the
 * data.
 */
#include "qcommon/crc.h"

#include <atomic>
#include <cstring>

#include "universal/assertive.h"

// Built on first use; threads racing to build it write the same values. The flag is set
// (release) only after the entries are written.
static uint32_t s_crc32Table[256];
static std::atomic<bool> s_crc32TableBuilt{false};

void CRC32_BuildTable()
{
    // Entry i is the remainder of the single byte i after eight shifts: 128 reaches 1 after seven
    // of them, and the eighth gives 0xEDB88320.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        s_crc32Table[i] = c;
    }
    s_crc32TableBuilt.store(true, std::memory_order_release);
}

uint32_t CRC32_Update(const void *data, int length, uint32_t crc)
{
    ASSERT(length >= 0);
    ASSERT(data || length == 0);
    if (!s_crc32TableBuilt.load(std::memory_order_acquire))
        CRC32_BuildTable();

    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    // Inverting on entry undoes the inversion on return, so a previous result can be passed
    // straight back in; with length 0 the crc comes back unchanged.
    crc = ~crc;
    for (int i = 0; i < length; ++i)
        crc = s_crc32Table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

// ---- MD4 (RFC 1320) ----

static uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

static uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (~x & z);
}

static uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    // The majority of the three bits, where F uses x to choose between y and z.
    return (x & y) | (x & z) | (y & z);
}

static uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}

void MD4_Init(MD4_CTX *context)
{
    context->count[0] = 0;
    context->count[1] = 0;
    context->state[0] = 0x67452301u;
    context->state[1] = 0xEFCDAB89u;
    context->state[2] = 0x98BADCFEu;
    context->state[3] = 0x10325476u;
    std::memset(context->buffer, 0, sizeof(context->buffer));
}

void MD4_Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // The words are assembled byte by byte, so the digest is the same on any byte order and
        // block needs no alignment.
        x[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    }

    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];

    static const int round1Shift[4] = {3, 7, 11, 19};
    for (int i = 0; i < 16; ++i) {
        uint32_t t = RotateLeft(a + F(b, c, d) + x[i], round1Shift[i % 4]);
        // The registers change roles at each step; after 16 steps each is back in its own place
        // for the next round.
        a = d;
        d = c;
        c = b;
        b = t;
    }

    static const int round2Order[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static const int round2Shift[4] = {3, 5, 9, 13};
    for (int i = 0; i < 16; ++i) {
        uint32_t t = RotateLeft(a + G(b, c, d) + x[round2Order[i]] + 0x5A827999u, round2Shift[i % 4]);
        a = d;
        d = c;
        c = b;
        b = t;
    }

    static const int round3Order[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    static const int round3Shift[4] = {3, 9, 11, 15};
    for (int i = 0; i < 16; ++i) {
        uint32_t t = RotateLeft(a + H(b, c, d) + x[round3Order[i]] + 0x6ED9EBA1u, round3Shift[i % 4]);
        a = d;
        d = c;
        c = b;
        b = t;
    }

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD4_Update(MD4_CTX *context, const void *data, unsigned int length)
{
    const uint8_t *input = static_cast<const uint8_t *>(data);
    // The bit count also tells how many bytes are buffered: 480 bits give 60.
    unsigned int index = (context->count[0] >> 3) & 0x3Fu;

    uint32_t bitsLow = context->count[0] + (length << 3);
    // A sum smaller than before has wrapped, so it carries into the high word; length >> 29 adds
    // the bits that length << 3 lost.
    if (bitsLow < context->count[0])
        context->count[1]++;
    context->count[0] = bitsLow;
    context->count[1] += length >> 29;

    unsigned int partLength = 64 - index;
    unsigned int i = 0;
    // With 60 bytes buffered and 100 arriving, 4 complete the buffer, 64 are transformed straight
    // from the input and 32 stay buffered.
    if (length >= partLength) {
        std::memcpy(&context->buffer[index], input, partLength);
        MD4_Transform(context->state, context->buffer);
        for (i = partLength; i + 63 < length; i += 64)
            MD4_Transform(context->state, &input[i]);
        index = 0;
    }
    if (length > i)
        std::memcpy(&context->buffer[index], &input[i], length - i);
}

static void StoreLittleEndian(uint8_t *out, const uint32_t *in, int count)
{
    for (int i = 0; i < count; ++i) {
        out[i * 4] = static_cast<uint8_t>(in[i]);
        out[i * 4 + 1] = static_cast<uint8_t>(in[i] >> 8);
        out[i * 4 + 2] = static_cast<uint8_t>(in[i] >> 16);
        out[i * 4 + 3] = static_cast<uint8_t>(in[i] >> 24);
    }
}

void MD4_Final(uint8_t digest[16], MD4_CTX *context)
{
    static const uint8_t padding[64] = {0x80};
    uint8_t bits[8];
    // The length is taken before the padding, because MD4_Update counts the padding bytes too.
    StoreLittleEndian(bits, context->count, 2);

    unsigned int index = (context->count[0] >> 3) & 0x3Fu;
    // Pads to 56 modulo 64, leaving room for the 8 length bytes: index 55 needs 1 byte, index 56
    // needs 64.
    unsigned int padLength = index < 56 ? 56 - index : 120 - index;
    MD4_Update(context, padding, padLength);
    MD4_Update(context, bits, 8);

    StoreLittleEndian(digest, context->state, 4);
    std::memset(context, 0, sizeof(*context));
}

void Com_HashSeededMD4(const void *data, int length, uint32_t seed, uint8_t digest[16])
{
    ASSERT(length >= 0);
    uint8_t seedBytes[4];
    StoreLittleEndian(seedBytes, &seed, 1);

    MD4_CTX context;
    MD4_Init(&context);
    MD4_Update(&context, seedBytes, 4);
    // Empty data may be null; the digest is then that of the seed alone.
    if (length > 0)
        MD4_Update(&context, data, static_cast<unsigned int>(length));
    MD4_Final(digest, &context);
}
