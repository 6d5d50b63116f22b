// Turret placement over the fake world: flat ground, a steep slope, a ledge under one or two
// feet, a spot on another entity, and the server's test with its placement-blocked flag.
#include <gtest/gtest.h>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapon_state.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "qcommon/dvar_table.h"
#include "support/cl_debug_capture.h"
#include "support/engine_env.h"
#include "support/pmove_fake_world.h"
#include "turret/turret_placement.h"

namespace {

// The carrier stands at the origin looking along +x; the spot lies about 44 units ahead.
class TurretPlacementTest : public BgTest {
protected:
    // The trace table is global and outlives the fixture, so the server's entry is saved before
    // the fake world's trace takes its place. The client's entry is left alone here; the test that
    // needs it swaps it itself.
    void SetUp() override
    {
        BgTest::SetUp();
        m_saved = turretPlacementTraces[TURRET_HANDLER_SERVER];
        turretPlacementTraces[TURRET_HANDLER_SERVER] = PmoveFakeWorld::TurretTrace;
    }
    void TearDown() override
    {
        // Put back before the base fixture is torn down, so later tests don't trace through this
        // one's world.
        turretPlacementTraces[TURRET_HANDLER_SERVER] = m_saved;
        BgTest::TearDown();
    }
    // Runs the shared placement code with the server's trace, from a carrier at the origin whose
    // eye is 60 up and whose zero angles look along +x. origin and angles are outputs and need no
    // values beforehand.
    bool Place(vec3_t origin, vec3_t angles, int flags = 0)
    {
        const vec3_t carrier = {0.0f, 0.0f, 0.0f};
        const vec3_t eye = {0.0f, 0.0f, 60.0f};
        const vec3_t view = {0.0f, 0.0f, 0.0f};
        return BG_TurretPlacementTest(TURRET_HANDLER_SERVER, 0, carrier, eye, view, origin, angles, flags);
    }
    // Adds a block 16 deep whose top is at z 0, level with the carrier's feet. It belongs to the
    // world unless another entity number is given.
    void Box(float x0, float y0, float x1, float y1, int entityNum = ENTITYNUM_WORLD)
    {
        const vec3_t mins = {x0, y0, -16.0f};
        const vec3_t maxs = {x1, y1, 0.0f};
        m_world.AddBox(mins, maxs, 0, FAKE_CONTENTS_SOLID, entityNum);
    }

    PmoveFakeWorld m_world;
    TurretPlacementTraceFn m_saved = nullptr;
};

} // namespace

TEST_F(TurretPlacementTest, FlatGroundTakesTheTurretOnItsFeet)
{
    m_world.AddFloor(0.0f);
    vec3_t origin;
    vec3_t angles;
    EXPECT_TRUE(Place(origin, angles));
    EXPECT_NEAR(44.166f, origin[0], 0.01f);
    EXPECT_NEAR(0.0f, origin[2], 0.2f) << "the turret stands on the bottom of the box";
    EXPECT_NEAR(0.0f, angles[0], 1e-3f);
    EXPECT_NEAR(0.0f, angles[1], 1e-3f);
}

TEST_F(TurretPlacementTest, SteepGroundIsRefusedAtTheCarriersHeight)
{
    m_world.AddSlope(50.0f);
    vec3_t origin;
    vec3_t angles;
    EXPECT_FALSE(Place(origin, angles));
    // A refusal still fills in the origin, here at the carrier's own height of 0 rather than
    // somewhere on the slope.
    EXPECT_FLOAT_EQ(0.0f, origin[2]);
}

TEST_F(TurretPlacementTest, OneHangingFootIsAccepted)
{
    // Ground ends at x 50 except for y < 0: the front left foot (61, 20) hangs.
    Box(-512.0f, -512.0f, 50.0f, 512.0f);
    // This second block carries the front right foot at (61, -20), so three of the four feet have
    // ground.
    Box(50.0f, -512.0f, 512.0f, 0.0f);
    vec3_t origin;
    vec3_t angles;
    EXPECT_TRUE(Place(origin, angles));
}

TEST_F(TurretPlacementTest, TwoHangingFeetAreRefused)
{
    // A ledge at x 50: both front feet hang.
    Box(-512.0f, -512.0f, 50.0f, 512.0f);
    vec3_t origin;
    vec3_t angles;
    EXPECT_FALSE(Place(origin, angles));
    // The height shows that the sweep did land on the ledge, so the refusal comes from the feet
    // and not from missing ground.
    EXPECT_NEAR(0.0f, origin[2], 0.2f) << "the box itself found the ground";
}

TEST_F(TurretPlacementTest, AnotherEntitysSurfaceIsRefused)
{
    // Flat ground at the same height as in the accepted case; what differs is that entity 77 owns
    // it instead of the world.
    Box(-512.0f, -512.0f, 512.0f, 512.0f, 77);
    vec3_t origin;
    vec3_t angles;
    EXPECT_FALSE(Place(origin, angles));
}

TEST_F(TurretPlacementTest, MicrowaveTurretUsesItsSmallerBoxAndLowerStart)
{
    m_world.AddFloor(0.0f);
    vec3_t origin;
    vec3_t angles;
    EXPECT_TRUE(Place(origin, angles, TURRET_FLAG_MICROWAVE));
    // Starting 8 below the eye the spot is the same distance ahead.
    EXPECT_NEAR(44.166f, origin[0], 0.01f);
}

TEST_F(TurretPlacementTest, ServerTestStartsAtStandingEyeHeightAndMarksTheBlockedFlag)
{
    m_world.AddFloor(0.0f);
    player_state_t ps;
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    PmoveFakeWorld::InitPlayerState(&ps, start, 0);
    // An eye 11 up would start the sweep far lower than a standing one. Getting the same 44.166 as
    // Place() does with its eye at 60 shows that the current view height is not used.
    ps.viewHeightCurrent = 11.0f; // prone
    entity_state_t turret{};
    vec3_t origin;
    vec3_t angles;
    EXPECT_TRUE(G_CanPlayerPlaceTurret(&ps, origin, angles, &turret));
    EXPECT_NEAR(44.166f, origin[0], 0.01f) << "the same spot as from standing";
    EXPECT_FALSE(ps.weapFlags & PWF_PLACEMENT_BLOCKED);
    // Only the mantle flag changes between the two calls, so the same spot on the same floor is
    // now refused because of the player's state, and the refusal is recorded in weapFlags.
    ps.pm_flags |= PMF_MANTLE;
    EXPECT_FALSE(G_CanPlayerPlaceTurret(&ps, origin, angles, &turret));
    EXPECT_TRUE(ps.weapFlags & PWF_PLACEMENT_BLOCKED);
}

TEST_F(TurretPlacementTest, DebugDrawsThePlacementSweepAndEachFootsTraceWithoutChangingTheResult)
{
    m_world.AddFloor(0.0f);
    vec3_t plainOrigin;
    vec3_t plainAngles;
    // The result with drawing off is the baseline for the comparison below, so the test stops if
    // there is none.
    ASSERT_TRUE(Place(plainOrigin, plainAngles));
    TestDebug_ClearLines();
    EXPECT_EQ(0, TestDebug_LineCount()) << "nothing drawn while the setting is off";
    SetBool(turret_placement_debug, true);
    vec3_t origin;
    vec3_t angles;
    EXPECT_TRUE(Place(origin, angles));
    // Switched off again before the checks, since a failed ASSERT below would leave the test with
    // the setting still on.
    SetBool(turret_placement_debug, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plainOrigin[i], origin[i]);
    // The sweep's line and its two boxes of 12 edges, then one line per foot.
    ASSERT_EQ(1 + 2 * 12 + 4, TestDebug_LineCount());
    const TestDebugLine *lines = TestDebug_Lines();
    EXPECT_NEAR(lines[0].start[2] - lines[0].end[2], 72.0f, 1e-3f) << "from the raised start down to the carrier";
    const TestDebugLine &foot = lines[1 + 2 * 12];
    EXPECT_NEAR(20.0f, foot.start[2] - foot.end[2], 1e-3f) << "a foot trace reaches down by its trace distance";
}

TEST_F(TurretPlacementTest, TheClientPlacesACarriedSentryFromItsCarrier)
{
    m_world.AddFloor(0.0f);
    // The fixture restores the server's entry only, so this one is saved and put back by hand. The
    // test uses EXPECT throughout, which lets it reach the cleanup at its end even when a check
    // fails.
    const TurretPlacementTraceFn savedClient = turretPlacementTraces[TURRET_HANDLER_CLIENT];
    turretPlacementTraces[TURRET_HANDLER_CLIENT] = PmoveFakeWorld::TurretTrace;
    // The records have to exist before the globals and entities are fetched from them, and they
    // are freed at the end of the test.
    CG_AllocLocalClientRecords();
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
    cg.nextSnap = &cg.activeSnapshots[0];
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    PmoveFakeWorld::InitPlayerState(&cg.predictedPlayerState, start, 0);
    // Matches the turret's otherEntityNum of 2, so the carrier is the local player and his
    // predicted state gives the position.
    cg.predictedPlayerState.clientNum = 2;
    cg.predictedPlayerState.viewHeightCurrent = 11.0f; // prone: the spot is the standing one all the same
    entity_state_t turret{};
    turret.number = 40;
    turret.otherEntityNum = 2;
    vec3_t origin;
    vec3_t angles;
    // The turret already names its carrier, but without the carried flag that is not enough.
    EXPECT_FALSE(CG_TurretPlacementForCarrier(0, &turret, origin, angles)) << "not carried";
    turret.lerp.u.turret.flags = TURRET_FLAG_CARRIED;
    EXPECT_TRUE(CG_TurretPlacementForCarrier(0, &turret, origin, angles));
    EXPECT_NEAR(44.166f, origin[0], 0.01f);

    // Another player carries it: from his client entity, once his client information is valid.
    turret.otherEntityNum = 5;
    // Has to be in place before the call, or the warning would go by unseen.
    EnginePrintCapture prints;
    EXPECT_FALSE(CG_TurretPlacementForCarrier(0, &turret, origin, angles));
    EXPECT_TRUE(prints.Saw("Sentry [40] isBeingCarried but the client info [5] is invalid! Script should ensure "
                           "that this doesn't happen.\n"));
    // The one change needed for client 5 to be accepted as a carrier; his position and view then
    // come from his entity's pose.
    cg.clientinfo[5].infoValid = 1;
    centity_t *carrier = CG_GetEntity(0, 5);
    Vec3Set(carrier->pose.origin, 0.0f, 100.0f, 0.0f);
    Vec3Set(carrier->pose.angles, 0.0f, 90.0f, 0.0f);
    EXPECT_TRUE(CG_TurretPlacementForCarrier(0, &turret, origin, angles));
    EXPECT_NEAR(0.0f, origin[0], 0.01f);
    // The carrier stands at y 100 and is turned 90 degrees, so the usual 44.166 ahead is added to
    // y: 100 + 44.166 = 144.166, while x stays 0.
    EXPECT_NEAR(144.166f, origin[1], 0.01f) << "ahead of the carrier, who looks along +y";
    EXPECT_NEAR(90.0f, angles[1], 1e-3f);

    CG_FreeLocalClientRecords();
    turretPlacementTraces[TURRET_HANDLER_CLIENT] = savedClient;
}
