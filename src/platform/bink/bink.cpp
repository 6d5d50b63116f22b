/*
 * Plays small movie containers in which a frame is four bytes, one fill value for each plane.
 * BinkOpen checks the container and copies the frame values into a single block behind the BINK,
 * so the source bytes are not needed afterwards. A player then registers its planes, decodes the
 * current frame into one of two buffers and steps on with BinkNextFrame, which swaps the buffers.
 * The allocator, read size and error text are shared by the whole process, and the first two are
 * captured by a movie when it opens.
 */
#include "platform/bink/bink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char s_error[256];
// Null selects malloc. A movie stores the matching free function when it opens, so changing these
// two later does not affect movies already open.
BinkAllocFn s_alloc;
BinkFreeFn s_free;
uint32_t s_ioSize;
bool s_asyncThreadRunning[8];

void SetError(const char *text)
{
    snprintf(s_error, sizeof(s_error), "%s", text);
}

void ClearError()
{
    s_error[0] = 0;
}

// Little-endian whatever the host: 00 01 00 00 reads as 256. The top byte is cast before the shift
// because a value of 128 or more would not fit a signed int.
uint32_t ReadU32(const uint8_t *bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Checks the header against the bytes present; fills the movie's numbers.
bool ParseContainer(const uint8_t *data, uint32_t size, BINK *out)
{
    // The size test comes first, so memcmp and the header reads below stay inside the data.
    if (size < BINK_CONTAINER_HEADER_SIZE || memcmp(data, "VBK1", 4) != 0) {
        SetError("not a movie file");
        return false;
    }
    out->Width = ReadU32(data + 4);
    out->Height = ReadU32(data + 8);
    out->Frames = ReadU32(data + 12);
    out->FrameRate = ReadU32(data + 16);
    out->FrameRateDiv = ReadU32(data + 20);
    out->flags = ReadU32(data + 24);
    if (!out->Width || !out->Height || out->Width > BINK_CONTAINER_MAX_SIDE || out->Height > BINK_CONTAINER_MAX_SIDE) {
        SetError("bad movie dimensions");
        return false;
    }
    // The frame cap also keeps Frames * 4 far from overflowing 32 bits, and the nonzero divisor
    // lets a rate be computed from the two numbers.
    if (!out->Frames || out->Frames > BINK_CONTAINER_MAX_FRAMES || !out->FrameRate || !out->FrameRateDiv) {
        SetError("bad frame count or rate");
        return false;
    }
    // Dividing the bytes left avoids multiplying an unchecked count. A 40-byte file has 12 bytes
    // after the header, enough for 3 frames; a header claiming 4 is refused.
    if ((size - BINK_CONTAINER_HEADER_SIZE) / 4 < out->Frames) {
        SetError("movie file is truncated");
        return false;
    }
    return true;
}

// A block from the caller's allocator without a free function stays with the caller.
void KeepBlock(void *)
{
}

void *Alloc(uint32_t bytes)
{
    return s_alloc ? s_alloc(bytes) : malloc(bytes);
}

// Reads a whole container file; null (with the error set) when it cannot.
uint8_t *ReadFile(const char *path, uint32_t *size)
{
    char osPath[512];
    snprintf(osPath, sizeof(osPath), "%s", path);
    for (char *c = osPath; *c; ++c)
        if (*c == '\\')
            *c = '/';
    FILE *file = fopen(osPath, "rb");
    if (!file) {
        SetError("file not found");
        return nullptr;
    }
    uint8_t *bytes = nullptr;
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        length = ftell(file);
    // No valid movie needs more than 28 + 4 * 100000 = 400028 bytes, so a longer file is read only
    // up to there.
    const uint32_t limit = BINK_CONTAINER_HEADER_SIZE + 4 * BINK_CONTAINER_MAX_FRAMES;
    if (length < 0 || fseek(file, 0, SEEK_SET) != 0) {
        SetError("file cannot be read");
    } else {
        *size = static_cast<uint32_t>(length) < limit ? static_cast<uint32_t>(length) : limit;
        // An empty file still gets one byte, so a null result means a failed allocation and
        // ParseContainer is left to reject the content.
        bytes = static_cast<uint8_t *>(malloc(*size ? *size : 1));
        if (!bytes || fread(bytes, 1, *size, file) != *size) {
            SetError("file cannot be read");
            free(bytes);
            bytes = nullptr;
        }
    }
    fclose(file);
    return bytes;
}

HBINK OpenBytes(const uint8_t *data, uint32_t size, uint32_t flags)
{
    // Parsed on the stack first, so a bad container is refused before the caller's allocator is
    // asked for anything.
    BINK header = {};
    if (!ParseContainer(data, size, &header))
        return nullptr;
    const uint32_t frameBytes = header.Frames * 4;
    // The BINK and its frame values share one block, which is why BinkClose has a single pointer
    // to release.
    auto *bink = static_cast<BINK *>(Alloc(sizeof(BINK) + frameBytes));
    if (!bink) {
        SetError("out of movie memory");
        return nullptr;
    }
    *bink = header;
    // Three cases: no allocator leaves null and BinkClose uses free; an allocator with a free
    // function uses that one; an allocator alone gets KeepBlock.
    bink->freeBlock = s_alloc ? (s_free ? s_free : KeepBlock) : nullptr;
    // The caller's open flags are kept, with only the alpha bit taken from the file.
    bink->flags = flags | (header.flags & BINK_CONTAINER_FLAG_ALPHA);
    bink->FrameNum = 1;
    bink->ioSize = s_ioSize;
    // The movie counts as fully buffered from the start, and nothing lowers this afterwards.
    bink->buffered = size;
    bink->movieBytes = size;
    auto *values = reinterpret_cast<uint8_t *>(bink + 1);
    memcpy(values, data + BINK_CONTAINER_HEADER_SIZE, frameBytes);
    bink->frameValues = values;
    bink->buffers.TotalFrames = BINK_MAX_FRAME_BUFFERS;
    bink->buffers.YABufferWidth = header.Width;
    bink->buffers.YABufferHeight = header.Height;
    // Chroma planes are half size, rounded up so an odd edge is covered: a width of 5 gives 3.
    bink->buffers.cRcBBufferWidth = (header.Width + 1) / 2;
    bink->buffers.cRcBBufferHeight = (header.Height + 1) / 2;
    bink->buffers.HasAlpha = (header.flags & BINK_CONTAINER_FLAG_ALPHA) != 0;
    ClearError();
    return bink;
}

// Writes only width bytes of a row and steps by the pitch, so padding between rows is untouched. A
// plane without a buffer is skipped, as for a movie without alpha.
void FillPlane(const BinkPlane &plane, uint32_t width, uint32_t height, uint8_t value)
{
    if (!plane.Buffer)
        return;
    for (uint32_t row = 0; row < height; ++row)
        memset(static_cast<uint8_t *>(plane.Buffer) + row * plane.BufferPitch, value, width);
}

void Decode(HBINK bink)
{
    // FrameNum counts from 1: frame 3 reads bytes 8 to 11.
    const uint8_t *values = bink->frameValues + (bink->FrameNum - 1) * 4;
    const BinkFramePlaneSet &set = bink->buffers.Frames[bink->buffers.FrameNum & 1];
    const BinkFrameBuffers &b = bink->buffers;
    FillPlane(set.YPlane, b.YABufferWidth, b.YABufferHeight, values[0]);
    FillPlane(set.cRPlane, b.cRcBBufferWidth, b.cRcBBufferHeight, values[1]);
    FillPlane(set.cBPlane, b.cRcBBufferWidth, b.cRcBBufferHeight, values[2]);
    FillPlane(set.APlane, b.YABufferWidth, b.YABufferHeight, values[3]);
    // Set rather than added to, so two decodes before BinkGetRects still report one rectangle.
    bink->decodedFrames = 1;
}

bool ValidThread(int32_t threadIndex)
{
    return threadIndex >= 0 && threadIndex < 8;
}

} // namespace

HBINK BinkOpen(const void *source, uint32_t flags)
{
    if (!source) {
        SetError("no movie source");
        return nullptr;
    }
    if (flags & BINK_OPEN_FROM_MEMORY) {
        const auto *memory = static_cast<const BinkMemorySource *>(source);
        if (!memory->data) {
            SetError("no movie source");
            return nullptr;
        }
        return OpenBytes(static_cast<const uint8_t *>(memory->data), memory->size, flags);
    }
    uint32_t size = 0;
    uint8_t *bytes = ReadFile(static_cast<const char *>(source), &size);
    if (!bytes)
        return nullptr;
    HBINK bink = OpenBytes(bytes, size, flags);
    // OpenBytes has copied the frame values or failed; in both cases the file's bytes are finished
    // with.
    free(bytes);
    return bink;
}

void BinkClose(HBINK bink)
{
    if (bink && bink->freeBlock)
        bink->freeBlock(bink);
    else if (bink)
        free(bink);
    // This runs for a null movie too, so read BinkGetError before closing after a failed open.
    ClearError();
}

int32_t BinkDoFrame(HBINK bink)
{
    if (!bink)
        return 0;
    Decode(bink);
    return 1;
}

int32_t BinkDoFrameAsync(HBINK bink, uint32_t, uint32_t)
{
    if (!bink)
        return 0;
    // The frame is complete before this returns; asyncPending only lets the wait call pair up with
    // it.
    Decode(bink);
    bink->asyncPending = 1;
    return 1;
}

int32_t BinkDoFrameAsyncWait(HBINK bink, int32_t)
{
    if (!bink || !bink->asyncPending)
        return 1;
    bink->asyncPending = 0;
    return 1;
}

void BinkNextFrame(HBINK bink)
{
    if (!bink)
        return;
    // With 3 frames the order is 1, 2, 3, 1. The buffer flips independently of the wrap, so after
    // an odd frame count frame 1 lands in the other buffer.
    bink->FrameNum = bink->FrameNum >= bink->Frames ? 1 : bink->FrameNum + 1;
    bink->buffers.FrameNum ^= 1;
}

int32_t BinkPause(HBINK bink, int32_t pause)
{
    if (bink)
        bink->paused = pause ? 1 : 0;
    return pause;
}

void BinkGetRealtime(HBINK bink, BinkRealtime *out, uint32_t)
{
    if (!out)
        return;
    *out = {};
    if (!bink)
        return;
    // A movie smaller than the read buffer fills it once all of it is read.
    out->ReadBufferSize = bink->movieBytes < bink->ioSize ? bink->movieBytes : bink->ioSize;
    out->ReadBufferUsed = bink->buffered < out->ReadBufferSize ? bink->buffered : out->ReadBufferSize;
}

int32_t BinkGetRects(HBINK bink, uint32_t)
{
    if (!bink)
        return 0;
    const int32_t count = static_cast<int32_t>(bink->decodedFrames);
    // Reading the count consumes it, so a second call without a new decode returns 0.
    bink->decodedFrames = 0;
    return count;
}

void BinkGetFrameBuffersInfo(HBINK bink, BinkFrameBuffers *out)
{
    if (bink && out)
        *out = bink->buffers;
}

void BinkRegisterFrameBuffers(HBINK bink, const BinkFrameBuffers *buffers)
{
    if (!bink || !buffers)
        return;
    const uint32_t frameNum = bink->buffers.FrameNum;
    // Only the plane pointers and pitches are taken; the dimensions stay those of the movie. The
    // plane memory remains the caller's, and BinkClose does not free it.
    for (uint32_t i = 0; i < BINK_MAX_FRAME_BUFFERS; ++i)
        bink->buffers.Frames[i] = buffers->Frames[i];
    bink->buffers.FrameNum = frameNum;
}

void BinkSetMemory(BinkAllocFn alloc, BinkFreeFn free)
{
    s_alloc = alloc;
    s_free = free;
}

void BinkSetIOSize(uint32_t bytes)
{
    s_ioSize = bytes;
}

void BinkSetSoundTrack(uint32_t, const uint32_t *)
{
}

uint32_t BinkControlBackgroundIO(HBINK, uint32_t)
{
    return 0;
}

int32_t BinkStartAsyncThread(int32_t threadIndex, const void *)
{
    if (!ValidThread(threadIndex))
        return 0;
    s_asyncThreadRunning[threadIndex] = true;
    return 1;
}

int32_t BinkRequestStopAsyncThread(int32_t threadIndex)
{
    // Reports whether the slot is running but does not clear it; BinkWaitStopAsyncThread does
    // that, so a second wait returns 0.
    return ValidThread(threadIndex) && s_asyncThreadRunning[threadIndex];
}

int32_t BinkWaitStopAsyncThread(int32_t threadIndex)
{
    if (!ValidThread(threadIndex) || !s_asyncThreadRunning[threadIndex])
        return 0;
    s_asyncThreadRunning[threadIndex] = false;
    return 1;
}

const char *BinkGetError()
{
    return s_error;
}
