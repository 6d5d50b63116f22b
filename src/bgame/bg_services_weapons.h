#pragma once
// What movement and the entity-state copy ask of the weapon parts not built yet: the weapon
// state machine, aiming, spread and switching, and the few definition queries movement reads.
// No weapon definition is loaded, so every weapon reads as the empty weapon: no perks, no sight,
// nothing freezes movement, full move speed, no ammunition in the clip; the weapon passes change
// nothing.
#include <cstdint>

#include "bgame/bg_services_cmd.h"

struct pmove_t;
struct pml_t;
struct player_state_t;
struct PlayerHeldWeapon;

enum weaponstate_t : int {
    WEAPON_READY = 0,
    WEAPON_RAISING = 1,
    WEAPON_RAISING_ALTSWITCH = 2,
    WEAPON_DROPPING = 3,
    WEAPON_DROPPING_QUICK = 4,
    WEAPON_DROPPING_ALTSWITCH = 5,
    WEAPON_FIRING = 6,
    WEAPON_RECHAMBER_START = 7,
    WEAPON_RECHAMBERING = 8,
    WEAPON_RELOADING_RIGHT = 9,
    WEAPON_RELOADING_LEFT = 10,
    WEAPON_RELOADING = 11,
    WEAPON_RELOADING_INTERUPT = 12,
    WEAPON_RELOAD_START = 13,
    WEAPON_RELOAD_START_RECHAMBER = 14,
    WEAPON_RELOAD_START_INTERUPT = 15,
    WEAPON_RELOAD_END = 16,
    WEAPON_RELOAD_QUICK = 17,
    WEAPON_RELOAD_QUICK_EMPTY = 18,
    WEAPON_MELEE_INIT = 19,
    WEAPON_MELEE_FIRE = 20,
    WEAPON_MELEE_END = 21,
    WEAPON_OFFHAND_INIT = 22,
    WEAPON_OFFHAND_PREPARE = 23,
    WEAPON_OFFHAND_START = 24,
    WEAPON_OFFHAND_DETONATE = 25,
    WEAPON_OFFHAND_HOLD = 26,
    WEAPON_OFFHAND = 27,
    WEAPON_OFFHAND_FORCE_END = 28,
    WEAPON_OFFHAND_END = 29,
    WEAPON_RIOTSHIELD_PREPARE = 30,
    WEAPON_RIOTSHIELD_START = 31,
    WEAPON_RIOTSHIELD_HOLD = 32,
    WEAPON_RIOTSHIELD = 33,
    WEAPON_RIOTSHIELD_END = 34,
    WEAPON_DETONATING = 35,
    WEAPON_SPRINT_RAISE = 36,
    WEAPON_SPRINT_LOOP = 37,
    WEAPON_SPRINT_DROP = 38,
    WEAPON_CONT_FIRE_IN = 39,
    WEAPON_CONT_FIRE_LOOP = 40,
    WEAPON_CONT_FIRE_OUT = 41,
    WEAPON_NIGHTVISION_WEAR = 42,
    WEAPON_NIGHTVISION_REMOVE = 43,
    WEAPON_DEPLOYING = 44,
    WEAPON_DEPLOYED = 45,
    WEAPON_BREAKING_DOWN = 46,
    WEAPON_SWIM_IN = 47,
    WEAPON_SWIM_OUT = 48,
    WEAPON_DTP_IN = 49,
    WEAPON_DTP_LOOP = 50,
    WEAPON_DTP_OUT = 51,
    WEAPON_SLIDE_IN = 52,
    WEAPON_FIRING_LEFT = 53,
    WEAPON_FIRING_BOTH = 54,
    WEAPON_JAMMED = 55,
    WEAPON_LOWREADY_RAISE = 56,
    WEAPON_LOWREADY_LOOP = 57,
    WEAPON_LOWREADY_DROP = 58,
    WEAPON_CRAWL_IN = 59,
    WEAPON_CRAWL_FORWARD = 60,
    WEAPON_CRAWL_BACK = 61,
    WEAPON_CRAWL_RIGHT = 62,
    WEAPON_CRAWL_LEFT = 63,
    WEAPON_CRAWL_OUT = 64,
};

// weapFlags bits movement reads and writes.
enum : uint64_t {
    PWF_ZM_NO_ATTACK = 0x8,
    PWF_NIGHTVISION = 0x40,
    PWF_BREAKDOWN_REQUEST = 0x2000,
};

enum : int {
    WEAPINVENTORY_ALTMODE = 3,
};

// The index byte of a packed weapon value.
inline int BG_GetWeaponIndex(Weapon weapon)
{
    return static_cast<int>(weapon.weaponData & 0xFF);
}

// The weapon state machine and aiming.
void PM_UpdateWeapon(pmove_t *pm, pml_t *pml);
void PM_UpdateAdsFlag(pmove_t *pm, pml_t *pml);
void PM_UpdateAdsFraction(pmove_t *pm, pml_t *pml);
void PM_UpdateAimSpreadScale(pmove_t *pm, pml_t *pml);
void PM_UpdateSpinLerp(pmove_t *pm, pml_t *pml);
void PM_ResetWeaponState(player_state_t *ps);
void PM_CheckWeaponSwitchSpecial(pmove_t *pm, pml_t *pml);
// Leaves the sight: EV_RESET_ADS, and the aim bit of pm_flags cleared.
void PM_ExitAds(player_state_t *ps);
// Whether the weapon in hand may be lowered when a prone player starts to crawl.
bool PM_CanLowerWeaponForMovement(const player_state_t *ps);

// Weapon queries.
bool BG_WeaponsDisabledInVehicle(int eFlags);
int BG_GetCurrentClipAmmo(const player_state_t *ps);
bool BG_WeaponOverheated(const player_state_t *ps, Weapon weapon);
// Whether the timer of the right (left false) or left gun runs.
bool BG_WeaponTimeRunning(const player_state_t *ps, bool left);
Weapon BG_GetDualWieldWeapon(Weapon weapon);
// The held-weapon slot holding exactly this weapon; null for weapon 0 or a weapon not held.
PlayerHeldWeapon *BG_GetHeldWeapon(player_state_t *ps, Weapon weapon);
// The two perk words of the weapon's variant and attachments, ORed into perks.
void BG_GetWeaponPerks(Weapon weapon, uint32_t perks[2]);
float BG_GetAdsMoveSpeedScale(Weapon weapon);

// Definition fields.
bool BG_WeaponCanAimDownSight(Weapon weapon);
bool BG_WeaponFreezesMovementWhenFiring(Weapon weapon);
bool BG_WeaponHasUnlimitedAmmo(Weapon weapon);
float BG_GetWeaponMoveSpeedScale(Weapon weapon);
int BG_GetWeaponFireType(Weapon weapon);
int BG_GetWeaponInventoryType(Weapon weapon);
