/*
 * Answers the Steam calls with empty bodies and zero results, so callers need no Steam client;
 * only the server frame step does more, asserting that it runs on the server thread.
 */
#include "live/live_steam.h"

#include "universal/assertive.h"
#include "win32/win_threads.h"

void LiveSteam_Shutdown()
{
}

void LiveSteam_RunCallbacks()
{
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

void LiveSteamServer_AuthenticateClient(uint64_t steamId, netadr_t address, const uint8_t *ticket, int length)
{
}

void LiveSteamServer_RemoveClient(uint64_t steamId)
{
}

int LiveSteam_SendAuthBlob(uint64_t, netadr_t, uint8_t *, int)
{
    return 0;
}

uint64_t LiveSteam_GetLocalSteamId()
{
    return 0;
}

void LiveSteam_EndAuthSessions()
{
}

void Live_UnlockAchievement(const char *name)
{
    (void)name;
}
