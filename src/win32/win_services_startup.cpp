/*
 * Records which crash handler was chosen last, and the minidump prompt setting, for later queries;
 * nothing is hooked into the system.
 */
#include "win32/win_services_startup.h"

static SysCrashHandler s_crashHandler;
static bool s_askUser;

void Sys_InstallMinidumpHandler(bool askUser)
{
    s_crashHandler = SYS_CRASH_HANDLER_MINIDUMP;
    s_askUser = askUser;
}

// Replaces an earlier minidump choice but leaves s_askUser as it was.
void Sys_InstallReportingExceptionFilter()
{
    s_crashHandler = SYS_CRASH_HANDLER_REPORTING_FILTER;
}

SysCrashHandler Sys_GetInstalledCrashHandler()
{
    return s_crashHandler;
}

bool Sys_IsMinidumpAskingUser()
{
    return s_askUser;
}
