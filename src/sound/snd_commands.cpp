/*
 * Carries out the sound commands one at a time: SNDL_ProcessCommand finds the row for the
 * command's type, and the row's handler copies out the payload it needs and calls the operation
 * with plain arguments. The operations change the shared g_snd state directly and take no lock
 * here, so they belong on the thread that owns that state. Voices are reached by playback id, by
 * entity handle or by a scan of the voice table, and stopping one either ends it at once or starts
 * its fade. A playback id of -1 stands for no playback throughout.
 */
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
#include "universal/com_vector.h"

// Resolves the id through the cached lookup and hands the list to SNDL_PlayAliasList, whose result
// is the playback id returned. The result is -1 when the id is 0, when no bank holds the alias or
// when nothing was started.
int32_t SNDL_Play(uint32_t aliasId, int fadeMs, float attenuation, uint32_t entHandle, const float *position,
                  const float *direction, bool lengthNotify, SndPlayback *playback, bool startPaused, bool bundle,
                  float pitch, float pitchRate, float startAttenuation, float startAttenuationRate)
{
    if (!aliasId)
        return -1;
    // Stands in for a null position, so the code below can pass the pointer on without a test. A
    // null direction is passed on as it is.
    static const float origin[3] = {0.0f, 0.0f, 0.0f};
    if (!position)
        position = origin;
    SndAliasList *list = SND_BankAliasLookupCached(aliasId);
    int32_t playbackId = -1;
    if (!list)
        SND_LogMissingAlias(aliasId);
    if (list) {
        // Zeroed for each play and gone when this block ends, so nothing may keep its address past
        // the call.
        SndOcclusionCache cache{};
        playbackId = SNDL_PlayAliasList(list, attenuation, entHandle, position, fadeMs, direction, playback, &cache,
                                        lengthNotify, startPaused, bundle, pitch, pitchRate, startAttenuation,
                                        startAttenuationRate);
        if (lengthNotify)
            SND_AddLengthNotify(playbackId, static_cast<int32_t>(SND_EntIndex(entHandle)), SND_LENGTHNOTIFY_LENGTH);
    }
    // Without a voice the playback record goes to SND_FreePlaybackNotify here, since no voice will
    // ever do it. With a voice, the record must already carry the id that is returned.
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
    // Zero and negative values both mean no fade, which makes SND_StopOrFadeVoice cut the voice.
    return alias->fadeOut > 0;
}

// A voice whose alias fades out begins the fade; any other stops at once.
static void SND_StopOrFadeVoice(int index)
{
    // The alias decides, not the caller. A fading voice keeps its slot after this returns, so a
    // later scan or id lookup can still meet it.
    SndVoice &voice = g_snd.voice[index];
    if (SND_AliasHasFadeOut(voice.alias)) {
        voice.stopping = 1;
        // The division turns milliseconds into seconds: a fadeOut of 250 gives the fader 0.25.
        SND_FaderSetTime(&voice.fade, static_cast<float>(voice.alias->fadeOut) / 1000.0f);
        SND_FaderSetGoal(&voice.fade, 0.0f);
    } else {
        SND_StopVoice(index);
    }
}

// Stops the selected voices of one entity together with the secondaries chained to them. The
// handle is compared whole, so voices started under a different handle are left alone.
static void SND_StopOnEnt(uint32_t entHandle, uint32_t aliasId, int depth)
{
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (SND_IsVoiceFree(i) || g_snd.voice[i].sndEnt != entHandle)
            continue;
        const SndAlias *alias = g_snd.voice[i].alias;
        // A nonzero id selects just the voices of that alias. Id 0 selects looping voices and
        // those whose alias stops on entity death, so other one-shot sounds play to their end.
        const bool selected = aliasId ? g_snd.voiceAliasId[i] == aliasId
                                      : SND_AliasIsLooping(alias) || SND_AliasStopsOnEntDeath(alias);
        if (!selected)
            continue;
        // Read before the stop, because a voice that ends at once may no longer hold its secondary
        // id.
        const int32_t secondary = g_snd.voice[i].secondaryPlaybackId;
        SND_StopOrFadeVoice(i);
        // The chain is followed by alias, not by voice: the call below stops every voice of the
        // secondary's alias on this same entity, then their secondaries in turn.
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
    // Alias id 0 asks for the looping and stop-on-death selection instead of one alias.
    SND_StopOnEnt(entHandle, 0, 0);
}

// Selector 0 stops all voices at once, selector 1 fades out just the paused ones, and any other
// value does nothing.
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
            // Paused voices are taken down through their fader, whatever fadeOut their alias has.
            SND_FaderSetRate(&g_snd.voice[i].fade, 1.0f);
            SND_FaderSetGoal(&g_snd.voice[i].fade, 0.0f);
        }
    }
}

// Walks from the given playback through its secondaries and stops each. The walk ends at id -1, at
// the first id that has no voice, or after SND_MAX_VOICES steps, so a chain that loops back on
// itself still ends.
void SNDL_StopPlayback(int32_t playbackId)
{
    for (int steps = 0; playbackId != -1 && steps < SND_MAX_VOICES; ++steps) {
        const int index = SND_FindVoiceByPlaybackId(playbackId);
        if (index < 0)
            return;
        // The next id has to be taken before the stop, which may clear the slot it is read from.
        playbackId = g_snd.voice[index].secondaryPlaybackId;
        SND_StopOrFadeVoice(index);
    }
}

// Sets one fader of a voice: pitch chooses the pitch fader over the attenuation one, and rate
// chooses its speed over its goal. An id without a voice is ignored, as the sound may have ended
// before the command ran. NaN is dropped too, because it would pass through the comparisons below.
static void SNDL_SetPlaybackFader(int32_t playbackId, bool pitch, bool rate, float value)
{
    const int index = SND_FindVoiceByPlaybackId(playbackId);
    if (index < 0 || std::isnan(value))
        return;
    SndFader *fader = pitch ? &g_snd.voice[index].pitch : &g_snd.voice[index].attenuation;
    if (rate) {
        // A negative rate becomes 0; there is no upper limit.
        SND_FaderSetRate(fader, value < 0.0f ? 0.0f : value);
        return;
    }
    // Goals are held to 0.1 to 2 for pitch and 0 to 1 for attenuation: a goal of 3 becomes 2 for
    // pitch and 1 for attenuation. The pitch floor keeps the goal above zero.
    SND_FaderSetGoal(fader, pitch ? Clamp(value, 0.1f, 2.0f) : Clamp(value, 0.0f, 1.0f));
}

// Gives the whole secondary chain the same paused flag, so a sound and its secondaries are held or
// released together. The step limit guards against a looping chain as in SNDL_StopPlayback.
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

// Flattens a vector onto the horizontal plane, scales it to unit length and returns the length it
// had there. (3, 4, 5) gives (0.6, 0.8, 0) and returns 5. A vertical vector gives zeros and
// returns 0, the divisor of 1 avoiding a division by zero.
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
    // Local client 0 is the one listener this accepts.
    if (localClientNum != 0)
        return;
    for (int i = 0; i < 3; ++i) {
        // A single NaN drops the whole update before anything is written, so the listener keeps
        // its previous state.
        if (std::isnan(origin[i]) || std::isnan(axis[i][0]) || std::isnan(axis[i][1]) || std::isnan(axis[i][2]))
            return;
    }
    SndListener &listener = g_snd.listeners[localClientNum];
    float forward[3];
    float left[3];
    const float a = SND_HorizontalNormalize(axis[0], forward);
    const float b = SND_HorizontalNormalize(axis[1], left);
    // Both vectors have unit length or are zero here, so this is the cosine of the angle between
    // them. At 0.99998474 or above they lie within about a third of a degree of each other and
    // give no usable pair of axes; a proper forward and left give about 0.
    const float dot = forward[0] * left[0] + forward[1] * left[1];
    // Looking straight up or down keeps the last good orientation.
    if (a > SND_EPSILON && b > SND_EPSILON && dot < 0.99998474f) {
        memcpy(listener.axis[0], forward, sizeof(forward));
        memcpy(listener.axis[1], left, sizeof(left));
        // With forward and left both flattened, straight up is the axis perpendicular to them.
        listener.axis[2][0] = 0.0f;
        listener.axis[2][1] = 0.0f;
        listener.axis[2][2] = 1.0f;
        memcpy(listener.origin, origin, sizeof(listener.origin));
    }
    // Written even when the orientation was kept, so the listener becomes active in either case.
    listener.team = team;
    listener.clientNum = clientNum;
    listener.active = 1;
}

void SNDL_DisconnectListener(int localClientNum)
{
    if (localClientNum != 0)
        return;
    SndListener &listener = g_snd.listeners[localClientNum];
    // Clearing the record also clears active. The axes then go back to the identity, because zero
    // axes would describe no orientation at all.
    memset(&listener, 0, sizeof(listener));
    listener.axis[0][0] = listener.axis[1][1] = listener.axis[2][2] = 1.0f;
    // Spatial voices go on while the second listener is active. With neither listener left they
    // have nobody to be placed against and are stopped; the other voices play on.
    if (g_snd.listeners[1].active)
        return;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (!SND_IsVoiceFree(i) && SND_AliasIsSpatial(g_snd.voice[i].alias))
            SND_StopVoice(i);
    }
}

// Copies the game's settings into g_snd.game and derives the mature context from them, so that
// context follows each game-state command.
void SNDL_SetGameState(const SndGameStateCommand *state)
{
    SndGameState &game = g_snd.game;
    game.pausedByGame = state->paused;
    game.mature = state->mature;
    game.scriptTimescale = state->timescale;
    game.gameTime = state->gameTime;
    // Seed 0 means no new seed: the one in use stays.
    if (state->variantSeed)
        game.variantSeed = state->variantSeed;
    game.voiceVolume = state->voiceVolume;
    game.musicVolume = state->musicVolume;
    game.sfxVolume = state->sfxVolume;
    game.masterVolume = state->masterVolume;
    game.cinematicVolume = state->cinematicVolume;
    game.presetIndex = state->presetIndex;
    game.halveMasterGains = state->hearingImpaired ? 1 : 0;
    // The context type may be unknown, so its index is checked before it is used; the rest of the
    // state has been applied by then.
    const int matureIndex = SND_FindContextTypeIndex(SND_HashName("mature"));
    if (matureIndex >= 0 && matureIndex < SND_CONTEXT_TYPE_COUNT)
        g_snd.contextValues[matureIndex] = SND_HashName(state->mature ? "explicit" : "safe");
}

void SNDL_SetContext(uint32_t typeId, uint32_t valueId)
{
    // A type whose index falls outside the context table is ignored, which keeps the write inside
    // contextValues.
    const int index = SND_FindContextTypeIndex(typeId);
    if (index >= 0 && index < SND_CONTEXT_TYPE_COUNT)
        g_snd.contextValues[index] = valueId;
}

static void SNDL_SetEntContext(uint32_t entHandle, uint32_t typeId, uint32_t valueId)
{
    const int index = SND_FindContextTypeIndex(typeId);
    const uint32_t entIndex = SND_EntIndex(entHandle);
    // The context is stored only for an entity that SND_GetEntState yields a state for. The entity
    // index and the type index are then both checked, as they address a two-dimensional table.
    if (!SND_GetEntState(entHandle, true))
        return;
    if (index >= 0 && index < SND_CONTEXT_TYPE_COUNT && entIndex < SND_MAX_LOCAL_CENTITIES)
        g_snd.entityContexts[entIndex][index] = valueId;
}

// Every duck category the game sets goes back to the default duck.
static void SND_ResetCategoryDucks()
{
    static const int categories[] = {1, 2, 3, 5, 4};
    // Looked up once for all the categories. When the default duck isn't loaded, each category
    // keeps the duck it has.
    const SndDuck *fallback = SND_FindDuck(g_snd.defaultId);
    SND_StopAliasDucks();
    for (int category : categories) {
        if (fallback)
            SND_SetDuckByCategory(category, g_snd.defaultId, fallback, 1.0f);
    }
    // The side chain is pointed at the default duck only if a voice duck with that id exists after
    // the loop.
    if (SND_FindVoiceDuck(g_snd.defaultId))
        g_snd.sideChainDuck = g_snd.defaultId;
}

// Returns the sound state to its defaults between games while leaving the user interface's voices
// playing. It does nothing while sound isn't active.
void SNDL_GameReset()
{
    if (!SND_Active())
        return;
    SND_ResetEntState();
    SNDL_ResetAliases();
    SND_ClearEmitters();
    // This also wipes the mature context, which stays zero until SNDL_SetGameState writes it
    // again.
    memset(g_snd.contextValues, 0, sizeof(g_snd.contextValues));
    memset(g_snd.primeQueue, 0, sizeof(g_snd.primeQueue));
    // -1 is the empty mark here, since 0 isn't treated as empty by the playback id checks.
    for (int32_t &slot : g_snd.futzLoopPlayback)
        slot = -1;
    g_snd.sideChainDuck = g_snd.defaultId;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        // Voices in the UI category survive the reset; all others are stopped without their fade.
        if (!SND_IsVoiceFree(i) && SND_GetGroupCategory(g_snd.voice[i].volumeGroup) != SND_CATEGORY_UI)
            SND_StopVoice(i);
    }
    // Runs an update after the voices were stopped and before occlusion is shut down. The wait has
    // to stay ahead of the shutdown, so that no occlusion work is pending when it is taken down.
    SNDL_Update();
    SND_WaitOcclusion();
    SND_ShutdownOcclusion();
    SND_ResetCategoryDucks();
    g_snd.timescaleAmount = 1.0f;
    SND_ResetRoomEffects();
    g_snd.globalFutz[0] = g_snd.globalFutz[1] = SND_HashName("no_gfutz");
    // The loop may be gone already through the voice loop above; SNDL_StopPlayback then finds no
    // voice and returns. Clearing the id keeps a later call from stopping it again.
    if (g_snd.globalFutzLoopPlayback != -1) {
        SNDL_StopPlayback(g_snd.globalFutzLoopPlayback);
        g_snd.globalFutzLoopPlayback = -1;
    }
}

// Copies the payload out as a T. The copy avoids reading the raw payload through a pointer of the
// wrong type or alignment; T must be trivially copyable and fit in the payload.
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
    // The entity's motion is stored only after a voice has started, and not for a stationary
    // handle, which has no moving state to follow.
    if (play.hasEntState && voiceId != -1 && !SND_EntIsStationary(play.entHandle))
        SNDL_SetEntState(play.entHandle, play.entOrigin, play.entVelocity, play.entOrientation);
}

struct SndIdFloat {
    int32_t id;
    float value;
};

// Always copied as three words, even for commands that use one or two; a handler must read only
// the words its command fills.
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
    // The address travels as 32 bits and is widened to pointer size here, so the records handed
    // over must lie within the 32-bit range.
    return reinterpret_cast<void *>(static_cast<uintptr_t>(SND_Payload<uint32_t>(command)));
}

struct SndAliasNameCommand {
    char name[SND_LOG_NAME_SIZE];
    uint32_t id;
};
// Sender and handler share this layout through raw bytes, so a change of its size has to stop the
// build.
static_assert(sizeof(SndAliasNameCommand) == 52);

static void SNDL_ProcessAliasName(const SndCommand *command)
{
    SndAliasNameCommand payload = SND_Payload<SndAliasNameCommand>(command);
    // Ends the local copy by force: a name that fills the whole array loses its last character
    // instead of running on into the id.
    payload.name[SND_LOG_NAME_SIZE - 1] = '\0';
    SNDL_AliasName(payload.name, payload.id);
}

static void SNDL_ProcessPlayLoops(const SndCommand *command)
{
    const SndPlayLoopsCommand payload = SND_Payload<SndPlayLoopsCommand>(command);
    // Held to 0 to SND_PLAY_LOOPS_MAX, so a bad count can't send SNDL_PlayLoops past the loops of
    // the payload: -1 becomes 0.
    const int count = payload.count < 0 ? 0 : payload.count > SND_PLAY_LOOPS_MAX ? SND_PLAY_LOOPS_MAX : payload.count;
    SNDL_PlayLoops(count, payload.loops);
}

static SndWords SND_Words(const SndCommand *command)
{
    return SND_Payload<SndWords>(command);
}

// The bank, patch and globals hand-overs: the payload is the record's address.
template <class T, auto run> static void SNDL_ProcessAsset(const SndCommand *command)
{
    // The result of run is dropped: SNDL_AddBank and SNDL_AddPatch return false on refusal, but
    // the sender of the command doesn't learn of it here.
    run(static_cast<T *>(SND_PayloadPointer(command)));
}

// The handlers of the commands whose payload is a few words or one pointer.
static void SNDL_ProcessStopSoundAliasOnEnt(const SndCommand *command)
{
    const SndWords words = SND_Words(command);
    // With alias id 0 in the second word this does the same as SNDL_StopSoundsOnEnt.
    SNDL_StopSoundAliasOnEnt(words.a, words.b);
}

static void SNDL_ProcessStopSoundsOnEnt(const SndCommand *command)
{
    SNDL_StopSoundsOnEnt(SND_Words(command).a);
}

static void SNDL_ProcessDisconnectListener(const SndCommand *command)
{
    SNDL_DisconnectListener(static_cast<int>(SND_Words(command).a));
}

static void SNDL_ProcessStopSounds(const SndCommand *command)
{
    SNDL_StopSounds(static_cast<int>(SND_Words(command).a));
}

static void SNDL_ProcessDeactivateEnvironmentEffects(const SndCommand *command)
{
    const SndWords words = SND_Words(command);
    SNDL_DeactivateEnvironmentEffects(static_cast<int>(words.a), static_cast<int>(words.b));
}

// The four fader setters share one payload: the playback id and the value.
template <bool pitch, bool rate> static void SNDL_ProcessPlaybackFader(const SndCommand *command)
{
    const SndIdFloat payload = SND_Payload<SndIdFloat>(command);
    SNDL_SetPlaybackFader(payload.id, pitch, rate, payload.value);
}

static void SNDL_ProcessStopPlayback(const SndCommand *command)
{
    SNDL_StopPlayback(static_cast<int32_t>(SND_Words(command).a));
}

static void SNDL_ProcessSetStartPaused(const SndCommand *command)
{
    const SndWords words = SND_Words(command);
    SNDL_SetStartPaused(static_cast<int32_t>(words.a), words.b != 0);
}

static void SNDL_ProcessSetDuck(const SndCommand *command)
{
    const SndDuckCommand payload = SND_Payload<SndDuckCommand>(command);
    SNDL_SetDuck(payload.category, payload.id, payload.amount);
}

static void SNDL_ProcessSetGameState(const SndCommand *command)
{
    const SndGameStateCommand state = SND_Payload<SndGameStateCommand>(command);
    SNDL_SetGameState(&state);
}

static void SNDL_ProcessSetEnvironmentEffects(const SndCommand *command)
{
    const SndEnvironmentCommand payload = SND_Payload<SndEnvironmentCommand>(command);
    SNDL_SetEnvironmentEffects(payload.priority, payload.roomId, payload.dry, payload.wet, payload.fadeMs);
}

static void SNDL_ProcessLoopAt(const SndCommand *command)
{
    const SndAliasPoint payload = SND_Payload<SndAliasPoint>(command);
    // Two rows of the table share this handler, so the type tells them apart. Anything but the
    // play command stops the loop, which is named by its alias and origin together.
    if (command->type == SND_COMMAND_PLAY_LOOP_AT)
        SNDL_PlayLoopAt(payload.aliasId, payload.origin);
    else
        SNDL_StopLoopAt(payload.aliasId, payload.origin);
}

static void SNDL_ProcessLineAt(const SndCommand *command)
{
    const SndAliasLine payload = SND_Payload<SndAliasLine>(command);
    // Works as SNDL_ProcessLoopAt does, with both end points of the line naming the sound.
    if (command->type == SND_COMMAND_PLAY_LINE_AT)
        SNDL_PlayLineAt(payload.aliasId, payload.origin0, payload.origin1);
    else
        SNDL_StopLineAt(payload.aliasId, payload.origin0, payload.origin1);
}

static void SNDL_ProcessSetContext(const SndCommand *command)
{
    const SndWords words = SND_Words(command);
    SNDL_SetContext(words.a, words.b);
}

static void SNDL_ProcessSetEntContext(const SndCommand *command)
{
    const SndWords words = SND_Words(command);
    SNDL_SetEntContext(words.a, words.b, words.c);
}

static void SNDL_ProcessSetScriptTimescale(const SndCommand *command)
{
    // This is the amount SNDL_GameReset puts back to 1, kept apart from game.scriptTimescale,
    // which arrives with the game state.
    g_snd.timescaleAmount = SND_Payload<float>(command);
}

static void SNDL_ProcessSetSideChainDuck(const SndCommand *command)
{
    // The duck id is the second word of the payload; the first isn't read.
    SNDL_SetSideChainDuck(SND_Words(command).b);
}

static void SNDL_ProcessSetMusicState(const SndCommand *command)
{
    g_snd.musicState = SND_Words(command).a;
}

static void SNDL_ProcessPrefetchLoadedAlias(const SndCommand *command)
{
    SD_PrimeAliasList(SND_Words(command).a, 0);
}

static void SNDL_ProcessSetGlobalFutz(const SndCommand *command)
{
    const SndWords words = SND_Words(command);
    SND_SetGlobalFutz(words.a, static_cast<int>(words.b));
}

static void SNDL_ProcessSetFrontendMusic(const SndCommand *command)
{
    SNDL_SetFrontendMusic(SND_Words(command).a);
}

static void SNDL_ProcessSetLoopState(const SndCommand *command)
{
    const SndLoopStateCommand p = SND_Payload<SndLoopStateCommand>(command);
    SNDL_SetLoopState(p.entHandle, p.aliasId, p.attenuation, p.attenuationRate, p.pitch, p.pitchRate);
}

// The handlers that take nothing from the payload.
template <void (*run)()> static void SNDL_ProcessNoPayload(const SndCommand *)
{
    // The function is a template argument, so each one gets a handler of its own with the
    // signature the table needs.
    run();
}

// Gives a command that is accepted but has no effect a handler. A null entry in the table would
// instead trip the assertion in SNDL_ProcessCommand.
static void SNDL_IgnoreCommand(const SndCommand *)
{
}

// One row a command, in command order: the profile event it runs under (none: not profiled) and
// its handler (none: no such command).
struct SndCommandRow {
    SndCommandType type;
    const char *profile;
    void (*run)(const SndCommand *command);
};

// The dispatcher indexes this by command type, so a new command needs its row at the matching
// place.
static constexpr SndCommandRow s_commandRows[SND_COMMAND_COUNT] = {
    {SND_COMMAND_NOP, nullptr, nullptr},
    {SND_COMMAND_ALIAS_NAME, "SNDL_AliasName", SNDL_ProcessAliasName},
    {SND_COMMAND_PLAY, "SNDL_Play", SNDL_ProcessPlay},
    {SND_COMMAND_STOP_SOUND_ALIAS_ON_ENT, "SNDL_StopSoundAliasOnEnt", SNDL_ProcessStopSoundAliasOnEnt},
    {SND_COMMAND_STOP_SOUNDS_ON_ENT, "SNDL_StopSoundsOnEnt", SNDL_ProcessStopSoundsOnEnt},
    {SND_COMMAND_NOTIFY_CINEMATIC_START, "SNDL_NotifyCinematicStart", SNDL_IgnoreCommand},
    {SND_COMMAND_NOTIFY_CINEMATIC_END, "SNDL_NotifyCinematicEnd", SNDL_IgnoreCommand},
    {SND_COMMAND_DISCONNECT_LISTENER, "SNDL_DisconnectListener", SNDL_ProcessDisconnectListener},
    {SND_COMMAND_SET_LISTENER, "SNDL_SetListener", SNDL_ProcessSetListener},
    {SND_COMMAND_STOP_SOUNDS, "SNDL_StopSounds", SNDL_ProcessStopSounds},
    {SND_COMMAND_FADE_IN, "SNDL_FadeIn", SNDL_ProcessNoPayload<SNDL_FadeIn>},
    {SND_COMMAND_FADE_OUT, "SNDL_FadeOut", SNDL_ProcessNoPayload<SNDL_FadeOut>},
    {SND_COMMAND_SET_ENVIRONMENT_EFFECTS, "SNDL_SetEnvironmentEffects", SNDL_ProcessSetEnvironmentEffects},
    {SND_COMMAND_DEACTIVATE_ENVIRONMENT_EFFECTS, "SNDL_DeactivateEnvironmentEffects",
     SNDL_ProcessDeactivateEnvironmentEffects},
    {SND_COMMAND_SET_PLAYBACK_ATTENUATION, "SNDL_SetPlaybackAttenuation", SNDL_ProcessPlaybackFader<false, false>},
    {SND_COMMAND_SET_PLAYBACK_ATTENUATION_RATE, "SNDL_SetPlaybackAttenuationRate",
     SNDL_ProcessPlaybackFader<false, true>},
    {SND_COMMAND_SET_PLAYBACK_PITCH, "SNDL_SetPlaybackPitch", SNDL_ProcessPlaybackFader<true, false>},
    {SND_COMMAND_SET_PLAYBACK_PITCH_RATE, "SNDL_SetPlaybackPitchRate", SNDL_ProcessPlaybackFader<true, true>},
    {SND_COMMAND_STOP_PLAYBACK, "SNDL_StopPlayback", SNDL_ProcessStopPlayback},
    {SND_COMMAND_SET_START_PAUSED, "SNDL_SetStartPaused", SNDL_ProcessSetStartPaused},
    {SND_COMMAND_SET_DUCK, "SNDL_SetDuck", SNDL_ProcessSetDuck},
    {SND_COMMAND_SET_ENT_STATE, "SNDL_SetEntState", SNDL_ProcessSetEntState},
    {SND_COMMAND_SET_GAME_STATE, "SNDL_SetGameState", SNDL_ProcessSetGameState},
    {SND_COMMAND_PLAY_LOOP_AT, "SNDL_PlayLoopAt", SNDL_ProcessLoopAt},
    {SND_COMMAND_STOP_LOOP_AT, "SNDL_StopLoopAt", SNDL_ProcessLoopAt},
    {SND_COMMAND_PLAY_LINE_AT, "SNDL_PlayLineAt", SNDL_ProcessLineAt},
    {SND_COMMAND_STOP_LINE_AT, "SNDL_StopLineAt", SNDL_ProcessLineAt},
    {SND_COMMAND_GAME_RESET, "SNDL_GameReset", SNDL_ProcessNoPayload<SNDL_GameReset>},
    {SND_COMMAND_SET_CONTEXT, "SNDL_SetContext", SNDL_ProcessSetContext},
    {SND_COMMAND_SET_ENT_CONTEXT, "SNDL_SetEntContext", SNDL_ProcessSetEntContext},
    {SND_COMMAND_SET_SCRIPT_TIMESCALE, "SNDL_SetScriptTimescale", SNDL_ProcessSetScriptTimescale},
    {SND_COMMAND_UPDATE_LOOPING_SOUNDS, "SNDL_UpdateLoopingSounds", SNDL_ProcessNoPayload<SNDL_UpdateLoopingSounds>},
    {SND_COMMAND_ADD_BANK, "SNDL_AddBank", SNDL_ProcessAsset<SndBankAsset, SNDL_AddBank>},
    {SND_COMMAND_REMOVE_BANK, "SNDL_RemoveBank", SNDL_ProcessAsset<SndBankAsset, SNDL_RemoveBank>},
    {SND_COMMAND_ADD_PATCH, "SNDL_AddPatch", SNDL_ProcessAsset<SndPatch, SNDL_AddPatch>},
    {SND_COMMAND_REMOVE_PATCH, "SNDL_RemovePatch", SNDL_ProcessAsset<SndPatch, SNDL_RemovePatch>},
    {SND_COMMAND_ADD_GLOBALS, "SNDL_AddGlobals", SNDL_ProcessAsset<SndDriverGlobals, SNDL_AddGlobals>},
    {SND_COMMAND_REMOVE_GLOBALS, "SNDL_RemoveGlobals", SNDL_ProcessAsset<SndDriverGlobals, SNDL_RemoveGlobals>},
    {SND_COMMAND_PRIME_ALIAS, "SNDL_PrimeAlias", SNDL_IgnoreCommand},
    {SND_COMMAND_RESTART_DRIVER, "SNDL_RestartDriver", SNDL_ProcessNoPayload<SD_RestartOutput>},
    {SND_COMMAND_SET_SIDE_CHAIN_DUCK, "SNDL_SetSideChainDuck", SNDL_ProcessSetSideChainDuck},
    {SND_COMMAND_SET_MUSIC_STATE, "SNDL_SetMusicState", SNDL_ProcessSetMusicState},
    {SND_COMMAND_PREFETCH_LOADED_ALIAS, "SNDL_PrefetchLoadedAlias", SNDL_ProcessPrefetchLoadedAlias},
    {SND_COMMAND_SET_GLOBAL_FUTZ, "SNDL_SetGlobalFutz", SNDL_ProcessSetGlobalFutz},
    {SND_COMMAND_RESERVED, nullptr, nullptr},
    {SND_COMMAND_SET_FRONTEND_MUSIC, "SNDL_SetFrontendMusic", SNDL_ProcessSetFrontendMusic},
    {SND_COMMAND_SET_LOOP_STATE, "SNDL_SetLoopState", SNDL_ProcessSetLoopState},
    {SND_COMMAND_PLAY_LOOPS, nullptr, SNDL_ProcessPlayLoops},
    {SND_COMMAND_SHUTDOWN, nullptr, SNDL_ProcessNoPayload<SNDL_Shutdown>},
};

// Checks at compile time that row i holds command i. Two swapped rows fail, and so does a
// forgotten one: the unfilled last element gets type 0, which doesn't match its index.
static constexpr bool SND_CommandRowsInOrder()
{
    for (uint32_t i = 0; i < SND_COMMAND_COUNT; ++i) {
        if (s_commandRows[i].type != static_cast<SndCommandType>(i))
            return false;
    }
    return true;
}
static_assert(SND_CommandRowsInOrder());

// Runs one command to completion on the calling thread. The queues must have been initialised
// first.
void SNDL_ProcessCommand(const SndCommand *command)
{
    ASSERT(g_snd.queues.command_init);
    const uint32_t type = command->type;
    // Only the sound system's own calls queue commands: an unknown one is our own fault.
    ASSERT_MSG(type < SND_COMMAND_COUNT && s_commandRows[type].run, "(type) = %u", type);
    // Repeats the asserted condition, so that an unknown type is skipped where the assertion
    // doesn't stop the program. The range test comes first because the second test indexes the
    // table.
    if (type >= SND_COMMAND_COUNT || !s_commandRows[type].run)
        return;
    const SndCommandRow &row = s_commandRows[type];
    if (!row.profile) {
        row.run(command);
        return;
    }
    // A named local, so the profile event stays open until the handler has returned.
    const SndProfileScope profile(row.profile);
    row.run(command);
}
