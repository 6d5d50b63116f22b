/*
 * Looks the setting up by name on each call; a missing dvar counts as off.
 */
#include "cgame_mp/cg_services_crosshair_mp.h"

#include "qcommon/dvar.h"

bool CG_IsHardcoreMode(int)
{
    const dvar_t *hardcore = Dvar_FindByName("ui_hud_hardcore");
    return hardcore && Dvar_GetBool(hardcore);
}
