/*
 * Operations that take plain arguments and act at once on the shared sound state; the queued
 * commands reach them after their payload has been unpacked.
 */
#pragma once
// The worker side of the queued commands: the dispatcher and the operations on voices,
// listeners and game state that the commands run.
#include <cstdint>

struct SndPlayback;

// The game-state payload.
struct SndGameStateCommand {
    uint32_t paused;
    uint32_t mature;
    float timescale;
    int32_t gameTime;
    // 0 keeps the seed already in use.
    uint32_t variantSeed;
    float voiceVolume;
    float musicVolume;
    float sfxVolume;
    float masterVolume;
    float cinematicVolume;
    int32_t presetIndex;
    // Any nonzero value turns on halveMasterGains.
    uint32_t hearingImpaired;
};
// Twelve members of four bytes without padding; the struct is copied as raw bytes, so both ends
// must agree on it.
static_assert(sizeof(SndGameStateCommand) == 48);

int32_t SNDL_Play(uint32_t aliasId, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
                  const float *direction, bool lengthNotify, SndPlayback *playback, bool startPaused, bool bundle,
                  float pitch, float pitchRate, float startAttenuation, float startAttenuationRate);
void SNDL_StopSoundAliasOnEnt(uint32_t entHandle, uint32_t aliasId);
void SNDL_StopSoundsOnEnt(uint32_t entHandle);
// 0 stops every voice at once, 1 fades out the paused ones, other values do nothing.
void SNDL_StopSounds(int selector);
// Also stops the secondaries chained to the playback.
void SNDL_StopPlayback(int32_t playbackId);
void SNDL_SetListener(int localClientNum, int clientNum, int team, const float origin[3], const float axis[3][3]);
void SNDL_DisconnectListener(int localClientNum);
void SNDL_SetGameState(const SndGameStateCommand *state);
void SNDL_GameReset();
void SNDL_SetContext(uint32_t typeId, uint32_t valueId);
void SNDL_SetEnvironmentEffects(int priority, uint32_t roomId, float dry, float wet, int fadeMs);
void SNDL_DeactivateEnvironmentEffects(int priority, int fadeMs);
void SNDL_FadeIn();
void SNDL_FadeOut();
void SNDL_SetDuck(int category, uint32_t duckId, float amount);
void SNDL_SetSideChainDuck(uint32_t duckId);
