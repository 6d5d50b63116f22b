// Snapshots: what each client sees of a server frame, delta-coded against a frame it acknowledged.
//
// Every server frame saves its sendable entities, client states, actors and match state into
// rings indexed by running counters (element n at n modulo the ring's size); a frame keeps the
// first counter and the count of each list, so clients share one copy, and a range is usable while
// first >= next - size. The baseline (the static entities, BASELINE_FIRST_ENTITY) is the base of
// a client that has no acknowledged frame yet, so a full snapshot costs little.
//
// The message of one frame:
//   long   last client command seen; per unacknowledged reliable command: byte
//          SVC_SERVERCOMMAND, long sequence, string
//   byte   SVC_SNAPSHOT; long server time; long physics time; byte messages back to the base
//          (0: none); byte snapshot flags
//   bit    has base, match state delta; bit has base, player state delta
//   entity deltas by rising number, ended by ENTITYNUM_NONE
//   client state deltas, then actor state deltas, by rising index, each list ended by a 0 bit;
//          then the glass changes since the base
//   server info: 1, warning bits, KiB sent in the last second, entities saved, entities changed
//          in the last archived frame, long earliest archived client-info time, 1, byte last
//          frame msec, byte KiB again
//   sv_padPackets zero bytes, SVC_EOF
#include "server/sv_snapshot.h"

#include <algorithm>
#include <cstring>

#include "cgame/cg_quickprint.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "server/sv_game.h"
#include "qcommon/com_error.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg_netfields.h"
#include "qcommon/net_oob.h"
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "glass/glass_server.h"
#include "qcommon/com_ntp.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_init.h"
#include "server/sv_reliable.h"
#include "server/sv_send.h"
#include "server/sv_snapshot_archive.h"
#include "server/sv_snapshot_profile.h"
#include "server/sv_stats.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

snapshotHeader_t svsHeader;
bool svsHeaderValid;

enum : int {
    // Attachment: low 16 bits of clientLinkInfo hold the parent's number + 1.
    LINK_PARENT_MASK = 0xFFFF,
    // Above every entity, client and actor number, so a finished list loses every comparison.
    LIST_EXHAUSTED = 9999,
    // A base the client may never have received is risked at most once in this time: when that
    // packet is lost, the snapshot coded against it is lost with it.
    UNACKED_DELTA_INTERVAL_MSEC = 100,
    FINAL_SNAPSHOT_BUFFER_SIZE = 65536,
    BASELINE_FIRST_CLIENT_ENTITY = MAX_CLIENTS,
};

static const char *s_noDeltaReasons[MAX_CLIENTS];

// Ring helpers

static bool SV_RangeInRing(int first, int next, int size)
{
    return first >= next - size;
}

static game_entity_t *SV_EntityNum(int num)
{
    return reinterpret_cast<game_entity_t *>(reinterpret_cast<uint8_t *>(sv.gentities) + num * sv.gentitySize);
}

static bool SV_IsEntitySaved(const game_entity_t *ent)
{
    return ent->r.linked && !(ent->r.svFlags & SVF_NOCLIENT) && ent->s.clientMask[0] != 0xFFFFFFFFu;
}

// Server frames

int SV_SaveSnapshotEntities()
{
    int count = 0;
    for (int i = 0; i < sv.num_entities; ++i) {
        const game_entity_t *ent = SV_EntityNum(i);
        if (!SV_IsEntitySaved(ent))
            continue;
        if (count == MAX_SERVER_FRAME_ENTITIES) {
            Com_PrintError(CON_CHANNEL_SERVER, "Hit MAX_SNAPSHOT_ENTITIES[%d] in server snapshot - ignoring the rest.\n",
                           MAX_SERVER_FRAME_ENTITIES);
            break;
        }
        svs.snapshotEntities[svs.nextSnapshotEntities % svs.numSnapshotEntities] = ent->s;
        ++svs.nextSnapshotEntities;
        ++count;
    }
    svs.lastSnapshotEntityCount = count;
    return count;
}

int SV_SaveNoDeltaEntities()
{
    ASSERT(svs.nextNoDeltaEntity == 0);
    for (int i = BASELINE_FIRST_CLIENT_ENTITY; i < sv.num_entities; ++i) {
        const game_entity_t *ent = SV_EntityNum(i);
        if (ent->s.clientMask[0] || !ent->r.linked || (ent->r.svFlags & SVF_NOCLIENT))
            continue;
        if (svs.nextNoDeltaEntity == NUM_NODELTA_ENTITIES) {
            Com_PrintError(CON_CHANNEL_SERVER,
                           "Hit NUM_NODELTA_ENTITIES[%d] in baseline snapshot - ignoring the rest.\n",
                           NUM_NODELTA_ENTITIES);
            break;
        }
        svs.noDeltaEntities[svs.nextNoDeltaEntity++] = ent->s;
    }
    svs.baselineBuilt = 1;
    SV_ClearBaselineAcks();
    return svs.nextNoDeltaEntity;
}

void SV_ClearBaselineAcks()
{
    for (int i = 0; i < svs.clientCount; ++i)
        svs.clients[i].hasAckedBaselineData = 0;
}

void SV_ResetBaseline()
{
    svs.nextNoDeltaEntity = 0;
    svs.baselineBuilt = 0;
}

void SV_ResetSnapshotFrames()
{
    std::memset(svs.snapshotFrames, 0, sizeof(svs.snapshotFrames));
    std::memset(svs.snapshotFrameTimes, 0, sizeof(svs.snapshotFrameTimes));
    svs.nextSnapshotFrame = 0;
    // The ring heads of the last pass belong to the rings just emptied.
    ASSERT(!svsHeaderValid);
    std::memset(&svsHeader, 0, sizeof(svsHeader));
    svs.numNoDeltaEntities = NUM_NODELTA_ENTITIES;
    svs.lastSnapshotEntityCount = 0;
    SV_ResetBaseline();
}

static snapshotFrame_t *SV_ClaimSnapshotFrame(int time)
{
    const int slot = svs.nextSnapshotFrame;
    svs.snapshotFrameTimes[slot] = time;
    snapshotFrame_t *frame = &svs.snapshotFrames[slot];
    std::memset(frame, 0, sizeof(*frame));
    svs.nextSnapshotFrame = (slot + 1) % NUM_SNAPSHOT_FRAMES;
    frame->firstEntityIndex = svs.nextSnapshotEntities;
    frame->firstClientIndex = svs.nextSnapshotClients;
    frame->firstActorIndex = svs.nextSnapshotActors;
    frame->matchStateIndex = svs.nextSnapshotMatchStates;
    return frame;
}

static int SV_SaveSnapshotClients()
{
    int count = 0;
    for (int i = 0; i < svs.clientCount; ++i) {
        if (svs.clients[i].header.state < CS_CONNECTED)
            continue;
        client_state_t *copy = &svs.snapshotClients[svs.nextSnapshotClients % svs.numSnapshotClients];
        *copy = *G_GetClientState(i);
        copy->clientIndex = i;
        ++svs.nextSnapshotClients;
        ++count;
    }
    return count;
}

// The next element of the actor ring; the counter must not reach its wrap limit.
static actorState_t *SV_NextSnapshotActor()
{
    if (svs.nextSnapshotActors >= 0x7FFFFFFE)
        Com_Error(ERR_FATAL, "\x15svs.nextSnapshotActors wrapped");
    return &svs.snapshotActors[svs.nextSnapshotActors++ % svs.numSnapshotActors];
}

// The in-use actors of the game's 32, in actor order.
static int SV_SaveSnapshotActors()
{
    int count = 0;
    for (int i = 0; i < MAX_ACTORS; ++i) {
        if (!SV_GameActorInUse(i))
            continue;
        *SV_NextSnapshotActor() = *G_GetActorState(i);
        ++count;
    }
    return count;
}

void SV_SaveSnapshotForTime(int time)
{
    snapshotFrame_t *frame = SV_ClaimSnapshotFrame(time);
    frame->entityCount = SV_SaveSnapshotEntities();
    frame->clientCount = SV_SaveSnapshotClients();
    frame->actorCount = SV_SaveSnapshotActors();
    svs.snapshotMatchStates[svs.nextSnapshotMatchStates % svs.numSnapshotMatchStates] = *G_GetMatchState();
    ++svs.nextSnapshotMatchStates;
}

int SV_CopyCachedEntitiesToSnapshot(int count, int first)
{
    int copied = 0;
    for (int i = 0; i < count; ++i) {
        const archivedEntity_t *ent = &svs.cachedSnapshotEntities[(first + i) % svs.numCachedSnapshotEntities];
        if (ent->r.svFlags & SVF_NOCLIENT)
            continue;
        svs.snapshotEntities[svs.nextSnapshotEntities % svs.numSnapshotEntities] = ent->s;
        ++svs.nextSnapshotEntities;
        ++copied;
    }
    return copied;
}

// The client states and actors of a cached frame, in the order the cache holds them.
static void SV_CopyCachedClientsAndActors(const cachedSnapshot_t *cached, snapshotFrame_t *frame)
{
    for (int i = 0; i < cached->clientCount; ++i) {
        svs.snapshotClients[svs.nextSnapshotClients % svs.numSnapshotClients] =
            SV_GetCachedSnapshotClient(cached, i)->cs;
        ++svs.nextSnapshotClients;
    }
    frame->clientCount = cached->clientCount;
    for (int i = 0; i < cached->actorCount; ++i)
        *SV_NextSnapshotActor() = *SV_GetCachedSnapshotActor(cached, i);
    frame->actorCount = cached->actorCount;
}

bool SV_SaveSnapshotForArchivedTime(int time)
{
    ASSERT(sv.state == SS_GAME);
    snapshotFrame_t *frame = SV_ClaimSnapshotFrame(time);
    const int requested = svs.time - time;
    int offset = requested;
    const cachedSnapshot_t *cached = SV_GetCachedSnapshot(&offset);
    if (!cached)
        return false;
    if (offset != requested)
        Com_PrintWarning(CON_CHANNEL_SERVER,
                         "Failed to get cached snapshot for time %i, we asked for offset %i and got %i instead\n", time,
                         requested, offset);
    frame->entityCount = SV_CopyCachedEntitiesToSnapshot(cached->entityCount, cached->firstEntityIndex);
    SV_CopyCachedClientsAndActors(cached, frame);
    // What the killcam archive keeps of the match comes from the past; the rest is live.
    match_state_t *matchState = &svs.snapshotMatchStates[svs.nextSnapshotMatchStates % svs.numSnapshotMatchStates];
    matchState->archivedState = SV_GetCachedSnapshotMatchState(cached)->archivedState;
    matchState->unarchivedState = G_GetMatchState()->unarchivedState;
    ++svs.nextSnapshotMatchStates;
    return true;
}

// The server frame taken for time, or null; a frame whose data left the rings is invalidated.
static const snapshotFrame_t *SV_FindSnapshotFrame(int time)
{
    for (int i = 0; i < NUM_SNAPSHOT_FRAMES; ++i) {
        if (svs.snapshotFrameTimes[i] != time || !time)
            continue;
        const snapshotFrame_t *frame = &svs.snapshotFrames[i];
        if (!SV_RangeInRing(frame->firstEntityIndex, svsHeader.nextSnapshotEntities, svs.numSnapshotEntities) ||
            !SV_RangeInRing(frame->firstClientIndex, svsHeader.nextSnapshotClients, svs.numSnapshotClients)) {
            svs.snapshotFrameTimes[i] = 0;
            return nullptr;
        }
        return frame;
    }
    return nullptr;
}

// The server frame for the client's view, taken when missing; null after two failed attempts.
static const snapshotFrame_t *SV_GetClientServerFrame(int clientNum, int *time, int *delay)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const snapshotFrame_t *frame = SV_FindSnapshotFrame(*time))
            return frame;
        if (*delay && !SV_SaveSnapshotForArchivedTime(*time)) {
            G_SetClientArchiveTime(clientNum, 0);
            *time = svs.time;
            *delay = 0;
            attempt = -1;
            continue;
        }
        if (!*delay) {
            if (!svs.baselineBuilt)
                SV_SaveNoDeltaEntities();
            SV_SaveSnapshotForTime(*time);
        }
    }
    return SV_FindSnapshotFrame(*time);
}

static void SV_SetClientFramePlayerState(server_client_t *cl, client_snapshot_t *frame, int clientNum)
{
    if (cl->gentity && cl->header.state != CS_ZOMBIE && sv.state == SS_GAME) {
        frame->ps = *G_GetPlayerState(clientNum);
        Blackbox_UpdateHighWater(Blackbox_RegisterHighWater("snapshot_entities"),
                                 static_cast<uint32_t>(frame->entityCount));
        if (Dvar_GetInt(g_listEntityCounts))
            Dvar_SetIntIfChanged(g_entsInSnapshot, frame->entityCount);
        return;
    }
    std::memset(&frame->ps, 0, sizeof(frame->ps));
}

void SV_BuildClientSnapshot(server_client_t *cl)
{
    const int clientNum = static_cast<int>(cl - svs.clients);
    const client_snapshot_t *base = nullptr;
    if (cl->deltaMessage >= 0 && cl->netchan.outgoingSequence - cl->deltaMessage < svs.packetBackupCount)
        base = &cl->frames[cl->deltaMessage & svs.packetBackupMask];
    int delay = G_GetClientArchiveTime(clientNum);
    int time = svs.time - delay;
    const snapshotFrame_t *serverFrame = SV_GetClientServerFrame(clientNum, &time, &delay);
    if (!serverFrame)
        return;
    client_snapshot_t *frame = &cl->frames[cl->netchan.outgoingSequence & svs.packetBackupMask];
    frame->clientCount = serverFrame->clientCount;
    frame->actorCount = serverFrame->actorCount;
    frame->firstClientIndex = serverFrame->firstClientIndex;
    frame->firstActorIndex = serverFrame->firstActorIndex;
    frame->serverTime = time;
    frame->deltaTime = delay;
    if (base && base->firstEntityIndex == BASELINE_FIRST_ENTITY && base->baselineSnap)
        cl->hasAckedBaselineData = 1;
    if (cl->hasAckedBaselineData) {
        frame->baselineSnap = 0;
        frame->firstEntityIndex = serverFrame->firstEntityIndex;
        frame->entityCount = serverFrame->entityCount;
    } else {
        frame->baselineSnap = 1;
        frame->firstEntityIndex = BASELINE_FIRST_ENTITY;
        frame->entityCount = svs.nextNoDeltaEntity;
        frame->clientCount = 0;
        frame->actorCount = 0;
    }
    SV_SetClientFramePlayerState(cl, frame, clientNum);
}

void SV_ResetClientFrame(server_client_t *cl)
{
    client_snapshot_t *frame = &cl->frames[cl->netchan.outgoingSequence & svs.packetBackupMask];
    std::memset(frame, 0, sizeof(*frame));
    frame->matchStateIndex = svs.nextSnapshotMatchStates;
    frame->firstEntityIndex = svs.nextSnapshotEntities;
    frame->firstClientIndex = svs.nextSnapshotClients;
}

const entity_state_t *SV_GetSnapshotEntity(int index, int first, int count)
{
    if (index >= count)
        return nullptr;
    if (first == BASELINE_FIRST_ENTITY) {
        ASSERT(index < svs.nextNoDeltaEntity);
        return &svs.noDeltaEntities[index];
    }
    return &svs.snapshotEntities[(first + index) % svs.numSnapshotEntities];
}

// Whether the entity hangs (through its chain of parents in the range) from the client.
static bool SV_IsAttachedToClient(int clientNum, const entity_state_t *ent, int count, int first)
{
    const entity_state_t *link = ent;
    for (int guard = 0; guard < MAX_GENTITIES; ++guard) {
        const int parent = (link->clientLinkInfo & LINK_PARENT_MASK) - 1;
        if (parent < 0 || parent >= MAX_GENTITIES)
            return false;
        if (parent == clientNum)
            return true;
        const entity_state_t *found = nullptr;
        for (int i = 0; i < count; ++i) {
            const entity_state_t *candidate = SV_GetSnapshotEntity(i, first, count);
            if (candidate->number >= parent) {
                found = candidate->number == parent ? candidate : nullptr;
                break;
            }
        }
        if (!found) {
            Com_PrintWarning(CON_CHANNEL_SERVER, "Couldn't find cached entity %i which has cached entity %i linked to "
                             "it\n", parent, link->number);
            return false;
        }
        link = found;
    }
    return false;
}

bool SV_IsEntitySentToClient(int clientNum, const entity_state_t *ent, int count, int first)
{
    ASSERT(clientNum < MAX_CLIENTS);
    // The client's own entity is its player state. What hangs from it (its weapon model) the
    // client draws itself; missiles, turrets and looped sounds on it are sent all the same.
    if (ent->number == clientNum || (ent->clientMask[0] >> clientNum) & 1)
        return false;
    if (!SV_IsAttachedToClient(clientNum, ent, count, first))
        return true;
    return ent->eType == ET_MISSILE || ent->eType == ET_TURRET || ent->loopSoundId != 0;
}

// The snapshot header

void SV_SetupSvsHeader()
{
    svsHeader.time = svs.time;
    svsHeader.physicsTime = sv.physicsTime;
    svsHeader.snapFlagServerBit = svs.snapFlagServerBit;
    svsHeader.packetBackupCount = svs.packetBackupCount;
    svsHeader.packetBackupMask = svs.packetBackupMask;
    svsHeader.numSnapshotEntities = svs.numSnapshotEntities;
    svsHeader.nextSnapshotEntities = svs.nextSnapshotEntities;
    svsHeader.numSnapshotClients = svs.numSnapshotClients;
    svsHeader.nextSnapshotClients = svs.nextSnapshotClients;
    svsHeader.numSnapshotActors = svs.numSnapshotActors;
    svsHeader.nextSnapshotActors = svs.nextSnapshotActors;
    svsHeader.numSnapshotMatchStates = svs.numSnapshotMatchStates;
    svsHeader.nextSnapshotMatchStates = svs.nextSnapshotMatchStates;
    svsHeader.nextNoDeltaEntity = svs.nextNoDeltaEntity;
    svsHeader.num_entities = sv.num_entities;
    svsHeader.maxclients = SV_MaxClients();
    svsHeader.lastFrameMsec = static_cast<int>(static_cast<double>(svs.frameDuration) * Sys_GetMsecPerRawTimerTick());
    svsHeaderValid = true;
}

void SV_ReleaseSvsHeader()
{
    ASSERT(svsHeaderValid);
    ASSERT(svsHeader.nextSnapshotEntities == svs.nextSnapshotEntities);
    ASSERT(svsHeader.nextSnapshotClients == svs.nextSnapshotClients);
    svsHeaderValid = false;
}

// Reliable commands

// The bytes the unacknowledged commands take in the client's text ring.
static int SV_UnacknowledgedCommandBytes(const server_client_t *cl)
{
    const char *oldest = cl->reliableCommandInfo[(cl->reliableAcknowledge + 1) & (MAX_RELIABLE_COMMANDS - 1)].cmd;
    if (!oldest)
        return 0;
    const int start = static_cast<int>(oldest - cl->reliableCommandBuffer);
    const int distance = cl->reliableCommandBufferPos - start;
    return distance >= 0 ? distance : distance + RELIABLE_COMMAND_BUFFER_SIZE;
}

void SV_WritePendingServerCommands(server_client_t *cl, msg_t *msg)
{
    const bool debug = Dvar_GetBool(sv_debugReliableCmds);
    const int quick = SV_DebugPacketContentsQuick();
    if (debug && cl->reliableSequence - cl->reliableAcknowledge > 1)
        Com_Printf(CON_CHANNEL_SERVER, "Client %s has the following un-ack'd reliable commands:\n", cl->name);
    const int startBits = MSG_GetUsedBitCount(msg);
    for (int i = cl->reliableAcknowledge + 1; i <= cl->reliableSequence; ++i) {
        const char *text = SV_GetReliableCommandText(cl, i);
        const int position = i - cl->reliableAcknowledge;
        if (debug)
            Com_Printf(CON_CHANNEL_SERVER, "Sending %s un-ack'd cmd %i: time: %i %s\n", cl->name, position,
                       cl->reliableCommandInfo[i & (MAX_RELIABLE_COMMANDS - 1)].time, text);
        if (quick > 1)
            Com_Printf(CON_CHANNEL_SERVER, "ServerCmd: %i: %s\n", position, text);
        MSG_WriteByte(msg, SVC_SERVERCOMMAND);
        MSG_WriteLong(msg, i);
        MSG_WriteString(msg, text);
        if (Demo_IsRecording())
            Demo_AddClientProfileBytes(static_cast<int>(cl - svs.clients), static_cast<int>(std::strlen(text)) + 6);
    }
    const int commandBits = MSG_GetUsedBitCount(msg) - startBits;
    if (quick > 0)
        Com_Printf(CON_CHANNEL_SERVER, "ServerCmd bits %d\n", commandBits);
    SV_ProfileAddSnapshotBits(commandBits);
    cl->reliableSent = cl->reliableSequence;
    if (cl->reliableSequence > cl->reliableAcknowledge)
        Blackbox_UpdateHighWater(Blackbox_RegisterHighWater("reliable_cmd_bytes"),
                                 static_cast<uint32_t>(SV_UnacknowledgedCommandBytes(cl)));
    if (cl->netchan.remoteAddress.type == NA_BOT)
        cl->reliableAcknowledge = cl->reliableSequence;
}

void SV_WritePendingServerCommandsLimited(server_client_t *cl, msg_t *msg, int maxSize)
{
    for (int i = cl->reliableAcknowledge + 1; i <= cl->reliableSequence; ++i) {
        const char *text = SV_GetReliableCommandText(cl, i);
        if (msg->cursize + static_cast<int>(std::strlen(text)) + 6 >= maxSize)
            break;
        MSG_WriteByte(msg, SVC_SERVERCOMMAND);
        MSG_WriteLong(msg, i);
        MSG_WriteString(msg, text);
        cl->reliableSent = i;
    }
}

void SV_PrintServerCommandsForClient(server_client_t *cl)
{
    Com_Printf(CON_CHANNEL_SERVER, "-- Unacknowledged Server Commands for client %i:%s --\n",
               static_cast<int>(cl - svs.clients), cl->name);
    for (int i = cl->reliableAcknowledge + 1; i <= cl->reliableSequence; ++i)
        Com_Printf(CON_CHANNEL_SERVER, "cmd %5d: %8d: %s\n", i,
                   cl->reliableCommandInfo[i & (MAX_RELIABLE_COMMANDS - 1)].time, SV_GetReliableCommandText(cl, i));
    Com_Printf(CON_CHANNEL_SERVER, "----------\n");
}

// The message

static bool s_debugThisSnapshot;

// sv_debugPacketContentsForClientThisFrame turns the full print on for the next snapshot only.
static void SV_BeginSnapshotDebug(const server_client_t *cl)
{
    const dvar_t *once = Dvar_FindVar("sv_debugPacketContentsForClientThisFrame");
    if (once && Dvar_GetBool(once)) {
        Dvar_SetBool(once, false);
        Dvar_SetBool(sv_debugPacketContents, true);
        s_debugThisSnapshot = true;
    }
    if (Dvar_GetBool(sv_debugPacketContents))
        Com_Printf(CON_CHANNEL_NETWORK, "Starting snapshot for %s\n", cl->name);
    if (SV_DebugPacketContentsQuick() > 0)
        QuickPrint_Printf("-- Quick Packet Inspect Start Snap --\n");
}

static void SV_EndSnapshotDebug(const server_client_t *cl)
{
    if (!Dvar_GetBool(sv_debugPacketContents))
        return;
    Com_Printf(CON_CHANNEL_NETWORK, "Snapshot finished for %s\n", cl->name);
    if (s_debugThisSnapshot)
        Dvar_SetBool(sv_debugPacketContents, false);
    s_debugThisSnapshot = false;
}

void SV_BeginClientSnapshot(server_client_t *cl, msg_t *msg, uint8_t *buffer, int bufferSize)
{
    const int clientNum = static_cast<int>(cl - svs.clients);
    SV_BeginSnapshotDebug(cl);
    SV_SendStatsChanges(clientNum);
    if (!buffer) {
        buffer = Netchan_GetUnsentBuffer(&cl->netchan, MAX_MSGLEN);
        bufferSize = MAX_MSGLEN;
        ASSERT(buffer);
    }
    ASSERT(bufferSize > 0);
    MSG_Init(msg, buffer, bufferSize);
    MSG_ClearLastReferencedEntity(msg);
    MSG_WriteLong(msg, cl->lastClientCommand);
    if (cl->header.state == CS_ACTIVE || cl->header.state == CS_ZOMBIE)
        SV_WritePendingServerCommands(cl, msg);
}

namespace {
// The frames a snapshot is written from and against.
struct SnapshotPair {
    client_snapshot_t *frame;
    const client_snapshot_t *base; // null: no delta base
    int deltaNum;
};
} // namespace

static void SV_RecordNoDelta(server_client_t *cl, const char *reason)
{
    s_noDeltaReasons[cl - svs.clients] = reason;
    Blackbox_Print(0, "snapshot_no_deltas", "reason %s delta_sequence %d outgoing_sequence %d", reason,
                   cl->deltaMessage, cl->netchan.outgoingSequence);
}

// On the boosted rate, every other snapshot may be coded against the one just before it, which
// the client has not acknowledged yet; the stored delta message stays as it is.
static int SV_DeltaSequence(server_client_t *cl)
{
    if (!Com_SessionMode_IsOnlineGame() || !Dvar_GetBool(sv_rateBoostingEnabled) ||
        !SV_DvarIntByName("sv_rateBoostingAllowUnackDeltas"))
        return cl->deltaMessage;
    int *lastUnackDelta = &cl->rateBoostTimes[0];
    const int lastSnapshot = cl->rateBoostTimes[1];
    if (svsHeader.time - *lastUnackDelta < UNACKED_DELTA_INTERVAL_MSEC ||
        svsHeader.time - lastSnapshot != BOOSTED_SNAPSHOT_MSEC || cl->netchan.outgoingSequence <= 2)
        return cl->deltaMessage;
    *lastUnackDelta = svsHeader.time;
    return cl->netchan.outgoingSequence - 1;
}

// The acknowledged frame that could serve as the base, or null; *sequence is its message.
static const client_snapshot_t *SV_AcknowledgedBase(server_client_t *cl, int *sequence)
{
    if (cl->deltaMessage <= 0 || cl->header.state != CS_ACTIVE) {
        SV_RecordNoDelta(cl, cl->header.state == CS_ACTIVE ? "no_delta" : "not_active");
        return nullptr;
    }
    if (cl->netchan.outgoingSequence - cl->deltaMessage >= svsHeader.packetBackupCount - 1) {
        Com_DPrintf(CON_CHANNEL_NETWORK, "%s: Delta request from out of date packet.\n", cl->name);
        SV_RecordNoDelta(cl, "out_of_backup");
        return nullptr;
    }
    *sequence = SV_DeltaSequence(cl);
    const client_snapshot_t *base = &cl->frames[*sequence & svsHeader.packetBackupMask];
    if (base->firstEntityIndex == BASELINE_FIRST_ENTITY) {
        Com_DPrintf(CON_CHANNEL_SERVER, "%s: Delta against baseline snapshot (by client request)\n", cl->name);
        return nullptr;
    }
    if (!SV_RangeInRing(base->firstEntityIndex, svsHeader.nextSnapshotEntities, svsHeader.numSnapshotEntities)) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "%s: Delta request from out of date entities - delta against entity %i, "
                         "oldest is %i, current is %i.  Their old snapshot had %i entities in it\n", cl->name,
                         base->firstEntityIndex, svsHeader.nextSnapshotEntities - svsHeader.numSnapshotEntities,
                         svsHeader.nextSnapshotEntities, base->entityCount);
        SV_RecordNoDelta(cl, "out_of_entities");
        return nullptr;
    }
    if (!SV_RangeInRing(base->firstClientIndex, svsHeader.nextSnapshotClients, svsHeader.numSnapshotClients))
        return nullptr;
    return base;
}

// The frame the new one is coded against, or null; *sequence is its message. A new baseline
// frame never has one, whatever the client acknowledged.
static const client_snapshot_t *SV_ChooseDeltaBase(server_client_t *cl, const client_snapshot_t *frame,
                                                   int *sequence)
{
    const client_snapshot_t *base = SV_AcknowledgedBase(cl, sequence);
    if (frame->baselineSnap) {
        Com_DPrintf(CON_CHANNEL_NETWORK, "%s: Sending baseline snapshot\n", cl->name);
        return nullptr;
    }
    if (base)
        s_noDeltaReasons[cl - svs.clients] = "";
    return base;
}

static int SV_SnapshotFlags(const server_client_t *cl, const client_snapshot_t *frame)
{
    int flags = svsHeader.snapFlagServerBit;
    if (cl->rateDelayed)
        flags |= SNAPFLAG_RATE_DELAYED;
    if (!cl->activeForSnapshots)
        flags |= SNAPFLAG_NOT_ACTIVE;
    if (frame->baselineSnap)
        flags |= SNAPFLAG_BASELINE;
    return flags;
}

static const match_state_t *SV_FrameMatchState(const client_snapshot_t *frame)
{
    return &svs.snapshotMatchStates[frame->matchStateIndex % svsHeader.numSnapshotMatchStates];
}

// The entity list a base stands for: its frame's range, the baseline, or nothing.
static void SV_BaseEntityRange(const server_client_t *cl, const client_snapshot_t *base, int *first, int *count)
{
    if (base) {
        *first = base->firstEntityIndex;
        *count = base->entityCount;
    } else if (cl->hasAckedBaselineData) {
        *first = BASELINE_FIRST_ENTITY;
        *count = svsHeader.nextNoDeltaEntity;
    } else {
        *first = 0;
        *count = 0;
    }
}

namespace {
// One side of the entity merge: a range and its own client.
struct EntityCursor {
    int first;
    int count;
    int clientNum;
    int index;

    const entity_state_t *Current() const { return SV_GetSnapshotEntity(index, first, count); }
    // The current entity's number, skipping entities not sent to the range's client.
    int Number()
    {
        for (const entity_state_t *ent = Current(); ent; ent = Current()) {
            if (SV_IsEntitySentToClient(clientNum, ent, count, first))
                return ent->number;
            ++index;
        }
        return LIST_EXHAUSTED;
    }
};
} // namespace

// One entity's delta; under quick packet inspection each changed entity is printed and its bits
// go to the snapshot's total.
static void SV_WriteEntityDelta(SnapshotWriteInfo *info, msg_t *msg, int baseDelta, int frameDelta,
                                const entity_state_t *from, const entity_state_t *to, bool force)
{
    const int bits = MSG_WriteDeltaEntity(info, msg, baseDelta, frameDelta, svsHeader.time, from, to, force);
    if (bits <= 0 || SV_DebugPacketContentsQuick() <= 0)
        return;
    Com_Printf(CON_CHANNEL_SERVER, "Entity %d delta %d bits%s\n", to ? to->number : from->number, bits, "");
    SV_ProfileAddSnapshotBits(bits);
}

static void SV_EmitPacketEntities(SnapshotWriteInfo *info, msg_t *msg, const SnapshotPair &pair,
                                  EntityCursor oldList)
{
    EntityCursor newList = {pair.frame->firstEntityIndex, pair.frame->entityCount, pair.frame->ps.clientNum, 0};
    const int baseDelta = pair.base ? pair.base->deltaTime : 0;
    for (;;) {
        const int oldNum = oldList.Number();
        const int newNum = newList.Number();
        if (oldNum == LIST_EXHAUSTED && newNum == LIST_EXHAUSTED)
            break;
        if (newNum == oldNum) {
            const entity_state_t *to = newList.Current();
            info->willNeverChange = (to->lerp.eFlags & EF_NEVERCHANGES) != 0;
            SV_WriteEntityDelta(info, msg, baseDelta, pair.frame->deltaTime, oldList.Current(), to, true);
            ++oldList.index;
            ++newList.index;
        } else if (newNum < oldNum) {
            const entity_state_t *to = newList.Current();
            entity_state_t empty = {};
            empty.number = to->number;
            info->willNeverChange = (to->lerp.eFlags & EF_NEVERCHANGES) != 0;
            info->fromBaseline = true;
            SV_WriteEntityDelta(info, msg, baseDelta, pair.frame->deltaTime, &empty, to, false);
            info->fromBaseline = false;
            ++newList.index;
        } else {
            const entity_state_t *from = oldList.Current();
            info->willNeverChange = false;
            if (!(from->lerp.eFlags & EF_NEVERCHANGES))
                SV_WriteEntityDelta(info, msg, baseDelta, pair.frame->deltaTime, from, nullptr, false);
            ++oldList.index;
        }
    }
    MSG_WriteEntityIndex(msg, ENTITYNUM_NONE, GENTITYNUM_INDEX_BITS);
}

// One numbered list of a snapshot (client or actor states): the ring with its size, the range of
// the base and of the new frame, the delta writer of one record, and the report of a removal out
// of order.
template <class T> struct SnapshotList {
    const T *ring;
    int ringSize;
    int oldFirst;
    int oldCount;
    int newFirst;
    int newCount;
    void (*write)(SnapshotWriteInfo *info, msg_t *msg, int time, const T *from, const T *to, bool force);
    int (*number)(const T *record);
    const char *disorderFormat;
    bool disorderIsError;
};

// A removal that does not come after the last written number means the lists disagree: the list
// ends and the client is dropped.
template <class T>
static bool SV_CheckRemovalOrder(server_client_t *cl, msg_t *msg, const SnapshotList<T> &list, int newNum, int oldNum)
{
    if (oldNum > msg->lastEntityRef)
        return true;
    const char *text = va(list.disorderFormat, msg->lastEntityRef, oldNum, newNum, oldNum, list.oldCount, list.newCount,
                          list.oldFirst, list.newFirst, list.ringSize);
    if (list.disorderIsError)
        Com_PrintError(CON_CHANNEL_NETWORK, "%s", text);
    else
        Com_Printf(CON_CHANNEL_NETWORK, "%s", text);
    // The list is ended so that the message stays readable up to the drop.
    MSG_WriteBit0(msg);
    SV_DropClientWithReason(cl, "EXE_TRANSMITERROR", true);
    return false;
}

// Merges the base list and the new one by number; false when the lists disagreed and the client
// was dropped.
template <class T>
static bool SV_EmitPacketList(server_client_t *cl, SnapshotWriteInfo *info, msg_t *msg, const SnapshotList<T> &list)
{
    MSG_ClearLastReferencedEntity(msg);
    int oldIndex = 0;
    int newIndex = 0;
    while (oldIndex < list.oldCount || newIndex < list.newCount) {
        const T *from = oldIndex < list.oldCount ? &list.ring[(list.oldFirst + oldIndex) % list.ringSize] : nullptr;
        const T *to = newIndex < list.newCount ? &list.ring[(list.newFirst + newIndex) % list.ringSize] : nullptr;
        const int oldNum = from ? list.number(from) : LIST_EXHAUSTED;
        const int newNum = to ? list.number(to) : LIST_EXHAUSTED;
        if (newNum == oldNum) {
            list.write(info, msg, svsHeader.time, from, to, false);
            ++oldIndex;
            ++newIndex;
        } else if (newNum < oldNum) {
            list.write(info, msg, svsHeader.time, nullptr, to, true);
            ++newIndex;
        } else {
            if (!SV_CheckRemovalOrder(cl, msg, list, newNum, oldNum))
                return false;
            list.write(info, msg, svsHeader.time, from, nullptr, true);
            ++oldIndex;
        }
    }
    MSG_WriteBit0(msg);
    return true;
}

static bool SV_EmitPacketClients(server_client_t *cl, SnapshotWriteInfo *info, msg_t *msg, const SnapshotPair &pair)
{
    const SnapshotList<client_state_t> list = {
        svs.snapshotClients, svsHeader.numSnapshotClients, pair.base ? pair.base->firstClientIndex : 0,
        pair.base ? pair.base->clientCount : 0, pair.frame->firstClientIndex, pair.frame->clientCount,
        MSG_WriteDeltaClient, [](const client_state_t *s) { return static_cast<int>(s->clientIndex); },
        "** Client index LE msg->lastEntityRef:\n**   lastEntityRef is %d  clientIndex is %d\n**   newnum %d  oldnum %d  "
        "from_num_clients %d  to_num_clients %d\n**   from_first_client %d  to_first_client %d  numSnapshotClients %d\n",
        true};
    return SV_EmitPacketList(cl, info, msg, list);
}

static bool SV_EmitPacketActors(server_client_t *cl, SnapshotWriteInfo *info, msg_t *msg, const SnapshotPair &pair)
{
    const SnapshotList<actorState_t> list = {
        svs.snapshotActors, svs.numSnapshotActors, pair.base ? pair.base->firstActorIndex : 0,
        pair.base ? pair.base->actorCount : 0, pair.frame->firstActorIndex, pair.frame->actorCount,
        MSG_WriteDeltaActorState, [](const actorState_t *s) { return static_cast<int>(s->actorIndex); },
        "** Actor index LE msg->lastEntityRef:\n**   lastEntityRef is %d  actorIndex is %d\n**   newnum %d  oldnum %d  "
        "from_num_actors %d  to_num_actors %d\n**   from_first_actor %d  to_first_actor %d  numSnapshotActors %d\n",
        false};
    return SV_EmitPacketList(cl, info, msg, list);
}

// A count of entities in the field's 10 bits: 1,024 would arrive as 0, so the field tops out.
static void SV_WriteEntityCount(msg_t *msg, int count)
{
    MSG_WriteBits(msg, std::min(count, (1 << GENTITYNUM_INDEX_BITS) - 1), GENTITYNUM_INDEX_BITS);
}

static void SV_WriteSnapshotServerInfo(msg_t *msg)
{
    MSG_WriteBit1(msg);
    // No warning icon is ever set in this server.
    MSG_WriteBits(msg, 0, SNAPSHOT_WARNING_BITS);
    const int kilobytes = SV_GetBytesSentLastSecond() / 1024;
    MSG_WriteByte(msg, kilobytes);
    SV_WriteEntityCount(msg, svs.lastSnapshotEntityCount);
    SV_WriteEntityCount(msg, svs.archivedChangedEntityCount);
    MSG_WriteLong(msg, SV_GetEarliestArchivedClientInfoTime());
    MSG_WriteBit1(msg);
    MSG_WriteByte(msg, svsHeader.lastFrameMsec);
    MSG_WriteByte(msg, kilobytes);
}

static void SV_WriteSnapshotBlock(server_client_t *cl, msg_t *msg, const SnapshotPair &pair, bool sendEntities,
                                  bool sendClientsAndActors)
{
    SnapshotWriteInfo info = {};
    info.clientNum = static_cast<int>(cl - svs.clients);
    info.client = cl;
    info.hasDeltaBase = pair.base != nullptr;
    MSG_WriteByte(msg, SVC_SNAPSHOT);
    MSG_WriteLong(msg, svsHeader.time);
    MSG_WriteLong(msg, svsHeader.physicsTime);
    if (Dvar_GetBool(net_logSnapshotTiming))
        Blackbox_Print(0, "mpsnaptiming_serversent", "client %d sequence %d serverTime %d ntp_ms %d", info.clientNum,
                       cl->netchan.outgoingSequence, svsHeader.time, static_cast<int>(NTP_GetTimeMs()));
    MSG_WriteByte(msg, pair.deltaNum);
    MSG_WriteByte(msg, SV_SnapshotFlags(cl, pair.frame));
    MSG_ClearLastReferencedEntity(msg);
    MSG_WriteBits(msg, pair.base ? 1 : 0, 1);
    MSG_WriteDeltaMatchState(&info, msg, svsHeader.time, pair.base ? SV_FrameMatchState(pair.base) : nullptr,
                             SV_FrameMatchState(pair.frame));
    MSG_ClearLastReferencedEntity(msg);
    MSG_WriteBits(msg, pair.base ? 1 : 0, 1);
    MSG_WriteDeltaPlayerstate(&info, msg, svsHeader.time, pair.base ? &pair.base->ps : nullptr, &pair.frame->ps);
    MSG_ClearLastReferencedEntity(msg);
    if (sendEntities) {
        EntityCursor oldList = {0, 0, pair.base ? pair.base->ps.clientNum : pair.frame->ps.clientNum, 0};
        SV_BaseEntityRange(cl, pair.base, &oldList.first, &oldList.count);
        SV_EmitPacketEntities(&info, msg, pair, oldList);
    } else {
        MSG_WriteEntityIndex(msg, ENTITYNUM_NONE, GENTITYNUM_INDEX_BITS);
    }
    if (sendClientsAndActors) {
        if (!SV_EmitPacketClients(cl, &info, msg, pair) || !SV_EmitPacketActors(cl, &info, msg, pair))
            return;
        GlassSv_WriteSnapshot(msg, pair.base ? pair.base->serverTime : 0);
    } else {
        MSG_ClearLastReferencedEntity(msg);
        MSG_WriteBit0(msg);
        MSG_WriteBit0(msg);
        GlassSv_WriteNoChange(msg);
    }
    SV_WriteSnapshotServerInfo(msg);
    for (int i = 0; i < Dvar_GetInt(sv_padPackets); ++i)
        MSG_WriteByte(msg, 0);
}

void SV_WriteClientSnapshot(server_client_t *cl, msg_t *msg, bool sendEntities, bool sendClientsAndActors)
{
    client_snapshot_t *frame = &cl->frames[cl->netchan.outgoingSequence & svsHeader.packetBackupMask];
    frame->serverTime = svsHeader.time;
    frame->physicsTime = svsHeader.physicsTime;
    if (cl->header.state == CS_ACTIVE)
        cl->activeForSnapshots = 1;
    else if (cl->header.state != CS_ZOMBIE)
        cl->activeForSnapshots = 0;
    int baseSequence = cl->deltaMessage;
    SnapshotPair pair = {frame, SV_ChooseDeltaBase(cl, frame, &baseSequence), 0};
    if (pair.base)
        pair.deltaNum = cl->netchan.outgoingSequence - baseSequence;
    if (pair.deltaNum == 0 && pair.base)
        return;
    if (!pair.base && cl->hasAckedBaselineData)
        Com_DPrintf(CON_CHANNEL_NETWORK, "Sending a no-delta snapshot to '%s' at time %i\n", cl->name,
                    svsHeader.time);
    if (!frame->baselineSnap && frame->entityCount && sendEntities &&
        !SV_RangeInRing(frame->firstEntityIndex, svsHeader.nextSnapshotEntities, svsHeader.numSnapshotEntities)) {
        Com_PrintError(CON_CHANNEL_SERVER, "Not sending snapshot to client %s for time %d, snapshotEntities buffer is "
                       "too small (off the end by %i entities)!\n", cl->name, frame->serverTime,
                       svsHeader.nextSnapshotEntities - svsHeader.numSnapshotEntities - frame->firstEntityIndex);
        return;
    }
    SV_WriteSnapshotBlock(cl, msg, pair, sendEntities, sendClientsAndActors);
    cl->rateBoostTimes[1] = svsHeader.time;
}

// An overflowed message is rewritten with only the commands that fit; false when even that overflowed.
static bool SV_RecoverOverflowedMessage(server_client_t *cl, msg_t *msg)
{
    Com_PrintWarning(CON_CHANNEL_NETWORK, "WARNING: msg overflowed for %s, trying to recover\n", cl->name);
    if (cl->header.state == CS_ACTIVE || cl->header.state == CS_ZOMBIE)
        SV_PrintServerCommandsForClient(cl);
    MSG_Init(msg, msg->data, msg->maxsize);
    MSG_WriteLong(msg, cl->lastClientCommand);
    SV_WritePendingServerCommandsLimited(cl, msg, msg->maxsize - 1);
    MSG_WriteByte(msg, SVC_EOF);
    return !msg->overflowed;
}

void SV_EndClientSnapshot(server_client_t *cl, msg_t *msg)
{
    MSG_WriteByte(msg, SVC_EOF);
    if (msg->overflowed && !SV_RecoverOverflowedMessage(cl, msg)) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "WARNING: client disconnected for msg overflow: %s\n", cl->name);
        NET_OutOfBandPrint(NS_SERVER, cl->netchan.remoteAddress, "disconnect");
        Netchan_ReturnUnsentBuffer(&cl->netchan, msg->data);
        SV_DropClientWithReason(cl, "EXE_SERVERMESSAGEOVERFLOW", true);
        return;
    }
    SV_EndSnapshotDebug(cl);
    SV_TransmitClientMessage(msg, cl, false);
}

void SV_WriteFinalSnapshot(server_client_t *cl)
{
    // The channel's buffer may still be taken by the fragments of a large message: the last
    // message has a buffer of its own.
    static uint8_t s_buffer[FINAL_SNAPSHOT_BUFFER_SIZE];
    SV_SetupSvsHeader();
    msg_t msg;
    SV_BeginClientSnapshot(cl, &msg, s_buffer, sizeof(s_buffer));
    // A client still loading has no game state to code a snapshot against.
    if (cl->header.state == CS_ACTIVE || cl->header.state == CS_ZOMBIE)
        SV_WriteClientSnapshot(cl, &msg, false, false);
    MSG_WriteByte(&msg, SVC_EOF);
    if (!msg.overflowed)
        SV_TransmitClientMessage(&msg, cl, false);
    SV_ReleaseSvsHeader();
}

void SV_SendClientSnapshotNow(server_client_t *cl)
{
    // The channel's buffer is still taken by the fragments of a large message.
    if (cl->netchan.unsentFragments)
        return;
    SV_BuildClientSnapshot(cl);
    SV_SetupSvsHeader();
    msg_t msg;
    SV_BeginClientSnapshot(cl, &msg, nullptr, 0);
    SV_WriteClientSnapshot(cl, &msg, true, true);
    SV_EndClientSnapshot(cl, &msg);
    SV_ReleaseSvsHeader();
}

const char *SV_GetNoDeltaReason(int clientNum)
{
    const char *reason = clientNum >= 0 && clientNum < MAX_CLIENTS ? s_noDeltaReasons[clientNum] : nullptr;
    return reason ? reason : "";
}
