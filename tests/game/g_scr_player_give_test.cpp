// Giving weapons and reading buttons as a native call of the server's scripts.
#include "game/g_bot_test_support.h"

#include <cstring>

#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_unlockables_fixture.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapons.h"
#include "game/g_scr_player_give.h"
#include "game/g_weapon.h"
#include "support/loc_test_support.h"
#include "support/string_table_builder.h"
#include "support/unlockables_tables.h"
#include "support/weapon_asset_link.h"
#include "support/weapon_def_writer.h"

namespace {

// Calls the weapon-giving and button methods as native script calls and checks the inventory, ammo
// and wanted weapon they leave. The basic fixture acts on client 1. The attachment fixture built
// on it acts on the bot in slot 0 and adds unlockable tables and linked weapon assets, because the
// next attachment is found through an item's attachment list and then loaded by the variant's
// name. Button tests write the client's button words directly and read each method's integer
// answer.
class ScrPlayerGiveTest : public BotGameTest {
protected:
    static constexpr scr_entref_t kHuman = {1, 0, 0};
    player_state_t &Ps() { return g_clients[1].ps; }
};

TEST_F(ScrPlayerGiveTest, AVariantOutsideTheSixteenIsAnErrorAndAGivenWeaponComesWithStartAmmo)
{
    const Weapon rifle = BG_MakeWeapon(m_weapons->Register(
        "bt_rifle_mp", {{"weaponType", "bullet"}, {"clipSize", "30"}, {"maxAmmo", "120"}, {"startAmmo", "60"}}));
    // The nearest values on either side of the valid range 0-15.
    for (int variant : {16, -1})
        EXPECT_EQ("GiveWeapon called with an invalid model variant: " + std::to_string(variant) + ", valid is 0-15",
                  AsNative({Str("bt_rifle_mp"), Int(variant)}, [] { PlayerCmd_GiveWeapon(kHuman); }));
    // The variant is checked before anything is given, so the refused calls leave no rifle behind.
    EXPECT_EQ(nullptr, BG_GetHeldWeapon(&Ps(), rifle));
    // A variant without its view model is variant 0.
    EXPECT_EQ("", AsNative({Str("bt_rifle_mp"), Int(7)}, [] { PlayerCmd_GiveWeapon(kHuman); }));
    ASSERT_NE(nullptr, BG_GetHeldWeapon(&Ps(), rifle));
    EXPECT_EQ(0, BG_GetHeldWeapon(&Ps(), rifle)->modelVariant);
    // The whole start ammo of 60, clip and reserve together.
    EXPECT_EQ(60, BG_GetTotalAmmo(&Ps(), rifle));
    // An unknown name gives nothing and raises nothing.
    EXPECT_EQ("", AsNative({Str("no_such_weapon")}, [] { PlayerCmd_GiveWeapon(kHuman); }));
}

TEST_F(ScrPlayerGiveTest, TheNextAttachmentOfAWeaponWithoutAnUnlockableItemChangesNothing)
{
    const Weapon rifle = BG_MakeWeapon(m_weapons->Register("bt_plain_mp", {{"weaponType", "bullet"}}));
    ASSERT_TRUE(G_GivePlayerWeapon(&Ps(), rifle, 0, 0));
    Ps().weapon = rifle;
    // Valid, empty and unknown attachment points alike must pass without a script error when the
    // weapon has no item.
    for (const char *point : {"top", "none", "", "sideways"})
        EXPECT_EQ("", Call({Str(point)}, [] { PlayerCmd_GiveWeaponNextAttachment(kHuman); }).error) << point;
    EXPECT_EQ(rifle.weaponData, Ps().weapon.weaponData);
    EXPECT_NE(nullptr, BG_GetHeldWeapon(&Ps(), rifle));
}

// An item table whose first item, a bonus card, has a reference that starts the SMG's name too;
// the SMG item takes an acog on top and a grip at the bottom. The acog variant is an asset of the
// fast files that the level never met.
class ScrNextAttachmentTest : public ScrPlayerGiveTest {
protected:
    void SetUp() override
    {
        ScrPlayerGiveTest::SetUp();
        LocTest_SetFastFiles(true); // the unlockables read their tables only then
        // The tables must be supplied before the calls that read them: attachments before
        // BG_LoadAttachmentTable, items before BG_UnlockablesLoadTables.
        m_tables.Attachments(kUnlockablesTestAttachments);
        BG_LoadAttachmentTable();
        m_tables.Stats({{0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
                        {1, "BS_CARD", "bs", "bonuscard", "bonuscard1", "", ""},
                        {2, "BSMG", "bsmg", "weapon_smg", "primary", "acog grip", ""}});
        BG_UnlockablesLoadTables();
        m_smg = BG_MakeWeapon(m_weapons->Register("bsmg_mp", {{"weaponType", "bullet"}, {"clipSize", "20"}}));
        // The acog variant is parsed and linked as an asset but not registered with m_weapons, so
        // its weapon index stays 0 until the builtin loads it.
        BG_InitWeaponFullDef(&m_acog);
        ASSERT_TRUE(BG_ParseWeaponDefFromString(
            &m_acog, "bsmg_acog_mp",
            WeaponDef_ConfigString({{"weaponType", "bullet"}, {"inventoryType", "primary"}, {"clipSize", "25"},
                                    {"maxAmmo", "50"}, {"startAmmo", "40"}})
                .c_str()));
        WeaponAssetTest_Link(&m_acog.weapVariantDef);
        // What the database gives for a name no zone holds.
        BG_InitWeaponFullDef(&m_default);
        m_default.weapVariantDef.szInternalName = "defaultweapon_mp";
        WeaponAssetTest_Link(&m_default.weapVariantDef);
        // The bot both owns the SMG and has it as the current weapon, which the next-attachment
        // call starts from.
        ASSERT_TRUE(G_GivePlayerWeapon(&BotPs(), m_smg, 0, 0));
        BotPs().weapon = m_smg;
    }
    void TearDown() override
    {
        // The item table is global, so it is zeroed and the test tables and fast-file switch are
        // undone before the base fixture goes down; otherwise later tests would see these items.
        std::memset(&s_unlockableItems, 0, sizeof(s_unlockableItems));
        StringTableTest_ForgetTables();
        LocTest_SetFastFiles(false);
        ScrPlayerGiveTest::TearDown();
    }
    // Runs the call on the bot and returns only the error text; the swap itself is read from the
    // bot's state afterwards.
    static std::string Next(const char *point)
    {
        return Call({Str(point)}, [] { PlayerCmd_GiveWeaponNextAttachment(kBot); }).error;
    }

    static constexpr scr_entref_t kBot = {0, 0, 0};
    UnlockablesTables m_tables;
    WeaponFullDef m_acog;
    WeaponFullDef m_default;
    Weapon m_smg = {};
};

TEST_F(ScrNextAttachmentTest, TheNextAttachmentLoadsItsVariantAndSwapsItForTheHeldWeapon)
{
    ASSERT_EQ(0, level.initializing);
    // Index 0 means not registered. Without this check the test could pass on a variant that was
    // already loaded.
    ASSERT_EQ(0, BG_FindWeaponIndexForName("bsmg_acog_mp"));
    EXPECT_EQ("", Next("top"));
    const int acog = BG_FindWeaponIndexForName("bsmg_acog_mp");
    ASSERT_NE(0, acog);
    EXPECT_NE(nullptr, BG_GetHeldWeapon(&BotPs(), BG_MakeWeapon(acog)));
    EXPECT_EQ(nullptr, BG_GetHeldWeapon(&BotPs(), m_smg));
    // 40 is the acog variant's own start ammo, so the new weapon is filled from its own
    // definition.
    EXPECT_EQ(40, BG_GetTotalAmmo(&BotPs(), BG_MakeWeapon(acog)));
    // The swap also asks the bot to switch to the new weapon; owning it would not be enough.
    EXPECT_EQ(static_cast<uint32_t>(acog), Bot()->wantedWeapon.weaponData);
    // No zone holds a grip variant; the position after it is the weapon he holds, which is refused.
    BotPs().weapon = BG_MakeWeapon(acog);
    EXPECT_EQ("", Next("bottom"));
    // The failed lookup must not register the missing name, nor leave the default weapon in its
    // place.
    EXPECT_EQ(0, BG_FindWeaponIndexForName("bsmg_acog_grip_mp"));
    EXPECT_NE(nullptr, BG_GetHeldWeapon(&BotPs(), BG_MakeWeapon(acog)));
    EXPECT_EQ(static_cast<uint32_t>(acog), Bot()->wantedWeapon.weaponData);
}

TEST_F(ScrPlayerGiveTest, AButtonReadsPressedWhileDownOrLatchedAndUseNotDuringADive)
{
    const auto read = [](void (*method)(scr_entref_t)) { return Call({}, [&] { method(kHuman); }).value.u.intValue; };
    game_client_t &client = g_clients[1];
    EXPECT_EQ(0, read(PlayerCmd_AttackButtonPressed));
    // Only the latched word is set while the button itself is up, so a press that ended before the
    // script looked still counts.
    client.latched_button_bits = 0x80000000u;
    EXPECT_EQ(1, read(PlayerCmd_AttackButtonPressed));
    client.latched_button_bits = 0;
    // Action slot one lives in the upper half of the 64-bit button word. The cast comes before the
    // shift because shifting a 32-bit value by 32 is undefined.
    client.buttons = static_cast<uint64_t>(0x00040000u) << 32;
    EXPECT_EQ(1, read(PlayerCmd_ActionSlotOneButtonPressed));
    EXPECT_EQ(0, read(PlayerCmd_FragButtonPressed));
    client.buttons = 0x04000000u;
    EXPECT_EQ(1, read(PlayerCmd_UseButtonPressed));
    // The use button is still down here; the added movement flag alone turns the answer to 0.
    client.ps.pm_flags |= 0x200000;
    EXPECT_EQ(0, read(PlayerCmd_UseButtonPressed));
}

} // namespace
