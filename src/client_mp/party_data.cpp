/*
 * Keeps the game lobby and the party as two global records and answers the questions other code
 * asks about them. A null or inactive record yields false from the state tests, and these build on
 * each other, from active to in-party to the choice of current party or session. The mute
 * functions share one bounds-checked lookup, and the member queries scan the fixed slot table.
 * Nothing here locks or sends; callers change the records directly.
 */
#include "client_mp/party_data.h"

#include <cstdio>

#include "live/live_session.h"
#include "qcommon/net_oob.h"

static SessionData s_partySession;

static PartyData Party_MakeEmpty(SessionData *session)
{
    PartyData party{};
    party.session = session;
    return party;
}

// Taking the address of the server session does not need that object to be constructed yet, so
// initialisation order between source files does not matter.
PartyData g_lobbyData = Party_MakeEmpty(&g_serverSession);
PartyData g_partyData = Party_MakeEmpty(&s_partySession);

bool Party_IsActive(const PartyData *party)
{
    return party && party->active;
}

bool Party_IsInParty(const PartyData *party)
{
    return Party_IsActive(party) && party->inParty;
}

bool Party_AreWeHost(const PartyData *party)
{
    return party && party->areWeHost;
}

bool Party_IsHostAddress(const PartyData *party, const netadr_t *address, int addressType)
{
    if (!party)
        return false;
    // A stopped lobby has a zeroed host address, so the active test keeps that from matching a
    // sender.
    if (party->active && address && NET_CompareAdr(*address, party->hostAddress))
        return true;
    return addressType == NA_LOOPBACK && party->areWeHost;
}

bool Party_IsFromHost(const PartyData *party, netadr_t from)
{
    // The loopback case in Party_IsHostAddress does not test for an active party, so it is tested
    // here.
    return Party_IsActive(party) && Party_IsHostAddress(party, &from, from.type);
}

bool Party_IsFromJoinTarget(const PartyData *party, netadr_t from)
{
    return party && party->joinPending && NET_CompareAdr(from, party->joinAddress);
}

void Party_ForgetJoinTarget(PartyData *party)
{
    party->joinPending = false;
    party->joinAddress = {};
}

SessionData *Party_GetActiveSession()
{
    return Party_IsInParty(&g_partyData) ? g_partyData.session : g_lobbyData.session;
}

static PartyMuteList *Party_MuteListOf(int localClientNum)
{
    // The unsigned cast turns a negative number into a huge one, so one comparison rejects both
    // ends.
    if ((unsigned)localClientNum >= (unsigned)MAX_LOCAL_CLIENTS)
        return nullptr;
    return &g_lobbyData.muted[localClientNum];
}

static int Party_FindMuted(const PartyMuteList *list, uint64_t xuid)
{
    for (int i = 0; i < list->count; ++i) {
        if (list->xuids[i] == xuid)
            return i;
    }
    return -1;
}

bool Party_IsXuidMuted(int localClientNum, uint64_t xuid)
{
    const PartyMuteList *list = Party_MuteListOf(localClientNum);
    return xuid && list && Party_FindMuted(list, xuid) >= 0;
}

void Party_MuteXuid(int localClientNum, uint64_t xuid)
{
    PartyMuteList *list = Party_MuteListOf(localClientNum);
    if (!xuid || !list || Party_FindMuted(list, xuid) >= 0 || list->count >= PARTY_MAX_MUTED)
        return;
    list->xuids[list->count++] = xuid;
}

void Party_UnmuteXuid(int localClientNum, uint64_t xuid)
{
    PartyMuteList *list = Party_MuteListOf(localClientNum);
    const int index = list ? Party_FindMuted(list, xuid) : -1;
    if (index < 0)
        return;
    // The last id fills the hole, so order is not kept: removing A from A, B, C leaves C, B and a
    // count of 2. Removing the last id copies it onto itself before it is zeroed.
    list->xuids[index] = list->xuids[--list->count];
    list->xuids[list->count] = 0;
}

void Party_ResetLobbies()
{
    g_lobbyData = Party_MakeEmpty(&g_serverSession);
    g_partyData = Party_MakeEmpty(&s_partySession);
    s_partySession = {};
}

// The lobby's member-field table is not specified: it adds nothing to the checksum.
uint32_t Party_ContinueNetFieldChecksum(uint32_t crc)
{
    return crc;
}

static bool Party_IsPresent(const PartyMember &member)
{
    return member.status > PARTY_MEMBER_JOINING;
}

bool Party_ConnectingToDedicated()
{
    return g_lobbyData.connectingToDedicated;
}

PartyData *Party_GetCurrent()
{
    return Party_IsInParty(&g_partyData) ? &g_partyData : &g_lobbyData;
}

int Party_CountMembers(const PartyData *party)
{
    if (!Party_IsActive(party))
        return 0;
    int count = 0;
    for (const PartyMember &member : party->members)
        count += Party_IsPresent(member) ? 1 : 0;
    return count;
}

int Party_FindMemberInPartyByXuid(const PartyData *party, uint64_t xuid)
{
    for (int i = 0; i < PARTY_MAX_MEMBERS; ++i) {
        // A member still joining (status 2) is found here, though Party_CountMembers skips it.
        if (party->members[i].status > 1 && party->members[i].xuid == xuid)
            return i;
    }
    return -1;
}

const char *PartyUI_FormatClanTagAndName(int, const char *clanName, const char *playerName, bool)
{
    // The next call overwrites the returned text, so callers must copy a name they keep.
    static char s_name[PARTY_UI_NAME_BUFFER_SIZE];
    if (clanName && clanName[0])
        std::snprintf(s_name, PARTY_UI_NAME_MAX + 1, "[%s]%s", clanName, playerName);
    else
        std::snprintf(s_name, PARTY_UI_NAME_MAX + 1, "%s", playerName);
    return s_name;
}

bool Party_AllMembersDownloadedFilm()
{
    // With no present member the loop rejects nothing and the answer is true.
    for (const PartyMember &member : g_lobbyData.members) {
        if (Party_IsPresent(member) && member.downloadPercent != 100)
            return false;
    }
    return true;
}
