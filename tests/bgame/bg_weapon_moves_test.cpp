// Melee, riot-shield and crawl weapon states through BG_PlayerMove: a knife swing from a rifle,
// melee against a reload and a shot's delay, holding and releasing a riot shield, and the crawl
// direction the server keeps.
#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_view.h"
#include "qcommon/com_sessionmode.h"
#include "support/weapon_scenario.h"
#include "win32/win_identity.h"

namespace {

// Button numbers like this one go in the list given to S().Run, which holds them down for that
// step. A later Run without the number is the release.
constexpr int kReload = 4;

// Times are given in seconds, while the player state counts in milliseconds: the knife's meleeTime
// of 0.4 is read back below as a weaponTime of 400.
const WeaponFields kRifle = {{"clipSize", "30"},      {"fireTime", "0.1"},  {"fireDelay", "0.05"},
                             {"reloadTime", "2"},     {"quickRaiseTime", "0.3"}, {"crawlInTime", "0.2"},
                             {"crawlOutTime", "0.2"}, {"weaponClass", "rifle"}};
const WeaponFields kKnife = {{"weaponType", "melee"}, {"meleeDamage", "135"}, {"meleeTime", "0.4"},
                             {"meleeDelay", "0.15"},  {"meleeAnim", "knife_swing"}};

// Drops the toggle bit, so that an animation number compares equal whether or not the bit is set
// at that moment.
int Anim(const player_state_t &ps)
{
    return ps.weapAnim & ~WEAP_ANIM_TOGGLEBIT;
}

class WeaponMovesTest : public WeaponScenarioTest {
protected:
    // Puts the rifle in the hands and names the knife as meleeWeapon, so a melee press has to
    // swing a weapon that isn't the selected one. A test can pass its own knife fields to change
    // the timings.
    void SetUpRifleAndKnife(const WeaponFields &knifeFields = kKnife)
    {
        rifle = S().Register("w_mv_rifle", kRifle);
        knife = S().Register("w_mv_knife", knifeFields);
        S().Hold(rifle, 30, 90);
        S().Hold(knife, 0, 0);
        Ps().meleeWeapon = knife;
        S().Select(rifle);
    }
    Weapon rifle{};
    Weapon knife{};
};

} // namespace

TEST_F(WeaponMovesTest, KnifeFromARifleSwingsHitsAndRaisesTheRifle)
{
    SetUpRifleAndKnife();
    // The full 400 and 150 are still on the timers after this 50 ms step, so the step that starts
    // a swing takes nothing off them.
    std::vector<WeaponEvent> events = S().Run(50, {WEAP_BUTTON_MELEE_ZOOM});
    EXPECT_EQ(WEAPON_MELEE_INIT, Ps().weaponstate);
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_MELEE_SWIPE));
    EXPECT_EQ(400, Ps().weaponTime);
    EXPECT_EQ(150, Ps().weaponDelay);
    std::vector<int> states = {Ps().weaponstate};
    int hits = 0;
    bool raiseAnim = false;
    // The cap of 30 steps, or 1500 ms, turns a state that never ends into a failed comparison
    // instead of an endless loop.
    for (int i = 0; i < 30 && Ps().weaponstate != WEAPON_READY; ++i) {
        events = S().Run(50);
        hits += WeaponScenario::Count(events, EV_FIRE_MELEE);
        // Only changes are noted, so a state lasting several steps appears once and the list can
        // be compared exactly.
        if (states.back() != Ps().weaponstate)
            states.push_back(Ps().weaponstate);
        // The animation counts only during WEAPON_MELEE_END, and one matching step is enough.
        if (Ps().weaponstate == WEAPON_MELEE_END)
            raiseAnim = raiseAnim || Anim(Ps()) == 26;
    }
    EXPECT_EQ((std::vector<int>{WEAPON_MELEE_INIT, WEAPON_MELEE_FIRE, WEAPON_MELEE_END, WEAPON_READY}), states);
    EXPECT_EQ(1, hits);
    EXPECT_TRUE(raiseAnim);
    EXPECT_EQ(rifle.weaponData, Ps().weapon.weaponData);
}

TEST_F(WeaponMovesTest, MeleeInterruptsAReloadButNotAShotsDelay)
{
    SetUpRifleAndKnife();
    // With 10 of 30 rounds in the clip there is room for a reload to start.
    BG_SetAmmoInClip(&Ps(), rifle, 10);
    S().Run(50, {kReload});
    ASSERT_EQ(WEAPON_RELOADING, Ps().weaponstate);
    S().Run(50, {WEAP_BUTTON_MELEE_ZOOM});
    EXPECT_EQ(WEAPON_MELEE_INIT, Ps().weaponstate);
    // Lets the swing play out, for at most 1500 ms. The ASSERT after it tells a finished swing
    // from a loop that ran to its cap.
    for (int i = 0; i < 30 && Ps().weaponstate != WEAPON_READY; ++i)
        S().Run(50);
    ASSERT_EQ(WEAPON_READY, Ps().weaponstate);
    // A shot with a fire delay: the melee press in the delay starts nothing.
    S().Run(20, {WEAP_BUTTON_ATTACK});
    // fireDelay is 50 ms and 20 ms have run, so the 10 ms melee step that follows ends at 30 ms,
    // still inside the delay. With no delay left, the last check would prove nothing.
    ASSERT_GT(Ps().weaponDelay, 0);
    S().Run(10, {WEAP_BUTTON_MELEE_ZOOM});
    EXPECT_NE(WEAPON_MELEE_INIT, Ps().weaponstate);
}

// The client picked a target 150 units ahead, beyond the melee range: the press starts the charge,
// whose swing takes the charge times, and the lunge launches toward the target.
TEST_F(WeaponMovesTest, AMeleePressAtATargetBeyondTheRangeChargesAndLunges)
{
    // Works on a copy, as kKnife serves the other tests. The charge times of 600 and 250 ms differ
    // from the plain 400 and 150, so the timers show which pair the press used.
    WeaponFields knifeFields = kKnife;
    knifeFields.push_back({"meleeChargeTime", "0.6"});
    knifeFields.push_back({"meleeChargeDelay", "0.25"});
    SetUpRifleAndKnife(knifeFields);
    const vec3_t target = {150.0f, 0.0f, 0.0f};
    const vec3_t angles = {0.0f, 0.0f, 0.0f};
    // The entity stands at the same distance that the command reports, 150 units along +x.
    S().World().SetEntityOrigin(5, target, angles);
    S().Pm().cmd.meleeChargeEnt = 5;
    S().Pm().cmd.meleeChargeDist = 150;
    S().Run(50, {WEAP_BUTTON_MELEE_ZOOM});
    EXPECT_TRUE(Ps().pm_flags & PMF_MELEE_CHARGE);
    EXPECT_EQ(5, Ps().meleeChargeEnt);
    EXPECT_EQ(150, Ps().meleeChargeDist);
    EXPECT_EQ(WEAPON_MELEE_INIT, Ps().weaponstate);
    EXPECT_EQ(600, Ps().weaponTime);
    EXPECT_EQ(250, Ps().weaponDelay);
    // The next step launches the lunge along +x.
    S().Pm().cmd.meleeChargeEnt = 1023;
    // The command no longer names entity 5, so the lunge has to come from the charge that the
    // press stored in the player state.
    S().Run(50);
    EXPECT_GT(Ps().velocity[0], 300.0f);
    EXPECT_NEAR(0.0f, Ps().velocity[1], 0.01f);
}

TEST_F(WeaponMovesTest, TheServerKeepsTheForwardCrawlWhereAClientTurnsRight)
{
    // Both passes get the same input. Only localClientNum differs, with -1 for the server and 0
    // for a client.
    for (const int localClientNum : {-1, 0}) {
        SetUpRifleAndKnife();
        S().Pm().localClientNum = localClientNum;
        // PM_UpdateWeapon is called directly here, so the test fills in the command weapon and the
        // step times itself.
        S().Pm().cmd.weapon = rifle;
        Ps().pm_flags |= PMF_PRONE;
        Ps().weaponstate = WEAPON_CRAWL_IN;
        // With no time left on the crawl-in, the next update can move on to a direction.
        Ps().weaponTime = 0;
        S().Pm().cmd.forwardmove = 100;
        S().Pm().cmd.rightmove = 0;
        pml_t pml{};
        // Both fields describe the same step, one in milliseconds and one in seconds, and must
        // agree.
        pml.msec = 50;
        pml.frametime = 0.05f;
        PM_UpdateWeapon(&S().Pm(), &pml);
        ASSERT_EQ(WEAPON_CRAWL_FORWARD, Ps().weaponstate);
        // Sideways 100 now outweighs forward 40, so a client changes to the right crawl while the
        // server stays with forward.
        S().Pm().cmd.forwardmove = 40;
        S().Pm().cmd.rightmove = 100;
        PM_UpdateWeapon(&S().Pm(), &pml);
        EXPECT_EQ(localClientNum == -1 ? WEAPON_CRAWL_FORWARD : WEAPON_CRAWL_RIGHT, Ps().weaponstate)
            << "localClientNum " << localClientNum;
        // Rebuilds the scenario by hand so that the second pass doesn't inherit the crawl state.
        // Ending on SetUp keeps the pair balanced for the TearDown that gtest runs after the test.
        TearDown();
        SetUp();
    }
}

TEST_F(WeaponMovesTest, RiotShieldHeldShowsThePlacementAndPlantsOnRelease)
{
    const Weapon shield = S().Register("w_mv_shield", {{"weaponType", "riotshield"},
                                                       {"clipSize", "1"},
                                                       {"holdFireTime", "0.2"},
                                                       {"fireTime", "0.3"},
                                                       {"reloadTime", "0.5"}});
    S().Hold(shield, 1, 0);
    // Current and target height are equal, so no stance change is under way when the shield is
    // raised.
    Ps().viewHeightCurrent = 60.0f;
    Ps().viewHeightTarget = 60;
    std::vector<WeaponEvent> events = S().Run(50, {WEAP_BUTTON_ATTACK});
    EXPECT_EQ(WEAPON_RIOTSHIELD_PREPARE, Ps().weaponstate);
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_PREP_RIOTSHIELD));
    // Ten steps make 500 ms, well past the 200 ms holdFireTime, so it is the button and not the
    // timer that keeps the hold state.
    for (int i = 0; i < 10; ++i)
        S().Run(50, {WEAP_BUTTON_ATTACK});
    EXPECT_EQ(WEAPON_RIOTSHIELD_HOLD, Ps().weaponstate) << "held while attack stays down";
    int deployed = 0;
    int lowered = 0;
    for (int i = 0; i < 20 && Ps().weaponstate != WEAPON_READY; ++i) {
        events = S().Run(50);
        deployed += WeaponScenario::Count(events, EV_DEPLOY_RIOTSHIELD);
        lowered += WeaponScenario::Count(events, EV_LOWER_RIOTSHIELD);
    }
    // Either outcome of the release is accepted, planted or lowered, but exactly one event must
    // come. The clip is checked only after a plant, which uses up the single shield.
    EXPECT_EQ(1, deployed + lowered);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
    if (deployed) {
        EXPECT_EQ(0, S().Clip(shield));
    }
}

TEST_F(WeaponMovesTest, ProneMoveLowersOnlyAQuietWeapon)
{
    SetUpRifleAndKnife();
    // The sprint row is the one where after differs from state: the call itself puts a sprinting
    // weapon back to ready.
    const struct {
        int state;
        bool allowed;
        int after;
    } cases[] = {
        {WEAPON_READY, true, WEAPON_READY},         {WEAPON_RELOADING, true, WEAPON_RELOADING},
        {WEAPON_CRAWL_FORWARD, true, WEAPON_CRAWL_FORWARD}, {WEAPON_FIRING, false, WEAPON_FIRING},
        {WEAPON_MELEE_FIRE, false, WEAPON_MELEE_FIRE},     {WEAPON_SPRINT_LOOP, true, WEAPON_READY},
    };
    for (const auto &c : cases) {
        Ps().weaponstate = c.state;
        // This must run before the state is compared, because BG_WeaponAllowsProneMove can write
        // weaponstate as well as answer.
        EXPECT_EQ(c.allowed, BG_WeaponAllowsProneMove(&Ps())) << c.state;
        EXPECT_EQ(c.after, Ps().weaponstate) << c.state;
    }
}

TEST_F(WeaponMovesTest, ADiveLowersTheWeaponUntilItLands)
{
    SetUpRifleAndKnife();
    Ps().pm_flags |= PMF_DIVING;
    PM_CheckDtp(&S().Pm());
    EXPECT_EQ(0, Ps().weaponstate) << "no command weapon yet";
    S().Pm().cmd.weapon = rifle;
    PM_CheckDtp(&S().Pm());
    EXPECT_EQ(WEAPON_DTP_IN, Ps().weaponstate);
    pml_t pml{};
    // The third argument names the state that has run out, so each call stands for the end of one
    // stage without waiting for timers.
    PM_MovementStateTimeout(&S().Pm(), &pml, WEAPON_DTP_IN, false);
    EXPECT_EQ(WEAPON_DTP_LOOP, Ps().weaponstate);
    PM_MovementStateTimeout(&S().Pm(), &pml, WEAPON_DTP_LOOP, false);
    EXPECT_EQ(WEAPON_DTP_LOOP, Ps().weaponstate) << "still diving";
    // Clearing the flag is all that differs from the call before, so it alone turns another loop
    // into the way out.
    Ps().pm_flags &= ~PMF_DIVING;
    PM_MovementStateTimeout(&S().Pm(), &pml, WEAPON_DTP_LOOP, false);
    EXPECT_EQ(WEAPON_DTP_OUT, Ps().weaponstate);
}

TEST_F(WeaponMovesTest, TheIdleClockRunsOnlyWhileAimingAndSlowsWithHeldBreath)
{
    const Weapon scope = S().Register("w_mv_scope", {{"clipSize", "5"}, {"aimDownSight", "1"},
                                                     {"hipIdleSpeed", "1"}, {"adsIdleSpeed", "2"}});
    S().Hold(scope, 5, 0);
    Ps().holdBreathScale = 1.0f;
    PM_AdvanceIdleTime(&Ps(), 0.05f);
    EXPECT_EQ(0, Ps().weaponIdleTime) << "not aiming";
    Ps().fWeaponPosFrac = 1.0f;
    PM_AdvanceIdleTime(&Ps(), 0.05f);
    // 0.05 s at adsIdleSpeed 2 gives 0.05 * 2 * 1000 = 100.
    EXPECT_EQ(100, Ps().weaponIdleTime);
    Ps().holdBreathScale = 3.0f;
    PM_AdvanceIdleTime(&Ps(), 0.05f);
    // The part above 1 is halved, 1 + (3 - 1) / 2 = 2, so this step adds 200 to the 100 already
    // there.
    EXPECT_EQ(300, Ps().weaponIdleTime) << "a scale above 1 counts half";
}

TEST_F(WeaponMovesTest, OnAConsolePlatformAttackWithAGunSuppressesMelee)
{
    SetUpRifleAndKnife();
    // The platform is a global that outlives this test. It is put back before the first check, and
    // the state is copied out beforehand.
    const int saved = sys_clientPlatform;
    sys_clientPlatform = CLIENT_PLATFORM_PS3;
    S().Run(50, {WEAP_BUTTON_MELEE_ZOOM, WEAP_BUTTON_ATTACK});
    const int consoleState = Ps().weaponstate;
    sys_clientPlatform = saved;
    EXPECT_EQ(WEAPON_FIRING, consoleState);
    // Both buttons go up and the shot finishes, so the second press starts from a ready weapon.
    S().Run(50);
    for (int i = 0; i < 10 && Ps().weaponstate != WEAPON_READY; ++i)
        S().Run(50);
    S().Run(50, {WEAP_BUTTON_MELEE_ZOOM, WEAP_BUTTON_ATTACK});
    EXPECT_EQ(WEAPON_MELEE_INIT, Ps().weaponstate) << "on the PC melee wins";
}

TEST_F(WeaponMovesTest, SprintRecoveryShortensTheSprintDrop)
{
    const Weapon rifle = S().Register("w_mv_sprint", {{"clipSize", "30"}, {"sprintOutTime", "0.5"}});
    S().Hold(rifle, 30, 0);
    PM_StartSprintDrop(&Ps());
    EXPECT_EQ(500, Ps().weaponTime);
    // Perk bits are packed 32 to a word: the shift picks the word and the mask picks the bit. Perk
    // 37, for example, would be bit 5 of word 1.
    Ps().perks[PERK_SPRINTRECOVERY >> 5] |= 1u << (PERK_SPRINTRECOVERY & 31);
    // The second call replaces the time instead of adding to it: 500 * 0.3 = 150.
    PM_StartSprintDrop(&Ps());
    EXPECT_EQ(150, Ps().weaponTime) << "perk_sprintRecoveryMultiplier 0.3";
}

TEST_F(WeaponMovesTest, ZombiesAttackBlockStopsMeleeUnlessLifted)
{
    // Either the override flag or the eFlags2 bit lifts the block. The last row shows that zombies
    // mode by itself blocks nothing.
    struct Case {
        uint64_t weapFlags;
        int eFlags2;
        bool swings;
    } cases[] = {{PWF_ZM_NO_ATTACK, 0, false},
                 {PWF_ZM_NO_ATTACK | PWF_ZM_ATTACK_OVERRIDE, 0, true},
                 {PWF_ZM_NO_ATTACK, 0x200, true},
                 {0, 0, true}};
    for (const Case &c : cases) {
        SetUpRifleAndKnife();
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        Ps().weapFlags |= c.weapFlags;
        Ps().eFlags2 |= c.eFlags2;
        S().Run(50, {WEAP_BUTTON_MELEE_ZOOM});
        // The session mode is global, so it is switched off before the check and before the next
        // case.
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
        EXPECT_EQ(c.swings, Ps().weaponstate == WEAPON_MELEE_INIT) << c.weapFlags << " " << c.eFlags2;
        // The flags are OR-ed in, so without a fresh player the third row would still carry the
        // override from the second and pass for the wrong reason.
        TearDown();
        SetUp();
    }
}

TEST_F(WeaponMovesTest, ATriggerHeldAfterASingleShotLetsTheCrawlBegin)
{
    const Weapon pistol = S().Register("w_mv_pistol", {{"clipSize", "8"},
                                                       {"fireTime", "0.1"},
                                                       {"fireType", "Single Shot"},
                                                       {"crawlInTime", "0.2"}});
    S().Hold(pistol, 8, 0);
    S().Pm().cmd.weapon = pistol;
    Ps().pm_flags |= PMF_PRONE;
    pml_t pml{};
    pml.msec = 50;
    pml.frametime = 0.05f;
    WeaponScenario_SetButton(&S().Pm().cmd, WEAP_BUTTON_ATTACK);
    PM_UpdateWeapon(&S().Pm(), &pml);
    ASSERT_EQ(7, S().Clip(pistol));
    // Makes the attack button count as held since the last command. Left out, each update would
    // see a new pull and could fire again.
    S().Pm().oldcmd = S().Pm().cmd;
    S().Pm().cmd.forwardmove = 100;
    // Four updates make 200 ms, enough for the 100 ms fireTime to run out and the crawl to start.
    for (int i = 0; i < 4; ++i)
        PM_UpdateWeapon(&S().Pm(), &pml);
    EXPECT_EQ(7, S().Clip(pistol)) << "the pull is over";
    // Any state from crawl-in to crawl-left will do, since the point is that the crawl began, not
    // how far it got.
    EXPECT_TRUE(BG_IsWeaponStateIn(Ps().weaponstate, WEAPON_CRAWL_IN, WEAPON_CRAWL_LEFT)) << Ps().weaponstate;
}
