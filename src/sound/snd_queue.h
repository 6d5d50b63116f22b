#pragma once
// The sound system's public calls and the queues between them and the sound worker. Every SND_
// call runs on its caller's thread and only queues a fixed 144-byte command; the one
// "updatesound_worker" job executes the commands in order and then updates the sound core.
// What the worker tells the caller's side travels back through the notify ring that
// SND_NotifyPump drains. Playback records follow started sounds; the worker keeps a cache of
// the positions of the moving entities its voices follow.
#include <atomic>
#include <cstdint>

#include "sound/snd_freelist.h"

struct SndBankAsset;
struct SndPatch;
struct SndDriverGlobals;

struct SndBankAsset;
struct SndPatch;
struct SndDriverGlobals;
struct jqBatch;
struct WorkerCmdType;

enum : int {
    SND_COMMAND_POOL = 1024,
    SND_COMMAND_RING = 1024,
    SND_COMMAND_PAYLOAD = 136,
    SND_NOTIFY_POOL = 512,
    // A slot for every notify record: a taken record is always queued or given back.
    SND_NOTIFY_RING = 1024,
    SND_PLAYBACK_COUNT = (58 + 10) * 4,
    SND_ENT_STATE_COUNT = 272,
    SND_ENT_STATE_INDEX = 2048,
    SND_MAX_LOCAL_CENTITIES = (1 << 10) + 768,
    SND_ENT_NONE = (1 << 12) - 1,
    SND_ENT_RESERVED = (1 << 12) - 2,
};

// The packed sound-entity handle the client game makes.
inline uint32_t SND_EntIndex(uint32_t handle)
{
    return handle & 0xFFFu;
}
inline uint32_t SND_EntSequence(uint32_t handle)
{
    return (handle >> 12) & 0x1Fu;
}
inline int SND_EntLocalClient(uint32_t handle)
{
    return static_cast<int>((handle >> 17) & 3u);
}
inline bool SND_EntIsStationary(uint32_t handle)
{
    return (handle >> 19) & 1u;
}
constexpr uint32_t SND_ENT_STATIONARY_BIT = 1u << 19;
// The world's handle with which the core plays its own sounds.
constexpr uint32_t SND_WORLD_ENT_HANDLE = SND_ENT_RESERVED | SND_ENT_STATIONARY_BIT;

enum SndCommandType : uint32_t {
    SND_COMMAND_NOP = 0,
    SND_COMMAND_ALIAS_NAME = 1,
    SND_COMMAND_PLAY = 2,
    SND_COMMAND_STOP_SOUND_ALIAS_ON_ENT = 3,
    SND_COMMAND_STOP_SOUNDS_ON_ENT = 4,
    SND_COMMAND_NOTIFY_CINEMATIC_START = 5,
    SND_COMMAND_NOTIFY_CINEMATIC_END = 6,
    SND_COMMAND_DISCONNECT_LISTENER = 7,
    SND_COMMAND_SET_LISTENER = 8,
    SND_COMMAND_STOP_SOUNDS = 9,
    SND_COMMAND_FADE_IN = 10,
    SND_COMMAND_FADE_OUT = 11,
    SND_COMMAND_SET_ENVIRONMENT_EFFECTS = 12,
    SND_COMMAND_DEACTIVATE_ENVIRONMENT_EFFECTS = 13,
    SND_COMMAND_SET_PLAYBACK_ATTENUATION = 14,
    SND_COMMAND_SET_PLAYBACK_ATTENUATION_RATE = 15,
    SND_COMMAND_SET_PLAYBACK_PITCH = 16,
    SND_COMMAND_SET_PLAYBACK_PITCH_RATE = 17,
    SND_COMMAND_STOP_PLAYBACK = 18,
    SND_COMMAND_SET_START_PAUSED = 19,
    SND_COMMAND_SET_DUCK = 20,
    SND_COMMAND_SET_ENT_STATE = 21,
    SND_COMMAND_SET_GAME_STATE = 22,
    SND_COMMAND_PLAY_LOOP_AT = 23,
    SND_COMMAND_STOP_LOOP_AT = 24,
    SND_COMMAND_PLAY_LINE_AT = 25,
    SND_COMMAND_STOP_LINE_AT = 26,
    SND_COMMAND_GAME_RESET = 27,
    SND_COMMAND_SET_CONTEXT = 28,
    SND_COMMAND_SET_ENT_CONTEXT = 29,
    SND_COMMAND_SET_SCRIPT_TIMESCALE = 30,
    SND_COMMAND_UPDATE_LOOPING_SOUNDS = 31,
    SND_COMMAND_ADD_BANK = 32,
    SND_COMMAND_REMOVE_BANK = 33,
    SND_COMMAND_ADD_PATCH = 34,
    SND_COMMAND_REMOVE_PATCH = 35,
    SND_COMMAND_ADD_GLOBALS = 36,
    SND_COMMAND_REMOVE_GLOBALS = 37,
    SND_COMMAND_PRIME_ALIAS = 38,
    SND_COMMAND_RESTART_DRIVER = 39,
    SND_COMMAND_SET_SIDE_CHAIN_DUCK = 40,
    SND_COMMAND_SET_MUSIC_STATE = 41,
    SND_COMMAND_PREFETCH_LOADED_ALIAS = 42,
    SND_COMMAND_SET_GLOBAL_FUTZ = 43,
    SND_COMMAND_RESERVED = 44,
    SND_COMMAND_SET_FRONTEND_MUSIC = 45,
    SND_COMMAND_SET_LOOP_STATE = 46,
    SND_COMMAND_PLAY_LOOPS = 47,
    SND_COMMAND_SHUTDOWN = 48,
    SND_COMMAND_COUNT = 49,
};

enum SndNotifyType : uint32_t {
    SND_NOTIFY_NOP = 0,
    SND_NOTIFY_ENT_STATE_REQUEST = 1,
    SND_NOTIFY_SUBTITLE = 2,
    SND_NOTIFY_LENGTH = 3,
    SND_NOTIFY_PLAYBACK_UPDATE = 4,
    SND_NOTIFY_FREE_PLAYBACK = 5,
    SND_NOTIFY_BANK_LOADED = 6,
};

struct SndCommand {
    SndCommand *next; // free-list and processed-chain link; null while queued
    uint32_t type;
    uint8_t payload[SND_COMMAND_PAYLOAD];
};
static_assert(sizeof(SndCommand) == 144);

struct SndNotify {
    SndNotify *next;
    uint32_t type;
    uint32_t payload[4];
};
static_assert(sizeof(SndNotify) == 24);

// Follows one started sound for its caller. The worker writes knownLength and playbackTime while
// the caller reads them.
struct SndPlayback {
    int32_t id; // -1 while free
    float control;
    std::atomic<int32_t> knownLength;
    std::atomic<int32_t> playbackTime;
    uint32_t aliasId;
    uint32_t entHandle;
    SndPlayback *next;
};
static_assert(sizeof(SndPlayback) == 28);
static_assert(std::atomic<int32_t>::is_always_lock_free);

// The worker's cached state of one moving entity.
struct SndEntState {
    uint32_t handle;
    float origin[3];
    float velocity[3];
    float orientation[3][3];
    uint32_t lastUsed; // g_snd.frame of the last use; 0: free
    uint32_t valid;
    SndEntState *next;
};
static_assert(sizeof(SndEntState) == 76);

// The play payload.
struct SndPlayCommand {
    uint32_t aliasId;
    int32_t fadeTime;
    float attenuation;
    uint32_t entHandle;
    uint32_t lengthNotify;
    float position[3];
    float direction[3];
    SndPlayback *playback;
    uint32_t startPaused;
    uint32_t hasEntState;
    float entOrigin[3];
    float entVelocity[3];
    float entOrientation[3][3];
    uint32_t bundle;
    float pitch;
    float pitchRate;
    float startAttenuation;
    float startAttenuationRate;
};
static_assert(sizeof(SndPlayCommand) == SND_COMMAND_PAYLOAD);

// The listener payload.
struct SndListenerCommand {
    int32_t localClientNum;
    int32_t clientNum;
    int32_t team;
    float origin[3];
    float axis[3][3];
};
static_assert(sizeof(SndListenerCommand) == 60);

// The entity-state payload.
struct SndEntStateCommand {
    uint32_t handle;
    float origin[3];
    float velocity[3];
    float axis[3][3];
};
static_assert(sizeof(SndEntStateCommand) == 64);

static_assert(sizeof(SndTaggedHead<SndCommand>) == 8);
static_assert(std::atomic<SndTaggedHead<SndCommand>>::is_always_lock_free);

struct SndQueues {
    SndCommand commands[SND_COMMAND_POOL];
    SndFreeList<SndCommand> commandFreeList;
    std::atomic<int32_t> commandsInUse;
    std::atomic<SndCommand *> command_q[SND_COMMAND_RING];
    std::atomic<uint32_t> command_q_head;
    std::atomic<uint32_t> command_q_tail;
    uint8_t command_init;
    uint8_t commandProcessingEnabled;
    uint8_t movieMute;
    SndNotify notifies[SND_NOTIFY_POOL];
    SndFreeList<SndNotify> notifyFreeList;
    std::atomic<int32_t> notifyInUse;
    std::atomic<SndNotify *> notify_q[SND_NOTIFY_RING];
    std::atomic<uint32_t> notify_q_head;
    std::atomic<uint32_t> notify_q_tail;
    SndPlayback playbacks[SND_PLAYBACK_COUNT];
    SndFreeList<SndPlayback> playbackFreeList;
    std::atomic<int32_t> playbacksInUse;
    SndEntState entStates[SND_ENT_STATE_COUNT];
    SndEntState *entStateIndex[SND_ENT_STATE_INDEX];
    // Statistics for the developer display.
    int32_t commandsProcessed;
    int32_t commandPumpMs;
    int32_t notifiesProcessed;
    int32_t entStateFrameMs;
    std::atomic<int32_t> pendingBankCount;
};

int SND_CommandSize(uint32_t type);

// Queue primitives.
void SND_InitQueues();
SndCommand *SND_AllocCommand();
void SND_QueueCommand(SndCommand *command);
SndCommand *SND_PeekCommand();
void SND_PopCommand();
void SND_FreeCommands(SndCommand *first, SndCommand *last, int count);
int SND_CommandPump();
void SNDL_ProcessCommand(const SndCommand *command);
SndNotify *SND_AllocNotify();
void SND_NotifyPush(SndNotify *notify);
SndNotify *SND_PeekNotify();
void SND_PopNotify();
void SND_FreeNotify(SndNotify *notify);
void SND_ProcessNotify(const SndNotify *notify);
void SND_NotifyPump();
uint32_t SND_NextNotifyIndex(uint32_t index);

// Notify senders (worker).
void SND_SubtitleNotify(const char *subtitle, int lengthMs);
void SND_LengthNotify(int entityNumber, int lengthMs);
void SND_FreePlaybackNotify(SndPlayback *playback);
void SND_BankLoadedNotify();

// Playback records (caller's side).
SndPlayback *SND_AllocatePlayback(uint32_t aliasId, uint32_t entHandle);
void SND_FreePlayback(SndPlayback *playback);
SndPlayback *SND_FindPlayback(int32_t id);

// Entity state (worker unless said otherwise).
SndEntState *SND_GetEntState(uint32_t handle, bool create);
void SNDL_SetEntState(uint32_t handle, const float origin[3], const float velocity[3], const float orientation[3][3]);
bool SND_GetEntPosition(uint32_t handle, float origin[3], float velocity[3], float axis[3][3]);
void SND_EntStateFrame();
void SND_ResetEntState();
void SND_AnswerEntStateRequest(uint32_t handle); // caller's side

// Public operations.
void SND_Play(const char *aliasName, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
              const float *direction, bool lengthNotify);
void SND_PlayAliasId(uint32_t aliasId, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
                     const float *direction, bool lengthNotify);
void SND_PlayInternal(const float *position, uint32_t aliasId, int fadeMs, float attenuation, uint32_t entHandle,
                      const float *direction, bool lengthNotify, SndPlayback *playback, bool startPaused, bool bundle,
                      float pitch, float pitchRate, float startAttenuation, float startAttenuationRate);
int32_t SND_Playback(uint32_t aliasId, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
                     const float *direction, bool lengthNotify, bool startPaused);
int32_t SND_Playback(const char *aliasName, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
                     const float *direction, bool lengthNotify, bool startPaused);
int32_t SND_PlaybackBundle(uint32_t aliasId, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
                           const float *direction, bool lengthNotify, bool startPaused, float pitch, float pitchRate,
                           float startAttenuation, float startAttenuationRate);
void SND_StopSoundAliasOnEnt(uint32_t entHandle, uint32_t aliasId);
void SND_StopSoundsOnEnt(uint32_t entHandle);
void SND_NotifyCinematicStart(uint32_t word);
void SND_NotifyCinematicEnd();
void SND_DisconnectListener(int localClientNum);
void SND_SetListener(int localClientNum, int clientNum, int team, const float origin[3], const float axis[3][3]);
void SND_StopSounds(int selector);
void SND_FadeIn();
void SND_FadeOut();
void SND_SetEnvironmentEffects(int priority, const char *roomName, float dryLevel, float wetLevel, int fadeMs);
void SND_DeactivateEnvironmentEffects(int priority, int fadeMs);
void SND_SetPlaybackAttenuation(int32_t playbackId, float value);
void SND_SetPlaybackAttenuationRate(int32_t playbackId, float value);
void SND_SetPlaybackPitch(int32_t playbackId, float value);
void SND_SetPlaybackPitchRate(int32_t playbackId, float value);
void SND_StopPlayback(int32_t playbackId);
void SND_SetStartPaused(int32_t playbackId, bool paused);
void SND_SetDuck(int category, const char *duckName, float amount);
void SND_SetSideChainDuck(const char *duckName);
void SND_PlayLoopAt(uint32_t aliasId, const float origin[3]);
void SND_StopLoopAt(uint32_t aliasId, const float origin[3]);
void SND_PlayLineAt(uint32_t aliasId, const float origin0[3], const float origin1[3]);
void SND_StopLineAt(uint32_t aliasId, const float origin0[3], const float origin1[3]);
void SND_SetContext(const char *typeName, const char *valueName);
void SND_SetEntContext(uint32_t entHandle, const char *typeName, const char *valueName);
void SND_SetEntContext(uint32_t entHandle, uint32_t typeId, uint32_t valueId);
void SND_RestartDriver();
void SND_SetScriptTimescale(float timescale);
void SND_SetMusicState(const char *stateName);
void SND_SetGlobalFutz(const char *futzName, int slot);
void SND_SetFrontendMusic(const char *aliasName);
void SND_SetLoopState(uint32_t entHandle, uint32_t aliasId, float attenuation, float attenuationRate, float pitch,
                      float pitchRate);
// One looping sound kept alive by SND_PlayLoops (24 bytes, copied byte for byte).
struct SndLoop {
    uint32_t aliasId;
    uint32_t entHandle;
    float position[3];
    int16_t fadeMs;
    uint8_t unused[2];
};
static_assert(sizeof(SndLoop) == 24);
void SND_PlayLoops(int count, const SndLoop *loops);

// Payloads the caller's side writes and the worker's side reads.
enum : int {
    SND_PLAY_LOOPS_MAX = 5,
};
struct SndPlayLoopsCommand {
    SndLoop loops[SND_PLAY_LOOPS_MAX];
    int32_t count;
};
static_assert(sizeof(SndPlayLoopsCommand) == 124);
struct SndEnvironmentCommand {
    int32_t priority;
    uint32_t roomId;
    float dry;
    float wet;
    int32_t fadeMs;
};
struct SndDuckCommand {
    int32_t category;
    uint32_t id;
    float amount;
};
struct SndAliasPoint {
    uint32_t aliasId;
    float origin[3];
};
struct SndAliasLine {
    uint32_t aliasId;
    float origin0[3];
    float origin1[3];
};
struct SndLoopStateCommand {
    uint32_t entHandle;
    uint32_t aliasId;
    float attenuation;
    float attenuationRate;
    float pitch;
    float pitchRate;
};
void SND_BeginFrame(bool mature, bool paused, float timescale, int gameTime, uint32_t variantSeed, float voiceVolume,
                    float musicVolume, float sfxVolume, float masterVolume, float cinematicVolume, int presetIndex,
                    bool hearingImpaired);
void SND_EndFrame();
void SND_GameReset();
void SND_Whizby(uint32_t entHandle, const float start[3], const float direction[3], const float end[3],
                const float listenerOrigin[3], const char *aliasName, bool underwater, const char *secondAliasName);
bool SND_WhizbyPath(const float end[3], const float start[3], const float listener[3], float radius, float entry[3],
                    float exit[3]);
bool SND_IsPlaying(int32_t playbackId);
int SND_GetPlaybackTime(int32_t playbackId);
bool SND_GetKnownLength(int32_t playbackId, int *lengthMs);
bool SND_IsMovieMuteSet();

// Pacing of the worker job.
void SND_UpdateIfDue();
void SND_PossiblyUpdate(int intervalMs);
void SND_UpdateWait();
int updatesound_workerCallback(jqBatch *batch);
int updatesound_workerCallback_Implementation();
void SND_Frame();
extern WorkerCmdType updatesound_workerCmd;
extern std::atomic<uintptr_t> snd_update_fence;

// What the asset registry and the fast-file reader hand the sound system. The hand-over is gated
// by the sound system's enabling switch, which is off while sound does not run (always, in the
// dedicated server): banks, patches and globals are then handed over and taken back unused.
void SND_AddBank(SndBankAsset *bank);
void SND_AddPatch(SndPatch *patch);
void SND_AddGlobals(SndDriverGlobals *globals);
void SND_RemoveBank(SndBankAsset *bank);
void SND_RemovePatch(SndPatch *patch);
void SND_RemoveGlobals(SndDriverGlobals *globals);
// Ends the wait that adding banks starts; no bank loads while sound does not run.
void SND_WaitForZoneBankLoads();
// Quitting's stop of the sound system (nothing to stop where it never started).
void SND_Shutdown();
