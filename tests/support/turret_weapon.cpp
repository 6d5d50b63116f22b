/*
 * Returns the turret's settings by value as name and value texts, so a caller can change its copy
 * freely.
 */
#include "support/turret_weapon.h"

WeaponFields TurretWeapon_Fields()
{
    return {{"weaponType", "bullet"}, {"weaponClass", "turret"},   {"fireTime", "0.1"},
            {"rightArc", "45"},       {"leftArc", "45"},           {"topArc", "30"},
            {"bottomArc", "30"},      {"maxHorTurnSpeed", "1000"}, {"maxVertTurnSpeed", "1000"},
            {"scanSpeed", "30"},      {"scanAccel", "60"}};
}
