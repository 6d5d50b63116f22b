#pragma once
// Runs one builtin with given arguments the way the VM's builtin call would, for tests of
// builtins.
#include <cstdint>

#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"

struct ScrValue {
    int32_t type;
    int32_t intValue;
    const char *stringValue;
};

// Runs a builtin with args[0..count) as its arguments and returns what it added (type
// VAR_UNDEFINED with a null text when it added nothing). A script error raised by the builtin
// becomes ERR_SCRIPT. The text stays valid until the next call.
ScrValue Scr_CallBuiltin(int inst, void (*builtin)(int inst), const ScrValue *args, int count);
