/*
 * Supplies ready-made weapon definitions as lists of field names and text values, numbers
 * included. Each call builds a fresh list, which a test can adapt before use, and fields that are
 * not listed are not set here.
 */
#include "support/guided_weapons.h"

WeaponFields GuidedWeapon_Rocket(const char *guidedType)
{
    // At 1000 units/s a 10 s lifetime allows a path of about 10000 units at constant speed. The
    // guided type goes in unchecked, so it must be spelled as the weapon loader expects.
    return {{"weaponType", "projectile"},    {"weaponClass", "rocketlauncher"}, {"inventoryType", "primary"},
            {"projExplosionType", "rocket"}, {"projImpactExplode", "1"},        {"guidedMissileType", guidedType},
            {"projectileSpeed", "1000"},     {"maxSteeringAccel", "1000"},      {"projectileLifetime", "10"},
            {"damage", "50"},                {"explosionRadius", "100"},        {"explosionInnerDamage", "100"},
            {"explosionOuterDamage", "50"},  {"damageConeAngle", "180"},        {"clipSize", "1"},
            {"maxAmmo", "4"}};
}

WeaponFields GuidedWeapon_Destabilising()
{
    // At 1000 units/s the 200 units are covered in 0.2 s, so nearly all of the 10 s flight is left
    // for the unstable phase.
    return {{"weaponType", "projectile"},          {"weaponClass", "rocketlauncher"},
            {"inventoryType", "primary"},          {"projExplosionType", "rocket"},
            {"projImpactExplode", "1"},            {"projectileSpeed", "1000"},
            {"projectileLifetime", "10"},          {"destabilizeDistance", "200"},
            {"destabilizationRateTime", "0.5"},    {"destabilizationCurvatureMax", "40"}};
}

WeaponFields GuidedWeapon_StickyGrenade()
{
    // The bounce values are given as well, although the stickiness setting is what the tests of
    // this grenade rely on.
    return {{"weaponType", "grenade"},         {"weaponClass", "grenade"},
            {"inventoryType", "offhand"},      {"projExplosionType", "grenade"},
            {"stickiness", "Stick to all"},    {"fuseTime", "3"},
            {"timedDetonation", "1"},          {"explosionRadius", "100"},
            {"parallelDefaultBounce", "0.5"},  {"perpendicularDefaultBounce", "0.3"}};
}

WeaponFields GuidedWeapon_BouncingGrenade(const char *bounce)
{
    // One text serves both directions: "0.5" sets the parallel and the perpendicular bounce to a
    // half. No stickiness or blast radius is listed.
    return {{"weaponType", "grenade"},        {"weaponClass", "grenade"},
            {"inventoryType", "offhand"},     {"projExplosionType", "grenade"},
            {"fuseTime", "3"},                {"timedDetonation", "1"},
            {"parallelDefaultBounce", bounce}, {"perpendicularDefaultBounce", bounce}};
}
