#pragma once
// What the network start-up and the event queue ask of platform modules that are not built
// yet: the debug monitor, the remote debug socket and the console window's input line.
#include <cstdint>

enum : int32_t {
    DEBUG_PACKET_SIZE = 8192,
};

// The remote debug socket's outgoing buffer.
extern uint8_t g_debugPacket[DEBUG_PACKET_SIZE];

// The debug monitor's listener; development kits only, so it stays off here.
void WinDmInitServer();
// Resets the remote debug socket's state; no debugger attaches here.
void Sys_InitRemoteDebugSocket();
// The console's typed lines (Sys_ConsoleInput).
#include "win32/win_console.h"
