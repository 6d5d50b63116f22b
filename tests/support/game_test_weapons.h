#pragma once
// The game tests' weapon table, parsed through the real field tables and registered with the
// game's registration callback after the game start: two primaries, a dual-wield pair, an
// alternate-mode weapon, a clip-only weapon, a frag grenade and one kept by the drop clean-up.
#include <memory>
#include <string>
#include <vector>

#include "support/weapon_def_writer.h"

struct WeaponFullDef;

class GameTestWeapons {
public:
    // Without the table only Register adds weapons.
    explicit GameTestWeapons(bool table = true);
    ~GameTestWeapons();

    int rifle = 0;    // primary, clip 30, max 120, drops 10..20 with 5..30 in the clip
    int smg = 0;      // primary, clip 20, max 100, with the alternate-mode launcher
    int launcher = 0; // "altmode" of the smg, clip 1
    int pistolLeft = 0;
    int pistol = 0;   // dual-wield with pistolLeft
    int shield = 0;   // "clipOnly", clip 3
    int frag = 0;     // frag grenade
    int keeper = 0;   // primary with "avoidDropCleanup"

    // Parses and registers one more weapon.
    int Register(const std::string &name, const WeaponFields &fields);

private:
    std::vector<std::unique_ptr<WeaponFullDef>> m_weapons;
};
