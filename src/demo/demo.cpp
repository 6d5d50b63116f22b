/*
 * Holds the shared demo record and drives it through idle, recording and playing. Demo_Reset
 * clears the record, Demo_Frame advances whichever mode is active and Demo_Stop finishes it and
 * returns to idle. The playback memory hangs off the record by a pointer with a longer life, so
 * code here tests the playbackInited flag before following it. The remaining functions answer
 * questions about the record, count file bytes, pack bookmarks and choose net-field tables by demo
 * version.
 */
#include "demo/demo.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "client/client.h"
#include "demo/demo_camera.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_download.h"
#include "demo/demo_dvars.h"
#include "demo/demo_file.h"
#include "demo/demo_format.h"
#include "demo/demo_menus.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_reel.h"
#include "demo/demo_record.h"
#include "demo/demo_snapshot.h"
#include "demo/demo_stream.h"
#include "game/g_dvars.h"
#include "live/live_base.h"
#include "live/live_fileshare.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_quit.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_fields.h"
#include "server/sv_main.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "universal/com_zero_pages.h"

demo_t demo;

namespace {
const char *const IDLE_VERSION_ERROR = "\x15Trying to get version of a demo when the demo system is idle.";
const char *const INVALID_VERSION_ERROR = "\x15Invalid Version Handling. Demo version %d is newer than %d.";

const char *const s_profileKindNames[DEMO_PROFILE_KIND_COUNT] = {
    "Gamestate", "Snapshots", "MatchStates", "PlayerStates", "Entities", "Clients", "Actors", "AnimCmds",
};

// Every line goes through the category test of Demo_DebugPrintf, so without the blocks bit in
// demo_debug this prints nothing.
void Demo_PrintProfile()
{
    Demo_DebugPrintf(DEMO_DEBUG_BLOCKS, "Total Demo Filesize: %d bytes\n", Demo_GetFileSize());
    Demo_DebugPrintf(DEMO_DEBUG_BLOCKS, "--------------------Demo Profile--------------------\n");
    for (int kind = 0; kind < DEMO_PROFILE_KIND_COUNT; ++kind) {
        const DemoProfileEntry &entry = demo.profile[kind];
        Demo_DebugPrintf(DEMO_DEBUG_BLOCKS, "%s : Count: %d Size: ", s_profileKindNames[kind], entry.count);
        // A total of 1023 prints as bytes, one of 1536 as 1.50 KB.
        if (entry.bytes < 1024)
            Demo_DebugPrintf(DEMO_DEBUG_BLOCKS, "%d Bytes\n", entry.bytes);
        else
            Demo_DebugPrintf(DEMO_DEBUG_BLOCKS, "%.2f KB\n", static_cast<float>(entry.bytes) / 1024.0f);
    }
    Demo_DebugPrintf(DEMO_DEBUG_BLOCKS, "-----------------End of Demo Profile-----------------\n");
}

// The version of the demo the message code decodes; a drop error while idle or above ours.
int Demo_CheckedTableVersion()
{
    const int version = Demo_GetVersion();
    // Only a version above ours is refused here; an older one passes. The idle case has already
    // been raised inside Demo_GetVersion.
    if (version > DEMO_VERSION)
        Com_Error(ERR_DROP, INVALID_VERSION_ERROR, version, DEMO_VERSION);
    return version;
}

// Runs while the state is still recording. The end marker goes into the message before the last
// save, and the footer gets its version, end time and disconnects before it too.
void Demo_StopRecordingInFile()
{
    MSG_WriteBits(&demo.msg, DEMO_MSG_END_OF_DEMO, DEMO_MSG_TYPE_BITS);
    demo.footer.version = demo.header.version;
    demo.footer.endTime = SV_GetServerTime();
    for (int i = 0; i < demo.footer.connectedPlayerCount; ++i) {
        const DemoConnectedPlayer &player = demo.footer.connectedPlayers[i];
        // A disconnect time of 0 means the player is still in the match, so the end of the
        // recording counts as the disconnect.
        if (player.disconnectTime == 0)
            Demo_PlayerDisconnected(player.clientNum, i);
    }
    Demo_Save(demo.msgBuffers[demo.msgBufferIndex], demo.msg.cursize, true, false);
    // Demo_Stop closes the file soon after this returns, so pending saves have to finish first.
    Demo_WaitForSaves();
}

void Demo_StopPlaying()
{
    const dvar_t *lobbyPopup = Dvar_FindVar("ui_lobbypopup");
    if (lobbyPopup)
        Dvar_SetString(lobbyPopup, "none");
    // This count is a global outside the demo record, so Demo_Reset does not clear it.
    num_heli_height_lock_patches = 0;
    Com_ShutdownServerAndGame("EXE_DEMOFINISHED");
}
} // namespace

bool Demo_IsIdle()
{
    return demo.state == DEMO_STATE_IDLE;
}

bool Demo_IsRecording()
{
    return demo.state == DEMO_STATE_RECORDING;
}

bool Demo_IsPlaying()
{
    return demo.state == DEMO_STATE_PLAYING;
}

int Demo_GetState()
{
    return demo.state;
}

void Demo_SetState(int state)
{
    ASSERT(state >= DEMO_STATE_IDLE && state <= DEMO_STATE_PLAYING);
    demo.state = state;
}

// Path connecting rules recording out altogether. An offline game records only with
// demo_usefilesystem on, and a private match needs demo_recordPrivateMatch as well as
// demo_enabled.
bool Demo_ShouldRecord()
{
    if (G_IsConnectingPaths())
        return false;
    if (!Com_SessionMode_IsOnlineGame() && !Dvar_GetBool(demo_usefilesystem))
        return false;
    const bool enabled = demo_enabled && Dvar_GetBool(demo_enabled);
    if (Com_GameMode_IsMode(GAMEMODE_PRIVATE_MATCH))
        return enabled && Dvar_GetBool(demo_recordPrivateMatch);
    return enabled;
}

const char *Demo_GetName()
{
    return demo.name;
}

int Demo_GetFileSize()
{
    // The atomic access goes through a reference, so the field itself stays a plain integer in a
    // record that Demo_Reset can zero as bytes.
    return std::atomic_ref<int32_t>(demo.fileSize).load();
}

void Demo_SetFileSize(int bytes)
{
    std::atomic_ref<int32_t>(demo.fileSize).store(bytes);
}

void Demo_AddFileSize(int bytes)
{
    std::atomic_ref<int32_t>(demo.fileSize).fetch_add(bytes);
}

bool Demo_IsStopping()
{
    return demo.isStopping != 0;
}

bool Demo_IsPlaybackInited()
{
    return demo.playbackInited != 0;
}

// A jump in progress counts as not paused even with demo_pause set. Before playback is inited the
// dvar alone decides, as the jumping flag cannot be read yet.
bool Demo_IsPaused()
{
    if (!Demo_IsPlaying())
        return false;
    const bool paused = demo_pause && Dvar_GetBool(demo_pause);
    if (!Demo_IsPlaybackInited())
        return paused;
    return paused && !demo.playback->jumping;
}

bool Demo_IsClipPlaying()
{
    return Demo_IsPlaying() && demo.header.isClip;
}

bool Demo_IsDedicatedServer()
{
    return demo.header.isDedicatedServer != 0;
}

bool Demo_IsRenderMovieMode()
{
    return Demo_IsPlaying() && (demo.playMode & DEMO_PLAY_MODE_RENDER_MOVIE);
}

bool Demo_IsCreateHighlightReelMode()
{
    return Demo_IsPlaying() && (demo.playMode & DEMO_PLAY_MODE_CREATE_HIGHLIGHT_REEL);
}

bool Demo_IsShoutcastMode()
{
    return Demo_IsPlaying() && (demo.playMode & DEMO_PLAY_MODE_SHOUTCAST);
}

float Demo_GetMaxTimeScale()
{
    return Dvar_GetFloat(demo_maxTimeScale);
}

// Maps an index to its slot by subtracting the first index of its range: 22 is actor slot 0, 53
// actor slot 31 and 54 corpse slot 0. The slots are filled when the film's animation times are
// read.
float Demo_TakeAnimTime(int index)
{
    if (!Demo_IsPlaybackInited())
        return -1.0f;
    float *slot = nullptr;
    if (index >= DEMO_ACTOR_ANIM_FIRST_INDEX && index < DEMO_ACTOR_ANIM_FIRST_INDEX + DEMO_MAX_ACTOR_ANIM_TIMES)
        slot = &demo.playback->actorAnimTime[index - DEMO_ACTOR_ANIM_FIRST_INDEX];
    else if (index >= DEMO_CORPSE_ANIM_FIRST_INDEX && index < DEMO_CORPSE_ANIM_FIRST_INDEX + DEMO_MAX_ACTOR_CORPSES)
        slot = &demo.playback->corpseAnimTime[index - DEMO_CORPSE_ANIM_FIRST_INDEX];
    if (!slot)
        return -1.0f;
    // Taking the time empties the slot, so one recorded time is handed out once; a second call
    // gets -1 until the film supplies another.
    const float time = *slot;
    *slot = -1.0f;
    return time;
}

// A non-empty dvar wins even when the controller is signed in; 0 means that neither source gave an
// id.
uint64_t Demo_GetPlaybackXuid(int controller)
{
    const char *text = demo_playbackClientXUID ? Dvar_GetString(demo_playbackClientXUID) : "";
    if (text[0])
        return static_cast<uint64_t>(I_atoi64(text));
    if (Live_IsSignedIn(controller))
        return Live_GetXuid(controller);
    return 0;
}

void Demo_SetCompleted(bool completed)
{
    ASSERT(Demo_IsPlaybackInited());
    // The test repeats the assert's condition so that a call before playback is inited writes
    // nothing.
    if (Demo_IsPlaybackInited())
        demo.playback->completed = completed;
}

float Demo_GetPlaybackTimeScale()
{
    // 1 is the neutral scale, so callers can multiply by it without asking whether a film plays.
    return Demo_IsPlaybackInited() ? demo.playback->timeScale : 1.0f;
}

void Demo_SetWorldReset(bool reset)
{
    if (Demo_IsPlaybackInited())
        demo.playback->worldReset = reset;
}

bool Demo_IsWorldReset()
{
    return Demo_IsPlaybackInited() && demo.playback->worldReset;
}

void Demo_SetPlayerSwitched(bool switched)
{
    if (Demo_IsPlaybackInited())
        demo.playback->playerSwitched = switched;
}

bool Demo_IsPlayerSwitched()
{
    return Demo_IsPlaybackInited() && demo.playback->playerSwitched;
}

void Demo_Reset()
{
    // The playback memory outlives a reset; Demo_FreePlaybackMemory releases it.
    DemoPlayback *const playback = demo.playback;
    // Mostly message buffers that only recording or playback use: whole pages are given back.
    Com_ZeroPages(&demo, sizeof(demo));
    // The zeroing above wiped this pointer too. The inited flag stays 0, so the guarded accessors
    // ignore the kept memory until playback is inited again. Zeroing also makes the state idle and
    // the file handle 0 without closing any file; closing belongs to Demo_Stop.
    demo.playback = playback;
    MSG_Init(&demo.msg, demo.msgBuffers[0], DEMO_MSG_BUFFER_SIZE);
    // The index has to name the buffer that the message writes to, because the final save picks
    // its buffer by this index.
    demo.msgBufferIndex = 0;
    demo.lastSnapshotTime = -1;
    demo.messageSequence = -1;
    demo.spawnDebugSize = 0;
    Demo_ResetSnapshotBaselines();
}

// The recording and clip-time steps depend on the state alone, the middle block needs an inited
// playback record, and the download step runs in every state.
void Demo_Frame(int realMsec, int scaledMsec)
{
    if (Demo_IsRecording())
        Demo_PrintZombieIntervalStats();
    // A movie render advances by scaled time, ordinary viewing by real time.
    if (Demo_IsPlaying())
        Demo_AdvanceClipTime(Demo_IsRenderMovieMode() ? scaledMsec : realMsec);
    if (Demo_IsPlaying() && Demo_IsPlaybackInited()) {
        // The wait for data ends once enough of the film has arrived, but not while a clip preview
        // is running.
        if (demo.playback->waitingForDownloadData && !Demo_IsClipPreviewRunning() && Demo_HasDownloadedEnough())
            demo.playback->waitingForDownloadData = 0;
        // A movie render starts from the film's start once the first keyframe exists.
        if (demo.renderMovieStarted && !demo.jumpedToStart && demo.playback->currentKeyframe >= 0) {
            Cbuf_AddText(0, "demo_jumptostart\n");
            // The jump is only queued as command text, so this flag keeps later frames from
            // queueing it again.
            demo.jumpedToStart = 1;
        }
        Demo_UpdateControls(0);
        if (demo.playback->dollyMarkerOptionsRequested) {
            Demo_OpenDollyMarkerOptions(0);
            demo.playback->dollyMarkerOptionsRequested = 0;
        }
        // The camera and the debug drawing need a client game, which may not exist yet in the
        // first frames of playback.
        if (CL_LocalClient_IsCGameInitialized(0)) {
            Demo_LerpClipCamera(0);
            Demo_DrawDebugInfo(0);
        }
        if (Demo_IsPaused())
            Demo_WriteClipFrame(0);
        Demo_UpdateHighlightReel(0);
        LiveFileShare_UpdateControllerState(0);
    }
    Demo_DownloadFrame();
}

// The old state is remembered because the state turns idle halfway through, while the later steps
// still depend on what was running. Called while idle, it skips the recording and playing branches
// and only does the common cleanup.
void Demo_Stop(int unused)
{
    (void)unused;
    const int wasState = demo.state;
    demo.isStopping = 1;
    // This must come before the file is closed and the state turns idle, since it still saves the
    // last message and the footer.
    if (wasState == DEMO_STATE_RECORDING)
        Demo_StopRecordingInFile();
    Demo_PrintProfile();
    Demo_StopStream();
    if (demo.file)
        Demo_FileClose(demo.file);
    demo.file = 0;
    demo.state = DEMO_STATE_IDLE;
    if (wasState == DEMO_STATE_PLAYING) {
        // A film still arriving is not needed any more.
        if (Demo_IsDownloadInProgress() && Demo_GetDownloadProgress() < 100.0f)
            Demo_AbortFileShareOperation(0);
        if (Demo_IsPlaybackInited())
            demo.playback->clipState = DEMO_CLIP_STATE_IDLE;
        // The user's settings are restored before the next call shuts the server and game down.
        Demo_RestorePreDemoSettings();
        Demo_StopPlaying();
    }
    Demo_ShutdownPlayback();
    demo.playbackInited = 0;
    demo.isStopping = 0;
}

void Demo_FreePlaybackMemory()
{
    // Only a started movie render resets the fixed frame time, so a value set for another purpose
    // survives an ordinary release.
    if (demo.renderMovieStarted) {
        const dvar_t *fixedTime = Dvar_FindVar("fixedtime_float");
        if (fixedTime)
            Dvar_SetFloat(fixedTime, 0.0f);
        demo.renderMovieStarted = 0;
    }
    // The buffers are released before the pointer is cleared; clearing the flag as well makes the
    // accessors answer with their defaults again.
    Demo_FreePlaybackBuffers();
    demo.playback = nullptr;
    demo.playbackInited = 0;
}

void Demo_AddProfile(demoProfileKind_t kind, int bytes)
{
    ASSERT(kind >= 0 && kind < DEMO_PROFILE_KIND_COUNT);
    demo.profile[kind].count++;
    demo.profile[kind].bytes += bytes;
}

void Demo_DebugPrintf(int category, const char *fmt, ...)
{
    // The test comes before any formatting, so a silent category costs little. With demo_debug at
    // 6, categories 2 and 4 print and 8 does not.
    if (!(category & Demo_DebugMask()))
        return;
    char text[DEMO_DEBUG_PRINT_SIZE];
    va_list ap;
    va_start(ap, fmt);
    // Longer text is cut to 2047 characters plus the terminator.
    std::vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    // The finished text is passed as an argument, not as the format, so a percent sign in it
    // prints as it stands.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", text);
}

bool Demo_WriteToSpawnDebugBuffer(const void *data, int length)
{
    ASSERT(data || length == 0);
    ASSERT(length >= 0);
    // Comparing with the room left avoids a sum that could overflow. With 16000 of the 16384 bytes
    // used, 384 more fit and 385 are refused.
    if (length < 0 || length > DEMO_SPAWN_DEBUG_BUFFER_SIZE - demo.spawnDebugSize) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Demo_WriteToSpawnDebugBuffer: buffer overrun\n");
        return false;
    }
    // An empty write may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (length)
        std::memcpy(demo.spawnDebugBuffer + demo.spawnDebugSize, data, static_cast<size_t>(length));
    demo.spawnDebugSize += length;
    return true;
}

void Demo_SetLagFlag(int value)
{
    // After 200 a call with 100 changes nothing and one with 300 raises the flag; 0 resets it from
    // any level.
    if (value == 0 || value > demo.lagFlag)
        demo.lagFlag = value;
}

int Demo_GetLagFlag()
{
    return demo.lagFlag;
}

int Demo_GetVersion()
{
    if (Demo_IsIdle())
        Com_Error(ERR_DROP, "%s", IDLE_VERSION_ERROR);
    return demo.header.version;
}

bool Demo_IsVersionAtLeast(int version)
{
    // Outside playback the answer is yes, idle included, so the idle error of Demo_GetVersion is
    // not reached from here. Only a film being played can be too old.
    if (!Demo_IsPlaying())
        return true;
    return Demo_GetVersion() >= version;
}

// Only the current net-field layout exists in this program; every version it reads decodes
// with it.
const NetFieldDescriptor *Demo_GetNetFieldTypeTable(int fieldType)
{
    // Called for its errors alone; the version does not influence which table is returned.
    Demo_CheckedTableVersion();
    ASSERT(fieldType >= 0 && fieldType < NET_FIELD_TYPE_COUNT);
    return &g_netFieldDescriptors[fieldType];
}

const NetFieldDescriptor *Demo_GetEntityTypeTable(int eType)
{
    Demo_CheckedTableVersion();
    // The cast turns a negative type into a huge number, so negative and too large types both end
    // up in the last slot.
    const unsigned slot = static_cast<unsigned>(eType);
    return &g_entityStateFieldDescriptors[slot < NET_ENTITY_TYPE_SLOTS ? slot : NET_ENTITY_TYPE_SLOTS - 1];
}

bool Demo_IsIntegerField(int bits)
{
    if (bits == 0)
        return false;
    // These ranges are the codes that do not print as integers; any other non-zero code does. For
    // example, -90 lies between -92 and -86 and gives false, while -85 lies in no range and gives
    // true.
    const bool floatEncoding = (bits >= -107 && bits <= -99) || (bits >= -92 && bits <= -86) || bits == -81 ||
                               bits == -80 || (bits >= -77 && bits <= -72) || (bits >= -66 && bits <= -61);
    return !floatEncoding;
}

// Each value is masked to its width before shifting, so an oversized or negative one loses its
// high bits but cannot spill into its neighbours. Type 1, entity 5, clients 2 and 3 and extra 0
// give 1 + 640 + 262144 + 12582912 = 12845697 in word 0.
DemoBookmark Demo_PackBookmark(const DemoBookmarkFields &f)
{
    DemoBookmark b{};
    b.words[0] = (static_cast<uint32_t>(f.type) & 0x7f) | ((static_cast<uint32_t>(f.entityNum) & 0x3ff) << 7) |
                 ((static_cast<uint32_t>(f.clientNum1) & 0x1f) << 17) |
                 ((static_cast<uint32_t>(f.clientNum2) & 0x1f) << 22) | ((static_cast<uint32_t>(f.extra) & 0x1f) << 27);
    b.words[1] = (static_cast<uint32_t>(f.entityType) & 0x1f) | ((static_cast<uint32_t>(f.roundNumber) & 0xff) << 5) |
                 ((static_cast<uint32_t>(f.flag) & 1) << 13) | ((static_cast<uint32_t>(f.value) & 0x7f) << 14);
    b.words[2] = static_cast<uint32_t>(f.time);
    b.words[3] = static_cast<uint32_t>(f.birthTime);
    return b;
}

// Must mirror the shifts and masks of the packing. The narrow fields come back unsigned: a client
// number of -1 was packed as five set bits and returns as 31. The two times use whole words and
// keep their sign.
DemoBookmarkFields Demo_UnpackBookmark(const DemoBookmark &b)
{
    DemoBookmarkFields f{};
    f.type = static_cast<int>(b.words[0] & 0x7f);
    f.entityNum = static_cast<int>((b.words[0] >> 7) & 0x3ff);
    f.clientNum1 = static_cast<int>((b.words[0] >> 17) & 0x1f);
    f.clientNum2 = static_cast<int>((b.words[0] >> 22) & 0x1f);
    f.extra = static_cast<int>((b.words[0] >> 27) & 0x1f);
    f.entityType = static_cast<int>(b.words[1] & 0x1f);
    f.roundNumber = static_cast<int>((b.words[1] >> 5) & 0xff);
    f.flag = static_cast<int>((b.words[1] >> 13) & 1);
    f.value = static_cast<int>((b.words[1] >> 14) & 0x7f);
    f.time = static_cast<int>(b.words[2]);
    f.birthTime = static_cast<int>(b.words[3]);
    return f;
}
