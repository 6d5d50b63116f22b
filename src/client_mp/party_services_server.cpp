#include "client_mp/party_services_server.h"

enum : int {
    PARTY_MEMBER_SLOTS = 18,
};

static PartyMemberChallenge s_members[PARTY_MEMBER_SLOTS];

PartyMemberChallenge *Party_GetMemberChallenge(int memberIndex)
{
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
}
