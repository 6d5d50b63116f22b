#pragma once
// Datagrams for the client side: connectionless ones (a text line, or "R" and a bundle of
// reliable lines) are dispatched by their first word; sequenced ones belong to the connection
// to the server. The dedicated server's main thread gets here the connectionless packets its
// server thread deferred (the lobby's words, "hd", "rcon").
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/netadr.h"

// Whether the packet was consumed.
bool CL_PacketEvent(int localClientNum, netadr_t from, msg_t *msg, int time, bool connectionlessOnly);
// Whether some line of the connectionless datagram was handled.
bool CL_ReceiveConnectionless(int localClientNum, netadr_t from, msg_t *msg, int time);
// Dispatches the tokenised line of a connectionless packet; true when a word handled it.
bool CL_ConnectionlessPacket(int localClientNum, netadr_t from, msg_t *msg);
// "v", "vt" and "relay".
bool CL_DispatchVoiceMessage(int localClientNum, netadr_t from, msg_t *msg);
void CL_HandleRelayRequest(int localClientNum, netadr_t from, msg_t *msg);
// Sends the platform's authentication ticket for the server ("steamAuth") to the server address.
void CL_SendSteamAuth(int localClientNum, uint64_t serverSteamId);
