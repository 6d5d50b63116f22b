/*
 * Decides when groups of HUD menus stay up and when they are hidden again after a period without
 * use. CG_UpdateHudWindows drives it: it looks at the newest user commands and then runs the fade
 * functions one after another. Most of them first call CG_MenuShowNotify if the player's state
 * calls for the group, then pass a fade time to Hide, which compares it with the group's entry in
 * menuNotifyTime. That array in the client's globals is the shared state, so a notify has to come
 * before the fade of the same group. Without a next snapshot the update does nothing.
 */
#include "cgame_mp/cg_hud_fades.h"

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_sprint.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_servercmds.h"
#include "cgame_mp/cg_draw2d_mp.h"
#include "cgame_mp/cg_playerstatus_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_weapon_widgets_mp.h"
#include "client/cl_cgame.h"
#include "client/client.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "ui/ui_menus.h"

namespace {

// CG_MenuShowNotify kinds; each group's shown time is kept under its kind.
enum : int {
    // These values index menuNotifyTime directly, so changing one moves the group to another time
    // slot.
    NOTIFY_HEALTH = 0,
    NOTIFY_WEAPON_INFO = 1,
    NOTIFY_COMPASS = 3,
    NOTIFY_STANCE = 4,
    NOTIFY_OFFHAND = 5,
    NOTIFY_OBJECTIVE_INFO = 6,
    NOTIFY_SPRINT = 7,
    NOTIFY_BOMB_HINTS = 8,
};

constexpr float kZombiesWeaponInfoFade = 8.0f;
// In milliseconds, unlike the fade times, which are in seconds.
constexpr int kObjectiveInfoMsec = 100;
constexpr int kPmNoSprintMeter = 10;

bool OneLocalClient()
{
    return CL_AnyLocalClientActive();
}

float DvarSeconds(const dvar_t *dvar)
{
    // A missing dvar gives 0, which Hide takes as "keep the group up", not as "hide at once".
    return dvar ? Dvar_GetFloat(dvar) : 0.0f;
}

// The group hides once its fade time has passed since it was shown; a fade of 0 keeps it up.
void Hide(int localClientNum, int kind, float fadeSeconds, const char *oneClientName, const char *secondName,
          const char *otherName)
{
    // The globals are used without a null check, so callers must test for them first, as they do
    // through NextSnap.
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    int32_t &shown = cgameGlob->menuNotifyTime[kind];
    // A shown time of 0 means there is nothing to hide. The fade is in seconds and the clock in
    // milliseconds: with a fade of 2 and a shown time of 10000, the group stays up at 12000 and
    // hides at 12001.
    if (fadeSeconds == 0.0f || !shown ||
        static_cast<float>(cgameGlob->time - shown) <= fadeSeconds * 1000.0f)
        return;
    UiContext *dc = UI_GetContext(localClientNum);
    if (OneLocalClient()) {
        Menus_HideByName(dc, oneClientName);
        if (secondName)
            Menus_HideByName(dc, secondName);
    } else {
        Menus_HideByName(dc, otherName);
    }
    // Clearing the time makes later calls return early until the group gets a new shown time.
    shown = 0;
}

const snapshot_t *NextSnap(int localClientNum)
{
    // Null covers both missing globals and a missing snapshot, so one test in the caller is enough
    // for both.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob ? cgameGlob->nextSnap : nullptr;
}

} // namespace

// True if a view angle differs between the two commands or the current one carries movement.
// Movement held unchanged therefore still counts, while the previous command's movement and the
// buttons of both are ignored.
bool CG_UserCmdShowsActivity(user_cmd_t previous, user_cmd_t current)
{
    for (int i = 0; i < 3; ++i) {
        if (previous.angles[i] != current.angles[i])
            return true;
    }
    return current.forwardmove || current.rightmove;
}

void CG_HudFadeHealth(int localClientNum)
{
    const snapshot_t *snap = NextSnap(localClientNum);
    if (!snap)
        return;
    // With a threshold of 0.5, a health fraction of 0.4 notifies and returns before Hide, so the
    // bar can't fade while health is low. At exactly 0.5 the normal fade applies.
    const dvar_t *injured = CG_FindDvar("hud_health_startpulse_injured");
    if (injured && Dvar_GetFloat(injured) > CG_GetHealthFraction(&snap->ps)) {
        CG_MenuShowNotify(localClientNum, NOTIFY_HEALTH);
        return;
    }
    Hide(localClientNum, NOTIFY_HEALTH, DvarSeconds(hud_fade_healthbar), "Health", nullptr, "Health_mp");
}

void CG_HudFadeWeaponInfo(int localClientNum)
{
    if (!NextSnap(localClientNum))
        return;
    if (CG_IsCurrentWeaponLowOnAmmo(localClientNum))
        CG_MenuShowNotify(localClientNum, NOTIFY_WEAPON_INFO);
    // Zombies games use the fixed time and ignore the dvar.
    const float fade = Com_SessionMode_IsZombiesGame() ? kZombiesWeaponInfoFade : DvarSeconds(hud_fade_ammodisplay);
    Hide(localClientNum, NOTIFY_WEAPON_INFO, fade, "weaponinfo", "weaponinfo_lowdef", "weaponinfo_mp");
}

void CG_HudFadeCompass(int localClientNum)
{
    if (NextSnap(localClientNum))
        Hide(localClientNum, NOTIFY_COMPASS, DvarSeconds(hud_fade_compass), "Compass", nullptr, "Compass_mp");
}

void CG_HudFadeStance(int localClientNum)
{
    const snapshot_t *snap = NextSnap(localClientNum);
    if (!snap)
        return;
    // A turret stance that matches the player's own stance shows the stance indicator.
    constexpr uint32_t kProneOnTurret = EF_TURRET_PRONE | EF_PRONE;
    constexpr uint32_t kCrouchedOnTurret = EF_TURRET_DUCK | EF_CROUCHING;
    const uint32_t eFlags = static_cast<uint32_t>(snap->ps.eFlags);
    // Both bits of a pair must be set, hence the comparison with the whole mask; a plain non-zero
    // test would also accept a prone player who is on no turret.
    if ((eFlags & kProneOnTurret) == kProneOnTurret || (eFlags & kCrouchedOnTurret) == kCrouchedOnTurret)
        CG_MenuShowNotify(localClientNum, NOTIFY_STANCE);
    Hide(localClientNum, NOTIFY_STANCE, DvarSeconds(CG_FindDvar("hud_fade_stance")), "stance", nullptr, "stance_mp");
}

void CG_HudFadeOffhand(int localClientNum)
{
    if (NextSnap(localClientNum))
        Hide(localClientNum, NOTIFY_OFFHAND, DvarSeconds(hud_fade_offhand), "offhandinfo", nullptr, "offhandinfo_mp");
}

// Unlike the other groups, this one hides only while a popup menu is active, and it doesn't reset
// its time, so the hide repeats on later calls as long as the popup stays up.
void CG_HudFadeObjectiveInfo(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !CG_IsPopupMenuActive(localClientNum))
        return;
    if (cgameGlob->time - cgameGlob->menuNotifyTime[NOTIFY_OBJECTIVE_INFO] > kObjectiveInfoMsec)
        Menus_HideByName(UI_GetContext(localClientNum), "objectiveinfo");
}

void CG_HudFadeSprint(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return;
    if (cgameGlob->nextSnap->ps.pm_type != kPmNoSprintMeter) {
        // The movement type comes from the snapshot, but the meter is judged on the predicted
        // state.
        const player_state_t &ps = cgameGlob->predictedPlayerState;
        if (PM_GetSprintLeft(&ps, cgameGlob->time) < BG_GetMaxSprintTime(&ps))
            CG_MenuShowNotify(localClientNum, NOTIFY_SPRINT);
        // A last start later than the last end means the sprint is still running: start 5000 with
        // end 4000 notifies, start 5000 with end 6000 does not.
        if (ps.sprintState.lastSprintEnd < ps.sprintState.lastSprintStart)
            CG_MenuShowNotify(localClientNum, NOTIFY_SPRINT);
    }
    Hide(localClientNum, NOTIFY_SPRINT, DvarSeconds(hud_fade_sprint), "sprintMeter", nullptr, "sprintMeter_mp");
}

void CG_HudFadeBombHints(int localClientNum)
{
    if (NextSnap(localClientNum))
        Hide(localClientNum, NOTIFY_BOMB_HINTS, DvarSeconds(hud_fade_vehiclecontrols), "RCBombHints", nullptr,
             "RCBombHints");
}

void CG_UpdateHudWindows(int localClientNum)
{
    if (!NextSnap(localClientNum))
        return;
    CG_UpdateButtonNotifications(localClientNum);
    const int newest = CL_GetCurrentCmdNumber(localClientNum);
    user_cmd_t previous{};
    user_cmd_t current{};
    // Requiring newest to be above 1 keeps the previous command's number at 1 or more. If either
    // command can't be fetched, the compass is not notified and simply goes on fading.
    if (newest > 1 && CL_GetUserCmd(localClientNum, newest - 1, &previous) &&
        CL_GetUserCmd(localClientNum, newest, &current) && CG_UserCmdShowsActivity(previous, current))
        CG_MenuShowNotify(localClientNum, NOTIFY_COMPASS);
    CG_HudFadeHealth(localClientNum);
    CG_HudFadeWeaponInfo(localClientNum);
    CG_HudFadeCompass(localClientNum);
    CG_HudFadeStance(localClientNum);
    CG_HudFadeOffhand(localClientNum);
    CG_HudFadeObjectiveInfo(localClientNum);
    CG_HudFadeSprint(localClientNum);
    CG_HudFadeBombHints(localClientNum);
}
