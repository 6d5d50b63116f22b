#pragma once
// Changing the weapon in hand: the command's request, the put-away (drop) and the raise with
// their quick, empty, first and alternate-mode variants, the cases that put the weapon away with
// no replacement (mantling, disabled weapons, vehicles), and giving and taking held weapons.
#include "bgame/bg_weapon_value.h"

struct pmove_t;
struct pml_t;
struct player_state_t;
struct user_cmd_t;
struct WeaponDef;

// The command's weapon, or none when its index is not a registered weapon.
Weapon BG_CommandWeapon(const user_cmd_t *cmd);
Weapon BG_CommandOffhandWeapon(const user_cmd_t *cmd);

void PM_CheckWeaponSwitchRequest(pmove_t *pm, pml_t *pml);
void PM_CheckWeaponSwitchSpecial(pmove_t *pm, pml_t *pml);
void PM_StartWeaponSwitch(pmove_t *pm, pml_t *pml, Weapon newWeapon, bool quick);
// The timeout of the dropping states.
void PM_CompleteWeaponSwitch(pmove_t *pm, pml_t *pml);
void PM_StartRaise(player_state_t *ps, int anim, int time, float spread, bool alternate);
// The timeout of the raising states.
void PM_CompleteRaise(player_state_t *ps);

bool BG_UseQuickSwitch(Weapon oldWeapon, Weapon newWeapon, int state);
bool BG_IsAltModeSwitch(const player_state_t *ps, Weapon oldWeapon, Weapon newWeapon);
bool BG_AreAdsOnlyAltPair(Weapon a, Weapon b);
Weapon BG_ValidateAltModeWeapon(player_state_t *ps, bool keep, Weapon weapon);
bool BG_SwitchAnimatesWeapon(const WeaponDef *def, int state);
int BG_CountPrimaryWeapons(const player_state_t *ps);
bool BG_HasMultiplePrimaries(const player_state_t *ps);
bool BG_WeaponsDisabledInVehicle(int eFlags);
bool BG_PlayerWeaponsDisabledInVehicle(const player_state_t *ps);

// Giving and taking held weapons.
bool BG_TakePlayerWeapon(player_state_t *ps, Weapon weapon);
bool BG_HoldWeapon(player_state_t *ps, Weapon weapon);
void BG_ClearHeldWeaponSlots(player_state_t *ps, Weapon weapon);
// Some held weapon draws on the same reserve as this one.
bool BG_PlayerHasAmmoWeapon(const player_state_t *ps, Weapon weapon);
// Takes away a used-up clip-only weapon (not a detonator, plantable or inventory weapon).
void BG_RemoveEmptyClipOnlyWeapon(player_state_t *ps, Weapon weapon);
