#pragma once
// What the view, its cameras and the field of view ask of the client game's weapons, the kill
// camera and the shared game's view offsets before those are built.
#include "bgame/bg_player_state.h"
#include "bgame/bg_services_cmd.h"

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

// The client's view angles, from which its next user commands are built, and the clamp of one
// component.
void CL_SetViewAngles(int localClientNum, const vec3_t angles);
void CL_ClampViewAngle(int localClientNum, int component, float min, float max);
// The reticle code shows the weapon's sight overlay now.
bool CG_IsAdsOverlayShown(int localClientNum, Weapon weapon);
