#pragma once
// The process entry: the platform's preparation of the process, the engine start-up and the
// main loop. On this platform the launcher rebuilds the command line and calls WinMain.
#include "qcommon/com_startup.h"

enum : int {
    SYS_WORKING_DIRECTORY_SIZE = 256,
    ZK_HUNK_SIZE = 9 * 1024 * 1024,
    SCRIPT_DEBUGGER_SMOKE_TEST_EXIT = 31415,
};

// The process command line (cut to 1,023 characters); Com_Init splits it in place.
extern char sys_cmdline[SYS_CMDLINE_SIZE];
// Sound stays off: path-connection mode or "nosnd" on the command line.
extern bool sys_noSound;

// Returns 0 only for a previous instance; otherwise the process ends through quit or a fatal error.
int WinMain(void *instance, void *previousInstance, const char *commandLine, int showCommand);

// "autodump": the dump handler without a question; "minidump" or no "nodump": with the
// question; only "nodump": the reporting filter.
void Sys_SetCrashDumpMode(const char *commandLine);
// The executable's base name is exactly "q7zm", or the command line holds "+zm".
bool Sys_IsZombiesExecutable(const char *commandLine);
// The word after "live_env", when it reads as 0, 1 or 2, becomes the dvar "live_env".
void Sys_ApplyLiveEnvArgument(const char *commandLine);
// True when the command line asks for no sound or the game connects paths.
bool Sys_ComputeNoSound(const char *commandLine);
void Sys_InitSystemInfo();
// Operating-system checks, the 1 ms timer period, "net_restart" and the system report.
void Sys_Init();
// SIGINT and SIGTERM request a quit that the main thread performs; a second one ends the
// process at once.
void Sys_InstallQuitSignals();
