#include "live/live_services_server.h"

#include "universal/assertive.h"
#include "win32/win_threads.h"

bool Session_IsClientRegistered(int clientNum)
{
    return false;
}

uint64_t Session_GetXuid(int clientNum)
{
    return 0;
}

uint64_t Session_GetXuidEvenIfInactive(int clientNum)
{
    return 0;
}

void Live_CreateHostSession(int slots, int privateSlots)
{
}

bool Live_GetClientAddressText(netadr_t address, char *text, int size, int *natType)
{
    return false;
}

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
