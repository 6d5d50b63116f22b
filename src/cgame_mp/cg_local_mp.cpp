#include "cgame_mp/cg_local_mp.h"

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client_mp/party_data.h"
#include "qcommon/com_localclients.h"

namespace {

constexpr int kMatchUIHardcore = 1 << 9;

} // namespace

CgHudGlobals *CG_GetHudGlobals(int localClientNum)
{
    if (!cgArray || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return nullptr;
    return &cgArray[localClientNum].hudState;
}

void CG_ClearHudGlobals()
{
    if (!cgArray)
        return;
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum)
        cgArray[localClientNum].hudState = CgHudGlobals{};
}

bool CG_IsHardcoreMode(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && (cgameGlob->matchUIVisibilityFlags & kMatchUIHardcore) != 0;
}

bool CG_IsClientInLocalParty(int localClientNum, int clientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || clientNum < 0 || clientNum >= CG_MAX_CLIENTS || !Party_IsInParty(&g_partyData))
        return false;
    const uint64_t xuid = cgameGlob->clientinfo[clientNum].xuid;
    return xuid && Party_FindMemberInPartyByXuid(&g_partyData, xuid) >= 0;
}

bool CG_IsRemoteControlling(int)
{
    return false;
}

void CG_SaveMigrationState(int)
{
}

void CG_RestoreMigrationState(int)
{
}
