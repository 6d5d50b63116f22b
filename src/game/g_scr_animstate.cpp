/*
 * Unpacks three server script arguments by position and hands them to BG_PrecacheAnimStateDef,
 * keeping nothing and returning nothing to the script.
 */
#include "game/g_scr_animstate.h"

#include "bgame/bg_animstate_defs.h"
#include "clientscript/scr_vm_native.h"

void GScr_PrecacheAnimStateDef()
{
    const int aiTypeIndex = Scr_GetInt(SCRIPTINSTANCE_SERVER, 0);
    XAnim_s *anims = Scr_GetAnimTree(SCRIPTINSTANCE_SERVER, 1, 1);
    const char *aiTypeName = Scr_GetString(SCRIPTINSTANCE_SERVER, 2);
    BG_PrecacheAnimStateDef(aiTypeIndex, anims, aiTypeName);
}
