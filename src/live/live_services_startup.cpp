#include "live/live_services_startup.h"

static const dvar_t *s_inviteDvar;
static bool s_invitePending;

void Live_Base_Init()
{
    // The online services are not reached from here: there is nothing to connect.
}

void Live_Base_Pump()
{
    // No connection is open, so no connection work waits.
}

void Live_RegisterFeatureDvars()
{
    // The feature switches belong to the online features, which are not part of this build yet.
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
