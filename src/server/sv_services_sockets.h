#pragma once
// The server's packet handler and its sockets, as the engine core's packet pass and the socket
// start-up use them; the client records come with server.h.
#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "server/server.h"

// The server thread's handler of one received packet.
void SV_HandlePacket(netadr_t from, msg_t *msg);

// The syslog socket set-up; syslog output is off until the server's syslog dvars enable it.
void SysLog_Init();
// The PC query socket; the query protocol comes with the server.
void SV_Query_Init();
