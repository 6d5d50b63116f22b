// The held weapon's rechamber flag and the attachment set of a packed weapon value.
#include <gtest/gtest.h>

#include <cstdint>

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapons.h"
#include "game/g_vehicle_weapon_utils.h"

namespace {

// Checks that a weapon's attachments become a 32-bit set and that the rechamber flag is written
// only to a slot holding the weapon. The helper here packs three attachment numbers into one
// weapon value for the first test.
Weapon WithAttachments(int index, int a1, int a2, int a3)
{
    Weapon weapon = BG_MakeWeapon(index);
    weapon = BG_SetWeaponAttachmentField(weapon, 1, a1);
    weapon = BG_SetWeaponAttachmentField(weapon, 2, a2);
    return BG_SetWeaponAttachmentField(weapon, 3, a3);
}

TEST(VehicleWeaponUtils, AttachmentBitsHoldEachNumberOnceFoldedOntoThirtyTwoBitsWithoutBitZero)
{
    struct Case {
        int a1, a2, a3;
        uint32_t bits;
    };
    // A number sets the bit of its value modulo 32: 33 sets bit 1 and 63 sets bit 31. Both 0 and
    // 32 fold to bit 0, which is left out, and a repeated 3 sets its bit once.
    const Case cases[] = {
        {0, 0, 0, 0u},
        {3, 3, 0, 1u << 3},
        {2, 5, 31, (1u << 2) | (1u << 5) | (1u << 31)},
        {33, 0, 5, (1u << 1) | (1u << 5)},
        {32, 64 - 1, 0, 1u << 31},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.bits, BG_GetWeaponAttachmentBits(WithAttachments(7, c.a1, c.a2, c.a3)))
            << c.a1 << " " << c.a2 << " " << c.a3;
}

TEST(VehicleWeaponUtils, TheRechamberFlagIsStoredOnlyForAHeldWeapon)
{
    player_state_t ps = {};
    ps.heldWeapons[2].weapon = BG_MakeWeapon(9);
    PlayerHeldWeapon *held = BG_SetHeldWeaponRechamber(&ps, BG_MakeWeapon(9), 1);
    ASSERT_EQ(&ps.heldWeapons[2], held);
    EXPECT_EQ(1, held->needsRechamber);
    EXPECT_EQ(&ps.heldWeapons[2], BG_SetHeldWeaponRechamber(&ps, BG_MakeWeapon(9), 0));
    EXPECT_EQ(0, held->needsRechamber);
    EXPECT_EQ(nullptr, BG_SetHeldWeaponRechamber(&ps, BG_MakeWeapon(4), 1));
    // Weapon 4 is not held, so the null result must come with no slot changed.
    for (const PlayerHeldWeapon &slot : ps.heldWeapons)
        EXPECT_EQ(0, slot.needsRechamber);
}

} // namespace
