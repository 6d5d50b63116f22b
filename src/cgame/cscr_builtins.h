#pragma once
// The client game's builtin function tables and their lookup, through which the script linker
// resolves the builtin functions of client scripts. No client script runs in the dedicated
// server; the tables hold the rows built so far, in the order of the full tables.
#include <cstdint>

#include "clientscript/scr_vm.h"

// One row of a client builtin table.
struct CScrBuiltinDef {
    const char *name;
    uint32_t canonicalId; // 0: no canonical number
    int minArgs;
    int maxArgs;
    union {
        BuiltinFunction function;
        BuiltinMethod method;
    } handler;
    int developer;
};
static_assert(sizeof(CScrBuiltinDef) == 24);

// The handler of a builtin function by its exact name, or null: the common functions, then the
// multiplayer functions. On success the name pointer becomes the table's own text and the
// developer flag and argument bounds are filled; without a match they are left as they were.
BuiltinFunction CScr_GetFunction(const char **pName, int *developer, int *minArgs, int *maxArgs);
BuiltinFunction CScr_GetMPFunction(const char **pName, int *developer, int *minArgs, int *maxArgs);
