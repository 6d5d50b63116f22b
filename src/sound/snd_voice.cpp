// Alias playback on the 68 voices: variant choice, limits, voice allocation and stealing,
// secondary aliases, stopping, looping voices kept alive, and length notifications.
#include <cmath>
#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/sd_driver.h"
#include "sound/snd_banks.h"
#include "sound/snd_commands.h"
#include "sound/snd_core.h"
#include "sound/snd_debug.h"
#include "sound/snd_tables.h"
#include "sound/snd_voice_params.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/q_shared.h"

// Turns an alias list into a sounding voice and gives the slot back when it ends. A play picks one
// variant, starts its secondary alias, runs the mute, range, probability and limit checks, then
// claims a slot and hands it to the driver. The shared state is g_snd: a nonzero voiceAliasId
// marks a slot as taken, and playback ids, with -1 for none, name voices to callers. Streamed
// voices hold the first slots and loaded ones follow from SND_FIRST_RAM_VOICE. Stopping ends the
// futz sounds, then the driver voice, then wipes the slot, in that order.
enum : int {
    SND_FIRST_RAM_VOICE = SND_MAX_STREAM_VOICES,
    SND_VARIANT_REDRAWS = 100,
    SND_SECONDARY_STEPS = 10,
    SND_SUBTITLE_ONLY_MS = 5000,
};

bool SND_IsVoiceFree(int index)
{
    return g_snd.voiceAliasId[index] == 0;
}

int32_t SND_NewPlaybackId()
{
    // fetch_add returns the old counter, so adding 1 gives the value just stored. The atomic step
    // keeps two concurrent callers from drawing the same id.
    return static_cast<int32_t>(g_snd.nextPlaybackId.fetch_add(1) + 1);
}

int SND_FindVoiceByPlaybackId(int32_t playbackId)
{
    // -1 means no playback, and a wiped slot also holds it in playbackId, so it must not be
    // matched.
    if (playbackId == -1)
        return -1;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (!SND_IsVoiceFree(i) && g_snd.voice[i].playbackId == playbackId)
            return i;
    }
    return -1;
}

void SND_SetVoiceStartPaused(int index, bool paused)
{
    g_snd.voice[index].startPaused = paused ? 1 : 0;
}

// Stamps the voice with the current loop frame, as SND_ContinueLoopingSound does, but leaves
// volume, fade and position alone. An id that no longer has a voice is ignored.
void SND_KeepLoopingVoiceAlive(int32_t playbackId)
{
    const int index = SND_FindVoiceByPlaybackId(playbackId);
    if (index >= 0)
        g_snd.voice[index].loopFrame = g_snd.loopFrame;
}

// ---------------------------------------------------------------------------------------------
// Variant choice
// ---------------------------------------------------------------------------------------------

static bool SND_VariantEligible(const SndAlias *variant, uint32_t entIndex)
{
    if (!variant->contextType || !variant->contextValue)
        return true;
    const int typeIndex = SND_FindContextTypeIndex(variant->contextType);
    const bool known = typeIndex >= 0 && typeIndex < SND_CONTEXT_TYPE_COUNT;
    if (known && entIndex < SND_MAX_LOCAL_CENTITIES && g_snd.entityContexts[entIndex][typeIndex] == variant->contextValue)
        return true;
    // An unknown context type counts as value 0. The variant's value is nonzero here, so such a
    // variant is never eligible.
    return (known ? g_snd.contextValues[typeIndex] : 0) == variant->contextValue;
}

// Collects the indices of the eligible variants, then draws a position in that collection. Returns
// null for an empty list or when no variant fits the current contexts.
SndAlias *SND_PickVariant(SndAliasList *list, uint32_t sndEnt)
{
    if (!list || !list->head || list->count <= 0)
        return nullptr;
    const uint32_t entIndex = SND_EntIndex(sndEnt);
    // Variants beyond SND_MAX_VARIANTS are ignored, which keeps the eligible array within bounds.
    const int considered = list->count < SND_MAX_VARIANTS ? list->count : SND_MAX_VARIANTS;
    int eligible[SND_MAX_VARIANTS];
    int n = 0;
    for (int i = 0; i < considered; ++i) {
        if (SND_VariantEligible(&list->head[i], entIndex))
            eligible[n++] = i;
    }
    if (n == 0)
        return nullptr;
    if (n == 1)
        return &list->head[eligible[0]];
    int index;
    // The first eligible variant's flag decides how the whole list is drawn.
    if (SND_AliasRandomizesVariant(&list->head[eligible[0]])) {
        // Fixed per list and entity: one entity hears the same variant of a list each time.
        int seed = static_cast<int>(reinterpret_cast<uintptr_t>(list) + entIndex);
        index = RandWithSeed(&seed) % n;
    } else if (!g_snd.game.variantSeed) {
        index = I_rand() % n;
        // Redraws to avoid repeating the previous pick. With two variants this is skipped, since
        // it would turn the choice into strict alternation. The cap on redraws guarantees that the
        // loop ends.
        for (int draw = 0; draw < SND_VARIANT_REDRAWS && n > 2 && index == list->sequence; ++draw)
            index = I_rand() % n;
    } else {
        int seed = static_cast<int>(g_snd.game.variantSeed);
        index = RandWithSeed(&seed) % n;
        // Storing the advanced seed makes the next pick continue the same repeatable sequence. A
        // stored 0 would switch later picks to I_rand.
        g_snd.game.variantSeed = static_cast<uint32_t>(seed);
    }
    // This is a position among the eligible variants, not an index into the list, so after a
    // context change the same number can mean another variant.
    list->sequence = index;
    return &list->head[eligible[index]];
}

SndAlias *SND_PickVariantByName(const char *name, uint32_t sndEnt)
{
    if (!name || !*name)
        return nullptr;
    return SND_PickVariant(SND_FindAliasListByName(name), sndEnt);
}

// ---------------------------------------------------------------------------------------------
// Secondary aliases
// ---------------------------------------------------------------------------------------------

static bool SND_SecondaryChainOk(const SndAlias *alias, const SndAliasList *secondary)
{
    const SndAlias *first = secondary->head;
    if (!SND_AliasIsLooping(alias) && SND_AliasIsLooping(first)) {
        Com_PrintError(CON_CHANNEL_SOUND,
                       "SOUND: a non-looping alias cannot have a looping secondary alias.\nERROR: Alias sequence: "
                       "'%s'->'%s'\n",
                       alias->name, alias->secondary);
        return false;
    }
    if (SND_AliasIsLooping(alias) && !SND_AliasIsLooping(first)) {
        Com_PrintError(CON_CHANNEL_SOUND,
                       "SOUND: a looping alias cannot have a non-looping secondary alias.\nERROR: Alias sequence: "
                       "'%s'->'%s'\n",
                       alias->name, alias->secondary);
        return false;
    }
    const SndAlias *step = first;
    for (int i = 0; i < SND_SECONDARY_STEPS; ++i) {
        if (!step->secondary || !*step->secondary)
            return true;
        if (alias->name && !I_stricmp(step->secondary, alias->name)) {
            Com_PrintError(CON_CHANNEL_SOUND,
                           "SOUND: Infinite recursion in secondary aliases sequenced together.\nAlias sequence start: "
                           "'%s'->'%s'\n",
                           alias->name, alias->secondary);
            return false;
        }
        const SndAliasList *next = SND_BankAliasLookupCached(SND_HashName(step->secondary));
        // A secondary name that leads to no playable list ends the chain harmlessly, so the chain
        // is accepted.
        if (!next || next->count <= 0 || !next->head)
            return true;
        step = next->head;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Limits and allocation
// ---------------------------------------------------------------------------------------------

namespace {
// Tally of the voices playing one alias. oldest and softest are voice indices, or -1 when nothing
// matched; startedThisFrame is set only when the count is for a single entity.
struct SndVoiceCount {
    int count;
    int oldest;
    int softest;
    bool startedThisFrame;
};
} // namespace

// A null sndEnt counts the alias across all entities; otherwise only that entity's voices count.
// On equal start times or priorities the lower voice index is kept.
static SndVoiceCount SND_CountVoices(uint32_t aliasId, const uint32_t *sndEnt)
{
    ASSERT(aliasId);
    SndVoiceCount result{0, -1, -1, false};
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (g_snd.voiceAliasId[i] != aliasId || (sndEnt && g_snd.voice[i].sndEnt != *sndEnt))
            continue;
        const SndVoice &voice = g_snd.voice[i];
        ++result.count;
        if (result.oldest < 0 || voice.startTime < g_snd.voice[result.oldest].startTime)
            result.oldest = i;
        if (result.softest < 0 || voice.priority < g_snd.voice[result.softest].priority)
            result.softest = i;
        if (sndEnt && voice.startFrame == g_snd.frame)
            result.startedThisFrame = true;
    }
    return result;
}

static float SND_PriorityBoost()
{
    return Dvar_GetFloatOr(snd_playing_priority_boost, 3.0f);
}

// Decides whether one more voice of the alias may start, and may stop an existing voice to make
// room. That stop is not undone if a later check refuses the new sound.
static bool SND_LimitPasses(uint32_t type, uint32_t aliasId, int limit, const uint32_t *sndEnt, float priority)
{
    if (type == SND_LIMIT_NONE)
        return true;
    const SndVoiceCount counted = SND_CountVoices(aliasId, sndEnt);
    // One entity cannot start the same alias twice in one frame when an entity limit type is set,
    // even if the count is still below the limit.
    if (sndEnt && counted.startedThisFrame)
        return false;
    if (counted.count < limit)
        return true;
    // A limit of 0 from the alias data with nothing playing: there is no voice to give way.
    if (!counted.count)
        return type != SND_LIMIT_REJECT;
    switch (type) {
    case SND_LIMIT_OLDEST:
        SND_StopVoice(counted.oldest);
        return true;
    case SND_LIMIT_PRIORITY:
        // The boost protects what is already playing. With the softest voice at 10 and a boost of
        // 3, a new sound needs more than 13; exactly 13 is refused.
        if (priority > g_snd.voice[counted.softest].priority + SND_PriorityBoost()) {
            SND_StopVoice(counted.softest);
            return true;
        }
        return false;
    default:
        return false;
    }
}

static bool SND_VoiceLimitPasses(const SndAlias *alias, uint32_t sndEnt)
{
    // A voice-limited alias replaces whatever voice-limited sounds its entity is playing, even if
    // they come from other aliases.
    if (SND_AliasHasVoiceLimit(alias)) {
        for (int i = 0; i < SND_MAX_VOICES; ++i) {
            if (!SND_IsVoiceFree(i) && g_snd.voice[i].sndEnt == sndEnt && SND_AliasHasVoiceLimit(g_snd.voice[i].alias))
                SND_StopVoice(i);
        }
    }
    // The exclusive group holds one voice at a time. Here the newcomer is refused and the playing
    // voice stays, the reverse of the per-entity rule above.
    if (SND_AliasVolumeGroup(alias) != g_snd.exclusiveGroup)
        return true;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (!SND_IsVoiceFree(i) && SND_AliasVolumeGroup(g_snd.voice[i].alias) == g_snd.exclusiveGroup)
            return false;
    }
    return true;
}

// Returns a free slot from the range for the alias's storage type, or steals the lowest-priority
// voice in it. Returns -1 if nothing there can be beaten by more than the priority boost.
static int SND_AllocateVoice(const SndAlias *alias, float priority)
{
    const bool loaded = SND_AliasStorage(alias) == SND_STORAGE_LOADED;
    const int first = loaded ? SND_FIRST_RAM_VOICE : 0;
    int count = loaded ? Dvar_GetIntOr(snd_max_ram_voice, SND_MAX_RAM_VOICES)
                       : Dvar_GetIntOr(snd_max_stream_voice, SND_MAX_STREAM_VOICES);
    const int limit = loaded ? SND_MAX_RAM_VOICES : SND_MAX_STREAM_VOICES;
    // The dvar can shrink the range but not push it past its slots. A count of 0 leaves nothing to
    // search or steal, so the allocation fails.
    count = count < 0 ? 0 : count > limit ? limit : count;
    int lowest = -1;
    for (int i = first; i < first + count; ++i) {
        if (SND_IsVoiceFree(i))
            return i;
        if (lowest < 0 || g_snd.voice[i].priority < g_snd.voice[lowest].priority)
            lowest = i;
    }
    if (lowest < 0 || !(priority > g_snd.voice[lowest].priority + SND_PriorityBoost()))
        return -1;
    SND_StopVoice(lowest);
    return lowest;
}

// ---------------------------------------------------------------------------------------------
// Playing an alias list
// ---------------------------------------------------------------------------------------------

static bool SND_PassesDebugFilter(const SndAlias *alias)
{
    const char *filter = snd_debug_alias_filter ? Dvar_GetString(snd_debug_alias_filter) : "";
    return !filter || !*filter || (alias->name && strstr(alias->name, filter));
}

static bool SND_SkippedAsMuted(const SndAlias *alias)
{
    if (!snd_skip_muted_sounds || !Dvar_GetBool(snd_skip_muted_sounds))
        return false;
    return SND_IsAliasSilenced(alias) || SND_GetGroupAttenuation(static_cast<int>(SND_AliasVolumeGroup(alias))) < SND_EPSILON;
}

// Sounds that are not spatial are never out of range. Spatial ones are when there is no listener
// at all, and that holds even if the maximum distance is ignored.
static bool SND_OutOfRange(const SndAlias *alias, const float origin[3], bool ignoreMaxDistance)
{
    if (!SND_AliasIsSpatial(alias))
        return false;
    float distanceSq = 0.0f;
    if (SND_ClosestListener(origin, &distanceSq) < 0)
        return true;
    if (ignoreMaxDistance || SND_AliasIgnoresMaxDist(alias))
        return false;
    // The stored distance is doubled: a distMaxWet of 500 gives a cutoff of 1000. The comparison
    // uses squares to avoid a square root.
    const float maxDistance = 2.0f * static_cast<float>(alias->distMaxWet);
    return distanceSq > maxDistance * maxDistance;
}

static const SndFutz *SND_DefaultFutz()
{
    return SND_FindFutz(g_snd.defaultId);
}

// Plays by alias id with no playback record, so a started voice gets a fresh playback id. Id 0 or
// an id without a list returns -1.
int32_t SND_PlayCoreAlias(uint32_t aliasId, float volume, uint32_t sndEnt, const float origin[3], int fadeTime,
                               const float *direction, SndOcclusionCache *cache, bool startPaused, bool useFaders,
                               float pitch, float pitchRate, float attenuation, float attenuationRate)
{
    SndAliasList *list = aliasId ? SND_BankAliasLookupCached(aliasId) : nullptr;
    if (!list)
        return -1;
    return SNDL_PlayAliasList(list, volume, sndEnt, origin, fadeTime, direction, nullptr, cache, false, startPaused,
                              useFaders, pitch, pitchRate, attenuation, attenuationRate);
}

// The voice futz's own start and loop sounds.
static void SND_StartVoiceFutz(float volume, uint32_t sndEnt, const float origin[3], int fadeTime,
                               const float *direction, SndOcclusionCache *cache, bool startPaused, bool useFaders,
                               float pitch, float pitchRate, float attenuation, float attenuationRate)
{
    const SndFutz *futz = SND_DefaultFutz();
    if (!futz)
        return;
    SND_PlayCoreAlias(futz->startAlias, volume, sndEnt, origin, fadeTime, direction, cache, startPaused, useFaders, pitch,
                    pitchRate, attenuation, attenuationRate);
    // Takes the first unused slot and then stops. If all slots are in use no loop sound starts; if
    // the play fails, the slot stays at -1 and can be used again.
    for (int32_t &slot : g_snd.futzLoopPlayback) {
        if (slot != -1)
            continue;
        slot = SND_PlayCoreAlias(futz->loopAlias, volume, sndEnt, origin, fadeTime, direction, cache, startPaused,
                               useFaders, pitch, pitchRate, attenuation, attenuationRate);
        break;
    }
}

// Returns the playback id of the started or continued voice, or -1. The order of the checks
// matters: the secondary starts before the primary's remaining checks, and voices are stopped for
// limits only after the cheaper refusals. origin must not be null, since it is read at once.
int32_t SNDL_PlayAliasList(SndAliasList *list, float volume, uint32_t sndEnt, const float origin[3], int fadeTime,
                           const float *direction, SndPlayback *playback, SndOcclusionCache *occlusionCache,
                           bool ignoreMaxDistance, bool startPaused, bool useFaders, float pitch, float pitchRate,
                           float attenuation, float attenuationRate)
{
    if (!list || std::isnan(origin[0]) || std::isnan(origin[1]) || std::isnan(origin[2]) ||
        SND_EntLocalClient(sndEnt) >= 1)
        return -1;
    SND_CheckAliasTrap(snd_assert_on_play, list->name ? list->name : "", list->id);
    // The variant is drawn before the filter and play-once tests, so a refusal there still updates
    // the list's last pick.
    SndAlias *alias = SND_PickVariant(list, sndEnt);
    // A variant without an id could never be told from a free voice.
    if (!alias || !alias->id || !SND_PassesDebugFilter(alias) || (SND_AliasNeverPlaysTwice(alias) && SND_AliasWasPlayed(alias)))
        return -1;

    int32_t secondaryPlaybackId = -1;
    if (alias->secondary && *alias->secondary) {
        SndAliasList *secondary = SND_BankAliasLookupCached(SND_HashName(alias->secondary));
        if (secondary && secondary->count > 0 && secondary->head && SND_SecondaryChainOk(alias, secondary))
            secondaryPlaybackId =
                SNDL_PlayAliasList(secondary, volume, sndEnt, origin, fadeTime, direction, nullptr, occlusionCache,
                                   false, startPaused, useFaders, pitch, pitchRate, attenuation, attenuationRate);
    }

    // An alias without an asset can still show a subtitle and start its secondary. It has no
    // length to report, so a fixed time is used, and the caller gets -1 because no voice exists.
    if (!alias->assetId) {
        if (alias->subtitle)
            SND_SubtitleNotify(alias->subtitle, SND_SUBTITLE_ONLY_MS);
        return -1;
    }
    // Volumes are 16-bit fractions, with 65535 as full. The sound is dropped only if both ends of
    // its volume range are practically zero.
    if (alias->volMin / 65535.0f < SND_EPSILON && alias->volMax / 65535.0f < SND_EPSILON)
        return -1;
    if (SND_SkippedAsMuted(alias) || SND_OutOfRange(alias, origin, ignoreMaxDistance))
        return -1;
    // A loop already playing on this entity is updated and not started again. Doing this before
    // the probability and limit checks keeps a running loop from being dropped by them.
    if (SND_AliasIsLooping(alias)) {
        const int32_t kept = SND_ContinueLoopingSound(alias->id, volume, sndEnt, origin, fadeTime, playback, useFaders,
                                                      pitch, pitchRate, attenuation, attenuationRate);
        if (kept != -1)
            return kept;
    }
    // A negative fade time asks for a fade-out. With no loop found to fade, there is nothing to
    // start.
    if (fadeTime < 0)
        return -1;
    // Scales a byte to 0..1. A value of 51 gives 0.2, and a draw above 0.2 drops the sound; 0
    // skips the draw, so the sound is not dropped here.
    const float probability = alias->probability / 255.0f;
    if (probability > 0.0f && RandomFloat() > probability)
        return -1;

    const float priority = SND_AliasPriorityForVolume(alias, SND_DistanceFactor(alias, origin));
    if (!SND_LimitPasses(SND_AliasLimitType(alias), alias->id, alias->limitCount, nullptr, priority) ||
        !SND_LimitPasses(SND_AliasEntityLimitType(alias), alias->id, alias->entityLimitCount, &sndEnt, priority) ||
        !SND_VoiceLimitPasses(alias, sndEnt))
        return -1;

    SndStartAliasInfo info{};
    info.alias = alias;
    info.sndEnt = sndEnt;
    memcpy(info.origin, origin, sizeof(info.origin));
    if (direction)
        memcpy(info.direction, direction, sizeof(info.direction));
    info.volume = volume;
    info.fadeTime = static_cast<float>(fadeTime);
    info.startDelay = alias->startDelay;
    info.occlusionCache = occlusionCache;
    info.playback = playback;
    // A caller with a playback record already has an id, and the voice must carry the same one for
    // lookups to find it.
    info.playbackId = playback ? playback->id : SND_NewPlaybackId();
    info.secondaryPlaybackId = secondaryPlaybackId;
    info.startPaused = startPaused ? 1 : 0;
    info.useFaders = useFaders ? 1 : 0;
    info.pitch = pitch;
    info.pitchRate = pitchRate;
    info.attenuation = attenuation;
    info.attenuationRate = attenuationRate;
    ASSERT(alias->volMin <= 65535 && alias->volMax <= 65535);

    const int index = SND_AllocateVoice(alias, priority);
    if (index < 0)
        return -1;
    const int32_t playbackId = SD_StartAlias(&info, index);
    if (playbackId == -1) {
        // The caller hands the playback record back itself.
        g_snd.voice[index].playback = nullptr;
        SND_StopVoice(index);
        return -1;
    }
    // Limit checks and voice stealing for later sounds compare against this value.
    g_snd.voice[index].priority = priority;
    if (alias->subtitle)
        SND_AddLengthNotify(playbackId, static_cast<int32_t>(reinterpret_cast<uintptr_t>(alias->subtitle)),
                            SND_LENGTHNOTIFY_SUBTITLE);
    if (g_snd.voice[index].futzLevel > SND_EPSILON)
        SND_StartVoiceFutz(volume, sndEnt, origin, fadeTime, direction, occlusionCache, startPaused, useFaders, pitch,
                           pitchRate, attenuation, attenuationRate);
    // Marked only after a successful start, so a refused attempt does not use up an alias that may
    // play just once.
    alias->flags1 |= 1u << SND_ALIAS_PLAYED_SHIFT;
    return playbackId;
}

// ---------------------------------------------------------------------------------------------
// Stopping and looping
// ---------------------------------------------------------------------------------------------

static void SND_EndVoiceFutz(int index)
{
    SndVoice &voice = g_snd.voice[index];
    // The ending voice may itself be a futz loop sound; clearing its slot lets a later futz voice
    // start a loop.
    for (int32_t &slot : g_snd.futzLoopPlayback) {
        if (slot == voice.playbackId)
            slot = -1;
    }
    if (!(voice.futzLevel > SND_EPSILON))
        return;
    const SndFutz *futz = SND_DefaultFutz();
    if (!futz)
        return;
    // Cleared before the stop sound plays, because that play can steal a voice. If it stops this
    // one, the nested call finds no futz level and does not play the stop sound again.
    voice.futzLevel = 0.0f;
    SND_PlayCoreAlias(futz->stopAlias, voice.volume, voice.sndEnt, voice.position, 0, voice.direction, nullptr, false,
                    false, 1.0f, 0.25f, 1.0f, 0.1f);
    if (futz->loopAlias)
        SNDL_StopSoundAliasOnEnt(voice.sndEnt, futz->loopAlias);
}

// Clears a slot without touching the driver. The playback record and duck are let go first, while
// the voice still points to them.
static void SND_ReleaseVoice(int index)
{
    SndVoice &voice = g_snd.voice[index];
    if (voice.playback)
        SND_FreePlaybackNotify(voice.playback);
    SND_ReleaseVoiceDuck(&voice);
    // Filling with 0xFF makes integers -1 and floats NaN. Fields whose idle value is zero or null
    // must therefore be set again below.
    memset(static_cast<void *>(&voice), 0xFF, sizeof(voice));
    voice.driverState = 0;
    voice.playback = nullptr;
    voice.duck = nullptr;
    voice.activeDuck = nullptr;
    voice.alias = nullptr;
    voice.playbackId = -1;
    voice.startPlaybackId = -1;
    voice.secondaryPlaybackId = -1;
    voice.lengthNotifyCount = 0;
    g_snd.voiceAliasId[index] = 0;
}

// Does nothing for an index out of range or a free slot. The futz step comes first because it
// still needs the voice's entity, position, volume and playback id.
void SND_StopVoice(int index)
{
    if (index < 0 || index >= SND_MAX_VOICES || SND_IsVoiceFree(index))
        return;
    const SndAlias *alias = g_snd.voice[index].alias;
    if (alias)
        SND_CheckAliasTrap(snd_assert_on_stop, alias->name ? alias->name : "", alias->id);
    SND_EndVoiceFutz(index);
    SD_VoiceRelease(index);
    SND_ReleaseVoice(index);
    ASSERT(SND_IsVoiceFree(index));
}

void SND_StopAllVoices()
{
    for (int i = 0; i < SND_MAX_VOICES; ++i)
        SND_StopVoice(i);
}

// Puts all slots into the free state without a driver release. Pointers left in the voices are
// dropped first, so no playback record is notified and no active duck remains attached.
void SND_ResetVoices()
{
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        g_snd.voiceAliasId[i] = 1; // taken, so that the release clears it
        g_snd.voice[i].playback = nullptr;
        g_snd.voice[i].activeDuck = nullptr;
        SND_ReleaseVoice(i);
    }
}

// Updates the first looping voice with this alias and entity and returns its playback id, or -1 if
// there is none. The sign of fadeTime picks the action: negative fades out, positive fades back
// in, 0 leaves the fade alone.
int32_t SND_ContinueLoopingSound(uint32_t aliasId, float volume, uint32_t sndEnt, const float *origin, int fadeTime,
                                 SndPlayback *playback, bool useFaders, float pitch, float pitchRate,
                                 float attenuation, float attenuationRate)
{
    const SndProfileScope profile("SND_ContinueLoopingSound");
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        SndVoice &voice = g_snd.voice[i];
        if (g_snd.voiceAliasId[i] != aliasId || voice.sndEnt != sndEnt || !SND_AliasIsLooping(voice.alias))
            continue;
        // The goal test lets a caller repeat the request each frame without restarting the fade. A
        // fadeTime of -500 becomes a fade of 0.5 seconds.
        if (fadeTime < 0 && SND_FaderGetGoal(&voice.fade) != 0.0f) {
            voice.stopping = 1;
            SND_FaderSetTime(&voice.fade, static_cast<float>(-fadeTime) / 1000.0f);
            SND_FaderSetGoal(&voice.fade, 0.0f);
            SndDuckActive *active = voice.activeDuck;
            // The duck has faded out when the voice has.
            if (active && !active->stopTime && active->duck && !(active->duck->length > 0.0f)) {
                // Applies to ducks without a length of their own. At time 10000, with a duck
                // fade-out of 0.3 s and fadeTime -500, the stop time is 10200; the duck ends at
                // 10500, together with the voice.
                const int32_t stop = g_snd.time - static_cast<int32_t>(active->duck->fadeOut * 1000.0f) - fadeTime;
                // A stopTime of 0 means not stopping, so a computed 0 is stored as 1.
                active->stopTime = stop ? stop : 1;
            }
        } else if (fadeTime > 0 && SND_FaderGetGoal(&voice.fade) != 1.0f) {
            voice.stopping = 0;
            SND_FaderSetTime(&voice.fade, static_cast<float>(fadeTime) / 1000.0f);
            SND_FaderSetGoal(&voice.fade, 1.0f);
        }
        if (useFaders) {
            SND_FaderSetRate(&voice.attenuation, attenuationRate);
            SND_FaderSetGoal(&voice.attenuation, attenuation);
            SND_FaderSetRate(&voice.pitch, pitchRate);
            SND_FaderSetGoal(&voice.pitch, pitch);
        }
        voice.volume = volume;
        voice.loopFrame = g_snd.loopFrame;
        // The voice moves to the new record and takes its id, so the old id no longer finds it.
        // The previous record is released first.
        if (playback && playback != voice.playback) {
            if (voice.playback)
                SND_FreePlaybackNotify(voice.playback);
            voice.playback = playback;
            voice.playbackId = playback->id;
        }
        if (origin)
            memcpy(voice.position, origin, sizeof(voice.position));
        return voice.playbackId;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Length notifications
// ---------------------------------------------------------------------------------------------

static void SND_SendLengthNotify(int32_t kind, int32_t value, int lengthMs)
{
    if (kind == SND_LENGTHNOTIFY_LENGTH)
        SND_LengthNotify(value, lengthMs);
    else if (kind == SND_LENGTHNOTIFY_SUBTITLE)
        SND_SubtitleNotify(reinterpret_cast<const char *>(static_cast<uintptr_t>(static_cast<uint32_t>(value))),
                           lengthMs);
    else
        ASSERT_MSG(0, "Unknown snd length notify id: %i\n", kind);
}

// Reports a sound's length to a listener, at once if it can be told now, otherwise when the driver
// supplies it. A playback id of -1 reports 0, so the listener still gets an answer; an id whose
// voice is gone reports nothing.
void SND_AddLengthNotify(int32_t playbackId, int32_t value, int32_t kind)
{
    if (playbackId == -1) {
        SND_SendLengthNotify(kind, value, 0);
        return;
    }
    const int index = SND_FindVoiceByPlaybackId(playbackId);
    if (index < 0)
        return;
    SndVoice &voice = g_snd.voice[index];
    // Looping voices are answered at once with whatever length is held and are not queued.
    if (voice.knownLength > 0 || SND_AliasIsLooping(voice.alias)) {
        SND_SendLengthNotify(kind, value, voice.knownLength);
        return;
    }
    for (int i = 0; i < voice.lengthNotifyCount; ++i) {
        // The same request made twice before the length arrives is kept once.
        if (voice.lengthNotifyKind[i] == kind && voice.lengthNotifyValue[i] == value)
            return;
    }
    ASSERT(voice.lengthNotifyCount < SND_LENGTHNOTIFY_COUNT);
    if (voice.lengthNotifyCount >= SND_LENGTHNOTIFY_COUNT)
        return;
    voice.lengthNotifyKind[voice.lengthNotifyCount] = kind;
    voice.lengthNotifyValue[voice.lengthNotifyCount] = value;
    ++voice.lengthNotifyCount;
}

// Takes in the facts known once the sound's file is open, then answers the waiting length
// requests.
void SND_SetSoundFileVoiceInfo(int index, int channelCount, int rate, int lengthMs, int elapsedMs, int driverState)
{
    const SndProfileScope profile("SND_SetSoundFileVoiceInfo");
    SndVoice &voice = g_snd.voice[index];
    voice.driverState = driverState;
    voice.srcChannelCount = channelCount;
    voice.srcRate = rate;
    // Time already played is taken off: at time 10000, a 3000 ms sound that is 500 ms in ends at
    // 12500. The listeners below get the full 3000.
    voice.endTime = g_snd.time + lengthMs - elapsedMs;
    voice.fileLength = lengthMs;
    for (int i = 0; i < voice.lengthNotifyCount; ++i)
        SND_SendLengthNotify(voice.lengthNotifyKind[i], voice.lengthNotifyValue[i], lengthMs);
    // Emptying the queue keeps a second call for this voice from sending the same notifications
    // again.
    voice.lengthNotifyCount = 0;
}
