#pragma once
// The movie decoder the renderer's cinematics play through. This machine has no such library:
// this layer reads a small container of its own ("VBK1": a 28-byte header of width, height,
// frame count, frame rate, rate divisor and flags, then per frame one Y, Cr, Cb and alpha value
// that fills its planes), decodes on the calling thread and keeps the calls' contracts.
#include <cstdint>

enum : uint32_t {
    BINK_OPEN_FROM_MEMORY = 0x04000000, // the source is a BinkMemorySource, not a path
    BINK_CONTAINER_HEADER_SIZE = 28,
    BINK_CONTAINER_MAX_SIDE = 2048,
    BINK_CONTAINER_MAX_FRAMES = 100000,
    BINK_CONTAINER_FLAG_ALPHA = 0x1,
    BINK_MAX_FRAME_BUFFERS = 2,
    BINK_IO_SUSPEND = 1,
    BINK_IO_RESUME = 2,
    BINK_IO_WAIT = 0x80000000,
};

// A movie held in memory: its bytes and their count (the count bounds every read).
struct BinkMemorySource {
    const void *data;
    uint32_t size;
};

struct BinkPlane {
    void *Buffer;
    uint32_t BufferPitch;
};

struct BinkFramePlaneSet {
    BinkPlane YPlane;
    BinkPlane cRPlane;
    BinkPlane cBPlane;
    BinkPlane APlane; // Buffer null when the movie has no alpha
};

struct BinkFrameBuffers {
    int32_t TotalFrames; // always BINK_MAX_FRAME_BUFFERS
    uint32_t YABufferWidth;
    uint32_t YABufferHeight;
    uint32_t cRcBBufferWidth;
    uint32_t cRcBBufferHeight;
    uint32_t FrameNum; // the buffer the next decode writes into (0 or 1)
    bool HasAlpha;
    BinkFramePlaneSet Frames[BINK_MAX_FRAME_BUFFERS];
};

struct BinkRealtime {
    uint32_t ReadBufferSize; // bytes the read buffer can hold
    uint32_t ReadBufferUsed; // bytes buffered ahead
};

struct BINK {
    uint32_t Width;
    uint32_t Height;
    uint32_t Frames;
    uint32_t FrameNum; // 1-based frame shown next
    uint32_t FrameRate;
    uint32_t FrameRateDiv;
    // The layer's own state.
    uint32_t flags;
    uint32_t ioSize;
    uint32_t buffered; // bytes buffered ahead of the read position: none shows as an under-run
    uint32_t movieBytes;
    uint32_t paused;
    uint32_t decodedFrames; // decodes since the last BinkGetRects
    uint32_t asyncPending;
    const uint8_t *frameValues; // 4 bytes a frame
    void (*freeBlock)(void *block); // how the movie's block goes back (null: the C heap)
    BinkFrameBuffers buffers;
};
typedef BINK *HBINK;

typedef void *(*BinkAllocFn)(uint32_t bytes);
typedef void (*BinkFreeFn)(void *block);

// Opens a container file (path) or, with BINK_OPEN_FROM_MEMORY, a BinkMemorySource; null on
// failure with the reason in BinkGetError.
HBINK BinkOpen(const void *source, uint32_t flags);
void BinkClose(HBINK bink);
// Decodes the current frame into buffer FrameNum of the registered frame buffers.
int32_t BinkDoFrame(HBINK bink);
int32_t BinkDoFrameAsync(HBINK bink, uint32_t yThread, uint32_t otherThread);
// True once the decode started by BinkDoFrameAsync is done.
int32_t BinkDoFrameAsyncWait(HBINK bink, int32_t microseconds);
// Steps to the next frame (after the last, back to 1) and to the other frame buffer.
void BinkNextFrame(HBINK bink);
int32_t BinkPause(HBINK bink, int32_t pause);
void BinkGetRealtime(HBINK bink, BinkRealtime *out, uint32_t frames);
// The count of changed rectangles since the last call (one per decoded frame, at most 1).
int32_t BinkGetRects(HBINK bink, uint32_t flags);
void BinkGetFrameBuffersInfo(HBINK bink, BinkFrameBuffers *out);
void BinkRegisterFrameBuffers(HBINK bink, const BinkFrameBuffers *buffers);
// Allocation used for the movies opened next; null functions mean the C heap.
void BinkSetMemory(BinkAllocFn alloc, BinkFreeFn free);
void BinkSetIOSize(uint32_t bytes);
void BinkSetSoundTrack(uint32_t trackCount, const uint32_t *tracks);
uint32_t BinkControlBackgroundIO(HBINK bink, uint32_t control);
int32_t BinkStartAsyncThread(int32_t threadIndex, const void *param);
int32_t BinkRequestStopAsyncThread(int32_t threadIndex);
int32_t BinkWaitStopAsyncThread(int32_t threadIndex);
// The reason of the last failed call; empty after a call that succeeded.
const char *BinkGetError();
