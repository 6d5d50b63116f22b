/*
 * Makes the state of the sound system visible through voice tables for the menus, markers in the
 * world and telemetry for a developer host, and offers tools that start and stop sounds from
 * console settings. It reads the shared record g_snd directly and keeps little state of its own.
 * SND_DevHostBeginFrame sends the opening message of a telemetry frame, and SND_DevHostFrame sends
 * the body and the closing message. SNDL_Update calls SNDL_DevTools before it advances the clock,
 * so markers and tools work with the time of the previous update.
 */
#include "sound/snd_debug.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cgame/cg_sound.h"
#include "client/cl_debug.h"
#include "qcommon/com_devhost.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_main.h"
#include "sound/snd_banks.h"
#include "sound/snd_commands.h"
#include "sound/snd_core.h"
#include "sound/snd_tables.h"
#include "sound/snd_util.h"
#include "sound/snd_voice_params.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

enum : int {
    SND_DEVHOST_COMMANDS = 4, // the processed-command log
    SND_DEBUG_FILE_LINE = 256,
    SND_STRESS_PLAYS = 3,
    // A looping voice has no end of its own, so the stress tool stops it once it is older than
    // this.
    SND_STRESS_LOOP_MS = 10000,
};

// Telemetry message types of the sound system.
enum : int {
    // These numbers travel as the type of each message, so changing one changes what the host
    // receives.
    SND_DH_BEGIN = 1,
    SND_DH_END = 2,
    SND_DH_VOICES = 4,
    SND_DH_GLOBALS = 5,
    SND_DH_NAME = 6,
    SND_DH_MISSING_ALIAS = 7,
    SND_DH_ROOM = 8,
    SND_DH_DUCKS = 9,
    SND_DH_DUCK_GROUPS = 10,
    SND_DH_VALUE = 13,
    SND_DH_CONTEXTS = 14,
    SND_DH_MASTER = 15,
    SND_DH_ENT_STATES = 18,
    SND_DH_PLAYBACKS = 19,
    SND_DH_FUTZ = 20,
    SND_DH_CLIENT_TEXT = 21,
};

// The argument must be a reading of Sys_GetPerformanceCounter, not a time in milliseconds.
uint32_t SND_UsecSince(int64_t counter)
{
    int32_t usec = 0;
    Sys_ElapsedMicroseconds(counter, &usec);
    return static_cast<uint32_t>(usec);
}

float SND_MeterValue(float level)
{
    // Decibels shifted up by 100: level 1 gives 100 and level 0.1 gives 80. The floor keeps the
    // logarithm finite; a level of 0 comes to about -96 dB and so reads 0. The scale has a step,
    // as just above -95 dB the result is already about 5.
    const float db = 20.0f * std::log10(std::fmax(level, SND_EPSILON));
    return db <= -95.0f ? 0.0f : db + 100.0f;
}

// ---------------------------------------------------------------------------------------------
// Voice information
// ---------------------------------------------------------------------------------------------

static const char *SND_VoiceTypeName(const SndAlias *alias)
{
    if (!SND_AliasIsSpatial(alias))
        return "2d";
    const SndPan *pan = SND_GetPan(alias->pan);
    // An alias whose pan cannot be found counts as "2.5d", like one with a pan of another name.
    return pan && !strcmp(pan->name, "default") ? "3d" : "2.5d";
}

// Writes a complete record for any voice index. Callers therefore get one entry per slot and tell
// the empty ones by their priority of -1 and blank names.
static void SND_FillVoiceInfo(int index, uint32_t slot, SndVoiceInfo *info)
{
    memset(info, 0, sizeof(*info));
    info->slot = slot;
    info->priority = -1.0f;
    const SndVoice &voice = g_snd.voice[index];
    // A voice in a group ducked to silence is listed as empty too, although it still holds its
    // slot.
    if (SND_IsVoiceFree(index) || !voice.alias || SND_GetGroupAttenuation(voice.volumeGroup) < SND_EPSILON)
        return;
    const SndAlias *alias = voice.alias;
    snprintf(info->assetFileName, sizeof(info->assetFileName), "%s", alias->assetFileName ? alias->assetFileName : "");
    snprintf(info->aliasName, sizeof(info->aliasName), "%s", alias->name ? alias->name : "");
    snprintf(info->type, sizeof(info->type), "%s", SND_VoiceTypeName(alias));
    // The storage kind sits above bit 29 and the slot number below it: slot 3 with storage 1 gives
    // 0x40000003. A reader has to mask the two apart.
    info->slot = slot | (SND_AliasStorage(alias) << 30);
    info->priority = voice.priority;
    info->lowpass = SND_GetVoiceLowpass(&voice);
    info->dryMeter = SND_MeterValue(voice.dryLevel);
    info->wetMeter = SND_MeterValue(voice.wetLevel);
    info->baseDistance = voice.baseDistance;
    info->pitch = voice.pitch.value;
    info->entIndex = SND_EntIndex(voice.sndEnt);
    info->volumeGroup = static_cast<uint32_t>(voice.volumeGroup);
    info->panIndex = alias->pan;
    info->framesPlayed = voice.framesPlayed;
    info->bus = SND_AliasBits(alias->flags0, 11, 4);
    info->snapshotGroup = alias->snapshotGroup;
}

int SND_GetVoiceInfo(int kind, SndVoiceInfo *info, int maxcount)
{
    // The menus ask; a bad request lists nothing.
    if (!info || maxcount <= 0)
        return 0;
    int start = 0;
    int available = 0;
    if (kind == SND_VOICE_INFO_RAM) {
        // Stream voices hold indices 0 to 9 and RAM voices 10 to 67. A RAM request with a maxcount
        // of 100 is cut to 58 entries.
        start = SND_MAX_STREAM_VOICES;
        available = SND_MAX_RAM_VOICES;
    } else if (kind == SND_VOICE_INFO_STREAM) {
        available = SND_MAX_STREAM_VOICES;
    } else {
        return 0;
    }
    const int count = maxcount < available ? maxcount : available;
    ASSERT(start + count <= SND_MAX_VOICES);
    // The slot reported counts from 0 within the kind, so RAM voice 12 becomes info[2] with slot
    // 2. SND_SendVoices reports the plain voice index instead.
    for (int i = 0; i < count; ++i)
        SND_FillVoiceInfo(start + i, static_cast<uint32_t>(i), &info[i]);
    // Counts the entries written, empty ones included, not the voices that are playing.
    return count;
}

// ---------------------------------------------------------------------------------------------
// World sounds
// ---------------------------------------------------------------------------------------------

static const float s_worldColour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
static const float s_entityColour[4] = {0.0f, 1.0f, 0.5f, 1.0f};
static const float s_textColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

static uint32_t SND_ShownEntity(const SndVoice &voice)
{
    const uint32_t entIndex = SND_EntIndex(voice.sndEnt);
    // Indices beyond the world entity are folded into it, so a label shows one number for every
    // sound without an entity.
    return entIndex >= ENTITYNUM_WORLD ? static_cast<uint32_t>(ENTITYNUM_WORLD) : entIndex;
}

static float SND_MarkerSize(const SndVoice &voice)
{
    // Grows with distance to make up for perspective: a base distance of 400 gives 0.7. Very near
    // voices get a fixed size.
    return voice.baseDistance < 10.0f ? 0.05f : voice.baseDistance * 0.0005f * 3.5f;
}

static const float *SND_MarkerColour(const SndVoice &voice)
{
    return SND_EntIndex(voice.sndEnt) >= ENTITYNUM_WORLD ? s_worldColour : s_entityColour;
}

// Draws a labelled star and stacks four lines of text below it. The voice must have an alias,
// which SND_DebugDrawWorldSounds checks before it calls.
static void SND_DrawVoiceDetails(const SndVoice &voice)
{
    const SndAlias *alias = voice.alias;
    const float size = SND_MarkerSize(voice);
    const float *colour = SND_MarkerColour(voice);
    char text[SND_DEBUG_FILE_LINE];
    snprintf(text, sizeof(text), "Details: %s %d", alias->name ? alias->name : "", SND_ShownEntity(voice));
    CL_AddDebugStarWithText(voice.position, colour, s_textColour, text, size, 1);
    const float lineSize = size * 0.85f;
    float origin[3] = {voice.position[0], voice.position[1], voice.position[2]};
    const auto line = [&](const char *lineText) {
        // Captured by reference, so each call moves one line further down before it draws. At a
        // size of 0.7 the line size is 0.595 and the step about 7.1 units.
        origin[2] -= 12.0f * lineSize;
        CL_AddDebugString(origin, s_textColour, lineSize, lineText, 1);
    };
    snprintf(text, sizeof(text), "File: %s", alias->assetFileName ? alias->assetFileName : "");
    line(text);
    if (SND_EntIndex(voice.sndEnt) >= ENTITYNUM_WORLD)
        snprintf(text, sizeof(text), "Owner: World");
    else
        snprintf(text, sizeof(text), "Owner: entity #%i", SND_EntIndex(voice.sndEnt));
    line(text);
    snprintf(text, sizeof(text), "Distance: %.0f / %.0f", voice.baseDistance, 2.0f * alias->distMaxDry);
    line(text);
    // Start times are shifted only on resume, so a paused clock must stop at the pause time. A
    // voice started at 4000 and paused at 5000 shows 1.000 throughout; resumed at 8000, its start
    // becomes 7000 and the display goes on from 1.000.
    const int32_t end = g_snd.paused ? g_snd.pauseTime : g_snd.time;
    snprintf(text, sizeof(text), "Time: %.3f", static_cast<float>(end - voice.startTime) / 1000.0f);
    line(text);
}

// How straight ahead of its closest listener a voice is.
static float SND_VoiceFacing(const SndVoice &voice)
{
    float distanceSq = 0.0f;
    const int listener = SND_ClosestListener(voice.position, &distanceSq);
    // With no listener the result is that of a voice directly behind, which can never become the
    // target.
    if (listener < 0)
        return -1.0f;
    const SndListener &l = g_snd.listeners[listener];
    float d[3] = {voice.position[0] - l.origin[0], voice.position[1] - l.origin[1], voice.position[2] - l.origin[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A voice exactly at the listener has no direction, and dividing by its length would fail.
    // Written as a negation, the test catches a NaN length as well.
    if (!(length > 0.0f))
        return -1.0f;
    // The cosine of the angle between the listener's forward axis and the voice: 1 ahead, 0 to the
    // side, -1 behind. An offset of (30, 40, 0) with a forward axis of (1, 0, 0) gives 30 / 50 =
    // 0.6.
    return (d[0] * l.axis[0][0] + d[1] * l.axis[0][1] + d[2] * l.axis[0][2]) / length;
}

void SND_DebugDrawWorldSounds(int mode)
{
    const SndProfileScope profile("SND_DebugDrawWorldSounds");
    if (mode == SND_DRAW3D_OFF)
        return;
    int target = -1;
    // Lower than any cosine, so the first voice considered is taken even when SND_VoiceFacing
    // returns -1.
    float targetFacing = -2.0f;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        const SndVoice &voice = g_snd.voice[i];
        if (SND_IsVoiceFree(i) || !voice.alias || !SND_AliasIsSpatial(voice.alias) || SND_IsAliasSilenced(voice.alias))
            continue;
        // Verbose mode gives details for every voice that passes the filter, so it needs no star
        // of its own and no target.
        if (mode == SND_DRAW3D_VERBOSE) {
            SND_DrawVoiceDetails(voice);
            continue;
        }
        char text[SND_DEBUG_FILE_LINE] = "";
        if (mode == SND_DRAW3D_NAMES)
            snprintf(text, sizeof(text), "%s - %d", voice.alias->name ? voice.alias->name : "", SND_ShownEntity(voice));
        // Outside the names mode the text is empty, which leaves a bare star.
        CL_AddDebugStarWithText(voice.position, SND_MarkerColour(voice), s_textColour, text, SND_MarkerSize(voice), 1);
        const float facing = SND_VoiceFacing(voice);
        if (facing > targetFacing) {
            targetFacing = facing;
            target = i;
        }
    }
    // A cosine of 0.93 is about 21.6 degrees, so details appear only for a voice close to the
    // centre of the view. The call comes after the loop because the best voice is not known
    // sooner.
    if (mode == SND_DRAW3D_TARGETS && target >= 0 && targetFacing >= 0.93f)
        SND_DrawVoiceDetails(g_snd.voice[target]);
}

void SND_CheckAliasTrap(const dvar_t *trap, const char *aliasName, uint32_t aliasId)
{
    const char *text = trap ? Dvar_GetString(trap) : nullptr;
    if (!text || !*text)
        return;
    // With a name the comparison ignores case and aliasId is not used. Without one, the setting's
    // text is hashed and compared with the id.
    const bool hit = aliasName ? !I_stricmp(text, aliasName) : SND_HashName(text) == aliasId;
    if (hit)
        Com_PrintError(CON_CHANNEL_SOUND, "SOUND: %s: %s\n", trap->name, text);
}

// ---------------------------------------------------------------------------------------------
// Developer host
// ---------------------------------------------------------------------------------------------

static bool SND_DevHostOn()
{
    return Com_DevHost_IsSystemEnabled(COM_DEVHOST_SYSTEM_SOUND);
}

void SND_DevHostSendName(const char *name)
{
    // The length includes the terminating zero, so "default" is sent as 8 bytes.
    if (SND_DevHostOn())
        Com_DevHost_SendMessage(COM_DEVHOST_SYSTEM_SOUND, SND_DH_NAME, static_cast<int>(strlen(name) + 1), name);
}

void SND_DevHostSendNamedValue(const char *name, int32_t value)
{
    if (!SND_DevHostOn())
        return;
    // The value record carries only the hash of the name, so the text goes first to let the host
    // match the two.
    SND_DevHostSendName(name);
    const uint32_t record[2] = {SND_HashName(name), static_cast<uint32_t>(value)};
    Com_DevHost_SendMessage(COM_DEVHOST_SYSTEM_SOUND, SND_DH_VALUE, sizeof(record), record);
}

void SND_DevHostSendMissingAlias(uint32_t id)
{
    if (SND_DevHostOn())
        Com_DevHost_SendMessage(COM_DEVHOST_SYSTEM_SOUND, SND_DH_MISSING_ALIAS, sizeof(id), &id);
}

void SND_LogCommand(const SndCommand *command)
{
    // The type is checked before it is used to look up the payload size. This log has its own
    // system number, so it can be on while sound telemetry is off.
    if (!Com_DevHost_IsSystemEnabled(SND_DEVHOST_COMMANDS) || command->type >= SND_COMMAND_COUNT)
        return;
    const int size = SND_CommandSize(command->type);
    // The command type doubles as the message type. A size outside the payload still sends the
    // message, but with no data.
    Com_DevHost_SendMessage(SND_DEVHOST_COMMANDS, static_cast<int>(command->type),
                            size > 0 && size <= SND_COMMAND_PAYLOAD ? size : 0, command->payload);
}

static void SND_SendVoices()
{
    // Static to keep 68 full records off the stack, which means only one thread at a time may run
    // this. Free voices are sent as empty entries, so the message size is constant.
    static SndVoiceInfo voices[SND_MAX_VOICES];
    for (int i = 0; i < SND_MAX_VOICES; ++i)
        SND_FillVoiceInfo(i, static_cast<uint32_t>(i), &voices[i]);
    Com_DevHost_SendMessage(COM_DEVHOST_SYSTEM_SOUND, SND_DH_VOICES, sizeof(voices), voices);
}

static void SND_SendWords(int type, const void *words, int size)
{
    Com_DevHost_SendMessage(COM_DEVHOST_SYSTEM_SOUND, type, size, words);
}

static void SND_SendMixState()
{
    uint8_t block[4 + 256];
    const uint32_t eight = 8;
    memcpy(block, &eight, sizeof(eight));
    // Copies the first 256 bytes of the record as they lie in memory. Moving or resizing a field
    // near the start of SndGlobals therefore changes this message.
    memcpy(block + 4, reinterpret_cast<const uint8_t *>(&g_snd), 256);
    SND_SendWords(SND_DH_GLOBALS, block, sizeof(block));
    const uint32_t room = SND_GetRoomEffectId();
    SND_SendWords(SND_DH_ROOM, &room, sizeof(room));
    struct {
        uint32_t id;
        float blend;
    } futz{SND_GetGlobalFutzId(), g_snd.futzLevel};
    SND_SendWords(SND_DH_FUTZ, &futz, sizeof(futz));
    const SndMaster *master = SND_GetCurrentMaster();
    // An id of 0 tells the host that no master is in effect.
    const uint32_t masterId = master ? master->id : 0;
    SND_SendWords(SND_DH_MASTER, &masterId, sizeof(masterId));
}

static void SND_SendDucks()
{
    struct {
        uint32_t ids[SND_DUCK_GROUP_SLOTS];
        float attenuation[SND_DUCK_GROUP_SLOTS];
        float filter[SND_DUCK_GROUP_SLOTS];
    } groups{};
    // Three arrays of 32 four-byte values: 3 * 32 * 4 = 384. A change to the slot count fails here
    // at compile time rather than silently altering the message.
    static_assert(sizeof(groups) == 384);
    for (int j = 0; j < SND_DUCK_GROUP_SLOTS; ++j) {
        const SndDuckGroup *group = SND_GetDuckGroup(j);
        // Slots without a group get id 0 but keep their place, so all three arrays share one
        // index.
        groups.ids[j] = group ? group->id : 0;
    }
    memcpy(groups.attenuation, g_snd.duckAttenuationValue, sizeof(groups.attenuation));
    memcpy(groups.filter, g_snd.duckFilterValue, sizeof(groups.filter));
    SND_SendWords(SND_DH_DUCK_GROUPS, &groups, sizeof(groups));
    // Active ducks go out one message each, so with none in use the host gets only the group
    // table.
    for (const SndDuckActive &active : g_snd.duckActive) {
        if (!active.inUse)
            continue;
        struct {
            uint32_t category;
            uint32_t id;
            float effect;
        } duck{active.category, active.duckId, active.effect};
        SND_SendWords(SND_DH_DUCKS, &duck, sizeof(duck));
    }
}

static void SND_SendContexts()
{
    for (int i = 0; i < SND_CONTEXT_TYPE_COUNT; ++i) {
        const SndContext *context = SND_GetContext(i);
        if (!context || !context->type)
            continue;
        // Context i and contextValues[i] belong together by index; only the global values are
        // sent, not those of single entities.
        const uint32_t pair[2] = {context->type, g_snd.contextValues[i]};
        SND_SendWords(SND_DH_CONTEXTS, pair, sizeof(pair));
    }
}

static int32_t SND_Percent(int32_t used, int32_t total)
{
    // Whole percent, rounded down: 3 of 128 gives 2. The total must not be 0; the callers pass
    // fixed pool sizes.
    return used * 100 / total;
}

static int32_t SND_EntStatesAllocated()
{
    int32_t count = 0;
    // A lastUsed of 0 marks a free state. SND_SendRecords relies on the same test to size its
    // message.
    for (const SndEntState &state : g_snd.queues.entStates)
        count += state.lastUsed ? 1 : 0;
    return count;
}

static void SND_SendStatistics()
{
    const SndQueues &q = g_snd.queues;
    const SndOcclusionState &occ = g_snd.occlusion;
    const int32_t entStates = SND_EntStatesAllocated();
    // Relaxed loads are enough, as these are counters for display and guard no other data. Each is
    // read once, so a count and its percentage agree.
    const int32_t playbacks = q.playbacksInUse.load(std::memory_order_relaxed);
    const int32_t commands = q.commandsInUse.load(std::memory_order_relaxed);
    const int32_t notifies = q.notifyInUse.load(std::memory_order_relaxed);
    // SND_DevHostFrame stores its own duration only after sending, so the "SND DH End usec" entry
    // shows the previous frame that was timed.
    const uint32_t *t = g_snd.timingUsec;
    // The host knows each value by the hash of its name, so spelling matters down to the space
    // before a percent sign. Values kept in milliseconds are multiplied by 1000 and thus move in
    // steps of 1000.
    const struct {
        const char *name;
        int32_t value;
    } stats[] = {
        {"SND Loopers", static_cast<int32_t>(g_snd.loopersStarted)},
        {"SND Lines", static_cast<int32_t>(g_snd.linesStarted)},
        {"SND Ent States Allocated", entStates},
        {"SND Ent States Allocated %", SND_Percent(entStates, SND_ENT_STATE_COUNT)},
        {"SND Playbacks Allocated", playbacks},
        {"SND Playbacks Allocated %", SND_Percent(playbacks, SND_PLAYBACK_COUNT)},
        {"SND Commands Allocated", commands},
        {"SND Commands Allocated%", SND_Percent(commands, SND_COMMAND_POOL)},
        {"SND Commands Processed", q.commandsProcessed},
        {"SND Notifies Processed", q.notifiesProcessed},
        {"SND Notifies Allocated", notifies},
        {"SND Notifies Allocated%", SND_Percent(notifies, SND_NOTIFY_POOL)},
        {"SND Frame usec", static_cast<int32_t>(t[SND_TIMING_FRAME])},
        {"SND Update usec", static_cast<int32_t>(t[SND_TIMING_UPDATE])},
        {"SND Update Duck usec", static_cast<int32_t>(t[SND_TIMING_DUCK])},
        {"SND Update Occ usec", static_cast<int32_t>(t[SND_TIMING_OCCLUSION])},
        {"SND Update Voice usec", static_cast<int32_t>(t[SND_TIMING_VOICE])},
        {"SND Update Voice Pos usec", static_cast<int32_t>(t[SND_TIMING_VOICE_POSITION])},
        {"SND Update Voice Voice usec", static_cast<int32_t>(t[SND_TIMING_VOICE_VOICE])},
        {"SND Update Voice Driver usec", static_cast<int32_t>(t[SND_TIMING_VOICE_DRIVER])},
        {"SND Update SPU usec", 0},
        {"SND Ent State usec", q.entStateFrameMs * 1000},
        {"SND Command usec", q.commandPumpMs * 1000},
        {"SND DH End usec", static_cast<int32_t>(t[SND_TIMING_DH_END])},
        {"SND DH Begin usec", static_cast<int32_t>(t[SND_TIMING_DH_BEGIN])},
        {"SND Occlusion usec", static_cast<int32_t>(occ.lastBatchMs * 1000)},
        {"SND Occlusion traces", static_cast<int32_t>(occ.lastTraces)},
        {"SND Occlusion voice", static_cast<int32_t>(occ.recordsProcessed)},
        {"SND Occlusion sequence", static_cast<int32_t>(occ.submitted)},
        {"SND banks loading", q.pendingBankCount.load(std::memory_order_relaxed)},
    };
    for (const auto &stat : stats)
        SND_DevHostSendNamedValue(stat.name, stat.value);
    // Avoids a division by zero; until the first lookup the value is not sent at all.
    if (g_snd.occlusionCacheLookups) {
        // The product is formed in 64 bits, since 32 would overflow beyond about 42.9 million
        // misses. 3 misses in 8 lookups give 37.
        const uint64_t misses = uint64_t{g_snd.occlusionCacheMisses} * 100 / g_snd.occlusionCacheLookups;
        SND_DevHostSendNamedValue("SND occlusion cache miss", static_cast<int32_t>(misses));
    }
}

// Entity states and playbacks go as their records are laid out (both sizes are fixed).
static void SND_SendRecords()
{
    int32_t count = SND_EntStatesAllocated();
    // The size is announced before the data, so the loop below must write exactly as many states
    // as were counted. Both use lastUsed, and a different test in either would break the message.
    Com_DevHost_BeginMessage(COM_DEVHOST_SYSTEM_SOUND, SND_DH_ENT_STATES,
                             static_cast<int>(sizeof(count) + sizeof(SndEntState) * static_cast<size_t>(count)));
    Com_DevHost_WriteMessageData(COM_DEVHOST_SYSTEM_SOUND, sizeof(count), &count);
    for (const SndEntState &state : g_snd.queues.entStates) {
        if (state.lastUsed)
            Com_DevHost_WriteMessageData(COM_DEVHOST_SYSTEM_SOUND, sizeof(state), &state);
    }
    Com_DevHost_EndMessage(COM_DEVHOST_SYSTEM_SOUND);
    // Playbacks are sent as the whole array, used or not, so this count is the capacity and not
    // the number in use.
    const int32_t playbacks = SND_PLAYBACK_COUNT;
    Com_DevHost_BeginMessage(COM_DEVHOST_SYSTEM_SOUND, SND_DH_PLAYBACKS,
                             static_cast<int>(sizeof(playbacks) + sizeof(g_snd.queues.playbacks)));
    Com_DevHost_WriteMessageData(COM_DEVHOST_SYSTEM_SOUND, sizeof(playbacks), &playbacks);
    Com_DevHost_WriteMessageData(COM_DEVHOST_SYSTEM_SOUND, sizeof(g_snd.queues.playbacks), g_snd.queues.playbacks);
    Com_DevHost_EndMessage(COM_DEVHOST_SYSTEM_SOUND);
}

void SND_DevHostBeginFrame()
{
    const int64_t start = Sys_GetPerformanceCounter();
    if (SND_DevHostOn()) {
        const int32_t frame[3] = {static_cast<int32_t>(g_snd.frame), g_snd.time, static_cast<int32_t>(g_snd.paused)};
        SND_SendWords(SND_DH_BEGIN, frame, sizeof(frame));
    }
    // Stored even when the host is off, so the figure then drops to the cost of the check alone.
    g_snd.timingUsec[SND_TIMING_DH_BEGIN] = SND_UsecSince(start);
}

void SND_DevHostFrame()
{
    const int64_t start = Sys_GetPerformanceCounter();
    if (SND_DevHostOn()) {
        SND_SendVoices();
        SND_SendMixState();
        SND_SendDucks();
        SND_SendContexts();
        SND_SendStatistics();
        SND_SendRecords();
        const char *text = CG_SoundTelemetryText();
        SND_SendWords(SND_DH_CLIENT_TEXT, text, static_cast<int>(strlen(text) + 1));
        // An empty message that closes the frame, so it must stay behind all the others.
        SND_SendWords(SND_DH_END, nullptr, 0);
    }
    g_snd.timingUsec[SND_TIMING_DH_END] = SND_UsecSince(start);
}

// ---------------------------------------------------------------------------------------------
// Developer tools
// ---------------------------------------------------------------------------------------------

static const char *SND_DvarText(const dvar_t *dvar)
{
    // Turns both a missing setting and a null string into "", which lets the tools test the first
    // character without a null check.
    const char *text = dvar ? Dvar_GetString(dvar) : "";
    return text ? text : "";
}

static void SND_StopAliasTool()
{
    const char *text = SND_DvarText(snd_stop_alias);
    if (!*text)
        return;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        const SndAlias *alias = g_snd.voice[i].alias;
        // Matches any part of the name, with case: "amb" stops each voice whose alias name
        // contains it.
        if (!SND_IsVoiceFree(i) && alias && alias->name && strstr(alias->name, text))
            SND_StopVoice(i);
    }
    // Cleared after one pass, or later sounds of a matching name would be stopped at every update.
    Dvar_SetString(snd_stop_alias, "");
}

// Plays on the worker itself: a public call could wait for the worker it runs on.
static void SND_StartAliasTool()
{
    const char *text = SND_DvarText(snd_start_alias);
    if (!*text)
        return;
    const SndListener &listener = g_snd.listeners[0];
    const float distance = Dvar_GetFloat(snd_start_alias_distance);
    // Places the sound along the first listener's forward axis. From the origin, facing (1, 0, 0)
    // with a distance of 100, it lands at (100, 0, 0).
    const float origin[3] = {listener.origin[0] + listener.axis[0][0] * distance,
                             listener.origin[1] + listener.axis[0][1] * distance,
                             listener.origin[2] + listener.axis[0][2] * distance};
    SNDL_Play(SND_HashName(text), 0, 1.0f, ENTITYNUM_WORLD | SND_ENT_STATIONARY_BIT, origin, nullptr, false, nullptr,
              false, false, 1.0f, 0.25f, 1.0f, 0.1f);
    // Cleared whether or not the sound started, so a name that cannot be played is not tried again
    // at each update.
    Dvar_SetString(snd_start_alias, "");
}

static void SND_DebugContextTool()
{
    const char *type = SND_DvarText(snd_debug_context_type);
    const char *value = SND_DvarText(snd_debug_context_value);
    // Unlike the start and stop settings these are not cleared, so the context is set again at
    // every update while both hold text.
    if (*type && *value)
        SNDL_SetContext(SND_HashName(type), SND_HashName(value));
}

static void SND_StressTool()
{
    // Kept in the global record, so the next update goes on where this one stopped.
    int32_t &next = g_snd.stressNext;
    if (!snd_stress || !Dvar_GetBool(snd_stress) || !g_snd.listenerCount)
        return;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        const SndVoice &voice = g_snd.voice[i];
        // Without this the loops would pile up until they held the voices the test needs.
        if (!SND_IsVoiceFree(i) && SND_AliasIsLooping(voice.alias) && g_snd.time - voice.startTime > SND_STRESS_LOOP_MS)
            SND_StopVoice(i);
    }
    const int count = SND_GetAliasCount();
    if (count <= 0)
        return;
    const float *o = g_snd.listeners[0].origin;
    for (int k = 0; k < SND_STRESS_PLAYS; ++k) {
        // The three plays sit 120 degrees apart on a circle of radius 100, raised by 50. Relative
        // to the listener, k = 0 gives (0, 100, 50) and k = 1 about (86.6, -50, 50).
        const float a = 2.0f * 3.14159265f * static_cast<float>(k) / 3.0f;
        const float origin[3] = {o[0] + 100.0f * std::sin(a), o[1] + 100.0f * std::cos(a), o[2] + 50.0f};
        // The alias count can have shrunk since the last update, which would leave the stored
        // index out of range.
        if (next >= count)
            next = 0;
        SndAliasList *list = SND_GetAliasListByIndex(next++);
        // Reports when the last list is picked, before it is played, so the total does not include
        // that play yet. The total runs on from one round to the next.
        if (next >= count) {
            Com_Printf(CON_CHANNEL_SOUND, "SOUND stress played %d sounds\n", g_snd.stressPlayed);
            next = 0;
        }
        // A play that fails ends this update's batch. The index has already moved on, so the next
        // update tries the following list instead of sticking at this one.
        if (SNDL_PlayAliasList(list, 1.0f, SND_WORLD_ENT_HANDLE, origin, 0, nullptr, nullptr, nullptr, false, false,
                               false, 1.0f, 0.25f, 1.0f, 0.1f) == -1)
            return;
        ++g_snd.stressPlayed;
    }
}

// Stopping comes before starting, so one name in both settings ends the old sound and leaves the
// new one playing.
void SNDL_DevTools()
{
    SND_DebugDrawWorldSounds(Dvar_GetIntOr(snd_draw3D, SND_DRAW3D_OFF));
    SND_StopAliasTool();
    SND_StartAliasTool();
    SND_DebugContextTool();
    SND_StressTool();
}
