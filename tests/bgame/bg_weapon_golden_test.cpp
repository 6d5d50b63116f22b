// The weapon machine is deterministic: recorded command stretches (a burst, a charge shot,
// aiming in, firing aimed and aiming out) run through BG_PlayerMove with the client's and the
// server's handler give the same player-state and event bytes, on every run, as recorded in
// tests/data/bgame/weapon_golden.txt (VRN_UPDATE_GOLDEN=1 rewrites it after a deliberate change).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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
#include "support/golden_file.h"
#include "support/weapon_scenario.h"

namespace {

// The buttons are held for the whole command, and an empty list means that they are released.
struct GoldenCommand {
    int msec;
    std::vector<int> buttons;
};

// The clip of 5 is no multiple of the burst of 3, so after one full burst the second press finds
// only 2 rounds.
const WeaponFields kBurstRifle = {
    {"clipSize", "5"},           {"fireTime", "0.06"},        {"fireType", "3-Round Burst"}, {"burstFireDelay", "0.15"},
    {"hipSpreadDecayRate", "2"}, {"hipSpreadFireAdd", "0.1"}, {"hipSpreadMax", "4"}};
const WeaponFields kChargeRifle = {{"clipSize", "8"}, {"fireTime", "0.1"}, {"fireType", "Charge Shot"}};
const WeaponFields kScope = {{"clipSize", "10"},           {"fireTime", "0.2"},         {"aimDownSight", "1"},
                             {"adsTransInTime", "0.2"},    {"adsTransOutTime", "0.15"}, {"fireType", "Single Shot"},
                             {"hipSpreadDecayRate", "1"}, {"lastFireTime", "0.4"}};

// The weapon is a pointer to one of the constants above, which live as long as the program. The
// name goes into the weapon's registered name and into the recorded text, so renaming a scenario
// changes the golden file.
struct GoldenScenario {
    const char *name;
    const WeaponFields *weapon;
    int clip;
    int reserve;
    std::vector<GoldenCommand> commands;
};

const std::vector<GoldenScenario> &Scenarios()
{
    const int A = WEAP_BUTTON_ATTACK;
    const int S = WEAP_BUTTON_ADS;
    // The uneven lengths make shots fall inside commands as well as at their edges. In the aim
    // scenario the first attack press comes after 182 ms, before the 200 ms of aiming in are over,
    // and the second 126 ms later, inside the fire time of 200 ms. Reordering or editing entries
    // changes the recorded bytes.
    static const std::vector<GoldenScenario> scenarios = {
        {"burst",
         &kBurstRifle,
         5,
         10,
         {{33, {A}},
          {50, {A}},
          {66, {A}},
          {17, {A}},
          {120, {A}},
          {40, {}},
          {50, {A}},
          {66, {A}},
          {66, {A}},
          {200, {}}}},
        {"charge",
         &kChargeRifle,
         8,
         0,
         {{20, {A}}, {100, {A}}, {150, {A}}, {66, {A}}, {30, {}}, {66, {}}, {16, {A}}, {50, {}}}},
        {"aim",
         &kScope,
         2,
         0,
         {{50, {S}},
          {66, {S}},
          {66, {S}},
          {10, {S, A}},
          {50, {S}},
          {66, {S}},
          {66, {S, A}},
          {40, {}},
          {66, {}},
          {66, {}}}},
    };
    return scenarios;
}

class WeaponGoldenTest : public BgTest {
protected:
    // Each scenario gets its own player, so nothing carries over from the one before. The text has
    // a line per command, which helps to find where two runs part, and ends with the whole state.
    std::string Run(int handler, const GoldenScenario &scenario)
    {
        WeaponScenario run(handler);
        const Weapon weapon = run.Register(std::string("w_golden_") + scenario.name, *scenario.weapon);
        run.Hold(weapon, scenario.clip, scenario.reserve);
        std::ostringstream out;
        out << scenario.name << "\n";
        for (const GoldenCommand &command : scenario.commands) {
            // The returned events are dropped here; what reaches the text is the state the command
            // leaves behind.
            run.Run(command.msec, command.buttons);
            out << Golden_PlayerStateLine("cmd", run.Ps().commandTime, run.Ps());
        }
        out << "final\n";
        // These are the raw bytes of the struct, so a change to its layout alters the golden text
        // even when the weapon behaves as before.
        Golden_AppendHex(out, &run.Ps(), sizeof(player_state_t));
        return out.str();
    }
    std::string RunAll(int handler)
    {
        std::string runs;
        for (const GoldenScenario &scenario : Scenarios())
            runs += Run(handler, scenario);
        return runs;
    }
};

} // namespace

TEST_F(WeaponGoldenTest, BothHandlersGiveTheRecordedBytesOnEveryRun)
{
    const std::string client = RunAll(PMOVE_HANDLER_CLIENT);
    const std::string server = RunAll(PMOVE_HANDLER_SERVER);
    // An empty string means no difference. The handlers are compared with each other first, then
    // the server with a second run in the same process, which would reveal state left behind by
    // the first.
    EXPECT_EQ("", Golden_FirstDifference(client, server));
    EXPECT_EQ("", Golden_FirstDifference(server, RunAll(PMOVE_HANDLER_SERVER)));
    std::string golden;
    // The server's text is the one stored. After a rewrite the test is skipped, because comparing
    // the text with itself would prove nothing.
    if (!Golden_ReadOrUpdate("bgame/weapon_golden.txt", server, &golden))
        GTEST_SKIP() << "rewrote the golden file";
    EXPECT_EQ("", Golden_FirstDifference(golden, server));
}
