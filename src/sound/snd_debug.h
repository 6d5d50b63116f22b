#pragma once
// Developer views of the running sound system: markers and text at world sounds, the per-voice
// information list, telemetry to the developer host, and the developer tools each sound frame
// runs first. Sound worker, except the voice information list (the menus ask for it).
#include <cstdint>

struct SndCommand;
struct SndVoice;
struct dvar_t;

// One voice slot as the menus and the developer host see it (256 bytes).
struct SndVoiceInfo {
    char assetFileName[128];
    char aliasName[64];
    char type[8]; // "2d", "3d" or "2.5d"
    uint32_t slot; // storage in bits 30-31
    float priority; // -1 for a free slot
    float lowpass;  // dB
    float dryMeter;
    float wetMeter;
    float baseDistance;
    float pitch;
    uint32_t entIndex;
    uint32_t volumeGroup;
    uint32_t panIndex;
    uint64_t framesPlayed;
    uint32_t bus;
    uint32_t snapshotGroup;
};
static_assert(sizeof(SndVoiceInfo) == 256);

// Timings of the sound frame for the statistics, in microseconds.
enum SndTiming : int {
    SND_TIMING_FRAME,
    SND_TIMING_UPDATE,
    SND_TIMING_DUCK,
    SND_TIMING_OCCLUSION,
    SND_TIMING_VOICE,
    SND_TIMING_VOICE_POSITION,
    SND_TIMING_VOICE_VOICE,
    SND_TIMING_VOICE_DRIVER,
    SND_TIMING_DH_END,
    SND_TIMING_DH_BEGIN,
    SND_TIMING_COUNT,
};

enum : int {
    SND_VOICE_INFO_RAM = 1,
    SND_VOICE_INFO_STREAM = 2,
    SND_DRAW3D_OFF = 0,
    SND_DRAW3D_TARGETS = 1,
    SND_DRAW3D_NAMES = 2,
    SND_DRAW3D_VERBOSE = 3,
};

// Microseconds since a performance-counter value, read with the server's stopwatch.
uint32_t SND_UsecSince(int64_t counter);

// Fills up to maxcount records of the RAM (kind 1) or stream (kind 2) voices; the count.
int SND_GetVoiceInfo(int kind, SndVoiceInfo *info, int maxcount);
void SND_DebugDrawWorldSounds(int mode);
// The developer's alias traps ("snd_assert_on_enqueue", "snd_assert_on_play", "snd_assert_on_stop"):
// when the trap's text names the alias (by name ignoring case, or by id when no name is given)
// the event is reported on the console and the sound goes on; console text never ends the run.
void SND_CheckAliasTrap(const dvar_t *trap, const char *aliasName, uint32_t aliasId);
// 20 log10 of the level, moved up by 100; 0 at -95 dB and below.
float SND_MeterValue(float level);

// Developer host messages of the other parts of the sound system.
void SND_DevHostSendName(const char *name);
void SND_DevHostSendNamedValue(const char *name, int32_t value);
void SND_DevHostSendMissingAlias(uint32_t id);
void SND_LogCommand(const SndCommand *command);
// The sound frame's telemetry.
void SND_DevHostFrame();
// The frame's start on the developer host: its number, the sound time and the pause (message 1),
// timed as "SND DH Begin usec".
void SND_DevHostBeginFrame();

// The developer tools of each sound frame (SNDL_Update step 1).
void SNDL_DevTools();
