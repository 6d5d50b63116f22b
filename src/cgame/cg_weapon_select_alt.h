#pragma once
// Alternate weapon modes: which weapon the alternate-mode toggle leads to, the next held weapon of
// a kind, whether the toggle may run now, and the weapon-lock state the menus read.
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"

struct CgameGlobals;

// What the client has selected, and per held slot the primary weapon an alternate mode returns
// to. The weapon-switch code fills them; zeroed with the client game's records.
struct cg_weapon_select_t {
    Weapon altReturnWeapon[MAX_HELD_WEAPONS];
};

// Null where no local client exists.
cg_weapon_select_t *CG_GetWeaponSelectState(int localClientNum);
void CG_ClearWeaponSelectState();

// The next held weapon of inventoryType after current (in held-slot order, wrapping), 0 when none.
Weapon CG_FindNextHeldWeapon(const player_state_t *ps, int inventoryType, Weapon current, bool forward,
                             bool needAmmo, bool needAltWeapon);
Weapon CG_GetAltModeReturnWeapon(const CgameGlobals *cgameGlob, const player_state_t *ps, Weapon altWeapon);
Weapon CG_GetAltModeSwitchTarget(const CgameGlobals *cgameGlob, const player_state_t *ps, Weapon weapon);
// The weapon the toggle would select now (0: none); primaryOut (may be null) gets the primary
// whose alternate mode that is when the toggle moves to another held weapon.
Weapon CG_GetAltWeaponToggleTarget(int localClientNum, const CgameGlobals *cgameGlob, Weapon *primaryOut);
bool CG_CanToggleAltWeapon(const player_state_t *ps);

// The menu expressions' weapon-lock state of the local player.
bool CG_IsAdsJavelin(int localClientNum);
bool CG_WeapLockBlink(int localClientNum, float rate);
bool CG_WeapAttackTop(int localClientNum);
bool CG_WeapAttackDirect(int localClientNum);
