/*
 * Lowers the attenuation and filter values of duck groups while ducks are active. Active ducks
 * live in the fixed pool g_snd.duckActive: a voice starts its own through SND_UpdateVoiceDuck, and
 * SND_SetDuckByCategory sets those of the other categories. SND_DuckUpdate turns fades and
 * distances into one effect per duck, the effects into a target per group, and then moves the
 * group values a limited step towards the targets. A value of 1 means no ducking. Stopping with a
 * fade only sets stopTime; a later update frees the record.
 */
#include "sound/snd_duck.h"

#include <cmath>
#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_banks.h"
#include "sound/snd_core.h"
#include "sound/snd_dsp.h"
#include "sound/snd_tables.h"
#include "sound/snd_voice_params.h"
#include "universal/assertive.h"

static float SND_Clamp01(float v)
{
    // A NaN from duck data counts as no effect.
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

void SND_ResetDucks()
{
    memset(g_snd.duckActive, 0, sizeof(g_snd.duckActive));
    for (uint32_t &index : g_snd.duckCategoryIndex)
        index = SND_DUCK_NO_INDEX;
    for (int j = 0; j < SND_DUCK_GROUP_SLOTS; ++j) {
        g_snd.duckAttenuationValue[j] = 1.0f;
        g_snd.duckAttenuationValueLinear[j] = 1.0f;
        g_snd.duckFilterValue[j] = 1.0f;
        g_snd.duckAttenuationTarget[j] = 1.0f;
        g_snd.duckFilterTarget[j] = 1.0f;
    }
}

static SndDuckActive *SND_AllocActiveDuck()
{
    for (SndDuckActive &active : g_snd.duckActive) {
        if (!active.inUse) {
            memset(&active, 0, sizeof(active));
            active.inUse = 1;
            return &active;
        }
    }
    Com_PrintError(CON_CHANNEL_SOUND, "no free ducks\n");
    return nullptr;
}

static uint32_t SND_ActiveDuckIndex(const SndDuckActive *active)
{
    return static_cast<uint32_t>(active - g_snd.duckActive);
}

static int32_t SND_DuckStopTime(int32_t time)
{
    // 0 means not stopping.
    return time ? time : 1;
}

// Frees the record at once, with no fade. The references to it go first, since the memset wipes
// the voice pointer. Clearing voice->duck as well keeps SND_UpdateVoiceDuck from starting the same
// duck again.
void SND_StopActiveDuck(SndDuckActive *active)
{
    const uint32_t index = SND_ActiveDuckIndex(active);
    for (uint32_t &slot : g_snd.duckCategoryIndex) {
        if (slot == index)
            slot = SND_DUCK_NO_INDEX;
    }
    if (active->voice && active->voice->activeDuck == active) {
        active->voice->duck = nullptr;
        active->voice->activeDuck = nullptr;
    }
    memset(active, 0, sizeof(*active));
}

void SND_StopAliasDucks()
{
    for (SndDuckActive &active : g_snd.duckActive) {
        if (active.inUse && active.category == SND_DUCK_CATEGORY_ALIAS)
            SND_StopActiveDuck(&active);
    }
}

static bool SND_DuckInBank(const SndDuck *duck, const SndBankAsset *bank)
{
    return duck && bank->ducks && duck >= bank->ducks && duck < bank->ducks + bank->duckCount;
}

void SND_StopBankDucks(const SndBankAsset *bank)
{
    for (SndDuckActive &active : g_snd.duckActive) {
        if (active.inUse && SND_DuckInBank(active.duck, bank))
            SND_StopActiveDuck(&active);
    }
    // Voices whose duck has not started hold a pointer into the bank too, and the pool loop above
    // does not reach them.
    for (SndVoice &voice : g_snd.voice) {
        if (SND_DuckInBank(voice.duck, bank))
            voice.duck = nullptr;
    }
}

// Makes a duck without a length the current one of its category. Repeating the call with the same
// id only updates the amount, so the fades do not restart. Passing the default id, or an amount
// near zero, fades out the current duck and starts nothing.
void SND_SetDuckByCategory(int category, uint32_t id, const SndDuck *duck, float amount)
{
    const SndProfileScope profile("SND_SetDuckByCategory");
    ASSERT(category != SND_DUCK_CATEGORY_ALIAS);
    if (category <= SND_DUCK_CATEGORY_ALIAS || category >= SND_DUCK_CATEGORY_COUNT || !duck || std::isnan(amount))
        return;
    if (duck->distance > SND_EPSILON) {
        Com_PrintError(CON_CHANNEL_SOUND,
                       "SOUND: Sound duck cannot have a distance if it is not associtated with an alias: %s\n",
                       duck->name);
        return;
    }
    uint32_t &index = g_snd.duckCategoryIndex[category];
    if (index == SND_DUCK_NO_INDEX && id == g_snd.defaultId)
        return;
    if (index != SND_DUCK_NO_INDEX) {
        ASSERT(index < SND_DUCK_ACTIVE_COUNT);
        SndDuckActive &old = g_snd.duckActive[index];
        ASSERT(old.inUse && old.category == static_cast<uint32_t>(category));
        if (old.duckId == id && amount > SND_EPSILON) {
            old.amount = SND_Clamp01(amount);
            return;
        }
        // The new duck's length decides: an untimed duck replaces the old one, which starts its
        // fade-out now, while a timed duck plays beside the old one and leaves it in the
        // category's slot.
        if (!(duck->length > 0.0f)) {
            old.stopTime = SND_DuckStopTime(g_snd.time);
            index = SND_DUCK_NO_INDEX;
        }
    }
    if (id == g_snd.defaultId || amount < SND_EPSILON)
        return;
    SndDuckActive *active = SND_AllocActiveDuck();
    if (!active) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: no free sound ducks.\n");
        return;
    }
    active->category = static_cast<uint32_t>(category);
    active->startTime = g_snd.time;
    active->duckId = id;
    active->duck = duck;
    active->amount = SND_Clamp01(amount);
    // A timed duck begins its fade-out when the length runs out: 2.5 gives a stop time 2500 ms
    // from now. It is not entered in the category's slot, so later calls neither adjust nor stop
    // it.
    if (duck->length > 0.0f)
        active->stopTime = SND_DuckStopTime(g_snd.time + static_cast<int32_t>(duck->length * 1000.0f));
    else
        index = SND_ActiveDuckIndex(active);
}

// On failure voice->duck is cleared, since SND_UpdateVoiceDuck would otherwise try again, and
// report again, on later calls.
static void SND_StartAliasDuck(SndVoice *voice)
{
    const SndDuck *duck = voice->duck;
    const SndAlias *alias = voice->alias;
    if (duck->distance > SND_EPSILON && !SND_AliasIsSpatial(alias)) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: cannot use a duck with distance (%s) on a 2d sound (%s)\n", duck->name,
                       alias->name ? alias->name : "");
        voice->duck = nullptr;
        return;
    }
    SndDuckActive *active = SND_AllocActiveDuck();
    if (!active) {
        voice->duck = nullptr;
        return;
    }
    active->category = SND_DUCK_CATEGORY_ALIAS;
    active->startTime = g_snd.time;
    active->duckId = duck->id;
    active->duck = duck;
    active->amount = 1.0f;
    active->voice = voice;
    voice->activeDuck = active;
    // With a knownLength of 3000 and a fadeOut of 0.5 the fade starts 2500 ms from now and ends
    // with the sound. A looping alias whose duck has no length keeps stopTime 0 until it is
    // released.
    if (duck->length > 0.0f)
        active->stopTime = SND_DuckStopTime(g_snd.time + static_cast<int32_t>(duck->length * 1000.0f));
    else if (!SND_AliasIsLooping(alias))
        // The duck has faded out when the sound ends.
        active->stopTime =
            SND_DuckStopTime(voice->knownLength + g_snd.time - static_cast<int32_t>(duck->fadeOut * 1000.0f));
}

void SND_UpdateVoiceDuck(SndVoice *voice)
{
    if (voice->duck && !voice->activeDuck && voice->startDelay <= 0 && voice->driverState == 2)
        SND_StartAliasDuck(voice);
    if (voice->activeDuck && SND_AliasIsSpatial(voice->alias))
        memcpy(voice->activeDuck->position, voice->position, sizeof(voice->position));
}

void SND_ReleaseVoiceDuck(SndVoice *voice)
{
    SndDuckActive *active = voice->activeDuck;
    if (!active)
        return;
    // A duck with some effect left outlives its voice: it is detached here and fades out in later
    // updates.
    if (voice->paused || active->effect < SND_EPSILON) {
        SND_StopActiveDuck(active);
    } else {
        active->stopTime = SND_DuckStopTime(g_snd.time);
        active->voice = nullptr;
    }
    voice->activeDuck = nullptr;
}

// Keeps a duck's age unchanged across a clock advance of ms: started at 1000 and seen at 1400, a
// duck shifted by 5000 is still 400 ms old at 6400. A zero stopTime is skipped because shifting it
// would set a stop.
void SND_ShiftDuckTimes(int32_t ms)
{
    for (SndDuckActive &active : g_snd.duckActive) {
        if (!active.inUse || (active.duck && active.duck->updateWhilePaused))
            continue;
        if (active.startTime)
            active.startTime += ms;
        if (active.stopTime)
            active.stopTime += ms;
    }
}

// Relies on SND_SetDuckByCategory to leave an untimed duck with an unchanged id running. An empty
// name passes the default id to fade out the debug duck; an unknown name leaves the current one in
// place.
static void SND_UpdateDebugDuck()
{
    const char *name = snd_debug_duck ? Dvar_GetString(snd_debug_duck) : "";
    if (name && *name) {
        const uint32_t id = SND_HashName(name);
        const SndDuck *duck = SND_FindDuck(id);
        if (duck)
            SND_SetDuckByCategory(SND_DUCK_CATEGORY_DEBUG, id, duck, 1.0f);
        else
            Com_PrintError(CON_CHANNEL_SOUND, "SOUND: missing duck %s\n", name);
        return;
    }
    const SndDuck *fallback = SND_FindDuck(g_snd.defaultId);
    if (fallback)
        SND_SetDuckByCategory(SND_DUCK_CATEGORY_DEBUG, g_snd.defaultId, fallback, 1.0f);
}

// The share of a duck's full effect its fades give now; false once it has faded out.
static bool SND_DuckTimeEffect(const SndDuckActive &active, float *effect)
{
    const SndDuck *duck = active.duck;
    const float t = static_cast<float>(g_snd.time - active.startTime) / 1000.0f - duck->startDelay;
    const float e = static_cast<float>(g_snd.time - active.stopTime) / 1000.0f;
    if (active.stopTime && e > 0.0f) {
        // A duck stopped before its start delay passed has nothing to fade. A fadeOut of 0 also
        // ends here, before the divisions by it below.
        if (t < 0.0f || !(e <= duck->fadeOut))
            return false;
        if (t < duck->fadeIn) {
            // Works out to t / fadeIn - e / fadeOut, so a duck stopped halfway in does not jump to
            // full effect. With fadeIn 2, fadeOut 1, t 1 and e 0.25 it is 0.5 - 0.25 = 0.25.
            const float v = 1.0f - ((1.0f - t / duck->fadeIn) * duck->fadeOut + e) / duck->fadeOut;
            *effect = v > 0.0f ? v : 0.0f;
        } else {
            *effect = 1.0f - e / duck->fadeOut;
        }
    } else if (t < 0.0f) {
        *effect = 0.0f;
    } else {
        *effect = t < duck->fadeIn ? t / duck->fadeIn : 1.0f;
    }
    *effect = SND_Clamp01(*effect);
    return true;
}

// Falls in a straight line from 1 at the duck to 0 at its range: a listener 100 away from a duck
// with distance 400 gives 0.75. A negative result from SND_ClosestListener counts as out of range.
static float SND_DuckDistanceEffect(const SndDuckActive &active)
{
    const float range = active.duck->distance;
    if (!(range > SND_EPSILON))
        return 1.0f;
    float distanceSq = 0.0f;
    if (SND_ClosestListener(active.position, &distanceSq) < 0 || !(distanceSq < range * range))
        return 0.0f;
    return SND_Clamp01(1.0f - std::sqrt(distanceSq) / range);
}

static void SND_UpdateDuckEffects()
{
    const SndProfileScope profile("SND_DuckUpdate Effect Update");
    for (SndDuckActive &active : g_snd.duckActive) {
        // A duck frozen by the pause keeps its last effect, which still counts in the targets.
        if (!active.inUse || (g_snd.paused && !active.duck->updateWhilePaused))
            continue;
        float timeEffect = 0.0f;
        if (!SND_DuckTimeEffect(active, &timeEffect)) {
            SND_StopActiveDuck(&active);
            continue;
        }
        const float distanceEffect = SND_DuckDistanceEffect(active);
        active.effect = SND_Clamp01(active.amount * std::fmin(timeEffect, distanceEffect));
    }
}

// The duck groups of the global constants rounded up to whole blocks of four.
static int SND_DuckGroupCount(int *named)
{
    int count = 0;
    while (count < SND_DUCK_GROUP_SLOTS && SND_GetDuckGroup(count))
        ++count;
    *named = count;
    // The block routines need multiples of four, so 17 groups become 20. SND_DUCK_GROUP_SLOTS must
    // itself be a multiple of four, or the rounding could run past the arrays.
    const int rounded = (count + 3) & ~3;
    ASSERT(rounded % 4 == 0);
    return rounded;
}

static float SND_DuckGroupValue(const float *values, int group, int named)
{
    return values && group < named ? SND_Clamp01(values[group]) : 1.0f;
}

static void SND_UpdateDuckTargets(int count, int named)
{
    const SndProfileScope profile("SND_DuckUpdate Group Update");
    for (int j = 0; j < count; ++j) {
        g_snd.duckAttenuationTarget[j] = 1.0f;
        g_snd.duckFilterTarget[j] = 1.0f;
    }
    for (const SndDuckActive &active : g_snd.duckActive) {
        if (!active.inUse)
            continue;
        for (int j = 0; j < count; ++j) {
            const float attenuation = SND_DuckGroupValue(active.duck->attenuation, j, named);
            const float lpf = SND_DuckGroupValue(active.duck->lpf, j, named);
            // Ducks do not add up; the lowest value wins for each group. An attenuation of 0.25 at
            // effect 0.5 gives 1 - 0.5 * 0.75 = 0.625, and another duck asking for 0.8 changes
            // nothing.
            g_snd.duckAttenuationTarget[j] =
                std::fmin(g_snd.duckAttenuationTarget[j], 1.0f - active.effect * (1.0f - attenuation));
            g_snd.duckFilterTarget[j] = std::fmin(g_snd.duckFilterTarget[j], 1.0f - active.effect * (1.0f - lpf));
        }
    }
}

// Moves each value towards its target by no more than rate up or negrate down. From 1.0 to a
// target of 0.4 with rate 0.1, delta is -0.6, is held to -0.1, and value becomes 0.9.
void SND_DuckRateStep(int count, const float *rate, const float *negrate, const float *target, float *delta,
                      float *value, float *temp)
{
    for (const void *p : {static_cast<const void *>(rate), static_cast<const void *>(negrate),
                          static_cast<const void *>(target), static_cast<const void *>(delta),
                          static_cast<const void *>(value), static_cast<const void *>(temp)})
        ASSERT((reinterpret_cast<uintptr_t>(p) & 15) == 0);
    ASSERT(count % 4 == 0);
    SND_DspSub(count, target, value, delta);
    SND_DspMin(count, delta, rate, temp);
    SND_DspMax(count, temp, negrate, delta);
    SND_DspAdd(count, value, delta, temp);
    memcpy(value, temp, sizeof(float) * static_cast<size_t>(count));
}

static void SND_RateLimitDucks(int count, float dt)
{
    const SndProfileScope profile("SND_DuckUpdate Rate Limit");
    // The step is capped at 0.1, reached from dt 0.01 up, so a full swing from 1 to 0 takes about
    // ten updates or more, even after a long frame.
    const float r = std::fmin(10.0f * dt, 0.1f);
    SND_DspFill(SND_DUCK_GROUP_SLOTS, r, g_snd.duckRate);
    SND_DspFill(SND_DUCK_GROUP_SLOTS, -r, g_snd.duckNegRate);
    SND_DuckRateStep(count, g_snd.duckRate, g_snd.duckNegRate, g_snd.duckAttenuationTarget, g_snd.duckDelta,
                     g_snd.duckAttenuationValue, g_snd.duckTemp);
    SND_DuckRateStep(count, g_snd.duckRate, g_snd.duckNegRate, g_snd.duckFilterTarget, g_snd.duckDelta,
                     g_snd.duckFilterValue, g_snd.duckTemp);
    SND_DspCube(count, g_snd.duckAttenuationValue, g_snd.duckAttenuationValueLinear);
}

void SND_DuckUpdate(float dt)
{
    const SndProfileScope profile("SND_DuckUpdate");
    const bool disabled =
        g_snd.listenerCount > 1 || (snd_disable_ducks && Dvar_GetBool(snd_disable_ducks));
    // The order matters: targets read each duck's effect, and the rate step reads the targets. All
    // of it runs while ducking is disabled too, so fades go on and finished ducks are freed.
    SND_UpdateDebugDuck();
    SND_UpdateDuckEffects();
    int named = 0;
    const int count = SND_DuckGroupCount(&named);
    SND_UpdateDuckTargets(count, named);
    // A bad frame time from the clock moves nothing.
    SND_RateLimitDucks(count, dt > 0.0f ? dt : 0.0f);
    // Overwriting after the step means that, once enabled again, the values start from 1 and move
    // down at the limited rate.
    if (disabled) {
        // The voices read the linear values, so they are lifted too.
        SND_DspFill(SND_DUCK_GROUP_SLOTS, 1.0f, g_snd.duckAttenuationValue);
        SND_DspFill(SND_DUCK_GROUP_SLOTS, 1.0f, g_snd.duckAttenuationValueLinear);
        SND_DspFill(SND_DUCK_GROUP_SLOTS, 1.0f, g_snd.duckFilterValue);
    }
    for (int j = 0; j < SND_DUCK_GROUP_SLOTS; ++j)
        ASSERT(g_snd.duckAttenuationValueLinear[j] >= 0.0f && g_snd.duckAttenuationValueLinear[j] <= 1.0f);
    // A category's slot must be empty or name a record in use; SND_StopActiveDuck keeps this by
    // emptying the slot before it frees the record.
    for (uint32_t index : g_snd.duckCategoryIndex)
        ASSERT(index == SND_DUCK_NO_INDEX || (index < SND_DUCK_ACTIVE_COUNT && g_snd.duckActive[index].inUse));
}
