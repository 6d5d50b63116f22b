#pragma once
// The weapon state machine of a player: the state of each gun, its two timers, the view-model
// animation numbers and the weapon flags, advanced once per movement step for the right gun and
// once more for the left gun of a dual-wield weapon. It changes only the player state and raises
// predictable events; the server game turns those into bullets, grenades and sounds.
#include <cstdint>

#include "bgame/bg_weapon_value.h"

struct pmove_t;
struct pml_t;
struct player_state_t;
struct user_cmd_t;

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

// weapFlags bits of the weapon machine; the upper 32 bits are never touched by it.
enum : uint64_t {
    PWF_RELOAD_REQUEST = 0x1,
    PWF_USING_OFFHAND = 0x2,
    PWF_HOLD_BREATH = 0x4,
    PWF_ZM_NO_ATTACK = 0x8,
    PWF_NO_ADS = 0x20,
    PWF_NIGHTVISION = 0x40,
    PWF_WEAPONS_DISABLED = 0x80,
    PWF_OFFHAND_DISABLED = 0x100,
    PWF_NO_EMPTY_EVENT = 0x200,
    PWF_FIRE_PRESSED = 0x400,
    PWF_FIRE_PRESSED_LEFT = 0x800,
    PWF_DEPLOY_REQUEST = 0x1000,
    PWF_BREAKDOWN_REQUEST = 0x2000,
    PWF_ENTERED_WATER = 0x4000,
    PWF_GUIDED_SHOT = 0x10000,
    PWF_RELOAD_REQUEST_LEFT = 0x20000,
    PWF_OFFHAND_PENDING = 0x40000,
    PWF_RAISE_PENDING = 0x100000,
    PWF_GUIDED_MISSILE_ACTIVE = 0x200000,
    PWF_SWITCHING_TO_SHIELD = 0x400000,
    PWF_PLACEMENT_BLOCKED = 0x2000000,
    PWF_CHARGING = 0x4000000,
    PWF_ZM_ATTACK_OVERRIDE = 0x40000000,
};

// View-model animation numbers the machine starts.
enum : int {
    WEAP_ANIM_IDLE = 0,
    WEAP_ANIM_FIRE = 2,
    WEAP_ANIM_LASTSHOT = 4,
    WEAP_ANIM_ADS_FIRE = 7,
    WEAP_ANIM_ADS_LASTSHOT = 8,
    WEAP_ANIM_CONT_FIRE_IN = 38,
    WEAP_ANIM_CONT_FIRE_LOOP = 39,
    WEAP_ANIM_CONT_FIRE_OUT = 40,
    WEAP_ANIM_GRENADE_PREPARE = 41,
    WEAP_ANIM_MANTLE = 54,
    WEAP_ANIM_JAMMED = 55,
    WEAP_ANIM_LEFT_HIDDEN = 88,
    WEAP_ANIM_TOGGLEBIT = 0x400,
};

// The buttons the weapon machine reads (numbered as in the command's 64-bit set).
enum : int {
    WEAP_BUTTON_ATTACK = 0,
    WEAP_BUTTON_MELEE_ZOOM = 2,
    WEAP_BUTTON_ADS = 11,
    WEAP_BUTTON_HOLD_BREATH = 13,
    WEAP_BUTTON_LEFT_ATTACK = 24,
    WEAP_BUTTON_JAM = 38,
    WEAP_BUTTON_AIRBURST_SET = 51,
    WEAP_BUTTON_AIRBURST_MARK = 52,
};

// Whether a weapon state lies in first..last (the families are ranges of the enumeration).
inline bool BG_IsWeaponStateIn(int state, int first, int last)
{
    return state >= first && state <= last;
}

// The per-step update of the current pass (the left-gun pass while ps->leftGunPass is set).
void PM_UpdateWeapon(pmove_t *pm, pml_t *pml);
// The timers step; true when the pass's delay ran out during this step.
bool PM_AdvanceWeaponTimers(pmove_t *pm, pml_t *pml);
// Back to ready on both hands.
void PM_WeaponIdle(player_state_t *ps);
void PM_ResetWeaponState(player_state_t *ps);

// Starts (restarts, flipping the toggle bit) a view-model animation; only while pm_type is below 10.
void BG_SetWeaponAnim(player_state_t *ps, int anim, bool left);
// Starts the animation only when another one plays on that gun.
void BG_StartWeaponAnimIfNew(player_state_t *ps, int anim, bool left);
int *BG_WeaponStateField(player_state_t *ps, bool left);
Weapon BG_GetViewmodelWeapon(const player_state_t *ps);
Weapon BG_GetCurrentHandWeapon(const player_state_t *ps);
bool BG_LeftGunActive(const player_state_t *ps);
// The weapon is being raised (also the raise of an alternate switch).
bool BG_IsWeaponRaising(const player_state_t *ps);
// The player's night-vision flag (PWF_NIGHTVISION).
bool BG_IsNightVisionOn(const player_state_t *ps);
// Whether the timer of the right (left false) or left gun runs.
bool BG_WeaponTimeRunning(const player_state_t *ps, bool left);
bool BG_WeaponIsMeleeCapable(Weapon weapon);
bool BG_WeaponBlocksProne(Weapon weapon);
bool BG_WeaponHasBayonet(Weapon weapon);
bool BG_WeaponIsOverheatWeapon(Weapon weapon);
bool BG_WeaponHasGunModel(Weapon weapon);
// Prints "(time) " and the text on the animation channel when the server traces this player.
void PM_WeaponDebugPrint(const player_state_t *ps, const char *text);
// Zombies mode: the game forbids firing and melee (grenades and mines excepted); a cooking
// grenade is let go.
bool PM_ZombiesAttackBlocked(player_state_t *ps);
