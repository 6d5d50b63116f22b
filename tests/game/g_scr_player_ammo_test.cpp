// The ammo and weapon-state player methods: the spread override's limits, clip counts clamped to
// the clip, start ammo and the state queries.
#include "game/g_bot_test_support.h"

#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "game/g_scr_player_ammo.h"
#include "game/g_weapon.h"

namespace {

// Calls the player ammo and weapon-state methods directly as native script calls on client 1, with
// arguments given as script values. AsNative yields just the error text, while Call also keeps the
// returned value for tests that check its type or number. Most tests first take a rifle from
// HeldRifle, then compare the builtin's effect with the player state or the BG ammo functions.
class ScrPlayerAmmoTest : public BotGameTest {
protected:
    static constexpr scr_entref_t kHuman = {1, 0, 0};
    player_state_t &Ps() { return g_clients[1].ps; }
    // Registers the rifle and puts it in client 1's inventory without making it the current
    // weapon; tests that need it in hand set Ps().weapon themselves. Its clip of 30, maximum of
    // 120 and start ammo of 60 are the source of the numbers expected below.
    Weapon HeldRifle()
    {
        const Weapon rifle = BG_MakeWeapon(m_weapons->Register(
            "bt_rifle_mp", {{"weaponType", "bullet"}, {"clipSize", "30"}, {"maxAmmo", "120"}, {"startAmmo", "60"}}));
        EXPECT_TRUE(G_GivePlayerWeapon(&Ps(), rifle, 0, 0));
        return rifle;
    }
};

TEST_F(ScrPlayerAmmoTest, TheSpreadOverrideTakesOneTo63)
{
    EXPECT_EQ("setspreadoverride: spread must be > 0", AsNative({Int(0)}, [] { PlayerCmd_SetSpreadOverride(kHuman); }));
    EXPECT_EQ("setspreadoverride: spread must be < 64", AsNative({Int(64)}, [] { PlayerCmd_SetSpreadOverride(kHuman); }));
    EXPECT_EQ("", AsNative({Int(63)}, [] { PlayerCmd_SetSpreadOverride(kHuman); }));
    EXPECT_EQ(63, Ps().spreadOverride);
    EXPECT_EQ(2, Ps().spreadOverrideState);
    EXPECT_EQ("", AsNative({}, [] { PlayerCmd_ResetSpreadOverride(kHuman); }));
    // A reset leaves state 1, not 0, and also pushes the aim spread to its full 255.
    EXPECT_EQ(1, Ps().spreadOverrideState);
    EXPECT_EQ(255.0f, Ps().aimSpreadScale);
}

TEST_F(ScrPlayerAmmoTest, ClipCountsAreClampedAndAWeaponNotHeldIsAnError)
{
    const Weapon rifle = HeldRifle();
    // Counts are clamped to 0 through the clip size: -5 stores 0, 12 stays 12, 99 stores 30.
    for (const auto &[count, stored] : {std::pair{-5, 0}, std::pair{12, 12}, std::pair{99, 30}}) {
        EXPECT_EQ("", AsNative({Str("bt_rifle_mp"), Int(count)}, [] { PlayerCmd_SetWeaponAmmoClip(kHuman); }));
        EXPECT_EQ(stored, BG_GetAmmoInClip(&Ps(), rifle)) << count;
    }
    // Registered but never given, so the name resolves and the refusal is about not holding it. An
    // unknown name, by contrast, returns integer 0 without an error.
    m_weapons->Register("bt_other_mp", {{"weaponType", "bullet"}, {"clipSize", "10"}});
    EXPECT_EQ("Trying to give player ammo for weapon bt_other_mp that they are not holding",
              AsNative({Str("bt_other_mp"), Int(3)}, [] { PlayerCmd_SetWeaponAmmoClip(kHuman); }));
    const Returned zero = Call({Str("no_such_weapon"), Int(3)}, [] { PlayerCmd_SetWeaponAmmoClip(kHuman); });
    EXPECT_EQ("", zero.error);
    EXPECT_EQ(VAR_INTEGER, zero.value.type);
    EXPECT_EQ(0, zero.value.u.intValue);
}

TEST_F(ScrPlayerAmmoTest, StartAmmoFillsTheClipAndTheReserve)
{
    const Weapon rifle = HeldRifle();
    EXPECT_EQ("", AsNative({Str("bt_rifle_mp")}, [] { PlayerCmd_GiveStartAmmo(kHuman); }));
    EXPECT_EQ(60, BG_GetAmmoInClip(&Ps(), rifle) + BG_GetAmmoNotInClip(&Ps(), rifle));
    EXPECT_EQ(30, BG_GetAmmoInClip(&Ps(), rifle));
    // Agrees with the reserve alone: 30 of 120 is 0.25, while counting the clip too, 60 of 120,
    // would be 0.5.
    EXPECT_FLOAT_EQ(0.25f, Call({Str("bt_rifle_mp")}, [] { PlayerCmd_GetFractionMaxAmmo(kHuman); }).value.u.floatValue);
}

TEST_F(ScrPlayerAmmoTest, AWeaponThatDoesNotOverheatReadsCoolAndItsHeatIsSetUnclamped)
{
    const Weapon rifle = HeldRifle();
    Ps().weapon = rifle;
    // With the argument 1 the method returns the heat as a float; without arguments it returns an
    // integer flag.
    const Returned heat = Call({Int(1)}, [] { PlayerCmd_IsWeaponOverheating(kHuman); });
    EXPECT_EQ(VAR_FLOAT, heat.value.type);
    EXPECT_EQ(0.0f, heat.value.u.floatValue);
    EXPECT_EQ(0, Call({}, [] { PlayerCmd_IsWeaponOverheating(kHuman); }).value.u.intValue);
    EXPECT_EQ("", Call({Str("bt_rifle_mp"), Float(140.0f)}, [] { PlayerCmd_SetWeaponHeatPercent(kHuman); }).error);
    EXPECT_EQ(140.0f, BG_GetHeldWeapon(&Ps(), rifle)->heat);
}

TEST_F(ScrPlayerAmmoTest, StateQueriesFollowTheWeaponState)
{
    struct Case {
        int state;
        int firing, meleeing, switching, reloading, throwing;
    };
    // A melee strike counts as firing too, so its row expects both; the other states answer to one
    // query each.
    for (const Case c : {Case{WEAPON_MELEE_FIRE, 1, 1, 0, 0, 0}, Case{WEAPON_RAISING, 0, 0, 1, 0, 0},
                         Case{WEAPON_RELOAD_START, 0, 0, 0, 1, 0}, Case{WEAPON_OFFHAND_HOLD, 0, 0, 0, 0, 1},
                         Case{WEAPON_FIRING, 1, 0, 0, 0, 0}}) {
        Ps().weaponstate = c.state;
        int got[5];
        // The order must match the fields of Case, since the results are compared by index.
        void (*methods[5])(scr_entref_t) = {PlayerCmd_IsFiring, PlayerCmd_IsMeleeing, PlayerCmd_IsSwitchingWeapons,
                                            PlayerCmd_IsReloading, PlayerCmd_IsThrowingGrenade};
        for (int i = 0; i < 5; ++i)
            got[i] = Call({}, [&] { methods[i](kHuman); }).value.u.intValue;
        EXPECT_EQ(c.firing, got[0]) << c.state;
        EXPECT_EQ(c.meleeing, got[1]) << c.state;
        EXPECT_EQ(c.switching, got[2]) << c.state;
        EXPECT_EQ(c.reloading, got[3]) << c.state;
        EXPECT_EQ(c.throwing, got[4]) << c.state;
    }
}

} // namespace
