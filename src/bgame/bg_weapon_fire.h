#pragma once
// The fire path of the weapon machine: the trigger buttons, single shots, bursts, full auto,
// stacked fire, the minigun and jetgun spin, charge shots, continuous fire, fuel tanks, jams,
// lock-on hints, grenades and mines in the main hand, ammunition per shot and the fire events
// on which the server game fires bullets and projectiles.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_props.h"

struct pmove_t;
struct pml_t;
struct player_state_t;
struct WeaponDef;

enum : int {
    FIRETYPE_FULLAUTO = 0,
    FIRETYPE_STACKED = 6,
    FIRETYPE_MINIGUN = 7,
    FIRETYPE_CHARGESHOT = 8,
    FIRETYPE_JETGUN = 9,
    // Shot counts stop here.
    MAX_WEAPON_SHOT_COUNT = 7,
};

bool BG_IsGrenadeOrMine(Weapon weapon);
// The button (numbered in the command's 64-bit set) that fires this gun.
int BG_GetFireButtonIndex(Weapon weapon, const pmove_t *pm, bool left);
void PM_LatchFireButtons(pmove_t *pm);
bool BG_FireButtonNewlyPressed(const player_state_t *ps);
bool BG_BurstComplete(const player_state_t *ps, Weapon weapon);
bool BG_BurstInProgress(const player_state_t *ps);
bool BG_TriggerHeldAfterPull(int state, const pmove_t *pm, const WeaponDef *weapDef, Weapon weapon);
// Whether this pass fires now.
bool PM_CheckFireButton(pmove_t *pm, bool delayExpired, bool keepState, bool left);
void PM_FireWeaponStep(pmove_t *pm, pml_t *pml, bool delayExpired);
void PM_StartFiring(pmove_t *pm, pml_t *pml, bool delayExpired);
int BG_AmmoPerShot(const player_state_t *ps, Weapon weapon);
void BG_GetBarrelRange(const WeaponDef *weapDef, int shot, int *firstBarrel, int *barrelCount);

// Heat of overheat weapons and the fuel clock of fuel-tank weapons, kept in the held record.
bool BG_WeaponOverheated(const player_state_t *ps, Weapon weapon);
float BG_GetWeaponHeat(player_state_t *ps, Weapon weapon);
void BG_AddWeaponHeat(player_state_t *ps, Weapon weapon, float amount);
int BG_GetWeaponFuel(player_state_t *ps, Weapon weapon);
void BG_SetWeaponFuel(player_state_t *ps, Weapon weapon, int fuelTime);
void BG_AddWeaponFuel(player_state_t *ps, Weapon weapon, int amount);

// Per-step updates of the fire path.
void PM_UpdateSpinLerp(pmove_t *pm, pml_t *pml);
void PM_UpdateChargeShot(pmove_t *pm, pml_t *pml);
void PM_ClearChargeShot(player_state_t *ps);
bool BG_ChargeShotReadyToFire(const pmove_t *pm);
void PM_UpdateAirburstRangeFinder(pmove_t *pm);
void PM_Weapon_CheckForAirburstDistance(pmove_t *pm);
void PM_Weapon_CheckForFuelTank(pmove_t *pm, pml_t *pml);
void PM_Weapon_CheckForContinuousFire(pmove_t *pm, pml_t *pml);
// State 39 timed out: the loop (state 40) fires through the fire path.
void PM_ContinuousFireLoop(pmove_t *pm);
