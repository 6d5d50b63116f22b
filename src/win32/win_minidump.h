#pragma once
// Crash handling. A process that dies of a fault writes a crash record (the fault, the
// registers, the resolved call stack, the memory map and the crashing thread's stack memory)
// under the dump folder, then may upload it as a multipart form; or, in "nodump" mode, the
// fault becomes a fatal engine error. The handler runs on an alternate signal stack, so a stack
// overflow is caught too.
#include <cstdint>

enum : int {
    SYS_DUMP_PATH_SIZE = 260,
    SYS_CRASH_STACK_SIZE = 256 * 1024,
    SYS_UPLOAD_BODY_EXTRA = 22528,
    SYS_UPLOAD_LOCATION_SIZE = 1024,
    SYS_UPLOAD_SUBMITTER_SIZE = 1024,
};

enum SysCrashHandler : int {
    SYS_CRASH_HANDLER_NONE = 0,
    SYS_CRASH_HANDLER_MINIDUMP = 1,
    SYS_CRASH_HANDLER_REPORTING_FILTER = 2,
};

// What the command line asks for: "autodump" the dump handler without the question, "minidump"
// or no "nodump" with it, only "nodump" the reporting filter.
SysCrashHandler Sys_ChooseCrashHandler(const char *commandLine, bool *askUser);

// The first call creates the dump record and installs the handler for the fatal signals; every
// call enables dumps and registers "dumpdir".
void Sys_InstallMinidumpHandler(bool askUser);
// The "nodump" handler: a fault is recorded as a telemetry alert and ends the process as a fatal
// error.
void Sys_InstallReportingExceptionFilter();
// Each engine thread gives the handler a stack of its own to run on.
void Sys_InstallCrashStackForThread(int threadContext);
// The upload settings: "sys_dumpUpload" (off), "sys_dumpUploadHost" (none) and
// "sys_dumpUploadToken" (the collection service's form token).
void Sys_RegisterMinidumpDvars();

bool Sys_AreDumpsEnabled();
// Creates every folder of the path and keeps it as the folder for dumps (empty: the
// executable's folder).
void Sys_SetDumpFolder(const char *folder);
const char *Sys_GetDumpFolder();
// The dump file's full path for a time, "<folder>/<exe>.<machine>.#<build>.CL#<changelist>.<time>.dmp".
void Sys_BuildDumpPath(long seconds, char *out, int size);

// A software exception with the code, taken by the installed handler as an unhandled fault
// (it does not return then); nothing happens without a handler.
void Sys_RaiseException(uint32_t code);

// Posts the dump to the configured host as a multipart form; false when uploads are off, no host
// is set or the transfer fails. A redirect's location is printed, never opened.
bool Sys_UploadMinidump(const char *path);
