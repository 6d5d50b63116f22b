/*
 * Plays a recorded film by decoding its message stream into the client's own snapshot ring and
 * parse rings, so the client game sees the film as it would see a server's traffic.
 * Demo_StartPlaybackForController sets up memory and tables and reads the first message,
 * Demo_InitPlayback then fills the playback record, and after that each successful
 * Demo_ReadNextMessage takes one server message through Demo_ParseServerMessage. Snapshots are
 * deltas, so they decode correctly only in order, against s_delta and the rings as the previous
 * message left them. While a clip records, the same readers write each part again into the clip
 * through s_clipMirror. Keyframes go the other way: Demo_GenerateUncompressedSnapshot writes the
 * current state as a full message that the same parser can read.
 */
#include "demo/demo_play.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/cl_gamestate.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_animtimes.h"
#include "demo/demo_dvars.h"
#include "demo/demo_camera.h"
#include "demo/demo_clip.h"
#include "demo/demo_menus.h"
#include "demo/demo_commands.h"
#include "demo/demo_controls.h"
#include "demo/demo_download.h"
#include "demo/demo_format.h"
#include "demo/demo_keyframe.h"
#include "demo/demo_playback.h"
#include "demo/demo_reader.h"
#include "demo/demo_reel.h"
#include "demo/demo_retime.h"
#include "demo/demo_client.h"
#include "demo/demo_lobby.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_actors.h"
#include "cgame/cg_configstrings.h"
#include "cgame/cg_fx_frame.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_snapshot_gate.h"
#include "glass/glass_client.h"
#include "live/live_base.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "qcommon/msg_netfields.h"
#include "server/sv_client_gamestate.h"
#include "universal/blackbox.h"
#include "universal/q_shared.h"

namespace {
enum : int {
    // Stands for "no old entity left" in ReadEntities. It must stay above every 10-bit entity
    // number, so that the loop copying old entities below the new number stops when the old list
    // runs out.
    DEMO_LARGE_INVALID_STATE_NUMBER = 9999,
    DEMO_ENTITY_INDEX_BITS = 10,
    // The highest 10-bit value, 1023, ends an entity list, so real entity numbers run from 0 to
    // 1022.
    DEMO_ENTITY_END = (1 << DEMO_ENTITY_INDEX_BITS) - 1,
    // One bit more than an index needs: a count may be 1024, which does not fit in 10 bits.
    DEMO_ENTITY_COUNT_BITS = 11,
    // One bit for each client number, set when that client sees the entity;
    // Demo_IsEntityHiddenFromViewer tests it.
    DEMO_ENTITY_MASK_BITS = 18,
    DEMO_CLIENT_INDEX_BITS = 5,
    DEMO_MAX_ENTITY_NUMBERS = 1 << DEMO_ENTITY_INDEX_BITS,
    DEMO_MAX_ACTOR_SLOTS = 32,
    DEMO_RELIABLE_WINDOW = 128,
    DEMO_COMMAND_SIZE = 1024,
    DEMO_MAPNAME_CONFIGSTRING = 1060,
    DEMO_PLAYER_ENTITY_TYPE = 1,
    DEMO_SNAP_FLAG_NOT_KEPT = 2,
    // SkipProfileBlock reads six presence bits when nothing is there: two for the single values,
    // one for each of the three flat lists and one for the nested list. Writing six zeros is
    // therefore a complete empty block, and the two must change together.
    DEMO_PROFILE_BLOCK_EMPTY_BITS = 6,
    // A movement flag the recorded state carries that has no meaning for the viewer.
    DEMO_PMF_CLEARED_ON_VIEW = 0x800,
    // The command byte before each part of a server message. Parts carry no length, so a reader
    // has to consume its part to the last bit for the next command byte to be found.
    SVC_NOP = 0,
    SVC_GAMESTATE_CMD = 1,
    SVC_CONFIGSTRING_CMD = 2,
    SVC_SERVERCOMMAND_CMD = 10,
    SVC_SNAPSHOT_CMD = 12,
    SVC_EOF_CMD = 14,
};

// The last decoded state of every list, which the film's next deltas are taken against.
struct DemoDeltaTables {
    // Zero-filled at the start, unlike the entity, client and actor tables: a zero state is a
    // valid delta base here. A client missing from a snapshot keeps its last state as the base for
    // its next one.
    player_state_t playerStates[DEMO_MAX_CLIENTS];
    // Whether the newest snapshot held a player state for the client.
    uint8_t playerStatePresent[DEMO_MAX_CLIENTS];
    match_state_t matchState;
    // Indexed by entity number. All bits set means no such entity, which StateExists and
    // Demo_GetRecordedEntity test for.
    entity_state_t entities[DEMO_MAX_ENTITY_NUMBERS];
    uint32_t entityMasks[DEMO_MAX_ENTITY_NUMBERS][2];
    client_state_t clients[DEMO_MAX_CLIENTS];
    actorState_t actors[DEMO_MAX_ACTOR_SLOTS];
    int entityStart;
    int clientStart;
    int actorStart;
};

// The decoder's running state. Skipping a message, or reading one twice, leaves these bases
// different from what the film was coded against, and later deltas then decode to wrong values.
DemoDeltaTables s_delta;
// demo.playback points here while a film plays. The shutdown reads this record directly, whether
// or not the pointer is set.
DemoPlayback s_playback;
// These five own the large buffers; the playback record holds plain pointers into them.
// Demo_FreePlaybackBuffers clears both sides together so that the record does not keep a dangling
// pointer.
std::unique_ptr<uint8_t[]> s_keyframeBuffer;
std::unique_ptr<uint8_t[]> s_dollyCamKeyframeBuffer;
std::unique_ptr<uint8_t[]> s_clipRecordBuffer;
std::unique_ptr<uint8_t[]> s_clipMergeBuffer;
std::unique_ptr<uint8_t[]> s_screenshotBuffer;
// Messages carry no length: once one is left unread, the stream goes on at the next block.
bool s_skipToNextBlock;
// While a clip records, the film message being read is written again into the clip as it is
// read, each part against the base it was read against; null otherwise.
msg_t *s_clipMirror;
// Whether the two records above were written since the last shutdown: a server that plays no film
// leaves their pages (over 2 MiB) untouched, since clearing them at each map change would make
// them resident for nothing.
bool s_playbackTouched;

// The readers count on this not returning: after a failed check they go straight on to use the
// value as an index or a length. ERR_DROP leaves the parse at once.
[[noreturn]] void RefuseFilm()
{
    Com_Error(ERR_DROP, "%s", DEMO_INVALID_FILE_ERROR);
    __builtin_unreachable();
}

// A non-null demo.playback is not enough, because the pointer is set by Demo_AllocPlaybackMemory,
// well before Demo_InitPlayback has put the -1 markers and buffer pointers into the record.
bool IsInited()
{
    return Demo_IsPlaybackInited() && demo.playback && !Demo_IsStopping();
}

// Demo_GetMaxClients is at least 1, so the result is a usable index into the client tables. With
// 12 clients, -3 gives 0 and 15 gives 11.
int ClampClient(int clientNum)
{
    const int top = Demo_GetMaxClients() - 1;
    return clientNum < 0 ? 0 : (clientNum > top ? top : clientNum);
}

// The viewed client is kept in the demo_client dvar alone. Demo_GetViewedClient clamps it again on
// each read, since the dvar may change without passing through here.
void SetViewedClient(int clientNum)
{
    if (demo_client)
        Dvar_SetInt(demo_client, ClampClient(clientNum));
}

// Turns a running counter into a ring slot. In C++ the remainder takes the sign of the dividend,
// so a negative counter needs the correction: with 8 slots, 10 gives 2, while -1 leaves -1 and
// becomes 7.
int SlotOf(int counter, int count)
{
    const int slot = counter % count;
    return slot < 0 ? slot + count : slot;
}

// Tests for the no-state value that a removal or Demo_ResetDeltaTables writes with memset 0xff. A
// single byte that differs makes the state count as present.
bool StateExists(const void *state, size_t size)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(state);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0xff)
            return true;
    }
    return false;
}

// The previous snapshot of the ring when the delta names it, else none (an empty old list).
const clSnapshot_t *DeltaFrame(const ClientActive *cl, int deltaNum)
{
    // A negative number marks a full snapshot, which has no base.
    if (deltaNum < 0)
        return nullptr;
    const clSnapshot_t *old = &cl->snapshots[deltaNum & cl->snapshotMask];
    // The slot alone proves nothing, as several message numbers share it: with a mask of 31,
    // messages 8, 40 and 72 all land in slot 8. If the named base has been replaced, the snapshot
    // is read as if the old list were empty.
    return old->valid && old->messageNum == deltaNum ? old : nullptr;
}

// A clip file's recorded times are moved onto the clip's own timeline.
bool IsClipTimeline()
{
    return demo.header.isClip && demo.playback;
}

// How the clip's snapshots are coded: as the full snapshots of keyframes and clips are.
SnapshotWriteInfo ClipWriteInfo()
{
    // The zero fill leaves willNeverChange and fromBaseline false. ReadEntities sets both for each
    // entity it writes and puts fromBaseline back afterwards, because the client and actor writers
    // get an info of their own with it false.
    SnapshotWriteInfo info = {};
    info.clientNum = -1;
    info.archived = true;
    info.useDemoTables = true;
    return info;
}

// The mirror's entity or record removal names its number, whatever base it was read against.
template <class T> void WriteMirroredRemoval(SnapshotWriteInfo *info, msg_t *clip, int number, int indexBits,
                                             bool leadBit)
{
    // Relies on the record number being the first four bytes of T, as the number lambda in
    // ReadNumberedList does. leadBit is true for the client and actor lists, where a 1 bit comes
    // before each number, and false for entities, whose list ends by a number instead.
    T removed = {};
    const int32_t n = number;
    std::memcpy(&removed, &n, sizeof(n));
    MSG_WriteRemoval(info, clip, &removed, indexBits, leadBit);
}

// Merges two lists sorted by number: the old snapshot's and the message's changes. With old
// entities 3, 5 and 9 and a message naming 5 and 7, 3 is copied, 5 is read against its old state,
// 7 against its baseline, and 9 is copied after the end marker. A removed entity is consumed from
// the old list and not stored.
void ReadEntities(ClientActive *cl, msg_t *msg, const clSnapshot_t *old, clSnapshot_t *frame)
{
    // The count is only checked and copied to the clip. The loop runs until the end marker, so a
    // count that differs from the number of entries does not move the read position.
    const int count = MSG_ReadBits(msg, DEMO_ENTITY_COUNT_BITS);
    if (msg->overflowed || count > DEMO_MAX_ENTITY_NUMBERS || count > cl->parseEntityCount)
        RefuseFilm();
    // Reader and writer each clear the last entity index where a list starts. An index coded
    // against a different starting point would decode to another number.
    MSG_ClearLastReferencedEntity(msg);
    msg_t *const clip = s_clipMirror;
    SnapshotWriteInfo info = ClipWriteInfo();
    if (clip) {
        MSG_WriteBits(clip, count, DEMO_ENTITY_COUNT_BITS);
        MSG_ClearLastReferencedEntity(clip);
    }
    // Taken before anything is stored, because the counter moves on with each entity. The frame's
    // list is the numEntities slots from here on, wrapped by SlotOf.
    frame->parseEntitiesNum = cl->parseEntitiesNum;
    frame->numEntities = 0;
    const int oldCount = old ? old->numEntities : 0;
    int oldIndex = 0;
    auto oldEntity = [&]() -> const entity_state_t * {
        return oldIndex < oldCount ? &cl->parseEntities[SlotOf(old->parseEntitiesNum + oldIndex, cl->parseEntityCount)]
                                   : nullptr;
    };
    auto oldNumber = [&]() {
        const entity_state_t *e = oldEntity();
        return e ? e->number : static_cast<int>(DEMO_LARGE_INVALID_STATE_NUMBER);
    };
    // A list never holds more than one snapshot's worth of the ring.
    auto room = [&]() {
        if (frame->numEntities >= DEMO_MAX_ENTITY_NUMBERS || frame->numEntities >= cl->parseEntityCount)
            RefuseFilm();
    };
    // Entities the message does not name are unchanged, yet they must be copied: the next delta
    // walks this frame's list only, and one left out would be gone from then on.
    auto copyOld = [&]() {
        room();
        cl->parseEntities[SlotOf(cl->parseEntitiesNum++, cl->parseEntityCount)] = *oldEntity();
        ++frame->numEntities;
        ++oldIndex;
    };
    const int time = frame->serverTime;
    int lastNum = -1;
    for (;;) {
        const int newNum = MSG_ReadEntityIndex(msg, DEMO_ENTITY_INDEX_BITS);
        if (msg->overflowed || newNum < 0 || newNum > DEMO_ENTITY_END)
            RefuseFilm();
        if (newNum == DEMO_ENTITY_END)
            break;
        // Numbers must rise strictly. The merge walks the old list once and cannot go back, so a
        // repeated or smaller number would be matched against the wrong old entity.
        if (newNum <= lastNum)
            RefuseFilm();
        lastNum = newNum;
        while (oldNumber() < newNum) {
            Demo_DebugPrintf(DEMO_DEBUG_ENTITIES, "NewNum (%d) > OldNum (%d) - Copying old data\n", newNum,
                             oldNumber());
            copyOld();
        }
        const entity_state_t *from;
        // Decided before oldIndex moves on, since oldNumber reads the current old entity. The
        // clip's writer needs the same answer later to tell a delta from a baseline.
        const bool fromOld = oldNumber() == newNum;
        if (fromOld) {
            Demo_DebugPrintf(DEMO_DEBUG_ENTITIES, "Reading delta\n");
            from = oldEntity();
            ++oldIndex;
            // A clip's list holds its entities re-timed; the delta base is the state as decoded.
            if (IsClipTimeline() && StateExists(&s_delta.entities[newNum], sizeof(entity_state_t)))
                from = &s_delta.entities[newNum];
        } else {
            Demo_DebugPrintf(DEMO_DEBUG_ENTITIES, "Reading from baselines\n");
            from = &cl->entityBaselines[newNum];
        }
        room();
        // Only points at the next free slot. The counter advances further down, and only if the
        // entity was not removed, so a removal uses up no slot.
        entity_state_t *to = &cl->parseEntities[SlotOf(cl->parseEntitiesNum, cl->parseEntityCount)];
        // Decoded into a local first, because the base may be s_delta.entities[newNum] itself,
        // which the clip's writer still needs unchanged after the read.
        entity_state_t read;
        // A result of 1 means the message removes the entity, and its decoded fields are then not
        // used.
        const bool removed = MSG_ReadDeltaEntity(msg, time, from, &read, newNum, MAX_ENTITY_DELTA_FIELDS) == 1;
        if (msg->overflowed)
            RefuseFilm();
        if (clip && removed) {
            WriteMirroredRemoval<entity_state_t>(&info, clip, newNum, GENTITYNUM_INDEX_BITS, false);
        } else if (clip) {
            read.number = newNum;
            info.willNeverChange = (read.lerp.eFlags & EF_NEVERCHANGES) != 0;
            info.fromBaseline = !fromOld;
            MSG_WriteDeltaEntity(&info, clip, 0, 0, time, from, &read, false);
            info.fromBaseline = false;
        }
        uint32_t *mask = s_delta.entityMasks[newNum];
        if (removed) {
            std::memset(&s_delta.entities[newNum], 0xff, sizeof(entity_state_t));
        } else {
            read.number = newNum;
            *to = read;
            // Stored before the copy in the ring is re-timed. With the order reversed in effect,
            // the next delta would be applied to shifted times and each snapshot would add to the
            // error.
            s_delta.entities[newNum] = read;
            // The delta base keeps the recorded times; what the client sees plays on the clip's.
            if (IsClipTimeline())
                Demo_RetimeEntityState(to, time, demo.playback->clipSnapshotTime);
            ++cl->parseEntitiesNum;
            ++frame->numEntities;
        }
        // A mask bit follows each entity, removed ones included. A 1 brings a new mask; a 0 keeps
        // the mask from earlier snapshots, except on a removal, which clears it so that a later
        // entity with this number does not inherit it.
        const int maskFollows = MSG_ReadBit(msg);
        if (clip)
            MSG_WriteBits(clip, maskFollows ? 1 : 0, 1);
        if (maskFollows) {
            mask[0] = static_cast<uint32_t>(MSG_ReadBits(msg, DEMO_ENTITY_MASK_BITS));
            mask[1] = 0;
            if (clip)
                MSG_WriteBits(clip, static_cast<int>(mask[0]), DEMO_ENTITY_MASK_BITS);
            Demo_DebugPrintf(DEMO_DEBUG_ENTITIES, "ClientMask for EntNum: %d is %d.\n", newNum,
                             static_cast<int>(mask[0]));
        } else if (removed) {
            mask[0] = 0;
            mask[1] = 0;
            Demo_DebugPrintf(DEMO_DEBUG_ENTITIES, "ClientMask for EntNum: %d is set back to 0.\n", newNum);
        }
        if (msg->overflowed)
            RefuseFilm();
    }
    // What remains of the old list lies above the last number the message named, so it is appended
    // and the new list stays sorted.
    while (oldNumber() != DEMO_LARGE_INVALID_STATE_NUMBER) {
        Demo_DebugPrintf(DEMO_DEBUG_ENTITIES, "OldNum (%d) != DEMO_LARGE_INVALID_STATE_NUMBER - Copying old data\n",
                         oldNumber());
        copyOld();
    }
    if (clip)
        MSG_WriteEntityIndex(clip, DEMO_ENTITY_END, DEMO_ENTITY_INDEX_BITS);
}

// Client and actor lists: a 1 bit and a 5-bit number per record, a 0 bit at the end.
template <class T>
int ReadNumberedList(msg_t *msg, int time, T *ring, int ringCount, int *counter, int oldStart, int oldCount,
                     int limit, T *table, int (*read)(msg_t *, int, const T *, T *, int),
                     void (*write)(SnapshotWriteInfo *, msg_t *, int, const T *, const T *, bool))
{
    // The same merge as in ReadEntities, with three differences: a lead bit rather than a number
    // ends the list, there are no baselines, and T must hold its number in its first four bytes.
    // limit bounds both the record numbers and how many records may be kept, and counter is the
    // ring's running position.
    MSG_ClearLastReferencedEntity(msg);
    msg_t *const clip = s_clipMirror;
    SnapshotWriteInfo info = ClipWriteInfo();
    if (clip)
        MSG_ClearLastReferencedEntity(clip);
    int oldIndex = 0;
    int kept = 0;
    int lastNum = -1;
    auto number = [](const T &record) {
        int32_t n;
        std::memcpy(&n, &record, sizeof(n));
        return static_cast<int>(n);
    };
    auto oldRecord = [&]() -> const T * {
        // Null past the end of the old list, which ends both copy loops below and makes a new
        // record start without a base.
        return oldIndex < oldCount ? &ring[SlotOf(oldStart + oldIndex, ringCount)] : nullptr;
    };
    auto store = [&](const T &record) {
        if (kept >= limit)
            RefuseFilm();
        ring[SlotOf((*counter)++, ringCount)] = record;
        ++kept;
    };
    for (;;) {
        const int more = MSG_ReadBit(msg);
        if (msg->overflowed)
            RefuseFilm();
        if (!more)
            break;
        const int newNum = MSG_ReadEntityIndex(msg, DEMO_CLIENT_INDEX_BITS);
        // Five bits reach 31, but table has only limit entries in use: with 18 clients, the
        // numbers 18 to 31 are refused here before they index it. Repeated and falling numbers are
        // refused too, for the merge's sake.
        if (msg->overflowed || newNum < 0 || newNum >= limit || newNum <= lastNum)
            RefuseFilm();
        lastNum = newNum;
        for (const T *from = oldRecord(); from && number(*from) < newNum; from = oldRecord()) {
            store(*from);
            ++oldIndex;
        }
        const T *from = oldRecord();
        const bool same = from && number(*from) == newNum;
        if (same)
            ++oldIndex;
        T record;
        // A null base tells the record reader to start from nothing. The clip's writer below gets
        // the same base, so the clip decodes to the same record.
        const int removed = read(msg, time, same ? from : nullptr, &record, newNum);
        if (msg->overflowed)
            RefuseFilm();
        if (clip && removed == 1)
            WriteMirroredRemoval<T>(&info, clip, newNum, DEMO_CLIENT_INDEX_BITS, true);
        else if (clip)
            write(&info, clip, time, same ? from : nullptr, &record, !same);
        if (removed == 1) {
            // Marks the record as absent in the table. Nothing goes to the ring, so the new
            // snapshot's list does without it.
            std::memset(&table[newNum], 0xff, sizeof(T));
        } else {
            table[newNum] = record;
            store(record);
        }
    }
    for (const T *from = oldRecord(); from; from = oldRecord()) {
        store(*from);
        ++oldIndex;
    }
    if (clip)
        MSG_WriteBit0(clip);
    // The number stored, which becomes the snapshot's count. The count the message states before
    // the list is not used for it.
    return kept;
}

void ReadPlayerStates(msg_t *msg, int serverTime)
{
    // Presence describes this snapshot alone, while the states themselves stay as bases for later
    // deltas.
    std::memset(s_delta.playerStatePresent, 0, sizeof(s_delta.playerStatePresent));
    for (int i = 0; i < Demo_GetMaxClients(); ++i) {
        if (!MSG_ReadBit(msg))
            continue;
        s_delta.playerStatePresent[i] = 1;
        Demo_DebugPrintf(DEMO_DEBUG_PLAYERSTATE_READ, "Begin Reading PlayerState\n");
        const int before = msg->readcount;
        // Static keeps this large record off the stack. The delta is read into it rather than over
        // its own base, and replaces the base only after the overflow check.
        static player_state_t read;
        MSG_ReadDeltaPlayerstate(0, msg, serverTime, &s_delta.playerStates[i], &read, false);
        if (msg->overflowed)
            RefuseFilm();
        // Set from the snapshot, whatever the delta held. QualifiesAsViewed later takes a command
        // time other than 0 as the sign that a state has been received.
        read.commandTime = IsClipTimeline() ? demo.playback->clipSnapshotTime : serverTime;
        s_delta.playerStates[i] = read;
        Demo_DebugPrintf(DEMO_DEBUG_PLAYER_STATES, "DEMO: r Type: PlayerState Client: %d Size: %d bytes\n", i,
                         msg->readcount - before);
    }
    // The clip keeps the viewed client's state only, as a delta from the one it last wrote.
    msg_t *const clip = s_clipMirror;
    // Without a recording clip there is nothing to write. With one, each client slot still gets
    // its bit, because the reader expects one per client up to Demo_GetMaxClients.
    if (!clip)
        return;
    const int viewed = Demo_GetViewedClient();
    SnapshotWriteInfo info = ClipWriteInfo();
    for (int i = 0; i < Demo_GetMaxClients(); ++i) {
        if (i != viewed || !s_delta.playerStatePresent[i]) {
            MSG_WriteBit0(clip);
            continue;
        }
        MSG_WriteBit1(clip);
        Demo_DebugPrintf(DEMO_DEBUG_CLIPS, "DEMO clip: Writing playerstate for client %d\n", i);
        MSG_WriteDeltaPlayerstate(&info, clip, serverTime, &demo.playback->clipPlayerState, &s_delta.playerStates[i]);
        demo.playback->clipPlayerState = s_delta.playerStates[i];
    }
}

// The profile block the recording server adds for its own statistics; playback has no use for it.
void SkipProfileBlock(msg_t *msg)
{
    // The block has no length, so skipping it means reading each field at its exact width. A wrong
    // width here would shift everything after it in the message.
    if (MSG_ReadBit(msg)) {
        MSG_ReadLong(msg);
        MSG_ReadLong(msg);
    }
    if (MSG_ReadBit(msg))
        MSG_ReadLong(msg);
    auto list = [msg](int valueBits) {
        // The overflow test bounds the loop on a truncated message, whatever the bit reader
        // returns past the end.
        while (MSG_ReadBit(msg) && !msg->overflowed) {
            MSG_ReadBits(msg, DEMO_CLIENT_INDEX_BITS);
            if (valueBits == 32)
                MSG_ReadLong(msg);
            else
                MSG_ReadBits(msg, static_cast<unsigned>(valueBits));
        }
    };
    list(32);
    list(16);
    // A list within a list: each client number is followed by its own entries of 32 bits and one
    // more bit, closed by a 0 bit.
    while (MSG_ReadBit(msg) && !msg->overflowed) {
        MSG_ReadBits(msg, DEMO_CLIENT_INDEX_BITS);
        while (MSG_ReadBit(msg) && !msg->overflowed) {
            MSG_ReadLong(msg);
            MSG_ReadBit(msg);
        }
    }
    list(32);
    if (msg->overflowed)
        RefuseFilm();
}

void ReadSpawnDebug(msg_t *msg)
{
    if (MSG_ReadBit(msg)) {
        // The mask keeps the length from turning negative should the reader sign-extend it: 0x9000
        // would be -28672, which passes the size check below, but is 36864 once masked.
        const int length = MSG_ReadShort(msg) & 0xffff;
        if (msg->overflowed || length > DEMO_SPAWN_DEBUG_BUFFER_SIZE)
            RefuseFilm();
        MSG_ReadData(msg, demo.spawnDebugBuffer, length);
        demo.spawnDebugSize = length;
        // A 0 bit closes the data. A 1 here means the length and the data disagree, so the read
        // position can no longer be relied on.
        if (MSG_ReadBit(msg) != 0 || msg->overflowed)
            Com_Error(ERR_DROP, "End of spawn debug buffer not found. This is terminal.");
    }
}

// The client game takes the viewed client's number and weapon (a changed weapon is shown); the
// field of view follows its dvar; in the dolly camera the markers set the speed, except where a
// clip's own recorded speed plays.
void UpdateViewAfterSnapshot(int localClientNum, player_state_t *ps)
{
    // Also runs for a player switch while paused, through Demo_ApplyViewedPlayerState, so it must
    // not assume that a message has just been read.
    ps->pm_flags &= ~DEMO_PMF_CLEARED_ON_VIEW;
    if (!demo.playback)
        return;
    // cgArray is null until the client game has its memory, yet a snapshot may be read before
    // that.
    if (CgameGlobals *cgameGlob = cgArray ? CG_GetLocalClientGlobals(localClientNum) : nullptr) {
        // The film's number is checked before the client game indexes its clients with it.
        if (ps->clientNum >= 0 && ps->clientNum < CG_MAX_CLIENTS)
            cgameGlob->clientNum = ps->clientNum;
        if (cgameGlob->weaponSelect.weaponData != ps->weapon.weaponData) {
            cgameGlob->weaponSelect = ps->weapon;
            CG_MenuShowNotify(localClientNum, 1);
        }
    }
    const dvar_t *fov = Dvar_FindVar("cg_fov");
    if (fov && Dvar_GetFloat(fov) != demo.playback->fov)
        demo.playback->fov = Dvar_GetFloat(fov);
    if (Demo_IsDollyCameraMode() && !Demo_IsClipPlaying() && !Demo_IsClipPreviewRunning()) {
        const float speed = Demo_GetDollyCamSpeed(0, Demo_GetDollyCamMarkerAtTime(ps->commandTime + 1));
        // A speed of zero or less leaves the time scale as it is.
        if (speed > 0.0f)
            Demo_SetTimeScale(speed);
    }
    // The players seen while a clip records are the segment's tagged players.
    DemoPlayback *p = demo.playback;
    // segmentCount is also the index of the segment being recorded, so it is checked against the
    // array: once all segments are used, it points one past the last.
    if (Demo_IsClipRecording() && p->segmentCount >= 0 && p->segmentCount < DEMO_MAX_SEGMENTS) {
        DemoSegment &segment = p->segments[p->segmentCount];
        Demo_TagPlayersInList(segment.taggedPlayers, &segment.taggedPlayerCount, localClientNum);
    }
}

// Stores the snapshot as the newest of the ring, the way the client's own parser does.
void StoreSnapshot(ClientActive *cl, const clSnapshot_t &frame)
{
    // Slots of messages that were skipped are marked invalid, or they would still show snapshots
    // from a ring's length ago. With 10 as the newest and 14 arriving, 11 to 13 are cleared. If
    // the gap exceeds the ring, only the last snapshotCount - 1 slots are walked: with 32 slots,
    // message 100 after 10 clears 69 to 99.
    int64_t oldMessageNum = static_cast<int64_t>(cl->snap.messageNum) + 1;
    if (frame.messageNum - oldMessageNum >= cl->snapshotCount)
        oldMessageNum = frame.messageNum - (cl->snapshotCount - 1);
    for (; oldMessageNum < frame.messageNum; ++oldMessageNum)
        cl->snapshots[oldMessageNum & cl->snapshotMask].valid = 0;
    // Has to come before cl->snap is replaced, as it keeps the time of the snapshot being
    // displaced.
    cl->oldServerTime = cl->snap.serverTime;
    cl->snap = frame;
    cl->snapshots[frame.messageNum & cl->snapshotMask] = frame;
    cl->newSnapshots = 1;
    cl->serverTime = frame.serverTime;
}

// What a written snapshot ends with: the glass, an empty profile block, no spawn-debug data and the
// animation times of the scene.
void WriteSnapshotTail(msg_t *msg, int localClientNum)
{
    // The parts and their order must match the end of ReadSnapshot: glass only when the client has
    // it, the profile block only when the header says so, then the spawn-debug bit and the
    // animation-times bit.
    if (clGlasses)
        GlassCl_WriteDemoSnapshot(clGlasses, msg);
    if (demo.header.hasExtraProfileData)
        MSG_WriteBits(msg, 0, DEMO_PROFILE_BLOCK_EMPTY_BITS);
    MSG_WriteBit0(msg);
    // The 1 bit tells the reader that animation times follow; the 0 bit before it says that there
    // is no spawn-debug data.
    MSG_WriteBit1(msg);
    Demo_WriteAnimTimes(msg, localClientNum);
}

// Reads in the order the film holds its parts: times and flags, match state, player states,
// entities, clients, actors, glass, profile block, spawn debug, animation times. The frame is
// built in a local and stored at the end, so the old snapshot in the ring stays readable as the
// base throughout.
void ReadSnapshot(int localClientNum, msg_t *msg)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!cl || !clc || !cl->snapshots)
        RefuseFilm();
    s_playbackTouched = true;
    Demo_DebugPrintf(DEMO_DEBUG_BLOCKS, "Begin Demo Snapshot Read\n");
    // The server's delta coders, which write a clip from this snapshot, use the film's map centre.
    Demo_ApplyMapCenter();
    clSnapshot_t frame = {};
    // Demo_ParseServerMessage has already set the sequence to this message's number. DeltaFrame
    // later finds the snapshot by this number.
    frame.messageNum = clc->serverMessageSequence;
    frame.serverCommandNum = clc->serverCommandSequence;
    frame.serverTime = MSG_ReadLong(msg);
    frame.serverTimeWord = MSG_ReadLong(msg);
    const int deltaByte = MSG_ReadByte(msg);
    // The byte counts back from this message: 3 in message 100 names snapshot 97, and 0 means a
    // full snapshot without a base.
    frame.deltaNum = deltaByte ? frame.messageNum - deltaByte : -1;
    frame.snapFlags = MSG_ReadByte(msg);
    if (msg->overflowed)
        RefuseFilm();
    msg_t *const clip = s_clipMirror;
    SnapshotWriteInfo info = ClipWriteInfo();
    if (clip) {
        MSG_WriteByte(clip, SVC_SNAPSHOT_CMD);
        MSG_WriteLong(clip, frame.serverTime);
        MSG_WriteLong(clip, frame.serverTimeWord);
        MSG_WriteByte(clip, deltaByte);
        MSG_WriteByte(clip, frame.snapFlags);
    }
    const clSnapshot_t *old = DeltaFrame(cl, frame.deltaNum);
    const bool clipTimeline = IsClipTimeline();
    if (clipTimeline) {
        demo.playback->lastRecordedServerTime = frame.serverTime;
        // Clip time advances by a fixed step per snapshot, however far apart the recorded times
        // are. It must move before anything in this snapshot is re-timed, since all the parts use
        // the new value.
        demo.playback->clipSnapshotTime += DEMO_CLIP_SNAPSHOT_STEP;
    }

    static match_state_t match;
    MSG_ReadDeltaMatchState(msg, frame.serverTime, &s_delta.matchState, &match);
    if (msg->overflowed)
        RefuseFilm();
    // Written while s_delta.matchState is still the base that was read against; the next line
    // replaces it.
    if (clip)
        MSG_WriteDeltaMatchState(&info, clip, frame.serverTime, &s_delta.matchState, &match);
    s_delta.matchState = match;
    frame.parseMatchStateNum = cl->parseMatchStatesNum;
    match_state_t &stored = cl->matchStates[SlotOf(cl->parseMatchStatesNum++, cl->matchStateCount)];
    stored = match;
    // Only the ring's copy is moved to the clip's time. The delta table keeps the recorded times,
    // as it does for entities.
    if (clipTimeline)
        Demo_RetimeMatchState(&stored, frame.serverTime, demo.playback->clipSnapshotTime);

    ReadPlayerStates(msg, frame.serverTime);
    // The film's entity and client sections count in the profile the stop prints; a keyframe's
    // or restore point's copy does not.
    const bool profiled = msg == &demo.msg;
    int before = msg->readcount;
    ReadEntities(cl, msg, old, &frame);
    if (profiled)
        Demo_AddProfile(DEMO_PROFILE_ENTITIES, msg->readcount - before);
    before = msg->readcount;
    const int clientCount = MSG_ReadBits(msg, DEMO_CLIENT_INDEX_BITS);
    if (clip)
        MSG_WriteBits(clip, clientCount, DEMO_CLIENT_INDEX_BITS);
    frame.parseClientsNum = cl->parseClientsNum;
    frame.numClients =
        ReadNumberedList<client_state_t>(msg, frame.serverTime, cl->parseClients, cl->parseClientCount,
                                         &cl->parseClientsNum, old ? old->parseClientsNum : 0,
                                         old ? old->numClients : 0, Demo_GetMaxClients(), s_delta.clients,
                                         MSG_ReadDeltaClient, MSG_WriteDeltaClient);
    if (profiled)
        Demo_AddProfile(DEMO_PROFILE_CLIENTS, msg->readcount - before);
    const int actorCount = MSG_ReadLong(msg);
    if (clip)
        MSG_WriteLong(clip, actorCount);
    frame.parseActorsNum = cl->parseActorsNum;
    frame.numActors = ReadNumberedList<actorState_t>(msg, frame.serverTime, cl->parseActors, cl->parseActorCount,
                                                     &cl->parseActorsNum, old ? old->parseActorsNum : 0,
                                                     old ? old->numActors : 0, DEMO_MAX_ACTOR_SLOTS,
                                                     s_delta.actors, MSG_ReadDeltaActorState, MSG_WriteDeltaActorState);
    s_delta.entityStart = frame.parseEntitiesNum;
    s_delta.clientStart = frame.parseClientsNum;
    s_delta.actorStart = frame.parseActorsNum;
    // Glass is written only for maps with panes; the client reads it when it has them.
    if (clGlasses)
        GlassCl_ParseSnapshot(clGlasses, msg, false);
    if (demo.header.hasExtraProfileData)
        SkipProfileBlock(msg);
    ReadSpawnDebug(msg);
    const bool animTimes = MSG_ReadBit(msg) != 0;
    if (msg->overflowed || (animTimes && !Demo_ReadAnimTimes(msg, localClientNum)))
        RefuseFilm();
    // The clip's snapshot ends as a full one does.
    if (clip)
        WriteSnapshotTail(clip, localClientNum);

    // Taken from the table, so a viewed client that is missing from this snapshot is shown with
    // its last known state.
    frame.ps = s_delta.playerStates[Demo_GetViewedClient()];
    if (clipTimeline) {
        Demo_RetimePlayerState(&frame.ps, frame.serverTime, demo.playback->clipSnapshotTime);
        frame.serverTime = frame.serverTimeWord = demo.playback->clipSnapshotTime;
    }
    frame.valid = 1;
    // Works on the local frame before it is stored, so the cleared movement flag reaches both
    // cl->snap and the ring.
    UpdateViewAfterSnapshot(localClientNum, &frame.ps);
    Demo_DebugPrintf(DEMO_DEBUG_BLOCKS, "End Demo Snapshot Read\n");
    StoreSnapshot(cl, frame);
    // The keyframe is taken from the snapshot as stored, the state the reader stands at; a preview
    // reads the clip, not the film, and a clip file takes its keyframes on its own timeline before
    // each message.
    if (!clipTimeline && !Demo_IsClipPreviewRunning() && Demo_ShouldGenerateKeyframe(frame.serverTime, localClientNum))
        Demo_GenerateKeyframe(localClientNum);
}

// Subtracting 1 flips the lowest set bit and those below it, so the AND removes that bit: 8 & 7 is
// 0, a single bit, while 12 & 11 leaves 8. Zero has no bit and gives false.
bool IsSingleBit(uint32_t mask)
{
    return mask && !(mask & (mask - 1));
}

void ReadServerCommand(int localClientNum, msg_t *msg)
{
    const uint32_t mask = static_cast<uint32_t>(MSG_ReadLong(msg));
    char text[DEMO_COMMAND_SIZE];
    MSG_ReadString(msg, text, sizeof(text));
    // Returns without refusing the film here; the caller's loop ends on the same overflow flag.
    if (msg->overflowed)
        return;
    Demo_DebugPrintf(DEMO_DEBUG_SERVER_COMMANDS, "DEMO: r ServerCommands MaskCmdNum: %i %i CmdString: %s\n",
                     static_cast<int>(mask), 0, text);
    // The clip keeps every command as the film holds it; its playback filters them the same way.
    if (s_clipMirror) {
        MSG_WriteByte(s_clipMirror, SVC_SERVERCOMMAND_CMD);
        MSG_WriteLong(s_clipMirror, static_cast<int>(mask));
        MSG_WriteString(s_clipMirror, text);
    }
    // The mask has one bit per client the command was sent to. Commands for others are dropped
    // without using up a sequence number.
    const uint32_t viewed = 1u << Demo_GetViewedClient();
    if (!(mask & viewed))
        return;
    // In the free camera, a command starting with B that was meant for the viewed client alone is
    // dropped; the same command sent to several clients still goes through.
    if (Demo_IsFreeCamera() && mask == viewed && IsSingleBit(mask) && text[0] == 'B')
        return;
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc)
        return;
    if (IsClipTimeline())
        Demo_RetimeServerCommand(text, sizeof(text), demo.playback->clipSnapshotTime,
                                 demo.playback->lastRecordedServerTime);
    // Counted only for commands that are kept, so the client game finds no gaps. The mask works as
    // a ring index because CLIENT_SERVER_COMMANDS is a power of two. ReadSnapshot stamps the next
    // frame with this number.
    ++clc->serverCommandSequence;
    I_strlcpy(clc->serverCommands[clc->serverCommandSequence & (CLIENT_SERVER_COMMANDS - 1)], text,
               CLIENT_SERVER_COMMAND_SIZE);
    // A change of config string 13, the map centre. "2 13 0 0 512" sets it to 0, 0, 512; it is
    // taken only when three finite numbers are found, so a malformed command keeps the previous
    // centre.
    if (!std::strncmp(text, "2 13 ", 5) && demo.playback) {
        float v[3];
        if (std::sscanf(text + 5, "%f %f %f", &v[0], &v[1], &v[2]) == 3 && std::isfinite(v[0]) &&
            std::isfinite(v[1]) && std::isfinite(v[2]))
            std::memcpy(demo.playback->mapCenter, v, sizeof(v));
    }
}

// A config string of the client's store; an offset outside the data reads as empty.
const char *ClientConfigStringText(int index)
{
    const clientGameStateStrings_t &gs = cls.gameState;
    if (index < 0 || index >= CLIENT_GAMESTATE_STRINGS)
        return "";
    const int offset = gs.stringOffsets[index];
    // An offset of 0 stands for no string. The upper checks keep the pointer inside the part of
    // the data in use.
    return offset > 0 && offset < gs.dataCount && offset < CLIENT_GAMESTATE_DATA_SIZE ? gs.stringData + offset : "";
}

void ReadConfigStrings(msg_t *msg)
{
    const int before = msg->readcount;
    // The table read next replaces the whole store, so strings from another point of the film must
    // not survive it.
    CL_ClearConfigStrings();
    CL_ReadConfigStrings(msg);
    if (IsClipTimeline()) {
        int value = 0;
        // In a clip, the level start time has to move with the clip's clock, or times measured
        // from it would be off. Text that does not parse as a time is left as it was read.
        if (Demo_ParseTimeText(ClientConfigStringText(DEMO_LEVEL_TIME_CONFIG_STRING), &value)) {
            const int retimed = Demo_RetimeConfigString(value, demo.playback->clipSnapshotTime,
                                                        demo.playback->lastRecordedServerTime);
            CL_StoreConfigString(DEMO_LEVEL_TIME_CONFIG_STRING, va("%d", retimed));
        }
    }
    Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES, "Demo_ReadConfigStrings() - Size: %d bytes\n", msg->readcount - before);
}

// Writes each entity against its baseline, as the reader takes an entity that is not in its old
// list. The end marker, not the count, closes the list, so entities skipped below do not upset the
// reader.
void WriteFullEntities(SnapshotWriteInfo *info, msg_t *msg, const ClientActive *cl, int time)
{
    const clSnapshot_t &snap = cl->snap;
    MSG_WriteBits(msg, snap.numEntities, DEMO_ENTITY_COUNT_BITS);
    MSG_ClearLastReferencedEntity(msg);
    for (int i = 0; i < snap.numEntities; ++i) {
        const entity_state_t &e = cl->parseEntities[SlotOf(snap.parseEntitiesNum + i, cl->parseEntityCount)];
        if (e.number < 0 || e.number >= DEMO_ENTITY_END)
            continue;
        info->willNeverChange = (e.lerp.eFlags & EF_NEVERCHANGES) != 0;
        info->fromBaseline = true;
        const int written = MSG_WriteDeltaEntity(info, msg, 0, 0, time, &cl->entityBaselines[e.number], &e, false);
        info->fromBaseline = false;
        // Nothing went into the message for this entity, so no mask bit may follow: the reader
        // would take it for the start of the next entity number.
        if (written <= 0)
            continue;
        const uint32_t mask = s_delta.entityMasks[e.number][0];
        MSG_WriteBits(msg, mask ? 1 : 0, 1);
        if (mask)
            MSG_WriteBits(msg, static_cast<int>(mask), DEMO_ENTITY_MASK_BITS);
    }
    MSG_WriteEntityIndex(msg, DEMO_ENTITY_END, DEMO_ENTITY_INDEX_BITS);
}

// Writes what ReadNumberedList reads when there is no old snapshot: records against no base, and a
// 0 bit after each list. The client count takes 5 bits and the actor count 32, as in ReadSnapshot.
void WriteFullLists(SnapshotWriteInfo *info, msg_t *msg, const ClientActive *cl, int time)
{
    const clSnapshot_t &snap = cl->snap;
    MSG_WriteBits(msg, snap.numClients, DEMO_CLIENT_INDEX_BITS);
    MSG_ClearLastReferencedEntity(msg);
    for (int i = 0; i < snap.numClients; ++i)
        MSG_WriteDeltaClient(info, msg, time, nullptr,
                             &cl->parseClients[SlotOf(snap.parseClientsNum + i, cl->parseClientCount)], true);
    MSG_WriteBit0(msg);
    MSG_WriteLong(msg, snap.numActors);
    MSG_ClearLastReferencedEntity(msg);
    for (int i = 0; i < snap.numActors; ++i)
        MSG_WriteDeltaActorState(info, msg, time, nullptr,
                                 &cl->parseActors[SlotOf(snap.parseActorsNum + i, cl->parseActorCount)], true);
    MSG_WriteBit0(msg);
}

// Before each message of a clip file: the camera takes the clip's camera mode (a free camera
// starts its interpolation from the sample it had), and keyframes are taken on the clip's time.
void FollowClipTimeline(int localClientNum, DemoPlayback &p)
{
    // The camera vectors are copied before Demo_SetCameraMode and put back as the previous sample
    // afterwards, so the interpolation does not depend on what the mode change does to them.
    if (CL_LocalClient_IsCGameInitialized(localClientNum) && p.clipCameraMode != p.cameraMode) {
        float origin[3];
        float angles[3];
        std::memcpy(origin, p.clipCameraOrigin, sizeof(origin));
        std::memcpy(angles, p.clipCameraAngles, sizeof(angles));
        Demo_SetCameraMode(localClientNum, p.clipCameraMode);
        if (p.cameraMode == DEMO_CAMERA_MODE_FREECAM) {
            std::memcpy(p.clipCameraPrevOrigin, origin, sizeof(origin));
            std::memcpy(p.clipCameraPrevAngles, angles, sizeof(angles));
        }
    }
    if (!Demo_ShouldGenerateKeyframe(p.clipTime, localClientNum))
        return;
    Demo_GenerateKeyframe(localClientNum);
    // Stored here at once, because Demo_ParseServerMessage leaves pending keyframes of clip files
    // alone.
    if (Demo_IsKeyframePending())
        Demo_StoreKeyframe(localClientNum);
}

// The mirror is on for one film message only, however its parse ends.
class ClipMirrorScope {
public:
    explicit ClipMirrorScope(msg_t *clip) { s_clipMirror = clip; }
    ~ClipMirrorScope() { s_clipMirror = nullptr; }
    ClipMirrorScope(const ClipMirrorScope &) = delete;
    ClipMirrorScope &operator=(const ClipMirrorScope &) = delete;
};

// A message is its 32-bit sequence number followed by its body. Only the first one is followed by
// an alignment, and the first one is not mirrored, since a clip cannot be recording yet.
void ReadMessage(int localClientNum, bool first)
{
    MSG_ClearLastReferencedEntity(&demo.msg);
    const int sequence = MSG_ReadLong(&demo.msg);
    if (first)
        MSG_ReadAlign(&demo.msg);
    if (demo.msg.overflowed)
        RefuseFilm();
    msg_t *clip = nullptr;
    msg_state_t beforeMessage = {};
    if (!first && Demo_IsClipRecording()) {
        // The frame's clip commands, then the message as the film has it.
        clip = &demo.playback->clipRecordMsg;
        Demo_FlushAndWriteClipCommands(clip, localClientNum, true);
        // Saved after the clip commands have been flushed. If the message then overflows, the
        // rollback drops only the message and keeps those commands.
        MSG_SaveState(clip, &beforeMessage);
        MSG_WriteBits(clip, DEMO_MSG_SERVER_MESSAGE, DEMO_MSG_TYPE_BITS);
        MSG_ClearLastReferencedEntity(clip);
        MSG_WriteLong(clip, sequence);
    }
    {
        const ClipMirrorScope mirror(clip);
        Demo_ParseServerMessage(localClientNum, &demo.msg, DEMO_MSG_SERVER_MESSAGE, sequence);
    }
    demo.messageSequence = sequence;
    // Checked only after the whole film message has been parsed, so playback itself goes on
    // undisturbed and just the clip loses the message.
    if (clip && clip->overflowed) {
        // A film message larger than the room left in the clip's block ends the segment before it.
        MSG_RestoreState(clip, &beforeMessage);
        Com_PrintWarning(CON_CHANNEL_CLIENT, "Clip: the film's message does not fit the clip; recording stops\n");
        Demo_StopClipRecord(localClientNum);
    }
}
} // namespace

// Null while no film plays, before Demo_InitPlayback has run and while playback is stopping, so
// callers test the result instead of repeating those checks.
DemoPlayback *Demo_GetPlayback()
{
    return Demo_IsPlaying() && IsInited() ? demo.playback : nullptr;
}

// Brings the bases to the state a full snapshot is coded against: zeros for the match and player
// states, all bits set for absent entities, clients and actors. Since the match and player states
// of a full snapshot are still deltas, from zero, reading one without this reset would mix in the
// old state.
void Demo_ResetDeltaTables()
{
    s_playbackTouched = true;
    std::memset(s_delta.playerStates, 0, sizeof(s_delta.playerStates));
    std::memset(&s_delta.matchState, 0, sizeof(s_delta.matchState));
    std::memset(s_delta.entityMasks, 0, sizeof(s_delta.entityMasks));
    std::memset(s_delta.entities, 0xff, sizeof(s_delta.entities));
    std::memset(s_delta.clients, 0xff, sizeof(s_delta.clients));
    std::memset(s_delta.actors, 0xff, sizeof(s_delta.actors));
    s_delta.entityStart = 0;
    s_delta.clientStart = 0;
    s_delta.actorStart = 0;
}

// Runs before the header is read. The record is zeroed and published here, but the buffer pointers
// in it are set only by Demo_InitPlayback.
void Demo_AllocPlaybackMemory()
{
    if (!Demo_IsPlaying())
        return;
    s_playbackTouched = true;
    std::memset(&s_playback, 0, sizeof(s_playback));
    // Render-movie mode keeps one small keyframe: no clips, screenshots or dolly camera.
    const bool movie = Demo_IsRenderMovieMode();
    const int keyframeBytes = movie ? DEMO_RENDER_MOVIE_KEYFRAME_BUFFER_SIZE : DEMO_KEYFRAME_BUFFER_SIZE;
    // Gives null in render-movie mode, so the dolly, clip and screenshot pointers in the record
    // are null there.
    const auto buffer = [movie](int size) {
        return movie ? nullptr : std::make_unique<uint8_t[]>(static_cast<size_t>(size));
    };
    s_keyframeBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(keyframeBytes));
    s_playback.keyframeBufferSize = keyframeBytes;
    s_dollyCamKeyframeBuffer = buffer(DEMO_DOLLY_KEYFRAME_BUFFER_SIZE);
    s_clipRecordBuffer = buffer(DEMO_CLIP_BUFFER_SIZE);
    s_clipMergeBuffer = buffer(DEMO_CLIP_BUFFER_SIZE);
    s_screenshotBuffer = buffer(DEMO_SCREENSHOT_BUFFER_SIZE);
    demo.playback = &s_playback;
}

// Gives the record the start values that the zero fill cannot: 0 is a valid index and a valid
// time, so "none" has to be -1 for keyframes, entities, markers and animation slots.
void Demo_InitPlayback(int localClientNum)
{
    if (!demo.playback)
        return;
    DemoPlayback &p = *demo.playback;
    p.keyframeBuffer = s_keyframeBuffer.get();
    p.dollyCamKeyframeBuffer = s_dollyCamKeyframeBuffer.get();
    p.screenshotBuffer = s_screenshotBuffer.get();
    Demo_InitClipRecord(p, s_clipRecordBuffer.get(), s_clipMergeBuffer.get());
    p.currentKeyframe = -1;
    p.lastJumpedKeyframe = -1;
    for (DemoKeyframe &k : p.keyFrame)
        k.keyframeSnapshotTime = -1;
    for (DemoRestorePoint &r : p.demoPreview)
        r.keyframe.keyframeSnapshotTime = -1;
    p.freeCameraLockedEntity = -1;
    p.highlightCameraEntity = -1;
    p.lockCandidate = -1;
    p.highlightedDollyCamMarker = -1;
    const dvar_t *fov = Dvar_FindVar("cg_fov");
    p.fov = fov ? Dvar_GetFloat(fov) : 65.0f;
    Demo_ResetKeyframeTime();
    p.timeScale = 1.0f;
    for (float &t : p.actorAnimTime)
        t = -1.0f;
    for (float &t : p.corpseAnimTime)
        t = -1.0f;
    for (int32_t &i : p.corpseAnimIndex)
        i = -1;
    // Set after the fields above are in place, because IsInited and the functions guarded by it go
    // by this state.
    demo.playbackInited = 1;
    Demo_ResetHighlightReel();
    // A clip starts on a world without the marks of whatever played before it.
    if (demo.header.isClip && cgArray)
        CG_RefreshImpactMarks(localClientNum);
    Demo_ReportTheaterHost();
}

// Returns false if the client has no snapshot memory or if the header and footer cannot be read.
// On success the first message has been parsed and a viewed client chosen, but Demo_InitPlayback
// must still follow before the playback functions guarded by IsInited respond.
bool Demo_StartPlaybackForController(int controllerIndex)
{
    (void)controllerIndex;
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    if (!clc || !cl || !cl->snapshots)
        return false;
    Demo_AllocPlaybackMemory();
    Demo_ResetDeltaTables();
    s_skipToNextBlock = false;
    clc->serverMessageSequence = 0;
    clc->serverCommandSequence = 0;
    clc->reliableSequence = 0;
    clc->reliableAcknowledge = 0;
    std::memset(&cl->snap, 0, sizeof(cl->snap));
    // Snapshots from an earlier film or game could carry the same message numbers, and DeltaFrame
    // would accept them as bases.
    for (int i = 0; i < cl->snapshotCount; ++i)
        cl->snapshots[i].valid = 0;
    if (!Demo_ReadHeaderAndFooter())
        return false;
    // A film starts in first person with the first-person field of view.
    CG_SetThirdPersonNoClient(false);
    I_strlcpy(cls.servername, demo.name, sizeof(cls.servername));
    demo.messageSequence = -1;
    // The film must open with a server message. ReadMessage is told that it is the first, which
    // adds the alignment after the sequence number.
    if (MSG_ReadBits(&demo.msg, DEMO_MSG_TYPE_BITS) != DEMO_MSG_SERVER_MESSAGE)
        RefuseFilm();
    const int before = demo.msg.readcount;
    ReadMessage(0, true);
    Demo_AddProfile(DEMO_PROFILE_GAMESTATE, demo.msg.readcount - before);
    // Done after the first message, so the connection times in the footer are compared with the
    // client's snapshot time as that message left it.
    Demo_ChooseViewedClient(0, demo.header.defaultClient);
    // Adds a command that the film does not hold, telling the client game the map's name as config
    // string 1060. For a map named test, the text is 2 1060 "test" 0.
    ++clc->serverCommandSequence;
    const dvar_t *mapname = Dvar_FindVar("mapname");
    std::snprintf(clc->serverCommands[clc->serverCommandSequence & (CLIENT_SERVER_COMMANDS - 1)],
                  CLIENT_SERVER_COMMAND_SIZE, "%c %i \"%s\" 0", '2', static_cast<int>(DEMO_MAPNAME_CONFIGSTRING),
                  mapname ? Dvar_GetString(mapname) : "");
    // Marks the record as not yet initialised until Demo_InitPlayback runs for this film.
    demo.playbackInited = 0;
    return true;
}

// Sets fixed values; nothing is remembered from before the film. Dvars that were not registered
// are skipped.
void Demo_RestorePreDemoSettings()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "DEMO: Restoring the pre-demo settings\n");
    if (demo_client)
        Dvar_SetInt(demo_client, 0);
    if (demo_pause)
        Dvar_SetBool(demo_pause, false);
    if (demo_freeCameraLockOnOrbitRadius)
        Dvar_SetFloat(demo_freeCameraLockOnOrbitRadius, -100.0f);
    const struct {
        const dvar_t *dvar;
        int value;
    } filters[] = {{demo_highlightReelPlayerFilter, 0},     {demo_highlightReelTransitionFilter, 0},
                   {demo_highlightReelStylesFilter, 0},     {demo_highlightReelNumberOfSegments, 20},
                   {demo_highlightReelMinimumStarsFilter, 1}, {demo_highlightReelGameResultFilter, 0}};
    for (const auto &f : filters) {
        if (f.dvar)
            Dvar_SetInt(f.dvar, f.value);
    }
    if (demo.playback)
        demo.playback->cameraMode = DEMO_CAMERA_MODE_FIRSTPERSON;
    // The client game's third-person and free-camera flags go with the film.
    if (cgArray)
        CG_GetLocalClientGlobals(0)->demoCameraActive = 0;
    // Called directly because Demo_SetTimeScale refuses once a film is completed, and the scale
    // has to go back to 1 in that case as well.
    Com_SetTimeScale(1.0f);
}

// Returns true only when one server message has been read. False covers several cases: the film or
// the preview ended, data is still being streamed in, the clip's recording has just been stopped,
// or a clip's frame ended. A caller that loops has to stop on false.
bool Demo_ReadNextMessage(int localClientNum)
{
    if (!Demo_IsPlaying() || !demo.playback || demo.playback->completed)
        return false;
    DemoPlayback *p = demo.playback;
    if (demo.header.isClip && IsInited())
        FollowClipTimeline(localClientNum, *p);
    // The back button ends a preview at the next read, not at the end of the block.
    if (p->clipState == DEMO_CLIP_STATE_PREVIEWING && p->previewStopRequested) {
        p->previewStopRequested = 0;
        Demo_EndClipPreview(localClientNum);
        return false;
    }
    // Checked before a message is read, so the segment is closed between messages while its buffer
    // still has room.
    if (Demo_IsClipRecording() && p->clipRecordBufIndex > DEMO_CLIP_RECORD_LIMIT) {
        Demo_StopClipRecord(localClientNum);
        return false;
    }
    if (!Demo_IsClipPreviewRunning() && !Demo_HasDownloadedEnough()) {
        // The next block has not been streamed in yet: the screen fades until it has.
        if (!demo.playback->waitingForDownloadData)
            Demo_StartFade(localClientNum, DEMO_FADE_WAIT_FOR_DATA);
        demo.playback->waitingForDownloadData = 1;
        return false;
    }
    // After an unreadable message the rest of the block is dropped. This comes after the download
    // check, because the next block must have arrived before it can be read.
    if (s_skipToNextBlock) {
        s_skipToNextBlock = false;
        Demo_ReadNextBlock();
    }
    for (;;) {
        const int type = MSG_ReadBits(&demo.msg, DEMO_MSG_TYPE_BITS);
        if (demo.msg.overflowed)
            RefuseFilm();
        switch (type) {
        case DEMO_MSG_END_OF_BLOCK:
            if (Demo_IsClipPreviewRunning()) {
                // A preview gets its blocks from the clip's own data. When none is left the
                // preview is over, and the call reports that no message was read.
                if (!Demo_ReadNextClipPreviewBlock(localClientNum))
                    return false;
                continue;
            }
            Demo_ReadNextBlock();
            continue;
        case DEMO_MSG_END_OF_DEMO:
            // The segment being recorded ends with the film and waits to be saved.
            if (Demo_IsClipRecording())
                Demo_StopClipRecord(localClientNum);
            // Queued as a command instead of jumping here, so the jump does not happen in the
            // middle of this read.
            if (Demo_IsRenderMovieMode() && demo.renderMovieLoop)
                Cbuf_AddText(0, "demo_jumptostart\n");
            // From now on this function returns false at once, until something clears the flag.
            demo.playback->completed = 1;
            Com_SetTimeScale(1.0f);
            return false;
        case DEMO_MSG_SERVER_MESSAGE:
            ReadMessage(localClientNum, false);
            return true;
        default:
            // Clip commands come only in clips and their previews; a frame's end ends the read.
            if (!demo.header.isClip && !Demo_IsClipPreviewRunning())
                RefuseFilm();
            if (Demo_ReadClipCommand(localClientNum, &demo.msg, true) == DEMO_CLIP_CMD_END_OF_FRAME)
                return false;
            continue;
        }
    }
}

// Reads the film's own messages and also keyframes or restore points from other buffers. Comparing
// msg with &demo.msg tells them apart: only the film's message is mirrored into a clip, and only
// it may ask for the rest of a block to be skipped.
void Demo_ParseServerMessage(int localClientNum, msg_t *msg, int msgType, int msgSeq)
{
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc)
        RefuseFilm();
    // Set before the loop, as ReadSnapshot takes its message number from here and resolves the
    // delta base with it.
    clc->serverMessageSequence = msgSeq;
    clc->lastPacketTime = cls.realtime;
    Demo_DebugPrintf(DEMO_DEBUG_SERVER_COMMANDS, "Demo_ParseServerMessage() - msgType: %d msgSeq: %d ClientCmd: %d\n",
                     msgType, msgSeq, clc->serverCommandSequence);
    clc->reliableAcknowledge = MSG_ReadLong(msg);
    msg_t *const clip = msg == &demo.msg ? s_clipMirror : nullptr;
    if (clip)
        MSG_WriteLong(clip, clc->reliableAcknowledge);
    // Whatever of the film's message is read, the clip's copy ends with it.
    struct EndOfMirror {
        msg_t *clip;
        // A destructor covers every way out of the function, including the two early returns
        // below, so a mirrored message does not lack its end marker.
        ~EndOfMirror()
        {
            if (clip)
                MSG_WriteByte(clip, SVC_EOF_CMD);
        }
    } endOfMirror{clip};
    // The recorded acknowledgement is too far behind the client's own sequence, for example 60
    // against 200, a difference of 140. The body is not read, so the film goes on at the next
    // block.
    if (clc->reliableSequence - clc->reliableAcknowledge > DEMO_RELIABLE_WINDOW) {
        clc->reliableAcknowledge = clc->reliableSequence;
        s_skipToNextBlock = msg == &demo.msg;
        return;
    }
    while (!msg->overflowed) {
        const int cmd = MSG_ReadByte(msg);
        if (msg->overflowed || cmd == SVC_EOF_CMD)
            break;
        switch (cmd) {
        case SVC_NOP:
            break;
        case SVC_GAMESTATE_CMD:
            // The message goes on to its end marker: a film holds no message lengths, so the
            // next message starts right after it.
            CL_ParseGamestate(localClientNum, msg);
            if (demo.playback)
                CL_GetConfigVector(demo.playback->mapCenter);
            break;
        case SVC_CONFIGSTRING_CMD:
            ReadConfigStrings(msg);
            Demo_ApplyConfigStrings(localClientNum);
            break;
        case SVC_SERVERCOMMAND_CMD:
            ReadServerCommand(localClientNum, msg);
            break;
        case SVC_SNAPSHOT_CMD:
            ReadSnapshot(localClientNum, msg);
            break;
        default:
            Com_PrintError(CON_CHANNEL_CLIENT, "CL_ParseDemoServerMessage: Illegible server message %d\n", cmd);
            // The length of an unknown part cannot be known, so nothing after it in this block can
            // be located.
            s_skipToNextBlock = msg == &demo.msg;
            return;
        }
    }
    // ReadSnapshot only marks the keyframe as wanted; it is stored here, when the rest of the
    // message, such as commands after the snapshot, has been applied.
    if (Demo_IsKeyframePending() && !demo.header.isClip)
        Demo_StoreKeyframe(localClientNum);
    // A preview's reset of the snapshot data puts the client's clock on the snapshot it just read.
    if (demo.playback && demo.playback->resetTimeAfterParse) {
        if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum)) {
            Demo_ResetClientTimes(localClientNum, cl->snap.serverTime);
            // Keeps the offset between film time and real time. With a snapshot at 50000 and a
            // real time of 12000 it is 38000, so at 12016 the client's clock stands at 50016.
            cl->serverTimeDelta = cl->snap.serverTime - cls.realtime;
        }
        demo.playback->resetTimeAfterParse = 0;
    }
}

// Writes the newest snapshot as a complete message that Demo_ParseServerMessage reads without any
// earlier one. The order of the parts has to stay that of ReadSnapshot, and the reader's tables
// must be reset first, because the match and player states are coded from zero. With allPlayers
// false, only the viewed client's state is kept.
void Demo_GenerateUncompressedSnapshot(int localClientNum, msg_t *msg, bool allPlayers)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!cl || !clc)
        return;
    const clSnapshot_t &snap = cl->snap;
    const int time = snap.serverTime;
    SnapshotWriteInfo info = {};
    info.clientNum = -1;
    info.archived = true;
    info.useDemoTables = true;
    MSG_WriteBits(msg, DEMO_MSG_SERVER_MESSAGE, DEMO_MSG_TYPE_BITS);
    MSG_ClearLastReferencedEntity(msg);
    MSG_WriteLong(msg, snap.messageNum);
    MSG_WriteLong(msg, clc->reliableAcknowledge);
    MSG_WriteByte(msg, SVC_SNAPSHOT_CMD);
    MSG_WriteLong(msg, time);
    MSG_WriteLong(msg, snap.serverTimeWord);
    // A delta byte of 0 tells the reader that there is no base snapshot.
    MSG_WriteByte(msg, 0);
    // If bit 2 is set, the whole flags value is dropped, not that bit alone: 6 becomes 0, while 4
    // stays 4.
    const int flags = (snap.snapFlags & DEMO_SNAP_FLAG_NOT_KEPT) ? 0 : snap.snapFlags;
    MSG_WriteByte(msg, flags);
    Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES,
                     "Demo_GenerateUncompressedSnapshot() - msgType: %d msgSeq: %d clientCmd: %d ServerTime: %d "
                     "PhysTime: %d snapFlags: %d\n",
                     static_cast<int>(DEMO_MSG_SERVER_MESSAGE), snap.messageNum, clc->serverCommandSequence, time,
                     snap.serverTimeWord, flags);
    Demo_ApplyMapCenter();
    int before = msg->cursize;
    static const match_state_t emptyMatch = {};
    MSG_WriteDeltaMatchState(&info, msg, time, &emptyMatch, &s_delta.matchState);
    Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES, "DEMO: UncompressedSnapshot Type: MatchState Size: %d bytes\n",
                     msg->cursize - before);
    static const player_state_t emptyPlayer = {};
    const int viewed = Demo_GetViewedClient();
    for (int i = 0; i < Demo_GetMaxClients(); ++i) {
        if (!s_delta.playerStatePresent[i] || (!allPlayers && i != viewed)) {
            MSG_WriteBit0(msg);
            continue;
        }
        MSG_WriteBit1(msg);
        before = msg->cursize;
        MSG_WriteDeltaPlayerstate(&info, msg, time, &emptyPlayer, &s_delta.playerStates[i]);
        Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES, "DEMO: UncompressedSnapshot Type: PlayerState Client: %d Size: %d bytes\n",
                         i, msg->cursize - before);
    }
    WriteFullEntities(&info, msg, cl, time);
    WriteFullLists(&info, msg, cl, time);
    WriteSnapshotTail(msg, localClientNum);
    // The config strings come after the snapshot as a separate part of the same message, so a
    // reader that jumps here gets the strings of this moment as well.
    Demo_WriteConfigStrings(msg);
    MSG_WriteByte(msg, SVC_EOF_CMD);
    static int s_highWater = -1;
    // The counter is registered on first use, and the handle is kept for later calls.
    if (s_highWater < 0)
        s_highWater = Blackbox_RegisterHighWater("demo_uncomp_snapshot_bits");
    Blackbox_UpdateHighWater(s_highWater, static_cast<uint32_t>(MSG_GetUsedBitCount(msg)));
}

// Writes the command byte and then the table; ReadConfigStrings starts after that byte. Each text
// comes from the client's store, and an index without a string gives an empty text.
void Demo_WriteConfigStrings(msg_t *msg)
{
    const int before = msg->cursize;
    MSG_WriteByte(msg, SVC_CONFIGSTRING_CMD);
    SV_WriteConfigStringTable(msg, ClientConfigStringText);
    Demo_DebugPrintf(DEMO_DEBUG_KEYFRAMES, "Demo_WriteConfigStrings() - Size: %d bytes\n", msg->cursize - before);
}

void Demo_ApplyConfigStrings(int localClientNum)
{
    // What the client game rebuilds from the table; the rest of its handlers read the store.
    CL_ReadConfigVector();
    if (demo.playback)
        CL_GetConfigVector(demo.playback->mapCenter);
    // Before the client game is running, the store and the map centre are up to date but no
    // handler is called.
    if (!CL_LocalClient_IsCGameInitialized(localClientNum))
        return;
    // The strings a keyframe's table can change under a running client game, in the order they
    // depend on each other: render float, server info, server dvars, level time, fog, and the
    // compass (whose handler re-reads its north yaw and map together).
    static const int s_reapplied[] = {22, CS_SERVER_RENDER_FLOAT, 0, CS_SERVER_DVAR_NAMES,
                                      DEMO_LEVEL_TIME_CONFIG_STRING, CS_FOG, CS_HUD_DRAW_TOOLS};
    for (int index : s_reapplied)
        CG_ApplyConfigString(localClientNum, index);
}

// Reads until the newest snapshot is at or past serverTime, so it can overshoot: with snapshots at
// 1000 and 1050, a target of 1020 ends at 1050. It also stops early when no message can be read,
// so a caller that needs the time has to check it.
void Demo_ReadMessagesUntil(int localClientNum, int serverTime)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    while (cl && Demo_IsPlaying() && demo.playback && !demo.playback->completed && cl->snap.serverTime < serverTime) {
        if (!Demo_ReadNextMessage(localClientNum))
            break;
    }
}

// For use when the stream is moved to another position. A skip still pending from the old one
// would throw away the rest of the block there.
void Demo_ClearBlockSkip()
{
    s_skipToNextBlock = false;
}

// Clamped on every read, since the dvar can hold any number; callers use the result as a table
// index and as a shift count.
int Demo_GetViewedClient()
{
    return ClampClient(demo_client ? Dvar_GetInt(demo_client) : 0);
}

const player_state_t *Demo_GetLastPlayerState(int clientNum)
{
    if (clientNum < 0 || clientNum >= Demo_GetMaxClients())
        return nullptr;
    // Points into the live table, so the contents change with the next snapshot. A client that has
    // not been seen yet gives a zeroed state, not null.
    return &s_delta.playerStates[clientNum];
}

bool Demo_IsEntityHiddenFromViewer(int entityNum)
{
    if (!Demo_IsPlaying() || !IsInited() || entityNum < 0 || entityNum >= DEMO_MAX_ENTITY_NUMBERS)
        return false;
    // With the mask 5, binary 101, clients 0 and 2 see the entity, and for client 1 it is hidden.
    // A mask of 0 hides it from everyone.
    return !((s_delta.entityMasks[entityNum][0] >> Demo_GetViewedClient()) & 1);
}

// A corpse slot belongs to the film while it holds an animation index; -1 marks a free one.
bool Demo_IsActorCorpseOwned(int corpseIndex)
{
    const DemoPlayback *p = Demo_GetPlayback();
    return p && corpseIndex >= 0 && corpseIndex < DEMO_MAX_ACTOR_CORPSES && p->corpseAnimIndex[corpseIndex] >= 0;
}

bool Demo_IsActorCorpseHidden(int localClientNum, int corpseIndex)
{
    return Demo_IsActorCorpseOwned(corpseIndex) && !CG_ActorCorpseMatchesActor(localClientNum, corpseIndex);
}

const entity_state_t *Demo_GetRecordedEntity(int entityNum, uint32_t masks[2])
{
    if (!Demo_IsPlaying() || entityNum < 0 || entityNum >= DEMO_MAX_ENTITY_NUMBERS)
        return nullptr;
    const entity_state_t &e = s_delta.entities[entityNum];
    // A removed entity is the no-state value, all bits set.
    if (e.eType < 0)
        return nullptr;
    masks[0] = s_delta.entityMasks[entityNum][0];
    masks[1] = s_delta.entityMasks[entityNum][1];
    return &e;
}

// The order of choice is the preferred client, then the signed-in player if the footer lists them,
// then the header's default. A chosen client that has not connected by the current time gives way
// to the default, and only a number outside the client range leads to the search below. A clip
// keeps the client it has.
void Demo_ChooseViewedClient(int localClientNum, int preferredClient)
{
    (void)localClientNum;
    if (demo.header.isClip)
        return;
    int clientNum = -1;
    // The footer is searched for the viewer only while a player is signed in.
    const uint64_t xuid = Live_IsSignedIn(0) ? Demo_GetPlaybackXuid(0) : 0;
    for (int i = 0; i < demo.footer.connectedPlayerCount && xuid; ++i) {
        if (demo.footer.connectedPlayers[i].xuid == xuid) {
            clientNum = demo.footer.connectedPlayers[i].clientNum;
            break;
        }
    }
    if (clientNum < 0)
        clientNum = demo.header.defaultClient;
    if (preferredClient >= 0)
        clientNum = preferredClient;
    const int now = CL_GetLocalClientGlobals(0) ? CL_GetLocalClientGlobals(0)->snap.serverTime : 0;
    if (clientNum >= 0) {
        for (int i = 0; i < demo.footer.connectedPlayerCount; ++i) {
            if (demo.footer.connectedPlayers[i].clientNum == clientNum) {
                if (demo.footer.connectedPlayers[i].connectTime > now)
                    clientNum = demo.header.defaultClient;
                break;
            }
        }
    }
    if (clientNum >= 0 && clientNum < Demo_GetMaxClients()) {
        SetViewedClient(clientNum);
        return;
    }
    // Who is connected now, else whoever connects soonest after it.
    int soonest = -1;
    int soonestTime = 0;
    for (int i = 0; i < demo.footer.connectedPlayerCount; ++i) {
        const DemoConnectedPlayer &p = demo.footer.connectedPlayers[i];
        // A disconnect time of 0 means that the player stayed to the end. One who connected at
        // 1000 and left at 5000 qualifies at 3000 but not at 5000.
        if (p.connectTime <= now && (p.disconnectTime == 0 || p.disconnectTime > now)) {
            SetViewedClient(p.clientNum);
            return;
        }
        if (p.xuid && p.connectTime >= now && (soonest < 0 || p.connectTime < soonestTime)) {
            soonest = p.clientNum;
            soonestTime = p.connectTime;
        }
    }
    // Nobody qualifies: the header's default client, else the first.
    SetViewedClient(soonest >= 0 ? soonest : (demo.header.defaultClient >= 0 ? demo.header.defaultClient : 0));
}

namespace {
void ResetViewForPlayerSwitch()
{
    if (demo.playback)
        demo.playback->playerSwitched = 1;
}

// The film must hold a client record and a player state that was really received for this very
// number; a zeroed state fails on its command time.
bool QualifiesAsViewed(int clientNum)
{
    const client_state_t &client = s_delta.clients[clientNum];
    const player_state_t &ps = s_delta.playerStates[clientNum];
    return StateExists(&client, sizeof(client)) && ps.commandTime != 0 && ps.clientNum == clientNum;
}

// Uses the client's number as an entity number, since players take the first entities, and asks
// for an entity of the player type.
bool QualifiesInGame(int clientNum)
{
    const entity_state_t &e = s_delta.entities[clientNum];
    return StateExists(&e, sizeof(e)) && e.eType == DEMO_PLAYER_ENTITY_TYPE;
}
} // namespace

// A target of 0 or more is taken directly, without asking whether that client has any state. A
// negative target searches for the next client that qualifies: upwards for direction 0, downwards
// otherwise. It returns false when the view stays as it was.
bool Demo_SwitchViewedClient(int target, int localClientNum, int direction, bool requireIngame)
{
    (void)localClientNum;
    const int current = Demo_GetViewedClient();
    if (target >= 0) {
        if (target >= Demo_GetMaxClients() || target == current)
            return false;
        ResetViewForPlayerSwitch();
        SetViewedClient(target);
        return true;
    }
    const int n = Demo_GetMaxClients();
    int candidate = current;
    for (int step = 0; step < n; ++step) {
        // Adding n before subtracting 1 keeps the remainder from turning negative: with 18
        // clients, going down from 0 gives 17. After n steps the walk is back at the current
        // client, which is passed over.
        candidate = direction == 0 ? (candidate + 1) % n : (candidate + n - 1) % n;
        if (candidate == current)
            continue;
        if (requireIngame ? QualifiesInGame(candidate) : QualifiesAsViewed(candidate)) {
            ResetViewForPlayerSwitch();
            SetViewedClient(candidate);
            return true;
        }
    }
    return false;
}

void Demo_SwitchPlayer(int direction, int clientNum)
{
    if (Demo_IsFreeCamera()) {
        const dvar_t *profile = Dvar_FindVar("net_profile");
        // A net_profile value other than 0 allows the switch even in the free camera.
        if (!profile || Dvar_GetInt(profile) == 0) {
            Com_PrintError(CON_CHANNEL_DONT_FILTER, "We cannot switch players when in free camera.\n");
            return;
        }
    }
    if (Demo_IsCompleted()) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "We cannot switch players when the demo is completed.\n");
        return;
    }
    if (demo.header.isClip)
        return;
    if (Demo_IsClipPreviewRunning()) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "We cannot switch players in a demo that is being previewed\n");
        return;
    }
    const bool changed = Demo_SwitchViewedClient(clientNum, 0, direction, false);
    // While paused no snapshot arrives to show the new player, so the recorded state is applied
    // here directly.
    if (changed && Demo_IsPaused())
        Demo_ApplyViewedPlayerState(0, s_delta.playerStates[Demo_GetViewedClient()]);
}

// The gate works on a copy, because recorded may be an entry of the delta table, and a change
// there would spoil the base of the next delta. If the gate rejects the state, nothing changes.
void Demo_ApplyViewedPlayerState(int localClientNum, const player_state_t &recorded)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl)
        return;
    // Shown at once, without waiting for the next snapshot: it passes the client game's gate as
    // a snapshot's does.
    player_state_t ps = recorded;
    if (!CG_GatePlayerState(&ps))
        return;
    cl->snap.ps = ps;
    // The predicted state is set too, so that it and the snapshot show the same player.
    if (cgArray)
        CG_GetLocalClientGlobals(localClientNum)->predictedPlayerState = ps;
    UpdateViewAfterSnapshot(localClientNum, &cl->snap.ps);
}

void Demo_SetTimeScale(float scale)
{
    // Console input: a scale that is not a positive finite number changes nothing.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return;
    if (Demo_IsCompleted()) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "We cannot timescale in a demo that is completed.\n");
        return;
    }
    if (!IsInited())
        return;
    // Kept in the record as well as applied, so the chosen speed is known apart from the engine's
    // current one.
    demo.playback->timeScale = scale;
    Com_SetTimeScale(scale);
}

void Demo_TogglePause()
{
    if (!Demo_AreHostControlsEnabled()) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "Host controls are not enabled. So, cant execute pause.\n");
        return;
    }
    if (demo_pause)
        Dvar_SetBool(demo_pause, !Dvar_GetBool(demo_pause));
}

// True for a pause by the viewer, a finished film, a pause recorded in a clip and a wait for data.
// Demo_IsPaused alone covers just the first of these in this test.
bool Demo_IsTimePaused()
{
    if (!Demo_IsPlaying())
        return false;
    if (Demo_IsPaused() || Demo_IsCompleted())
        return true;
    // A clip and a preview pause where the recording was paused.
    if ((demo.header.isClip || Demo_IsClipPreviewRunning()) && IsInited() && demo.playback->clipPaused)
        return true;
    return Demo_IsWaitingForDownloadData();
}

// Unlike Demo_GetLastPlayerState, this gives write access to the delta base: a change made here
// takes part in decoding that client's next state.
player_state_t *Demo_GetLastPlayerStateSlot(int clientNum)
{
    return clientNum >= 0 && clientNum < DEMO_MAX_CLIENTS && clientNum < Demo_GetMaxClients() ? &s_delta.playerStates[clientNum]
                                                                                     : nullptr;
}

bool Demo_IsCompleted()
{
    return Demo_IsPlaying() && IsInited() && demo.playback->completed;
}

bool Demo_IsWaitingForDownloadData()
{
    return Demo_IsPlaying() && IsInited() && demo.playback->waitingForDownloadData;
}

bool Demo_IsGameHudHidden()
{
    return Demo_IsPlaying() && IsInited() && demo.playback->hideGameHud;
}

void Demo_ClearRenderMovieMode()
{
    demo.playMode &= static_cast<uint8_t>(~DEMO_PLAY_MODE_RENDER_MOVIE);
}

// The range is tested again after the assert, so a bad index gives false where asserts do not stop
// the program. Asking for -1 tells whether the slot is free.
bool Demo_IsCorpseAnimIndex(int corpseIndex, int animIndex)
{
    ASSERT_MSG(corpseIndex >= 0 && corpseIndex < DEMO_MAX_ACTOR_CORPSES,
               "corpseIndex doesn't index MAX_ACTOR_CORPSES\n\t%i not in [0, %i)", corpseIndex,
               static_cast<int>(DEMO_MAX_ACTOR_CORPSES));
    if (!Demo_IsPlaying() || !IsInited() || corpseIndex < 0 || corpseIndex >= DEMO_MAX_ACTOR_CORPSES)
        return false;
    return demo.playback->corpseAnimIndex[corpseIndex] == animIndex;
}

// The order matters: the killcam flag is read before the record is zeroed, and the owned buffers
// are released afterwards, since zeroing the record frees nothing.
void Demo_ShutdownPlayback()
{
    // The client game's killcam is handed back only when the reel had taken it.
    if (s_playback.highlightReelKillcam)
        Demo_ResetClientGameKillcam(0);
    s_skipToNextBlock = false;
    if (s_playbackTouched) {
        Demo_ResetDeltaTables();
        std::memset(&s_playback, 0, sizeof(s_playback));
        // Has to come after Demo_ResetDeltaTables, which sets the flag to true itself.
        s_playbackTouched = false;
    }
    Demo_FreePlaybackBuffers();
    Demo_ResetKeyframeTime();
    Demo_ResetKeyboard();
}

// Clears the record's pointers before the memory behind them is released. A second call finds null
// pointers throughout and does nothing more.
void Demo_FreePlaybackBuffers()
{
    s_playback.keyframeBuffer = nullptr;
    s_playback.dollyCamKeyframeBuffer = nullptr;
    s_playback.screenshotBuffer = nullptr;
    s_playback.clipRecordBuf = nullptr;
    s_playback.clipMergeBuf = nullptr;
    s_keyframeBuffer.reset();
    s_dollyCamKeyframeBuffer.reset();
    s_clipRecordBuffer.reset();
    s_clipMergeBuffer.reset();
    s_screenshotBuffer.reset();
}

// The count comes from the film's header, so it is held between 1 and DEMO_MAX_CLIENTS here. The
// loops over the per-client tables rely on this upper bound, and ClampClient relies on the lower
// one.
int Demo_GetMaxClients()
{
    const int n = demo.header.maxClients;
    return n < 1 ? 1 : (n > DEMO_MAX_CLIENTS ? DEMO_MAX_CLIENTS : n);
}
