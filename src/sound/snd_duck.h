#pragma once
// Ducks: up to 128 active ducks lower the volume and close the lowpass of whole snapshot groups.
// An alias that names a duck starts one for its voice; the game sets one per duck category. Each
// sound frame combines them into per-group targets that the group values follow at a limited
// rate. Sound worker only.
#include <cstdint>

struct SndBankAsset;
struct SndDuck;
struct SndVoice;

enum : int {
    SND_DUCK_ACTIVE_COUNT = 128,
    SND_DUCK_CATEGORY_COUNT = 12,
    SND_DUCK_CATEGORY_ALIAS = 0, // one per voice, never indexed
    SND_DUCK_CATEGORY_DEBUG = 9,
};
constexpr uint32_t SND_DUCK_NO_INDEX = 0xFFFFFFFFu;

struct SndDuckActive {
    uint32_t inUse;
    uint32_t category;
    int32_t startTime;
    int32_t stopTime; // 0: not stopping
    float position[3];
    uint32_t duckId;
    const SndDuck *duck;
    float amount;
    float effect;
    SndVoice *voice; // alias ducks only
};

// Every duck stopped and every group value at 1, as the start-up leaves them.
void SND_ResetDucks();
void SND_SetDuckByCategory(int category, uint32_t id, const SndDuck *duck, float amount);
void SND_StopActiveDuck(SndDuckActive *active);
void SND_StopAliasDucks();
// Before a bank goes: its ducks stop and no voice keeps a pointer to one of them.
void SND_StopBankDucks(const SndBankAsset *bank);
// Starts or follows the alias duck of a voice (each voice update).
void SND_UpdateVoiceDuck(SndVoice *voice);
// The voice goes: its duck ends now or fades out.
void SND_ReleaseVoiceDuck(SndVoice *voice);
// A pause of ms ends: ducks that do not update while paused keep their remaining times.
void SND_ShiftDuckTimes(int32_t ms);
void SND_DuckUpdate(float dt);
// value += clamp(target - value, negrate, rate) over count floats (a multiple of 4, 16-byte
// aligned arrays).
void SND_DuckRateStep(int count, const float *rate, const float *negrate, const float *target, float *delta,
                      float *value, float *temp);
