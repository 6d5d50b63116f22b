#pragma once
// The driver's record and the hand-offs between the producer side (the sound worker) and the
// mixer. Nothing here is allocated: every object comes from a fixed pool, and ownership moves by
// atomic exchanges.
#include "sound/sd_driver.h"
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

struct SdVoice {
    std::atomic<int32_t> state;
    std::atomic<int32_t> done;
    std::atomic<int32_t> hasData;
    uint64_t framesPlayed;
    float playbackTime;
    int32_t channelCount;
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

// The mixer's side of the hand-off, once per pass: takes the newest block of a pool voice as its
// current one and frees the old; returns the current block.
SdVoiceParam *SD_MixerTakeVoiceParam(int poolIndex);
// The newest master mix block, now the mixer's, or null when none was published since.
SdMixParam *SD_MixerTakeMixParam();
// The mixer returns a stopped, failed or finished pool voice and its blocks to the pools.
void SD_MixerFreeVoice(int poolIndex);
