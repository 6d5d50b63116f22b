/*
 * Turns a server snapshot message into a clSnapshot_t by applying its differences to an older
 * frame. CL_ParseSnapshot reads the blocks in stream order: header, match state, player state,
 * entities, clients, actors, glass, performance. For the lists a frame stores just a start counter
 * and a count; the records sit in rings of ClientActive or, for the entities of a baseline
 * snapshot, in cls.noDeltaEntities. Ring counters keep growing and are reduced to slots on access,
 * so the distance between two counters tells whether old records survive. A frame becomes current
 * in CL_AcceptSnapshot, after the last block was read without overflow.
 */
#include "client/cl_snapshot.h"

#include <cstdint>
#include <cstring>

#include "bgame/bg_events.h"
#include "cgame_mp/cg_lagometer_mp.h"
#include "client/client.h"
#include "client/cl_voice.h"
#include "glass/glass_client.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_ntp.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg_netfields.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"

enum : int {
    // Stands for the end of the old list in the merges.
    LIST_END = 99999,
    // Client and actor numbers have 5 bits: a list holds at most 32 records.
    NUMBERED_INDEX_BITS = 5,
    NUMBERED_LIST_MAX = 1 << NUMBERED_INDEX_BITS,
    // Every byte of a state about to be read, so a field the reader leaves alone shows.
    UNREAD_STATE_FILL = 0x55,
    PING_NONE = 999,
    // Clients are numbered by the session's slots.
    MAX_SNAPSHOT_CLIENT_NUMBER = 18,
};

// Has to run before the first snapshot is parsed: CL_ParseSnapshot refuses the message while
// cl->snapshots is null.
void CL_InitSnapshotRings(ClientActive *cl)
{
    ClientSnapshotRings *rings = &cl->rings;
    cl->matchStates = rings->matchStates;
    cl->matchStateCount = CLIENT_PARSE_MATCH_STATES;
    cl->parseEntities = rings->entities;
    cl->parseEntityCount = CLIENT_PARSE_ENTITIES;
    cl->parseClients = rings->clients;
    cl->parseClientCount = CLIENT_PARSE_CLIENTS;
    cl->parseActors = rings->actors;
    cl->parseActorCount = CLIENT_PARSE_ACTORS;
    // While a new list is read into a ring the old one is read from it: the new one must not
    // reach the old one's start.
    cl->parseEntityDeltaLimit = static_cast<int>(CLIENT_PARSE_ENTITIES) - static_cast<int>(MAX_GENTITIES);
    // The full ring size, unlike the entity limit above: CL_IsDeltaFrameUsable takes off the room
    // for 32 incoming records itself.
    cl->parseClientDeltaLimit = CLIENT_PARSE_CLIENTS;
    cl->snapshots = rings->snapshots;
    cl->outPackets = rings->outPackets;
    cl->snapshotCount = CLIENT_PACKET_BACKUP;
    // The mask replaces a modulo, which holds for a power of two only: with 32 slots, message 35 &
    // 31 gives slot 3.
    cl->snapshotMask = CLIENT_PACKET_BACKUP - 1;
}

// Only logs. Stopping the message is up to the caller, or to CL_RefuseSnapshot, which does both.
static void CL_DiscardSnapshot(const char *reason)
{
    Blackbox_Print(0, "snap_discard", "reason %s", reason);
}

// The remainder takes the sign of the counter, so a negative counter would give a negative index
// without the correction. With count 8, counter 10 gives slot 2, and counter -3 gives -3 + 8 = 5.
int CL_RingSlot(int counter, int count)
{
    const int slot = counter % count;
    return slot < 0 ? slot + count : slot;
}

// Tells whether the records from start on survive when incoming more are written at counter. The
// slot of start is reused once the counter has moved count places past it. With count 128, start
// 100 and incoming 32, counter 196 passes (96 + 32 = 128) and 197 fails. A start ahead of the
// counter is rejected, and the 64-bit subtraction cannot overflow.
bool CL_RingStillHolds(int counter, int start, int count, int incoming)
{
    const int64_t distance = static_cast<int64_t>(counter) - start;
    return distance >= 0 && distance + incoming <= count;
}

// The match state, client and actor rings still hold the old frame's items.
static bool CL_OldFrameItemsHeld(const ClientActive *cl, const clSnapshot_t *old)
{
    // A match state number equal to the counter passes the distance test with 0, yet it names the
    // slot about to be written, hence the extra inequality. The counts are range-checked because
    // the merges index by them. The age of the entity ring is not tested here:
    // CL_IsDeltaFrameUsable does that for delta frames, and the no-delta snapshot has its entities
    // in a separate store.
    return CL_RingStillHolds(cl->parseMatchStatesNum, old->parseMatchStateNum, cl->matchStateCount, 1) &&
           old->parseMatchStateNum != cl->parseMatchStatesNum &&
           CL_RingStillHolds(cl->parseClientsNum, old->parseClientsNum, cl->parseClientCount, NUMBERED_LIST_MAX) &&
           CL_RingStillHolds(cl->parseActorsNum, old->parseActorsNum, cl->parseActorCount, NUMBERED_LIST_MAX) &&
           old->numEntities >= 0 && old->numEntities <= MAX_GENTITIES && old->numClients >= 0 &&
           old->numClients <= NUMBERED_LIST_MAX && old->numActors >= 0 && old->numActors <= NUMBERED_LIST_MAX;
}

static bool CL_IsDeltaFrameUsable(const ClientActive *cl, const clSnapshot_t *old, int deltaNum)
{
    // CL_AcceptSnapshot clears this mark for messages that were passed over, so a delta from one
    // of them ends here.
    if (!old->valid) {
        Com_PrintError(CON_CHANNEL_ERROR, "Delta from invalid frame (not supposed to happen!).\n");
        return false;
    }
    // Messages a whole ring apart share a slot: with 32 slots, message 40 replaces message 8, so a
    // valid slot may still hold a different frame from the one the server means.
    if (old->messageNum != deltaNum) {
        Com_DPrintf(CON_CHANNEL_CLIENT, "Delta frame too old.\n");
        return false;
    }
    // The entities of a baseline snapshot are outside the ring, so the ring's progress does not
    // age them.
    if (!(old->snapFlags & SNAPFLAG_BASELINE_SNAP)) {
        const int distance = cl->parseEntitiesNum - old->parseEntitiesNum;
        if (distance < 0 || distance >= cl->parseEntityDeltaLimit) {
            Com_DPrintf(CON_CHANNEL_CLIENT, "Delta parseEntitiesIndex too old - %i off the buffer\n",
                        distance - cl->parseEntityDeltaLimit);
            return false;
        }
    }
    // A client list may hold up to 32 records, more than com_maxclients.
    const int clientLimit = cl->parseClientDeltaLimit - NUMBERED_LIST_MAX;
    const int clientDistance = cl->parseClientsNum - old->parseClientsNum;
    if (clientDistance < 0 || clientDistance >= clientLimit) {
        Com_DPrintf(CON_CHANNEL_CLIENT, "Delta parseClientsIndex too old - %i off the buffer\n",
                    clientDistance - clientLimit);
        return false;
    }
    return CL_OldFrameItemsHeld(cl, old);
}

// Where an old frame's entities are: the no-delta store for a baseline snapshot, else the ring.
static const entity_state_t *CL_OldEntity(const ClientActive *cl, const clSnapshot_t *old, int index)
{
    // An index at or past the fill level gives null, which StepOld treats as the end of the old
    // list.
    if (old->snapFlags & SNAPFLAG_BASELINE_SNAP)
        return index < cls.nextNoDeltaEntity ? &cls.noDeltaEntities[index] : nullptr;
    return &cl->parseEntities[CL_RingSlot(old->parseEntitiesNum + index, cl->parseEntityCount)];
}

namespace {
// The merge of the old frame's entity list with the message's.
struct EntityMerge {
    msg_t *msg;
    ClientActive *cl;
    // Null when the message builds on no older frame; StepOld then reports the end at once.
    const clSnapshot_t *old;
    clSnapshot_t *frame;
    // One past the entity held in oldEntity, since StepOld fetches first and then increments.
    int oldIndex;
    const entity_state_t *oldEntity;
    // LIST_END once the old list is used up, so the merge loops can compare numbers without
    // testing the pointer.
    int oldNum;

    // Needs one call before the merge starts, to load the first old entity.
    void StepOld()
    {
        oldEntity = old && oldIndex < old->numEntities ? CL_OldEntity(cl, old, oldIndex) : nullptr;
        ++oldIndex;
        oldNum = oldEntity ? oldEntity->number : LIST_END;
    }
    // The next free state of the list being built.
    entity_state_t *Target()
    {
        if (frame->snapFlags & SNAPFLAG_BASELINE_SNAP)
            return &cls.noDeltaEntities[cls.nextNoDeltaEntity];
        return &cl->parseEntities[CL_RingSlot(cl->parseEntitiesNum, cl->parseEntityCount)];
    }
    // Claims the slot that Target returned. Until then the slot counts as free, so a state that
    // was read but not kept is overwritten by the next one and the list has no gaps.
    void Advance()
    {
        ++frame->numEntities;
        if (frame->snapFlags & SNAPFLAG_BASELINE_SNAP)
            ++cls.nextNoDeltaEntity;
        else
            ++cl->parseEntitiesNum;
    }
    // afterList: the copies after the message's list, which also name the position.
    void CopyOld(bool afterList)
    {
        if (Dvar_GetInt(cl_shownet) > 2)
            Com_Printf(CON_CHANNEL_CLIENT, "%3i:  unchanged: %i\n", msg->readcount, oldNum);
        if (Dvar_GetBool(msg_dumpEnts)) {
            if (afterList)
                Com_Printf(CON_CHANNEL_CLIENT, "%3i: unchanged ent, eType %s at %f, %f, %f\n", oldNum,
                           BG_GetEntityTypeName(oldEntity->eType), oldEntity->lerp.pos.trBase[0],
                           oldEntity->lerp.pos.trBase[1], oldEntity->lerp.pos.trBase[2]);
            else
                Com_Printf(CON_CHANNEL_CLIENT, "%3i: unchanged ent, eType %s\n", oldNum,
                           BG_GetEntityTypeName(oldEntity->eType));
        }
        // Unchanged entities are stored again because a frame's list is one unbroken run of
        // records, found from a start and a count. StepOld comes last, as it replaces oldEntity.
        std::memcpy(Target(), oldEntity, sizeof(entity_state_t));
        Advance();
        StepOld();
    }
    void ReadDelta(msg_t *msg, int time, const entity_state_t *from, int number)
    {
        entity_state_t *to = Target();
        std::memset(to, UNREAD_STATE_FILL, sizeof(*to));
        // A result of 1 means the entity was removed. Returning without Advance drops it from the
        // new list, and a state cut short by an overflow is left unclaimed in the same way.
        if (MSG_ReadDeltaEntity(msg, time, from, to, number, MAX_ENTITY_DELTA_FIELDS) == 1 || msg->overflowed)
            return;
        Advance();
    }
};
} // namespace

// False when the list is corrupt (the message is then overflowed).
static bool CL_ParsePacketEntities(ClientActive *cl, msg_t *msg, const clSnapshot_t *old, clSnapshot_t *frame,
                                   int *entitiesRead)
{
    // Taken before the merge moves the counter: CL_OldEntity starts from this value when the frame
    // later serves as the old one.
    frame->parseEntitiesNum = cl->parseEntitiesNum;
    frame->numEntities = 0;
    EntityMerge merge = {msg, cl, old, frame, 0, nullptr, LIST_END};
    merge.StepOld();
    const int time = frame->serverTime;
    // Below the lowest number, so that entity 0 can come first.
    int lastNum = -1;
    *entitiesRead = 0;
    // Merges two lists sorted by number. With old entities 3, 7 and 9 and a message naming 5 and
    // 7: 3 is copied, 5 is read without an old state, 7 is read against the old 7, and 9 is copied
    // by the loop after this one.
    for (;;) {
        const int newNum = MSG_ReadEntityIndex(msg, GENTITYNUM_INDEX_BITS);
        // Tested before newNum is used, because a number read past the end of the message means
        // nothing.
        if (msg->overflowed) {
            Com_Error(ERR_DROP, "\x15"
                                "CL_ParsePacketEntities: end of message");
            return false;
        }
        // Ends the message's list but not the merge: old entities with higher numbers still have
        // to be carried over.
        if (newNum == ENTITYNUM_NONE)
            break;
        // The lists are sorted; a number again or going back would make the list unbounded.
        if (newNum <= lastNum) {
            msg->overflowed = 1;
            return false;
        }
        lastNum = newNum;
        // Old entities that the message passes over are unchanged.
        while (merge.oldNum < newNum)
            merge.CopyOld(false);
        // Counts the entities the message names, removed ones included, so it can differ from
        // frame->numEntities.
        ++*entitiesRead;
        if (merge.oldNum == newNum) {
            if (Dvar_GetInt(cl_shownet) > 2)
                Com_Printf(CON_CHANNEL_CLIENT, "%3i:  delta: %i\n", msg->readcount, newNum);
            // The old entity is the base of this read, so the step comes after it. The step is
            // also taken when the entity was removed; otherwise a later CopyOld would bring it
            // back.
            merge.ReadDelta(msg, time, merge.oldEntity, newNum);
            merge.StepOld();
        } else {
            if (Dvar_GetInt(cl_shownet) > 2)
                Com_Printf(CON_CHANNEL_CLIENT, "%3i:  baseline: %i\n", msg->readcount, newNum);
            merge.ReadDelta(msg, time, nullptr, newNum);
        }
        // ReadDelta returns no result, so a failed read shows in the message's flag alone.
        if (msg->overflowed)
            return false;
    }
    while (merge.oldNum != LIST_END)
        merge.CopyOld(true);
    if (Dvar_GetBool(cl_shownuments) || Dvar_GetBool(msg_dumpEnts))
        Com_Printf(CON_CHANNEL_CLIENT, "Entities in packet: %i\n", frame->numEntities);
    return true;
}

namespace {
// One numbered list of a snapshot (client or actor states) and the ring it lives in.
template <class T> struct NumberedList {
    T *ring;
    int ringCount;
    // Points at the counter in ClientActive itself, so records kept here move the ring on for
    // later frames.
    int *counter;
    int oldStart;
    int oldCount;
    // Returns 1 when the record was removed; from is null when the old list has no record of this
    // number.
    int (*read)(msg_t *msg, int time, const T *from, T *to, int number);
    // Numbers from here on name no record (a client beyond the session's slots).
    int numberLimit;
    const char *endError;
    // A printf format that takes one integer, the number of records kept.
    const char *countLine;
    // Called for each record the message brought (not removed); may be null.
    void (*onRead)(int localClientNum, const T *record);
    int localClientNum;
};
} // namespace

// Merges the old frame's list with the message's: each record announced by a 1 bit, a 0 bit
// ends the list. Returns the records kept, -1 when the list is corrupt.
template <class T> static int CL_ParsePacketList(msg_t *msg, int time, const NumberedList<T> &list)
{
    MSG_ClearLastReferencedEntity(msg);
    int oldIndex = 0;
    int kept = 0;
    int lastNum = -1;
    auto oldRecord = [&]() -> const T * {
        return oldIndex < list.oldCount ? &list.ring[CL_RingSlot(list.oldStart + oldIndex, list.ringCount)] : nullptr;
    };
    // Reads the number from the first four bytes whatever T is, so both record types must begin
    // with their 32-bit number. Moving that field would break the order of the merge.
    auto number = [](const T *record) {
        int32_t n;
        std::memcpy(&n, record, sizeof(n));
        return static_cast<int>(n);
    };
    // Stores an old record in the new list and consumes it: the ring counter, the kept count and
    // the old index move together.
    auto copyOld = [&](const T *from) {
        std::memcpy(&list.ring[CL_RingSlot(*list.counter, list.ringCount)], from, sizeof(T));
        ++*list.counter;
        ++kept;
        ++oldIndex;
    };
    for (;;) {
        const int more = MSG_ReadBit(msg);
        if (msg->overflowed) {
            Com_Error(ERR_DROP, "\x15%s", list.endError);
            return -1;
        }
        if (!more)
            break;
        const int newNum = MSG_ReadEntityIndex(msg, NUMBERED_INDEX_BITS);
        if (msg->overflowed) {
            Com_Error(ERR_DROP, "\x15%s", list.endError);
            return -1;
        }
        // Strictly rising numbers below the limit bound the list: with a limit of 18 a message can
        // name 0 to 17, at most 18 records. The overflow mark makes the callers stop reading.
        if (newNum <= lastNum || newNum >= list.numberLimit) {
            msg->overflowed = 1;
            return -1;
        }
        lastNum = newNum;
        const T *from = oldRecord();
        while (from && number(from) < newNum) {
            copyOld(from);
            from = oldRecord();
        }
        T *to = &list.ring[CL_RingSlot(*list.counter, list.ringCount)];
        // After the loop, from is null or has a number of at least newNum; an equal one is the
        // base for the read.
        const bool same = from && number(from) == newNum;
        // This wipes the slot before the read, so it must not be the slot of from.
        // CL_OldFrameItemsHeld keeps 32 slots free ahead of the counter for that purpose.
        std::memset(to, UNREAD_STATE_FILL, sizeof(*to));
        const int removed = list.read(msg, time, same ? from : nullptr, to, newNum);
        // Consumed even if the message removes the record, or the closing loop would copy it into
        // the new list.
        if (same)
            ++oldIndex;
        if (msg->overflowed)
            return -1;
        // For a removed record the counter stays put, and the next record takes over its slot.
        if (removed != 1) {
            ++*list.counter;
            ++kept;
            if (list.onRead)
                list.onRead(list.localClientNum, to);
        }
    }
    // Old records above the last number named are unchanged; when the message lists none, this
    // carries over the whole old list.
    for (const T *from = oldRecord(); from; from = oldRecord())
        copyOld(from);
    if (Dvar_GetBool(cl_shownuments))
        Com_Printf(CON_CHANNEL_CLIENT, list.countLine, kept);
    return kept;
}

// A client state the snapshot brought: its voice connectivity, which the server relays.
static void CL_ClientStateRead(int localClientNum, const client_state_t *state)
{
    // One byte longer than the field, so a name that fills it completely still ends in a zero.
    char name[sizeof(state->name) + 1];
    std::memcpy(name, state->name, sizeof(state->name));
    name[sizeof(state->name)] = 0;
    CL_CheckClientVoiceConnectivity(localClientNum, state->clientIndex, name, state->voiceConnectivityBits);
}

// The performance block: what the server reports of its frame and its traffic. The first part
// goes to the client game's network graphs with the number of entities the message brought.
static void CL_ParsePerformance(ClientActive *cl, msg_t *msg, int entitiesRead)
{
    if (Dvar_GetInt(cl_shownet) > 1)
        Com_Printf(CON_CHANNEL_CLIENT, "perf\n");
    if (MSG_ReadBit(msg) == 1) {
        // These six bits are read just to get past them; without the reads the fields that follow
        // would be taken from the wrong position.
        for (int i = 0; i < 3; ++i)
            MSG_ReadBits(msg, 2);
        const int kilobytes = MSG_ReadByte(msg);
        const int snapshotEntities = MSG_ReadBits(msg, GENTITYNUM_INDEX_BITS);
        const int changedEntities = MSG_ReadBits(msg, GENTITYNUM_INDEX_BITS);
        const int killcam = MSG_ReadLong(msg);
        // Tested before the samples are passed on, so a message cut short does not reach the
        // graphs.
        if (msg->overflowed)
            return;
        CG_SetLagBandwidthSample(kilobytes);
        CG_SetLagEntityCountSample(entitiesRead, snapshotEntities, changedEntities);
        CG_SetLagKillcamSample(killcam);
    }
    if (MSG_ReadBit(msg) != 1 || msg->overflowed)
        return;
    const int frameMsec = MSG_ReadByte(msg);
    const int kilobytes = MSG_ReadByte(msg);
    if (msg->overflowed)
        return;
    cl->serverFrameMsec = frameMsec;
    cl->serverKilobytes = kilobytes;
    // CL_AcceptSnapshot has not run yet, so cl->snap is still the previous snapshot. With
    // snapshots at 1000 and 1050 accepted and 1100 being parsed, the spacing is 1050 - 1000 = 50.
    // Sum and count are kept per spacing, and other spacings enter neither pair.
    const int spacing = cl->snap.serverTime - cl->prevSnapServerTime;
    if (spacing == 50) {
        cl->kilobytesSum50 += kilobytes;
        ++cl->kilobytesCount50;
    } else if (spacing == 100) {
        cl->kilobytesSum100 += kilobytes;
        ++cl->kilobytesCount100;
    }
}

// The time from the newest packet whose commands the snapshot's player state has run.
static int CL_SnapshotPing(const ClientActive *cl, const ClientConnection *clc)
{
    // Goes back from the packet just before outgoingSequence, so the first match is the newest
    // one. If it was sent at realtime 4940 and it is now 5000, the ping is 60. With no match among
    // the kept packets the result is PING_NONE.
    for (int i = 0; i < cl->snapshotCount; ++i) {
        const outPacket_t *packet = &cl->outPackets[(clc->netchan.outgoingSequence - 1 - i) & cl->snapshotMask];
        if (cl->snap.ps.commandTime >= packet->p_serverTime)
            return cls.realtime - packet->p_realtime;
    }
    return PING_NONE;
}

static void CL_AcceptSnapshot(ClientActive *cl, const ClientConnection *clc, const clSnapshot_t *frame)
{
    int64_t oldMessageNum = static_cast<int64_t>(cl->snap.messageNum) + 1;
    // Limits the walk to one round of the ring. With 32 slots, a last snapshot 10 and a new one
    // 100, the start moves from 11 to 68. Message 68 shares slot 4 with 100, which is the overlap
    // skipped in the loop.
    if (frame->messageNum - oldMessageNum >= cl->snapshotCount)
        oldMessageNum = frame->messageNum - cl->snapshotCount;
    for (; oldMessageNum < frame->messageNum; ++oldMessageNum) {
        const int slot = static_cast<int>(oldMessageNum & cl->snapshotMask);
        if (slot == (frame->messageNum & cl->snapshotMask)) {
            Com_Printf(CON_CHANNEL_NETWORK,
                       "oldMessageNum is %i, newSmap.messageNum is %i - not cleaing it because they overlap\n",
                       static_cast<int>(oldMessageNum), frame->messageNum);
            continue;
        }
        // No snapshot was accepted for this message, so the slot holds an older frame at best and
        // must not serve as a delta base.
        cl->snapshots[slot].valid = 0;
    }
    // Kept apart from the ring, so snapshots that name no delta frame can build on it after its
    // ring slot has been reused.
    if (frame->snapFlags & SNAPFLAG_BASELINE_SNAP)
        cls.noDeltaSnapshot = *frame;
    // Has to come before the next assignment, which overwrites the old time.
    cl->prevSnapServerTime = cl->snap.serverTime;
    cl->snap = *frame;
    // Needs the new player state in cl->snap, and comes before the copy into the ring so that the
    // stored frame has its ping.
    cl->snap.ping = CL_SnapshotPing(cl, clc);
    cl->snapshots[cl->snap.messageNum & cl->snapshotMask] = cl->snap;
    if (Dvar_GetInt(cl_shownet) == 3)
        Com_Printf(CON_CHANNEL_CLIENT, "   snapshot:%i  delta:%i  ping:%i\n", cl->snap.messageNum,
                   cl->snap.deltaNum, cl->snap.ping);
    cl->newSnapshots = 1;
}

// A new baseline snapshot rewrites the no-delta store: nothing that reads it stays a base.
static void CL_StartBaselineSnapshot(ClientActive *cl)
{
    cls.nextNoDeltaEntity = 0;
    cls.noDeltaSnapshot.valid = 0;
    for (int i = 0; i < cl->snapshotCount; ++i) {
        if (cl->snapshots[i].snapFlags & SNAPFLAG_BASELINE_SNAP)
            cl->snapshots[i].valid = 0;
    }
    // cl->snap is a copy and not the ring entry, so it needs its own mark.
    if (cl->snap.snapFlags & SNAPFLAG_BASELINE_SNAP)
        cl->snap.valid = 0;
}

// Stops the snapshot: the stream can no longer be read.
static void CL_RefuseSnapshot(msg_t *msg, const char *reason)
{
    CL_DiscardSnapshot(reason);
    msg->overflowed = 1;
}

// Builds the frame in a local variable, so a failed read publishes no half-read snapshot, and
// msg->overflowed is set on each early return. Ring counters that had already moved are not turned
// back; the records behind them then belong to no frame.
void CL_ParseSnapshot(int localClientNum, msg_t *msg)
{
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!clc || !cl || !cl->snapshots) {
        msg->overflowed = 1;
        return;
    }
    clSnapshot_t frame = {};
    frame.serverCommandNum = clc->serverCommandSequence;
    frame.serverTime = MSG_ReadLong(msg);
    frame.serverTimeWord = MSG_ReadLong(msg);
    frame.messageNum = clc->serverMessageSequence;
    if (Dvar_GetBool(net_logSnapshotTiming))
        Blackbox_Print(0, "mpsnaptiming_received", "client %d sequence %d serverTime %d ntp_ms %d", clc->clientNum,
                       frame.messageNum, frame.serverTime, static_cast<int>(NTP_GetTimeMs()));
    const int deltaByte = MSG_ReadByte(msg);
    // The byte is a distance back from this message: at message 500, a 3 names message 497. A 0
    // means that no frame is named, stored as -1.
    frame.deltaNum = deltaByte ? frame.messageNum - deltaByte : -1;
    frame.snapFlags = MSG_ReadByte(msg);
    if (msg->overflowed)
        return;
    const bool baseline = (frame.snapFlags & SNAPFLAG_BASELINE_SNAP) != 0;
    const clSnapshot_t *old = nullptr;
    if (deltaByte) {
        old = &cl->snapshots[frame.deltaNum & cl->snapshotMask];
        if (!CL_IsDeltaFrameUsable(cl, old, frame.deltaNum)) {
            CL_RefuseSnapshot(msg, "invalid");
            return;
        }
    } else if (!baseline) {
        // No named frame and no baseline flag: the message builds on the last baseline snapshot,
        // which must still be valid and have its match state, clients and actors in the rings.
        if (!cls.noDeltaSnapshot.valid || !CL_OldFrameItemsHeld(cl, &cls.noDeltaSnapshot)) {
            Com_PrintError(CON_CHANNEL_ERROR, "We got a non-SNAPFLAG_BASELINE snap when cls.noDeltaSnapshot is not "
                                              "valid.  Discarding packet\n");
            CL_RefuseSnapshot(msg, "nobaseline");
            return;
        }
        old = &cls.noDeltaSnapshot;
    }
    // The old frame is copied: a baseline snapshot may be the no-delta snapshot it replaces.
    clSnapshot_t oldFrame = {};
    if (old) {
        oldFrame = *old;
        old = &oldFrame;
    }
    // Has to follow the usability test and the copy, since it clears the valid mark of baseline
    // frames, the old one possibly among them.
    if (baseline)
        CL_StartBaselineSnapshot(cl);
    frame.valid = 1;

    MSG_ClearLastReferencedEntity(msg);
    const bool matchDelta = MSG_ReadBit(msg) == 1;
    // A baseline snapshot that names no delta frame has no old frame, and the read below would go
    // through a null pointer.
    if (matchDelta && !old) {
        Com_PrintWarning(CON_CHANNEL_CLIENT,
                         "Server sent us a delta matchstate, but we don't have an old frame to delta off of\n");
        CL_RefuseSnapshot(msg, "nooldmatchstate");
        return;
    }
    frame.parseMatchStateNum = cl->parseMatchStatesNum;
    // Old and new state are two slots of the same ring; CL_OldFrameItemsHeld has made sure that
    // they differ.
    MSG_ReadDeltaMatchState(msg, frame.serverTime,
                            matchDelta ? &cl->matchStates[CL_RingSlot(old->parseMatchStateNum, cl->matchStateCount)]
                                       : nullptr,
                            &cl->matchStates[CL_RingSlot(cl->parseMatchStatesNum, cl->matchStateCount)]);
    ++cl->parseMatchStatesNum;

    if (Dvar_GetInt(cl_shownet) > 1)
        Com_Printf(CON_CHANNEL_CLIENT, "playerstate\n");
    MSG_ClearLastReferencedEntity(msg);
    const bool psDelta = MSG_ReadBit(msg) == 1;
    if (psDelta && !old) {
        Com_PrintWarning(CON_CHANNEL_CLIENT,
                         "Server sent us a delta playerstate, but we don't have an old frame to delta off of\n");
        CL_RefuseSnapshot(msg, "nooldplayerstate");
        return;
    }
    // The match state read may already have run out of data; the player state is then skipped and
    // the next check ends the parse.
    if (!msg->overflowed) {
        // The archive look-ups of the read must leave the client's clock alone.
        const int serverTimeBackup = cl->serverTime;
        MSG_ReadDeltaPlayerstate(localClientNum, msg, frame.serverTime, psDelta ? &old->ps : nullptr, &frame.ps,
                                 true);
        ASSERT_MSG(serverTimeBackup == cl->serverTime,
                   "cl->serverTime changed from %i to %i in MSG_ReadDeltaPlayerstate()\n",
                   serverTimeBackup, cl->serverTime);
    }
    if (msg->overflowed) {
        CL_DiscardSnapshot("unknown");
        return;
    }

    if (Dvar_GetInt(cl_shownet) > 1)
        Com_Printf(CON_CHANNEL_CLIENT, "packet entities\n");
    MSG_ClearLastReferencedEntity(msg);
    int entitiesRead = 0;
    if (!CL_ParsePacketEntities(cl, msg, old, &frame, &entitiesRead)) {
        CL_DiscardSnapshot("unknown");
        return;
    }

    if (Dvar_GetInt(cl_shownet) > 1)
        Com_Printf(CON_CHANNEL_CLIENT, "packet clients\n");
    // Saved before the list is parsed, because CL_ParsePacketList moves this counter through the
    // pointer in the list record.
    frame.parseClientsNum = cl->parseClientsNum;
    const NumberedList<client_state_t> clientList = {cl->parseClients,
                                                     cl->parseClientCount,
                                                     &cl->parseClientsNum,
                                                     old ? old->parseClientsNum : 0,
                                                     old ? old->numClients : 0,
                                                     MSG_ReadDeltaClient,
                                                     MAX_SNAPSHOT_CLIENT_NUMBER,
                                                     "CL_ParsePacketClients: end of message",
                                                     "Clients in packet: %i\n",
                                                     CL_ClientStateRead,
                                                     localClientNum};
    // Without an old frame the old start and count are 0, so the list comes from the message
    // alone.
    frame.numClients = CL_ParsePacketList(msg, frame.serverTime, clientList);
    if (frame.numClients < 0) {
        CL_DiscardSnapshot("unknown");
        return;
    }

    if (Dvar_GetInt(cl_shownet) > 2)
        Com_Printf(CON_CHANNEL_CLIENT, "%3i:packet actors\n", msg->readcount);
    frame.parseActorsNum = cl->parseActorsNum;
    const NumberedList<actorState_t> actorList = {cl->parseActors,
                                                  cl->parseActorCount,
                                                  &cl->parseActorsNum,
                                                  old ? old->parseActorsNum : 0,
                                                  old ? old->numActors : 0,
                                                  MSG_ReadDeltaActorState,
                                                  NUMBERED_LIST_MAX,
                                                  "CL_ParsePacketActors: end of message",
                                                  "Actors in packet: %i\n",
                                                  nullptr,
                                                  localClientNum};
    frame.numActors = CL_ParsePacketList(msg, frame.serverTime, actorList);
    if (frame.numActors < 0 || msg->overflowed) {
        CL_DiscardSnapshot("overflowactors");
        return;
    }

    if (Dvar_GetInt(cl_shownet) > 1)
        Com_Printf(CON_CHANNEL_CLIENT, "glass\n");
    // A map without panes has no glass block.
    if (clGlasses)
        GlassCl_ParseSnapshot(clGlasses, msg, false);
    if (msg->overflowed) {
        CL_DiscardSnapshot("overflowglass");
        return;
    }

    CL_ParsePerformance(cl, msg, entitiesRead);
    if (msg->overflowed)
        frame.valid = 0;
    if (!frame.valid) {
        CL_DiscardSnapshot("unknown");
        return;
    }
    CL_AcceptSnapshot(cl, clc, &frame);
}
