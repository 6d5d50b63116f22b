#pragma once
// Voice chat: captured samples cut into codec frames, compressed and handed to the client's voice
// relay; received voice decompressed and played through one buffer per talker with a jitter
// buffer that nudges the playback rate. The platform voice layer starts and stops it all and
// feeds it; everything runs on its thread.
#include <cstdint>

#include "platform/dsound/dsound.h"

enum : int {
    VOICE_BANDWIDTH_NARROW = 0,
    VOICE_BANDWIDTH_WIDE = 1,
    VOICE_BANDWIDTH_ULTRA_WIDE = 2,
    VOICE_MAX_DECODE_BYTES = 4096,
    VOICE_ENCODE_BUFFER_BYTES = 4096,
    VOICE_CARRY_SAMPLES = 640,
    VOICE_PLAY_BUFFER_BYTES = 51200,
    VOICE_PLAY_START_BYTES = 6000,
    VOICE_PLAY_TARGET_BYTES = 6000,
    VOICE_PLAY_LOW_BYTES = 320,
    VOICE_PLAY_HIGH_BYTES = 10000,
    VOICE_PLAY_SAMPLE_RATE = 16000,
};

enum VoiceRateState : uint8_t {
    VOICE_RATE_FAST = 0,
    VOICE_RATE_SLOW = 1,
    VOICE_RATE_NORMAL = 2,
};

// One talker's playback buffer.
struct VoiceSample {
    IDirectSoundCaptureBuffer8 *captureBuffer;
    IDirectSoundBuffer *playBuffer;
    int32_t dwBufferSize;
    int32_t writeOffset;
    int32_t lastWriteOffset;
    int32_t currentBufferLength;
    int32_t endPosition;
    int32_t lastPlayCursor;
    int32_t bytesBuffered;
    int32_t sampleRate;
    int32_t channelCount;
    uint8_t playing;
    int32_t secondMarker;
    uint8_t rateState;
    int32_t writes; // writes taken
    int32_t volume; // the level last set, 0 to 255
};

// Codec.
bool VoiceDecoderInit(int mode);
void VoiceDecoderShutdown();
// Samples per decoded frame, 0 without a decoder.
int VoiceDecoderFrameSize();
// Decodes one frame of at most frameSize (and 4,096) bytes into frameSize samples; the bytes of
// samples written, 0 on a decode error or a piece that is too long.
int VoiceDecode(const uint8_t *data, int length, int16_t *samples, int frameSize);
bool VoiceEncoderInit(int mode);
void VoiceEncoderShutdown();
int VoiceEncoderFrameSize();
// Encodes one frame of VoiceEncoderFrameSize() samples; the bytes written to out.
int VoiceEncode(const int16_t *samples, uint8_t *out, int outSize);

// The client's voice relay, as the client installs it.
struct VoiceRelay {
    bool (*maySend)();      // voice on, and transmitting or frames still queued
    bool (*transmitting)(); // the transmit flag
    void (*flush)();        // sends the queued frames at once
    void (*queue)(const uint8_t *bytes, int count);
};
void VoiceCapture_SetRelay(const VoiceRelay *relay);

// A block of captured samples.
struct VoiceCaptureBlock {
    const int16_t *samples;
    int sampleCount;
    int bytesPerSample;
};

// Capture. The init installs VoiceProcessCapture as the capture callback, which the voice layer
// feeds each captured block to (VoiceCapture_Feed); the shutdown removes it.
typedef int (*VoiceCaptureCallback)(const VoiceCaptureBlock *block);
bool VoiceCaptureInit(void *window);
// The block through the installed capture callback; 0 without one.
int VoiceCapture_Feed(const VoiceCaptureBlock *block);
void VoiceCaptureStop(VoiceSample *record);
void VoiceCaptureShutdown();
// Cuts the block into frames (carried samples first) and queues them; the bytes queued.
int VoiceProcessCapture(const VoiceCaptureBlock *block);
// The mean absolute sample of the last captured block, for the level meter.
int VoiceCaptureLevel();
const char *VoiceErrorName(HRESULT result);

// Playback.
bool VoicePlaybackInit(void *window);
void VoicePlaybackShutdown();
VoiceSample *VoicePlayCreate();
// Releases the play buffer; the record can be taken again.
void VoicePlayRelease(VoiceSample *sample);
// The bytes taken (cut to the free room), -1 before playback has started or on a buffer failure.
int VoicePlayWrite(VoiceSample *sample, const void *bytes, int count);
void VoicePlayUpdate(VoiceSample *sample);
bool VoicePlayStop(VoiceSample *sample);
// Level 0 to 255 (winvoice_voice_level); false when the buffer refused it.
bool VoicePlaySetVolume(VoiceSample *sample, int level);
