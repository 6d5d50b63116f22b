#pragma once
// The client's half of a host migration: the old host's words ("mstart", "mhead", "mdata",
// "mstate"), the peers' pings that rate this client as a host, the receive buffer of the saved
// game, the player's input state kept across the switch, and the reconnect to the new host.
// Every word comes from the network and is checked before use.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "qcommon/msg.h"
#include "qcommon/net_oob.h"
#include "qcommon/netadr.h"

struct ClientActive;

enum : int {
    MIGRATION_BLOCK_SIZE = 1200,
    MIGRATION_RECV_BUFFER_SIZE = 0x180000,
    MIGRATION_SAVE_RECORD_CLEAR_SIZE = 0x8500,
    MIGRATION_PING_SLOTS = 18,
    // The hosting rating's average ping when no peer was measured.
    MIGRATION_NO_PING_AVERAGE = 999,
};

// Start-up: no peer measured; registers cl_migrationPingTime.
void CL_MigrationInit();
// True when the connectionless word (Cmd_Argv(0)) is a migration word; its handler ran.
bool CL_DispatchMigrationMessage(int localClientNum, netadr_t from, msg_t *msg);
// word, the connection's qport, then the payload (length above 0 when given), to the server.
void CL_SendMigrationMsg(int localClientNum, const char *word, const void *payload, int length);
// "mtoack" while the connection is active.
void CL_SendMigrateToAck(int localClientNum);
// Online bit 18, 3 - NAT type in bits 16-17, 0xFFFF - the average peer ping; 0 when this client
// may not host.
int CL_GetMigrationRating(int localClientNum);
// The six input words a host switch keeps: the stance and its hold, and the two weapons.
struct ClientInputWords {
    uint8_t stanceChangePending;
    int32_t stance;
    int32_t stanceBeforeHold;
    int32_t stanceHoldStartTime;
    Weapon cmdWeapon;
    Weapon cmdOffHandWeapon;
};
ClientInputWords CL_GetInputWords(const ClientActive *cl);
void CL_SetInputWords(ClientActive *cl, const ClientInputWords &words);
void CL_SaveMigrationInputState(int localClientNum);
// Nothing outside a migration.
void CL_RestoreMigrationInputState(int localClientNum);
// Points the connection at the new host; the connection state machine connects from there.
void CL_MigrateToHost(int localClientNum, const SessionInfo *hostInfo, netadr_t newHostAddress);
// The smoothed round trip to a session slot in milliseconds (0: not measured).
int CL_GetMigrationPing(int slot);
