/*
 * Builds weapon field lists and accuracy graph text from constants and the caller's arguments,
 * without touching the engine. Callers may append further fields to a list before writing it out.
 */
#include "support/combat_fixtures.h"

// Damage and minimum damage are both 40, so distance does not lower it.
WeaponFields CombatWeapon_Rifle()
{
    return {{"weaponType", "bullet"}, {"damage", "40"},     {"minDamage", "40"},
            {"maxDamageRange", "4096"}, {"rifleBullet", "1"}, {"locNone", "1"}};
}

WeaponFields CombatWeapon_Knife()
{
    return {{"weaponType", "bullet"}, {"useAsMelee", "1"}, {"meleeDamage", "135"}};
}

WeaponFields CombatWeapon_MainHandGrenade(const char *fuseTime, const char *speed, const char *radius,
                                          const char *innerDamage, const char *outerDamage)
{
    return {{"weaponType", "grenade"},          {"weaponClass", "grenade"},
            {"inventoryType", "primary"},       {"projExplosionType", "grenade"},
            {"clipSize", "1"},                  {"maxAmmo", "2"},
            {"fuseTime", fuseTime},             {"timedDetonation", "1"},
            {"projectileSpeed", speed},         {"explosionRadius", radius},
            {"explosionInnerDamage", innerDamage}, {"explosionOuterDamage", outerDamage},
            {"damageConeAngle", "180"},         {"locNone", "1"},
            {"stickiness", "Stick to ground"}};
}

WeaponFields CombatWeapon_Launcher(const char *fireType)
{
    return {{"weaponType", "projectile"}, {"fireType", fireType}, {"projectileSpeed", "1000"}};
}

// The count in the header is independent of the pairs written, so a text can announce more or
// fewer than it holds.
std::string AccuracyGraph_Text(int count, int pairs, float last)
{
    std::string text = "WEAPONACCUFILE\n" + std::to_string(count) + "\n";
    for (int i = 0; i < pairs; ++i) {
        // The last pair takes the given end value and the others are i / pairs: four pairs ending
        // at 1 give 0, 0.25, 0.5 and 1. With no pairs only the header and the closing brace
        // remain.
        const float x = i + 1 == pairs ? last : static_cast<float>(i) / static_cast<float>(pairs);
        text += std::to_string(x) + " 0.5\n";
    }
    return text + "}\n";
}
