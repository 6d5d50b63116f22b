// Loadout, item and render-option builtins as native calls of the server's scripts, on a game
// without an item table: slot 0 is a bot, slot 1 a human.
#include "game/g_bot_test_support.h"

#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "game/g_scr_loadout.h"
#include "game/g_weapon.h"

namespace {

class ScrLoadoutTest : public BotGameTest {
protected:
    static constexpr scr_entref_t kFirst = {0, 0, 0};
    static constexpr scr_entref_t kHuman = {1, 0, 0};
};

TEST_F(ScrLoadoutTest, WeaponOptionsPackTheOwnerAboveTheOptionBits)
{
    // Camo 5, lens 3 (never read), reticle 2: entity 0 owns it as 1.
    EXPECT_EQ(0x8000 | 5 | 2 << 7, Call({Int(5), Int(3), Int(2)}, [] { PlayerCmd_CalcWeaponOptions(kFirst); }).value.u.intValue);
    EXPECT_EQ(0x10000 | 0x7f | 0x3f << 7 | 1 << 13 | 1 << 14,
              Call({Int(0xff), Int(0), Int(0xff), Int(3), Int(1)}, [] { PlayerCmd_CalcWeaponOptions(kHuman); })
                  .value.u.intValue);
    EXPECT_EQ(0, Call({Int(3)}, [] { PlayerCmd_CalcPlayerOptions(kHuman); }).value.u.intValue);
    EXPECT_EQ(0, Call({Int(3), Int(7)}, [] { PlayerCmd_CalcPlayerOptions(kHuman); }).value.u.intValue);
    // One argument is the class whose loadout is read.
    EXPECT_EQ("class slot 15 is out of range 0 to 14",
              Call({Int(15)}, [] { PlayerCmd_CalcPlayerOptions(kHuman); }).error);
    Call({Int(0x1234)}, [] { PlayerCmd_SetPlayerRenderOptions(kHuman); });
    EXPECT_EQ(0x1234, g_clients[1].ps.renderOptions);
}

TEST_F(ScrLoadoutTest, UnknownItemsReadEmptyAndClassSlotsOutsideTheFifteenAreRefused)
{
    EXPECT_EQ("", Call({Int(200)}, [] { GScr_GetItemGroupFromItemIndex(); }).text);
    EXPECT_EQ(VAR_STRING, Call({Int(200)}, [] { GScr_GetRefFromItemIndex(); }).value.type);
    EXPECT_EQ(0, Call({Int(200), Int(0)}, [] { GScr_GetItemAttachmentAllocationCost(); }).value.u.intValue);
    EXPECT_EQ("GetBaseWeaponItemIndex: invalid weapon nothing_mp passed.",
              Call({Str("nothing_mp")}, [] { GScr_GetBaseWeaponItemIndex(); }).error);
    EXPECT_EQ("weapon_null_mp", Call({Int(11), Str("primary")}, [] { ScrCmd_GetLoadoutItemRef(kHuman); }).text);
    for (int classIndex : {-1, 15})
        EXPECT_NE("", Call({Int(classIndex), Str("primary")}, [] { ScrCmd_GetLoadoutItem(kHuman); }).error);
    EXPECT_EQ("getloadoutitem: entity must be a player entity",
              Call({Int(0), Str("primary")}, [] { ScrCmd_GetLoadoutItem({static_cast<uint16_t>(ENTITYNUM_WORLD), 0, 0}); })
                  .error);
}

TEST_F(ScrLoadoutTest, BonusCardsOfABotAndLocksOnADedicatedServer)
{
    EXPECT_EQ(0, Call({Int(9), Int(20)}, [] { ScrCmd_IsBonusCardActive(kFirst); }).value.u.intValue);
    EXPECT_NE("", Call({Int(8), Int(0)}, [] { ScrCmd_IsBonusCardActive(kHuman); }).error);
    EXPECT_NE("", Call({Int(0), Int(15)}, [] { ScrCmd_IsBonusCardActive(kHuman); }).error);
    EXPECT_EQ(0, Call({Int(0), Int(11)}, [] { ScrCmd_IsBonusCardActive(kHuman); }).value.u.intValue);
    // A self without a client slot has no stats to ask: the world, past every client slot.
    EXPECT_EQ("entity 1022 is not a player",
              Call({Int(0), Int(0)}, [] { ScrCmd_IsBonusCardActive({static_cast<uint16_t>(ENTITYNUM_WORLD), 0, 0}); })
                  .error);
    EXPECT_EQ(0, Call({Int(12)}, [] { ScrCmd_IsItemLocked(kHuman); }).value.u.intValue);
    EXPECT_EQ("isItemLocked: entity must be a player entity",
              Call({Int(12)}, [] { ScrCmd_IsItemPurchased({static_cast<uint16_t>(ENTITYNUM_WORLD), 0, 0}); }).error);
}

TEST_F(ScrLoadoutTest, TheWeaponItemIndexIsTheDefinitionsOwnItemAndNoWeaponIsZero)
{
    const int index = m_weapons->Register("lo_item_mp", {{"weaponType", "bullet"}});
    ASSERT_GT(index, 0);
    int attachments = -1;
    int weaponIndex = -1;
    // Without its own item and without an item table there is no unlockable item either.
    EXPECT_GT(0, G_GetWeaponItemIndex("lo_item_mp", &attachments, &weaponIndex));
    EXPECT_EQ(0, Call({Str("lo_item_mp")}, [] { GScr_GetBaseWeaponItemIndex(); }).value.u.intValue);
    BG_GetWeaponDef(BG_MakeWeapon(index))->itemIndex = 7;
    EXPECT_EQ(7, G_GetWeaponItemIndex("lo_item_mp", &attachments, &weaponIndex));
    EXPECT_EQ(index, weaponIndex);
    EXPECT_EQ(0, attachments);
    EXPECT_EQ(7, Call({Str("lo_item_mp")}, [] { GScr_GetBaseWeaponItemIndex(); }).value.u.intValue);
    EXPECT_EQ(0, G_GetWeaponItemIndex("nothing_mp", &attachments, &weaponIndex));
    EXPECT_EQ(0, weaponIndex);
}

TEST_F(ScrLoadoutTest, RenderOptionsStepTheHeldWeaponsOptions)
{
    const Weapon rifle = BG_MakeWeapon(m_weapons->Register("lo_rifle_mp", {{"weaponType", "bullet"}}));
    ASSERT_TRUE(G_GivePlayerWeapon(&g_clients[1].ps, rifle, 0, 0));
    g_clients[1].ps.weapon = rifle;
    PlayerHeldWeapon *held = BG_GetHeldWeapon(&g_clients[1].ps, rifle);
    held->options = 0;
    // The server loads no weapon-options table, so no word suits: every step goes all the way
    // round to where it started, and only the tag takes the owner bits of entity 1.
    held->options = 5u | 3u << 7;
    Call({Str("tag"), Int(1)}, [] { PlayerCmd_NextPlayerRenderOption(kHuman); });
    EXPECT_EQ(5u | 3u << 7 | 2u << 15, held->options);
    Call({Str("camo"), Int(0)}, [] { PlayerCmd_NextPlayerRenderOption(kHuman); });
    EXPECT_EQ(5u, held->options & 0x7F);
    Call({Str("reticle"), Int(1)}, [] { PlayerCmd_NextPlayerRenderOption(kHuman); });
    EXPECT_EQ(3u << 7, held->options & (0x3Fu << 7));
    EXPECT_EQ("NextPlayerRenderOption: Unknown option name: 'lens'",
              Call({Str("lens"), Int(1)}, [] { PlayerCmd_NextPlayerRenderOption(kHuman); }).error);
}

} // namespace
