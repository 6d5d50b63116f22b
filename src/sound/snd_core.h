#pragma once
// The sound system's global record and its 68 voices. Process start (SND_InitGlobals) clears and
// stamps it; only the sound start-up (SND_Init) sets init, which the dedicated server never runs.
// Everything but the public calls' queues belongs to the sound worker.
#include <atomic>
#include <cstdint>

#include "sound/snd_debug.h"
#include "sound/snd_duck.h"
#include "sound/snd_log.h"
#include "sound/snd_loops.h"
#include "sound/snd_occlusion.h"
#include "sound/snd_queue.h"
#include "sound/snd_util.h"

struct SndAlias;
struct dvar_t;
struct SndAliasList;
struct SndDriverGlobals;
struct SndDuck;

enum : uint32_t {
    SND_GLOBALS_MAGIC = 0x23459876,
};

enum : int {
    SND_MAX_STREAM_VOICES = 10,
    SND_MAX_RAM_VOICES = 58,
    SND_MAX_VOICES = SND_MAX_RAM_VOICES + SND_MAX_STREAM_VOICES,
    SND_MAX_LISTENERS = 4,
    SND_LENGTHNOTIFY_COUNT = 4,
    SND_CONTEXT_TYPE_COUNT = 16,
    SND_FUTZ_LOOP_COUNT = 8,
    SND_PRIME_QUEUE_COUNT = 128,
    SND_SEED_SLOTS = 136,
    SND_DUCK_GROUP_SLOTS = 32,
};

// Kinds of length notification.
enum SndLengthNotifyKind : int32_t {
    SND_LENGTHNOTIFY_NONE = 0,
    SND_LENGTHNOTIFY_LENGTH = 1,
    SND_LENGTHNOTIFY_SUBTITLE = 2,
    SND_LENGTH_NOTIFY_COUNT = 3,
};

// Volume categories of a voice.
enum SndCategory : int32_t {
    SND_CATEGORY_SFX = 0,
    SND_CATEGORY_MUSIC = 1,
    SND_CATEGORY_VOICE = 2,
    SND_CATEGORY_UI = 3,
    SND_CATEGORY_CINEMATIC = 4,
};

enum : int32_t {
    SND_ENTITY_UPDATE_ALWAYS = 0,
    SND_ENTITY_UPDATE_FIXED = 1,
};

// Below this a level, volume or seed counts as zero.
constexpr float SND_EPSILON = 1.52879e-5f;

// A value moving toward its goal at a rate per second.
struct SndFader {
    float value;
    float goal;
    float rate;
};

struct SndListener {
    float origin[3];
    float axis[3][3];
    int32_t clientNum;
    int32_t team;
    int32_t active;
};

struct SndRoomEffect {
    uint32_t id;
    float dryValue;
    float dryGoal;
    float dryRate;
    float wetValue;
    float wetGoal;
    float wetRate;
    int32_t active;
};

struct SndVoice {
    int32_t driverState; // 0 not started, 1 file information pending, 2 known
    int32_t srcChannelCount;
    int32_t srcRate;
    int32_t endTime;
    int32_t fileLength;
    uint32_t sndEnt;
    int32_t entity_update;
    int32_t volumeGroup;
    int32_t startDelay;
    int32_t startTime;
    uint32_t startFrame;
    uint32_t loopFrame;
    int32_t knownLength;
    SndPlayback *playback;
    int32_t playbackId;
    int32_t startPlaybackId;
    int32_t secondaryPlaybackId;
    int32_t lengthNotifyKind[SND_LENGTHNOTIFY_COUNT];
    int32_t lengthNotifyValue[SND_LENGTHNOTIFY_COUNT];
    int32_t lengthNotifyCount;
    const SndAlias *alias;
    float localOffset[3];
    uint8_t localOffsetKnown;
    float position[3];
    float velocity[3];
    float orientation[3][3];
    float direction[3];
    float fluxVelocity[3];
    float baseDistance;
    float dryDistanceFactor;
    float wetDistanceFactor;
    float volModSeed;
    float volume;
    float pitchModSeed;
    float priority;
    float groupScalar;
    SndFader doppler;
    SndFader fade;
    SndFader attenuation;
    SndFader pitch;
    SndFader losOcclusion;
    int32_t category;
    int32_t closestListenerIndex;
    int32_t startMs;
    float dryLevel;
    float wetLevel;
    float futzLevel;
    SndSpeakerMap pan;
    uint64_t framesPlayed;
    const SndDuck *duck;
    SndDuckActive *activeDuck;
    uint32_t occlusionHints[SND_OCCLUSION_HINTS];
    uint8_t paused;
    uint8_t startPaused;
    uint8_t pitchChanged;
    uint8_t stopping;
};

// An optional record of the caller's that voices started together share for their occlusion.
struct SndOcclusionCache {
    float position[3];
    float value;
    int32_t valid;
};

// The request that starts one voice.
struct SndStartAliasInfo {
    const SndAlias *alias;
    uint32_t sndEnt;
    float origin[3];
    float direction[3];
    float volume;
    float fadeTime; // ms
    int32_t startDelay;
    SndOcclusionCache *occlusionCache;
    SndPlayback *playback;
    int32_t playbackId;
    int32_t secondaryPlaybackId;
    uint8_t startPaused;
    uint8_t useFaders;
    float pitch;
    float pitchRate;
    float attenuation;
    float attenuationRate;
};

struct SndSeedSlot {
    int32_t key; // -1 free
    uint32_t time;
};

struct SndPrimeEntry {
    uint32_t id;
    int32_t time;
};

struct SndGameState {
    float scriptTimescale;
    int32_t gameTime;
    uint32_t variantSeed;
    uint32_t pausedByGame;
    uint32_t mature;
    float voiceVolume;
    float musicVolume;
    float sfxVolume;
    float masterVolume;
    float cinematicVolume;
    int32_t presetIndex;
    uint8_t halveMasterGains;
};

struct SndGlobals {
    uint32_t magic;
    uint32_t init; // the sound system runs (SND_Active)
    uint32_t paused;
    float timescale;
    float timescaleAmount;
    int32_t time;
    uint32_t loopFrame;
    int32_t pauseTime;
    uint32_t frame;
    SndDriverGlobals *global_constants;
    uint32_t cinematicCount;
    int32_t cinematicChangeTime;
    uint32_t cinematicChanged;
    uint32_t pauseRequest;
    std::atomic<uint32_t> nextPlaybackId;
    SndFader masterFade;
    uint32_t defaultId; // SND_HashName("default")
    uint8_t defaultPan;
    uint32_t listenerCount;
    uint32_t currentFutz;
    float futzLevel;
    uint32_t globalFutz[2];
    int32_t globalFutzLoopPlayback;
    SndRoomEffect roomEffects[3];
    SndRoomEffect *effect;
    uint32_t exclusiveGroup;
    SndListener listeners[SND_MAX_LISTENERS];
    SndGameState game;
    uint32_t musicState;
    SndVoice voice[SND_MAX_VOICES];
    uint32_t voiceAliasId[SND_MAX_VOICES]; // 0: free
    float voicePosition[SND_MAX_VOICES][3];
    SndQueues queues;
    uint32_t contextValues[SND_CONTEXT_TYPE_COUNT];
    uint32_t sideChainDuck; // voice duck id in effect
    int32_t futzLoopPlayback[SND_FUTZ_LOOP_COUNT];
    SndDuckActive duckActive[SND_DUCK_ACTIVE_COUNT];
    uint32_t duckCategoryIndex[SND_DUCK_CATEGORY_COUNT]; // SND_DUCK_NO_INDEX: none
    // Attenuation and lowpass of each snapshot group by the ducks in effect; 1 while no duck
    // lowers it. The block routines take them four at a time.
    alignas(16) float duckAttenuationValue[SND_DUCK_GROUP_SLOTS];
    alignas(16) float duckAttenuationValueLinear[SND_DUCK_GROUP_SLOTS];
    alignas(16) float duckFilterValue[SND_DUCK_GROUP_SLOTS];
    alignas(16) float duckAttenuationTarget[SND_DUCK_GROUP_SLOTS];
    alignas(16) float duckFilterTarget[SND_DUCK_GROUP_SLOTS];
    alignas(16) float duckRate[SND_DUCK_GROUP_SLOTS];
    alignas(16) float duckNegRate[SND_DUCK_GROUP_SLOTS];
    alignas(16) float duckDelta[SND_DUCK_GROUP_SLOTS];
    alignas(16) float duckTemp[SND_DUCK_GROUP_SLOTS];
    SndOcclusionState occlusion;
    SndLoopEmitter loopEmitters[SND_LOOP_EMITTER_COUNT];
    SndLineEmitter lineEmitters[SND_LINE_EMITTER_COUNT];
    uint32_t loopersStarted; // in the last looping pass
    uint32_t linesStarted;
    uint32_t frontendMusic;
    uint32_t frontendMusicPrevious;
    SndLogTables log;
    uint32_t timingUsec[SND_TIMING_COUNT];
    uint32_t occlusionCacheLookups; // voice starts that asked their neighbours
    uint32_t occlusionCacheMisses;
    int32_t stressNext; // the developer stress tool's running alias index
    int32_t stressPlayed;
    uint32_t entityContexts[SND_MAX_LOCAL_CENTITIES][SND_CONTEXT_TYPE_COUNT];
    SndPrimeEntry primeQueue[SND_PRIME_QUEUE_COUNT];
    SndSeedSlot seeds[SND_SEED_SLOTS];
    uint8_t bankUpdateDone; // the last bank update found every bank loaded or failed
};

extern SndGlobals g_snd;

// A named profile event open for the scope.
struct SndProfileScope {
    explicit SndProfileScope(const char *label);
    ~SndProfileScope();
    SndProfileScope(const SndProfileScope &) = delete;
    SndProfileScope &operator=(const SndProfileScope &) = delete;
};

bool SND_Active();
bool SND_IsInitialized();
// The switch that gates the bank, patch and globals hand-over and the context lookup: on while
// the sound system runs.
bool SND_IsEnabled();
// Drop error when the record was overwritten while sound runs.
void SND_CheckGlobals();

// Start-up: links the pools and rings, opens nothing else and sets init last. The dedicated
// server never calls it.
void SND_Init();
// Process start: clears the globals and registers the settings; the dedicated server never starts
// sound itself.
void SND_InitGlobals();
// The boat engine's console variables ("snd_boat_current_rpm" too, for the vehicle debug text),
// registered with the globals; the physics vehicles read their defaults before that.
void SND_RegisterBoatDvars();
bool SND_BoatUsingLerpRpm();
float SND_BoatLerpRpm();

// Voices (sound worker).
bool SND_IsVoiceFree(int index);
int32_t SNDL_PlayAliasList(SndAliasList *list, float volume, uint32_t sndEnt, const float origin[3],
                           int fadeTime, const float *direction, SndPlayback *playback,
                           SndOcclusionCache *occlusionCache, bool ignoreMaxDistance, bool startPaused,
                           bool useFaders, float pitch, float pitchRate, float attenuation, float attenuationRate);
// The core's own plays (futz sounds): the list of the id, no playback record, within the
// maximum distance.
int32_t SND_PlayCoreAlias(uint32_t aliasId, float volume, uint32_t sndEnt, const float origin[3], int fadeTime,
                          const float *direction, SndOcclusionCache *cache, bool startPaused, bool useFaders,
                          float pitch, float pitchRate, float attenuation, float attenuationRate);
void SND_StopVoice(int index);
void SND_StopAllVoices();
// Every voice free, as the start-up leaves them.
void SND_ResetVoices();
int32_t SND_ContinueLoopingSound(uint32_t aliasId, float volume, uint32_t sndEnt, const float *origin, int fadeTime,
                                 SndPlayback *playback, bool useFaders, float pitch, float pitchRate,
                                 float attenuation, float attenuationRate);
void SND_KeepLoopingVoiceAlive(int32_t playbackId);
int SND_FindVoiceByPlaybackId(int32_t playbackId);
void SND_SetVoiceStartPaused(int index, bool paused);
SndAlias *SND_PickVariantByName(const char *name, uint32_t sndEnt);
SndAlias *SND_PickVariant(SndAliasList *list, uint32_t sndEnt);
void SND_SetSoundFileVoiceInfo(int index, int channelCount, int rate, int lengthMs, int elapsedMs, int driverState);
void SND_AddLengthNotify(int32_t playbackId, int32_t value, int32_t kind);
void SND_SetGlobalFutz(uint32_t id, int slot);
// The futz of the global slots in effect.
uint32_t SND_GetGlobalFutzId();
int32_t SND_NewPlaybackId();
void SNDL_Update();
void SNDL_Shutdown();
