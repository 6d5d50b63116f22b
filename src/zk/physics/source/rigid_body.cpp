/*
 * Sets up rigid bodies of three kinds and moves them through sub-steps: simulated bodies, user
 * bodies that follow a pose called the dictator, and a fixed environment body. Each set-up clears
 * the shared bookkeeping first and then fills in what differs, and the first two kinds also catch
 * up with a sub-step whose pre-step is in progress. Forces and torques are gathered in
 * accumulators. A user body gets velocities for the whole run from user_rigid_body_prepare_run, is
 * swept and moved by them in each sub-step, and lands on the dictator at the last one.
 */
#include "zk/physics/include/rigid_body.h"

#include <bit>
#include <cmath>
#include <utility>

#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/source/physics_system_internal.h"

// Compares the exact bits, so a rewrite of the constant that rounds differently stops the build.
static_assert(std::bit_cast<uint32_t>(PHYS_RIGID_BODY_MAX_DELTA_T) == 0x3D0AD8F3u);

static const phys_vec3 k_phys_zero(0.0f, 0.0f, 0.0f);

static bool phys_value_bad(float value)
{
    // NaN is the only value unequal to itself, and infinity fails the size test.
    return value != value || std::fabs(value) > PHYS_MAX_SANE_VALUE;
}

// Only reports through the debug callback; the bad value stays in the body and the caller carries
// on.
void rigid_body_check_value(rigid_body *rb, const phys_vec3 &v)
{
    if (phys_value_bad(v.x) || phys_value_bad(v.y) || phys_value_bad(v.z))
        phys_invoke_debug_callback(rb);
}

static bool phys_vec_is_number(const phys_vec3 &v)
{
    // Rejects NaN only, so infinite components pass.
    return v.x == v.x && v.y == v.y && v.z == v.z;
}

// The running sub-step's length when a body set up now must be prepared for it at once.
static bool phys_in_pre_step(float *h)
{
    // On false h is left unwritten, so callers must test the result before using it.
    const physics_system_internal *system = g_physics_system;
    if (!system || !(system->m_flags & physics_system_internal::FLAG_PRE_STEP_IN_PROGRESS))
        return false;
    *h = system->m_delta_t;
    return true;
}

// The dictator is read only once the flag shows the record is a user body.
static bool user_rigid_body_check(const user_rigid_body *rb)
{
    const bool user = rb->is_user_rigid_body();
    PHYS_ASSERT(user, "rb->is_user_rigid_body()");
    if (!user)
        return false;
    PHYS_ASSERT(rb->m_dictator, "rb->m_dictator");
    return rb->m_dictator != nullptr;
}

// A refused mass leaves an inverse of 0, so forces do not move the body. Mass 4 gives 0.25, while
// 0, a negative mass or NaN gives 0.
void rigid_body_set_mass(rigid_body *rb, float mass)
{
    const bool number = mass == mass;
    PHYS_ASSERT_MSG(number, "mass == mass", "invalid float number");
    const bool positive = mass > PHYS_MIN_MASS;
    // NaN also fails the comparison, so it is let through here and reported once, by the assertion
    // above.
    PHYS_ASSERT(!number || positive, "mass > 0.000001f");
    rb->m_inv_mass = number && positive ? 1.0f / mass : 0.0f;
}

static const char *const k_inertia_number_text =
    "(inertia.GetX() == inertia.GetX() && inertia.GetY() == inertia.GetY() && inertia.GetZ() == inertia.GetZ())";

static void rigid_body_take_inertia(rigid_body *rb, const phys_vec3 &inertia, bool accepted)
{
    // All or nothing: one bad axis zeroes the inverse on all three, so the body does not end up
    // turning about some axes only.
    rb->m_inv_inertia = accepted ? phys_vec3(1.0f / inertia.x, 1.0f / inertia.y, 1.0f / inertia.z) : k_phys_zero;
}

void rigid_body_set_inertia(rigid_body *rb, const phys_vec3 &inertia)
{
    const bool number = phys_vec_is_number(inertia);
    PHYS_ASSERT_MSG(number, k_inertia_number_text, "invalid vector");
    const phys_check axes[] = {{inertia.GetX() > PHYS_MIN_MASS, "inertia.GetX() > 0.000001f"},
                               {inertia.GetY() > PHYS_MIN_MASS, "inertia.GetY() > 0.000001f"},
                               {inertia.GetZ() > PHYS_MIN_MASS, "inertia.GetZ() > 0.000001f"}};
    // The per-axis checks are skipped for a vector with NaN, which has already been reported.
    rigid_body_take_inertia(rb, inertia, number && PHYS_CHECKS(axes));
}

// Unlike rigid_body_set_inertia, this tells the caller about a refusal. The body is still changed
// then: its inverse inertia becomes zero.
bool rigid_body_set_input_inertia(rigid_body *rb, const phys_vec3 &inertia)
{
    // Infinity passes the assertion's checks but its inverse would be 0 on one axis only.
    const bool accepted = PHYS_INPUT_CHECK(std::isfinite(inertia.x) && std::isfinite(inertia.y) &&
                                               std::isfinite(inertia.z) && inertia.x > PHYS_MIN_MASS &&
                                               inertia.y > PHYS_MIN_MASS && inertia.z > PHYS_MIN_MASS,
                                           "inertia > 0.000001f", "inertia refused");
    rigid_body_take_inertia(rb, inertia, accepted);
    return accepted;
}

// Prepares a body set up inside the system's pre-step for the running sub-step.
static void rigid_body_join_running_substep(rigid_body *rb)
{
    float h;
    if (!phys_in_pre_step(&h))
        return;
    // The two kinds sweep differently, so m_flags must be final before this runs. A new user body
    // has zero velocity here, so its sweep is zero.
    if (rb->is_user_rigid_body())
        user_rigid_body_prepare_substep(static_cast<user_rigid_body *>(rb), h);
    else
        rigid_body_prepare_substep(rb, h);
}

// Position copied to the previous position, both checked, no sweep.
static void rigid_body_start_at_position(rigid_body *rb)
{
    rigid_body_check_value(rb, rb->m_xform.m_origin);
    // With both positions equal, the swap in rigid_body_prepare_substep changes nothing for a new
    // body, and its first sweep is just velocity times h.
    rb->m_last_position = rb->m_xform.m_origin;
    rigid_body_check_value(rb, rb->m_last_position);
    rb->m_sweep = k_phys_zero;
    rb->m_motion_fraction = 0.0f;
}

// The words every set-up clears: counters, timers, damping, island links and pointers.
static void rigid_body_clear_bookkeeping(rigid_body *rb)
{
    // Must come first in a set-up, because some of these words, such as the rest threshold in
    // rigid_body_init, are given their real values afterwards. The pose, mass and velocities are
    // not touched.
    rb->m_force_accum = k_phys_zero;
    rb->m_torque_accum = k_phys_zero;
    rb->m_max_delta_t = PHYS_RIGID_BODY_MAX_DELTA_T;
    rb->m_reorth_counter = 0;
    rb->m_pulse_sum_node = nullptr;
    rb->m_attached_constraint_count = 0;
    rb->m_contact_work = 0;
    rb->m_rest_contact_threshold = 0;
    rb->m_rest_timer = 0.0f;
    rb->max_point_speed_sq = 0.0f;
    rb->m_linear_damping = 0.0f;
    rb->m_angular_damping = 0.0f;
    rb->m_user_data = nullptr;
    for (rbc_base *&chain : rb->m_island_chains)
        chain = nullptr;
    rb->m_partition_head = nullptr;
    rb->m_island_last = nullptr;
    rb->m_island_next = nullptr;
    rb->m_island_weight = 0;
}

// A body that does not respond to forces: no mass, no inertia, no gravity, no velocities.
static void rigid_body_make_static(rigid_body *rb, uint32_t flags)
{
    // Replaces the whole flag word, so nothing survives from an earlier use of the record.
    rb->m_flags = flags;
    rb->m_inv_mass = 0.0f;
    rb->m_inv_inertia = k_phys_zero;
    rb->m_gravity = k_phys_zero;
    rb->t_vel = k_phys_zero;
    rb->a_vel = k_phys_zero;
    rb->m_prev_t_vel = k_phys_zero;
    rb->m_prev_a_vel = k_phys_zero;
    rb->m_max_angular_speed = 0.0f;
}

// Bad velocities are asserted and reported but still stored. Mass and inertia go through their
// setters, which fall back to a zero inverse.
void rigid_body_init(rigid_body *rb, float mass, const phys_vec3 &inertia, const phys_transform &pose,
                     const phys_vec3 &t_vel, const phys_vec3 &a_vel, int32_t rest_contact_threshold)
{
    PHYS_ASSERT_MSG(phys_vec_is_number(t_vel),
                    "(t_vel.GetX() == t_vel.GetX() && t_vel.GetY() == t_vel.GetY() && t_vel.GetZ() == t_vel.GetZ())",
                    "invalid vector");
    PHYS_ASSERT_MSG(phys_vec_is_number(a_vel),
                    "(a_vel.GetX() == a_vel.GetX() && a_vel.GetY() == a_vel.GetY() && a_vel.GetZ() == a_vel.GetZ())",
                    "invalid vector");
    rigid_body_clear_bookkeeping(rb);
    rigid_body_set_mass(rb, mass);
    rigid_body_set_inertia(rb, inertia);
    rb->m_xform = pose;
    rigid_body_start_at_position(rb);
    rb->t_vel = t_vel;
    rb->a_vel = a_vel;
    rigid_body_check_value(rb, rb->t_vel);
    rigid_body_check_value(rb, rb->a_vel);
    rb->m_rest_contact_threshold = rest_contact_threshold;
    rb->m_prev_t_vel = rb->t_vel;
    rb->m_prev_a_vel = rb->a_vel;
    rigid_body_check_value(rb, rb->m_prev_t_vel);
    rigid_body_check_value(rb, rb->m_prev_a_vel);
    rb->m_gravity = phys_vec3(0.0f, -9.8f, 0.0f);
    // Has to be cleared before the join below, which picks the preparation by body kind.
    rb->m_flags = 0;
    rb->m_max_angular_speed = 1000.0f;
    // Holds only outside a pre-step; inside one, the join resets it to 0 through
    // rigid_body_prepare_substep.
    rb->max_point_speed_sq = 1000.0f;
    rigid_body_join_running_substep(rb);
    phys_check_orthonormal(rb->m_xform.m_axes);
}

// The dictator is kept by pointer and read again in later runs, so it must outlive the body or be
// replaced through rigid_body_set_user_pose. With null the body keeps the pose already in m_xform
// and follows itself, so it stays put.
void rigid_body_init_user(user_rigid_body *rb, const phys_transform *dictator)
{
    if (dictator)
        rb->m_xform = *dictator;
    rb->m_dictator = dictator ? dictator : &rb->m_xform;
    rigid_body_clear_bookkeeping(rb);
    rigid_body_make_static(rb, rigid_body::FLAG_USER_RIGID_BODY);
    rigid_body_start_at_position(rb);
    rigid_body_join_running_substep(rb);
}

// Placed at the origin with identity axes, so its local and world coordinates agree. It does not
// move, so it does not join a running sub-step.
void rigid_body_init_environment(rigid_body *rb)
{
    rigid_body_clear_bookkeeping(rb);
    rigid_body_make_static(rb, rigid_body::FLAG_ENVIRONMENT_RIGID_BODY);
    rb->m_xform.m_axes = phys_mat33_identity();
    rb->m_xform.m_origin = k_phys_zero;
    rigid_body_start_at_position(rb);
}

void rigid_body_set_user_pose(user_rigid_body *rb, const phys_transform &pose)
{
    PHYS_ASSERT(rb->is_user_rigid_body(), "rb->is_user_rigid_body()");
    if (!rb->is_user_rigid_body())
        return;
    // The pose is copied into the body and followed from there, so the caller's copy may go away.
    // m_xform does not jump now; the next run carries the body to the new pose.
    rb->m_user_pose = pose;
    rb->m_dictator = &rb->m_user_pose;
}

void rigid_body_add_force(rigid_body *rb, const phys_vec3 &force, const phys_vec3 &point, float torque_mult)
{
    PHYS_ASSERT_MSG(phys_vec_is_number(force),
                    "(force.GetX() == force.GetX() && force.GetY() == force.GetY() && force.GetZ() == force.GetZ())",
                    "invalid vector");
    PHYS_ASSERT_MSG(phys_vec_is_number(point),
                    "(point.GetX() == point.GetX() && point.GetY() == point.GetY() && point.GetZ() == point.GetZ())",
                    "invalid vector");
    PHYS_ASSERT_MSG(torque_mult == torque_mult, "torque_mult == torque_mult", "invalid float number");
    rb->m_force_accum = rb->m_force_accum + force;
    // The lever arm is taken from the body's position, and torque_mult scales the torque but not
    // the force. A force of (0, 10, 0) applied 2 units along x gives a torque of (0, 0, 20), or
    // (0, 0, 10) with a multiplier of 0.5.
    rb->m_torque_accum = rb->m_torque_accum + phys_cross(point - rb->position(), force) * torque_mult;
    rigid_body_check_value(rb, rb->m_force_accum);
    rigid_body_check_value(rb, rb->m_torque_accum);
}

void phys_rigid_body_add_torque(rigid_body *rb, const phys_vec3 &torque)
{
    PHYS_ASSERT_MSG(phys_vec_is_number(torque),
                    "(torque.GetX() == torque.GetX() && torque.GetY() == torque.GetY() && torque.GetZ() == torque.GetZ())",
                    "invalid vector");
    rb->m_torque_accum = rb->m_torque_accum + torque;
    rigid_body_check_value(rb, rb->m_torque_accum);
}

void rigid_body_prepare_substep(rigid_body *rb, float h)
{
    // Must be computed before the swap. With origin 5, last position 4, velocity 2 and h 0.5 the
    // predicted end is 6 and the sweep is 2; after the swap the origin is 4, so origin plus sweep
    // gives 6.
    rb->m_sweep = (rb->m_xform.m_origin + rb->t_vel * h) - rb->m_last_position;
    rb->m_motion_fraction = 1.0f;
    std::swap(rb->m_xform.m_origin.x, rb->m_last_position.x);
    std::swap(rb->m_xform.m_origin.y, rb->m_last_position.y);
    std::swap(rb->m_xform.m_origin.z, rb->m_last_position.z);
    rb->max_point_speed_sq = 0.0f;
    rigid_body_check_value(rb, rb->m_sweep);
    rigid_body_check_value(rb, rb->m_last_position);
    rigid_body_check_value(rb, rb->m_xform.m_origin);
}

void user_rigid_body_prepare_run(user_rigid_body *rb, float delta_t)
{
    if (!user_rigid_body_check(rb))
        return;
    // Picks the velocities that carry the body from its present pose to the dictator in delta_t,
    // the length of the whole run and not of one sub-step.
    phys_velocity_between_poses(rb->m_xform, *rb->m_dictator, delta_t, &rb->t_vel, &rb->a_vel);
    rigid_body_check_value(rb, rb->t_vel);
    rigid_body_check_value(rb, rb->a_vel);
}

void user_rigid_body_prepare_substep(user_rigid_body *rb, float h)
{
    if (!user_rigid_body_check(rb))
        return;
    // No swap here: m_xform keeps the pose at the start of the sub-step, and the motion fraction
    // starts at 0 instead of 1.
    rb->m_sweep = rb->t_vel * h;
    rb->m_motion_fraction = 0.0f;
    rigid_body_check_value(rb, rb->m_sweep);
}

void user_rigid_body_finish_substep(user_rigid_body *rb, float h, bool last)
{
    if (!user_rigid_body_check(rb))
        return;
    if (last) {
        // Copying the pose removes rounding error built up over the sub-steps. For a move of 0.2
        // in two sub-steps of 0.01 the velocity is 10: the first moves the body 0.1 and the last
        // sets it exactly.
        rb->m_xform = *rb->m_dictator;
        return;
    }
    rb->m_xform.m_origin = rb->m_xform.m_origin + rb->t_vel * h;
    phys_mat33 rotation;
    // The axes stay as they are when no rotation is produced.
    if (RotationFromAngularVelocity(&rotation, rb->a_vel, h, 1000.0f))
        phys_mat33_mul(&rb->m_xform.m_axes, rotation, rb->m_xform.m_axes);
}
