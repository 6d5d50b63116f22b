// Javelin and drone flight: ignition, the switch from climb to descent, the drone's look-ahead
// and the speed lost in turns.
#include <cmath>

#include <gtest/gtest.h>

#include "bgame/bg_trajectory.h"
#include "game/g_guided_test_support.h"
#include "game/g_missile_flight.h"
#include "game/g_missile_guidance.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/engine_env.h"

namespace {

class MissileFlightTest : public GuidedMissileTest {
protected:
    game_entity_t *Fire(Weapon weapon, game_entity_t *target, const vec3_t start, const vec3_t dir)
    {
        const vec3_t still = {0.0f, 0.0f, 0.0f};
        game_entity_t *rocket = G_FireRocket(Marker(-200.0f, 0.0f, 20.0f), weapon, start, dir, still, target, nullptr);
        EXPECT_NE(rocket, nullptr);
        return rocket;
    }
    // A missile past ignition at the point with the velocity, in the stage and flight mode.
    static void Place(game_entity_t *missile, const vec3_t origin, const vec3_t velocity, int stage, int mode)
    {
        missile->missile.stage = stage;
        missile->missile.flightMode = mode;
        // Setting the origin makes the trajectory stationary: the flight's own comes after.
        G_SetEntityOrigin(missile, origin);
        // The type a missile has once it is past ignition; a javelin still waiting for it is under
        // TR_GRAVITY.
        missile->s.lerp.pos.trType = TR_INTERPOLATE;
        Vec3Copy(velocity, missile->s.lerp.pos.trDelta);
    }
};

TEST_F(MissileFlightTest, AJavelinWithoutIgnitionDelayIsSteeredInItsFirstGuidedFrame)
{
    const Weapon javelin = Register("flight_javelin_mp", GuidedWeapon_Rocket("Javelin"));
    WeaponFields delayed = GuidedWeapon_Rocket("Javelin");
    // Same javelin data with a 100 ms delay put in front, so the delay is the one difference
    // between the two weapons.
    delayed.insert(delayed.begin(), {"projIgnitionDelay", "100"});
    const Weapon slow = Register("flight_javelin_delay_mp", delayed);
    game_entity_t *target = Marker(2000.0f, 0.0f, 0.0f);
    const vec3_t start = {0.0f, 0.0f, 50.0f}, east = {1.0f, 0.0f, 0.0f};

    game_entity_t *now = Fire(javelin, target, start, east);
    EXPECT_EQ(TR_GRAVITY, now->s.lerp.pos.trType);
    // One call both ignites and steers: the stage leaves the soft launch and the velocity already
    // turns up.
    G_MissileGuide(now);
    EXPECT_EQ(MISSILESTAGE_ASCENT, now->missile.stage);
    EXPECT_EQ(TR_INTERPOLATE, now->s.lerp.pos.trType);
    EXPECT_GT(now->s.lerp.pos.trDelta[2], 0.0f) << "turned up toward its climb aim";

    game_entity_t *later = Fire(slow, target, start, east);
    // Taken before guiding, since the launch itself already gives a javelin some climb.
    const float launchClimb = later->s.lerp.pos.trDelta[2];
    // No frame passes between launch and this call, so the 100 ms delay cannot have run out.
    G_MissileGuide(later);
    EXPECT_EQ(MISSILESTAGE_SOFTLAUNCH, later->missile.stage);
    EXPECT_FLOAT_EQ(launchClimb, later->s.lerp.pos.trDelta[2]) << "still falling free";
}

TEST_F(MissileFlightTest, ATopAttackJavelinDescendsOnceHighAboveAndNearItsTarget)
{
    const Weapon javelin = Register("flight_javelin_mp", GuidedWeapon_Rocket("Javelin"));
    game_entity_t *target = Marker(2000.0f, 0.0f, 0.0f);
    const vec3_t start = {0.0f, 0.0f, 50.0f}, east = {1.0f, 0.0f, 0.0f}, up = {0.0f, 0.0f, 500.0f};
    struct Case {
        float out;
        float above;
        int stage;
    } cases[] = {{350.0f, 3100.0f, MISSILESTAGE_DESCENT}, {350.0f, 2900.0f, MISSILESTAGE_ASCENT}};
    // Both missiles are 350 units out horizontally and the target is at height 0. At 3100 the
    // javelin starts its descent, at 2900 it keeps climbing, so the height decides.
    for (const Case &c : cases) {
        game_entity_t *missile = Fire(javelin, target, start, east);
        const vec3_t at = {2000.0f - c.out, 0.0f, c.above};
        Place(missile, at, up, MISSILESTAGE_ASCENT, MISSILEFLIGHTMODE_TOP);
        Projectile_JavelinSteering(missile, BG_GetWeaponDef(javelin));
        EXPECT_EQ(c.stage, missile->missile.stage) << c.out << " out, " << c.above << " above";
        G_FreeEntity(missile);
    }
}

TEST_F(MissileFlightTest, ADroneNearItsAimPointMakesNoLookAhead)
{
    const Weapon drone = Register("flight_drone_mp", GuidedWeapon_Rocket("Drone"));
    const vec3_t start = {0.0f, 0.0f, 50.0f}, east = {1.0f, 0.0f, 0.0f};
    // Flying east at the wall 200 units ahead; its aim point straight ahead beyond it.
    const vec3_t at = {kRangeWallX - 200.0f, 0.0f, 100.0f}, velocity = {300.0f, 0.0f, 0.0f};
    struct Case {
        float aimX;
        bool avoids;
    } cases[] = {{kRangeWallX + 300.0f, false}, {kRangeWallX + 900.0f, true}};
    // The wall is 200 units ahead in both cases. An aim point 300 beyond it is 500 from the
    // missile and is flown at directly; one 900 beyond it is 1100 away, and there the drone looks
    // ahead and avoids the wall.
    for (const Case &c : cases) {
        game_entity_t *target = Marker(c.aimX, 0.0f, 100.0f);
        game_entity_t *missile = Fire(drone, target, start, east);
        Place(missile, at, velocity, MISSILESTAGE_DESCENT, MISSILEFLIGHTMODE_DIRECT);
        Projectile_DroneSteering(missile, BG_GetWeaponDef(drone));
        const float *v = missile->s.lerp.pos.trDelta;
        // Adding the sizes of the sideways and vertical parts accepts a turn to either side, up or
        // down, without fixing which way the drone picks.
        if (c.avoids)
            EXPECT_GT(std::fabs(v[1]) + std::fabs(v[2]), 1.0f) << "turned away from the wall";
        else
            EXPECT_FLOAT_EQ(0.0f, std::fabs(v[1]) + std::fabs(v[2])) << "kept on its aim point";
        G_FreeEntity(missile);
        G_FreeEntity(target);
    }
}

TEST_F(MissileFlightTest, ADroneFlyingStraightLoses15PercentOfItsBankPerFrame)
{
    const Weapon drone = Register("flight_drone_mp", GuidedWeapon_Rocket("Drone"));
    const vec3_t start = {0.0f, 0.0f, 50.0f}, east = {1.0f, 0.0f, 0.0f};
    // Due east at the missile's own height, so the heading is already right and no turn adds bank.
    game_entity_t *target = Marker(700.0f, 0.0f, 100.0f);
    game_entity_t *missile = Fire(drone, target, start, east);
    const vec3_t at = {0.0f, 0.0f, 100.0f}, velocity = {300.0f, 0.0f, 0.0f};
    Place(missile, at, velocity, MISSILESTAGE_DESCENT, MISSILEFLIGHTMODE_DIRECT);
    missile->s.lerp.apos.trBase[2] = 20.0f;
    Projectile_DroneSteering(missile, BG_GetWeaponDef(drone));
    // 20 x 0.85 = 17.
    EXPECT_FLOAT_EQ(17.0f, missile->s.lerp.apos.trBase[2]);
    // 300 units/s over a frame of 0.05 s, from x 0.
    EXPECT_FLOAT_EQ(15.0f, missile->s.lerp.pos.trBase[0]) << "moved by its velocity for the frame";
}

TEST_F(MissileFlightTest, TurningThroughARightAngleCostsAJavelin2Point5PercentAndADrone1Percent)
{
    const vec3_t start = {0.0f, 0.0f, 50.0f}, east = {1.0f, 0.0f, 0.0f};
    // Descending level with the target 500 units east while flying north.
    const vec3_t at = {1500.0f, 0.0f, 100.0f}, north = {0.0f, 1000.0f, 0.0f};
    struct Case {
        const char *type;
        float speed;
    } cases[] = {{"Javelin", 975.0f}, {"Drone", 990.0f}};
    // The heading is north and the target due east, a right angle. From 1000, the javelin keeps
    // 97.5 percent and the drone 99. The length of the velocity is compared because its direction
    // changes too.
    for (const Case &c : cases) {
        const Weapon weapon = Register(std::string("flight_turn_") + c.type + "_mp", GuidedWeapon_Rocket(c.type));
        game_entity_t *target = Marker(2000.0f, 0.0f, 100.0f);
        game_entity_t *missile = Fire(weapon, target, start, east);
        Place(missile, at, north, MISSILESTAGE_DESCENT, MISSILEFLIGHTMODE_DIRECT);
        G_MissileGuide(missile);
        EXPECT_NEAR(c.speed, Vec3Length(missile->s.lerp.pos.trDelta), 0.01f) << c.type;
        G_FreeEntity(missile);
        G_FreeEntity(target);
    }
}

TEST_F(MissileFlightTest, AJavelinsDebugTextTellsHowItTurned)
{
    const Weapon javelin = Register("flight_text_javelin_mp", GuidedWeapon_Rocket("Javelin"));
    const vec3_t start = {0.0f, 0.0f, 50.0f}, east = {1.0f, 0.0f, 0.0f};
    const vec3_t at = {1500.0f, 0.0f, 100.0f};
    // Top attack turns at 100; the target lies due east of the missile.
    const float small = std::acos(1.0f - 2.0f / 90.0f);
    struct Case {
        vec3_t velocity;
        const char *text;
    } cases[] = {
        {{1000.0f, 0.0f, 0.0f}, "dot:0.00 Jav:D"},
        {{1000.0f * std::cos(small), 1000.0f * std::sin(small), 0.0f}, "dot:2.00 (100 > 40) Jav:D"},
        {{0.0f, 1000.0f, 0.0f}, "dot:90.00 frac:0.06 =100/1800 Jav:D"},
    };
    Dvar_SetBool(missileDebugText, true);
    // The number set against the turn rate of 100 is 20 times the dot value. For 2 it is 40, below
    // 100, so no fraction is printed; for 90 it is 1800, and 100 / 1800 = 0.06 is. Flying straight
    // at the target prints neither.
    for (const Case &c : cases) {
        game_entity_t *target = Marker(2000.0f, 0.0f, 100.0f);
        game_entity_t *missile = Fire(javelin, target, start, east);
        Place(missile, at, c.velocity, MISSILESTAGE_DESCENT, MISSILEFLIGHTMODE_TOP);
        // A new capture for each case, started after the launch, so text from an earlier case
        // cannot satisfy this one.
        EnginePrintCapture prints;
        Projectile_JavelinSteering(missile, BG_GetWeaponDef(javelin));
        EXPECT_TRUE(prints.Saw(c.text)) << prints.Text();
        G_FreeEntity(missile);
        G_FreeEntity(target);
    }
    // The loop uses EXPECT alone, so a failing case still gets here and the switch does not stay
    // on.
    Dvar_SetBool(missileDebugText, false);
}

} // namespace
