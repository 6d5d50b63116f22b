/*
 * Exercises rigid bodies directly through their own functions, without running the whole physics
 * system. The fixture creates bodies in the system's lists and installs a debug callback that
 * counts its calls in globals, which are reset before each test. Ordinary bodies are checked for
 * mass, inertia, defaults and accumulated forces. User bodies follow a pose held elsewhere, their
 * dictator: preparing a run sets the velocities, each sub-step is prepared and finished, and the
 * last finish puts the body exactly on the dictator.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "zk/physics/include/phys_warning.h"
#include "zk/physics/phys_test_support.h"

namespace {

const phys_transform kIdentityPose = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};

phys_transform PoseAt(float x, float y, float z)
{
    phys_transform pose = kIdentityPose;
    pose.m_origin = phys_vec3(x, y, z);
    return pose;
}

// A pose turned by `angle` about z.
phys_transform TurnedPose(float angle)
{
    // Each row is one body axis in world coordinates, so x turns to (cos, sin, 0), and sin(angle)
    // can be read back from m_axes.x.y.
    const float c = std::cos(angle), s = std::sin(angle);
    return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}, {0, 0, 0}};
}

// Globals, because the callback is a plain function that receives nothing but the body.
int g_debugCalls;
rigid_body *g_debugBody;

void CountDebugCall(rigid_body *rb)
{
    ++g_debugCalls;
    g_debugBody = rb;
}

class RigidBody : public PhysSystemTest {
protected:
    void SetUp() override
    {
        PhysSystemTest::SetUp();
        g_debugCalls = 0;
        g_debugBody = nullptr;
        phys_set_debug_callback(CountDebugCall);
    }
    void TearDown() override
    {
        // Removed before the base class tears down, so that nothing in the teardown can reach the
        // counter.
        phys_set_debug_callback(nullptr);
        PhysSystemTest::TearDown();
    }
    rigid_body *NewBody(const phys_transform &pose = kIdentityPose, phys_vec3 t_vel = {0, 0, 0})
    {
        rigid_body *rb = sys->m_list_rigid_body.create(false, "rigid_body");
        // The mass of 2 and the contact threshold of 3 reappear in the defaults test, as an
        // inverse mass of 0.5 and as the threshold itself.
        rigid_body_init(rb, 2.0f, {1, 1, 1}, pose, t_vel, {0, 0, 0}, 3);
        return rb;
    }
    user_rigid_body *NewUserBody(const phys_transform *dictator)
    {
        user_rigid_body *rb = sys->m_list_user_rigid_body.create(false, "user_rigid_body");
        rigid_body_init_user(rb, dictator);
        return rb;
    }
    // One physics run of `steps` equal sub-steps of h, as the system runs user bodies.
    void RunUserBody(user_rigid_body *rb, float h, int steps)
    {
        user_rigid_body_prepare_run(rb, h * static_cast<float>(steps));
        for (int i = 1; i <= steps; ++i) {
            user_rigid_body_prepare_substep(rb, h);
            // Only the last sub-step passes true, which is what makes the body land on its
            // dictator.
            user_rigid_body_finish_substep(rb, h, i == steps);
        }
    }
};

TEST_F(RigidBody, MassAndInertiaMustExceedOneMillionth)
{
    rigid_body *rb = NewBody();
    const struct {
        float mass;
        bool accepted;
    } cases[] = {{0.000001f, false}, {0.0000011f, true}, {0.0f, false}, {std::numeric_limits<float>::quiet_NaN(), false}};
    // The bound is exclusive: 0.000001 itself is refused and 0.0000011 passes. A refused mass
    // leaves the inverse mass at zero instead of keeping the earlier value.
    for (const auto &c : cases) {
        capture.fatals.clear();
        rigid_body_set_mass(rb, c.mass);
        EXPECT_EQ(capture.fatals.empty(), c.accepted) << c.mass;
        EXPECT_EQ(rb->m_inv_mass, c.accepted ? 1.0f / c.mass : 0.0f) << c.mass;
    }
    // The list is cleared for each case, so only the reports of the last one, NaN, are left to
    // count here.
    EXPECT_EQ(FatalsWith("\"mass == mass\" - invalid float number"), 1);

    capture.fatals.clear();
    rigid_body_set_inertia(rb, {2, 0.000001f, 4});
    EXPECT_EQ(FatalsWith("\"inertia.GetY() > 0.000001f\""), 1);
    // One bad component voids the whole inertia: x and z are valid at 2 and 4, yet their inverses
    // are zero too.
    EXPECT_EQ(rb->m_inv_inertia.x, 0.0f);
    EXPECT_EQ(rb->m_inv_inertia.z, 0.0f);
    rigid_body_set_inertia(rb, {2, 4, 8});
    EXPECT_EQ(rb->m_inv_inertia.y, 0.25f);
}

TEST_F(RigidBody, BoxOfTwoFourSixHasVolume48AndInertia208_160_80)
{
    float volume;
    phys_vec3 inertia;
    // The sizes are full edge lengths and the mass equals the volume. For x that gives 48 / 12 *
    // (4 * 4 + 6 * 6) = 208.
    phys_box_mass_properties({2, 4, 6}, &volume, &inertia);
    EXPECT_EQ(volume, 48.0f);
    EXPECT_EQ(inertia.x, 208.0f);
    EXPECT_EQ(inertia.y, 160.0f);
    EXPECT_EQ(inertia.z, 80.0f);
}

TEST_F(RigidBody, InitialisationGivesTheDefaults)
{
    rigid_body *rb = NewBody(PoseAt(1, 2, 3), {4, 0, 0});
    EXPECT_EQ(rb->m_inv_mass, 0.5f);
    EXPECT_EQ(rb->m_gravity.y, -9.8f);
    EXPECT_EQ(rb->m_max_angular_speed, 1000.0f);
    // Compared as bits, so the default must match exactly and not merely print the same.
    EXPECT_EQ(std::bit_cast<uint32_t>(rb->m_max_delta_t), 0x3D0AD8F3u);
    EXPECT_EQ(rb->max_point_speed_sq, 1000.0f);
    EXPECT_EQ(rb->m_flags, 0u);
    EXPECT_EQ(rb->m_rest_contact_threshold, 3);
    EXPECT_EQ(rb->m_last_position.x, 1.0f);
    EXPECT_EQ(rb->m_prev_t_vel.x, 4.0f);
    EXPECT_EQ(rb->m_motion_fraction, 0.0f);
    EXPECT_TRUE(sys->validate_rigid_body(rb));
    EXPECT_TRUE(capture.fatals.empty());

    const rigid_body &world = sys->m_environment_rigid_body;
    EXPECT_EQ(world.m_flags, static_cast<uint32_t>(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY));
    EXPECT_EQ(world.m_inv_mass, 0.0f);
    EXPECT_EQ(world.m_xform.m_axes.y.y, 1.0f);
    EXPECT_TRUE(sys->validate_rigid_body(&world));
}

TEST_F(RigidBody, BodyMadeInsideThePreStepIsPreparedAtOnce)
{
    // The flag and time step are set by hand to imitate a pre-step in progress, and the flag is
    // cleared again before the checks.
    sys->m_flags = physics_system_internal::FLAG_PRE_STEP_IN_PROGRESS;
    sys->m_delta_t = 0.5f;
    rigid_body *rb = NewBody(PoseAt(1, 0, 0), {2, 0, 0});
    sys->m_flags = 0;
    // The sweep is velocity times time step, 2 * 0.5 = 1. The next two values differ from the
    // usual defaults of 0 and 1000, which shows that the body was prepared during its creation.
    EXPECT_EQ(rb->m_sweep.x, 1.0f);
    EXPECT_EQ(rb->m_motion_fraction, 1.0f);
    EXPECT_EQ(rb->max_point_speed_sq, 0.0f);
}

TEST_F(RigidBody, ForcesAndTorques)
{
    rigid_body *rb = NewBody(PoseAt(1, 1, 1));
    // Applied at the body's own position, the force has no lever arm and so gives no torque.
    rigid_body_add_force(rb, {0, 0, 5}, {1, 1, 1}, 1.0f);
    EXPECT_EQ(rb->m_force_accum.z, 5.0f);
    EXPECT_EQ(Vec3Length(rb->m_torque_accum), 0.0f);
    // The last argument scales force and torque alike, so zero adds nothing to either.
    rigid_body_add_force(rb, {0, 3, 0}, {3, 1, 1}, 0.0f);
    EXPECT_EQ(Vec3Length(rb->m_torque_accum), 0.0f);
    rigid_body_add_force(rb, {0, 3, 0}, {3, 1, 1}, 2.0f); // (2, 0, 0) x (0, 3, 0) = (0, 0, 6)
    EXPECT_EQ(rb->m_torque_accum.z, 12.0f);
    EXPECT_EQ(rb->m_force_accum.y, 6.0f);
    EXPECT_EQ(g_debugCalls, 0);
}

TEST_F(RigidBody, AccumulatorPast100000CallsTheDebugCallbackAndKeepsTheValue)
{
    rigid_body *rb = NewBody();
    rigid_body_add_force(rb, {60000, 0, 0}, {0, 0, 0}, 1.0f);
    EXPECT_EQ(g_debugCalls, 0);
    // The limit is tested on the sum: each force of 60000 is below it, but together they make
    // 120000. The sum is reported, not clamped.
    rigid_body_add_force(rb, {60000, 0, 0}, {0, 0, 0}, 1.0f);
    EXPECT_EQ(g_debugCalls, 1);
    EXPECT_EQ(g_debugBody, rb);
    EXPECT_EQ(rb->m_force_accum.x, 120000.0f);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(RigidBody, TorqueAddsToItsAccumulatorAndReportsASumPast100000)
{
    rigid_body *rb = NewBody();
    phys_rigid_body_add_torque(rb, {0, 0, 60000});
    EXPECT_EQ(rb->m_torque_accum.z, 60000.0f);
    EXPECT_EQ(g_debugCalls, 0);
    phys_rigid_body_add_torque(rb, {1, 0, 60000});
    EXPECT_EQ(rb->m_torque_accum.x, 1.0f);
    EXPECT_EQ(rb->m_torque_accum.z, 120000.0f);
    EXPECT_EQ(g_debugCalls, 1);
    EXPECT_EQ(g_debugBody, rb);
    EXPECT_EQ(rb->m_force_accum.z, 0.0f);
}

TEST_F(RigidBody, VelocityBetweenPoses)
{
    phys_vec3 t_vel, a_vel;
    // Equal poses are the degenerate case: there is no turn to take an axis from, and the result
    // must be zero.
    phys_velocity_between_poses(kIdentityPose, kIdentityPose, 0.1f, &t_vel, &a_vel);
    EXPECT_EQ(Vec3Length(t_vel), 0.0f);
    EXPECT_EQ(Vec3Length(a_vel), 0.0f);

    phys_velocity_between_poses(PoseAt(1, 0, 0), TurnedPose(3.14159265f), 0.5f, &t_vel, &a_vel);
    EXPECT_EQ(t_vel.x, -2.0f);
    // Only the size is checked, because a half turn either way about an axis ends in the same pose
    // and the sign is not determined.
    EXPECT_NEAR(Vec3Length(a_vel) * 0.5f, 3.14159265f, 1e-5f);

    phys_velocity_between_poses(kIdentityPose, TurnedPose(0.5f), 0.25f, &t_vel, &a_vel);
    EXPECT_NEAR(a_vel.z, 2.0f, 1e-5f);
    EXPECT_NEAR(a_vel.x, 0.0f, 1e-6f);
}

TEST_F(RigidBody, UserBodyFollowsItsDictatorOverTheSubSteps)
{
    phys_transform dictator = kIdentityPose;
    user_rigid_body *rb = NewUserBody(&dictator);
    EXPECT_EQ(rb->m_flags, static_cast<uint32_t>(rigid_body::FLAG_USER_RIGID_BODY));
    // The body keeps the address of its dictator, so changing the pose after creation is enough to
    // move the body, and the pose must outlive it.
    dictator.m_origin = phys_vec3(3, 0, 0);

    // Three units in 0.75 is a velocity of 4, so each sub-step of 0.25 sweeps 1.
    user_rigid_body_prepare_run(rb, 0.75f);
    for (int i = 1; i <= 3; ++i) {
        user_rigid_body_prepare_substep(rb, 0.25f);
        EXPECT_EQ(rb->m_sweep.x, 1.0f);
        EXPECT_EQ(rb->m_motion_fraction, 0.0f);
        user_rigid_body_finish_substep(rb, 0.25f, i == 3);
        EXPECT_EQ(rb->position().x, static_cast<float>(i)) << i;
    }
    // Byte equality holds because the last finish takes over the dictator's pose, leaving no
    // rounding from the steps.
    EXPECT_EQ(std::memcmp(&rb->m_xform, &dictator, sizeof(dictator)), 0);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(RigidBody, UserBodyTurnsWithItsDictatorAndLandsOnIt)
{
    phys_transform dictator = kIdentityPose;
    user_rigid_body *rb = NewUserBody(&dictator);
    dictator = TurnedPose(0.9f);
    user_rigid_body_prepare_run(rb, 0.3f);
    user_rigid_body_prepare_substep(rb, 0.1f);
    user_rigid_body_finish_substep(rb, 0.1f, false);
    // A turn of 0.9 over a run of 0.3 is 3 radians per second, so the first sub-step of 0.1 has
    // turned the body by 0.3.
    EXPECT_NEAR(rb->m_xform.m_axes.x.x, std::cos(0.3f), 1e-5f);
    EXPECT_NEAR(rb->m_xform.m_axes.x.y, std::sin(0.3f), 1e-5f);
    user_rigid_body_finish_substep(rb, 0.1f, false);
    user_rigid_body_finish_substep(rb, 0.1f, true);
    EXPECT_EQ(std::memcmp(&rb->m_xform, &dictator, sizeof(dictator)), 0);
}

TEST_F(RigidBody, UserBodyEdgeCases)
{
    // Without a dictator the body stays where it was made, with zero velocities.
    user_rigid_body *still = sys->m_list_user_rigid_body.create(false, "user_rigid_body");
    // Set before initialisation, since without a dictator the body's own pose is the one it holds.
    still->m_xform = PoseAt(5, 6, 7);
    rigid_body_init_user(still, nullptr);
    RunUserBody(still, 0.05f, 2);
    EXPECT_EQ(still->position().y, 6.0f);
    EXPECT_EQ(Vec3Length(still->t_vel), 0.0f);
    // Lookup goes by the address of the pose a body follows. With no dictator that is the body's
    // own transform, and otherwise the dictator's address, as checked for the moved body below.
    EXPECT_EQ(sys->find_user_rigid_body(&still->m_xform), still);

    // A run of no time gives zero velocities, not a division by zero.
    phys_transform dictator = PoseAt(1, 0, 0);
    user_rigid_body *moved = NewUserBody(&dictator);
    dictator = TurnedPose(1.0f);
    user_rigid_body_prepare_run(moved, 0.0f);
    EXPECT_EQ(Vec3Length(moved->t_vel), 0.0f);
    EXPECT_EQ(Vec3Length(moved->a_vel), 0.0f);
    EXPECT_EQ(sys->find_user_rigid_body(&dictator), moved);

    // An angular speed below 1e-5 leaves the axes exactly as they were.
    moved->m_xform.m_axes = TurnedPose(0.3f).m_axes;
    const phys_mat33 before = moved->m_xform.m_axes;
    // Just under the threshold, so the step must skip the rotation entirely; even a tiny turn
    // would alter the bytes compared next.
    moved->a_vel = phys_vec3(0, 0, 9e-6f);
    user_rigid_body_finish_substep(moved, 0.1f, false);
    EXPECT_EQ(std::memcmp(&moved->m_xform.m_axes, &before, sizeof(before)), 0);

    // The pose set on the body becomes its dictator.
    rigid_body_set_user_pose(moved, PoseAt(0, 0, 9));
    // The pose passed in is a temporary, so the body follows its own copy and not the caller's
    // object.
    EXPECT_EQ(moved->m_dictator, &moved->m_user_pose);
    EXPECT_EQ(g_debugCalls, 0);
    // Checked here because the next step raises a fatal on purpose.
    EXPECT_TRUE(capture.fatals.empty());

    // An ordinary body is refused by the user-body operations.
    rigid_body *plain = NewBody();
    user_rigid_body_prepare_run(static_cast<user_rigid_body *>(plain), 0.1f);
    EXPECT_EQ(FatalsWith("\"rb->is_user_rigid_body()\""), 1);
}

} // namespace
