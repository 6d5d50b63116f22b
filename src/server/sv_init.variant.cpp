/*
 * Keeps the server steps that depend on the build behind plain functions, so callers need no build
 * check: without VRN_BUILD_PC the dvar and Steam steps do nothing.
 */
#include "server/sv_variant.h"

#include "live/live_steam.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"

void SV_RegisterBuildVariantDvars()
{
#if VRN_BUILD_PC
    Dvar_RegisterInt("sv_clientFpsLimit", 200, 0, 500, 0x20004, "Limit clients FPS");
#endif
}

void SV_StartSteamGameServer(const char *mapName)
{
#if VRN_BUILD_PC
    LiveSteamServer_Init(mapName);
#endif
}

void SV_StopSteamGameServer()
{
#if VRN_BUILD_PC
    LiveSteamServer_Shutdown();
#endif
}

// SV_RunGameFrame calls this after G_RunFrame in each 50 ms tick, but not while migrating.
void SV_RunSteamGameServerFrame()
{
#if VRN_BUILD_PC
    LiveSteamServer_Frame();
#endif
}

// Both branches print the same two values; only the wording differs, which matters to anything
// that searches the log.
void SV_PrintClientIdentity(int clientNum, const char *xuidText, int natType)
{
#if VRN_BUILD_PC
    Com_Printf(CON_CHANNEL_SERVER, "Client %i setting config string XUID to %s\n", clientNum, xuidText);
    Com_Printf(CON_CHANNEL_SERVER, "Client %i setting config string NATTYPE to %d\n", clientNum, natType);
#else
    Com_Printf(CON_CHANNEL_SERVER, "Setting client %i XUID to %s\n", clientNum, xuidText);
    Com_Printf(CON_CHANNEL_SERVER, "Setting client %i NATTYPE to %d\n", clientNum, natType);
#endif
}
