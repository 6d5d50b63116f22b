#pragma once
// Voice devices: the sound card's recording lines (level and mute through the mixer), capture
// and the voice codec, one playback buffer per possible talker, playing received voice packets,
// who is talking, and the allocation functions of the Speex codec.
#include <cstdint>

enum : int {
    VOICE_MAX_TALKERS = 18,
    VOICE_MAX_RECORDING_LINES = 8,
    VOICE_TALKING_WINDOW_MSEC = 300,
};

void Voice_Init();
// Releases whatever Voice_Init started, also when playback failed to start.
void Voice_Shutdown();
// Decodes a talker's packet frame by frame into its playback buffer; the bytes consumed, which
// are whole frames only (0 when voice is down or the talker has no buffer).
int Voice_PlayPacket(int talker, const uint8_t *data, int size);
// A block the microphone captured, handed to the capture callback; the bytes it queued.
struct VoiceCaptureBlock;
int Voice_FeedCapture(const VoiceCaptureBlock *block);
void Voice_UpdatePlayers();
void Voice_SetMicLevel(int level); // the recording level of every microphone line, 0 to 65535
// Stops the playback of every talker slot that holds a play buffer (the sound fade-out).
void Sys_StopVoicePlayback();
bool Voice_IsTalking(int clientNum);
bool Voice_IsSending();
bool Voice_IsInitialised();
bool Voice_IsUserTalking(int controllerIndex, uint64_t xuid);

// Each talker's playback buffer (null when it has none).
struct VoiceSample;
extern VoiceSample *g_voicePlayers[VOICE_MAX_TALKERS];

void *Sys_SpeexAlloc(int size);
void Sys_SpeexFree(void *block);
// Not supported: asserts and gives null.
void *Sys_SpeexRealloc(void *block, int size);
