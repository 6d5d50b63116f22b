#pragma once
// The rows of one contact-point record for one sub-step: per point a normal impulse that can
// only push and a two-dimensional friction impulse inside a circular cone, with speculative
// approach, positional push-out and restitution.
#include <cstdint>

#include "zk/physics/include/constraint_solver/pulse_sum.h"

struct contact_point_info;

struct alignas(16) pulse_sum_contact_point {
    phys_vec3 m_r1;
    phys_vec3 m_r2; // or the anchor's world point
    phys_vec3 m_i1_rxn;
    phys_vec3 m_i2_rxn; // or the anchor point's velocity
    phys_vec3 m_i1_rxt1;
    phys_vec3 m_i2_rxt1;
    phys_vec3 m_i1_rxt2;
    phys_vec3 m_i2_rxt2;
    alignas(16) float m_pulse_sum[4]; // n, t1, t2 (a padded vector)
    alignas(16) float m_target[4];
    float m_normal_bias;
    float m_k_nn;
    float m_k_t1t1;
    float m_k_t2t2;
    float m_k_nt1;
    float m_k_nt2;
    float m_inv11, m_inv12, m_inv22; // the 2 x 2 friction block inverted
};

struct alignas(16) pulse_sum_contact {
    pulse_sum_contact *m_next;
    phys_vec3 m_n; // from body 1 towards body 2
    phys_vec3 m_t1;
    phys_vec3 m_t2;
    float m_fric_coef;
    phys_pulse_sum_node *m_node1;
    phys_pulse_sum_node *m_node2; // null when body 2 is an anchor
    pulse_sum_contact_point *m_points;
    float *m_cache; // three words per point: the sums / h
    int32_t m_list_pscp_count;

    // The frame, every point's masses and targets; false when the record does not fit the bodies.
    bool setup(const contact_point_info *cpi, rigid_body *b1, rigid_body *b2, float h);
    void warm_start(float h);
    float solve();
    void store(float h);

private:
    phys_vec3 relative_velocity(const pulse_sum_contact_point &p) const;
    phys_vec3 delta_velocity(const pulse_sum_contact_point &p) const;
    void apply(const pulse_sum_contact_point &p, float pn, float pt1, float pt2);
    void friction_clamp(pulse_sum_contact_point *p);
};

static_assert(sizeof(pulse_sum_contact) == 96, "a contact block header");

// Bytes of a block for `points` points.
inline uint32_t pulse_sum_contact_size(int32_t points)
{
    return static_cast<uint32_t>(96 + 208 * points);
}
