// Message bodies, compressed: one method byte, then the body.
//   MSG_COMPRESS_RAW      the bytes as they are
//   MSG_COMPRESS_HUFFMAN  a static Huffman code over bytes, built once from the fixed weights in
//                         msg_hData (both ends build the same tree, so no table travels). Codes
//                         are 3 to 11 bits, packed from the low bit of each byte up, the first
//                         step from the root first; the last byte is padded with zero bits, and
//                         the reader stops at the end of the input or of its buffer.
//   MSG_COMPRESS_ZLIB     raw deflate, 8 KiB window (written only while msg_zlibCompress is set)
// The writer falls back to raw whenever a coded body would be longer than the bytes themselves,
// so a body never grows by more than its method byte.
#include "qcommon/huffman.h"

#include <algorithm>
#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/com_utils.h"
#include "qcommon/netadr.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_fields.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "win32/win_critsect.h"

const int msg_hData[HMAX] = {
    274054, 68777, 40460, 40266, 48059, 39006, 48630, 27692, 17712, 15439, 12386, 10758, 9420, 9979, 9346, 15256,
    13184, 14319, 7750, 7221, 6095, 5666, 12606, 7263, 7322, 5807, 11628, 6199, 7826, 6349, 7698, 9656,
    28968, 5164, 13629, 6058, 4745, 4519, 5199, 4807, 5323, 3433, 3455, 3563, 6979, 5229, 5002, 4423,
    14108, 13631, 11908, 11801, 10261, 7635, 7215, 7218, 9353, 6161, 5689, 4649, 5026, 5866, 8002, 10534,
    15381, 8874, 11798, 7199, 12814, 6103, 4982, 5972, 6779, 4929, 5333, 3503, 4345, 6098, 14117, 16440,
    6446, 3062, 4695, 3085, 4198, 4013, 3878, 3414, 5514, 4092, 3261, 4740, 4544, 3127, 3385, 7688,
    11126, 6417, 5297, 4529, 6333, 4210, 7056, 4658, 6190, 3512, 2843, 3479, 9369, 5203, 4980, 5881,
    7509, 4292, 6097, 5492, 4648, 2996, 4988, 4163, 6534, 4001, 4342, 4488, 6039, 4827, 7112, 8654,
    26712, 8688, 9677, 9368, 7209, 3399, 4473, 4677, 11087, 4094, 3404, 4176, 6733, 3702, 11420, 4867,
    5968, 3475, 3722, 3560, 4571, 2720, 3189, 3099, 4595, 4044, 4402, 3888, 4989, 3186, 3153, 5387,
    8020, 3322, 3775, 2886, 4191, 2879, 3110, 2576, 3693, 2436, 4935, 3017, 3538, 5688, 3444, 3410,
    9170, 4708, 3425, 3273, 3684, 4564, 6957, 4817, 5224, 3285, 3143, 4227, 5630, 6053, 5851, 6507,
    13692, 8270, 8260, 5583, 7568, 4082, 3984, 4574, 6440, 3533, 2992, 2708, 5190, 3889, 3799, 4582,
    6020, 3464, 4431, 3495, 2906, 2243, 3856, 3321, 8759, 3928, 2905, 3875, 4382, 3885, 5869, 6235,
    10685, 4433, 4639, 4305, 4683, 2849, 3379, 4682, 5477, 4127, 3853, 3515, 4913, 3601, 5237, 6617,
    9019, 4857, 4112, 5180, 5998, 4925, 4986, 6365, 7930, 5948, 8085, 7732, 8643, 8901, 9653, 32647,
};

huffman_t msgHuff;

// Byte statistics of the server's outgoing traffic.
static unsigned int s_huffmanCounts[HMAX];
static bool s_huffmanInitialised;

enum : int {
    HUFF_MAX_CODE_BITS = 11,
    HUFF_TABLE_BITS = HUFF_MAX_CODE_BITS,
};

// Codes flattened from the tree after the build: bit i of code is the i-th step from the root.
static uint16_t s_codeBits[HMAX];
static uint8_t s_codeLength[HMAX];
// Decoding table over the next 11 input bits: symbol and code length.
static uint16_t s_decodeTable[1 << HUFF_TABLE_BITS];

// Decoding table over the next 12 input bits: every whole code they hold, up to three. Bits 0-4
// are the bits those codes take, bits 5 to 28 the symbols (the first lowest) and bits 30-31
// their count.
enum : int {
    HUFF_MULTI_BITS = 12,
    HUFF_MULTI_SYMBOLS = 3,
};
static uint32_t s_decodeMulti[1 << HUFF_MULTI_BITS];

// The encoder's running bit offset: per thread, so several threads may encode at once.
static thread_local int tls_bloc;

static nodetype *Huff_TakeNode(huff_t *huff)
{
    ASSERT(huff->blocNode < HUFF_NODE_POOL);
    return &huff->nodeList[huff->blocNode++];
}

void Huff_InitState(huff_t *huff)
{
    memset(huff, 0, sizeof(*huff));
    nodetype *nyt = Huff_TakeNode(huff);
    nyt->symbol = NYT;
    nyt->weight = 0;
    huff->tree = nyt;
    huff->loc[NYT] = nyt;
}

static nodetype *Huff_Join(huff_t *huff, nodetype *left, nodetype *right)
{
    nodetype *n = Huff_TakeNode(huff);
    n->symbol = INTERNAL_NODE;
    n->left = left;
    n->right = right;
    n->weight = left->weight + right->weight;
    left->parent = n;
    right->parent = n;
    huff->lastInternal = n;
    return n;
}

static bool Huff_Lighter(const nodetype *a, const nodetype *b)
{
    return a->weight < b->weight;
}

void Huff_BuildTree(huff_t *huff, const int *weights)
{
    nodetype *list[HMAX];
    for (int i = 0; i < HMAX; ++i) {
        nodetype *leaf = Huff_TakeNode(huff);
        leaf->symbol = i;
        leaf->weight = weights[i];
        huff->loc[i] = leaf;
        list[i] = leaf;
    }
    std::stable_sort(list, list + HMAX, Huff_Lighter);
    list[0] = Huff_Join(huff, huff->loc[NYT], list[0]);
    for (int j = 0; j < HMAX - 1; ++j) {
        std::stable_sort(list + j, list + HMAX, Huff_Lighter);
        list[j + 1] = Huff_Join(huff, list[j], list[j + 1]);
    }
    huff->tree = list[HMAX - 1];
}

static inline void Huff_PutBit(int bit, uint8_t *out, int *offset)
{
    int at = *offset;
    if ((at & 7) == 0)
        out[at >> 3] = 0;
    out[at >> 3] |= static_cast<uint8_t>(bit << (at & 7));
    *offset = at + 1;
}

// Emits the path from the root down to node: the upper steps first.
static void Huff_Send(nodetype *node, nodetype *child, uint8_t *out)
{
    if (node->parent)
        Huff_Send(node->parent, node, out);
    if (child)
        Huff_PutBit(node->right == child ? 1 : 0, out, &tls_bloc);
}

void Huff_EncodeSymbol(huff_t *huff, int ch, uint8_t *out, int *offset)
{
    nodetype *leaf = huff->loc[ch & 0xFF];
    if (!leaf || !leaf->parent)
        return;
    tls_bloc = *offset;
    Huff_Send(leaf, nullptr, out);
    *offset = tls_bloc;
}

void Huff_DecodeSymbol(nodetype *node, int *ch, const uint8_t *in, int *offset)
{
    int at = *offset;
    while (node && node->symbol == INTERNAL_NODE) {
        int bit = (in[at >> 3] >> (at & 7)) & 1;
        ++at;
        node = bit ? node->right : node->left;
    }
    *ch = node ? (node->symbol & 0xFF) : 0;
    *offset = at;
}

// Flattens the tree into the code and decoding tables used by the body coder. The NYT leaf
// decodes as byte 0, like the tree walk.
static void Huff_BuildTables(huff_t *huff)
{
    for (int i = 0; i <= HMAX; ++i) {
        uint32_t bits = 0;
        int length = 0;
        for (nodetype *n = huff->loc[i]; n->parent; n = n->parent) {
            bits = (bits << 1) | (n->parent->right == n ? 1u : 0u);
            ++length;
        }
        ASSERT(length > 0 && length <= HUFF_MAX_CODE_BITS);
        // The two-reader decoder sizes its second buffer for codes of 3 bits or more.
        ASSERT(length >= 3);
        if (i < HMAX) {
            s_codeBits[i] = static_cast<uint16_t>(bits);
            s_codeLength[i] = static_cast<uint8_t>(length);
        }
        const uint16_t entry = static_cast<uint16_t>((i & 0xFF) | (length << 8));
        for (uint32_t rest = 0; rest < (1u << (HUFF_TABLE_BITS - length)); ++rest)
            s_decodeTable[bits | (rest << length)] = entry;
    }
    // A code is taken only when all its bits lie inside the window: the window's bits past it
    // then cannot change which code it is.
    for (uint32_t window = 0; window < (1u << HUFF_MULTI_BITS); ++window) {
        uint32_t entry = 0;
        int used = 0;
        int count = 0;
        while (count < HUFF_MULTI_SYMBOLS) {
            const uint16_t single = s_decodeTable[(window >> used) & ((1u << HUFF_TABLE_BITS) - 1)];
            const int length = single >> 8;
            if (used + length > HUFF_MULTI_BITS)
                break;
            entry |= static_cast<uint32_t>(single & 0xFF) << (5 + 8 * count);
            used += length;
            ++count;
        }
        s_decodeMulti[window] = entry | static_cast<uint32_t>(count) << 30 | static_cast<uint32_t>(used);
    }
}

void MSG_InitHuffman()
{
    s_huffmanInitialised = true;
    int start = Sys_Milliseconds();
    Huff_InitState(&msgHuff.compressDecompress);
    Huff_BuildTree(&msgHuff.compressDecompress, msg_hData);
    Huff_BuildTables(&msgHuff.compressDecompress);
    Com_Printf(CON_CHANNEL_SYSTEM, "Huffman Took %d Milliseconds\n", Sys_Milliseconds() - start);
    MSG_CheckNetFieldTables();
}

// Huffman body of data at out; -1 once it would pass limit bytes. Codes gather in a word that
// is flushed 16 bits at a time.
static int MSG_HuffmanBody(const uint8_t *data, int length, uint8_t *out, int limit)
{
    uint32_t acc = 0;
    int accBits = 0;
    int written = 0;
    for (int i = 0; i < length; ++i) {
        acc |= static_cast<uint32_t>(s_codeBits[data[i]]) << accBits;
        accBits += s_codeLength[data[i]];
        if (accBits >= 16) {
            if (written + 2 > limit)
                return -1;
            out[written] = static_cast<uint8_t>(acc);
            out[written + 1] = static_cast<uint8_t>(acc >> 8);
            written += 2;
            acc >>= 16;
            accBits -= 16;
        }
    }
    for (; accBits > 0; accBits -= 8) {
        if (written >= limit)
            return -1;
        out[written++] = static_cast<uint8_t>(acc);
        acc >>= 8;
    }
    return written;
}

int MSG_WriteBitsCompress(bool countSymbols, const uint8_t *data, int length, uint8_t *out, int outSize)
{
    ASSERT(length >= 0);
    ASSERT_MSG(outSize >= length + 1, "compressing %d bytes into %d", length, outSize);
    if (outSize < length + 1)
        return 0;
    const int rawSize = length + 1;

    if (msg_zlibCompress && Dvar_GetBool(msg_zlibCompress)) {
        out[0] = MSG_COMPRESS_ZLIB;
        int c = Com_ZlibCompress(data, length, out + 1, outSize - 1);
        if (c > 0 && c < rawSize) {
            if (msg_zlibCompressOutput && Dvar_GetBool(msg_zlibCompressOutput))
                Com_Printf(CON_CHANNEL_SERVER, "zlib compress %d->%d\n", length, c);
            return c + 1;
        }
    }

    if (countSymbols) {
        for (int i = 0; i < length; ++i)
            s_huffmanCounts[data[i]]++;
    }
    out[0] = MSG_COMPRESS_HUFFMAN;
    int body = MSG_HuffmanBody(data, length, out + 1, length);
    if (body >= 0)
        return body + 1;

    out[0] = MSG_COMPRESS_RAW;
    if (length > 0)
        memcpy(out + 1, data, length);
    return rawSize;
}

// The next 11 input bits at offset, zero past the end of the input: one load while 4 bytes remain.
static inline uint32_t MSG_HuffmanWindow(const uint8_t *in, int inBytes, int offset)
{
    const int byte = offset >> 3;
    uint32_t window = 0;
    if (inBytes - byte >= 4) {
        memcpy(&window, in + byte, 4);
    } else {
        for (int k = 0; k < 3 && byte + k < inBytes; ++k)
            window |= static_cast<uint32_t>(in[byte + k]) << (8 * k);
    }
    return (window >> (offset & 7)) & ((1u << HUFF_TABLE_BITS) - 1);
}

// The single-code steps from offset on, which end the decoding: each takes the code at the
// offset, until the input or the output is used up.
static int MSG_HuffmanDecodeSteps(const uint8_t *in, int inBytes, int offset, uint8_t *out, int produced, int outSize)
{
    const int totalBits = inBytes * 8;
    while (offset < totalBits && produced < outSize) {
        const uint16_t entry = s_decodeTable[MSG_HuffmanWindow(in, inBytes, offset)];
        out[produced++] = static_cast<uint8_t>(entry & 0xFF);
        offset += entry >> 8;
    }
    return produced;
}

// One round: the next 24 input bits from one load at the offset's byte, two table steps, each
// writing its (up to three) symbols as one word. A round needs 8 input bytes from the offset's
// byte and 7 output bytes: it reads 4 and writes at most 7, and rounds stop with at least 40
// input bits left, so the single steps after them write three more symbols (or fill the output)
// over the word's bytes past the last symbol. Nothing is written at or past the output's end.
static inline void MSG_HuffmanRound(const uint8_t *in, int &offset, uint8_t *out, int &produced)
{
    uint32_t window;
    memcpy(&window, in + (offset >> 3), 4);
    window >>= offset & 7;
    const uint32_t first = s_decodeMulti[window & ((1u << HUFF_MULTI_BITS) - 1)];
    const uint32_t firstSymbols = first >> 5;
    memcpy(out + produced, &firstSymbols, 4);
    produced += static_cast<int>(first >> 30);
    window >>= first & 31;
    const uint32_t second = s_decodeMulti[window & ((1u << HUFF_MULTI_BITS) - 1)];
    const uint32_t secondSymbols = second >> 5;
    memcpy(out + produced, &secondSymbols, 4);
    produced += static_cast<int>(second >> 30);
    // The two lengths sum below 32, so their fields add without a carry into the bits above.
    offset += static_cast<int>((first + second) & 31);
}

// Where rounds may start: the last input offset and the last output count.
struct HuffRoundLimits {
    int lastOffset;
    int lastProduced;
};

static inline HuffRoundLimits MSG_HuffmanRoundLimits(int inBytes, int outSize)
{
    return {(inBytes - 8) * 8, outSize - 7};
}

static inline bool MSG_HuffmanCanRound(const HuffRoundLimits &limits, int offset, int produced)
{
    return offset <= limits.lastOffset && produced <= limits.lastProduced;
}

enum : int {
    // Bodies this long are read from two starts at once, from three from HUFF_THIRDS_MIN_BYTES
    // (MSG_HuffmanDecodeSplit).
    HUFF_SPLIT_MIN_BYTES = 128,
    HUFF_THIRDS_MIN_BYTES = 256,
    HUFF_SPLIT_MAX_BYTES = 2048,
    HUFF_SPLIT_MAX_READERS = 3,
    // A later reader's first round starts, which the reader before it may meet.
    HUFF_SPLIT_MEETING_ROUNDS = 16,
    // A later reader's symbols: every symbol from the second reader's start to the end fits, with
    // a round's 7 bytes (codes have at least 3 bits).
    HUFF_SPLIT_OUTPUT = (HUFF_SPLIT_MAX_BYTES - HUFF_SPLIT_MAX_BYTES / HUFF_SPLIT_MAX_READERS) * 8 / 3 + 8,
    HUFF_MEET_PASSED = -1,
    HUFF_MEET_DONE = -2,
};

// A later reader's first round starts and how many symbols it had written at each.
struct HuffMeetings {
    int count;
    int offsets[HUFF_SPLIT_MEETING_ROUNDS];
    int written[HUFF_SPLIT_MEETING_ROUNDS];
};

// Single steps from *offset until one would start where the later reader began a round: that
// round's index; HUFF_MEET_PASSED once the steps are past the last one, HUFF_MEET_DONE when the
// input or the output is used up first.
static int MSG_HuffmanMeet(const uint8_t *in, int inBytes, const HuffMeetings &meetings, int *offset, uint8_t *out,
                           int *produced, int outSize)
{
    const int totalBits = inBytes * 8;
    int round = 0;
    while (*offset < totalBits && *produced < outSize) {
        while (round < meetings.count && meetings.offsets[round] < *offset)
            ++round;
        if (round == meetings.count)
            return HUFF_MEET_PASSED;
        if (meetings.offsets[round] == *offset)
            return round;
        const uint16_t entry = s_decodeTable[MSG_HuffmanWindow(in, inBytes, *offset)];
        out[(*produced)++] = static_cast<uint8_t>(entry & 0xFF);
        *offset += entry >> 8;
    }
    return HUFF_MEET_DONE;
}

// One serial chain of table steps leaves the processor waiting on each step, so a body is read
// from Readers starts at once (reader 0 from the start into the output, each later one from its
// share's first byte into a buffer of its own), their rounds interleaved. A code stream falls
// into step after a few codes from any start: once a reader takes a code at an offset where the
// next reader began a round, both read the same codes from there on, and the next reader's
// symbols from that round on follow (the last reader reads to the body's end, like any body;
// the whole is cut at the output's end). True when the body is done (*produced is its size);
// without every meeting, false with *offset and *produced where reader 0 stands.
template <int Readers>
static bool MSG_HuffmanDecodeSplit(const uint8_t *in, int inBytes, uint8_t *out, int outSize, int *offset,
                                   int *produced)
{
    static_assert(Readers >= 2 && Readers <= HUFF_SPLIT_MAX_READERS);
    uint8_t buffers[Readers - 1][HUFF_SPLIT_OUTPUT];
    uint8_t *outs[Readers];
    HuffRoundLimits limits[Readers];
    int starts[Readers + 1];
    int at[Readers];
    int counts[Readers];
    HuffMeetings meetings[Readers];
    const int sizes[2] = {outSize, static_cast<int>(sizeof(buffers[0]))};
    for (int k = 0; k < Readers; ++k) {
        outs[k] = k ? buffers[k - 1] : out;
        limits[k] = MSG_HuffmanRoundLimits(inBytes, sizes[k ? 1 : 0]);
        starts[k] = inBytes * k / Readers * 8;
        at[k] = starts[k];
        counts[k] = 0;
        meetings[k].count = 0;
    }
    starts[Readers] = inBytes * 8;
    // Each reader rounds until it reaches the next one's start (the last until the end is near);
    // a later reader's first rounds are noted for the meeting.
    for (bool busy = true; busy;) {
        busy = false;
        for (int k = 0; k < Readers; ++k) {
            if ((k + 1 < Readers && at[k] >= starts[k + 1]) || !MSG_HuffmanCanRound(limits[k], at[k], counts[k]))
                continue;
            HuffMeetings &noted = meetings[k];
            if (k && noted.count < HUFF_SPLIT_MEETING_ROUNDS) {
                noted.offsets[noted.count] = at[k];
                noted.written[noted.count++] = counts[k];
            }
            MSG_HuffmanRound(in, at[k], outs[k], counts[k]);
            busy = true;
        }
    }
    *offset = at[0];
    *produced = counts[0];
    if (at[0] < starts[1])
        return false;
    const int last = Readers - 1;
    counts[last] = MSG_HuffmanDecodeSteps(in, inBytes, at[last], outs[last], counts[last], sizes[1]);
    // Each later reader but the last meets the one after it; reader 0 last, so that a failed
    // meeting leaves it where the caller can go on from.
    int rounds[Readers];
    rounds[last] = HUFF_MEET_DONE;
    for (int k = last - 1; k >= 1; --k) {
        rounds[k] = MSG_HuffmanMeet(in, inBytes, meetings[k + 1], &at[k], outs[k], &counts[k], sizes[1]);
        if (rounds[k] == HUFF_MEET_PASSED || (rounds[k] == HUFF_MEET_DONE && at[k] < inBytes * 8))
            return false;
    }
    rounds[0] = MSG_HuffmanMeet(in, inBytes, meetings[1], offset, out, produced, outSize);
    if (rounds[0] == HUFF_MEET_PASSED)
        return false;
    // The later readers' symbols from each meeting on, until the output is full.
    for (int k = 1; k < Readers && rounds[k - 1] != HUFF_MEET_DONE; ++k) {
        const int from = meetings[k].written[rounds[k - 1]];
        const int rest = std::min(counts[k] - from, outSize - *produced);
        memcpy(out + *produced, outs[k] + from, static_cast<size_t>(rest));
        *produced += rest;
    }
    return true;
}

static int MSG_HuffmanDecode(const uint8_t *in, int inBytes, uint8_t *out, int outSize)
{
    int offset = 0;
    int produced = 0;
    if (inBytes >= HUFF_SPLIT_MIN_BYTES && inBytes <= HUFF_SPLIT_MAX_BYTES) {
        const bool done = inBytes >= HUFF_THIRDS_MIN_BYTES
                              ? MSG_HuffmanDecodeSplit<3>(in, inBytes, out, outSize, &offset, &produced)
                              : MSG_HuffmanDecodeSplit<2>(in, inBytes, out, outSize, &offset, &produced);
        if (done)
            return produced;
    }
    const HuffRoundLimits limits = MSG_HuffmanRoundLimits(inBytes, outSize);
    while (MSG_HuffmanCanRound(limits, offset, produced))
        MSG_HuffmanRound(in, offset, out, produced);
    return MSG_HuffmanDecodeSteps(in, inBytes, offset, out, produced, outSize);
}

int MSG_DecompressBody(const uint8_t *in, int inLength, uint8_t *out, int outSize)
{
    if (inLength < 1)
        return 0;
    const int bodyLength = inLength - 1;
    switch (in[0]) {
    case MSG_COMPRESS_RAW: {
        int n = std::min(bodyLength, outSize);
        if (n > 0)
            memcpy(out, in + 1, n);
        return n;
    }
    case MSG_COMPRESS_HUFFMAN:
        return MSG_HuffmanDecode(in + 1, bodyLength, out, outSize);
    case MSG_COMPRESS_ZLIB: {
        int n = Com_ZlibDecompress(in + 1, bodyLength, out, outSize);
        if (msg_zlibCompressOutput && Dvar_GetBool(msg_zlibCompressOutput))
            Com_Printf(CON_CHANNEL_SERVER, "zlib decompress %d\n", n);
        return n;
    }
    default:
        // The method byte comes from the peer: an unknown one is a bad packet, not a program error.
        Com_DPrintf(CON_CHANNEL_NETWORK, "Unknown compression protocol %d\n", in[0]);
        return 0;
    }
}

void MSG_PrintHuffmanTable()
{
    for (int i = 0; i < HMAX; ++i)
        Com_Printf(CON_CHANNEL_SERVER, "\t%i,\t\t// %i\n", static_cast<int>(s_huffmanCounts[i] >> 4), i);
}

void MSG_ReportHuffmanCounts()
{
    for (int i = 0; i < HMAX; ++i) {
        if (s_huffmanCounts[i])
            Blackbox_Print(-1, "huffman", "symbol %u count %u", static_cast<unsigned>(i), s_huffmanCounts[i]);
        s_huffmanCounts[i] = 0;
    }
}
