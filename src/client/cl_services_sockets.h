#pragma once
// The client's input and packet handlers, as the engine's event loop uses them. In the dedicated
// server no local client is ever active and no connection records are allocated.
#include <cstdint>

#include "client/client.h"
#include "qcommon/msg.h"
#include "qcommon/netadr.h"

void CL_KeyEvent(int localClientNum, int key, int down, unsigned int time);
void CL_CharEvent(int localClientNum, int key);
bool CL_PacketEvent(int localClientNum, netadr_t from, msg_t *msg, int time, bool connectionlessOnly);
// The main thread's dispatch of a connectionless packet the server deferred: without a client
// connection only the remote console is answered.
bool CL_ConnectionlessPacket(int localClientNum, netadr_t from, msg_t *msg);

// Rebuilds the key bindings of a local client for its current input device.
void CL_RebuildKeyBindings(int localClientNum);
