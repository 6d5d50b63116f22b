/*
 * Drives the object layer of the physics world through its setters, forces, hits and lost checks,
 * and reads the results back from the object or straight from its body. Fixture tests start a
 * fresh world, and bodies made through the fixture are destroyed before that world stops. A
 * callback counts the bodies the library reports as bad, so a test can tell a refused value from
 * one that was taken. Two tests work on bare records with no body, and the preset test needs no
 * world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/phys_assets.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/cl_debug_capture.h"
#include "support/phys_game_world.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

namespace {

// Kept outside the fixture because the callback gets a body and no context pointer. SetUp zeroes
// it, so the counts in a test are totals since its start.
int g_badBodyReports;

void CountBadBody(rigid_body *)
{
    ++g_badBodyReports;
}

// The world of the client start-up; objects are records of the object list over bodies of the
// library, placed as a creation places them.
class PhysObjects : public testing::Test {
protected:
    PhysGameWorld world;
    std::vector<phys_user_data *> m_objects;

    void SetUp() override
    {
        world.Start();
        phys_set_debug_callback(CountBadBody);
        g_badBodyReports = 0;
    }
    void TearDown() override
    {
        // The bodies have to go while the world is still up. A test must not destroy an object
        // from MakeObject itself, or it would be destroyed a second time here.
        for (physObjId id : m_objects)
            Phys_ObjDestroy(id);
        phys_set_debug_callback(nullptr);
        world.Stop();
    }

    // The offset runs from the object's origin to its centre of mass, in the object's own frame:
    // with {0, 0, 10}, an object set to z 200 has its centre at 210.
    physObjId MakeObject(const phys_vec3 &origin, const phys_vec3 &centreOffset = {0.0f, 0.0f, 0.0f})
    {
        m_objects.push_back(PhysTest_MakeBodyObject(origin, centreOffset));
        return m_objects.back();
    }
};

} // namespace

// The pointer table covers the first 256 records; a removal moves the last entry into its place.
TEST_F(PhysObjects, TheObjectListIndexesItsFirst256Records)
{
    std::vector<phys_user_data *> records;
    // One record more than the table holds, so the last has no index and is reached through the
    // list alone.
    for (int i = 0; i < 257; ++i)
        records.push_back(Phys_ObjListAdd());
    EXPECT_EQ(Phys_ObjListCount(), 257);
    EXPECT_GE(Phys_ObjListPeak(), 257);
    EXPECT_EQ(Phys_ObjListTableIndex(records[0]), 0);
    EXPECT_EQ(Phys_ObjListTableIndex(records[255]), 255);
    EXPECT_EQ(Phys_ObjListTableIndex(records[256]), -1);
    // The newest record is the head of the list.
    EXPECT_EQ(Phys_ObjListFirst(), records[256]);

    // Index 3 falls free and the last entry, 255, takes it over; its old index is no longer valid.
    Phys_ObjListRemove(records[3]);
    EXPECT_EQ(Phys_ObjListTableIndex(records[255]), 3);
    // This record was never in the table, so its removal must leave the entries there alone.
    Phys_ObjListRemove(records[256]);
    for (phys_user_data *record : records) {
        // These two are gone already; their old pointers are compared but not followed.
        if (record != records[3] && record != records[256])
            Phys_ObjListRemove(record);
    }
    EXPECT_EQ(Phys_ObjListCount(), 0);
    EXPECT_GE(Phys_ObjListPeak(), 257) << "the peak stays until the list is torn down";
    EXPECT_EQ(Phys_ObjListFirst(), nullptr);
}

// Seventeen records are offered to sixteen slots. The table keeps pointers to them, so they are
// all taken out before the local array ends.
TEST_F(PhysObjects, TheUserRigidBodyTableHoldsSixteen)
{
    phys_user_data records[PHYS_USER_RIGID_BODY_SLOTS + 1] = {};
    for (phys_user_data &record : records)
        Phys_UserRigidBodyListAdd(&record);
    EXPECT_EQ(Phys_UserRigidBodyListGet(PHYS_USER_RIGID_BODY_SLOTS - 1), &records[PHYS_USER_RIGID_BODY_SLOTS - 1]);
    // A removal leaves a hole and does not close the gap, so the other slots keep their index; the
    // next add fills the hole.
    Phys_UserRigidBodyListRemove(&records[2]);
    EXPECT_EQ(Phys_UserRigidBodyListGet(2), nullptr);
    Phys_UserRigidBodyListAdd(&records[PHYS_USER_RIGID_BODY_SLOTS]);
    EXPECT_EQ(Phys_UserRigidBodyListGet(2), &records[PHYS_USER_RIGID_BODY_SLOTS]);
    // records[2] is no longer in the table at this point, so removing an absent record has to be
    // harmless.
    for (phys_user_data &record : records)
        Phys_UserRigidBodyListRemove(&record);
}

// The step hands the body's pose back through the offset, and doubles the global drags.
TEST_F(PhysObjects, AfterAStepTheObjectIsWhereItsBodyPutIt)
{
    const physObjId id = MakeObject({0.0f, 0.0f, 500.0f}, {0.0f, 0.0f, 10.0f});
    const vec3_t noGravity = {0.0f, 0.0f, 0.0f};
    // Without gravity a body at rest stays put, so the step must give back the very position that
    // was set.
    Phys_ObjSetGravity(id, noGravity);
    const vec3_t target = {100.0f, 50.0f, 200.0f};
    Phys_ObjSetPosition(id, target);
    Phys_RunToTime(50);
    vec3_t origin, axis[3];
    Phys_ObjGetTransform(id, origin, axis);
    EXPECT_NEAR(origin[0], 100.0f, 1e-3f);
    EXPECT_NEAR(origin[1], 50.0f, 1e-3f);
    EXPECT_NEAR(origin[2], 200.0f, 1e-3f);
    vec3_t center;
    Phys_ObjGetCenterOfMass(id, center);
    EXPECT_NEAR(center[2], 210.0f, 1e-3f);
    EXPECT_FLOAT_EQ(id->body->m_linear_damping, 0.06f);
    // The last term is the 50 ms run in seconds.
    EXPECT_FLOAT_EQ(id->body->m_angular_damping, 1.0f);
    // Started at the silence window plus 0.01, grown by the step.
    EXPECT_FLOAT_EQ(id->impactSilenceTimer, Dvar_GetFloat(phys_impact_silence_window) + 0.01f + 0.05f);
}

TEST_F(PhysObjects, AnObjectFallsUnderItsGravity)
{
    const physObjId id = MakeObject({0.0f, 0.0f, 500.0f});
    const vec3_t gravity = {0.0f, 0.0f, -800.0f};
    Phys_ObjSetGravity(id, gravity);
    Phys_RunToTime(100);
    vec3_t velocity, angular, origin, axis[3];
    Phys_ObjGetVelocity(id, velocity, angular);
    Phys_ObjGetTransform(id, origin, axis);
    // Free fall for 0.1 s at 800 gives a speed of about 80; the looser bound leaves room for drag
    // and for how the run is split into steps.
    EXPECT_LT(velocity[2], -50.0f);
    EXPECT_LT(origin[2], 500.0f);
}

// Values that are not numbers are refused and reported; the body keeps what it had.
TEST_F(PhysObjects, SettersRefuseValuesThatAreNotNumbers)
{
    const physObjId id = MakeObject({1.0f, 2.0f, 3.0f});
    const vec3_t bad = {NAN, 0.0f, 0.0f};
    const vec3_t velocity = {5.0f, 0.0f, 0.0f};
    Phys_ObjSetVelocity(id, velocity);
    Phys_ObjSetPosition(id, bad);
    // The velocity stands in for the angles here. They are finite, so the bad position alone must
    // be enough to refuse the whole transform.
    Phys_ObjSetTransform(id, bad, velocity);
    Phys_ObjSetVelocity(id, bad);
    Phys_ObjSetAngularVelocity(id, bad);
    // One report for each of the four refused calls.
    EXPECT_EQ(g_badBodyReports, 4);
    // An exact comparison also catches a stored NaN, which equals nothing.
    EXPECT_EQ(id->body->position().x, 1.0f);
    EXPECT_EQ(id->body->t_vel.x, 5.0f);
    EXPECT_EQ(id->body->a_vel.x, 0.0f);

    // Out of range is stored, and reported.
    const vec3_t fast = {200000.0f, 0.0f, 0.0f};
    Phys_ObjSetVelocity(id, fast);
    EXPECT_EQ(id->body->t_vel.x, 200000.0f);
    EXPECT_EQ(g_badBodyReports, 5);

    const vec3_t rates = {1.0f, 2.0f, 3.0f}; // pitch, yaw, roll
    Phys_ObjSetAngularVelocityFromAngles(id, rates);
    // The body's axes take roll, pitch and yaw in that order, so {1, 2, 3} arrives as (3, 1, 2).
    EXPECT_EQ(id->body->a_vel.x, 3.0f);
    EXPECT_EQ(id->body->a_vel.y, 1.0f);
    EXPECT_EQ(id->body->a_vel.z, 2.0f);
}

TEST_F(PhysObjects, HitsOnGoneObjectsDoNothing)
{
    PhysPreset preset = {};
    preset.bulletForceScale = 1.0f;
    preset.explosiveForceScale = 1.0f;
    const vec3_t point = {0.0f, 0.0f, 0.0f}, direction = {1.0f, 0.0f, 0.0f};
    // There is nothing to read back from these ids; the loop passes if no call fails on them,
    // whatever the means of death.
    for (int mod = -1; mod <= 20; ++mod) {
        Phys_ObjApplyHit(PHYS_OBJ_ID_DEAD, point, direction, mod, &preset);
        Phys_ObjApplyHit(PHYS_OBJ_ID_NULL, point, direction, mod, &preset);
    }
    Phys_ObjAddForce(PHYS_OBJ_ID_DEAD, point, direction, false);
    Phys_ObjAddForce(PHYS_OBJ_ID_NULL, point, direction, true);
    Phys_ObjBulletImpact(PHYS_OBJ_ID_DEAD, point, direction, 1.0f, 1.0f);

    // An unknown means of death with no direction pushes nothing.
    const physObjId id = MakeObject({0.0f, 0.0f, 0.0f});
    const vec3_t none = {0.0f, 0.0f, 0.0f}, hit = {4.0f, 0.0f, 0.0f};
    Phys_ObjApplyHit(id, hit, none, 0, &preset);
    EXPECT_EQ(id->body->m_force_accum.x, 0.0f);
    EXPECT_EQ(id->body->m_force_accum.z, 0.0f);
    // A push along z at the hit, 4 units out on x, would show up as torque about y.
    EXPECT_EQ(id->body->m_torque_accum.y, 0.0f);
}

// No step is run, so the accumulators hold the plain sum of the pushes so far.
TEST_F(PhysObjects, ForcesPushTheCentreOrTurnAboutIt)
{
    const physObjId id = MakeObject({0.0f, 0.0f, 0.0f});
    const vec3_t centre = {0.0f, 0.0f, 0.0f}, up = {0.0f, 0.0f, 10.0f};
    Phys_ObjAddForce(id, centre, up, false);
    EXPECT_EQ(id->body->m_force_accum.z, 10.0f);
    EXPECT_EQ(id->body->m_torque_accum.x, 0.0f);
    EXPECT_EQ(id->body->m_torque_accum.y, 0.0f);

    // An explosion pushes at 0.15 of the way to the hit: force 12 along x, lever 0.15 * 10 in y.
    PhysPreset preset = {};
    preset.explosiveForceScale = 1.0f;
    const vec3_t hit = {0.0f, 10.0f, 0.0f}, along = {1.0f, 0.0f, 0.0f};
    Phys_ObjApplyHit(id, hit, along, 15, &preset);
    EXPECT_FLOAT_EQ(id->body->m_force_accum.x, 12.0f);
    // The lever is 1.5, so the torque is 18. Its sign is left out of the check.
    EXPECT_NEAR(std::fabs(id->body->m_torque_accum.z), 12.0f * 1.5f, 1e-3f);

    // Forces out of range are refused and reported.
    const vec3_t huge = {0.0f, 0.0f, 100000.0f};
    Phys_ObjAddForce(id, centre, huge, false);
    // Still the 10 from the first push: the explosion acted along x, and the refused force added
    // nothing.
    EXPECT_EQ(id->body->m_force_accum.z, 10.0f);
    EXPECT_EQ(g_badBodyReports, 1);
}

// With the dvar on, the lost checks show a runaway or unstable body by a line to the sky from
// where it was, kept two seconds; a runaway also warns.
TEST_F(PhysObjects, TheLostChecksShowDangerousBodies)
{
    const physObjId id = MakeObject({10.0f, 20.0f, 30.0f});
    // The debug line starts at the last position, so it is set by hand to a known place.
    id->body->m_last_position = phys_vec3(10.0f, 20.0f, 30.0f);
    TestDebug_ClearLines();
    id->body->m_flags |= rigid_body::FLAG_QUERY_PROBLEM;
    Phys_ObjIsLostOrAtRest(id);
    EXPECT_EQ(TestDebug_LineCount(), 0) << "switched off";
    EngineEnv_SetBool("phys_debugDangerousRigidBodies", true);
    Phys_ObjIsLostOrAtRest(id);
    ASSERT_EQ(TestDebug_LineCount(), 1);
    const TestDebugLine &line = TestDebug_Lines()[0];
    EXPECT_EQ(line.duration, 2000);
    EXPECT_EQ(line.start[2], 30.0f);
    // The line ends 10000 above its start at z 30.
    EXPECT_EQ(line.end[2], 10030.0f);
    EXPECT_FALSE(world.Capture().AnyWarningContains("freak out")) << "unstable, not a runaway";
    id->body->m_flags |= rigid_body::FLAG_TOO_FAST;
    EXPECT_TRUE(Phys_ObjIsLostOrBroken(id));
    // Both flags are set by now, yet the check adds a single line.
    EXPECT_EQ(TestDebug_LineCount(), 2);
    EXPECT_TRUE(world.Capture().AnyWarningContains("The rigid body at ( 10.00,  20.00,  30.00) is about to freak out!"));
    // The dvar belongs to the engine and not to this object, so it is switched off again for later
    // tests.
    EngineEnv_SetBool("phys_debugDangerousRigidBodies", false);
    id->body->m_flags &= ~(rigid_body::FLAG_QUERY_PROBLEM | rigid_body::FLAG_TOO_FAST);
    TestDebug_ClearLines();
}

// The base weight is the sum of the three sides times a factor of the surface, held between 1 and
// 1000, then stored divided by 1000. Wood with sides of 100 gives 300 x 0.5 = 150, stored as 0.15.
TEST(PhysPresetDefaults, SurfaceAndSizeCompleteAPreset)
{
    struct Case {
        int surfaceType;
        float size;
        float mass;
        int canFloat;
        float gravityScale;
    };
    const Case cases[] = {
        {21, 100.0f, 0.15f, 1, 1.0f},   // wood: 300 x 0.5
        {8, 100.0f, 0.3f, 0, 0.3f},     // foliage floats no more than it weighs
        {5, 0.1f, 0.001f, 0, 1.0f},     // light concrete: at least 1
        {17, 1000.0f, 1.0f, 0, 1.0f},   // heavy rock: at most 1000
        {27, 10.0f, 0.0045f, 1, 1.0f},  // fruit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.surfaceType);
        PhysPreset preset = {};
        const vec3_t size = {c.size, c.size, c.size};
        Phys_PresetFillDefaults(&preset, size, c.surfaceType);
        EXPECT_FLOAT_EQ(preset.mass, c.mass);
        EXPECT_EQ(preset.canFloat, c.canFloat);
        EXPECT_EQ(preset.gravityScale, c.gravityScale);
        EXPECT_EQ(preset.bounce, 0.25f);
        EXPECT_EQ(preset.friction, 1.0f);
        EXPECT_EQ(preset.flags & 0x2, 0x2);
    }
    PhysPreset given = {};
    given.mass = 500.0f;
    given.friction = 0.3f;
    const vec3_t size = {1.0f, 1.0f, 1.0f};
    Phys_PresetFillDefaults(&given, size, 0);
    // A mass already given is kept and not worked out from the size, but it is still divided by
    // 1000: 500 becomes 0.5. A given friction stays as it is.
    EXPECT_FLOAT_EQ(given.mass, 0.5f);
    EXPECT_EQ(given.friction, 0.3f);
}

// The body turns with the object and sits at its centre of mass in the new frame.
TEST_F(PhysObjects, ATransformTurnsTheBodyAboutTheObjectsOrigin)
{
    const physObjId id = MakeObject({0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    const vec3_t position = {100.0f, 0.0f, 0.0f}, yaw90 = {0.0f, 90.0f, 0.0f};
    Phys_ObjSetTransform(id, position, yaw90);
    vec3_t center;
    Phys_ObjGetCenterOfMass(id, center);
    // The yaw turns the offset (10, 0, 0) into (0, 10, 0), so the centre lands at (100, 10, 0).
    EXPECT_NEAR(center[0], 100.0f, 1e-4f);
    EXPECT_NEAR(center[1], 10.0f, 1e-4f);
    // The last position moves along with the body, so the jump does not look like distance
    // travelled.
    EXPECT_EQ(id->body->m_last_position.y, id->body->position().y);
    vec3_t matrix[4];
    Phys_ObjGetMatrix(id, matrix);
    // The fourth row is the object's origin, not its centre of mass; the first row is the forward
    // axis, now along +y.
    EXPECT_EQ(matrix[3][0], 100.0f);
    EXPECT_NEAR(matrix[0][1], 1.0f, 1e-6f);
    vec3_t origin;
    vec4_t quat;
    Phys_ObjGetInterpolatedState(id, origin, quat);
    // The order is x, y, z, w: a turn of 90 degrees about z gives the sine and cosine of 45
    // degrees.
    EXPECT_NEAR(quat[2], 0.70710677f, 1e-5f);
    EXPECT_NEAR(quat[3], 0.70710677f, 1e-5f);
}
