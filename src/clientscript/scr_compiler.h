#pragma once
// The statement compiler of the script debugger: typed statements become bytecode in the calling
// thread's temporary memory, with constant folding. Only debugger evaluation mode is compiled;
// conditionals, loops, waits and calls of script functions are refused.
#include "clientscript/scr_parsetree.h"

enum : int {
    VALUE_STACK_SIZE = 32,
    SCR_MAX_BUILTIN_ARGS = 256,
    SCR_DEBUGGER_STRING_USER = 2, // the string user of debugger text
};

// Compiles the statement and OP_ExitInterpreter. The caller checks the instance's error_message.
void Scr_CompileStatement(scriptInstance_t inst, ScrNode statement);
// The name of a plain call of a name without a file part, or 0.
unsigned int Scr_GetBuiltinCallName(scriptInstance_t inst, ScrNode callTarget);

// The decimal number that a "$" name ends with: digits only.
bool Scr_ParseDecimal(const char *text, int *value);
// A live or removed thread object that "$t<id>" may name.
bool Scr_IsThreadReference(scriptInstance_t inst, int id);

void TRACK_scr_compiler_glob();
