#pragma once
// What the string-table builtins ask of the script VM: their arguments, their result and the
// runtime error. No script runs in the dedicated server until a map starts, so no builtin call
// is active; Scr_CallBuiltin runs one with given arguments the way the VM would.
#include <cstdint>

// Script value types as the VM numbers them.
enum : int32_t {
    VAR_UNDEFINED = 0,
    VAR_STRING = 2,
    VAR_ISTRING = 3,
    VAR_VECTOR = 4,
    VAR_FLOAT = 6,
    VAR_INTEGER = 7,
};

struct ScrValue {
    int32_t type;
    int32_t intValue;
    const char *stringValue;
};

int Scr_GetNumParam(int inst);
int Scr_GetType(int inst, int index);
// The argument as text or as an integer; another type is a script error.
const char *Scr_GetString(int inst, int index);
int Scr_GetInt(int inst, int index);
// The builtin's result.
void Scr_AddInt(int inst, int value);
void Scr_AddString(int inst, const char *text);
void Scr_AddIString(int inst, const char *text);
void Scr_AddUndefined(int inst);
// A script runtime error (ERR_SCRIPT) with the message.
void Scr_Error(int inst, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Runs a builtin with args[0..count) as its arguments and returns what it added last (type
// VAR_UNDEFINED with a null text when it added nothing). The text stays valid until the next call.
ScrValue Scr_CallBuiltin(int inst, void (*builtin)(int inst), const ScrValue *args, int count);
