#include "win32/win_services_sockets.h"

#include <cstring>

uint8_t g_debugPacket[DEBUG_PACKET_SIZE];

void WinDmInitServer()
{
    // No development-kit debug monitor is present on this platform.
}

void Sys_InitRemoteDebugSocket()
{
    std::memset(g_debugPacket, 0, sizeof(g_debugPacket));
}
