/*
 * Reads and writes a caller's buffer as a row of segments, each led by a word that holds its
 * length. Small writes gather in the cache and reach the buffer when it is flushed, either as
 * plain bytes or as one compressed block behind its own length word; reading a compressed file
 * runs the same path backwards through the cache. Once memoryOverflow is set, writes are dropped
 * and reads give zeros. The reader must ask for data in the order and sizes in which it was
 * written.
 */
#include "universal/memfile.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_largelocal.h"

static const char *const MEMFILE_WRITE_CORRUPT = "Trying to write corrupted file";
static const char *const MEMFILE_READ_CORRUPT = "Trying to read corrupted file";
static const char *const MEMFILE_OUT_OF_MEMORY = "MemFile_EndSegment: Out of memory";

static const int MEMFILE_LENGTH_WORD = 4;
static const int MEMFILE_STRING_MAX = 1024;

static bool s_lzoInitialized;

// The flag is set first so that it stands whether or not Com_Error returns. The text goes through
// "%s" and is never taken as a format.
static void MemFile_Overflow(MemoryFile *memFile, const char *text, conChannel_t channel)
{
    memFile->memoryOverflow = true;
    if (memFile->errorOnOverflow)
        Com_Error(ERR_DROP, "%s", text);
    Com_Printf(channel, "%s", text);
}

// Copies byte-wise because a word can lie at any offset: a plain segment with 5 bytes of data puts
// the next length word at offset 9. The caller checks the range.
static int32_t MemFile_ReadWord(const MemoryFile *memFile, int offset)
{
    int32_t value;
    memcpy(&value, memFile->buffer + offset, sizeof(value));
    return value;
}

static void MemFile_WriteWord(MemoryFile *memFile, int offset, int32_t value)
{
    memcpy(memFile->buffer + offset, &value, sizeof(value));
}

// Common part of both set-ups. It does not touch isWriting, which the two callers below set before
// they come here.
void MemFile_Init(MemoryFile *memFile, int size, uint8_t *buffer, bool errorOnOverflow, bool compress)
{
    // The compression library must be initialised before its first use; once per process is
    // enough.
    if (!s_lzoInitialized) {
        const int result = lzo_init();
        ASSERT(result == LZO_E_OK);
        s_lzoInitialized = true;
    }
    ASSERT(memFile);
    ASSERT(buffer);
    ASSERT(size > 0);
    memFile->buffer = buffer;
    memFile->bufferSize = size;
    memFile->bytesUsed = 0;
    memFile->cacheBufferUsed = 0;
    memFile->cacheBufferAvail = 0;
    // No segment is open yet, so the first MemFile_StartSegment of a writer has nothing to close.
    memFile->segmentIndex = -1;
    memFile->segmentStart = 0;
    memFile->errorOnOverflow = errorOnOverflow;
    memFile->memoryOverflow = false;
    memFile->compress = compress;
}

// Starts directly behind segment 0's length word, so the first segment can be read without
// MemFile_StartSegment. Overflow while reading is always raised as an error.
void MemFile_InitForReading(MemoryFile *memFile, int size, uint8_t *buffer, bool compress)
{
    memFile->isWriting = false;
    MemFile_Init(memFile, size, buffer, true, compress);
    memFile->segmentIndex = 0;
    // A buffer shorter than a word, say 2 bytes, puts the position at its end, and the first read
    // then fails in the normal way.
    memFile->bytesUsed = std::min(MEMFILE_LENGTH_WORD, size);
    memFile->cacheBufferUsed = 0;
    memFile->cacheBufferAvail = 0;
}

void MemFile_InitForWriting(MemoryFile *memFile, int size, uint8_t *buffer, bool errorOnOverflow, bool compress)
{
    memFile->isWriting = true;
    MemFile_Init(memFile, size, buffer, errorOnOverflow, compress);
}

bool MemFile_IsReading(const MemoryFile *memFile)
{
    return !memFile->isWriting;
}

// Offset of a segment's length word, or -1 (after the overflow) when the length words that lead
// to it do not fit the buffer.
static int MemFile_FindSegment(MemoryFile *memFile, int index)
{
    // A length counts its own word, so lengths of 10 and 20 put segment 1 at offset 10 and segment
    // 2 at offset 30. The wanted segment's own length is not examined.
    int segmentStart = 0;
    for (int i = 0;; ++i) {
        if (segmentStart + MEMFILE_LENGTH_WORD > memFile->bufferSize)
            break;
        if (i == index)
            return segmentStart;
        const int32_t length = MemFile_ReadWord(memFile, segmentStart);
        // A length of at least 4 makes sure the walk moves forward, and comparing with what is
        // left avoids a sum that could overflow.
        if (length < MEMFILE_LENGTH_WORD || length > memFile->bufferSize - segmentStart)
            break;
        segmentStart += length;
    }
    MemFile_Overflow(memFile, MEMFILE_READ_CORRUPT, CON_CHANNEL_FILES);
    return -1;
}

// Gives the address of the segment's length word, not of its data, and null after an overflow.
uint8_t *MemFile_GetSegmentStart(MemoryFile *memFile, int index)
{
    ASSERT(index >= 0 && index < SAVE_SEGMENT_COUNT);
    ASSERT(!memFile->memoryOverflow);
    if (memFile->memoryOverflow)
        return nullptr;
    const int offset = MemFile_FindSegment(memFile, index);
    return offset < 0 ? nullptr : memFile->buffer + offset;
}

// The flush must come first, as the length has to cover bytes still in the cache. A segment at
// offset 0 with 100 plain bytes gets the length 104.
static void MemFile_CloseWrittenSegment(MemoryFile *memFile)
{
    MemFile_EndSegment(memFile);
    if (memFile->memoryOverflow)
        return;
    MemFile_WriteWord(memFile, memFile->segmentStart, memFile->bytesUsed - memFile->segmentStart);
}

// When writing, closes the open segment and begins the next at the current end; -1 just closes.
// When reading, moves to the given segment. The reader finds segments by counting, so a writer's
// index does not decide where its data lands.
void MemFile_StartSegment(MemoryFile *memFile, int index)
{
    ASSERT(((index >= -1) && (index < SAVE_SEGMENT_COUNT)));
    if (memFile->memoryOverflow)
        return;

    if (memFile->isWriting) {
        if (memFile->segmentIndex >= 0)
            MemFile_CloseWrittenSegment(memFile);
        // Closing can overflow, and no new segment may be begun after that.
        if (memFile->memoryOverflow)
            return;
        memFile->segmentIndex = index;
        if (index < 0)
            return;
        if (memFile->bytesUsed + MEMFILE_LENGTH_WORD > memFile->bufferSize) {
            MemFile_Overflow(memFile, MEMFILE_WRITE_CORRUPT, CON_CHANNEL_FILES);
            return;
        }
        memFile->segmentStart = memFile->bytesUsed;
        // Zero holds the place until MemFile_CloseWrittenSegment knows the length.
        MemFile_WriteWord(memFile, memFile->segmentStart, 0);
        memFile->bytesUsed += MEMFILE_LENGTH_WORD;
        memFile->cacheBufferUsed = 0;
        return;
    }

    memFile->segmentIndex = index;
    if (index < 0)
        return;
    const int offset = MemFile_FindSegment(memFile, index);
    if (offset < 0)
        return;
    memFile->bytesUsed = offset + MEMFILE_LENGTH_WORD;
    // Drops what was decompressed from the old position; with both counters equal, the next read
    // fetches a new block.
    memFile->cacheBufferUsed = 0;
    memFile->cacheBufferAvail = 0;
}

// Flushes the cache to the buffer. The segment's length word is not written here, so this may run
// many times within one segment.
void MemFile_EndSegment(MemoryFile *memFile)
{
    if (memFile->memoryOverflow)
        return;
    const int n = memFile->cacheBufferUsed;
    if (!memFile->compress) {
        if (memFile->bytesUsed + n > memFile->bufferSize) {
            MemFile_Overflow(memFile, MEMFILE_WRITE_CORRUPT, CON_CHANNEL_FILES);
            return;
        }
        memcpy(memFile->buffer + memFile->bytesUsed, memFile->cacheBuffer, n);
        memFile->bytesUsed += n;
    } else if (n > 0) {
        // Room for the length word and the worst case of LZO1X-1 output.
        const int worstCase = n + n / 16 + 64 + 3;
        // Checked against the worst case before compressing, since the compressor is not told
        // where the buffer ends. For 1,600 cached bytes that is 1,767 plus the 4-byte word, even
        // if the result turns out smaller. An empty cache writes no block.
        if (memFile->bytesUsed + MEMFILE_LENGTH_WORD + worstCase > memFile->bufferSize) {
            MemFile_Overflow(memFile, MEMFILE_OUT_OF_MEMORY, CON_CHANNEL_ERROR);
            return;
        }
        LargeLocal workMem(LZO1X_1_11_MEM_COMPRESS);
        const int lengthWord = memFile->bytesUsed;
        lzo_uint compressedLen = 0;
        const int result = lzo1x_1_11_compress(memFile->cacheBuffer, n,
                                               memFile->buffer + lengthWord + MEMFILE_LENGTH_WORD, &compressedLen,
                                               workMem.GetBuf());
        ASSERT(result == LZO_E_OK);
        MemFile_WriteWord(memFile, lengthWord, static_cast<int32_t>(compressedLen));
        memFile->bytesUsed += MEMFILE_LENGTH_WORD + static_cast<int>(compressedLen);
    }
    memFile->cacheBufferUsed = 0;
}

// Flushes the cache first so that earlier archived bytes keep their place ahead of these. Plain
// data then goes straight to the buffer.
void MemFile_WriteData(MemoryFile *memFile, int size, const void *data)
{
    MemFile_EndSegment(memFile);
    if (memFile->memoryOverflow)
        return;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    if (memFile->compress) {
        int remaining = size;
        // The last piece stays in the cache for a later flush. For 70,000 bytes, two pieces of
        // 32,760 are written out and 4,480 remain.
        while (remaining > 0) {
            const int piece = std::min(remaining, static_cast<int>(MEMFILE_CACHE_SIZE));
            memcpy(memFile->cacheBuffer, bytes, piece);
            memFile->cacheBufferUsed = piece;
            bytes += piece;
            remaining -= piece;
            if (remaining > 0) {
                MemFile_EndSegment(memFile);
                if (memFile->memoryOverflow)
                    return;
            }
        }
        return;
    }
    if (memFile->bytesUsed + size > memFile->bufferSize) {
        MemFile_Overflow(memFile, MEMFILE_WRITE_CORRUPT, CON_CHANNEL_FILES);
        return;
    }
    memcpy(memFile->buffer + memFile->bytesUsed, bytes, size);
    memFile->bytesUsed += size;
}

// Decompresses the next block into the cache; false (after the overflow) when it is damaged.
static bool MemFile_ReadBlock(MemoryFile *memFile)
{
    const int remaining = memFile->bufferSize - memFile->bytesUsed;
    if (remaining < MEMFILE_LENGTH_WORD) {
        MemFile_Overflow(memFile, MEMFILE_READ_CORRUPT, CON_CHANNEL_FILES);
        return false;
    }
    const int32_t compressedLen = MemFile_ReadWord(memFile, memFile->bytesUsed);
    // The length comes from the data, so it must be positive and fit in what is left of the buffer
    // before it is used.
    if (compressedLen <= 0 || compressedLen > remaining - MEMFILE_LENGTH_WORD) {
        MemFile_Overflow(memFile, MEMFILE_READ_CORRUPT, CON_CHANNEL_FILES);
        return false;
    }
    // Goes in as the room in the cache and comes back as the number of bytes produced. An empty
    // result counts as damage because the writer never stores an empty block.
    lzo_uint len = sizeof(memFile->cacheBuffer);
    const int result = lzo1x_decompress_safe(memFile->buffer + memFile->bytesUsed + MEMFILE_LENGTH_WORD,
                                             compressedLen, memFile->cacheBuffer, &len, nullptr);
    if (result != LZO_E_OK || len > sizeof(memFile->cacheBuffer) || len == 0) {
        MemFile_Overflow(memFile, MEMFILE_READ_CORRUPT, CON_CHANNEL_FILES);
        return false;
    }
    // The position moves on only after the block has decompressed without error.
    memFile->bytesUsed += MEMFILE_LENGTH_WORD + compressedLen;
    memFile->cacheBufferAvail = static_cast<int>(len);
    memFile->cacheBufferUsed = 0;
    return true;
}

// Plain reads are all or nothing. A compressed read can take bytes from several blocks; if a later
// one is damaged, the bytes already copied stay and the rest of dest is zeroed.
void MemFile_ReadData(MemoryFile *memFile, int byteCount, void *dest)
{
    ASSERT(!memFile->isWriting);
    ASSERT(memFile->buffer);
    ASSERT_MSG(memFile->bytesUsed >= 0 && memFile->bytesUsed <= memFile->bufferSize,
               "memFile->bytesUsed not in [0, memFile->bufferSize]\n\t%i not in [%i, %i]", memFile->bytesUsed, 0,
               memFile->bufferSize);
    ASSERT((byteCount >= 0));
    if (byteCount <= 0)
        return;
    uint8_t *out = static_cast<uint8_t *>(dest);
    // Whatever cannot be read reads as zeros.
    if (memFile->memoryOverflow) {
        memset(out, 0, byteCount);
        return;
    }

    if (!memFile->compress) {
        if (memFile->bytesUsed + byteCount > memFile->bufferSize) {
            // Zeroed before the report, so dest is filled even if the error call does not return.
            memset(out, 0, byteCount);
            MemFile_Overflow(memFile, MEMFILE_READ_CORRUPT, CON_CHANNEL_FILES);
            return;
        }
        memcpy(out, memFile->buffer + memFile->bytesUsed, byteCount);
        memFile->bytesUsed += byteCount;
        return;
    }

    int remaining = byteCount;
    while (remaining > 0) {
        // Equal counters mean the cache is used up, or was never filled.
        if (memFile->cacheBufferUsed == memFile->cacheBufferAvail) {
            if (!MemFile_ReadBlock(memFile)) {
                memset(out, 0, remaining);
                return;
            }
        }
        const int piece = std::min(remaining, memFile->cacheBufferAvail - memFile->cacheBufferUsed);
        memcpy(out, memFile->cacheBuffer + memFile->cacheBufferUsed, piece);
        memFile->cacheBufferUsed += piece;
        out += piece;
        remaining -= piece;
    }
}

// One call serves both loading and saving, depending on how the file was set up. Small writes wait
// in the cache, so bytesUsed lags behind until the next flush.
void MemFile_ArchiveData(MemoryFile *memFile, int size, void *data)
{
    if (!memFile->isWriting) {
        MemFile_ReadData(memFile, size, data);
        return;
    }
    if (memFile->memoryOverflow)
        return;
    // Exactly full counts as too much: with 32,000 bytes cached, another 760 go to
    // MemFile_WriteData, which flushes the 32,000 and starts the cache again with the 760.
    if (memFile->cacheBufferUsed + size >= MEMFILE_CACHE_SIZE) {
        MemFile_WriteData(memFile, size, data);
        return;
    }
    memcpy(memFile->cacheBuffer + memFile->cacheBufferUsed, data, size);
    memFile->cacheBufferUsed += size;
}

template <class T> static T MemFile_ReadValue(MemoryFile *memFile)
{
    T value{};
    MemFile_ReadData(memFile, sizeof(value), &value);
    return value;
}

float MemFile_ReadFloat(MemoryFile *memFile) { return MemFile_ReadValue<float>(memFile); }

int32_t MemFile_ReadInt(MemoryFile *memFile) { return MemFile_ReadValue<int32_t>(memFile); }

// Returns a static buffer that the next call overwrites, so the caller must copy what it wants to
// keep. The text may have at most 1,023 characters before its terminator.
const char *MemFile_ReadString(MemoryFile *memFile)
{
    static char s_string[MEMFILE_STRING_MAX];
    if (memFile->memoryOverflow)
        return "";
    for (int len = 0; len < MEMFILE_STRING_MAX; ++len) {
        char c;
        MemFile_ReadData(memFile, 1, &c);
        // Tested after every byte, because a failed read delivers a zero that would pass for the
        // end of the string.
        if (memFile->memoryOverflow)
            return "";
        s_string[len] = c;
        if (!c)
            return s_string;
    }
    // No terminator within the buffer. This is raised as an error whatever errorOnOverflow says.
    memFile->memoryOverflow = true;
    Com_Error(ERR_DROP, "%s", MEMFILE_READ_CORRUPT);
    return "";
}
