#pragma once
// Which weapon the local player wants in hand, and how the keys, action slots, server commands
// and empty weapons change that choice. The switch itself comes back in the player state; the
// selection and the extra button bits travel with the user commands.
#include <cstdint>

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_value.h"

struct CgameGlobals;

enum : uint32_t {
    // Extra button word 0.
    CG_EXTRA_BUTTON_NIGHT_VISION = 0x2000u,
    CG_EXTRA_BUTTON_TURRET_ACTION_SLOT = 0x4000000u,
    // Extra button word 1; action slot s sets 0x40000 >> s.
    CG_EXTRA_BUTTON_ACTION_SLOT_0 = 0x40000u,
    CG_EXTRA_BUTTON_CANCEL_OFFHAND = 0x4000u,
};

enum : int {
    CG_HINT_WEAPON_NO_AMMO = 1,
    CG_HINT_CANT_EQUIP_WHILE_PRONE = 13,
};

// What the switching keeps beside the selection record of the alternate modes.
struct cg_weapon_switch_t {
    int32_t weaponSelectTime;
    Weapon lastPrimaryWeapon;
    bool weaponSwitchPending;
    uint32_t extraButtons[2];
    int32_t lastActionSlotUseTime;
};

// Null where no local client exists.
cg_weapon_switch_t *CG_GetWeaponSwitchState(int localClientNum);
void CG_ClearWeaponSwitchState();
void CG_RegisterWeaponSwitchDvars();
// The extra button bits of the next user command; handing them over clears them.
void CG_TakeExtraButtons(int localClientNum, uint32_t buttons[2]);
// Each frame: the view's weapon selection, the off-hand selection and, for an alternate mode, the
// primary it belongs to go to the client for the next user commands.
void CG_HandOverWeaponSelection(int localClientNum);
// The raise events end a pending switch.
void CG_ClearWeaponSwitchPending(int localClientNum);

void CG_SelectWeaponForState(int localClientNum, const player_state_t *ps, Weapon weapon);
void CG_SelectWeapon(int localClientNum, Weapon weapon);
bool CG_CycleWeapon(int localClientNum, bool forward, bool needAmmo);
bool CG_CanCycleWeapon(CgameGlobals *cgameGlob);
bool CG_CancelOffhandHold(CgameGlobals *cgameGlob);
void CG_WeaponCycleCommand(int localClientNum, bool forward);
void CG_NextWeapon_f();
void CG_PrevWeapon_f();
bool CG_ToggleAltWeapon(int localClientNum, bool fromAim);
void CG_ToggleAdsAltWeapon(int localClientNum);
bool CG_SelectWeaponDirect(int localClientNum, Weapon weapon);
void CG_SwitchFromEmptyWeapon(int localClientNum);
void CG_ReturnToLastPrimary(int localClientNum);
bool CG_CanUseActionSlot(CgameGlobals *cgameGlob);
// The key commands "+actionslot n" and "-actionslot n" (slot 0..3); the analog value is unused.
void CG_ActionSlotDown(int localClientNum, int slot, float analogValue);
void CG_ActionSlotUp(int localClientNum, int slot);
bool CG_SelectInventoryWeapon(int localClientNum);
// The selected weapon's value for the client's inventory-key test; 0 without a client game.
int CG_GetSelectedWeaponIndex(int localClientNum);

bool CG_HasAltModeBaseWeapon(int localClientNum, Weapon altWeapon);
bool CG_UpdateAltModeReturns(const player_state_t *ps, CgameGlobals *cgameGlob, Weapon oldWeapon, Weapon newWeapon);
void CG_SetAltModeReturn(const player_state_t *ps, CgameGlobals *cgameGlob, Weapon altWeapon, Weapon primary);
bool CG_ClearAltModeReturn(CgameGlobals *cgameGlob, const player_state_t *ps, Weapon weapon);
Weapon CG_GetPrimaryForWeapon(CgameGlobals *cgameGlob, const player_state_t *ps, Weapon weapon);
