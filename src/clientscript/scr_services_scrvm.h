#pragma once
// What the virtual machine needs of the script debugger, the debug information and profiling,
// and the linker before those exist: no debugger is attached, no line information is loaded and
// profiling is off.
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
void Scr_UpdateDebugger(scriptInstance_t inst);
void Scr_DebuggerSetErrorMessage(scriptInstance_t inst, const char *message);

// Debug information: file, 0-based line (-1 unknown) and source line of the byte before codePos.
void Scr_GetCodePosInfo(scriptInstance_t inst, const char *codePos, const char **fileName, int *line,
                        const char **sourceLine);
// The name of the function that holds codePos ("" when unknown).
const char *Scr_GetFunctionNameOfPos(scriptInstance_t inst, const char *codePos);
// Bit 0 of the profile state: capturing (off until the profiler sets it).
extern bool g_scrProfileCapturing[SCRIPT_INSTANCE_MAX];
bool Scr_IsProfiling(scriptInstance_t inst);
// The code a parked thread chain is left at (it never resumes).
const char *Scr_GetDefaultStub(scriptInstance_t inst);
