#pragma once
// What the platform voice layer asks of the sound system's voice chat before it exists: the
// Speex codec (real), the capture device and the per-talker playback buffers over DirectSound.
// This machine has no sound device, so capture and playback never start; a talker buffer only
// counts what is written to it, since nothing plays.
#include <cstdint>

enum : int {
    VOICE_BANDWIDTH_NARROW = 0,
    VOICE_BANDWIDTH_WIDE = 1,
    VOICE_BANDWIDTH_ULTRA_WIDE = 2,
    VOICE_MAX_DECODE_BYTES = 4096,
    VOICE_PLAY_BUFFER_BYTES = 51200,
};

// One talker's playback buffer.
struct VoiceSample {
    int32_t dwBufferSize;
    int32_t bytesBuffered;
    int32_t writes;
    int32_t volume;
};

// Codec.
bool VoiceDecoderInit(int mode);
void Voice_ShutdownDecoder();
// Samples per decoded frame, 0 without a decoder.
int VoiceDecoderFrameSize();
// Decodes one frame of at most frameSize (and 4,096) bytes into frameSize samples; the bytes of
// samples written, 0 on a decode error or a piece that is too long.
int VoiceDecode(const uint8_t *data, int length, int16_t *samples, int frameSize);
bool VoiceEncoderInit(int mode);
void VoiceEncoderShutdown();
int VoiceEncoderFrameSize();

// Capture.
bool VoiceCaptureInit(void *window);
void VoiceCaptureShutdown();

// Playback.
bool VoicePlaybackInit(void *window);
void VoicePlaybackShutdown();
VoiceSample *VoicePlayCreate();
void VoicePlayRelease(VoiceSample *sample);
// The bytes taken (cut to the free room), -1 before playback has started.
int VoicePlayWrite(VoiceSample *sample, const void *bytes, int count);
void VoicePlayUpdate(VoiceSample *sample);
void VoicePlaySetVolume(VoiceSample *sample, int level);
// Stops the playback of every talker slot that holds a play buffer. Without a playback device
// no slot ever holds one.
void VoicePlayStopAllTalkers();
