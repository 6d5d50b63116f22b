#pragma once
// Player methods over the weapons a player holds: pickup blocking, the held model variant and
// render options, the off-hand state, placing a carried turret and planting a riot shield.
#include "bgame/bg_weapon_value.h"
#include "clientscript/scr_entity.h"
#include "universal/q_shared.h"

struct player_state_t;

void PlayerCmd_SetBlockWeaponPickup(scr_entref_t entref);
void PlayerCmd_SetHeldWeaponModel(scr_entref_t entref);
void PlayerCmd_UpdateWeaponOptions(scr_entref_t entref);
void PlayerCmd_IsUsingOffhand(scr_entref_t entref);
void PlayerCmd_ForceOffhandEnd(scr_entref_t entref);
void PlayerCmd_ForceGrenadeThrow(scr_entref_t entref);
// The placement array of the turret the player carries: "result", "origin" and "angles".
void PlayerCmd_CanPlayerPlaceTurret(scr_entref_t entref);
// Where the player's riot shield would be planted: "result", and "origin" and "angles" when it may
// be; argument "deploy_riotshield" turns the placement's debug output on.
void PlayerCmd_CanPlaceRiotShield(scr_entref_t entref);
// deployriotshield(owner, shield): the owner's shield in hand becomes the item under the planted
// shield entity; returns the item.
void GScr_DeployRiotShield();

// A held or readying off-hand is let go at once: its throw starts with the off-hand's fire time.
void G_ForceOffhandHold(player_state_t *ps);

// A placement test's answer for script: "result", with "origin" and "angles" when asked.
void G_PushPlacementArray(bool placed, const vec3_t origin, const vec3_t angles, bool withPlace);

// The weapon a name gives, registering a known weapon on first use; index 0 for an unknown name.
Weapon Scr_RegisteredWeapon(const char *name);
// Argument 0's weapon-name check: nothing when valid; else the argument error naming "none" as
// not valid or any other name as not precached.
void Scr_ReportWeaponNameError(bool valid, const char *weaponName);
