#pragma once
// What the view, its cameras and the field of view ask of the client game's weapons, the kill
// camera and the shared game's view offsets before those are built.
#include "bgame/bg_player_state.h"
#include "bgame/bg_services_cmd.h"
#include "client/cl_cgame.h"

struct CgameGlobals;

// The weapon the local view shows; the player state's weapon until vehicle seats and turrets
// have their own.
Weapon CG_GetPlayerViewWeapon(const player_state_t *ps, int localClientNum);
// The guided missile the player controls; weapon 0 while no missile camera exists.
Weapon CG_GetMissileCameraWeapon(int localClientNum);
// The kill camera runs and follows an entity.
bool CG_IsKillCamActive(int localClientNum);
// The zoom queries of a weapon the shared game does not answer yet: no alternate scope, no
// weapon-based variable zoom, and the player state's zoom selection as its level.
bool BG_WeaponHasAlternateScope(Weapon weapon);
bool BG_WeaponHasVariableZoom(Weapon weapon);
int BG_GetWeaponZoomLevel(const player_state_t *ps, Weapon weapon);
// The view-angle offsets of the first-person view (pitch, yaw, roll), added to angles; none yet.
void BG_AddViewAngleOffsets(const player_state_t *ps, const CgameGlobals *cgameGlob, vec3_t angles);

// The reticle code shows the weapon's sight overlay now.
bool CG_IsAdsOverlayShown(int localClientNum, Weapon weapon);
