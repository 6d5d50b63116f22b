#pragma once
// What the server thread's ticks, the map spawn, the game state and the shutdown ask of the
// server's Parts not built yet: user commands, snapshots and their sending, the snapshot header,
// host migration and the effect-visibility blockers. No snapshot is built yet, so sending
// writes only what a connection's first messages carry.
#include <cstdint>

#include "bgame/bg_user_cmd.h"
#include "qcommon/msg.h"
#include "server/server.h"

struct game_entity_t;

void SV_ClientThink(server_client_t *cl, user_cmd_t *cmd);

void SV_SendClientMessages();
// One final snapshot message of a client at shutdown.
void SV_WriteFinalSnapshot(server_client_t *cl);
void SV_ResetSnapshotStatistics();
// The snapshot header of a send pass; nothing is copied while no snapshot is built.
void SV_SetupSvsHeader();
void SV_ReleaseSvsHeader();
// Every reliable command the client has not acknowledged: byte 10, the sequence, the text.
void SV_WritePendingServerCommands(server_client_t *cl, msg_t *msg);
// Compresses a finished message after its first 4 bytes and sends it through the channel; a
// client with a pending drop reason is dropped first.
void SV_TransmitClientMessage(msg_t *msg, server_client_t *cl, bool resendFragments);
bool SV_SendNextFragment(server_client_t *cl, netchan_t *chan);

bool SV_IsMigrating();
void SV_MigrationInit();
void SV_MigrationReset();
void SV_MigrationFrame();
void SV_MigrationEnd();
// The connectionless words of host migration and their handler.
bool SV_IsMigrationMessageWord(const char *word);
void SV_HandleMigrationMessage(netadr_t from, msg_t *msg);

// Clears every effect-visibility blocker slot that holds the entity.
void SV_FX_ClearVisBlocker(game_entity_t *ent);
