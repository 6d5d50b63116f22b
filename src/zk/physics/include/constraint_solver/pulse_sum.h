#pragma once
// Pulse-sum solver rows. Every constraint is expressed, for one sub-step, as rows: a normal row
// (one linear direction at a pair of points), an angular row (one rotation axis) or a point row
// (all three linear directions at a pair of points, a 3 x 3 block). A row accumulates an impulse
// (its pulse sum) over the iterations, acts on the velocity changes of the body nodes, and hands
// its last impulse back to its constraint (the cache word, impulse / h) for the next warm start.
//
// Body 1 of a row always has a node. A body without one (the environment body or a user rigid
// body) is an anchor: the row keeps its world point and that point's velocity and applies
// nothing to it. When the first body has no node the two swap roles and the direction turns.
#include <cstdint>

#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_math.h"
#include "zk/physics/include/rigid_body.h"

// A body's share of one island solve: its velocity changes and world inverse inertia.
struct alignas(16) phys_pulse_sum_node {
    phys_pulse_sum_node *m_next;
    phys_mat33 m_inv_inertia; // world space
    phys_vec3 m_dv;
    phys_vec3 m_dw;
    float m_inv_mass;
    rigid_body *m_rb;
};

namespace rbint {
inline phys_pulse_sum_node *get_pulse_sum_node(const rigid_body *rb)
{
    return rb ? rb->m_pulse_sum_node : nullptr;
}
// A body with a node is an ordinary body; one without must be the environment or a user body.
bool verify_pulse_sum_node(const rigid_body *rb);
// A vector of the body's frame in world space (an anchor: its offset from the body's position).
inline phys_vec3 world_vector(const rigid_body *rb, const phys_vec3 &local)
{
    return phys_mat33_transpose_apply(rb->m_xform.m_axes, local);
}
} // namespace rbint

// Bounds wide enough to never bind.
#define PULSE_SUM_UNBOUNDED 10000000.0f

// What normal and angular rows share: one impulse kept within bounds. Row provides the fields
// named here and velocity_error, delta_velocity, clamp and apply.
template <class Row> struct pulse_sum_scalar_row {
    // Unbounded, no impulse, target, bias or softness yet; the nodes of the two bodies.
    void start(const rigid_body *b1, const rigid_body *b2, float *cache)
    {
        Row &r = row();
        r.m_next = nullptr;
        r.m_pulse_sum_min = -PULSE_SUM_UNBOUNDED;
        r.m_pulse_sum_max = PULSE_SUM_UNBOUNDED;
        r.m_pulse_sum = 0.0f;
        r.m_target = 0.0f;
        r.m_position_bias = 0.0f;
        r.m_softness = 0.0f;
        r.m_flags = 0;
        r.m_node1 = rbint::get_pulse_sum_node(b1);
        r.m_node2 = rbint::get_pulse_sum_node(b2);
        r.ps_cache = cache;
    }
    void set_bounds(float lo, float hi)
    {
        row().m_pulse_sum_min = lo;
        row().m_pulse_sum_max = hi;
    }
    // Softness is added to the denominator as well.
    void set_soft(float s)
    {
        row().m_softness = s;
        row().m_denominator += s;
    }
    // Returns the squared velocity correction, (change x denominator)^2.
    float solve()
    {
        Row &r = row();
        const float e = r.delta_velocity() + r.m_softness * r.m_pulse_sum - r.m_target;
        const float old_sum = r.m_pulse_sum;
        r.m_pulse_sum = r.clamp(old_sum - e / r.m_denominator);
        r.apply(r.m_pulse_sum - old_sum);
        PHYS_ASSERT(r.m_pulse_sum >= (r.m_pulse_sum_min - .0001f) && r.m_pulse_sum <= (r.m_pulse_sum_max + .0001f),
                    "m_pulse_sum >= (m_pulse_sum_min - .0001f) && m_pulse_sum <= (m_pulse_sum_max + .0001f)");
        const float correction = (r.m_pulse_sum - old_sum) * r.m_denominator;
        return correction * correction;
    }
    // The target becomes the velocity still to remove; the last impulse is applied again.
    void warm_start(float h)
    {
        Row &r = row();
        r.m_target -= r.velocity_error();
        r.m_pulse_sum = r.clamp(h * *r.ps_cache);
        r.apply(r.m_pulse_sum);
    }
    void store(float h)
    {
        Row &r = row();
        *r.ps_cache = r.m_pulse_sum / h;
        r.m_target += r.m_position_bias;
    }

private:
    Row &row() { return static_cast<Row &>(*this); }
};

struct pulse_sum_normal : pulse_sum_scalar_row<pulse_sum_normal> {
    enum : uint32_t {
        FLAG_LIMITED_BY_PARENT = 0x1, // bounds are +-ratio x |parent's pulse sum|
        FLAG_AT_LIMIT = 0x2, // the last clamp cut the sum
        FLAG_OUTSIDE_ELLIPSE = 0x4, // a wheel's friction ellipse scaled the sums
    };

    pulse_sum_normal *m_next;
    phys_vec3 m_n;
    phys_vec3 m_r1;
    phys_vec3 m_r2; // lever arm, or the anchor's world point
    phys_vec3 m_i1_rxn; // I1^-1 ((r1 + e) x n)
    phys_vec3 m_i2_rxn; // I2^-1 (r2 x n), or the anchor point's velocity
    float m_pulse_sum_min;
    float m_pulse_sum_max;
    float m_pulse_sum;
    float m_target;
    float m_position_bias;
    float m_softness;
    float m_denominator;
    float m_pulse_limit_ratio;
    uint32_t m_flags;
    pulse_sum_normal *m_pulse_parent;
    phys_pulse_sum_node *m_node1;
    phys_pulse_sum_node *m_node2; // null for an anchor
    float *ps_cache;

    // r1, r2 are world-frame offsets from the bodies' positions; e offsets the torque arm of body 1.
    void setup(rigid_body *b1, const phys_vec3 &r1, rigid_body *b2, const phys_vec3 &r2, const phys_vec3 &n,
               float *cache, const phys_vec3 &e);
    float velocity_error() const; // from the bodies' velocities
    float delta_velocity() const; // from the nodes' velocity changes
    float position_error() const;
    phys_vec3 relative_velocity() const;
    phys_vec3 impulse_response() const;
    void apply(float p);
    float clamp(float x);
    void set_limit_target(float h, float offset, float max_speed);
    void set_limit_ratio(float ratio, pulse_sum_normal *parent);
    // The clamped sum one more solve would give, without applying it.
    float next_sum();
};

struct pulse_sum_angular : pulse_sum_scalar_row<pulse_sum_angular> {
    pulse_sum_angular *m_next;
    phys_vec3 m_a;
    phys_vec3 m_u; // reference of body 1
    phys_vec3 m_w; // reference of body 2
    phys_vec3 m_i1_a;
    phys_vec3 m_i2_a; // or the anchor's angular velocity
    float m_pulse_sum_min;
    float m_pulse_sum_max;
    float m_pulse_sum;
    float m_target;
    float m_position_bias;
    float m_softness;
    float m_denominator;
    uint32_t m_flags;
    phys_pulse_sum_node *m_node1;
    phys_pulse_sum_node *m_node2;
    float *ps_cache;

    void setup(rigid_body *b1, const phys_vec3 &u, rigid_body *b2, const phys_vec3 &w, const phys_vec3 &a,
               float *cache);
    float velocity_error() const;
    float delta_velocity() const;
    float angle_error() const { return -phys_dot(m_a, phys_cross(m_u, m_w)); }
    void apply(float p);
    float clamp(float x);
    void set_limit_target(float h, float offset, float max_speed);
    // Unbounded, pulled back by half the angle error per sub-step.
    void lock(float h);
};

struct pulse_sum_point {
    pulse_sum_point *m_next;
    phys_vec3 m_r1;
    phys_vec3 m_r2; // lever arm, or the anchor's world point
    phys_vec3 m_i1_rxe[3]; // I1^-1 (r1 x e_k)
    phys_vec3 m_i2_rxe[3]; // I2^-1 (r2 x e_k); [0] holds the anchor point's velocity
    phys_vec3 m_pulse_sum;
    phys_vec3 m_target;
    phys_vec3 m_position_bias;
    phys_mat33 m_k_inv;
    phys_vec3 m_k_diag;
    float m_softness;
    phys_pulse_sum_node *m_node1;
    phys_pulse_sum_node *m_node2;
    float *ps_cache; // three words

    // A rigid row pulls the points together by half their gap per sub-step; a spring row of
    // stiffness k and damping c is soft.
    void setup(rigid_body *b1, const phys_vec3 &r1, rigid_body *b2, const phys_vec3 &r2, float *cache, float h,
               bool spring, float k, float c);
    phys_vec3 position_error() const;
    phys_vec3 relative_velocity() const;
    phys_vec3 delta_velocity() const;
    void apply(const phys_vec3 &p);
    float solve();
    void warm_start(float h);
    void store(float h);
};

// A wheel's suspension row with its side and rolling friction rows, bounded together by the
// friction ellipse.
struct pulse_sum_wheel {
    pulse_sum_wheel *m_next;
    pulse_sum_normal m_suspension;
    pulse_sum_normal *m_side;
    pulse_sum_normal *m_fwd; // the rolling row, or null while the wheel rolls freely
    float m_friction_cap;

    // The friction ratios live in the friction rows' limit ratios.
    void set_side_fwd_limits(float side_ratio, float fwd_ratio, float cap);
    // Scales the friction sums back onto the ellipse the suspension load allows.
    void apply_friction_ellipse();
    bool pulse_chain_within_limits() const;
    float solve();
    void warm_start(float h);
    void store(float h);
};
