/*
 * Checks the physics vehicle piece by piece: its registry, the set-up of body and wheels, the
 * wheel trace, the drive model's step and the control schemes for players, AI, hover craft and
 * boats. Most tests make a vehicle with the fixture's helpers, write speeds, contacts or commands
 * straight into its fields, run one stage such as step or NitrousVehicle_UpdateControls, and read
 * back what that stage left. The world is mostly not advanced in between, so a body keeps the
 * position and velocity a test gave it. Expected numbers follow from the definition's values and
 * the time step passed in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_scr_const.h"
#include "physics/phys_nitrous_driver.h"
#include "physics/phys_nitrous_test_support.h"
#include "physics/phys_nitrous_vehicle.h"
#include "game/g_local.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_spawn.h"
#include "physics/phys_objects.h"
#include "physics/phys_test_support.h"
#include "physics/phys_wheel_collision.h"
#include "qcommon/cm_traceresults.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"
#include "support/vehicle_file_writer.h"
#include "support/vehicle_test_model.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "physics/phys_nitrous_path.h"
#include "physics/phys_world.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rbc_defs/rbc_custom.h"
#include "zk/physics/include/rigid_body.h"

namespace {

// Key 7 is added twice and gives one record with two references, so it takes two removals to
// destroy it. The key -1 is not shared: two adds with it give two separate vehicles.
TEST_F(PhysNitrousVehicle, TheRegistrySharesAKeyAndCountsItsReferences)
{
    NitrousVehicle *a = NitrousVehicle::add_vehicle(7);
    NitrousVehicle *b = NitrousVehicle::add_vehicle(7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refcount, 2);
    EXPECT_TRUE(a->is_physics_paused());
    NitrousVehicle::remove_vehicle(a);
    EXPECT_EQ(NitrousVehicle::live_count(), 1);
    EXPECT_EQ(a->refcount, 1);
    NitrousVehicle::remove_vehicle(a);
    EXPECT_EQ(NitrousVehicle::live_count(), 0);

    NitrousVehicle *c = NitrousVehicle::add_vehicle(-1), *d = NitrousVehicle::add_vehicle(-1);
    EXPECT_NE(c, d);
    EXPECT_EQ(NitrousVehicle::live_count(), 2);

    // A second removal of a destroyed record is caught and destroys nothing more.
    NitrousVehicle::remove_vehicle(c);
    // From here c is a destroyed record. The next call has to notice that its count is already
    // zero, report the assertion and leave d and the live count alone.
    EXPECT_EQ(NitrousVehicle::live_count(), 1);
    NitrousVehicle::remove_vehicle(c);
    ZkCapture &capture = world.Capture();
    EXPECT_TRUE(capture.AnyContains(capture.fatals, "(vehicle->refcount > 0)"));
    // The expected report is taken out of the capture, so that what remains there is unexpected.
    capture.fatals.clear();
    EXPECT_EQ(NitrousVehicle::live_count(), 1);
    EXPECT_EQ(NitrousVehicle::first(), d);
}

// The pointer list has 256 places. The vehicle made as number 257 gets index -1, yet it stays in
// the chain that first and next walk and takes part in the frame.
TEST_F(PhysNitrousVehicle, Past256VehiclesTheExtraOnesAreUnlistedButStillStep)
{
    std::vector<NitrousVehicle *> vehicles;
    for (int i = 0; i < 257; ++i) {
        vehicles.push_back(NitrousVehicle::add_vehicle(-1));
        ASSERT_NE(vehicles.back(), nullptr) << i;
    }
    EXPECT_EQ(vehicles[256]->m_ptr_list_index, -1);
    EXPECT_GE(vehicles[255]->m_ptr_list_index, 0);
    NitrousVehicle::frame_prolog(0.05f);
    // Without a model a step cannot make the body, but it runs for every vehicle.
    for (const NitrousVehicle *v : vehicles)
        EXPECT_EQ(v->m_flags & NVEH_FLAG_POSE_CHANGED, 0u);
    // Taking out a listed vehicle leaves a hole that has to be closed, since the indices are
    // expected to run without gaps.
    NitrousVehicle::remove_vehicle(vehicles[3]);
    std::vector<bool> seen(256, false);
    for (NitrousVehicle *v = NitrousVehicle::first(); v; v = NitrousVehicle::next(v)) {
        // The chain also holds vehicles outside the list; an index of -1 must not be used to look
        // into seen.
        if (v->m_ptr_list_index < 0)
            continue;
        ASSERT_LT(v->m_ptr_list_index, 256);
        EXPECT_FALSE(seen[v->m_ptr_list_index]);
        seen[v->m_ptr_list_index] = true;
    }
    // At least 255 listed vehicles remain, so 0 to 254 must all be taken. Index 255 is left open:
    // the test accepts an unlisted vehicle moving up as well as staying out.
    for (int i = 0; i < 255; ++i)
        EXPECT_TRUE(seen[i]) << i; // dense after the removal
}

// Vehicles are added until the first null. The cap of 100000 ends the loop if memory should not
// run out, and the checks then fail instead of hanging. More than 256 successes show that the
// pointer list's size is not what stops it, and a live count equal to made shows that the failed
// add left no half-made vehicle in the registry.
TEST_F(PhysNitrousVehicle, WhenThePhysicsMemoryRunsOutAddVehicleGivesNull)
{
    EngineAssertCapture asserts;
    int made = 0;
    while (made < 100000 && NitrousVehicle::add_vehicle(-1))
        ++made;
    EXPECT_LT(made, 100000);
    EXPECT_GT(made, 256);
    EXPECT_EQ(NitrousVehicle::live_count(), made);
    EXPECT_EQ(asserts.Count(), 0);
    EXPECT_TRUE(world.Capture().fatals.empty());
}

// Between the two calls only the occupant of seat 0 changes, from entity 3 to none, so that change
// alone has to make the server vehicle's command go to zero. The client vehicle has no m_ent and
// keeps its 127 through both calls.
TEST_F(PhysNitrousVehicle, EachServerFrameClearsTheCommandsOfServerVehiclesWithoutADriver)
{
    static game_entity_t ent;
    static scr_vehicle_t record;
    // A static object keeps its contents when the test is repeated in one process, so the entity
    // is zeroed before use.
    memset(&ent, 0, sizeof(ent));
    ent.vehicle = &record;
    record.seats[0]._occupantEntNum = 3;
    NitrousVehicle *server = NitrousVehicle::add_vehicle(-1), *client = NitrousVehicle::add_vehicle(-1);
    server->m_ent = &ent;
    server->m_controls.cmd.forwardmove = 127;
    client->m_controls.cmd.forwardmove = 127; // a client vehicle has no server entity
    G_ClearVehicleInputs();
    EXPECT_EQ(server->m_controls.cmd.forwardmove, 127); // driven
    record.seats[0]._occupantEntNum = ENTITYNUM_NONE;
    G_ClearVehicleInputs();
    EXPECT_EQ(server->m_controls.cmd.forwardmove, 0);
    EXPECT_EQ(client->m_controls.cmd.forwardmove, 127);
}

// Throttle is held to -1..1, braking and hand brake to 0..1. So -3 gives a throttle of -1 but a
// braking of 0, while 0.25 passes through all three unchanged.
TEST_F(PhysNitrousVehicle, InputsOutOfRangeAreClampedNotStored)
{
    NitrousVehicle *v = NitrousVehicle::add_vehicle(-1);
    struct Row {
        float in, throttle, braking;
    };
    // NaN compares false with everything, so a clamp made of plain comparisons could let it
    // through; it has to come out as 0.
    const Row rows[] = {{1.5f, 1.0f, 1.0f}, {-3.0f, -1.0f, 0.0f}, {0.25f, 0.25f, 0.25f}, {NAN, 0.0f, 0.0f}};
    for (const Row &row : rows) {
        v->set_throttle(row.in);
        v->set_braking(row.in);
        v->set_hand_brake(row.in);
        EXPECT_EQ(v->m_throttle, row.throttle) << row.in;
        EXPECT_EQ(v->m_braking, row.braking) << row.in;
        EXPECT_EQ(v->m_hand_brake, row.braking) << row.in;
    }
    // The steering input is clamped from -2 to -1, while the scale beside it is stored as given.
    v->set_steering(-2.0f, 0.5f);
    EXPECT_EQ(v->m_steer, -1.0f);
    EXPECT_EQ(v->m_steer_scale, 0.5f);
}

// A vehicle set up without a block of its own reads the defaults a vehicle file starts from.
TEST_F(PhysNitrousVehicle, TheDefaultBlockBuildsABody)
{
    const VehiclePhysDef *defaults = NitrousVehicle_DefaultParams();
    EXPECT_EQ(defaults->bodyMass, 1.0f);
    EXPECT_EQ(defaults->wheelRadius, 15.0f);
    EXPECT_EQ(defaults->suspSpringK, 20.0f);
    VehicleDef *def = Def(VehicleFileNitrousCar());
    // The block is replaced before Vehicle runs, because the vehicle reads its parameters through
    // a pointer into this definition while it is set up. The default mass of 1 then shows up as an
    // inverse mass of 1.
    def->nitrousVehParams = *defaults;
    NitrousVehicle *v = Vehicle(def);
    ASSERT_NE(v->m_phys_user_data, nullptr);
    EXPECT_EQ(v->m_phys_user_data->body->m_inv_mass, 1.0f);
    EXPECT_EQ(WheelCount(v), 4);
    v->set_throttle(1.0f);
    v->step(0.05f);
}

// The model's bounds stand in for a body box the definition's loader refused, and a flat model
// gives a body that takes no turn: each reported, none reaching the library's assertions.
TEST_F(PhysNitrousVehicle, ARefusedBodyBoxOrAFlatModelBuildsTheBodyWithoutAnAssertion)
{
    const rigid_body *plain = Vehicle(Def(VehicleFileNitrousCar()))->m_phys_user_data->body;
    // Copied by value, since the body it comes from goes away with the vehicle on the next line.
    const phys_vec3 plainInertia = plain->m_inv_inertia;
    NitrousVehicle::remove_vehicle(NitrousVehicle::first());

    NitrousVehicle *boxed = Vehicle(Def(VehicleFileNitrousCar(), {{"nitrous_bbox_min_x", "1"}}));
    ASSERT_NE(boxed->m_phys_user_data, nullptr);
    // The same inverse inertia as the plain car's means that the body was built from the same box.
    EXPECT_EQ(boxed->m_phys_user_data->body->m_inv_inertia.x, plainInertia.x);
    EXPECT_EQ(boxed->m_phys_user_data->body->m_inv_inertia.z, plainInertia.z);
    NitrousVehicle::remove_vehicle(boxed);

    // Half sizes with no height. The inertia is refused, and an inverse inertia of 0 means that no
    // torque can turn the body about that axis. The step at the end has to get through with such a
    // body.
    const float flat[3] = {26.0f, 16.0f, 0.0f};
    NitrousVehicle *flatCar = Vehicle(Def(VehicleFileNitrousCar()), VehicleTestModel::FourWheels(), flat);
    ASSERT_NE(flatCar->m_phys_user_data, nullptr);
    EXPECT_EQ(flatCar->m_phys_user_data->body->m_inv_inertia.x, 0.0f);
    EXPECT_EQ(flatCar->m_phys_user_data->body->m_inv_inertia.y, 0.0f);
    EXPECT_TRUE(world.Capture().AnyWarningContains("inertia refused"));
    flatCar->set_throttle(1.0f);
    flatCar->step(0.05f);
}

// The developer link's update of a definition with values the vehicle cannot take: they are
// refused before the live vehicles take the block again.
TEST_F(PhysNitrousVehicle, ALiveUpdateWithBadValuesReachesTheVehicleAsTheDefaults)
{
    G_InitVehicles();
    VehicleDef *def = Def(VehicleFileNitrousCar());
    // The update looks the definition up by name, so it gets a known one, and the list is emptied
    // first so that this definition is the one in it.
    def->name = "live_car";
    BG_ClearVehicleDefs();
    BG_AddVehicleDef(def);
    NitrousVehicle *v = Vehicle(def);
    ASSERT_NE(v->m_phys_user_data, nullptr);
    // The text is a run of backslash-separated keys and values: a mass of 0, a spring of nan, a
    // radius of -2 and a friction of inf.
    EXPECT_TRUE(VEH_UpdateVehicleInfo("live_car", "nitrous_body_mass\\0\\nitrous_susp_spring_k\\nan"
                                                  "\\nitrous_wheel_radius\\-2\\nitrous_tire_fric_fwd\\inf"));
    // The mass and radius must be back at the default block's 1 and 15, both in the vehicle's own
    // copy and in the wheel constraint that was already built. The step then runs on the replaced
    // values.
    EXPECT_EQ(v->m_phys_user_data->body->m_inv_mass, 1.0f);
    EXPECT_EQ(v->m_wheel_radius, 15.0f);
    ASSERT_NE(v->m_wheel_constraint[0], nullptr);
    EXPECT_EQ(v->m_wheel_constraint[0]->m_radius, 15.0f);
    v->set_throttle(1.0f);
    v->step(0.05f);
    // The definition's memory is freed in TearDown, so the list lets go of it here.
    BG_ClearVehicleDefs();
    G_ShutdownVehicles();
}

// The body's largest angular speed: the rotation rate for tanks, kept at the least the library
// scales a spin down to (a rate of 0 or less would end in its assertion on the first tiny spin).
TEST_F(PhysNitrousVehicle, TheLargestAngularSpeedComesFromTheRotationRateAboveTheLibrarysLeast)
{
    // A tank's rate is in degrees per second and the body's in radians: 90 becomes pi / 2, about
    // 1.57. Rates of 0 and -90 both end at the floor of 0.00001. The four-wheeled type gets 10
    // although its rotRate is 0, so the rate plays no part there.
    const struct {
        const char *type;
        const char *rotRate;
        float expected;
    } cases[] = {
        {"tank", "90", static_cast<float>(M_PI) / 2.0f},
        {"tank", "0", 0.00001f},
        {"tank", "-90", 0.00001f},
        {"4 wheel", "0", 10.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.rotRate);
        NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar(), {{"type", c.type}, {"rotRate", c.rotRate}}));
        ASSERT_NE(v->m_phys_user_data, nullptr);
        rigid_body *body = v->m_phys_user_data->body;
        EXPECT_FLOAT_EQ(body->m_max_angular_speed, c.expected);
        NitrousVehicle::remove_vehicle(v);
    }
}

TEST_F(PhysNitrousVehicle, AMotorcycleGetsTwoPairsOfWheelsSeventeenInchesApart)
{
    VehicleDef *def = Def(VehicleFileNitrousCar(), {{"type", "motorcycle"}});
    NitrousVehicle *v = Vehicle(def, {{"tag_wheel_front", 20.0f, 0.5f, 0.0f}, {"tag_wheel_back", -20.0f, 0.5f, 0.0f}});
    EXPECT_FALSE(v->is_physics_paused());
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(v->m_wheel_constraint[i], nullptr) << i;
    EXPECT_EQ(v->m_wheel_constraint[4], nullptr);
    EXPECT_EQ(v->m_wheel_constraint[5], nullptr);
    EXPECT_FLOAT_EQ(v->m_wheel_local[0].origin[1], 0.5f - 8.5f);
    EXPECT_FLOAT_EQ(v->m_wheel_local[1].origin[1], 0.5f + 8.5f);
    EXPECT_FLOAT_EQ(v->m_wheel_local[2].origin[0], -20.0f);
}

// Model data that lacks a wheel tag, or places one at no number, leaves that wheel out and says
// which; the other wheels stand.
TEST_F(PhysNitrousVehicle, AMissingOrUnplacedWheelTagLeavesItsWheelOutAndSaysWhich)
{
    struct Row {
        const char *type;
        std::vector<VehicleTestWheel> wheels;
        const char *text;
        // The wheel slots expected to be empty. A row with a single missing wheel names the same
        // slot twice.
        int absent[2];
    };
    const float nan = std::nanf("");
    std::vector<VehicleTestWheel> unplaced = VehicleTestModel::FourWheels();
    unplaced[0] = {"tag_wheel_front_left", nan, 10.0f, 0.0f};
    const Row rows[] = {
        {"motorcycle", {{"tag_wheel_front", 20.0f, 0.5f, 0.0f}}, "Failed to find tag_wheel_back for motorcycle.\n", {2, 3}},
        {"motorcycle", {{"tag_wheel_back", -20.0f, 0.5f, 0.0f}}, "Failed to find tag_wheel_front for motorcycle.\n", {0, 1}},
        {"4 wheel", unplaced, "(!IS_NAN((mat34[3])[0]) && !IS_NAN((mat34[3])[1]) && !IS_NAN((mat34[3])[2]))\n", {0, 0}},
    };
    for (const Row &row : rows) {
        EnginePrintCapture prints;
        NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar(), {{"type", row.type}}), row.wheels);
        // Exactly one message: a tag that serves two wheels must not be reported once for each of
        // them.
        EXPECT_EQ(prints.Count(row.text), 1) << row.type << ": " << prints.Text();
        // The specific message stands alone; the general one about a missing bone must not come
        // with it.
        EXPECT_EQ(prints.Count("Failed to find bone"), 0) << row.type;
        for (int i = 0; i < 4; ++i) {
            const bool absent = i == row.absent[0] || i == row.absent[1];
            EXPECT_EQ(v->m_wheel_constraint[i] == nullptr, absent) << row.type << " " << i;
        }
        NitrousVehicle::remove_vehicle(v);
    }
}

// Without tags there is nothing to measure, so the front is put 50 ahead of the origin on the
// centre line and the wheelbase is taken as 100. The vehicle still leaves the paused state with no
// wheel at all.
TEST_F(PhysNitrousVehicle, ABoatWithoutWheelTagsGetsAFixedFrontAndWheelbase)
{
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar(), {{"type", "boat"}}), {});
    EXPECT_FALSE(v->is_physics_paused());
    EXPECT_EQ(WheelCount(v), 0);
    EXPECT_EQ(v->m_front_mid[0], 50.0f);
    EXPECT_EQ(v->m_front_mid[1], 0.0f);
    EXPECT_EQ(v->m_wheelbase, 100.0f);
}

// Slots 0 and 1 are the front wheels, 2 and 3 the back ones. The traction type changes which of
// them are driven, while steering stays with the front, the hand brake with the back and the foot
// brake with all four.
TEST_F(PhysNitrousVehicle, WheelRolesFollowTheTractionAndTheCentreLineHasNoWheel)
{
    struct Row {
        const char *traction;
        uint32_t driven[4];
    };
    const Row rows[] = {
        {"TRACTION_TYPE_FRONT", {1, 1, 0, 0}},
        {"TRACTION_TYPE_BACK", {0, 0, 1, 1}},
        {"TRACTION_TYPE_ALL_WD", {1, 1, 1, 1}},
    };
    for (const Row &row : rows) {
        NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar(), {{"nitrous_traction_type", row.traction}}));
        ASSERT_EQ(WheelCount(v), 4);
        for (int i = 0; i < 4; ++i) {
            const uint32_t flags = v->m_wheel_constraint[i]->m_flags;
            EXPECT_EQ((flags & NVEH_WHEEL_DRIVEN) != 0, row.driven[i] != 0) << row.traction << " " << i;
            EXPECT_EQ((flags & NVEH_WHEEL_STEERED) != 0, i < 2) << i;
            EXPECT_EQ((flags & NVEH_WHEEL_HAND_BRAKE) != 0, i >= 2) << i;
            EXPECT_NE(flags & NVEH_WHEEL_BRAKE, 0u);
        }
        // The front tags lie at x = 20 and the back ones 40 behind them.
        EXPECT_FLOAT_EQ(v->m_front_mid[0], 20.0f);
        EXPECT_FLOAT_EQ(v->m_wheelbase, 40.0f);
        NitrousVehicle::remove_vehicle(v);
    }
    // A middle tag at y = 0 lies on neither side of the car, so the count stays at four.
    std::vector<VehicleTestWheel> wheels = VehicleTestModel::FourWheels();
    wheels.push_back({"tag_wheel_middle_left", 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(WheelCount(Vehicle(Def(VehicleFileNitrousCar()), wheels)), 4);
}

// The trace result is written by hand, so no map is needed. The ray runs from z = 10 down to 0,
// and a fraction of 0.5 puts the ground point at z = 5. The surface type sits in sflags from bit
// 20 up; type 12 multiplies both frictions by 0.75, which turns 1 and 2 into 0.75 and 1.5.
TEST_F(PhysNitrousVehicle, AWheelRayEndingExactlyOnTheGroundFindsNone)
{
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar()));
    rbc_wheel *wheel = v->m_wheel_constraint[0];
    const vec3_t start = {0.0f, 0.0f, 10.0f}, end = {0.0f, 0.0f, 0.0f};
    TraceResults trace = {};
    trace.normal[2] = 1.0f;
    trace.sflags = 12 << 20; // ice
    trace.fraction = 0.5f;
    v->m_fwd_fric = 1.0f;
    v->m_side_fric = 2.0f;
    phys_wheel_apply_trace(v, 0, trace, start, end);
    EXPECT_NE(wheel->m_flags & rbc_wheel::FLAG_GROUND_CONTACT, 0u);
    EXPECT_EQ(v->m_wheel_surface[0], 12);
    EXPECT_FLOAT_EQ(wheel->m_fwd_friction_ratio, 0.75f);
    EXPECT_FLOAT_EQ(wheel->m_side_friction_ratio, 1.5f);
    EXPECT_FLOAT_EQ(wheel->m_ground_point.z, 5.0f);
    // A fraction of 1 means that the ray hit nothing before its end, and 0 that it was stopped
    // where it began. Neither counts as ground, and both must also clear the contact and the
    // surface left by the hit above.
    for (float fraction : {1.0f, 0.0f}) {
        trace.fraction = fraction;
        phys_wheel_apply_trace(v, 0, trace, start, end);
        EXPECT_EQ(wheel->m_flags & rbc_wheel::FLAG_GROUND_CONTACT, 0u) << fraction;
        EXPECT_EQ(v->m_wheel_surface[0], 0);
    }
}

// A body that begins to touch the world reports the collision once: where, the floor's normal,
// how fast it came down, the floor's surface type and the world as what it hit. Resting on the
// floor once it has settled is no new collision.
TEST_F(PhysNitrousVehicle, ABodyLandingOnTheFloorReportsOneCollisionWithTheWorld)
{
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    // With no wheels to hold it up, the body itself has to meet the floor.
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar()), {});
    ASSERT_EQ(WheelCount(v), 0);
    const vec3_t above = {-80.0f, 0.0f, 60.0f};
    Phys_ObjSetPosition(v->m_phys_user_data, above);
    // Event bits stay set until someone clears them, so whatever the set-up raised is dropped
    // before the fall.
    v->m_events = 0;
    int time = 0;
    // At most 40 frames of 50 ms, two seconds. Phys_RunToTime takes an absolute time, which is why
    // time keeps counting up through the later loops as well.
    for (int frame = 0; frame < 40 && !(v->m_events & NVEH_EVENT_COLLISION); ++frame)
        Phys_RunToTime(time += 50);
    ASSERT_TRUE(v->m_events & NVEH_EVENT_COLLISION);
    // Copied, so that later contacts cannot change the report while it is checked.
    const nitrous_collision_report_t hit = v->m_collision;
    EXPECT_EQ(hit.entityNum, ENTITYNUM_WORLD);
    EXPECT_EQ(hit.surfaceType, 0);
    EXPECT_NEAR(hit.normal[2], 1.0f, 1e-3f);
    EXPECT_NEAR(hit.point[2], 0.0f, 2.0f) << "on the floor";
    // The contact may lie anywhere under the hull, hence the wide tolerance along x.
    EXPECT_NEAR(hit.point[0], -80.0f, 30.0f);
    EXPECT_GT(hit.value, 100) << "inches per second of the fall";

    // Once it has bounced and settled, resting on the floor reports nothing more.
    for (int frame = 0; frame < 20; ++frame)
        Phys_RunToTime(time += 50);
    // Clearing the landing's bit after a second of settling lets the next half second show whether
    // resting raises it again.
    v->m_events = 0;
    for (int frame = 0; frame < 10; ++frame)
        Phys_RunToTime(time += 50);
    EXPECT_EQ(v->m_events & NVEH_EVENT_COLLISION, 0u) << "it rests on the floor";
    EXPECT_EQ(v->m_step_events & NVEH_EVENT_COLLISION, 0u);
}

// The drive model's torque for a vehicle at rest on the ground with full throttle.
class PhysNitrousVehicleStep : public PhysNitrousVehicle {
protected:
    // Puts the speed in by hand, runs a step at full throttle and returns the torque that step
    // left behind. The step is only a millisecond long, so one reading hardly disturbs the next on
    // the same vehicle.
    float Torque(NitrousVehicle *v, float forwardVel)
    {
        v->m_forward_vel = forwardVel;
        v->set_throttle(1.0f);
        v->step(0.001f);
        return v->m_drive_torque;
    }
};

// The boost falls in a straight line from 2.5 at rest to 1 at a speed of 300 and stays at 1 above
// that. Halfway, at 150, it is 2.5 - 1.5 * 150 / 300 = 1.75. The plain torque is mass times
// acceleration.
TEST_F(PhysNitrousVehicleStep, WithoutAnAccelGraphStandstillGetsTwoAndAHalfTimesThePlainTorque)
{
    VehicleDef *def = Def(VehicleFileNitrousCar());
    NitrousVehicle *v = Vehicle(def);
    // An acceleration graph would take the place of this rule, so the test car must not have one.
    ASSERT_EQ(def->accelGraph.graph, nullptr);
    const float plain = def->nitrousVehParams.bodyMass * def->nitrousVehParams.accel;
    EXPECT_FLOAT_EQ(Torque(v, 0.0f), 2.5f * plain);
    EXPECT_FLOAT_EQ(Torque(v, 150.0f), 1.75f * plain);
    EXPECT_FLOAT_EQ(Torque(v, 300.0f), plain);
    EXPECT_FLOAT_EQ(Torque(v, 400.0f), plain);
    // A tank with every wheel in the air divides among two, never fewer.
    NitrousVehicle *tank = Vehicle(Def(VehicleFileNitrousCar(), {{"type", "tank"}}));
    // For the tank the figure comes to 3 * 2.5 = 7.5 times the plain torque. No wheel touches the
    // ground here, so the division relies on its lower limit of two.
    EXPECT_FLOAT_EQ(Torque(tank, 0.0f), 3.0f * 2.5f * plain);
}

// Reverse throttle turns into braking if the car rolls forward fast enough and has at least two
// wheels down. At 20 with two wheels it brakes; at 20 with one wheel, or at 5 with two, it drives
// in reverse.
TEST_F(PhysNitrousVehicleStep, ReverseThrottleWhileRollingForwardOnTwoWheelsBrakes)
{
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar()));
    struct Row {
        float speed;
        int wheelsDown;
        uint32_t flag;
    };
    const Row rows[] = {{20.0f, 2, NVEH_DRIVE_BRAKE}, {20.0f, 1, NVEH_DRIVE_REVERSE}, {5.0f, 2, NVEH_DRIVE_REVERSE}};
    for (const Row &row : rows) {
        // The speed goes into the body's own velocity here, along x, the way the car faces. The
        // contact count is set by hand because there is no ground.
        v->m_phys_user_data->body->t_vel = phys_vec3(row.speed, 0.0f, 0.0f);
        v->m_wheels_in_contact = row.wheelsDown;
        v->set_throttle(-1.0f);
        v->step(0.001f);
        EXPECT_EQ(v->m_drive_flags & (NVEH_DRIVE_BRAKE | NVEH_DRIVE_REVERSE), row.flag) << row.speed << " " << row.wheelsDown;
        // A back wheel shows the choice: reversing is still the drive mode, and just the braking
        // row switches it over.
        const rbc_wheel *back = v->m_wheel_constraint[2];
        EXPECT_EQ(back->m_mode, row.flag == NVEH_DRIVE_BRAKE ? rbc_wheel::MODE_BRAKE : rbc_wheel::MODE_DRIVE);
    }
}

TEST_F(PhysNitrousVehicleStep, SteeringNearStraightResetsTheAxlesAndATurnSpreadsTheDrivenWheels)
{
    VehicleDef *def = Def(VehicleFileNitrousCar());
    NitrousVehicle *v = Vehicle(def);
    v->set_steering(1.0f, 1.0f);
    v->step(0.1f); // 2 rad/s for 0.1 s: 0.2 rad
    EXPECT_FLOAT_EQ(v->m_steer_angle, 0.2f);
    // Positive steering turns to the left, so the right back wheel, slot 3, is on the outside.
    // What the outer wheel gains in softness the inner one loses, which keeps their sum at 2.
    const rbc_wheel *outer = v->m_wheel_constraint[3], *inner = v->m_wheel_constraint[2];
    EXPECT_GT(outer->m_drive_softness, 1.0f);
    EXPECT_LT(inner->m_drive_softness, 1.0f);
    EXPECT_FLOAT_EQ(outer->m_drive_softness + inner->m_drive_softness, 2.0f);
    EXPECT_NE(v->m_wheel_constraint[0]->m_axle.x, 0.0f);
    EXPECT_NE(v->m_wheel_yaw[0], 0.0f);

    v->set_steering(0.0f, 1.0f);
    // An angle this small counts as straight. The checks below are exact, so the axles must be set
    // back to the plain sideways direction and the gains to 1, with nothing left over from the
    // turn before.
    v->m_steer_angle = 0.004f;
    v->step(0.001f);
    for (int i = 0; i < 4; ++i) {
        const rbc_wheel *w = v->m_wheel_constraint[i];
        EXPECT_EQ(w->m_axle.x, 0.0f);
        EXPECT_EQ(w->m_axle.y, 1.0f);
        EXPECT_EQ(w->m_axle.z, 0.0f);
        EXPECT_EQ(w->m_drive_gain, 1.0f);
        EXPECT_EQ(v->m_wheel_yaw[i], 0.0f);
    }
}

TEST_F(PhysNitrousVehicleStep, SteeringWithNoDrivenWheelOrNoScaleKeepsFullSpeedAndShowsNoYaw)
{
    VehicleDef *def = Def(VehicleFileNitrousCar());
    // Changed before Vehicle runs, since the wheels get their driven flag while they are set up.
    def->nitrousVehParams.tractionType = 7; // no wheel takes the drive
    NitrousVehicle *v = Vehicle(def);
    ASSERT_EQ(WheelCount(v), 4);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(v->m_wheel_constraint[i]->m_flags & NVEH_WHEEL_DRIVEN, 0u);
    v->set_steering(1.0f, 1.0f);
    v->step(0.1f);
    // With no driven wheel there is nothing to spread the turn over. A gain and softness of
    // exactly 1 show that no average over zero wheels got into them.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v->m_wheel_constraint[i]->m_drive_gain, 1.0f) << i;
        EXPECT_EQ(v->m_wheel_constraint[i]->m_drive_softness, 1.0f) << i;
    }
    // The shown yaw depends on the steering scale. With a scale of 0 and the wheels at 0.3 rad it
    // must come out as 0 and stay finite, which a division by the scale would not give.
    v->set_steering(1.0f, 0.0f);
    v->m_steer_angle = 0.3f;
    v->step(0.001f);
    EXPECT_EQ(v->m_wheel_yaw[0], 0.0f);
    EXPECT_TRUE(std::isfinite(v->m_wheel_yaw[1]));
}

// The hand brake's friction of 0.5 outlasts the release by a third of a second. After 25 steps of
// 10 ms, 0.25 s, it still holds; ten more make 0.35 s and the tire's own side friction is back.
TEST_F(PhysNitrousVehicleStep, TheHandBrakeHoldsItsFrictionForAThirdOfASecondAndABoatRevsUp)
{
    VehicleDef *def = Def(VehicleFileNitrousCar(), {{"nitrous_tire_fric_hand_brake", "0.5"}});
    NitrousVehicle *v = Vehicle(def);
    v->set_hand_brake(1.0f);
    v->step(0.01f);
    EXPECT_FLOAT_EQ(v->m_side_fric, 0.5f);
    v->set_hand_brake(0.0f);
    v->set_throttle(0.0f);
    for (int i = 0; i < 25; ++i)
        v->step(0.01f);
    EXPECT_FLOAT_EQ(v->m_side_fric, 0.5f); // 0.25 s after release
    for (int i = 0; i < 10; ++i)
        v->step(0.01f);
    EXPECT_FLOAT_EQ(v->m_side_fric, def->nitrousVehParams.tireFricSide);

    // The boat has no wheels, so its engine speed follows the throttle alone. Over one second it
    // has to rise at each of the 20 steps and end between 0.7 and 1.
    NitrousVehicle *boat = Vehicle(Def(VehicleFileNitrousCar(), {{"type", "boat"}}), {});
    boat->set_throttle(0.2f);
    float before = boat->m_rpm;
    for (int i = 0; i < 20; ++i) {
        boat->step(0.05f);
        EXPECT_GT(boat->m_rpm, before);
        before = boat->m_rpm;
    }
    EXPECT_GT(boat->m_rpm, 0.7f);
    EXPECT_LE(boat->m_rpm, 1.0f);
}

// The buttons act as the bits of a three-bit number: 0x1000 is worth 1, 0x800 is worth 2 and 0x400
// is worth 4, and the sum is divided by 7. So 0x1000 with 0x400 gives 5/7. The buttons 0x200 and
// 0x100 add no gas.
TEST_F(PhysNitrousVehicle, TheThreeGasButtonsFormAValueInSevenths)
{
    struct Row {
        uint32_t buttons;
        float gas;
    };
    const Row rows[] = {{0, 0.0f}, {0x1000, 1.0f / 7.0f}, {0x800, 2.0f / 7.0f}, {0x1000 | 0x400, 5.0f / 7.0f},
                        {0x1000 | 0x800 | 0x400, 1.0f}, {0x200 | 0x100, 0.0f}};
    for (const Row &row : rows)
        EXPECT_FLOAT_EQ(NitrousVehicle_GasValue(row.buttons), row.gas) << std::hex << row.buttons;
    // The car scheme drives at that throttle.
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar()));
    // Vehicle leaves has_cmd at 0, and without it the command would be passed over.
    v->m_controls.has_cmd = 1;
    v->m_controls.cmd.buttons[0] = 0x1000 | 0x400;
    NitrousVehicle_UpdateControls(v, 0.05f);
    EXPECT_FLOAT_EQ(v->m_throttle, 5.0f / 7.0f);
    EXPECT_EQ(v->m_braking, 0.0f);
}

TEST_F(PhysNitrousVehicle, BrakeAtStandstillBrakesForAFifthOfASecondThenReverses)
{
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar()));
    v->m_controls.has_cmd = 1;
    v->m_controls.cmd.buttons[0] = 0x200;
    v->m_forward_vel = 0.0f;
    // Six steps of 0.03 s make 0.18 s, still short of a fifth of a second, so the brake holds. The
    // seventh brings it to 0.21 s and the same button now means full reverse with the brake off.
    for (int i = 1; i <= 6; ++i) {
        NitrousVehicle_UpdateControls(v, 0.03f);
        EXPECT_EQ(v->m_braking, 1.0f) << i;
        EXPECT_EQ(v->m_throttle, 0.0f) << i;
    }
    NitrousVehicle_UpdateControls(v, 0.03f);
    EXPECT_EQ(v->m_throttle, -1.0f);
    EXPECT_EQ(v->m_braking, 0.0f);
    // Rolling forward the same request brakes and starts the wait anew.
    v->m_forward_vel = 50.0f;
    NitrousVehicle_UpdateControls(v, 0.03f);
    EXPECT_EQ(v->m_braking, 1.0f);
    EXPECT_EQ(v->m_throttle, 0.0f);
    EXPECT_EQ(v->m_controls.reverse_time, 0.0f);
    // Without a command nothing is changed; the hand-brake button alone holds the hand brake.
    v->m_controls.cmd.buttons[0] = 0x100;
    NitrousVehicle_UpdateControls(v, 0.03f);
    EXPECT_EQ(v->m_hand_brake, 1.0f);
    v->m_controls.has_cmd = 0;
    // The hand-brake button is still down in the command, so a value of 0.25 that survives the
    // call shows that the command was not read.
    v->m_hand_brake = 0.25f;
    NitrousVehicle_UpdateControls(v, 0.03f);
    EXPECT_EQ(v->m_hand_brake, 0.25f);
}

// The goal is 2 away and the asked radius of 1 is raised to 5, so the car is inside it from the
// start. At a speed of 20 it holds the hand brake with no throttle and keeps the goal; at 0.5 the
// goal is cleared and the event raised.
TEST_F(PhysNitrousVehicle, AGoalReachedWithStopAtGoalIsClearedOnlyBelowOneInchPerSecond)
{
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar()));
    const vec3_t goal = {2.0f, 0.0f, 0.0f};
    NitrousVehicle_DriveTo(v, goal, 1.0f, 100.0f, true);
    EXPECT_EQ(v->m_controls.goal_radius, 5.0f);
    EXPECT_NE(v->m_flags & NVEH_FLAG_AI_GOAL, 0u);
    v->m_forward_vel = 20.0f;
    NitrousVehicle_UpdateControls(v, 0.05f);
    EXPECT_NE(v->m_flags & NVEH_FLAG_AI_GOAL, 0u);
    EXPECT_EQ(v->m_throttle, 0.0f);
    EXPECT_EQ(v->m_hand_brake, 1.0f);
    EXPECT_EQ(v->m_events & NVEH_EVENT_AI_GOAL_REACHED, 0u);
    v->m_forward_vel = 0.5f;
    NitrousVehicle_UpdateControls(v, 0.05f);
    EXPECT_EQ(v->m_flags & NVEH_FLAG_AI_GOAL, 0u);
    EXPECT_NE(v->m_events & NVEH_EVENT_AI_GOAL_REACHED, 0u);
    // The event goes into the lasting events and not into those of the step.
    EXPECT_EQ(v->m_step_events & NVEH_EVENT_AI_GOAL_REACHED, 0u);
    // Far radii are held to 5000.
    NitrousVehicle_DriveTo(v, goal, 1e6f, 100.0f, false);
    EXPECT_EQ(v->m_controls.goal_radius, 5000.0f);
}

TEST_F(PhysNitrousVehicle, AnAiVehicleBlockedForOneAndAHalfSecondsBacksOutForTwo)
{
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar()));
    const vec3_t goal = {2000.0f, 0.0f, 0.0f};
    NitrousVehicle_DriveTo(v, goal, 30.0f, 100.0f, false);
    const phys_vec3 &pos = v->m_phys_user_data->body->position();
    // The stuck check compares positions, so the last one starts where the body is; otherwise the
    // first frame could look like movement.
    Vec3Set(v->m_controls.last_pos, pos.x, pos.y, pos.z);
    int frames = 0;
    while (!(v->m_events & NVEH_EVENT_AI_STUCK) && frames < 100) {
        // Being blocked means pushing without getting anywhere. The throttle is forced to full
        // before each update, and the body stays put because the physics is not stepped.
        v->m_throttle = 1.0f;
        NitrousVehicle_UpdateControls(v, 0.05f);
        ++frames;
    }
    // Thirty steps of 50 ms make the 1.5 s, and the event comes on the one after. The timer then
    // jumps to -2 and counts up towards 0 while the car backs out, so 20 more steps leave it at
    // -1.
    EXPECT_EQ(frames, 31);
    EXPECT_NE(v->m_step_events & NVEH_EVENT_AI_STUCK, 0u);
    EXPECT_FLOAT_EQ(v->m_controls.stuck_time, -2.0f);
    // Backing out: the goal lies ahead, so the seek drives backwards and the throttle eases there.
    for (int i = 0; i < 20; ++i)
        NitrousVehicle_UpdateControls(v, 0.05f);
    EXPECT_NEAR(v->m_controls.stuck_time, -1.0f, 1e-4f);
    EXPECT_LT(v->m_throttle, -0.5f);
}

TEST_F(PhysNitrousVehicle, AHoverCraftPushesAlongTheStickTowardItsSpeedAndTurnsByTorque)
{
    VehicleDef *def = Def(VehicleFileNitrousCar(), {{"cameraMode", "hover"}, {"rotAccel", "50"}});
    NitrousVehicle *v = Vehicle(def);
    rigid_body *body = v->m_phys_user_data->body;
    // The force is wanted as mass times acceleration, and the body stores the inverse of its mass.
    const float mass = 1.0f / body->get_inv_mass();
    v->m_controls.has_cmd = 1;
    v->m_controls.cmd.forwardmove = 64;
    v->m_controls.cmd.yawmove = 127;
    // Forces add up in the accumulators until the physics steps, so they are zeroed to leave what
    // this one update puts in.
    body->m_force_accum = phys_vec3(0.0f, 0.0f, 0.0f);
    body->m_torque_accum = phys_vec3(0.0f, 0.0f, 0.0f);
    NitrousVehicle_UpdateControls(v, 0.05f);
    // At rest, with no wheel down: the full force for half a stick, times 3 for the 50 ms step.
    const float expected = def->nitrousVehParams.accel / 17.6f * mass * 3.0f * 0.75f;
    EXPECT_NEAR(body->m_force_accum.x, expected, expected * 1e-4f);
    EXPECT_NEAR(body->m_force_accum.y, 0.0f, 1e-3f);
    EXPECT_GT(body->m_torque_accum.z, 0.0f);
    // At the wanted speed no more force.
    body->m_force_accum = phys_vec3(0.0f, 0.0f, 0.0f);
    // Half the stick asks for half of the top speed. A body already moving at that speed gets
    // exactly no push.
    body->t_vel = phys_vec3(def->nitrousVehParams.maxSpeed * 0.5f, 0.0f, 0.0f);
    NitrousVehicle_UpdateControls(v, 0.05f);
    EXPECT_EQ(body->m_force_accum.x, 0.0f);
}

TEST_F(PhysNitrousVehicle, APathConstraintKeepsTheBodysFrameForAHundredAndFiftyMillisecondsThenFollows)
{
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar()));
    rigid_body *body = v->m_phys_user_data ? v->m_phys_user_data->body : nullptr;
    ASSERT_NE(body, nullptr);
    rbc_custom_path *vpc = NitrousVehicle_CreatePathConstraint(body);
    ASSERT_NE(vpc, nullptr);
    EXPECT_EQ(vpc->get_b2(), vpc->m_urb);
    EXPECT_EQ(1.0f, vpc->m_strength);
    const phys_vec3 start = body->m_xform.m_origin;
    const vec3_t target = {start.x + 100.0f, start.y, start.z};
    const vec3_t angles = {0.0f, 0.0f, 0.0f};
    // One millisecond short of the settling time: the target must still be the body's own place
    // and not the one 100 further on. At exactly the settling time, below, the update has to take
    // the new target.
    vpc->m_create_time = Phys_GetTime() - (NITROUS_PATH_SETTLE_MS - 1);
    NitrousVehicle_UpdatePathConstraint(vpc, v, target, angles, 0.0f);
    EXPECT_EQ(start.x, vpc->m_target.m_origin.x) << "still settling";
    vpc->m_create_time = Phys_GetTime() - NITROUS_PATH_SETTLE_MS;
    NitrousVehicle_UpdatePathConstraint(vpc, v, target, angles, 0.0f);
    EXPECT_EQ(target[0], vpc->m_target.m_origin.x) << "following";
    // A creation time ahead of the clock would otherwise stretch the wait by the difference, here
    // 500 ms.
    vpc->m_create_time = Phys_GetTime() + 500;
    NitrousVehicle_UpdatePathConstraint(vpc, v, target, angles, 0.0f);
    EXPECT_EQ(Phys_GetTime(), vpc->m_create_time) << "a physics clock that went back restarts the wait";
    // Attached by hand so that the detach has something to let go of; afterwards the vehicle must
    // hold no pointer to it.
    v->m_path_constraint = vpc;
    NitrousVehicle_DetachFromPath(v);
    EXPECT_EQ(v->m_path_constraint, nullptr);
}

} // namespace

TEST_F(PhysNitrousVehicle, ABoatsMotorPushesOnlyInWaterAndSteersByTurningItsThrust)
{
    VehicleDef *def = Def(VehicleFileNitrousCar(), {{"type", "boat"},
                                                     {"nitrous_water_speed_max", "10"},
                                                     {"nitrous_water_accel_max", "100"},
                                                     {"nitrous_water_turn_accel", "50"},
                                                     {"nitrous_boat_motor_offset_x", "-50"}});
    NitrousVehicle *v = Vehicle(def);
    rigid_body *body = v->m_phys_user_data->body;
    v->m_drive_path_physics_scale = 1.0f;
    v->m_controls.has_cmd = 1;
    v->m_controls.cmd.buttons[0] = 0x1000 | 0x800 | 0x400;
    // One reading of the motor. The accumulators are emptied first, because the update adds to
    // them, and the body is not moved afterwards, so each reading is made at rest.
    const auto step = [&] {
        body->m_force_accum = phys_vec3(0.0f, 0.0f, 0.0f);
        body->m_torque_accum = phys_vec3(0.0f, 0.0f, 0.0f);
        NitrousVehicle_UpdateControls(v, 0.05f);
    };
    // Here this field tells whether the boat is in the water: 0 for out of it, 1 for in it.
    v->m_phys_user_data->reserved = 0;
    step();
    EXPECT_EQ(body->m_force_accum.x, 0.0f) << "out of the water the motor does nothing";
    v->m_phys_user_data->reserved = 1;
    step();
    // At rest, full gas: the whole water acceleration over three 60 Hz ticks, straight ahead.
    EXPECT_NEAR(body->m_force_accum.x, 100.0f * 60.0f * 0.05f, 1e-2f);
    EXPECT_NEAR(body->m_force_accum.y, 0.0f, 1e-3f);
    EXPECT_NEAR(body->m_torque_accum.z, 0.0f, 1e-2f);
    v->m_controls.cmd.rightmove = 127;
    step();
    // Straight ahead the push was 100 * 60 * 0.05 = 300. The rudder keeps the thrust but turns it,
    // so x loses what y gains. Acting 50 behind the centre, the sideways part also gives a torque
    // about z, which the straight push did not.
    EXPECT_LT(body->m_force_accum.x, 300.0f) << "part of the thrust turns sideways";
    EXPECT_NE(body->m_force_accum.y, 0.0f);
    EXPECT_NE(body->m_torque_accum.z, 0.0f) << "the motor behind the hull turns it";
    v->m_phys_user_data->reserved = 0;
}
