// The weapon machine as each movement step runs it: timers and perk scaling, the dead player,
// deep water, and the fire path (single shots, bursts, last-shot times, the minigun spin, empty
// weapons, mines, jams), through BG_PlayerMove with fixture weapons.
#include <algorithm>

#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_test_support.h"
#include "qcommon/dvar_table.h"
#include "support/weapon_scenario.h"

namespace {

const WeaponFields kRifle = {{"clipSize", "30"}, {"fireTime", "0.1"}, {"fireType", "Full Auto"}};

class WeaponStateTest : public WeaponScenarioTest {
protected:
    // The perks are bits spread over 32-bit words: perk 37 would be bit 5 of word 1.
    static void GivePerk(player_state_t *ps, int perk) { ps->perks[perk / 32] |= 1u << (perk % 32); }
    // Puts a box of this surface type under the player, its top at z (above the earlier ones), in
    // the traces and in the loaded map.
    void GroundOf(int surfaceType, float z)
    {
        const vec3_t mins = {-64.0f, -64.0f, -16.0f};
        const vec3_t maxs = {64.0f, 64.0f, z};
        // The new box is added between unloading and loading, so that the loaded map is built with
        // it. Boxes from earlier calls stay in the world, which is why a later one needs a higher
        // top to become the ground.
        S().World().UnloadCollision();
        S().World().AddBox(mins, maxs, FakeSurfaceType(surfaceType));
        S().World().LoadCollision();
    }
};

// The shot that empties a clip raises the last-shot event in place of the plain one, so both are
// added up. Shots of the left gun have their own event and are not included.
int Shots(const std::vector<WeaponEvent> &events)
{
    return WeaponScenario::Count(events, EV_FIRE_WEAPON) + WeaponScenario::Count(events, EV_FIRE_WEAPON_LASTSHOT);
}

} // namespace

TEST_F(WeaponStateTest, NoWeaponNeverFires)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0, Shots(S().Run(50, {WEAP_BUTTON_ATTACK})));
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
}

TEST_F(WeaponStateTest, FullAutoFiresEachFireTimeAndTakesARoundPerShot)
{
    const Weapon rifle = S().Register("w_rifle", kRifle);
    S().Hold(rifle, 30, 90);
    const std::vector<WeaponEvent> first = S().Run(50, {WEAP_BUTTON_ATTACK});
    ASSERT_EQ(1, Shots(first));
    EXPECT_EQ(WEAPON_FIRING, Ps().weaponstate);
    EXPECT_EQ(100, Ps().weaponTime);
    EXPECT_EQ(29, S().Clip(rifle));
    // 50 ms more: still in the shot; 50 more: the next one.
    EXPECT_EQ(0, Shots(S().Run(50, {WEAP_BUTTON_ATTACK})));
    // The first shot set 100 ms; one command leaves 50 and this one brings it to 0, so the held
    // trigger fires again in the same command.
    EXPECT_EQ(1, Shots(S().Run(50, {WEAP_BUTTON_ATTACK})));
    EXPECT_EQ(28, S().Clip(rifle));
    // Let go: back to ready once the shot is over.
    S().Run(100);
    // The second command gives the state a further step to settle after the time has run out with
    // the trigger released.
    S().Run(50);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
    EXPECT_EQ(WEAP_ANIM_IDLE, Ps().weapAnim & ~WEAP_ANIM_TOGGLEBIT);
}

TEST_F(WeaponStateTest, RateOfFirePerkAtZeroEndsTheFiringStateInItsFirstStep)
{
    // At 0 the multiplier sits at its extreme, where any scaling of the elapsed time by division
    // would break down.
    SetFloat(perk_weapRateMultiplier, 0.0f);
    const Weapon rifle = S().Register("w_rof", kRifle);
    S().Hold(rifle, 30, 0);
    GivePerk(&Ps(), PERK_ROF);
    ASSERT_EQ(1, Shots(S().Run(20, {WEAP_BUTTON_ATTACK})));
    // The perk does not shorten the time that the shot sets; it acts when time is taken off.
    ASSERT_EQ(100, Ps().weaponTime);
    // The next step's elapsed time is the whole timer: the state times out at once.
    S().Run(1);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
    EXPECT_EQ(0, Ps().weaponTime);
}

TEST_F(WeaponStateTest, OneStepEndsBothTheTimeAndTheDelay)
{
    const Weapon rifle = S().Register("w_both", kRifle);
    S().Hold(rifle, 30, 0);
    // State and timers are set by hand so that both are running and both are shorter than the
    // coming step: 50 and 10 against 66 ms.
    Ps().weaponstate = WEAPON_FIRING;
    Ps().weaponTime = 50;
    Ps().weaponDelay = 10;
    // 66 ms: the shot's time runs out and the pending delayed shot fires in the same step.
    const std::vector<WeaponEvent> events = S().Run(66, {WEAP_BUTTON_ATTACK});
    EXPECT_EQ(1, Shots(events));
    EXPECT_EQ(0, Ps().weaponDelay);
    // The new time is the full 100: the 16 ms by which the step overshot the old 50 are not
    // carried over into it.
    EXPECT_EQ(100, Ps().weaponTime) << "the delayed shot started the next fire time";
    EXPECT_EQ(29, S().Clip(rifle));
}

TEST_F(WeaponStateTest, DeadPlayerWithoutWeaponLinkLosesTheWeapon)
{
    const Weapon rifle = S().Register("w_dead", kRifle);
    S().Hold(rifle, 30, 0);
    Ps().pm_type = PM_DEAD;
    // The case that keeps the weapon has to come first, since the second one takes it away for
    // good.
    Ps().linkFlags = 4;
    S().Run(50, {WEAP_BUTTON_ATTACK});
    EXPECT_EQ(rifle.weaponData, Ps().weapon.weaponData) << "link flag 4 keeps it";
    Ps().linkFlags = 0;
    S().Run(50);
    EXPECT_EQ(0u, Ps().weapon.weaponData);
}

TEST_F(WeaponStateTest, DeepWaterPutsTheWeaponAwayAndLeavingItRaisesAfterASecond)
{
    const Weapon rifle = S().Register("w_swim", kRifle);
    S().Hold(rifle, 30, 0);
    // Starting in the middle of a reload with 800 ms to go shows that the water cuts the reload
    // short and does not wait for its time to run out.
    Ps().weaponstate = WEAPON_RELOADING;
    Ps().weaponTime = 800;
    Ps().waterLevel = 4;
    // The command names the rifle already in hand, so that it does not ask for a weapon change.
    S().Pm().cmd.weapon = rifle;
    // The weapon update is called directly with step data built here, so the water level stays as
    // the test sets it. Both step lengths must agree: 50 ms is a frametime of 0.05 s.
    pml_t pml{};
    pml.msec = 50;
    pml.frametime = 0.05f;
    PM_UpdateWeapon(&S().Pm(), &pml);
    EXPECT_EQ(WEAPON_SWIM_IN, Ps().weaponstate);
    EXPECT_EQ(0, Ps().weaponTime);
    EXPECT_EQ(0, Ps().weaponDelay);
    Ps().waterLevel = 0;
    PM_UpdateWeapon(&S().Pm(), &pml);
    EXPECT_EQ(WEAPON_SWIM_OUT, Ps().weaponstate);
    // The step that leaves the water already takes its own 50 ms off, so 950 is left.
    EXPECT_EQ(1000 - pml.msec, Ps().weaponTime) << "1000 ms from the step that left the water";
}

// A swim in and out from a held or reloading rifle, step by step through the weapon update: one
// put-away on the step that lowers the weapon (its animation restarted), nothing while under,
// one raise a second after surfacing.
TEST_F(WeaponStateTest, DeepWaterPlaysOnePutAwayAndOneRaise)
{
    struct Case {
        const char *name;
        int state;
        int time;
    };
    const Case cases[] = {{"ready", WEAPON_READY, 0}, {"reloading", WEAPON_RELOADING, 800}};
    const Weapon rifle = S().Register("w_swim", kRifle);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        S().Hold(rifle, 30, 0);
        Ps().weaponstate = c.state;
        Ps().weaponTime = c.time;
        // With the animation at 0 its toggle bit is clear, so a restarted animation has to show
        // the bit set.
        Ps().weapAnim = 0;
        S().Pm().cmd.weapon = rifle;
        pml_t pml{};
        pml.msec = 50;
        pml.frametime = 0.05f;
        std::vector<int> events;
        // Runs one weapon update and appends the events it raised. They must be collected after
        // each step because the ring holds four: a sequence going from 5 to 7 is read from slots 1
        // and 2, and later events would overwrite them.
        auto step = [&] {
            const int first = Ps().predictableEventSequence;
            PM_UpdateWeapon(&S().Pm(), &pml);
            for (int seq = first; seq < Ps().predictableEventSequence; ++seq)
                events.push_back(Ps().predictableEvents[seq & 3]);
        };
        Ps().waterLevel = 4;
        step();
        EXPECT_EQ(WEAPON_SWIM_IN, Ps().weaponstate);
        EXPECT_EQ(WEAP_ANIM_TOGGLEBIT | 14, Ps().weapAnim) << "the put-away animation starts afresh";
        for (int i = 0; i < 5; ++i)
            step();
        EXPECT_EQ(WEAPON_SWIM_IN, Ps().weaponstate);
        EXPECT_EQ(1, std::count(events.begin(), events.end(), EV_PUTAWAY_WEAPON));
        // The count is taken before surfacing, so the comparison below covers the whole second in
        // which the weapon is still down.
        const size_t underwater = events.size();
        Ps().waterLevel = 0;
        // This makes 19 steps. The first leaves 950 ms and the last leaves 50, so the weapon must
        // still be down; the single step after the loop uses up the rest and raises it.
        for (int i = 0; i < 1000 / 50 - 1; ++i)
            step();
        EXPECT_EQ(WEAPON_SWIM_OUT, Ps().weaponstate);
        EXPECT_EQ(underwater, events.size()) << "no weapon events while the weapon is down";
        step();
        EXPECT_EQ(WEAPON_RAISING, Ps().weaponstate);
        EXPECT_EQ(1, std::count(events.begin(), events.end(), EV_RAISE_WEAPON));
        // The list still includes the steps under water, so this also rules out a second put-away
        // after surfacing.
        EXPECT_EQ(1, std::count(events.begin(), events.end(), EV_PUTAWAY_WEAPON));
        events.clear();
    }
}

TEST_F(WeaponStateTest, ThreeRoundBurstFiresThreeWaitsAndNeedsANewPress)
{
    // The clip holds more than one burst on purpose: with 2 rounds left over, an empty clip cannot
    // be what ends the firing after three.
    const Weapon burst = S().Register("w_burst", {{"clipSize", "5"},
                                                  {"fireTime", "0.05"},
                                                  {"fireType", "3-Round Burst"},
                                                  {"burstFireDelay", "0.2"}});
    S().Hold(burst, 5, 0);
    int shots = 0;
    // Three commands fire, the fourth starts the 200 ms burst delay and the last two bring it down
    // to 100. The state is ready by then although the delay is still running.
    for (int i = 0; i < 6; ++i)
        shots += Shots(S().Run(50, {WEAP_BUTTON_ATTACK}));
    EXPECT_EQ(3, shots);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
    EXPECT_EQ(2, S().Clip(burst));
    // Held on past the burst delay: no new burst.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0, Shots(S().Run(50, {WEAP_BUTTON_ATTACK}))) << i;
    // Without this hold the delay would run out under a held trigger and a new burst could start.
    EXPECT_EQ(1, Ps().weaponTime) << "the time is held at 1 until the trigger is released";
    S().Run(50);
    // The release clears the shot count, which is what lets the next press begin a burst from its
    // first shot.
    EXPECT_EQ(0u, Ps().weaponShotCount);
    EXPECT_EQ(1, Shots(S().Run(50, {WEAP_BUTTON_ATTACK})));
}

TEST_F(WeaponStateTest, NewPullAsTheBurstDelayEndsFiresAWholeBurst)
{
    const Weapon burst = S().Register("w_burst", {{"clipSize", "6"},
                                                  {"fireTime", "0.05"},
                                                  {"fireType", "3-Round Burst"},
                                                  {"burstFireDelay", "0.2"}});
    S().Hold(burst, 6, 0);
    int shots = 0;
    // The fourth command fires nothing: it ends the third shot's 50 ms and starts the delay, so
    // weaponTime reads a full 200 after the loop.
    for (int i = 0; i < 4; ++i)
        shots += Shots(S().Run(50, {WEAP_BUTTON_ATTACK}));
    ASSERT_EQ(3, shots);
    ASSERT_EQ(200, Ps().weaponTime);
    // Three commands with the trigger released bring the delay from 200 to 50, so the next
    // command, with the trigger down, is the one that uses up the rest.
    S().Run(50);
    S().Run(50);
    S().Run(50);
    // Pressed again in the step in which the delay runs out: the new pull starts from no shots.
    shots = 0;
    for (int i = 0; i < 6; ++i)
        shots += Shots(S().Run(50, {WEAP_BUTTON_ATTACK}));
    // A shot count left over from the first burst would cut this one short. The clip of 6 holds
    // exactly two bursts, so it ends at 0.
    EXPECT_EQ(3, shots);
    EXPECT_EQ(0, S().Clip(burst));
}

TEST_F(WeaponStateTest, HeldSingleShotFiresOnce)
{
    const Weapon pistol =
        S().Register("w_pistol", {{"clipSize", "8"}, {"fireTime", "0.1"}, {"fireType", "Single Shot"}});
    S().Hold(pistol, 8, 0);
    int shots = 0;
    // Ten commands are 500 ms, five times the fire time, so it is the held trigger and not the
    // timer that prevents a second shot.
    for (int i = 0; i < 10; ++i)
        shots += Shots(S().Run(50, {WEAP_BUTTON_ATTACK}));
    EXPECT_EQ(1, shots);
    S().Run(50);
    EXPECT_EQ(1, Shots(S().Run(50, {WEAP_BUTTON_ATTACK})));
}

TEST_F(WeaponStateTest, LastRoundsOfAClipUseTheLastFireTime)
{
    const Weapon rifle = S().Register("w_last", {{"clipSize", "30"}, {"fireTime", "0.1"}, {"lastFireTime", "0.3"}});
    S().Hold(rifle, 3, 0);
    S().Run(10, {WEAP_BUTTON_ATTACK});
    EXPECT_EQ(100, Ps().weaponTime) << "three rounds: the plain fire time";
    // Clearing the time by hand skips the wait, so the next command can fire at once.
    Ps().weaponTime = 0;
    S().Run(10, {WEAP_BUTTON_ATTACK});
    // The rounds are counted before the shot is taken off: firing with 3 in the clip uses the
    // plain time, firing with 2 already uses lastFireTime.
    EXPECT_EQ(300, Ps().weaponTime) << "two rounds left";
}

TEST_F(WeaponStateTest, MinigunFiresOnlyOnceSpunUp)
{
    const Weapon minigun = S().Register("w_minigun", {{"clipSize", "100"},
                                                      {"fireTime", "0.05"},
                                                      {"fireType", "Minigun"},
                                                      {"spinUpTime", "0.2"},
                                                      {"spinDownTime", "0.4"}});
    S().Hold(minigun, 100, 0);
    // Each 50 ms command adds 50/200 = 0.25 to the spin, so three commands reach 0.75 without a
    // shot and the fourth reaches 1 and fires.
    EXPECT_EQ(0, Shots(S().Run(50, {WEAP_BUTTON_ATTACK})));
    EXPECT_EQ(0, Shots(S().Run(50, {WEAP_BUTTON_ATTACK})));
    EXPECT_EQ(0, Shots(S().Run(50, {WEAP_BUTTON_ATTACK})));
    EXPECT_FLOAT_EQ(0.75f, Ps().weaponSpinLerp);
    EXPECT_EQ(1, Shots(S().Run(50, {WEAP_BUTTON_ATTACK})));
    EXPECT_FLOAT_EQ(1.0f, Ps().weaponSpinLerp);
    S().Run(100);
    // Spinning down has its own time: 100 ms of 400 takes off 0.25.
    EXPECT_FLOAT_EQ(0.75f, Ps().weaponSpinLerp);
}

TEST_F(WeaponStateTest, ZeroSpinTimesMoveTheSpinAtOnce)
{
    // Neither spin time is given. The spin then has no duration to divide the step by and must
    // jump to its end value, up with the trigger and down without it.
    const Weapon minigun =
        S().Register("w_instant", {{"clipSize", "100"}, {"fireTime", "0.05"}, {"fireType", "Minigun"}});
    S().Hold(minigun, 100, 0);
    EXPECT_EQ(1, Shots(S().Run(10, {WEAP_BUTTON_ATTACK})));
    EXPECT_FLOAT_EQ(1.0f, Ps().weaponSpinLerp);
    S().Run(10);
    EXPECT_FLOAT_EQ(0.0f, Ps().weaponSpinLerp);
}

TEST_F(WeaponStateTest, EmptyWeaponSaysSoAndWaitsHalfASecond)
{
    const Weapon rifle = S().Register("w_empty", kRifle);
    // The reserve has to be empty as well, because an empty clip with rounds in reserve would
    // start a reload instead.
    S().Hold(rifle, 0, 0);
    const std::vector<WeaponEvent> events = S().Run(20, {WEAP_BUTTON_ATTACK});
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_NOAMMO));
    EXPECT_EQ(0, Shots(events));
    EXPECT_EQ(500, Ps().weaponTime);
}

TEST_F(WeaponStateTest, LastShotRaisesTheLastShotAndEmptyEvents)
{
    const Weapon rifle = S().Register("w_lastshot", kRifle);
    S().Hold(rifle, 1, 0);
    const std::vector<WeaponEvent> events = S().Run(20, {WEAP_BUTTON_ATTACK});
    // The last round raises this event instead of the plain fire event. The empty event follows in
    // the same command, without another pull of the trigger.
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_FIRE_WEAPON_LASTSHOT));
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_NOAMMO));
    EXPECT_TRUE(Ps().eFlags2 & 0x400);
}

TEST_F(WeaponStateTest, MineSetsDownOnlyOnSoftGround)
{
    const Weapon mine = S().Register("w_mine", {{"clipSize", "1"}, {"weaponType", "mine"}, {"fireTime", "0.5"}});
    S().Hold(mine, 1, 0);
    GroundOf(13, 1.0f); // metal
    EXPECT_EQ(0, WeaponScenario::Count(S().Run(20, {WEAP_BUTTON_ATTACK}), EV_PULLBACK_WEAPON));
    // A refused mine is not used up, so the same one can be set down on the grass below.
    EXPECT_EQ(1, S().Clip(mine));
    // The trigger is released between the two attempts, so the second is a new press.
    S().Run(20);
    // The top at 2 lies above the metal at 1, so the grass is now the surface underfoot.
    GroundOf(10, 2.0f); // grass
    const std::vector<WeaponEvent> events = S().Run(20, {WEAP_BUTTON_ATTACK});
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_PULLBACK_WEAPON));
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_FIRE_WEAPON_LASTSHOT));
    EXPECT_EQ(0, S().Clip(mine));
}

TEST_F(WeaponStateTest, JamButtonKeepsTheWeaponUnusableForTwoSeconds)
{
    const Weapon rifle = S().Register("w_jam", kRifle);
    S().Hold(rifle, 30, 0);
    // Both buttons go down in the same command, and the jam has to win over the shot.
    const std::vector<WeaponEvent> events = S().Run(20, {WEAP_BUTTON_ATTACK, WEAP_BUTTON_JAM});
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_JAM_WEAPON));
    EXPECT_EQ(0, Shots(events));
    EXPECT_EQ(WEAPON_JAMMED, Ps().weaponstate);
    EXPECT_EQ(2000, Ps().weaponTime);
    EXPECT_EQ(30, S().Clip(rifle));
    int shots = 0;
    // The 39 commands cover 1950 of the 2000 ms with the trigger held. The last 50 ms pass with it
    // released, so the weapon ends ready and does not fire at once.
    for (int i = 0; i < 39; ++i)
        shots += Shots(S().Run(50, {WEAP_BUTTON_ATTACK}));
    EXPECT_EQ(0, shots);
    S().Run(50);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
}


TEST_F(WeaponStateTest, HeatOverheatsAtAHundredAndCoolsBelowTheEndValue)
{
    const Weapon hot = S().Register("w_hot", {{"clipSize", "100"}, {"fireTime", "0.05"}, {"overheatWeapon", "1"},
                                              {"overheatEndVal", "25"}});
    S().Hold(hot, 100, 0);
    // The heat goes 60, then 120 held at 100, which overheats the weapon. Cooling to about 50 is
    // not enough, as the end value is 25; about 10 clears the state, and a further 40 off stops at
    // 0.
    BG_AddWeaponHeat(&Ps(), hot, 60.0f);
    EXPECT_FALSE(BG_WeaponOverheated(&Ps(), hot));
    BG_AddWeaponHeat(&Ps(), hot, 60.0f);
    EXPECT_FLOAT_EQ(100.0f, BG_GetWeaponHeat(&Ps(), hot));
    EXPECT_TRUE(BG_WeaponOverheated(&Ps(), hot));
    EXPECT_EQ(0, Shots(S().Run(20, {WEAP_BUTTON_ATTACK}))) << "an overheated weapon does not fire";
    BG_AddWeaponHeat(&Ps(), hot, -50.0f);
    // The weapon overheats at one value and recovers at a lower one, so it does not flicker
    // between the two states near the limit.
    EXPECT_TRUE(BG_WeaponOverheated(&Ps(), hot)) << "still above the end value";
    BG_AddWeaponHeat(&Ps(), hot, -40.0f);
    EXPECT_FALSE(BG_WeaponOverheated(&Ps(), hot));
    BG_AddWeaponHeat(&Ps(), hot, -40.0f);
    EXPECT_FLOAT_EQ(0.0f, BG_GetWeaponHeat(&Ps(), hot));
}

TEST(WeaponBarrels, RangeByBarrelType)
{
    // Types 0, 1 and 3 give 1, 2 and 4 barrels starting at 0. Types 2 and 4 give one barrel that
    // moves with the shot: for type 4, shot 2 gives barrel 3 and shot 3 wraps round to 0. Type 5
    // gives pairs, so shot 1 starts at barrel 2.
    struct Case {
        int type;
        int shot;
        int first;
        int count;
    } const cases[] = {{0, 3, 0, 1}, {1, 3, 0, 2}, {3, 3, 0, 4}, {2, 0, 1, 1}, {2, 1, 0, 1},
                       {4, 2, 3, 1}, {4, 3, 0, 1}, {5, 1, 2, 2}};
    for (const Case &c : cases) {
        WeaponDef def{};
        def.barrelType = c.type;
        // Starting at -1, which no row expects, makes a call that leaves either value unwritten
        // fail.
        int first = -1;
        int count = -1;
        BG_GetBarrelRange(&def, c.shot, &first, &count);
        EXPECT_EQ(c.first, first) << c.type << " " << c.shot;
        EXPECT_EQ(c.count, count) << c.type << " " << c.shot;
    }
}

TEST_F(WeaponStateTest, LockOnWeaponsSayWhyTheyHoldFire)
{
    const Weapon launcher =
        S().Register("w_lockon", {{"clipSize", "2"}, {"fireTime", "0.5"}, {"requireLockonToFire", "1"}});
    S().Hold(launcher, 2, 0);
    // Bit 1 alone lets the weapon fire. Bits 4 and 5 each hold it back even with bit 1 set, and
    // each has its own hint. The row that fires comes last, so the rows before it all meet a full
    // clip.
    struct Case {
        int lockFlags;
        int hint; // 0: fires
    } const cases[] = {{0, EV_LOCKON_REQUIRED_HINT},
                       {(1 << 1) | (1 << 4), EV_TARGET_TOO_CLOSE_HINT},
                       {(1 << 1) | (1 << 5), EV_TARGET_NOT_ENOUGH_CLEARANCE},
                       {1 << 1, 0}};
    for (const Case &c : cases) {
        Ps().weapLockFlags = c.lockFlags;
        // Time and state are reset so that a wait left by one row cannot hold back the next.
        Ps().weaponTime = 0;
        Ps().weaponstate = WEAPON_READY;
        // This command without the trigger makes each row's pull a new press.
        S().Run(10);
        const std::vector<WeaponEvent> events = S().Run(10, {WEAP_BUTTON_ATTACK});
        if (c.hint) {
            EXPECT_EQ(1, WeaponScenario::Count(events, c.hint)) << c.lockFlags;
        }
        EXPECT_EQ(c.hint ? 0 : 1, Shots(events)) << c.lockFlags;
    }
}

TEST_F(WeaponStateTest, ContinuousFireRunsInLoopAndOut)
{
    const Weapon flamer = S().Register("w_cont", {{"clipSize", "50"}, {"fireTime", "0.1"}, {"continuousFire", "1"},
                                                 {"contFireInTime", "0.1"}, {"contFireOutTime", "0.2"}});
    S().Hold(flamer, 50, 0);
    // The first command enters the lead-in and must not fire; contFireInTime is 100 ms, two
    // commands long.
    EXPECT_EQ(0, Shots(S().Run(50, {WEAP_BUTTON_ATTACK})));
    EXPECT_EQ(WEAPON_CONT_FIRE_IN, Ps().weaponstate);
    int shots = 0;
    for (int i = 0; i < 6; ++i)
        shots += Shots(S().Run(50, {WEAP_BUTTON_ATTACK}));
    EXPECT_EQ(WEAPON_CONT_FIRE_LOOP, Ps().weaponstate);
    // A lower bound is enough: the six commands cover 300 ms, part of which still belongs to the
    // lead-in, and the fire time is 100.
    EXPECT_GE(shots, 2) << "the loop fires through the fire path";
    // Letting go leaves the loop within one command, without waiting for the lead-out's 200 ms.
    S().Run(50);
    EXPECT_EQ(WEAPON_CONT_FIRE_OUT, Ps().weaponstate);
    EXPECT_EQ(WEAP_ANIM_CONT_FIRE_OUT, Ps().weapAnim & ~WEAP_ANIM_TOGGLEBIT);
}

TEST_F(WeaponStateTest, FuelTankEmptiesTheClipWhenItsLifeIsUsed)
{
    const Weapon tank = S().Register("w_tank", {{"clipSize", "100"}, {"fireTime", "0.05"}, {"fuelTankWeapon", "1"},
                                               {"tankLifeTime", "0.2"}});
    S().Hold(tank, 100, 0);
    int shots = 0;
    // Three commands use 150 of the tank's 200 ms, so the clip must still be untouched.
    for (int i = 0; i < 3; ++i)
        shots += Shots(S().Run(50, {WEAP_BUTTON_ATTACK}));
    EXPECT_GT(shots, 0);
    EXPECT_EQ(100, S().Clip(tank)) << "a fuel tank burns fuel, not rounds";
    for (int i = 0; i < 5; ++i)
        S().Run(50, {WEAP_BUTTON_ATTACK});
    // The fuel value counts time used, upwards. Eight commands are 400 ms, but it stops at the
    // tank's life of 200, and that is when the clip is emptied.
    EXPECT_EQ(200, BG_GetWeaponFuel(&Ps(), tank));
    EXPECT_EQ(0, S().Clip(tank));
}

TEST_F(WeaponStateTest, LeftGunPassFiresOnlyADualWieldWeapon)
{
    const Weapon rifle = S().Register("w_single_hand", kRifle);
    S().Hold(rifle, 30, 0);
    // Pressing both triggers gives the left pass a reason to act, so its state and animation
    // staying at rest show that the weapon itself rules it out.
    S().Run(20, {WEAP_BUTTON_ATTACK, WEAP_BUTTON_LEFT_ATTACK});
    EXPECT_EQ(WEAPON_READY, Ps().weaponstateLeft) << "the left pass leaves a one-handed weapon alone";
    EXPECT_EQ(0, Ps().weapAnimLeft);

    const Weapon left =
        S().Register("w_dw_left", {{"clipSize", "10"}, {"fireTime", "0.1"}, {"inventoryType", "dwlefthand"}});
    const Weapon right = S().Register("w_dw_right", {{"clipSize", "10"},
                                                     {"fireTime", "0.1"},
                                                     {"dualWield", "1"},
                                                     {"DualWieldWeapon", "w_dw_left"}});
    // The right gun names its partner by weapon name. This confirms the link before the firing
    // checks rely on it.
    ASSERT_EQ(left.weaponData, BG_GetDualWieldWeapon(right).weaponData);
    S().Hold(right, 10, 0);
    S().Hold(left, 10, 0);
    // The right gun has to be the one in hand, since the left pass finds its weapon through the
    // right gun's link.
    Ps().weapon = right;
    const std::vector<WeaponEvent> events = S().Run(20, {WEAP_BUTTON_LEFT_ATTACK});
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_FIRE_WEAPON_LEFT));
    // The left gun raises its own event, which Shots does not count, so 0 here means that the
    // right gun stayed silent.
    EXPECT_EQ(0, Shots(events));
    EXPECT_EQ(WEAPON_FIRING, Ps().weaponstateLeft);
    // Each gun has its own clip: the left one goes from 10 to 9 and the right one keeps its 10.
    EXPECT_EQ(9, S().Clip(left));
    EXPECT_EQ(10, S().Clip(right));
}

TEST_F(WeaponStateTest, NightVisionButtonTogglesOncePerPressOnFootWithEitherWeapon)
{
    const Weapon left =
        S().Register("w_nv_left", {{"clipSize", "10"}, {"fireTime", "0.1"}, {"inventoryType", "dwlefthand"}});
    const Weapon right = S().Register(
        "w_nv_right", {{"clipSize", "10"}, {"fireTime", "0.1"}, {"dualWield", "1"}, {"DualWieldWeapon", "w_nv_left"}});
    S().Hold(right, 10, 0);
    S().Hold(left, 10, 0);
    Ps().weapon = right;
    std::vector<WeaponEvent> events = S().Run(20, {BUTTON_NUM_NIGHTVISION});
    // If each gun's pass acted on the press, the flag would be switched on and straight off again
    // within one command.
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_NIGHTVISION_WEAR)) << "both gun passes see one press";
    EXPECT_TRUE(Ps().weapFlags & PWF_NIGHTVISION);
    events = S().Run(20, {BUTTON_NUM_NIGHTVISION});
    // The button is still down from the command before. Adding both events shows that holding it
    // switches the flag neither on nor off.
    EXPECT_EQ(0, WeaponScenario::Count(events, EV_NIGHTVISION_WEAR) + WeaponScenario::Count(events, EV_NIGHTVISION_REMOVE));
    // The release makes the next press count as a new one.
    S().Run(20);
    events = S().Run(20, {BUTTON_NUM_NIGHTVISION});
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_NIGHTVISION_REMOVE));
    EXPECT_FALSE(Ps().weapFlags & PWF_NIGHTVISION);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate) << "the toggle changes only the flag";
}
