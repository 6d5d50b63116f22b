// The client game's check of the weapon config strings, run over the server's own table.
#include <string>

#include <gtest/gtest.h>

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_weapons_configstring.h"
#include "game/g_test_support.h"
#include "qcommon/com_error.h"
#include "server/sv_init.h"
#include "support/engine_env.h"

namespace {

using WeaponConfigStringTest = GameTest;

// Puts text in the first weapon slot, runs the client's check and returns the drop error's
// message, or an empty string if it passed.
std::string CheckError(const char *text)
{
    SV_SetConfigstring(CS_WEAPONFILES, text);
    std::string message;
    try {
        CG_SetupWeaponConfigString(0);
    } catch (const ComErrorUnwind &) {
        message = Com_GetErrorMessage();
        // The error was expected and is dealt with here, so its mark is cleared before the next
        // row runs.
        com_errorEntered = 0;
    }
    // Reached with or without an error, so no row leaves its text to the next.
    SV_SetConfigstring(CS_WEAPONFILES, "");
    return message;
}

// The weapon strings lie in one run of slots starting at CS_WEAPONFILES.
void ClearWeaponConfigStrings()
{
    for (int n = 0; n < MAX_WEAPON_CONFIGSTRINGS; ++n)
        SV_SetConfigstring(CS_WEAPONFILES + n, "");
}

TEST_F(WeaponConfigStringTest, TheStringsTheGameStartWroteCheckAgainWithoutADrop)
{
    char text[2048];
    SV_GetConfigstring(CS_WEAPONFILES, text, sizeof(text));
    EXPECT_STREQ("1 defaultweapon_mp", text);
    EXPECT_EQ("", DropErrorOf([] { CG_SetupWeaponConfigString(0); }));
}

TEST_F(WeaponConfigStringTest, EachStringMustMatchTheLocalTable)
{
    // Fillers put the test weapon at index 12.
    static WeaponVariantDef fillers[12]{};
    // Static because the weapon table keeps referring to these after the loop. The names have a
    // fixed array too, so their c_str pointers stay valid.
    static WeaponDef fillerDefs[12]{};
    static std::string fillerNames[12];
    // The table's size ends the loop, not i: a table that starts with 2 entries takes ten fillers,
    // at indexes 2 to 11.
    for (int i = 0; BG_GetNumWeapons() < 12; ++i) {
        fillerNames[i] = "filler" + std::to_string(i) + "_mp";
        fillers[i].szInternalName = fillerNames[i].c_str();
        fillers[i].weapDef = &fillerDefs[i];
        ASSERT_GT(BG_RegisterWeaponVariantDef(&fillers[i]), 0);
    }
    static WeaponDef def{};
    static WeaponVariantDef variant{};
    variant.szInternalName = "testrifle_mp";
    variant.weapDef = &def;
    variant.variantCount = 2;
    def.parentWeaponName = "";
    def.itemIndex = 5;
    ASSERT_EQ(12, BG_RegisterWeaponVariantDef(&variant));
    struct Case {
        const char *text;
        const char *parent;
        const char *error;
    };
    // 268 is 256 + 12 and passes as 12 does, while 13 fails. A missing count is a mismatch with
    // the local 2, but a negative one is refused as invalid. An empty slot is skipped.
    const Case cases[] = {
        {"12 testrifle_mp 2", "", ""},
        {"268 testrifle_mp 2", "", ""},
        {"13 testrifle_mp 2", "", "Weapon index mismatch for 'testrifle_mp'"},
        {"12", "", "CG_SetupWeaponConfigString: Invalid weapon config string name"},
        {"12 testrifle_mp -1", "", "CG_SetupWeaponConfigString: Invalid weapon config variant count"},
        {"12 testrifle_mp 3", "", "Weapon variant count mismatch for 'testrifle_mp'"},
        {"12 testrifle_mp", "", "Weapon variant count mismatch for 'testrifle_mp'"},
        {"12 testrifle_mp 2", "no_such_item", "Parent weapon 'no_such_item' not found for 'testrifle_mp'"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        // The registered def is changed in place, so the check sees this row's parent.
        def.parentWeaponName = c.parent;
        EXPECT_EQ(CheckError(c.text), c.error) << c.text;
    }
    // Takes out the static test weapons, which would otherwise stay in the table after this test.
    BG_ClearWeaponDefs();
}

TEST_F(WeaponConfigStringTest, AnEmptyBlockOnAFreshTableRegistersTheDefaultWeapon)
{
    ClearWeaponConfigStrings();
    // The game start has already registered the default weapon, so the table is emptied to show
    // that the check itself brings it back at index 1.
    BG_ClearWeaponDefs();
    EXPECT_EQ("", DropErrorOf([] { CG_SetupWeaponConfigString(0); }));
    EXPECT_EQ(1, BG_FindWeaponIndexForName("defaultweapon_mp"));
    BG_ClearWeaponDefs();
}

} // namespace
