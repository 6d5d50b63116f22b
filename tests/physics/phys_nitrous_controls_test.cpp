// The physics vehicle's driver side and its debug display: a client vehicle starts with its wheels
// on the ground, a charging jump loads the springs, the upright constraint holds the yaw only for
// a fast driver, a "horse" follows the client's camera, the driver's command reaches the controls,
// and the display's lines, spheres and texts reach the renderer's debug lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/cl_debug.h"
#include "game/g_local.h"
#include "gfx_d3d/r_debug.h"
#include "physics/phys_nitrous_client.h"
#include "physics/phys_nitrous_driver.h"
#include "physics/phys_nitrous_path.h"
#include "physics/phys_nitrous_test_support.h"
#include "physics/phys_objects.h"
#include "support/bsp_writer.h"
#include "support/cl_debug_capture.h"
#include "support/engine_env.h"
#include "universal/com_vector.h"
#include "zk/physics/include/rbc_defs/rbc_custom.h"
#include "zk/physics/include/rigid_body.h"

namespace {

constexpr uint32_t kJumpButton = 0x08000000;

class PhysNitrousControls : public PhysNitrousVehicle {
protected:
    void TearDown() override
    {
        // The setting outlives a test, so it is cleared here: a failed ASSERT leaves the test body
        // early, but TearDown still runs.
        EngineEnv_SetBool("phys_drawNitrousVehicle", false);
        PhysNitrousVehicle::TearDown();
    }
    // Counts the captured texts that begin with the given string. With position 0, rfind can match
    // only at the start, so whatever follows the prefix, such as further decimals, is ignored.
    static int Texts(const std::string &start)
    {
        int count = 0;
        for (int i = 0; i < TestDebug_StringCount(); ++i)
            count += std::string(TestDebug_Strings()[i].text).rfind(start, 0) == 0;
        return count;
    }
};

// The two vehicles are built alike but for their entity: a null m_ent makes the client's, a set
// one the server's. Neither is stepped, so ground contact can come only from the calls in make.
TEST_F(PhysNitrousControls, AClientVehicleStartsOnItsWheelsAndAServerOneWaitsForTheStep)
{
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    VehicleDef *def = Def(VehicleFileNitrousCar());
    m_model.emplace(VehicleTestModel::FourWheels(), VehicleTestModel::kBoxCentre, VehicleTestModel::kBoxHalf);
    const auto make = [&](game_entity_t *ent) {
        NitrousVehicle *v = NitrousVehicle::add_vehicle(-1);
        v->m_ent = ent;
        v->m_ent_num = ent ? ent->s.number : 300;
        v->m_def = def;
        v->m_xmodel = m_model->Get();
        v->m_params = &def->nitrousVehParams;
        for (int i = 0; i < 3; ++i)
            v->m_pose.axis[i][i] = 1.0f;
        // Over the room's floor (its top at z = 0), clear of its crate and ramp.
        Vec3Set(v->m_pose.origin, -80.0f, -80.0f, 4.0f);
        // The pose must be set before these two calls, as the client's wheels find the floor
        // during them.
        v->setup_wheels(0);
        v->unpause();
        return v;
    };
    const NitrousVehicle *client = make(nullptr);
    const NitrousVehicle *server = make(&g_entities[301]);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(nullptr, client->m_wheel_constraint[i]);
        EXPECT_NE(0u, client->m_wheel_constraint[i]->m_flags & rbc_wheel::FLAG_GROUND_CONTACT) << i;
        EXPECT_EQ(0u, server->m_wheel_constraint[i]->m_flags & rbc_wheel::FLAG_GROUND_CONTACT) << i;
    }
}

// Stiffness follows the jump charge as plain * (1 - 0.2 * load), where load is the held time over
// 0.35 s, capped at 1. The last part raises the driver flag and the speed together to switch on
// the yaw hold.
TEST_F(PhysNitrousControls, AChargingJumpSoftensTheSpringsAndOnlyAFastDriverHoldsTheYaw)
{
    VehicleDef *def = Def(VehicleFileNitrousCar());
    NitrousVehicle *v = Vehicle(def);
    v->m_controls.has_cmd = 1;
    v->step(0.05f);
    // Baseline with the button up. Later values are checked as ratios of it, so the test does not
    // depend on the definition's spring figures.
    const float plain = v->m_wheel_constraint[0]->m_stiffness;
    ASSERT_GT(plain, 0.0f);
    ASSERT_NE(nullptr, v->m_orientation_constraint);
    // has_cmd is already 1 here, so having a command does not count as having a driver.
    EXPECT_EQ(0.0f, v->m_orientation_constraint->m_yaw_ref_speed) << "no driver: no speed hold";

    v->m_controls.cmd.buttons[1] = kJumpButton;
    v->step(0.175f);
    // 0.175 / 0.35 = 0.5, so the springs lose half of the full 20 percent.
    EXPECT_NEAR(0.5f, NitrousVehicle_LoadValue(v), 1e-5f);
    EXPECT_NEAR(plain * 0.9f, v->m_wheel_constraint[0]->m_stiffness, plain * 1e-5f);
    // Brings the held time to 1.175 s, well past the cap: the load stays at 1 and the stiffness
    // stops at 0.8 of the baseline.
    v->step(1.0f);
    EXPECT_FLOAT_EQ(1.0f, NitrousVehicle_LoadValue(v)) << "the charge counts up to 0.35 s";
    EXPECT_NEAR(plain * 0.8f, v->m_wheel_constraint[0]->m_stiffness, plain * 1e-5f);
    v->m_controls.cmd.buttons[1] = 0;
    v->step(0.05f);
    EXPECT_EQ(0.0f, NitrousVehicle_LoadValue(v)) << "released";
    EXPECT_NEAR(plain, v->m_wheel_constraint[0]->m_stiffness, plain * 1e-5f);

    v->m_flags |= NVEH_FLAG_DRIVER;
    // Written straight to the body, 50 above peelOutMaxSpeed, so the next step already sees a fast
    // car. The reference speed then set is the definition's maxSpeed, not the current speed.
    v->m_phys_user_data->body->t_vel = phys_vec3(def->nitrousVehParams.peelOutMaxSpeed + 50.0f, 0.0f, 0.0f);
    v->step(0.05f);
    EXPECT_EQ(def->nitrousVehParams.maxSpeed, v->m_orientation_constraint->m_yaw_ref_speed);
}

TEST_F(PhysNitrousControls, TheDriversCommandReachesTheControlsWithSaneViewAngles)
{
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar()));
    user_cmd_t cmd = {};
    cmd.forwardmove = 90;
    cmd.buttons[0] = 0x1000 | 0x800 | 0x400;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const vec3_t view = {10.0f, nan, 0.0f};
    NitrousVehicle_ApplyClientCommand(v, &cmd, view);
    EXPECT_EQ(1, v->m_controls.has_cmd);
    EXPECT_EQ(90, v->m_controls.cmd.forwardmove);
    EXPECT_EQ(10.0f, v->m_controls.view_angles[0]);
    // NaN compares unequal to everything, so this fails if the bad angle gets through. The finite
    // 10 beside it is kept: only the bad component is replaced.
    EXPECT_EQ(0.0f, v->m_controls.view_angles[1]) << "an angle that is no number is no direction";
    v->step(0.05f);
    EXPECT_EQ(1.0f, v->m_throttle) << "the car scheme drives on the command's gas";
}

// The camera of the primary local client, for the horse scheme.
class PhysNitrousHorse : public PhysNitrousControls {
protected:
    void SetUp() override
    {
        PhysNitrousControls::SetUp();
        // The records must exist before CG_GetLocalClientGlobals is used on them; TearDown frees
        // them before the base fixture goes.
        CG_AllocLocalClientRecords();
        CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
        cg.time = 10000;
        cg.cameraData.vehicleCameraInputTime = 9000;
    }
    void TearDown() override
    {
        CG_FreeLocalClientRecords();
        PhysNitrousControls::TearDown();
    }
    // Sets the predicted view and the rendered view together, so the scheme sees one direction
    // whichever of them it reads.
    static void View(float yaw)
    {
        CgameGlobals &cg = *CG_GetLocalClientGlobals(0);
        cg.predictedPlayerState.viewangles[1] = yaw;
        cg.refdefViewAngles[1] = yaw;
    }
};

// Three inputs are fed in turn to one horse. Only NitrousVehicle_UpdateControls runs, with no step
// between, so the body keeps its heading and each result comes from the input and the state left
// by the call before.
TEST_F(PhysNitrousHorse, AHorseRunsOnTheStickTurnsInPlaceAndTurnsTowardTheView)
{
    VehicleDef *def = Def(VehicleFileNitrousCar(), {{"cameraMode", "horse"}});
    NitrousVehicle *v = Vehicle(def);
    nitrous_vehicle_controls_t &c = v->m_controls;
    c.has_cmd = 1;
    c.horse_state = 1;
    CgameGlobals &cg = *CG_GetLocalClientGlobals(0);

    // Looking along the horse with the stick forward: it runs, follows the view and recentres.
    View(0.0f);
    c.cmd.forwardmove = 127;
    NitrousVehicle_UpdateControls(v, 0.05f);
    // A dead zone of 30 is taken off the stick and the rest divided by 98: 97 / 98 is about 0.99.
    EXPECT_NEAR((127.0f - 30.0f) / 98.0f, v->m_throttle, 1e-5f);
    EXPECT_EQ(0.0f, v->m_steer);
    EXPECT_EQ(0, c.horse_state);
    // The recorded input time drops from 9000 to 6300, so at time 10000 the last input seems 3700
    // ms old instead of 1000.
    EXPECT_EQ(9000 - 2700, cg.cameraData.vehicleCameraInputTime) << "the camera's recentre timer lowered";

    // Standing, the second stick pushed left while the camera looks along it: a turn in place.
    cg.cameraData.vehicleCameraInputTime = cg.time;
    c.cmd.forwardmove = 0;
    c.cmd.yawmove = 100;
    NitrousVehicle_UpdateControls(v, 0.05f);
    EXPECT_EQ(1.0f, v->m_steer);
    // The forward stick is at rest, yet turning in place still calls for full throttle.
    EXPECT_EQ(1.0f, v->m_throttle);

    // The view far to the left with the second stick at rest: the heading scheme runs it there.
    c.cmd.yawmove = 0;
    c.cmd.forwardmove = 127;
    View(90.0f);
    // The command carries its own view angles apart from the camera's, so both are turned to 90.
    c.view_angles[1] = 90.0f;
    NitrousVehicle_UpdateControls(v, 0.05f);
    EXPECT_EQ(2, c.horse_state);
    // Positive steer is to the left, as with the stick pushed left above.
    EXPECT_GT(v->m_steer, 0.0f);
    EXPECT_EQ(1.0f, v->m_steer_scale);
}

// This fixture allocates no local client records, so the scheme has no camera to follow and leaves
// the throttle at 0.25 although the stick is fully forward.
TEST_F(PhysNitrousControls, WithoutAClientGameAHorseKeepsItsInputs)
{
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar(), {{"cameraMode", "horse"}}));
    v->m_controls.has_cmd = 1;
    v->m_controls.cmd.forwardmove = 127;
    v->m_throttle = 0.25f;
    NitrousVehicle_UpdateControls(v, 0.05f);
    EXPECT_EQ(0.25f, v->m_throttle);
}

TEST_F(PhysNitrousControls, TheAiDriveAndThePathConstraintShowTheirTargets)
{
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar()));
    EngineEnv_SetBool("phys_drawNitrousVehicle", true);
    TestDebug_ClearLines();
    TestDebug_ClearSpheres();
    TestDebug_ClearStrings();
    const vec3_t goal = {0.0f, 500.0f, 0.0f};
    NitrousVehicle_DriveTo(v, goal, 30.0f, 100.0f, false);
    NitrousVehicle_UpdateControls(v, 0.05f);
    ASSERT_EQ(2, TestDebug_LineCount()) << "the line to the goal and the heading sought";
    EXPECT_EQ(goal[1], TestDebug_Lines()[0].end[1]);
    const TestDebugLine &seek = TestDebug_Lines()[1];
    EXPECT_NEAR(100.0f, seek.start[2] - v->m_phys_user_data->body->position().z, 1e-3f);
    EXPECT_NEAR(450.0f, seek.end[1] - seek.start[1], 1e-2f) << "450 units toward the goal's yaw";
    // Half of the 30 passed to NitrousVehicle_DriveTo.
    ASSERT_EQ(1, TestDebug_SphereCount());
    EXPECT_EQ(15.0f, TestDebug_Spheres()[0].radius);

    rbc_custom_path *vpc = NitrousVehicle_CreatePathConstraint(v->m_phys_user_data->body);
    ASSERT_NE(nullptr, vpc);
    v->m_path_constraint = vpc;
    // From here the spheres add up, one from each of the three updates below, which makes the 3
    // that the renderer gets at the end.
    TestDebug_ClearSpheres();
    const vec3_t target = {30.0f, 0.0f, 0.0f}, angles = {0.0f, 100.0f, 0.0f};
    NitrousVehicle_UpdatePathConstraint(vpc, v, target, angles, 0.0f);
    ASSERT_EQ(1, TestDebug_SphereCount()) << "settling: the body's own frame is marked";
    EXPECT_EQ(0, Texts("Path Constr Scale"));
    // Dating the constraint back by the settle time ends the settling without running the clock.
    vpc->m_create_time = Phys_GetTime() - NITROUS_PATH_SETTLE_MS;
    vpc->m_strength = 0.5f;
    NitrousVehicle_UpdatePathConstraint(vpc, v, target, angles, 0.0f);
    ASSERT_EQ(2, TestDebug_SphereCount());
    EXPECT_EQ(target[0], TestDebug_Spheres()[1].center[0]);
    EXPECT_EQ(1, Texts("Path Constr Scale 0.5"));
    // 100 - 0 is past 90 degrees, so a correction of 50 is set. With the entity's yaw at 95 in the
    // next call the difference is 5, and the correction returns to 0.
    EXPECT_EQ(50.0f, vpc->m_correction.x) << "the target turned more than 90 degrees from the entity";
    NitrousVehicle_UpdatePathConstraint(vpc, v, target, angles, 95.0f);
    EXPECT_EQ(0.0f, vpc->m_correction.x);

    CL_SubmitDebugData();
    const trDebugSphere_t *spheres = nullptr;
    EXPECT_EQ(3, R_GetDebugSphereCopy(&spheres)) << "the renderer's copy";
}

TEST_F(PhysNitrousControls, TheVehicleDisplayDrawsTheBodysBoxItsSteeringAndItsTexts)
{
    NitrousVehicle *v = Vehicle(Def(VehicleFileNitrousCar()));
    // These fields are set by hand and drawn with no step in between, since a step would work out
    // the controls anew.
    v->m_steer_angle = 0.3f;
    v->m_forward_vel = 176.0f;
    v->m_throttle = 0.5f;
    EngineEnv_SetBool("phys_drawNitrousVehicle", true);
    TestDebug_ClearLines();
    TestDebug_ClearStrings();
    NitrousVehicle_DrawDebugAll();
    vec3_t origin, axis[3];
    Phys_ObjGetTransform(v->m_phys_user_data, origin, axis);
    // The drive direction: 40 units at the steering angle, in radians.
    bool steering = false;
    int boxEdges = 0;
    for (int i = 0; i < TestDebug_LineCount(); ++i) {
        const TestDebugLine &line = TestDebug_Lines()[i];
        vec3_t d;
        Vec3Sub(line.end, line.start, d);
        // The yaw tolerance also catches a mix-up of units: 0.3 taken as degrees would turn the
        // line by only about 0.005 rad and miss.
        if (line.color[0] == 1.0f && line.color[1] == 1.0f && line.color[2] == 0.0f && Vec3Length(d) < 40.5f &&
            std::fabs(std::atan2(d[1], d[0]) - 0.3f) < 1e-3f)
            steering = true;
        // The box of the model's collision: 52 x 32 x 16.
        if (line.color[2] == 1.0f && line.color[0] == 1.0f && line.color[1] == 1.0f) {
            const float length = Vec3Length(d);
            // The || chain yields a single bool, so a line adds at most 1. White lines of other
            // lengths are passed over, and a box has four edges of each size, 12 in all.
            boxEdges += std::fabs(length - 52.0f) < 1e-2f || std::fabs(length - 32.0f) < 1e-2f ||
                        std::fabs(length - 16.0f) < 1e-2f;
        }
    }
    EXPECT_TRUE(steering);
    EXPECT_EQ(12, boxEdges);
    // 176 / 17.6 = 10.0, inches a second to miles an hour, followed by the raw value.
    EXPECT_EQ(1, Texts("Speed 10.0 176"));
    EXPECT_EQ(1, Texts("Gas 0.50 Rpm"));
}

} // namespace
