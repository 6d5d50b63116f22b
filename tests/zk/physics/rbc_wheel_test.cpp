#include <cmath>

#include "zk/physics/phys_test_support.h"

namespace {

constexpr float kTravel = 20.0f;
constexpr float kRadius = 10.0f;

// A chassis at the origin with one wheel under it; the wheel's bottom is 10 below the hub, so
// ground at height g compresses the suspension by 10 + g.
class PhysWheel : public PhysWorldTest {
protected:
    rigid_body *chassis = nullptr;
    rbc_wheel *wheel = nullptr;

    void SetUp() override
    {
        PhysWorldTest::SetUp();
        chassis = world.AddBody({0, 0, 0});
        wheel = phys_create_rbc_wheel(chassis, nullptr, false);
        ASSERT_TRUE(rbc_wheel_setup(wheel, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, kRadius, 1.0f, 1.0f, 5000.0f, 100.0f,
                                    kTravel, 0.0f, 0.0f, 1e6f));
    }
    void GroundAt(float height) { rbc_wheel_set_ground(wheel, phys_get_world_rigid_body(), {0, 0, height}, {0, 0, 1}); }
};

TEST_F(PhysWheel, SetUpRefusesAxesThatAreNotAFrame)
{
    rbc_wheel *other = phys_create_rbc_wheel(chassis, nullptr, false);
    EXPECT_FALSE(rbc_wheel_setup(other, {0, 0, 0}, {0, 0, -2}, {0, 1, 0}, 1, 1, 1, 1, 1, 1, 0, 0, 1));
    EXPECT_EQ(WarningsWith("'fabsf(nv - 1.0f) < 0.001f'"), 1);
    EXPECT_FALSE(rbc_wheel_setup(other, {0, 0, 0}, {0, 0, -1}, {0, 0.1f, 0.995f}, 1, 1, 1, 1, 1, 1, 0, 0, 1));
    EXPECT_EQ(WarningsWith("'fabsf(d) < 0.001f'"), 1);
    EXPECT_EQ(wheel->m_mode, rbc_wheel::MODE_BRAKE);
    EXPECT_EQ(wheel->m_drive_gain, 1.0f);
    phys_vec3 start, end;
    rbc_wheel_probe_segment(wheel, phys_world::PoseAt({0, 0, 5}), &start, &end);
    EXPECT_EQ(start.z, 15.0f);
    EXPECT_EQ(end.z, -5.0f);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysWheel, OffTheGroundItBuildsNoRowsAndItsSpinRunsDown)
{
    {
        SolverProbe probe(sys, chassis);
        EXPECT_EQ(probe.solver.m_normals.m_count + probe.solver.m_wheels.m_count, 0);
    }
    const struct {
        float spin;
        float brake;
        float after;
    } cases[] = {
        {100.0f, 50.0f, 50.0f},             // braked: 1000 per second
        {100.0f, 49.0f, 100.0f - 0.05f},    // else 1 per second
        {-100.0f, 50.0f, -50.0f},
        {10.0f, 1000.0f, 0.0f},             // a step past zero ends at zero
        {0.04f, 0.0f, 0.0f},                // as does a speed within 0.05 of it
    };
    for (const auto &c : cases) {
        wheel->m_spin_speed = c.spin;
        rbc_wheel_set_brake(wheel, c.brake);
        const float angle = wheel->m_spin_angle;
        phys_run(0.05f);
        EXPECT_EQ(wheel->m_spin_speed, c.after) << c.spin << " " << c.brake;
        // In the air it still turns by the spin it had, unless that is within 0.5 of rest at the rim.
        const float turned = std::fabs(c.spin * kRadius) > 0.5f ? c.spin * 0.05f : 0.0f;
        EXPECT_EQ(wheel->m_spin_angle, angle + turned) << c.spin;
    }
    EXPECT_EQ(wheel->m_load, 0.0f);
    EXPECT_EQ(wheel->m_compression, 0.0f);
}

TEST_F(PhysWheel, BumpStopJoinsWithinItsRangeOfTheTravel)
{
    const struct {
        float ground;
        int bump_rows;
    } cases[] = {{kTravel - 3.3f - kRadius, 1}, {kTravel - 3.5f - kRadius, 0}};
    for (const auto &c : cases) {
        GroundAt(c.ground);
        SolverProbe probe(sys, chassis);
        EXPECT_EQ(probe.solver.m_normals.m_count, c.bump_rows) << c.ground;
        EXPECT_EQ((wheel->m_flags & rbc_wheel::FLAG_BUMP_STOP) != 0, c.bump_rows == 1);
        EXPECT_EQ(probe.solver.m_wheels.m_count, 1);
    }
}

// A spring and damper of nothing (or softer than nothing) would make the suspension row's
// softness infinite: such a wheel on the ground builds no suspension row, and the body steps on.
TEST_F(PhysWheel, ASuspensionWithoutStiffnessOrDampingCarriesNoLoad)
{
    GroundAt(2.0f - kRadius);
    const struct {
        float stiffness;
        float damping;
    } cases[] = {{0.0f, 0.0f}, {-5000.0f, 0.0f}, {-5000.0f, 100.0f}};
    for (const auto &c : cases) {
        wheel->m_stiffness = c.stiffness;
        wheel->m_damping = c.damping;
        {
            SolverProbe probe(sys, chassis);
            EXPECT_EQ(probe.solver.m_wheels.m_count, 0) << c.stiffness << " " << c.damping;
        }
        EXPECT_EQ(wheel->m_wheel_row, nullptr);
        phys_run(0.05f);
        EXPECT_TRUE(std::isfinite(chassis->t_vel.z));
    }
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysWheel, ShownCompressionFallsAtMost51PerSecond)
{
    GroundAt(1.0f - kRadius); // compressed by 1
    wheel->m_compression = 10.0f;
    { SolverProbe probe(sys, chassis); }
    EXPECT_EQ(wheel->m_compression, 10.0f - 51.0f * 0.05f);
    GroundAt(25.0f - kRadius); // past the travel: shown at the travel, at once
    { SolverProbe probe(sys, chassis); }
    EXPECT_EQ(wheel->m_compression, kTravel);
}

TEST_F(PhysWheel, BrakedWheelThatSlidesIsOnItsFrictionEllipse)
{
    GroundAt(2.0f - kRadius);
    chassis->t_vel = phys_vec3(400, 300, 0);
    rbc_wheel_set_brake(wheel, 1e6f);
    {
        SolverProbe probe(sys, chassis);
        probe.solver.solve_sub_step(probe.head);
        const pulse_sum_wheel *row = probe.solver.m_wheels.m_head;
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->m_fwd, nullptr);
        const float load = row->m_suspension.m_pulse_sum;
        EXPECT_LT(load, 0.0f);
        const float cap_side = -row->m_side->m_pulse_limit_ratio * load;
        const float cap_fwd = -row->m_fwd->m_pulse_limit_ratio * load;
        const float s = row->m_side->m_pulse_sum, f = row->m_fwd->m_pulse_sum;
        const float q = s * s * cap_fwd * cap_fwd + f * f * cap_side * cap_side;
        const float p = cap_side * cap_side * cap_fwd * cap_fwd;
        EXPECT_NEAR(q / p, 1.0f, 1e-4f);
        EXPECT_NE(s, 0.0f);
        EXPECT_NE(f, 0.0f);
        EXPECT_TRUE(row->m_fwd->m_flags & pulse_sum_normal::FLAG_OUTSIDE_ELLIPSE);
        EXPECT_NEAR(wheel->m_spin_speed, 400.0f / kRadius, 1e-3f);
    }
    EXPECT_TRUE(wheel->m_flags & rbc_wheel::FLAG_SLIDING);
    EXPECT_LT(wheel->m_load, 0.0f); // the suspension's impulse per second, pushing up
    EXPECT_EQ(wheel->m_fwd_row, nullptr); // the rows went with the solver's memory
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysWheel, FreelyRollingWheelHasSideFrictionBoundedByItsLoad)
{
    GroundAt(2.0f - kRadius);
    chassis->t_vel = phys_vec3(0, 300, 0);
    rbc_wheel_set_drive(wheel, 0.0f, 0.0f);
    {
        SolverProbe probe(sys, chassis);
        probe.solver.solve_sub_step(probe.head);
        const pulse_sum_wheel *row = probe.solver.m_wheels.m_head;
        ASSERT_NE(row->m_side, nullptr);
        EXPECT_EQ(row->m_fwd, nullptr);
        EXPECT_TRUE(row->m_side->m_flags & pulse_sum_normal::FLAG_LIMITED_BY_PARENT);
        EXPECT_NEAR(std::fabs(row->m_side->m_pulse_sum), -row->m_suspension.m_pulse_sum, 1e-3f);
    }
    EXPECT_TRUE(wheel->m_flags & rbc_wheel::FLAG_SLIDING);

    rbc_wheel_set_drive(wheel, 5.0f, 100.0f);
    float spin, torque;
    rbc_wheel_get_drive(wheel, &spin, &torque);
    EXPECT_EQ(spin, 5.0f);
    SolverProbe probe(sys, chassis);
    const pulse_sum_normal *fwd = probe.solver.m_wheels.m_head->m_fwd;
    ASSERT_NE(fwd, nullptr);
    EXPECT_EQ(fwd->m_pulse_sum_min, 0.0f); // a positive target spin only pushes forwards
    EXPECT_EQ(fwd->m_target, 5.0f * kRadius);
}

} // namespace
