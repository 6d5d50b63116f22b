#include "live/live_services_server.h"

#include "universal/assertive.h"
#include "win32/win_threads.h"

bool Session_IsClientRegistered(int clientNum)
{
    return false;
}

uint64_t Session_GetXuid(int clientNum)
{
    return 0;
}

uint64_t Session_GetXuidEvenIfInactive(int clientNum)
{
    return 0;
}

namespace {

bool s_advertised = true;
bool s_updateMarked = false;

} // namespace

void Session_SetAdvertised(bool advertised)
{
    if (s_advertised == advertised)
        return;
    s_advertised = advertised;
    s_updateMarked = true;
}

bool Session_IsAdvertised()
{
    return s_advertised;
}

bool Session_TakeUpdateMark()
{
    const bool marked = s_updateMarked;
    s_updateMarked = false;
    return marked;
}

void Live_CreateHostSession(int slots, int privateSlots)
{
}

bool Live_GetClientAddressText(netadr_t address, char *text, int size, int *natType)
{
    return false;
}

void LiveSteamServer_Init(const char *mapName)
{
}

void LiveSteamServer_Frame()
{
    ASSERT(Sys_IsServerThread());
}

void LiveSteamServer_Shutdown()
{
}

bool HostDelegate_IsReady()
{
    return true;
}

void Session_GetKeys(XNKID *id, XNKEY *key)
{
    *id = {};
    *key = {};
}

bool Session_GetClientAddress(int clientNum, netadr_t *address)
{
    return false;
}

void Session_UnregisterUser(int clientNum)
{
}

void Session_RegisterUser(int clientNum, uint64_t xuid, bool privateSlot, int natType, netadr_t address)
{
}

void Live_ReleasePeerConnection(netadr_t address)
{
}

void Live_DedicatedLB_ClientConnected(int clientNum)
{
}

void Live_DedicatedLB_ClientDisconnected(int clientNum)
{
}

void MatchRecord_PlayerLeft(int clientNum, const char *reason)
{
}

void MatchRecord_PlayerEnteredMatch(int clientNum)
{
}

void LiveSteamServer_AuthenticateClient(uint64_t steamId, netadr_t address, const uint8_t *ticket, int length)
{
}

void LiveSteamServer_RemoveClient(uint64_t steamId)
{
}

void nbRecordBinaryEvent(int category, int type, const void *data, int size)
{
}

uint32_t Live_GetLocalPublicIPv4()
{
    return 0;
}

void SVGetGroupCounts_Start(int firstGroup, int count)
{
}

int Live_GetUploadBandwidth()
{
    return 0;
}
