#pragma once
// The scope overlay of an infrared sight while an EMP jams the player: the jammed sight shows
// "scope_overlay_envg_emp" in place of its own overlay.
#include "bgame/bg_weapon_value.h"

struct Material;

// The overlay to draw for the weapon's scope: `overlay`, or the jammed sight's material when the
// weapon is infrared (itself or by an attachment), an EMP is active and that material is
// registered.
Material *CG_GetEmpScopeOverlay(int localClientNum, Weapon weapon, Material *overlay);
