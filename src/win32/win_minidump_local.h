#pragma once
// What the crash handler's modules share among themselves.
#include <signal.h>
#include <sys/ucontext.h>

#include <cstdint>

// The crash record: "VRNDUMP1", then sections of a 4-byte tag, a 4-byte little-endian size and
// the bytes: "INFO" (the fault as text), "REGS" (the general registers), "STKM" (the stack
// pointer and the crashing thread's stack memory above it), "MAPS" (the memory map) and "STAK"
// (the resolved call stack as text). Signal and context are absent for a software exception.
bool Sys_WriteCrashRecord(int fd, int signalNumber, const siginfo_t *info, const ucontext_t *context, uint32_t code);
// A message box of the crash path, on the error stream.
void Sys_ShowCrashMessage(const char *text);
// What the upload needs from the system, looked up before any crash: the account name, and the
// transfer library while uploads are on (a crash after they were turned on at the console loads
// it then).
void Sys_PrepareMinidumpUpload();
