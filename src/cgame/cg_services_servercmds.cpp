/*
 * Turns requests to the online layer, HUD, menus, renderer and dynamic entities into lines of text
 * in one shared log. None of them changes any game state here; the leaderboard upload also prints
 * a message and reports failure. A test clears the log, runs a command and then reads the lines
 * back in call order.
 */
#include "cgame/cg_services_servercmds.h"

#include "cgame/cg_services_calllog.h"

#include "qcommon/com_print.h"

namespace {

CgServiceCallLog s_log;

} // namespace

void Live_UnlockAchievement(const char *name)
{
    s_log.Note("Live_UnlockAchievement %s", name);
}

void LiveTracker_UpdateLocalUser(int event, int value)
{
    s_log.Note("LiveTracker_UpdateLocalUser %i %i", event, value);
}

bool LiveLeaderboard_UploadStats(int controller)
{
    // No online game here: nothing is uploaded.
    s_log.Note("LiveLeaderboard_UploadStats %i", controller);
    Com_Printf(25, "Not uploading leaderboard stats: Not in XBL/online game.\n");
    return false;
}

void LiveLeaderboard_SetLeagueResult(int controller, int a, int b)
{
    s_log.Note("LiveLeaderboard_SetLeagueResult %i %i %i", controller, a, b);
}

void LiveLeaderboard_SetLeaderboardDefs(int localClientNum, const char *text)
{
    s_log.Note("LiveLeaderboard_SetLeaderboardDefs %i %s", localClientNum, text);
}

void CG_ResetHudForMap()
{
    s_log.Note("CG_ResetHudForMap");
}

void CG_WeaponPickupNotice(int localClientNum, const player_state_t *, Weapon weapon)
{
    // The weapon value is cast to unsigned to match the %u in the format.
    s_log.Note("CG_WeaponPickupNotice %i %u", localClientNum, static_cast<unsigned>(weapon.weaponData));
}

void UI_CloseInGameMenu(int localClientNum)
{
    s_log.Note("UI_CloseInGameMenu %i", localClientNum);
}

void R_SetServerRenderFloat(float value)
{
    s_log.Note("R_SetServerRenderFloat %g", value);
}

void R_BuildClientFog(int localClientNum, const float *values)
{
    // Only two values are noted, but reading index 16 means the caller must pass at least 17
    // floats.
    s_log.Note("R_BuildClientFog %i %g %g", localClientNum, values[0], values[16]);
}

void R_SetClientFogTransition(int localClientNum, bool on, int startTime, int transitionMs)
{
    s_log.Note("R_SetClientFogTransition %i %i %i %i", localClientNum, on ? 1 : 0, startTime, transitionMs);
}

void DynEntCl_SetPoseFromServer(int id, int type, const vec3_t origin, const vec3_t angles)
{
    s_log.Note("DynEntCl_SetPoseFromServer %i %i %g %g %g %g %g %g", id, type, origin[0], origin[1], origin[2], angles[0],
         angles[1], angles[2]);
}

const std::vector<std::string> &CG_ServiceCallsForTest()
{
    // Hands out a reference, not a copy, so a test that needs the lines after a clear must copy
    // them first.
    return s_log.Calls();
}

void CG_ClearServiceCallsForTest()
{
    s_log.Clear();
}
