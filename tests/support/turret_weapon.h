#pragma once
// The turret weapon of the game tests: a bullet turret firing every 0.1 s over 45 degrees either
// side and 30 up and down, turning fast and scanning slowly.
#include "support/weapon_def_writer.h"

WeaponFields TurretWeapon_Fields();
