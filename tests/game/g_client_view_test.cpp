// The held-weapon flags: a weapon not held changes nothing, the dual-magazine flag only sticks to
// a weapon that has a dual magazine, and "seteverhadweaponall" reaches every held slot.
#include <gtest/gtest.h>

#include "bgame/bg_test_support.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "game/g_client_view.h"
#include "support/weapon_scenario.h"

namespace {

// The two definitions differ only in dualMag, so a different result for the flag comes from that
// field and not from the clip size.
const WeaponFields kDualMagRifle = {{"clipSize", "30"}, {"dualMag", "1"}};
const WeaponFields kPlainRifle = {{"clipSize", "30"}};

class HeldWeaponFlagsTest : public WeaponScenarioTest {};

} // namespace

TEST_F(HeldWeaponFlagsTest, DualMagFlagNeedsAHeldWeaponWithADualMagazine)
{
    const Weapon dual = S().Register("w_dualmag", kDualMagRifle);
    const Weapon plain = S().Register("w_plain", kPlainRifle);
    // Registered with a dual magazine but given to nobody, so being absent from the slots is the
    // one thing that can stop the flag.
    const Weapon absent = S().Register("w_absent", kDualMagRifle);
    S().Hold(dual, 30, 60);
    S().Hold(plain, 30, 60);
    struct Case {
        Weapon weapon;
        bool value;
        int expected;
    };
    const Case cases[] = {{dual, true, 1}, {dual, false, 0}, {plain, true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(BG_GetWeaponIndex(c.weapon));
        // The slot starts at the opposite of the expected value, so a call that writes nothing
        // fails. For the plain rifle it starts at 1 and has to come back 0 although true is
        // passed: the flag is cleared, not left as it was.
        BG_GetHeldWeapon(&Ps(), c.weapon)->dualMagSide = 1 - c.expected;
        G_SetHeldWeaponDualMagFlag(&Ps(), c.weapon, c.value);
        EXPECT_EQ(c.expected, BG_GetHeldWeapon(&Ps(), c.weapon)->dualMagSide);
    }
    G_SetHeldWeaponDualMagFlag(&Ps(), absent, true);
    // Setting the flag must not claim a slot for a weapon the player lacks.
    EXPECT_EQ(nullptr, BG_GetHeldWeapon(&Ps(), absent));
}

TEST_F(HeldWeaponFlagsTest, EverHadWeaponGoesToOneSlotOrToEveryHeldSlot)
{
    const Weapon dual = S().Register("w_dualmag", kDualMagRifle);
    const Weapon plain = S().Register("w_plain", kPlainRifle);
    S().Hold(dual, 30, 60);
    S().Hold(plain, 30, 60);
    G_SetEverHadWeaponAll(&Ps(), true);
    EXPECT_EQ(1, BG_GetHeldWeapon(&Ps(), dual)->raisedBefore);
    EXPECT_EQ(1, BG_GetHeldWeapon(&Ps(), plain)->raisedBefore);
    // Weapon index 0 marks an empty slot, and the call for all weapons has to pass over those.
    for (const PlayerHeldWeapon &held : Ps().heldWeapons) {
        if (!BG_GetWeaponIndex(held.weapon)) {
            EXPECT_EQ(0, held.raisedBefore) << "empty slots stay clear";
        }
    }
    G_SetEverHadWeapon(&Ps(), plain, false);
    // The 1 left by the earlier call for all weapons shows that the single call touches just the
    // slot of the weapon it names.
    EXPECT_EQ(1, BG_GetHeldWeapon(&Ps(), dual)->raisedBefore);
    EXPECT_EQ(0, BG_GetHeldWeapon(&Ps(), plain)->raisedBefore);
}

// A weapon's clip size, and its maximum ammunition counted in clips when its definition says so.
TEST_F(HeldWeaponFlagsTest, ClipAndMaximumAmmunitionCountsOfAWeaponIndex)
{
    const Weapon rounds = S().Register("w_rounds", {{"clipSize", "30"}, {"maxAmmo", "90"}});
    const Weapon clips = S().Register("w_clips", {{"clipSize", "4"}, {"maxAmmo", "3"}, {"ammoCountClipRelative", "1"}});
    EXPECT_EQ(G_GetWeaponClipCount(BG_GetWeaponIndex(rounds)), 30);
    EXPECT_EQ(G_GetWeaponMaxAmmoCount(BG_GetWeaponIndex(rounds)), 90);
    EXPECT_EQ(G_GetWeaponClipCount(BG_GetWeaponIndex(clips)), 4);
    // The definition's 3 is a number of clips here: 3 clips of 4 rounds make 12. Without
    // ammoCountClipRelative the 90 above comes back unchanged.
    EXPECT_EQ(G_GetWeaponMaxAmmoCount(BG_GetWeaponIndex(clips)), 12);
}
