#pragma once
// The client's input and packet handlers and its per-local-client records, as the engine's
// event loop and local-client map use them. In the dedicated server no local client is ever
// active and no connection records are allocated.
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/netadr.h"

// Per-local-client UI state (zero at start; exchanged whole when local clients swap).
struct LocalClientState {
    uint32_t flags;
    uint32_t keyCatchers;
    int32_t connectionState;
    int32_t heldComboMask;
    int32_t migrationState;
    uint8_t migrationSave[1088];
    int32_t voicePacketsSent;
};
static_assert(sizeof(LocalClientState) == 1112);

// Per-local-client connection record; the array exists only once the client allocates it.
struct ClientConnection {
    uint8_t data[219304];
};
static_assert(sizeof(ClientConnection) == 219304);

LocalClientState *CL_GetLocalClientState(int localClientNum);
ClientConnection *CL_GetLocalClientConnections();

void CL_KeyEvent(int localClientNum, int key, int down, unsigned int time);
void CL_CharEvent(int localClientNum, int key);
bool CL_PacketEvent(int localClientNum, netadr_t from, msg_t *msg, int time, bool connectionlessOnly);
// The main thread's dispatch of a connectionless packet the server deferred: without a client
// connection only the remote console is answered.
bool CL_ConnectionlessPacket(int localClientNum, netadr_t from, msg_t *msg);

// Rebuilds the key bindings of a local client for its current input device.
void CL_RebuildKeyBindings(int localClientNum);
