#pragma once
// The developer host link: one developer host tool connects over TCP (loopback only) and
// exchanges framed messages by system. The tool switches systems on and off; game code sends a
// system's messages only while the tool wants them, and the tool's messages go to a callback
// per system (the link's own control, console commands and dvar changes are built in).
#include <cstdint>

enum comDevhostState_t : int32_t {
    COM_DEVHOST_STATE_IDLE = 0,
    COM_DEVHOST_STATE_LISTEN = 1,
    COM_DEVHOST_STATE_ACTIVE = 2,
    COM_DEVHOST_STATE_CLOSING = 3,
    COM_DEVHOST_STATE_DEAD = 4,
};

enum : int {
    COM_DEVHOST_SYSTEM_DEVHOST = 0,
    COM_DEVHOST_SYSTEM_CONSOLE = 1,
    COM_DEVHOST_SYSTEM_DVAR = 2,
    COM_DEVHOST_SYSTEM_SOUND = 3,
    COM_DEVHOST_SYSTEM_GAME_FRAME = 6,
    COM_DEVHOST_SYSTEM_CLIENT_VIEW = 8,
    COM_DEVHOST_SYSTEM_SCRIPT = 10,
    COM_DEVHOST_SYSTEM_COUNT = 13,
};

enum : int {
    COM_DEVHOST_PORT = 5235,
    COM_DEVHOST_HEADER_SIZE = 5,
    COM_DEVHOST_BUFFER_SIZE = 65536,
    COM_DEVHOST_DVAR_WORD_SIZE = 128,
};

// Control message types of system 0.
enum : int {
    COM_DEVHOST_CONTROL_ENABLE = 0,
    COM_DEVHOST_CONTROL_DISABLE = 1,
    COM_DEVHOST_CONTROL_NOP = 2,
    COM_DEVHOST_CONTROL_PING = 3,
};

typedef void (*ComDevhostCallback)(int system, int type, uint8_t reserved, int size, const uint8_t *body);

// Clears the link (closing its sockets) and registers the built-in callbacks; the listener opens
// on a frame once "com_devhost" is set.
void Com_DevHost_Init();
// Closes both sockets and returns the link to its idle state.
void Com_DevHost_Shutdown();
// One step of the link's state machine, and the steps of the states it moves into (at most 10).
void Com_DevHost_Frame();
comDevhostState_t Com_DevHost_GetState();
// The port the listener is bound to, 0 while none is open.
int Com_DevHost_GetListenPort();

bool Com_DevHost_IsSystemEnabled(int system);
// One message in parts; Begin holds the link's critical section until End. A disabled system's
// message is written nowhere, but the calls still pair.
void Com_DevHost_BeginMessage(int system, int type, int size);
void Com_DevHost_WriteMessageData(int system, int size, const void *bytes);
void Com_DevHost_EndMessage(int system);
void Com_DevHost_SendMessage(int system, int type, int size, const void *bytes);

// The tool's messages from memory, framed and dispatched as they are from the connection;
// false when one of them closes the link. The entry point of the message parser.
bool Com_DevHost_ReceiveBuffer(const uint8_t *data, int size);
// The dvar name and value of a system 2 message body (terminated); false without both words.
bool Com_DevHost_ParseDvarBody(const char *body, char *name, char *value);
