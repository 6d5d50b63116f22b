/*
 * Solves one contact between two bodies at a set of points, with a normal pulse and two friction
 * pulses accumulated for each point. The steps have a fixed order: setup derives lever arms,
 * effective masses and target velocities, warm_start turns the targets into wanted velocity
 * changes and applies the cached pulses, solve refines the pulses in repeated passes, and store
 * writes them back to the cache. The steps share m_points and the m_dv and m_dw sums in the
 * bodies' nodes. The normal points from body 1 towards body 2, so a pushing normal pulse is
 * negative.
 */
#include "zk/physics/include/constraint_solver/pulse_sum_contact.h"

#include <cmath>

#include "zk/physics/include/collision/contact_point_info.h"

static_assert(sizeof(pulse_sum_contact_point) == 208, "a contact point row");

// A gap may close at most within the sub-step; an overlap leaves at 30 % per sub-step, at most
// 50 units per second.
#define CONTACT_MIN_DELTA_T 0.016666668f
#define CONTACT_PUSH_OUT_SHARE 0.3f
#define CONTACT_MAX_PUSH_OUT_SPEED 50.0f

static phys_vec3 contact_point_velocity(const rigid_body *rb, const phys_vec3 &r)
{
    return rb->t_vel + phys_cross(rb->a_vel, r);
}

static float contact_k(const phys_pulse_sum_node *node, const phys_vec3 &i_rxa, const phys_vec3 &r, const phys_vec3 &b,
                       bool diagonal)
{
    // The inverse mass counts on the diagonal alone: different directions are perpendicular, so
    // the dot product that would multiply it is zero.
    return (diagonal ? node->m_inv_mass : 0.0f) + phys_dot(i_rxa, phys_cross(r, b));
}

// Speculative approach, push-out and restitution of one point.
static void contact_targets(pulse_sum_contact_point *p, const contact_point_info *cpi, float s, float approach,
                            float h, float g)
{
    // s is the overlap along the normal and is negative for a gap. With h = 1/60, a gap of 0.1
    // gives v = 6, the approach speed that just closes it; an overlap of 0.1 gives -6, which the
    // share reduces to -1.8. The floor under h keeps a tiny step from producing huge speeds.
    float v = -s / (h > CONTACT_MIN_DELTA_T ? h : CONTACT_MIN_DELTA_T);
    if (v < 0.0f)
        v *= CONTACT_PUSH_OUT_SHARE;
    if (v < -CONTACT_MAX_PUSH_OUT_SPEED)
        v = -CONTACT_MAX_PUSH_OUT_SPEED;
    // An allowed approach goes straight into the target, while push-out speed waits in
    // m_normal_bias until store adds it.
    p->m_target[0] = v >= 0.0f ? v : 0.0f;
    p->m_target[1] = 0.0f;
    p->m_target[2] = 0.0f;
    p->m_normal_bias = v >= 0.0f ? 0.0f : v;
    if (!(cpi->m_bounce_coef > 0.00001f && cpi->m_max_restitution_vel > 0.00001f && s >= 0.0f))
        return;
    if (!(approach > 0.0f && approach * approach > g))
        return;
    float bounce = cpi->m_bounce_coef * approach;
    if (bounce > cpi->m_max_restitution_vel)
        bounce = cpi->m_max_restitution_vel;
    // Bounce and push-out both separate the bodies, so the faster one wins and they are not
    // summed. With a bias of -1.8, a bounce of 3 sets the target to -3 and clears the bias; a
    // bounce of 1 changes nothing.
    if (p->m_normal_bias > -0.00001f) {
        p->m_target[0] -= bounce;
    } else if (-bounce < p->m_normal_bias) {
        p->m_target[0] = -bounce;
        p->m_normal_bias = 0.0f;
    }
}

bool pulse_sum_contact::setup(const contact_point_info *cpi, rigid_body *b1, rigid_body *b2, float h)
{
    m_node1 = rbint::get_pulse_sum_node(b1);
    m_node2 = rbint::get_pulse_sum_node(b2);
    PHYS_ASSERT_MSG(m_node1 != NULL, "rbint::get_pulse_sum_node(b1) != NULL",
                    "b1 in contact constraint cannot be environment or user rigid body.");
    // The later steps dereference m_node1, so a contact whose setup returned false must not be
    // passed to them.
    if (!m_node1)
        return false;
    m_n = cpi->m_normal;
    m_t1 = phys_perpendicular_unit(m_n);
    m_t2 = phys_cross(m_n, m_t1);
    m_fric_coef = cpi->m_fric_coef;
    m_cache = cpi->m_list_pulse_sum_cache_info;
    m_list_pscp_count = cpi->m_point_pair_count;
    // Compared with the squared approach speed, this demands more than 0.3 times the gravity
    // magnitude before a point bounces, so slow resting contacts stay quiet.
    const float g = 0.09f * phys_dot(b1->m_gravity, b1->m_gravity);
    const phys_vec3 dirs[3] = {m_n, m_t1, m_t2};
    for (int32_t i = 0; i < m_list_pscp_count; ++i) {
        pulse_sum_contact_point &p = m_points[i];
        p.m_r1 = rbint::world_vector(b1, cpi->m_list_b1_r_loc[i]);
        const phys_vec3 r2 = rbint::world_vector(b2, cpi->m_list_b2_r_loc[i]);
        phys_vec3 *i1[3] = {&p.m_i1_rxn, &p.m_i1_rxt1, &p.m_i1_rxt2};
        phys_vec3 *i2[3] = {&p.m_i2_rxn, &p.m_i2_rxt1, &p.m_i2_rxt2};
        for (int32_t d = 0; d < 3; ++d) {
            *i1[d] = phys_mat33_apply(m_node1->m_inv_inertia, phys_cross(p.m_r1, dirs[d]));
            *i2[d] = m_node2 ? phys_mat33_apply(m_node2->m_inv_inertia, phys_cross(r2, dirs[d])) : phys_vec3();
        }
        float k[3][3];
        for (int32_t a = 0; a < 3; ++a) {
            // The matrix is symmetric, so the upper triangle is enough; the entries below the
            // diagonal stay uninitialised.
            for (int32_t b = a; b < 3; ++b) {
                k[a][b] = contact_k(m_node1, *i1[a], p.m_r1, dirs[b], a == b);
                if (m_node2)
                    k[a][b] += contact_k(m_node2, *i2[a], r2, dirs[b], a == b);
            }
        }
        p.m_k_nn = k[0][0], p.m_k_t1t1 = k[1][1], p.m_k_t2t2 = k[2][2];
        p.m_k_nt1 = k[0][1], p.m_k_nt2 = k[0][2];
        // Inverting the 2x2 tangent block lets solve correct both friction pulses together. With a
        // determinant that is not positive the inverse becomes zero, and solve then adds no
        // friction.
        const float det = k[1][1] * k[2][2] - k[1][2] * k[1][2];
        PHYS_ASSERT(det > 0.0f, "det > 0.0f");
        const float inv_det = det > 0.0f ? 1.0f / det : 0.0f;
        p.m_inv11 = k[2][2] * inv_det, p.m_inv12 = -k[1][2] * inv_det, p.m_inv22 = k[1][1] * inv_det;

        const phys_vec3 x1 = b1->position() + p.m_r1;
        phys_vec3 x2, v_now, v_prev;
        const phys_vec3 v1 = contact_point_velocity(b1, p.m_r1);
        const phys_vec3 v1_prev = b1->m_prev_t_vel + phys_cross(b1->m_prev_a_vel, p.m_r1);
        if (m_node2) {
            p.m_r2 = r2;
            x2 = b2->position() + r2;
            v_now = v1 - contact_point_velocity(b2, r2);
            v_prev = v1_prev - (b2->m_prev_t_vel + phys_cross(b2->m_prev_a_vel, r2));
        } else {
            // Without a node, body 2 takes no pulses and its fields get other uses: m_r2 holds the
            // world position of the point and m_i2_rxn its velocity, which relative_velocity
            // subtracts. Code reading either field must test m_node2 first.
            p.m_r2 = b2->position() + r2;
            p.m_i2_rxn = contact_point_velocity(b2, r2);
            x2 = p.m_r2;
            v_now = v1 - p.m_i2_rxn;
            v_prev = v1_prev - p.m_i2_rxn;
        }
        const float s = phys_dot(m_n, x1 - x2);
        const float approach_now = phys_dot(m_n, v_now), approach_prev = phys_dot(m_n, v_prev);
        // The larger of the current and previous approach speeds decides, so a point can still
        // bounce when its approach has already been slowed.
        contact_targets(&p, cpi, s, approach_now > approach_prev ? approach_now : approach_prev, h, g);
    }
    return true;
}

phys_vec3 pulse_sum_contact::relative_velocity(const pulse_sum_contact_point &p) const
{
    const phys_vec3 v1 = contact_point_velocity(m_node1->m_rb, p.m_r1);
    return m_node2 ? v1 - contact_point_velocity(m_node2->m_rb, p.m_r2) : v1 - p.m_i2_rxn;
}

phys_vec3 pulse_sum_contact::delta_velocity(const pulse_sum_contact_point &p) const
{
    phys_vec3 dv = m_node1->m_dv + phys_cross(m_node1->m_dw, p.m_r1);
    if (m_node2)
        dv = dv - (m_node2->m_dv + phys_cross(m_node2->m_dw, p.m_r2));
    return dv;
}

void pulse_sum_contact::apply(const pulse_sum_contact_point &p, float pn, float pt1, float pt2)
{
    const phys_vec3 impulse = m_n * pn + m_t1 * pt1 + m_t2 * pt2;
    m_node1->m_dv = m_node1->m_dv + impulse * m_node1->m_inv_mass;
    m_node1->m_dw = m_node1->m_dw + p.m_i1_rxn * pn + p.m_i1_rxt1 * pt1 + p.m_i1_rxt2 * pt2;
    if (m_node2) {
        m_node2->m_dv = m_node2->m_dv - impulse * m_node2->m_inv_mass;
        m_node2->m_dw = m_node2->m_dw - (p.m_i2_rxn * pn + p.m_i2_rxt1 * pt1 + p.m_i2_rxt2 * pt2);
    }
}

void pulse_sum_contact::friction_clamp(pulse_sum_contact_point *p)
{
    // The normal pulse is at most zero here, hence the minus sign. With a coefficient of 0.5 and a
    // normal pulse of -10 the limit is 5, so friction of (6, 8), length 10, shrinks to (3, 4) and
    // keeps its direction.
    const float limit = -m_fric_coef * p->m_pulse_sum[0];
    PHYS_ASSERT(limit >= 0.0f, "m_pulse_sum_fric_limit >= 0.0f");
    const float fric_sq = phys_sqr(p->m_pulse_sum[1]) + phys_sqr(p->m_pulse_sum[2]);
    if (fric_sq > limit * limit) {
        const float fric = std::sqrt(fric_sq);
        PHYS_ASSERT(fric > 0.0f, "pulse_sum_fric > 0.0f");
        const float scale = fric > 0.0f && limit > 0.0f ? limit / fric : 0.0f;
        p->m_pulse_sum[1] *= scale;
        p->m_pulse_sum[2] *= scale;
    }
}

void pulse_sum_contact::warm_start(float h)
{
    for (int32_t i = 0; i < m_list_pscp_count; ++i) {
        pulse_sum_contact_point &p = m_points[i];
        const phys_vec3 v = relative_velocity(p);
        // From here on the targets are wanted changes, to be compared with delta_velocity. A
        // second call after the same setup would subtract the velocity twice.
        p.m_target[0] -= phys_dot(m_n, v);
        p.m_target[1] -= phys_dot(m_t1, v);
        p.m_target[2] -= phys_dot(m_t2, v);
        // The cache holds pulses divided by time, which lets them carry over to another step
        // length: -2 stored at h = 0.02 becomes -100 and returns as -1 at h = 0.01.
        for (int32_t d = 0; d < 3; ++d)
            p.m_pulse_sum[d] = h * m_cache[3 * i + d];
        if (p.m_pulse_sum[0] > 0.0f)
            p.m_pulse_sum[0] = 0.0f;
        friction_clamp(&p);
        apply(p, p.m_pulse_sum[0], p.m_pulse_sum[1], p.m_pulse_sum[2]);
    }
}

float pulse_sum_contact::solve()
{
    float report = 0.0f;
    for (int32_t i = 0; i < m_list_pscp_count; ++i) {
        pulse_sum_contact_point &p = m_points[i];
        const float old[3] = {p.m_pulse_sum[0], p.m_pulse_sum[1], p.m_pulse_sum[2]};
        const phys_vec3 dv = delta_velocity(p);
        const float dn = phys_dot(m_n, dv), dt1 = phys_dot(m_t1, dv), dt2 = phys_dot(m_t2, dv);
        // With m_k_nn = 2, dn = 3, a target of 1 and a sum of 0, the new sum is -1. The clamp acts
        // on the sum and not on the increment, so a later pass can take back an earlier push that
        // was too strong.
        float sum_n = p.m_pulse_sum[0] - (dn - p.m_target[0]) / p.m_k_nn;
        if (sum_n > 0.0f)
            sum_n = 0.0f;
        p.m_pulse_sum[0] = sum_n;
        const float delta = sum_n - old[0];
        // dv was read before the normal pulse changed; the coupling terms add what that change
        // does to the tangential velocities.
        const float e1 = (dt1 - p.m_target[1]) + p.m_k_nt1 * delta;
        const float e2 = (dt2 - p.m_target[2]) + p.m_k_nt2 * delta;
        p.m_pulse_sum[1] -= p.m_inv11 * e1 + p.m_inv12 * e2;
        p.m_pulse_sum[2] -= p.m_inv22 * e2 + p.m_inv12 * e1;
        friction_clamp(&p);
        // The old pulses are already in m_dv and m_dw, so just the differences are applied.
        apply(p, p.m_pulse_sum[0] - old[0], p.m_pulse_sum[1] - old[1], p.m_pulse_sum[2] - old[2]);
        const float k[3] = {p.m_k_nn, p.m_k_t1t1, p.m_k_t2t2};
        for (int32_t d = 0; d < 3; ++d) {
            // Pulse change times effective mass term is a velocity change; the largest square
            // tells the caller how far this pass still moved things, and is 0 without points.
            const float r = phys_sqr(k[d] * (p.m_pulse_sum[d] - old[d]));
            if (r > report)
                report = r;
        }
    }
    return report;
}

void pulse_sum_contact::store(float h)
{
    for (int32_t i = 0; i < m_list_pscp_count; ++i) {
        pulse_sum_contact_point &p = m_points[i];
        for (int32_t d = 0; d < 3; ++d)
            m_cache[3 * i + d] = p.m_pulse_sum[d] / h;
        // The bias joins the target after the pulses are cached, so the push-out that further
        // solve passes add is not part of the values just stored.
        p.m_target[0] += p.m_normal_bias;
    }
}
