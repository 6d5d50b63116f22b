// One command sequence through BG_PlayerMove on the server's and the client's handler: a reload,
// a switch to the pistol, a frag press and release, a knife swing and a riot-shield hold and
// release give the weapon states and events in order, and the same player states on both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "support/weapon_scenario.h"

namespace {

// Button numbers, passed to Run in the same lists as the WEAP_BUTTON_ values.
constexpr int kReload = 4;
constexpr int kFrag = 14;

// What is kept of the player after one command, taken on both handlers and then compared. Events
// are kept as bare numbers in the order they came, without their parameters.
struct Step {
    int state;
    int time;
    int delay;
    int anim;
    uint32_t weapon;
    int clip;
    std::vector<int> events;
    // Each field takes part, so a field added to the struct has to be added here too, or a
    // difference in it between the handlers goes unseen.
    bool operator==(const Step &o) const
    {
        return state == o.state && time == o.time && delay == o.delay && anim == o.anim && weapon == o.weapon &&
               clip == o.clip && events == o.events;
    }
};

class WeaponEndToEndTest : public BgTest {
protected:
    // Builds a new scenario for the given handler, so the second call starts from the same weapons
    // and ammunition as the first. It returns one step per command, 166 in all, and a step's
    // position in the list tells when it happened.
    std::vector<Step> RunSequence(int handler)
    {
        WeaponScenario s(handler);
        const Weapon rifle = s.Register("e2e_rifle", {{"clipSize", "30"}, {"fireTime", "0.1"}, {"reloadTime", "1"},
                                                      {"reloadAddTime", "0.6"}, {"dropTime", "0.4"},
                                                      {"raiseTime", "0.5"}, {"quickDropTime", "0.2"},
                                                      {"quickRaiseTime", "0.25"}, {"weaponClass", "rifle"}});
        const Weapon pistol = s.Register("e2e_pistol", {{"clipSize", "12"}, {"quickDropTime", "0.15"},
                                                        {"quickRaiseTime", "0.2"}, {"weaponClass", "pistol"}});
        const Weapon frag = s.Register("e2e_frag", {{"weaponType", "grenade"}, {"offhandClass", "Frag Grenade"},
                                                    {"offhandSlot", "Lethal grenade"}, {"clipSize", "2"},
                                                    {"holdFireTime", "0.2"}, {"fireTime", "0.3"},
                                                    {"fireDelay", "0.1"}, {"fuseTime", "4"}});
        const Weapon knife = s.Register("e2e_knife", {{"weaponType", "melee"}, {"meleeDamage", "100"},
                                                      {"meleeTime", "0.3"}, {"meleeDelay", "0.1"},
                                                      {"meleeAnim", "knife_swing"}});
        const Weapon shield = s.Register("e2e_shield", {{"weaponType", "riotshield"}, {"clipSize", "1"},
                                                        {"holdFireTime", "0.2"}, {"fireTime", "0.2"},
                                                        {"reloadTime", "0.3"}, {"quickRaiseTime", "0.2"}});
        // With 10 of 30 rounds in the clip and 90 in reserve the rifle has both room and rounds
        // for the reload that opens the sequence.
        s.Hold(rifle, 10, 90);
        s.Hold(pistol, 12, 24);
        s.Hold(frag, 2, 0);
        s.Hold(knife, 0, 0);
        s.Hold(shield, 1, 0);
        for (PlayerHeldWeapon &held : s.Ps().heldWeapons)
            held.raisedBefore = 1;
        s.Ps().meleeWeapon = knife;
        s.Ps().cursorHintEntIndex = 1023;
        s.Ps().throwBackGrenadeOwner = ENTITYNUM_NONE;
        s.Ps().viewHeightCurrent = 60.0f;
        s.Ps().viewHeightTarget = 60;
        s.Select(rifle);
        std::vector<Step> steps;
        auto run = [&](int count, const std::vector<int> &buttons) {
            for (int i = 0; i < count; ++i) {
                const std::vector<WeaponEvent> events = s.Run(50, buttons);
                // The toggle bit is masked off so that the step holds the animation alone. The
                // clip is read only when a weapon is in hand; -1 stands for none and cannot be
                // mistaken for an empty clip.
                Step step{s.Ps().weaponstate, s.Ps().weaponTime, s.Ps().weaponDelay,
                          s.Ps().weapAnim & ~WEAP_ANIM_TOGGLEBIT, s.Ps().weapon.weaponData,
                          BG_GetWeaponIndex(s.Ps().weapon) ? s.Clip(s.Ps().weapon) : -1, {}};
                for (const WeaponEvent &e : events)
                    step.events.push_back(e.event);
                steps.push_back(step);
            }
        };
        // A single command with the button starts the reload. The 30 commands without it last 1500
        // ms, longer than the reload time of 1 s, so the reload must finish by itself before the
        // switch.
        run(1, {kReload});
        run(30, {});
        s.Select(pistol);
        run(20, {});
        // The frag is held for 12 x 50 = 600 ms, past its hold time of 200 ms, then released for
        // 1500 ms. Together that is 2.1 s, well short of the 4 s fuse, so the throw comes from the
        // release.
        run(12, {kFrag});
        run(30, {});
        run(1, {WEAP_BUTTON_MELEE_ZOOM});
        run(20, {});
        s.Select(shield);
        run(20, {});
        // The attack button is held for 600 ms, past the shield's hold time of 200 ms, before the
        // release that leads to the planting.
        run(12, {WEAP_BUTTON_ATTACK});
        run(20, {});
        return steps;
    }
};

// The states visited, each once per stretch.
std::vector<int> States(const std::vector<Step> &steps)
{
    std::vector<int> states;
    for (const Step &step : steps) {
        // The state is sampled once per command, so one that begins and ends inside the same 50 ms
        // does not appear. RAISING, RAISING, READY, READY becomes RAISING, READY.
        if (states.empty() || states.back() != step.state)
            states.push_back(step.state);
    }
    return states;
}

// Joins the events of the steps in command order, which keeps the order within a command as well.
std::vector<int> Events(const std::vector<Step> &steps)
{
    std::vector<int> events;
    for (const Step &step : steps)
        events.insert(events.end(), step.events.begin(), step.events.end());
    return events;
}

// Tells whether the wanted values occur in this order, with others allowed in between. Seen 1, 5,
// 2, 3 holds 1, 2, 3; seen 1, 3, 2 does not, because after the 2 no further 3 comes. A value
// wanted twice needs two hits.
bool InOrder(const std::vector<int> &seen, const std::vector<int> &wanted)
{
    size_t next = 0;
    for (int value : seen) {
        // The bound is tested first: once the last wanted value is found, next equals the size and
        // must not be used as an index.
        if (next < wanted.size() && value == wanted[next])
            ++next;
    }
    return next == wanted.size();
}

} // namespace

TEST_F(WeaponEndToEndTest, ReloadSwitchFragMeleeAndShieldInOrderOnBothHandlers)
{
    const std::vector<Step> server = RunSequence(PMOVE_HANDLER_SERVER);
    const std::vector<int> states = States(server);
    EXPECT_TRUE(InOrder(states, {WEAPON_RELOADING, WEAPON_READY, WEAPON_DROPPING_QUICK, WEAPON_RAISING, WEAPON_READY,
                                 WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_PREPARE,
                                 WEAPON_OFFHAND_HOLD, WEAPON_OFFHAND_START, WEAPON_OFFHAND, WEAPON_OFFHAND_END,
                                 WEAPON_RAISING, WEAPON_READY, WEAPON_MELEE_INIT, WEAPON_MELEE_FIRE,
                                 WEAPON_MELEE_END, WEAPON_READY, WEAPON_RAISING, WEAPON_READY, WEAPON_RIOTSHIELD_PREPARE,
                                 WEAPON_RIOTSHIELD_HOLD, WEAPON_RIOTSHIELD_START, WEAPON_RIOTSHIELD_END,
                                 WEAPON_READY}));
    const std::vector<int> events = Events(server);
    EXPECT_TRUE(InOrder(events, {EV_RELOAD, EV_RELOAD_ADDAMMO, EV_WEAPON_SWITCH_STARTED, EV_PUTAWAY_WEAPON,
                                 EV_RAISE_WEAPON, EV_SWITCH_OFFHAND, EV_PREP_OFFHAND, EV_USE_OFFHAND,
                                 EV_MELEE_SWIPE, EV_FIRE_MELEE, EV_PREP_RIOTSHIELD}));
    // InOrder lets repeated events pass, so a frag thrown twice would go unnoticed without this
    // count.
    EXPECT_EQ(1, std::count(events.begin(), events.end(), EV_USE_OFFHAND));
    EXPECT_EQ(1, std::count(events.begin(), events.end(), EV_DEPLOY_RIOTSHIELD)) << "planted on the floor ahead";
    const std::vector<Step> client = RunSequence(PMOVE_HANDLER_CLIENT);
    // An assertion that ends the test, since the loop below indexes the client's steps by the
    // server's count. A reported index times 50 gives the milliseconds; index 31 is the first
    // command after the pistol was selected.
    ASSERT_EQ(server.size(), client.size());
    for (size_t i = 0; i < server.size(); ++i)
        EXPECT_TRUE(server[i] == client[i]) << "command " << i;
}
