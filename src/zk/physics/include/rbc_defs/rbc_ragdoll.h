#pragma once
// The general joint of ragdoll bones and of the game's hinges: a ball joint at two anchors, with
// optional friction, an optional hinge, up to two cone limits and a twist range.
#include <cstdint>

#include "zk/physics/include/phys_math.h"
#include "zk/physics/include/rbc_defs/rbc_base.h"

#define MAX_JOINT_LIMITS 2

struct rbc_joint_limit {
    phys_vec3 m_axis; // body 1 frame
    float m_cos;
    float m_sin;
    float m_cos_inner; // cos(min(theta - 0.04363323, 0)): below it the limit row is built
};

struct alignas(16) rbc_ragdoll : rbc_base {
    enum : uint32_t {
        FLAG_HINGE = 0x4,
        FLAG_CONE = 0x8,
        FLAG_FRICTION = 0x40,
        FLAG_CONE_LIMITS_DISABLED = 0x100,
        FLAG_SOFT_FRICTION = 0x200,
    };
    uint32_t m_spare = 0;
    phys_vec3 m_anchor1{};
    phys_vec3 m_anchor2{};
    uint32_t m_flags = 0;
    float m_ps_point[3] = {};
    float m_ps_friction = 0.0f;
    float m_ps_hinge[2] = {};
    float m_ps_twist[2] = {};
    float m_ps_cone[MAX_JOINT_LIMITS] = {};
    phys_vec3 m_axis1{};
    phys_vec3 m_axis2{};
    phys_vec3 m_hinge_perp1{};
    phys_vec3 m_hinge_perp2{};
    phys_vec3 m_twist_ref{}; // body 1 frame
    phys_vec3 m_twist_limit1{}; // body 2 frame
    phys_vec3 m_twist_limit2{};
    rbc_joint_limit m_joint_limits[MAX_JOINT_LIMITS] = {};
    int32_t m_joint_limits_count = 0;
    float m_friction = 0.0f;
};

// Set-ups from the game's ragdoll and joint definitions: a value that cannot be used is refused
// with a printed warning (false, record unchanged).
void rbc_ragdoll_set_anchors(rbc_ragdoll *rbc, const phys_vec3 &anchor1, const phys_vec3 &anchor2);
bool rbc_ragdoll_set_hinge(rbc_ragdoll *rbc, const phys_vec3 &axis1, const phys_vec3 &axis2,
                           const phys_vec3 &twist_ref, const phys_vec3 &twist_ref2, float lower_angle,
                           float upper_angle);
bool rbc_ragdoll_set_cone_joint(rbc_ragdoll *rbc, const phys_vec3 &axis1, const phys_vec3 &axis2,
                                const phys_vec3 &twist_ref, const phys_vec3 &twist_ref2, float lower_angle,
                                float upper_angle);
bool rbc_ragdoll_add_joint_limit(rbc_ragdoll *rbc, const phys_vec3 &axis, float theta_limit);
void rbc_ragdoll_set_friction(rbc_ragdoll *rbc, float friction);
// The single setters.
bool rbc_ragdoll_set_unit_vector(phys_vec3 *out, const phys_vec3 &v);
bool rbc_ragdoll_set_axis1(rbc_ragdoll *rbc, const phys_vec3 &axis1, const phys_vec3 &twist_ref);
bool rbc_ragdoll_set_joint_limit_angle(rbc_ragdoll *rbc, int32_t index, float theta_limit);
bool rbc_ragdoll_set_twist_limits(rbc_ragdoll *rbc, const phys_vec3 &twist_ref2, float lower_angle,
                                  float upper_angle);
// Moves body 2 so the two world anchors meet; returns the squared distance moved.
float rbc_ragdoll_snap(rbc_ragdoll *rbc);
