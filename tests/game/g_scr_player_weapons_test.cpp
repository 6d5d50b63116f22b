// The held-weapon player methods as scripts call them on a player.
#include "game/g_scr_player_weapons_test_support.h"

#include <cstdio>
#include <memory>

#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_entity.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "support/loc_test_support.h"
#include "support/pmove_fake_world.h"
#include "turret/turret_placement.h"

namespace {

// Without an off-hand weapon there is none to put away: the off-hand states would read it.
TEST_F(GScrPlayerWeaponsTest, TheOffhandEndIsForcedAndSeen)
{
    // The state and both timers get values other than zero, so that a forced end would show.
    Ps().weaponstate = 5;
    Ps().weaponTime = 300;
    Ps().weaponDelay = 40;
    Ps().offHandWeapon = {};
    EXPECT_EQ(Dumps({Method(1, "forceoffhandend", {}), Method(1, "isusingoffhand", {})}),
              (Strings{"undefined", "0"}));
    // With an empty off-hand slot the call returns normally and leaves the weapon state alone.
    EXPECT_EQ(Ps().weaponstate, 5);
    Ps().offHandWeapon.weaponData = 3;
    // A braced list is evaluated from left to right, so the two queries really stand before and
    // after the forced end. The answer turns from 0 to 1 because the end state itself counts as
    // using the off-hand.
    EXPECT_EQ(Dumps({Method(1, "isusingoffhand", {}), Method(1, "forceoffhandend", {}),
                     Method(1, "isusingoffhand", {})}),
              (Strings{"0", "undefined", "1"}));
    EXPECT_EQ(Ps().weaponstate, WEAPON_OFFHAND_FORCE_END);
    // Both timers are cleared with the state change, so the 300 and 40 of the interrupted action
    // do not delay the end.
    EXPECT_EQ(Ps().weaponTime, 0);
    EXPECT_EQ(Ps().weaponDelay, 0);
    Ps().weapFlags = 0x40000;
    EXPECT_EQ(Dumps({Method(1, "isusingoffhand", {})}), (Strings{"1"}));
}

// Only a readying or held off-hand is thrown; its throw takes the off-hand's fire time and delay.
TEST_F(GScrPlayerWeaponsTest, AForcedGrenadeThrowStartsFromTheReadyingAndHeldStates)
{
    Ps().offHandWeapon.weaponData = 3;
    // The expected times are read from the weapon itself, so the test does not depend on the
    // numbers in its definition.
    const int fireTime = BG_GetFireTime(Ps().offHandWeapon);
    const int fireDelay = BG_GetWeaponDef(Ps().offHandWeapon)->fireDelay;
    for (int state : {WEAPON_OFFHAND_INIT, WEAPON_OFFHAND_PREPARE, WEAPON_OFFHAND_HOLD}) {
        Ps().weaponstate = state;
        // 999 is a marker: the throw must overwrite it here, and the refused throw below must
        // leave it.
        Ps().weaponTime = 999;
        Ps().weapFlags = 0;
        // The toggle bit flips whenever an animation starts, so that the same one played twice is
        // noticed. It is set here, so it must come out clear, leaving WEAP_ANIM_FIRE alone.
        Ps().weapAnim = WEAP_ANIM_TOGGLEBIT;
        EXPECT_EQ(Dumps({Method(1, "forcegrenadethrow", {})}), (Strings{"undefined"}));
        EXPECT_EQ(Ps().weaponstate, WEAPON_OFFHAND_START) << state;
        EXPECT_EQ(Ps().weaponTime, fireTime);
        EXPECT_EQ(Ps().weaponDelay, fireDelay);
        EXPECT_EQ(Ps().weapFlags, PWF_USING_OFFHAND);
        EXPECT_EQ(Ps().weapAnim, WEAP_ANIM_FIRE);
    }
    // Detonating is an off-hand state too, but not one a throw can start from, so neither state
    // nor time may change.
    Ps().weaponstate = WEAPON_OFFHAND_DETONATE;
    Ps().weaponTime = 999;
    Dumps({Method(1, "forcegrenadethrow", {})});
    EXPECT_EQ(Ps().weaponstate, WEAPON_OFFHAND_DETONATE);
    EXPECT_EQ(Ps().weaponTime, 999);
}

TEST_F(GScrPlayerWeaponsTest, HeldWeaponRecordsAndTheirErrors)
{
    Ps().weapon.weaponData = 3;
    // The held-weapon records are kept per weapon, so slot 0 has to name the same weapon as the
    // one in hand.
    Ps().heldWeapons[0].weapon.weaponData = 3;
    MarkPrints();
    // Each call fails in its own way, yet the script sees only undefined; the reasons are in the
    // prints. 16 is the first variant past the range, and entity 2 is no player because only 0 and
    // 1 have joined.
    EXPECT_EQ(Dumps({Method(1, "setheldweaponmodel", {Int(16)}), Method(1, "setblockweaponpickup", {Str("ak47_mp"), Int(1)}),
                     Method(1, "updateweaponoptions", {Str("none"), Int(5)}), Method(2, "isusingoffhand", {})}),
              (Strings{"undefined", "undefined", "undefined", "undefined"}));
    const std::string prints = PrintsSinceMark();
    EXPECT_NE(prints.find("SetHeldWeaponModel called with an invalid model variant: 16, valid is 0-15"),
              std::string::npos)
        << prints;
    EXPECT_NE(prints.find("Cannot set blocked weapon pickup, player does not have ak47_mp"), std::string::npos);
    EXPECT_NE(prints.find("Weapon name \"none\" is not valid.\n"), std::string::npos);
    EXPECT_NE(prints.find("entity 2 is not a player"), std::string::npos);
    // A weapon definition without view models of its own keeps the held model at variant 0.
    Ps().heldWeapons[0].modelVariant = 9;
    EXPECT_EQ(Dumps({Method(1, "setheldweaponmodel", {Int(4)})}), (Strings{"undefined"}));
    // The variant was 9 before the call, so the 0 is written by the method even though 4 was asked
    // for.
    EXPECT_EQ(Ps().heldWeapons[0].modelVariant, 0);
}

} // namespace

namespace {

// The array holds what the placement test gives for the turret the player carries.
TEST_F(GScrPlayerWeaponsTest, ThePlacementArrayOfTheCarriedTurret)
{
    PmoveFakeWorld world;
    world.AddFloor(0.0f);
    // The trace table is global, so the server's entry is kept and put back at the end for later
    // tests.
    const TurretPlacementTraceFn saved = turretPlacementTraces[TURRET_HANDLER_SERVER];
    turretPlacementTraces[TURRET_HANDLER_SERVER] = PmoveFakeWorld::TurretTrace;
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    PmoveFakeWorld::InitPlayerState(&Ps(), start, 1);
    g_entities[1].s.number = 1;
    // The direct test's placement for these turret flags, as the script dumps it.
    const auto expected = [this](int flags) {
        entity_state_t turret{};
        turret.lerp.u.turret.flags = flags;
        // The placement test takes a pointer it may write through, so it gets a copy. The expected
        // value then leaves the real player state alone, whichever argument of the comparison is
        // evaluated first.
        player_state_t ps = Ps();
        vec3_t origin, angles;
        const bool placed = G_CanPlayerPlaceTurret(&ps, origin, angles, &turret);
        char text[160];
        // The text follows the script dump's form character by character, because the two are
        // compared as strings.
        std::snprintf(text, sizeof(text), "{\"result\":%d, \"origin\":(%g, %g, %g), \"angles\":(%g, %g, %g)}",
                      placed ? 1 : 0, origin[0], origin[1], origin[2], angles[0], angles[1], angles[2]);
        return Strings{text};
    };
    EXPECT_EQ(expected(0), Dumps({Method(1, "canplayerplaceturret", {})}));

    game_entity_t *turret = &g_entities[2];
    turret->s.eType = ET_TURRET;
    // This links the turret to its carrier, player 1; the script method gets no turret argument
    // and has to find it.
    turret->s.otherEntityNum = 1;
    turret->s.lerp.u.turret.flags = TURRET_FLAG_CARRIED | TURRET_FLAG_MICROWAVE;
    const int savedCount = level.num_entities;
    // Slot 2 counts as in use only if num_entities is at least 3. The old count is put back after
    // the call.
    level.num_entities = std::max(level.num_entities, 3);
    Ps().origin[2] = 8.0f; // the microwave's lower start shows in the spot's height
    EXPECT_EQ(expected(TURRET_FLAG_CARRIED | TURRET_FLAG_MICROWAVE), Dumps({Method(1, "canplayerplaceturret", {})}));
    level.num_entities = savedCount;

    Ps().pm_flags |= PMF_MANTLE;
    // The first 11 characters end right after the result digit, so the origin and angles of a
    // refused placement are not compared.
    EXPECT_EQ(Strings{"{\"result\":0"}.front(), Dumps({Method(1, "canplayerplaceturret", {})}).front().substr(0, 11));
    // The refusal also leaves a flag in the real player state, which shows that the method works
    // on the player itself and not on a copy.
    EXPECT_TRUE(Ps().weapFlags & PWF_PLACEMENT_BLOCKED);
    turretPlacementTraces[TURRET_HANDLER_SERVER] = saved;
}

} // namespace

