/*
 * Lets playback move through a demo by storing full snapshots and going back to them. A snapshot
 * that is due is built by Demo_GenerateKeyframe and then copied into a ring of entries by
 * Demo_StoreKeyframe, together with its block's file offset and the read state inside that block.
 * A jump picks an entry, seeks the file, parses the stored snapshot, resets the client's times and
 * world, and reads on to the present time. Restore points use the same parsing with buffers of
 * their own. The steps share demo.msg, demo.memBlock and demo.scratchBuffer, so their order
 * matters.
 */
#include "demo/demo_keyframe.h"

#include <climits>
#include <cstring>

#include "cgame/cg_fx_frame.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_dvars.h"
#include "demo/demo_file.h"
#include "demo/demo_format.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_retime.h"
#include "demo/demo_reader.h"
#include "demo/demo_client.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_lobby.h"
#include "demo/demo_menus.h"
#include "demo/demo_reel.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "qcommon/msg.h"
#include "qcommon/msg_netfields.h"
#include "universal/blackbox.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"

namespace {
enum : int {
    DEMO_PAUSED_FORWARD_STEP_MS = 700,
    DEMO_BACK_STEP_MS = 800,
    DEMO_FAST_BACK_STEPS = 3,
};
constexpr float DEMO_FAST_TIME_SCALE = 2.0f;

// -1 means that no keyframe has been stored yet, which makes the next snapshot due at once.
int s_lastKeyframeTime = -1;
// Set while a stored snapshot is being parsed, so that going back to a keyframe does not create
// another one.
bool s_parsingKeyframe;

DemoPlayback *Playback()
{
    return Demo_GetPlayback();
}

bool IsValidIndex(int index)
{
    return index >= 0 && index < DEMO_MAX_KEYFRAMES;
}

// The offset of the block now in demo.memBlock. The file-size counter stands behind that block, so
// with the counter at 1508 and 500 compressed bytes it started at 1508 - 500 - 8 = 1000.
// compressedSize must therefore still belong to the block last read.
int BlockStart()
{
    return Demo_GetFileSize() - demo.memBlock.compressedSize - DEMO_BLOCK_HEAD_SIZE;
}

// The footer entry of the viewed client around now: its connect and disconnect times (a client
// still connected at the end disconnects never).
struct Presence {
    // The caller sets now; FindPresence fills in the rest.
    int now;
    int connect;
    int disconnect;
    bool found;
};

// A client can have several entries, one for each stay. With stays 0 to 60000 and 90000 to the
// end, now = 100000 picks the second; now = 70000 lies in neither and falls back to the first,
// whose disconnect time then shows the caller that the moment is outside.
void FindPresence(Presence *presence)
{
    const int now = presence->now;
    const int viewed = Demo_GetViewedClient();
    const DemoConnectedPlayer *found = nullptr;
    for (int i = 0; i < demo.footer.connectedPlayerCount && i < DEMO_MAX_CONNECTED_PLAYERS; ++i) {
        const DemoConnectedPlayer &p = demo.footer.connectedPlayers[i];
        if (p.clientNum != viewed)
            continue;
        if (!found)
            found = &p;
        // The connect time belongs to the stay and the disconnect time does not. A disconnect time
        // of 0 means still connected.
        if (p.connectTime <= now && (p.disconnectTime == 0 || p.disconnectTime > now)) {
            found = &p;
            break;
        }
    }
    // Without an entry the window is open on both sides, -1 to INT_MAX, and found is false.
    presence->connect = found ? found->connectTime : -1;
    presence->disconnect = found && found->disconnectTime != 0 ? found->disconnectTime : INT_MAX;
    presence->found = found != nullptr;
}

// A clip file has one viewed client for its whole time: no presence window, now its clip time.
Presence ViewedPresence(int localClientNum)
{
    if (demo.header.isClip && demo.playback)
        return {demo.playback->clipTime, -1, INT_MAX, true};
    Presence presence = {Demo_GetSnapshotTime(localClientNum), -1, INT_MAX, false};
    FindPresence(&presence);
    return presence;
}

// A target outside the viewed client's time in the match views the header's default client.
void ViewDefaultClient(int localClientNum, Presence *presence)
{
    // After the switch the window is looked up again, since it belongs to whichever client is
    // viewed. A negative default client leaves the view, and so the window, as it was.
    if (demo.header.defaultClient >= 0)
        Demo_SwitchViewedClient(demo.header.defaultClient, localClientNum, 0, true);
    FindPresence(presence);
}

// The valid keyframe with the smallest time in (after, before); -1 for none.
int EarliestKeyframe(const DemoPlayback *p, int64_t after, int before)
{
    int best = -1;
    // The ring is not sorted by time once it has wrapped or a jump back has been made, so the
    // whole of it is searched. Entries with a negative time are invalid.
    for (int i = 0; i < DEMO_MAX_KEYFRAMES; ++i) {
        const int time = p->keyFrame[i].keyframeSnapshotTime;
        if (time < 0 || time <= after || time >= before)
            continue;
        if (best < 0 || time < p->keyFrame[best].keyframeSnapshotTime)
            best = i;
    }
    return best;
}

// The message parsed with every delta base cleared; no keyframe is taken from it.
class KeyframeParse {
public:
    // Tied to a scope so that the flag is cleared on leaving the block that parses the message.
    KeyframeParse() { s_parsingKeyframe = true; }
    ~KeyframeParse() { s_parsingKeyframe = false; }
};

void RunJumpTimeUpdate(int localClientNum, DemoPlayback *p)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    p->jumping = 1;
    // Reads up to the client's present server time, so serverTimeDelta has to be set before this
    // is called. The jumping flag is raised just for this catch-up.
    if (cl)
        Demo_ReadMessagesUntil(localClientNum, cls.realtime + cl->serverTimeDelta);
    p->jumping = 0;
}
} // namespace

void Demo_ResetKeyframeTime()
{
    // Both variables outlive a single playback, so they are reset here for the next one; a time
    // left from an earlier film would delay its first keyframe.
    s_lastKeyframeTime = -1;
    s_parsingKeyframe = false;
}

bool Demo_ShouldGenerateKeyframe(int time, int localClientNum)
{
    const DemoPlayback *p = Playback();
    if (!p || !demo_enabled || !Dvar_GetBool(demo_enabled) || !p->keyframeBuffer || s_parsingKeyframe ||
        !CL_LocalClient_IsCGameInitialized(localClientNum))
        return false;
    // Rendering a movie takes one keyframe, the first, and no more.
    if (Demo_IsRenderMovieMode())
        return s_lastKeyframeTime == -1;
    if (s_lastKeyframeTime == -1 || p->forceKeyframe)
        return true;
    // Film times are outside data: the difference is taken wide.
    return (static_cast<int64_t>(time) - s_lastKeyframeTime) / 1000 >= Dvar_GetInt(demo_keyframerate);
}

namespace {
// Where a clip file's timeline stands; films keep 0.
int ClipSnapshotTime()
{
    return demo.header.isClip && demo.playback ? demo.playback->clipSnapshotTime : 0;
}

// The time a keyframe stands for: the clip's own time in a clip file, else the snapshot's.
int KeyframeTime(int localClientNum)
{
    return demo.header.isClip && demo.playback ? demo.playback->clipTime : Demo_GetSnapshotTime(localClientNum);
}

// A full snapshot of every player into the scratch buffer, behind every clip command when asked
// for, so that going back to it brings back camera, speed and pause as well.
void BuildFullSnapshot(int localClientNum, msg_t *scratch, bool clipCommands)
{
    MSG_Init(scratch, demo.scratchBuffer, sizeof(demo.scratchBuffer));
    if (clipCommands) {
        Playback()->forceClipCommands = 1;
        Demo_WriteClipCommands(localClientNum, scratch, false);
    }
    Demo_GenerateUncompressedSnapshot(localClientNum, scratch, true);
}
} // namespace

// Fills entry and out from the present playback state; false leaves entry untouched. Unlike
// Demo_StoreKeyframe it does not touch the ring, so keyframeBufferStart is not set and the caller
// keeps track of the buffer.
bool Demo_CaptureFullSnapshot(int localClientNum, uint8_t *out, int capacity, DemoKeyframe *entry, bool clipCommands)
{
    const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    const DemoPlayback *p = Playback();
    if (!clc || !p)
        return false;
    msg_t scratch;
    BuildFullSnapshot(localClientNum, &scratch, clipCommands);
    msg_t aligned;
    MSG_Init(&aligned, out, capacity);
    // Assembled in the scratch buffer and then copied in aligned form, which Demo_ParseKeyframeAt
    // matches with MSG_ReadAlign before its first bits.
    if (!scratch.overflowed)
        MSG_WriteMessageAligned(&aligned, &scratch);
    if (scratch.overflowed || aligned.overflowed)
        return false;
    entry->fileBlockStart = BlockStart();
    entry->clipSnapshotTime = ClipSnapshotTime();
    entry->keyframeSnapshotTime = Demo_GetSnapshotTime(localClientNum);
    entry->serverCommandSequence = p->lastServerCommandSequence;
    entry->size = aligned.cursize;
    // Remembers how far demo.msg had been read within its block. Together with fileBlockStart this
    // is the place where reading goes on after a restore.
    MSG_SaveState(&demo.msg, &entry->bookmark);
    return true;
}

void Demo_GenerateKeyframe(int localClientNum)
{
    DemoPlayback *p = Playback();
    if (!p)
        return;
    PIXBeginNamedEvent(0, "Keyframe - Generation");
    msg_t scratch;
    BuildFullSnapshot(localClientNum, &scratch, demo.header.isClip != 0);
    // The finished message borrows the compressed buffer of demo.memBlock. It has to be stored
    // before the next block is read into that buffer, and compressedSize is left alone because
    // BlockStart still needs it.
    MSG_Init(&p->keyframeMsg, demo.memBlock.compressedMsgBuf, sizeof(demo.memBlock.compressedMsgBuf));
    if (!scratch.overflowed)
        MSG_WriteMessageAligned(&p->keyframeMsg, &scratch);
    // A state too large for one message is not kept; the next snapshot tries again.
    p->keyframePending = !scratch.overflowed && !p->keyframeMsg.overflowed;
    p->forceKeyframe = 0;
    PIXEndNamedEvent();
}

bool Demo_IsKeyframePending()
{
    const DemoPlayback *p = Playback();
    return p && p->keyframePending;
}

void Demo_StoreKeyframe(int localClientNum)
{
    DemoPlayback *p = Playback();
    const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!p || !p->keyframePending || !p->keyframeBuffer || !clc)
        return;
    PIXBeginNamedEvent(0, "Keyframe - Writing");
    // Cleared before the size test, so a message that cannot be stored is dropped once and not
    // offered again.
    p->keyframePending = 0;
    const int size = p->keyframeMsg.cursize;
    if (size <= 0 || size > p->keyframeBufferSize) {
        PIXEndNamedEvent();
        return;
    }
    // A message is kept in one piece. With a buffer of 1000, the index at 900 and a message of
    // 200, writing starts at 0 again and the last 100 bytes stay unused.
    if (p->keyframeBufferIndex + size > p->keyframeBufferSize) {
        Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES,
                         "Resetting demo.playback->keyframeBufferIndex since we ran out of keyframe memory\n");
        p->keyframeBufferIndex = 0;
    }
    const int from = p->keyframeBufferIndex;
    const int to = from + size;
    for (int i = 0; i < DEMO_MAX_KEYFRAMES; ++i) {
        DemoKeyframe &k = p->keyFrame[i];
        const int end = k.keyframeBufferStart + k.size;
        // Finds older messages the new bytes will run into, by their start or by their end.
        // Writing 200 to 400 hits one at 150 to 350 because its end lies inside, and one at 300 to
        // 500 because its start does.
        if ((k.keyframeBufferStart >= from && k.keyframeBufferStart < to) || (end > from && end <= to)) {
            if (k.keyframeSnapshotTime >= 0)
                Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES,
                                 "Keyframe %d is now invalidated since  demo.playback->keyFrame[i].keyframeBufferStart(%d) "
                                 "< demo.playback->keyframeBufferIndex(%d) + demo.playback->keyframeMsg.cursize(%d) \n",
                                 i, k.keyframeBufferStart, from, size);
            // The time alone marks an entry as invalid; its other fields keep old values, so test
            // the time before using them.
            k.keyframeSnapshotTime = -1;
        }
    }
    // Entries are reused in a circle too, so a full table gives up its oldest slot even if the
    // bytes of that keyframe were still intact.
    p->currentKeyframe = (p->currentKeyframe + 1) % DEMO_MAX_KEYFRAMES;
    DemoKeyframe &k = p->keyFrame[p->currentKeyframe];
    k.fileBlockStart = BlockStart();
    k.keyframeBufferStart = from;
    k.serverCommandSequence = p->lastServerCommandSequence;
    k.size = size;
    k.clipSnapshotTime = ClipSnapshotTime();
    MSG_SaveState(&demo.msg, &k.bookmark);
    std::memcpy(p->keyframeBuffer + from, p->keyframeMsg.data, static_cast<size_t>(size));
    p->keyframeBufferIndex = to;
    // In a clip file this is clip time, which Demo_ParseKeyframeAt puts back into clipTime.
    k.keyframeSnapshotTime = KeyframeTime(localClientNum);
    s_lastKeyframeTime = k.keyframeSnapshotTime;
    // Moved on after the entry was filled: this keyframe keeps the sequence reached at the one
    // before, and the next will get the present one.
    p->lastServerCommandSequence = clc->serverCommandSequence;
    Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES,
                     "Keyframe w - Index: %d Time: %d FileStart: %d DemoMsgSize: %d Bit: %d ReadCount: %d\n",
                     p->currentKeyframe, k.keyframeSnapshotTime, k.fileBlockStart, demo.msg.cursize, k.bookmark.bit,
                     k.bookmark.readcount);
    PIXEndNamedEvent();
}

int Demo_GetKeyframeTime(int index)
{
    const DemoPlayback *p = Playback();
    return p && IsValidIndex(index) ? p->keyFrame[index].keyframeSnapshotTime : -1;
}

int Demo_FindForwardKeyframe(int localClientNum, int targetTime)
{
    const DemoPlayback *p = Playback();
    if (!p || !IsValidIndex(p->currentKeyframe))
        return -1;
    Presence presence = ViewedPresence(localClientNum);
    // A negative target means a step from the present time; zero or more is a time to go to.
    int64_t target = targetTime < 0 ? presence.now : targetTime;
    if (!demo.header.isClip && target >= presence.disconnect)
        ViewDefaultClient(localClientNum, &presence);
    // Forward jumps reach stretches that were already played and then rewound. When even the
    // newest keyframe lies before the target there is nothing ahead to jump to.
    if (p->keyFrame[p->currentKeyframe].keyframeSnapshotTime < target)
        return -1;
    if (Demo_IsPaused())
        target += DEMO_PAUSED_FORWARD_STEP_MS;
    // The viewed client's disconnect time is the upper bound, so a step does not land where that
    // client is gone.
    return EarliestKeyframe(p, target, presence.disconnect);
}

int Demo_FindBackKeyframe(int localClientNum, int targetTime)
{
    const DemoPlayback *p = Playback();
    if (!p || !IsValidIndex(p->currentKeyframe))
        return -1;
    const bool clip = demo.header.isClip != 0;
    Presence presence = ViewedPresence(localClientNum);
    int64_t target = targetTime;
    if (target < 0) {
        const bool fast = !clip && Com_GetTimeScale() > DEMO_FAST_TIME_SCALE && !Demo_IsPaused();
        // At 10000 a normal step aims at 9200. In a film running faster than double speed and not
        // paused it is tripled and aims at 7600, so that repeated steps gain on the playback.
        target = static_cast<int64_t>(presence.now) - DEMO_BACK_STEP_MS * (fast ? DEMO_FAST_BACK_STEPS : 1);
    }
    if (!clip && target <= presence.connect)
        ViewDefaultClient(localClientNum, &presence);
    const int connect = presence.connect;
    const int newest = p->currentKeyframe;
    const int newestTime = p->keyFrame[newest].keyframeSnapshotTime;
    // A target at or after the newest keyframe needs no search. The newest is used if it is valid
    // and lies after the viewed client's connect time.
    if (target >= newestTime)
        return newestTime >= 0 && connect < newestTime ? newest : -1;
    // Zero asks for the start. Searching from -1 lets a keyframe at time 0 qualify, and for a film
    // the viewed client has to have a footer entry.
    if (target == 0)
        return clip || (presence.found && connect >= 0) ? EarliestKeyframe(p, -1, INT_MAX) : -1;
    const bool viewingDefault = Demo_GetViewedClient() == demo.header.defaultClient;
    int i = newest;
    for (int step = 0; step < DEMO_MAX_KEYFRAMES; ++step) {
        // Walks from the newest entry towards older ones, wrapping from 0 to the last slot, so the
        // first match is the one most recently stored.
        i = i == 0 ? DEMO_MAX_KEYFRAMES - 1 : i - 1;
        const int time = p->keyFrame[i].keyframeSnapshotTime;
        // Compared in whole seconds: for a target of 9200 a keyframe at 9100 is passed over, as
        // both give 9, while one at 8900 gives 8 and qualifies. This keeps a step back from
        // landing almost where it began.
        if (time < 0 || time / 1000 >= target / 1000)
            continue;
        // After a jump back the ring can still hold keyframes from later in the film; those are
        // not behind the newest one and are skipped.
        if (time >= newestTime && newestTime > 0)
            continue;
        // Keyframes from before the viewed client connected are skipped, though one within the
        // same second passes. Slot 0 is exempt while the header's default client is viewed.
        if (time / 1000 < connect / 1000 && !(viewingDefault && i == 0))
            continue;
        return i;
    }
    return -1;
}

// Puts the reader and the client's snapshot back to entry, whose message is given apart because
// keyframes and restore points keep theirs in different buffers. False comes before anything is
// changed. The caller still has to reset the client's times and world.
bool Demo_ParseKeyframeAt(int localClientNum, const DemoKeyframe &entry, const uint8_t *message, bool live)
{
    if (entry.keyframeSnapshotTime < 0 || entry.size <= 0 || entry.size > DEMO_MSG_BUFFER_SIZE || !demo.file)
        return false;
    PIXBeginNamedEvent(0, "Demo_ProcessKeyFrameJump - File Seek");
    // The counter is set back along with the file position; otherwise BlockStart would give wrong
    // offsets for keyframes taken after the jump.
    Demo_SetFileSize(entry.fileBlockStart);
    if (Demo_FileSeek(demo.file, entry.fileBlockStart, FS_SEEK_SET) != 0)
        Com_Error(ERR_DROP, "%s", DEMO_INVALID_FILE_ERROR);
    Demo_ReadNextBlock();
    // The read state refers to a place inside the block, so the block has to be loaded before it
    // is restored.
    MSG_RestoreState(&demo.msg, &entry.bookmark);
    Demo_ClearBlockSkip();
    PIXEndNamedEvent();
    // The stored message is read from a buffer of its own: demo.msg goes on after it.
    std::memcpy(demo.scratchBuffer, message, static_cast<size_t>(entry.size));
    msg_t msg;
    MSG_InitReadOnly(&msg, demo.scratchBuffer, entry.size);
    if (demo.playback) {
        demo.playback->completed = 0;
        // The stored snapshot is already on the clip's timeline: reading it adds the step back.
        if (demo.header.isClip) {
            demo.playback->clipTime = entry.keyframeSnapshotTime;
            demo.playback->clipSnapshotTime = entry.clipSnapshotTime - DEMO_CLIP_SNAPSHOT_STEP;
        }
    }
    PIXBeginNamedEvent(0, "Demo_ProcessKeyFrameJump - Process Keyframe");
    MSG_ReadAlign(&msg);
    // The stored snapshot is complete and was not written against earlier ones, so the delta bases
    // left from the old position must not be applied to it.
    Demo_ResetDeltaTables();
    // The clip commands in front bring back camera, speed and pause.
    int type = MSG_ReadBits(&msg, DEMO_MSG_TYPE_BITS);
    // The overflow test ends the loop if the message runs out before a type other than a clip
    // command appears.
    while (type == DEMO_MSG_CLIP_COMMAND && !msg.overflowed) {
        Demo_ReadClipCommand(localClientNum, &msg, live);
        type = MSG_ReadBits(&msg, DEMO_MSG_TYPE_BITS);
    }
    MSG_ClearLastReferencedEntity(&msg);
    const int sequence = MSG_ReadLong(&msg);
    if (type == DEMO_MSG_SERVER_MESSAGE && !msg.overflowed) {
        const KeyframeParse parsing;
        Demo_ParseServerMessage(localClientNum, &msg, type, sequence);
    }
    PIXEndNamedEvent();
    return true;
}

namespace {
// The client's times, processed snapshot and world put to the snapshot just parsed; its time.
int ResetClientToSnapshot(int localClientNum, const ClientActive *cl)
{
    const int time = cl->snap.serverTime;
    Demo_ResetClientTimes(localClientNum, time);
    // One below the snapshot's number, so the snapshot just parsed still counts as unprocessed
    // while the world is reset.
    Demo_SetProcessedSnapshotNum(localClientNum, cl->snap.messageNum - 1);
    Demo_ResetWorld(localClientNum, time);
    return time;
}
} // namespace

void Demo_ResetClientAfterRestore(int localClientNum)
{
    DemoPlayback *p = Playback();
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!p || !cl)
        return;
    const int time = ResetClientToSnapshot(localClientNum, cl);
    // Moves the number on to the snapshot itself, which the helper had left one behind: here it
    // counts as processed before the catch-up starts.
    Demo_SetProcessedSnapshotNum(localClientNum, cl->snap.messageNum);
    // Makes realtime + delta equal the snapshot's time: 50000 at a realtime of 120000 gives
    // -70000. RunJumpTimeUpdate reads up to that sum, so this comes first.
    cl->serverTimeDelta = time - cls.realtime;
    Demo_StopAllSounds();
    RunJumpTimeUpdate(localClientNum, p);
    Demo_RefreshDollyCamMarkerEffectsWhenEditing(localClientNum);
}

void Demo_ProcessKeyFrameJump(int keyframeIndex, int localClientNum)
{
    DemoPlayback *p = Playback();
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    // A slot may have been invalidated by a later store, so the time is checked as well as the
    // index.
    if (!p || !cl || !IsValidIndex(keyframeIndex) || p->keyFrame[keyframeIndex].keyframeSnapshotTime < 0)
        return;
    const DemoKeyframe &entry = p->keyFrame[keyframeIndex];
    Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES, "Demo_ProcessKeyFrameJump - newKeyframeIndex: %d currKeyframeIndex: %d\n",
                     keyframeIndex, p->currentKeyframe);
    Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES, "Demo_ProcessKeyFrameJump - We need to seeking file to %d block\n",
                     entry.fileBlockStart);
    Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES, "Demo_ProcessKeyFrameJump - Block's servertime is %d seq is %d\n",
                     entry.keyframeSnapshotTime, entry.serverCommandSequence);
    const int startRealTime = Sys_Milliseconds();
    if (!Demo_ParseKeyframeAt(localClientNum, entry, p->keyframeBuffer + entry.keyframeBufferStart, true))
        return;
    p->lastJumpedKeyframe = keyframeIndex;
    PIXBeginNamedEvent(0, "Demo_ProcessKeyFrameJump - Resetting World");
    const int time = ResetClientToSnapshot(localClientNum, cl);
    PIXEndNamedEvent();
    PIXBeginNamedEvent(0, "Demo_ProcessKeyFrameJump - Reading Messages");
    cl->serverTimeDelta =
        Demo_IsRenderMovieMode() ? 0 : time + (startRealTime - Sys_Milliseconds()) - cls.realtime;
    p->worldReset = 1;
    Demo_StopAllSounds();
    RunJumpTimeUpdate(localClientNum, p);
    Demo_NotifyClientScriptsOfJump(localClientNum);
    ++p->keyframeJumpCount;
    Demo_RefreshDollyCamMarkerEffectsWhenEditing(localClientNum);
    PIXEndNamedEvent();
}

void Demo_ResetClientTimes(int localClientNum, int serverTime)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (cl) {
        // The old and new times are made equal, so the next frame does not see the jump as elapsed
        // time.
        cl->oldServerTime = serverTime;
        cl->serverTime = serverTime;
        cl->oldFrameServerTime = serverTime;
    }
    if (clc)
        clc->lastPacketTime = serverTime;
    Demo_ResetClientGameTimes(localClientNum, serverTime);
}

void Demo_SetProcessedSnapshotNum(int localClientNum, int num)
{
    Demo_SetClientGameProcessedSnapshot(localClientNum, num);
}

void Demo_ResetWorld(int localClientNum, int serverTime)
{
    Demo_ResetClientView(localClientNum);
    // The marks of the film's past go with the next frame.
    CG_RefreshImpactMarks(localClientNum);
    PIXBeginNamedEvent(0, "Resetting World - FX Rewind");
    Demo_RewindEffects(localClientNum, serverTime);
    PIXEndNamedEvent();
    PIXBeginNamedEvent(0, "Resetting World - Reset Destructibles & Compass Data");
    Demo_ResetClientWorld(localClientNum, serverTime);
    PIXEndNamedEvent();
    PIXBeginNamedEvent(0, "Resetting World - Client Script Notify");
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    // Callers pass the time of the snapshot just parsed; it is taken from the client again here,
    // with the argument as the fallback.
    Demo_RunClientScriptJumpCallback(localClientNum, cl ? cl->snap.serverTime : serverTime);
    PIXEndNamedEvent();
    PIXBeginNamedEvent(0, "Resetting World - Centity Resets");
    Demo_ResetClientEntities(localClientNum);
    PIXEndNamedEvent();
}

void Demo_GenerateRestorePoint(int localClientNum, int slot)
{
    DemoPlayback *p = Playback();
    if (!p || slot < 0 || slot >= DEMO_RESTORE_POINTS)
        return;
    PIXBeginNamedEvent(0, "Preview Keyframe - Generation");
    DemoRestorePoint &point = p->demoPreview[slot];
    point.completed = p->completed;
    if (!Demo_CaptureFullSnapshot(localClientNum, p->demoPreviewBuf[slot], DEMO_RESTORE_POINT_SIZE, &point.keyframe,
                                  true))
        point.keyframe.keyframeSnapshotTime = -1;
    static int s_highWater = -1;
    if (s_highWater < 0)
        s_highWater = Blackbox_RegisterHighWater("demo_restore_point");
    Blackbox_UpdateHighWater(s_highWater, static_cast<uint32_t>(point.keyframe.size));
    PIXEndNamedEvent();
}

void Demo_RestoreFromRestorePoint(int localClientNum, int slot)
{
    DemoPlayback *p = Playback();
    if (!p || slot < 0 || slot >= DEMO_RESTORE_POINTS)
        return;
    const DemoRestorePoint &point = p->demoPreview[slot];
    // A point taken after the demo had finished needs no seek: restoring it just sets completed
    // again.
    if (point.completed) {
        p->completed = 1;
        return;
    }
    // Parsed with live false, unlike a keyframe jump, which passes true on to the clip commands.
    if (Demo_ParseKeyframeAt(localClientNum, point.keyframe, p->demoPreviewBuf[slot], false))
        Demo_ResetClientAfterRestore(localClientNum);
}

void Demo_JumpForward(int serverTime)
{
    if (!Playback())
        return;
    if (Demo_IsCompleted()) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "We cannot forward a demo that is completed\n");
        return;
    }
    if (Demo_IsClipPreviewRunning()) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "We cannot forward a demo that is being previewed\n");
        return;
    }
    // Jumps act on local client 0. A negative serverTime steps on from the present time, as
    // Demo_FindForwardKeyframe describes.
    const int index = Demo_FindForwardKeyframe(0, serverTime);
    if (index < 0) {
        Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES, "DemoForward - We couldnt find a suitable rewind keyframe.\n");
        return;
    }
    Demo_ProcessKeyFrameJump(index, 0);
}

void Demo_JumpBack(int serverTime)
{
    if (!Playback())
        return;
    // Unlike a forward jump, a rewind is allowed when the demo has completed; parsing the keyframe
    // clears completed again.
    if (Demo_IsClipPreviewRunning()) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "We cannot rewind a demo that is being previewed\n");
        return;
    }
    const int index = Demo_FindBackKeyframe(0, serverTime);
    if (index < 0) {
        Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES, "DemoBack - Unable to find a proper previous keyframe.\n");
        return;
    }
    Demo_ProcessKeyFrameJump(index, 0);
}

void Demo_JumpToStart()
{
    if (!Playback())
        return;
    // The film starts again under its fade-in, at double speed until the fade has run.
    if (!Demo_IsClipPlaying() && !Dvar_IsOnByName("net_showprofile")) {
        Demo_StartFade(0, DEMO_FADE_DEMO_START);
        if (!Demo_IsRenderMovieMode())
            Com_SetTimeScale(2.0f);
    }
    // The pause is lifted before the jump, so the film runs when it starts again.
    if (Demo_IsPaused())
        Demo_TogglePause();
    // A target of 0 leads Demo_FindBackKeyframe to the earliest keyframe still held, which is
    // later than the film's first if that one has been overwritten.
    Demo_JumpBack(0);
}
