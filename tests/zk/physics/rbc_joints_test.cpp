/*
 * Checks joints at two depths: by the constraint rows they hand the solver in one sub-step, and by
 * the state they leave after whole runs. For rows, a SolverProbe built on a body exposes the
 * solver's row lists, which are read while the probe is alive. For state, phys_run advances the
 * world and the joint's own fields are read back. Bad set-up is expected to be refused with a
 * captured warning, and captured fatals are checked to be empty where none is due.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "zk/physics/phys_test_support.h"

namespace {

using phys_world::PoseAt;

// Radians per degree; the joint functions take radians, while the cases below are written in
// degrees.
const float kDegree = 0.017453292f;

class PhysJoints : public PhysWorldTest {
protected:
    rigid_body *World() { return phys_get_world_rigid_body(); }
};

TEST_F(PhysJoints, DistanceTargetIsReachedLinearlyOverTheNextRun)
{
    rigid_body *rb = world.AddBody({0, 0, -10});
    rbc_dist *rope = phys_create_rbc_dist(rb, World(), false);
    rbc_dist_setup(rope, {0, 0, 0}, {0, 0, 0}, 0.0f, 10.0f);
    // A run with no new target has to leave the limit at the 10 given to setup.
    phys_run(0.05f);
    EXPECT_EQ(rope->m_max_distance, 10.0f);

    rope->m_target_max_distance = 20.0f;
    std::vector<float> seen;
    // Installed after the first run so that only the next run's sub-steps are recorded. The hook
    // holds references to locals, so no run may follow once this test body has ended.
    world.m_pre_step = [&] { seen.push_back(rope->m_max_distance); };
    phys_run(0.2f);
    ASSERT_EQ(seen.size(), 4u);
    // The rise from 10 to 20 is spread over 4 sub-steps, 2.5 each. The hook reads the limit before
    // its sub-step advances it, so it sees 10, 12.5, 15 and 17.5, and 20 appears only after the
    // run.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(seen[i], 10.0f + 2.5f * static_cast<float>(i), 1e-4f) << i;
    EXPECT_EQ(rope->m_max_distance, 20.0f);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysJoints, DistanceRows)
{
    // Both anchors sit at their body's origin, so the rope's length is simply the size of z. At
    // -10 the body is exactly at the maximum of 10, and at -8 it is 2 inside it.
    const struct {
        phys_vec3 position;
        float min_distance;
        float side_stiffness;
        int rows;
    } cases[] = {
        {{0, 0, -0.0009f}, 0.0f, 0.0f, 0}, // anchors closer than 0.001: no direction
        {{0, 0, -10}, 0.01f, 0.0f, 1},     // a minimum of 0.01 or less has no row
        {{0, 0, -10}, 0.02f, 0.0f, 2},
        {{0, 0, -10}, 0.0f, 5.0f, 2},      // at the limit a side row joins
        {{0, 0, -8}, 0.0f, 5.0f, 1},       // but not 0.1 inside it
    };
    // Every case makes its own body and rope, so rows from one case cannot be counted in the next.
    for (const auto &c : cases) {
        rigid_body *rb = world.AddBody(c.position, {30, 0, 0});
        rbc_dist *rope = phys_create_rbc_dist(rb, World(), false);
        rbc_dist_setup(rope, {0, 0, 0}, {0, 0, 0}, c.min_distance, 10.0f);
        rope->m_side_stiffness = c.side_stiffness;
        {
            SolverProbe probe(sys, rb);
            EXPECT_EQ(probe.solver.m_normals.m_count, c.rows) << c.position.z << " " << c.min_distance;
        }
        phys_destroy_rigid_body(rb);
    }
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysJoints, ContradictoryDistanceLimitsAreReportedTwiceARunAndStillAct)
{
    rigid_body *rb = world.AddBody({0, 0, -10});
    rbc_dist *rope = phys_create_rbc_dist(rb, World(), false);
    // The minimum of 12 lies above the maximum of 10, so no length can satisfy both.
    rbc_dist_setup(rope, {0, 0, 0}, {0, 0, 0}, 12.0f, 10.0f);
    for (int run = 0; run < 2; ++run)
        phys_run(0.1f);
    // Two runs with two reports each make 4. The clash stays a warning: no fatal is raised and the
    // runs complete.
    EXPECT_EQ(WarningsWith("'m_min_distance <= m_max_distance'"), 4);
    EXPECT_TRUE(capture.fatals.empty());
}

// A hinge about z from the body to the world with its lower limit `lower` degrees from the
// reference and its upper limit far away; the angular rows of its first sub-step.
int HingeAngularRows(phys_world::PhysWorld &world, physics_system_internal *sys, float lower, uint32_t flags = 0)
{
    rigid_body *rb = world.AddBody({0, 0, 0});
    rbc_hinge *hinge = phys_create_rbc_hinge(rb, phys_get_world_rigid_body(), false);
    EXPECT_TRUE(rbc_hinge_setup(hinge, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0},
                                lower * kDegree, 90.0f * kDegree, 0.0f));
    // Added after setup, and with an or, so that the flags setup chose are kept.
    hinge->m_flags |= flags;
    // Declared outside the probe's scope: the count is copied out while the solver still holds its
    // rows, and the probe is gone before the body is destroyed.
    int rows;
    {
        SolverProbe probe(sys, rb);
        rows = probe.solver.m_angulars.m_count;
    }
    phys_destroy_rigid_body(rb);
    return rows;
}

TEST_F(PhysJoints, HingeLimitRowsActWithinTwoAndAHalfDegrees)
{
    // Two locked rows always; the lower limit joins while a2.(r x l) >= -sin 2.5 degrees.
    const struct {
        float lower;
        int rows;
    } cases[] = {{-2.0f, 3}, {-3.0f, 2}, {2.0f, 3}, {3.0f, 3}, {-45.0f, 2}};
    // The sine of 2.5 degrees is about 0.0436. A lower limit at -2 gives -0.0349 and joins, while
    // -3 gives -0.0523 and does not. At 2 and 3 degrees the reference is already past the limit,
    // so the row is there however large the angle. The upper limit, 90 degrees away, adds nothing
    // in these cases.
    for (const auto &c : cases)
        EXPECT_EQ(HingeAngularRows(world, sys, c.lower), c.rows) << c.lower;
    // Nearest-limit mode keeps exactly one limit.
    EXPECT_EQ(HingeAngularRows(world, sys, -45.0f, rbc_hinge::FLAG_NEAREST_LIMIT), 3);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysJoints, HingeSetUpRefusesUnusableAxes)
{
    rigid_body *rb = world.AddBody({0, 0, 0});
    rbc_hinge *hinge = phys_create_rbc_hinge(rb, World(), false);
    // A zero axis has no direction to normalise, so it is refused on its length.
    EXPECT_FALSE(rbc_hinge_setup(hinge, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, 0, 1, 0));
    EXPECT_EQ(WarningsWith("'na > 0.0f'"), 1);
    // The reference must be perpendicular to the axis. Here (1, 0, 1) has a normalised dot product
    // of about 0.707 with z, far over the 0.001 allowed.
    EXPECT_FALSE(rbc_hinge_setup(hinge, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, 0, 1, 0));
    EXPECT_EQ(WarningsWith("'fabsf(d) < 0.001f'"), 1);
    EXPECT_EQ(Vec3Length(hinge->m_axis1), 0.0f); // nothing was written
    // Axes need not come in at unit length: the 5 along z is stored as 1. The last argument
    // becomes the friction.
    EXPECT_TRUE(rbc_hinge_setup(hinge, {0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {0, 0, 1}, {3, 0, 0}, {1, 0, 0}, 0, 1, 2));
    EXPECT_EQ(hinge->m_axis1.z, 1.0f);
    EXPECT_EQ(hinge->m_friction, 2.0f);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysJoints, ThirdRagdollJointLimitIsRefused)
{
    rigid_body *rb = world.AddBody({0, 0, 0});
    rbc_ragdoll *joint = phys_create_rbc_ragdoll(rb, World(), false);
    // Set before the limits are added, so that a third limit written past the two slots would show
    // as a changed friction.
    rbc_ragdoll_set_friction(joint, 3.0f);
    EXPECT_TRUE(rbc_ragdoll_add_joint_limit(joint, {0, 0, 2}, 0.5f));
    EXPECT_TRUE(rbc_ragdoll_add_joint_limit(joint, {1, 0, 0}, 1.0f));
    EXPECT_FALSE(rbc_ragdoll_add_joint_limit(joint, {0, 1, 0}, 0.3f));
    EXPECT_EQ(WarningsWith("'m_joint_limits_count < MAX_JOINT_LIMITS'"), 1);
    EXPECT_EQ(joint->m_joint_limits_count, 2);
    EXPECT_EQ(joint->m_friction, 3.0f); // the field after the limits is untouched
    EXPECT_EQ(joint->m_joint_limits[0].m_axis.z, 1.0f);
    // The inner cosine depends on how the limit compares with 2.5 degrees (0.0436 radians). The
    // wide limit of 0.5 gives exactly 1, and the narrow 0.02 further down gives the cosine of
    // -0.0236.
    EXPECT_EQ(joint->m_joint_limits[0].m_cos_inner, 1.0f);
    EXPECT_EQ(joint->m_joint_limits[1].m_cos, std::cos(1.0f));

    // A second joint is needed because both limit slots of the first are taken.
    rbc_ragdoll *other = phys_create_rbc_ragdoll(rb, World(), false);
    // The bound is strict: a limit of exactly zero is refused, and 0.02 is accepted.
    EXPECT_FALSE(rbc_ragdoll_add_joint_limit(other, {0, 0, 1}, 0.0f));
    EXPECT_EQ(WarningsWith("'theta_limit > 0.0f'"), 1);
    EXPECT_TRUE(rbc_ragdoll_add_joint_limit(other, {0, 0, 1}, 0.02f));
    EXPECT_EQ(other->m_joint_limits[0].m_cos_inner, std::cos(0.02f - 0.04363323f));
    EXPECT_TRUE(capture.fatals.empty());
}

// The (point, angular) rows the first sub-step of a ragdoll joint from the body to the world builds.
struct RowCounts {
    int points;
    int angulars;
    // Lets one EXPECT_EQ compare both counts at once, so a wrong number of either kind fails the
    // check.
    bool operator==(const RowCounts &o) const { return points == o.points && angulars == o.angulars; }
};

// A new probe for each call picks up the joint settings as they are now. The counts are returned
// by value because the rows do not outlive the probe.
RowCounts RagdollRows(physics_system_internal *sys, rigid_body *rb)
{
    SolverProbe probe(sys, rb);
    return {probe.solver.m_points.m_count, probe.solver.m_angulars.m_count};
}

TEST_F(PhysJoints, RagdollJointRows)
{
    rigid_body *rb = world.AddBody({0, 0, 0}, {0, 0, 0});
    rbc_ragdoll *joint = phys_create_rbc_ragdoll(rb, World(), false);
    rbc_ragdoll_set_anchors(joint, {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(RagdollRows(sys, rb), (RowCounts{1, 0})); // a pure ball joint

    // Friction costs one angular row. Setting it back to zero must also clear its flag, which
    // takes the row away again.
    rbc_ragdoll_set_friction(joint, 5.0f);
    EXPECT_EQ(RagdollRows(sys, rb), (RowCounts{1, 1}));
    rbc_ragdoll_set_friction(joint, 0.0f);
    EXPECT_EQ(joint->m_flags & rbc_ragdoll::FLAG_FRICTION, 0u);
    EXPECT_EQ(RagdollRows(sys, rb), (RowCounts{1, 0}));

    // A hinge whose reference sits 45 degrees from both twist limits has only its two locks.
    ASSERT_TRUE(rbc_ragdoll_set_hinge(joint, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, -45.0f * kDegree,
                                      45.0f * kDegree));
    EXPECT_EQ(RagdollRows(sys, rb), (RowCounts{1, 2}));
    // The lower twist limit is now 2 degrees from the reference, inside the 2.5 degree margin, so
    // it adds a third angular row to the two locks.
    ASSERT_TRUE(rbc_ragdoll_set_twist_limits(joint, {1, 0, 0}, -2.0f * kDegree, 45.0f * kDegree));
    EXPECT_EQ(RagdollRows(sys, rb), (RowCounts{1, 3}));

    // Cone limits wider than 2.5 degrees build their rows whenever the axes are not exactly
    // aligned; two at most.
    rbc_ragdoll *cone = phys_create_rbc_ragdoll(rb, World(), false);
    // The second axis leans by 0.1 in 1, about 5.7 degrees, so the axes are not aligned and the
    // cone limits have a direction to act in.
    ASSERT_TRUE(rbc_ragdoll_set_cone_joint(cone, {0, 0, 1}, {0, 0.1f, 1}, {1, 0, 0}, {1, 0, 0}, -90.0f * kDegree,
                                           90.0f * kDegree));
    rbc_ragdoll_add_joint_limit(cone, {0, 0, 1}, 0.5f);
    rbc_ragdoll_add_joint_limit(cone, {0, 0, 1}, 0.7f);
    rbc_ragdoll_add_joint_limit(cone, {0, 0, 1}, 0.9f);
    // The first joint is still on the body and gives (1, 3). The cone joint adds one point and two
    // cone rows, its twist limits being 90 degrees away, which makes (2, 5). Disabling the cone
    // limits removes just those two.
    EXPECT_EQ(RagdollRows(sys, rb), (RowCounts{2, 5}));
    cone->m_flags |= rbc_ragdoll::FLAG_CONE_LIMITS_DISABLED;
    EXPECT_EQ(RagdollRows(sys, rb), (RowCounts{2, 3}));
}

TEST_F(PhysJoints, RagdollSnapBringsTheAnchorsTogether)
{
    rigid_body *parent = world.AddBody({0, 0, 0});
    rigid_body *child = world.AddBody({3, 4, 0});
    rbc_ragdoll *joint = phys_create_rbc_ragdoll(parent, child, false);
    rbc_ragdoll_set_anchors(joint, {1, 0, 0}, {0, 0, 0});
    // The return value is the squared gap before the move: from (1, 0, 0) to (3, 4, 0) is 2 in x
    // and 4 in y, hence 4 + 16. The child is then moved onto the parent's anchor.
    EXPECT_EQ(rbc_ragdoll_snap(joint), 4.0f + 16.0f);
    EXPECT_EQ(child->position().x, 1.0f);
    EXPECT_EQ(child->position().y, 0.0f);
}

TEST_F(PhysJoints, AngularActuatorDrivesItsFrameToTheTargetOverARun)
{
    rigid_body *rb = world.AddBody({0, 0, 0});
    rbc_angular_actuator *drive = phys_create_rbc_angular_actuator(World(), rb, false);
    // The frame's y axis has length 2, and setup demands unit axes instead of normalising them.
    EXPECT_FALSE(rbc_angular_actuator_setup(drive, 1.0f, {{{1, 0, 0}, {0, 2, 0}, {0, 0, 1}}, {0, 0, 0}}));
    EXPECT_EQ(WarningsWith("'fabsf(ny - 1.0f) < 0.001f'"), 1);
    // Strengths the rows' bounds cannot take.
    for (const float strength : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(rbc_angular_actuator_setup(drive, strength, PoseAt({0, 0, 0}))) << strength;
    // NaN fails the comparison by itself, but infinity would pass it, so setup must also reject
    // values that are not finite. All three are reported under the same text.
    EXPECT_EQ(WarningsWith("'strength >= 0.0f'"), 3);
    ASSERT_TRUE(rbc_angular_actuator_setup(drive, 0.0f, PoseAt({0, 0, 0})));
    {
        // No strength: three rows that cannot push.
        SolverProbe probe(sys, rb);
        ASSERT_EQ(probe.solver.m_angulars.m_count, 3);
        for (pulse_sum_angular *row = probe.solver.m_angulars.m_head; row; row = row->m_next) {
            EXPECT_EQ(row->m_pulse_sum_min, 0.0f);
            EXPECT_EQ(row->m_pulse_sum_max, 0.0f);
        }
    }
    drive->m_strength = 1e6f;
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    // A turn of 0.3 radians about z, to be made in a run of 0.1, which needs a drive velocity of 3
    // radians per second.
    drive->m_target_frame = {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}, {0, 0, 0}};
    phys_run(0.1f);
    // Compared byte for byte: the frame must end as the target itself, not as a sum of small turns
    // that carries rounding error.
    EXPECT_EQ(std::memcmp(&drive->m_frame, &drive->m_target_frame, sizeof(drive->m_frame)), 0);
    EXPECT_NEAR(drive->m_drive_a_vel.z, 3.0f, 1e-4f);
    // The body turned with the frame about z.
    EXPECT_GT(rb->m_xform.m_axes.x.y, 0.1f);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysJoints, UprightMeasuresTheAngleOfItsTarget)
{
    rigid_body *rb = world.AddBody({0, 0, 0});
    rbc_upright *upright = phys_create_rbc_upright(rb, World(), false);
    upright->m_axis = phys_vec3(0, 0, 1);
    upright->m_dir_a = phys_vec3(0, 1, 0);
    upright->m_dir_b = phys_vec3(1, 0, 0);
    upright->m_reference = phys_vec3(1, 0, 0);
    // Going to a direction and back must return the same angle. The negative value checks the
    // sign, and 2.0 checks an angle beyond a quarter turn.
    for (float theta : {0.5f, -1.0f, 2.0f}) {
        upright->m_target_dir = rbc_upright_direction_at_angle(upright, theta);
        EXPECT_NEAR(rbc_upright_measure_angle(upright), theta, 1e-5f) << theta;
    }
    // Setting a reference turns the body so that it meets the target at once.
    upright->m_enabled = 1;
    upright->m_target_dir = phys_vec3(0, 1, 0);
    // The target has to be in place first, because this call turns the body immediately, without a
    // run. The body's x axis must swing a quarter turn onto y.
    rbc_upright_set_reference(upright, {1, 0, 0});
    EXPECT_NEAR(rb->m_xform.m_axes.x.y, 1.0f, 1e-5f);
    phys_run(0.05f);
    EXPECT_EQ(upright->m_time, 0.05f);
    // The run stores the angle it ends with, so a fresh measurement has to agree with it.
    EXPECT_NEAR(upright->m_angle, rbc_upright_measure_angle(upright), 1e-6f);
}

TEST_F(PhysJoints, CustomOrientationOnItsBackUsesFullUprightLimits)
{
    rigid_body *rb = world.AddBody({0, 0, 0});
    rb->m_xform.m_axes = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}; // rolled onto its back
    rbc_custom_orientation *keeper = phys_create_rbc_custom_orientation(rb, World(), false);
    EXPECT_EQ(keeper->m_align_strength, 50.0f);
    EXPECT_EQ(keeper->m_upright_strength, 50.0f);
    keeper->m_upright_enabled = 1;
    SolverProbe probe(sys, rb);
    const float h = probe.solver.m_delta_t;
    // Alignment about two axes, then the two upright rows; no yaw damping without a contact.
    ASSERT_EQ(probe.solver.m_angulars.m_count, 4);
    // Skips the two alignment rows. The count asserted above guarantees that none of these links
    // is null.
    const pulse_sum_angular *upright1 = probe.solver.m_angulars.m_head->m_next->m_next;
    // Each limit is strength times a factor times the sub-step length, so it is an impulse. With h
    // at 0.05 the two would be 75 and 250.
    EXPECT_EQ(upright1->m_pulse_sum_max, 50.0f * 30.0f * h);
    EXPECT_EQ(upright1->m_next->m_pulse_sum_max, 50.0f * 100.0f * h);
}

TEST_F(PhysJoints, CustomPathRows)
{
    phys_transform pose = PoseAt({0, 0, 0});
    user_rigid_body *carrier = world.AddUserBody(&pose);
    rigid_body *rb = world.AddBody({5, 0, 0});
    rbc_custom_path *path = phys_create_rbc_custom_path(rb, carrier, false);
    path->m_spring_strength = 1.0f;
    {
        SolverProbe probe(sys, rb); // no carrier body: reported, and no rows
        EXPECT_EQ(probe.solver.m_normals.m_count + probe.solver.m_angulars.m_count, 0);
    }
    EXPECT_TRUE(capture.AnyFatalContains("m_urb"));
    // Drops the expected report, so that the last check covers only what happens once the carrier
    // is set.
    capture.fatals.clear();
    // Passing the carrier at creation is not enough: the joint builds its rows from this field,
    // which has to be set separately.
    path->m_urb = carrier;
    {
        SolverProbe probe(sys, rb);
        EXPECT_EQ(probe.solver.m_normals.m_count, 2);
        EXPECT_EQ(probe.solver.m_angulars.m_count, 1); // heading; upright bodies have no tilt row
    }
    // A half turn about z keeps the body upright, so only its heading is wrong. Facing backwards,
    // it gets no heading row at all.
    rb->m_xform.m_axes = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}; // facing against the carrier
    {
        SolverProbe probe(sys, rb);
        EXPECT_EQ(probe.solver.m_angulars.m_count, 0);
    }
    EXPECT_TRUE(capture.fatals.empty());
}

} // namespace
