#pragma once
// The lobby's members as the server reads them: member slots with the pending challenge
// response, teams by xuid, custom team names, the ban list, the playlist settings and the league
// values. The players of the server's game join the game lobby (PartyHost_AddPlayer); the game
// party's count adds the bots in play when tu7_botsCountAsPartyMembers is set.
#include <cstdint>

#include "client_mp/party_data.h"
#include "qcommon/netadr.h"

// A member slot of the game lobby, as the server reads it.
using PartyMemberChallenge = PartyMember;

// Member slot 0..17 of the game lobby.
PartyMemberChallenge *Party_GetMemberChallenge(int memberIndex);
// The lobby's team (0..9) of a member by xuid, -1 when unknown; false when the xuid is unknown.
int Party_GetTeamForXuid(uint64_t xuid);
bool Party_SetTeamForXuid(uint64_t xuid, int team);
// The name of a custom team; null when none is set.
const char *Party_GetCustomTeamName(int team);
void Party_ClearBans();
// The ban list of 16 players: whether the id is banned (never id 0), and adding one with its time.
bool Party_IsBanned(uint64_t xuid);
void Party_AddBan(uint64_t xuid);

// The game lobby's member (joining or joined) at an address, or with a nonzero id; -1 none.
int Party_FindMember(netadr_t address);
int Party_FindMemberByXuid(uint64_t xuid);
// What the lobby keeps of no member: no connectivity bits, no public address.
uint32_t Party_GetMemberConnectivityBits(int memberIndex);
uint32_t Party_GetMemberPublicIPv4(int memberIndex);
// Present members (status above 2) of a party, active or not.
int Party_CountMembersEvenIfInactive(int party);
// The playlists' load at start-up (Com_Init): the least form loads no playlist table.
void Playlist_Init();
int Playlist_GetVersion();
// Reads the session mode's playlist file into the playlists; false (with an error printed once a
// process) when it is missing. The file's entries are not specified: its text is kept as read.
bool Playlist_ReadFromDisk();
int Playlist_GetLoadedSize();
// The playlist the server runs ("playlist"), and whether the playlist table knows an id: no
// playlist table is loaded here, so none is known.
int Playlist_GetCurrentId();
bool Playlist_Exists(int playlistId);
// A playlist's description, party sizes and signed XP and prestige requirements (negative while
// locked); with no playlists loaded: "", 0, 0 and INT_MAX.
const char *Playlist_GetDescription(int controllerIndex, int playlistId);
int Playlist_GetMaxPartySize(int controllerIndex, int playlistId);
int Playlist_GetMinPartySize(int controllerIndex, int playlistId);
int Playlist_GetXpRequirement(int controllerIndex, int playlistId);
int Playlist_GetPrestigeRequirement(int controllerIndex, int playlistId);
void PartyHost_SetRoundScores(int memberIndex, int score, int second);
// The game lobby's inParty flag (g_lobbyData).
bool Party_IsGameLobbyInParty();
// A word of the lobby host's out-of-band message table, compared from its second character.
bool Party_IsHostMessageWord(const char *wordFromSecondCharacter);

// The league record of a lobby member (one per client slot): the league team, the values before
// the match and those a win or a loss would give. No member has joined, so every value is 0.
struct PartyLeagueValues {
    int32_t visibleRank;
    float skill;
    float variance;
    int32_t hiddenRank;
};
struct PartyLeagueMember {
    uint64_t teamId;
    uint64_t subdivisionId;
    bool keepSkill;
    PartyLeagueValues before;
    PartyLeagueValues win;
    PartyLeagueValues loss;
};
const PartyLeagueMember *Party_GetLeagueMember(int memberIndex);
// The keyed hash that vouches for a member's league values to its client: HMAC-SHA1 under the
// key over the five values (little-endian), its first four bytes as a little-endian int.
int PartyHost_HashLeagueValues(const char *key, int visibleRank, int hiddenRank, float skill, uint32_t teamIdLow,
                               uint32_t teamIdHigh);
