/*
 * Reports no signed-in controller and no party; the other calls have no effect, except that
 * Party_GetErrorLeaveFlags clears both flags.
 */
#include "live/live_services_core.h"

void LiveSteam_Shutdown()
{
}

void LiveSteam_RunCallbacks()
{
}

int Com_GetSignedInController()
{
    return -1;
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

// Both pointers are written unconditionally, so neither may be null.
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
