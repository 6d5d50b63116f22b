// Reloading and rechambering through BG_PlayerMove: segmented reloads and the trigger's
// interrupt, dual-magazine alternation, automatic reloads of an empty clip, the off-screen reload
// in a vehicle and the bolt cycle of a bolt-action rifle.
#include <gtest/gtest.h>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_state.h"
#include "qcommon/dvar_table.h"
#include "support/weapon_scenario.h"

namespace {

constexpr int kReloadButton = 4;

// Times are written in seconds and show up in the player state in milliseconds: reloadStartTime 1
// is read back as a weaponTime of 1000.
const WeaponFields kShotgun = {{"clipSize", "6"},          {"fireTime", "0.8"},       {"segmentedReload", "1"},
                               {"reloadAmmoAdd", "1"},     {"reloadStartTime", "1"}, {"reloadTime", "0.5"},
                               {"reloadAddTime", "0.3"},   {"reloadEndTime", "0.4"}};
// The reload times differ from one another, so the weaponTime a test reads tells which reload was
// chosen: 2000 for normal, 1000 for quick, 2500 for empty.
const WeaponFields kDualMagRifle = {{"clipSize", "30"},       {"fireTime", "0.1"},  {"dualMag", "1"},
                                    {"reloadTime", "2"},      {"reloadQuickTime", "1"},
                                    {"reloadEmptyTime", "2.5"}, {"reloadAddTime", "1.5"}, {"reloadQuickAddTime", "0.8"}};
// With shotsBeforeRechamber at 1, a single shot already calls for the bolt. The rechamber then
// shows a weaponTime of 1000 and a weaponDelay of 600.
const WeaponFields kBoltRifle = {{"clipSize", "5"},          {"fireTime", "0.1"},     {"boltAction", "1"},
                                 {"fireType", "Single Shot"}, {"shotsBeforeRechamber", "1"}, {"rechamberTime", "1"}, {"rechamberBoltTime", "0.6"},
                                 {"reloadTime", "2"}};

// The toggle bit is masked off so that an expected animation number matches whether or not the
// animation was restarted.
int Anim(const player_state_t &ps)
{
    return ps.weapAnim & ~WEAP_ANIM_TOGGLEBIT;
}

class WeaponReloadTest : public WeaponScenarioTest {
protected:
    // Runs 50 ms commands until the state leaves this one (at most limit ms); the events seen.
    std::vector<WeaponEvent> RunWhile(int state, int limit, const std::vector<int> &buttons = {})
    {
        std::vector<WeaponEvent> all;
        // The state is tested before each command, so nothing runs if it has already been left.
        // Reaching the limit is not reported here: a limit of 1000 gives at most 20 commands, and
        // the caller must check the state afterwards.
        for (int ms = 0; ms < limit && Ps().weaponstate == state; ms += 50) {
            const std::vector<WeaponEvent> events = S().Run(50, buttons);
            all.insert(all.end(), events.begin(), events.end());
        }
        return all;
    }
};

} // namespace

TEST_F(WeaponReloadTest, AttackDuringASegmentedReloadStopsAfterTheCartridge)
{
    const Weapon shotgun = S().Register("w_shotgun", kShotgun);
    S().Hold(shotgun, 2, 10);
    const std::vector<WeaponEvent> start = S().Run(50, {kReloadButton});
    EXPECT_EQ(WEAPON_RELOAD_START, Ps().weaponstate);
    EXPECT_EQ(1, WeaponScenario::Count(start, EV_RELOAD_START));
    EXPECT_EQ(19, Anim(Ps()));
    RunWhile(WEAPON_RELOAD_START, 2000);
    ASSERT_EQ(WEAPON_RELOADING, Ps().weaponstate);
    EXPECT_EQ(17, Anim(Ps()));
    // The first cartridge goes in and the second starts; the trigger stops the reload after it.
    for (int i = 0; i < 40 && S().Clip(shotgun) < 3; ++i)
        S().Run(50);
    ASSERT_EQ(3, S().Clip(shotgun));
    // The delay is 0 between one cartridge going in and the next one starting. Waiting until it is
    // non-zero puts the trigger pull while a fourth cartridge is on its way, which is why the clip
    // ends at 4 and not at 3. The count of 20 keeps a reload that never continues from looping
    // forever.
    for (int i = 0; i < 20 && Ps().weaponDelay == 0; ++i)
        S().Run(50);
    ASSERT_EQ(WEAPON_RELOADING, Ps().weaponstate) << "the next cartridge follows";
    // The pull lasts for one command. The interrupt state has to carry on by itself after the
    // release, since RunWhile presses nothing.
    S().Run(50, {WEAP_BUTTON_ATTACK});
    EXPECT_EQ(WEAPON_RELOADING_INTERUPT, Ps().weaponstate);
    const std::vector<WeaponEvent> end = RunWhile(WEAPON_RELOADING_INTERUPT, 2000);
    EXPECT_EQ(4, S().Clip(shotgun)) << "the cartridge in hand still goes in";
    EXPECT_EQ(WEAPON_RELOAD_END, Ps().weaponstate);
    EXPECT_EQ(1, WeaponScenario::Count(end, EV_RELOAD_END));
    RunWhile(WEAPON_RELOAD_END, 2000);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
    EXPECT_EQ(4, S().Clip(shotgun));
}

TEST_F(WeaponReloadTest, AttackInterruptsTheReloadStartOnlyPastFortyPercent)
{
    const Weapon shotgun = S().Register("w_shotgun_start", kShotgun);
    S().Hold(shotgun, 2, 10);
    S().Run(50, {kReloadButton});
    ASSERT_EQ(1000, Ps().weaponTime);
    // Six 50 ms commands bring the time from 1000 to 700, so the pull below comes about 300 ms
    // into the start.
    while (Ps().weaponTime > 700)
        S().Run(50);
    S().Run(1, {WEAP_BUTTON_ATTACK});
    EXPECT_EQ(WEAPON_RELOAD_START, Ps().weaponstate) << "30 % of the start";
    // Letting go for one command makes the second pull a new press.
    S().Run(1);
    // The 1 ms commands have left 698, so four more commands give 648, 598, 548 and 498. The next
    // pull therefore comes just past half of the start.
    while (Ps().weaponTime > 500)
        S().Run(50);
    S().Run(1, {WEAP_BUTTON_ATTACK});
    EXPECT_EQ(WEAPON_RELOAD_START_INTERUPT, Ps().weaponstate) << "50 % of the start";
    // The start ends without a cartridge: straight to the reload end.
    RunWhile(WEAPON_RELOAD_START_INTERUPT, 2000);
    EXPECT_EQ(WEAPON_RELOAD_END, Ps().weaponstate);
    EXPECT_EQ(2, S().Clip(shotgun));
}

TEST_F(WeaponReloadTest, DualMagazineAlternatesNormalAndQuickReloads)
{
    const Weapon rifle = S().Register("w_dualmag", kDualMagRifle);
    S().Hold(rifle, 10, 90);
    // The third row goes back to the first one's values, which shows that the two kinds take turns
    // and that the quick reload is not simply used from the second time on. Three refills of 20
    // rounds take 60 of the 90 in reserve.
    const struct {
        int anim;
        int time;
    } expected[] = {{17, 2000}, {21, 1000}, {17, 2000}};
    for (const auto &reload : expected) {
        const std::vector<WeaponEvent> events = S().Run(50, {kReloadButton});
        ASSERT_EQ(WEAPON_RELOADING, Ps().weaponstate);
        EXPECT_EQ(1, WeaponScenario::Count(events, EV_RELOAD));
        EXPECT_EQ(reload.anim, Anim(Ps()));
        EXPECT_EQ(reload.time, Ps().weaponTime);
        RunWhile(WEAPON_RELOADING, 3000);
        EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
        EXPECT_EQ(30, S().Clip(rifle));
        // The clip goes back to 10 because a full one would refuse the next request, and an empty
        // one would select the empty reload with its own time and animation.
        BG_SetAmmoInClip(&Ps(), rifle, 10);
    }
}

TEST_F(WeaponReloadTest, ReloadRequestsWithAFullClipOrWithoutReserveDoNothing)
{
    const Weapon rifle = S().Register("w_full", kDualMagRifle);
    S().Hold(rifle, 30, 90);
    S().Run(50, {kReloadButton});
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
    // With 5 of 30 rounds the clip has room again, so the empty reserve is the one thing left that
    // can refuse the request.
    BG_SetAmmoInClip(&Ps(), rifle, 5);
    BG_SetAmmoInPool(&Ps(), rifle, 0);
    S().Run(50, {kReloadButton});
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
}

TEST_F(WeaponReloadTest, EmptyClipWithReserveReloadsUnasked)
{
    const Weapon rifle = S().Register("w_empty", kDualMagRifle);
    S().Hold(rifle, 0, 90);
    // No button is passed; the empty clip and the reserve are enough to start the reload within
    // this command.
    const std::vector<WeaponEvent> events = S().Run(50);
    EXPECT_EQ(WEAPON_RELOADING, Ps().weaponstate);
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_RELOAD_FROM_EMPTY));
    EXPECT_EQ(18, Anim(Ps()));
    // This is reloadEmptyTime. The weapon has dual magazines, but an empty clip takes precedence
    // over the normal 2000 ms that its first reload would otherwise use.
    EXPECT_EQ(2500, Ps().weaponTime);
    RunWhile(WEAPON_RELOADING, 3000);
    EXPECT_EQ(30, S().Clip(rifle));
    // The 30 rounds put into the clip come out of the reserve: 90 - 30 = 60.
    EXPECT_EQ(60, BG_GetAmmoNotInClip(&Ps(), rifle));
}

TEST_F(WeaponReloadTest, VehicleReloadDropsWaitsOffscreenAndRaises)
{
    // A 300 ms drop and a 400 ms raise leave 300 of the 1000 ms reload, which is less than the 500
    // expected below, so the lower bound is what gets tested.
    const WeaponFields fields = {{"clipSize", "30"}, {"reloadTime", "1"}, {"dropTime", "0.3"}, {"raiseTime", "0.4"}};
    const Weapon rifle = S().Register("w_vehicle", fields);
    S().Hold(rifle, 10, 90);
    SetBool(player_disableWeaponsOnVehicle, false);
    // The flag selects the reload in three parts. In the tests on foot, a weapon that is not
    // segmented goes straight to WEAPON_RELOADING.
    Ps().eFlags |= EF_VEHICLE;
    S().Run(50, {kReloadButton});
    EXPECT_EQ(WEAPON_RELOAD_START, Ps().weaponstate);
    // The states are those of a segmented reload, but here the start lasts for dropTime, the
    // middle for the off-screen time and the end for raiseTime.
    EXPECT_EQ(300, Ps().weaponTime);
    EXPECT_EQ(500, BG_GetOffscreenReloadTime(&Ps())) << "the off-screen time is at least 500";
    RunWhile(WEAPON_RELOAD_START, 1000);
    EXPECT_EQ(WEAPON_RELOADING, Ps().weaponstate);
    EXPECT_EQ(500, Ps().weaponTime);
    RunWhile(WEAPON_RELOADING, 1000);
    EXPECT_EQ(WEAPON_RELOAD_END, Ps().weaponstate);
    EXPECT_EQ(400, Ps().weaponTime);
    EXPECT_EQ(30, S().Clip(rifle));
    RunWhile(WEAPON_RELOAD_END, 1000);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
}

TEST_F(WeaponReloadTest, BoltActionRechambersAfterEachShot)
{
    const Weapon rifle = S().Register("w_bolt", kBoltRifle);
    S().Hold(rifle, 5, 10);
    // The trigger stays down from the shot on: no second shot, and the bolt cycles.
    std::vector<WeaponEvent> events = S().Run(50, {WEAP_BUTTON_ATTACK});
    ASSERT_EQ(4, S().Clip(rifle));
    // Counting starts after the command that fired, so a shots total of 0 means that holding the
    // trigger added none.
    int rechambers = 0;
    int brass = 0;
    int shots = 0;
    // A ready state counts as the end only once a rechamber has been seen; otherwise a ready state
    // before the bolt moves could stop the loop early. The 40 commands cover 2000 ms, more than
    // the 100 ms shot and the 1000 ms rechamber together.
    for (int i = 0; i < 40 && !(rechambers && Ps().weaponstate == WEAPON_READY); ++i) {
        events = S().Run(50, {WEAP_BUTTON_ATTACK});
        // The animation is compared in the command that raised the event, before later commands
        // can replace it.
        if (WeaponScenario::Count(events, EV_RECHAMBER_WEAPON)) {
            EXPECT_EQ(6, Anim(Ps()));
        }
        rechambers += WeaponScenario::Count(events, EV_RECHAMBER_WEAPON);
        brass += WeaponScenario::Count(events, EV_EJECT_BRASS);
        shots += WeaponScenario::Count(events, EV_FIRE_WEAPON);
    }
    EXPECT_EQ(1, rechambers);
    EXPECT_EQ(1, brass);
    EXPECT_EQ(0, shots);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
    // The flag must be cleared with the cycle, or the rifle would still be waiting for its bolt.
    EXPECT_FALSE(BG_GetHeldWeapon(&Ps(), rifle)->needsRechamber);
    // A new press fires again.
    S().Run(50);
    EXPECT_EQ(1, WeaponScenario::Count(S().Run(50, {WEAP_BUTTON_ATTACK}), EV_FIRE_WEAPON));
}

TEST_F(WeaponReloadTest, FullyAimedRechamberPlaysTheAimedAnimation)
{
    const Weapon rifle = S().Register("w_bolt_ads", kBoltRifle);
    S().Hold(rifle, 5, 10);
    // Setting the flag by hand stands for a shot already fired. Calling the rechamber update
    // directly then keeps a movement step from changing the aim fraction set below.
    BG_GetHeldWeapon(&Ps(), rifle)->needsRechamber = 1;
    Ps().fWeaponPosFrac = 1.0f;
    EXPECT_FALSE(PM_UpdateRechamber(&Ps(), false));
    EXPECT_EQ(WEAPON_RECHAMBER_START, Ps().weaponstate);
    // The same rifle fired from the hip plays animation 6.
    EXPECT_EQ(9, Anim(Ps()));
    EXPECT_EQ(1000, Ps().weaponTime);
    // The bolt is due at 600 ms, 400 ms before the rechamber state itself ends.
    EXPECT_EQ(600, Ps().weaponDelay);
}

TEST_F(WeaponReloadTest, AimedWeaponWithoutAutoReloadWaitsForTheButton)
{
    const Weapon scope = S().Register("w_no_ads_auto", {{"clipSize", "10"},
                                                        {"fireTime", "0.2"},
                                                        {"aimDownSight", "1"},
                                                        {"adsTransInTime", "0.2"},
                                                        {"noADSAutoReload", "1"},
                                                        {"reloadEmptyTime", "1"}});
    S().Hold(scope, 10, 20);
    // At 0.2 s the aim needs about four 50 ms commands; the limit of 8 leaves room and still ends
    // the loop if the aim never completes.
    for (int i = 0; i < 8 && Ps().fWeaponPosFrac < 1.0f; ++i)
        S().Run(50, {WEAP_BUTTON_ADS});
    ASSERT_EQ(1.0f, Ps().fWeaponPosFrac);
    // The clip is emptied only after the aim is complete. Starting with it empty would let the
    // automatic reload begin before the weapon is fully aimed.
    BG_SetAmmoInClip(&Ps(), scope, 0);
    S().Run(50, {WEAP_BUTTON_ADS});
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate) << "no automatic reload while fully aimed";
    const std::vector<WeaponEvent> events = S().Run(50, {WEAP_BUTTON_ADS, kReloadButton});
    EXPECT_EQ(WEAPON_RELOADING, Ps().weaponstate) << "the button still reloads";
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_RELOAD_FROM_EMPTY));
}

TEST_F(WeaponReloadTest, BoltThatEndsWithTheTimeCompletesTheRechamberInThatStep)
{
    const Weapon rifle = S().Register("w_bolt_same_step", kBoltRifle);
    S().Hold(rifle, 5, 10);
    BG_GetHeldWeapon(&Ps(), rifle)->needsRechamber = 1;
    // The state is placed by hand at the point where the rechamber has begun and no time is left,
    // so a single call has to move the bolt and finish the state.
    Ps().weaponstate = WEAPON_RECHAMBER_START;
    Ps().weaponTime = 0;
    EXPECT_FALSE(PM_UpdateRechamber(&Ps(), true));
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
    EXPECT_FALSE(BG_GetHeldWeapon(&Ps(), rifle)->needsRechamber);
    // The sequence number points one past the newest event and the events sit in a ring of four,
    // so a sequence of 5 puts the newest one in slot 0.
    EXPECT_EQ(EV_EJECT_BRASS, Ps().predictableEvents[(Ps().predictableEventSequence - 1) & 3]);
}
