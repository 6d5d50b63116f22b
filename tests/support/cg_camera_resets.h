#pragma once
// The view records a fresh process starts with: a local client's turret view, and the death
// camera's warning times (each warning may print at once again).
#include "cgame/cg_camera_thirdperson.h"
#include "cgame/cg_view_turret.h"

inline void CgTest_ResetTurretView(int localClientNum)
{
    cg_turretViews[localClientNum] = cg_turret_view_t{};
}

inline void CgTest_ResetDeathCamWarnings()
{
    for (int &time : cg_deathCamWarningTimes)
        time = 0;
}
