#pragma once
// The simulated body. Three sorts share the record: ordinary bodies (integrated and solved in
// islands), user rigid bodies (their pose is dictated by a game record; they move the
// constraints attached to them without being moved by them) and the system's one static
// environment body.
#include <cstdint>

#include "zk/physics/include/phys_math.h"
#include "zk/physics/include/rbc_defs/rbc_base.h"

struct phys_pulse_sum_node;

// Longest sub-step of a body, seconds.
#define PHYS_RIGID_BODY_MAX_DELTA_T 0.033898305f
// A position, velocity or accumulator component beyond this (or NaN) goes to the debug callback.
#define PHYS_MAX_SANE_VALUE 100000.0f
// The least mass (and inertia on each axis) a body takes.
#define PHYS_MIN_MASS 0.000001f

struct alignas(16) rigid_body {
    enum : uint32_t {
        FLAG_AT_REST = 0x4, // slow for long enough (the island solver's rest test)
        FLAG_ISLAND_ASLEEP = 0x8, // every body of its island is at rest
        FLAG_ENVIRONMENT_RIGID_BODY = 0x10,
        FLAG_USER_RIGID_BODY = 0x20,
        FLAG_KEEP_AWAKE = 0x40, // set by the game: the body's island never falls asleep
        FLAG_TOO_FAST = 0x80, // |a_vel|^2 + |t_vel|^2 went above 1e10
        FLAG_HAS_CONTACT = 0x100,
        FLAG_QUERY_PROBLEM = 0x200,
    };

    phys_vec3 m_last_position; // position at the start of the running sub-step
    phys_vec3 m_sweep; // displacement over the sub-step
    float m_motion_fraction;
    phys_transform m_xform; // axes, then the position (the centre of mass)
    phys_vec3 m_inv_inertia; // body-space diagonal
    phys_vec3 m_gravity;
    phys_vec3 t_vel;
    phys_vec3 a_vel; // world space, radians per second
    phys_vec3 m_prev_t_vel;
    phys_vec3 m_prev_a_vel;
    phys_vec3 m_force_accum;
    phys_vec3 m_torque_accum;
    float m_inv_mass; // 0: immovable
    float m_max_angular_speed;
    float m_max_delta_t;
    uint32_t m_flags;
    int32_t m_reorth_counter;
    phys_pulse_sum_node *m_pulse_sum_node; // set by the island solve that owns the body
    int32_t m_attached_constraint_count; // joints referring to the body, rebuilt by every island build
    int32_t m_contact_work;
    int32_t m_rest_contact_threshold;
    float m_rest_timer;
    float max_point_speed_sq;
    float m_linear_damping;
    float m_angular_damping;
    void *m_user_data;
    rbc_base *m_island_chains[PHYS_CONSTRAINT_KIND_COUNT];
    rigid_body *m_partition_head;
    rigid_body *m_island_last;
    rigid_body *m_island_next;
    int32_t m_island_weight;

    bool get_flag(uint32_t flag) const { return (m_flags & flag) != 0; }
    float get_inv_mass() const { return m_inv_mass; }
    bool is_user_rigid_body() const { return get_flag(FLAG_USER_RIGID_BODY); }
    const phys_vec3 &position() const { return m_xform.m_origin; }
};

// A rigid body that follows m_dictator, a pose laid out like the body's transform.
struct alignas(16) user_rigid_body : rigid_body {
    const phys_transform *m_dictator;
    phys_transform m_user_pose; // the pose rigid_body_set_user_pose points the dictator at
};

// Hands the body to the debug callback when a component of v is NaN or beyond 100000; the
// values stay as they are.
void rigid_body_check_value(rigid_body *rb, const phys_vec3 &v);

// Mass and inertia must be above PHYS_MIN_MASS; a value failing its check is reported and leaves
// the inverse at 0.
void rigid_body_set_mass(rigid_body *rb, float mass);
void rigid_body_set_inertia(rigid_body *rb, const phys_vec3 &inertia);
// The same for an inertia the caller made from outside data (a model's bounds): a failed check is
// printed as a warning instead of raising the assertion. True when the inertia was taken.
bool rigid_body_set_input_inertia(rigid_body *rb, const phys_vec3 &inertia);
// A dynamic body at rest in the given pose with the given velocities.
void rigid_body_init(rigid_body *rb, float mass, const phys_vec3 &inertia, const phys_transform &pose,
                     const phys_vec3 &t_vel, const phys_vec3 &a_vel, int32_t rest_contact_threshold);
// A user body following the dictator, or staying where it is when the dictator is null.
void rigid_body_init_user(user_rigid_body *rb, const phys_transform *dictator);
void rigid_body_init_environment(rigid_body *rb);
void rigid_body_set_user_pose(user_rigid_body *rb, const phys_transform &pose);
void rigid_body_add_force(rigid_body *rb, const phys_vec3 &force, const phys_vec3 &point, float torque_mult);
// Adds to the torque accumulator; a sum that is not a number or beyond 100000 is reported.
void phys_rigid_body_add_torque(rigid_body *rb, const phys_vec3 &torque);

// Per-step treatment (the system's step calls these).
void rigid_body_prepare_substep(rigid_body *rb, float h);
// The velocities that carry the body to its dictator's pose over the whole run.
void user_rigid_body_prepare_run(user_rigid_body *rb, float delta_t);
void user_rigid_body_prepare_substep(user_rigid_body *rb, float h);
// After the island solve: integrate by the velocities, or on the last sub-step land on the dictator.
void user_rigid_body_finish_substep(user_rigid_body *rb, float h, bool last);

// Mass properties of a solid box of density 1 with full sizes (x, y, z).
void phys_box_mass_properties(const phys_vec3 &sizes, float *volume, phys_vec3 *inertia);
// Linear and angular velocity carrying pose a to pose b in dt (zero for a dt that is not positive).
void phys_velocity_between_poses(const phys_transform &a, const phys_transform &b, float dt, phys_vec3 *t_vel,
                                 phys_vec3 *a_vel);
// The quaternion (x, y, z, w) of a rotation given by rows.
phys_vec3 phys_matrix_to_quat(const phys_mat33 &m);
