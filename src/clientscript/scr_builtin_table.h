#pragma once
// The row of a builtin table, as the server game's and the client game's tables both give their
// builtins to the script linker, and the search of one table by name.
#include <cstdint>
#include <span>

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
    int type; // BUILTIN_DEVELOPER_ONLY: callable in developer blocks only
};
static_assert(sizeof(BuiltinDef) == 24);

// The first row with exactly the name, case included; on a match the caller's name becomes the
// table's own text and the bounds (and the type, where the caller asks for it) are filled.
const BuiltinDef *Scr_FindBuiltinRow(std::span<const BuiltinDef> table, const char **pName, int *type, int *minArgs,
                                     int *maxArgs);
