/*
 * Ties a chassis body to the ground body under its wheel with solver rows: a soft suspension row,
 * side and rolling friction limited through it, and a bump stop near the end of the travel. Drive,
 * brake and ground contact are stored on the rbc_wheel first; rbc_wheel_build_rows turns them into
 * rows for a step of length h, and rbc_wheel_after_step reads the solved rows back into load,
 * compression, sliding and spin. Row pointers are usable only between those two calls, while the
 * pulse sums stay in the rbc_wheel as warm starts for the next build.
 */
#include <cmath>

#include "zk/physics/include/constraint_solver/pulse_sum_constraint_solver.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/include/rbc_defs/rbc_wheel.h"

using rbint::world_vector;

// Within this much of its travel the suspension meets the bump stop.
#define RBC_WHEEL_BUMP_STOP_RANGE 3.4f
#define RBC_WHEEL_BUMP_STOP_MAX_CORRECTION 170.0f
// The compression shown to the game falls at most this fast (units per second).
#define RBC_WHEEL_COMPRESSION_FALL_RATE 51.0f

// The checks finish before the first write, so a refused wheel keeps its old contents and the
// caller gets false. The two axes must be perpendicular because the side friction direction is the
// axle turned by the rotation that takes the suspension axis onto the contact normal.
bool rbc_wheel_setup(rbc_wheel *rbc, const phys_vec3 &hub, const phys_vec3 &suspension_axis, const phys_vec3 &axle,
                     float radius, float fwd_friction_ratio, float side_friction_ratio, float stiffness, float damping,
                     float travel, float suspension_arm_offset, float fwd_arm_offset, float friction_cap)
{
    const char *failure = phys_unit_failure(suspension_axis);
    if (!failure)
        failure = phys_unit_failure(axle);
    if (!failure)
        failure = phys_perpendicular_failure(suspension_axis, axle);
    if (!PHYS_INPUT_CHECK(!failure, failure ? failure : "", "rbc_wheel set-up refused"))
        return false;
    rbc->m_hub = hub;
    rbc->m_suspension_axis = suspension_axis;
    rbc->m_axle = axle;
    rbc->m_radius = radius;
    rbc->m_fwd_friction_ratio = fwd_friction_ratio;
    rbc->m_side_friction_ratio = side_friction_ratio;
    rbc->m_stiffness = stiffness;
    rbc->m_damping = damping;
    rbc->m_travel = travel;
    rbc->m_suspension_arm_offset = suspension_arm_offset;
    rbc->m_fwd_arm_offset = fwd_arm_offset;
    rbc->m_friction_cap = friction_cap;
    // Brake mode with zero brake torque counts as rolling freely, so a new wheel has no rolling
    // row until a drive or brake is set.
    rbc->m_mode = rbc_wheel::MODE_BRAKE;
    rbc->m_flags = 0;
    rbc->m_brake_torque = 0.0f;
    rbc->m_drive_gain = 1.0f;
    rbc->m_drive_softness = 1.0f;
    rbc->m_spin_speed = 0.0f;
    rbc->m_spin_coupling = 0.0f;
    rbc->m_spin_angle = 0.0f;
    rbc->m_compression = 0.0f;
    return true;
}

void rbc_wheel_set_drive(rbc_wheel *rbc, float target_spin, float drive_torque)
{
    rbc->m_mode = rbc_wheel::MODE_DRIVE;
    rbc->m_target_spin = target_spin;
    rbc->m_drive_torque = drive_torque;
}

void rbc_wheel_get_drive(const rbc_wheel *rbc, float *target_spin, float *drive_torque)
{
    *target_spin = rbc->m_target_spin;
    *drive_torque = rbc->m_drive_torque;
}

void rbc_wheel_set_brake(rbc_wheel *rbc, float brake_torque)
{
    rbc->m_mode = rbc_wheel::MODE_BRAKE;
    rbc->m_brake_torque = brake_torque;
}

// Point and normal are in the ground body's own axes, since the row builder and the getters turn
// them by that body. Only the pointer is kept, so the body must live until the contact is replaced
// or cleared.
void rbc_wheel_set_ground(rbc_wheel *rbc, rigid_body *ground, const phys_vec3 &point, const phys_vec3 &normal)
{
    rbc->m_rb2 = ground;
    rbc->m_ground_point = point;
    rbc->m_ground_normal = normal;
    rbc->m_flags |= rbc_wheel::FLAG_GROUND_CONTACT;
}

void rbc_wheel_clear_ground(rbc_wheel *rbc)
{
    // The cleared flag stops rows from being built, and the null body makes the two world getters
    // return the stored vectors unturned.
    rbc->m_flags &= ~rbc_wheel::FLAG_GROUND_CONTACT;
    rbc->m_rb2 = nullptr;
}

void rbc_wheel_probe_segment(const rbc_wheel *rbc, const phys_transform &chassis, phys_vec3 *start, phys_vec3 *end)
{
    // The pose comes from the caller, not from m_rb1. The segment is one wheel diameter long and
    // centred on the hub: radius 0.5 puts its ends 0.5 to either side.
    const phys_vec3 hub = chassis.m_origin + phys_mat33_transpose_apply(chassis.m_axes, rbc->m_hub);
    const phys_vec3 axis = phys_mat33_transpose_apply(chassis.m_axes, rbc->m_suspension_axis);
    *start = hub - axis * rbc->m_radius;
    *end = hub + axis * rbc->m_radius;
}

phys_vec3 rbc_wheel_get_world_ground_point(const rbc_wheel *rbc)
{
    return rbc->m_rb2 ? world_vector(rbc->m_rb2, rbc->m_ground_point) : rbc->m_ground_point;
}

phys_vec3 rbc_wheel_get_world_ground_normal(const rbc_wheel *rbc)
{
    return rbc->m_rb2 ? world_vector(rbc->m_rb2, rbc->m_ground_normal) : rbc->m_ground_normal;
}

// ---------------------------------------------------------------------------------------------
// Rows

static bool rbc_wheel_rolls_freely(const rbc_wheel *rbc)
{
    // Only the torque of the current mode is looked at, so a brake torque left over from earlier
    // does not give an undriven wheel a rolling row.
    if (rbc->m_mode == rbc_wheel::MODE_DRIVE)
        return rbc->m_drive_torque < 0.0001f;
    return rbc->m_brake_torque < 0.0001f;
}

// The rolling row seeks the target spin with a softness set by the drive torque, or brakes.
static void rbc_wheel_set_fwd_row(const rbc_wheel *rbc, pulse_sum_normal *fwd, float h)
{
    if (rbc->m_flags & rbc_wheel::FLAG_SUSPENSION_AXIS_NORMAL)
        return; // unbounded, no target
    if (rbc->m_mode == rbc_wheel::MODE_DRIVE) {
        const float v = rbc->m_target_spin * rbc->m_drive_gain;
        // Torque 300, softness 1, h 0.02 and radius 0.5 give sigma 6 / 0.25 = 24 and a row
        // softness of 1/24. The floor below keeps the division finite when the product is zero or
        // tiny.
        float sigma = rbc->m_drive_torque * rbc->m_drive_softness * h / (rbc->m_radius * rbc->m_radius);
        if (sigma <= 0.000001f)
            sigma = 0.00001f;
        fwd->m_target = v * rbc->m_radius;
        fwd->set_soft(1.0f / sigma);
        // The drive may push only towards its target: a wheel already rolling faster than a
        // forward target is not slowed by this row. A target near zero gets no one-sided bound.
        if (v > 0.0001f)
            fwd->set_bounds(0.0f, PULSE_SUM_UNBOUNDED);
        else if (v < -0.0001f)
            fwd->set_bounds(-PULSE_SUM_UNBOUNDED, 0.0f);
        return;
    }
    // The bound is a pulse, so the brake torque is scaled by the step length.
    fwd->set_bounds(-rbc->m_brake_torque * h, rbc->m_brake_torque * h);
}

// Side and rolling friction at the contact points p1, p2 (offsets from the bodies).
static void rbc_wheel_friction_rows(pulse_sum_constraint_solver *solver, rbc_wheel *rbc, pulse_sum_wheel *wheel,
                                    const phys_vec3 &a, const phys_vec3 &n, const phys_vec3 &p1, const phys_vec3 &p2,
                                    float h)
{
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    phys_mat33 tilt;
    // Tilting the axle along with the suspension axis keeps the side direction in the contact
    // plane, so side, rolling and normal directions are at right angles to each other.
    phys_rotation_between(&tilt, a, n);
    const phys_vec3 side_dir = phys_mat33_apply(tilt, world_vector(b1, rbc->m_axle));
    const phys_vec3 s = a * -rbc->m_suspension_arm_offset;
    pulse_sum_normal *side = solver->new_normal(b1, p1, b2, p2, side_dir, &rbc->m_ps_side, s);
    if (!side)
        return;
    wheel->m_side = side;
    rbc->m_side_row = side;
    const phys_vec3 r = phys_cross(n, side_dir);
    // The spin is that of a wheel rolling without slip: 10 units per second along r at radius 0.5
    // gives 20 radians per second. The rolling row's effect is added after the solve.
    rbc->m_spin_speed = phys_dot(r, wheel->m_suspension.relative_velocity()) / rbc->m_radius;

    pulse_sum_normal *fwd = nullptr;
    if (!rbc_wheel_rolls_freely(rbc))
        fwd = solver->new_normal(b1, p1, b2, p2, r, &rbc->m_ps_fwd, a * -rbc->m_fwd_arm_offset);
    // A wheel with no rolling row limits side friction by the suspension alone; otherwise both
    // directions share one combined limit.
    if (!fwd) {
        side->set_limit_ratio(rbc->m_side_friction_ratio, &wheel->m_suspension);
        return;
    }
    wheel->m_fwd = fwd;
    rbc->m_fwd_row = fwd;
    rbc_wheel_set_fwd_row(rbc, fwd, h);
    wheel->set_side_fwd_limits(rbc->m_side_friction_ratio, rbc->m_fwd_friction_ratio, rbc->m_friction_cap);
    // Speed gained along r for each unit of rolling pulse, kept so that rbc_wheel_after_step can
    // update the spin.
    rbc->m_spin_coupling = phys_dot(r, fwd->impulse_response());
}

void rbc_wheel_build_rows(pulse_sum_constraint_solver *solver, rbc_base *base, float h)
{
    rbc_wheel *rbc = static_cast<rbc_wheel *>(base);
    // Reset before any early return, so that rbc_wheel_after_step cannot act on results or rows
    // from an earlier step.
    rbc->m_flags &= ~rbc_wheel::FLAG_SLIDING;
    rbc->m_spin_coupling = 0.0f;
    rbc->m_wheel_row = nullptr;
    rbc->m_side_row = nullptr;
    rbc->m_fwd_row = nullptr;
    if (!(rbc->m_flags & rbc_wheel::FLAG_GROUND_CONTACT))
        return;
    rigid_body *b1 = rbc->m_rb1;
    rigid_body *b2 = rbc->m_rb2;
    const phys_vec3 a = world_vector(b1, rbc->m_suspension_axis);
    const phys_vec3 p1 = world_vector(b1, rbc->m_hub) + a * rbc->m_radius;
    const phys_vec3 p2 = world_vector(b2, rbc->m_ground_point);
    const phys_vec3 gap = (b1->position() + p1) - (b2->position() + p2);
    // How far the wheel's contact point has passed the ground point along the suspension axis,
    // which is the suspension's compression.
    rbc->m_axis_distance = phys_dot(a, gap);
    const phys_vec3 ground_normal = world_vector(b2, rbc->m_ground_normal);

    // With a travel of 10 the stop joins in from 6.6. It is built before the suspension test
    // below, so it still works when the suspension carries nothing.
    if (rbc->m_axis_distance >= rbc->m_travel - RBC_WHEEL_BUMP_STOP_RANGE) {
        rbc->m_flags |= rbc_wheel::FLAG_BUMP_STOP;
        if (pulse_sum_normal *bump = solver->add_normal(b1, p1 - a * rbc->m_travel, b2, p2, -ground_normal,
                                                        &rbc->m_ps_bump_stop)) {
            bump->set_bounds(-PULSE_SUM_UNBOUNDED, 0.0f);
            bump->set_limit_target(h, 0.0f, RBC_WHEEL_BUMP_STOP_MAX_CORRECTION);
        }
    } else {
        rbc->m_flags &= ~rbc_wheel::FLAG_BUMP_STOP;
    }

    // A suspension neither stiff nor damped (or made soft past nothing by the game's load
    // shifts) carries no load, and no friction with it.
    const float gamma = 1.0f / (h * h * rbc->m_stiffness + h * rbc->m_damping);
    // Zero stiffness with zero damping gives infinity and a negative sum gives a negative gamma;
    // the negated comparison also catches NaN.
    if (!(gamma > 0.0f) || !std::isfinite(gamma))
        return;

    // Both points move so that body 1's lies in the ground plane.
    const phys_vec3 n = (rbc->m_flags & rbc_wheel::FLAG_SUSPENSION_AXIS_NORMAL) ? a : -ground_normal;
    // Both points shift by the same vector, so their separation along n is still e and the
    // suspension error is unchanged.
    const float e = phys_dot(n, gap);
    const phys_vec3 p1_ground = p1 - n * e;
    const phys_vec3 p2_ground = p2 - n * e;
    pulse_sum_wheel *wheel = solver->add_wheel(b1, p1_ground, b2, p2_ground, n, &rbc->m_ps_suspension,
                                               a * -rbc->m_suspension_arm_offset);
    if (!wheel)
        return;
    rbc->m_wheel_row = wheel;
    pulse_sum_normal &suspension = wheel->m_suspension;
    suspension.set_bounds(-PULSE_SUM_UNBOUNDED, 0.0f);
    suspension.set_soft(gamma);
    // Together with gamma this makes an implicit spring and damper. With h 0.02, stiffness 50000
    // and damping 2000, gamma is 1 / (20 + 40), and an error of 0.1 gives a target of about -1.67.
    suspension.m_target = -gamma * h * rbc->m_stiffness * suspension.position_error();
    rbc_wheel_friction_rows(solver, rbc, wheel, a, n, p1_ground, p2_ground, h);
}

void rbc_wheel_zero_warm_start(rbc_base *base)
{
    rbc_wheel *rbc = static_cast<rbc_wheel *>(base);
    rbc->m_ps_bump_stop = rbc->m_ps_suspension = rbc->m_ps_side = rbc->m_ps_fwd = 0.0f;
}

// Without ground the spin runs down: fast under a brake, slowly otherwise.
static float rbc_wheel_spin_down(float spin, float brake_torque, float step)
{
    // With a step of 0.02 a braked spin of 30 drops to 10 and then to 0, while an unbraked one
    // loses 0.02. Stopping at zero once the fall covers the rest keeps the spin from changing
    // sign.
    const float fall = (brake_torque >= 50.0f ? 1000.0f : 1.0f) * step;
    if (std::fabs(spin) <= 0.05f || std::fabs(spin) <= fall)
        return 0.0f;
    return spin > 0.0f ? spin - fall : spin + fall;
}

void rbc_wheel_after_step(pulse_sum_constraint_solver *solver, rbc_base *base)
{
    rbc_wheel *rbc = static_cast<rbc_wheel *>(base);
    const float step = solver->m_outside_delta_t;
    const bool grounded = (rbc->m_flags & rbc_wheel::FLAG_GROUND_CONTACT) != 0;
    const float d = grounded ? std::fmin(rbc->m_axis_distance, rbc->m_travel) : 0.0f;
    // Compression rises at once but falls gradually: with a step of 0.02, going from 5 towards 3
    // gives 5 - 1.02 = 3.98.
    const float fallen = rbc->m_compression - RBC_WHEEL_COMPRESSION_FALL_RATE * step;
    rbc->m_compression = d < rbc->m_compression ? std::fmax(d, fallen) : d;
    // The pulse sum outlives its row as a warm start, so it counts as load only if a suspension
    // row was built this time.
    rbc->m_load = rbc->m_wheel_row ? rbc->m_ps_suspension : 0.0f;
    // The wheel turns by its spin whenever it spins, on the ground or in the air.
    const bool spinning = std::fabs(rbc->m_spin_speed * rbc->m_radius) > 0.5f;
    if (rbc->m_side_row) {
        if (!rbc->m_fwd_row) {
            if (rbc->m_side_row->m_flags & pulse_sum_normal::FLAG_AT_LIMIT)
                rbc->m_flags |= rbc_wheel::FLAG_SLIDING;
        } else {
            // The rolling pulse changes the speed along r, and dividing by the radius turns that
            // change into spin.
            if (rbc->m_fwd_row->m_flags & pulse_sum_normal::FLAG_OUTSIDE_ELLIPSE)
                rbc->m_flags |= rbc_wheel::FLAG_SLIDING;
            rbc->m_spin_speed += rbc->m_fwd_row->next_sum() * rbc->m_spin_coupling / rbc->m_radius;
        }
    }
    if (spinning)
        rbc->m_spin_angle += rbc->m_spin_speed * step;
    // Runs after the angle is advanced, so this step still turns by the spin the wheel had before
    // slowing.
    if (!grounded)
        rbc->m_spin_speed = rbc_wheel_spin_down(rbc->m_spin_speed, rbc->m_brake_torque, step);
    // The rows live in the solver's memory, which the island solve is about to release.
    rbc->m_wheel_row = nullptr;
    rbc->m_side_row = nullptr;
    rbc->m_fwd_row = nullptr;
}
