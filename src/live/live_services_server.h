#pragma once
// What the server asks of the online layer before it is built: the online session's client
// slots, the host session, a client's online address and the Steam game server. Nobody is
// registered with a session and no address record can be built while nothing is signed in.
#include <cstdint>

#include "qcommon/netadr.h"

enum : int {
    NET_COMMON_ADDR_TEXT_SIZE = 76,
};

// The lobby session's slots.
bool Session_IsClientRegistered(int clientNum);
uint64_t Session_GetXuid(int clientNum);
uint64_t Session_GetXuidEvenIfInactive(int clientNum);
// Creates the online host session and registers it.
void Live_CreateHostSession(int slots, int privateSlots);
// The text of a client's online address record and its NAT type; false when none can be built.
bool Live_GetClientAddressText(netadr_t address, char *text, int size, int *natType);

void LiveSteamServer_Init(const char *mapName);
// Server thread only.
void LiveSteamServer_Frame();
void LiveSteamServer_Shutdown();
