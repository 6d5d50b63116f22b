#pragma once
// How a player gets a client slot: the "getinfo" reply, the "getchallenge" exchange and the
// "connect" request with its checks, its choice of a slot and the slot's initialisation. Bots
// connect through the same path with a connect text the server builds itself.
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/net_fields.h"
#include "qcommon/netadr.h"
#include "server/server.h"

struct game_entity_t;
struct svEntity_t;

enum : int {
    MAX_STEAM_TICKET_LENGTH = 2048,
};

// Connectionless handlers; the request's words are the server command arguments.
void SV_GetChallenge(netadr_t from);
void SV_DirectConnect(netadr_t from);
void SV_GetInfo(netadr_t from);
void SV_InfoResponse(netadr_t from, const char *challengeText, const char *hostName, const char *mapName,
                     const char *gameType, int connectedCount);
void SV_SteamAuth(netadr_t from, msg_t *msg);

// Bots.
game_entity_t *SV_AddTestClient();
void SV_ReconnectTestClient(server_client_t *cl);
void SV_ReconnectMigratedClient(server_client_t *cl, netadr_t from, int qport, int challenge, int guid,
                                const char *userinfo);

// The first challenge record handed to the address; none for a local (loopback or bot) address,
// which connects without a challenge.
connect_challenge_t *SV_ChallengeOfAddress(netadr_t adr);

void SV_UpdateSharedAddressFlags(netadr_t from);
int SV_CountActiveClients();
// The bots in a client slot from connected on.
int SV_CountTestClients();
// Slots in CS_CONNECTED or later.
int SV_CountConnectedClients();
uint64_t SV_GetSessionXuid(int clientNum);
bool SV_IsTestClient(int clientNum);
svEntity_t *SV_SvEntityForGentity(const game_entity_t *ent);
