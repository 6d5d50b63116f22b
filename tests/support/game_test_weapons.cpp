/*
 * Turns lists of field names and values into weapon definitions and registers them with the game's
 * item callback, keeping the returned indices in the public members. Fast files are switched off
 * before the first weapon is parsed and on again at destruction, whatever the setting was before.
 * The object owns the definitions, so it has to live as long as the game uses the registered
 * weapons.
 */
#include "support/game_test_weapons.h"

#include <gtest/gtest.h>

#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapons.h"
#include "game/g_weapon_register.h"
#include "support/loc_test_support.h"

GameTestWeapons::GameTestWeapons(bool table)
{
    LocTest_SetFastFiles(false);
    // Without the table the indices stay 0, but fast files are off already, so Register works the
    // same way.
    if (!table)
        return;
    rifle = Register("test_rifle_mp", {{"weaponType", "bullet"}, {"inventoryType", "primary"}, {"clipSize", "30"},
                                       {"maxAmmo", "120"}, {"dropAmmoMin", "10"}, {"dropAmmoMax", "20"},
                                       {"dropClipAmmoMin", "5"}, {"dropClipAmmoMax", "30"},
                                       {"useHintString", "PLATFORM_PICKUP_RIFLE"}});
    // Registered ahead of the smg, whose altWeapon names it; the left-hand pistol likewise
    // precedes the pistol that names it in DualWieldWeapon.
    launcher = Register("test_launcher_mp", {{"weaponType", "bullet"}, {"inventoryType", "altmode"},
                                             {"clipSize", "1"}, {"maxAmmo", "4"}});
    smg = Register("test_smg_mp", {{"weaponType", "bullet"}, {"inventoryType", "primary"}, {"clipSize", "20"},
                                   {"maxAmmo", "100"}, {"altWeapon", "test_launcher_mp"}, {"dropAmmoMin", "1"},
                                   {"dropAmmoMax", "40"}, {"dropClipAmmoMin", "1"}, {"dropClipAmmoMax", "20"}});
    pistolLeft = Register("test_pistol_lh_mp", {{"weaponType", "bullet"}, {"inventoryType", "dwlefthand"},
                                                {"clipSize", "12"}, {"maxAmmo", "48"}});
    pistol = Register("test_pistol_dw_mp", {{"weaponType", "bullet"}, {"inventoryType", "primary"},
                                            {"clipSize", "12"}, {"maxAmmo", "48"}, {"dualWield", "1"},
                                            {"DualWieldWeapon", "test_pistol_lh_mp"}});
    shield = Register("test_shield_mp", {{"weaponType", "bullet"}, {"inventoryType", "primary"}, {"clipSize", "3"},
                                         {"maxAmmo", "3"}, {"clipOnly", "1"}});
    frag = Register("test_frag_mp", {{"weaponType", "grenade"}, {"weaponClass", "grenade"},
                                     {"inventoryType", "offhand"}, {"offhandClass", "Frag Grenade"},
                                     {"clipSize", "1"}, {"maxAmmo", "2"}, {"dropAmmoMin", "1"}, {"dropAmmoMax", "1"},
                                     {"useHintString", "PLATFORM_PICKUP_RIFLE"}});
    keeper = Register("test_keeper_mp", {{"weaponType", "bullet"}, {"inventoryType", "primary"}, {"clipSize", "10"},
                                         {"maxAmmo", "40"}, {"avoidDropCleanup", "1"}});
}

GameTestWeapons::~GameTestWeapons()
{
    LocTest_SetFastFiles(true);
}

int GameTestWeapons::Register(const std::string &name, const WeaponFields &fields)
{
    // Each definition has its own heap block, so the address handed to the registration stays
    // valid when a later push_back moves the vector's elements.
    m_weapons.push_back(std::make_unique<WeaponFullDef>());
    WeaponFullDef *full = m_weapons.back().get();
    BG_InitWeaponFullDef(full);
    // A failed parse marks the test as failed and prints the weapon's name, but does not stop the
    // run: the definition is still registered and an index returned.
    EXPECT_TRUE(BG_ParseWeaponDefFromString(full, name.c_str(), WeaponDef_ConfigString(fields).c_str())) << name;
    return BG_RegisterWeaponVariantDef(&full->weapVariantDef, G_RegisterWeaponItem);
}
