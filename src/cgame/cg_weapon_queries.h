#pragma once
// Which weapon the local view shows (the hand's, a vehicle seat's or a turret's), whether a
// missile or a remote view replaces it, and a weapon lookup by full name among those registered.
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"

Weapon CG_GetPlayerViewWeapon(const player_state_t *ps, int localClientNum);
Weapon CG_GetViewTurretWeapon(int localClientNum);
Weapon CG_GetVehicleSeatWeapon(const player_state_t *ps, int localClientNum);
Weapon CG_GetMeleeAttackWeapon(const player_state_t *ps, int localClientNum);
Weapon CG_GetClientWeapon(int clientNum, int localClientNum);
bool CG_TurretHasAdsOverlay(int localClientNum);
// The Hellfire-type missile the player steers: its weapon, 0 when the player steers none.
Weapon CG_GetMissileCameraWeapon(int localClientNum);
bool CG_IsGuidedMissileView(const player_state_t *ps);
bool CG_IsRemoteViewActive(int localClientNum);
bool CG_HasEFlags2Bit4(const player_state_t *ps);
Weapon CG_GetWeaponForName(const char *name);
void CG_DumpViewModelAnims(int localClientNum);
