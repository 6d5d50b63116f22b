#pragma once
// The static Huffman code of message bodies and the body compressor (raw, Huffman, raw deflate).
#include <cstdint>

enum : int {
    HMAX = 256,
    NYT = HMAX,
    INTERNAL_NODE = HMAX + 1,
    HUFF_NODE_POOL = 768,
};

// Method byte of a compressed body.
enum : int {
    MSG_COMPRESS_RAW = 0,
    MSG_COMPRESS_HUFFMAN = 1,
    MSG_COMPRESS_ZLIB = 2,
};

struct nodetype {
    nodetype *left;
    nodetype *right;
    nodetype *parent;
    int weight;
    int symbol;
};

struct huff_t {
    int blocNode;
    nodetype *tree;
    nodetype *loc[HMAX + 1];
    nodetype *lastInternal;
    nodetype nodeList[HUFF_NODE_POOL];
};

struct huffman_t {
    huff_t compressDecompress;
};

extern const int msg_hData[HMAX];
extern huffman_t msgHuff;

void MSG_InitHuffman();
void Huff_InitState(huff_t *huff);
void Huff_BuildTree(huff_t *huff, const int *weights);
// Appends the code of one byte at *offset bits into out (least significant bit of each byte first).
void Huff_EncodeSymbol(huff_t *huff, int ch, uint8_t *out, int *offset);
// Reads one code at *offset bits; the caller guarantees the code lies inside the input.
void Huff_DecodeSymbol(nodetype *node, int *ch, const uint8_t *in, int *offset);

// Compresses length bytes into out (outSize >= length + 1); returns the size with the method byte.
int MSG_WriteBitsCompress(bool countSymbols, const uint8_t *data, int length, uint8_t *out, int outSize);
// Decompresses a body by its method byte into at most outSize bytes; returns the bytes produced.
int MSG_DecompressBody(const uint8_t *in, int inLength, uint8_t *out, int outSize);

void MSG_PrintHuffmanTable();
void MSG_ReportHuffmanCounts();
