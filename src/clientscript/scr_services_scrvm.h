#pragma once
// What the virtual machine, the load cycle and the re-linker need of the script debugger before it
// exists: no debugger is attached, so no breakpoint, watch or break request is ever set.
#include "clientscript/scr_variable.h"

// Set while the remote debugger holds breakpoints, watches or a break request for the instance;
// the interpreter calls the hooks below only then.
extern bool g_scrDebuggerActive[SCRIPT_INSTANCE_MAX];

// Debugger hooks of the interpreter loop.
bool Scr_IsDebuggerBreakRequested(scriptInstance_t inst);
void Scr_DebuggerBreakRequested(scriptInstance_t inst, const char *pos);
void Scr_CheckWatches(scriptInstance_t inst, VariableValue *top, unsigned int localId, int localVarCount,
                      const char *pos);
const char *Scr_GetDebuggerResumePos(scriptInstance_t inst, const char *pos);
// Returns the opcode the breakpoint at pos replaced.
int Scr_DebuggerBreakpointHit(scriptInstance_t inst, int opcode, VariableValue *top, unsigned int localId,
                              int localVarCount, const char *pos);
void Scr_CheckNotifyWatches(scriptInstance_t inst, unsigned int name, VariableValue *top, unsigned int localId,
                            int localVarCount, const char *pos);
// The debugger's update of an instance; it runs the re-link queue.
void Scr_UpdateDebugger(scriptInstance_t inst);
void Scr_DebuggerSetErrorMessage(scriptInstance_t inst, const char *message);

// The load cycle's hooks: the debugger's start and end with an instance's scripts, the refresh of
// its list of loaded files and its halt after loading.
void Scr_InitDebuggerSystem(scriptInstance_t inst);
void Scr_ShutdownDebuggerSystem(scriptInstance_t inst);
void Scr_DebuggerMarkRefresh(scriptInstance_t inst);
void Scr_DebuggerWaitAfterLoad(scriptInstance_t inst);
// The re-linker lifts the breakpoints out of the code while it replaces a file.
void Scr_ParkBreakpoints(scriptInstance_t inst);
void Scr_RestoreBreakpoints(scriptInstance_t inst);
