#include "live/live_services_startup.h"

#include "Nimbrel/bdCore/bdCore.h"
#include "live/live_services_assets.h"
#include "nb/nb_services_sockets.h"
#include "win32/win_net.h"

static const dvar_t *s_inviteDvar;
static bool s_invitePending;
static bool s_peerStackStartTried;

void Live_Base_Init()
{
    bdCore::init(true);
}

void Live_Base_Pump()
{
    // The game's datagrams travel through the peer stack's router, which needs the socket
    // layer's settings: it starts (offline, one try) at the first pump after NET_Init.
    if (!NET_IsWinsockInitialized())
        return;
    if (!s_peerStackStartTried) {
        s_peerStackStartTried = true;
        nbNetStart(false);
    }
    nbNetPump();
}

void Live_RegisterFeatureDvars()
{
    // The feature switches belong to the online features, which are not part of this build yet;
    // the storage the fast file of the day may come from is a setting already.
    LiveStorage_RegisterDvars();
}

void Live_CreateMatchmakingObjects()
{
}

const dvar_t *Live_GetInviteDvar()
{
    return s_inviteDvar;
}

void Live_SetInvitePending(bool pending)
{
    s_invitePending = pending;
}

bool Live_IsInvitePending()
{
    return s_invitePending;
}

void Live_SetInviteDvarForTest(const dvar_t *dvar)
{
    s_inviteDvar = dvar;
}
