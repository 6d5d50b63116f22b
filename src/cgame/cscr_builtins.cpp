#include "cgame/cscr_builtins.h"

#include "cgame/cscr_dynent.h"
#include "cgame/cscr_rope.h"

namespace {

// Common functions.
const CScrBuiltinDef s_commonFunctions[] = {
    {"ropepulse", 0, 5, 5, {CScr_RopePulse}, BUILTIN_ANY},
};

// Multiplayer functions.
const CScrBuiltinDef s_mpFunctions[] = {
    {"getdynentarray", 0, 0, 1, {CScr_GetDynEntArray}, BUILTIN_ANY},
    {"ropegetposition", 0, 2, 2, {CScr_RopeGetPosition}, BUILTIN_ANY},
};

BuiltinFunction FindFunction(std::span<const CScrBuiltinDef> table, const char **pName, int *developer,
                             int *minArgs, int *maxArgs)
{
    const CScrBuiltinDef *row = Scr_FindBuiltinRow(table, pName, developer, minArgs, maxArgs);
    return row ? row->handler.function : nullptr;
}

} // namespace

BuiltinFunction CScr_GetMPFunction(const char **pName, int *developer, int *minArgs, int *maxArgs)
{
    return FindFunction(s_mpFunctions, pName, developer, minArgs, maxArgs);
}

BuiltinFunction CScr_GetFunction(const char **pName, int *developer, int *minArgs, int *maxArgs)
{
    if (BuiltinFunction handler = FindFunction(s_commonFunctions, pName, developer, minArgs, maxArgs))
        return handler;
    return CScr_GetMPFunction(pName, developer, minArgs, maxArgs);
}
