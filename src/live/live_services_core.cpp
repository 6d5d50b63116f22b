#include "live/live_services_core.h"

#include "live/live_services_cmd.h"
#include "nb/nb_services_sockets.h"
#include "server/sv_query.h"
#include "universal/blackbox.h"

void LiveSteam_Shutdown()
{
}

void LiveSteam_RunCallbacks()
{
}

void Live_Frame(int serverFrameResult)
{
    // No lobby runs: the peer stack is pumped, and the telemetry stream goes out once it is
    // full while the controller is signed in.
    nbNetPump();
    if (Live_IsSignedIn(0))
        Blackbox_Send(0, false, true);
    // The query socket and the performance counters, then the lobby host's frame with the
    // automatic shutdown.
    SV_Query_Pump();
    SV_Perf_Frame();
    SV_AutoShutdown_Frame();
}

int Com_GetSignedInController()
{
    return -1;
}

void Session_Delete()
{
}

void nbRecordEvent(int controller, int type, const char *format, ...)
{
}

bool Party_IsInParty(int party)
{
    return false;
}

void Party_Sleep(int party)
{
}

void Party_StopParty(int party, bool flag)
{
}

void Party_LeaveForController(int party, int controller)
{
}

void Party_GetErrorLeaveFlags(bool *first, bool *second)
{
    *first = false;
    *second = false;
}

void PartyProber_Reset()
{
}

void MigrateClient_Reset()
{
}
