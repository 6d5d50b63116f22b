/*
 * Keeps one record per lobby member slot, zero at start, and hands out pointers into that array,
 * so callers write to the records directly and a reset clears them all.
 */
#include "demo/demo_services_lobby.h"

#include <cstring>

#include "client_mp/party_data.h"

namespace {
DemoLobbyMemberInfo s_members[PARTY_MAX_MEMBERS];
} // namespace

DemoLobbyMemberInfo *Demo_GetLobbyMemberInfo(int memberIndex)
{
    return memberIndex >= 0 && memberIndex < PARTY_MAX_MEMBERS ? &s_members[memberIndex] : nullptr;
}

int Demo_GetLobbyMessagePrefix()
{
    return 0;
}

void Demo_ResetLobbyMemberInfo()
{
    std::memset(s_members, 0, sizeof(s_members));
}
