#pragma once
// The weapon families the weapon machine and movement call, in one include (reloading,
// switching, off-hand, melee and movement states, the riot shield, the idle clock). None of them
// stands in any more.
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
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"

