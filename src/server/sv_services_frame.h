#pragma once
// What the server thread's ticks, the map spawn and the shutdown ask of the server's Parts not
// built yet: reliable commands, drops, user commands, snapshots, the connection log, the
// performance counters, host migration and the effect-visibility blockers. No client connects
// yet, so most of them never find anything to do.
#include <cstdint>

#include "bgame/bg_user_cmd.h"
#include "server/server.h"

struct game_entity_t;

// Formats the text and queues it for one client, or for every loading or active client.
void SV_SendServerCommand(server_client_t *cl, svscmdType_t type, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void SV_DropClientWithReason(server_client_t *cl, const char *reason, bool tellThem);
void SV_RemoveClientFromSession(server_client_t *cl, const char *reason);
void SV_SendDisconnect(server_client_t *cl, const char *reason);
void SV_FreeClients();
void SV_ClientThink(server_client_t *cl, user_cmd_t *cmd);
void SV_ReconnectTestClient(server_client_t *cl);

void SV_SendClientMessages();
// One final snapshot message of a client at shutdown.
void SV_WriteFinalSnapshot(server_client_t *cl);
void SV_ResetSnapshotStatistics();

bool SV_IsMigrating();
void SV_MigrationInit();
void SV_MigrationReset();
void SV_MigrationFrame();
void SV_MigrationEnd();

void SV_ConnectionLogInit();
void SV_ConnectionLogSample(int clientNum, uint64_t xuid, int ping, int pingMin, int pingMax, int unacked);
void SV_ConnectionLogFlush();

void SV_PerfCounterAdd(int type, int value);
void SV_AutoShutdownInit();
void SV_ForceHeartbeat();

// Clears every effect-visibility blocker slot that holds the entity.
void SV_FX_ClearVisBlocker(game_entity_t *ent);
