// Off-hand grenades through BG_PlayerMove: the frag press with a rifle in hand (drop, pin, hold,
// throw, raise), cooking past the fuse, an empty lethal slot, the slot choice, detonators and an
// unusable off-hand pick.
#include <gtest/gtest.h>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "support/engine_env.h"
#include "support/weapon_scenario.h"

namespace {

// Button numbers for S().Run. A grenade is held for as long as its number stays in the list and
// thrown once it is left out.
constexpr int kFrag = 14;
constexpr int kSmoke = 15;

const WeaponFields kRifle = {{"clipSize", "30"},       {"fireTime", "0.1"},        {"dropTime", "0.5"},
                             {"raiseTime", "0.6"},     {"quickDropTime", "0.2"},   {"quickRaiseTime", "0.3"},
                             {"weaponClass", "rifle"}};
// The times are set apart so that each stage can be told from the next: 0.3 s for the pin, 0.2 s
// from release to throw, 0.5 s for the whole throw and 3 s of fuse. With cookOffHold the fuse
// burns while the grenade is held.
const WeaponFields kFragGrenade = {{"weaponType", "grenade"},      {"offhandClass", "Frag Grenade"},
                                   {"offhandSlot", "Lethal grenade"}, {"clipSize", "2"},
                                   {"holdFireTime", "0.3"},        {"fireTime", "0.5"},
                                   {"fireDelay", "0.2"},           {"fuseTime", "3"},
                                   {"cookOffHold", "1"},           {"quickDropTime", "0.1"}};
const WeaponFields kSmokeGrenade = {{"weaponType", "grenade"},        {"offhandClass", "Smoke Grenade"},
                                    {"offhandSlot", "Tactical grenade"}, {"clipSize", "1"},
                                    {"holdFireTime", "0.3"},          {"fireTime", "0.5"}};

class WeaponOffhandTest : public WeaponScenarioTest {
protected:
    // The base class builds the scenario, so it has to run before the player state is changed
    // here.
    void SetUp() override
    {
        WeaponScenarioTest::SetUp();
        // As a spawned player: no hint entity, no grenade thrown back.
        Ps().cursorHintEntIndex = 1023;
        Ps().throwBackGrenadeOwner = ENTITYNUM_NONE;
    }
    // One log can span several RunFor calls, so a test can press, hold and release and then judge
    // the whole sequence.
    struct Seen {
        std::vector<int> states;
        std::vector<WeaponEvent> events;
        int Count(int event) const { return WeaponScenario::Count(events, event); }
        // Gives the first position of the event, or -1 if it never came. As -1 is below every real
        // position, an order check also needs a count to show that the earlier event happened.
        int IndexOf(int event) const
        {
            for (size_t i = 0; i < events.size(); ++i) {
                if (events[i].event == event)
                    return static_cast<int>(i);
            }
            return -1;
        }
    };
    // Runs commands of 50 ms for ms milliseconds, noting each new weapon state and every event.
    void RunFor(Seen &seen, int ms, const std::vector<int> &buttons = {})
    {
        // A time that is no multiple of 50 is rounded up: 120 runs three steps, or 150 ms. An
        // empty button list means everything is released.
        for (int t = 0; t < ms; t += 50) {
            const std::vector<WeaponEvent> events = S().Run(50, buttons);
            seen.events.insert(seen.events.end(), events.begin(), events.end());
            // Compares with the last noted state, even one from an earlier call, so a hold that
            // spans two calls is noted once.
            if (seen.states.empty() || seen.states.back() != Ps().weaponstate)
                seen.states.push_back(Ps().weaponstate);
        }
    }
};

// Checks that the wanted states appear in this order, with others allowed in between: {1, 3} is
// found in {1, 2, 3} but not in {3, 1}. An empty wanted list always passes.
bool InOrder(const std::vector<int> &states, const std::vector<int> &wanted)
{
    size_t next = 0;
    for (int state : states) {
        // The size test comes first because states can go on after the last match, when next is
        // already past the end.
        if (next < wanted.size() && state == wanted[next])
            ++next;
    }
    return next == wanted.size();
}

} // namespace

TEST_F(WeaponOffhandTest, FragPressWithARifleDropsPinsHoldsThrowsAndRaises)
{
    const Weapon rifle = S().Register("w_oh_rifle", kRifle);
    const Weapon frag = S().Register("w_oh_frag", kFragGrenade);
    S().Hold(rifle, 30, 0);
    S().Hold(frag, 2, 0);
    // Marks the rifle as already raised once, so that its return is the ordinary WEAPON_RAISING in
    // the list below.
    BG_GetHeldWeapon(&Ps(), rifle)->raisedBefore = 1;
    S().Select(rifle);
    Seen seen;
    RunFor(seen, 50, {kFrag});
    EXPECT_EQ(frag.weaponData, Ps().offHandWeapon.weaponData);
    EXPECT_EQ(1, seen.Count(EV_SWITCH_OFFHAND));
    // The quick drop and the 300 ms pin both fit within this second, so the rest of it is spent
    // holding.
    RunFor(seen, 1000, {kFrag});
    EXPECT_EQ(WEAPON_OFFHAND_HOLD, Ps().weaponstate) << "held while frag stays down";
    // The rifle has left the hands by now, and the grenade is tracked in offHandWeapon, not in
    // weapon.
    EXPECT_EQ(0, BG_GetWeaponIndex(Ps().weapon));
    EXPECT_EQ(0, seen.Count(EV_USE_OFFHAND));
    // Released for 1500 ms, long enough for the throw and the rifle's raise.
    RunFor(seen, 1500);
    EXPECT_TRUE(InOrder(seen.states, {WEAPON_DROPPING_QUICK, WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_PREPARE, WEAPON_OFFHAND_HOLD, WEAPON_OFFHAND_START,
                                      WEAPON_OFFHAND, WEAPON_OFFHAND_END, WEAPON_RAISING,
                                      WEAPON_READY}));
    EXPECT_EQ(1, seen.Count(EV_PREP_OFFHAND));
    EXPECT_EQ(1, seen.Count(EV_USE_OFFHAND));
    // This holds only together with the two counts above, since a missing event would give index
    // -1.
    EXPECT_LT(seen.IndexOf(EV_PREP_OFFHAND), seen.IndexOf(EV_USE_OFFHAND));
    // The button was down for 1050 ms, far less than the 3 s fuse.
    EXPECT_EQ(0, seen.Count(EV_GRENADE_SUICIDE));
    EXPECT_EQ(1, S().Clip(frag));
    EXPECT_EQ(rifle.weaponData, Ps().weapon.weaponData);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
}

TEST_F(WeaponOffhandTest, ThrowComesFireDelayAfterTheRelease)
{
    const Weapon frag = S().Register("w_oh_delay", kFragGrenade);
    S().Hold(frag, 2, 0);
    // With nothing in hand and nothing selected there is no weapon to drop first, so the pin
    // starts with the press and the times below are exact.
    Ps().weapon = Weapon{};
    S().Select(Weapon{});
    Seen seen;
    // 600 ms covers the 300 ms pin, so the grenade is being held when the button comes up.
    RunFor(seen, 600, {kFrag});
    ASSERT_EQ(WEAPON_OFFHAND_HOLD, Ps().weaponstate);
    RunFor(seen, 50);
    ASSERT_EQ(WEAPON_OFFHAND_START, Ps().weaponstate);
    // The step that sees the release sets both timers and takes nothing off them yet.
    EXPECT_EQ(200, Ps().weaponDelay);
    EXPECT_EQ(500, Ps().weaponTime);
    // 150 of the 200 ms delay pass and leave 50, so nothing is thrown. The next 50 ms step brings
    // it to zero and the throw comes.
    RunFor(seen, 150);
    EXPECT_EQ(0, seen.Count(EV_USE_OFFHAND));
    RunFor(seen, 50);
    EXPECT_EQ(1, seen.Count(EV_USE_OFFHAND));
    EXPECT_EQ(WEAPON_OFFHAND, Ps().weaponstate);
}

TEST_F(WeaponOffhandTest, CookingPastTheFuseGoesOffInTheHand)
{
    const Weapon frag = S().Register("w_oh_cook", kFragGrenade);
    S().Hold(frag, 2, 0);
    Ps().weapon = Weapon{};
    S().Select(Weapon{});
    Seen seen;
    // Pin and fuse take at most 3300 ms together. The 700 ms or so that remain are too short for a
    // second grenade to burn down, so exactly one goes off.
    RunFor(seen, 4000, {kFrag});
    EXPECT_EQ(1, seen.Count(EV_GRENADE_SUICIDE));
    EXPECT_EQ(0, seen.Count(EV_USE_OFFHAND));
    EXPECT_EQ(1, S().Clip(frag)) << "the round is used";
}

TEST_F(WeaponOffhandTest, FragPressWithoutLethalAmmoSaysSo)
{
    const Weapon rifle = S().Register("w_oh_rifle2", kRifle);
    const Weapon frag = S().Register("w_oh_empty", kFragGrenade);
    S().Hold(rifle, 30, 0);
    S().Hold(frag, 0, 0);
    // The empty grenade is refused before the rifle starts to drop, which is why the state is
    // still ready after the step.
    const std::vector<WeaponEvent> events = S().Run(50, {kFrag});
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_EMPTY_OFFHAND));
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_NO_FRAG_GRENADE_HINT));
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
}

TEST_F(WeaponOffhandTest, FragTakesTheFirstOffhandAndSmokeTheSecond)
{
    // Both carry the tactical slot in their fields, yet one is found for lethal. The search goes
    // by position among the held off-hand weapons and not by offhandSlot, so the order of the Hold
    // calls decides the result.
    const Weapon smokeA = S().Register("w_oh_smoke_a", kSmokeGrenade);
    const Weapon smokeB = S().Register("w_oh_smoke_b", kSmokeGrenade);
    S().Hold(smokeA, 1, 0);
    S().Hold(smokeB, 1, 0);
    EXPECT_EQ(smokeA.weaponData, BG_FindOffhandWeaponForSlot(&Ps(), OFFHAND_SLOT_LETHAL).weaponData);
    EXPECT_EQ(smokeB.weaponData, BG_FindOffhandWeaponForSlot(&Ps(), OFFHAND_SLOT_TACTICAL).weaponData);
    // The lethal search stops at smokeA once it is empty and returns no weapon, although smokeB
    // still has its round.
    BG_SetAmmoInClip(&Ps(), smokeA, 0);
    EXPECT_EQ(0, BG_GetWeaponIndex(BG_FindOffhandWeaponForSlot(&Ps(), OFFHAND_SLOT_LETHAL)))
        << "an empty first candidate ends the search";
}

TEST_F(WeaponOffhandTest, AnOffhandPickThatIsNoGrenadeIsRefusedAndTheMatchGoesOn)
{
    const Weapon rifle = S().Register("w_oh_rifle3", kRifle);
    // Two picks that fail for different reasons: this one has no grenade weaponType, and the next
    // is a grenade without an offhandClass. Held in this order, frag finds the first and smoke the
    // second.
    const Weapon gear = S().Register("w_oh_gear", {{"offhandSlot", "Lethal grenade"}, {"clipSize", "1"}});
    const Weapon noClass = S().Register("w_oh_noclass", {{"weaponType", "grenade"},
                                                         {"offhandSlot", "Tactical grenade"},
                                                         {"clipSize", "1"}});
    S().Hold(rifle, 30, 0);
    S().Hold(gear, 1, 0);
    S().Hold(noClass, 1, 0);
    // Has to exist before the first press to catch its message, and keeps collecting through the
    // second.
    EnginePrintCapture prints;
    std::vector<WeaponEvent> events = S().Run(50, {kFrag});
    EXPECT_TRUE(prints.Saw("[w_oh_gear] Only grenades and mines are currently supported for off hand use\n"));
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_EMPTY_OFFHAND));
    // A step with no buttons separates the two presses.
    S().Run(50);
    events = S().Run(50, {kSmoke});
    EXPECT_TRUE(prints.Saw("[w_oh_noclass] No offhand class set\n"));
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_EMPTY_OFFHAND));
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
    EXPECT_EQ(rifle.weaponData, Ps().weapon.weaponData);
}

TEST_F(WeaponOffhandTest, DetonatorWithoutAmmoGoesStraightToDetonate)
{
    const Weapon c4 = S().Register("w_oh_c4", {{"weaponType", "grenade"},
                                              {"offhandClass", "Gear"},
                                              {"offhandSlot", "Lethal grenade"},
                                              {"hasDetonator", "1"},
                                              {"detonateTime", "0.4"},
                                              {"detonateDelay", "0.1"},
                                              {"clipSize", "1"}});
    // No charge is left to throw, but hasDetonator gives the press something to do, so it goes to
    // detonating and skips the pin.
    S().Hold(c4, 0, 0);
    Ps().weapon = Weapon{};
    S().Select(Weapon{});
    Seen seen;
    RunFor(seen, 50, {kFrag});
    EXPECT_EQ(WEAPON_OFFHAND_DETONATE, Ps().weaponstate);
    EXPECT_EQ(400, Ps().weaponTime);
    EXPECT_EQ(100, Ps().weaponDelay);
    EXPECT_EQ(42, Ps().weapAnim & ~WEAP_ANIM_TOGGLEBIT);
    EXPECT_EQ(0, seen.Count(EV_PREP_OFFHAND));
    // 600 ms outlasts the 400 ms detonateTime.
    RunFor(seen, 600);
    EXPECT_EQ(WEAPON_READY, Ps().weaponstate);
}

TEST_F(WeaponOffhandTest, PlantingIntoWaterNeedsGroundWithinTheDepth)
{
    const Weapon mine = S().Register("w_oh_plant", {{"weaponType", "grenade"},
                                                   {"offhandClass", "Gear"},
                                                   {"offhandSlot", "Equipment"},
                                                   {"plantable", "1"},
                                                   {"projectileSpeed", "100"},
                                                   {"clipSize", "1"}});
    S().Hold(mine, 1, 0);
    // A pitch of 89 looks almost straight down, so the spot to plant on is right below the player.
    Ps().viewangles[0] = 89.0f;
    // Sets the limit that the cases sit around: water 3 deep is within it and 10 is not. The last
    // case repeats 10 with the ban switched off, and the depth no longer matters.
    SetFloat(bg_plantInWaterDepth, 5.0f);
    // Each case's water rises over the one before.
    struct Case {
        float waterTop;
        bool disabled;
        bool plants;
    } cases[] = {{3.0f, true, true}, {10.0f, true, false}, {10.0f, false, true}};
    float top = 0.0f;
    for (const Case &c : cases) {
        // Water is added only when the level changes, so the third case reuses the second one's.
        // Added water stays in the world, hence the levels may only rise.
        if (c.waterTop != top) {
            const vec3_t mins = {-256.0f, -256.0f, 0.0f};
            const vec3_t maxs = {256.0f, 256.0f, c.waterTop};
            S().World().AddWater(mins, maxs);
            top = c.waterTop;
        }
        // Set for each case, because the value from the case before would otherwise carry over.
        SetBool(bg_disableWeaponPlantingInWater, c.disabled);
        EXPECT_EQ(c.plants, BG_CanPlantWeapon(&S().Pm(), mine, true)) << c.waterTop << " " << c.disabled;
    }
}
