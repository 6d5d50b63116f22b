#pragma once
// What the string-table builtins ask of the script VM: they use its native-call interface.
// Scr_CallBuiltin runs one builtin with given arguments the way the VM's builtin call would.
#include <cstdint>

#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"

enum : int32_t {
    VAR_ISTRING = VAR_LOCALIZED_STRING,
};

struct ScrValue {
    int32_t type;
    int32_t intValue;
    const char *stringValue;
};

// Runs a builtin with args[0..count) as its arguments and returns what it added (type
// VAR_UNDEFINED with a null text when it added nothing). A script error raised by the builtin
// becomes ERR_SCRIPT. The text stays valid until the next call.
ScrValue Scr_CallBuiltin(int inst, void (*builtin)(int inst), const ScrValue *args, int count);
