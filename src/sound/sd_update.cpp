// The driver's side of each sound update: voice blocks built and published, delayed and streamed
// voices started, the master mix block, the statistics, priming, and the driver's start and
// shutdown. Sound worker only.
#include "qcommon/com_print.h"
#include "sound/sd_driver_local.h"
#include "sound/snd_asset_bank.h"
#include "sound/snd_bank.h"
#include "sound/snd_banks.h"
#include "sound/snd_core.h"
#include "sound/snd_debug.h"
#include "sound/snd_util.h"
#include "sound/snd_voice_params.h"
#include "universal/assertive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

enum : int {
    SD_PRIME_MAX_DEPTH = 10,
    // A bus number is read from four bits of the alias's flags0, starting at bit 11, so it can be
    // 0 to 15 before it is checked against SND_BUS_COUNT.
    SD_BUS_SHIFT = 11,
    SD_BUS_WIDTH = 4,
};

// ---------------------------------------------------------------------------------------------
// Voice blocks
// ---------------------------------------------------------------------------------------------

static float SD_Finite(float value, float fallback)
{
    // A NaN or an infinity in one level would carry into the samples mixed with it, so it is
    // replaced here, before it can reach a published block.
    return std::isfinite(value) ? value : fallback;
}

// Each table holds a row of SD_OUTPUT_CHANNELS gains per input channel: the gain from input 1 to
// output 2 stands at SD_OUTPUT_CHANNELS + 2.
static void SD_FillPans(SdVoiceParam *param, const SndVoice &voice, uint32_t inputs, float dry, float wet)
{
    // Cleared first because the loops may not write every gain: outputs the speaker map lacks stay
    // silent, and so does the whole voice when its map has fewer inputs than the voice has
    // channels.
    memset(param->dryPan, 0, sizeof(param->dryPan));
    memset(param->wetPan, 0, sizeof(param->wetPan));
    // The speaker configuration (a setting) may give the core's map 2 or 8 outputs: their first
    // channels are the same speakers as the mixer's first ones.
    const uint32_t outputs = std::min<uint32_t>(voice.pan.outputChannelCount, SD_OUTPUT_CHANNELS);
    if (voice.pan.inputChannelCount < inputs)
        return;
    for (uint32_t in = 0; in < inputs; ++in) {
        for (uint32_t out = 0; out < outputs; ++out) {
            // The map gives one gain for both paths and the levels split it: a gain of 0.5 with
            // dry 0.8 and wet 0.2 stores 0.4 and 0.1.
            const float gain = SD_Finite(SND_GetSpeakerMapVolume(&voice.pan, in, out), 0.0f);
            param->dryPan[in * SD_OUTPUT_CHANNELS + out] = gain * dry;
            param->wetPan[in * SD_OUTPUT_CHANNELS + out] = gain * wet;
        }
    }
    // The wet centre share also reaches front left and right at -3 dB.
    const float centre = param->wetPan[2] * 0.70710677f;
    // For a mono voice both shares go into the single input row: a wet centre of 0.5 adds about
    // 0.354 to entry 0 and to entry 1.
    param->wetPan[0] += centre;
    param->wetPan[inputs == 2 ? 7 : 1] += centre;
}

// Gathers the core voice's present values into a block from the pool. The caller owns the block
// and has to pass it on to SD_VoiceSetParam or SD_VoiceStart; a null result means that no block
// was free and nothing has changed.
SdVoiceParam *SD_BuildVoiceParam(int voiceIndex)
{
    ASSERT_MSG(!SND_IsVoiceFree(voiceIndex), "(!SND_IsVoiceFree(voiceIndex))");
    SdVoiceParam *param = SD_VoiceParamAllocate();
    if (!param)
        return nullptr;
    SndVoice &voice = g_snd.voice[voiceIndex];
    // Pitch and lowpass come from bank and script values: held to what the mixer takes.
    float pitch = SD_Finite(SND_GetVoicePitch(&voice), 1.0f);
    // Pitch ends up above 0 and at most 2: 3.0 becomes 2.0, while 0 or a negative value becomes
    // 0.000001, so the rate never reaches zero.
    pitch = pitch > 2.0f ? 2.0f : pitch > 0.0f ? pitch : 0.000001f;
    float lpf = SD_Finite(SND_GetVoiceLowpass(&voice), 0.0f);
    // The attenuation has to stay below 5, so 5.0 and more become 4.999 and negative values become
    // 0. The assertion at the end checks the same limits.
    lpf = lpf < 0.0f ? 0.0f : lpf < 5.0f ? lpf : 4.999f;
    param->pitch = pitch;
    param->paused = voice.paused ? 1 : 0;
    param->startPaused = voice.startPaused ? 1 : 0;
    param->pitchChanged = voice.pitchChanged;
    uint32_t bus = SND_AliasBits(voice.alias->flags0, SD_BUS_SHIFT, SD_BUS_WIDTH);
    // The bus indexes busVolume below, so a number past the last bus falls back to bus 0 and does
    // not read outside the array.
    bus = bus < SND_BUS_COUNT ? bus : 0;
    param->bus = bus;
    param->dspParams.lpfAttenuation = lpf;
    param->dspParams.lpfRatio = 0.25f;
    param->sampleRate = static_cast<float>(SD_SAMPLE_RATE);
    param->futzLevel = SD_Finite(voice.futzLevel, 0.0f);
    // The dry level follows the volume of the voice's own bus, the wet level that of bus 0. A
    // dryLevel of 0.5 on a bus at 0.8 gives 0.4.
    const float dry = SD_Finite(voice.dryLevel * g_sd.busVolume[bus], 0.0f);
    const float wet = SD_Finite(voice.wetLevel * g_sd.busVolume[0], 0.0f);
    const SdVoice *driverVoice = g_sd.voices[voiceIndex];
    // The channel count comes from the driver's voice, which holds the source. Without a driver
    // voice, or with any count but 2, the pans are filled for one input.
    SD_FillPans(param, voice, driverVoice && driverVoice->channelCount == 2 ? 2 : 1, dry, wet);
    ASSERT(param->pitch <= 2.0f && param->pitch > 0.0f && param->dspParams.lpfAttenuation < 5.0f);
    return param;
}

void SD_VoiceUpdate(int voiceIndex)
{
    SdVoice *voice = g_sd.voices[voiceIndex];
    if (!voice)
        return;
    // Copied before the playing check, so the core also gets the last position of a voice that is
    // not playing.
    g_snd.voice[voiceIndex].framesPlayed = voice->framesPlayed.load();
    // A voice that has not started needs no block yet: SD_StartWaitingVoice builds one at the
    // moment it starts.
    if (!SD_VoiceIsPlaying(voice))
        return;
    // With no block free the voice keeps its current one for this update.
    if (SdVoiceParam *param = SD_BuildVoiceParam(voiceIndex))
        SD_VoiceSetParam(voice, param);
}

// Only detaches the voice from the core's slot. The pool entry is not freed here, as the mixer may
// still be using it: the mixer sees the stop flag and returns the voice in its own pass.
void SD_VoiceRelease(int voiceIndex)
{
    SdVoice *voice = g_sd.voices[voiceIndex];
    if (!voice)
        return;
    // The flag is indexed by the voice's place in the pool, not by voiceIndex, and is raised
    // before the slot forgets the pointer it is derived from.
    g_sd.voiceStop[SD_VoicePoolIndex(voice)].store(1);
    g_sd.voices[voiceIndex] = nullptr;
}

// A streamed voice learns its file information when its data has come.
static void SD_StartWaitingVoice(int voiceIndex, SdVoice *voice)
{
    // Indices below SND_MAX_STREAM_VOICES are the streamed ones; the others skip the lookup.
    if (voiceIndex < SND_MAX_STREAM_VOICES) {
        SndAssetBankEntry entry{};
        int handle = -1;
        if (SND_AssetBankFindEntry(g_snd.voice[voiceIndex].alias->assetId, true, &entry, &handle)) {
            SD_SetVoiceFileInfo(voiceIndex, &entry);
            // Has to come before the block is built, so that the block is made from the voice as
            // updated with its file information.
            SND_UpdateVoice(voiceIndex, 0.0f);
        }
    }
    // If no block is free the voice stays unstarted, and the next SD_PreUpdate tries again.
    if (SdVoiceParam *param = SD_BuildVoiceParam(voiceIndex))
        SD_VoiceStart(voice, param);
}

// Reads are requested first, then each voice is ended or started, then the mix block is published,
// and the statistics come last so that they count what this update has taken.
void SD_PreUpdate()
{
    const SndProfileScope profile("SD_PreUpdate");
    SD_StreamUpdate();
    for (int i = 0; i < SD_CORE_VOICE_COUNT; ++i) {
        SdVoice *voice = g_sd.voices[i];
        if (SND_IsVoiceFree(i)) {
            ASSERT_MSG(!voice, "(!g_sd.voices[i])");
            continue;
        }
        if (!voice)
            continue;
        // A stream that can bring no data ends its voice as a finished one does.
        const bool starved = voice->source.stream && !SD_VoiceHasData(voice) && SD_StreamFinished(voice->source.stream);
        // A stream that is merely late has no data but is not finished, so it is left waiting.
        // Ending it needs both: no data at hand, and a failed read or an asset consumed to its
        // end.
        if (SD_VoiceIsDone(voice) || starved) {
            SND_StopVoice(i);
            continue;
        }
        // A voice starts only when its data is there and its delay has run down to 0; until then
        // it is looked at again on each update.
        if (!SD_VoiceIsPlaying(voice) && SD_VoiceHasData(voice) && g_snd.voice[i].startDelay == 0)
            SD_StartWaitingVoice(i, voice);
    }
    // A block that could not be built was never published, so it goes straight back to the pool;
    // otherwise each such update would use up one more block.
    if (SdMixParam *block = SD_MixParamAllocate()) {
        if (SND_BuildMixParam(block, g_sd.busVolume))
            SD_MixSetParam(block);
        else
            SD_MixParamFree(block);
    }
    SD_PublishStats();
}

// ---------------------------------------------------------------------------------------------
// Statistics
// ---------------------------------------------------------------------------------------------

static int32_t SD_Usec(float value)
{
    // Converting a float outside the int32_t range is undefined, hence the limit just below
    // 2147483647. 12.7 gives 12; NaN, infinity and larger values give 0.
    return std::isfinite(value) && std::fabs(value) < 2.0e9f ? static_cast<int32_t>(value) : 0;
}

// Builds the whole table locally, copies it to g_sd.stats in one go and sends each value to the
// development host. The array has SD_STAT_COUNT entries, so a new line needs that constant raised
// with it.
void SD_PublishStats()
{
    const SdMixerStats &m = g_sd.mixerStats;
    const int32_t voices = static_cast<int32_t>(g_sd.voicesInUse.load());
    const int32_t params = static_cast<int32_t>(g_sd.voiceParamsInUse.load());
    const SdStat stats[SD_STAT_COUNT] = {
        {"SD Starvation Stream", static_cast<int32_t>(m.starvationStream)},
        {"SD Stream Buffers Used", static_cast<int32_t>(m.streamBuffersUsed)},
        {"SD Stream Buffers Free", static_cast<int32_t>(m.streamBuffersFree)},
        {"SD Stream Used", static_cast<int32_t>(m.streamUsed)},
        {"SD Pending IO", static_cast<int32_t>(m.pendingIo)},
        {"SD Streams", static_cast<int32_t>(g_sd.streamsInUse.load())},
        {"SD Mix Param", static_cast<int32_t>(g_sd.mixParamsInUse.load())},
        {"SD Voice", voices},
        {"SD Voice %", voices * 100 / SD_VOICE_POOL_SIZE},
        {"SD Voice Param", params},
        {"SD Voice Param %", params * 100 / SD_VOICE_PARAM_POOL_SIZE},
        {"SD Starvation Voice", static_cast<int32_t>(m.starvationVoice)},
        {"SD Starvation Master", static_cast<int32_t>(m.starvationMaster)},
        {"SD Mix usec", SD_Usec(m.mixUsec)},
        {"SD Decode Pre usec", SD_Usec(m.decodePreUsec)},
        {"SD Decode Post usec", SD_Usec(m.decodePostUsec)},
        {"SD Mix Wait usec", SD_Usec(m.mixWaitUsec)},
        {"SD Voice usec", SD_Usec(m.voiceUsec)},
        {"SD Voice spu usec", SD_Usec(m.voiceSpuUsec)},
        {"SD Voice dma usec", SD_Usec(m.voiceDmaUsec)},
        {"SD Radverb usec", SD_Usec(m.radverbUsec)},
        {"SD Radverb dsp usec", SD_Usec(m.radverbDspUsec)},
        {"SD Radverb cache access", static_cast<int32_t>(m.radverbCacheAccess)},
        {"SD Radverb cache miss", static_cast<int32_t>(m.radverbCacheMiss)},
        {"SD Master usec", SD_Usec(m.masterUsec)},
        {"SD Master dsp usec", SD_Usec(m.masterDspUsec)},
        {"SD Master scale", SD_Usec(m.masterScale)},
        {"SD Master pfutz", SD_Usec(m.masterPfutz)},
        {"SD Master voice", SD_Usec(m.masterVoice)},
        {"SD Master dyn1", SD_Usec(m.masterDyn1)},
        {"SD Master eq", SD_Usec(m.masterEq)},
        {"SD Master gfutz", SD_Usec(m.masterGfutz)},
        {"SD Master dyn2", SD_Usec(m.masterDyn2)},
        {"SD Master meter", SD_Usec(m.masterMeter)},
        {"SD Master rebuffer", static_cast<int32_t>(m.masterRebuffer)},
        {"SD Flying Buffers", g_sd.output.flyingBuffers.load()},
        {"SD decoder wait usec", SD_Usec(m.decoderWaitUsec)},
        {"SD decoder process usec", SD_Usec(m.decoderProcessUsec)},
    };
    memcpy(g_sd.stats, stats, sizeof(stats));
    for (const SdStat &stat : stats)
        SND_DevHostSendNamedValue(stat.name, stat.value);
}

// ---------------------------------------------------------------------------------------------
// Priming
// ---------------------------------------------------------------------------------------------

static void SD_AddPrimeRequest(const SndAlias *variant, const SndAssetBankEntry &entry, int handle, int delayMs)
{
    // A slot is free while its fileName is null. When all are taken the request is dropped without
    // a message: priming only brings a read forward, and the sound still plays without it.
    for (SdPrimeRequest &request : g_sd.primeRequests) {
        if (request.fileName)
            continue;
        request.fileName = variant->assetFileName;
        request.streamHandle = handle;
        request.offset = entry.offset;
        request.size = std::min<uint32_t>(entry.size, SD_PRIME_MAX_BYTES);
        request.delayMs = delayMs;
        return;
    }
}

// Secondary names come from the banks: a chain that loops back ends at the depth limit.
static void SD_PrimeList(uint32_t aliasListId, int delayMs, int depth)
{
    // Goes through every variant of the list and queues the streamed ones, then follows each
    // variant's secondary list with the same delay. The first list has depth 0, so a chain covers
    // at most ten lists.
    const SndAliasList *list = SND_FindAliasListById(aliasListId);
    if (!list || !list->head || depth >= SD_PRIME_MAX_DEPTH)
        return;
    for (int i = 0; i < list->count; ++i) {
        const SndAlias *variant = &list->head[i];
        if (variant->assetId && variant->assetFileName && SND_AliasStorage(variant) == SND_STORAGE_STREAMED) {
            SndAssetBankEntry entry{};
            int handle = -1;
            if (SND_AssetBankFindEntry(variant->assetId, true, &entry, &handle))
                SD_AddPrimeRequest(variant, entry, handle, delayMs);
        }
        // A zero hash stands for no secondary and ends the chain here.
        if (const uint32_t secondary = SND_HashName(variant->secondary))
            SD_PrimeList(secondary, delayMs, depth + 1);
    }
}

void SD_PrimeAliasList(uint32_t aliasListId, int delayMs)
{
    SD_PrimeList(aliasListId, delayMs, 0);
}

// ---------------------------------------------------------------------------------------------
// Start and shutdown
// ---------------------------------------------------------------------------------------------

void SD_Init()
{
    ASSERT(!SD_MixerRunning());
    // The output is started before the mixer that feeds it; SD_Shutdown takes them down in the
    // opposite order.
    SD_OutputStart(false);
    SD_MixerStart();
}

// The core must have released its voices before this call. The mixer is stopped first, as the pool
// checks hold only after its last pass, and the decoders and the output go once nothing mixes any
// more.
void SD_Shutdown()
{
    SD_Sync();
    SD_MixerStop(); // its last pass returns the released voices
    SD_Sync();
    for (int i = 0; i < SD_CORE_VOICE_COUNT; ++i)
        ASSERT_MSG(!g_sd.voices[i], "(!g_sd.voices[i])");
    for (const SdVoice &voice : g_sd.voicePool)
        ASSERT_MSG(voice.state.load() == SD_VOICE_FREE, "(g_sd.voicePool[i].state == SD_VOICE_FREE)");
    for (const SdVoiceParam &param : g_sd.voiceParamPool)
        ASSERT_MSG(param.state.load() == SD_VOICE_PARAM_FREE, "(g_sd.voiceParamPool[i].state == SD_VOICE_PARAM_FREE)");
    for (const SdDecoderInterface &decoderInterface : g_sd.decoderInterfaces) {
        if (decoderInterface.Shutdown)
            decoderInterface.Shutdown();
    }
    SD_OutputShutdown(false);
    // Clearing the requests nulls their fileName, which marks each slot as free for the next
    // start.
    memset(g_sd.primeRequests, 0, sizeof(g_sd.primeRequests));
}
