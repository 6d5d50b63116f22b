#include "live/live_services_startup.h"

#include "live/live_services_assets.h"

static const dvar_t *s_inviteDvar;
static bool s_invitePending;

void Live_RegisterFeatureDvars()
{
    // The feature switches belong to the online features, which are not part of this build yet;
    // the storage the fast file of the day may come from is a setting already.
    LiveStorage_RegisterDvars();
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
