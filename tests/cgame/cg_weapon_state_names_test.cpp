// The weapon debug overlay's state names: the off-hand rows and the shift after the forced end.
#include <gtest/gtest.h>

#include "bgame/bg_weapon_state.h"
#include "cgame/cg_weapon_state_names.h"

TEST(WeaponStateNames, OffhandRowsTradePlacesAndLaterStatesShiftByOne)
{
    EXPECT_STREQ("WEAPON_READY", weaponStateNames[WEAPON_READY]);
    EXPECT_STREQ("WEAPON_OFFHAND_PREPARE", weaponStateNames[WEAPON_OFFHAND_PREPARE]);
    EXPECT_STREQ("WEAPON_OFFHAND_HOLD", weaponStateNames[24]);
    EXPECT_STREQ("WEAPON_OFFHAND_START", weaponStateNames[26]);
    EXPECT_STREQ("WEAPON_OFFHAND_END", weaponStateNames[WEAPON_OFFHAND_END - 1]);
    EXPECT_STREQ("WEAPON_CRAWL_OUT", weaponStateNames[WEAPON_CRAWL_OUT - 1]);
}
