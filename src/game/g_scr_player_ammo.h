#pragma once
// Player methods over ammunition and the weapon state machine: start and maximum ammo, clip and
// reserve counts, the firing, melee, switch, reload and grenade states, barrel spin, overheating,
// lock-on parameters and the spread override.
#include "bgame/bg_weapon_value.h"
#include "clientscript/scr_entity.h"

struct game_entity_t;
struct player_state_t;

// The start ammo of the weapon and its alternate and dual-wield companions; noFill keeps the
// clips as they are.
void G_GivePlayerStartAmmo(game_entity_t *player, Weapon weapon, bool noFill);
int G_GetStartAmmoShortfall(const player_state_t *ps, Weapon weapon);

void PlayerCmd_GiveStartAmmo(scr_entref_t entref);
void PlayerCmd_GiveMaxAmmo(scr_entref_t entref);
void PlayerCmd_GetFractionStartAmmo(scr_entref_t entref);
void PlayerCmd_GetFractionMaxAmmo(scr_entref_t entref);
void PlayerCmd_SetWeaponAmmoClip(scr_entref_t entref);
void PlayerCmd_SetWeaponAmmoStock(scr_entref_t entref);
void PlayerCmd_GetWeaponAmmoClip(scr_entref_t entref);
void PlayerCmd_GetWeaponAmmoStock(scr_entref_t entref);
void PlayerCmd_AnyAmmoForWeaponModes(scr_entref_t entref);
void PlayerCmd_IsFiring(scr_entref_t entref);
void PlayerCmd_IsMeleeing(scr_entref_t entref);
void PlayerCmd_IsSwitchingWeapons(scr_entref_t entref);
void PlayerCmd_IsReloading(scr_entref_t entref);
void PlayerCmd_IsThrowingGrenade(scr_entref_t entref);
void PlayerCmd_HasAGrenadePulledBack(scr_entref_t entref);
void PlayerCmd_GetCurrentWeaponSpinLerp(scr_entref_t entref);
void PlayerCmd_SetCurrentWeaponSpinLerp(scr_entref_t entref);
void PlayerCmd_IsWeaponOverheating(scr_entref_t entref);
void PlayerCmd_SetWeaponOverheating(scr_entref_t entref);
void PlayerCmd_SetWeaponHeatPercent(scr_entref_t entref);
void PlayerCmd_WeaponPlayEjectBrass(scr_entref_t entref);
void PlayerCmd_GetLockOnRadius(scr_entref_t entref);
void PlayerCmd_GetLockOnSpeed(scr_entref_t entref);
void PlayerCmd_PlayerAds(scr_entref_t entref);
void PlayerCmd_SetSpreadOverride(scr_entref_t entref);
void PlayerCmd_ResetSpreadOverride(scr_entref_t entref);
