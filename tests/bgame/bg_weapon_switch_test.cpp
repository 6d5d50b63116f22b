// Weapon switching through BG_PlayerMove: quick drops and raises to a pistol, the first raise,
// switching out of a reload, cancelling a drop, an out-of-range command weapon, and giving and
// taking held weapons.
#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "support/engine_env.h"
#include "support/weapon_scenario.h"

namespace {

// Times are given in seconds and come back in milliseconds: quickDropTime 0.2 shows as a
// weaponTime of 200. The five drop and raise times differ, so a weaponTime check tells which of
// them was taken.
const WeaponFields kRifle = {{"clipSize", "30"},      {"fireTime", "0.1"},       {"reloadTime", "2"},
                             {"dropTime", "0.5"},     {"raiseTime", "0.6"},      {"quickDropTime", "0.2"},
                             {"quickRaiseTime", "0.3"}, {"firstRaiseTime", "1.2"}, {"weaponClass", "rifle"}};
const WeaponFields kPistol = {{"clipSize", "12"},     {"fireTime", "0.1"},       {"dropTime", "0.4"},
                              {"raiseTime", "0.45"},  {"quickDropTime", "0.15"}, {"quickRaiseTime", "0.25"},
                              {"firstRaiseTime", "0.9"}, {"weaponClass", "pistol"}};

// The toggle bit is masked off, so an animation compares by its number whichever way the bit
// stands.
int Anim(const player_state_t &ps)
{
    return ps.weapAnim & ~WEAP_ANIM_TOGGLEBIT;
}

class WeaponSwitchTest : public WeaponScenarioTest {
protected:
    void SetUpRifleAndPistol()
    {
        rifle = S().Register("w_sw_rifle", kRifle);
        pistol = S().Register("w_sw_pistol", kPistol);
        S().Hold(rifle, 30, 90);
        S().Hold(pistol, 12, 36);
        // The rifle counts as raised before. The pistol gets no such mark here, so a test that
        // wants its ordinary quick raise sets it first. The mark goes on the held record, so it
        // must follow Hold.
        BG_GetHeldWeapon(&Ps(), rifle)->raisedBefore = 1;
    }
    // Steps in commands of 50 ms until the state changes, and keeps the events of the step that
    // changed it. The limit ends the wait if the state stays the same: 1000 allows at most 20
    // steps, and the check after the call then fails.
    std::vector<WeaponEvent> RunWhile(int state, int limit)
    {
        std::vector<WeaponEvent> all;
        for (int ms = 0; ms < limit && Ps().weaponstate == state; ms += 50) {
            const std::vector<WeaponEvent> events = S().Run(50);
            all.insert(all.end(), events.begin(), events.end());
        }
        return all;
    }
    Weapon rifle{};
    Weapon pistol{};
};

} // namespace

TEST_F(WeaponSwitchTest, RifleToPistolDropsAndRaisesQuickly)
{
    SetUpRifleAndPistol();
    // Without this mark the pistol would be due its first raise, and the raise time checked below
    // would not be the 250 ms of quickRaiseTime.
    BG_GetHeldWeapon(&Ps(), pistol)->raisedBefore = 1;
    S().Select(pistol);
    const std::vector<WeaponEvent> start = S().Run(50);
    EXPECT_EQ(WEAPON_DROPPING_QUICK, Ps().weaponstate);
    EXPECT_EQ(25, Anim(Ps()));
    // The drop runs on the time of the weapon that leaves, the rifle's 0.2 s. The raise further
    // down runs on that of the weapon that comes, the pistol's 0.25 s.
    EXPECT_EQ(200, Ps().weaponTime);
    EXPECT_EQ(1, WeaponScenario::Count(start, EV_WEAPON_SWITCH_STARTED));
    EXPECT_EQ(1, WeaponScenario::Count(start, EV_PUTAWAY_WEAPON));
    const std::vector<WeaponEvent> raise = RunWhile(WEAPON_DROPPING_QUICK, 1000);
    EXPECT_EQ(pistol.weaponData, Ps().weapon.weaponData);
    EXPECT_EQ(WEAPON_RAISING, Ps().weaponstate);
    EXPECT_EQ(26, Anim(Ps()));
    EXPECT_EQ(250, Ps().weaponTime);
    EXPECT_EQ(1, WeaponScenario::Count(raise, EV_RAISE_WEAPON));
    RunWhile(WEAPON_RAISING, 1000);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
    EXPECT_EQ(WEAP_ANIM_IDLE, Anim(Ps()));
}

TEST_F(WeaponSwitchTest, FirstRaiseUsesTheFirstRaiseTimeOnce)
{
    SetUpRifleAndPistol();
    // It shares the rifle's fields, so both switches use the same times, and the events differ
    // only because this one has not been raised yet.
    const Weapon smg = S().Register("w_sw_smg", kRifle);
    S().Hold(smg, 30, 0);
    S().Select(smg);
    S().Run(50);
    EXPECT_EQ(WEAPON_DROPPING, Ps().weaponstate) << "a rifle to a rifle is not quick";
    EXPECT_EQ(500, Ps().weaponTime);
    const std::vector<WeaponEvent> first = RunWhile(WEAPON_DROPPING, 1000);
    EXPECT_EQ(1, WeaponScenario::Count(first, EV_FIRST_RAISE_WEAPON));
    EXPECT_EQ(16, Anim(Ps()));
    EXPECT_EQ(1200, Ps().weaponTime);
    // The first raise takes 1200 ms, so the limit has to be above the 1000 used for the drops.
    RunWhile(WEAPON_RAISING, 2000);
    S().Select(rifle);
    S().Run(50);
    RunWhile(WEAPON_DROPPING, 1000);
    RunWhile(WEAPON_RAISING, 2000);
    S().Select(smg);
    S().Run(50);
    // This is the same switch as before, now with the smg already raised once: raiseTime 0.6 gives
    // 600 in place of 1200.
    const std::vector<WeaponEvent> again = RunWhile(WEAPON_DROPPING, 1000);
    EXPECT_EQ(0, WeaponScenario::Count(again, EV_FIRST_RAISE_WEAPON));
    EXPECT_EQ(1, WeaponScenario::Count(again, EV_RAISE_WEAPON));
    EXPECT_EQ(15, Anim(Ps()));
    EXPECT_EQ(600, Ps().weaponTime);
}

TEST_F(WeaponSwitchTest, SwitchingDuringAReloadStopsItsSound)
{
    SetUpRifleAndPistol();
    // Ten rounds of 30 leave room in the clip, so that the next command can start a reload.
    BG_SetAmmoInClip(&Ps(), rifle, 10);
    S().Run(50, {4});
    ASSERT_EQ(WEAPON_RELOADING, Ps().weaponstate);
    S().Select(pistol);
    const std::vector<WeaponEvent> events = S().Run(50);
    // front() on an empty vector is undefined, so the test has to stop here if no event came.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(EV_STOP_WEAPON_SOUND, events.front().event);
    EXPECT_EQ(static_cast<unsigned>(WEAPON_RELOADING), events.front().parm);
    EXPECT_EQ(WEAPON_DROPPING_QUICK, Ps().weaponstate);
    // The switch comes about 100 ms into a reload of 2 s, before rounds are moved.
    EXPECT_EQ(10, S().Clip(rifle)) << "no rounds entered the clip";
}

TEST_F(WeaponSwitchTest, AskingAgainForTheWeaponBeingPutAwayCancelsTheDrop)
{
    SetUpRifleAndPistol();
    S().Select(pistol);
    S().Run(50);
    ASSERT_EQ(WEAPON_DROPPING_QUICK, Ps().weaponstate);
    // The held weapon changes only at the end of the drop. Asking for the rifle now leads straight
    // back to ready in one command, with no raise in between.
    S().Select(rifle);
    S().Run(50);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
    EXPECT_EQ(1, Anim(Ps()));
    EXPECT_EQ(rifle.weaponData, Ps().weapon.weaponData);
}

TEST_F(WeaponSwitchTest, ACommandWeaponOutOfRangeCountsAsNone)
{
    SetUpRifleAndPistol();
    S().Select(BG_MakeWeapon(200));
    S().Run(50);
    EXPECT_EQ(WEAPON_DROPPING, Ps().weaponstate) << "asked for no weapon: put away";
    RunWhile(WEAPON_DROPPING, 1000);
    EXPECT_EQ(0, BG_GetWeaponIndex(Ps().weapon));
}

TEST_F(WeaponSwitchTest, HoldWeaponWithEveryHeldSlotTakenListsThem)
{
    const Weapon rifleWeapon = S().Register("w_sw_full", kRifle);
    for (int slot = 0; slot < MAX_HELD_WEAPONS; ++slot)
        S().Hold(rifleWeapon, 1, 0);
    // The whole player state is copied first, so the refused hold can be compared with it byte by
    // byte.
    const player_state_t before = Ps();
    EnginePrintCapture prints;
    EXPECT_FALSE(BG_HoldWeapon(&Ps(), rifleWeapon));
    EXPECT_TRUE(prints.Saw("Could not find empty held weapon slot when trying to hold weapon w_sw_full\n"));
    EXPECT_EQ(MAX_HELD_WEAPONS, prints.Count("Holding weapon w_sw_full in slot "));
    EXPECT_TRUE(prints.Saw("Holding weapon w_sw_full in slot 14 \n"));
    EXPECT_EQ(0, memcmp(before.heldWeapons, Ps().heldWeapons, sizeof(before.heldWeapons)));
}

TEST_F(WeaponSwitchTest, TakingAWeaponClearsItsAmmoAndItsAlternate)
{
    // The launcher is registered before the carbine, because registering a weapon looks up the
    // altWeapon it names.
    const Weapon launcher = S().Register("w_sw_gl", {{"clipSize", "1"}, {"inventoryType", "altmode"}});
    const Weapon carbine = S().Register("w_sw_carbine", {{"clipSize", "30"}, {"altWeapon", "w_sw_gl"}});
    S().Hold(carbine, 30, 60);
    S().Hold(launcher, 1, 3);
    ASSERT_EQ(launcher.weaponData, BG_GetAltWeapon(carbine).weaponData);
    EXPECT_TRUE(BG_TakePlayerWeapon(&Ps(), carbine));
    EXPECT_EQ(0, BG_GetWeaponIndex(Ps().weapon));
    EXPECT_EQ(-1, BG_GetHeldWeaponSlot(&Ps(), carbine));
    EXPECT_EQ(-1, BG_GetHeldWeaponSlot(&Ps(), launcher));
    for (int slot = 0; slot < 2; ++slot)
        EXPECT_EQ(0, Ps().ammoInClip[slot] + Ps().ammoNotInClip[slot]);
    EXPECT_FALSE(BG_TakePlayerWeapon(&Ps(), carbine));
    EXPECT_TRUE(BG_HoldWeapon(&Ps(), carbine));
    // The take freed slot 0, so the next hold gets it again.
    EXPECT_EQ(0, BG_GetHeldWeaponSlot(&Ps(), carbine));
}
