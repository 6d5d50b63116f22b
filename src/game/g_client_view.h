#pragma once
// Where a player's eye is and where the player looks, for every state a player can be in, and
// the small client utilities used across the game.
#include "bgame/bg_player_state.h"
#include "game/g_local.h"
#include "game/g_means_of_death.h"

void G_GetPlayerViewOrigin(const player_state_t *ps, vec3_t out, bool ignoreLinkTag);
void G_GetPlayerEyeOrigin(const player_state_t *ps, vec3_t out);
void G_GetPlayerViewOriginIgnoringLink(const player_state_t *ps, vec3_t out);
void G_GetPlayerViewDirection(const game_entity_t *ent, vec3_t forward, vec3_t right, vec3_t up);
void G_GetPlayerGunDirection(const game_entity_t *ent, vec3_t forward, vec3_t right, vec3_t up);
bool G_IsBulletMeansOfDeath(int meansOfDeath);
// The clip size and the maximum ammunition of a weapon index (the latter in clips when the
// definition counts it so).
int G_GetWeaponClipCount(int weaponIndex);
int G_GetWeaponMaxAmmoCount(int weaponIndex);
// Held-weapon flags; a weapon not held changes nothing. The dual-magazine flag stays 0 for a
// weapon without a dual magazine.
void G_SetHeldWeaponDualMagFlag(player_state_t *ps, Weapon weapon, bool value);
void G_SetEverHadWeapon(player_state_t *ps, Weapon weapon, bool value);
void G_SetEverHadWeaponAll(player_state_t *ps, bool value);
void BG_SetPerk(uint32_t *perks, int perkIndex);
void BG_UnsetPerk(uint32_t *perks, int perkIndex);
// The distance from b to a; out is the unit vector from b to a (zero for coinciding points).
float Vec3DirectionAndDistance(const vec3_t a, const vec3_t b, vec3_t out);
