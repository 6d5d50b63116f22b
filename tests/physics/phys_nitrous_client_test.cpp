// A client's physics vehicle pulled toward the server's snapshots: a far snapshot snaps the
// body and leaves a visual error that decays over a quarter of a second, a late one only
// applies its input, and the raw transform ignores the error.
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_user_cmd.h"
#include "physics/phys_nitrous_client.h"
#include "physics/phys_nitrous_test_support.h"
#include "physics/phys_objects.h"
#include "support/cl_debug_capture.h"
#include "universal/com_vector.h"
#include "zk/physics/include/rigid_body.h"

namespace {

class PhysNitrousClient : public PhysNitrousVehicle {
protected:
    NitrousVehicle *Car()
    {
        NitrousVehicle *v = Vehicle(Def(VehicleFileWheeled()));
        EXPECT_NE(nullptr, v->m_phys_user_data);
        return v;
    }
    static void Pose(NitrousVehicle *v, vec3_t origin, vec3_t angles)
    {
        vec3_t axis[3];
        Phys_ObjGetTransform(v->m_phys_user_data, origin, axis);
        AxisToAngles(axis, angles);
    }
    // A snapshot of the body's own pose moved along x.
    static nitrous_snapshot_t SnapshotAhead(NitrousVehicle *v, float dx, float timeOffset)
    {
        nitrous_snapshot_t s = {};
        Pose(v, s.origin, s.angles);
        s.origin[0] += dx;
        s.timeOffset = timeOffset;
        s.steer = 0.5f;
        s.throttle = 16384;
        return s;
    }
    static float RenderedX(NitrousVehicle *v, int time)
    {
        vec3_t origin, angles;
        EXPECT_TRUE(NitrousVehicle_GetRenderTransform(v, origin, angles, time, false));
        return origin[0];
    }
};

TEST_F(PhysNitrousClient, ATwelveUnitCorrectionIsHalfLeftAfter125MsAndGoneAfter250)
{
    for (const int later : {125, 250}) {
        NitrousVehicle *v = Car();
        vec3_t before, angles;
        Pose(v, before, angles);
        v->m_time_ms = 1000;
        const nitrous_snapshot_t s = SnapshotAhead(v, 12.0f, 0.0f);
        NitrousVehicle_CorrectFromSnapshot(v, &s);
        vec3_t now;
        Pose(v, now, angles);
        EXPECT_NEAR(before[0] + 12.0f, now[0], 1e-3f) << "the body snapped";
        EXPECT_NEAR(-12.0f, v->m_smooth_origin[0], 1e-3f) << "the error keeps the view in place";
        const float shown = RenderedX(v, 1000 + later) - now[0];
        EXPECT_NEAR(later == 125 ? -6.0f : 0.0f, shown, 1e-3f) << later << " ms later";
        NitrousVehicle::remove_vehicle(v);
    }
}

// A snapshot running 0.2 s ahead at 100 units a second puts the body 20 units beyond its own
// pose; the body's sweep then starts at the snapshot's pose itself (its centre of mass), and the
// debug display keeps the stars and lines for 100.
TEST_F(PhysNitrousClient, AnExtrapolatedCorrectionSweepsFromTheSnapshotsOwnPose)
{
    NitrousVehicle *v = Car();
    vec3_t before, angles;
    Pose(v, before, angles);
    nitrous_snapshot_t s = SnapshotAhead(v, 12.0f, 0.2f);
    Vec3Set(s.velocity, 100.0f, 0.0f, 0.0f);
    TestDebug_ClearLines();
    EngineEnv_SetBool("phys_drawNitrousVehicle", true);
    NitrousVehicle_CorrectFromSnapshot(v, &s);
    EngineEnv_SetBool("phys_drawNitrousVehicle", false);
    const rigid_body *body = v->m_phys_user_data->body;
    vec3_t now;
    Pose(v, now, angles);
    EXPECT_NEAR(before[0] + 32.0f, now[0], 1e-3f);
    EXPECT_NEAR(body->position().x - 20.0f, body->m_last_position.x, 1e-3f);
    EXPECT_NEAR(body->position().z, body->m_last_position.z, 1e-3f);
    ASSERT_GT(TestDebug_LineCount(), 0);
    for (int i = 0; i < TestDebug_LineCount(); ++i)
        EXPECT_EQ(TestDebug_Lines()[i].duration, 100) << i;
    TestDebug_ClearLines();
}

// The correction is made between centres of mass, which sit above the car's origin: a snapshot
// that rolls on over its time offset puts the body's centre (not its origin) on the snapshot's,
// and a tilted body whose centre already lies on the snapshot's is left alone although the
// origins lie far apart.
TEST_F(PhysNitrousClient, CorrectionsMeasureAndPlaceTheCentreOfMass)
{
    NitrousVehicle *v = Car();
    const physObjId id = v->m_phys_user_data;
    vec3_t origin, angles, centre, lift;
    Pose(v, origin, angles);
    Phys_ObjGetCenterOfMass(id, centre);
    Vec3Sub(centre, origin, lift); // under the car's level axes
    ASSERT_GT(Vec3Length(lift), 12.0f);

    // Rolling at 3 rad/s for 0.3 s: the body turns 0.9 rad about its forward axis.
    nitrous_snapshot_t s = SnapshotAhead(v, 12.0f, 0.3f);
    Vec3Set(s.angularVelocity, 3.0f, 0.0f, 0.0f);
    NitrousVehicle_CorrectFromSnapshot(v, &s);
    vec3_t want, now, axis[3];
    Vec3Add(s.origin, lift, want);
    Phys_ObjGetCenterOfMass(id, centre);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(want[i], centre[i], 1e-2f) << "the snapshot's centre of mass, axis " << i;
    Phys_ObjGetTransform(id, now, axis);
    EXPECT_NEAR(std::cos(0.9f), axis[2][2], 1e-3f) << "rolled on by the angular velocity";
    EXPECT_GT(Vec3Distance(now, s.origin), 10.0f) << "the origin swings off the snapshot's";
    const phys_vec3 &last = id->body->m_last_position;
    EXPECT_NEAR(want[0], last.x, 1e-2f);
    EXPECT_NEAR(want[2], last.z, 1e-2f);
    NitrousVehicle::remove_vehicle(v);

    // Tilted by a radian with its centre where the level snapshot puts its own.
    v = Car();
    Pose(v, origin, angles);
    const vec3_t tilted = {0.0f, 0.0f, RadToDeg(1.0f)};
    Phys_ObjSetTransform(v->m_phys_user_data, origin, tilted);
    Phys_ObjGetCenterOfMass(v->m_phys_user_data, centre);
    Pose(v, origin, angles);
    s = {};
    Vec3Sub(centre, lift, s.origin);
    ASSERT_GT(Vec3Distance(s.origin, origin), 10.0f);
    NitrousVehicle_CorrectFromSnapshot(v, &s);
    vec3_t nowAngles;
    Pose(v, now, nowAngles);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(origin[i], now[i]) << "the pose stays, axis " << i;
        EXPECT_FLOAT_EQ(angles[i], nowAngles[i]);
    }
    EXPECT_EQ(0.0f, Vec3Length(v->m_smooth_origin));
}

TEST_F(PhysNitrousClient, ACloseSnapshotLeavesThePoseAndALateOneOnlyItsInput)
{
    NitrousVehicle *v = Car();
    vec3_t before, angles, now;
    Pose(v, before, angles);
    nitrous_snapshot_t s = SnapshotAhead(v, 9.0f, 0.0f);
    NitrousVehicle_CorrectFromSnapshot(v, &s);
    Pose(v, now, angles);
    EXPECT_FLOAT_EQ(before[0], now[0]) << "below 10 units the pose stays";
    EXPECT_EQ(0.0f, v->m_smooth_origin[0]);

    s = SnapshotAhead(v, 50.0f, 1.0f);
    Vec3Set(s.velocity, 100.0f, 0.0f, 0.0f);
    NitrousVehicle_CorrectFromSnapshot(v, &s);
    Pose(v, now, angles);
    EXPECT_FLOAT_EQ(before[0], now[0]);
    vec3_t vel, angVel;
    Phys_ObjGetVelocity(v->m_phys_user_data, vel, angVel);
    EXPECT_EQ(0.0f, vel[0]) << "velocities untouched";
    EXPECT_NEAR(0.5f, v->m_throttle, 1e-3f) << "the networked input applied";
}

TEST_F(PhysNitrousClient, TheRawTransformIgnoresTheErrorAndPredictionResetsMoveTheBody)
{
    NitrousVehicle *v = Car();
    Vec3Set(v->m_smooth_origin, 5.0f, 0.0f, 0.0f);
    vec3_t raw, rawAngles, body, bodyAngles;
    ASSERT_TRUE(NitrousVehicle_GetRenderTransform(v, raw, rawAngles, 0, true));
    Pose(v, body, bodyAngles);
    EXPECT_FLOAT_EQ(body[0], raw[0]);

    user_cmd_t cmd = {};
    cmd.forwardmove = 100;
    const vec3_t view = {0.0f, 45.0f, 0.0f};
    nitrous_prediction_t predicted = {};
    Vec3Set(predicted.origin, body[0] + 30.0f, body[1], body[2]);
    Vec3Copy(bodyAngles, predicted.angles);
    NitrousVehicle_ApplyLocalPrediction(v, &cmd, view, nullptr);
    EXPECT_EQ(100, v->m_controls.cmd.forwardmove);
    EXPECT_EQ(1, v->m_controls.has_cmd);
    EXPECT_FLOAT_EQ(45.0f, v->m_controls.view_angles[1]);
    predicted.reset = true;
    NitrousVehicle_ApplyLocalPrediction(v, &cmd, view, &predicted);
    vec3_t now, angles;
    Pose(v, now, angles);
    EXPECT_NEAR(body[0] + 30.0f, now[0], 1e-3f);
    EXPECT_NEAR(5.0f - 30.0f, v->m_smooth_origin[0], 1e-3f);
    // The debug display walks every vehicle (the dedicated server draws nothing).
    EngineEnv_SetBool("phys_drawNitrousVehicle", true);
    EngineEnv_SetBool("phys_drawNitrousVehicleEffects", true);
    NitrousVehicle_DrawDebugAll();
    EngineEnv_SetBool("phys_drawNitrousVehicle", false);
    EngineEnv_SetBool("phys_drawNitrousVehicleEffects", false);
}

} // namespace
