/*
 * Switches the zombies' actors on and off through a global, and gives server scripts a debug path
 * search between two points whose yes-or-no result is pushed back to the script.
 */
#include "game/g_scr_actor.h"

#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor.h"
#include "game/g_spawn.h"
#include "game/path_debug.h"
#include "game/path_find.h"
#include "game/pathnode_script.h"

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
    // The flags start at parameter 3 because 2 is the entity; left out, ordinary negotiation links
    // are allowed and special ones are not.
    const bool allowNegotiation = Scr_GetOptionalInt(inst, 3, 1) != 0;
    const bool allowSpecial = Scr_GetOptionalInt(inst, 4, 0) != 0;
    Scr_AddBool(inst, Path_SearchDebugPath(start, goal, Scr_GetOptionalEntityNum(2), allowNegotiation, allowSpecial,
                                           true, nullptr));
}
