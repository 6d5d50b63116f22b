/*
 * Holds a table of member challenges and a ring of bans, while the member, team, playlist and
 * score calls give a fixed empty answer. Party_AddBan fills the ring, Party_IsBanned searches all
 * of it and Party_ClearBans empties it.
 */
#include "client_mp/party_services_server.h"

#include "win32/win_critsect.h"

enum : int {
    PARTY_MEMBER_SLOTS = 18,
    PARTY_BAN_SLOTS = 16,
};

struct PartyBan {
    uint64_t xuid;
    int32_t time;
};

static PartyMemberChallenge s_members[PARTY_MEMBER_SLOTS];
static PartyBan s_bans[PARTY_BAN_SLOTS];
static int s_nextBan;

PartyMemberChallenge *Party_GetMemberChallenge(int memberIndex)
{
    // Valid indexes are 0 to 17; a caller must test for null before using the result.
    if (memberIndex < 0 || memberIndex >= PARTY_MEMBER_SLOTS)
        return nullptr;
    return &s_members[memberIndex];
}

void Party_RemoveMemberForSlot(int clientNum)
{
}

int Party_GetTeamForXuid(uint64_t xuid)
{
    return -1;
}

bool Party_SetTeamForXuid(uint64_t xuid, int team)
{
    return false;
}

const char *Party_GetCustomTeamName(int team)
{
    return nullptr;
}

void Party_ClearBans()
{
    for (PartyBan &ban : s_bans)
        ban = {};
    s_nextBan = 0;
}

bool Party_IsBanned(uint64_t xuid)
{
    // Unused ring entries have an xuid of 0, so without this test an xuid of 0 would match them
    // and count as banned.
    if (!xuid)
        return false;
    for (const PartyBan &ban : s_bans) {
        if (ban.xuid == xuid)
            return true;
    }
    return false;
}

// A full list gives the oldest entry's place to the new ban.
void Party_AddBan(uint64_t xuid)
{
    s_bans[s_nextBan] = {xuid, Sys_Milliseconds()};
    // After slot 15 the index wraps to 0, which by then holds the oldest ban.
    s_nextBan = (s_nextBan + 1) % PARTY_BAN_SLOTS;
}

int Party_FindMember(netadr_t address)
{
    return -1;
}

int Party_FindMemberByXuid(uint64_t xuid)
{
    return -1;
}

uint32_t Party_GetMemberConnectivityBits(int memberIndex)
{
    return 0;
}

uint32_t Party_GetMemberPublicIPv4(int memberIndex)
{
    return 0;
}

int Party_CountMembersEvenIfInactive(int party)
{
    return 0;
}

int Playlist_GetVersion()
{
    return 0;
}

void PartyHost_SetRoundScores(int memberIndex, int score, int second)
{
}

bool Party_IsGameLobbyInParty()
{
    return false;
}

bool Party_IsHostMessageWord(const char *wordFromSecondCharacter)
{
    return false;
}

void PartyHost_RemoveMembersAtAddress(netadr_t address, const char *reason)
{
}
