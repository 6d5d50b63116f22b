#pragma once
// A local client's connection to its server: the challenge answer, the reliable commands it
// queues for the server and the server's disconnect words with their reasons.
#include "qcommon/netadr.h"

struct ClientConnection;

// "challengeResponse": counts only while connecting and only from the address the challenge
// request went to; true when it counted.
bool CL_HandleChallengeResponse(int localClientNum, netadr_t from, int challenge);
// Queues a reliable command for the server; raises "EXE_ERR_CLIENT_CMD_OVERFLOW" when 128 are
// still unacknowledged, so that none is overwritten.
void CL_QueueReliableCommand(int localClientNum, const char *text);
// Queues "disconnect" for a connected client while the queue has room; true when queued.
bool CL_QueueDisconnectCommand(int localClientNum);
// "disconnect [reason]" from the server.
void CL_OnDisconnectPacket(int localClientNum, netadr_t from, const char *message);
// Ends the connection with the reason the server gave.
void CL_HandleDisconnectMessage(const char *message);

// Sends what the connection state asks for once its interval passed: "getchallenge" while
// connecting and the connect request while challenging (3000 ms since the last attempt), the
// next statistics packet while sending statistics (100 ms since the last packet).
void CL_ResendConnectPacket(int localClientNum);
// The bytes of statistics packet index: 1224, less for the last of the block.
int CL_StatPacketSize(int index);
// The statistics packet to send among 0..count-1 still pending: the first never sent, else the
// one sent longest ago; -1 when none is pending.
int CL_PickStatPacket(const ClientConnection *clc, int count);
// The server announced a new map: the client waits for its game state.
void CL_ServerLoadingNewMap(const char *mapName, const char *gametype);
void CL_InitGameType();
// Resets the client side's connection after the server shut down.
void CL_ResetServerConnection();
