// Starting driver voices for the core: loaded voices from a bank's data, streamed voices on a
// stream, and the decoders and streams they take. Sound worker only.
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "sound/sd_driver_local.h"
#include "sound/snd_asset_bank.h"
#include "sound/snd_bank.h"
#include "sound/snd_core.h"
#include "sound/snd_util.h"
#include "sound/snd_voice_params.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"

#include <atomic>
#include <cstring>

// Turns an alias start into a driver voice with a source and a decoder, fed either from bank data
// in memory or from a stream slot. SD_StartAlias picks the path by voice index; SD_StartLoaded and
// SD_StartStreamed check the bank entry against the alias, create the voice, enter it in
// g_sd.voices and then set the core voice's info. Decoders and streams come from fixed pools in
// which a state field marks a slot as taken, so the order in which fields and states are written
// matters. A refused start stops the core voice and returns -1.
static SdDecoder *SD_DecoderPool(int format)
{
    if (format == SD_FORMAT_PCM16)
        return g_sd.pcmDecoders;
    if (format == SD_FORMAT_COMPRESSED)
        return g_sd.compressedDecoders;
    return nullptr;
}

SdDecoder *SD_DecoderAllocate(const SdSource *source, const SndAssetBankEntry *entry)
{
    const SndProfileScope profile("SD_DecoderAllocate");
    SdDecoder *pool = SD_DecoderPool(entry->format);
    if (!pool) {
        Com_Printf(CON_CHANNEL_SOUND, "sound no decoder for asset type %d\n", entry->format);
        return nullptr;
    }
    // Safe to index only after the pool test, which has let through just the two formats that have
    // a pool.
    const SdDecoderInterface &decoderInterface = g_sd.decoderInterfaces[entry->format];
    ASSERT(decoderInterface.Create != nullptr);
    for (int round = 0; round < SD_ALLOCATE_ROUNDS; ++round) {
        for (int i = 0; i < SD_DECODER_POOL_SIZE; ++i) {
            SdDecoder &decoder = pool[i];
            // Set anew for each decoder, because a failed exchange overwrites it with the state it
            // found.
            int32_t expected = SD_DECODER_FREE;
            if (!decoder.state.compare_exchange_strong(expected, SD_DECODER_CLAIMED))
                continue;
            // The claimed state keeps other claimants out while the fields of the last use are
            // reset.
            decoder.source = source;
            decoder.eos = 0;
            decoder.lastBuffer = 0;
            decoder.framesDecoded = 0;
            decoder.cleared = 0;
            decoder.format = entry->format;
            decoderInterface.Create(&decoder, entry);
            // Published only after Create has run, so a thread that sees the ready state finds a
            // complete decoder.
            decoder.state.store(SD_DECODER_READY);
            return &decoder;
        }
        // All decoders are taken: the mixer is woken to give it a chance to finish with some, and
        // the pool is searched again after a short sleep. After SD_ALLOCATE_ROUNDS rounds the
        // caller gets null.
        SD_SignalBufferReady();
        Sys_Sleep(1);
    }
    return nullptr;
}

SdStream *SD_StreamAllocate(const char *fileName, const SndAssetBankEntry *entry, int streamHandle, int value0,
                            int value1)
{
    ASSERT(fileName && *fileName && SND_HashName(fileName) == entry->id);
    for (SdStream &stream : g_sd.streams) {
        // The acquire load pairs with the release store in SD_StreamFree, so a slot seen as free
        // also shows its cleared pointers, which the assertions below check.
        if (std::atomic_ref<int32_t>(stream.state).load(std::memory_order_acquire) != 0)
            continue;
        ASSERT(!stream.ioBuffer && !stream.buffers[0] && !stream.buffers[1]);
        ASSERT(!stream.buffersSubmitted[0] && !stream.buffersSubmitted[1]);
        stream.streamHandle = streamHandle;
        stream.fileName = fileName;
        // The stream outlives the call, while the caller's entry is a local in SD_StartStreamed;
        // entry therefore points at the stream's own copy.
        stream.entryCopy = *entry;
        stream.entry = &stream.entryCopy;
        stream.value0 = value0;
        stream.value1 = value1;
        stream.cleared0 = 0;
        stream.cleared1 = 0;
        // SD_VoiceCreateStreamed connects this to its voice's flag once the stream is returned.
        stream.hasData = nullptr;
        SD_StreamAttachBuffers(&stream);
        stream.state = 1;
        g_sd.streamsInUse.fetch_add(1);
        return &stream;
    }
    Com_PrintError(CON_CHANNEL_SOUND, "Out of streams. Someone is playing WAY to many streamed sounds in one frame\n");
    return nullptr;
}

// Returns a slot to the pool in the condition SD_StreamAllocate asserts: no I/O buffer, no data
// buffers and nothing submitted. Only the pointers are dropped here.
void SD_StreamFree(SdStream *stream)
{
    const SdStream cleared{};
    stream->fileName = cleared.fileName;
    stream->ioBuffer = nullptr;
    stream->buffers[0] = stream->buffers[1] = nullptr;
    stream->buffersSubmitted[0] = stream->buffersSubmitted[1] = 0;
    stream->entry = nullptr;
    stream->streamHandle = 0;
    stream->hasData = nullptr;
    g_sd.streamsInUse.fetch_sub(1);
    // Must stay the last write. Once the state is 0 the slot can be allocated again, and a later
    // clear would wipe the new owner's fields.
    std::atomic_ref<int32_t>(stream->state).store(0, std::memory_order_release);
}

SdVoice *SD_VoiceCreateLoaded(uint32_t assetId, bool looping, int channelCount, int sampleRate, uint32_t frameCount,
                              uint32_t size, const uint8_t *data, const SndAssetBankEntry *entry)
{
    SdVoice *voice = SD_VoiceAllocate();
    if (!voice)
        return nullptr;
    ASSERT(voice->source.stream == nullptr);
    ASSERT(channelCount == 1 || channelCount == 2);
    SdSource &source = voice->source;
    memset(&source, 0, sizeof(source));
    source.sampleRate = sampleRate;
    source.frameCount = frameCount;
    source.size = size;
    source.data = data;
    source.looping = looping ? 1 : 0;
    source.assetId = assetId;
    source.channelCount = channelCount;
    // Bank data is in memory as a whole, so the source counts as complete from the start, unlike a
    // stream that is still to be read.
    source.complete = 1;
    source.loop = looping ? 1 : 0;
    voice->channelCount = channelCount;
    voice->mix.words[0] = voice->mix.words[1] = 0;
    // The decoder keeps a pointer to the source inside the voice, so the source is filled before
    // this call.
    voice->decoder = SD_DecoderAllocate(&voice->source, entry);
    if (!voice->decoder) {
        voice->state.store(SD_VOICE_FAILED); // the mixer returns it to the pool
        return nullptr;
    }
    ASSERT(!voice->decoder->eos && !voice->decoder->lastBuffer && !voice->decoder->framesDecoded);
    // Set before the ready state, so whoever sees the voice as ready also sees that it has data.
    voice->hasData.store(1);
    voice->state.store(SD_VOICE_READY);
    return voice;
}

SdVoice *SD_VoiceCreateStreamed(const char *fileName, const SndAssetBankEntry *entry, int streamHandle, int value0,
                                int value1)
{
    SdVoice *voice = SD_VoiceAllocate();
    if (!voice)
        return nullptr;
    ASSERT_MSG(entry->channelCount == 1 || entry->channelCount == 2, "(entry->channelCount) = %i", entry->channelCount);
    SdSource &source = voice->source;
    memset(&source, 0, sizeof(source));
    source.stream = SD_StreamAllocate(fileName, entry, streamHandle, value0, value1);
    if (source.stream) {
        // Gives the stream the address of the voice's own flag, through which arriving data can be
        // made known to the voice.
        source.stream->hasData = &voice->hasData;
        source.channelCount = entry->channelCount;
        source.sampleRate = static_cast<int32_t>(SND_AssetBankEntryRate(entry));
        source.frameCount = entry->frameCount;
        source.loop = entry->looping;
    } else {
        // Without a free stream the source is marked as failed and finished at once, which leads
        // into the branch below.
        source.complete = source.error = source.ended = 1;
    }
    if (source.error) {
        // Stopped before it plays: the mixer reclaims it.
        voice->state.store(SD_VOICE_READY);
        g_sd.voiceStop[SD_VoicePoolIndex(voice)].store(1);
        // The caller gets no voice although one was taken from the pool; the stop flag set above
        // hands it back through the mixer.
        return nullptr;
    }
    voice->decoder = SD_DecoderAllocate(&voice->source, entry);
    voice->channelCount = entry->channelCount;
    voice->state.store(SD_VOICE_READY);
    return voice;
}

void SD_SetVoiceFileInfo(int voiceIndex, const SndAssetBankEntry *entry)
{
    SND_SetSoundFileVoiceInfo(voiceIndex, entry->channelCount, static_cast<int>(SND_AssetBankEntryRate(entry)),
                              static_cast<int>(SND_AssetBankEntryLengthMs(entry)), 0, 2);
}

static bool SD_EntryChannelsValid(const SndAssetBankEntry &entry)
{
    return entry.channelCount == 1 || entry.channelCount == 2;
}

static int32_t SD_FailStart(int voiceIndex)
{
    // The core has already reserved this voice index, so a start that fails must give it up before
    // -1 is returned.
    SND_StopVoice(voiceIndex);
    return -1;
}

static void SD_PrintLoopMismatch(const SndAlias *alias, const SndAssetBankEntry &entry)
{
    // A null name is replaced by an empty text, as printing a null string with %s is undefined.
    Com_PrintError(CON_CHANNEL_SOUND, "ERROR: sound mismatched loop %s %d %s %d\n", alias->name ? alias->name : "",
                   SND_AliasIsLooping(alias) ? 1 : 0, alias->assetFileName ? alias->assetFileName : "", entry.looping);
}

static int32_t SD_StartLoaded(const SndStartAliasInfo *info, int voiceIndex)
{
    const SndAlias *alias = info->alias;
    SndAssetBankEntry entry{};
    const uint8_t *data = nullptr;
    if (!SND_AssetBankFindLoaded(alias->assetId, &entry, &data))
        return SD_FailStart(voiceIndex);
    const int rate = static_cast<int>(SND_AssetBankEntryRate(&entry));
    // No rate conversion is set up on this path, so an entry at any other rate is refused.
    if (rate != SD_SAMPLE_RATE) {
        Com_Printf(CON_CHANNEL_SOUND, "invalid sample rate %s %d\n", alias->name ? alias->name : "", rate);
        return SD_FailStart(voiceIndex);
    }
    // Bank data: a flag or a channel count the driver cannot play fails the start.
    if (SND_AssetBankEntryLooping(&entry) != SND_AliasIsLooping(alias)) {
        SD_PrintLoopMismatch(alias, entry);
        return SD_FailStart(voiceIndex);
    }
    if (!SD_EntryChannelsValid(entry) || !data)
        return SD_FailStart(voiceIndex);
    SdVoice *voice = SD_VoiceCreateLoaded(alias->assetId, entry.looping != 0, entry.channelCount, rate,
                                          SND_AssetBankEntryFrameCount(&entry), entry.size, data, &entry);
    if (!voice)
        return SD_FailStart(voiceIndex);
    g_sd.voices[voiceIndex] = voice;
    // The start info clears the core voice, so the file information follows it.
    SND_SetVoiceStartInfo(voiceIndex, info);
    SD_SetVoiceFileInfo(voiceIndex, &entry);
    ASSERT(SD_VoiceHasData(voice));
    // A delayed voice is left ready but not started here. With no delay it starts at once,
    // provided a parameter block is available; without one the start still succeeds and returns
    // the playback id.
    if (g_snd.voice[voiceIndex].startDelay == 0) {
        if (SdVoiceParam *param = SD_BuildVoiceParam(voiceIndex))
            SD_VoiceStart(voice, param);
    }
    return g_snd.voice[voiceIndex].playbackId;
}

static int32_t SD_StartStreamed(const SndStartAliasInfo *info, int voiceIndex)
{
    const SndAlias *alias = info->alias;
    SndAssetBankEntry entry{};
    int handle = -1;
    // The alias names its file twice (id and name); a name that does not give the id is missing.
    const bool named = alias->assetFileName && *alias->assetFileName;
    // The order of the tests matters: the name is checked before it is hashed, and entry.id is
    // filled by the lookup before the hash is compared with it.
    if (!named || !SND_AssetBankFindEntry(alias->assetId, true, &entry, &handle) ||
        SND_HashName(alias->assetFileName) != entry.id) {
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: Missing streamed asset %s\n", named ? alias->assetFileName : "");
        return SD_FailStart(voiceIndex);
    }
    if ((entry.looping != 0) != SND_AliasIsLooping(alias)) {
        SD_PrintLoopMismatch(alias, entry);
        return SD_FailStart(voiceIndex);
    }
    if (!SD_EntryChannelsValid(entry))
        return SD_FailStart(voiceIndex);
    // Passing the local entry's address is fine for the stream, which copies it.
    SdVoice *voice = SD_VoiceCreateStreamed(alias->assetFileName, &entry, handle, 0, 0);
    if (!voice)
        return SD_FailStart(voiceIndex);
    g_sd.voices[voiceIndex] = voice;
    // Unlike the loaded path, no SD_VoiceStart follows, since the stream has only just been
    // allocated.
    SND_SetVoiceStartInfo(voiceIndex, info);
    SND_SetSoundFileVoiceInfo(voiceIndex, 0, 0, 0, 0, 1); // known once the stream has data
    return g_snd.voice[voiceIndex].playbackId;
}

int32_t SD_StartAlias(const SndStartAliasInfo *info, int voiceIndex)
{
    const SndProfileScope profile("SD_StartAlias");
    ASSERT(voiceIndex >= 0 && voiceIndex < SD_CORE_VOICE_COUNT);
    // The slot must be empty on entry; an old pointer would be overwritten and its voice lost from
    // the table.
    ASSERT(g_sd.voices[voiceIndex] == nullptr);
    // The index alone decides: those below SND_MAX_STREAM_VOICES are for streams, the rest for
    // loaded sounds.
    if (voiceIndex >= SND_MAX_STREAM_VOICES)
        return SD_StartLoaded(info, voiceIndex);
    const uint32_t storage = SND_AliasStorage(info->alias);
    // A stream index accepts streamed and primed aliases, and both take the same streamed path.
    if (storage != SND_STORAGE_STREAMED && storage != SND_STORAGE_PRIMED)
        return SD_FailStart(voiceIndex);
    return SD_StartStreamed(info, voiceIndex);
}
