/*
 * Sets up and builds solver rows for five joints: point, distance, hinge, angular actuator and
 * upright. Set-up stores anchors, axes and limits mostly in body space, and the build functions
 * turn them into world space with the bodies' current poses. The distance joint and the actuator
 * also move their limit or frame during a run: the prepare function derives a rate, the rows use
 * it, the after-sub-step function advances the stored value by it, and the finish function stores
 * the exact end value. Each row has its own float in the joint, which the zero functions clear.
 * The limit and alignment helpers are shared with the ragdoll joint.
 */
#include <cmath>

#include "zk/physics/include/constraint_solver/pulse_sum_constraint_solver.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/include/rbc_defs/rbc_joints.h"
#include "zk/physics/include/rigid_body.h"
#include "zk/physics/source/rbc_def_rows.h"

using rbint::world_vector;

static const phys_vec3 k_zero(0.0f, 0.0f, 0.0f);

// Fastest a limit or distance row pushes an overlap out.
#define RBC_DIST_MAX_CORRECTION 1700.0f
// Used for angular rows, so it caps a turning rate where the distance cap limits a linear speed.
#define RBC_LIMIT_MAX_CORRECTION 5.0f

// Distance limits of a game definition that contradict each other, at most twice per run.
static phys_limited_warning s_dist_limits(0, 2, true);

// ---------------------------------------------------------------------------------------------
// Set-up

void rbc_point_set_anchors(rbc_point *rbc, const phys_vec3 &anchor1, const phys_vec3 &anchor2)
{
    // Anchors are offsets in each body's own frame, which the row builder rotates into world
    // space. The stored impulses are not touched here.
    rbc->m_anchor1 = anchor1;
    rbc->m_anchor2 = anchor2;
}

// Making the target maximum equal to the maximum gives a rate of zero until a caller changes the
// target. The flags are assigned as a whole, so a side-anchor choice has to be made after this
// call, and the zero side stiffness keeps the side row off. Contradicting limits are accepted here
// and only warned about when rows are built.
void rbc_dist_setup(rbc_dist *rbc, const phys_vec3 &anchor1, const phys_vec3 &anchor2, float min_distance,
                    float max_distance)
{
    rbc->m_anchor1 = anchor1;
    rbc->m_anchor2 = anchor2;
    rbc->m_min_distance = min_distance;
    rbc->m_max_distance = max_distance;
    rbc->m_target_max_distance = max_distance;
    rbc->m_rate = 0.0f;
    rbc->m_side_stiffness = 0.0f;
    rbc->m_flags = rbc_dist::FLAG_ENABLED;
}

// Passes the axis as an angular velocity and the angle as its duration, so the axis must have unit
// length: a unit axis with 0.5 turns v by half a radian.
phys_vec3 rbc_rotated_about(const phys_vec3 &axis, float angle, const phys_vec3 &v)
{
    phys_mat33 rotation;
    RotationFromAngularVelocity(&rotation, axis, angle, 1000.0f);
    return phys_mat33_apply(rotation, v);
}

// Checks its directions before writing anything, so a refusal leaves the hinge as it was. The
// flags are then cleared, which means the nearest-limit and no-anchor options must be set after
// this call.
bool rbc_hinge_setup(rbc_hinge *rbc, const phys_vec3 &anchor1, const phys_vec3 &anchor2, const phys_vec3 &axis1,
                     const phys_vec3 &axis2, const phys_vec3 &ref1, const phys_vec3 &ref2, float lower_angle,
                     float upper_angle, float friction)
{
    static const char message[] = "rbc_hinge set-up refused";
    phys_vec3 unit_axis1, unit_axis2, unit_ref1, unit_ref2;
    if (!PHYS_INPUT_NORMALIZE(&unit_axis1, axis1, message) || !PHYS_INPUT_NORMALIZE(&unit_axis2, axis2, message) ||
        !PHYS_INPUT_NORMALIZE(&unit_ref1, ref1, message) || !PHYS_INPUT_NORMALIZE(&unit_ref2, ref2, message))
        return false;
    if (!PHYS_INPUT_CHECK(!phys_perpendicular_failure(unit_axis1, unit_ref1), "fabsf(d) < 0.001f", message))
        return false;
    rbc->m_flags = 0;
    rbc->m_anchor1 = anchor1;
    rbc->m_anchor2 = anchor2;
    rbc->m_axis1 = unit_axis1;
    rbc->m_axis2 = unit_axis2;
    rbc->m_ref1 = unit_ref1;
    // u and w span the plane across axis 1 in body 1's frame; the alignment rows act about these
    // two directions.
    rbc->m_u = phys_perpendicular_unit(unit_axis1);
    rbc->m_w = phys_cross(unit_axis1, rbc->m_u);
    // Each limit is body 2's reference turned about its axis. ref2 may have any usable length
    // because the result is normalized after the turn.
    phys_normalize(&rbc->m_lower2, rbc_rotated_about(unit_axis2, lower_angle, ref2));
    phys_normalize(&rbc->m_upper2, rbc_rotated_about(unit_axis2, upper_angle, ref2));
    rbc->m_friction = friction;
    phys_check_unit(rbc->m_u);
    phys_check_unit(rbc->m_w);
    phys_check_perpendicular(rbc->m_u, rbc->m_w);
    return true;
}

// A null failure means the checks passed. The strength must be finite and not negative because the
// rows use it as a symmetric bound, and NaN fails the comparison too. Target and frame start
// equal, so nothing is driven until a caller changes the target.
bool rbc_angular_actuator_setup(rbc_angular_actuator *rbc, float strength, const phys_transform &frame)
{
    const char *failure = phys_orthonormal_failure(frame.m_axes);
    // The rows' bounds are -strength..strength.
    if (!failure && !(strength >= 0.0f && std::isfinite(strength)))
        failure = "strength >= 0.0f";
    if (!PHYS_INPUT_CHECK(!failure, failure ? failure : "", "rbc_angular_actuator set-up refused"))
        return false;
    rbc->m_strength = strength;
    rbc->m_strength_scale = 1.0f;
    rbc->m_frame = frame;
    rbc->m_target_frame = frame;
    rbc->m_drive_a_vel = k_zero;
    rbc->m_enabled = 1;
    return true;
}

// Gives m_dir_b at angle zero and -m_dir_a at a quarter turn. rbc_upright_measure_angle uses the
// same signs, so for perpendicular unit directions it recovers the angle used here.
phys_vec3 rbc_upright_direction_at_angle(const rbc_upright *rbc, float theta)
{
    return rbc->m_dir_b * std::cos(theta) - rbc->m_dir_a * std::sin(theta);
}

float rbc_upright_measure_angle(const rbc_upright *rbc)
{
    const rigid_body *b1 = rbc->m_rb1;
    if (!b1)
        return 0.0f;
    // Brings the target direction into body 1's frame, where m_dir_a and m_dir_b live. Components
    // of cos 0.5 along m_dir_b and -sin 0.5 along m_dir_a give an angle of 0.5.
    const phys_vec3 v = phys_mat33_apply(b1->m_xform.m_axes, rbc->m_target_dir);
    const float f = phys_dot(v, rbc->m_dir_b);
    const float g = -phys_dot(v, rbc->m_dir_a);
    // When the direction has almost no part in the plane of the two vectors the angle is
    // undefined, and zero is returned. Otherwise the result lies between -pi and pi.
    return f * f + g * g > 1e-8f ? std::atan2(g, f) : 0.0f;
}

// Stores the reference even when the constraint is disabled or has no body. Otherwise it also
// turns body 1 at once, so that the reference points along the target; the body's origin and
// velocities keep their values.
void rbc_upright_set_reference(rbc_upright *rbc, const phys_vec3 &reference)
{
    rbc->m_reference = reference;
    rigid_body *b1 = rbc->m_rb1;
    if (!rbc->m_enabled || !b1)
        return;
    const phys_vec3 axis = world_vector(b1, rbc->m_axis);
    // Drops the part of the target along the axis, which a turn about that axis could not reach. A
    // target parallel to the axis leaves nothing to aim at, and the body is then not turned.
    const phys_vec3 target = rbc->m_target_dir - axis * phys_dot(rbc->m_target_dir, axis);
    const float target_length = Vec3Length(target);
    const phys_vec3 world_ref = world_vector(b1, reference);
    const float ref_length = Vec3Length(world_ref);
    if (target_length <= 0.00001f || !(ref_length > 0.0f))
        return;
    phys_mat33 rotation;
    phys_rotation_between(&rotation, world_ref * (1.0f / ref_length), target * (1.0f / target_length));
    phys_mat33_mul(&b1->m_xform.m_axes, rotation, b1->m_xform.m_axes);
    rigid_body_check_value(b1, b1->m_xform.m_origin);
}

// ---------------------------------------------------------------------------------------------
// Per run

void rbc_dist_prepare_run(rbc_dist *rbc, float delta_t)
{
    // delta_t must not be zero. Going from 10 to 12 over 0.5 gives a rate of 4, and four sub-steps
    // of 0.125 then add 0.5 each.
    rbc->m_rate = (rbc->m_target_max_distance - rbc->m_max_distance) / delta_t;
}

void rbc_dist_finish_run(rbc_dist *rbc)
{
    // The sum of the sub-step increments can miss the target by rounding, so the exact value is
    // stored. An unchanged target then yields a rate of zero in the next run.
    rbc->m_max_distance = rbc->m_target_max_distance;
}

void rbc_angular_actuator_prepare_run(rbc_angular_actuator *rbc, float delta_t)
{
    // Only the turning between the frames is driven: the origins are cleared before the poses are
    // compared, and the linear velocity is discarded.
    rbc->m_frame.m_origin = k_zero;
    rbc->m_target_frame.m_origin = k_zero;
    phys_vec3 t_vel;
    phys_velocity_between_poses(rbc->m_frame, rbc->m_target_frame, delta_t, &t_vel, &rbc->m_drive_a_vel);
}

void rbc_angular_actuator_finish_run(rbc_angular_actuator *rbc)
{
    // Replaces the frame that was turned sub-step by sub-step, so rounding does not build up from
    // run to run.
    rbc->m_frame = rbc->m_target_frame;
}

// ---------------------------------------------------------------------------------------------
// Rows

void rbc_point_build_rows(pulse_sum_constraint_solver *solver, rbc_base *base, float h)
{
    rbc_point *rbc = static_cast<rbc_point *>(base);
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    solver->add_point(b1, world_vector(b1, rbc->m_anchor1), b2, world_vector(b2, rbc->m_anchor2), rbc->m_impulse, h,
                      rbc->m_spring != 0, rbc->m_spring_k, rbc->m_spring_c);
}

void rbc_point_zero_warm_start(rbc_base *base)
{
    rbc_point *rbc = static_cast<rbc_point *>(base);
    rbc->m_impulse[0] = rbc->m_impulse[1] = rbc->m_impulse[2] = 0.0f;
}

void rbc_point_after_step(pulse_sum_constraint_solver *, rbc_base *base)
{
    rbc_point *rbc = static_cast<rbc_point *>(base);
    // Kept squared to save a root, so it has to be compared with a squared threshold: impulses (3,
    // 4, 0) give 25.
    rbc->m_impulse_sq = phys_sqr(rbc->m_impulse[0]) + phys_sqr(rbc->m_impulse[1]) + phys_sqr(rbc->m_impulse[2]);
}

// The side row's direction: the velocity across the joint, else the way the maximum row's
// impulse moves the points across it. False when neither has a usable length.
static bool rbc_dist_side_direction(const pulse_sum_normal *max_row, const phys_vec3 &n, phys_vec3 *dir)
{
    phys_vec3 v = max_row->relative_velocity();
    // Removing the part along n keeps the side row from working against the distance rows. This
    // relies on n having unit length.
    v = v - n * phys_dot(v, n);
    float length = Vec3Length(v);
    if (length < 0.0001f) {
        v = max_row->impulse_response();
        v = v - n * phys_dot(v, n);
        length = Vec3Length(v);
        if (length <= 0.0001f)
            return false;
    }
    *dir = v * (1.0f / length);
    return true;
}

static void rbc_dist_side_row(pulse_sum_constraint_solver *solver, rbc_dist *rbc, const pulse_sum_normal *max_row,
                              const phys_vec3 &n, const phys_vec3 &p1, const phys_vec3 &p2, float h)
{
    phys_vec3 dir;
    if (!rbc_dist_side_direction(max_row, n, &dir))
        return;
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    // Both bodies are held at the same world point, each with its own lever arm from its position,
    // and the flag decides which anchor supplies that point.
    const phys_vec3 p = (rbc->m_flags & rbc_dist::FLAG_SIDE_AT_ANCHOR2) ? p2 : p1;
    // A stiffness of 20 with h = 0.01 gives a softness of 5. The caller admits only stiffnesses
    // above 0.00001, which keeps this division finite.
    if (pulse_sum_normal *row = solver->add_normal(b1, p - b1->position(), b2, p - b2->position(), dir, &rbc->m_ps_side))
        row->set_soft(1.0f / (h * rbc->m_side_stiffness));
}

void rbc_dist_build_rows(pulse_sum_constraint_solver *solver, rbc_base *base, float h)
{
    rbc_dist *rbc = static_cast<rbc_dist *>(base);
    if (!(rbc->m_flags & rbc_dist::FLAG_ENABLED))
        return;
    // These warnings do not stop the rows from being built.
    PHYS_LIMITED_WARNING(s_dist_limits, __FILE__, rbc->m_min_distance >= 0.0f, "m_min_distance >= 0.0f", "");
    PHYS_LIMITED_WARNING(s_dist_limits, __FILE__, rbc->m_min_distance <= rbc->m_max_distance,
                         "m_min_distance <= m_max_distance", "");
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    const phys_vec3 r1 = world_vector(b1, rbc->m_anchor1);
    const phys_vec3 r2 = world_vector(b2, rbc->m_anchor2);
    const phys_vec3 p1 = b1->position() + r1;
    const phys_vec3 p2 = b2->position() + r2;
    const phys_vec3 d = p2 - p1;
    const float length_sq = phys_dot(d, d);
    // Points closer than about 0.001 give no reliable direction, so the joint adds no rows for
    // this sub-step.
    if (length_sq < 1.0000001e-6f)
        return;
    const phys_vec3 n = d * (1.0f / std::sqrt(length_sq));

    // Reversing the direction and negating the limit lets the maximum take the same one-sided form
    // as the minimum: a length of at most 10 along n is a value of at least -10 along -n.
    pulse_sum_normal *max_row = solver->add_normal(b1, r1, b2, r2, -n, &rbc->m_ps_max);
    if (max_row) {
        max_row->set_bounds(-PULSE_SUM_UNBOUNDED, 0.0f);
        max_row->set_limit_target(h, -rbc->m_max_distance, RBC_DIST_MAX_CORRECTION);
        // Added on top of the limit target, so it has to follow set_limit_target. It lets the row
        // account for the maximum's own movement during the run.
        max_row->m_target += rbc->m_rate;
    }
    if (rbc->m_min_distance > 0.01f) {
        if (pulse_sum_normal *min_row = solver->add_normal(b1, r1, b2, r2, n, &rbc->m_ps_min)) {
            min_row->set_bounds(-PULSE_SUM_UNBOUNDED, 0.0f);
            min_row->set_limit_target(h, rbc->m_min_distance, RBC_DIST_MAX_CORRECTION);
        }
    }
    // The side row acts only within 0.1 of the maximum, compared as squares: for a maximum of 10
    // the squared length must lie between 98.01 and 102.01. It also needs the maximum row, whose
    // velocity or impulse response gives the direction.
    const float near_sq = phys_sqr(rbc->m_max_distance - 0.1f);
    const float far_sq = phys_sqr(rbc->m_max_distance + 0.1f);
    if (max_row && rbc->m_side_stiffness > 0.00001f && near_sq <= length_sq && length_sq <= far_sq)
        rbc_dist_side_row(solver, rbc, max_row, n, p1, p2, h);
}

void rbc_dist_zero_warm_start(rbc_base *base)
{
    rbc_dist *rbc = static_cast<rbc_dist *>(base);
    rbc->m_ps_max = rbc->m_ps_min = rbc->m_ps_side = 0.0f;
}

void rbc_dist_after_sub_step(rbc_base *base, float h)
{
    rbc_dist *rbc = static_cast<rbc_dist *>(base);
    rbc->m_max_distance += rbc->m_rate * h;
}

// Holds a1 and a2 together by locking the turn about two directions across the axis, which leaves
// twisting about the axis free. u and w should therefore be perpendicular to it and to each other.
void rbc_alignment_pair(pulse_sum_constraint_solver *solver, rigid_body *b1, rigid_body *b2, const phys_vec3 &a1,
                        const phys_vec3 &a2, const phys_vec3 &u, const phys_vec3 &w, float *cache_u, float *cache_w,
                        float h)
{
    if (pulse_sum_angular *row = solver->add_angular(b1, a1, b2, a2, u, cache_u))
        row->lock(h);
    if (pulse_sum_angular *row = solver->add_angular(b1, a1, b2, a2, w, cache_w))
        row->lock(h);
}

// Stops u from turning past w in one sense only. The caller chooses that sense through the sign of
// the axis: lower limits pass the negated joint axis and upper limits the axis itself.
void rbc_limit_row(pulse_sum_constraint_solver *solver, rigid_body *b1, const phys_vec3 &u, rigid_body *b2,
                   const phys_vec3 &w, const phys_vec3 &axis, float *cache, float h)
{
    if (pulse_sum_angular *row = solver->add_angular(b1, u, b2, w, axis, cache)) {
        row->set_bounds(-PULSE_SUM_UNBOUNDED, 0.0f);
        row->set_limit_target(h, 0.0f, RBC_LIMIT_MAX_CORRECTION);
    }
}

// Which of the hinge's limits act this sub-step.
static void rbc_hinge_pick_limits(rbc_hinge *rbc, const phys_vec3 &a2, const phys_vec3 &r, const phys_vec3 &l,
                                  const phys_vec3 &t)
{
    bool lower, upper;
    // In nearest mode exactly one limit acts, the one whose direction has the larger cosine with
    // the reference; a tie goes to the lower limit.
    if (rbc->m_flags & rbc_hinge::FLAG_NEAREST_LIMIT) {
        lower = phys_dot(r, t) <= phys_dot(r, l);
        upper = !lower;
    } else {
        // These values are sines of the angle from the reference to each limit about the axis.
        // With limits at -0.5 and 1.0 and the hinge at 0 they are -0.479 and 0.841; each limit
        // switches on when its sine comes near zero or passes it, so both can act at once.
        lower = phys_dot(a2, phys_cross(r, l)) >= -RBC_LIMIT_NEAR;
        upper = phys_dot(a2, phys_cross(r, t)) <= RBC_LIMIT_NEAR;
    }
    // Both bits are rewritten on every pick, while the other flags stay as the caller set them.
    rbc->m_flags = lower ? rbc->m_flags | rbc_hinge::FLAG_LOWER_LIMIT : rbc->m_flags & ~rbc_hinge::FLAG_LOWER_LIMIT;
    rbc->m_flags = upper ? rbc->m_flags | rbc_hinge::FLAG_UPPER_LIMIT : rbc->m_flags & ~rbc_hinge::FLAG_UPPER_LIMIT;
}

void rbc_hinge_build_rows(pulse_sum_constraint_solver *solver, rbc_base *base, float h)
{
    rbc_hinge *rbc = static_cast<rbc_hinge *>(base);
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    if (!(rbc->m_flags & rbc_hinge::FLAG_NO_ANCHOR))
        solver->add_point(b1, world_vector(b1, rbc->m_anchor1), b2, world_vector(b2, rbc->m_anchor2), rbc->m_ps_point,
                          h, false, 0.0f, 0.0f);
    const phys_vec3 a1 = world_vector(b1, rbc->m_axis1);
    const phys_vec3 a2 = world_vector(b2, rbc->m_axis2);
    rbc_alignment_pair(solver, b1, b2, a1, a2, world_vector(b1, rbc->m_u), world_vector(b1, rbc->m_w),
                       &rbc->m_ps_lock_u, &rbc->m_ps_lock_w, h);
    if (rbc->m_friction > 0.00001f) {
        // Friction resists turning and has no angle to hold, so both directions are zero. A
        // friction of 6 with h = 0.01 allows impulses between -0.06 and 0.06.
        if (pulse_sum_angular *row = solver->add_angular(b1, k_zero, b2, k_zero, a2, &rbc->m_ps_friction))
            row->set_bounds(-h * rbc->m_friction, h * rbc->m_friction);
    }
    const phys_vec3 r = world_vector(b1, rbc->m_ref1);
    const phys_vec3 l = world_vector(b2, rbc->m_lower2);
    const phys_vec3 t = world_vector(b2, rbc->m_upper2);
    // Must run before the two tests below, which read the flags it writes.
    rbc_hinge_pick_limits(rbc, a2, r, l, t);
    if (rbc->m_flags & rbc_hinge::FLAG_LOWER_LIMIT)
        rbc_limit_row(solver, b1, r, b2, l, -a2, &rbc->m_ps_lower, h);
    if (rbc->m_flags & rbc_hinge::FLAG_UPPER_LIMIT)
        rbc_limit_row(solver, b1, r, b2, t, a2, &rbc->m_ps_upper, h);
}

void rbc_hinge_zero_warm_start(rbc_base *base)
{
    rbc_hinge *rbc = static_cast<rbc_hinge *>(base);
    rbc->m_ps_point[0] = rbc->m_ps_point[1] = rbc->m_ps_point[2] = 0.0f;
    rbc->m_ps_lock_u = rbc->m_ps_lock_w = rbc->m_ps_friction = rbc->m_ps_lower = rbc->m_ps_upper = 0.0f;
}

void rbc_angular_actuator_build_rows(pulse_sum_constraint_solver *solver, rbc_base *base, float h)
{
    rbc_angular_actuator *rbc = static_cast<rbc_angular_actuator *>(base);
    if (!rbc->m_enabled)
        return;
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    const phys_vec3 f[3] = {world_vector(b1, rbc->m_frame.m_axes.x), world_vector(b1, rbc->m_frame.m_axes.y),
                            world_vector(b1, rbc->m_frame.m_axes.z)};
    const phys_vec3 s[3] = {b2->m_xform.m_axes.x, b2->m_xform.m_axes.y, b2->m_xform.m_axes.z};
    const phys_vec3 drive = world_vector(b1, rbc->m_drive_a_vel);
    // A strength of 50 with a scale of 1 and h = 0.01 limits each row to an impulse of 0.5.
    const float limit = rbc->m_strength * h * rbc->m_strength_scale;
    for (int k = 0; k < 3; ++k) {
        // About F(k+1), relating F(k) to S(k).
        const phys_vec3 &axis = f[(k + 1) % 3];
        pulse_sum_angular *row = solver->add_angular(b1, f[k], b2, s[k], axis, &rbc->m_ps[k]);
        if (!row)
            continue;
        row->set_bounds(-limit, limit);
        // The angle error goes into the bias and the drive velocity into the target, so following
        // the moving frame and correcting the lag behind it stay separate. The drive velocity is
        // kept in body 1's frame and was rotated to world space above.
        row->m_position_bias = -row->angle_error() / h;
        row->m_target = -phys_dot(drive, axis);
    }
}

void rbc_angular_actuator_zero_warm_start(rbc_base *base)
{
    rbc_angular_actuator *rbc = static_cast<rbc_angular_actuator *>(base);
    rbc->m_ps[0] = rbc->m_ps[1] = rbc->m_ps[2] = 0.0f;
}

void rbc_angular_actuator_after_sub_step(rbc_base *base, float h)
{
    rbc_angular_actuator *rbc = static_cast<rbc_angular_actuator *>(base);
    phys_mat33 rotation;
    // Turns the frame along with the drive so that the next sub-step measures its error against
    // the new pose. If no rotation is produced the frame stays as it is.
    if (RotationFromAngularVelocity(&rotation, rbc->m_drive_a_vel, h, 1000.0f))
        phys_mat33_mul(&rbc->m_frame.m_axes, rotation, rbc->m_frame.m_axes);
}

void rbc_upright_build_rows(pulse_sum_constraint_solver *solver, rbc_base *base, float h)
{
    rbc_upright *rbc = static_cast<rbc_upright *>(base);
    if (!rbc->m_enabled)
        return;
    // One locked row about the body's axis holds the reference on the target direction; turning
    // about other axes is not restrained here.
    rigid_body *b1 = rbc->m_rb1;
    if (pulse_sum_angular *row = solver->add_angular(b1, world_vector(b1, rbc->m_reference), rbc->m_rb2,
                                                     rbc->m_target_dir, world_vector(b1, rbc->m_axis), &rbc->m_ps))
        row->lock(h);
}

void rbc_upright_zero_warm_start(rbc_base *base)
{
    static_cast<rbc_upright *>(base)->m_ps = 0.0f;
}

void rbc_upright_after_step(pulse_sum_constraint_solver *solver, rbc_base *base)
{
    rbc_upright *rbc = static_cast<rbc_upright *>(base);
    if (!rbc->m_enabled)
        return;
    // A disabled constraint keeps both its last angle and its time. The time advances by the
    // solver's outside step, not by a sub-step length.
    rbc->m_angle = rbc_upright_measure_angle(rbc);
    rbc->m_time += solver->m_outside_delta_t;
}
