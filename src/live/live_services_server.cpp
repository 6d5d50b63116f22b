/*
 * Gives the server's online calls empty bodies, apart from LiveSteamServer_Frame, which asserts
 * that it runs on the server thread, and HostDelegate_IsReady.
 */
#include "live/live_services_server.h"

#include "universal/assertive.h"
#include "win32/win_threads.h"

void LiveSteamServer_Init(const char *mapName)
{
}

void LiveSteamServer_Frame()
{
    ASSERT(Sys_IsServerThread());
}

void LiveSteamServer_Shutdown()
{
}

bool HostDelegate_IsReady()
{
    // Constantly true, so a caller that tests for readiness is not held up.
    return true;
}

void Live_ReleasePeerConnection(netadr_t address)
{
}

void Live_DedicatedLB_ClientConnected(int clientNum)
{
}

void Live_DedicatedLB_ClientDisconnected(int clientNum)
{
}

void LiveSteamServer_AuthenticateClient(uint64_t steamId, netadr_t address, const uint8_t *ticket, int length)
{
}

void LiveSteamServer_RemoveClient(uint64_t steamId)
{
}

void SVGetGroupCounts_Start(int firstGroup, int count)
{
}
