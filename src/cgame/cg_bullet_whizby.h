#pragma once
// The near-miss sound of a bullet passing the listener: played when the bullet travels toward the
// view, through the sound system's whizby path test (alias whizbySound, the crack as its second).
#include "universal/q_shared.h"

struct WeaponDef;

// dir is the bullet's unit direction, point where it starts, end where it stops.
void CG_BulletWhizby(int localClientNum, const WeaponDef *weaponDef, const vec3_t dir, const vec3_t point,
                     const vec3_t end);
