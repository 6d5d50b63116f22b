#pragma once
// The local player's first-person weapon: its console variables, where it sits in front of the
// eye each frame, and the aim-down-sight bookkeeping the camera and the reticle read.
#include "bgame/bg_weapon_view.h"
#include "universal/q_shared.h"

struct CgameGlobals;
struct dvar_t;
struct player_state_t;

// The placement of the view weapon handed to the scene.
struct cg_weapon_placement_t {
    vec4_t quat;
    vec3_t origin;
    float scale;
};

extern const dvar_t *cg_gun_x;
extern const dvar_t *cg_gun_y;
extern const dvar_t *cg_gun_z;
extern const dvar_t *cg_cullBullets;
extern const dvar_t *cg_minCullBulletDist;
extern const dvar_t *cg_cullBulletAngle;
extern const dvar_t *cg_weaponSimulateFireAnims;
extern const dvar_t *vehicleMouseExtraTurnSpeed;

void CG_RegisterWeaponDvars();

// The aiming-in flag: set when the sights are fully down, cleared when fully up.
void CG_TrackAdsTransition(const player_state_t *ps, CgameGlobals *cgameGlob);
// The shared view-weapon routine's input from the client globals, and its kept state back.
void CG_FillWeaponViewState(weaponViewState_t *ws, CgameGlobals *cgameGlob);
void CG_StoreWeaponViewState(CgameGlobals *cgameGlob, const weaponViewState_t *ws);
// On entry the placement's origin holds the local offset and angles the angle offsets; on return
// the placement is in world space and angles the gun's final angles.
void CG_CalculateViewWeaponPlacement(cg_weapon_placement_t *placement, CgameGlobals *cgameGlob, vec3_t angles);

// The per-frame view-weapon step after the camera: places the weapon, or without a view-model
// weapon makes the gun angles the view's. The placement is kept for the scene.
void CG_AddViewWeapon(int localClientNum);
// The placement of the last frame's view weapon.
const cg_weapon_placement_t *CG_GetViewWeaponPlacement(int localClientNum);
