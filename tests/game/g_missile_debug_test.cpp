// The missiles' debug displays, each kept for its own time: the path of a flying missile, the
// steering target, the javelin's turn and the predicted flight.
#include <gtest/gtest.h>

#include "game/g_dvars.h"
#include "game/g_guided_test_support.h"
#include "game/g_missile_guidance.h"
#include "game/g_missile_impact.h"
#include "game/g_missile_predict.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/cl_debug_capture.h"

namespace {

// Switches debug drawing on through the dvars missileDebugDraw and g_debugBullets, makes one
// think, guidance, prediction or impact call, and checks how many lines it queued and how long
// each lasts. Fire launches a missile east and LinesLasting reads the capture. Launching and
// earlier calls may queue lines of their own, so each test clears the capture directly before the
// call it measures.
class MissileDebugTest : public GuidedMissileTest {
protected:
    void TearDown() override
    {
        // Both switches go off here because TearDown runs even when a failed ASSERT has left the
        // test body early.
        Dvar_SetBool(missileDebugDraw, false);
        Dvar_SetInt(g_debugBullets, 0);
        GuidedMissileTest::TearDown();
    }
    game_entity_t *Fire(Weapon weapon, game_entity_t *target)
    {
        const vec3_t start = {0.0f, 0.0f, 100.0f}, east = {1.0f, 0.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
        game_entity_t *rocket = G_FireRocket(Marker(-50.0f, 0.0f, 100.0f), weapon, start, east, still, target, nullptr);
        // EXPECT, since an ASSERT cannot stand in a function that returns a value; a null rocket
        // still reaches the caller.
        EXPECT_NE(rocket, nullptr);
        return rocket;
    }
    // Every line queued since the last clear has this duration; their count.
    static int LinesLasting(int duration)
    {
        // With nothing queued the loop checks nothing and the result is 0, so callers must compare
        // the count as well.
        for (int i = 0; i < TestDebug_LineCount(); ++i)
            EXPECT_EQ(duration, TestDebug_Lines()[i].duration) << i;
        return TestDebug_LineCount();
    }
};

TEST_F(MissileDebugTest, AFlyingMissilesPathIsDrawnWhiteFor500WithEitherSwitch)
{
    const Weapon rocket = Register("debug_rocket_mp", GuidedWeapon_Rocket("None"));
    for (const bool byBullets : {false, true}) {
        SCOPED_TRACE(byBullets);
        if (byBullets)
            Dvar_SetInt(g_debugBullets, 5);
        else
            Dvar_SetBool(missileDebugDraw, true);
        game_entity_t *missile = Fire(rocket, nullptr);
        // The frame must advance before the think, or the missile has no stretch of path to draw.
        NextFrame();
        TestDebug_ClearLines();
        G_MissileThink(missile);
        ASSERT_EQ(1, LinesLasting(500));
        const TestDebugLine &path = TestDebug_Lines()[0];
        // With components between 0 and 1, the product is 1 only if all three are 1, which is
        // white.
        EXPECT_EQ(1.0f, path.color[0] * path.color[1] * path.color[2]);
        EXPECT_GT(path.end[0], path.start[0]);
        G_FreeEntity(missile);
        Dvar_SetBool(missileDebugDraw, false);
        // Leaves the bullets' switch one below its threshold of 5 for the check after the loop.
        Dvar_SetInt(g_debugBullets, 4);
    }
    // Below 5 the bullets' switch draws no missile.
    game_entity_t *missile = Fire(rocket, nullptr);
    NextFrame();
    TestDebug_ClearLines();
    G_MissileThink(missile);
    EXPECT_EQ(0, TestDebug_LineCount());
}

TEST_F(MissileDebugTest, TheSteeringTargetTheJavelinsTurnAndThePredictionKeepTheirTimes)
{
    Dvar_SetBool(missileDebugDraw, true);
    const Weapon sidewinder = Register("debug_sidewinder_mp", GuidedWeapon_Rocket("Sidewinder"));
    game_entity_t *target = Marker(1000.0f, -500.0f, 300.0f);
    game_entity_t *rocket = Fire(sidewinder, target);
    TestDebug_ClearLines();
    G_MissileGuide(rocket);
    // The line to the target for 200, then its circle of 16 lines for 500.
    ASSERT_EQ(17, TestDebug_LineCount());
    // The order matters here: index 0 is the line to the target, 1 to 16 are the circle.
    EXPECT_EQ(200, TestDebug_Lines()[0].duration);
    for (int i = 1; i < 17; ++i)
        EXPECT_EQ(500, TestDebug_Lines()[i].duration) << i;

    const Weapon javelin = Register("debug_javelin_mp", GuidedWeapon_Rocket("Javelin"));
    game_entity_t *jav = Fire(javelin, target);
    TestDebug_ClearLines();
    G_MissileGuide(jav);
    EXPECT_EQ(3, LinesLasting(200)) << "the current, the wanted and the new direction";

    // The prediction is checked under the other switch alone.
    Dvar_SetBool(missileDebugDraw, false);
    Dvar_SetInt(g_debugBullets, 5);
    const Weapon frag = Register("debug_frag_mp", GuidedWeapon_BouncingGrenade("0.5"));
    const vec3_t start = {0.0f, -400.0f, 300.0f}, still = {0.0f, 0.0f, 0.0f};
    game_entity_t *grenade = G_FireGrenade(Marker(0.0f, -336.0f, 300.0f), start, still, frag, 0, false, 3000);
    ASSERT_TRUE(grenade);
    vec3_t at;
    int landTime = 0;
    TestDebug_ClearLines();
    // Asked for 500, the prediction draws 10 lines, so one step covers 50.
    G_PredictMissile(grenade, 500, at, true, &landTime);
    EXPECT_EQ(10, LinesLasting(1000)) << "a line a predicted step";
}

// The first player's exploding missiles mark their impact with a star for a second.
TEST_F(MissileDebugTest, TheFirstPlayersImpactsAreMarkedWithAStar)
{
    Dvar_SetBool(missileDebugDraw, true);
    const Weapon rocket = Register("debug_impact_mp", GuidedWeapon_Rocket("None"));
    const vec3_t start = {0.0f, 0.0f, 100.0f}, east = {1.0f, 0.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
    // A hand-made hit on the world, halfway along the move, with the surface facing west against
    // the eastward flight.
    TraceResults wall{};
    wall.fraction = 0.5f;
    wall.hitType = TRACE_HITTYPE_ENTITY;
    wall.hitId = ENTITYNUM_WORLD;
    wall.normal[0] = -1.0f;
    for (const bool firstPlayer : {true, false}) {
        SCOPED_TRACE(firstPlayer);
        // The shot is the same in both passes; just the parent differs, so the star's 3 lines
        // depend on who fired.
        game_entity_t *parent = firstPlayer ? Player() : Marker(-50.0f, 0.0f, 100.0f);
        game_entity_t *missile = G_FireRocket(parent, rocket, start, east, still, nullptr, nullptr);
        ASSERT_TRUE(missile);
        TestDebug_ClearLines();
        MissileImpact(missile, &wall, start, east);
        EXPECT_EQ(firstPlayer ? 3 : 0, LinesLasting(1000));
        G_FreeEntity(missile);
    }
}

} // namespace
