#pragma once
// What the weapon machine and movement ask of the weapon families not built yet: the dive,
// slide, deploy and mantle weapon states, the idle sway clock and the prone-move rule. Until
// they exist each leaves the player state as it is. The machine itself is in bg_weapon_state.h;
// the built families are in the bg_weapon_*.h files included here.
#include <cstdint>

#include "bgame/bg_mantle.h"
#include "bgame/bg_services_cmd.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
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

// The dive, slide, deploy and mantle weapon states.
void PM_Weapon_CheckForDtp(pmove_t *pm, pml_t *pml);
void PM_Weapon_CheckForSlide(pmove_t *pm, pml_t *pml);
void PM_Weapon_CheckForDeploy(pmove_t *pm, pml_t *pml);
void PM_Weapon_CheckForMantle(pmove_t *pm, pml_t *pml);
// The dive states' timeout steps (states 49 and 50), for the gun of the current pass.
void PM_Weapon_MovementStateStep(pmove_t *pm, pml_t *pml, int state);
// Whether the weapon in hand may be lowered when a prone player starts to crawl.
bool PM_CanLowerWeaponForMovement(const player_state_t *ps);

// The weapon view state's idle sway clock.
void PM_UpdateWeaponIdleClock(pmove_t *pm, pml_t *pml);
