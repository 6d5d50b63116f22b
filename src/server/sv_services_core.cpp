/*
 * Leaves session sync and syslog calls without effect, whatever their arguments.
 */
#include "server/sv_services_core.h"

void SV_SyncSessionMembers()
{
}

void SysLog_Print(int severity, const char *text)
{
}

void SysLog_Flush()
{
}
