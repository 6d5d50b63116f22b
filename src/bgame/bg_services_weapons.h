#pragma once
// What the weapon machine and movement ask of the weapon families not built yet: melee, the
// riot shield and the movement-driven states (sprint, dive, slide, crawl, swim, deploy, night vision), the
// idle sway clock, and the mantle's weapon rule. Until they exist each leaves the player state as
// it is: no check starts anything, no state step changes anything. The machine itself, firing
// and aiming are in bg_weapon_state.h, bg_weapon_fire.h and bg_weapon_aim.h.
#include <cstdint>

#include "bgame/bg_services_cmd.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"

struct pmove_t;
struct pml_t;
struct player_state_t;

// The riot shield's timeout steps (states 30 to 32).
void PM_Weapon_RiotShieldStateStep(pmove_t *pm, pml_t *pml, int state, bool delayExpired);

// Melee, the riot shield and the movement-driven states.
void PM_Weapon_CheckForNightVision(pmove_t *pm, pml_t *pml);
void PM_Weapon_CheckForSprint(pmove_t *pm, pml_t *pml);
void PM_Weapon_CheckForDtp(pmove_t *pm, pml_t *pml);
void PM_Weapon_CheckForSlide(pmove_t *pm, pml_t *pml);
void PM_Weapon_CheckForDeploy(pmove_t *pm, pml_t *pml);
void PM_Weapon_CheckForRiotShield(pmove_t *pm, pml_t *pml);
void PM_Weapon_CheckForMelee(pmove_t *pm, pml_t *pml, bool delayExpired);
void PM_Weapon_CheckForMantle(pmove_t *pm, pml_t *pml);
void PM_Weapon_CheckForCrawl(pmove_t *pm, pml_t *pml);
// The melee, sprint, swim, dive and crawl states' timeout steps (states 19, 20, 36, 47 to 50, 59
// to 63), for the gun of the current pass.
void PM_Weapon_MovementStateStep(pmove_t *pm, pml_t *pml, int state);
// Whether the weapon in hand may be lowered when a prone player starts to crawl.
bool PM_CanLowerWeaponForMovement(const player_state_t *ps);

// The weapon view state's idle sway clock.
void PM_UpdateWeaponIdleClock(pmove_t *pm, pml_t *pml);

// Mantling: whether the weapon stays usable while the player mantles.
bool Mantle_IsWeaponUsable(const player_state_t *ps);
// Mantling: whether the weapon is put away while the player mantles.
bool Mantle_IsWeaponLowered(const player_state_t *ps);
