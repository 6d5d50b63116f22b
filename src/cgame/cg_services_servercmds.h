#pragma once
// What the server's commands and config strings ask of the online layer, the HUD, the weapons,
// the menus, the renderer and the dynamic entities before those are built here.
// Each call is noted, so that the client game's side of a command can be seen to ask for it.
#include <string>
#include <vector>

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapons.h"
#include "universal/q_shared.h"

// Online services.
void Live_UnlockAchievement(const char *name);
void LiveTracker_UpdateLocalUser(int event, int value);
// True when the upload started.
bool LiveLeaderboard_UploadStats(int controller);
void LiveLeaderboard_SetLeagueResult(int controller, int a, int b);
void LiveLeaderboard_SetLeaderboardDefs(int localClientNum, const char *text);

// HUD and overlays.
void CG_ResetHudForMap();

// Weapons.
void CG_WeaponPickupNotice(int localClientNum, const player_state_t *ps, Weapon weapon);

// Menus: the active in-game menu closes and no menu is active.
void UI_CloseInGameMenu(int localClientNum);

// Renderer: the value of config string 7 and the client's fog.
void R_SetServerRenderFloat(float value);
void R_BuildClientFog(int localClientNum, const float *values);
void R_SetClientFogTransition(int localClientNum, bool on, int startTime, int transitionMs);

// Dynamic entities: a pose the server sets.
void DynEntCl_SetPoseFromServer(int id, int type, const vec3_t origin, const vec3_t angles);

// Test-only: the calls above since the last clear, oldest first, as "Name arg arg".
const std::vector<std::string> &CG_ServiceCallsForTest();
void CG_ClearServiceCallsForTest();
