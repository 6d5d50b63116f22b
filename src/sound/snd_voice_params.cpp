/*
 * Works out how each playing voice sounds (fade, pitch, dry and wet level, lowpass, speaker map
 * and priority) from its alias, the listeners, the ducks, the game volumes and the dvars.
 * SND_SetVoiceStartInfo fills a cleared slot in g_snd, runs one update in which no time passes,
 * and then settles occlusion, futz, movement and levels from the distance that update found. After
 * that SND_UpdateVoice steps the faders and refreshes distance, pan and levels, while
 * SND_UpdateVoicePositions moves voices with their entities and keeps the position copies that the
 * occlusion reuse reads. SND_BuildMixParam gathers the room reverb, master, duck and futz records
 * for the mixer, including the futz choice the voice updates leave in g_snd.
 */
#include "sound/snd_voice_params.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/sd_driver.h"
#include "sound/snd_bank.h"
#include "sound/snd_banks.h"
#include "sound/snd_tables.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "win32/win_critsect.h"

enum : int {
    SND_SEED_MAX_AGE_MS = 30000,
    // Bounds the walk up the volume groups, so groups that name each other as parents cannot hang
    // it.
    SND_GROUP_CHAIN_STEPS = 100,
    SND_SUBSTRING_BUFFER = 128,
};

// ---------------------------------------------------------------------------------------------
// Faders
// ---------------------------------------------------------------------------------------------

void SND_FaderSetRate(SndFader *fader, float rate)
{
    ASSERT(rate >= 0.0f && !std::isnan(rate));
    // A negative or NaN rate becomes 0, which in this fader means jumping straight to the goal,
    // not standing still.
    fader->rate = rate >= 0.0f ? rate : 0.0f;
}

// The time is for a full swing from 0 to 1: 0.25 seconds gives a rate of 4 per second. Times too
// small to divide by give rate 0, an immediate change.
void SND_FaderSetTime(SndFader *fader, float seconds)
{
    ASSERT(seconds >= 0.0f);
    fader->rate = seconds >= 0.00001f ? 1.0f / seconds : 0.0f;
}

void SND_FaderSetGoal(SndFader *fader, float goal)
{
    ASSERT(!std::isnan(goal));
    fader->goal = goal;
    // With no rate the value follows at once, so a reader sees the new goal without waiting for an
    // update.
    if (fader->rate == 0.0f)
        fader->value = goal;
}

void SND_FaderUpdate(SndFader *fader, float dt)
{
    ASSERT(!std::isnan(dt));
    if (fader->rate == 0.0f) {
        fader->value = fader->goal;
        return;
    }
    // The step is held at the goal: 0.9 rising to 1 at rate 4 over 0.1 seconds would reach 1.3 and
    // stops at 1. With a dt of 0 and a rate that is not 0, the value stays where it is.
    const float step = fader->rate * dt;
    if (fader->value < fader->goal)
        fader->value = std::fmin(fader->value + step, fader->goal);
    else
        fader->value = std::fmax(fader->value - step, fader->goal);
}

float SND_FaderGetValue(const SndFader *fader)
{
    return fader->value;
}

float SND_FaderGetGoal(const SndFader *fader)
{
    return fader->goal;
}

// ---------------------------------------------------------------------------------------------
// Seeds
// ---------------------------------------------------------------------------------------------

void SND_ResetSeeds()
{
    // Key -1 marks a free slot.
    for (SndSeedSlot &slot : g_snd.seeds)
        slot = SndSeedSlot{-1, 0};
}

// Picks a slot far from those in use, so that new seeds spread out. If slots 4 to 9 are the
// longest free run, the result is 4 + 6 / 2 = 7. The first of equally long runs wins; -1 means no
// slot is free.
static int SND_MiddleOfLongestFreeRun()
{
    int bestStart = -1;
    int bestLength = 0;
    for (int i = 0; i < SND_SEED_SLOTS;) {
        if (g_snd.seeds[i].key != -1) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < SND_SEED_SLOTS && g_snd.seeds[i].key == -1)
            ++i;
        if (i - start > bestLength) {
            bestStart = start;
            bestLength = i - start;
        }
    }
    return bestStart < 0 ? -1 : bestStart + bestLength / 2;
}

// Gives a key a value from 0 to 1 that is its slot's place in the table. The same key gets the
// same value again as long as its slot has not aged out, and each use renews the slot's age.
float SND_Seed(int32_t key, uint32_t now)
{
    // -1 is the free mark, so a real key of that value shares key 0.
    if (key == -1)
        key = 0;
    int chosen = -1;
    for (int i = 0; i < SND_SEED_SLOTS; ++i) {
        SndSeedSlot &slot = g_snd.seeds[i];
        // The unsigned difference stays right when the clock wraps. A slot stamped 1000 is freed
        // at 32000, since 31000 is over the limit. This comes before the key test, so an aged key
        // is not found again.
        if (slot.time == 0 || (slot.key != -1 && now - slot.time > SND_SEED_MAX_AGE_MS))
            slot.key = -1;
        // The loop goes on after a match, because each slot needs its age checked.
        if (slot.key == key && chosen < 0)
            chosen = i;
    }
    if (chosen < 0)
        chosen = SND_MiddleOfLongestFreeRun();
    if (chosen < 0) {
        chosen = 0;
        for (int i = 1; i < SND_SEED_SLOTS; ++i) {
            if (g_snd.seeds[i].time > g_snd.seeds[chosen].time)
                chosen = i;
        }
    }
    g_snd.seeds[chosen].key = key;
    g_snd.seeds[chosen].time = now;
    return static_cast<float>(chosen) / static_cast<float>(SND_SEED_SLOTS - 1);
}

static float SND_VoiceSeed(const SndAlias *alias, uint32_t entIndex, bool randomized, bool volume)
{
    // Without the flag the value is a fresh random number; with it, the value comes from the seed
    // table and is tied to the alias and entity.
    if (!randomized)
        return RandomFloat();
    // The alias id fills the upper half, the entity the lower half, and the top bit tells volume
    // from pitch. Id 5 on entity 7 gives 0x80050007 for volume and 0x00050007 for pitch, so the
    // two take separate slots.
    const int32_t key = static_cast<int32_t>((alias->id << 16) | (entIndex & 0xFFFFu) | (volume ? 0x80000000u : 0u)) &
                        (volume ? -1 : 0x7FFFFFFF);
    return Clamp(SND_Seed(key, static_cast<uint32_t>(Sys_Milliseconds())), 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Listeners and distances
// ---------------------------------------------------------------------------------------------

int SND_ClosestListener(const float position[3], float *distanceSq)
{
    // With a single listener, slot 0 is used without looking at its active flag.
    if (g_snd.listenerCount == 1) {
        *distanceSq = SND_DistanceSquared(position, g_snd.listeners[0].origin);
        return 0;
    }
    // Stays -1 when no listener is active, and the distance handed back is then the largest float.
    // At equal distances the lower index wins.
    int closest = -1;
    float best = 3.4028235e38f;
    for (int i = 0; i < SND_MAX_LISTENERS; ++i) {
        if (!g_snd.listeners[i].active)
            continue;
        const float d = SND_DistanceSquared(position, g_snd.listeners[i].origin);
        if (d < best) {
            best = d;
            closest = i;
        }
    }
    *distanceSq = best;
    return closest;
}

// Runs from 1 at the listener down to 0 at twice distMaxWet, since alias distances are stored
// halved. With distMaxWet 500, a distance of 250 gives 0.75. Voices that are not spatial, or have
// no listener, give 0.
float SND_DistanceFactor(const SndAlias *alias, const float position[3])
{
    if (!SND_AliasIsSpatial(alias))
        return 0.0f;
    float distanceSq = 0.0f;
    if (SND_ClosestListener(position, &distanceSq) < 0)
        return 0.0f;
    const float maxDistance = 2.0f * static_cast<float>(alias->distMaxWet);
    if (!(maxDistance > 0.0f))
        return 0.0f;
    return 1.0f - Clamp(std::sqrt(distanceSq) / maxDistance, 0.0f, 1.0f);
}

// The full envelop share applies up to twice envelopMin and falls in a straight line to 0 at twice
// envelopMax. With 100 and 300, a full share at distance 300 becomes 1 - (300 - 200) / (600 - 200)
// = 0.75.
float SND_GetVoiceOmni(const SndVoice *voice)
{
    const SndAlias *alias = voice->alias;
    const float p = alias->envelopPercent / 65535.0f;
    const float near = 2.0f * static_cast<float>(alias->envelopMin);
    if (voice->baseDistance <= near)
        return p;
    // Equal ends would make the divisor below zero, so the share drops off in one step.
    if (alias->envelopMin == alias->envelopMax)
        return 0.0f;
    const float t = (voice->baseDistance - near) / (2.0f * static_cast<float>(alias->envelopMax) - near);
    return t < 1.0f ? (1.0f - t) * p : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Volume, pitch, levels and lowpass
// ---------------------------------------------------------------------------------------------

// True when one of the "%"-separated words of the dvar's text is found in the name.
static bool SND_NameHasWord(const dvar_t *dvar, const char *name, bool *anyWord)
{
    *anyWord = false;
    const char *text = dvar ? Dvar_GetString(dvar) : "";
    if (!text || !*text)
        return false;
    // The words are cut in place, so the dvar's text is copied first. Text beyond the buffer is
    // ignored.
    char buffer[SND_SUBSTRING_BUFFER];
    strncpy(buffer, text, sizeof(buffer) - 1);
    buffer[sizeof(buffer) - 1] = 0;
    // Each "%" is overwritten with a terminator: "gun%%step" gives "gun", an empty word that is
    // skipped, and "step". A null name matches nothing, yet the words still count as present.
    for (char *word = buffer; word && *word;) {
        char *next = strchr(word, '%');
        if (next)
            *next++ = 0;
        if (*word) {
            *anyWord = true;
            if (name && strstr(name, word))
                return true;
        }
        word = next;
    }
    return false;
}

bool SND_IsAliasSilenced(const SndAlias *alias)
{
    bool soloWords = false;
    // A solo list silences each alias that matches none of its words, but only if it holds a word
    // at all; an empty list must not mute everything.
    if (!SND_NameHasWord(snd_solo_alias_substring, alias->name, &soloWords) && soloWords)
        return true;
    bool muteWords = false;
    if (SND_NameHasWord(snd_mute_alias_substring, alias->name, &muteWords))
        return true;
    const uint32_t storage = SND_AliasStorage(alias);
    // The solo switches default to on; turning one off silences the aliases of that storage kind.
    if (storage == SND_STORAGE_LOADED)
        return !Dvar_GetBoolOr(snd_solo_loaded, true);
    if (storage == SND_STORAGE_STREAMED || storage == SND_STORAGE_PRIMED)
        return !Dvar_GetBoolOr(snd_solo_streams, true);
    return false;
}

static float SND_CategoryVolume(int32_t category)
{
    switch (category) {
    case SND_CATEGORY_MUSIC: return g_snd.game.musicVolume;
    case SND_CATEGORY_VOICE: return g_snd.game.voiceVolume;
    case SND_CATEGORY_CINEMATIC: return g_snd.game.cinematicVolume;
    default: return g_snd.game.sfxVolume;
    }
}

float SND_GetVoiceVolume(const SndVoice *voice)
{
    const SndAlias *alias = voice->alias;
    if (SND_IsAliasSilenced(alias))
        return 0.0f;
    // A group beyond the duck table falls back to slot 0, which keeps the array lookup below in
    // range.
    const uint32_t group = alias->snapshotGroup < SND_DUCK_GROUP_SLOTS ? alias->snapshotGroup : 0;
    const float fade = voice->fade.value;
    // The seed places the voice between the alias's lowest and highest volume. The fade counts
    // squared, so halfway through a fade the voice is at a quarter of its level.
    float v = Lerp(alias->volMin / 65535.0f, alias->volMax / 65535.0f, voice->volModSeed) * voice->volume *
              voice->groupScalar * g_snd.duckAttenuationValueLinear[group] * fade * fade * voice->attenuation.value;
    const float c = SND_CategoryVolume(voice->category);
    // Category and master settings are squared too: both at 0.5 leave 0.25 * 0.25 = 0.0625 of the
    // level.
    v *= c * c;
    v *= g_snd.game.masterVolume * g_snd.game.masterVolume;
    // Near silence becomes exactly 0.
    if (v < SND_EPSILON)
        return 0.0f;
    return Clamp(v, 0.0f, 1.0f);
}

float SND_GetVoicePitch(SndVoice *voice)
{
    if (!Dvar_GetBoolOr(snd_enable_pitch, true))
        return 1.0f;
    // Alias pitches are stored with 32767 standing for 1.0, and the seed picks a point between the
    // two ends.
    const SndAlias *alias = voice->alias;
    float p = Lerp(static_cast<float>(alias->pitchMin), static_cast<float>(alias->pitchMax), voice->pitchModSeed) /
              32767.0f;
    // snd_pitch_timescale sets how far the pitch follows the game's timescale: at timescale 0.5, a
    // setting of 1 gives a factor of 0.5 and a setting of 0.5 gives 0.75.
    if (SND_AliasHasTimescale(alias))
        p *= Dvar_GetFloatOr(snd_pitch_timescale, 1.0f) * (g_snd.timescale - 1.0f) + 1.0f;
    p *= voice->pitch.value;
    // The doppler is an offset around 0, so it is added where the other factors multiply.
    if (SND_AliasHasDoppler(alias))
        p += voice->doppler.value;
    p *= Dvar_GetFloatOr(snd_global_pitch, 1.0f);
    ASSERT(!std::isnan(p));
    // Raises pitchChanged but does not lower it, so a voice that has once left normal pitch keeps
    // the mark. A pitch within the tolerance becomes exactly 1.
    if (std::fabs(p - 1.0f) > SND_EPSILON)
        voice->pitchChanged = 1;
    else
        p = 1.0f;
    return Clamp(p, 0.01f, 1.9f);
}

void SND_SetVoiceLevels(SndVoice *voice, float v)
{
    const SndAlias *alias = voice->alias;
    const float occlusion = alias->occlusionLevel / 255.0f;
    const float wetOcc = Clamp(occlusion * 0.5f + 0.75f, 0.0f, 1.0f);
    const float dryOcc = Clamp(1.0f - occlusion * 0.5f + 0.25f, 0.0f, 1.0f);
    const float o = voice->losOcclusion.value;
    // Without a room effect, neither level is scaled by the room.
    const float roomDry = g_snd.effect ? g_snd.effect->dryValue : 1.0f;
    const float roomWet = g_snd.effect ? g_snd.effect->wetValue : 1.0f;
    float dry = Clamp((1.0f - (1.0f - o) + (1.0f - o) * dryOcc) * voice->dryDistanceFactor * v * roomDry *
                              Dvar_GetFloatOr(snd_dry_scale, 1.0f),
                          0.0f, 1.0f);
    float wet = Clamp((1.0f - o + o * wetOcc) * voice->wetDistanceFactor * v * roomWet *
                              Dvar_GetFloatOr(snd_wet_scale, 1.0f),
                          0.0f, 1.0f);
    if (dry < SND_EPSILON)
        dry = 0.0f;
    // Written as a negated test so that a NaN also ends up as 0.
    if (!(wet > 0.0f))
        wet = 0.0f;
    voice->dryLevel = dry;
    voice->wetLevel = wet;
}

// Maps x from the range x0 to x1 onto y0 to y1 and holds it at the ends. An x of 150 between 100
// and 200, mapped onto 0 to -20, gives -10.
static float SND_LinearMap(float x, float x0, float x1, float y0, float y1)
{
    // The ends come from console settings: equal ones give the far value.
    if (x0 == x1)
        return y1;
    return Lerp(y0, y1, Clamp((x - x0) / (x1 - x0), 0.0f, 1.0f));
}

// The result is an attenuation, 0 for an open filter and more negative for a duller sound. Where
// several causes apply, std::fmin keeps the strongest instead of adding them up.
float SND_GetVoiceLowpass(const SndVoice *voice)
{
    const SndAlias *alias = voice->alias;
    const uint32_t group = alias->snapshotGroup < SND_DUCK_GROUP_SLOTS ? alias->snapshotGroup : 0;
    const float attenuation = Dvar_GetFloatOr(snd_occlusion_attenuation, -35.0f);
    // A duck filter value of 1 leaves the sound open. At 0.8 and the default attenuation of -35
    // the result is 0.2 * -35 = -7.
    const float base = (1.0f - g_snd.duckFilterValue[group]) * attenuation;
    // Voices that are not spatial, and those with a futz patch, get the duck's filter alone.
    if (!SND_AliasIsSpatial(alias) || alias->futzPatch)
        return base;
    const float o = voice->losOcclusion.value;
    float r = alias->occlusionLevel / 255.0f * attenuation * o;
    if (SND_AliasHasDistanceLpf(alias))
        r = std::fmin(r, SND_LinearMap(voice->baseDistance, Dvar_GetFloatOr(snd_dlpf_min_distance, 0.0f),
                                       Dvar_GetFloatOr(snd_dlpf_max_distance, 1.0f), 0.0f,
                                       Dvar_GetFloatOr(snd_dlpf_attenuation, 0.0f)));
    // For a big sound that is not fully occluded, the filtering grows with distance, from none at
    // the listener to the full amount at snd_isbig_distance.
    if (SND_AliasIsBig(alias) && o < 1.0f)
        r = SND_LinearMap(voice->baseDistance, 0.0f, Dvar_GetFloatOr(snd_isbig_distance, 1.0f), 0.0f, r);
    return std::fmin(base, r);
}

// ---------------------------------------------------------------------------------------------
// Start and update
// ---------------------------------------------------------------------------------------------

static float SND_GroupScalar(uint32_t groupIndex)
{
    float scalar = 1.0f;
    int index = static_cast<int>(groupIndex);
    for (int steps = 0; index >= 0 && steps < SND_GROUP_CHAIN_STEPS; ++steps) {
        const SndVolumeGroup *group = SND_GetGroup(index);
        if (!group)
            break;
        scalar *= group->attenuationMp / 65535.0f;
        index = group->parentIndex;
    }
    return scalar;
}

static void SND_IdentityAxis(float axis[3][3])
{
    memset(axis, 0, sizeof(float) * 9);
    axis[0][0] = axis[1][1] = axis[2][2] = 1.0f;
}

static void SND_SetUpPosition(SndVoice *voice, const float origin[3])
{
    const SndAlias *alias = voice->alias;
    const uint32_t entIndex = SND_EntIndex(voice->sndEnt);
    // Voices that are not spatial sit at the zero position and do not follow an entity.
    if (!SND_AliasIsSpatial(alias)) {
        voice->entity_update = SND_ENTITY_UPDATE_FIXED;
        memset(voice->position, 0, sizeof(voice->position));
    } else if (entIndex == SND_ENT_NONE || entIndex == SND_ENT_RESERVED || SND_EntIsStationary(voice->sndEnt) ||
               SND_AliasFluxType(alias)) {
        // With no entity to follow, a stationary one, or a flux type that moves the voice itself,
        // the voice keeps the start origin and SND_UpdateVoicePositions leaves it alone.
        voice->entity_update = SND_ENTITY_UPDATE_FIXED;
        memcpy(voice->position, origin, sizeof(voice->position));
    } else {
        voice->entity_update = SND_ENTITY_UPDATE_ALWAYS;
        memcpy(voice->position, origin, sizeof(voice->position));
        // The offset from the entity is worked out on the first position update, when the entity's
        // axes are at hand.
        voice->localOffsetKnown = 0;
    }
    memset(voice->velocity, 0, sizeof(voice->velocity));
    SND_IdentityAxis(voice->orientation);
}

// Gives 0 up to snd_futz_min and 1 from twice distMin on. With the default 1400 and distMin 1000,
// a distance of 1700 gives (1700 - 1400) / (2000 - 1400) = 0.5.
float SND_FutzDistanceBlend(const SndAlias *alias, float baseDistance)
{
    const float near = Dvar_GetFloatOr(snd_futz_min, 1400.0f);
    float far = 2.0f * static_cast<float>(alias->distMin);
    if (near > far)
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: Alias %s had invalid dist min %f. needs to be > than %f\n",
                       alias->name ? alias->name : "", static_cast<double>(far), static_cast<double>(near));
    // Keeps the divisor above zero when the alias's distance is not beyond the near one; the blend
    // then switches over within one unit.
    if (far <= near)
        far = near + 1.0f;
    float t = Clamp((baseDistance - near) / (far - near), 0.0f, 1.0f);
    const float force = Dvar_GetBoolOr(snd_futz_force, false) ? 1.0f : 0.0f;
    if (force > t)
        t = force;
    return t;
}

// Sets the velocity of an alias that moves by itself. Types 1 to 3 start from the line to the
// closest listener, types from 5 up from the voice's own direction. Each early return leaves the
// velocity at zero, so the sound stays put.
static void SND_SetFlux(SndVoice *voice)
{
    const SndAlias *alias = voice->alias;
    uint32_t type = SND_AliasFluxType(alias);
    memset(voice->fluxVelocity, 0, sizeof(voice->fluxVelocity));
    if (!type)
        return;
    // Type 4 picks one of types 1 to 3 at random for each start.
    if (type == 4)
        type = 1 + static_cast<uint32_t>(I_rand() % 3);
    if (!SND_AliasIsSpatial(alias)) {
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: Alias %s has move_type but is not 3d\n", alias->name);
        return;
    }
    float d[3];
    if (type >= 5) {
        memcpy(d, voice->direction, sizeof(d));
        if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < SND_EPSILON) {
            Com_PrintError(CON_CHANNEL_SOUND, "SOUND: Alias %s has move_type of shot but has no direction\n",
                           alias->name);
            return;
        }
    } else {
        const int listener = voice->closestListenerIndex >= 0 ? voice->closestListenerIndex : 0;
        for (int i = 0; i < 3; ++i)
            d[i] = g_snd.listeners[listener].origin[i] - voice->position[i];
    }
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A voice exactly at the listener has no direction to move in; the negated test also turns
    // away a NaN.
    if (!(length > 0.0f))
        return;
    for (float &c : d)
        c /= length;
    // The sideways direction is the cross product of the line and this vector, so turning it over
    // for types 1 and 5 sends the sound past on the other side.
    const float up[3] = {0.0f, 0.0f, (type == 1 || type == 5) ? -1.0f : 1.0f};
    // Types 2 and 6 ignore the separation and go straight along the line. For the others, 0.25
    // mixes three parts of the line with one part sideways.
    const float s = (type == 2 || type == 6) ? 0.0f : Dvar_GetFloatOr(snd_flux_separation, 0.0f);
    const float cross[3] = {d[1] * up[2] - d[2] * up[1], d[2] * up[0] - d[0] * up[2], d[0] * up[1] - d[1] * up[0]};
    float dir[3];
    for (int i = 0; i < 3; ++i)
        dir[i] = d[i] + (cross[i] - d[i]) * s;
    length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    if (!(length > 0.0f))
        return;
    const float seconds = alias->fluxTime / 1000.0f;
    // The sound covers twice distMaxWet within fluxTime, which is in milliseconds: distMaxWet 1000
    // and a time of 500 give 2000 / 0.5 = 4000 units per second. Without a time it stays still.
    const float speed = seconds > SND_EPSILON ? 2.0f * static_cast<float>(alias->distMaxWet) / seconds : 0.0f;
    for (int i = 0; i < 3; ++i)
        voice->fluxVelocity[i] = dir[i] / length * speed;
}

static float SND_StartOcclusion(int index, SndVoice *voice, SndOcclusionCache *cache)
{
    const SndAlias *alias = voice->alias;
    if (!Dvar_GetBoolOr(snd_losOcclusion, true) || !SND_AliasIsSpatial(alias) ||
        alias->occlusionLevel / 255.0f < SND_EPSILON)
        return 0.0f;
    // The caller's cache lets several starts share one result: the first that gets as far as the
    // trace fills it, and later ones take its value whatever their own position.
    if (cache && cache->valid)
        return cache->value;
    // Beyond the cull distance, an alias with a distance lowpass skips the trace and takes half
    // its occlusion level. The cache is not filled on this path.
    if (voice->baseDistance > Dvar_GetFloatOr(snd_occlusion_cull_distance, 2000.0f) && SND_AliasHasDistanceLpf(alias))
        return alias->occlusionLevel / 255.0f * 0.5f;
    float value = 0.0f;
    ++g_snd.occlusionCacheLookups;
    // A nearby voice's occlusion is tried first; only a miss pays for a trace. With no active
    // listener the value stays 0.
    if (!SND_LosOcclusionCache(index, voice->position, &value)) {
        ++g_snd.occlusionCacheMisses;
        float distanceSq = 0.0f;
        const int listener = SND_ClosestListener(voice->position, &distanceSq);
        if (listener >= 0)
            value = SND_OcclusionTraceNow(g_snd.listeners[listener].origin, voice->position);
    }
    if (cache) {
        memcpy(cache->position, voice->position, sizeof(cache->position));
        cache->value = value;
        cache->valid = 1;
    }
    return value;
}

void SND_SetVoiceStartInfo(int index, const SndStartAliasInfo *info)
{
    const SndProfileScope profile("SND_SetVoiceStartInfo");
    // The slot is filled in place. The alias has to be set before the helpers below run, since
    // they read it from the voice and not from info.
    SndVoice &voice = g_snd.voice[index];
    const SndAlias *alias = info->alias;
    g_snd.voiceAliasId[index] = alias->id;
    // A freed voice holds 0xFF bytes: every field starts from zero.
    memset(static_cast<void *>(&voice), 0, sizeof(voice));
    voice.sndEnt = info->sndEnt;
    voice.volumeGroup = static_cast<int32_t>(SND_AliasVolumeGroup(alias));
    voice.volume = info->volume;
    voice.alias = alias;
    voice.startDelay = info->startDelay;
    voice.loopFrame = g_snd.loopFrame;
    voice.paused = (g_snd.paused && SND_AliasIsPauseable(alias)) ? 1 : 0;
    voice.startPaused = info->startPaused;
    // Start time and delay are kept apart: SND_UpdateVoice works out the remaining delay from the
    // start time.
    voice.startTime = info->startDelay + g_snd.time;
    voice.startFrame = g_snd.frame;
    voice.knownLength = 0;
    voice.playback = info->playback;
    voice.playbackId = info->playbackId;
    voice.startPlaybackId = info->playbackId;
    voice.secondaryPlaybackId = info->secondaryPlaybackId;
    voice.stopping = 0;
    voice.priority = 0.0f;
    voice.closestListenerIndex = 0;
    // Marks a distance not yet measured; SND_UpdateSpatialVoice treats it as 0 until a listener
    // has been found.
    voice.baseDistance = -1.0f;
    // The category comes from the volume group, but an alias marked as music or cinematic
    // overrides it, music first.
    voice.category = static_cast<int32_t>(SND_GetGroupCategory(voice.volumeGroup));
    if (SND_AliasIsMusic(alias))
        voice.category = SND_CATEGORY_MUSIC;
    else if (SND_AliasIsCinematic(alias))
        voice.category = SND_CATEGORY_CINEMATIC;
    memcpy(voice.direction, info->direction, sizeof(voice.direction));
    voice.startMs = Sys_Milliseconds();
    // Decided from both ends of the pitch range, so the mark does not depend on where the seed
    // falls between them.
    voice.pitchChanged = (std::fabs(alias->pitchMin / 32767.0f - 1.0f) > SND_EPSILON ||
                          std::fabs(alias->pitchMax / 32767.0f - 1.0f) > SND_EPSILON || SND_AliasHasDoppler(alias))
                             ? 1
                             : 0;
    voice.groupScalar = SND_GroupScalar(SND_AliasVolumeGroup(alias));
    const uint32_t entIndex = SND_EntIndex(info->sndEnt);
    voice.volModSeed = SND_VoiceSeed(alias, entIndex, SND_AliasRandomizesVolume(alias), true);
    voice.pitchModSeed = SND_VoiceSeed(alias, entIndex, SND_AliasRandomizesPitch(alias), false);

    // The alias's own fade-in wins over the caller's. Both are in milliseconds, hence the division
    // below.
    const float fadeTime = alias->fadeIn ? static_cast<float>(alias->fadeIn) : info->fadeTime;
    if (fadeTime > SND_EPSILON) {
        // The rate of 0 is a placeholder: SND_FaderSetTime sets the real one while the value stays
        // silent.
        voice.fade = SndFader{0.0f, 1.0f, 0.0f};
        SND_FaderSetTime(&voice.fade, fadeTime / 1000.0f);
    } else {
        voice.fade = SndFader{1.0f, 1.0f, 5.0f};
    }
    if (info->useFaders) {
        voice.attenuation = SndFader{info->attenuation, info->attenuation, info->attenuationRate};
        voice.pitch = SndFader{info->pitch, info->pitch, info->pitchRate};
    } else {
        voice.attenuation = SndFader{1.0f, 1.0f, 10.0f};
        voice.pitch = SndFader{1.0f, 1.0f, 4.0f};
    }
    voice.doppler = SndFader{0.0f, 0.0f, Dvar_GetFloatOr(snd_dopplerRate, 1.0f)};
    voice.losOcclusion = SndFader{0.0f, 0.0f, Dvar_GetFloatOr(snd_occlusion_rate, 6.0f)};
    SND_SetUpPosition(&voice, info->origin);
    voice.duck = alias->duck ? SND_FindDuck(alias->duck) : nullptr;
    voice.activeDuck = nullptr;
    SND_ClearSpeakerMap(&voice.pan);

    // No time passes here, so fades do not advance, but the voice gets its closest listener and
    // base distance. The occlusion, futz and movement steps below need both, which is why they
    // come after it.
    SND_UpdateVoice(index, 0.0f);

    const float occlusion = SND_StartOcclusion(index, &voice, info->occlusionCache);
    // Value and goal are set together, so the voice starts already occluded instead of sliding
    // there from clear.
    voice.losOcclusion.value = voice.losOcclusion.goal = occlusion;
    if (alias->futzPatch && Dvar_GetBoolOr(snd_dsp_futz, true) && SND_AliasIsSpatial(alias)) {
        float plain = 0.0f;
        float futz = 0.0f;
        SND_EqualPowerBlend(SND_FutzDistanceBlend(alias, voice.baseDistance), &plain, &futz);
        // Through the DSP futz a voice is either fully futzed or not at all: any share above the
        // tolerance sets the level to 1.
        if (futz > SND_EPSILON || Dvar_GetBoolOr(snd_force_pfutz, false))
            voice.futzLevel = 1.0f;
    }
    if (SND_AliasIsSpatial(alias))
        SND_SetFlux(&voice);
    // The update above worked out the levels before the occlusion was known, so they are done
    // again here.
    SND_SetVoiceLevels(&voice, SND_GetVoiceVolume(&voice));
    if (voice.futzLevel > SND_EPSILON)
        voice.wetLevel = 0.0f;
    // The update set the doppler's goal but could not move its value in zero time. Without this, a
    // fast sound would start at the wrong pitch and slide.
    voice.doppler.value = voice.doppler.goal;
}

static const SndSpeakerConfig *SND_CurrentSpeakerConfig()
{
    const int index = Dvar_GetInt(snd_speakerConfiguration);
    const SndSpeakerConfig *config = SND_GetSpeakerConfig(static_cast<uint32_t>(index));
    return config ? config : SND_GetSpeakerConfig(0);
}

// A stereo asset with a futz setting holds the plain sound in its first channel and the futzed
// one in its second: both take the one-channel pan built in the first row, weighted by the
// equal-power blend of t. Gives the plain part.
static float SND_SplitFutzPan(SndSpeakerMap *map, float t)
{
    float plain = 0.0f;
    float futz = 0.0f;
    SND_EqualPowerBlend(t, &plain, &futz);
    map->inputChannelCount = 2;
    for (uint32_t out = 0; out < map->outputChannelCount; ++out) {
        // Read before the writes, since the first row is overwritten in place.
        const float gain = map->volumes[out];
        map->volumes[SND_SpeakerMapIndex(map, 0, out)] = gain * plain;
        map->volumes[SND_SpeakerMapIndex(map, 1, out)] = gain * futz;
    }
    return plain;
}

static bool SND_HasStereoFutzAsset(const SndVoice *voice)
{
    return voice->alias->futzPatch && voice->srcChannelCount == 2;
}

// Without the DSP futz, a 3-D panned stereo futz asset blends its two channels by distance; the
// dry part stays whole and the wet part follows the plain share.
static void SND_SplitFutzByDistance(SndVoice *voice)
{
    const float plain = SND_SplitFutzPan(&voice->pan, SND_FutzDistanceBlend(voice->alias, voice->baseDistance));
    voice->dryDistanceFactor = 1.0f;
    voice->wetDistanceFactor *= plain;
}

// Builds the voice's speaker map; true when a plain voice's stereo futz asset was split by
// "snd_futz" (its wet level then gives way to the futz share).
static bool SND_PanVoice(SndVoice *voice)
{
    const SndAlias *alias = voice->alias;
    const SndSpeakerConfig *config = SND_CurrentSpeakerConfig();
    // Any channel count other than 2, including one not known yet, is handled as mono.
    const uint32_t channels = voice->srcChannelCount == 2 ? 2u : 1u;
    const float centerSend = alias->centerSend / 65535.0f;
    SND_ClearSpeakerMap(&voice->pan);
    const bool spatial = SND_AliasIsSpatial(alias);
    // Full 3-D panning is for spatial voices on the default pan whose futz level is zero; the rest
    // take a fixed pan from the tables.
    const bool panned3d = spatial && alias->pan == g_snd.defaultPan && voice->futzLevel <= SND_EPSILON;
    if (panned3d) {
        // The pan is first built for one input channel and only then widened to two where the
        // asset is stereo.
        voice->pan.inputChannelCount = 1;
        voice->pan.outputChannelCount = config->speakerCount;
        const SndListener &listener = g_snd.listeners[voice->closestListenerIndex];
        SND_Pan3d(config, voice->position, listener.axis[0], listener.origin, centerSend, 0.0f,
                  Clamp(SND_GetVoiceOmni(voice), 0.0f, 1.0f), &voice->pan);
        if (channels == 2 && !alias->futzPatch) {
            voice->pan.inputChannelCount = 2;
            SND_SplitStereoMap(&voice->pan);
        } else if (channels == 2 && !Dvar_GetBoolOr(snd_dsp_futz, true)) {
            SND_SplitFutzByDistance(voice);
        } else {
            voice->pan.inputChannelCount = channels;
        }
        // False even after a split by distance: that split has already scaled the wet part itself.
        return false;
    }
    // A pan index the constants do not hold takes the "default" pan; without one the map stays silent.
    const SndPan *pan = SND_GetPan(alias->pan);
    if (!pan)
        pan = SND_FindPanById(g_snd.defaultId);
    if (!pan)
        return false;
    const bool split = !spatial && SND_HasStereoFutzAsset(voice);
    // A split asset gets a one-channel pan here, because SND_SplitFutzPan spreads that single row
    // over both channels.
    SND_SetSpeakerMapFromPan(split ? 1u : channels, config->speakerCount, pan, centerSend, &voice->pan);
    if (split)
        SND_SplitFutzPan(&voice->pan, Dvar_GetFloatOr(snd_futz, 0.0f));
    return split;
}

// A curve index the constants do not hold leaves the level unscaled.
static float SND_DistanceCurveFactor(uint32_t nearIndex, uint32_t farIndex, float near, float far, float distance)
{
    const SndCurve *nearCurve = SND_GetCurve(static_cast<int>(nearIndex));
    const SndCurve *farCurve = SND_GetCurve(static_cast<int>(farIndex));
    if (!nearCurve || !farCurve)
        return 1.0f;
    return SND_EvalDistanceCurves(nearCurve, farCurve, near, far, distance);
}

static bool SND_UpdateSpatialDistance(SndVoice *voice, float dt)
{
    float distanceSq = 0.0f;
    const int listener = SND_ClosestListener(voice->position, &distanceSq);
    // With no active listener the voice keeps its last distance, doppler and pan.
    if (listener < 0)
        return false;
    const SndAlias *alias = voice->alias;
    if (SND_AliasHasDoppler(alias) && voice->entity_update != SND_ENTITY_UPDATE_FIXED) {
        float to[3];
        for (int i = 0; i < 3; ++i)
            to[i] = g_snd.listeners[listener].origin[i] - voice->position[i];
        const float lengthSq = to[0] * to[0] + to[1] * to[1] + to[2] * to[2];
        // At the listener's own position there is no direction to measure along, so the doppler
        // keeps its state and the division below is avoided.
        if (lengthSq > SND_EPSILON) {
            const float length = std::sqrt(lengthSq);
            const float *v = voice->fluxVelocity;
            if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] <= SND_EPSILON)
                v = voice->velocity;
            // The speed along the line to the listener, positive while the voice comes closer.
            // With a positive snd_dopplerScale that raises the pitch.
            const float along = (to[0] * v[0] + to[1] * v[1] + to[2] * v[2]) / length;
            SND_FaderSetGoal(&voice->doppler, Dvar_GetFloatOr(snd_dopplerScale, 1.0f) * along * 0.000074642216f);
            SND_FaderUpdate(&voice->doppler, dt);
        }
    }
    voice->closestListenerIndex = listener;
    voice->baseDistance = std::sqrt(distanceSq);
    return true;
}

// A 3-D panned voice with a futz setting: near it is heard plainly, far through the futz, so the
// dry part stays whole and the wet part follows the plain share.
static void SND_ApplyFutzDistance(SndVoice *voice)
{
    const SndAlias *alias = voice->alias;
    if (!alias->futzPatch || alias->pan != g_snd.defaultPan || !Dvar_GetBoolOr(snd_dsp_futz, true))
        return;
    const float t = SND_FutzDistanceBlend(alias, voice->baseDistance);
    float plain = 0.0f;
    float futz = 0.0f;
    SND_EqualPowerBlend(t, &plain, &futz);
    if (t > 0.0f)
        voice->dryDistanceFactor = 1.0f;
    voice->wetDistanceFactor *= plain;
}

static void SND_UpdateSpatialVoice(SndVoice *voice, float dt)
{
    const SndAlias *alias = voice->alias;
    if (voice->futzLevel > SND_EPSILON) {
        // Only a voice that finds the default patch still in place sets its own, so the first
        // futzed voice decides for all. SND_BuildMixParam reads this patch and the level below.
        if (g_snd.currentFutz == g_snd.defaultId)
            g_snd.currentFutz = alias->futzPatch;
        g_snd.futzLevel = 1.0f;
    }
    // A paused voice must not drift away while it is silent.
    if (!voice->paused) {
        for (int i = 0; i < 3; ++i)
            voice->position[i] += voice->fluxVelocity[i] * dt;
    }
    // A running sound started without a direction faces the way its entity does. Not in the
    // start's own update (no time passes): a shot's flux is set after it and must still find the
    // direction missing.
    if (dt > 0.0f && voice->direction[0] == 0.0f && voice->direction[1] == 0.0f && voice->direction[2] == 0.0f)
        memcpy(voice->direction, voice->orientation[0], sizeof(voice->direction));
    const bool located = SND_UpdateSpatialDistance(voice, dt);
    const float distance = voice->baseDistance < 0.0f ? 0.0f : voice->baseDistance;
    const float near = 2.0f * static_cast<float>(alias->distMin);
    // Both factors are written afresh on each update, because the futz steps below multiply into
    // the wet one. The levels read them, so they come last.
    voice->dryDistanceFactor = SND_DistanceCurveFactor(SND_AliasDryMinCurve(alias), SND_AliasDryMaxCurve(alias), near,
                                                       2.0f * static_cast<float>(alias->distMaxDry), distance);
    voice->wetDistanceFactor = SND_DistanceCurveFactor(SND_AliasWetMinCurve(alias), SND_AliasWetMaxCurve(alias), near,
                                                       2.0f * static_cast<float>(alias->distMaxWet), distance) *
                               (alias->reverbSend / 65535.0f);
    // The rate is read again each time, so a change to the dvar reaches voices that are already
    // playing.
    SND_FaderSetRate(&voice->losOcclusion, Dvar_GetFloatOr(snd_occlusion_rate, 6.0f));
    SND_FaderUpdate(&voice->losOcclusion, dt);
    voice->priority = SND_AliasPriorityForVolume(alias, SND_DistanceFactor(alias, voice->position));
    // Without a listener the last speaker map is kept instead of one being built from an old
    // distance.
    if (voice->driverState == 2 && located) {
        SND_PanVoice(voice);
        SND_ApplyFutzDistance(voice);
    }
    SND_SetVoiceLevels(voice, SND_GetVoiceVolume(voice));
    if (voice->futzLevel > SND_EPSILON)
        voice->wetLevel = 0.0f;
}

// The counterpart for voices without a position: distance, occlusion and listener are held at
// neutral values, so the shared level and priority code works for both kinds.
static void SND_UpdatePlainVoice(SndVoice *voice)
{
    const SndAlias *alias = voice->alias;
    voice->dryDistanceFactor = 1.0f;
    voice->wetDistanceFactor = alias->reverbSend / 65535.0f;
    voice->baseDistance = 0.0f;
    voice->losOcclusion = SndFader{0.0f, 0.0f, voice->losOcclusion.rate};
    voice->closestListenerIndex = 0;
    bool split = false;
    if (voice->driverState == 2) {
        split = SND_PanVoice(voice);
        if (alias->futzPatch && voice->srcChannelCount == 1)
            Com_PrintError(CON_CHANNEL_SOUND, "SOUND: alias %s has mono asset but is marked as futz\n", alias->name);
    }
    SND_SetVoiceLevels(voice, SND_GetVoiceVolume(voice));
    // The wet part shrinks as the futz share grows: at snd_futz 0.25 three quarters of it remain.
    if (split)
        voice->wetLevel *= 1.0f - Dvar_GetFloatOr(snd_futz, 0.0f);
    voice->priority = SND_AliasPriorityForVolume(alias, SND_DistanceFactor(alias, voice->position));
    // A plain voice that cannot be heard gives up half its priority, unless its alias has a start
    // delay.
    if (voice->dryLevel < SND_EPSILON && voice->wetLevel < SND_EPSILON && !alias->startDelay)
        voice->priority *= 0.5f;
}

void SND_UpdateVoice(int index, float dt)
{
    const SndProfileScope profile("SND_UpdateVoice");
    SndVoice &voice = g_snd.voice[index];
    const SndAlias *alias = voice.alias;
    // The fade waits until the start delay has run out, so a delayed sound does not use up its
    // fade-in unheard. The start's own update passes a dt of 0 and skips this.
    if (dt > 0.0f && voice.startDelay < 1 && voice.driverState != 1) {
        SND_FaderUpdate(&voice.fade, dt);
        // Value and goal must both be near 0, or a voice just beginning to fade in would be
        // stopped. Nothing touches the voice after the stop.
        if (voice.fade.value < SND_EPSILON && voice.fade.goal < SND_EPSILON) {
            SND_StopVoice(index);
            return;
        }
    }
    // Tried again on each update until the file length is there, then left alone. Looping sounds
    // get no length.
    if (!voice.knownLength && !SND_AliasIsLooping(alias)) {
        voice.knownLength = voice.fileLength;
        if (voice.playback)
            voice.playback->knownLength.store(voice.fileLength, std::memory_order_relaxed);
    }
    if (voice.playback) {
        ASSERT(voice.playback->id == voice.playbackId);
        // Frames played as milliseconds: 24000 frames at 48000 per second give 500. It stays 0
        // until the source rate is known.
        const int64_t played =
            voice.srcRate ? static_cast<int64_t>(voice.framesPlayed * 1000u / static_cast<uint32_t>(voice.srcRate)) : 0;
        voice.playback->playbackTime.store(static_cast<int32_t>(played), std::memory_order_relaxed);
    }
    // Counts the remaining delay from the start time: with a start at 5000 and the sound clock at
    // 4800, 200 are left. It does not go below 0 and stands still while the sound is paused.
    if (voice.startDelay && !g_snd.paused)
        voice.startDelay = voice.startTime - g_snd.time > 0 ? voice.startTime - g_snd.time : 0;
    SND_FaderUpdate(&voice.attenuation, dt);
    SND_FaderUpdate(&voice.pitch, dt);
    // Faders and ducks are stepped before the branch below, because the levels worked out there
    // read their current values.
    SND_UpdateVoiceDuck(&voice);
    if (SND_AliasIsSpatial(alias))
        SND_UpdateSpatialVoice(&voice, dt);
    else
        SND_UpdatePlainVoice(&voice);
}

void SND_UpdateVoicePositions()
{
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (SND_IsVoiceFree(i))
            continue;
        SndVoice &voice = g_snd.voice[i];
        // Voices that are stopping keep their last position, as do those whose entity can no
        // longer be found.
        if (voice.entity_update != SND_ENTITY_UPDATE_FIXED && !voice.stopping) {
            float origin[3];
            float velocity[3];
            float axis[3][3];
            if (SND_GetEntPosition(voice.sndEnt, origin, velocity, axis)) {
                // On the first pass the start position is turned into an offset along the entity's
                // axes. Later passes turn it back, so a sound begun 10 units along an axis stays
                // there as the entity moves and turns.
                if (!voice.localOffsetKnown) {
                    const float d[3] = {voice.position[0] - origin[0], voice.position[1] - origin[1],
                                        voice.position[2] - origin[2]};
                    for (int k = 0; k < 3; ++k)
                        voice.localOffset[k] = d[0] * axis[k][0] + d[1] * axis[k][1] + d[2] * axis[k][2];
                    voice.localOffsetKnown = 1;
                }
                for (int k = 0; k < 3; ++k)
                    voice.position[k] = origin[k] + axis[0][k] * voice.localOffset[0] +
                                        axis[1][k] * voice.localOffset[1] + axis[2][k] * voice.localOffset[2];
                memcpy(voice.velocity, velocity, sizeof(voice.velocity));
                memcpy(voice.orientation, axis, sizeof(voice.orientation));
            }
        }
        // Done for fixed voices as well, since SND_LosOcclusionCache compares these copies and not
        // the voices' own positions.
        memcpy(g_snd.voicePosition[i], voice.position, sizeof(voice.position));
    }
}

// Borrows the current occlusion of another voice less than 10 units away (100 squared), which
// spares a trace. Value is written only when the result is true.
bool SND_LosOcclusionCache(int index, const float position[3], float *value)
{
    const SndProfileScope profile("SND_LosOcclusionCache");
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (i == index || SND_IsVoiceFree(i))
            continue;
        const SndAlias *alias = g_snd.voice[i].alias;
        const float *copy = g_snd.voicePosition[i];
        // Voices that take no occlusion would hand over a 0 that says nothing about the walls
        // around them.
        if (!SND_AliasIsSpatial(alias) || alias->occlusionLevel / 255.0f < SND_EPSILON)
            continue;
        // A copy at exactly zero is not taken as a real position.
        if (copy[0] == 0.0f && copy[1] == 0.0f && copy[2] == 0.0f)
            continue;
        if (SND_DistanceSquared(copy, position) < 100.0f) {
            *value = g_snd.voice[i].losOcclusion.value;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Room effect
// ---------------------------------------------------------------------------------------------

void SND_ResetRoomEffects()
{
    memset(g_snd.roomEffects, 0, sizeof(g_snd.roomEffects));
    g_snd.roomEffects[0] = SndRoomEffect{g_snd.defaultId, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1};
    // The current effect is a pointer into the array just cleared, so it is set back to the
    // default entry in slot 0.
    g_snd.effect = &g_snd.roomEffects[0];
}

// The rate is signed and per millisecond: from 0 at 0.01, 30 ms bring the value to 0.3. On
// reaching or passing the goal the value is set to it exactly and the rate cleared, which ends the
// ramp.
static void SND_StepRamp(float *value, float goal, float *rate, int dtMs)
{
    if (*rate == 0.0f)
        return;
    *value += static_cast<float>(dtMs) * *rate;
    if ((*rate > 0.0f && *value >= goal) || (*rate < 0.0f && *value <= goal)) {
        *value = goal;
        *rate = 0.0f;
    }
}

void SND_UpdateRoomEffects(int dtMs)
{
    const SndProfileScope profile("SND_UpdateRoomEffects");
    SndRoomEffect *effect = g_snd.effect;
    ASSERT(effect);
    if (!effect)
        return;
    SND_StepRamp(&effect->dryValue, effect->dryGoal, &effect->dryRate, dtMs);
    SND_StepRamp(&effect->wetValue, effect->wetGoal, &effect->wetRate, dtMs);
}

// ---------------------------------------------------------------------------------------------
// Mastering state
// ---------------------------------------------------------------------------------------------

uint32_t SND_GetRoomEffectId()
{
    // The override dvar comes first, then the current room effect if it has an id, and last the
    // default.
    const char *override = snd_reverb_override ? Dvar_GetString(snd_reverb_override) : "";
    if (override && *override)
        return SND_HashName(override);
    if (g_snd.effect && g_snd.effect->id)
        return g_snd.effect->id;
    return g_snd.defaultId;
}

// Indices of the master settings, in record order.
enum SndMasterSetting : int {
    SND_MASTER_LOW_E = 0,
    SND_MASTER_EQ_G = 16,
    SND_MASTER_COMP_E = 17,
    SND_MASTER_LIMIT_E = 24,
    SND_MASTER_BUS_G = 31,
    SND_MASTER_BUS_E = 40,
    SND_MASTER_HDRFX_COMP_E = 48,
};

enum : int {
    SND_BUS_REVERB = 0,
    SND_BUS_FX = 1,
    SND_BUS_HDRFX = 4,
    SND_BUS_UI = 5,
    SND_BUS_MUSIC = 6,
};

static float SND_MasterFloat(const SndMaster *master, int index)
{
    // The settings are raw 32-bit words: switches are read as integers, the others hold a float's
    // bits. A normal conversion would turn those bits into a huge number.
    return std::bit_cast<float>(master->settings[index]);
}

// SdFutzParam wants a different order from the record: the blend comes first and TG before TH.
// Only the blend is scaled, so a scale of 0 takes the futz out without touching its filters.
static void SND_FillFutz(SdFutzParam *out, const SndFutz *futz, float blendScale)
{
    // The record keeps BpfF, BpfQ, LsG, LsF, LsQ, Distortion, PreG, PostG, TH, TG, ClipPre,
    // ClipPost, Blend.
    const float *s = futz->settings;
    *out = SdFutzParam{s[12] * blendScale, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[10], s[11], s[9], s[8]};
}

static void SND_FillReverb(SdReverbParam *out, const SndRadverb *radverb)
{
    *out = SdReverbParam{};
    out->sampleRate = 48000.0f;
    out->smoothing = radverb->smoothing;
    out->earlyTime = radverb->earlyTime;
    out->lateTime = radverb->lateTime;
    out->earlyGain = radverb->earlyGain;
    out->lateGain = radverb->lateGain;
    for (float &one : out->unity)
        one = 1.0f;
    out->returnGain = radverb->returnGain;
    out->earlyLpf = radverb->earlyLpf;
    out->lateLpf = radverb->lateLpf;
    out->inputLpf = radverb->inputLpf;
    out->dampLpf = radverb->dampLpf;
    // The record has a single reflection value, which is given to each wall.
    for (float &wall : out->wallReflect)
        wall = radverb->wallReflect;
    out->dryGain = radverb->dryGain;
    out->earlySize = radverb->earlySize;
    out->lateSize = radverb->lateSize;
    out->diffusion = radverb->diffusion;
    out->returnHighpass = radverb->returnHighpass;
}

// The EQ, compressor and limiter groups: a switch, then the group's floats.
static uint32_t SND_FillMasterGroup(const SndMaster *master, int first, float *out, int floats)
{
    // For the compressor, first is 17: the switch is setting 17 and the six floats are 18 to 23.
    for (int i = 0; i < floats; ++i)
        out[i] = SND_MasterFloat(master, first + 1 + i);
    return master->settings[first];
}

bool SND_BuildMixParam(SdMixParam *block, float busVolume[])
{
    const SndRadverb *radverb = SND_FindRadverbOrDefault(SND_GetRoomEffectId());
    const SndMaster *master = SND_GetCurrentMaster();
    const SndSidechainDuck *voiceDuck = SND_GetCurrentVoiceDuck();
    const SndFutz *globalFutz = SND_FindFutz(SND_GetGlobalFutzId());
    const SndFutz *voiceFutz = SND_FindFutz(g_snd.currentFutz);
    // All the records are checked before anything is written, so on false the block and the bus
    // volumes are as the caller left them.
    if (!block || !radverb || !master || !voiceDuck || !globalFutz || !voiceFutz) {
        Com_Printf(CON_CHANNEL_SOUND, "SD missing mastering state %p %p %p %p %p %p %p\n", static_cast<void *>(block),
                   static_cast<const void *>(radverb), static_cast<const void *>(master),
                   static_cast<const void *>(voiceDuck), static_cast<void *>(block),
                   static_cast<const void *>(voiceFutz), static_cast<const void *>(globalFutz));
        return false;
    }
    // A bus that is switched off gets volume 0. The last bus has no switch and gets 1.
    for (int bus = 0; bus < SND_BUS_COUNT - 1; ++bus)
        busVolume[bus] =
            master->settings[SND_MASTER_BUS_E + bus] ? SND_MasterFloat(master, SND_MASTER_BUS_G + bus) : 0.0f;
    busVolume[SND_BUS_COUNT - 1] = 1.0f;
    // Halves only the volumes handed back to the caller; the gains copied into the block below
    // stay as the master record has them.
    if (g_snd.game.halveMasterGains) {
        for (int bus : {SND_BUS_REVERB, SND_BUS_FX, SND_BUS_HDRFX, SND_BUS_UI, SND_BUS_MUSIC})
            busVolume[bus] *= 0.5f;
    }

    SND_FillReverb(&block->reverb, radverb);
    for (int bus = 0; bus < SND_BUS_COUNT; ++bus)
        block->busGain[bus] = SND_MasterFloat(master, SND_MASTER_BUS_G + bus);
    for (int bus = 0; bus < SND_BUS_COUNT - 1; ++bus)
        block->busEnable[bus] = master->settings[SND_MASTER_BUS_E + bus];
    block->hdrFxCompE = master->settings[SND_MASTER_HDRFX_COMP_E];
    block->voiceEqE = master->settings[SND_MASTER_HDRFX_COMP_E + 1];
    block->voiceCompE = master->settings[SND_MASTER_HDRFX_COMP_E + 2];
    block->compE = SND_FillMasterGroup(master, SND_MASTER_COMP_E, block->comp, 6);
    block->limitE = SND_FillMasterGroup(master, SND_MASTER_LIMIT_E, block->limit, 6);
    block->lowE = SND_FillMasterGroup(master, SND_MASTER_LOW_E, block->low, 3);
    // The bands lie four settings apart, a switch and three floats each, hence the offsets 4, 8
    // and 12 from the low band.
    block->peak1E = SND_FillMasterGroup(master, SND_MASTER_LOW_E + 4, block->peak1, 3);
    block->peak2E = SND_FillMasterGroup(master, SND_MASTER_LOW_E + 8, block->peak2, 3);
    block->hiE = SND_FillMasterGroup(master, SND_MASTER_LOW_E + 12, block->hi, 3);
    block->eqG = SND_MasterFloat(master, SND_MASTER_EQ_G);
    block->voiceDuckF = voiceDuck->f;
    block->voiceDuckG = voiceDuck->g;
    block->voiceDuckQ = voiceDuck->q;
    // The block takes the three times in another order than the record: the third comes first.
    block->voiceDuckTimes[0] = voiceDuck->times[2];
    block->voiceDuckTimes[1] = voiceDuck->times[0];
    block->voiceDuckTimes[2] = voiceDuck->times[1];
    SND_FillFutz(&block->globalFutz, globalFutz, 1.0f);
    // Scaled by the level the voice updates set, while the global futz above keeps its full blend.
    SND_FillFutz(&block->voiceFutz, voiceFutz, g_snd.futzLevel);
    return true;
}
