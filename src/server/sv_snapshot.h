#pragma once
// Snapshots: once per server frame the whole networked world is copied into the snapshot rings
// as one server frame, and each due client's frame points into one of them (or, before the
// client acknowledged any, into the map's baseline). The writer turns a client frame into one
// sequenced message: the reliable commands, the snapshot delta-coded against a frame the client
// acknowledged, with entities filtered per client, and the end marker.
#include <cstdint>

#include "qcommon/msg.h"
#include "server/server.h"

struct game_entity_t;
struct SnapshotWriteInfo;

enum : int {
    SVC_SERVERCOMMAND = 10,
    SVC_SNAPSHOT = 12,
    SVC_EOF = 14,
    SNAPFLAG_RATE_DELAYED = 1,
    SNAPFLAG_NOT_ACTIVE = 2,
    SNAPFLAG_SERVER_BIT = 4,
    SNAPFLAG_BASELINE = 16,
    // A message above this many bits does not fit one fragment.
    LARGE_MESSAGE_BITS = 9856,
    SNAPSHOT_WARNING_BITS = 6,
};

// The snapshot globals every writer of a send pass reads, taken once per pass.
struct snapshotHeader_t {
    int32_t time;
    int32_t physicsTime;
    int32_t snapFlagServerBit;
    int32_t packetBackupCount;
    int32_t packetBackupMask;
    int32_t numSnapshotEntities;
    int32_t nextSnapshotEntities;
    int32_t numSnapshotClients;
    int32_t nextSnapshotClients;
    int32_t numSnapshotActors;
    int32_t nextSnapshotActors;
    int32_t numSnapshotMatchStates;
    int32_t nextSnapshotMatchStates;
    int32_t nextNoDeltaEntity;
    int32_t num_entities;
    int32_t maxclients;
    int32_t lastFrameMsec;
};

extern snapshotHeader_t svsHeader;
extern bool svsHeaderValid;

// Building.
void SV_BuildClientSnapshot(server_client_t *cl);
void SV_SaveSnapshotForTime(int time);
bool SV_SaveSnapshotForArchivedTime(int time);
int SV_SaveSnapshotEntities();
int SV_SaveNoDeltaEntities();
// Copies the entities of a cached archive frame that may be sent into the entity ring; the count.
int SV_CopyCachedEntitiesToSnapshot(int count, int first);
void SV_ClearBaselineAcks();
// The map's baseline is taken again before the next live frame.
void SV_ResetBaseline();
// Every server frame and baseline of the map is forgotten (map spawn and restart).
void SV_ResetSnapshotFrames();
const entity_state_t *SV_GetSnapshotEntity(int index, int first, int count);
bool SV_IsEntitySentToClient(int clientNum, const entity_state_t *ent, int count, int first);
// The frame slot of the next outgoing message, cleared and preset to the ring heads.
void SV_ResetClientFrame(server_client_t *cl);

// Writing.
void SV_SetupSvsHeader();
void SV_ReleaseSvsHeader();
void SV_BeginClientSnapshot(server_client_t *cl, msg_t *msg, uint8_t *buffer, int bufferSize);
void SV_WriteClientSnapshot(server_client_t *cl, msg_t *msg, bool sendEntities, bool sendClientsAndActors);
void SV_EndClientSnapshot(server_client_t *cl, msg_t *msg);
void SV_WritePendingServerCommands(server_client_t *cl, msg_t *msg);
void SV_WritePendingServerCommandsLimited(server_client_t *cl, msg_t *msg, int maxSize);
void SV_PrintServerCommandsForClient(server_client_t *cl);
// One final snapshot message of a client at shutdown (no entities, clients or actors).
void SV_WriteFinalSnapshot(server_client_t *cl);
// Builds, writes and sends one snapshot to the client at once.
void SV_SendClientSnapshotNow(server_client_t *cl);
// The reason of the last snapshot written to the client without a base ("" when it had one).
const char *SV_GetNoDeltaReason(int clientNum);
