#pragma once
// What the server asks of the online layer that is not built yet: the Steam game server, host
// delegation, the dedicated leaderboards and the group service.
#include <cstdint>

#include "qcommon/netadr.h"

enum : int {
    NET_COMMON_ADDR_TEXT_SIZE = 76,
};

void LiveSteamServer_Init(const char *mapName);
// Server thread only.
void LiveSteamServer_Frame();
void LiveSteamServer_Shutdown();

// What the connection, the drops and the operations ask of the online layer: host delegation is
// not in use, no dedicated leaderboard (none is defined) or group service is reachable and no
// peer connection is released.
bool HostDelegate_IsReady();
void Live_ReleasePeerConnection(netadr_t address);
void Live_DedicatedLB_ClientConnected(int clientNum);
void Live_DedicatedLB_ClientDisconnected(int clientNum);
void LiveSteamServer_AuthenticateClient(uint64_t steamId, netadr_t address, const uint8_t *ticket, int length);
void LiveSteamServer_RemoveClient(uint64_t steamId);
// Asks the group service for the member counts of count groups from firstGroup.
void SVGetGroupCounts_Start(int firstGroup, int count);
