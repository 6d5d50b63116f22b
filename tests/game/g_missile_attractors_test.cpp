// Attractors and repulsors: the table's limits and errors through the script functions, the push
// on a missile's flight and the entry of a freed carrier.
#include <string>

#include <gtest/gtest.h>

#include "game/g_builtin_test_support.h"
#include "game/g_guided_test_support.h"
#include "game/g_missile_attractors.h"

namespace {

class MissileAttractorTest : public BuiltinCalls<GuidedMissileTest> {
protected:
    // A rocket flying east from (0, 0, 100) at 1000 units/s.
    game_entity_t *Rocket()
    {
        const Weapon weapon = Register("attract_rocket_mp", GuidedWeapon_Destabilising());
        const vec3_t start = {0.0f, 0.0f, 100.0f}, dir = {1.0f, 0.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
        return G_FireRocket(Marker(-50.0f, 0.0f, 100.0f), weapon, start, dir, still, nullptr, nullptr);
    }
};

TEST_F(MissileAttractorTest, The33rdEntryRunsOutAndABadReachOrIndexIsRefused)
{
    for (int i = 0; i < MAX_MISSILE_ATTRACTORS; ++i)
        ASSERT_EQ(std::to_string(i), Value("missile_createattractororigin", {V(0, 0, 0), F(10), F(100)}));
    EXPECT_NE(std::string::npos, Error("missile_createrepulsororigin", {V(0, 0, 0), F(10), F(100)})
                                     .find("Ran out of attractor/repulsors.  Max allowed: 32"));
    EXPECT_EQ("", Error("missile_deleteattractor", {I(5)}));
    EXPECT_NE(std::string::npos, Error("missile_createattractororigin", {V(0, 0, 0), F(10), F(0)})
                                     .find("maxDist must be greater than zero"));
    EXPECT_FALSE(Missile_GetAttractor(5)->inUse) << "a refused create leaves the entry free";
    EXPECT_EQ("5", Value("missile_createrepulsororigin", {V(0, 0, 0), F(10), F(100)})) << "first free";
    for (int bad : {-1, 32})
        EXPECT_NE(std::string::npos, Error("missile_deleteattractor", {I(bad)}).find("Invalid attractor or repulsor"));
}

TEST_F(MissileAttractorTest, FreeingTheCarrierFreesItsEntry)
{
    game_entity_t *carrier = Marker(100.0f, 0.0f, 0.0f);
    EXPECT_EQ("0", Value("missile_createattractorent", {E(carrier->s.number), F(10), F(100)}));
    EXPECT_EQ("1", Value("missile_createrepulsororigin", {V(0, 0, 0), F(10), F(100)}));
    EXPECT_TRUE(carrier->flags & FL_MISSILE_TARGET);
    G_FreeEntity(carrier);
    EXPECT_FALSE(Missile_GetAttractor(0)->inUse);
    EXPECT_TRUE(Missile_GetAttractor(1)->inUse);
    EXPECT_EQ("0", Value("missile_createrepulsororigin", {V(0, 0, 0), F(10), F(100)}));
}

TEST_F(MissileAttractorTest, PointsTurnTheFlightWithoutChangingItsSpeedAndRepulsorsNeverPushDown)
{
    struct Case {
        const char *create;
        float z;    // of the point 200 units ahead
        int climbs; // 1 turns up, 0 no effect
    } cases[] = {
        {"missile_createrepulsororigin", 100.0f, 1}, // on the flight line: straight up
        {"missile_createattractororigin", 100.0f, 0}, // on the line: nothing
        {"missile_createattractororigin", 150.0f, 1}, // above: pulled up
        {"missile_createrepulsororigin", 150.0f, 1},  // above: pushed up, not down
        {"missile_createrepulsororigin", 50.0f, 1},   // below: pushed up
    };
    for (const Case &c : cases) {
        game_entity_t *rocket = Rocket();
        ASSERT_EQ("0", Value(c.create, {V(200, 0, c.z), F(1000), F(400)}));
        Missile_ApplyAttractors(rocket);
        const float *v = rocket->s.lerp.pos.trDelta;
        EXPECT_NEAR(1000.0f, Vec3Length(v), 0.01f) << c.create << " at z " << c.z;
        EXPECT_FLOAT_EQ(0.0f, v[1]);
        if (c.climbs)
            EXPECT_GT(v[2], 1.0f) << c.create << " at z " << c.z;
        else
            EXPECT_FLOAT_EQ(0.0f, v[2]) << c.create << " at z " << c.z;
        EXPECT_EQ("", Error("missile_deleteattractor", {I(0)}));
        G_FreeEntity(rocket);
    }
    // On the line the repulsor's full strength, halved by the distance, turns the missile at once.
    game_entity_t *rocket = Rocket();
    Value("missile_createrepulsororigin", {V(200, 0, 100), F(1000), F(400)});
    Missile_ApplyAttractors(rocket);
    const float *v = rocket->s.lerp.pos.trDelta;
    EXPECT_NEAR(25.0f / 1000.0f, v[2] / v[0], 1e-5f);
}

} // namespace
