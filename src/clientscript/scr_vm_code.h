#pragma once
// The code of every function an instance may run, recorded by whoever makes code runnable (the
// object-file loader for each function it links, the debugger's compiler for its statements).
// The interpreter keeps jumps and switches inside the function they are in; code whose function
// is unknown may not jump at all.
#include "clientscript/scr_variable.h"

// [start, end): the function's first instruction up to the end of its code.
void Scr_AddFunctionCode(scriptInstance_t inst, const char *start, const char *end);
void Scr_RemoveFunctionCode(scriptInstance_t inst, const char *start);
// The code of the function that holds pos; false when no recorded function does.
bool Scr_FindFunctionCode(scriptInstance_t inst, const char *pos, const char **start, const char **end);
// Whether pos is the first instruction of a recorded function.
bool Scr_IsFunctionStart(scriptInstance_t inst, const char *pos);
