#pragma once
// The lobby's client side as the connectionless dispatch and the lobby commands use it: the
// prober's words, the lobby's and the party's out-of-band messages, the host-migration bulletin,
// and the lobby's start, stop, sleep and wake. The lobby's member side is not specified beyond
// these calls: no member joins the dedicated server's lobby and it probes nobody, so no word is
// claimed, and the lobby keeps only its record's own marks.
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

// Puts the lobby to sleep or wakes it for a controller.
void Party_Sleep(PartyData *party);
void Party_Awake(PartyData *party, int controllerIndex);
// Stops the lobby: no longer active, hosted or in a party; its members stay when kept together.
void Party_StopParty(PartyData *party, bool keepTogether);
// Forgets every probe of the lobby prober.
void PartyProber_Clear();
// The lobby's session flags for the current game mode.
int Party_GetLobbySessionFlags();
// Starts hosting the lobby with the session flags and slot counts; true when it started.
bool PartyHost_Start(PartyData *party, int controllerIndex, int sessionFlags, int privateSlots, int publicSlots,
                     int flags);
// The host's side of a lobby's members and game: a local player takes a member slot, a member
// leaves, the members hear the lobby's state, the teams' slots swap and the game starts. How the
// state travels to the members is not specified, so sending it only records the change.
// Completes the member slot the controller's player took (name, network id, present); false when
// the player took none.
bool PartyHost_AddLocalPlayer(PartyData *party, int controllerIndex);
void PartyHost_RemoveMember(PartyData *party, int memberIndex);
void PartyHost_SendState(PartyData *party);
void PartyHost_SwitchLobbies(PartyData *party);
// False, with "xpartygo failed: we are not the host\n", when this machine does not host it.
bool PartyHost_StartGame(PartyData *party);
// The member's side: ask the host for a new game state, or leave (the member slot is freed).
void PartyClient_ProposeNewGamestate(PartyData *party);
void PartyClient_Leave(PartyData *party, int controllerIndex);
// The member slot of the controller's player: -1 when it is not a member.
int Party_FindLocalPlayerMember(const PartyData *party, int controllerIndex);
// The member limit: the wanted player count, else the whole member table.
int Party_GetMaxPlayers(const PartyData *party);
// Whether a playlist is a league playlist: no playlist table is loaded here, so none is.
bool Playlist_IsLeaguePlaylist(int playlistId);
// The error clean-up's part of the lobby: the leave step for one controller, the two lobby state
// flags that choose it, the prober's reset and the client migration's reset. Nothing of them is
// specified beyond their names; they change nothing here.
void Party_LeaveForController(PartyData *party, int controller);
void Party_GetErrorLeaveFlags(bool *first, bool *second);
void PartyProber_Reset();
void MigrateClient_Reset();
// The lobby's league team emblem update for the controller's party: no member is sent it here.
void Party_UpdateLeagueTeamEmblem(int controller, uint64_t teamId);
// The lobby's status text ("MENU_JOININGLOBBY", "MENU_GAME_STARTING_IN" and the like) and a count
// for it: the lobby's member side is not specified, so it has none ("", 0).
const char *Party_GetStatusText(const PartyData *party, int *count);
// May this controller host the lobby's game (the talk and streaming tests left out)? Only while
// the lobby's session exists.
bool PartyMigrate_IsEligibleHost(const PartyData *party, int controllerIndex);
