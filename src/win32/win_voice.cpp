/*
 * Connects the voice chat codec, capture and playback to the Windows mixer and to the rest of the
 * client. Start-up records each recording line's volume and mute before overwriting them from the
 * dvars, then starts capture, codec and playback; shutdown puts the recorded values back. Incoming
 * packets are cut into codec frames, decoded and written to the player of their talker, and the
 * arrival time is noted so that the talking queries can answer from it. Separate flags record
 * which parts started, because capture can be running while playback is not.
 */
#include "win32/win_voice.h"

#include <cstring>

#include "client/cl_input.h"
#include "client/cl_voice.h"
#include "live/live_base.h"
#include "live/live_players.h"
#include "live/live_session.h"
#include "platform/winmm/mmsystem.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "sound/snd_voice_chat.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"

namespace {

// One mixer's wave-in destination, with the settings found on it before voice chat changed them.
// Entries are filled from index 0 without gaps, and an entry whose valid flag is false is skipped
// everywhere.
struct RecordingLine {
    bool valid;
    uint32_t mixerId;
    uint32_t lineId;
    int32_t savedVolume;
    int32_t savedMute;
};

} // namespace

// Set only after playback has started, so it is a stronger condition than s_captureReady or
// s_codecStarted, which can be true without it.
static bool s_voiceInitialized;
static bool s_captureReady;
static bool s_codecStarted;
static bool s_playbackStarted;
// Indexed by talker, like s_lastReceiveTime. An entry is null before start-up, after shutdown, or
// when its player could not be created, so every user tests it first.
VoiceSample *g_voicePlayers[VOICE_MAX_TALKERS];
static int s_lastReceiveTime[VOICE_MAX_TALKERS];
static RecordingLine s_recordingLines[VOICE_MAX_RECORDING_LINES];

static const dvar_t *winvoice_mic_mute;
static const dvar_t *winvoice_mic_reclevel;
static const dvar_t *winvoice_save_voice;
static const dvar_t *winvoice_mic_scaler;
static const dvar_t *winvoice_loopback;
static const dvar_t *winvoice_voice_level;

static void Voice_RegisterDvars()
{
    winvoice_mic_mute = Dvar_RegisterBool("winvoice_mic_mute", false, 0, "Mute the microphone");
    winvoice_mic_reclevel = Dvar_RegisterInt("winvoice_mic_reclevel", 65535, 0, 65535, 0, "Microphone recording level");
    winvoice_save_voice = Dvar_RegisterBool("winvoice_save_voice", false, 0, "Write voice data to a file");
    winvoice_mic_scaler = Dvar_RegisterFloat("winvoice_mic_scaler", 1.0f, 0.25f, 2.0f, 0, "Microphone scaler value");
    winvoice_loopback = Dvar_RegisterBool("winvoice_loopback", false, 0, "Echo microphone input locally");
    winvoice_voice_level = Dvar_RegisterInt("winvoice_voice_level", 255, 0, 255, 0, "Voice scaler value");
}

// ---- recording lines --------------------------------------------------------------------------

// The line's control of the type in an open mixer; false when the line or control is missing.
static bool Voice_FindControl(HMIXER mixer, const RecordingLine *line, uint32_t controlType, uint32_t *controlId)
{
    MIXERLINE info;
    if (mixerGetLineInfoByLineId(mixer, line->lineId, &info) != MMSYSERR_NOERROR)
        return false;
    return mixerGetLineControlByType(mixer, line->lineId, controlType, controlId) == MMSYSERR_NOERROR;
}

// One channel's value of the line's control, failure when any step fails.
static int32_t Voice_ReadControl(const RecordingLine *line, uint32_t controlType, int32_t failure)
{
    HMIXER mixer;
    if (mixerOpen(&mixer, line->mixerId) != MMSYSERR_NOERROR)
        return failure;
    uint32_t controlId;
    uint32_t value;
    // Starts as the failure value so that a missing control or a failed read still reaches the
    // single mixerClose below.
    int32_t result = failure;
    if (Voice_FindControl(mixer, line, controlType, &controlId) &&
        mixerGetControlValue(mixer, controlId, &value) == MMSYSERR_NOERROR)
        result = static_cast<int32_t>(value);
    mixerClose(mixer);
    return result;
}

// Opens and closes the mixer for each write, so no handle is kept between calls. Failures are
// dropped silently: a line without such a control simply stays as it is.
static void Voice_WriteControl(const RecordingLine *line, uint32_t controlType, uint32_t value)
{
    HMIXER mixer;
    if (mixerOpen(&mixer, line->mixerId) != MMSYSERR_NOERROR)
        return;
    uint32_t controlId;
    if (Voice_FindControl(mixer, line, controlType, &controlId))
        mixerSetControlValue(mixer, controlId, value);
    mixerClose(mixer);
}

// Must run before anything writes to the lines, since the values read here are the ones shutdown
// restores. With no mixer or no wave input device the table stays empty, and all later line
// operations do nothing.
static void Voice_FindRecordingLines()
{
    memset(s_recordingLines, 0, sizeof(s_recordingLines));
    const uint32_t mixers = mixerGetNumDevs();
    if (!mixers || !waveInGetNumDevs())
        return;
    int found = 0;
    for (uint32_t mixerId = 0; mixerId < mixers && found < VOICE_MAX_RECORDING_LINES; ++mixerId) {
        MIXERCAPS caps;
        HMIXER mixer;
        // The capabilities query comes first: if it fails, the mixer is never opened, so this
        // continue leaves no handle to close.
        if (mixerGetDevCaps(mixerId, &caps) != MMSYSERR_NOERROR || mixerOpen(&mixer, mixerId) != MMSYSERR_NOERROR)
            continue;
        MIXERLINE info;
        if (mixerGetLineInfoByComponentType(mixer, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, &info) == MMSYSERR_NOERROR) {
            // The index advances only for a mixer that has a wave-in destination. If mixers 0 and
            // 2 have one and mixer 1 does not, entries 0 and 1 hold mixer ids 0 and 2.
            RecordingLine *line = &s_recordingLines[found++];
            line->valid = true;
            line->mixerId = mixerId;
            line->lineId = info.dwLineID;
        }
        mixerClose(mixer);
    }
    // A second pass, because Voice_ReadControl opens the mixer by id itself and the loop above has
    // closed its handle by now.
    for (RecordingLine &line : s_recordingLines) {
        if (!line.valid)
            continue;
        line.savedVolume = Voice_ReadControl(&line, MIXERCONTROL_CONTROLTYPE_VOLUME, -1);
        // A line whose mute state cannot be read is recorded as 0, unmuted.
        line.savedMute = Voice_ReadControl(&line, MIXERCONTROL_CONTROLTYPE_BOOLEANMUTE, 0);
    }
}

static void Voice_SetAllLines(uint32_t controlType, uint32_t value)
{
    for (const RecordingLine &line : s_recordingLines) {
        if (line.valid)
            Voice_WriteControl(&line, controlType, value);
    }
}

static void Voice_RestoreLines()
{
    for (const RecordingLine &line : s_recordingLines) {
        if (!line.valid)
            continue;
        Voice_WriteControl(&line, MIXERCONTROL_CONTROLTYPE_VOLUME, static_cast<uint32_t>(line.savedVolume));
        Voice_WriteControl(&line, MIXERCONTROL_CONTROLTYPE_BOOLEANMUTE, static_cast<uint32_t>(line.savedMute));
    }
    // Clearing the valid flags makes a second restore, or a later Voice_SetMicLevel, touch no
    // line.
    memset(s_recordingLines, 0, sizeof(s_recordingLines));
}

// Clamps to the range 0 to 65535, so -5 becomes 0 and 70000 becomes 65535. The dvar is not
// updated, so the next Voice_Init applies winvoice_mic_reclevel again.
void Voice_SetMicLevel(int level) { Voice_SetAllLines(MIXERCONTROL_CONTROLTYPE_VOLUME, static_cast<uint32_t>(level < 0 ? 0 : (level > 65535 ? 65535 : level))); }

// ---- start and stop ---------------------------------------------------------------------------

static void Voice_CreatePlayers()
{
    for (VoiceSample *&player : g_voicePlayers) {
        player = VoicePlayCreate();
        if (player)
            VoicePlaySetVolume(player, Dvar_GetInt(winvoice_voice_level));
    }
}

// The order matters: the dvars must exist before they are read, and the lines must be recorded
// before their level and mute are set. If playback fails to start, the function returns with
// capture and codec still up; packets are then refused, but Voice_FeedCapture keeps working.
void Voice_Init()
{
    Voice_RegisterDvars();
    Voice_FindRecordingLines();
    Voice_SetAllLines(MIXERCONTROL_CONTROLTYPE_VOLUME, static_cast<uint32_t>(Dvar_GetInt(winvoice_mic_reclevel)));
    Voice_SetAllLines(MIXERCONTROL_CONTROLTYPE_BOOLEANMUTE, Dvar_GetBool(winvoice_mic_mute) ? 1u : 0u);
    // Capture runs for the desktop, not for a game window; its frames go to the client.
    s_captureReady = VoiceCaptureInit(nullptr);
    VoiceCapture_SetRelay(CL_GetVoiceRelay());
    VoiceEncoderInit(VOICE_BANDWIDTH_NARROW);
    VoiceDecoderInit(VOICE_BANDWIDTH_NARROW);
    s_codecStarted = true;
    memset(s_lastReceiveTime, 0, sizeof(s_lastReceiveTime));
    if (!VoicePlaybackInit(nullptr))
        return;
    s_playbackStarted = true;
    s_voiceInitialized = true;
    Voice_CreatePlayers();
}

// Playback may have failed to start after the lines, capture and codec did: each part that
// started is stopped, so that a failed start leaves nothing behind.
void Voice_Shutdown()
{
    // Players are released while playback is still running, and their entries are nulled so that a
    // repeated shutdown cannot release them twice.
    for (VoiceSample *&player : g_voicePlayers) {
        if (player)
            VoicePlayRelease(player);
        player = nullptr;
    }
    Voice_RestoreLines();
    // The relay is detached before capture stops.
    VoiceCapture_SetRelay(nullptr);
    if (s_captureReady)
        VoiceCaptureShutdown();
    if (s_codecStarted) {
        VoiceEncoderShutdown();
        VoiceDecoderShutdown();
    }
    if (s_playbackStarted)
        VoicePlaybackShutdown();
    s_captureReady = false;
    s_codecStarted = false;
    s_playbackStarted = false;
    s_voiceInitialized = false;
}

// ---- playing and talking ----------------------------------------------------------------------

static void Voice_SaveDecoded(const int16_t *samples, int bytes)
{
    const fileHandle_t f = FS_FOpenFileAppend("voice.wav");
    if (!f)
        return;
    FS_Write(samples, bytes, f);
    FS_FCloseFile(f);
}

// Returns size once the packet has been run through the decoder, even if no piece gave any
// samples, and 0 when it was refused.
int Voice_PlayPacket(int talker, const uint8_t *data, int size)
{
    // The talker comes with the packet: outside the players it is dropped.
    if (!s_voiceInitialized || talker < 0 || talker >= VOICE_MAX_TALKERS || !g_voicePlayers[talker] || !data)
        return 0;
    // Noted before any decoding, so a talker counts as talking even when the packet turns out to
    // be empty or undecodable.
    s_lastReceiveTime[talker] = Sys_Milliseconds();
    const int frameLength = VoiceDecoderFrameSize();
    if (frameLength <= 0)
        return 0;
    if (size <= 0)
        return 0;
    // The array holds 16-bit samples, hence the byte limit halved. Being static, it is shared by
    // all talkers and overwritten by each piece, so calls must not overlap.
    static int16_t decoded[VOICE_MAX_DECODE_BYTES / 2];
    int decodedBytes = 0;
    // Every piece is decoded, the last one however short.
    for (int offset = 0; offset < size; offset += frameLength) {
        // With a frame length of 20, a packet of 50 bytes is decoded as pieces of 20, 20 and 10,
        // at offsets 0, 20 and 40.
        const int piece = size - offset < frameLength ? size - offset : frameLength;
        decodedBytes = VoiceDecode(data + offset, piece, decoded, frameLength);
        if (decodedBytes > 0)
            VoicePlayWrite(g_voicePlayers[talker], decoded, decodedBytes);
    }
    if (decodedBytes > 0 && Dvar_GetBool(winvoice_save_voice))
        Voice_SaveDecoded(decoded, decodedBytes);
    return size;
}

// Depends on capture alone, so blocks are accepted even when playback did not start; without
// capture the result is 0.
int Voice_FeedCapture(const VoiceCaptureBlock *block)
{
    return s_captureReady ? VoiceCapture_Feed(block) : 0;
}

void Voice_UpdatePlayers()
{
    if (!s_voiceInitialized)
        return;
    for (VoiceSample *player : g_voicePlayers) {
        if (player)
            VoicePlayUpdate(player);
    }
}

// Needs no check of s_voiceInitialized, because the null test covers the time before start-up and
// after shutdown. The players stay allocated, so later packets can still be written to them.
void Sys_StopVoicePlayback()
{
    for (VoiceSample *player : g_voicePlayers) {
        if (player)
            VoicePlayStop(player);
    }
}

bool Voice_IsTalking(int clientNum)
{
    ASSERT(((clientNum >= 0 && clientNum < 18)));
    if (clientNum < 0 || clientNum >= VOICE_MAX_TALKERS)
        return false;
    // The comparison is strict: a packet that arrived exactly VOICE_TALKING_WINDOW_MSEC ago no
    // longer counts.
    return Sys_Milliseconds() - s_lastReceiveTime[clientNum] < VOICE_TALKING_WINDOW_MSEC;
}

// Reports the held talk key with voice fully started, not whether the microphone picks up any
// sound.
bool Voice_IsSending()
{
    return s_captureReady && s_voiceInitialized && IN_IsTalkKeyHeld(Com_LocalClients_GetPrimaryOrFirst());
}

bool Voice_IsInitialised()
{
    return s_voiceInitialized;
}

// A local player sends rather than receives packets, so the talk key decides for them. Anyone else
// is looked up in the session, and the client number found there serves as the talker index; an
// unregistered user is reported as silent.
bool Voice_IsUserTalking(int controllerIndex, uint64_t xuid)
{
    if (!Live_IsSignedIn(controllerIndex))
        return false;
    if (Live_XUIDIsLocalPlayer(xuid))
        return Voice_IsSending();
    const int clientNum = Session_FindRegisteredUser(xuid);
    if (clientNum < 0 || clientNum >= VOICE_MAX_TALKERS)
        return false;
    return Voice_IsTalking(clientNum);
}

// ---- the codec's allocations ------------------------------------------------------------------

void *Sys_SpeexAlloc(int size)
{
    return Z_Malloc(size, "speex", TRACK_SOUND);
}

// Must release under the same TRACK_SOUND tag that Sys_SpeexAlloc used.
void Sys_SpeexFree(void *block)
{
    Z_Free(block, TRACK_SOUND);
}

// Growing a block is not supported: the call asserts, and where execution continues it returns
// null, leaving the old block neither copied nor freed.
void *Sys_SpeexRealloc(void *, int)
{
    ASSERT_MSG(false, "Speex: realloc!");
    return nullptr;
}
