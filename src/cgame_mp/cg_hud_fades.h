#pragma once
// The HUD window groups' hiding: each group (health bar, weapon info, compass, stance, off-hand
// info, objective info, sprint meter, remote-control bomb hints) shown by CG_MenuShowNotify hides
// again once its fade time has passed since it was shown; the activity tests that keep a group
// up. Main thread, once per frame.
#include "bgame/bg_user_cmd.h"

bool CG_UserCmdShowsActivity(user_cmd_t previous, user_cmd_t current);
void CG_HudFadeHealth(int localClientNum);
void CG_HudFadeWeaponInfo(int localClientNum);
void CG_HudFadeCompass(int localClientNum);
void CG_HudFadeStance(int localClientNum);
void CG_HudFadeOffhand(int localClientNum);
void CG_HudFadeObjectiveInfo(int localClientNum);
void CG_HudFadeSprint(int localClientNum);
void CG_HudFadeBombHints(int localClientNum);
// The HUD windows' frame step: the compass shows on user-command activity, then the fades above
// in their order.
void CG_UpdateHudWindows(int localClientNum);
