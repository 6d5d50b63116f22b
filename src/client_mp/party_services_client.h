#pragma once
// What the client's connectionless dispatch offers the lobby before its member side is built:
// the prober's words, the lobby's and the party's out-of-band messages and the host-migration
// bulletin. No member has joined the dedicated server's lobby and it probes nobody, so none of
// them is claimed.
#include "client_mp/party_data.h"
#include "qcommon/msg.h"
#include "qcommon/netadr.h"

// True when the prober claimed the word ("partyaccept", "partyJoinFailed", "echoreply" ...).
bool PartyProber_HandleMessage(const char *word, netadr_t from, msg_t *msg);
// True when the lobby or party handled the word.
bool Party_HandleOOBMessage(PartyData *party, const char *word, int controllerIndex, netadr_t from, msg_t *msg);
// Asks every member of the hosted party to find the best new host.
void PartyMigrate_RequestFindBestHost(PartyData *party);
// Reads a host-migration bulletin (the word "b").
void PartyMigrate_HandleBulletin(int controllerIndex, netadr_t from, msg_t *msg);
