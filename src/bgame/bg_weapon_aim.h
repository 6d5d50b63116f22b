#pragma once
// Where a shot goes and how the view reacts: aiming down the sight and its fraction,
// variable-zoom scopes, holding breath, the anti-quick-scope penalty, the hip spread with its
// minimum and maximum, and the view and gun kick of a shot.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "universal/q_shared.h"

struct pmove_t;
struct pml_t;
struct player_state_t;

// The sight is fully up (fWeaponPosFrac 1).
bool BG_IsFullyAds(const player_state_t *ps);
bool BG_CanAimDownSight(pmove_t *pm, pml_t *pml);
void PM_UpdateAdsFlag(pmove_t *pm, pml_t *pml);
// Leaves the sight: EV_RESET_ADS, and the aim bit of pm_flags cleared.
void PM_ExitAds(player_state_t *ps);
void PM_UpdateAdsFraction(pmove_t *pm, pml_t *pml);

void PM_UpdateVariableZoom(pmove_t *pm);
// A weapon with a variable-zoom attachment, and the zoom step of the player's held weapon (0 when
// it is not held).
bool BG_WeaponHasVariableZoom(Weapon weapon);
// No weapon or attachment field marks an alternate scope: no weapon has one.
bool BG_WeaponHasAlternateScope(Weapon weapon);
int BG_GetWeaponZoomLevel(const player_state_t *ps, Weapon weapon);
bool BG_HasMultipleZoomLevels(const player_state_t *ps);
bool BG_CanChangeZoom(const player_state_t *ps);
bool BG_IsFullyAdsWithOverlay(const player_state_t *ps);

void PM_UpdateHoldBreath(pmove_t *pm, pml_t *pml);
void PM_HoldBreathAfterFire(player_state_t *ps);

void PM_UpdateQuickScope(pmove_t *pm, pml_t *pml, float fractionBefore);
float BG_QuickScopeSpreadAdd(const player_state_t *ps);

void PM_UpdateAimSpreadScale(pmove_t *pm, pml_t *pml);
void PM_AddFireSpread(player_state_t *ps);
void BG_GetWeaponSpread(const player_state_t *ps, Weapon weapon, float *minSpread, float *maxSpread);

// One shot's kick: gunKick (pitch, yaw) is added to, viewKick receives the view angles' kick;
// recoilReduction and lastKickTime are the shooter's stored values, advanced here.
void BG_CalcWeaponRecoil(const player_state_t *ps, float gunKick[2], vec3_t viewKick, int *lastKickTime, bool newShot,
                         float *recoilReduction, int32_t *seed);
float BG_ChargeShotCenterSpeed(const player_state_t *ps, Weapon weapon);
