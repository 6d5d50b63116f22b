/*
 * Feeds out-of-band sends into one static profile record and answers platform questions from
 * sys_clientPlatform.
 */
#include "server/sv_services_netproto.h"

#include "qcommon/com_services_netproto.h"
#include "qcommon/net_profile.h"
#include "win32/win_identity.h"

static netProfileInfo_t s_serverOOBProfileInfo;

void SV_ProfileOutOfBandPacket(int size)
{
    // The pointer is tested first because reading a null dvar would crash.
    if (!net_profile || !Dvar_GetInt(net_profile))
        return;
    NetProf_PrepProfiling(&s_serverOOBProfileInfo);
    if (net_iProfilingOn)
        NetProf_AddPacket(&s_serverOOBProfileInfo.send, size, 0);
}

int Com_GetClientPlatform()
{
    return sys_clientPlatform;
}

bool Com_IsConsoleClientPlatform()
{
    // The range test relies on the console platforms being adjacent in the enum.
    return sys_clientPlatform >= CLIENT_PLATFORM_PS3 && sys_clientPlatform <= CLIENT_PLATFORM_WIIU;
}
