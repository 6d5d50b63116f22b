#pragma once
// CRC-32 (reflected, polynomial 0xEDB88320, as zlib and PNG) and the MD4 digest.
#include <cstdint>

// Continues a CRC: pass 0 to start, or the previous result to go on with the next piece.
uint32_t CRC32_Update(const void *data, int length, uint32_t crc);
void CRC32_BuildTable();

struct MD4_CTX {
    uint32_t state[4];
    uint32_t count[2]; // bit count, low word first
    uint8_t buffer[64];
};
static_assert(sizeof(MD4_CTX) == 88);

void MD4_Init(MD4_CTX *context);
void MD4_Update(MD4_CTX *context, const void *data, unsigned int length);
// Writes the 16-byte digest and clears the state.
void MD4_Final(uint8_t digest[16], MD4_CTX *context);
void MD4_Transform(uint32_t state[4], const uint8_t block[64]);

// MD4 of the four little-endian bytes of seed followed by the data.
void Com_HashSeededMD4(const void *data, int length, uint32_t seed, uint8_t digest[16]);
