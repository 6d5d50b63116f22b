#include "game/g_services_builtins.h"

#include <cstring>
#include <iterator>

#include "clientscript/scr_arrays.h"
#include "game/g_spawn.h"

namespace {

void GScr_GetArrayKeys()
{
    Scr_BuiltinGetArrayKeys(SCRIPTINSTANCE_SERVER);
}

void GScr_GetFirstArrayKey()
{
    Scr_BuiltinGetFirstArrayKey(SCRIPTINSTANCE_SERVER);
}

void GScr_GetNextArrayKey()
{
    Scr_BuiltinGetNextArrayKey(SCRIPTINSTANCE_SERVER);
}

void GScr_GetLastArrayKey()
{
    Scr_BuiltinGetLastArrayKey(SCRIPTINSTANCE_SERVER);
}

void GScr_GetPrevArrayKey()
{
    Scr_BuiltinGetPrevArrayKey(SCRIPTINSTANCE_SERVER);
}

void GScr_ArrayCopy()
{
    Scr_BuiltinArrayCopy(SCRIPTINSTANCE_SERVER);
}

void GScr_ArrayInsert()
{
    Scr_BuiltinArrayInsert(SCRIPTINSTANCE_SERVER);
}

void GScr_ArrayRemoveValue()
{
    Scr_BuiltinArrayRemoveValue(SCRIPTINSTANCE_SERVER);
}

void GScr_ArrayRemoveIndex()
{
    Scr_BuiltinArrayRemoveIndex(SCRIPTINSTANCE_SERVER);
}

void GScr_ArrayCombine()
{
    Scr_BuiltinArrayCombine(SCRIPTINSTANCE_SERVER);
}

void GScr_IsInArray()
{
    Scr_BuiltinIsInArray(SCRIPTINSTANCE_SERVER);
}

// Common functions: the array builtins of the script system and the entity lookups of the
// spawn code.
const BuiltinDef s_commonFunctions[] = {
    {"getarraykeys", 0, 1, 1, {GScr_GetArrayKeys}, BUILTIN_ANY},
    {"getfirstarraykey", 0, 1, 1, {GScr_GetFirstArrayKey}, BUILTIN_ANY},
    {"getnextarraykey", 0, 2, 2, {GScr_GetNextArrayKey}, BUILTIN_ANY},
    {"getlastarraykey", 0, 1, 1, {GScr_GetLastArrayKey}, BUILTIN_ANY},
    {"getprevarraykey", 0, 2, 2, {GScr_GetPrevArrayKey}, BUILTIN_ANY},
    {"arraycopy", 0, 1, 1, {GScr_ArrayCopy}, BUILTIN_ANY},
    {"arrayinsert", 0, 3, 3, {GScr_ArrayInsert}, BUILTIN_ANY},
    {"arrayremovevalue", 0, 2, 3, {GScr_ArrayRemoveValue}, BUILTIN_ANY},
    {"arrayremoveindex", 0, 2, 3, {GScr_ArrayRemoveIndex}, BUILTIN_ANY},
    {"arraycombine", 0, 4, 4, {GScr_ArrayCombine}, BUILTIN_ANY},
    {"isinarray", 0, 2, 2, {GScr_IsInArray}, BUILTIN_ANY},
    {"getent", 0, 2, 2, {GScr_GetEnt}, BUILTIN_ANY},
    {"getentarray", 0, 0, 2, {GScr_GetEntArray}, BUILTIN_ANY},
    {"getdamageableentarray", 0, 0, 2, {GScr_GetDamageableEntArray}, BUILTIN_ANY},
};

// The first row of the table with exactly the name.
const BuiltinDef *FindRow(const BuiltinDef *begin, const BuiltinDef *end, const char *name)
{
    for (const BuiltinDef *row = begin; row != end; ++row) {
        if (!std::strcmp(row->name, name))
            return row;
    }
    return nullptr;
}

} // namespace

BuiltinFunction GScr_GetFunction(const char **pName, int *type, int *minArgs, int *maxArgs)
{
    const BuiltinDef *row = FindRow(std::begin(s_commonFunctions), std::end(s_commonFunctions), *pName);
    if (!row)
        return nullptr;
    *pName = row->name;
    *type = row->type;
    *minArgs = row->minArgs;
    *maxArgs = row->maxArgs;
    return row->handler.function;
}
