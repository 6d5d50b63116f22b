// Air and water vehicles without physics: a plane's goal curve ending mid-frame, free flight
// above the ceiling and onto the floor, avoidance nodes climbed over or passed beside, a boat's
// vertical speed cap, and the barrel roll's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/g_avoid.h"
#include "game/g_heli_flight.h"
#include "support/cl_debug_capture.h"
#include "support/engine_env.h"
#include "qcommon/dvar.h"
#include "game/g_vehicle_air.h"
#include "game/g_vehicle_motion.h"
#include "game/g_vehicle_think.h"
#include "g_vehicle_flight_test_support.h"
#include "universal/CurveManager.h"

namespace {

// Curves and avoidance nodes live in globals that outlast a test, so this fixture empties them
// after each one, including after a test that left its curve active.
class VehicleAirTest : public VehicleFlightTest {
protected:
    void TearDown() override
    {
        for (Curve &curve : g_curveManager.mCurves)
            Curve_Reset(&curve);
        VEH_ClearAvoidNodes();
        VehicleFlightTest::TearDown();
    }
    // A nearly straight curve from x0 to x1 about height 64 through three nodes (each step
    // changes every component, so the tangents are unit directions).
    static int StraightCurve(float x0, float x1)
    {
        const int index = g_curveManager.AllocateCurve();
        Curve *curve = &g_curveManager.mCurves[index];
        Curve_Init(curve);
        // For 0 to 400 the nodes are (0, 0, 64), (200, 1, 65) and (400, 2, 66), so the curve is
        // barely longer than 400 units.
        const float xs[3] = {x0, (x0 + x1) * 0.5f, x1};
        for (int i = 0; i < 3; ++i) {
            const vec3_t p = {xs[i], static_cast<float>(i), 64.0f + static_cast<float>(i)};
            Curve_AddNode(curve, p);
        }
        // Finalizing comes after the last node, since the callers ask for the length and for
        // points right away.
        Curve_Finalize(curve);
        return index;
    }
};

TEST_F(VehicleAirTest, APlaneWhoseCurveEndsMidFrameFliesOnStraightWithCurveEnd)
{
    m_def.type = VEH_TYPE_PLANE;
    game_entity_t *plane = Vehicle(0.0f, 0.0f, 64.0f);
    scr_vehicle_t *veh = plane->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    phys->curveIndex = StraightCurve(0.0f, 400.0f);
    phys->curveLength = CurveManager_GetLength(phys->curveIndex);
    phys->curveStep = 40.0f / phys->curveLength;
    phys->curveTime = 0.7f;
    // The plane was placed at x 0, so it is moved to the point that curve time 0.7 stands for,
    // about 280 units along the curve.
    CurveManager_GetPoint(phys->curveIndex, phys->curveTime, phys->origin);
    veh->flags |= VEH_FLAG_MOVING_TO_GOAL;
    veh->moveMode = VEH_MOVE_PLANE_CURVE;
    veh->speedMode = 1;
    // Speed and wanted speed start out equal, so the plane does not accelerate: 1000 units a
    // second is 50 units in each 0.05 s frame.
    veh->manualSpeed = veh->speed = 1000.0f;
    veh->manualAccel = veh->manualDecel = 1000.0f;
    // The debug drawing of the curve and the plane's square runs along.
    SetDvar(g_vehicleDebug, 1.0f);

    VEH_UpdateGoalMovement(plane);
    EXPECT_EQ(VEH_MOVE_PLANE_CURVE, veh->moveMode) << "50 of the 120 units left";
    EXPECT_EQ(0, Count("curve_end"));
    VEH_UpdateGoalMovement(plane);
    EXPECT_EQ(VEH_MOVE_STRAIGHT, veh->moveMode) << "the curve ran out within the frame";
    EXPECT_EQ(1, Count("curve_end"));
    // The plane must drop its index when the curve is given back, or it would go on reading a slot
    // that may soon hold another curve.
    EXPECT_EQ(-1, phys->curveIndex);
    EXPECT_FALSE(g_curveManager.mCurves[0].IsActive()) << "the slot is free again";
    EXPECT_NEAR(1000.0f, phys->vel[0], 1.0f);

    const float x = phys->origin[0];
    // One more frame shows that the straight flight goes on and that curve_end is not notified a
    // second time.
    VEH_UpdateGoalMovement(plane);
    EXPECT_NEAR(x + 50.0f, phys->origin[0], 0.1f) << "straight on at its speed";
    EXPECT_EQ(1, Count("curve_end"));
}

TEST_F(VehicleAirTest, FreeingAPlaneOnItsCurveGivesTheCurveBackAndLeavesItFlyingStraight)
{
    m_def.type = VEH_TYPE_PLANE;
    game_entity_t *plane = Vehicle(0.0f, 0.0f, 64.0f);
    scr_vehicle_t *veh = plane->vehicle;
    const int curve = StraightCurve(0.0f, 400.0f);
    veh->phys.curveIndex = curve;
    veh->phys.curveLength = CurveManager_GetLength(curve);
    veh->phys.curveTime = 0.5f;
    veh->moveMode = VEH_MOVE_PLANE_CURVE;
    // The plane is freed halfway along its curve, so the release cannot rely on the curve running
    // out.
    VEH_FreeVehicle(plane);
    EXPECT_FALSE(g_curveManager.mCurves[curve].IsActive());
    // Index, length and time are cleared together with the move mode. A curve mode left without a
    // curve would send the next update to index -1.
    EXPECT_EQ(-1, veh->phys.curveIndex);
    EXPECT_EQ(0.0f, veh->phys.curveLength);
    EXPECT_EQ(0.0f, veh->phys.curveTime);
    EXPECT_EQ(VEH_MOVE_STRAIGHT, veh->moveMode);
}

TEST_F(VehicleAirTest, FreeFlightAboveTheCeilingRaisesVehCollisionEveryFrameWithAnUpNormal)
{
    m_def.type = VEH_TYPE_HELICOPTER;
    game_entity_t *heli = Vehicle(0.0f, 0.0f, 40100.0f);
    for (int frame = 1; frame <= 3; ++frame) {
        BeginFrame(heli);
        VEH_UpdateFreeFlight(heli);
        // An assertion, because back() below needs at least one notify. The count equals the frame
        // number, so each frame adds exactly one.
        ASSERT_EQ(frame, Count("veh_collision"));
        const FlightNotify &n = g_flightNotifies.back();
        // The notify carries two vectors and the second is the surface normal, so the size is
        // checked before index 1 is read.
        ASSERT_EQ(2u, n.vectors.size());
        EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 1.0f}), n.vectors[1]);
    }
    // A plane is no free flyer.
    m_def.type = VEH_TYPE_PLANE;
    // The vehicle reads the shared definition live, so changing m_def turns the existing
    // helicopter into a plane. The count staying at 3 shows that the update left it alone.
    VEH_UpdateFreeFlight(heli);
    EXPECT_EQ(3, Count("veh_collision"));
}

TEST_F(VehicleAirTest, AFreeFlyerHittingTheFloorReportsItAndLosesHalfItsSpeed)
{
    m_def.type = VEH_TYPE_HELICOPTER;
    game_entity_t *heli = Vehicle(-60.0f, -60.0f, 10.0f);
    // Falling at 400 units a second it would drop 20 units in one frame, twice its height of 10,
    // so it meets the floor within this update.
    Vec3Set(heli->vehicle->phys.vel, 100.0f, 0.0f, -400.0f);
    BeginFrame(heli);
    VEH_UpdateFreeFlight(heli);
    ASSERT_EQ(1, Count("veh_collision"));
    EXPECT_GT(g_flightNotifies.back().vectors[1][2], 0.95f);
    // Half of the forward 100 is left, so the hit slows the motion along the floor too and not
    // only the fall.
    EXPECT_NEAR(50.0f, heli->vehicle->phys.vel[0], 0.5f);
    EXPECT_GE(heli->vehicle->phys.origin[2], 8.0f) << "not through the floor";
}

TEST_F(VehicleAirTest, AvoidanceNodesAreClimbedOverOrPassedBesideAndTheNearestWins)
{
    const vec3_t origin = {0.0f, 0.0f, 100.0f};
    // An expected goal of all zeros marks the case that is passed beside. Its exact point is not
    // listed, so it is checked by its properties instead.
    const struct {
        vehicle_avoid_node_t node;
        vec3_t goal;
    } cases[] = {
        // Straight through its axis: the clearance is smaller than the climb, so beside it.
        {{{500.0f, 0.0f, 0.0f}, 50.0f, 100.0f}, {0.0f, 0.0f, 0.0f}},
        // Off the axis by more than the climb: over it, 10 half heights above its top.
        {{{500.0f, 30.0f, 0.0f}, 50.0f, 100.0f}, {550.0f, 30.0f, 200.0f}},
        // Well beside the track: ignored.
        {{{500.0f, 200.0f, 0.0f}, 50.0f, 100.0f}, {1000.0f, 0.0f, 100.0f}},
    };
    for (const auto &c : cases) {
        g_vehicleAvoidNodes[0] = c.node;
        // The table is written directly, and a count of 1 makes each case see its own node alone.
        g_vehicleAvoidNodeCount = 1;
        vec3_t goal = {1000.0f, 0.0f, 100.0f};
        // The goal is rewritten in place, which is why it is set up afresh for each case.
        VEH_SteerAroundAvoidNodes(origin, goal, 10.0f, 10.0f);
        if (c.goal[0] == 0.0f) {
            // The origin is at x 0 and y 0, so the length of the goal's x and y is its level
            // distance. Turning aside keeps the 1000 units and the height.
            EXPECT_NEAR(1000.0f, std::hypot(goal[0], goal[1]), 0.01f) << "as far as the goal was";
            EXPECT_GT(goal[1], 100.0f) << "turned aside";
            EXPECT_FLOAT_EQ(100.0f, goal[2]);
        } else {
            // For the climb, x is the node's 500 plus its radius of 50, and z is its top at 100
            // plus ten times the half height of 10. The ignored node leaves the goal as it was.
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(c.goal[i], goal[i]) << c.node.origin[1] << " " << i;
        }
    }
    g_vehicleAvoidNodes[0] = {{500.0f, 30.0f, 0.0f}, 50.0f, 100.0f};
    // The nearer node comes second in the table, so it cannot win by order alone. It gives an x of
    // 300 + 50 = 350, where the farther one would give 550.
    g_vehicleAvoidNodes[1] = {{300.0f, 30.0f, 0.0f}, 50.0f, 100.0f};
    g_vehicleAvoidNodeCount = 2;
    vec3_t goal = {1000.0f, 0.0f, 100.0f};
    VEH_SteerAroundAvoidNodes(origin, goal, 10.0f, 10.0f);
    EXPECT_FLOAT_EQ(350.0f, goal[0]) << "the nearer node";
}

TEST_F(VehicleAirTest, ABoatNeverClimbsFasterThanItsVerticalCap)
{
    m_def.type = VEH_TYPE_BOAT;
    m_def.maxSpeed = 600.0f;
    m_def.accel = 400.0f;
    m_def.maxSpeedVertical = 50.0f;
    game_entity_t *boat = Vehicle(-60.0f, -60.0f, 20.0f);
    scr_vehicle_t *veh = boat->vehicle;
    veh->flags |= VEH_FLAG_MOVING_TO_GOAL;
    veh->moveMode = VEH_MOVE_TO_GOAL;
    // The goal is 10 units ahead and 100 above, so the wanted direction points almost straight up
    // and the vertical cap has to do the limiting.
    Vec3Set(veh->goalPosition, -50.0f, -60.0f, 120.0f);
    // At 400 units a second squared a frame can add 20 to the speed, so eight frames could reach
    // 160, well past the cap of 50.
    for (int i = 0; i < 8; ++i) {
        BeginFrame(boat);
        VEH_UpdateGoalMovement(boat);
        EXPECT_LE(veh->phys.vel[2], 50.0f + 1e-3f);
    }
    // Without this a boat that did not move at all would pass the checks in the loop.
    EXPECT_GT(veh->phys.vel[2], 0.0f) << "it does climb";
}

TEST_F(VehicleAirTest, TheBarrelRollIsRefusedOffAPlaneAndOnAStillOneAndEndsQuietlyInFlight)
{
    m_def.type = VEH_TYPE_BOAT;
    game_entity_t *boat = Vehicle(0.0f, 0.0f, 64.0f);
    // The boat is also standing still, so it would fail both checks. The type is tested first and
    // its message is the one returned.
    EXPECT_STREQ("Vehicle type has to be plane to set Roll. \n", VEH_BarrelRollRefusal(boat));
    m_def.type = VEH_TYPE_PLANE;
    EXPECT_STREQ("Can not set roll on non moving plane. \n", VEH_BarrelRollRefusal(boat));
    scr_vehicle_t *veh = boat->vehicle;
    veh->flags |= VEH_FLAG_MOVING_TO_GOAL;
    veh->moveMode = VEH_MOVE_STRAIGHT;
    // Null means that the roll is allowed.
    EXPECT_EQ(nullptr, VEH_BarrelRollRefusal(boat));

    veh->barrelRoll = {1, 360.0f, 2.0f, 0.0f, 1};
    VEH_UpdateBarrelRoll(boat);
    // The roll follows a sine that runs through a quarter turn in the two seconds, 45 degrees a
    // second. The first frame is at 2.25 degrees, which gives about 14.1 of the 360.
    EXPECT_NEAR(std::sin(DegToRad(0.05f * 45.0f)) * 360.0f, veh->phys.angles[2], 1e-3f);
    // Two seconds are 40 frames of 0.05 s, and one has already run. The bound keeps a roll that
    // fails to end from hanging the test.
    for (int i = 0; i < 40 && veh->barrelRoll.active; ++i)
        VEH_UpdateBarrelRoll(boat);
    EXPECT_EQ(0, veh->barrelRoll.active) << "done after its two seconds";
    // A plane that stopped moving mid-roll ends it, saying why; the match goes on.
    veh->barrelRoll.active = 1;
    veh->flags &= ~VEH_FLAG_MOVING_TO_GOAL;
    EnginePrintCapture prints;
    // An empty string means that no drop error was raised: the reason is only printed, and the
    // roll is switched off.
    EXPECT_EQ("", DropErrorOf([&] { VEH_UpdateBarrelRoll(boat); }));
    EXPECT_EQ(0, veh->barrelRoll.active);
    EXPECT_TRUE(prints.Saw("Can not set roll on non moving plane. \n")) << prints.Text();
}

// The plane's debug square stays for five frames.
TEST_F(VehicleAirTest, ThePlanesDebugSquareIsKeptForFiveFrames)
{
    m_def.type = VEH_TYPE_PLANE;
    game_entity_t *plane = Vehicle(100.0f, 50.0f, 64.0f);
    TestDebug_ClearLines();
    VEH_DebugDrawPlaneBox(plane);
    ASSERT_EQ(TestDebug_LineCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(TestDebug_Lines()[i].duration, 5) << i;
        // The plane flies at height 64, but its square is drawn at height 0.
        EXPECT_EQ(TestDebug_Lines()[i].start[2], 0.0f) << i;
    }
    TestDebug_ClearLines();
}

// A boat with avoidance on steers around an agent in its way as the flyers do.
TEST_F(VehicleAirTest, ABoatWithAvoidanceSteersAroundAnAgentInItsWay)
{
    m_def.type = VEH_TYPE_BOAT;
    m_def.maxSpeed = 600.0f;
    m_def.accel = 400.0f;
    m_def.maxSpeedVertical = 50.0f;
    // Both runs build the same boat and fly one frame from the same start, so the agent ahead is
    // the only intended difference between the returned velocities.
    const auto firstFrame = [&](bool blocked) {
        Avoid_Init();
        game_entity_t *boat = Vehicle(-60.0f, -60.0f, 20.0f);
        scr_vehicle_t *veh = boat->vehicle;
        boat->avoidHandle = Avoid_Register(boat->s.number, veh->phys.origin, 30.0f, 2.0f, 250.0f, false);
        if (blocked) {
            // The agent sits 40 units ahead of the boat, on the straight line to its goal.
            const vec3_t ahead = {-20.0f, -60.0f, 20.0f};
            Avoid_Register(900, ahead, 30.0f, 2.0f, 250.0f, true);
        }
        veh->flags |= VEH_FLAG_MOVING_TO_GOAL | VEH_FLAG_AVOIDANCE;
        veh->moveMode = VEH_MOVE_TO_GOAL;
        Vec3Set(veh->goalPosition, 200.0f, -60.0f, 20.0f);
        BeginFrame(boat);
        VEH_UpdateGoalMovement(boat);
        const std::vector<float> vel = {veh->phys.vel[0], veh->phys.vel[1], veh->phys.vel[2]};
        // The handle is dropped before the avoidance is started anew, so the boat left over from
        // this run does not point at an agent of the next one.
        boat->avoidHandle = AVOID_HANDLE_NONE;
        Avoid_Init();
        return vel;
    };
    const std::vector<float> clear = firstFrame(false);
    const std::vector<float> blocked = firstFrame(true);
    EXPECT_GT(clear[0], 0.0f) << "toward the goal";
    EXPECT_NE(clear, blocked) << "the agent ahead turns it";
}

TEST_F(VehicleAirTest, TheThinkFliesAnIdlePlaneOnAndLetsAnIdleHelicopterHover)
{
    m_def.type = VEH_TYPE_PLANE;
    m_def.maxSpeed = 3000.0f;
    game_entity_t *plane = Vehicle(-100.0f, -60.0f, 64.0f);
    Scr_Vehicle_think(plane);
    // 1500 units a second for 0.05 s is 75 units, so the plane goes from -100 to -25 without
    // having been given a goal.
    EXPECT_FLOAT_EQ(-100.0f + 1500.0f * 0.05f, plane->r.currentOrigin[0]) << "the plane's flight, at its low speed";
    // The test frees this plane itself, so it comes off the fixture's list first. It has to go
    // before m_def, which it shares, becomes a helicopter's.
    m_spawned.pop_back();
    G_FreeEntity(plane);

    m_def.type = VEH_TYPE_HELICOPTER;
    game_entity_t *heli = Vehicle(-60.0f, -60.0f, 64.0f);
    Scr_Vehicle_think(heli);
    EXPECT_FLOAT_EQ(-60.0f, heli->r.currentOrigin[0]) << "free flight without acceleration";
    EXPECT_FLOAT_EQ(64.0f, heli->r.currentOrigin[2]);
    EXPECT_EQ(0, Count("veh_collision"));
}

} // namespace

namespace {

TEST_F(VehicleAirTest, AHelicopterIsPlacedWithItsDefaultPitchWhichItsMotionStateDoesNotKeep)
{
    m_def.type = VEH_TYPE_HELICOPTER;
    game_entity_t *heli = Vehicle(-60.0f, -60.0f, 64.0f);
    heli->vehicle->hasDefaultPitch = 1;
    heli->vehicle->defaultPitch = 10.0f;
    Scr_Vehicle_think(heli);
    // The default pitch is added to the entity's angles only. Comparing the difference keeps the
    // check independent of any pitch from the motion, and the motion state must not take the
    // offset in, or it would add up frame by frame.
    EXPECT_FLOAT_EQ(heli->r.currentAngles[0] - heli->vehicle->phys.angles[0], 10.0f);
    heli->vehicle->hasDefaultPitch = 0;
    // With the vehicle's own pitch switched off, the dvar supplies it.
    Dvar_SetFloatFromSource(vehHelicopterDefaultPitch, -5.0f, DVAR_SOURCE_INTERNAL);
    level.time += 50;
    Scr_Vehicle_think(heli);
    // The dvar is global, so it is set back at once. The entity's angles were already written by
    // the think, and the check below still sees -5.
    Dvar_SetFloatFromSource(vehHelicopterDefaultPitch, 0.0f, DVAR_SOURCE_INTERNAL);
    EXPECT_FLOAT_EQ(heli->r.currentAngles[0] - heli->vehicle->phys.angles[0], -5.0f) << "the dvar's pitch";
}

} // namespace
