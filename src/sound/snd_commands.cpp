#include "sound/snd_commands.h"

#include <cmath>
#include <cstring>

#include "qcommon/com_print.h"
#include "sound/sd_driver.h"
#include "sound/snd_banks.h"
#include "sound/snd_core.h"
#include "sound/snd_tables.h"
#include "sound/snd_voice_params.h"
#include "universal/assertive.h"

int32_t SNDL_Play(uint32_t aliasId, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
                  const float *direction, bool lengthNotify, SndPlayback *playback, bool startPaused, bool bundle,
                  float pitch, float pitchRate, float startAttenuation, float startAttenuationRate)
{
    if (!aliasId)
        return -1;
    static const float origin[3] = {0.0f, 0.0f, 0.0f};
    if (!position)
        position = origin;
    SndAliasList *list = SND_BankAliasLookupCached(aliasId);
    int32_t playbackId = -1;
    if (!list)
        SND_LogMissingAlias(aliasId);
    if (list) {
        SndOcclusionCache cache{};
        playbackId = SNDL_PlayAliasList(list, attenuation, entHandle, position, fadeMs, direction, playback, &cache,
                                        lengthNotify, startPaused, bundle, pitch, pitchRate, startAttenuation,
                                        startAttenuationRate);
        if (lengthNotify)
            SND_AddLengthNotify(playbackId, static_cast<int32_t>(SND_EntIndex(entHandle)), SND_LENGTHNOTIFY_LENGTH);
    }
    if (playbackId == -1) {
        if (playback)
            SND_FreePlaybackNotify(playback);
    } else {
        ASSERT(!playback || playback->id == playbackId);
    }
    return playbackId;
}

static bool SND_AliasHasFadeOut(const SndAlias *alias)
{
    return alias->fadeOut > 0;
}

// A voice whose alias fades out begins the fade; any other stops at once.
static void SND_StopOrFadeVoice(int index)
{
    SndVoice &voice = g_snd.voice[index];
    if (SND_AliasHasFadeOut(voice.alias)) {
        voice.stopping = 1;
        SND_FaderSetTime(&voice.fade, static_cast<float>(voice.alias->fadeOut) / 1000.0f);
        SND_FaderSetGoal(&voice.fade, 0.0f);
    } else {
        SND_StopVoice(index);
    }
}

static void SND_StopOnEnt(uint32_t entHandle, uint32_t aliasId, int depth)
{
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (SND_IsVoiceFree(i) || g_snd.voice[i].sndEnt != entHandle)
            continue;
        const SndAlias *alias = g_snd.voice[i].alias;
        const bool selected = aliasId ? g_snd.voiceAliasId[i] == aliasId
                                      : SND_AliasIsLooping(alias) || SND_AliasStopsOnEntDeath(alias);
        if (!selected)
            continue;
        const int32_t secondary = g_snd.voice[i].secondaryPlaybackId;
        SND_StopOrFadeVoice(i);
        const int secondaryVoice = SND_FindVoiceByPlaybackId(secondary);
        // Secondary chains are at most ten long; the bound keeps a bad one from looping.
        if (secondaryVoice >= 0 && depth < SND_MAX_VOICES)
            SND_StopOnEnt(entHandle, g_snd.voiceAliasId[secondaryVoice], depth + 1);
    }
}

void SNDL_StopSoundAliasOnEnt(uint32_t entHandle, uint32_t aliasId)
{
    SND_StopOnEnt(entHandle, aliasId, 0);
}

void SNDL_StopSoundsOnEnt(uint32_t entHandle)
{
    SND_StopOnEnt(entHandle, 0, 0);
}

void SNDL_StopSounds(int selector)
{
    if (selector == 0) {
        SND_StopAllVoices();
        return;
    }
    if (selector != 1)
        return;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (!SND_IsVoiceFree(i) && g_snd.voice[i].paused) {
            SND_FaderSetRate(&g_snd.voice[i].fade, 1.0f);
            SND_FaderSetGoal(&g_snd.voice[i].fade, 0.0f);
        }
    }
}

void SNDL_StopPlayback(int32_t playbackId)
{
    for (int steps = 0; playbackId != -1 && steps < SND_MAX_VOICES; ++steps) {
        const int index = SND_FindVoiceByPlaybackId(playbackId);
        if (index < 0)
            return;
        playbackId = g_snd.voice[index].secondaryPlaybackId;
        SND_StopOrFadeVoice(index);
    }
}

static void SNDL_SetPlaybackFader(int32_t playbackId, bool pitch, bool rate, float value)
{
    const int index = SND_FindVoiceByPlaybackId(playbackId);
    if (index < 0 || std::isnan(value))
        return;
    SndFader *fader = pitch ? &g_snd.voice[index].pitch : &g_snd.voice[index].attenuation;
    if (rate) {
        SND_FaderSetRate(fader, value < 0.0f ? 0.0f : value);
        return;
    }
    SND_FaderSetGoal(fader, pitch ? SND_ClampFloat(value, 0.1f, 2.0f) : SND_ClampFloat(value, 0.0f, 1.0f));
}

static void SNDL_SetStartPaused(int32_t playbackId, bool paused)
{
    for (int steps = 0; playbackId != -1 && steps < SND_MAX_VOICES; ++steps) {
        const int index = SND_FindVoiceByPlaybackId(playbackId);
        if (index < 0)
            return;
        SND_SetVoiceStartPaused(index, paused);
        playbackId = g_snd.voice[index].secondaryPlaybackId;
    }
}

static float SND_HorizontalNormalize(const float in[3], float out[3])
{
    const float length = std::sqrt(in[0] * in[0] + in[1] * in[1]);
    const float divisor = length > 0.0f ? length : 1.0f;
    out[0] = in[0] / divisor;
    out[1] = in[1] / divisor;
    out[2] = 0.0f;
    return length;
}

void SNDL_SetListener(int localClientNum, int clientNum, int team, const float origin[3], const float axis[3][3])
{
    if (localClientNum != 0)
        return;
    for (int i = 0; i < 3; ++i) {
        if (std::isnan(origin[i]) || std::isnan(axis[i][0]) || std::isnan(axis[i][1]) || std::isnan(axis[i][2]))
            return;
    }
    SndListener &listener = g_snd.listeners[localClientNum];
    float forward[3];
    float left[3];
    const float a = SND_HorizontalNormalize(axis[0], forward);
    const float b = SND_HorizontalNormalize(axis[1], left);
    const float dot = forward[0] * left[0] + forward[1] * left[1];
    // Looking straight up or down keeps the last good orientation.
    if (a > SND_EPSILON && b > SND_EPSILON && dot < 0.99998474f) {
        memcpy(listener.axis[0], forward, sizeof(forward));
        memcpy(listener.axis[1], left, sizeof(left));
        listener.axis[2][0] = 0.0f;
        listener.axis[2][1] = 0.0f;
        listener.axis[2][2] = 1.0f;
        memcpy(listener.origin, origin, sizeof(listener.origin));
    }
    listener.team = team;
    listener.clientNum = clientNum;
    listener.active = 1;
}

void SNDL_DisconnectListener(int localClientNum)
{
    if (localClientNum != 0)
        return;
    SndListener &listener = g_snd.listeners[localClientNum];
    memset(&listener, 0, sizeof(listener));
    listener.axis[0][0] = listener.axis[1][1] = listener.axis[2][2] = 1.0f;
    if (g_snd.listeners[1].active)
        return;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (!SND_IsVoiceFree(i) && SND_AliasIsSpatial(g_snd.voice[i].alias))
            SND_StopVoice(i);
    }
}

void SNDL_SetGameState(const SndGameStateCommand *state)
{
    SndGameState &game = g_snd.game;
    game.pausedByGame = state->paused;
    game.mature = state->mature;
    game.scriptTimescale = state->timescale;
    game.gameTime = state->gameTime;
    if (state->variantSeed)
        game.variantSeed = state->variantSeed;
    game.voiceVolume = state->voiceVolume;
    game.musicVolume = state->musicVolume;
    game.sfxVolume = state->sfxVolume;
    game.masterVolume = state->masterVolume;
    game.cinematicVolume = state->cinematicVolume;
    game.presetIndex = state->presetIndex;
    game.halveMasterGains = state->hearingImpaired ? 1 : 0;
    const int matureIndex = SND_FindContextTypeIndex(SND_HashName("mature"));
    if (matureIndex >= 0 && matureIndex < SND_CONTEXT_TYPE_COUNT)
        g_snd.contextValues[matureIndex] = SND_HashName(state->mature ? "explicit" : "safe");
}

void SNDL_SetContext(uint32_t typeId, uint32_t valueId)
{
    const int index = SND_FindContextTypeIndex(typeId);
    if (index >= 0 && index < SND_CONTEXT_TYPE_COUNT)
        g_snd.contextValues[index] = valueId;
}

static void SNDL_SetEntContext(uint32_t entHandle, uint32_t typeId, uint32_t valueId)
{
    const int index = SND_FindContextTypeIndex(typeId);
    const uint32_t entIndex = SND_EntIndex(entHandle);
    if (!SND_GetEntState(entHandle, true))
        return;
    if (index >= 0 && index < SND_CONTEXT_TYPE_COUNT && entIndex < SND_MAX_LOCAL_CENTITIES)
        g_snd.entityContexts[entIndex][index] = valueId;
}

// Every duck category the game sets goes back to the default duck.
static void SND_ResetCategoryDucks()
{
    static const int categories[] = {1, 2, 3, 5, 4};
    const SndDuck *fallback = SND_FindDuck(g_snd.defaultId);
    SND_StopAliasDucks();
    for (int category : categories) {
        if (fallback)
            SND_SetDuckByCategory(category, g_snd.defaultId, fallback, 1.0f);
    }
    if (SND_FindVoiceDuck(g_snd.defaultId))
        g_snd.sideChainDuck = g_snd.defaultId;
}

void SNDL_GameReset()
{
    if (!SND_Active())
        return;
    SND_ResetEntState();
    SNDL_ResetAliases();
    SND_ClearEmitters();
    memset(g_snd.contextValues, 0, sizeof(g_snd.contextValues));
    memset(g_snd.primeQueue, 0, sizeof(g_snd.primeQueue));
    for (int32_t &slot : g_snd.futzLoopPlayback)
        slot = -1;
    g_snd.sideChainDuck = g_snd.defaultId;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (!SND_IsVoiceFree(i) && SND_GetGroupCategory(g_snd.voice[i].volumeGroup) != SND_CATEGORY_UI)
            SND_StopVoice(i);
    }
    SNDL_Update();
    SND_WaitOcclusion();
    SND_ShutdownOcclusion();
    SND_ResetCategoryDucks();
    g_snd.timescaleAmount = 1.0f;
    SND_ResetRoomEffects();
    g_snd.globalFutz[0] = g_snd.globalFutz[1] = SND_HashName("no_gfutz");
    if (g_snd.globalFutzLoopPlayback != -1) {
        SNDL_StopPlayback(g_snd.globalFutzLoopPlayback);
        g_snd.globalFutzLoopPlayback = -1;
    }
}

template <class T> static T SND_Payload(const SndCommand *command)
{
    T value;
    memcpy(&value, command->payload, sizeof(T));
    return value;
}

static void SNDL_ProcessPlay(const SndCommand *command)
{
    const SndPlayCommand play = SND_Payload<SndPlayCommand>(command);
    const int32_t voiceId =
        SNDL_Play(play.aliasId, play.fadeTime, play.attenuation, play.entHandle, play.position, play.direction,
                  play.lengthNotify != 0, play.playback, play.startPaused != 0, play.bundle != 0, play.pitch,
                  play.pitchRate, play.startAttenuation, play.startAttenuationRate);
    if (play.hasEntState && voiceId != -1 && !SND_EntIsStationary(play.entHandle))
        SNDL_SetEntState(play.entHandle, play.entOrigin, play.entVelocity, play.entOrientation);
}

struct SndIdFloat {
    int32_t id;
    float value;
};

struct SndWords {
    uint32_t a;
    uint32_t b;
    uint32_t c;
};

static void SNDL_ProcessSetListener(const SndCommand *command)
{
    const SndListenerCommand payload = SND_Payload<SndListenerCommand>(command);
    SNDL_SetListener(payload.localClientNum, payload.clientNum, payload.team, payload.origin, payload.axis);
}

static void SNDL_ProcessSetEntState(const SndCommand *command)
{
    const SndEntStateCommand payload = SND_Payload<SndEntStateCommand>(command);
    if (!SND_EntIsStationary(payload.handle))
        SNDL_SetEntState(payload.handle, payload.origin, payload.velocity, payload.axis);
}

static void *SND_PayloadPointer(const SndCommand *command)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(SND_Payload<uint32_t>(command)));
}

struct SndAliasNameCommand {
    char name[SND_LOG_NAME_SIZE];
    uint32_t id;
};
static_assert(sizeof(SndAliasNameCommand) == 52);

static void SNDL_ProcessAliasName(const SndCommand *command)
{
    SndAliasNameCommand payload = SND_Payload<SndAliasNameCommand>(command);
    payload.name[SND_LOG_NAME_SIZE - 1] = '\0';
    SNDL_AliasName(payload.name, payload.id);
}

static void SNDL_ProcessPlayLoops(const SndCommand *command)
{
    const SndPlayLoopsCommand payload = SND_Payload<SndPlayLoopsCommand>(command);
    const int count = payload.count < 0 ? 0 : payload.count > SND_PLAY_LOOPS_MAX ? SND_PLAY_LOOPS_MAX : payload.count;
    SNDL_PlayLoops(count, payload.loops);
}

void SNDL_ProcessCommand(const SndCommand *command)
{
    ASSERT(g_snd.queues.command_init);
    const uint32_t type = command->type;
    const SndWords words = SND_Payload<SndWords>(command);
    const SndIdFloat idFloat = SND_Payload<SndIdFloat>(command);
    switch (type) {
    case SND_COMMAND_PLAY: {
        const SndProfileScope profile("SNDL_Play");
        SNDL_ProcessPlay(command);
        break;
    }
    case SND_COMMAND_STOP_SOUND_ALIAS_ON_ENT: {
        const SndProfileScope profile("SNDL_StopSoundAliasOnEnt");
        SNDL_StopSoundAliasOnEnt(words.a, words.b);
        break;
    }
    case SND_COMMAND_STOP_SOUNDS_ON_ENT: {
        const SndProfileScope profile("SNDL_StopSoundsOnEnt");
        SNDL_StopSoundsOnEnt(words.a);
        break;
    }
    case SND_COMMAND_DISCONNECT_LISTENER: {
        const SndProfileScope profile("SNDL_DisconnectListener");
        SNDL_DisconnectListener(static_cast<int>(words.a));
        break;
    }
    case SND_COMMAND_SET_LISTENER: {
        const SndProfileScope profile("SNDL_SetListener");
        SNDL_ProcessSetListener(command);
        break;
    }
    case SND_COMMAND_STOP_SOUNDS: {
        const SndProfileScope profile("SNDL_StopSounds");
        SNDL_StopSounds(static_cast<int>(words.a));
        break;
    }
    case SND_COMMAND_FADE_IN: {
        const SndProfileScope profile("SNDL_FadeIn");
        SNDL_FadeIn();
        break;
    }
    case SND_COMMAND_FADE_OUT: {
        const SndProfileScope profile("SNDL_FadeOut");
        SNDL_FadeOut();
        break;
    }
    case SND_COMMAND_SET_PLAYBACK_ATTENUATION:
    case SND_COMMAND_SET_PLAYBACK_ATTENUATION_RATE:
    case SND_COMMAND_SET_PLAYBACK_PITCH:
    case SND_COMMAND_SET_PLAYBACK_PITCH_RATE:
        SNDL_SetPlaybackFader(idFloat.id, type >= SND_COMMAND_SET_PLAYBACK_PITCH,
                              type == SND_COMMAND_SET_PLAYBACK_ATTENUATION_RATE ||
                                  type == SND_COMMAND_SET_PLAYBACK_PITCH_RATE,
                              idFloat.value);
        break;
    case SND_COMMAND_STOP_PLAYBACK: {
        const SndProfileScope profile("SNDL_StopPlayback");
        SNDL_StopPlayback(static_cast<int32_t>(words.a));
        break;
    }
    case SND_COMMAND_SET_START_PAUSED: {
        const SndProfileScope profile("SNDL_SetStartPaused");
        SNDL_SetStartPaused(static_cast<int32_t>(words.a), words.b != 0);
        break;
    }
    case SND_COMMAND_SET_ENT_STATE: {
        const SndProfileScope profile("SNDL_SetEntState");
        SNDL_ProcessSetEntState(command);
        break;
    }
    case SND_COMMAND_SET_GAME_STATE: {
        const SndProfileScope profile("SNDL_SetGameState");
        const SndGameStateCommand state = SND_Payload<SndGameStateCommand>(command);
        SNDL_SetGameState(&state);
        break;
    }
    case SND_COMMAND_GAME_RESET: {
        const SndProfileScope profile("SNDL_GameReset");
        SNDL_GameReset();
        break;
    }
    case SND_COMMAND_SET_CONTEXT: {
        const SndProfileScope profile("SNDL_SetContext");
        SNDL_SetContext(words.a, words.b);
        break;
    }
    case SND_COMMAND_SET_ENT_CONTEXT: {
        const SndProfileScope profile("SNDL_SetEntContext");
        SNDL_SetEntContext(words.a, words.b, words.c);
        break;
    }
    case SND_COMMAND_SET_SCRIPT_TIMESCALE: {
        const SndProfileScope profile("SNDL_SetScriptTimescale");
        g_snd.timescaleAmount = SND_Payload<float>(command);
        break;
    }
    case SND_COMMAND_UPDATE_LOOPING_SOUNDS: {
        const SndProfileScope profile("SNDL_UpdateLoopingSounds");
        SNDL_UpdateLoopingSounds();
        break;
    }
    case SND_COMMAND_ADD_BANK: {
        const SndProfileScope profile("SNDL_AddBank");
        SNDL_AddBank(static_cast<SndBankAsset *>(SND_PayloadPointer(command)));
        break;
    }
    case SND_COMMAND_REMOVE_BANK: {
        const SndProfileScope profile("SNDL_RemoveBank");
        SNDL_RemoveBank(static_cast<SndBankAsset *>(SND_PayloadPointer(command)));
        break;
    }
    case SND_COMMAND_ADD_PATCH: {
        const SndProfileScope profile("SNDL_AddPatch");
        SNDL_AddPatch(static_cast<SndPatch *>(SND_PayloadPointer(command)));
        break;
    }
    case SND_COMMAND_REMOVE_PATCH: {
        const SndProfileScope profile("SNDL_RemovePatch");
        SNDL_RemovePatch(static_cast<SndPatch *>(SND_PayloadPointer(command)));
        break;
    }
    case SND_COMMAND_ADD_GLOBALS: {
        const SndProfileScope profile("SNDL_AddGlobals");
        SNDL_AddGlobals(static_cast<SndDriverGlobals *>(SND_PayloadPointer(command)));
        break;
    }
    case SND_COMMAND_REMOVE_GLOBALS: {
        const SndProfileScope profile("SNDL_RemoveGlobals");
        SNDL_RemoveGlobals(static_cast<SndDriverGlobals *>(SND_PayloadPointer(command)));
        break;
    }
    case SND_COMMAND_RESTART_DRIVER: {
        const SndProfileScope profile("SNDL_RestartDriver");
        SD_RestartOutput();
        break;
    }
    case SND_COMMAND_SET_SIDE_CHAIN_DUCK: {
        const SndProfileScope profile("SNDL_SetSideChainDuck");
        SNDL_SetSideChainDuck(words.b);
        break;
    }
    case SND_COMMAND_SET_MUSIC_STATE: {
        const SndProfileScope profile("SNDL_SetMusicState");
        g_snd.musicState = words.a;
        break;
    }
    case SND_COMMAND_PREFETCH_LOADED_ALIAS: {
        const SndProfileScope profile("SNDL_PrefetchLoadedAlias");
        SD_PrimeAliasList(words.a, 0);
        break;
    }
    case SND_COMMAND_SET_GLOBAL_FUTZ: {
        const SndProfileScope profile("SNDL_SetGlobalFutz");
        SND_SetGlobalFutz(words.a, static_cast<int>(words.b));
        break;
    }
    case SND_COMMAND_SHUTDOWN:
        SNDL_Shutdown();
        break;
    case SND_COMMAND_ALIAS_NAME: {
        const SndProfileScope profile("SNDL_AliasName");
        SNDL_ProcessAliasName(command);
        break;
    }
    case SND_COMMAND_SET_ENVIRONMENT_EFFECTS: {
        const SndProfileScope profile("SNDL_SetEnvironmentEffects");
        const SndEnvironmentCommand payload = SND_Payload<SndEnvironmentCommand>(command);
        SNDL_SetEnvironmentEffects(payload.priority, payload.roomId, payload.dry, payload.wet, payload.fadeMs);
        break;
    }
    case SND_COMMAND_DEACTIVATE_ENVIRONMENT_EFFECTS: {
        const SndProfileScope profile("SNDL_DeactivateEnvironmentEffects");
        SNDL_DeactivateEnvironmentEffects(static_cast<int>(words.a), static_cast<int>(words.b));
        break;
    }
    case SND_COMMAND_SET_DUCK: {
        const SndProfileScope profile("SNDL_SetDuck");
        const SndDuckCommand payload = SND_Payload<SndDuckCommand>(command);
        SNDL_SetDuck(payload.category, payload.id, payload.amount);
        break;
    }
    case SND_COMMAND_PLAY_LOOP_AT: {
        const SndProfileScope profile("SNDL_PlayLoopAt");
        const SndAliasPoint payload = SND_Payload<SndAliasPoint>(command);
        SNDL_PlayLoopAt(payload.aliasId, payload.origin);
        break;
    }
    case SND_COMMAND_STOP_LOOP_AT: {
        const SndProfileScope profile("SNDL_StopLoopAt");
        const SndAliasPoint payload = SND_Payload<SndAliasPoint>(command);
        SNDL_StopLoopAt(payload.aliasId, payload.origin);
        break;
    }
    case SND_COMMAND_PLAY_LINE_AT: {
        const SndProfileScope profile("SNDL_PlayLineAt");
        const SndAliasLine payload = SND_Payload<SndAliasLine>(command);
        SNDL_PlayLineAt(payload.aliasId, payload.origin0, payload.origin1);
        break;
    }
    case SND_COMMAND_STOP_LINE_AT: {
        const SndProfileScope profile("SNDL_StopLineAt");
        const SndAliasLine payload = SND_Payload<SndAliasLine>(command);
        SNDL_StopLineAt(payload.aliasId, payload.origin0, payload.origin1);
        break;
    }
    case SND_COMMAND_SET_FRONTEND_MUSIC: {
        const SndProfileScope profile("SNDL_SetFrontendMusic");
        SNDL_SetFrontendMusic(words.a);
        break;
    }
    case SND_COMMAND_SET_LOOP_STATE: {
        const SndProfileScope profile("SNDL_SetLoopState");
        const SndLoopStateCommand payload = SND_Payload<SndLoopStateCommand>(command);
        SNDL_SetLoopState(payload.entHandle, payload.aliasId, payload.attenuation, payload.attenuationRate,
                          payload.pitch, payload.pitchRate);
        break;
    }
    case SND_COMMAND_PLAY_LOOPS:
        SNDL_ProcessPlayLoops(command);
        break;
    case SND_COMMAND_NOTIFY_CINEMATIC_START:
    case SND_COMMAND_NOTIFY_CINEMATIC_END:
    case SND_COMMAND_PRIME_ALIAS:
        break;
    default:
        ASSERT(0);
        break;
    }
}
