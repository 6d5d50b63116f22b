#pragma once
// The remote debug socket: the byte channel between the game and a remote script debugger. It
// rides on the debug monitor as the command processor "X": the tool sends short text commands,
// fetches the typed messages the game queues in an 8 KB outgoing block, and hands in strings
// and binary blocks that the game reads from a queue of data nodes.
#include <cstdint>

#include "win32/win_dm.h"

struct HunkUser;

enum : int {
    DEBUG_PACKET_SIZE = 8192,
    DEBUG_PACKET_DATA_MAX = DEBUG_PACKET_SIZE - 4, // queued bytes below the block's end
    DEBUG_DATA_NODE_COUNT = 1024,
    DEBUG_MSG_COUNT = 54,
    REMOTE_DEBUG_WAIT_MSEC = 6000,
    REMOTE_DEBUG_BINARY_MAX = 0x100000, // largest block a tool may hand in
};

enum DataNodeType : int32_t {
    DataNodeType_String = 0,
    DataNodeType_Binary = 1,
};

struct DataNode {
    DataNode *next;
    DataNodeType type;
    void *data; // interned text (CopyString) or a block of the debugger's hunk
    int32_t size; // bytes of a binary block
};

// The outgoing buffer (its 32-bit length word lies just before it).
extern uint8_t (&g_debugPacket)[DEBUG_PACKET_SIZE];

// The processor "X" of the debug monitor (listener thread).
int32_t NET_DebugConsoleCmdProcessor(const char *command, char *response, uint32_t responseSize, DM_CMDCONT *cont);

// Registers "X" on the first call and clears the link's state on every call (NET_Init).
void Sys_InitRemoteDebugSocket();
// Flushes the queue and releases the events (quit); the next initialisation creates them again.
void Sys_ShutdownRemoteDebugSocket();
bool Sys_IsRemoteDebuggerConnected();
// After the tool's attach request: marks the debugger connected and has it announce both script
// instances; false without a request or when already connected (which disconnects).
bool Sys_StartRemoteDebugServer();
// The script debugger's start announcement for one instance (0 server, 1 client); none by default.
void Sys_SetRemoteDebugStartAnnouncement(void (*announce)(int inst));

// Game side (the debugger's thread). One message: Begin, writes, End.
void Sys_BeginDebugSocketMessage(int type);
void Sys_EndDebugSocketMessage();
void Sys_WriteDebugSocketData(const void *bytes, int length);
void Sys_WriteDebugSocketString(const char *text);
void Sys_WriteDebugSocketInt(int value);
void Sys_WriteDebugSocketUInt(unsigned int value);
void Sys_BlockUntilSend();
// An interned text the caller drops with FreeString (empty after a time-out).
const char *Sys_ReadDebugSocketString();
int Sys_ReadDebugSocketInt();
// The next binary block (it belongs to the debugger's hunk) and its size.
bool Sys_ReadDebugSocketData(void **data, int *size);
int Sys_ReadDebugSocketMessageType();
void Sys_ClearDebugSocketMessageType();
void Sys_SetRemoteDebugHunk(HunkUser *hunk);
void Sys_FlushRemoteDebugQueue();
void Sys_ResetRemoteDebugSocket();
void Sys_DisconnectRemoteDebugger(const char *reason);
// Bytes queued for the tool and not yet fetched.
int Sys_GetRemoteDebugQueuedBytes();
