#pragma once
// A local client's connection to its server: the challenge answer, the reliable commands it
// queues for the server and the server's disconnect words with their reasons.
#include "qcommon/netadr.h"

// "challengeResponse": counts only while connecting and only from the address the challenge
// request went to; true when it counted.
bool CL_HandleChallengeResponse(int localClientNum, netadr_t from, int challenge);
// Queues a reliable command for the server; raises "EXE_ERR_CLIENT_CMD_OVERFLOW" when 128 are
// still unacknowledged, so that none is overwritten.
void CL_QueueReliableCommand(int localClientNum, const char *text);
// "disconnect [reason]" from the server.
void CL_OnDisconnectPacket(int localClientNum, netadr_t from, const char *message);
// Ends the connection with the reason the server gave.
void CL_HandleDisconnectMessage(const char *message);

// Sends what the connection state asks for once 3000 ms passed since the last attempt:
// "getchallenge" while connecting, the connect request while challenging.
void CL_ResendConnectPacket(int localClientNum);
// The server announced a new map: the client waits for its game state.
void CL_ServerLoadingNewMap(const char *mapName, const char *gametype);
