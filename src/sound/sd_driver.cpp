/*
 * Holds the driver's shared record and moves voices and parameter blocks between the sound worker
 * and the mixer without locks. A block is claimed from its pool, filled, then published by an
 * atomic exchange; whoever exchanges a block out of a slot owns it and must free it. A voice is
 * allocated first, gets its first block through SD_VoiceStart, and takes later ones through
 * SD_VoiceSetParam. The mixer moves the newest block into the current slot and finally returns the
 * voice with everything it holds.
 */
#include "sound/sd_driver.h"

#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "sound/sd_driver_local.h"
#include "sound/snd_asset_bank.h"
#include "sound/snd_banks.h"
#include "sound/snd_core.h"
#include "sound/snd_voice_params.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"

#include <cmath>
#include <cstring>

namespace {

// The record starts with its pools free and no mixer running (a machine without a sound device
// never starts one), so a synchronisation returns at once.
struct SdDriverInit {
    SdDriverInit()
    {
        g_sd.mixerStopped.store(1);
        g_sd.output.deviceIndex = -1;
        g_sd.output.outputStatus = -1;
        SD_RegisterDecoders();
        SND_LinkPool(&g_sd.voiceParamFreeList, g_sd.voiceParamPool, SD_VOICE_PARAM_POOL_SIZE);
        for (float &volume : g_sd.busVolume)
            volume = 1.0f;
    }
};

} // namespace

// Constant initialisation makes the record valid before any dynamic initialiser runs; s_sdInit
// then sets the values that must not be zero.
constinit SdDriver g_sd{};
static SdDriverInit s_sdInit;

void SD_Sync()
{
    const uint32_t count = g_sd.mixPassCount.load();
    if (count >= 0xFFFFFFFEu)
        return; // the target would wrap
    // One pass is not enough: the pass under way may have read the old values already, but the
    // second starts after the call. From a count of 7 the wait ends at 9.
    const uint32_t target = count + 2;
    int waits = 0;
    while (g_sd.mixPassCount.load() < target) {
        // A stopped mixer will not advance the count.
        if (g_sd.mixerStopped.load() != 0)
            break;
        // A stalled mixer delays the caller by 50 sleeps but cannot hang it.
        if (waits == SD_SYNC_MAX_WAITS)
            break;
        Sys_Sleep(1);
        ++waits;
    }
    if (waits == SD_SYNC_MAX_WAITS)
        Com_Printf(CON_CHANNEL_SOUND, "SD_Sync failed after %dms\n", SD_SYNC_MAX_WAITS);
}

void SD_SetExternalSourceCallback(SdExternalSourceCallback callback)
{
    g_sd.externalSourceCallback.store(callback);
    // The mixer loads the pointer afresh in each pass, so once two passes are over the previous
    // callback is no longer being called.
    SD_Sync();
}

void SD_SetExternalSourceState(int state)
{
    g_sd.externalSourceWord.store(static_cast<uint32_t>(state));
    SD_Sync();
}

bool SD_VoiceIsPlaying(const SdVoice *voice)
{
    return voice->state.load() == SD_VOICE_READY && g_sd.voiceParam[SD_VoicePoolIndex(voice)].load() != nullptr;
}

bool SD_VoiceIsDone(const SdVoice *voice)
{
    return voice->done.load() != 0;
}

bool SD_VoiceHasData(const SdVoice *voice)
{
    return voice->hasData.load() != 0;
}

int SD_VoicePoolIndex(const SdVoice *voice)
{
    // The position in the pool also selects the voice's entries in voiceStop, voiceNewParam and
    // voiceParam.
    const int index = static_cast<int>(voice - g_sd.voicePool);
    ASSERT(index >= 0 && index < SD_VOICE_POOL_SIZE);
    return index;
}

SdVoice *SD_VoiceAllocate()
{
    for (int round = 0; round < SD_ALLOCATE_ROUNDS; ++round) {
        for (int i = 0; i < SD_VOICE_POOL_SIZE; ++i) {
            SdVoice &voice = g_sd.voicePool[i];
            int32_t expected = SD_VOICE_FREE;
            // The exchange claims the voice in one step, so two callers cannot get the same one;
            // the loser moves on.
            if (!voice.state.compare_exchange_strong(expected, SD_VOICE_ALLOCATED))
                continue;
            // SD_MixerFreeVoice empties both slots and the decoder before it marks a voice free,
            // so a claimed voice must arrive without them.
            ASSERT(g_sd.voiceNewParam[i].load() == nullptr);
            ASSERT(g_sd.voiceParam[i].load() == nullptr);
            ASSERT(voice.decoder == nullptr);
            voice.done.store(0);
            voice.hasData.store(0);
            memset(&voice.mix, 0, sizeof(voice.mix));
            voice.mix.first = 1;
            voice.playbackTime = 0.0f;
            voice.framesPlayed.store(0);
            voice.channelCount = 0;
            g_sd.voiceStop[i].store(0);
            g_sd.voicesInUse.fetch_add(1);
            // The voice stays in the allocated state, which the mixer neither mixes nor reclaims,
            // so the caller can finish setting it up.
            return &voice;
        }
        SD_SignalBufferReady(); // the mixer frees released voices
    }
    if (!com_errorEntered)
        Com_PrintError(CON_CHANNEL_SOUND, "ran out of voices for playing sounds\n");
    return nullptr;
}

SdVoiceParam *SD_VoiceParamAllocate()
{
    SdVoiceParam *head = SND_FreeListPop(&g_sd.voiceParamFreeList);
    if (!head)
        return nullptr;
    head->state.store(SD_VOICE_PARAM_ALLOCATED);
    g_sd.voiceParamsInUse.fetch_add(1);
    return head;
}

void SD_VoiceParamFree(SdVoiceParam *param)
{
    ASSERT(param != g_sd.voiceParamFreeList.head.load().record);
    // Marked free before the push: afterwards another thread may pop the block and mark it
    // allocated, and a late store would undo that.
    param->state.store(SD_VOICE_PARAM_FREE);
    SND_FreeListPush(&g_sd.voiceParamFreeList, param, param);
    g_sd.voiceParamsInUse.fetch_sub(1);
}

void SD_VoiceStart(SdVoice *voice, SdVoiceParam *param)
{
    const int index = SD_VoicePoolIndex(voice);
    ASSERT(g_sd.voiceNewParam[index].load() == nullptr);
    ASSERT(g_sd.voiceParam[index].load() == nullptr);
    // The first block goes straight to the current slot, and ownership goes with it.
    g_sd.voiceParam[index].store(param);
}

void SD_VoiceSetParam(SdVoice *voice, SdVoiceParam *param)
{
    const int index = SD_VoicePoolIndex(voice);
    ASSERT(param->state.load() == SD_VOICE_PARAM_ALLOCATED);
    ASSERT(g_sd.voiceParam[index].load() != nullptr);
    // If blocks A and B are published between two passes, the second exchange returns A, which is
    // freed here, and the mixer sees only B. If the mixer took A first, null comes back.
    SdVoiceParam *replaced = g_sd.voiceNewParam[index].exchange(param);
    if (replaced)
        SD_VoiceParamFree(replaced);
}

static std::atomic_ref<uint32_t> SD_MixParamState(SdMixParam *param)
{
    // The state is a plain word in the block; the reference makes each access to it atomic.
    return std::atomic_ref<uint32_t>(param->state);
}

SdMixParam *SD_MixParamAllocate()
{
    for (SdMixParam &param : g_sd.mixParamPool) {
        uint32_t expected = SD_MIX_PARAM_FREE;
        if (SD_MixParamState(&param).compare_exchange_strong(expected, SD_MIX_PARAM_ALLOCATED)) {
            g_sd.mixParamsInUse.fetch_add(1);
            g_sd.mixParamsAllocated.fetch_add(1);
            return &param;
        }
    }
    ASSERT_MSG(false, "no free mix parameter block");
    return nullptr;
}

void SD_MixParamFree(SdMixParam *param)
{
    SD_MixParamState(param).store(SD_MIX_PARAM_FREE);
    g_sd.mixParamsInUse.fetch_sub(1);
}

void SD_MixSetParam(SdMixParam *param)
{
    if (!param)
        return;
    ASSERT(SD_MixParamState(param).load() == SD_MIX_PARAM_ALLOCATED);
    // The same hand-off as for voices, with a single slot for the whole driver.
    SdMixParam *replaced = g_sd.mixNewParam.exchange(param);
    if (replaced)
        SD_MixParamFree(replaced);
}

SdVoiceParam *SD_MixerTakeVoiceParam(int poolIndex)
{
    SdVoiceParam *newest = g_sd.voiceNewParam[poolIndex].exchange(nullptr);
    if (newest) {
        // The new block becomes current before the old one is freed, so the slot never points at a
        // block already back in the pool. Without a new block the current one stays in effect.
        SdVoiceParam *old = g_sd.voiceParam[poolIndex].exchange(newest);
        if (old)
            SD_VoiceParamFree(old);
    }
    return g_sd.voiceParam[poolIndex].load();
}

SdMixParam *SD_MixerTakeMixParam()
{
    return g_sd.mixNewParam.exchange(nullptr);
}

void SD_MixerFreeVoice(int poolIndex)
{
    SdVoice &voice = g_sd.voicePool[poolIndex];
    if (SdDecoder *decoder = voice.decoder) {
        voice.decoder = nullptr;
        // Cleared while the decoder is still claimed; once it is free, a new owner may set its own
        // source.
        decoder->source = nullptr;
        decoder->state.store(SD_DECODER_FREE);
    }
    if (SdStream *stream = voice.source.stream) {
        voice.source.stream = nullptr;
        SD_StreamFree(stream);
    }
    for (std::atomic<SdVoiceParam *> *slot : {&g_sd.voiceNewParam[poolIndex], &g_sd.voiceParam[poolIndex]}) {
        if (SdVoiceParam *param = slot->exchange(nullptr))
            SD_VoiceParamFree(param);
    }
    g_sd.voiceStop[poolIndex].store(0);
    // Stored after all the clearing, because SD_VoiceAllocate may claim the voice at once.
    g_sd.voicePool[poolIndex].state.store(SD_VOICE_FREE);
    g_sd.voicesInUse.fetch_sub(1);
}
