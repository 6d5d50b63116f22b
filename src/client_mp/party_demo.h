#pragma once
// The theater lobby's own words: the host tells its members to play or stop the film
// ("playdemo", "stopdemo"), and a member tells the host it finished loading it
// ("finishedloadingdemo"). Each word begins with the lobby's message prefix number.
#include "client_mp/party_data.h"
#include "qcommon/msg.h"
#include "qcommon/netadr.h"

enum : int {
    PARTY_WORD_SIZE = 64,
};

// The word as the lobby sends it: its prefix number, then the word (with its arguments).
void Party_PrefixedWord(const PartyData *lobby, const char *word, char *out, int size);
// The host sends the prefixed word to each joined member on another machine; command names the
// console command in the printed refusals of an inactive lobby or one this machine is not in.
void Party_SendToMembers(PartyData *lobby, const char *command, const char *word);

// The host sends "playdemo" or "stopdemo" to each joined member on another machine. An inactive
// lobby, or one this machine is not in, prints why and sends nothing.
void Lobby_PlayDemo(PartyData *lobby);
void Lobby_StopDemo(PartyData *lobby);
// A member sends "finishedloadingdemo" to the host (the host marks its own members) and notes
// the time (Demo_NoteFinishedLoading).
void Lobby_ReportFinishedLoadingDemo(PartyData *lobby);
// The host's handler of "finishedloadingdemo": the joined member at that address is marked as
// finished loading. True when the word is the lobby's; a report from anyone else changes nothing.
bool Lobby_HandleDemoMessage(PartyData *lobby, const char *word, netadr_t from);
