// Vehicles on a chain of short segments of the sample map: nodes crossed in one frame each get
// their notify, the end comes before the last node's; a variable offset's period in frames; and
// the speed, wheel and barrel-roll methods with their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_heli_flight.h"
#include "game/g_scr_native_support.h"
#include "game/g_vehicle_motion.h"
#include "game/g_vehicle_air.h"
#include "game/g_vehicle_path_links.h"
#include "game/g_vehicle_path_move.h"
#include "game/g_vehicle_path_nodes.h"
#include "game/g_vehicle_path_pos.h"
#include "game/g_vehicle_plant.h"
#include "game/g_vehicle_spawn.h"
#include "game/path_find.h"
#include "physics/phys_nitrous_vehicle.h"
#include "server/server.h"
#include "qcommon/dvar.h"
#include "support/cl_debug_capture.h"
#include "support/entity_text.h"
#include "support/sample_map.h"
#include "support/vehicle_test_model.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "xanim/dobj.h"

namespace {

// Names of the notifies in the order they were raised. The tests compare the whole list, so an
// extra or a swapped notify fails them too.
std::vector<std::string> s_notifies;

void RecordNotify(unsigned int, unsigned int stringValue)
{
    s_notifies.emplace_back(SL_ConvertToString(stringValue));
}

// Four nodes 4 units apart at 10 mph: a step of 8.8 units crosses two of them.
std::string ShortChain()
{
    EntityText t;
    const char *const names[] = {"k0", "k1", "k2", "k3"};
    for (int i = 0; i < 4; ++i) {
        // The nodes stand at x = 0, 4, 8 and 12. 10 mph is 176 units per second, and a frame of
        // 0.05 s makes that the 8.8 units mentioned above.
        t.Entity("info_vehicle_node").Key("targetname", names[i]).Key("origin", std::to_string(i * 4) + " 0 0");
        t.Key("speed", "10").Key("lookahead", "0.1");
        // The last node gets no target, and that is what ends the chain.
        if (i < 3)
            t.Key("target", names[i + 1]);
    }
    return t.Text();
}

// Spawns one car on a map that contains the short chain. m_def is the definition in the global
// table and not a copy, so a test can turn the live car into a plane or a helicopter by changing
// its type.
class VehicleScriptPathTest : public ScrNativeGameTest {
protected:
    // The nodes are part of the map's own entity text, so they are there before a test asks for
    // them by name.
    std::vector<uint8_t> BuildMap() const override { return SampleMap_Build(ShortChain()); }

    void SetUp() override
    {
        ScrNativeGameTest::SetUp();
        // Kept so that ReleaseTestData can put it back once the model and the DObj strings are
        // gone.
        m_savedEmpty = g_empty;
        g_empty = 0;
        DObj_InitStrings();
        m_model.emplace(VehicleTestModel::FourWheels(), VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf, true);
        m_def.name = "test_car";
        m_def.type = VEH_TYPE_4_WHEEL;
        m_def.maxSpeed = 400.0f;
        m_def.accel = 200.0f;
        // The table points at a member of this fixture, so TearDown must clear it before the
        // fixture goes away.
        bg_vehicleDefs[0] = &m_def;
        bg_numVehicleDefs = 1;
        s_notifies.clear();
        gScrVmPub[kInst].notifyCallback = RecordNotify;
        m_car = G_SpawnVehicleEntity();
        SetClass(m_car, "script_vehicle");
        // Raised only while the model is set and the vehicle spawned; the tests themselves run
        // with it at 0.
        level.initializing = 1;
        G_EntitySetModelIndex(m_car, VehicleTestModel::kName);
        G_SpawnVehicle(m_car, "test_car", false);
        level.initializing = 0;
        // Notifies reach only entities with a script object.
        m_carId = GetEntityId(kInst, m_car->s.number, 0, 0);
        // The reference keeps the script object alive for the whole test, although no script holds
        // the car. TearDown gives it back before freeing the entity.
        Scr_AddRefToObject(kInst, m_carId);
    }
    void TearDown() override
    {
        // Taken out first, so that notifies raised by the cleanup don't reach the recorder.
        gScrVmPub[kInst].notifyCallback = nullptr;
        Scr_RemoveRefToObject(kInst, m_carId);
        G_FreeEntity(m_car);
        BG_ClearVehicleDefs();
        ScrNativeGameTest::TearDown();
    }
    void ReleaseTestData() override
    {
        // The model goes before the DObj strings are shut down, and g_empty gets its old value
        // last, the reverse of the order in SetUp.
        ScrNativeGameTest::ReleaseTestData();
        m_model.reset();
        DObj_ShutdownStrings();
        g_empty = m_savedEmpty;
    }
    static int Node(const char *name) { return VP_FindNodeByName(SL_FindString(name), nullptr); }
    static Arg N(int node)
    {
        // Arguments are functions run when the call is made, so the node is captured by value: the
        // parameter is gone by then.
        return [node] { VP_AddNodeToScript(node); };
    }

    std::optional<VehicleTestModel> m_model;
    unsigned int m_savedEmpty = 0;
    VehicleDef m_def = {};
    game_entity_t *m_car = nullptr;
    unsigned int m_carId = 0;
};

TEST_F(VehicleScriptPathTest, NodesCrossedInOneFrameAreEachNotifiedAndTheEndComesFirst)
{
    EXPECT_EQ("", Method(m_car, "attachpath", {N(Node("k0"))}));
    EXPECT_EQ("", Method(m_car, "startpath", {}));
    ASSERT_NE(0u, m_car->vehicle->flags & VEH_FLAG_ON_PATH);
    // Drops whatever attaching and starting raised, leaving only the notifies of the frame that
    // follows.
    s_notifies.clear();
    // From x = 0 the step of 8.8 passes the nodes at 4 and 8 but not the one at 12.
    VEH_UpdatePathMovement(m_car);
    const std::vector<std::string> first = {"reached_node", "reached_node"};
    EXPECT_EQ(first, s_notifies) << "k1 and k2 in one frame";
    s_notifies.clear();
    // Stops at the first frame that raises anything. The bound of 5 makes a missing notify fail
    // the comparison below instead of hanging the test.
    for (int i = 0; i < 5 && s_notifies.empty(); ++i)
        VEH_UpdatePathMovement(m_car);
    const std::vector<std::string> end = {"reached_end_node", "reached_node"};
    EXPECT_EQ(end, s_notifies) << "k3 after the end";
    // Standing at the end, every frame says so again: a script waiting only now still hears it.
    s_notifies.clear();
    VEH_UpdatePathMovement(m_car);
    EXPECT_EQ(end, s_notifies);
}

// A car driving its path plants its wheels with gravity: a wheel above the ground falls toward it
// instead of snapping down.
TEST_F(VehicleScriptPathTest, ACarOnItsPathLetsItsWheelsFallOntoTheGround)
{
    EXPECT_EQ("", Method(m_car, "attachpath", {N(Node("k0"))}));
    EXPECT_EQ("", Method(m_car, "startpath", {}));
    vehicle_physic_t *phys = &m_car->vehicle->phys;
    VEH_UpdatePathMovement(m_car);
    // After one frame the wheel rests on the ground, so its height serves as the ground level.
    const float ground = phys->wheelZPos[0];
    for (int i = 0; i < 4; ++i) {
        // All four wheels are lifted by the same 50 units and start at rest, so any speed found
        // afterwards comes from one frame of gravity.
        phys->wheelZPos[i] = ground + 50.0f;
        phys->wheelZVel[i] = 0.0f;
    }
    VEH_UpdatePathMovement(m_car);
    // 800 * 0.05 = 40 units per second after one frame. At that speed a wheel drops about 2 units
    // in the frame, so it must still be more than 40 above the ground; a snap would have put it
    // back at once.
    EXPECT_FLOAT_EQ(phys->wheelZVel[0], -40.0f) << "falling at 800 units per second squared";
    EXPECT_GT(phys->wheelZPos[0], ground + 40.0f);
}

// Attaching moves the car onto the path point unless a transition will bring it there; either
// way it is planted on the ground where it then stands.
TEST_F(VehicleScriptPathTest, AttachingPlantsTheCarAtThePathPointOrWhereItStandsBeforeATransition)
{
    scr_vehicle_t *veh = m_car->vehicle;
    // Sets the previous pose equal to the current one, so the car has no leftover movement, then
    // hands the pose on to the entity.
    const auto standAt = [&](float x, float y, float z) {
        Vec3Set(veh->phys.origin, x, y, z);
        Vec3Copy(veh->phys.origin, veh->phys.prevOrigin);
        Vec3Clear(veh->phys.angles);
        Vec3Clear(veh->phys.prevAngles);
        G_VehicleSetPosition(m_car, veh->phys.origin, veh->phys.vel, veh->phys.angles);
    };
    // Where the floor holds the car up, found by planting a copy of its pose.
    const auto floorUnder = [&](float x, float y) {
        vehicle_physic_t probe = veh->phys;
        Vec3Set(probe.origin, x, y, 10.0f);
        Vec3Copy(probe.origin, probe.prevOrigin);
        Vec3Clear(probe.angles);
        Vec3Clear(probe.prevAngles);
        // Snapping puts the wheels straight on the floor, so a single call finds the resting
        // height. The copy starts at the same height of 10 that standAt is given.
        VEH_GroundPlant(m_car, &probe, VEH_WHEELS_SNAP);
        return probe.origin[2];
    };
    standAt(-80.0f, -90.0f, 10.0f);
    EXPECT_EQ("", Method(m_car, "setpathtransitiontime", {F(1.0f)}));
    EXPECT_EQ("", Method(m_car, "attachpath", {N(Node("k0"))}));
    EXPECT_EQ(-80.0f, veh->phys.origin[0]) << "the transition starts where the car stands";
    const float floor = floorUnder(-80.0f, -90.0f);
    // If the floor happened to be at the starting height, a car that was never planted would pass
    // the next check.
    ASSERT_NE(10.0f, floor);
    EXPECT_FLOAT_EQ(floor, veh->phys.origin[2]) << "planted there";
    // The entity's own origin has to follow the physics origin.
    EXPECT_FLOAT_EQ(floor, m_car->r.currentOrigin[2]);

    standAt(-80.0f, -90.0f, 10.0f);
    // A time of 0 switches the transition off again, so attaching moves the car to k0 at x = 0
    // straight away.
    EXPECT_EQ("", Method(m_car, "setpathtransitiontime", {F(0.0f)}));
    EXPECT_EQ("", Method(m_car, "attachpath", {N(Node("k0"))}));
    EXPECT_EQ(0.0f, veh->phys.origin[0]) << "moved to the path point";
    EXPECT_FLOAT_EQ(floorUnder(0.0f, 0.0f), veh->phys.origin[2]);
    EXPECT_EQ("", Method(m_car, "getattachpos", {N(Node("k0"))}));
}

TEST_F(VehicleScriptPathTest, AVariableOffsetOfTwoSecondsRunsFortyFrames)
{
    scr_vehicle_t *veh = m_car->vehicle;
    EXPECT_EQ("", Method(m_car, "pathvariableoffset", {V(10.0f, 20.0f, 0.0f), F(2.0f)}));
    EXPECT_EQ("", Method(m_car, "getpathvariableoffset", {}));
    EXPECT_EQ(VAR_VECTOR, m_result.type) << "the amplitude, not the offset now";
    // Read before the loop, because the start of the next period replaces the target.
    const float target = veh->pathOffset.pathVariableOffsetTarget[1];
    int frames = 0;
    for (; frames < 100; ++frames) {
        // A fresh point each time, since the function adds its offset to the one it is given.
        vec3_t point = {0.0f, 0.0f, 0.0f};
        VEH_ApplyPathOffsets(veh, &m_def, point, nullptr);
        // The elapsed time falls back to 0 only when a period ends, so this marks its last frame.
        // The limit of 100 frames keeps the loop finite if it never does.
        if (veh->pathOffset.pathVariableOffsetElapsed == 0.0f)
            break;
    }
    // 2 s at 0.05 s a frame is 40 calls. The count starts at 0 and the loop breaks before adding
    // the last one, so it reads 39.
    EXPECT_EQ(39, frames) << "the 40th frame starts the next period";
    EXPECT_EQ(target, veh->pathOffset.pathVariableOffset[1]) << "the old target is the new start";
}

TEST_F(VehicleScriptPathTest, AnAIRouteNearsItsEndWithinATickOfSpeedPlus15AndANearEndStopsANodePath)
{
    scr_vehicle_t *veh = m_car->vehicle;
    const int slot = VP_AllocAIPath(m_car->s.number);
    ASSERT_GE(slot, 0);
    path_t *path = VP_GetAIPath(slot);
    // A route with a single point, which is therefore also its end. That point is copied to the
    // current point as well.
    path->wPathLen = path->wOrigPathLen = 1;
    path->wNegotiationStartNode = 0;
    Vec3Set(path->pts[0].vOrigPoint, 100.0f, 0.0f, 0.0f);
    Vec3Copy(path->pts[0].vOrigPoint, path->vCurrPoint);
    veh->pathPos.aiPath = slot;
    veh->speed = 100.0f; // a tick of it is 5: the end is near within 20
    // The end lies at x = 100 and the limit is 5 + 15 = 20. From 85 it is 15 away and near; from
    // 75 it is 25 away and not. At a height of 30 a ground route still measures 15, while a flying
    // one measures the full distance, about 33.5, and is not near.
    const struct {
        float x, z;
        bool flying;
        int nearEnd;
    } cases[] = {{85.0f, 0.0f, false, 1}, {75.0f, 0.0f, false, 0}, {85.0f, 30.0f, false, 1}, {85.0f, 30.0f, true, 0}};
    for (const auto &c : cases) {
        Vec3Set(veh->phys.origin, c.x, 0.0f, c.z);
        path->flags = c.flying ? PATH_FLYING : 0u;
        vec3_t point, angles;
        VEH_UpdatePathPosition(angles, m_car, &veh->pathPos, point);
        // 0x20 is the bit of the path position that says the end is near.
        EXPECT_EQ(c.nearEnd, (veh->pathPos.flags & 0x20) != 0 ? 1 : 0) << c.x << " " << c.z << " " << c.flying;
    }
    // The slot is freed and the car's index set to -1 before the node path is attached, so that
    // the updates below follow the nodes and not a freed route.
    VP_FreeAIPath(slot);
    veh->pathPos.aiPath = -1;
    EXPECT_EQ("", Method(m_car, "attachpath", {N(Node("k0"))}));
    EXPECT_EQ("", Method(m_car, "startpath", {}));
    // The case without the bit comes first, because the other one brings the speed to 0.
    for (int nearEnd : {0, 1}) {
        // Changes this one bit and keeps the others that attaching and starting have set.
        veh->pathPos.flags = nearEnd ? veh->pathPos.flags | 0x20 : veh->pathPos.flags & ~0x20;
        vec3_t point, angles;
        VEH_UpdatePathPosition(angles, m_car, &veh->pathPos, point);
        if (nearEnd)
            EXPECT_EQ(0.0f, veh->speed);
        else
            EXPECT_GT(veh->speed, 0.0f) << "the path's own speed";
    }
}

// setspeed refuses a rate of 0 or less; setacceleration and setdeceleration store any rate, and a
// zero one is refused when a goal is set.
TEST_F(VehicleScriptPathTest, SpeedsTakeMilesPerHourAndRefuseZeroRates)
{
    scr_vehicle_t *veh = m_car->vehicle;
    EXPECT_EQ("", Method(m_car, "setacceleration", {F(20.0f)}));
    EXPECT_EQ("", Method(m_car, "setspeed", {F(10.0f)}));
    // One mph is 17.6 units per second, so 10 mph is 176. The call gives no rates: the
    // acceleration of 20 set before, 352, is kept.
    EXPECT_FLOAT_EQ(176.0f, veh->manualSpeed);
    EXPECT_FLOAT_EQ(352.0f, veh->manualAccel);
    EXPECT_FLOAT_EQ(176.0f, veh->manualDecel);
    EXPECT_EQ("Acceleration/deceleration must be > 0", Method(m_car, "setspeed", {F(10.0f), F(0.0f)}));
    // The refused call still changes both rates, leaving them at 1 mph per second, which is 17.6.
    EXPECT_FLOAT_EQ(17.6f, veh->manualAccel);
    EXPECT_FLOAT_EQ(17.6f, veh->manualDecel);
    // Pairs each method with the field it writes, so one loop covers both rates.
    const struct {
        const char *method;
        float scr_vehicle_t::*rate;
    } rates[] = {{"setacceleration", &scr_vehicle_t::manualAccel}, {"setdeceleration", &scr_vehicle_t::manualDecel}};
    for (const auto &r : rates) {
        EXPECT_EQ("", Method(m_car, r.method, {F(-3.0f)})) << r.method;
        EXPECT_FLOAT_EQ(-3.0f * 17.6f, veh->*r.rate) << r.method;
        EXPECT_EQ("", Method(m_car, r.method, {F(0.0f)})) << r.method;
        EXPECT_EQ(0.0f, veh->*r.rate) << r.method;
        EXPECT_EQ("Speed and acceleration must not be zero before setting goal pos",
                  Method(m_car, "setvehgoalpos", {V(500.0f, 0.0f, 0.0f)}))
            << r.method;
        // Puts this rate back above 0, so that in the next round only the other rate can be the
        // cause of the refusal.
        EXPECT_EQ("", Method(m_car, r.method, {F(1.0f)})) << r.method;
    }
    EXPECT_EQ("Cannot set negative speed on vehicle", Method(m_car, "setspeed", {F(-5.0f)}));
    // The error does not leave the old speed in place: it is 0 afterwards, not 176.
    EXPECT_EQ(0.0f, veh->manualSpeed);
    EXPECT_EQ("", Method(m_car, "getgoalspeedmph", {}));
    EXPECT_EQ(0.0f, m_result.u.floatValue);
}

// A physics vehicle's speed scale takes it to the script's top speed from the model's own, however
// often the top speed is set; no top speed and resumespeed give the model's own back.
TEST_F(VehicleScriptPathTest, AMaxSpeedScalesAPhysicsVehicleFromItsOwnTopSpeed)
{
    VehiclePhysDef params = {};
    params.maxSpeed = 1000.0f;
    NitrousVehicle nv{};
    nv.m_params = &params;
    nv.m_speed_scale = 1.0f;
    // The car borrows a local physics vehicle. The pointer must be cleared at the end of the test,
    // before the fixture frees the car.
    m_car->vehicle->nitrousVehicle = &nv;
    EXPECT_EQ("", Method(m_car, "setvehmaxspeed", {F(10.0f)}));
    EXPECT_FLOAT_EQ(176.0f, m_car->vehicle->maxSpeedOverride);
    // 176 / 1000 = 0.176. Doubling the top speed to 20 mph below gives 352 / 1000 = 0.352, still
    // measured against the model's own 1000.
    EXPECT_FLOAT_EQ(0.176f, nv.m_speed_scale);
    EXPECT_EQ("", Method(m_car, "setvehmaxspeed", {F(20.0f)}));
    EXPECT_FLOAT_EQ(0.352f, nv.m_speed_scale) << "not scaled again from the scaled speed";
    EXPECT_EQ("", Method(m_car, "setvehmaxspeed", {F(0.0f)}));
    EXPECT_EQ(1.0f, nv.m_speed_scale);
    // Lowers the scale again first, so that resumespeed has something to undo.
    EXPECT_EQ("", Method(m_car, "setvehmaxspeed", {F(5.0f)}));
    EXPECT_EQ("", Method(m_car, "resumespeed", {F(5.0f)}));
    EXPECT_EQ(1.0f, nv.m_speed_scale);
    EXPECT_FLOAT_EQ(1000.0f, nv.m_controls.goal_speed);
    m_car->vehicle->nitrousVehicle = nullptr;
}

TEST_F(VehicleScriptPathTest, WheelSurfacesAndBarrelRollsRefuseWhatTheVehicleLacks)
{
    EXPECT_EQ("Vehicle has no middle wheels\n", Method(m_car, "getwheelsurface", {S("middle_left")}));
    EXPECT_EQ("", Method(m_car, "getwheelsurface", {S("front_left")}));
    EXPECT_EQ("Valid wheel names are: [front_left, front_right, back_left, back_right, middle_left, middle_right]\n",
              Method(m_car, "getwheelsurface", {S("left")}));
    EXPECT_EQ("Speed fraction must be between [0,1]", Method(m_car, "joltbody", {V(0, 0, 0), F(1.0f), F(2.0f)}));
    EXPECT_EQ("Deceleration can't be negative", Method(m_car, "joltbody", {V(0, 0, 0), F(1.0f), F(0.5f), F(-1.0f)}));
    EXPECT_EQ("Vehicle type has to be plane to set Roll. \n", Method(m_car, "setplanebarrelroll", {I(1)}));
    // The car reads its type from this definition on each call, so the refusal moves on from the
    // wrong type to the missing movement.
    m_def.type = VEH_TYPE_PLANE;
    EXPECT_EQ("Can not set roll on non moving plane. \n", Method(m_car, "setplanebarrelroll", {I(1)}));
    // Set by hand to pass for a plane in flight, without giving it a goal.
    m_car->vehicle->flags |= VEH_FLAG_MOVING_TO_GOAL;
    m_car->vehicle->moveMode = VEH_MOVE_STRAIGHT;
    EXPECT_EQ("", Method(m_car, "setplanebarrelroll", {I(2), F(3.0f)}));
    EXPECT_EQ(1, m_car->vehicle->barrelRoll.active);
    // Two rolls of 360 degrees make 720. The sign depends on the direction of the roll, so only
    // the size is compared.
    EXPECT_FLOAT_EQ(720.0f, std::fabs(m_car->vehicle->barrelRoll.totalAngle));
    // At rest and without a move mode, a goal needs a speed of its own. The same goal is accepted
    // below once 50 mph comes with it.
    m_car->vehicle->speed = 0.0f;
    m_car->vehicle->moveMode = VEH_MOVE_NONE;
    EXPECT_EQ(va("entity %i is at rest ( speed of 0 ), new speed is needed to make plane move.", m_car->s.number),
              Method(m_car, "setplanegoalpos", {V(1000.0f, 0.0f, 500.0f)}));
    EXPECT_EQ("", Method(m_car, "setplanegoalpos", {V(1000.0f, 0.0f, 500.0f), F(50.0f)}));
    EXPECT_EQ(VEH_MOVE_PLANE_CURVE, m_car->vehicle->moveMode);
    EXPECT_GE(m_car->vehicle->phys.curveIndex, 0);
    EXPECT_GT(m_car->vehicle->phys.curveLength, 900.0f);
    // The type was changed only for this test; the car gets it back before TearDown frees it.
    m_def.type = VEH_TYPE_4_WHEEL;
}

TEST_F(VehicleScriptPathTest, APlaneGoalWithTheDebugDvarDrawsItsCurveAndTheSquareAroundThePlane)
{
    m_def.type = VEH_TYPE_PLANE;
    // On only for the one call, and the old lines are cleared, so the count below is that of this
    // goal alone.
    Dvar_SetIntFromSource(g_vehicleDebug, 1, DVAR_SOURCE_INTERNAL);
    TestDebug_ClearLines();
    EXPECT_EQ("", Method(m_car, "setplanegoalpos", {V(1000.0f, 0.0f, 500.0f), F(50.0f)}));
    Dvar_SetIntFromSource(g_vehicleDebug, 0, DVAR_SOURCE_INTERNAL);
    m_def.type = VEH_TYPE_4_WHEEL;
    // The curve in twenty pieces from the plane to the goal, then the square's four sides.
    ASSERT_EQ(20 + 4, TestDebug_LineCount());
    const TestDebugLine *lines = TestDebug_Lines();
    const float *origin = m_car->vehicle->phys.origin;
    for (int k = 0; k < 3; ++k) {
        // The curve must start at the plane and end at the goal. The end gets a wider tolerance
        // than the start.
        EXPECT_NEAR(origin[k], lines[0].start[k], 1e-3f);
        EXPECT_NEAR(k == 0 ? 1000.0f : k == 1 ? 0.0f : 500.0f, lines[19].end[k], 1e-2f);
    }
    EXPECT_FLOAT_EQ(2000.0f, lines[20].end[0] - lines[20].start[0]) << "a side of the 2000-unit square";
    EXPECT_FLOAT_EQ(origin[0] - 1000.0f, lines[20].start[0]);
}

TEST_F(VehicleScriptPathTest, AGoalWithoutARouteLeavesTheVehicleStill)
{
    scr_vehicle_t *veh = m_car->vehicle;
    // Sets the speed to 0 by hand to get the refusal; setspeed below then supplies both a speed
    // and a rate.
    veh->manualSpeed = 0.0f;
    EXPECT_EQ("Speed and acceleration must not be zero before setting goal pos",
              Method(m_car, "setvehgoalpos", {V(500.0f, 0.0f, 0.0f)}));
    EXPECT_EQ("", Method(m_car, "setspeed", {F(10.0f), F(5.0f)}));
    // This goal succeeds and leaves the car marked as moving. The two failing routes below
    // therefore have to clear that state, not merely avoid setting it.
    EXPECT_EQ("", Method(m_car, "setvehgoalpos", {V(500.0f, 0.0f, 0.0f), I(1)}));
    EXPECT_EQ(1, ResultInt());
    EXPECT_EQ(VEH_MOVE_TO_GOAL, veh->moveMode);
    EXPECT_NE(0u, veh->flags & VEH_FLAG_MOVING_TO_GOAL);
    // The third argument asks for a route, and both kinds are tried. The call returns 0 without a
    // script error, so a script learns of the failure only from the result.
    for (int usePath : {1, 2}) {
        EXPECT_EQ("", Method(m_car, "setvehgoalpos", {V(500.0f, 0.0f, 0.0f), I(1), I(usePath)})) << usePath;
        EXPECT_EQ(0, ResultInt()) << "no graph node, no AI network";
        EXPECT_EQ(VEH_MOVE_NONE, veh->moveMode);
        EXPECT_EQ(0u, veh->flags & (VEH_FLAG_MOVING_TO_GOAL | VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_ON_PATH));
        EXPECT_EQ(-1, veh->pathPos.aiPath) << "the AI route slot is given back";
    }
    // The debug display shows where the route was wanted: the bounds at both ends and a line.
    Dvar_SetIntFromSource(g_vehicleDebug, 1, DVAR_SOURCE_INTERNAL);
    TestDebug_ClearLines();
    EXPECT_EQ("", Method(m_car, "setvehgoalpos", {V(500.0f, 0.0f, 0.0f), I(1), I(1)}));
    Dvar_SetIntFromSource(g_vehicleDebug, 0, DVAR_SOURCE_INTERNAL);
    // Twelve edges for each of the two boxes and one line between them make 25, so the line is the
    // last, at index 24.
    ASSERT_EQ(12 + 12 + 1, TestDebug_LineCount());
    EXPECT_FLOAT_EQ(TestDebug_Lines()[24].end[0], 500.0f);
}

TEST_F(VehicleScriptPathTest, AHelicopterOnAPathToItsGoalFliesTowardTheLookAheadPoint)
{
    m_def.type = VEH_TYPE_HELICOPTER;
    scr_vehicle_t *veh = m_car->vehicle;
    EXPECT_EQ("", Method(m_car, "attachpath", {N(Node("k0"))}));
    EXPECT_EQ("", Method(m_car, "startpath", {}));
    EXPECT_EQ("", Method(m_car, "setspeed", {F(10.0f), F(50.0f)}));
    // Set by hand: with the path started, this flag makes the update fly the helicopter toward the
    // path.
    veh->flags |= VEH_FLAG_GOAL_ON_PATH;
    // 40 units short of k0, so flying toward the chain means that x and the speed along it must
    // both grow.
    Vec3Set(veh->phys.origin, -40.0f, 0.0f, 0.0f);
    VEH_UpdatePathMovement(m_car);
    EXPECT_GT(veh->phys.origin[0], -40.0f) << "toward the chain";
    EXPECT_GT(veh->phys.vel[0], 0.0f);
    // Compared exactly, since the position is copied and not worked out a second time.
    EXPECT_EQ(veh->phys.origin[0], veh->pathPos.origin[0]) << "the path position follows it";
    EXPECT_NE(0, veh->hasTargetYaw) << "facing along the path";
    m_def.type = VEH_TYPE_4_WHEEL;
}

TEST_F(VehicleScriptPathTest, AvoidanceNeedsAPositiveRadiusAndATypeWithoutATopSpeedStaysOutOfIt)
{
    EXPECT_EQ("avoidance radius -5 must be positive", Method(m_car, "setvehicleavoidance", {I(1), F(-5.0f)}));
    EXPECT_EQ("avoidance radius 0 must be positive", Method(m_car, "setvehicleavoidance", {I(1), F(0.0f)}));
    // The refused calls must not leave the car half switched on.
    EXPECT_EQ(0u, m_car->vehicle->flags & VEH_FLAG_AVOIDANCE);
    EXPECT_EQ("", Method(m_car, "setvehicleavoidance", {I(0)}));
    EXPECT_EQ(AVOID_HANDLE_NONE, m_car->avoidHandle);
    // As a definition file without a top speed leaves it at its spawn.
    m_def.maxSpeed = 0.0f;
    // The call succeeds and the flag is set, yet no handle is given. The flag alone therefore does
    // not tell whether the car takes part in avoidance.
    EXPECT_EQ("", Method(m_car, "setvehicleavoidance", {I(1), F(40.0f)}));
    EXPECT_EQ(AVOID_HANDLE_NONE, m_car->avoidHandle);
    EXPECT_NE(0u, m_car->vehicle->flags & VEH_FLAG_AVOIDANCE);
    EXPECT_EQ("", Method(m_car, "setvehicleavoidance", {I(0)}));
}

TEST_F(VehicleScriptPathTest, APlaceFurtherThanAnIntReachesIsOutOfTheWorld)
{
    // Scripts may move a vehicle there (setorigin takes any finite point).
    const vec3_t near = {0.0f, 0.0f, 10.0f};
    // An int reaches only about 2.1e9 in size, and converting a float beyond that is undefined in
    // C++, so such a place must be judged without going through an int.
    const vec3_t far = {0.0f, 0.0f, -1e30f};
    EXPECT_TRUE(VEH_IsInWorld(m_car, near));
    EXPECT_FALSE(VEH_IsInWorld(m_car, far));
    // So may setmapcenter put the map's centre.
    const vec3_t centre = {svs.mapCenter[0], svs.mapCenter[1], svs.mapCenter[2]};
    svs.mapCenter[2] = -1e30f;
    const bool farIn = VEH_IsInWorld(m_car, far);
    const bool nearIn = VEH_IsInWorld(m_car, near);
    Vec3Copy(centre, svs.mapCenter);
    // With the centre at the far place the answers swap: the far point lies on the centre, and the
    // near one is now 1e30 away from it.
    EXPECT_TRUE(farIn);
    EXPECT_FALSE(nearIn);
}

TEST_F(VehicleScriptPathTest, TheAvoidanceNodesWithinTheRadiusComeBackInTableOrder)
{
    // With the car at the origin, each node's position is its offset from the car.
    Vec3Clear(m_car->vehicle->phys.origin);
    g_vehicleAvoidNodes[0] = {{300.0f, 0.0f, 0.0f}, 50.0f, 100.0f};
    // Seen from above this node is about 71 units away, but about 505 with its height counted. It
    // is among the two found within 150, so height does not count. The other one found is 100
    // away, and the first node, at 300, is left out.
    g_vehicleAvoidNodes[1] = {{50.0f, 50.0f, 500.0f}, 20.0f, 40.0f};
    g_vehicleAvoidNodes[2] = {{-100.0f, 0.0f, 0.0f}, 20.0f, 40.0f};
    g_vehicleAvoidNodeCount = 3;
    const struct {
        std::vector<Arg> args;
        unsigned int count;
    } cases[] = {{{F(150.0f)}, 2u}, {{}, 3u}, {{F(10.0f)}, 0u}};
    for (const auto &c : cases) {
        EXPECT_EQ("", Method(m_car, "getvehicleavoidancenodes", c.args));
        ASSERT_EQ(VAR_POINTER, m_result.type);
        EXPECT_EQ(c.count, GetArraySize(kInst, m_result.u.pointerValue));
    }
    // The node table is global and would otherwise carry over into later tests.
    VEH_ClearAvoidNodes();
}

} // namespace
