#pragma once
// Memory files: a sequential reader and writer over a caller's buffer of up to seven segments,
// each stored as written or compressed with LZO1X-1 in blocks of the cache's size.
#include <cstdint>

enum : int32_t {
    SAVE_SEGMENT_COUNT = 7,
    MEMFILE_CACHE_SIZE = 32760,
};

struct MemoryFile {
    uint8_t *buffer;
    int32_t bufferSize;
    int32_t bytesUsed;       // read or write position in buffer
    int32_t cacheBufferUsed; // cache bytes consumed (reading) or filled (writing)
    int32_t segmentIndex;    // -1 for none
    bool errorOnOverflow;
    bool memoryOverflow;
    bool compress;
    bool isWriting;
    int32_t cacheBufferAvail; // decompressed bytes in the cache (reading)
    int32_t segmentStart;     // offset of the open segment's length word (writing)
    uint8_t cacheBuffer[MEMFILE_CACHE_SIZE];
};

void MemFile_Init(MemoryFile *memFile, int size, uint8_t *buffer, bool errorOnOverflow, bool compress);
void MemFile_InitForReading(MemoryFile *memFile, int size, uint8_t *buffer, bool compress);
// A writer lays down each segment's length word when the next segment starts (or at
// MemFile_StartSegment(-1)); segments are written in order from 0.
void MemFile_InitForWriting(MemoryFile *memFile, int size, uint8_t *buffer, bool errorOnOverflow, bool compress);
bool MemFile_IsReading(const MemoryFile *memFile);
void MemFile_StartSegment(MemoryFile *memFile, int index);
uint8_t *MemFile_GetSegmentStart(MemoryFile *memFile, int index);
void MemFile_EndSegment(MemoryFile *memFile);
void MemFile_WriteData(MemoryFile *memFile, int size, const void *data);
void MemFile_ArchiveData(MemoryFile *memFile, int size, void *data);
void MemFile_ReadData(MemoryFile *memFile, int byteCount, void *dest);
const char *MemFile_ReadString(MemoryFile *memFile);
// Four bytes as stored, taken as a float (0 past the end); the caller checks what it may hold.
float MemFile_ReadFloat(MemoryFile *memFile);
// Four bytes as stored, taken as a 32-bit value (0 past the end).
int32_t MemFile_ReadInt(MemoryFile *memFile);
