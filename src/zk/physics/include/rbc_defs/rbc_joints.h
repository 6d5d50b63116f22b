#pragma once
// Joint definitions: point, distance, hinge, angular actuator and upright. A record begins with
// its two bodies and its island-chain link; the rest is the definition, filled by the kind's
// set-up. Local vectors are in the frame of the body named; anchors are offsets from the body's
// position in that frame.
#include <cstdint>

#include "zk/physics/include/phys_math.h"
#include "zk/physics/include/rbc_defs/rbc_base.h"

struct alignas(16) rbc_point : rbc_base {
    phys_vec3 m_anchor1{};
    phys_vec3 m_anchor2{};
    float m_impulse[3] = {}; // the point row's warm start
    float m_impulse_sq = 0.0f; // squared length of the impulse after the last island solve
    float m_spring_k = 0.0f; // with m_spring set the row is a spring of this stiffness
    float m_spring_c = 0.0f; // and damping
    uint8_t m_spring = 0;
};

struct alignas(16) rbc_dist : rbc_base {
    enum : uint32_t {
        FLAG_ENABLED = 0x1,
        FLAG_SIDE_AT_ANCHOR2 = 0x2, // the side row acts at the second anchor
    };
    phys_vec3 m_anchor1{};
    phys_vec3 m_anchor2{};
    float m_min_distance = 0.0f;
    float m_max_distance = 0.0f; // the current limit
    float m_target_max_distance = 0.0f; // reached linearly over the next run
    float m_rate = 0.0f;
    float m_side_stiffness = 0.0f;
    uint32_t m_flags = 0;
    float m_ps_max = 0.0f;
    float m_ps_min = 0.0f;
    float m_ps_side = 0.0f;
};

struct alignas(16) rbc_hinge : rbc_base {
    enum : uint32_t {
        FLAG_LOWER_LIMIT = 0x1,
        FLAG_UPPER_LIMIT = 0x2,
        FLAG_NEAREST_LIMIT = 0x8, // only the limit nearer the reference acts
        FLAG_NO_ANCHOR = 0x10,
    };
    phys_vec3 m_anchor1{};
    phys_vec3 m_anchor2{};
    phys_vec3 m_axis1{};
    phys_vec3 m_axis2{};
    phys_vec3 m_u{}; // with m_w completes m_axis1 to a frame of body 1
    phys_vec3 m_w{};
    phys_vec3 m_ref1{}; // limit reference of body 1, perpendicular to its axis
    phys_vec3 m_lower2{}; // limit directions of body 2
    phys_vec3 m_upper2{};
    float m_friction = 0.0f;
    uint32_t m_flags = 0;
    float m_ps_point[3] = {};
    float m_ps_lock_u = 0.0f;
    float m_ps_lock_w = 0.0f;
    float m_ps_friction = 0.0f;
    float m_ps_lower = 0.0f;
    float m_ps_upper = 0.0f;
};

// Drives body 2's axes towards a frame given in body 1's frame.
struct alignas(16) rbc_angular_actuator : rbc_base {
    phys_transform m_frame{};
    phys_transform m_target_frame{};
    phys_vec3 m_drive_a_vel{}; // body 1's frame; turns m_frame into m_target_frame over a run
    float m_strength = 0.0f;
    float m_strength_scale = 0.0f;
    uint8_t m_enabled = 0;
    float m_ps[3] = {};
};

// Turns body 1 about its axis towards a world direction.
struct alignas(16) rbc_upright : rbc_base {
    phys_vec3 m_axis{};
    phys_vec3 m_dir_a{}; // A and B span the plane in which the angle is measured
    phys_vec3 m_dir_b{};
    phys_vec3 m_reference{};
    phys_vec3 m_target_dir{}; // world space
    float m_time = 0.0f;
    float m_angle = 0.0f;
    uint8_t m_enabled = 0;
    float m_ps = 0.0f;
};

void rbc_point_set_anchors(rbc_point *rbc, const phys_vec3 &anchor1, const phys_vec3 &anchor2);
void rbc_dist_setup(rbc_dist *rbc, const phys_vec3 &anchor1, const phys_vec3 &anchor2, float min_distance,
                    float max_distance);
// Refuses (false, record unchanged, a printed warning) axes or references that are not usable.
bool rbc_hinge_setup(rbc_hinge *rbc, const phys_vec3 &anchor1, const phys_vec3 &anchor2, const phys_vec3 &axis1,
                     const phys_vec3 &axis2, const phys_vec3 &ref1, const phys_vec3 &ref2, float lower_angle,
                     float upper_angle, float friction);
// Refuses a frame whose axes are not orthonormal and a strength below 0 or not finite.
bool rbc_angular_actuator_setup(rbc_angular_actuator *rbc, float strength, const phys_transform &frame);
// The direction (body 1's frame) whose measured angle is theta.
phys_vec3 rbc_upright_direction_at_angle(const rbc_upright *rbc, float theta);
void rbc_upright_set_reference(rbc_upright *rbc, const phys_vec3 &reference);
float rbc_upright_measure_angle(const rbc_upright *rbc);

// Per run, with the whole run's time.
void rbc_dist_prepare_run(rbc_dist *rbc, float delta_t);
void rbc_dist_finish_run(rbc_dist *rbc);
void rbc_angular_actuator_prepare_run(rbc_angular_actuator *rbc, float delta_t);
void rbc_angular_actuator_finish_run(rbc_angular_actuator *rbc);
