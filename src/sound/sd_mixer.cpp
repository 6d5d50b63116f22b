// The mixer: each pass takes the newest blocks, returns stopped and failed voices to the pools,
// decodes and mixes the playing voices and the external source into 6 channels at 48 000 Hz,
// and hands the pass to the output's source voice, or to the null sink while no output is open.
#include "sound/sd_driver_local.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

#include <cstring>
#include <thread>

enum : int {
    SD_MIXER_PASS_MS = 5, // a pass of 256 frames lasts 5.33 ms
    // 256 frames of 6 floats of 4 bytes make 6144 bytes.
    SD_OUTPUT_PASS_BYTES = SD_MIX_MAX_FRAMES * SD_OUTPUT_CHANNELS * static_cast<int>(sizeof(float)),
    // The whole passes that fit in the output's buffer, and so the most that may be queued at
    // once.
    SD_OUTPUT_BUFFERS = SD_OUTPUT_BUFFER_BYTES / SD_OUTPUT_PASS_BYTES,
};

SdNullSink g_sdNullSink;

// Joinable from SD_MixerStart until SD_MixerStop has joined it, which is also what SD_MixerRunning
// reports.
static std::thread s_mixerThread;
static SdMixParam *s_mixCurrent; // the master block in effect
// The pass-sized slot of the output's buffer to write next.
static int s_nextOutputBuffer;

// ---------------------------------------------------------------------------------------------
// Decoders
// ---------------------------------------------------------------------------------------------

static void SD_DecoderCreate(SdDecoder *decoder, const SndAssetBankEntry *)
{
    decoder->readFrame = 0;
}

// What is left of a source of `frames` frames, at most frameCount.
static int SD_FramesToDecode(const SdDecoder *decoder, uint32_t frames, int frameCount)
{
    // The comparison keeps the unsigned subtraction from wrapping when the position is past the
    // end. At frame 900 of 1000, a request for 256 gives 100.
    const uint32_t left = decoder->readFrame < frames ? frames - decoder->readFrame : 0;
    return static_cast<int>(left < static_cast<uint32_t>(frameCount) ? left : static_cast<uint32_t>(frameCount));
}

// 16-bit little-endian PCM, interleaved.
static int SD_DecodePcm16(SdDecoder *decoder, float *out, int frameCount)
{
    const SdSource *source = decoder->source;
    // A streamed voice keeps its read position in the stream, so readFrame is not advanced for it.
    if (source && source->stream)
        return SD_StreamDecodePcm16(source->stream, source->channelCount, out, frameCount);
    if (!source || !source->data)
        return 0;
    const uint32_t channels = static_cast<uint32_t>(source->channelCount);
    const uint32_t bytesPerFrame = channels * 2;
    uint32_t frames = source->size / bytesPerFrame;
    // The smaller of what the bytes hold and what the source declares: 4000 bytes of stereo are
    // 1000 frames, even if 1200 are declared.
    frames = frames < source->frameCount ? frames : source->frameCount;
    const int count = SD_FramesToDecode(decoder, frames, frameCount);
    const uint8_t *bytes = source->data + decoder->readFrame * bytesPerFrame;
    for (int i = 0; i < count * static_cast<int>(channels); ++i) {
        // The low byte comes first, and the cast restores the sign: bytes 0x00, 0x80 become
        // -32768, which scales to -1.0.
        const int16_t sample = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        out[i] = static_cast<float>(sample) * (1.0f / 32768.0f);
    }
    decoder->readFrame += static_cast<uint32_t>(count);
    decoder->framesDecoded += static_cast<uint32_t>(count);
    return count;
}

// No codec of the compressed format is linked in: it plays its length in silence.
static int SD_DecodeCompressedSilence(SdDecoder *decoder, float *out, int frameCount)
{
    const SdSource *source = decoder->source;
    if (!source)
        return 0;
    const int count = SD_FramesToDecode(decoder, source->frameCount, frameCount);
    memset(out, 0, sizeof(float) * static_cast<size_t>(count * source->channelCount));
    // The position advances as if data had been decoded, so the voice ends or loops at its
    // declared length.
    decoder->readFrame += static_cast<uint32_t>(count);
    decoder->framesDecoded += static_cast<uint32_t>(count);
    return count;
}

void SD_RegisterDecoders()
{
    // Other formats keep a null Decode, which SD_DecodeVoice calls without a test; a decoder's
    // format must therefore be one registered here.
    memset(g_sd.decoderInterfaces, 0, sizeof(g_sd.decoderInterfaces));
    g_sd.decoderInterfaces[SD_FORMAT_PCM16] = {nullptr, SD_DecodePcm16, SD_DecoderCreate};
    g_sd.decoderInterfaces[SD_FORMAT_COMPRESSED] = {nullptr, SD_DecodeCompressedSilence, SD_DecoderCreate};
}

// ---------------------------------------------------------------------------------------------
// A pass
// ---------------------------------------------------------------------------------------------

static bool SD_VoiceMustBeFreed(int i)
{
    const int32_t state = g_sd.voicePool[i].state.load();
    // An allocated voice still belongs to the thread that claimed it.
    if (state == SD_VOICE_FREE || state == SD_VOICE_ALLOCATED)
        return false;
    // A read still in flight writes into the stream's buffer: the voice waits for its end.
    const SdStream *stream = g_sd.voicePool[i].source.stream;
    if (stream && stream->pendingReads.load() != 0)
        return false;
    // A failed voice goes back without being asked; a ready one needs its stop flag. Having played
    // to the end is not enough, so a done voice keeps its place until it is stopped.
    return state == SD_VOICE_FAILED || g_sd.voiceStop[i].load() != 0;
}

static void SD_ReclaimVoices()
{
    for (int i = 0; i < SD_VOICE_POOL_SIZE; ++i) {
        if (SD_VoiceMustBeFreed(i))
            SD_MixerFreeVoice(i);
    }
}

static void SD_TakeMixParam()
{
    if (SdMixParam *newest = SD_MixerTakeMixParam()) {
        // The block in effect is given back only when a newer one has arrived to take its place.
        if (s_mixCurrent)
            SD_MixParamFree(s_mixCurrent);
        s_mixCurrent = newest;
    }
}

// Decodes frameCount frames (looping a looping source) into samples; the frames given.
static int SD_DecodeVoice(SdVoice *voice, float *samples, int frameCount)
{
    SdDecoder *decoder = voice->decoder;
    const SdDecodeFn decode = g_sd.decoderInterfaces[decoder->format].Decode;
    const int channels = voice->channelCount;
    int done = 0;
    while (done < frameCount) {
        // The offset counts floats, not frames, hence the channel factor.
        const int got = decode(decoder, samples + done * channels, frameCount - done);
        done += got;
        if (done < frameCount) {
            // A loop of 100 frames asked for 256 gives 100, 100 and 56, and leaves the position at
            // 56. Getting no frames does not end the loop by itself, since the previous pass may
            // have stopped exactly at the end; none from position 0 means an empty source, which
            // would otherwise spin forever.
            if (!voice->source.loop || !voice->source.complete || (got == 0 && decoder->readFrame == 0))
                break;
            decoder->readFrame = 0; // the loop goes round
        }
    }
    return done;
}

static void SD_MixVoice(int i, float *out, int frameCount)
{
    SdVoice &voice = g_sd.voicePool[i];
    // Taken before the tests below, so a paused voice still receives new blocks, including the one
    // that resumes it.
    SdVoiceParam *param = SD_MixerTakeVoiceParam(i);
    if (!param || !voice.decoder || voice.done.load() || param->paused || param->startPaused)
        return;
    // Room for two channels, matching the 12 gains of dryPan; a voice must not have more.
    float samples[SD_MIX_MAX_FRAMES * 2];
    const int frames = SD_DecodeVoice(&voice, samples, frameCount);
    const int channels = voice.channelCount;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const float sample = samples[f * channels + c];
            // Each input channel has six gains in a row: input 1 reaches output 2 through
            // dryPan[8]. Adding lets the voices pile up in one buffer.
            for (int k = 0; k < SD_OUTPUT_CHANNELS; ++k)
                out[f * SD_OUTPUT_CHANNELS + k] += sample * param->dryPan[c * SD_OUTPUT_CHANNELS + k];
        }
    }
    voice.mix.first = 0;
    voice.framesPlayed.fetch_add(static_cast<uint64_t>(frames));
    voice.playbackTime += static_cast<float>(frames) / static_cast<float>(SD_SAMPLE_RATE);
    // Falling short is not the end by itself: a stream whose data is late also gives fewer frames
    // and goes on in a later pass.
    if (frames < frameCount && (voice.source.complete || (voice.source.stream && SD_StreamFinished(voice.source.stream))))
        voice.done.store(1);
}

static void SD_MixExternalSource(float *out, int frameCount)
{
    // Loaded once, so the pointer tested is the pointer called, even if another thread changes it
    // meanwhile.
    const SdExternalSourceCallback callback = g_sd.externalSourceCallback.load();
    if (!callback)
        return;
    // Aligned for the source's block filters.
    alignas(16) float samples[SD_MIX_MAX_FRAMES * 2];
    bool windowed = false;
    // When the source renders nothing, the samples are unset and must not be mixed.
    if (!callback(samples, frameCount, 0, &windowed))
        return;
    for (int f = 0; f < frameCount; ++f) {
        // The mono signal goes equally to the first two outputs.
        out[f * SD_OUTPUT_CHANNELS + 0] += samples[f];
        out[f * SD_OUTPUT_CHANNELS + 1] += samples[f];
    }
}

static void SD_NullSinkTake(const float *out, int frameCount)
{
    uint32_t loud = 0;
    for (int f = 0; f < frameCount; ++f) {
        for (int k = 0; k < SD_OUTPUT_CHANNELS; ++k) {
            if (out[f * SD_OUTPUT_CHANNELS + k] != 0.0f) {
                ++loud;
                // One sounding channel is enough; a frame counts once.
                break;
            }
        }
    }
    g_sdNullSink.frames.fetch_add(static_cast<uint64_t>(frameCount));
    g_sdNullSink.loudFrames.fetch_add(loud);
}

void SD_MixPass(float *out, int frameCount)
{
    ASSERT(frameCount > 0 && frameCount <= SD_MIX_MAX_FRAMES);
    SD_TakeMixParam();
    // Stopped voices go before mixing, so they are not heard in this pass.
    SD_ReclaimVoices();
    // Everything after this adds to the buffer.
    memset(out, 0, sizeof(float) * static_cast<size_t>(frameCount * SD_OUTPUT_CHANNELS));
    for (int i = 0; i < SD_VOICE_POOL_SIZE; ++i) {
        if (g_sd.voicePool[i].state.load() == SD_VOICE_READY)
            SD_MixVoice(i, out, frameCount);
    }
    SD_MixExternalSource(out, frameCount);
    // Advanced last, so that SD_Sync counts finished passes only.
    g_sd.mixPassCount.fetch_add(1);
}

// ---------------------------------------------------------------------------------------------
// The thread
// ---------------------------------------------------------------------------------------------

// The pass goes to the source voice when the output is open and has room, else to the null sink.
static void SD_MixerRunPass()
{
    SdOutput &output = g_sd.output;
    // With every slot queued, another pass would overwrite sound not yet played. Nothing is mixed
    // then, and the pass count stands still.
    if (output.sourceVoice && output.flyingBuffers.load() >= SD_OUTPUT_BUFFERS)
        return;
    // The mix is written here with or without a source voice, so the buffer must exist in both
    // cases. The null sink leaves the slot number alone and reuses the same slot.
    float *out = reinterpret_cast<float *>(output.buffer + s_nextOutputBuffer * SD_OUTPUT_PASS_BYTES);
    SD_MixPass(out, SD_MIX_MAX_FRAMES);
    if (!output.sourceVoice) {
        SD_NullSinkTake(out, SD_MIX_MAX_FRAMES);
        return;
    }
    XAUDIO2_BUFFER buffer{};
    buffer.AudioBytes = SD_OUTPUT_PASS_BYTES;
    buffer.pAudioData = reinterpret_cast<const uint8_t *>(out);
    // Counted before the hand-over, because XAudio2 plays on its own thread and may finish with
    // the buffer at any time after it; a failed submit takes the count back.
    output.flyingBuffers.fetch_add(1);
    if (output.sourceVoice->SubmitSourceBuffer(&buffer) != S_OK)
        output.flyingBuffers.fetch_sub(1);
    // This has no effect on a voice that is already running.
    output.sourceVoice->Start(0);
    s_nextOutputBuffer = (s_nextOutputBuffer + 1) % SD_OUTPUT_BUFFERS;
}

static void SD_MixerThread()
{
    Sys_SetThreadName(0xFFFFFFFFu, "sd_mixer");
    while (g_sd.running.load()) {
        // The timeout keeps passes coming when nothing signals the event.
        Sys_WaitForSingleObjectTimeout(g_sd.output.bufferReadyEvent, SD_MIXER_PASS_MS);
        // SD_MixerStop also signals the event, so a wake-up may mean the end.
        if (!g_sd.running.load())
            break;
        // Held for one pass, which uses the output throughout, and released before the next wait.
        SD_RestartLockScope lock;
        SD_MixerRunPass();
    }
}

void SD_MixerStart()
{
    // Assigning to a thread that is still joinable would terminate the program.
    ASSERT(!s_mixerThread.joinable());
    ASSERT(g_sd.output.bufferReadyEvent != nullptr);
    s_nextOutputBuffer = 0;
    // Set before the thread exists, or its loop could end at once.
    g_sd.running.store(1);
    g_sd.mixerStopped.store(0);
    s_mixerThread = std::thread(SD_MixerThread);
}

void SD_MixerStop()
{
    g_sd.running.store(0);
    if (s_mixerThread.joinable()) {
        // The running flag is already clear, so the woken thread leaves its loop without waiting
        // for the timeout.
        SD_SignalBufferReady();
        s_mixerThread.join();
    }
    // No pass runs any more: this thread returns what the last one left.
    SD_StreamCancelReads();
    // The reads are cancelled first because a voice with a read in flight is skipped. Only failed
    // voices and those flagged to stop are returned.
    SD_ReclaimVoices();
    if (s_mixCurrent)
        SD_MixParamFree(s_mixCurrent);
    s_mixCurrent = nullptr;
    // A block published after the last pass has no other owner left to free it.
    if (SdMixParam *untaken = SD_MixerTakeMixParam())
        SD_MixParamFree(untaken);
    // From here on SD_Sync no longer waits for passes.
    g_sd.mixerStopped.store(1);
}

bool SD_MixerRunning()
{
    return s_mixerThread.joinable();
}
