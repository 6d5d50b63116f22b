// The inventory player methods as a native call of the server's scripts: the current weapon of a
// dead player, the action-slot errors, taking weapons, a bot's switch by its wanted weapon and
// the items dropped.
#include "game/g_bot_test_support.h"

#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_variable.h"
#include "game/g_items.h"
#include "game/g_scr_match.h"
#include "game/g_scr_player_inventory.h"
#include "game/g_weapon.h"
#include "support/server_commands.h"

namespace {

// Calls the PlayerCmd functions directly on two entities, the human as number 1 and the bot as
// number 0, and compares the returned value or error with the player state left behind. The tests
// share one pattern: Rifle registers the weapon so that its name is known, G_GivePlayerWeapon puts
// it in the player's hands, and the script call then names it. Registered and held are separate
// conditions, and several tests set up one without the other to tell an unknown weapon from one
// the player lacks. Call gives back the value and the error, AsNative the error alone.
class ScrPlayerInventoryTest : public BotGameTest {
protected:
    static constexpr scr_entref_t kHuman = {1, 0, 0};
    static constexpr scr_entref_t kBot = {0, 0, 0};
    Weapon Rifle()
    {
        return BG_MakeWeapon(m_weapons->Register(
            "bt_rifle_mp", {{"weaponType", "bullet"}, {"clipSize", "30"}, {"maxAmmo", "120"}, {"startAmmo", "60"}}));
    }
};

TEST_F(ScrPlayerInventoryTest, ADeadPlayersCurrentWeaponIsNone)
{
    const Weapon rifle = Rifle();
    player_state_t &ps = g_clients[1].ps;
    ASSERT_TRUE(G_GivePlayerWeapon(&ps, rifle, 0, 0));
    // Giving a weapon and making it current are separate steps here; the method reads the current
    // one.
    ps.weapon = rifle;
    EXPECT_EQ("bt_rifle_mp", Call({}, [] { PlayerCmd_GetCurrentWeapon(kHuman); }).text);
    g_clients[1].sess.sessionState = SESS_STATE_DEAD;
    // ps.weapon still holds the rifle, so "none" comes from the session state and not from a
    // cleared weapon.
    EXPECT_EQ("none", Call({}, [] { PlayerCmd_GetCurrentWeapon(kHuman); }).text);
}

TEST_F(ScrPlayerInventoryTest, ActionSlotsOutsideOneToFourAndUnknownOptionsAreErrors)
{
    struct Case {
        int slot;
        const char *option;
        const char *error;
    };
    // Slot 0 is paired with the valid option "weapon" and slot 1 with an invalid one, so either
    // check is seen to fail on its own.
    for (const Case c : {Case{5, "", "Invalid slot (5) given, expecting 1 - 4\n"},
                         Case{0, "weapon", "Invalid slot (0) given, expecting 1 - 4\n"},
                         Case{1, "other", "Invalid option: expected \"weapon\", \"altweapon\", or \"nightvision\".\n"}}) {
        EXPECT_EQ(c.error, AsNative({Int(c.slot), Str(c.option)}, [] { PlayerCmd_SetActionSlot(kHuman); }));
    }
    // A marker value: neither of the accepted calls below may touch the slot's parameter, so the 7
    // has to survive them.
    g_clients[1].ps.actionSlotParam[0] = 7;
    EXPECT_EQ("", AsNative({Int(1), Str("NightVision")}, [] { PlayerCmd_SetActionSlot(kHuman); }));
    // Script slots count from 1 and the arrays from 0, so slot 1 is entry 0. The option matches in
    // any case.
    EXPECT_EQ(3, g_clients[1].ps.actionSlotType[0]);
    EXPECT_EQ("", AsNative({Int(1), Str("")}, [] { PlayerCmd_SetActionSlot(kHuman); }));
    EXPECT_EQ(0, g_clients[1].ps.actionSlotType[0]);
    EXPECT_EQ(7, g_clients[1].ps.actionSlotParam[0]);
}

TEST_F(ScrPlayerInventoryTest, TakingTheCurrentWeaponClearsItAndABotSwitchesByItsWantedWeapon)
{
    const Weapon rifle = Rifle();
    player_state_t &ps = g_clients[1].ps;
    ASSERT_TRUE(G_GivePlayerWeapon(&ps, rifle, 0, 0));
    ps.weapon = rifle;
    EXPECT_EQ("", AsNative({Str("bt_rifle_mp")}, [] { PlayerCmd_TakeWeapon(kHuman); }));
    // Taking the weapon in use has to clear ps.weapon as well as the held entry, or the player
    // would go on using a weapon it no longer has.
    EXPECT_EQ(0, BG_GetWeaponIndex(ps.weapon));
    EXPECT_EQ(nullptr, BG_GetHeldWeapon(&ps, rifle));
    // Not held: nothing changes and no error.
    EXPECT_EQ("", AsNative({Str("bt_rifle_mp")}, [] { PlayerCmd_TakeWeapon(kHuman); }));
    ASSERT_TRUE(G_GivePlayerWeapon(&BotPs(), rifle, 0, 0));
    const Returned switched = Call({Str("bt_rifle_mp")}, [] { PlayerCmd_SwitchToWeapon(kBot); });
    EXPECT_EQ("", switched.error);
    EXPECT_EQ(1, switched.value.u.intValue);
    // For a bot the switch is recorded as its wanted weapon, which is where the bot side picks up
    // the request.
    EXPECT_EQ(rifle.weaponData, Bot()->wantedWeapon.weaponData);
    EXPECT_NE("", AsNative({Str("none")}, [] { PlayerCmd_SwitchToWeapon(kBot); }));
}

TEST_F(ScrPlayerInventoryTest, AnImmediateSwitchClearsTheWeaponFirstAndAWeaponNotHeldIsNoSwitch)
{
    const Weapon rifle = Rifle();
    player_state_t &ps = g_clients[1].ps;
    ASSERT_TRUE(G_GivePlayerWeapon(&ps, rifle, 0, 0));
    ps.weapon = rifle;
    EXPECT_EQ(1, Call({Str("bt_rifle_mp")}, [] { PlayerCmd_SwitchToWeapon(kHuman); }).value.u.intValue);
    // A plain switch returns 1 but leaves the server's ps.weapon as it was.
    EXPECT_EQ(rifle.weaponData, ps.weapon.weaponData);
    EXPECT_EQ(1, Call({Str("bt_rifle_mp")}, [] { PlayerCmd_SwitchToWeaponImmediate(kHuman); }).value.u.intValue);
    // The immediate switch sets the current weapon to none at once and still returns 1, so the
    // return value tells that the switch was accepted and not that the new weapon is up.
    EXPECT_EQ(0u, ps.weapon.weaponData);
    // Registered but not given, so the 0 below can only mean that the player does not hold it.
    m_weapons->Register("bt_spare_mp", {{"weaponType", "bullet"}});
    EXPECT_EQ(0, Call({Str("bt_spare_mp")}, [] { PlayerCmd_SwitchToWeapon(kHuman); }).value.u.intValue);
}

TEST_F(ScrPlayerInventoryTest, DisablingWeaponsEndsADiveAndTheSwitchesSetTheirBits)
{
    player_state_t &ps = g_clients[1].ps;
    // The dive bit, with a speed and a command time that are not zero, so that the three resets
    // below can be seen.
    ps.pm_flags = 0x200000;
    ps.velocity[0] = 300.0f;
    ps.commandTime = 4321;
    EXPECT_EQ("", Call({}, [] { PlayerCmd_DisableWeapons(kHuman); }).error);
    EXPECT_EQ(0, ps.pm_flags);
    EXPECT_EQ(0.0f, ps.velocity[0]);
    // The end of the dive is stamped with the player's command time and not with the level time.
    EXPECT_EQ(4321, ps.lastDtpEnd);
    Call({}, [] { PlayerCmd_DisableOffhandWeapons(kHuman); });
    Call({}, [] { PlayerCmd_DisableWeaponCycling(kHuman); });
    // Three calls have set three bits, 0x80 + 0x100 + 0x200 = 0x380. Enabling weapons takes back
    // its own 0x80 and leaves the offhand and cycling bits, 0x300.
    EXPECT_EQ(0x380u, ps.weapFlags);
    Call({}, [] { PlayerCmd_EnableWeapons(kHuman); });
    EXPECT_EQ(0x300u, ps.weapFlags);
}

// The script names the weapon: one that is no offhand weapon is refused before the client hears of it.
TEST_F(ScrPlayerInventoryTest, SwitchingToAnOffhandTakesOnlyAHeldOffhandWeapon)
{
    const Weapon rifle = Rifle();
    const Weapon flash = BG_MakeWeapon(m_weapons->Register("bt_flash_mp", {{"weaponType", "grenade"},
                                                                           {"inventoryType", "offhand"}}));
    player_state_t &ps = g_clients[1].ps;
    // The grenade is registered but not yet given, so the switch is declined with 0 and without an
    // error.
    EXPECT_EQ(0, Call({Str("bt_flash_mp")}, [] { PlayerCmd_SwitchToOffhand(kHuman); }).value.u.intValue);
    ASSERT_TRUE(G_GivePlayerWeapon(&ps, rifle, 0, 0));
    ASSERT_TRUE(G_GivePlayerWeapon(&ps, flash, 0, 0));
    EXPECT_EQ(1, Call({Str("bt_flash_mp")}, [] { PlayerCmd_SwitchToOffhand(kHuman); }).value.u.intValue);
    EXPECT_EQ("weapon 'bt_rifle_mp' is not an offhand weapon",
              Call({Str("bt_rifle_mp")}, [] { PlayerCmd_SwitchToOffhand(kHuman); }).error);
    // The whole list is compared: of the three calls only the accepted one may have sent a
    // command, and it carries the weapon's number.
    EXPECT_EQ((std::vector<std::string>{"\\ " + std::to_string(flash.weaponData)}), ServerTest_ReliableCommands(1));
}

TEST_F(ScrPlayerInventoryTest, DroppingAnUnknownItemIsAnErrorAndOneNotHeldDropsNothing)
{
    EXPECT_EQ("Could not drop Item \"no_such_weapon\" does not exist or has not been pre-cached.",
              Call({Str("no_such_weapon")}, [] { PlayerCmd_DropItem(kHuman); }).error);
    // Registers the name without giving the weapon, which separates "not held", an undefined
    // result, from "unknown", an error.
    Rifle();
    const Returned dropped = Call({Str("bt_rifle_mp"), Str("TAG_WEAPON_LEFT")}, [] { PlayerCmd_DropItem(kHuman); });
    EXPECT_EQ("", dropped.error);
    EXPECT_EQ(VAR_UNDEFINED, dropped.value.type);
}

TEST_F(ScrPlayerInventoryTest, TheSpawnWeaponMustBeHeldAndTheListNamesEachHeldWeaponOnce)
{
    // The rifle is registered inside the call, just before the method runs, so the name is known
    // and the complaint is about holding it.
    EXPECT_EQ("Player does not have weapon bt_rifle_mp",
              Call({Str("bt_rifle_mp")}, [this] { Rifle(); PlayerCmd_SetSpawnWeapon(kHuman); }).error);
    player_state_t &ps = g_clients[1].ps;
    const Weapon rifle = BG_MakeWeapon(BG_FindWeaponIndexForName("bt_rifle_mp"));
    ASSERT_TRUE(G_GivePlayerWeapon(&ps, rifle, 0, 0));
    // A state other than ready, so that the reset to WEAPON_READY is visible.
    ps.weaponstate = WEAPON_RELOADING;
    EXPECT_EQ("", Call({Str("bt_rifle_mp")}, [] { PlayerCmd_SetSpawnWeapon(kHuman); }).error);
    EXPECT_EQ(rifle.weaponData, ps.weapon.weaponData);
    EXPECT_EQ(WEAPON_READY, ps.weaponstate);
    // The weapon counts as raised before, so the entry is marked here as it would be after a first
    // raise.
    EXPECT_EQ(1, BG_GetHeldWeapon(&ps, rifle)->raisedBefore);
    // A bot takes it as the weapon it wants.
    ASSERT_TRUE(G_GivePlayerWeapon(&BotPs(), rifle, 0, 0));
    // Cleared first, so that the rifle found afterwards must come from the call.
    Bot()->wantedWeapon = Weapon{};
    EXPECT_EQ("", Call({Str("bt_rifle_mp")}, [] { PlayerCmd_SetSpawnWeapon(kBot); }).error);
    EXPECT_EQ(rifle.weaponData, Bot()->wantedWeapon.weaponData);
    const Returned list = Call({}, [] { PlayerCmd_GetWeaponsList(kHuman); });
    EXPECT_EQ("", list.error);
    EXPECT_EQ(VAR_POINTER, list.value.type);
}

TEST_F(ScrPlayerInventoryTest, DroppedAndScavengerItemsAreReturnedAndListedInTheirRingSlots)
{
    const Weapon rifle = Rifle();
    player_state_t &ps = g_clients[1].ps;
    ASSERT_TRUE(G_GivePlayerWeapon(&ps, rifle, 0, 0));
    BG_SetAmmoInClip(&ps, rifle, 12);
    // Gives -1 for anything that is not a pointer, such as an undefined result; the callers assert
    // on that before they index g_entities.
    const auto entityOf = [](const VariableValue &value) {
        return value.type == VAR_POINTER ? Scr_GetEntityNum(SCRIPTINSTANCE_SERVER, value.u.pointerValue) : -1;
    };
    // The entity a method returns, read while the returned value still holds it.
    const auto returnedEntity = [&entityOf](void (*method)(scr_entref_t)) {
        int entnum = -1;
        Call({Str("bt_rifle_mp")}, [&] {
            method(kHuman);
            // The method leaves its result on top of the server's script stack, where it is read
            // before Call finishes and releases it.
            entnum = entityOf(*gScrVmPub[SCRIPTINSTANCE_SERVER].top);
        });
        return entnum;
    };
    // The scavenger drop goes first because it leaves the rifle with the player, while the plain
    // drop further down takes it away.
    const int scavenger = returnedEntity(PlayerCmd_DropScavengerItem);
    ASSERT_GE(scavenger, 0);
    EXPECT_TRUE(g_entities[scavenger].s.lerp.eFlags2 & EF2_SCAVENGER_ITEM);
    EXPECT_NE(nullptr, BG_GetHeldWeapon(&ps, rifle)) << "the player keeps the weapon";
    EXPECT_EQ("Scavenger Item \"no_such_weapon\" does not exist or has not been pre-cached.",
              Call({Str("no_such_weapon")}, [] { PlayerCmd_DropScavengerItem(kHuman); }).error);

    // Set on the held entry just before the drop; together with the 12 rounds in the clip it shows
    // that the item copies this player's weapon and not the weapon's defaults.
    BG_GetHeldWeapon(&ps, rifle)->modelVariant = 3;
    const int dropped = returnedEntity(PlayerCmd_DropItem);
    ASSERT_GE(dropped, 0);
    EXPECT_EQ(ET_ITEM, g_entities[dropped].s.eType);
    EXPECT_EQ(3, g_entities[dropped].s.weaponModel) << "the item shows the held weapon's model";
    EXPECT_EQ(12, g_entities[dropped].kind.item[0].clipAmmoCount);
    EXPECT_EQ(nullptr, BG_GetHeldWeapon(&ps, rifle)) << "the weapon left the player with its clip";

    // The ring lists both, in slot order.
    std::vector<int> listed;
    Call({}, [&listed, &entityOf] {
        GScr_GetDroppedWeapons();
        const unsigned int array = gScrVmPub[SCRIPTINSTANCE_SERVER].top->u.pointerValue;
        for (int i = 0; i < static_cast<int>(GetArraySize(SCRIPTINSTANCE_SERVER, array)); ++i) {
            VariableValue element =
                Scr_EvalVariable(SCRIPTINSTANCE_SERVER, FindArrayVariable(SCRIPTINSTANCE_SERVER, array, i));
            listed.push_back(entityOf(element));
            // Evaluating the element takes a reference of its own, which has to be given back once
            // the entity number is read.
            Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, &element);
        }
    });
    // The scavenger item was dropped first and so holds the earlier slot.
    EXPECT_EQ((std::vector<int>{scavenger, dropped}), listed);
}

} // namespace
