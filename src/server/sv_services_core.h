#pragma once
// What the print path, the error path and the main loop ask of the server's parts not built yet:
// the session membership of the connected clients and syslog output, which is off.

void SV_SyncSessionMembers();
void SysLog_Print(int severity, const char *text);
void SysLog_Flush();
