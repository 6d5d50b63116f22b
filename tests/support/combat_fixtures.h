#pragma once
// The combat tests' data: the fields of the weapon files they register (a rifle, a knife and
// launchers) and the text of AI accuracy graph files.
#include <string>

#include "support/weapon_def_writer.h"

// A bullet weapon doing 40 at any range from the "none" location, its means the rifle bullet.
WeaponFields CombatWeapon_Rifle();
// A melee-capable blade doing meleeDamage 135.
WeaponFields CombatWeapon_Knife();
// A main-hand grenade with a timed fuse that sticks to what it lands on; its blast has no hit
// location ("locNone"). Seconds, units per second, units and damage as the weapon file writes them.
WeaponFields CombatWeapon_MainHandGrenade(const char *fuseTime, const char *speed, const char *radius,
                                          const char *innerDamage, const char *outerDamage);
// A projectile weapon of the given fire type ("Single Shot", "Full Auto").
WeaponFields CombatWeapon_Launcher(const char *fireType);

// An accuracy graph file: the header, the count, then `pairs` pairs whose distance fractions run
// up evenly to `last`, each of accuracy 0.5.
std::string AccuracyGraph_Text(int count, int pairs, float last);
