#pragma once
// The vehicles' constraints. rbc_custom_orientation keeps body 1 upright against gravity with
// limited torque and damps its rotation against body 2; rbc_custom_path makes body 1 follow the
// path carrier (body 2) with horizontal springs, a heading spring and a 60 degree tilt limit.
#include <cstdint>

#include "zk/physics/include/phys_math.h"
#include "zk/physics/include/rbc_defs/rbc_base.h"

struct rbc_custom_orientation : rbc_base {
    float m_ps_align1 = 0.0f; // alignment about body 1's axis row 1
    float m_ps_align0 = 0.0f; // and row 0
    float m_ps_yaw = 0.0f;
    float m_ps_upright1 = 0.0f;
    float m_ps_upright0 = 0.0f;
    uint8_t m_upright_enabled = 0;
    uint8_t m_upright_one_sided = 0;
    float m_align_strength = 50.0f;
    float m_yaw_strength = 10.0f;
    float m_yaw_ref_speed = 1.0f;
    float m_upright_strength = 50.0f;
};

struct alignas(16) rbc_custom_path : rbc_base {
    phys_vec3 m_anchor{}; // body 1 frame
    rigid_body *m_urb = nullptr; // the carrier's user rigid body; no rows without it
    float m_spring_strength = 0.0f;
    float m_ps_x = 0.0f;
    float m_ps_y = 0.0f;
    float m_ps_heading = 0.0f;
    float m_ps_tilt = 0.0f;
    // What the owner of the path writes for the carrier to follow.
    phys_transform m_target{}; // axis rows and position the carrier is moved to
    phys_vec3 m_correction{};
    int32_t m_create_time = 0; // physics time, ms
    float m_strength = 1.0f;
};
