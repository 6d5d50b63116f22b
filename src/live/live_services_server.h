#pragma once
// What the server asks of the online layer before it is built: the online session's client
// slots, the host session, a client's online address and the Steam game server. Nobody is
// registered with a session and no address record can be built while nothing is signed in.
#include <cstdint>

#include "qcommon/net_oob.h"
#include "qcommon/netadr.h"

enum : int {
    NET_COMMON_ADDR_TEXT_SIZE = 76,
};

// The lobby session's slots.
bool Session_IsClientRegistered(int clientNum);
uint64_t Session_GetXuid(int clientNum);
uint64_t Session_GetXuidEvenIfInactive(int clientNum);
// The host session's advertised state (advertised until a script says otherwise); a change marks
// the session for an update, which the online layer takes (clearing the mark).
void Session_SetAdvertised(bool advertised);
bool Session_IsAdvertised();
bool Session_TakeUpdateMark();
// Creates the online host session and registers it.
void Live_CreateHostSession(int slots, int privateSlots);
// The text of a client's online address record and its NAT type; false when none can be built.
bool Live_GetClientAddressText(netadr_t address, char *text, int size, int *natType);

void LiveSteamServer_Init(const char *mapName);
// Server thread only.
void LiveSteamServer_Frame();
void LiveSteamServer_Shutdown();

// What the connection, the drops and the operations ask of the online layer: host delegation is
// not in use, no user is registered with a session, no dedicated leaderboard, match record,
// event log or group service is reachable and no peer connection is held.
bool HostDelegate_IsReady();
// The online session's id and key (zero while no session exists).
void Session_GetKeys(XNKID *id, XNKEY *key);
// The address under which a slot's user is registered; false when none.
bool Session_GetClientAddress(int clientNum, netadr_t *address);
void Session_UnregisterUser(int clientNum);
// Registers a slot's user with the host session (nothing is registered while no session exists).
void Session_RegisterUser(int clientNum, uint64_t xuid, bool privateSlot, int natType, netadr_t address);
void Live_ReleasePeerConnection(netadr_t address);
void Live_DedicatedLB_ClientConnected(int clientNum);
void Live_DedicatedLB_ClientDisconnected(int clientNum);
void MatchRecord_PlayerLeft(int clientNum, const char *reason);
void MatchRecord_PlayerEnteredMatch(int clientNum);
void LiveSteamServer_AuthenticateClient(uint64_t steamId, netadr_t address, const uint8_t *ticket, int length);
void LiveSteamServer_RemoveClient(uint64_t steamId);
// One binary event in the online event log.
void nbRecordBinaryEvent(int category, int type, const void *data, int size);
// The server's public IPv4 address from its online address record (0 when unknown).
uint32_t Live_GetLocalPublicIPv4();
// Asks the group service for the member counts of count groups from firstGroup.
void SVGetGroupCounts_Start(int firstGroup, int count);
// The last upload bandwidth the bandwidth test measured, in bytes a second (-1 after a failed
// measurement); 0 while none has run.
int Live_GetUploadBandwidth();
