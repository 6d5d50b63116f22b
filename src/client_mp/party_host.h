#pragma once
// The lobby host of the dedicated server: while the server is online and its map runs it hosts
// the online session, gives the session's key to the peer stack's router (so that players who
// found the session can open their secured associations) and advertises the session with the
// matchmaking service, keeping the advertisement's map and player counts current. Each frame it
// polls the tasks it started.
#include <cstdint>

#include "qcommon/netadr.h"

struct PartyData;

void PartyHost_Frame();
// Take the users of a client slot, or of an address, out of the lobby and the session.
void Party_RemoveMemberForSlot(int clientNum);
void PartyHost_RemoveMembersAtAddress(netadr_t address, const char *reason);
// A player of the server's game joins the hosted lobby in the member slot of its client number,
// in place of whoever held that slot.
void PartyHost_AddPlayer(PartyData *party, uint64_t xuid, netadr_t address, int clientNum, const char *name);
// Takes the advertisement down (waiting a bounded time for the lobby server's answer) and
// forgets the tasks; used at quit.
void PartyHost_End();
// The host tells the member of that index that it was kicked, for the reason (a text to translate).
void PartyHost_SendKicked(PartyData *party, int memberIndex, const char *reason);
// The id the matchmaking service gave the advertised session; 0 while it is not advertised.
uint64_t PartyHost_GetAdvertisedSessionID();
