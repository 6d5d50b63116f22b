/*
 * Reports no remote debugger and makes the socket reset do nothing.
 */
#include "win32/win_services_core.h"

bool Sys_IsRemoteDebuggerConnected()
{
    return false;
}

void Sys_ResetRemoteDebugSocket()
{
}
