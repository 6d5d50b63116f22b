/*
 * Re-issues the level's static loops and lines every frame and takes down looping voices that were
 * not renewed. Play commands for emitters just fill a table slot; SND_UpdateEmitters later
 * resolves the alias, checks the range and plays the list. SNDL_UpdateLoopingSounds runs that
 * first, then sweeps the voices and advances g_snd.loopFrame, so a frame's loop requests have to
 * come before it. An emitter's voice is found again through a handle computed from its table
 * index, so a slot must not move while it plays.
 */
#include "sound/snd_loops.h"

#include <cmath>
#include <cstring>

#include "qcommon/com_print.h"
#include "sound/snd_banks.h"
#include "sound/snd_commands.h"
#include "sound/snd_core.h"
#include "sound/snd_log.h"
#include "sound/snd_util.h"
#include "sound/snd_voice_params.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

enum : int {
    SND_LOOP_HANDLE_BASE = 514,
    SND_LINE_HANDLE_BASE = 130,
    SND_EMITTER_FADE_IN_MS = 500,
    SND_EMITTER_FADE_OUT_MS = -500,
    SND_FRONTEND_FADE_MS = 50,
    SND_LOOP_STATE_STEPS = 10,
};

uint32_t SND_LoopEmitterHandle(int index)
{
    // Index 0 gives -514, which wraps as unsigned and masks to 4096 - 514 = 3582.
    return (static_cast<uint32_t>(index - SND_LOOP_HANDLE_BASE) & 0xFFFu) | SND_ENT_STATIONARY_BIT;
}

uint32_t SND_LineEmitterHandle(int index)
{
    return (static_cast<uint32_t>(index - SND_LINE_HANDLE_BASE) & 0xFFFu) | SND_ENT_STATIONARY_BIT;
}

static bool SND_SamePosition(const float a[3], const float b[3])
{
    // SND_EPSILON bounds the squared distance, so a stop command need not repeat the origin bit
    // for bit.
    return SND_DistanceSquared(a, b) < SND_EPSILON;
}

// Plays a list on the core's default faders, as the emitters and the front-end music do.
static int32_t SND_PlayEmitterList(SndAliasList *list, uint32_t handle, const float origin[3], int fadeMs,
                                   SndOcclusionCache *cache)
{
    static const float none[3] = {0.0f, 0.0f, 0.0f};
    return SNDL_PlayAliasList(list, 1.0f, handle, origin, fadeMs, none, nullptr, cache, false, false, false, 1.0f,
                              0.25f, 1.0f, 0.1f);
}

static void SND_FadeOutEmitterVoice(uint32_t aliasId, uint32_t handle)
{
    SND_ContinueLoopingSound(aliasId, 1.0f, handle, nullptr, SND_EMITTER_FADE_OUT_MS, nullptr, false, 1.0f, 0.25f,
                             1.0f, 0.1f);
}

// A loop already in the table at this place is left alone. The alias is not looked up here: a
// missing one is logged and dropped on the emitter's next pass.
void SNDL_PlayLoopAt(uint32_t aliasId, const float origin[3])
{
    if (!aliasId || !Vec3IsFinite(origin))
        return;
    SndLoopEmitter *free = nullptr;
    for (SndLoopEmitter &emitter : g_snd.loopEmitters) {
        if (emitter.aliasId == aliasId && SND_SamePosition(emitter.origin, origin))
            return;
        // The scan runs on after a free slot is found, since the same loop may sit further along.
        if (!free && !emitter.aliasId)
            free = &emitter;
    }
    if (!free) {
        Com_PrintError(CON_CHANNEL_SOUND, "ERROR: Sound ran out of loop emitters\n");
        return;
    }
    *free = SndLoopEmitter{aliasId, {origin[0], origin[1], origin[2]}, nullptr, 0.0f};
}

void SNDL_StopLoopAt(uint32_t aliasId, const float origin[3])
{
    if (!aliasId || !Vec3IsFinite(origin))
        return;
    for (int i = 0; i < SND_LOOP_EMITTER_COUNT; ++i) {
        SndLoopEmitter &emitter = g_snd.loopEmitters[i];
        if (emitter.aliasId != aliasId || !SND_SamePosition(emitter.origin, origin))
            continue;
        // An emitter still waiting for its first pass has no list, and so no voice to fade.
        if (emitter.aliasList)
            SND_FadeOutEmitterVoice(aliasId, SND_LoopEmitterHandle(i));
        emitter = SndLoopEmitter{};
    }
}

void SNDL_PlayLineAt(uint32_t aliasId, const float origin0[3], const float origin1[3])
{
    if (!aliasId || !Vec3IsFinite(origin0) || !Vec3IsFinite(origin1))
        return;
    // Checks that the alias exists before a slot is spent. The list is not kept;
    // SND_ResolveEmitter looks it up again on the first pass.
    const SndAliasList *list = SND_BankAliasLookupCached(aliasId);
    if (!list || list->count <= 0 || !list->head)
        return;
    for (SndLineEmitter &line : g_snd.lineEmitters) {
        // Equal lines are not searched for: asking twice takes two slots, and SNDL_StopLineAt
        // clears both because it goes on after a match.
        if (!line.aliasId) {
            line = SndLineEmitter{aliasId, {origin0[0], origin0[1], origin0[2]}, {origin1[0], origin1[1], origin1[2]},
                                  nullptr, 0.0f};
            return;
        }
    }
    Com_PrintError(CON_CHANNEL_SOUND, "ERROR: Sound ran out of line emitters\n");
}

void SNDL_StopLineAt(uint32_t aliasId, const float origin0[3], const float origin1[3])
{
    if (!aliasId || !Vec3IsFinite(origin0) || !Vec3IsFinite(origin1))
        return;
    for (int i = 0; i < SND_LINE_EMITTER_COUNT; ++i) {
        SndLineEmitter &line = g_snd.lineEmitters[i];
        if (line.aliasId != aliasId || !SND_SamePosition(line.origin0, origin0) ||
            !SND_SamePosition(line.origin1, origin1))
            continue;
        SND_FadeOutEmitterVoice(aliasId, SND_LineEmitterHandle(i));
        line = SndLineEmitter{};
    }
}

// Resolves an emitter's list on its first pass; false (logged) when the alias is missing.
template <class Emitter> static bool SND_ResolveEmitter(Emitter &emitter, bool *firstPass)
{
    *firstPass = false;
    // A resolved emitter is past its first pass, so the fade-in is requested only in the pass that
    // resolves it. Dropping the list in SND_ForgetEmitterAliasLists makes the next pass a first
    // one again.
    if (emitter.aliasList)
        return true;
    SndAliasList *list = SND_BankAliasLookupCached(emitter.aliasId);
    if (!list || list->count <= 0 || !list->head) {
        SND_LogMissingAlias(emitter.aliasId);
        return false;
    }
    // The range is twice the distMaxWet of the list's first alias, stored squared so that each
    // pass compares without a root: 1000 gives 2000, stored as 4000000.
    const float distance = 2.0f * static_cast<float>(list->head[0].distMaxWet);
    emitter.aliasList = list;
    emitter.aliasDistanceSq = distance * distance;
    *firstPass = true;
    return true;
}

static void SND_UpdateLineEmitters()
{
    g_snd.linesStarted = 0;
    for (int i = 0; i < SND_LINE_EMITTER_COUNT; ++i) {
        SndLineEmitter &line = g_snd.lineEmitters[i];
        if (!line.aliasId)
            continue;
        bool firstPass = false;
        if (!SND_ResolveEmitter(line, &firstPass)) {
            line = SndLineEmitter{};
            continue;
        }
        float nearest[3] = {line.origin0[0], line.origin0[1], line.origin0[2]};
        // -1 means that no listener has been measured yet; a squared distance cannot be negative.
        float best = -1.0f;
        for (const SndListener &listener : g_snd.listeners) {
            if (!listener.active)
                continue;
            float point[3];
            // The line sounds from its point nearest to an active listener, so the source slides
            // along as that listener moves. For a line from x = 0 to x = 100 and a listener beside
            // x = 30, that point is x = 30. With several listeners, the one closest to the line
            // decides.
            SND_NearestPointOnSegment(listener.origin, line.origin0, line.origin1, point);
            const float d = SND_DistanceSquared(point, listener.origin);
            if (best < 0.0f || d < best) {
                best = d;
                memcpy(nearest, point, sizeof(nearest));
            }
        }
        float minDistanceSq = 0.0f;
        // The negated <= also skips the line when the distance is not a number.
        if (SND_ClosestListener(nearest, &minDistanceSq) < 0 || !(minDistanceSq <= line.aliasDistanceSq))
            continue;
        SndOcclusionCache cache{};
        SND_PlayEmitterList(line.aliasList, SND_LineEmitterHandle(i), nearest, firstPass ? SND_EMITTER_FADE_IN_MS : 0,
                            &cache);
        ++g_snd.linesStarted;
    }
}

static void SND_UpdateLoopEmitters()
{
    g_snd.loopersStarted = 0;
    for (int i = 0; i < SND_LOOP_EMITTER_COUNT; ++i) {
        SndLoopEmitter &emitter = g_snd.loopEmitters[i];
        if (!emitter.aliasId)
            continue;
        bool firstPass = false;
        if (!SND_ResolveEmitter(emitter, &firstPass)) {
            // Clearing the id is enough: 0 marks the slot free, and SNDL_PlayLoopAt overwrites the
            // whole record.
            emitter.aliasId = 0;
            continue;
        }
        float distanceSq = 0.0f;
        if (SND_ClosestListener(emitter.origin, &distanceSq) < 0 || !(distanceSq <= emitter.aliasDistanceSq))
            continue;
        SndOcclusionCache cache{};
        SND_PlayEmitterList(emitter.aliasList, SND_LoopEmitterHandle(i), emitter.origin,
                            firstPass ? SND_EMITTER_FADE_IN_MS : 0, &cache);
        ++g_snd.loopersStarted;
    }
}

void SND_UpdateEmitters()
{
    if (!g_snd.listenerCount)
        return;
    SND_UpdateLineEmitters();
    SND_UpdateLoopEmitters();
}

void SNDL_PlayLoops(int count, const SndLoop *loops)
{
    for (int i = 0; i < count; ++i) {
        const SndLoop &loop = loops[i];
        if (!loop.aliasId)
            continue;
        SndAliasList *list = SND_BankAliasLookupCached(loop.aliasId);
        if (!list) {
            SND_LogMissingAlias(loop.aliasId);
            continue;
        }
        if (!Vec3IsFinite(loop.position))
            continue;
        SndOcclusionCache cache{};
        SNDL_PlayAliasList(list, 1.0f, loop.entHandle, loop.position, loop.fadeMs, nullptr, nullptr, &cache, false,
                           false, false, 1.0f, 1.0f, 1.0f, 1.0f);
    }
}

static void SND_KeepFutzLoopsAlive()
{
    // Has to run before the sweep in SNDL_UpdateLoopingSounds. An id of -1 means there is no loop
    // to keep.
    for (int32_t playbackId : g_snd.futzLoopPlayback) {
        if (playbackId != -1)
            SND_KeepLoopingVoiceAlive(playbackId);
    }
    if (g_snd.globalFutzLoopPlayback != -1)
        SND_KeepLoopingVoiceAlive(g_snd.globalFutzLoopPlayback);
}

void SNDL_UpdateLoopingSounds()
{
    SND_EntStateFrame();
    SND_UpdateEmitters();
    // While paused, loops that are not asked for again keep playing.
    if (g_snd.paused)
        return;
    SND_KeepFutzLoopsAlive();
    // The sweep passes over free voices, sounds that do not loop, voices already fading to 0,
    // voices marked with the current loopFrame and those of the front-end entity. SND_IsVoiceFree
    // is tested first because the next test uses the voice's alias.
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        SndVoice &voice = g_snd.voice[i];
        if (SND_IsVoiceFree(i) || !SND_AliasIsLooping(voice.alias) || SND_FaderGetGoal(&voice.fade) == 0.0f ||
            voice.loopFrame == g_snd.loopFrame || SND_EntIndex(voice.sndEnt) == SND_FRONTEND_ENT)
            continue;
        // The voice is cut at once when its alias has no fade-out time, or when it was already
        // told to stop and its goal has since been raised from 0.
        if (voice.alias->fadeOut <= 0 || voice.stopping) {
            SND_StopVoice(i);
            continue;
        }
        voice.stopping = 1;
        // fadeOut is in milliseconds and the fader takes seconds: 250 becomes 0.25.
        SND_FaderSetTime(&voice.fade, static_cast<float>(voice.alias->fadeOut) / 1000.0f);
        SND_FaderSetGoal(&voice.fade, 0.0f);
    }
    // Comes last: from here on, a voice marked with the old number counts as not asked for until
    // it is marked again. The paused return skips this step, so marks made before the pause still
    // match afterwards.
    ++g_snd.loopFrame;
}

// Applies the values to each looping voice of this alias on the entity, then calls itself with the
// alias of that voice's secondary, so a whole chain changes together. The outer call passes depth
// 0.
static void SND_SetLoopStateOnEnt(uint32_t entHandle, uint32_t aliasId, float attenuation, float attenuationRate,
                                  float pitch, float pitchRate, int depth)
{
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        SndVoice &voice = g_snd.voice[i];
        if (SND_IsVoiceFree(i) || voice.sndEnt != entHandle || g_snd.voiceAliasId[i] != aliasId ||
            !SND_AliasIsLooping(voice.alias))
            continue;
        // Goals are clamped to 0..1 here and to 0.1..2 for the pitch: a pitch of 3 becomes 2, and
        // 0 becomes 0.1.
        SND_FaderSetGoal(&voice.attenuation, Clamp(attenuation, 0.0f, 1.0f));
        // A negative rate means that the fader keeps the rate it has.
        if (attenuationRate >= 0.0f)
            SND_FaderSetRate(&voice.attenuation, attenuationRate);
        SND_FaderSetGoal(&voice.pitch, Clamp(pitch, 0.1f, 2.0f));
        if (pitchRate >= 0.0f)
            SND_FaderSetRate(&voice.pitch, pitchRate);
        const int secondary = SND_FindVoiceByPlaybackId(voice.secondaryPlaybackId);
        // Secondary chains are short; the bound keeps a bad one from looping.
        if (secondary >= 0 && g_snd.voiceAliasId[secondary] && depth < SND_LOOP_STATE_STEPS)
            SND_SetLoopStateOnEnt(entHandle, g_snd.voiceAliasId[secondary], attenuation, attenuationRate, pitch,
                                  pitchRate, depth + 1);
    }
}

void SNDL_SetLoopState(uint32_t entHandle, uint32_t aliasId, float attenuation, float attenuationRate, float pitch,
                       float pitchRate)
{
    // The values come from the game's scripts.
    if (!aliasId || std::isnan(attenuation) || std::isnan(attenuationRate) || std::isnan(pitch) ||
        std::isnan(pitchRate))
        return;
    SND_SetLoopStateOnEnt(entHandle, aliasId, attenuation, attenuationRate, pitch, pitchRate, 0);
}

// Id 0 just stops the music. The new id is stored even if its list was not found. Setting the
// current id again does not stop it first, and leaves frontendMusicPrevious equal to
// frontendMusic.
void SNDL_SetFrontendMusic(uint32_t aliasId)
{
    if (g_snd.frontendMusic && g_snd.frontendMusic != aliasId)
        SNDL_StopSoundAliasOnEnt(SND_FRONTEND_MUSIC_HANDLE, g_snd.frontendMusic);
    SndAliasList *list = aliasId ? SND_BankAliasLookupCached(aliasId) : nullptr;
    if (list)
        SND_PlayEmitterList(list, SND_FRONTEND_MUSIC_HANDLE, g_snd.listeners[0].origin, SND_FRONTEND_FADE_MS, nullptr);
    g_snd.frontendMusicPrevious = g_snd.frontendMusic;
    g_snd.frontendMusic = aliasId;
}

// No voice is faded here. With the slots empty the emitters are no longer re-issued, which leaves
// their voices to the sweep in SNDL_UpdateLoopingSounds.
void SND_ClearEmitters()
{
    memset(g_snd.loopEmitters, 0, sizeof(g_snd.loopEmitters));
    memset(g_snd.lineEmitters, 0, sizeof(g_snd.lineEmitters));
}

static bool SND_ListInBank(const SndAliasList *list, const SndBankAsset *bank)
{
    // A bank's lists form one array, so the address alone tells whether a list belongs to it. The
    // end is exclusive, and a null list belongs to no bank.
    return list && bank->alias && list >= bank->alias && list < bank->alias + bank->aliasCount;
}

void SND_ForgetEmitterAliasLists(const SndBankAsset *bank)
{
    // The id and the origin stay, so the slot remains taken. If the alias is no longer found on
    // the next pass, SND_ResolveEmitter logs it and the slot is freed then.
    for (SndLoopEmitter &emitter : g_snd.loopEmitters) {
        if (SND_ListInBank(emitter.aliasList, bank))
            emitter.aliasList = nullptr;
    }
    for (SndLineEmitter &line : g_snd.lineEmitters) {
        if (SND_ListInBank(line.aliasList, bank))
            line.aliasList = nullptr;
    }
}
