/*
 * Sets up and builds the rows of a ragdoll joint: a point joint with optional friction, plus a
 * hinge form, a cone form or both. The setters normalize and check their input and store it in
 * body space, with twist limits as directions on body 2 and cone limits as axes on body 1. The
 * build function rotates these into world space from the current poses and adds rows for the parts
 * the flags select. Both forms share the axes, the twist reference and the twist limits, so the
 * form set last determines them. Limit and alignment rows come from the helpers used by the
 * generic joints.
 */
#include <cmath>

#include "zk/physics/include/constraint_solver/pulse_sum_constraint_solver.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/include/rbc_defs/rbc_ragdoll.h"
#include "zk/physics/source/rbc_def_rows.h"

using rbint::world_vector;

static const phys_vec3 k_zero(0.0f, 0.0f, 0.0f);
static const char k_ragdoll_refused[] = "rbc_ragdoll set-up refused";

// Below this angle a cone limit's row is built only once the axis nears the rim.
#define RBC_CONE_NEAR 0.04363323f

void rbc_ragdoll_set_anchors(rbc_ragdoll *rbc, const phys_vec3 &anchor1, const phys_vec3 &anchor2)
{
    rbc->m_anchor1 = anchor1;
    rbc->m_anchor2 = anchor2;
}

// The output is written only after the input has been accepted, so a refused vector leaves the old
// value in place.
bool rbc_ragdoll_set_unit_vector(phys_vec3 *out, const phys_vec3 &v)
{
    phys_vec3 unit;
    if (!PHYS_INPUT_NORMALIZE(&unit, v, k_ragdoll_refused))
        return false;
    phys_check_unit(unit);
    *out = unit;
    return true;
}

// Depends on m_axis1 and has to run again whenever that axis changes on a hinge; otherwise the
// alignment rows would act about directions that are no longer across it.
static void rbc_ragdoll_set_perpendiculars(rbc_ragdoll *rbc)
{
    rbc->m_hinge_perp1 = phys_perpendicular_unit(rbc->m_axis1);
    rbc->m_hinge_perp2 = phys_cross(rbc->m_axis1, rbc->m_hinge_perp1);
}

// Body 2's twist reference turned about its axis by each angle.
static void rbc_ragdoll_store_twist_limits(rbc_ragdoll *rbc, const phys_vec3 &twist_ref2, float lower_angle,
                                           float upper_angle)
{
    // Turns about the stored m_axis2, so that axis must be set first. The result is normalized
    // here, which is why callers can pass the reference at its original length.
    phys_normalize(&rbc->m_twist_limit1, rbc_rotated_about(rbc->m_axis2, lower_angle, twist_ref2));
    phys_normalize(&rbc->m_twist_limit2, rbc_rotated_about(rbc->m_axis2, upper_angle, twist_ref2));
}

// The hinge and the cone forms share their axes and twist range.
static bool rbc_ragdoll_set_form(rbc_ragdoll *rbc, uint32_t form, const phys_vec3 &axis1, const phys_vec3 &axis2,
                                 const phys_vec3 &twist_ref, const phys_vec3 &twist_ref2, float lower_angle,
                                 float upper_angle)
{
    // The four inputs are normalized into locals first, so one refusal leaves the joint unchanged.
    phys_vec3 unit_axis1, unit_axis2, unit_ref, unit_ref2;
    if (!PHYS_INPUT_NORMALIZE(&unit_axis1, axis1, k_ragdoll_refused) ||
        !PHYS_INPUT_NORMALIZE(&unit_axis2, axis2, k_ragdoll_refused) ||
        !PHYS_INPUT_NORMALIZE(&unit_ref, twist_ref, k_ragdoll_refused) ||
        !PHYS_INPUT_NORMALIZE(&unit_ref2, twist_ref2, k_ragdoll_refused))
        return false;
    rbc->m_axis1 = unit_axis1;
    rbc->m_axis2 = unit_axis2;
    rbc->m_twist_ref = unit_ref;
    // The form is added to the flags and does not replace another. Setting a hinge and then a cone
    // keeps both bits, and the build function then adds the rows of both forms.
    rbc->m_flags |= form;
    if (form == rbc_ragdoll::FLAG_HINGE)
        rbc_ragdoll_set_perpendiculars(rbc);
    rbc_ragdoll_store_twist_limits(rbc, twist_ref2, lower_angle, upper_angle);
    return true;
}

bool rbc_ragdoll_set_hinge(rbc_ragdoll *rbc, const phys_vec3 &axis1, const phys_vec3 &axis2,
                           const phys_vec3 &twist_ref, const phys_vec3 &twist_ref2, float lower_angle,
                           float upper_angle)
{
    return rbc_ragdoll_set_form(rbc, rbc_ragdoll::FLAG_HINGE, axis1, axis2, twist_ref, twist_ref2, lower_angle,
                                upper_angle);
}

bool rbc_ragdoll_set_cone_joint(rbc_ragdoll *rbc, const phys_vec3 &axis1, const phys_vec3 &axis2,
                                const phys_vec3 &twist_ref, const phys_vec3 &twist_ref2, float lower_angle,
                                float upper_angle)
{
    return rbc_ragdoll_set_form(rbc, rbc_ragdoll::FLAG_CONE, axis1, axis2, twist_ref, twist_ref2, lower_angle,
                                upper_angle);
}

static void rbc_joint_limit_set_angle(rbc_joint_limit *limit, float theta_limit)
{
    // The sine and cosine place the rim direction in the cone rows: a limit of 0.5 stores 0.878
    // and 0.479.
    limit->m_cos = std::cos(theta_limit);
    limit->m_sin = std::sin(theta_limit);
    limit->m_cos_inner = std::cos(std::fmin(theta_limit - RBC_CONE_NEAR, 0.0f));
}

static bool rbc_joint_limit_angle_usable(float theta_limit)
{
    // Zero is refused because its sine would be zero, and the cone rows divide by that sine. NaN
    // fails the comparison too.
    return PHYS_INPUT_CHECK(theta_limit > 0.0f, "theta_limit > 0.0f", k_ragdoll_refused);
}

bool rbc_ragdoll_add_joint_limit(rbc_ragdoll *rbc, const phys_vec3 &axis, float theta_limit)
{
    // A slot is taken only after the room, the angle and the axis have passed, so a refusal does
    // not use one up. The slot's position is the index rbc_ragdoll_set_joint_limit_angle expects,
    // and it also selects the row's stored impulse.
    if (!PHYS_INPUT_CHECK(rbc->m_joint_limits_count < MAX_JOINT_LIMITS, "m_joint_limits_count < MAX_JOINT_LIMITS",
                          k_ragdoll_refused) ||
        !rbc_joint_limit_angle_usable(theta_limit))
        return false;
    phys_vec3 unit_axis;
    if (!PHYS_INPUT_NORMALIZE(&unit_axis, axis, k_ragdoll_refused))
        return false;
    rbc_joint_limit *limit = &rbc->m_joint_limits[rbc->m_joint_limits_count++];
    limit->m_axis = unit_axis;
    rbc_joint_limit_set_angle(limit, theta_limit);
    return true;
}

void rbc_ragdoll_set_friction(rbc_ragdoll *rbc, float friction)
{
    rbc->m_friction = friction;
    // The flag follows the value, so friction rows are built only for a positive friction. The
    // soft form relies on this because it divides by the friction.
    if (friction > 0.0f)
        rbc->m_flags |= rbc_ragdoll::FLAG_FRICTION;
    else
        rbc->m_flags &= ~rbc_ragdoll::FLAG_FRICTION;
}

bool rbc_ragdoll_set_axis1(rbc_ragdoll *rbc, const phys_vec3 &axis1, const phys_vec3 &twist_ref)
{
    phys_vec3 unit_axis1, unit_ref;
    if (!PHYS_INPUT_NORMALIZE(&unit_axis1, axis1, k_ragdoll_refused) ||
        !PHYS_INPUT_NORMALIZE(&unit_ref, twist_ref, k_ragdoll_refused))
        return false;
    rbc->m_axis1 = unit_axis1;
    rbc->m_twist_ref = unit_ref;
    // Only the hinge form reads the perpendicular pair, so the cone form has nothing to refresh.
    // Body 2's axis and twist limits are not changed.
    if (rbc->m_flags & rbc_ragdoll::FLAG_HINGE)
        rbc_ragdoll_set_perpendiculars(rbc);
    return true;
}

bool rbc_ragdoll_set_joint_limit_angle(rbc_ragdoll *rbc, int32_t index, float theta_limit)
{
    // The index test comes first and ends the expression on failure, so the array is not reached
    // with a bad index. Only the angle changes; the limit keeps its axis.
    if (!PHYS_INPUT_CHECK(index >= 0 && index < rbc->m_joint_limits_count,
                          "index >= 0 && index < m_joint_limits_count", k_ragdoll_refused) ||
        !rbc_joint_limit_angle_usable(theta_limit))
        return false;
    rbc_joint_limit_set_angle(&rbc->m_joint_limits[index], theta_limit);
    return true;
}

bool rbc_ragdoll_set_twist_limits(rbc_ragdoll *rbc, const phys_vec3 &twist_ref2, float lower_angle,
                                  float upper_angle)
{
    // Serves only to test the input, since the helper normalizes the turned directions itself. The
    // angles are taken about the current m_axis2.
    phys_vec3 unit_ref2;
    if (!PHYS_INPUT_NORMALIZE(&unit_ref2, twist_ref2, k_ragdoll_refused))
        return false;
    rbc_ragdoll_store_twist_limits(rbc, twist_ref2, lower_angle, upper_angle);
    return true;
}

// Moves body 2 so that its anchor lands on body 1's, without changing orientation or velocity. The
// result is the squared distance moved: a shift of (3, 0, 4) returns 25. It is also zero when a
// body is missing.
float rbc_ragdoll_snap(rbc_ragdoll *rbc)
{
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    if (!b1 || !b2)
        return 0.0f;
    const phys_vec3 anchor1 = b1->position() + world_vector(b1, rbc->m_anchor1);
    const phys_vec3 anchor2 = b2->position() + world_vector(b2, rbc->m_anchor2);
    const phys_vec3 move = anchor1 - anchor2;
    b2->m_xform.m_origin = b2->m_xform.m_origin + move;
    rigid_body_check_value(b2, b2->m_xform.m_origin);
    return phys_dot(move, move);
}

// ---------------------------------------------------------------------------------------------
// Rows

static void rbc_ragdoll_friction_row(pulse_sum_constraint_solver *solver, rbc_ragdoll *rbc, const phys_vec3 &a2,
                                     float h)
{
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    phys_vec3 d = b2->a_vel - b1->a_vel;
    const float length = Vec3Length(d);
    // Friction acts along the current relative spin. When the bodies hardly turn against each
    // other that direction is unreliable, and body 2's axis is used instead.
    d = length > 0.0001f ? d * (1.0f / length) : a2;
    pulse_sum_angular *row = solver->add_angular(b1, k_zero, b2, k_zero, d, &rbc->m_ps_friction);
    if (!row)
        return;
    // The soft form resists in proportion to the spin, while the other caps the impulse. For a
    // friction of 20 and h = 0.01 these are a softness of 5 or bounds of -0.2 and 0.2.
    if (rbc->m_flags & rbc_ragdoll::FLAG_SOFT_FRICTION) {
        row->set_soft(1.0f / (h * rbc->m_friction));
    } else {
        row->set_bounds(-h * rbc->m_friction, h * rbc->m_friction);
    }
}

static void rbc_ragdoll_cone_rows(pulse_sum_constraint_solver *solver, rbc_ragdoll *rbc, const phys_vec3 &a2, float h)
{
    rigid_body *b1 = rbc->m_rb1;
    for (int32_t i = 0; i < rbc->m_joint_limits_count && i < MAX_JOINT_LIMITS; ++i) {
        const rbc_joint_limit &limit = rbc->m_joint_limits[i];
        const phys_vec3 l = world_vector(b1, limit.m_axis);
        const float c = phys_dot(l, a2);
        if (c > limit.m_cos_inner)
            continue;
        // The part of a2 across the limit axis shows which way it leans. When a2 lies along the
        // axis or opposite to it, no rim direction is nearest and the row is skipped.
        const phys_vec3 v = a2 - l * c;
        const float v_length = Vec3Length(v);
        if (v_length < 0.0001f)
            continue;
        // The rim direction nearest a2, and the axis that turns a2 away from it.
        const phys_vec3 rim = v * (limit.m_sin / v_length) + l * limit.m_cos;
        // rim and l enclose the limit angle, so dividing by its sine gives unit length. With l =
        // (0, 0, 1), a lean towards x and a limit of 0.5, rim is (0.479, 0, 0.878) and turn is (0,
        // -1, 0). The normalization below removes what rounding leaves.
        const phys_vec3 turn = phys_cross(rim, l) * (1.0f / limit.m_sin);
        const float turn_length = Vec3Length(turn);
        if (!(turn_length > 0.0f))
            continue;
        rbc_limit_row(solver, b1, rim, rbc->m_rb2, a2, turn * (1.0f / turn_length), &rbc->m_ps_cone[i], h);
    }
}

static void rbc_ragdoll_twist_rows(pulse_sum_constraint_solver *solver, rbc_ragdoll *rbc, const phys_vec3 &ref,
                                   const phys_vec3 &a2, float h)
{
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    const phys_vec3 t1 = world_vector(b2, rbc->m_twist_limit1);
    // The sine from the reference to the lower limit is negative inside the range and rises to
    // zero at the limit, so the row appears shortly before contact. The upper test mirrors it with
    // the opposite axis sign, and a narrow range can have both rows.
    if (phys_dot(a2, phys_cross(ref, t1)) >= -RBC_LIMIT_NEAR)
        rbc_limit_row(solver, b1, ref, b2, t1, -a2, &rbc->m_ps_twist[0], h);
    const phys_vec3 t2 = world_vector(b2, rbc->m_twist_limit2);
    if (phys_dot(a2, phys_cross(ref, t2)) <= RBC_LIMIT_NEAR)
        rbc_limit_row(solver, b1, ref, b2, t2, a2, &rbc->m_ps_twist[1], h);
}

void rbc_ragdoll_build_rows(pulse_sum_constraint_solver *solver, rbc_base *base, float h)
{
    rbc_ragdoll *rbc = static_cast<rbc_ragdoll *>(base);
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    solver->add_point(b1, world_vector(b1, rbc->m_anchor1), b2, world_vector(b2, rbc->m_anchor2), rbc->m_ps_point, h,
                      false, 0.0f, 0.0f);
    const phys_vec3 a1 = world_vector(b1, rbc->m_axis1);
    const phys_vec3 a2 = world_vector(b2, rbc->m_axis2);
    if (rbc->m_flags & rbc_ragdoll::FLAG_FRICTION)
        rbc_ragdoll_friction_row(solver, rbc, a2, h);
    if (rbc->m_flags & rbc_ragdoll::FLAG_HINGE) {
        rbc_alignment_pair(solver, b1, b2, a1, a2, world_vector(b1, rbc->m_hinge_perp1),
                           world_vector(b1, rbc->m_hinge_perp2), &rbc->m_ps_hinge[0], &rbc->m_ps_hinge[1], h);
        rbc_ragdoll_twist_rows(solver, rbc, world_vector(b1, rbc->m_twist_ref), a2, h);
    }
    if (rbc->m_flags & rbc_ragdoll::FLAG_CONE) {
        // This flag drops the cone rows alone; the twist limits below still apply.
        if (!(rbc->m_flags & rbc_ragdoll::FLAG_CONE_LIMITS_DISABLED))
            rbc_ragdoll_cone_rows(solver, rbc, a2, h);
        // The reference follows body 1's axis onto body 2's.
        phys_mat33 swing;
        // Swinging the reference by the turn that takes a1 onto a2 removes the bend of the joint,
        // so only twist about a2 is measured. The hinge form skips this because its alignment rows
        // hold the two axes together.
        phys_rotation_between(&swing, a1, a2);
        const phys_vec3 ref = phys_mat33_apply(swing, world_vector(b1, rbc->m_twist_ref));
        rbc_ragdoll_twist_rows(solver, rbc, ref, a2, h);
    }
}

// Clears stored row impulses only; anchors, axes, limits and flags keep their values.
void rbc_ragdoll_zero_warm_start(rbc_base *base)
{
    rbc_ragdoll *rbc = static_cast<rbc_ragdoll *>(base);
    rbc->m_ps_point[0] = rbc->m_ps_point[1] = rbc->m_ps_point[2] = 0.0f;
    rbc->m_ps_friction = 0.0f;
    rbc->m_ps_hinge[0] = rbc->m_ps_hinge[1] = 0.0f;
    rbc->m_ps_twist[0] = rbc->m_ps_twist[1] = 0.0f;
    rbc->m_ps_cone[0] = rbc->m_ps_cone[1] = 0.0f;
}
