#pragma once
// The client game's builtin function tables and their lookup, through which the script linker
// resolves the builtin functions of client scripts. No client script runs in the dedicated
// server.
#include <span>

#include "clientscript/scr_builtin_table.h"

// A client table's row: the script linker's builtin row, its type the developer flag.
using CScrBuiltinDef = BuiltinDef;

// The handler of a builtin function by its exact name, or null: the common functions, then the
// multiplayer functions. On success the name pointer becomes the table's own text and the
// developer flag and argument bounds are filled; without a match they are left as they were.
BuiltinFunction CScr_GetFunction(const char **pName, int *developer, int *minArgs, int *maxArgs);
BuiltinFunction CScr_GetMPFunction(const char **pName, int *developer, int *minArgs, int *maxArgs);
// The rows of the common or the multiplayer function table, in table order, for checks.
std::span<const CScrBuiltinDef> CScr_GetFunctionTable(bool multiplayer);
