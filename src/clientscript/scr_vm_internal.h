#pragma once
// Helpers shared by the virtual machine's own files.
#include "clientscript/scr_vm.h"

inline VariableValue Scr_UndefinedValue()
{
    VariableValue value;
    value.type = VAR_UNDEFINED;
    value.u.intValue = 0;
    return value;
}

inline void Scr_SetRunningFrame(scriptInstance_t inst, int count)
{
    gScrVmPub[inst].function_count = count;
    gScrVmPub[inst].current_frame = &gScrVmPub[inst].call_frames[count];
}

// The time (ticks) now, for waits and wake-ups.
inline unsigned int Scr_CurrentTime(scriptInstance_t inst)
{
    return static_cast<unsigned int>(gScrVarPub[inst].time) & 0xFFFFFF;
}

// Invocation bookkeeping shared by the interpreter and the thread starters.
void VM_ExecuteInternal(scriptInstance_t inst, unsigned int localId, const char *pos, unsigned int paramcount);
// A runtime error raised while an error stop or a notify must not unwind: reported at pos.
void Scr_ReportPendingError(scriptInstance_t inst, const char *pos);
// The real time (milliseconds) of the instance's last run of its time list.
void Scr_SetLastRunTime(scriptInstance_t inst, int ms);
// The open profile list of an activation entering the function at pos: its function's record
// (in the 4 bytes before pos) while profiling, else none.
void Scr_OpenFunctionProfile(scriptInstance_t inst, const char *pos, scrVmProfileData_t *data);
