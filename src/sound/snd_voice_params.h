#pragma once
// What a voice hands to the driver: its start state, and each sound frame its position,
// distance, curves, doppler, priority, panning, futz, volume, pitch, levels and lowpass; the
// faders, the seed table and the room effect ramps behind them. Sound worker only.
#include <cstdint>

#include "sound/snd_core.h"

void SND_FaderSetRate(SndFader *fader, float rate);
void SND_FaderSetTime(SndFader *fader, float seconds);
void SND_FaderSetGoal(SndFader *fader, float goal);
void SND_FaderUpdate(SndFader *fader, float dt);
float SND_FaderGetValue(const SndFader *fader);
float SND_FaderGetGoal(const SndFader *fader);

void SND_ResetSeeds();
// 0..1; a key keeps its seed while it is used at least every 30 s.
float SND_Seed(int32_t key, uint32_t now);

void SND_SetVoiceStartInfo(int index, const SndStartAliasInfo *info);
void SND_UpdateVoice(int index, float dt);
void SND_UpdateVoicePositions();

bool SND_IsAliasSilenced(const SndAlias *alias);
float SND_GetVoiceVolume(const SndVoice *voice);
float SND_GetVoicePitch(SndVoice *voice);
void SND_SetVoiceLevels(SndVoice *voice, float volume);
float SND_GetVoiceLowpass(const SndVoice *voice);
float SND_GetVoiceOmni(const SndVoice *voice);
float SND_DistanceFactor(const SndAlias *alias, const float position[3]);
// The closest active listener, -1 when none is active.
int SND_ClosestListener(const float position[3], float *distanceSq);
// The futz share of a spatial alias at a distance: 0 near snd_futz_min, 1 at twice distMin.
float SND_FutzDistanceBlend(const SndAlias *alias, float baseDistance);

struct SdMixParam;
// The room effect the driver's reverb follows.
uint32_t SND_GetRoomEffectId();
// Fills the frame's master mix block and the bus volumes; false (with a message) when any record of
// the mastering state is missing.
bool SND_BuildMixParam(SdMixParam *block, float busVolume[]);

void SND_ResetRoomEffects();
void SND_UpdateRoomEffects(int dtMs);
bool SND_LosOcclusionCache(int index, const float position[3], float *value);
