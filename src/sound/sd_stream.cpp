// The stream reader: each open stream's two buffers are filled in turn from the streamed asset
// bank file through the stream layer, and emptied in the same turn by the mixer's decoder.
#include "sound/sd_driver_local.h"

#include <algorithm>
#include <thread>

#include "universal/assertive.h"
#include "universal/com_stream.h"

enum : int {
    SD_STREAM_CANCEL_WAITS = 1000000,
};

static uint8_t s_streamMemory[SD_STREAM_COUNT][2][SD_STREAM_BUFFER_BYTES];

// Priming reads a request's range once, ahead of the sound, into a buffer of its own: the file's
// start is then at hand (in the file system's cache) when the sound's stream opens. The slot is
// free again once the read has ended, or at once when there is nothing to read.
enum : int32_t {
    SD_PRIME_IDLE = 0,
    SD_PRIME_READING = 1,
    SD_PRIME_READ = 2,
};
struct SdPrimeRead {
    std::atomic<int32_t> state;
    int32_t requestId;
};
static SdPrimeRead s_primeReads[SD_PRIME_REQUEST_COUNT];
static uint8_t s_primeMemory[SD_PRIME_REQUEST_COUNT][SD_PRIME_MAX_BYTES];

void SD_StreamAttachBuffers(SdStream *stream)
{
    const int index = static_cast<int>(stream - g_sd.streams);
    ASSERT(index >= 0 && index < SD_STREAM_COUNT);
    for (int b = 0; b < 2; ++b) {
        stream->buffers[b] = s_streamMemory[index][b];
        stream->buffersSubmitted[b] = 0;
        stream->bufferState[b].store(SD_STREAM_BUFFER_FREE);
        stream->requestIds[b] = -1;
        stream->refs[b] = SdStreamBufferRef{stream, b};
    }
    stream->readOffset = 0;
    stream->nextFill = stream->nextConsume = 0;
    stream->consumeOffset = stream->consumed = 0;
    stream->readFailed.store(0);
}

static bool SD_ReadEnded(int kind)
{
    return kind == 1 || kind == 2 || kind == STREAM_COMPLETE_CANCELLED || kind == STREAM_COMPLETE_READ_ERROR ||
           kind == STREAM_COMPLETE_EOF || kind == STREAM_COMPLETE_FINISHED;
}

// On the stream layer's thread.
static void SD_StreamReadDone(int, int kind, unsigned int bytes, void *userData)
{
    if (!SD_ReadEnded(kind))
        return;
    const SdStreamBufferRef *ref = static_cast<const SdStreamBufferRef *>(userData);
    SdStream *stream = ref->stream;
    const bool read = kind == STREAM_COMPLETE_FINISHED || kind == STREAM_COMPLETE_EOF;
    if (!read)
        stream->readFailed.store(1);
    std::atomic_ref<uint32_t>(stream->buffersSubmitted[ref->index]).store(read ? bytes : 0);
    stream->bufferState[ref->index].store(SD_STREAM_BUFFER_FILLED);
    if (read && bytes && stream->hasData)
        stream->hasData->store(1);
    stream->pendingReads.fetch_sub(1);
}

static void SD_StreamFill(SdStream *stream)
{
    // A bank whose streamed file is not open gives no handle: nothing will come.
    if (stream->streamHandle < 0) {
        stream->readFailed.store(1);
        return;
    }
    const uint32_t size = stream->entry->size;
    for (int turn = 0; turn < 2; ++turn) {
        const uint32_t b = stream->nextFill;
        if (stream->bufferState[b].load() != SD_STREAM_BUFFER_FREE || stream->readFailed.load())
            return;
        if (stream->readOffset >= size) {
            if (!stream->entry->looping || !size)
                return;
            stream->readOffset = 0; // a looping asset is read again from its start
        }
        const uint32_t bytes = std::min<uint32_t>(SD_STREAM_BUFFER_BYTES, size - stream->readOffset);
        stream->bufferState[b].store(SD_STREAM_BUFFER_READING);
        stream->pendingReads.fetch_add(1);
        if (!Stream_Read(stream->streamHandle, stream->entry->offset + stream->readOffset, bytes, stream->buffers[b], 0,
                         SD_StreamReadDone, &stream->refs[b], &stream->requestIds[b])) {
            // Refused (the stream layer is down or the file closed): asked again next update.
            stream->bufferState[b].store(SD_STREAM_BUFFER_FREE);
            stream->pendingReads.fetch_sub(1);
            return;
        }
        stream->readOffset += bytes;
        stream->nextFill = b ^ 1u;
    }
}

// On the stream layer's thread.
static void SD_PrimeReadDone(int, int kind, unsigned int, void *userData)
{
    if (SD_ReadEnded(kind))
        static_cast<SdPrimeRead *>(userData)->state.store(SD_PRIME_READ);
}

static void SD_ConsumePrimeRequests()
{
    for (int i = 0; i < SD_PRIME_REQUEST_COUNT; ++i) {
        SdPrimeRequest &request = g_sd.primeRequests[i];
        SdPrimeRead &read = s_primeReads[i];
        if (!request.fileName)
            continue;
        const int32_t state = read.state.load();
        if (state == SD_PRIME_READING)
            continue;
        if (state == SD_PRIME_IDLE && request.streamHandle >= 0 && request.size > 0) {
            const uint32_t size = std::min<uint32_t>(request.size, SD_PRIME_MAX_BYTES);
            read.state.store(SD_PRIME_READING);
            if (Stream_Read(request.streamHandle, request.offset, size, s_primeMemory[i], request.delayMs,
                            SD_PrimeReadDone, &read, &read.requestId))
                continue;
        }
        // Read, or refused (no file, or the stream layer is down): priming is done with it.
        read.state.store(SD_PRIME_IDLE);
        request = {};
    }
}

void SD_StreamUpdate()
{
    SD_ConsumePrimeRequests();
    for (SdStream &stream : g_sd.streams) {
        if (std::atomic_ref<int32_t>(stream.state).load(std::memory_order_acquire) == 1 && stream.entry)
            SD_StreamFill(&stream);
    }
}

void SD_StreamCancelReads()
{
    for (SdStream &stream : g_sd.streams) {
        if (stream.pendingReads.load() == 0)
            continue;
        for (int b = 0; b < 2; ++b) {
            if (stream.bufferState[b].load() == SD_STREAM_BUFFER_READING && stream.requestIds[b] >= 0)
                Stream_Cancel(stream.requestIds[b], true);
        }
        for (int i = 0; i < SD_STREAM_CANCEL_WAITS && stream.pendingReads.load() != 0; ++i)
            std::this_thread::yield();
    }
    for (SdPrimeRead &read : s_primeReads) {
        if (read.state.load() == SD_PRIME_READING) {
            Stream_Cancel(read.requestId, true);
            for (int i = 0; i < SD_STREAM_CANCEL_WAITS && read.state.load() == SD_PRIME_READING; ++i)
                std::this_thread::yield();
        }
        read.state.store(SD_PRIME_IDLE);
    }
}

bool SD_StreamFinished(const SdStream *stream)
{
    if (stream->readFailed.load())
        return true;
    return !stream->entry->looping && stream->consumed >= stream->entry->size;
}

// Takes up to frameCount frames of 16-bit PCM out of the filled buffers, in turn.
int SD_StreamDecodePcm16(SdStream *stream, int channels, float *out, int frameCount)
{
    const uint32_t bytesPerFrame = static_cast<uint32_t>(channels) * 2;
    int done = 0;
    while (done < frameCount) {
        const uint32_t b = stream->nextConsume;
        if (stream->bufferState[b].load() != SD_STREAM_BUFFER_FILLED)
            break; // not read yet
        const uint32_t bytes = std::atomic_ref<uint32_t>(stream->buffersSubmitted[b]).load();
        const uint32_t frames = bytes > stream->consumeOffset ? (bytes - stream->consumeOffset) / bytesPerFrame : 0;
        if (frames == 0) {
            // Emptied (a partial frame at its end is dropped): back to the reader.
            stream->consumed += bytes;
            stream->consumeOffset = 0;
            std::atomic_ref<uint32_t>(stream->buffersSubmitted[b]).store(0);
            stream->bufferState[b].store(SD_STREAM_BUFFER_FREE);
            stream->nextConsume = b ^ 1u;
            if (stream->entry->looping && stream->consumed >= stream->entry->size)
                stream->consumed = 0;
            if (!bytes)
                break;
            continue;
        }
        const int take = std::min<int>(static_cast<int>(frames), frameCount - done);
        const uint8_t *in = stream->buffers[b] + stream->consumeOffset;
        for (int i = 0; i < take * channels; ++i) {
            const int16_t sample = static_cast<int16_t>(in[2 * i] | in[2 * i + 1] << 8);
            out[done * channels + i] = static_cast<float>(sample) * (1.0f / 32768.0f);
        }
        stream->consumeOffset += static_cast<uint32_t>(take) * bytesPerFrame;
        done += take;
    }
    return done;
}
