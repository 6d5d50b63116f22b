#pragma once
// One wheel of a vehicle chassis (body 1) against what it touches (the ground body, body 2): a
// one-sided spring-damper suspension, a bump stop, side friction, and free rolling, a drive or a
// brake, the friction bounded by an ellipse scaled by the suspension load.
#include <cstdint>

#include "zk/physics/include/phys_math.h"
#include "zk/physics/include/rbc_defs/rbc_base.h"

struct pulse_sum_normal;
struct pulse_sum_wheel;

struct alignas(16) rbc_wheel : rbc_base {
    enum : uint32_t {
        FLAG_GROUND_CONTACT = 0x1,
        FLAG_BUMP_STOP = 0x2,
        FLAG_SLIDING = 0x4,
        FLAG_SUSPENSION_AXIS_NORMAL = 0x80, // the suspension axis stands in for the contact normal
    };
    enum : int32_t { MODE_DRIVE = 0, MODE_BRAKE = 1 };

    uint32_t m_spare = 0;
    phys_vec3 m_ground_point{}; // ground body frame
    phys_vec3 m_ground_normal{}; // ground body frame, out of the ground
    phys_vec3 m_hub{}; // body 1 frame
    phys_vec3 m_suspension_axis{}; // body 1 frame, from the hub towards the ground
    phys_vec3 m_axle{};
    float m_radius = 0.0f;
    float m_fwd_friction_ratio = 0.0f;
    float m_side_friction_ratio = 0.0f;
    float m_friction_cap = 0.0f;
    float m_stiffness = 0.0f;
    float m_damping = 0.0f;
    float m_travel = 0.0f;
    float m_suspension_arm_offset = 0.0f;
    float m_fwd_arm_offset = 0.0f;
    float m_drive_gain = 0.0f;
    float m_drive_softness = 0.0f;
    float m_target_spin = 0.0f;
    float m_drive_torque = 0.0f;
    float m_brake_torque = 0.0f;
    float m_spin_speed = 0.0f;
    float m_spin_coupling = 0.0f;
    float m_spin_angle = 0.0f;
    float m_compression = 0.0f;
    float m_load = 0.0f;
    int32_t m_mode = 0;
    uint32_t m_flags = 0;
    float m_ps_bump_stop = 0.0f;
    float m_ps_suspension = 0.0f;
    float m_ps_side = 0.0f;
    float m_ps_fwd = 0.0f;
    pulse_sum_wheel *m_wheel_row = nullptr; // this sub-step's rows, null when not built
    pulse_sum_normal *m_side_row = nullptr;
    pulse_sum_normal *m_fwd_row = nullptr;
    float m_axis_distance = 0.0f; // compression along the suspension axis when the rows were built
};

// Refuses (false, record unchanged, a printed warning) axes that are not unit or not perpendicular.
bool rbc_wheel_setup(rbc_wheel *rbc, const phys_vec3 &hub, const phys_vec3 &suspension_axis, const phys_vec3 &axle,
                     float radius, float fwd_friction_ratio, float side_friction_ratio, float stiffness, float damping,
                     float travel, float suspension_arm_offset, float fwd_arm_offset, float friction_cap);
void rbc_wheel_set_drive(rbc_wheel *rbc, float target_spin, float drive_torque);
void rbc_wheel_get_drive(const rbc_wheel *rbc, float *target_spin, float *drive_torque);
void rbc_wheel_set_brake(rbc_wheel *rbc, float brake_torque);
void rbc_wheel_set_ground(rbc_wheel *rbc, rigid_body *ground, const phys_vec3 &point, const phys_vec3 &normal);
void rbc_wheel_clear_ground(rbc_wheel *rbc);
// The segment the wheel is cast along: hub -+ radius x suspension axis, world space.
void rbc_wheel_probe_segment(const rbc_wheel *rbc, const phys_transform &chassis, phys_vec3 *start, phys_vec3 *end);
// The ground point and normal turned by the ground body's axes.
phys_vec3 rbc_wheel_get_world_ground_point(const rbc_wheel *rbc);
phys_vec3 rbc_wheel_get_world_ground_normal(const rbc_wheel *rbc);
