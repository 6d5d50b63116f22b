#pragma once
// What the start-up asks of the crash-dump handling before it exists: the handler chosen by
// the command line is recorded; no dump writer exists on this platform yet, so a crash takes
// the system's default action.

enum SysCrashHandler : int {
    SYS_CRASH_HANDLER_NONE = 0,
    SYS_CRASH_HANDLER_MINIDUMP = 1,
    SYS_CRASH_HANDLER_REPORTING_FILTER = 2,
};

void Sys_InstallMinidumpHandler(bool askUser);
// The "nodump" filter: an unhandled exception becomes a fatal engine error.
void Sys_InstallReportingExceptionFilter();
SysCrashHandler Sys_GetInstalledCrashHandler();
bool Sys_IsMinidumpAskingUser();
