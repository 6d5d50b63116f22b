#pragma once
// What packet intake and connection ask of the client messages, the stats upload and the session
// hand-off before they are built: the least of a client packet (its reliable commands with the
// server's own "userinfo" and "disconnect", the game state for a client that has none, a loading
// client entering the game on its first move), the stats chunks with their acknowledgement, and
// the user info's name, clan tag and rate. User moves are not run and no session is joined.
#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "server/server.h"

enum : int {
    CLC_MOVE = 0,
    CLC_MOVE_NODELTA = 1,
    CLC_CLIENTCOMMAND = 2,
    CLC_EOF = 3,
    CLC_OP_BITS = 3,
    STATS_CHUNK_SIZE = 1224,
    STATS_LAST_CHUNK_SIZE = 1216,
};

// One accepted packet of a connected client, positioned after its acknowledgements.
void SV_ProcessClientMessage(server_client_t *cl, msg_t *msg);
// "stats": one chunk of a client's stats upload.
void SV_ReceiveStats(netadr_t from, msg_t *msg);
// Applies the user info to the client record.
void SV_UserinfoChanged(server_client_t *cl);
// Bytes received from a client for its traffic figures.
void SV_AddClientReceivedBytes(server_client_t *cl, int bytes);
// Main thread: hands pending session registrations to the online session.
void SV_SyncSessionMembers();
