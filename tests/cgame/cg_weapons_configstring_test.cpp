// The client game's check of the weapon config strings, run over the server's own table.
#include <string>

#include <gtest/gtest.h>

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_weapons_configstring.h"
#include "game/g_test_support.h"
#include "qcommon/com_error.h"
#include "server/sv_init.h"

namespace {

using WeaponConfigStringTest = GameTest;

std::string CheckError(const char *text)
{
    SV_SetConfigstring(CS_WEAPONFILES, text);
    std::string message;
    try {
        CG_SetupWeaponConfigString(0);
    } catch (const ComErrorUnwind &) {
        message = Com_GetErrorMessage();
        com_errorEntered = 0;
    }
    SV_SetConfigstring(CS_WEAPONFILES, "");
    return message;
}

TEST_F(WeaponConfigStringTest, EachStringMustMatchTheLocalTable)
{
    static WeaponDef def{};
    static WeaponVariantDef variant{};
    variant.szInternalName = "testrifle_mp";
    variant.weapDef = &def;
    def.parentWeaponName = "";
    def.itemIndex = 5;
    const int index = BG_RegisterWeaponVariantDef(&variant);
    ASSERT_GT(index, 0);
    const std::string name = "testrifle_mp";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {std::to_string(index) + " " + name, ""},
        {std::to_string(index + 256) + " " + name, ""},
        {std::to_string(index + 1) + " " + name, "Weapon index mismatch for 'testrifle_mp'"},
        {std::to_string(index), "CG_SetupWeaponConfigString: Invalid weapon config string name"},
        {std::to_string(index) + " " + name + " -2", "CG_SetupWeaponConfigString: Invalid weapon config variant count"},
        {std::to_string(index) + " " + name + " 3", "Weapon variant count mismatch for 'testrifle_mp'"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckError(c.text.c_str()), c.error) << c.text;
    BG_ClearWeaponDefs();
}

} // namespace
