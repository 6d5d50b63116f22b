/*
 * Wraps one Speex decoder and one encoder, opens the DirectSound devices and lends talker buffers
 * from a fixed pool. All of it lives in file statics without locking, so callers must not run
 * these functions concurrently. A codec has to be initialized before its frame size means
 * anything, and the playback device has to be open before a buffer can be created or written.
 */
#include "sound/snd_services_voice.h"

#include <cmath>
#include <cstring>

#include <speex/speex.h>

#include "platform/dsound/dsound.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"

enum : int {
    VOICE_SAMPLE_RECORD_COUNT = 20,
    VOICE_SAMPLING_RATE = 8000,
    VOICE_ENCODER_QUALITY = 1,
    VOICE_MAX_FRAME_SAMPLES = 2048,
};

namespace {

// All zero means closed. The state and the bit buffer are tracked separately, so shutdown frees
// just the parts that were made.
struct VoiceCodec {
    void *state;
    SpeexBits bits;
    bool bitsReady;
    int frameSize;
};

} // namespace

static VoiceCodec s_decoder;
static VoiceCodec s_encoder;
static IDirectSound8 *s_playbackDevice;
static IDirectSoundCapture8 *s_captureDevice;
static VoiceSample s_samples[VOICE_SAMPLE_RECORD_COUNT];
static bool s_sampleInUse[VOICE_SAMPLE_RECORD_COUNT];

static const SpeexMode *Voice_BandwidthMode(int mode)
{
    if (mode < VOICE_BANDWIDTH_NARROW || mode > VOICE_BANDWIDTH_ULTRA_WIDE) {
        Com_Printf(CON_CHANNEL_SOUND, "Unknown bandwidth mode %i\n", mode);
        return nullptr;
    }
    // The number can be passed on unchanged because the three bandwidth values equal Speex's own
    // mode ids.
    return speex_lib_get_mode(mode);
}

static void Voice_ShutdownCodec(VoiceCodec *codec, void (*destroy)(void *))
{
    if (codec->bitsReady)
        speex_bits_destroy(&codec->bits);
    if (codec->state)
        destroy(codec->state);
    // Clearing the record lets shutdown run twice without a double free and makes the frame size
    // read 0 again.
    memset(codec, 0, sizeof(*codec));
}

bool VoiceDecoderInit(int mode)
{
    const SpeexMode *speexMode = Voice_BandwidthMode(mode);
    if (!speexMode)
        return false;
    // Repeated init would leak the old decoder without this. An unknown mode has already returned,
    // so it leaves a running decoder in place.
    Voice_ShutdownDecoder();
    s_decoder.state = speex_decoder_init(speexMode);
    if (!s_decoder.state)
        return false;
    int enhance = 1;
    int rate = VOICE_SAMPLING_RATE;
    speex_decoder_ctl(s_decoder.state, SPEEX_SET_ENH, &enhance);
    speex_decoder_ctl(s_decoder.state, SPEEX_SET_SAMPLING_RATE, &rate);
    // VoiceDecode accepts this frame size and no other; narrowband gives 160 samples, for example.
    speex_decoder_ctl(s_decoder.state, SPEEX_GET_FRAME_SIZE, &s_decoder.frameSize);
    speex_bits_init(&s_decoder.bits);
    s_decoder.bitsReady = true;
    return true;
}

void Voice_ShutdownDecoder()
{
    Voice_ShutdownCodec(&s_decoder, speex_decoder_destroy);
}

int VoiceDecoderFrameSize()
{
    return s_decoder.state ? s_decoder.frameSize : 0;
}

int VoiceDecode(const uint8_t *data, int length, int16_t *samples, int frameSize)
{
    // The packet's bytes are compared with the frame's samples: at 160 samples a packet of 161
    // bytes is refused. The frame size limit protects the stack array below.
    if (!s_decoder.state || length <= 0 || length > VOICE_MAX_DECODE_BYTES || length > frameSize ||
        frameSize > VOICE_MAX_FRAME_SAMPLES || frameSize != s_decoder.frameSize)
        return 0;
    // The cast only drops const to suit the call; Speex copies the bytes and replaces what the bit
    // buffer held.
    speex_bits_read_from(&s_decoder.bits, reinterpret_cast<char *>(const_cast<uint8_t *>(data)), length);
    float decoded[VOICE_MAX_FRAME_SAMPLES];
    if (speex_decode(s_decoder.state, &s_decoder.bits, decoded) != 0)
        return 0;
    // A damaged packet can decode beyond the 16-bit range; such samples are held at its ends.
    for (int i = 0; i < frameSize; ++i)
        samples[i] = static_cast<int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, std::trunc(decoded[i]))));
    // Counted in bytes, two per sample: 160 samples return 320.
    return frameSize * 2;
}

bool VoiceEncoderInit(int mode)
{
    const SpeexMode *speexMode = Voice_BandwidthMode(mode);
    if (!speexMode)
        return false;
    VoiceEncoderShutdown();
    s_encoder.state = speex_encoder_init(speexMode);
    if (!s_encoder.state)
        return false;
    speex_bits_init(&s_encoder.bits);
    s_encoder.bitsReady = true;
    int rate = VOICE_SAMPLING_RATE;
    int quality = VOICE_ENCODER_QUALITY;
    int on = 1;
    speex_encoder_ctl(s_encoder.state, SPEEX_SET_SAMPLING_RATE, &rate);
    speex_encoder_ctl(s_encoder.state, SPEEX_SET_QUALITY, &quality);
    speex_encoder_ctl(s_encoder.state, SPEEX_GET_FRAME_SIZE, &s_encoder.frameSize);
    // Voice activity detection and discontinuous transmission together cut the bits spent on
    // silence.
    speex_encoder_ctl(s_encoder.state, SPEEX_SET_VAD, &on);
    speex_encoder_ctl(s_encoder.state, SPEEX_SET_DTX, &on);
    return true;
}

void VoiceEncoderShutdown()
{
    Voice_ShutdownCodec(&s_encoder, speex_encoder_destroy);
}

int VoiceEncoderFrameSize()
{
    return s_encoder.state ? s_encoder.frameSize : 0;
}

bool VoiceCaptureInit(void *)
{
    if (s_captureDevice)
        return true;
    const HRESULT result = DirectSoundCaptureCreate8(nullptr, &s_captureDevice, nullptr);
    if (result != DS_OK) {
        Com_PrintError(CON_CHANNEL_SOUND, "Error initializing direct sound instance!  %d\n", result);
        return false;
    }
    return true;
}

void VoiceCaptureShutdown()
{
    // The encoder goes down with the capture device, so a restart needs VoiceEncoderInit again.
    // Closing playback leaves the decoder open.
    VoiceEncoderShutdown();
    IDirectSoundCapture8_Release(s_captureDevice);
    s_captureDevice = nullptr;
}

bool VoicePlaybackInit(void *)
{
    if (s_playbackDevice)
        return true;
    if (DirectSoundCreate8(nullptr, &s_playbackDevice, nullptr) != DS_OK) {
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: [play] failed to initialize DirectSound\n");
        return false;
    }
    return true;
}

void VoicePlaybackShutdown()
{
    IDirectSound8_Release(s_playbackDevice);
    s_playbackDevice = nullptr;
}

VoiceSample *VoicePlayCreate()
{
    if (!s_playbackDevice)
        return nullptr;
    for (int i = 0; i < VOICE_SAMPLE_RECORD_COUNT; ++i) {
        if (s_sampleInUse[i])
            continue;
        s_sampleInUse[i] = true;
        // Wiping the slot keeps the previous talker's counts and volume from carrying over.
        memset(&s_samples[i], 0, sizeof(s_samples[i]));
        s_samples[i].dwBufferSize = VOICE_PLAY_BUFFER_BYTES;
        return &s_samples[i];
    }
    Com_PrintError(CON_CHANNEL_SOUND, "Error: Failed to create DirectSound play buffer\n");
    return nullptr;
}

void VoicePlayRelease(VoiceSample *sample)
{
    // Matching by address makes a null or foreign pointer a no-op.
    for (int i = 0; i < VOICE_SAMPLE_RECORD_COUNT; ++i) {
        if (&s_samples[i] == sample)
            s_sampleInUse[i] = false;
    }
}

int VoicePlayWrite(VoiceSample *sample, const void *, int count)
{
    if (!s_playbackDevice)
        return -1;
    // With 51000 of 51200 bytes buffered, a write of 320 takes 200 and the next one 0.
    const int room = sample->dwBufferSize - sample->bytesBuffered;
    const int bytes = count < room ? count : room;
    if (bytes <= 0)
        return 0;
    sample->bytesBuffered += bytes;
    ++sample->writes;
    return bytes;
}

void VoicePlayUpdate(VoiceSample *)
{
}

void VoicePlaySetVolume(VoiceSample *sample, int level)
{
    sample->volume = level;
}

void VoicePlayStopAllTalkers()
{
}
