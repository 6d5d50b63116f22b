#pragma once
// The weapon files of the guided-missile tests: a rocket of each guided type, a projectile that
// destabilises in flight and a grenade that sticks to whatever it touches first.
#include "support/weapon_def_writer.h"

// A rocket of the guided type ("Sidewinder", "TVGuided", "Javelin", "Drone", "HeatSeeking",
// "Hellfire", ...) flying at 1000 units/s and steering with 1000 units/s², 10 s of life, exploding
// on impact with a 100-unit blast all round.
WeaponFields GuidedWeapon_Rocket(const char *guidedType);
// An unguided rocket that starts turning after 200 units, a new random rate every 0.5 s.
WeaponFields GuidedWeapon_Destabilising();
// A thrown grenade with "Stick to all" and a 3 s fuse.
WeaponFields GuidedWeapon_StickyGrenade();
// A bouncing grenade ("Don't stick") with the given restitution on every surface.
WeaponFields GuidedWeapon_BouncingGrenade(const char *bounce);
