#include "cgame/cg_services_servercmds.h"

#include <cstdarg>
#include <cstdio>

#include "qcommon/com_print.h"

namespace {

constexpr size_t kKeptCalls = 64;

std::vector<std::string> s_calls;

__attribute__((format(printf, 1, 2))) void Note(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (s_calls.size() >= kKeptCalls)
        s_calls.erase(s_calls.begin());
    s_calls.emplace_back(text);
}

} // namespace

void Live_UnlockAchievement(const char *name)
{
    Note("Live_UnlockAchievement %s", name);
}

void LiveTracker_UpdateLocalUser(int event, int value)
{
    Note("LiveTracker_UpdateLocalUser %i %i", event, value);
}

bool LiveLeaderboard_UploadStats(int controller)
{
    // No online game here: nothing is uploaded.
    Note("LiveLeaderboard_UploadStats %i", controller);
    Com_Printf(25, "Not uploading leaderboard stats: Not in XBL/online game.\n");
    return false;
}

void LiveLeaderboard_SetLeagueResult(int controller, int a, int b)
{
    Note("LiveLeaderboard_SetLeagueResult %i %i %i", controller, a, b);
}

void LiveLeaderboard_SetLeaderboardDefs(int localClientNum, const char *text)
{
    Note("LiveLeaderboard_SetLeaderboardDefs %i %s", localClientNum, text);
}

void CG_SetScreenBlur(int localClientNum, int time, float endBlur, int a, int b)
{
    Note("CG_SetScreenBlur %i %i %g %i %i", localClientNum, time, endBlur, a, b);
}

void CG_ClearScreenBlur(int localClientNum)
{
    Note("CG_ClearScreenBlur %i", localClientNum);
}

void CG_SetBlurValue(int localClientNum, int time, float blur)
{
    Note("CG_SetBlurValue %i %i %g", localClientNum, time, blur);
}

void CG_SetBurning(int localClientNum, int ms)
{
    Note("CG_SetBurning %i %i", localClientNum, ms);
}

void CG_StopBurning(int localClientNum)
{
    Note("CG_StopBurning %i", localClientNum);
}

void CG_SetElectrified(int localClientNum, int ms)
{
    Note("CG_SetElectrified %i %i", localClientNum, ms);
}

void CG_StopElectrified(int localClientNum)
{
    Note("CG_StopElectrified %i", localClientNum);
}

void CG_SetWorldFogScriptId(int id)
{
    Note("CG_SetWorldFogScriptId %i", id);
}

void CG_GameMessage(int localClientNum, const char *text)
{
    Note("CG_GameMessage %i %s", localClientNum, text);
}

void CG_BoldGameMessage(int localClientNum, const char *text, int flags)
{
    Note("CG_BoldGameMessage %i %s %i", localClientNum, text, flags);
}

void CG_ResetHudForMap()
{
    Note("CG_ResetHudForMap");
}

void CG_OffhandSelect(int localClientNum, Weapon offhand)
{
    Note("CG_OffhandSelect %i %u", localClientNum, static_cast<unsigned>(offhand.weaponData));
}

void CG_WeaponPickupNotice(int localClientNum, const player_state_t *, Weapon weapon)
{
    Note("CG_WeaponPickupNotice %i %u", localClientNum, static_cast<unsigned>(weapon.weaponData));
}

void UI_CloseInGameMenu(int localClientNum)
{
    Note("UI_CloseInGameMenu %i", localClientNum);
}

void R_SetServerRenderFloat(float value)
{
    Note("R_SetServerRenderFloat %g", value);
}

void R_BuildClientFog(int localClientNum, const float *values)
{
    Note("R_BuildClientFog %i %g %g", localClientNum, values[0], values[16]);
}

void R_SetClientFogTransition(int localClientNum, bool on, int startTime, int transitionMs)
{
    Note("R_SetClientFogTransition %i %i %i %i", localClientNum, on ? 1 : 0, startTime, transitionMs);
}

void DynEntCl_SetPoseFromServer(int id, int type, const vec3_t origin, const vec3_t angles)
{
    Note("DynEntCl_SetPoseFromServer %i %i %g %g %g %g %g %g", id, type, origin[0], origin[1], origin[2], angles[0],
         angles[1], angles[2]);
}

const std::vector<std::string> &CG_ServiceCallsForTest()
{
    return s_calls;
}

void CG_ClearServiceCallsForTest()
{
    s_calls.clear();
}
