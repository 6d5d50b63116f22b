#pragma once
// The lobby records: the game lobby (g_lobbyData) and the party (g_partyData), each with its 18
// member slots, its host's address, whether this machine hosts it, the controller and online
// session it runs under, and the ids its local clients have muted. The dedicated server hosts
// the game lobby over the server's own session; no member joins it before the lobby is built.
#include <cstdint>

#include "qcommon/com_localclients.h"
#include "qcommon/net_oob.h"
#include "qcommon/netadr.h"

struct SessionData;

enum : int {
    PARTY_MAX_MEMBERS = 18,
    PARTY_MEMBER_NAME_SIZE = 32,
    PARTY_MAX_MUTED = 18,
};

// PartyMember::status
enum : uint8_t {
    PARTY_MEMBER_FREE = 0,
    // Above this a member has joined.
    PARTY_MEMBER_JOINING = 2,
    PARTY_MEMBER_PRESENT = 3,
};

struct PartyMember {
    uint8_t status;
    char name[PARTY_MEMBER_NAME_SIZE];
    uint64_t xuid;
    bool challengePending;
    int32_t challengeDeadline; // Sys_Milliseconds time
    XNADDR platformAddress;
    netadr_t address;
    int32_t natType; // as the server lists the member
    int32_t localNetworkId; // netsrc_t
    int32_t connState;      // connstate_t, as the host reports it
    // The theater's view of the member: its "finishedloadingdemo" report, the film download it
    // published (percent 0..100, data ready) and the host's last heartbeat to it.
    bool finishedLoadingDemo;
    int32_t downloadPercent;
    bool downloadDataReady;
    bool heartbeatSent;
    int32_t lastHeartbeatTime; // Sys_Milliseconds time
};

// The ids one local client muted in this lobby.
struct PartyMuteList {
    uint64_t xuids[PARTY_MAX_MUTED];
    int32_t count;
};

struct PartyData {
    bool active;
    bool inParty;
    bool areWeHost;
    int32_t controllerIndex;
    netadr_t hostAddress;
    SessionData *session;
    PartyMember members[PARTY_MAX_MEMBERS];
    PartyMuteList muted[MAX_LOCAL_CLIENTS];
    // The local player's vote against the next map (0..3) and ready mark.
    int32_t vetoVote;
    bool ready;
    // The lobby breaks up after the round.
    bool disbandAfterRound;
    // Put to sleep: the lobby's frame leaves it alone until it is woken.
    bool asleep;
    // What the hosted lobby was started with.
    int32_t sessionFlags;
    int32_t privateSlots;
    int32_t publicSlots;
    int32_t hostFlags;
    // The matchmaking kind (0 player match, 6 league match) and its local player limit.
    int32_t matchmakingKind;
    int32_t maxLocalPlayers;
    // A join to another machine's lobby waits for its answer.
    bool joinPending;
    netadr_t joinAddress;
    // The number the lobby's own messages ("%idemoh" ...) begin with.
    int32_t messagePrefix;
    // The wanted player count (0 until a session update sets it: the full member table).
    int32_t maxPlayers;
    // The map packs this machine holds, and the map and game type the lobby plays next.
    uint32_t mapPackFlags;
    char mapName[64];
    char gameType[32];
    // The host started the lobby's game.
    bool gameStarting;
    // The lobby's game is played on a dedicated server, which the local clients are joining.
    bool connectingToDedicated;
};

// A party by number, as the server's counts name it.
enum : int {
    PARTY_LOBBY = 0,
    PARTY_GAME = 1,
};

extern PartyData g_lobbyData;
extern PartyData g_partyData;

bool Party_IsActive(const PartyData *party);
// Active and in a party.
bool Party_IsInParty(const PartyData *party);
bool Party_AreWeHost(const PartyData *party);
// Whether an address is the lobby's host: the host address of a lobby in use, or, for addressType
// 2 (loopback), any address while this machine hosts the lobby.
bool Party_IsHostAddress(const PartyData *party, const netadr_t *address, int addressType);
// The address is the active party's host: its host address, or a loopback address while this
// machine hosts it.
bool Party_IsFromHost(const PartyData *party, netadr_t from);
// The address is that of the lobby this machine waits to join; and forgetting the join.
bool Party_IsFromJoinTarget(const PartyData *party, netadr_t from);
void Party_ForgetJoinTarget(PartyData *party);
// The party's session while in a party, else the lobby's.
SessionData *Party_GetActiveSession();
// The game lobby sends its local clients to a dedicated server.
bool Party_ConnectingToDedicated();

// The lobby's mute list of a local client: whether it holds the id, and adding or taking an id
// (adding to a full list does nothing; id 0 is never muted).
bool Party_IsXuidMuted(int localClientNum, uint64_t xuid);
void Party_MuteXuid(int localClientNum, uint64_t xuid);
void Party_UnmuteXuid(int localClientNum, uint64_t xuid);

// Back to the start-up state: no member, not hosting, nobody muted.
void Party_ResetLobbies();

// Continues crc over the lobby's member-field table: per entry its name, then its two 32-bit
// values in the client platform's byte order.
uint32_t Party_ContinueNetFieldChecksum(uint32_t crc);

// The party whose members the menus show: the private party while in one, else the lobby.
PartyData *Party_GetCurrent();
// Present members (status above 2) of an active party.
int Party_CountMembers(const PartyData *party);
// The member index (0..17) of a member with status above 1 and that id, else -1.
int Party_FindMemberInPartyByXuid(const PartyData *party, uint64_t xuid);
// Whether every present member of the game lobby has the whole film (download 100 %).
bool Party_AllMembersDownloadedFilm();
// Writes "[%s]%s" of clan name and player name (the name alone without a clan name), cut to 41
// characters, into the party UI's name buffer.
enum : int {
    PARTY_UI_NAME_BUFFER_SIZE = 128,
    PARTY_UI_NAME_MAX = 41,
};
const char *PartyUI_FormatClanTagAndName(int clanTagFeature, const char *clanName, const char *playerName, bool flag);
