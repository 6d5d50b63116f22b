#pragma once
// What the print path, the error path and the main loop ask of the server before it exists:
// no server thread runs and syslog output is off.

void SV_AllowPackets(bool allow);
void SV_SyncSessionMembers();
// The main thread's server step; its result goes to Live_Frame.
int SV_MainThreadFrame(int controllerIndex, int msec);
// The server's current time, in milliseconds.
int SV_GetServerTime();
void SysLog_Print(int severity, const char *text);
void SysLog_Flush();
