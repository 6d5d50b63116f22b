/*
 * Builds solver rows for two constraints. One steers body 1's orientation by aligning its z axis
 * with body 2's, damping its yaw after hard contacts and turning it upright; the other springs
 * body 1 towards a carrier in position, heading and tilt. The build functions read the bodies'
 * current axes, turn strengths into softness, bounds and targets that depend on the step length h,
 * and hand the solver the address of a float kept in the constraint for each row. The zero
 * functions reset those floats. Yaw damping also reads the physics system's contact list, so it
 * depends on the contact records present when the rows are built.
 */
#include <cmath>

#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/include/constraint_solver/pulse_sum_constraint_solver.h"
#include "zk/physics/include/rbc_defs/rbc_custom.h"
#include "zk/physics/source/physics_system_internal.h"

using rbint::world_vector;

static const phys_vec3 k_zero(0.0f, 0.0f, 0.0f);
static const phys_vec3 k_world_up(0.0f, 0.0f, 1.0f);

// Contacts of body 1 hit harder than this along their normals switch the yaw damping on.
#define RBC_YAW_DAMPING_HIT_SPEED 250.0f

// ---------------------------------------------------------------------------------------------
// Custom orientation

static void rbc_damping_row(pulse_sum_constraint_solver *solver, rigid_body *b1, const phys_vec3 &u, rigid_body *b2,
                            const phys_vec3 &w, const phys_vec3 &axis, float *cache, float softness)
{
    if (pulse_sum_angular *row = solver->add_angular(b1, u, b2, w, axis, cache))
        row->set_soft(softness);
}

// The hardest normal approach among the contacts whose first body is rb.
static float rbc_hardest_contact_speed(const rigid_body *rb)
{
    // Stays zero when the body has no matching contact, which the caller's speed threshold then
    // rejects.
    float speed = 0.0f;
    const phys_free_list<rbc_contact> &contacts = g_physics_system->m_list_rbc_contact;
    for (const rbc_contact *rbc = contacts.first(); rbc; rbc = contacts.next(rbc)) {
        if (rbc->m_rb1 != rb || !rbc->m_rb2)
            continue;
        // Takes the linear velocities alone, without spin, so the contacts of one pair share this
        // vector and differ only by their normals. A relative velocity of (0, 0, -300) against the
        // normal (0, 0, 1) gives 300, and fabs makes the result independent of which way the
        // normal points.
        const phys_vec3 relative = rbc->m_rb1->t_vel - rbc->m_rb2->t_vel;
        for (const contact_point_info *cpi = rbc->m_cpi_list; cpi; cpi = cpi->m_next)
            speed = std::fmax(speed, std::fabs(phys_dot(cpi->m_normal, relative)));
    }
    return speed;
}

// Runs the cheap tests first, because the speed search walks the whole contact list. The
// comparisons are negated so that a NaN strength, reference speed or hit speed also ends here.
static void rbc_custom_orientation_yaw_row(pulse_sum_constraint_solver *solver, rbc_custom_orientation *rbc, float h)
{
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    if (!(rbc->m_yaw_strength > 0.0f) || !(rbc->m_yaw_ref_speed > 0.0f) ||
        !b1->get_flag(rigid_body::FLAG_HAS_CONTACT))
        return;
    const float speed = rbc_hardest_contact_speed(b1);
    if (!(speed > RBC_YAW_DAMPING_HIT_SPEED))
        return;
    // Harder hits give a stiffer row until the reference speed is reached. With a reference of 500
    // and a hit of 300 the ratio is 0.6; a strength of 2 and h = 0.01 then give a softness of 1 /
    // (2 * 0.6 * 1000 * 0.01) = 0.083. The earlier tests keep the divisor above zero for a
    // positive h.
    const float ratio = std::fmin(speed / rbc->m_yaw_ref_speed, 1.0f);
    const phys_mat33 &r = b1->m_xform.m_axes;
    rbc_damping_row(solver, b1, r.x, b2, b2->m_xform.m_axes.x, r.z, &rbc->m_ps_yaw,
                    1.0f / (rbc->m_yaw_strength * ratio * 1000.0f * h));
}

// Limited torque about one of body 1's level axes towards world up.
static void rbc_upright_row(pulse_sum_constraint_solver *solver, rbc_custom_orientation *rbc, const phys_vec3 &up,
                            const phys_vec3 &axis, float *cache, float limit, bool positive, float h)
{
    rigid_body *b1 = rbc->m_rb1;
    pulse_sum_angular *row = solver->add_angular(b1, b1->m_xform.m_axes.z, rbc->m_rb2, up, axis, cache);
    if (!row)
        return;
    // The one-sided form only picks the half of the range that turns the body back up and sets no
    // target. The two-sided form below asks for the whole angle error to vanish within one step,
    // and the bounds keep that request to a limited torque.
    if (rbc->m_upright_one_sided) {
        row->set_bounds(positive ? 0.0f : -limit, positive ? limit : 0.0f);
        return;
    }
    row->set_bounds(-limit, limit);
    row->m_target = -(1.0f / h) * row->angle_error();
}

// Needs a non-zero gravity on body 1, since up is taken as the direction opposite to it.
static void rbc_custom_orientation_upright_rows(pulse_sum_constraint_solver *solver, rbc_custom_orientation *rbc,
                                                float h)
{
    if (!rbc->m_upright_enabled || !(rbc->m_upright_strength > 0.0f))
        return;
    const rigid_body *b1 = rbc->m_rb1;
    const float gravity = Vec3Length(b1->m_gravity);
    if (!(gravity > 0.0f))
        return; // no up without gravity
    const phys_vec3 up = b1->m_gravity * (-1.0f / gravity);
    const phys_mat33 &r = b1->m_xform.m_axes;
    const bool upside_down = r.z.z < 0.0f;
    // r.x.z and r.y.z say how far the body's x and y axes leave the horizontal, so the torque
    // limit fades to zero as the body comes level. Upside down they can be small as well, so the
    // full limit is used there.
    const float a0 = upside_down ? 1.0f : std::fabs(r.x.z);
    const float a1 = upside_down ? 1.0f : std::fabs(r.y.z);
    const float limit1 = rbc->m_upright_strength * 30.0f * h * a0;
    // A positive turn about y carries z towards x, so a raised x axis calls for the positive half.
    // A positive turn about x carries z towards -y, which is why the second call tests the
    // opposite sign.
    rbc_upright_row(solver, rbc, up, r.y, &rbc->m_ps_upright1, limit1, r.x.z >= 0.0f, h);
    float limit0 = rbc->m_upright_strength * 100.0f * h * a1;
    if (rbc->m_upright_one_sided)
        limit0 *= 0.5f;
    rbc_upright_row(solver, rbc, up, r.x, &rbc->m_ps_upright0, limit0, r.y.z <= 0.0f, h);
}

void rbc_custom_orientation_build_rows(pulse_sum_constraint_solver *solver, rbc_base *base, float h)
{
    rbc_custom_orientation *rbc = static_cast<rbc_custom_orientation *>(base);
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    const phys_mat33 &r = b1->m_xform.m_axes;
    if (rbc->m_align_strength > 0.0f) {
        // A strength of 5 with h = 0.01 gives a softness of 2; doubling the strength halves it.
        // The two rows, about body 1's y and x axes, leave turning about z to the yaw row.
        const float softness = 1.0f / (10.0f * rbc->m_align_strength * h);
        const phys_vec3 &s2 = b2->m_xform.m_axes.z;
        rbc_damping_row(solver, b1, r.z, b2, s2, r.y, &rbc->m_ps_align1, softness);
        rbc_damping_row(solver, b1, r.z, b2, s2, r.x, &rbc->m_ps_align0, softness);
    }
    rbc_custom_orientation_yaw_row(solver, rbc, h);
    rbc_custom_orientation_upright_rows(solver, rbc, h);
}

void rbc_custom_orientation_zero_warm_start(rbc_base *base)
{
    rbc_custom_orientation *rbc = static_cast<rbc_custom_orientation *>(base);
    rbc->m_ps_align1 = rbc->m_ps_align0 = rbc->m_ps_yaw = rbc->m_ps_upright1 = rbc->m_ps_upright0 = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Custom path

// axis . (I axis) with I the body's world inertia.
static float rbc_inertia_about(const rigid_body *rb, const phys_vec3 &axis)
{
    // In the body's own frame the inertia is diagonal, so each squared component is divided by its
    // inverse inertia. An axis (0.6, 0.8, 0) with inverse inertias 0.5 and 0.25 gives 0.72 + 2.56
    // = 3.28. Zero inverse inertias must be ruled out beforehand.
    const phys_vec3 local = phys_mat33_apply(rb->m_xform.m_axes, axis);
    return local.x * local.x / rb->m_inv_inertia.x + local.y * local.y / rb->m_inv_inertia.y +
           local.z * local.z / rb->m_inv_inertia.z;
}

// A soft angular spring of 100 x J per second squared, damped by 5 x J.
static pulse_sum_angular *rbc_angular_spring(pulse_sum_constraint_solver *solver, rbc_custom_path *rbc,
                                             const phys_vec3 &u, const phys_vec3 &w, const phys_vec3 &axis,
                                             float *cache, float h)
{
    const float j = rbc_inertia_about(rbc->m_rb1, axis);
    // With j = 2 and h = 0.01 the spring term is 0.02 and the damping term 0.1, so gamma is 8.33
    // and the target is 16.7 times the angle error. Since j cancels out of that factor, heavy and
    // light bodies recover at the same rate.
    const float spring = h * h * j * 100.0f;
    const float gamma = 1.0f / (spring + h * 5.0f * j);
    pulse_sum_angular *row = solver->add_angular(rbc->m_rb1, u, rbc->m_rb2, w, axis, cache);
    if (row) {
        row->set_soft(gamma);
        row->m_target = -(spring * gamma / h) * row->angle_error();
    }
    return row;
}

// Body 1 springs towards the carrier's position along world x and y.
static void rbc_custom_path_position_rows(pulse_sum_constraint_solver *solver, rbc_custom_path *rbc, float h)
{
    rigid_body *b1 = rbc->m_rb1;
    const float mass = 1.0f / b1->m_inv_mass;
    // For a mass of 80, strength 1 and h = 0.01 the spring term is 0.4 and the damping term 9.6,
    // giving gamma = 0.1 and a target of 4 times the position error. The third world axis gets no
    // row, so height is left free.
    const float spring = h * h * mass * rbc->m_spring_strength * 50.0f;
    const float gamma = 1.0f / (h * mass * 12.0f + spring);
    const phys_vec3 anchor = world_vector(b1, rbc->m_anchor);
    const phys_vec3 axes[2] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    float *caches[2] = {&rbc->m_ps_x, &rbc->m_ps_y};
    for (int i = 0; i < 2; ++i) {
        pulse_sum_normal *row = solver->add_normal(b1, anchor, rbc->m_rb2, k_zero, axes[i], caches[i]);
        if (!row)
            continue;
        row->set_soft(gamma);
        row->m_target = -(spring * gamma / h) * row->position_error();
    }
}

static void rbc_custom_path_heading_row(pulse_sum_constraint_solver *solver, rbc_custom_path *rbc, float h)
{
    const phys_mat33 &r = rbc->m_rb1->m_xform.m_axes;
    const phys_mat33 &s = rbc->m_rb2->m_xform.m_axes;
    // Flattens body 1's x axis into the plane across the carrier's y axis. The row closes only the
    // angle between that axis and the plane, so turning about the carrier's y stays free.
    phys_vec3 v = r.x - s.y * phys_dot(r.x, s.y);
    const float length = Vec3Length(v);
    // No usable direction remains when the axis lies along the carrier's y, and a body facing away
    // from the carrier's x is left alone.
    if (!(length > 0.0001f) || phys_dot(r.x, s.x) < 0.0f)
        return;
    v = v * (1.0f / length);
    rbc_angular_spring(solver, rbc, r.x, v, phys_cross(s.y, v), &rbc->m_ps_heading, h);
}

// A one-sided spring once body 1 tilts more than 60 degrees from world up.
static void rbc_custom_path_tilt_row(pulse_sum_constraint_solver *solver, rbc_custom_path *rbc, float h)
{
    const phys_vec3 &up = rbc->m_rb1->m_xform.m_axes.z;
    const phys_vec3 v = k_world_up - up * up.z;
    const float length = Vec3Length(v);
    if (length < 0.0001f)
        return;
    // The rim lies 60 degrees from the body's z axis on the side of world up, and meets world up
    // when the tilt is exactly 60 degrees. rim and up enclose that same angle, so their cross
    // product has length 0.866 and the factor 1.1547 makes it a unit axis.
    const phys_vec3 rim = up * 0.5f + v * (0.8660254f / length);
    const phys_vec3 axis = phys_cross(rim, up) * 1.1547005f;
    phys_check_unit(axis);
    if (pulse_sum_angular *row = rbc_angular_spring(solver, rbc, rim, k_world_up, axis, &rbc->m_ps_tilt, h))
        row->set_bounds(-PULSE_SUM_UNBOUNDED, 0.0f);
}

// Body 1 must be simulated with a mass and an inertia for its springs.
static bool rbc_custom_path_body_usable(const rigid_body *rb)
{
    // These tests protect the divisions by inverse mass and inverse inertia in the spring code, so
    // they must pass before the path rows are built.
    return rbint::get_pulse_sum_node(rb) && rb->m_inv_mass > 0.0f && rb->m_inv_inertia.x > 0.0f &&
           rb->m_inv_inertia.y > 0.0f && rb->m_inv_inertia.z > 0.0f;
}

void rbc_custom_path_build_rows(pulse_sum_constraint_solver *solver, rbc_base *base, float h)
{
    rbc_custom_path *rbc = static_cast<rbc_custom_path *>(base);
    PHYS_ASSERT(rbc->m_urb, "m_urb");
    if (!rbc->m_urb || !rbc_custom_path_body_usable(rbc->m_rb1))
        return;
    rbc_custom_path_position_rows(solver, rbc, h);
    rbc_custom_path_heading_row(solver, rbc, h);
    rbc_custom_path_tilt_row(solver, rbc, h);
}

void rbc_custom_path_zero_warm_start(rbc_base *base)
{
    rbc_custom_path *rbc = static_cast<rbc_custom_path *>(base);
    rbc->m_ps_x = rbc->m_ps_y = rbc->m_ps_heading = rbc->m_ps_tilt = 0.0f;
}
