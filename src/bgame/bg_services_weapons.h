#pragma once
// What the weapon machine asks of the weapon family not built yet: the weapon view state's idle
// sway clock, which leaves the player state as it is until it exists. The machine itself is in bg_weapon_state.h;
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

// The weapon view state's idle sway clock.
void PM_UpdateWeaponIdleClock(pmove_t *pm, pml_t *pml);
