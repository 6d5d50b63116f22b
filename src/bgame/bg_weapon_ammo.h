#pragma once
// Held weapons and their ammo: which held slot owns a weapon's clip and reserve, clip sizes with
// attachments, reload transfers, shared ammo caps, and the ammo, clip and cap registries that
// fill while weapons register.
#include <cstdint>

#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapons.h"

struct player_state_t;
struct PlayerHeldWeapon;
struct WeaponDef;
struct WeaponVariantDef;

enum : int {
    MAX_AMMO_TYPES = 256,
    MAX_CLIP_TYPES = 256,
    MAX_SHARED_AMMO_CAPS = 256,
};

extern WeaponVariantDef *bg_weapAmmoTypes[MAX_AMMO_TYPES];
extern int bg_numAmmoTypes;
extern WeaponVariantDef *bg_weapClips[MAX_CLIP_TYPES];
extern int bg_numWeapClips;
extern WeaponDef *bg_sharedAmmoCaps[MAX_SHARED_AMMO_CAPS];
extern int bg_numSharedAmmoCaps;

Weapon BG_GetClipOwnerWeapon(Weapon weapon);
Weapon BG_GetAmmoOwnerWeapon(Weapon weapon);
bool BG_IsLeftHandDualWieldWeapon(Weapon weapon);

int BG_GetHeldWeaponSlot(const player_state_t *ps, Weapon weapon);
// The held-weapon slot holding exactly this weapon; null for weapon 0 or a weapon not held.
PlayerHeldWeapon *BG_GetHeldWeapon(player_state_t *ps, Weapon weapon);

int BG_GetClipSize(Weapon weapon);
// The definition's maximum ammunition, counted in clips when it says so.
int BG_GetMaxAmmo(Weapon weapon);
bool BG_WeaponIsClipOnly(Weapon weapon);
int BG_GetAmmoInClip(const player_state_t *ps, Weapon weapon);
int BG_GetAmmoNotInClip(const player_state_t *ps, Weapon weapon);
int BG_GetTotalAmmo(const player_state_t *ps, Weapon weapon);
int BG_SetAmmoInClip(player_state_t *ps, Weapon weapon, int count);
int BG_AddAmmoToClip(player_state_t *ps, Weapon weapon, int delta);
int32_t *BG_SetAmmoInPool(player_state_t *ps, Weapon weapon, int count);
void BG_AddAmmoToPool(player_state_t *ps, Weapon weapon, int delta);
int BG_GetMaxPoolAmmo(const player_state_t *ps, Weapon weapon, Weapon excluded);
int BG_GetAmmoRoomLeft(const player_state_t *ps, Weapon weapon);
int BG_GetSharedAmmoTotal(const player_state_t *ps, Weapon weapon);
// Moves rounds from the reserve into the clip of the hand being reloaded; true when any moved.
bool BG_ReloadAmmo(player_state_t *ps);
void BG_UseAmmo(player_state_t *ps, Weapon weapon, int count);
int BG_GetCurrentClipAmmo(const player_state_t *ps);
bool BG_IsCurrentClipEmpty(const player_state_t *ps);
int BG_GetSharedAmmoCap(int capIndex);
void BG_SetupWeaponAmmo(int weaponIndex);
void BG_InitWeaponAmmo();
// Forgets the ammo, clip and shared-cap tables: their entries are the weapons the game's hunk held.
void BG_ClearWeaponAmmo();
