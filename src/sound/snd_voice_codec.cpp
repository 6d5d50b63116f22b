// The voice codec over Speex and the capture side: frames cut from captured blocks, encoded and
// queued with the client's voice relay.
#include "sound/snd_voice_chat.h"

#include <cmath>
#include <cstring>

#include <speex/speex.h>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"

// The encoder and decoder are both set to VOICE_SAMPLING_RATE whatever the bandwidth mode.
// VOICE_MAX_FRAME_SAMPLES sizes the float scratch array in VoiceDecode, which refuses longer
// frames.
enum : int {
    VOICE_SAMPLING_RATE = 8000,
    VOICE_INITIAL_QUALITY = 1,
    VOICE_MAX_FRAME_SAMPLES = 2048,
};

namespace {

// One direction of the Speex stream. All zeroes means no codec; bitsReady is kept apart from state
// because the bit buffer is set up only after the state has been created.
struct VoiceCodec {
    void *state;
    SpeexBits bits;
    bool bitsReady;
    int frameSize;
};

} // namespace

static VoiceCodec s_decoder;
static VoiceCodec s_encoder;
// Outlives VoiceEncoderShutdown, so a new encoder starts at the quality last asked for.
static int s_encoderQuality = VOICE_INITIAL_QUALITY;
// Samples left over from earlier blocks, in capture order. Between calls there are fewer of them
// than one frame.
static int16_t s_carry[VOICE_CARRY_SAMPLES];
static int s_carryCount;
static uint8_t s_encoded[VOICE_ENCODE_BUFFER_BYTES];
static int s_captureLevel;
// Only the pointer is kept, so the relay struct must outlive its use here.
static const VoiceRelay *s_relay;
static IDirectSoundCapture8 *s_captureDevice;
static VoiceCaptureCallback s_captureCallback;

// ---------------------------------------------------------------------------------------------
// Codec
// ---------------------------------------------------------------------------------------------

static const SpeexMode *Voice_BandwidthMode(int mode)
{
    // The mode goes straight to Speex as its mode number (0 narrow, 1 wide, 2 ultra wide), so the
    // range is checked first.
    if (mode < VOICE_BANDWIDTH_NARROW || mode > VOICE_BANDWIDTH_ULTRA_WIDE) {
        Com_Printf(CON_CHANNEL_SOUND, "Unknown bandwidth mode %i\n", mode);
        return nullptr;
    }
    return speex_lib_get_mode(mode);
}

// Works on a codec that is full, half set up or already zeroed: each part is freed only if
// present, and the final clearing makes a second call do nothing.
static void Voice_ShutdownCodec(VoiceCodec *codec, void (*destroy)(void *))
{
    if (codec->bitsReady)
        speex_bits_destroy(&codec->bits);
    if (codec->state)
        destroy(codec->state);
    memset(codec, 0, sizeof(*codec));
}

bool VoiceDecoderInit(int mode)
{
    const SpeexMode *speexMode = Voice_BandwidthMode(mode);
    if (!speexMode)
        return false;
    // The old decoder goes only after the mode has been accepted, so an unknown mode leaves a
    // running decoder in place.
    VoiceDecoderShutdown();
    s_decoder.state = speex_decoder_init(speexMode);
    if (!s_decoder.state)
        return false;
    int enhance = 1;
    int rate = VOICE_SAMPLING_RATE;
    speex_decoder_ctl(s_decoder.state, SPEEX_SET_ENH, &enhance);
    speex_decoder_ctl(s_decoder.state, SPEEX_SET_SAMPLING_RATE, &rate);
    // The frame length follows from the mode: 160 samples for narrow, 320 for wide, 640 for ultra
    // wide. VoiceDecode accepts no other frame size.
    speex_decoder_ctl(s_decoder.state, SPEEX_GET_FRAME_SIZE, &s_decoder.frameSize);
    speex_bits_init(&s_decoder.bits);
    s_decoder.bitsReady = true;
    return true;
}

void VoiceDecoderShutdown()
{
    Voice_ShutdownCodec(&s_decoder, speex_decoder_destroy);
}

int VoiceDecoderFrameSize()
{
    return s_decoder.state ? s_decoder.frameSize : 0;
}

int VoiceDecode(const uint8_t *data, int length, int16_t *samples, int frameSize)
{
    // The piece comes from the network: too long for the frame or the codec, it decodes to nothing.
    if (!s_decoder.state || !data || length <= 0 || length > VOICE_MAX_DECODE_BYTES || length > frameSize ||
        frameSize > VOICE_MAX_FRAME_SAMPLES || frameSize != s_decoder.frameSize)
        return 0;
    // Reading replaces whatever the bit buffer held, so nothing of an earlier packet is left in
    // front of this one.
    speex_bits_read_from(&s_decoder.bits, reinterpret_cast<char *>(const_cast<uint8_t *>(data)), length);
    // Speex writes a whole frame here whatever the packet's length; the checks above make that
    // frame equal to frameSize and no longer than the array.
    float decoded[VOICE_MAX_FRAME_SAMPLES];
    if (speex_decode(s_decoder.state, &s_decoder.bits, decoded) != 0)
        return 0;
    // A damaged packet can decode beyond the 16-bit range; such samples are held at its ends.
    for (int i = 0; i < frameSize; ++i)
        samples[i] = static_cast<int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, std::trunc(decoded[i]))));
    // Bytes, not samples: a 320-sample frame returns 640.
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
    int on = 1;
    speex_encoder_ctl(s_encoder.state, SPEEX_SET_SAMPLING_RATE, &rate);
    speex_encoder_ctl(s_encoder.state, SPEEX_SET_QUALITY, &s_encoderQuality);
    speex_encoder_ctl(s_encoder.state, SPEEX_GET_FRAME_SIZE, &s_encoder.frameSize);
    speex_encoder_ctl(s_encoder.state, SPEEX_SET_VAD, &on);
    speex_encoder_ctl(s_encoder.state, SPEEX_SET_DTX, &on);
    // Samples carried from an earlier stream must not open the first frame of the new one.
    s_carryCount = 0;
    return true;
}

void VoiceEncoderShutdown()
{
    Voice_ShutdownCodec(&s_encoder, speex_encoder_destroy);
    s_carryCount = 0;
}

int VoiceEncoderFrameSize()
{
    return s_encoder.state ? s_encoder.frameSize : 0;
}

// Reads a full frame of VoiceEncoderFrameSize() samples from the pointer without being told its
// length, so the caller must supply that many.
int VoiceEncode(const int16_t *samples, uint8_t *out, int outSize)
{
    if (!s_encoder.state)
        return 0;
    // The dvar is looked up for each frame, so a change takes effect in the middle of a stream;
    // the encoder is told only when the value differs from the last one.
    if (const dvar_t *quality = Dvar_FindByName("sv_voiceQuality")) {
        const int wanted = Dvar_GetInt(quality);
        if (wanted != s_encoderQuality) {
            s_encoderQuality = wanted;
            speex_encoder_ctl(s_encoder.state, SPEEX_SET_QUALITY, &s_encoderQuality);
        }
    }
    // Without the reset the new frame would be appended to the previous one and sent again with
    // it.
    speex_bits_reset(&s_encoder.bits);
    speex_encode_int(s_encoder.state, const_cast<int16_t *>(samples), &s_encoder.bits);
    return speex_bits_write(&s_encoder.bits, reinterpret_cast<char *>(out), outSize);
}

// ---------------------------------------------------------------------------------------------
// Capture
// ---------------------------------------------------------------------------------------------

const char *VoiceErrorName(HRESULT result)
{
    switch (result) {
    case DS_OK:
        return "<no error>";
    case DSERR_GENERIC:
        return "DSERR_GENERIC";
    case DSERR_OUTOFMEMORY:
        return "DSERR_OUTOFMEMORY";
    case DSERR_INVALIDPARAM:
        return "DSERR_INVALIDPARAM";
    case DSERR_BADFORMAT:
        return "DSERR_BADFORMAT";
    case DSERR_NODRIVER:
        return "DSERR_NODRIVER";
    case DSERR_UNINITIALIZED:
        return "DSERR_UNINITIALIZED";
    default:
        return "<unrecognized err code>";
    }
}

void VoiceCapture_SetRelay(const VoiceRelay *relay)
{
    s_relay = relay;
}

bool VoiceCaptureInit(void *)
{
    // Set even when the device already exists, so a repeated init puts the callback back. A failed
    // device creation below takes it out again, after which VoiceCapture_Feed returns 0.
    s_captureCallback = VoiceProcessCapture;
    s_carryCount = 0;
    if (s_captureDevice)
        return true;
    // The null device id asks DirectSound for the default capture device.
    const HRESULT result = DirectSoundCaptureCreate8(nullptr, &s_captureDevice, nullptr);
    if (result != DS_OK) {
        Com_PrintError(CON_CHANNEL_SOUND, "Error initializing direct sound instance!  %d\n", result);
        s_captureCallback = nullptr;
        return false;
    }
    return true;
}

int VoiceCapture_Feed(const VoiceCaptureBlock *block)
{
    return s_captureCallback && block ? s_captureCallback(block) : 0;
}

void VoiceCaptureStop(VoiceSample *record)
{
    if (!record || !record->captureBuffer)
        return;
    HRESULT result = IDirectSoundCaptureBuffer8_Stop(record->captureBuffer);
    if (result != DS_OK)
        Com_PrintError(CON_CHANNEL_SOUND, "Error stopping recording buffer %d\n", result);
    result = IDirectSoundCaptureBuffer8_Release(record->captureBuffer);
    if (result != DS_OK)
        Com_PrintError(CON_CHANNEL_SOUND, "Error releasing recording buffer %d\n", result);
    // Cleared even after a failed stop or release, so a second call returns early and does not
    // release the buffer twice.
    record->captureBuffer = nullptr;
}

void VoiceCaptureShutdown()
{
    // The callback goes first: a block fed from here on returns 0 and does not reach the encoder
    // being torn down.
    s_captureCallback = nullptr;
    VoiceEncoderShutdown();
    if (s_captureDevice) {
        const HRESULT result = IDirectSoundCapture8_Release(s_captureDevice);
        if (result != DS_OK)
            Com_PrintError(CON_CHANNEL_SOUND, "Error releasing direct sound instance!  %s\n", VoiceErrorName(result));
    }
    s_captureDevice = nullptr;
}

int VoiceCaptureLevel()
{
    return s_captureLevel;
}

// Samples are widened before abs, so -32768 gives 32768 and does not overflow. Samples of -100,
// 100 and 300 give 500 / 3 = 166. An empty block or one that is not 16-bit reads as 0.
static int Voice_MeanLevel(const VoiceCaptureBlock *block)
{
    if (block->bytesPerSample != 2 || block->sampleCount <= 0 || !block->samples)
        return 0;
    int64_t sum = 0;
    for (int i = 0; i < block->sampleCount; ++i)
        sum += std::abs(static_cast<int>(block->samples[i]));
    return static_cast<int>(sum / block->sampleCount);
}

// Uses s_relay unchecked; VoiceProcessCapture has tested it before any frame gets here. A frame
// that encodes to no bytes is not queued.
static int Voice_EncodeAndQueue(const int16_t *frame)
{
    const int bytes = VoiceEncode(frame, s_encoded, sizeof(s_encoded));
    if (bytes > 0)
        s_relay->queue(s_encoded, bytes);
    return bytes > 0 ? bytes : 0;
}

// A frame takes every carried sample (the carry holds less than a frame), then the block's.
int VoiceProcessCapture(const VoiceCaptureBlock *block)
{
    // Measured before the relay is asked, so the level meter also moves while nothing is being
    // sent.
    s_captureLevel = Voice_MeanLevel(block);
    if (!s_relay || !s_relay->maySend())
        return 0;
    // Once the transmit flag drops, the frames still queued go out and this block is dropped.
    if (!s_relay->transmitting()) {
        s_relay->flush();
        return 0;
    }
    const int frameSize = VoiceEncoderFrameSize();
    // frame and s_carry hold VOICE_CARRY_SAMPLES each, so a longer codec frame would overrun both.
    // A size of 0 means there is no encoder.
    if (frameSize <= 0 || frameSize > VOICE_CARRY_SAMPLES) {
        Com_Printf(CON_CHANNEL_SOUND, "Invalid encode frame size of %i\n", frameSize);
        return 0;
    }
    if (block->sampleCount <= 0 || block->bytesPerSample != 2 || !block->samples) {
        Com_Printf(CON_CHANNEL_SOUND, "Invalid sample length of %i samples\n", block->sampleCount);
        return 0;
    }
    int sent = 0;
    int used = 0;
    int16_t frame[VOICE_CARRY_SAMPLES];
    // With 320-sample frames, 100 carried samples and a block of 800, the first frame takes 220
    // from the block and the second 320; the remaining 260 are carried.
    while (s_carryCount + block->sampleCount - used >= frameSize) {
        memcpy(frame, s_carry, sizeof(int16_t) * static_cast<size_t>(s_carryCount));
        const int fromBlock = frameSize - s_carryCount;
        memcpy(frame + s_carryCount, block->samples + used, sizeof(int16_t) * static_cast<size_t>(fromBlock));
        // From the second frame on, everything comes from the block.
        s_carryCount = 0;
        used += fromBlock;
        sent += Voice_EncodeAndQueue(frame);
    }
    const int left = block->sampleCount - used;
    ASSERT(s_carryCount + left < frameSize);
    // Appended behind the existing carry, because a block too short to fill a frame leaves the
    // earlier samples in place.
    memcpy(s_carry + s_carryCount, block->samples + used, sizeof(int16_t) * static_cast<size_t>(left));
    s_carryCount += left;
    return sent;
}
