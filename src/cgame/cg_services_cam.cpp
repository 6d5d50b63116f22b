/*
 * Keeps one shadow flag per local client, and resets state held in the client globals: the health
 * overlay and a vision-set mode's name. A client number out of range is ignored when setting the
 * flag and reads back as false.
 */
#include "cgame/cg_services_cam.h"

#include "cgame/cg_main.h"
#include "cgame/cg_services_servercmds.h"
#include "cgame/cg_visionsets.h"
#include "cgame_mp/cg_playerstatus_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "qcommon/com_localclients.h"

namespace {

bool s_playerShadow[MAX_LOCAL_CLIENTS];

} // namespace

void R_SetFirstPersonPlayerShadow(int localClientNum, bool enabled)
{
    if (localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS)
        s_playerShadow[localClientNum] = enabled;
}

bool R_IsFirstPersonPlayerShadowOn(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS && s_playerShadow[localClientNum];
}

void Demo_ThirdPersonCameraUpdate(int) {}

void CG_ClearHealthOverlayState(int localClientNum)
{
    // Null globals skip only the overlay; the burning state is stopped either way.
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum))
        CG_ResetHealthOverlay(cgameGlob);
    CG_StopBurning(localClientNum);
}

void CG_ClearVisionSetMode(int localClientNum, int mode)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || mode < 0 || mode >= VISIONSETMODECOUNT)
        return;
    // Ending the name at its first character is enough to clear the mode; the other modes keep
    // theirs.
    cgameGlob->visionSets.names[mode][0] = '\0';
}
