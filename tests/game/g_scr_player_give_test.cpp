// Giving weapons and reading buttons as a native call of the server's scripts.
#include "game/g_bot_test_support.h"

#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "game/g_scr_player_give.h"
#include "game/g_weapon.h"

namespace {

class ScrPlayerGiveTest : public BotGameTest {
protected:
    static constexpr scr_entref_t kHuman = {1, 0, 0};
    player_state_t &Ps() { return g_clients[1].ps; }
};

TEST_F(ScrPlayerGiveTest, AVariantOutsideTheSixteenIsAnErrorAndAGivenWeaponComesWithStartAmmo)
{
    const Weapon rifle = BG_MakeWeapon(m_weapons->Register(
        "bt_rifle_mp", {{"weaponType", "bullet"}, {"clipSize", "30"}, {"maxAmmo", "120"}, {"startAmmo", "60"}}));
    for (int variant : {16, -1})
        EXPECT_EQ("GiveWeapon called with an invalid model variant: " + std::to_string(variant) + ", valid is 0-15",
                  AsNative({Str("bt_rifle_mp"), Int(variant)}, [] { PlayerCmd_GiveWeapon(kHuman); }));
    EXPECT_EQ(nullptr, BG_GetHeldWeapon(&Ps(), rifle));
    // A variant without its view model is variant 0.
    EXPECT_EQ("", AsNative({Str("bt_rifle_mp"), Int(7)}, [] { PlayerCmd_GiveWeapon(kHuman); }));
    ASSERT_NE(nullptr, BG_GetHeldWeapon(&Ps(), rifle));
    EXPECT_EQ(0, BG_GetHeldWeapon(&Ps(), rifle)->modelVariant);
    EXPECT_EQ(60, BG_GetTotalAmmo(&Ps(), rifle));
    // An unknown name gives nothing and raises nothing.
    EXPECT_EQ("", AsNative({Str("no_such_weapon")}, [] { PlayerCmd_GiveWeapon(kHuman); }));
}

TEST_F(ScrPlayerGiveTest, TheNextAttachmentOfAWeaponWithoutAnUnlockableItemChangesNothing)
{
    const Weapon rifle = BG_MakeWeapon(m_weapons->Register("bt_plain_mp", {{"weaponType", "bullet"}}));
    ASSERT_TRUE(G_GivePlayerWeapon(&Ps(), rifle, 0, 0));
    Ps().weapon = rifle;
    for (const char *point : {"top", "none", "", "sideways"})
        EXPECT_EQ("", Call({Str(point)}, [] { PlayerCmd_GiveWeaponNextAttachment(kHuman); }).error) << point;
    EXPECT_EQ(rifle.weaponData, Ps().weapon.weaponData);
    EXPECT_NE(nullptr, BG_GetHeldWeapon(&Ps(), rifle));
}

TEST_F(ScrPlayerGiveTest, AButtonReadsPressedWhileDownOrLatchedAndUseNotDuringADive)
{
    const auto read = [](void (*method)(scr_entref_t)) { return Call({}, [&] { method(kHuman); }).value.u.intValue; };
    game_client_t &client = g_clients[1];
    EXPECT_EQ(0, read(PlayerCmd_AttackButtonPressed));
    client.latched_button_bits = 0x80000000u;
    EXPECT_EQ(1, read(PlayerCmd_AttackButtonPressed));
    client.latched_button_bits = 0;
    client.buttons = static_cast<uint64_t>(0x00040000u) << 32;
    EXPECT_EQ(1, read(PlayerCmd_ActionSlotOneButtonPressed));
    EXPECT_EQ(0, read(PlayerCmd_FragButtonPressed));
    client.buttons = 0x04000000u;
    EXPECT_EQ(1, read(PlayerCmd_UseButtonPressed));
    client.ps.pm_flags |= 0x200000;
    EXPECT_EQ(0, read(PlayerCmd_UseButtonPressed));
}

} // namespace
