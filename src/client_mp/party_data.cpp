#include "client_mp/party_data.h"

#include "live/live_session.h"
#include "qcommon/net_oob.h"

static SessionData s_partySession;

static PartyData Party_MakeEmpty(SessionData *session)
{
    PartyData party{};
    party.session = session;
    return party;
}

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

bool Party_IsFromHost(const PartyData *party, netadr_t from)
{
    if (!Party_IsActive(party))
        return false;
    return NET_CompareAdr(from, party->hostAddress) || (from.type == NA_LOOPBACK && party->areWeHost);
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
