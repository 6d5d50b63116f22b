/*
 * Answers the interpreter's debugger hooks for a program with no debugger attached:
 * g_scrDebuggerActive starts out false for each instance, most hooks ignore their arguments, and
 * the queries give neutral answers. Scr_UpdateDebugger alone has an effect, since it still drives
 * the re-link queue.
 */
#include "clientscript/scr_services_scrvm.h"

#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm.h"

bool g_scrDebuggerActive[SCRIPT_INSTANCE_MAX];

bool Scr_IsDebuggerBreakRequested(scriptInstance_t)
{
    return false;
}

void Scr_DebuggerBreakRequested(scriptInstance_t, const char *)
{
}

void Scr_CheckWatches(scriptInstance_t, VariableValue *, unsigned int, int, const char *)
{
}

const char *Scr_GetDebuggerResumePos(scriptInstance_t, const char *pos)
{
    return pos;
}

// Without a debugger no breakpoint record exists, so the code holds no replaced opcode.
int Scr_DebuggerBreakpointHit(scriptInstance_t, int opcode, VariableValue *, unsigned int, int, const char *)
{
    // Both breakpoint opcodes become OP_Nop, and other opcodes come back unchanged.
    return opcode == OP_Breakpoint || opcode == OP_Breakpoint2 ? OP_Nop : opcode;
}

void Scr_CheckNotifyWatches(scriptInstance_t, unsigned int, VariableValue *, unsigned int, int, const char *)
{
}

void Scr_UpdateDebugger(scriptInstance_t inst)
{
    // This call must stay even without a debugger, as it processes the instance's queued re-links.
    Scr_ProcessRelinkQueue(inst);
}

void Scr_DebuggerSetErrorMessage(scriptInstance_t, const char *)
{
}

void Scr_InitDebuggerSystem(scriptInstance_t)
{
}

void Scr_ShutdownDebuggerSystem(scriptInstance_t)
{
}

void Scr_DebuggerMarkRefresh(scriptInstance_t)
{
}

void Scr_DebuggerWaitAfterLoad(scriptInstance_t)
{
}

void Scr_ParkBreakpoints(scriptInstance_t)
{
}

void Scr_RestoreBreakpoints(scriptInstance_t)
{
}
