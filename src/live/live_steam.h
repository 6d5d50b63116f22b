#pragma once
// The Steam glue of the online layer: its start-up writes the application id file in the build
// with the Steam game server. The game server, its callbacks and the client authentication are
// not specified further; no Steam client runs here, so they keep nothing and answer none.
#include <cstdint>

#include "qcommon/netadr.h"

enum : int {
    NET_COMMON_ADDR_TEXT_SIZE = 76,
};

// The start-up, first of the online layer's: the application id file (VrnMPServer_PC).
void LiveSteam_Init();
void LiveSteam_Shutdown();
void LiveSteam_RunCallbacks();

void LiveSteamServer_Init(const char *mapName);
// Server thread only.
void LiveSteamServer_Frame();
void LiveSteamServer_Shutdown();

void LiveSteamServer_AuthenticateClient(uint64_t steamId, netadr_t address, const uint8_t *ticket, int length);
void LiveSteamServer_RemoveClient(uint64_t steamId);
// The Steam client's authentication ticket for a server (its length; 0 without a ticket) and the
// local Steam user's id. No Steam client runs in this program: there is no ticket and no user.
int LiveSteam_SendAuthBlob(uint64_t serverSteamId, netadr_t serverAddress, uint8_t *buffer, int size);
uint64_t LiveSteam_GetLocalSteamId();
// Ends the authentication sessions the tickets opened with the servers; with no ticket handed
// out (no Steam client runs) there is none to end.
void LiveSteam_EndAuthSessions();
// Unlocks an achievement through the Steam user-stats service: without a Steam client, nothing.
void Live_UnlockAchievement(const char *name);
