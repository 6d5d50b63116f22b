/*
 * A builtin is found by a linear scan of its table; a miss returns null and leaves the caller's
 * name, type and bounds untouched.
 */
#include "clientscript/scr_builtin_table.h"

#include <cstring>

const BuiltinDef *Scr_FindBuiltinRow(std::span<const BuiltinDef> table, const char **pName, int *type, int *minArgs,
                                     int *maxArgs)
{
    for (const BuiltinDef &row : table) {
        if (std::strcmp(row.name, *pName))
            continue;
        *pName = row.name;
        *minArgs = row.minArgs;
        *maxArgs = row.maxArgs;
        if (type)
            *type = row.type;
        return &row;
    }
    return nullptr;
}
