#pragma once
// The server game's builtin tables before the game's own builtins exist: the rows of the common
// function table whose handlers the script system provides (the array builtins), the entity
// lookups of the spawn code and the rows whose handler is the empty handler, found by name as
// the script linker looks builtins up.
#include <cstdint>

#include "clientscript/scr_vm.h"

enum : int {
    BUILTIN_ANY = 0,
    BUILTIN_DEVELOPER_ONLY = 1,
};

// One row of a builtin table.
struct BuiltinDef {
    const char *name;
    uint32_t canonicalId; // 0: no canonical number
    int minArgs;
    int maxArgs;
    union {
        BuiltinFunction function;
        BuiltinMethod method;
    } handler;
    int type;
};
static_assert(sizeof(BuiltinDef) == 24);

// The handler of a builtin function by its exact name, or null; on success the name pointer
// becomes the table's own text and the type and argument bounds are filled.
BuiltinFunction GScr_GetFunction(const char **pName, int *type, int *minArgs, int *maxArgs);

// The handler of a builtin method, searched as the method tables are: the type is set to 0 first.
BuiltinMethod Scr_GetMethod(const char **pName, int *type, int *minArgs, int *maxArgs);
