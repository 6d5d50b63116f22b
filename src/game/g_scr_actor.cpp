#include "game/g_scr_actor.h"

#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor.h"
#include "game/g_spawn.h"
#include "game/path_debug.h"
#include "game/path_find.h"

void GScr_EnableZombies()
{
    g_zombiesEnabled = 1;
}

void GScr_DisableZombies()
{
    g_zombiesEnabled = 0;
}

void GScr_FindPath()
{
    constexpr scriptInstance_t inst = SCRIPTINSTANCE_SERVER;
    vec3_t start;
    vec3_t goal;
    Scr_GetVector(inst, 0, start);
    Scr_GetVector(inst, 1, goal);
    const unsigned int args = Scr_GetNumParam(inst);
    int ignore = ENTITYNUM_NONE;
    if (args > 2 && Scr_GetType(inst, 2) == VAR_POINTER && Scr_GetPointerType(inst, 2) == VAR_ENTITY)
        ignore = GScr_GetEntity(2)->s.number;
    const bool allowNegotiation = args > 3 ? Scr_GetInt(inst, 3) != 0 : true;
    const bool allowSpecial = args > 4 ? Scr_GetInt(inst, 4) != 0 : false;
    path_t *path = Path_DebugPathBuffer();
    Path_Init(path);
    path->flags = PATH_SEARCH_ONLY;
    PathFindInput input = {};
    input.pPath = path;
    input.vStartPos = start;
    input.vGoalPos = goal;
    input.bAllowNegotiationLinks = allowNegotiation;
    input.bAllowSpecialNegotiationLinks = allowSpecial;
    input.searchEntNum = ignore;
    Scr_AddBool(inst, Path_FindPath(&input) != 0);
}
