// Missile prediction: a flight into the sky, a sticky grenade's first contact against where it
// really sticks, and a grenade still bouncing when the time runs out.
#include <cstring>

#include <gtest/gtest.h>

#include "bgame/bg_trajectory.h"
#include "game/g_guided_test_support.h"
#include "game/g_missile_predict.h"

namespace {

class MissilePredictTest : public GuidedMissileTest {
protected:
    game_entity_t *Throw(Weapon weapon, const vec3_t start, const vec3_t velocity)
    {
        // The thrower stands 64 units aside in y, off the flight paths used here, which run along
        // x or z. The fuse is 3000 ms.
        game_entity_t *grenade = G_FireGrenade(Marker(start[0], start[1] + 64.0f, start[2]), start, velocity, weapon,
                                               0, false, 3000);
        EXPECT_NE(grenade, nullptr);
        return grenade;
    }
    static int Predict(game_entity_t *grenade, vec3_t at, int *landTime)
    {
        return G_PredictMissile(grenade, 3000, at, true, landTime);
    }
};

TEST_F(MissilePredictTest, AFlightIntoTheSkyPredictsNothing)
{
    const Weapon frag = Register("predict_frag_mp", GuidedWeapon_BouncingGrenade("0.5"));
    // Well above the floor: the prediction starts a frame back along the path.
    const vec3_t start = {0.0f, 0.0f, 1000.0f}, up = {0.0f, 0.0f, 6000.0f};
    game_entity_t *grenade = Throw(frag, start, up);
    // Filled with ones so that the zeros checked below must have been written by the prediction.
    // The sum of squares is zero only when all three parts are.
    vec3_t at = {1.0f, 1.0f, 1.0f};
    int landTime = 0;
    EXPECT_EQ(0, Predict(grenade, at, &landTime));
    EXPECT_FLOAT_EQ(0.0f, at[0] * at[0] + at[1] * at[1] + at[2] * at[2]);
}

TEST_F(MissilePredictTest, AStickyGrenadeIsPredictedWhereItSticksOnTheWall)
{
    const Weapon sticky = Register("predict_sticky_mp", GuidedWeapon_StickyGrenade());
    const vec3_t start = {kRangeWallX - 300.0f, 0.0f, 100.0f}, toWall = {600.0f, 0.0f, 100.0f};
    game_entity_t *grenade = Throw(sticky, start, toWall);
    const trajectory_t before = grenade->s.lerp.pos;
    vec3_t predicted;
    int landTime = 0;
    // The return value is the time the grenade will explode, even though it sticks long before.
    // The time of the contact comes back in landTime.
    EXPECT_EQ(grenade->thinkTime, Predict(grenade, predicted, &landTime));
    EXPECT_NEAR(kRangeWallX - 1.5f, predicted[0], 0.2f) << "about 1.5 units off the wall";
    // The wall is 300 units away and the grenade flies at 600 units/s along x, so contact comes
    // after about 500 ms, well inside this window.
    EXPECT_GT(landTime, level.time);
    EXPECT_LT(landTime, level.time + 1000);
    EXPECT_EQ(0, std::memcmp(&before, &grenade->s.lerp.pos, sizeof(before))) << "the grenade was not moved";

    // Now the real flight: time is stepped and the missile's think called by hand until it sticks,
    // to compare with the prediction.
    for (int i = 0; i < 40 && grenade->s.lerp.pos.trType != TR_STATIONARY; ++i) {
        NextFrame();
        G_MissileThink(grenade);
    }
    ASSERT_EQ(TR_STATIONARY, grenade->s.lerp.pos.trType) << "it stuck";
    EXPECT_LT(Vec3Distance(predicted, grenade->r.currentOrigin), 2.0f);
}

TEST_F(MissilePredictTest, AGrenadeStillBouncingAtTheEndGivesItsLastPositionAndItsExplodeTime)
{
    // Every bounce gives back all of the speed: it never rests.
    const Weapon bouncy = Register("predict_bouncy_mp", GuidedWeapon_BouncingGrenade("1"));
    // Dropped without sideways speed, so x and y must come back unchanged and z must lie between
    // the floor and the drop height.
    const vec3_t start = {0.0f, -400.0f, 300.0f}, still = {0.0f, 0.0f, 0.0f};
    game_entity_t *grenade = Throw(bouncy, start, still);
    vec3_t at;
    int landTime = 0;
    EXPECT_EQ(grenade->thinkTime, Predict(grenade, at, &landTime));
    // Without a landing, landTime falls back to the explode time instead of keeping the 0 it came
    // in with.
    EXPECT_EQ(grenade->thinkTime, landTime) << "never landed";
    EXPECT_FLOAT_EQ(0.0f, at[0]);
    EXPECT_FLOAT_EQ(-400.0f, at[1]);
    EXPECT_GT(at[2], 0.0f);
    EXPECT_LE(at[2], 300.0f);
}

} // namespace
