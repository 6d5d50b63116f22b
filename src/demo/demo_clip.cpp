/*
 * Turns stretches of a playing film into a clip held in memory, which can be previewed, rearranged
 * and merged before it is uploaded. Commands and snapshots gather in clipRecordMsg, and each flush
 * compresses it into a block appended to clipRecordBuf: first the clip's opening block, then the
 * segments' blocks. Segment records point into that buffer by start and size, so their order, not
 * the data's, is the playing order. clipState gates the steps: recording starts from idle or
 * stopped, and the pending segment must be saved or discarded before the next recording. Restore
 * point 0 holds the film's place before a recording or preview, point 1 its place when recording
 * stopped.
 */
#include "demo/demo_clip.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/client.h"
#include "DynEntity/dynent.h"
#include "bgame/bg_misc.h"
#include "game/g_destructible.h"
#include "client/cl_parse.h"
#include "glass/glass_client.h"
#include "physics/phys_rope.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_gametype_settings.h"
#include "universal/com_constantconfigstrings.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_controls.h"
#include "demo/demo_download.h"
#include "demo/demo_dvars.h"
#include "demo/demo_format.h"
#include "demo/demo_keyframe.h"
#include "demo/demo_menus.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_reel.h"
#include "demo/demo_retime.h"
#include "demo/demo_client.h"
#include "demo/demo_stream.h"
#include "bgame/bg_player_state.h"
#include "live/live_eventlog.h"
#include "live/live_fileshare.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "qcommon/msg_netfields.h"
#include "ui/ui_text.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

namespace {
const char *const NOT_INITED = "Playback memory isnt inited.\n";
const char *const NOT_RECORDING = "The clip system is not recording.\n";
// The bit count and the range above it belong to the clip format: writer and reader pass the same
// values, so changing one makes stored clips play at other speeds.
const int DEMO_TIMESCALE_BITS = 16;
const float DEMO_MAX_CLIP_TIMESCALE = 4.0f;
// Mode bytes 0, 1 and 2 are accepted from a clip; 3 or more refuses the file.
const int DEMO_CLIP_CAMERA_MODES = 3;
const int DEMO_CLIP_EVENT_TYPE = 44;
const int DEMO_CLIP_EVENT_LOCATION = 2;
// Moving and deleting segments print with the writing and block messages, not the clip ones.
const int DEMO_DEBUG_SEGMENT_EDITS = DEMO_DEBUG_WRITE | DEMO_DEBUG_BLOCKS;

// Clip blocks are compressed here: demo.memBlock describes the film block being read.
DemoMemBlock s_clipBlock;

// The clip upload's hand-out state.
struct ClipUpload {
    // Which piece is being handed out: 0 the opening block, 1 a segment's data, 2 the transition
    // after it, 3 the end-of-demo block, 4 the footer, 5 done. A clip of two segments runs 0, 1,
    // 2, 1, 3, 4, 5.
    int state;
    int segment;
    // Bytes of the current piece already handed out. Zero also means the piece has not begun,
    // which is when states 2, 3 and 4 build theirs.
    int offset;
    int pieceSize;
    // Sum of the durations of the segments handed out so far. It is complete when state 4 is
    // reached, and the footer is written with it.
    int duration;
    int controller;
} s_upload;

// Com_Error with ERR_DROP does not come back, and the unreachable mark tells the compiler so. The
// readers can therefore use a value right after their check without a return of their own.
[[noreturn]] void RefuseClip()
{
    Com_Error(ERR_DROP, "%s", DEMO_INVALID_FILE_ERROR);
    __builtin_unreachable();
}

// Sends the float's 32 bits unchanged, so the reader gets the exact value back: 1.0 goes out as
// 0x3F800000.
void WriteFloat(msg_t *msg, float value)
{
    MSG_WriteLong(msg, std::bit_cast<int32_t>(value));
}

// A float of a clip file: anything not finite is refused.
float ReadFloat(msg_t *msg)
{
    const float value = MSG_ReadFloat(msg);
    // Running past the end of the message is refused as well, because the value read then means
    // nothing. A NaN or an infinity let through would spread into every camera position computed
    // from it.
    if (msg->overflowed || !std::isfinite(value))
        RefuseClip();
    return value;
}

void ReadVector(msg_t *msg, float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = ReadFloat(msg);
}

// Exact comparison with no tolerance, so even the smallest movement counts as a change. A NaN
// equals nothing, not even itself, and so counts as changed each time.
bool SameVector(const float a[3], const float b[3])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Indexed by command number, so the order must follow the DEMO_CLIP_CMD values. The assertion
// below checks the number of names only; two names swapped would still compile and print the wrong
// command.
const char *const CLIP_COMMAND_NAMES[] = {
    "DEMO_CLIP_CMD_SET_CLIENT",
    "DEMO_CLIP_CMD_SET_TIMESCALE",
    "DEMO_CLIP_CMD_SET_FOV",
    "DEMO_CLIP_CMD_SET_CAMERA_MODE",
    "DEMO_CLIP_CMD_SET_CAMERA_ORIGIN",
    "DEMO_CLIP_CMD_SET_CAMERA_ANGLES",
    "DEMO_CLIP_CMD_SET_CAMERA_TRANSFORM",
    "DEMO_CLIP_CMD_SET_CAMERA_OFFSET_ENTITY",
    "DEMO_CLIP_CMD_HIDE_GAME_HUD",
    "DEMO_CLIP_CMD_RESET_SNAPSHOT_DATA",
    "DEMO_CLIP_CMD_SET_PAUSED_STATE",
    "DEMO_CLIP_CMD_TRANSITION",
    "DEMO_CLIP_CMD_END_OF_FRAME",
    "DEMO_CLIP_CMD_SET_HIGHLIGHT_REEL_PRIORITY",
};
static_assert(std::size(CLIP_COMMAND_NAMES) == DEMO_CLIP_CMD_SET_HIGHLIGHT_REEL_PRIORITY + 1);

// Writes the message type first and the command byte after it. Demo_ReadClipCommand starts at the
// command byte, so whoever calls it has already taken the type bits off. The command must be a
// valid number, since it indexes the name table unchecked.
void BeginCommand(msg_t *msg, int command)
{
    MSG_WriteBits(msg, DEMO_MSG_CLIP_COMMAND, DEMO_MSG_TYPE_BITS);
    MSG_WriteByte(msg, command);
    Demo_DebugPrintf(DEMO_DEBUG_CLIPS, "DEMO: w Clip Cmd: %s\n", CLIP_COMMAND_NAMES[command]);
}

// A vector command: a 1 bit and the values when changed (or forced), else a 0 bit.
void WriteVectorCommand(msg_t *msg, int command, const float value[3], float last[3], bool force, bool commit)
{
    // The command goes out even for an unchanged vector. Its 0 bit still makes the reader copy its
    // current sample into the previous one; without that, a camera that stopped would go on being
    // moved over its last step.
    BeginCommand(msg, command);
    if (force || !SameVector(value, last)) {
        MSG_WriteBit1(msg);
        for (int i = 0; i < 3; ++i)
            WriteFloat(msg, value[i]);
        if (commit)
            std::memcpy(last, value, sizeof(float) * 3);
    } else {
        MSG_WriteBit0(msg);
    }
}

bool IsDollyEditMode(const DemoPlayback &p)
{
    return p.cameraMode == DEMO_CAMERA_MODE_FREECAM && p.freeCameraMode == DEMO_FREE_CAMERA_EDIT;
}

// The camera the clip records: the free camera's in free camera, else the client game's view
// origin and the client's view angles (which the third-person camera turns).
void CurrentCamera(int localClientNum, const DemoPlayback &p, float origin[3], float angles[3])
{
    if (p.cameraMode == DEMO_CAMERA_MODE_FREECAM) {
        std::memcpy(origin, p.freeCamOrigin, sizeof(float) * 3);
        std::memcpy(angles, p.freeCamAngles, sizeof(float) * 3);
        return;
    }
    // Without the client game's records, or without a client, the camera is written as zeros, so
    // the callers' uninitialised arrays are filled on every path.
    const CgameGlobals *cgameGlob = cgArray ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    for (int i = 0; i < 3; ++i) {
        origin[i] = cgameGlob ? cgameGlob->refdef.vieworg[i] : 0.0f;
        angles[i] = cl ? cl->viewangles[i] : 0.0f;
    }
}

// A camera read outside the normal flow (a restore point, a marker's keyframe) is shown at once.
void ApplyCameraAtOnce(int localClientNum, bool origin, const float value[3])
{
    if (origin) {
        if (CgameGlobals *cgameGlob = cgArray ? CG_GetLocalClientGlobals(localClientNum) : nullptr)
            std::memcpy(cgameGlob->refdef.vieworg, value, sizeof(float) * 3);
    } else if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum)) {
        std::memcpy(cl->viewangles, value, sizeof(float) * 3);
    }
}

// The entity counts only in free camera, with the lock on and a number below ENTITYNUM_NONE.
// ENTITYNUM_NONE is the answer for no entity and is itself written to the clip, which is how the
// reader learns that the lock ended.
int CurrentOffsetEntity(const DemoPlayback &p)
{
    if (p.cameraMode == DEMO_CAMERA_MODE_FREECAM && p.freeCameraLocked && p.freeCameraLockedEntity >= 0 &&
        p.freeCameraLockedEntity < ENTITYNUM_NONE)
        return p.freeCameraLockedEntity;
    return ENTITYNUM_NONE;
}

int SnapshotMessageNum(int localClientNum)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    return cl ? cl->snap.messageNum : 0;
}

bool IsSegmentIndex(const DemoPlayback &p, int index)
{
    return index >= 0 && index < p.segmentCount;
}

void ClearSegment(DemoSegment &segment)
{
    std::memset(&segment, 0, sizeof(segment));
}

// The number is padded to two digits, so 3 gives the translated text followed by 03. A text too
// long for the name is cut and still ends in a zero byte.
void NameSegment(DemoSegment &segment, const char *key, int number)
{
    std::snprintf(segment.name, sizeof(segment.name), "%s%02d", UI_TranslateString(key), number);
}

// The rest of the message after its last byte-aligned write, as the next block.
bool FlushClipRecordMsg(int localClientNum, DemoPlayback &p, bool upload)
{
    // The end-of-block mark must be the last thing in a block, so nothing may be written to the
    // message between it and the append. The append empties the message only when it succeeds.
    MSG_WriteBits(&p.clipRecordMsg, DEMO_MSG_END_OF_BLOCK, DEMO_MSG_TYPE_BITS);
    return Demo_AppendClipBlock(localClientNum, p.clipRecordMsg.data, p.clipRecordMsg.cursize, upload);
}

void ResetClipRecordMsg(DemoPlayback &p)
{
    MSG_Init(&p.clipRecordMsg, p.clipRecordMsgBuf, sizeof(p.clipRecordMsgBuf));
}

// Reads one block of the clip record buffer at the index into demo.msg; false when it is not a
// whole block of the buffer.
bool ReadClipBlockAt(DemoPlayback &p, int *index)
{
    const int at = *index;
    if (at < 0 || at + DEMO_BLOCK_HEAD_SIZE > p.clipRecordBufIndex)
        return false;
    uint32_t words[2];
    std::memcpy(words, p.clipRecordBuf + at, sizeof(words));
    const int compressed = static_cast<int>(Demo_FileWord(words[0]));
    const int uncompressed = static_cast<int>(Demo_FileWord(words[1]));
    // Both sizes come out of the buffer and are checked before anything is read or inflated. The
    // last test measures against what is left behind the head: with 100 bytes recorded, the index
    // at 60 and a head of two 32-bit words, at most 32 compressed bytes pass.
    if (compressed <= 0 || compressed > DEMO_MAX_BLOCK_SIZE || uncompressed < 0 || uncompressed > DEMO_MAX_BLOCK_SIZE ||
        compressed > p.clipRecordBufIndex - at - DEMO_BLOCK_HEAD_SIZE)
        return false;
    uint8_t *const out = demo.msgBuffers[0];
    const int inflated = Com_ZlibDecompress(p.clipRecordBuf + at + DEMO_BLOCK_HEAD_SIZE, compressed, out,
                                            DEMO_MSG_BUFFER_SIZE);
    // The inflated size has to match the head exactly. The index moves on only after this test, so
    // a failed read leaves it where it was.
    if (inflated != uncompressed)
        return false;
    MSG_InitReadOnly(&demo.msg, out, inflated);
    *index = at + DEMO_BLOCK_HEAD_SIZE + compressed;
    return true;
}

int SegmentEnd(const DemoSegment &segment)
{
    return segment.start + segment.size;
}

void StartPreviewAt(int localClientNum, DemoPlayback &p);
} // namespace

// Keeps the caller's two buffers without allocating or clearing them. Either may be null:
// recording and merging each check for their buffer and refuse without it. Old segment records are
// forgotten through the count alone; each is cleared when a recording next takes its slot.
void Demo_InitClipRecord(DemoPlayback &p, uint8_t *recordBuffer, uint8_t *mergeBuffer)
{
    p.clipRecordBuf = recordBuffer;
    p.clipMergeBuf = mergeBuffer;
    p.clipState = DEMO_CLIP_STATE_IDLE;
    p.clipRecordBufIndex = 0;
    p.segmentCount = 0;
    p.clipPreviewSegmentNumber = -1;
    p.clipTimeScale = 1.0f;
    p.clipHighlightReelPriority = -1;
    p.highlightReelPriority = -1;
    p.clipOffsetEntity = ENTITYNUM_NONE;
    p.fadeStartTime = -1;
    p.highlightReelCurrentEvent = -1;
    ResetClipRecordMsg(p);
    s_upload = {};
}

bool Demo_IsClipRecording()
{
    const DemoPlayback *p = Demo_GetPlayback();
    return p && p->clipState == DEMO_CLIP_STATE_RECORDING;
}

bool Demo_IsClipPreviewRunning()
{
    const DemoPlayback *p = Demo_GetPlayback();
    return Demo_IsPlaying() && p && p->clipState == DEMO_CLIP_STATE_PREVIEWING;
}

// The clip's clock runs on during recording even while the film is paused, so a still view
// recorded for two seconds adds 2000. When a clip file plays, the clock stops with the pause. Zero
// and negative steps are ignored, so it never runs backwards here.
void Demo_AdvanceClipTime(int msec)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || msec <= 0)
        return;
    if (p->clipState == DEMO_CLIP_STATE_RECORDING || (Demo_IsClipPlaying() && !Demo_IsTimePaused()))
        p->clipTime += msec;
}

int Demo_GetClipTime()
{
    const DemoPlayback *p = Demo_GetPlayback();
    return p ? p->clipTime : 0;
}

int Demo_GetSegmentCount()
{
    const DemoPlayback *p = Demo_GetPlayback();
    return p ? p->segmentCount : 0;
}

int Demo_GetClipState()
{
    const DemoPlayback *p = Demo_GetPlayback();
    return p ? p->clipState : DEMO_CLIP_STATE_IDLE;
}

// Changes nothing, so it can be asked at any time. The refusals differ in how they show: some
// print to the console, the two size limits open an error popup, and a missing playback, a playing
// clip file or a waiting segment refuse silently.
bool Demo_CanStartClipRecord(int localClientNum)
{
    const DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return false;
    auto refuse = [](const char *text) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "%s", text);
        return false;
    };
    if (p->clipState != DEMO_CLIP_STATE_IDLE && p->clipState != DEMO_CLIP_STATE_STOPPED)
        return refuse("The clip system is doing some process. So, cant start record.\n");
    if (p->completed)
        return refuse("We cannot start record a clip for a demo that is completed\n");
    if (Demo_IsClipPlaying())
        return false;
    if (Demo_IsClipPreviewRunning())
        return refuse("We cannot start a clip record in a demo that is being previewed\n");
    if (IsDollyEditMode(*p))
        return refuse("Cannot start clip record when in edit mode.\n");
    if (!p->clipRecordBuf)
        return refuse("Cannot start clip record since mainClipRecordingBuf is not allocated\n");
    if (p->segmentCount >= DEMO_MAX_SEGMENTS) {
        Demo_ShowError(localClientNum, "MENU_ERROR", "MENU_DEMO_MAX_SEGMENTS_REACHED");
        return false;
    }
    // Demo_WriteClipFrame stops a running recording at this same limit, so one started beyond it
    // would end at its first frame.
    if (p->clipRecordBufIndex >= DEMO_CLIP_START_LIMIT) {
        Demo_ShowError(localClientNum, "MENU_ERROR", "MENU_DEMO_MAX_CLIP_FILESIZE_REACHED");
        return false;
    }
    // A segment still waiting to be saved or discarded blocks a new one.
    return !p->pendingSegmentSave;
}

bool Demo_StartClipRecord(int localClientNum)
{
    if (!Demo_CanStartClipRecord(localClientNum))
        return false;
    DemoPlayback &p = *demo.playback;
    // Kept for a discard, which puts the buffer and the clock back to here. It is taken before the
    // opening block is written, so for the first segment it is 0 and a discard removes the opening
    // block too.
    p.clipStartIndex = p.clipRecordBufIndex;
    p.clipTimeAtSegmentStart = p.clipTime;
    Demo_BeginClipRecordMsg(localClientNum, p.clipRecordBufIndex == 0);
    // A buffer still empty means that the opening block could not be appended. Nothing is pending
    // yet at this point, so the recording can simply be started again.
    if (p.clipRecordBufIndex == 0)
        return false;
    // The record behind the last saved segment. segmentCount is not raised until the segment is
    // saved, so until then the record counts as pending and no index check accepts it.
    DemoSegment &segment = p.segments[p.segmentCount];
    ClearSegment(segment);
    // Behind the opening block. If that block took 5000 bytes, the first segment starts at 5000
    // while clipStartIndex stays 0.
    segment.start = p.clipRecordBufIndex;
    NameSegment(segment, "MENU_SEGMENT", p.segmentCount + 1);
    Demo_StartFade(localClientNum, DEMO_FADE_TRANSITION);
    // Must come before anything of the segment is played or written: discarding the segment
    // returns the film to this point.
    Demo_GenerateRestorePoint(localClientNum, 0);
    p.pendingSegmentSave = 1;
    // Written while the state is not yet recording. The client command then goes out without a
    // player state, which could only be coded against a state kept from before this segment; the
    // first frame's full snapshot sets that base for later deltas.
    Demo_WriteClipFirstFrame(localClientNum);
    p.clipState = DEMO_CLIP_STATE_RECORDING;
    Demo_DebugPrintf(DEMO_DEBUG_CLIPS, "Clip: Starting clip Recording\n");
    return true;
}

void Demo_BeginClipRecordMsg(int localClientNum, bool firstSegment)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    ResetClipRecordMsg(*p);
    if (!firstSegment)
        return;
    // A new clip starts from the film's match strings and a default name.
    Demo_FillFileInfoFromFooter(Demo_GetClipFileInfo());
    Demo_WriteHeader(&p->clipRecordMsg, true);
    Demo_WriteClipGamestate(localClientNum);
    if (!FlushClipRecordMsg(localClientNum, *p, false))
        return;
    // Everything before this index is the opening block. Merging rewrites the buffer from here on,
    // and the upload sends the part before it first. It works because the opening block is flushed
    // by itself, with no segment data in the same block.
    p->clipHeaderSize = p->clipRecordBufIndex;
}

namespace {
// The client's baselines, coded as the game state carries them.
void WriteClipBaselines(msg_t *msg, const ClientActive &cl)
{
    static const entity_state_t s_none = {};
    SnapshotWriteInfo info = {};
    info.clientNum = -1;
    info.archived = true;
    info.useDemoTables = true;
    for (int number = 0; number < CLIENT_MAX_ENTITIES; ++number) {
        const entity_state_t &baseline = cl.entityBaselines[number];
        // A baseline whose bytes are all zero is left out, so an entity number missing from the
        // message has an empty baseline.
        if (!std::memcmp(&baseline, &s_none, sizeof(baseline)))
            continue;
        MSG_WriteByte(msg, svc_baseline);
        MSG_WriteBaselineEntity(&info, msg, 0, &baseline);
    }
}

// The world blocks: dynamic entities, no destructible, ropes, glass, the game-type settings.
void WriteClipWorld(msg_t *msg)
{
    MSG_WriteByte(msg, svc_dynentstate);
    DynEnt_WriteDemoStates(msg);
    MSG_WriteByte(msg, svc_destructiblestate);
    MSG_WriteShort(msg, ENTITYNUM_NONE);
    MSG_WriteByte(msg, svc_ropestate);
    Rope_WriteDemoStates(msg);
    MSG_WriteByte(msg, svc_glassstate);
    if (clGlasses)
        GlassCl_WriteDemoSnapshot(clGlasses, msg);
    MSG_WriteInt64(msg, 0);
    Com_GametypeSettings_WriteToMsg(msg);
    MSG_WriteLong(msg, BG_GetSharedGameStamp());
    MSG_WriteByte(msg, svc_EOF);
}

// The client's game state as its parser reads it, from what the client holds now.
void WriteClipGamestateMessage(msg_t *msg, const ClientActive &cl, const ClientConnection &clc)
{
    // The fields carry no labels: the order of these writes is the format. A field added, dropped
    // or moved here has to change in the client's parser too, or everything after it is read
    // wrongly.
    MSG_WriteLong(msg, clc.reliableSequence);
    MSG_WriteByte(msg, svc_gamestate);
    MSG_WriteLong(msg, clc.serverCommandSequence);
    MSG_WriteString(msg, demo.footer.info.mapname);
    MSG_WriteString(msg, demo.footer.info.gametype);
    for (int i = 0; i < 3; ++i)
        MSG_WriteLong(msg, 0);
    // This field is present only from that version on, so the message's layout depends on the
    // version. Zero stands for no map loaded.
    if (Demo_IsVersionAtLeast(DEMO_VERSION))
        MSG_WriteLong(msg, static_cast<int32_t>(Com_IsBspLoaded() ? Com_GetBspChecksum() : 0));
    MSG_WriteLong(msg, cls.gameState.headerWords[4]);
    MSG_WriteLong(msg, cls.gameState.headerWords[5]);
    MSG_WriteLong(msg, CCS_GetChecksum());
    Demo_WriteConfigStrings(msg);
    // The baselines are coded around the film's map centre.
    Demo_ApplyMapCenter();
    WriteClipBaselines(msg, cl);
    MSG_WriteByte(msg, svc_gameinformation);
    MSG_WriteLong(msg, cls.gameState.gameInformation);
    MSG_WriteByte(msg, svc_EOF);
    MSG_WriteLong(msg, clc.clientNum);
    MSG_WriteLong(msg, clc.checksumFeed);
    WriteClipWorld(msg);
}
} // namespace

void Demo_WriteClipGamestate(int localClientNum)
{
    DemoPlayback *p = Demo_GetPlayback();
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!p || !cl || !clc)
        return;
    // Static, so the function must not be entered twice at once. It is cleared on each call, so
    // nothing of an earlier game state is left in it.
    static uint8_t s_buffer[DEMO_MSG_BUFFER_SIZE];
    std::memset(s_buffer, 0, sizeof(s_buffer));
    msg_t gamestate;
    MSG_Init(&gamestate, s_buffer, sizeof(s_buffer));
    MSG_ClearLastReferencedEntity(&gamestate);
    WriteClipGamestateMessage(&gamestate, *cl, *clc);
    ASSERT_MSG(gamestate.cursize >= 4, "(msg.cursize >= 4)");
    if (gamestate.overflowed)
        return;
    msg_t *msg = &p->clipRecordMsg;
    MSG_WriteBits(msg, DEMO_MSG_SERVER_MESSAGE, DEMO_MSG_TYPE_BITS);
    MSG_WriteLong(msg, 0);
    MSG_WriteMessageAligned(msg, &gamestate);
    Demo_DebugPrintf(DEMO_DEBUG_CLIPS, "DEMO: Clip Gamestate Type: %d Client: %d Size: %d msgSeq: 0\n",
                     static_cast<int>(DEMO_MSG_SERVER_MESSAGE), Demo_GetViewedClient(), gamestate.cursize);
}

void Demo_WriteClipFirstFrame(int localClientNum)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    // Forces every command out with its full value. A segment can be moved, previewed alone or
    // follow any other, so its first frame may not rely on a value sent earlier in the clip.
    p->forceClipCommands = 1;
    Demo_FlushAndWriteClipCommands(&p->clipRecordMsg, localClientNum, true);
    Demo_GenerateUncompressedSnapshot(localClientNum, &p->clipRecordMsg, false);
    // The film's next snapshots go into the clip as deltas from this one.
    if (const player_state_t *viewed = Demo_GetLastPlayerState(Demo_GetViewedClient()))
        p->clipPlayerState = *viewed;
}

// Compresses first, checks the room, and only then copies and moves the index on, so a false
// result leaves the recorded data and the index as they were. The index thus always stands at a
// block edge, which is what lets segments be cut out, moved and joined by start and size.
bool Demo_AppendClipBlock(int localClientNum, const uint8_t *data, int size, bool upload)
{
    (void)localClientNum;
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || !p->clipRecordBuf || size <= 0 || size > DEMO_MAX_BLOCK_SIZE)
        return false;
    if (!Demo_CompressBlockInto(&s_clipBlock, data, size))
        return false;
    const int room = DEMO_CLIP_BUFFER_SIZE - p->clipRecordBufIndex;
    // The head needs room as well as the data: with 1000 bytes left and a head of 8, a compressed
    // size of 992 still fits and 993 does not.
    if (DEMO_BLOCK_HEAD_SIZE + s_clipBlock.compressedSize > room)
        return false;
    const int at = p->clipRecordBufIndex;
    p->clipRecordBufIndex += Demo_CopyBlockToBuffer(&s_clipBlock, p->clipRecordBuf + at, room);
    if (upload)
        Demo_SaveToStreamBuffer(p->clipRecordBuf + at, p->clipRecordBufIndex - at);
    ResetClipRecordMsg(*p);
    return true;
}

void Demo_FlushAndWriteClipCommands(msg_t *msg, int localClientNum, bool commit)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    // Only the clip's own record message is cut into blocks; any other message is left whole. The
    // cut comes before the commands, so a frame's commands are never split between two blocks.
    if (msg == &p->clipRecordMsg && msg->cursize > DEMO_CLIP_BLOCK_CUT)
        FlushClipRecordMsg(localClientNum, *p, false);
    Demo_WriteClipCommands(localClientNum, msg, commit);
}

// Compares the present state with the value last committed for each setting and writes what
// differs, or everything when forced. Without commit the remembered values stay, so the next
// committed write still sees the same differences and the clip misses none of them.
void Demo_WriteClipCommands(int localClientNum, msg_t *msg, bool commit)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    const bool force = p->forceClipCommands != 0;
    const int client = Demo_GetViewedClient();
    if (force || client != p->clipClient) {
        BeginCommand(msg, DEMO_CLIP_CMD_SET_CLIENT);
        MSG_WriteByte(msg, client);
        // The clip's reader moves the state it last read to the new client's slot.
        const player_state_t *to = Demo_GetLastPlayerState(client);
        // While the film is paused no new snapshot brings the new client's state, so it is sent
        // here, coded against clipPlayerState. That must be the state the clip's reader holds for
        // the client it views, which is why the copy is renewed along with each committed write.
        if (Demo_IsClipRecording() && Demo_IsTimePaused() && to) {
            MSG_WriteBit1(msg);
            SnapshotWriteInfo info = {};
            info.clientNum = -1;
            info.archived = true;
            info.useDemoTables = true;
            MSG_WriteDeltaPlayerstate(&info, msg, Demo_GetSnapshotTime(localClientNum), &p->clipPlayerState, to);
            if (commit)
                p->clipPlayerState = *to;
        } else {
            MSG_WriteBit0(msg);
        }
        if (commit)
            p->clipClient = static_cast<uint8_t>(client);
    }
    if (force || p->timeScale != p->clipTimeScale) {
        BeginCommand(msg, DEMO_CLIP_CMD_SET_TIMESCALE);
        MSG_WriteQuantizedFloat(msg, p->timeScale, 0.0f, DEMO_MAX_CLIP_TIMESCALE, DEMO_TIMESCALE_BITS);
        if (commit)
            p->clipTimeScale = p->timeScale;
    }
    if (force || p->fov != p->clipFov) {
        BeginCommand(msg, DEMO_CLIP_CMD_SET_FOV);
        WriteFloat(msg, p->fov);
        if (commit)
            p->clipFov = p->fov;
    }
    // Must come before the camera vectors: the reader uses the mode it has just read to decide
    // whether a vector also becomes the free camera's own pose.
    if (force || p->cameraMode != p->clipCameraMode) {
        BeginCommand(msg, DEMO_CLIP_CMD_SET_CAMERA_MODE);
        MSG_WriteByte(msg, p->cameraMode);
        if (commit)
            p->clipCameraMode = p->cameraMode;
    }
    const bool thirdOrFree = p->cameraMode != DEMO_CAMERA_MODE_FIRSTPERSON;
    const int offsetEntity = CurrentOffsetEntity(*p);
    // Third person and free camera send a sample with every write, moved or not. First person
    // sends one only when forced, so that a segment starts with a known camera.
    if (force || thirdOrFree) {
        if (offsetEntity != ENTITYNUM_NONE) {
            BeginCommand(msg, DEMO_CLIP_CMD_SET_CAMERA_TRANSFORM);
            // The locked camera's sample: its offset from the entity and its angles.
            const bool changed = force || !SameVector(p->freeCamTransformOffset, p->clipTransformOffset) ||
                                 !SameVector(p->freeCamTransformAngles, p->clipTransformAngles);
            // The transform is kept relative to the locked entity. While that entity moves and the
            // camera keeps its place beside it, the offset is unchanged and one 0 bit is enough.
            MSG_WriteBitChecked(msg, changed ? 1 : 0);
            if (changed) {
                for (int i = 0; i < 3; ++i)
                    WriteFloat(msg, p->freeCamTransformOffset[i]);
                for (int i = 0; i < 3; ++i)
                    WriteFloat(msg, p->freeCamTransformAngles[i]);
                if (commit) {
                    std::memcpy(p->clipTransformOffset, p->freeCamTransformOffset, sizeof(p->clipTransformOffset));
                    std::memcpy(p->clipTransformAngles, p->freeCamTransformAngles, sizeof(p->clipTransformAngles));
                }
            }
        }
        float origin[3];
        float angles[3];
        CurrentCamera(localClientNum, *p, origin, angles);
        WriteVectorCommand(msg, DEMO_CLIP_CMD_SET_CAMERA_ORIGIN, origin,
                           p->clipCameraOrigin, force, commit);
        WriteVectorCommand(msg, DEMO_CLIP_CMD_SET_CAMERA_ANGLES, angles,
                           p->clipCameraAngles, force, commit);
    }
    if (force || p->hideGameHud != p->clipHideHud) {
        BeginCommand(msg, DEMO_CLIP_CMD_HIDE_GAME_HUD);
        MSG_WriteBitChecked(msg, p->hideGameHud ? 1 : 0);
        if (commit)
            p->clipHideHud = p->hideGameHud;
    }
    if (force || p->highlightReelPriority != p->clipHighlightReelPriority) {
        BeginCommand(msg, DEMO_CLIP_CMD_SET_HIGHLIGHT_REEL_PRIORITY);
        MSG_WriteLong(msg, p->highlightReelPriority);
        if (commit)
            p->clipHighlightReelPriority = p->highlightReelPriority;
    }
    // Sent with forced writes only. The film's time may jump between two segments, so the reader
    // must drop the deltas and the world it built from what came before.
    if (force) {
        BeginCommand(msg, DEMO_CLIP_CMD_RESET_SNAPSHOT_DATA);
        MSG_WriteLong(msg, SnapshotMessageNum(localClientNum));
    }
    // Has to follow the reset command: a clip being played clears its offset entity on the reset,
    // and an entity sent earlier would be lost.
    if (force || thirdOrFree) {
        BeginCommand(msg, DEMO_CLIP_CMD_SET_CAMERA_OFFSET_ENTITY);
        // Ten bits hold 0 to 1023, so ENTITYNUM_NONE and every entity number below it must fit.
        // The reader takes ten bits as well.
        MSG_WriteBits(msg, offsetEntity, 10);
        if (commit)
            p->clipOffsetEntity = offsetEntity;
    }
    const bool paused = Demo_IsTimePaused();
    if (force || paused != (p->clipPaused != 0)) {
        BeginCommand(msg, DEMO_CLIP_CMD_SET_PAUSED_STATE);
        MSG_WriteBitChecked(msg, paused ? 1 : 0);
        if (commit)
            p->clipPaused = paused ? 1 : 0;
    }
    // A single write uses the request up, so the commands after it go back to sending only what
    // changed.
    p->forceClipCommands = 0;
}

// Reads the body of one command, the type bits being gone already, and returns its number so that
// the caller can tell the end of a frame. When live, a camera sample becomes the target of a
// movement from the previous one; otherwise the camera is set to it at once. Damaged input ends in
// RefuseClip, so a return means that the command was read whole.
int Demo_ReadClipCommand(int localClientNum, msg_t *msg, bool live)
{
    DemoPlayback *p = Demo_GetPlayback();
    const int command = MSG_ReadByte(msg);
    // Also guards the name table, which is indexed with this number at the end.
    if (!p || msg->overflowed || command < 0 || command > DEMO_CLIP_CMD_SET_HIGHLIGHT_REEL_PRIORITY)
        RefuseClip();
    const bool clipPlayback = Demo_IsClipPlaying() || Demo_IsClipPreviewRunning();
    switch (command) {
    case DEMO_CLIP_CMD_SET_CLIENT: {
        const int client = MSG_ReadByte(msg);
        const int withState = MSG_ReadBit(msg);
        // The header's client count comes from the file, so it is capped at the number of slots
        // there are.
        const int maxClients = demo.header.maxClients < DEMO_MAX_CLIENTS ? demo.header.maxClients : DEMO_MAX_CLIENTS;
        if (msg->overflowed || client >= maxClients)
            RefuseClip();
        // The new client's slot takes the viewed client's state, coded against it when sent.
        const int viewed = Demo_GetViewedClient();
        player_state_t *from = Demo_GetLastPlayerStateSlot(viewed);
        player_state_t *slot = Demo_GetLastPlayerStateSlot(client);
        if (withState && (!from || !slot))
            RefuseClip();
        if (from && slot) {
            static player_state_t s_read;
            // The delta is read into a copy. A message that runs out in the middle is refused
            // before either client's slot has been touched.
            s_read = *from;
            if (withState) {
                const player_state_t base = *from;
                MSG_ReadDeltaPlayerstate(localClientNum, msg, Demo_GetSnapshotTime(localClientNum), &base, &s_read,
                                         false);
                if (msg->overflowed)
                    RefuseClip();
            }
            // The state moves instead of being doubled: the client viewed before is left with an
            // empty slot.
            if (viewed != client)
                std::memset(from, 0, sizeof(*from));
            *slot = s_read;
            if (withState) {
                // The slot keeps the recorded times for the next delta; the view plays on the clip's.
                static player_state_t s_shown;
                s_shown = s_read;
                if (Demo_IsClipPlaying())
                    Demo_RetimePlayerState(&s_shown, p->lastRecordedServerTime, p->clipSnapshotTime);
                Demo_ApplyViewedPlayerState(localClientNum, s_shown);
            }
        }
        if (demo_client)
            Dvar_SetInt(demo_client, client);
        break;
    }
    case DEMO_CLIP_CMD_SET_TIMESCALE: {
        const float scale = MSG_ReadQuantizedFloat(msg, 0.0f, DEMO_MAX_CLIP_TIMESCALE, DEMO_TIMESCALE_BITS);
        if (msg->overflowed)
            RefuseClip();
        Demo_SetTimeScale(scale);
        break;
    }
    case DEMO_CLIP_CMD_SET_FOV:
        p->fov = ReadFloat(msg);
        break;
    case DEMO_CLIP_CMD_SET_CAMERA_MODE: {
        const int mode = MSG_ReadByte(msg);
        if (msg->overflowed || mode >= DEMO_CLIP_CAMERA_MODES)
            RefuseClip();
        p->clipCameraMode = mode;
        // The mode is remembered in any case, but applied to the view only once the client game is
        // up.
        if (CL_LocalClient_IsCGameInitialized(localClientNum))
            Demo_SetCameraMode(localClientNum, mode);
        if (clipPlayback)
            p->clipCameraNewSample = 1;
        break;
    }
    case DEMO_CLIP_CMD_SET_CAMERA_ORIGIN:
    case DEMO_CLIP_CMD_SET_CAMERA_ANGLES: {
        const bool origin = command == DEMO_CLIP_CMD_SET_CAMERA_ORIGIN;
        float *last = origin ? p->clipCameraOrigin : p->clipCameraAngles;
        // The camera moves from the sample it showed towards the one read now.
        std::memcpy(origin ? p->clipCameraPrevOrigin : p->clipCameraPrevAngles, last, sizeof(float) * 3);
        // With a 0 bit the sample stays, and the copy just made has set the previous one equal to
        // it. For samples 10, then 20, then unchanged, the pair of previous and current goes from
        // 10 and 20 to 20 and 20, and the camera rests.
        if (MSG_ReadBit(msg)) {
            ReadVector(msg, last);
            // Outside the normal run there is no movement to continue. The previous sample takes
            // the new value too, so the camera cuts there and does not glide from where it was.
            if (!live) {
                std::memcpy(origin ? p->clipCameraPrevOrigin : p->clipCameraPrevAngles, last, sizeof(float) * 3);
                ApplyCameraAtOnce(localClientNum, origin, last);
            }
            // The free camera's own pose is taken over as well, so whoever steers it next goes on
            // from this place.
            if (!live && p->clipCameraMode == DEMO_CAMERA_MODE_FREECAM)
                std::memcpy(command == DEMO_CLIP_CMD_SET_CAMERA_ORIGIN ? p->freeCamOrigin : p->freeCamAngles, last,
                            sizeof(float) * 3);
            if (live)
                p->clipCameraNewSample = 1;
        }
        break;
    }
    case DEMO_CLIP_CMD_SET_CAMERA_TRANSFORM:
        // The locked camera's samples follow the same scheme as the origin and angles: shift
        // first, then read if the bit says so, and cut when not live. Offset and angles share one
        // bit and are sent together.
        std::memcpy(p->clipTransformPrevOffset, p->clipTransformOffset, sizeof(p->clipTransformOffset));
        std::memcpy(p->clipTransformPrevAngles, p->clipTransformAngles, sizeof(p->clipTransformAngles));
        if (MSG_ReadBit(msg)) {
            ReadVector(msg, p->clipTransformOffset);
            ReadVector(msg, p->clipTransformAngles);
            if (!live) {
                std::memcpy(p->clipTransformPrevOffset, p->clipTransformOffset, sizeof(p->clipTransformOffset));
                std::memcpy(p->clipTransformPrevAngles, p->clipTransformAngles, sizeof(p->clipTransformAngles));
            }
            if (live)
                p->clipCameraNewSample = 1;
        }
        break;
    case DEMO_CLIP_CMD_SET_CAMERA_OFFSET_ENTITY:
        p->clipOffsetEntity = MSG_ReadBits(msg, 10);
        break;
    case DEMO_CLIP_CMD_HIDE_GAME_HUD:
        p->clipHideHud = static_cast<uint8_t>(MSG_ReadBit(msg));
        // A clip shows or hides the game HUD as its recording did.
        if (clipPlayback)
            p->hideGameHud = p->clipHideHud;
        break;
    case DEMO_CLIP_CMD_RESET_SNAPSHOT_DATA: {
        const int messageNum = MSG_ReadLong(msg);
        if (msg->overflowed)
            RefuseClip();
        Demo_ResetDeltaTables();
        // One less than the recorded number, so that the snapshot itself counts as the next one:
        // with 500 recorded, 499 becomes the processed number and 500 is still to be handled.
        Demo_SetProcessedSnapshotNum(localClientNum, messageNum - 1);
        Demo_ResetWorld(localClientNum, 0);
        Demo_SetWorldReset(true);
        if (Demo_IsClipPlaying()) {
            p->clipOffsetEntity = ENTITYNUM_NONE;
            p->clipCameraNewSample = 1;
        }
        if (Demo_IsClipPreviewRunning())
            p->resetTimeAfterParse = 1;
        break;
    }
    case DEMO_CLIP_CMD_SET_PAUSED_STATE:
        p->clipPaused = static_cast<uint8_t>(MSG_ReadBit(msg));
        break;
    case DEMO_CLIP_CMD_TRANSITION: {
        const int transition = MSG_ReadByte(msg);
        // Zero is what a cleared segment record holds. It is a plain cut, and no fade starts.
        if (transition != 0)
            Demo_StartTransitionFade(localClientNum, transition);
        break;
    }
    // Nothing to store: the command number returned tells the caller that the frame's commands are
    // complete.
    case DEMO_CLIP_CMD_END_OF_FRAME:
        break;
    case DEMO_CLIP_CMD_SET_HIGHLIGHT_REEL_PRIORITY:
        p->clipHighlightReelPriority = MSG_ReadLong(msg);
        break;
    }
    // Catches the cases above that read bits or a number without a check of their own. They may
    // already have stored the value, but the error ends the playback before it is used.
    if (msg->overflowed)
        RefuseClip();
    Demo_DebugPrintf(DEMO_DEBUG_CLIPS, "DEMO: r Clip Cmd: %s\n", CLIP_COMMAND_NAMES[command]);
    return command;
}

void Demo_WriteClipFrame(int localClientNum)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || p->clipState != DEMO_CLIP_STATE_RECORDING)
        return;
    // Tested before the frame is begun, so a recording that reaches the limit ends on a whole
    // frame.
    if (p->clipRecordBufIndex >= DEMO_CLIP_START_LIMIT) {
        Demo_StopClipRecord(localClientNum);
        return;
    }
    Demo_FlushAndWriteClipCommands(&p->clipRecordMsg, localClientNum, true);
    MSG_WriteBits(&p->clipRecordMsg, DEMO_MSG_CLIP_COMMAND, DEMO_MSG_TYPE_BITS);
    MSG_WriteByte(&p->clipRecordMsg, DEMO_CLIP_CMD_END_OF_FRAME);
}

void Demo_StopClipRecord(int localClientNum)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || p->clipState != DEMO_CLIP_STATE_RECORDING) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "%s", NOT_RECORDING);
        return;
    }
    p->clipState = DEMO_CLIP_STATE_STOPPED;
    // Writes out what has gathered since the last block. Until this is done the end of the segment
    // is not in the buffer, and neither its size nor a preview would include it.
    FlushClipRecordMsg(localClientNum, *p, false);
    // Marks where the film stood when recording ended. Saving the segment, or ending a preview of
    // it, comes back here, while discarding it goes back to point 0.
    Demo_GenerateRestorePoint(localClientNum, 1);
    if (Demo_IsCreateHighlightReelMode() && p->highlightReelGenerating) {
        // A reel stopped in the middle of an event keeps only its whole events.
        Cbuf_AddText(localClientNum, p->highlightReelStopRequested ? "demo_savesegment 1\n" : "demo_savesegment 0\n");
    } else {
        // By hand, the choice between saving and discarding is left to the menu, and the film is
        // paused while it is open. A highlight reel answers for itself with the queued command
        // above.
        Demo_OpenMenu(localClientNum, "demo_save_clip");
        if (demo_pause && !Dvar_GetBool(demo_pause))
            Dvar_SetBool(demo_pause, true);
    }
    Demo_DebugPrintf(DEMO_DEBUG_CLIPS, "Clip: Paused clip Recording\n");
}

void Demo_SaveSegment(bool discard)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || !p->pendingSegmentSave)
        return;
    Demo_DebugPrintf(DEMO_DEBUG_CLIPS, "Clip: Saving clip\n");
    // A recording still running is stopped first, which flushes its last block; the size taken
    // below would otherwise miss it.
    if (p->clipState == DEMO_CLIP_STATE_RECORDING)
        Demo_StopClipRecord(0);
    if (discard) {
        // Discarding only moves the index and the clock back. The bytes stay in the buffer until
        // the next recording writes over them.
        p->clipRecordBufIndex = p->clipStartIndex;
        p->clipTime = p->clipTimeAtSegmentStart;
        // The clip's opening block goes with the first segment's data.
        if (p->segmentCount == 0)
            p->clipRecordBufIndex = p->clipHeaderSize = 0;
        Demo_RestoreFromRestorePoint(0, 0);
    } else {
        DemoSegment &segment = p->segments[p->segmentCount];
        // With a start of 5000 and the index at 9200 the size is 4200; a clock that went from 3000
        // to 8000 gives a duration of 5000.
        segment.size = p->clipRecordBufIndex - segment.start;
        segment.duration = p->clipTime - p->clipTimeAtSegmentStart;
        // A segment without data is not kept: the count stays, and the next recording takes the
        // same record.
        if (segment.size > 0) {
            if (Demo_IsCreateHighlightReelMode())
                Demo_FillHighlightReelSegment(segment);
            ++p->segmentCount;
            p->segmentsModified = 1;
        }
        if (!p->completed)
            Demo_RestoreFromRestorePoint(0, 1);
    }
    Demo_StartFade(0, DEMO_FADE_TRANSITION);
    // Clearing this is what lets Demo_CanStartClipRecord allow the next segment.
    p->pendingSegmentSave = 0;
}

void Demo_MoveSegment(int from, int to)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p) {
        Com_PrintError(CON_CHANNEL_CLIENT, "%s", NOT_INITED);
        return;
    }
    if (!IsSegmentIndex(*p, from)) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Bad segment source segment index %d\n", from);
        return;
    }
    if (!IsSegmentIndex(*p, to)) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Bad segment destination segment index %d\n", to);
        return;
    }
    if (from == to) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Source and destination segment index is the same\n");
        return;
    }
    // Records only: the clip data stays where it is.
    static DemoSegment s_moving;
    // The moved record is set aside, the ones between close up by one, and it goes into the gap.
    // Moving 0 to 2 in A B C D gives B C C D after the shift and B C A D at the end. From then on
    // the data's order in the buffer may differ from the playing order.
    s_moving = p->segments[from];
    if (from < to)
        std::memmove(&p->segments[from], &p->segments[from + 1], sizeof(DemoSegment) * static_cast<size_t>(to - from));
    else
        std::memmove(&p->segments[to + 1], &p->segments[to], sizeof(DemoSegment) * static_cast<size_t>(from - to));
    p->segments[to] = s_moving;
    p->segmentsModified = 1;
    Demo_DebugPrintf(DEMO_DEBUG_SEGMENT_EDITS, "Clip: Moved segment %d to %d\n", from, to);
}

void Demo_DeleteSegment(int index)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || !IsSegmentIndex(*p, index)) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Bad segment index %d\n", index);
        return;
    }
    // A copy, because the records are shifted over the original further down while its size and
    // duration are still needed.
    const DemoSegment removed = p->segments[index];
    const int end = SegmentEnd(removed);
    std::memmove(p->clipRecordBuf + removed.start, p->clipRecordBuf + end,
                 static_cast<size_t>(p->clipRecordBufIndex - end));
    for (int i = 0; i < p->segmentCount; ++i) {
        // Compares places in the buffer and not indices, since moved segments need not lie in
        // playing order. With segments of 100 bytes at 500, 600 and 700, removing the one at 600
        // puts the last at 600 and leaves the first at 500.
        if (p->segments[i].start > removed.start)
            p->segments[i].start -= removed.size;
    }
    std::memmove(&p->segments[index], &p->segments[index + 1],
                 sizeof(DemoSegment) * static_cast<size_t>(p->segmentCount - index - 1));
    --p->segmentCount;
    ClearSegment(p->segments[p->segmentCount]);
    p->clipRecordBufIndex -= removed.size;
    p->clipTime -= removed.duration;
    // Losing a segment is a change that can be uploaded, except when it was the last one: an empty
    // clip has nothing to save.
    p->segmentsModified = p->segmentCount > 0 ? 1 : 0;
    Demo_DebugPrintf(DEMO_DEBUG_SEGMENT_EDITS, "Clip: Deleted segment %d \n", index);
}

void Demo_DeleteClip()
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    // An index of 0 is what makes the next recording write a new opening block, so the header size
    // has to go with it.
    p->clipRecordBufIndex = 0;
    p->clipHeaderSize = 0;
    p->segmentCount = 0;
    p->clipTime = 0;
    p->pendingSegmentSave = 0;
    Demo_DebugPrintf(DEMO_DEBUG_CLIPS, "Clip: Deleting clip\n");
}

void Demo_SetSegmentTransition(int index, int transition)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || !IsSegmentIndex(*p, index)) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "Bad segment index %d\n", index);
        return;
    }
    // A transition is stored with the segment it leads out of, and nothing follows the last one.
    // Should a move put a segment with a transition at the end, merging, previewing and uploading
    // pass over it there.
    if (index == p->segmentCount - 1) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "Cant switch transitions for the last segment\n");
        return;
    }
    if (transition < DEMO_CLIP_TRANSITION_FIRST || transition > DEMO_CLIP_TRANSITION_LAST)
        return;
    p->segments[index].transition = transition;
    p->segmentsModified = 1;
}

// Builds a whole block of its own, holding the transition command, an end of frame and the
// end-of-block mark, so it fits between any two segments. Returns the bytes written, or 0 if it
// cannot be built or does not fit. It goes through the same s_clipBlock as recording, so the
// result is copied out before returning.
int Demo_BuildTransitionBlock(int transition, uint8_t *buffer, int capacity)
{
    uint8_t data[16];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    MSG_WriteBits(&msg, DEMO_MSG_CLIP_COMMAND, DEMO_MSG_TYPE_BITS);
    MSG_WriteByte(&msg, DEMO_CLIP_CMD_TRANSITION);
    MSG_WriteByte(&msg, transition);
    MSG_WriteBits(&msg, DEMO_MSG_CLIP_COMMAND, DEMO_MSG_TYPE_BITS);
    MSG_WriteByte(&msg, DEMO_CLIP_CMD_END_OF_FRAME);
    MSG_WriteBits(&msg, DEMO_MSG_END_OF_BLOCK, DEMO_MSG_TYPE_BITS);
    if (msg.overflowed || !Demo_CompressBlockInto(&s_clipBlock, msg.data, msg.cursize) ||
        DEMO_BLOCK_HEAD_SIZE + s_clipBlock.compressedSize > capacity)
        return 0;
    return Demo_CopyBlockToBuffer(&s_clipBlock, buffer, capacity);
}

void Demo_MergeSegments()
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    if (p->segmentCount < 2) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Cannot merge segments when theres less than two segments\n");
        return;
    }
    if (!p->clipMergeBuf) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Cannot merge segments since clipMergeBuf is not allocated.\n");
        return;
    }
    uint8_t transition[64];
    // A sample block, built for its size, which the limit check counts once for each gap: three
    // segments need two, so 10000 recorded bytes and a block of 40 make 10080 to compare. Checking
    // here means a refused merge has changed nothing.
    const int transitionSize = Demo_BuildTransitionBlock(DEMO_CLIP_TRANSITION_FADE, transition, sizeof(transition));
    if (transitionSize == 0 ||
        p->clipRecordBufIndex + (p->segmentCount - 1) * transitionSize > DEMO_CLIP_RECORD_LIMIT) {
        Demo_ShowError(0, "MENU_ERROR", "MENU_DEMO_UNABLE_TO_MERGE_DUE_TO_MAX_SIZE");
        return;
    }
    std::memset(p->clipMergeBuf, 0, DEMO_CLIP_BUFFER_SIZE);
    static DemoSegment s_merged;
    ClearSegment(s_merged);
    s_merged.thumbnailSize = p->segments[0].thumbnailSize;
    std::memcpy(s_merged.thumbnail, p->segments[0].thumbnail, sizeof(s_merged.thumbnail));
    int size = 0;
    int prioritySum = 0;
    for (int i = 0; i < p->segmentCount; ++i) {
        const DemoSegment &segment = p->segments[i];
        // Joined in the separate buffer because the playing order may differ from the order of the
        // data. Copying within the record buffer could overwrite a segment not yet reached.
        std::memcpy(p->clipMergeBuf + size, p->clipRecordBuf + segment.start, static_cast<size_t>(segment.size));
        size += segment.size;
        if (i + 1 < p->segmentCount)
            size += Demo_BuildTransitionBlock(segment.transition, p->clipMergeBuf + size, DEMO_CLIP_BUFFER_SIZE - size);
        prioritySum += segment.highlightReelPriority;
        for (int w = 0; w < DEMO_BOOKMARK_FLAG_WORDS; ++w)
            s_merged.eventFlags[w] |= segment.eventFlags[w];
        s_merged.duration += segment.duration;
    }
    // Must run while the segment records are still there, since it gathers the players from them.
    Demo_CollectTaggedPlayers();
    s_merged.taggedPlayerCount = p->clipTaggedPlayerCount;
    std::memcpy(s_merged.taggedPlayers, p->clipTaggedPlayers, sizeof(s_merged.taggedPlayers));
    // The plain average in whole numbers: priorities of 10, 5 and 5 give 6.
    s_merged.highlightReelPriority = prioritySum / p->segmentCount;
    NameSegment(s_merged, "MENU_MERGED_SEGMENT", 1);
    // The merged segment takes the place right behind the opening block, which is left as it was,
    // so the clip stays complete without being written anew.
    s_merged.start = p->clipHeaderSize;
    s_merged.size = size;
    std::memset(p->clipRecordBuf + p->clipHeaderSize, 0, static_cast<size_t>(DEMO_CLIP_BUFFER_SIZE - p->clipHeaderSize));
    std::memcpy(p->clipRecordBuf + p->clipHeaderSize, p->clipMergeBuf, static_cast<size_t>(size));
    for (DemoSegment &segment : p->segments)
        ClearSegment(segment);
    p->segments[0] = s_merged;
    p->segmentCount = 1;
    p->clipRecordBufIndex = p->clipHeaderSize + size;
}

void Demo_CollectTaggedPlayers()
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    // The list is rebuilt from nothing each time, so players who appeared only in a deleted
    // segment drop out.
    p->clipTaggedPlayerCount = 0;
    for (int i = 0; i < p->segmentCount; ++i) {
        const DemoSegment &segment = p->segments[i];
        const int count = segment.taggedPlayerCount < DEMO_MAX_TAGGED_PLAYERS ? segment.taggedPlayerCount
                                                                              : DEMO_MAX_TAGGED_PLAYERS;
        for (int t = 0; t < count; ++t)
            Demo_AddTaggedPlayer(p->clipTaggedPlayers, &p->clipTaggedPlayerCount, segment.taggedPlayers[t]);
    }
}

// Adds up saved segments only; one still waiting to be saved or discarded is not counted.
int Demo_GetTotalClipDuration()
{
    const DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return 0;
    int total = 0;
    for (int i = 0; i < p->segmentCount; ++i)
        total += p->segments[i].duration;
    return total;
}

bool Demo_HasModifiedSegments()
{
    const DemoPlayback *p = Demo_GetPlayback();
    // The count is asked too, because deleting the whole clip leaves the flag as it was.
    return p && p->segmentsModified && p->segmentCount > 0;
}

void Demo_PreviewClip()
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || p->segmentCount == 0)
        return;
    Demo_GenerateRestorePoint(0, 0);
    Demo_DebugPrintf(DEMO_DEBUG_CLIPS, "Clip: Starting clip previewing\n");
    // Set before the preview starts, which reads it: it keeps the start from clearing completed
    // and from fading, and lets the preview run on from one segment to the next.
    p->previewWholeClip = 1;
    p->completed = 0;
    Demo_StartClipPreview(0, 0);
    Demo_StartFade(0, DEMO_FADE_TRANSITION);
}

void Demo_PreviewSegment(int index)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    // A negative index previews the segment not yet saved. No restore point is taken for it,
    // because stopping the recording made point 1 and the preview returns there.
    if (index < 0) {
        if (p->pendingSegmentSave)
            Demo_StartClipPreview(0, -1);
        return;
    }
    // While a segment waits, the saved ones cannot be previewed: doing so would replace restore
    // point 0, which discarding the waiting segment goes back to.
    if (p->pendingSegmentSave)
        return;
    if (!IsSegmentIndex(*p, index)) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Bad segment index specified.\n");
        return;
    }
    // During a preview of the whole clip point 0 already holds the film's place; taking it again
    // would store a place inside the preview.
    if (!p->previewWholeClip)
        Demo_GenerateRestorePoint(0, 0);
    Demo_StartClipPreview(0, index);
}

namespace {
void StartPreviewAt(int localClientNum, DemoPlayback &p)
{
    if (!ReadClipBlockAt(p, &p.clipPreviewBufferIndex)) {
        Demo_EndClipPreview(localClientNum);
        return;
    }
    Demo_ResetDeltaTables();
    Demo_ClearBlockSkip();
    // Has to come before the resets below: the client's snapshot belongs to this segment only
    // after its first message is read, and the clocks, the processed number and the world are all
    // set from it.
    Demo_ReadNextMessage(localClientNum);
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (cl) {
        Demo_ResetClientTimes(localClientNum, cl->snap.serverTime);
        Demo_SetProcessedSnapshotNum(localClientNum, cl->snap.messageNum - 1);
        Demo_ResetWorld(localClientNum, cl->snap.serverTime);
    }
}
} // namespace

void Demo_StartClipPreview(int localClientNum, int segmentIndex)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || segmentIndex < -1 || (segmentIndex >= 0 && !IsSegmentIndex(*p, segmentIndex)))
        return;
    p->clipPreviewSegmentNumber = segmentIndex;
    Demo_DebugPrintf(DEMO_DEBUG_CLIPS, "Clip: Starting clip previewing\n");
    if (demo_pause)
        Dvar_SetBool(demo_pause, false);
    p->clipPaused = 0;
    if (!p->previewWholeClip)
        p->completed = 0;
    // The pending segment's record holds where its data starts.
    const int segment = segmentIndex < 0 ? p->segmentCount : segmentIndex;
    // With every record in use, the pending segment's index would lie one past the array.
    if (segment >= DEMO_MAX_SEGMENTS)
        return;
    p->clipPreviewBufferIndex = p->segments[segment].start;
    if (p->clipPreviewBufferIndex >= p->clipRecordBufIndex)
        return;
    // Set before the first block is read, since commands in it ask whether a preview is running,
    // and since a failed read ends the preview and must leave the state stopped.
    p->clipState = DEMO_CLIP_STATE_PREVIEWING;
    StartPreviewAt(localClientNum, *p);
    if (!p->previewWholeClip)
        Demo_StartFade(localClientNum, DEMO_FADE_TRANSITION);
}

// Puts the preview's next block into demo.msg. False means that the preview has been ended and the
// film restored, so the caller must not go on reading from the clip.
bool Demo_ReadNextClipPreviewBlock(int localClientNum)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return false;
    const int number = p->clipPreviewSegmentNumber;
    // The pending segment's size is filled in only when it is saved, so it runs to the end of the
    // recorded data.
    const int end = number < 0 ? p->clipRecordBufIndex : SegmentEnd(p->segments[number]);
    if (p->clipPreviewBufferIndex >= end) {
        if (number >= 0 && p->previewWholeClip && number + 1 < p->segmentCount) {
            const int transition = p->segments[number].transition;
            p->clipPreviewSegmentNumber = number + 1;
            p->clipPreviewBufferIndex = p->segments[number + 1].start;
            // Transition blocks are made only when merging or uploading; the record buffer holds
            // none between separate segments, so the fade is started directly.
            Demo_StartTransitionFade(localClientNum, transition);
        } else {
            Demo_EndClipPreview(localClientNum);
            return false;
        }
    }
    if (!ReadClipBlockAt(*p, &p->clipPreviewBufferIndex)) {
        Demo_EndClipPreview(localClientNum);
        return false;
    }
    return true;
}

void Demo_RequestPreviewStop()
{
    DemoPlayback *p = Demo_GetPlayback();
    if (p)
        p->previewStopRequested = 1;
}

void Demo_EndClipPreview(int localClientNum)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p)
        return;
    p->clipState = DEMO_CLIP_STATE_STOPPED;
    if (demo_pause)
        Dvar_SetBool(demo_pause, true);
    // The reader goes on in the film where the restore point left it.
    if (p->clipPreviewSegmentNumber < 0) {
        // The pending segment goes back to where its recording stopped and to the menu that
        // decides over it. The others return to the film's place before the preview and to the
        // segment list.
        Demo_RestoreFromRestorePoint(localClientNum, 1);
        Demo_OpenMenu(localClientNum, "demo_save_clip");
    } else {
        Demo_RestoreFromRestorePoint(localClientNum, 0);
        Demo_OpenMenu(localClientNum, "demo_manage_segments");
        p->previewWholeClip = 0;
    }
}

void Demo_SaveAndUploadClip(int slot)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p) {
        Com_PrintError(CON_CHANNEL_CLIENT, "%s", NOT_INITED);
        return;
    }
    if (p->clipState == DEMO_CLIP_STATE_IDLE) {
        Com_PrintError(CON_CHANNEL_CLIENT, "%s", NOT_RECORDING);
        return;
    }
    if (p->segmentCount == 0) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Cant save a clip with 0 segments.\n");
        return;
    }
    // The clip has to be longer than the minimum; one of exactly that length is refused.
    if (Demo_GetTotalClipDuration() <= DEMO_CLIP_MIN_UPLOAD_DURATION) {
        Demo_ShowError(0, "MENU_ERROR", "MENU_DEMO_TOTAL_DURATION_LESS_THAN_ONE");
        return;
    }
    Demo_UploadClip(0, slot);
}

namespace {
// The clip's upload shows in the stream record unless a film was still being sent when it began.
std::atomic<bool> s_clipOwnsStream;

void EndClipStream()
{
    // Reads and clears the flag in one step, so the stream is closed once even if two ends of the
    // upload arrive together, and a film's own stream is left alone.
    if (s_clipOwnsStream.exchange(false))
        Demo_EndUploadStream();
}

// The segments and their modified flag are kept, so the same clip can be sent again.
void UploadFailed()
{
    EndClipStream();
    if (DemoPlayback *p = Demo_GetPlayback())
        p->clipState = DEMO_CLIP_STATE_STOPPED;
    Demo_DebugPrintf(DEMO_DEBUG_CLIPS, "Clip: Clip upload failed.\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Demo_UploadClipFailure() - Clip upload failed.\n");
}

void UploadClipFailure(int controller)
{
    (void)controller;
    UploadFailed();
}

// The clip's upload record: its information, search tags and summary metadata.
DemoFileInfo s_uploadInfo;
// Kept outside Demo_UploadClip because the success callback writes the tags and the metadata into
// the summary after that function has returned.
LiveFileShareSearchTag s_uploadTags[LIVE_FILESHARE_MAX_TAGS];
int s_uploadTagCount;
uint8_t s_uploadMetadata[DEMO_METADATA_SIZE];

void UploadClipSummarySuccess(int controller)
{
    if (DemoPlayback *p = Demo_GetPlayback()) {
        p->clipState = DEMO_CLIP_STATE_STOPPED;
        // Cleared only when the summary is stored as well. If writing it fails, the clip still
        // counts as changed although its data was sent.
        p->segmentsModified = 0;
    }
    EndClipStream();
    LiveFileShare_ResetListings();
    Demo_DebugPrintf(DEMO_DEBUG_CLIPS, "Clip: Clip upload success.\n");
    Cbuf_AddText(controller, "userPublishNews TICKER_CLIPUPLOADED\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Demo_UploadClipSummarySuccess() - Clip summary upload finished..\n");
}

void UploadClipSuccess(int controller, uint64_t fileId)
{
    // The stored clip's summary: its first segment's thumbnail, the metadata and the tags.
    const DemoPlayback *p = Demo_GetPlayback();
    const DemoSegment *first = p && p->segmentCount > 0 ? &p->segments[0] : nullptr;
    // The stored size is held between 0 and the thumbnail buffer's size, and is 0 without a
    // segment, so the summary never reads past the image.
    const int thumbnailSize = first ? std::clamp(first->thumbnailSize, 0, static_cast<int>(DEMO_THUMBNAIL_SIZE)) : 0;
    const bool summaryWritten = Demo_WriteFileSummary(controller, fileId, first ? first->thumbnail : nullptr,
                                                      thumbnailSize, s_uploadMetadata, s_uploadTags, s_uploadTagCount);
    if (demo_enableClipRecordEvent && Dvar_GetBool(demo_enableClipRecordEvent))
        nbRecordEvent(controller, DEMO_CLIP_EVENT_TYPE, "CLIP{id:%lld,loc:%d,hl:%d}", static_cast<long long>(fileId),
                      DEMO_CLIP_EVENT_LOCATION, Demo_IsCreateHighlightReelMode() ? 1 : 0);
    Com_Printf(CON_CHANNEL_DONT_FILTER,
               "Demo_UploadClipSuccess() - Clip upload sucessful. fileID: %llu.. Now writing summary\n",
               static_cast<unsigned long long>(fileId));
    if (summaryWritten)
        UploadClipSummarySuccess(controller);
    else
        UploadFailed();
}

// The whole clip file, put together on the main thread before the upload task reads it on its own.
uint8_t s_uploadFile[static_cast<int>(DEMO_CLIP_BUFFER_SIZE) + static_cast<int>(DEMO_MSG_BUFFER_SIZE)];
int s_uploadFileSize;
std::atomic<int> s_uploadFileRead;

// Hands out the finished file in order and returns 0 at its end. For 250 bytes and a limit of 100
// the calls give 100, 100, 50 and 0.
int ReadUploadData(uint8_t *out, int maxBytes)
{
    const int at = s_uploadFileRead.load();
    const int n = std::min(maxBytes, s_uploadFileSize - at);
    if (n <= 0)
        return 0;
    std::memcpy(out, s_uploadFile + at, static_cast<size_t>(n));
    s_uploadFileRead.store(at + n);
    return n;
}

bool AssembleClipFile()
{
    // The footer is built in demo.memBlock, whose sizes the keyframes read as the film block's.
    const int compressedSize = demo.memBlock.compressedSize;
    const int uncompressedSize = demo.memBlock.uncompressedSize;
    // The destructor puts the two sizes back on every way out of the function.
    struct Restore {
        int compressed;
        int uncompressed;
        ~Restore()
        {
            demo.memBlock.compressedSize = compressed;
            demo.memBlock.uncompressedSize = uncompressed;
        }
    } restore{compressedSize, uncompressedSize};
    Demo_ReadClipUploadData(nullptr, 0, false);
    s_uploadFileSize = 0;
    s_uploadFileRead.store(0);
    const int capacity = static_cast<int>(sizeof(s_uploadFile));
    for (;;) {
        const int n = Demo_ReadClipUploadData(s_uploadFile + s_uploadFileSize, capacity - s_uploadFileSize, true);
        // Zero comes both at the end of the clip and when the buffer has no room left. Only the
        // state tells them apart: below 5, pieces are still missing and the file must not be sent.
        if (n <= 0)
            return s_upload.state >= 5;
        s_uploadFileSize += n;
    }
}
} // namespace

bool Demo_UploadClip(int controller, int slot)
{
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || p->segmentCount == 0)
        return false;
    // Brings the clip's player list up to date with the present segments before it is copied into
    // the upload's information.
    Demo_CollectTaggedPlayers();
    s_uploadInfo = *Demo_GetClipFileInfo();
    s_uploadInfo.originalFileId = Demo_GetDownloadFileId();
    s_uploadInfo.taggedPlayerCount = p->clipTaggedPlayerCount;
    std::memcpy(s_uploadInfo.taggedPlayers, p->clipTaggedPlayers, sizeof(s_uploadInfo.taggedPlayers));
    const int category = Com_SessionMode_IsZombiesGame() ? FILESHARE_CATEGORY_CLIP_ZM : FILESHARE_CATEGORY_CLIP_MP;
    s_uploadTagCount = 0;
    if (!Demo_AddUploadTags(category, s_uploadTags, &s_uploadTagCount, &s_uploadInfo, controller)) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "Clip generated invalid tags. Bailing out.\n");
        UploadFailed();
        return false;
    }
    if (!Demo_SetFileShareMetadata(DEMO_METADATA_SIZE, s_uploadMetadata, &s_uploadInfo, controller,
                                   Demo_GetTotalClipDuration(), false)) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "Could not set meta data for clip being uploaded. Bailing out.\n");
        UploadFailed();
        return false;
    }
    static char s_fileName[DEMO_FILE_NAME_SIZE + 8];
    std::snprintf(s_fileName, sizeof(s_fileName), "%s_c.demo", demo.name);
    LiveStorageFileShareWriteRequest request = {};
    request.slot = slot;
    if (!AssembleClipFile()) {
        UploadFailed();
        return false;
    }
    request.dataSize = s_uploadFileSize;
    request.fileName = s_fileName;
    request.category = category;
    request.tags = s_uploadTags;
    request.tagCount = s_uploadTagCount;
    request.metadata = s_uploadMetadata;
    request.metadataSize = DEMO_METADATA_SIZE;
    request.fileKind = DEMO_FILE_UPLOAD_MODE;
    request.readData = ReadUploadData;
    request.onSuccess = UploadClipSuccess;
    request.onFailure = UploadClipFailure;
    // Set only after the file is assembled, because restarting the hand-out clears the whole
    // record.
    s_upload.controller = controller;
    // Ready before the request: the upload task may finish before it returns.
    if (Demo_IsStreamFinished()) {
        Demo_OpenUploadStream(controller);
        s_clipOwnsStream.store(true);
    }
    // A refused request goes through UploadFailed, which also closes the stream opened just above.
    if (!LiveStorage_FileShare_WriteFile(controller, &request)) {
        UploadFailed();
        return false;
    }
    return true;
}

// Hands the clip file out piece by piece and remembers its place between calls. A call without
// continuing only starts over. Each call returns bytes of one piece, so fewer than asked for is
// not the end; only 0 is.
int Demo_ReadClipUploadData(uint8_t *out, int maxBytes, bool continuing)
{
    if (!continuing) {
        s_upload = {};
        return 0;
    }
    DemoPlayback *p = Demo_GetPlayback();
    if (!p || !out || maxBytes <= 0)
        return 0;
    for (;;) {
        const uint8_t *piece = nullptr;
        switch (s_upload.state) {
        case 0:
            piece = p->clipRecordBuf;
            s_upload.pieceSize = p->clipHeaderSize;
            break;
        case 1: {
            if (s_upload.segment >= p->segmentCount) {
                s_upload.state = 3;
                continue;
            }
            const DemoSegment &segment = p->segments[s_upload.segment];
            piece = p->clipRecordBuf + segment.start;
            s_upload.pieceSize = segment.size;
            break;
        }
        case 2:
            piece = demo.scratchBuffer;
            break;
        case 3:
            // The end block is built just behind the recorded data, in bytes that belong to no
            // segment.
            piece = p->clipRecordBuf + p->clipRecordBufIndex;
            break;
        case 4:
            piece = demo.scratchBuffer;
            break;
        default:
            return 0;
        }
        if (s_upload.offset == 0) {
            // Pieces built when they are reached.
            if (s_upload.state == 2) {
                s_upload.pieceSize = Demo_BuildTransitionBlock(p->segments[s_upload.segment].transition,
                                                               demo.scratchBuffer, sizeof(demo.scratchBuffer));
            } else if (s_upload.state == 3) {
                ResetClipRecordMsg(*p);
                MSG_WriteBits(&p->clipRecordMsg, DEMO_MSG_END_OF_DEMO, DEMO_MSG_TYPE_BITS);
                const int before = p->clipRecordBufIndex;
                const bool built =
                    Demo_AppendClipBlock(0, p->clipRecordMsg.data, p->clipRecordMsg.cursize, false);
                s_upload.pieceSize = built ? p->clipRecordBufIndex - before : 0;
                // The index goes back at once, so the end block never becomes part of the clip,
                // and more segments can be recorded after the upload. Its bytes stay readable
                // until then.
                p->clipRecordBufIndex = before;
            } else if (s_upload.state == 4) {
                // The scratch buffer held the transitions before, and each was handed out
                // completely by now. Nothing else may use it while a piece in it is only partly
                // sent.
                s_upload.pieceSize = Demo_WriteFooterToBuffer(&demo.footer, demo.scratchBuffer,
                                                              sizeof(demo.scratchBuffer), s_upload.duration);
            }
        }
        const int left = s_upload.pieceSize - s_upload.offset;
        // An empty piece ends here as well and is passed over without returning 0, which the
        // caller would take for the end.
        if (left <= 0) {
            s_upload.offset = 0;
            if (s_upload.state == 1) {
                // Added when the segment's last byte is out, so each segment counts once however
                // many calls it took.
                s_upload.duration += p->segments[s_upload.segment].duration;
                s_upload.state = s_upload.segment + 1 < p->segmentCount ? 2 : 3;
            } else if (s_upload.state == 2) {
                ++s_upload.segment;
                s_upload.state = 1;
            } else {
                ++s_upload.state;
            }
            continue;
        }
        const int n = left < maxBytes ? left : maxBytes;
        std::memcpy(out, piece + s_upload.offset, static_cast<size_t>(n));
        s_upload.offset += n;
        return n;
    }
}
