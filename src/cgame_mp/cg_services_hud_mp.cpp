/*
 * Answers false whatever the client number, which is ignored.
 */
#include "cgame_mp/cg_services_hud_mp.h"

bool CG_IsRemoteControlling(int)
{
    return false;
}
