#pragma once
// A connected client's sequenced packets: its reliable commands under flood protection with the
// server's own command table ahead of the game's, its move block read with the packet's key and
// run command by command, and its user info (name rules, clan tag, rate, player id and online
// address) with the hand-off of new players to the online session on the main thread.
#include "qcommon/msg.h"
#include "server/server.h"

enum : int {
    CLC_MOVE = 0,
    CLC_MOVE_NODELTA = 1,
    CLC_CLIENTCOMMAND = 2,
    CLC_EOF = 3,
    CLC_OP_BITS = 3,
    MAX_PACKET_USERCMDS = 32,
    // A command further ahead of the server's time than this is not run.
    MAX_USERCMD_AHEAD_MSEC = 20000,
    FLOOD_WINDOW_MSEC = 800,
};

// One accepted packet of a connected client, positioned after its acknowledgements.
void SV_ProcessClientMessage(server_client_t *cl, msg_t *msg);
// The reliable commands of a packet; false when the client was dropped. *op is the last op read.
bool SV_ReadClientCommands(msg_t *msg, server_client_t *cl, bool fromOldServer, int *op);
void SV_ExecuteClientCommand(server_client_t *cl, const char *text, bool clientOk, bool fromOldServer);
void SV_UserMove(server_client_t *cl, msg_t *msg, bool delta);
void SV_ClientThink(server_client_t *cl, user_cmd_t *cmd);
// Applies the user info to the client record and queues the slot's session registration.
void SV_UserinfoChanged(server_client_t *cl);
// The client's online address record as text and its NAT type: the peer's record, or the
// server's own for the local client; false when the peer stack knows no record.
bool SV_GetClientAddressText(const server_client_t *cl, char *text, int size, int *natType);
// Main thread: hands pending session registrations to the online session.
void SV_SyncSessionPlayers();
// Bytes received from a client for its traffic figures.
void SV_AddClientReceivedBytes(server_client_t *cl, int bytes);
int SV_GetClientReceivedBytes(int clientNum);
void SV_ResetClientReceivedBytes();
