#pragma once
// The sound driver as the sound core calls it on the sound worker: voices started for the core's
// voices, their parameter blocks each update, priming, the mixer's start and shutdown, and the
// output restart.
#include <cstdint>

struct SndStartAliasInfo;

enum : int {
    SND_BUS_COUNT = 9,
};

struct SdReverbParam {
    float sampleRate;
    float smoothing;
    float earlyTime;
    float lateTime;
    float earlyGain;
    float lateGain;
    float unity[4];
    float returnGain;
    float earlyLpf;
    float lateLpf;
    float inputLpf;
    float dampLpf;
    float wallReflect[4];
    float dryGain;
    float earlySize;
    float lateSize;
    float diffusion;
    float zero;
    uint32_t zeroWord;
    float returnHighpass;
};

struct SdFutzParam {
    float blend;
    float bpfF;
    float bpfQ;
    float lsG;
    float lsF;
    float lsQ;
    float distortion;
    float preG;
    float postG;
    float clipPre;
    float clipPost;
    float tg;
    float th;
};

// One master mix block: the mastering state the mixer reads each frame. The settings ending in E
// are 0/1 switches.
struct SdMixParam {
    SdReverbParam reverb;
    uint32_t state; // the driver's
    float busGain[SND_BUS_COUNT]; // reverb, fx, voice, pfutz, hdrfx, ui, music, movie, vcs
    uint32_t busEnable[SND_BUS_COUNT - 1];
    uint32_t hdrFxCompE;
    uint32_t voiceEqE;
    uint32_t voiceCompE;
    uint32_t compE;
    float comp[6]; // PG, MG, T, R, TA, TR
    uint32_t limitE;
    float limit[6]; // PG, MG, T, R, TA, TR
    uint32_t lowE;
    float low[3]; // G, F, Q
    uint32_t peak1E;
    float peak1[3];
    uint32_t peak2E;
    float peak2[3];
    uint32_t hiE;
    float hi[3];
    float eqG;
    float voiceDuckF, voiceDuckG, voiceDuckQ;
    float voiceDuckTimes[3];
    SdFutzParam globalFutz;
    SdFutzParam voiceFutz;
};

// Starts the core voice: the driver fills it through SND_SetVoiceStartInfo and returns its
// playback id, or -1 when the voice could not start.
int32_t SD_StartAlias(const SndStartAliasInfo *info, int voiceIndex);
// Once per sound update, before the voices.
void SD_PreUpdate();
// Once per sound update for every core voice in use.
void SD_VoiceUpdate(int voiceIndex);
// The core voice stops: the driver lets its voice go.
void SD_VoiceRelease(int voiceIndex);
void SD_PrimeAliasList(uint32_t aliasListId, int delayMs);
// Returns once the mixer has seen every change made before the call.
void SD_Sync();
// The driver's start-up (from the sound start-up): the output, then the mixer.
void SD_Init();
void SD_Shutdown();
// Restarts the sound output.
void SD_RestartOutput();

// A sample source outside the sound system that the mixer mixes in: (samples, frame count, unused,
// windowed flag) -> whether it rendered frame count mono samples at 48 000 Hz, twice over.
using SdExternalSourceCallback = bool (*)(float *, int, int, bool *);
// Both store their value for the mixer and return once it has seen it (SD_Sync).
void SD_SetExternalSourceCallback(SdExternalSourceCallback callback);
void SD_SetExternalSourceState(int state);
