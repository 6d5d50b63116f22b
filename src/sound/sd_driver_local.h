#pragma once
// The driver's record and the hand-offs between the producer side (the sound worker) and the
// mixer. Nothing here is allocated: every object comes from a fixed pool, and ownership moves by
// atomic exchanges.
#include "sound/sd_driver.h"
#include "sound/sd_output.h"
#include "sound/snd_bank.h"
#include "sound/snd_freelist.h"

#include <atomic>
#include <cstdint>

enum : int {
    SD_VOICE_POOL_SIZE = 100,
    SD_VOICE_PARAM_POOL_SIZE = 200,
    SD_MIX_PARAM_POOL_SIZE = 4,
    SD_CORE_VOICE_COUNT = 68,
    SD_ALLOCATE_ROUNDS = 4,
    SD_SYNC_MAX_WAITS = 50,
    SD_DECODER_POOL_SIZE = 100,
    SD_DECODER_FORMAT_COUNT = 11,
    SD_STREAM_COUNT = 20,
    SD_PRIME_REQUEST_COUNT = 16,
    SD_PRIME_MAX_BYTES = 131072,
    SD_SAMPLE_RATE = 48000,
    SD_OUTPUT_CHANNELS = 6,
    SD_MIX_MAX_FRAMES = 256, // frames of one mixer pass
    SD_STAT_COUNT = 38,
};

// Asset formats with a decoder.
enum : uint8_t {
    SD_FORMAT_PCM16 = 0,
    SD_FORMAT_COMPRESSED = 8,
};

enum : int32_t {
    SD_VOICE_FREE = 0,
    SD_VOICE_ALLOCATED = 1,
    SD_VOICE_READY = 2,
    SD_VOICE_FAILED = 3,
};

enum : int32_t {
    SD_VOICE_PARAM_FREE = 0,
    SD_VOICE_PARAM_ALLOCATED = 1,
};

enum : uint32_t {
    SD_MIX_PARAM_FREE = 0,
    SD_MIX_PARAM_ALLOCATED = 1,
};

struct SdDspParams {
    float lpfAttenuation; // below 5
    float lpfRatio;
};

struct SdVoiceParam {
    std::atomic<int32_t> state;
    SdVoiceParam *next; // link in the free list
    uint32_t bus;
    float sampleRate;
    SdDspParams dspParams;
    float futzLevel;
    float dryPan[12]; // input-major: input 0's six output gains first
    float wetPan[12];
    float pitch;
    int32_t paused;
    int32_t startPaused;
    uint32_t pitchChanged;
};

struct SdStream;
struct SdDecoder;

// The data of a voice: a loaded asset's bytes, or a stream.
struct SdSource {
    uint8_t looping;
    int32_t channelCount;
    int32_t sampleRate;
    uint32_t frameCount;
    uint32_t size;
    const uint8_t *data;
    SdStream *stream;
    uint32_t assetId;
    int32_t complete; // no more data will arrive
    int32_t loop;
    int32_t error; // no stream was available
    int32_t ended;
};

enum : int32_t {
    SD_DECODER_FREE = 0,
    SD_DECODER_CLAIMED = 1,
    SD_DECODER_READY = 2,
};

struct SdDecoder {
    std::atomic<int32_t> state;
    uint32_t word;
    const SdSource *source;
    int32_t eos;
    int32_t lastBuffer;
    uint32_t framesDecoded;
    uint32_t cleared;
    uint32_t decoderWord;
    int32_t format;
    uint32_t readFrame; // the next source frame the decoder gives
};

// Renders up to frameCount frames of the decoder's source as floats (channelCount per frame);
// the frames given. Fewer than asked means the source has ended.
using SdDecodeFn = int (*)(SdDecoder *decoder, float *out, int frameCount);

struct SdDecoderInterface {
    void (*Shutdown)();
    SdDecodeFn Decode;
    void (*Create)(SdDecoder *decoder, const SndAssetBankEntry *entry);
};

// The mixer's working state of a voice.
struct SdVoiceMix {
    uint32_t words[3];
    uint32_t first; // set at allocation: the voice has not been mixed yet
    float block[16];
};

struct SdVoice {
    std::atomic<int32_t> state;
    std::atomic<int32_t> done;
    std::atomic<int32_t> hasData;
    std::atomic<uint64_t> framesPlayed;
    float playbackTime;
    SdSource source;
    SdDecoder *decoder;
    SdVoiceMix mix;
    int32_t channelCount;
};

enum : int32_t {
    SD_STREAM_BUFFER_FREE = 0,
    SD_STREAM_BUFFER_READING = 1,
    SD_STREAM_BUFFER_FILLED = 2,
    SD_STREAM_BUFFER_BYTES = 16384,
};

struct SdStream;
struct SdStreamBufferRef {
    SdStream *stream;
    int index;
};

// The reader (sound worker) fills the two buffers in turn with the asset's bytes; the stream
// layer's callback marks one filled; the mixer empties them in the same turn.
struct SdStream {
    int32_t state; // 0 free, 1 in use
    const char *fileName;
    uint32_t readOffset; // bytes of the asset requested so far
    uint32_t readWord;
    uint8_t *ioBuffer;
    uint32_t cleared0;
    uint8_t *buffers[2];
    uint32_t buffersSubmitted[2]; // bytes filled
    uint32_t cleared1;
    int32_t value0;
    int32_t value1;
    const SndAssetBankEntry *entry;
    int32_t streamHandle;
    SndAssetBankEntry entryCopy; // the entry as the start found it
    std::atomic<int32_t> bufferState[2];
    std::atomic<int32_t> pendingReads;
    std::atomic<int32_t> readFailed;
    int32_t requestIds[2];
    SdStreamBufferRef refs[2];
    uint32_t nextFill;      // reader
    uint32_t nextConsume;   // mixer
    uint32_t consumeOffset; // mixer: bytes taken of the buffer being emptied
    uint32_t consumed;      // mixer: bytes of the asset taken
    std::atomic<int32_t> *hasData; // the voice's
};

struct SdPrimeRequest {
    const char *fileName; // null: free
    int32_t streamHandle;
    uint32_t offset;
    uint32_t size;
    int32_t delayMs;
};

// The mixer's timings (microseconds) and counters, published with the statistics.
struct SdMixerStats {
    uint32_t starvationStream;
    uint32_t streamBuffersUsed;
    uint32_t streamBuffersFree;
    uint32_t streamUsed;
    uint32_t pendingIo;
    uint32_t starvationVoice;
    uint32_t starvationMaster;
    float mixUsec;
    float decodePreUsec;
    float decodePostUsec;
    float mixWaitUsec;
    float voiceUsec;
    float voiceSpuUsec;
    float voiceDmaUsec;
    float radverbUsec;
    float radverbDspUsec;
    uint32_t radverbCacheAccess;
    uint32_t radverbCacheMiss;
    float masterUsec;
    float masterDspUsec;
    float masterScale;
    float masterPfutz;
    float masterVoice;
    float masterDyn1;
    float masterEq;
    float masterGfutz;
    float masterDyn2;
    float masterMeter;
    uint32_t masterRebuffer;
    float decoderWaitUsec;
    float decoderProcessUsec;
};

struct SdStat {
    const char *name;
    int32_t value;
};

struct SdDriver {
    std::atomic<uint32_t> running;
    std::atomic<uint32_t> mixerStopped;
    std::atomic<uint32_t> mixPassCount;

    SndFreeList<SdVoiceParam> voiceParamFreeList;
    SdVoiceParam voiceParamPool[SD_VOICE_PARAM_POOL_SIZE];
    SdVoice voicePool[SD_VOICE_POOL_SIZE];
    std::atomic<uint32_t> voiceStop[SD_VOICE_POOL_SIZE];
    std::atomic<SdVoiceParam *> voiceNewParam[SD_VOICE_POOL_SIZE];
    std::atomic<SdVoiceParam *> voiceParam[SD_VOICE_POOL_SIZE];

    std::atomic<SdMixParam *> mixNewParam;
    SdMixParam mixParamPool[SD_MIX_PARAM_POOL_SIZE];

    SdVoice *voices[SD_CORE_VOICE_COUNT];
    float busVolume[SND_BUS_COUNT];

    std::atomic<uint32_t> voicesInUse;
    std::atomic<uint32_t> voiceParamsInUse;
    std::atomic<uint32_t> mixParamsInUse;
    std::atomic<uint32_t> mixParamsAllocated;

    std::atomic<uint32_t> externalSourceWord;
    std::atomic<SdExternalSourceCallback> externalSourceCallback;

    SdDecoderInterface decoderInterfaces[SD_DECODER_FORMAT_COUNT];
    SdDecoder pcmDecoders[SD_DECODER_POOL_SIZE];
    SdDecoder compressedDecoders[SD_DECODER_POOL_SIZE];

    SdMixerStats mixerStats;
    SdOutput output;

    SdStream streams[SD_STREAM_COUNT];
    std::atomic<uint32_t> streamsInUse;
    SdPrimeRequest primeRequests[SD_PRIME_REQUEST_COUNT];

    SdStat stats[SD_STAT_COUNT]; // as the last update published them
};

extern SdDriver g_sd;

bool SD_VoiceIsPlaying(const SdVoice *voice);
bool SD_VoiceIsDone(const SdVoice *voice);
bool SD_VoiceHasData(const SdVoice *voice);
int SD_VoicePoolIndex(const SdVoice *voice);

// Claims a free pool voice (4 rounds); null with "ran out of voices for playing sounds".
SdVoice *SD_VoiceAllocate();
// Gives the voice its first block.
void SD_VoiceStart(SdVoice *voice, SdVoiceParam *param);
// Publishes a newer block; a block the mixer never took is freed.
void SD_VoiceSetParam(SdVoice *voice, SdVoiceParam *param);
// Null when the free list is empty.
SdVoiceParam *SD_VoiceParamAllocate();
void SD_VoiceParamFree(SdVoiceParam *param);

SdMixParam *SD_MixParamAllocate();
void SD_MixParamFree(SdMixParam *param);
// Publishes the block (none does nothing); the block it replaces is freed.
void SD_MixSetParam(SdMixParam *param);

SdDecoder *SD_DecoderAllocate(const SdSource *source, const SndAssetBankEntry *entry);
SdStream *SD_StreamAllocate(const char *fileName, const SndAssetBankEntry *entry, int streamHandle, int value0,
                            int value1);
// The mixer returns a stream with its voice (the worker alone takes streams).
void SD_StreamFree(SdStream *stream);
// The reader's step, each update: free buffers of every open stream are asked for.
void SD_StreamUpdate();
// Cancels the reads in flight and waits for their end (shutdown: no mixer runs).
void SD_StreamCancelReads();
// A stream just taken gets its two buffers, both free.
void SD_StreamAttachBuffers(SdStream *stream);
int SD_StreamDecodePcm16(SdStream *stream, int channels, float *out, int frameCount);
// The asset has been read and taken to its end (or its reading failed).
bool SD_StreamFinished(const SdStream *stream);
SdVoice *SD_VoiceCreateLoaded(uint32_t assetId, bool looping, int channelCount, int sampleRate, uint32_t frameCount,
                              uint32_t size, const uint8_t *data, const SndAssetBankEntry *entry);
SdVoice *SD_VoiceCreateStreamed(const char *fileName, const SndAssetBankEntry *entry, int streamHandle, int value0,
                                int value1);
// The core voice learns the entry's channels, rate and length (file information known).
void SD_SetVoiceFileInfo(int voiceIndex, const SndAssetBankEntry *entry);
// The core voice's block for this update; null when the free list is empty.
SdVoiceParam *SD_BuildVoiceParam(int voiceIndex);
// Publishes the driver's counters and the mixer's figures by name, in their fixed order, to the
// developer host (and keeps them in g_sd.stats).
void SD_PublishStats();

// The mixer's side of the hand-off, once per pass: takes the newest block of a pool voice as its
// current one and frees the old; returns the current block.
SdVoiceParam *SD_MixerTakeVoiceParam(int poolIndex);
// The newest master mix block, now the mixer's, or null when none was published since.
SdMixParam *SD_MixerTakeMixParam();
// The mixer returns a stopped, failed or finished pool voice and its blocks to the pools.
void SD_MixerFreeVoice(int poolIndex);

// One mix pass of frameCount frames (at most SD_MIX_MAX_FRAMES) into out (6 channels
// interleaved): blocks taken, voices stopped or finished returned to the pools, voices and the
// external source mixed, then mixPassCount advanced.
void SD_MixPass(float *out, int frameCount);
// The mixer thread: started by the driver's start-up, ended by its shutdown.
void SD_MixerStart();
void SD_MixerStop();
bool SD_MixerRunning();
// Frames the null sink has taken and whether any of them was not silent.
struct SdNullSink {
    std::atomic<uint64_t> frames;
    std::atomic<uint32_t> loudFrames;
};
extern SdNullSink g_sdNullSink;
// The decoders' registration (formats 0 and 8).
void SD_RegisterDecoders();
