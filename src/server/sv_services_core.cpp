#include "server/sv_services_core.h"

void SV_AllowPackets(bool allow)
{
}

void SV_SyncSessionMembers()
{
}

int SV_MainThreadFrame(int controllerIndex, int msec)
{
    return 0;
}

int SV_GetServerTime()
{
    return 0;
}

void SysLog_Print(int severity, const char *text)
{
}

void SysLog_Flush()
{
}
