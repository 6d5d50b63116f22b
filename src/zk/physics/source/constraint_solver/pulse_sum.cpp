/*
 * Solves velocity constraints between two bodies by accumulating impulses. Setup works out how the
 * bodies respond to a unit impulse, warm_start applies the previous impulse, solve removes the
 * remaining velocity error and store writes the sum back to the cache. Impulses change only m_dv
 * and m_dw in the bodies' nodes, and through these the rows on one body affect each other. A body
 * without a node is an anchor: it is placed second and never pushed, so one body at least needs a
 * node.
 */
#include "zk/physics/include/constraint_solver/pulse_sum.h"

#include <cmath>
#include <utility>

#include "zk/physics/include/phys_assert.h"

static const phys_vec3 k_zero(0.0f, 0.0f, 0.0f);
static const phys_vec3 k_axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// The shortest sub-step the position corrections are spread over.
#define PULSE_SUM_MIN_CORRECTION_TIME 0.016666668f

namespace rbint {
// Holds when exactly the environment and user bodies lack a node. A null body fails.
bool verify_pulse_sum_node(const rigid_body *rb)
{
    if (!rb)
        return false;
    const bool anchor = rb->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY | rigid_body::FLAG_USER_RIGID_BODY);
    return anchor == (rb->m_pulse_sum_node == nullptr);
}
} // namespace rbint

static float pulse_sum_clamp(float x, float lo, float hi, uint32_t *flags, uint32_t at_limit)
{
    PHYS_ASSERT(lo <= hi, "m_pulse_sum_min <= m_pulse_sum_max");
    float clamped = x;
    if (clamped < lo)
        clamped = lo;
    if (clamped > hi)
        clamped = hi;
    // The flag means that the limit changed the value, not that the value equals it: with limits 0
    // and 3, 5 becomes 3 and sets the flag, while 3 clears it.
    if (clamped != x)
        *flags |= at_limit;
    else
        *flags &= ~at_limit;
    return clamped;
}

// The limit rule of a one-sided row: a gap may close within the sub-step, an overlap is pushed
// out by 30 % per sub-step and never faster than max_speed.
static void pulse_sum_limit_target(float error, float h, float offset, float max_speed, float *target, float *bias,
                                   float *softness)
{
    // A negative error is a gap, a positive one an overlap. With h = 0.02 and no offset, a gap of
    // 0.1 gives a target of 5. An overlap of 0.1 gives -5, then -1.5 after the 30 %, and a
    // max_speed of 1 cuts the bias to -1.
    float v = -(error + offset) / std::fmax(h, PULSE_SUM_MIN_CORRECTION_TIME);
    if (v < 0.0f)
        v *= 0.3f;
    v = std::fmax(v, -max_speed);
    if (v >= 0.0f) {
        *target = v;
        *bias = 0.0f;
    } else {
        *target = 0.0f;
        *bias = v;
    }
    *softness = 0.0f;
}

static phys_vec3 pulse_sum_point_velocity(const rigid_body *rb, const phys_vec3 &r)
{
    return rb->t_vel + phys_cross(rb->a_vel, r);
}

// ---------------------------------------------------------------------------------------------
// Normal rows

void pulse_sum_normal::setup(rigid_body *b1, const phys_vec3 &r1, rigid_body *b2, const phys_vec3 &r2,
                             const phys_vec3 &n, float *cache, const phys_vec3 &e)
{
    PHYS_ASSERT(cache, "ps_cache");
    phys_vec3 arm1 = r1, arm2 = r2, dir = n, offset = e;
    if (!rbint::get_pulse_sum_node(b1)) {
        // The anchor has no torque arm to offset.
        std::swap(b1, b2);
        std::swap(arm1, arm2);
        // With the bodies exchanged, reversing the direction keeps the sign of every error the row
        // measures.
        dir = -dir;
        offset = k_zero;
    }
    phys_check_unit(dir);
    start(b1, b2, cache);
    m_n = dir;
    m_r1 = arm1;
    m_pulse_limit_ratio = 0.0f;
    m_pulse_parent = nullptr;

    // The offset changes only the spin an impulse causes, not the arm at which velocity is
    // measured. The denominator combines the two, so it equals the change delta_velocity() sees
    // after apply(1).
    m_i1_rxn = phys_mat33_apply(m_node1->m_inv_inertia, phys_cross(arm1 + offset, dir));
    m_denominator = m_node1->m_inv_mass + phys_dot(m_i1_rxn, phys_cross(arm1, dir));
    if (m_node2) {
        const phys_vec3 r2xn = phys_cross(arm2, dir);
        m_r2 = arm2;
        m_i2_rxn = phys_mat33_apply(m_node2->m_inv_inertia, r2xn);
        m_denominator += m_node2->m_inv_mass + phys_dot(m_i2_rxn, r2xn);
    } else {
        // Without a second node these two fields change meaning: m_r2 is the anchor point's
        // position and m_i2_rxn its velocity, both fixed at setup. Any code reading them has to
        // test m_node2 first.
        m_r2 = b2->position() + arm2;
        m_i2_rxn = pulse_sum_point_velocity(b2, arm2);
    }
}

// Uses the velocities stored in the bodies, whereas delta_velocity uses what the solver has added
// in the nodes.
phys_vec3 pulse_sum_normal::relative_velocity() const
{
    const phys_vec3 v1 = pulse_sum_point_velocity(m_node1->m_rb, m_r1);
    const phys_vec3 v2 = m_node2 ? pulse_sum_point_velocity(m_node2->m_rb, m_r2) : m_i2_rxn;
    return v1 - v2;
}

float pulse_sum_normal::velocity_error() const
{
    return phys_dot(m_n, relative_velocity());
}

float pulse_sum_normal::delta_velocity() const
{
    phys_vec3 dv = m_node1->m_dv + phys_cross(m_node1->m_dw, m_r1);
    if (m_node2)
        dv = dv - (m_node2->m_dv + phys_cross(m_node2->m_dw, m_r2));
    return phys_dot(m_n, dv);
}

float pulse_sum_normal::position_error() const
{
    const phys_vec3 p1 = m_node1->m_rb->position() + m_r1;
    const phys_vec3 p2 = m_node2 ? m_node2->m_rb->position() + m_r2 : m_r2;
    return phys_dot(m_n, p1 - p2);
}

// The change in relative velocity per unit impulse, in all directions. Body 2's share is added
// because its impulse is opposite and its velocity is subtracted. The part along m_n equals
// m_denominator.
phys_vec3 pulse_sum_normal::impulse_response() const
{
    phys_vec3 response = m_n * m_node1->m_inv_mass + phys_cross(m_i1_rxn, m_r1);
    if (m_node2)
        response = response + m_n * m_node2->m_inv_mass + phys_cross(m_i2_rxn, m_r2);
    return response;
}

// Takes a change in impulse, not a total, and leaves m_pulse_sum to the caller.
void pulse_sum_normal::apply(float p)
{
    m_node1->m_dv = m_node1->m_dv + m_n * (p * m_node1->m_inv_mass);
    m_node1->m_dw = m_node1->m_dw + m_i1_rxn * p;
    if (m_node2) {
        m_node2->m_dv = m_node2->m_dv - m_n * (p * m_node2->m_inv_mass);
        m_node2->m_dw = m_node2->m_dw - m_i2_rxn * p;
    }
}

float pulse_sum_normal::clamp(float x)
{
    if (m_flags & FLAG_LIMITED_BY_PARENT) {
        PHYS_ASSERT(m_pulse_parent, "m_pulse_parent");
        PHYS_ASSERT(m_pulse_limit_ratio >= 0.0f, "m_pulse_limit_ratio >= 0.0f");
        if (m_pulse_parent) {
            // The bounds follow the parent's current sum, so they are renewed on each clamp and
            // replace any set earlier: a parent at -10 with ratio 0.5 allows -5 to 5.
            m_pulse_sum_max = std::fabs(m_pulse_parent->m_pulse_sum) * m_pulse_limit_ratio;
            m_pulse_sum_min = -m_pulse_sum_max;
        }
    }
    return pulse_sum_clamp(x, m_pulse_sum_min, m_pulse_sum_max, &m_flags, FLAG_AT_LIMIT);
}

void pulse_sum_normal::set_limit_target(float h, float offset, float max_speed)
{
    pulse_sum_limit_target(position_error(), h, offset, max_speed, &m_target, &m_position_bias, &m_softness);
}

// Call after setup, which clears both the ratio and the parent. The parent is kept by pointer and
// must outlive its use here.
void pulse_sum_normal::set_limit_ratio(float ratio, pulse_sum_normal *parent)
{
    PHYS_ASSERT(ratio >= 0.0f, "limit_ratio >= 0.0f");
    PHYS_ASSERT(parent, "parent");
    m_pulse_limit_ratio = ratio;
    m_pulse_parent = parent;
    m_flags |= FLAG_LIMITED_BY_PARENT;
}

// Works out the sum a solve would reach without applying it. The clamp may change the limit flag,
// so the flags are put back; bounds that depend on a parent are still renewed. An error of 2, a
// denominator of 0.5 and a sum of -1 give -5 before clamping.
float pulse_sum_normal::next_sum()
{
    const float e = delta_velocity() + m_softness * m_pulse_sum - m_target;
    const uint32_t flags = m_flags;
    const float next = clamp(m_pulse_sum - e / m_denominator);
    m_flags = flags;
    return next;
}

// ---------------------------------------------------------------------------------------------
// Angular rows

void pulse_sum_angular::setup(rigid_body *b1, const phys_vec3 &u, rigid_body *b2, const phys_vec3 &w,
                              const phys_vec3 &a, float *cache)
{
    PHYS_ASSERT(cache, "ps_cache");
    phys_vec3 ref1 = u, ref2 = w, axis = a;
    if (!rbint::get_pulse_sum_node(b1)) {
        std::swap(b1, b2);
        std::swap(ref1, ref2);
        axis = -axis;
    }
    phys_check_unit(axis);
    start(b1, b2, cache);
    m_a = axis;
    m_u = ref1;
    m_w = ref2;
    m_i1_a = phys_mat33_apply(m_node1->m_inv_inertia, axis);
    m_denominator = phys_dot(axis, m_i1_a);
    if (m_node2) {
        m_i2_a = phys_mat33_apply(m_node2->m_inv_inertia, axis);
        m_denominator += phys_dot(axis, m_i2_a);
    } else {
        // For an anchor this field holds its angular velocity instead of a response, and
        // velocity_error reads it that way.
        m_i2_a = b2->a_vel;
    }
}

float pulse_sum_angular::velocity_error() const
{
    const phys_vec3 w2 = m_node2 ? m_node2->m_rb->a_vel : m_i2_a;
    return phys_dot(m_a, m_node1->m_rb->a_vel - w2);
}

float pulse_sum_angular::delta_velocity() const
{
    phys_vec3 dw = m_node1->m_dw;
    if (m_node2)
        dw = dw - m_node2->m_dw;
    return phys_dot(m_a, dw);
}

void pulse_sum_angular::apply(float p)
{
    m_node1->m_dw = m_node1->m_dw + m_i1_a * p;
    if (m_node2)
        m_node2->m_dw = m_node2->m_dw - m_i2_a * p;
}

float pulse_sum_angular::clamp(float x)
{
    return pulse_sum_clamp(x, m_pulse_sum_min, m_pulse_sum_max, &m_flags, pulse_sum_normal::FLAG_AT_LIMIT);
}

void pulse_sum_angular::set_limit_target(float h, float offset, float max_speed)
{
    pulse_sum_limit_target(angle_error(), h, offset, max_speed, &m_target, &m_position_bias, &m_softness);
}

// Holds the angle from both sides, with no limit on the impulse. The bias removes half the error
// per step: 0.1 at h = 0.02 gives -2.5. Below the minimum correction time a shorter h no longer
// raises the speed.
void pulse_sum_angular::lock(float h)
{
    set_bounds(-PULSE_SUM_UNBOUNDED, PULSE_SUM_UNBOUNDED);
    m_position_bias = -0.5f * angle_error() / std::fmax(h, PULSE_SUM_MIN_CORRECTION_TIME);
    m_target = 0.0f;
    m_softness = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Point rows

static float pulse_sum_vec_at(const phys_vec3 &v, int k)
{
    return k == 0 ? v.x : k == 1 ? v.y : v.z;
}

// The inverse of a 3 x 3 matrix by its adjugate; the determinant is not tested.
static phys_mat33 pulse_sum_inverse(const phys_mat33 &m)
{
    // Cross products of the rows give the cofactors, and the first of them also yields the
    // determinant. A singular matrix would divide by zero.
    const phys_vec3 c0 = phys_cross(m.y, m.z);
    const phys_vec3 c1 = phys_cross(m.z, m.x);
    const phys_vec3 c2 = phys_cross(m.x, m.y);
    const float inv_det = 1.0f / phys_dot(m.x, c0);
    // The cofactor rows are the columns of the inverse.
    return {{c0.x * inv_det, c1.x * inv_det, c2.x * inv_det},
            {c0.y * inv_det, c1.y * inv_det, c2.y * inv_det},
            {c0.z * inv_det, c1.z * inv_det, c2.z * inv_det}};
}

void pulse_sum_point::setup(rigid_body *b1, const phys_vec3 &r1, rigid_body *b2, const phys_vec3 &r2, float *cache,
                            float h, bool spring, float k, float c)
{
    PHYS_ASSERT(cache, "ps_cache");
    phys_vec3 arm1 = r1, arm2 = r2;
    if (!rbint::get_pulse_sum_node(b1)) {
        // The block is symmetric in its bodies: the one with a node goes first.
        std::swap(b1, b2);
        std::swap(arm1, arm2);
    }
    PHYS_ASSERT(rbint::get_pulse_sum_node(b1) != nullptr, "rbint::get_pulse_sum_node(b1) != NULL");
    m_next = nullptr;
    m_node1 = rbint::get_pulse_sum_node(b1);
    m_node2 = rbint::get_pulse_sum_node(b2);
    ps_cache = cache;
    m_r1 = arm1;
    m_pulse_sum = k_zero;

    // Column k of K is the velocity change at the points per unit impulse along axis k.
    phys_vec3 column[3];
    for (int i = 0; i < 3; ++i) {
        // Keeps the spin caused by a unit impulse along each axis, so that apply only has to scale
        // and add.
        m_i1_rxe[i] = phys_mat33_apply(m_node1->m_inv_inertia, phys_cross(arm1, k_axes[i]));
        column[i] = k_axes[i] * m_node1->m_inv_mass + phys_cross(m_i1_rxe[i], arm1);
    }
    phys_vec3 p2;
    if (m_node2) {
        m_r2 = arm2;
        p2 = m_node2->m_rb->position() + arm2;
        for (int i = 0; i < 3; ++i) {
            m_i2_rxe[i] = phys_mat33_apply(m_node2->m_inv_inertia, phys_cross(arm2, k_axes[i]));
            column[i] = column[i] + k_axes[i] * m_node2->m_inv_mass + phys_cross(m_i2_rxe[i], arm2);
        }
    } else {
        m_r2 = b2->position() + arm2;
        p2 = m_r2;
        // The anchor point's velocity goes into the first entry, where relative_velocity looks for
        // it; the other two are unused.
        m_i2_rxe[0] = pulse_sum_point_velocity(b2, arm2);
        m_i2_rxe[1] = k_zero;
        m_i2_rxe[2] = k_zero;
    }
    phys_mat33 K = {{column[0].x, column[1].x, column[2].x},
                    {column[0].y, column[1].y, column[2].y},
                    {column[0].z, column[1].z, column[2].z}};
    const phys_vec3 error = (m_node1->m_rb->position() + arm1) - p2;
    if (!spring) {
        m_target = k_zero;
        // Half the error per step, kept apart from the target until store.
        m_position_bias = error * (-0.5f / std::fmax(h, PULSE_SUM_MIN_CORRECTION_TIME));
        m_softness = 0.0f;
    } else {
        // The spring is solved implicitly as a softened constraint. With h = 0.02, c = 10 and k =
        // 1000, gamma is 1 / (0.2 + 0.4), about 1.67, and the target is about -33.3 times the
        // error. The sum h * c + h * h * k must not be zero.
        const float gamma = 1.0f / (h * c + h * h * k);
        m_softness = gamma;
        // Matches the m_softness term in solve. Without it on the diagonal one block solve would
        // not bring the softened error to zero.
        K.x.x += gamma;
        K.y.y += gamma;
        K.z.z += gamma;
        m_target = error * (-gamma * h * k);
        m_position_bias = k_zero;
    }
    m_k_diag = phys_vec3(K.x.x, K.y.y, K.z.z);
    m_k_inv = pulse_sum_inverse(K);
}

phys_vec3 pulse_sum_point::position_error() const
{
    const phys_vec3 p2 = m_node2 ? m_node2->m_rb->position() + m_r2 : m_r2;
    return (m_node1->m_rb->position() + m_r1) - p2;
}

phys_vec3 pulse_sum_point::relative_velocity() const
{
    const phys_vec3 v2 = m_node2 ? pulse_sum_point_velocity(m_node2->m_rb, m_r2) : m_i2_rxe[0];
    return pulse_sum_point_velocity(m_node1->m_rb, m_r1) - v2;
}

phys_vec3 pulse_sum_point::delta_velocity() const
{
    phys_vec3 dv = m_node1->m_dv + phys_cross(m_node1->m_dw, m_r1);
    if (m_node2)
        dv = dv - (m_node2->m_dv + phys_cross(m_node2->m_dw, m_r2));
    return dv;
}

void pulse_sum_point::apply(const phys_vec3 &p)
{
    m_node1->m_dv = m_node1->m_dv + p * m_node1->m_inv_mass;
    m_node1->m_dw = m_node1->m_dw + m_i1_rxe[0] * p.x + m_i1_rxe[1] * p.y + m_i1_rxe[2] * p.z;
    if (m_node2) {
        m_node2->m_dv = m_node2->m_dv - p * m_node2->m_inv_mass;
        m_node2->m_dw = m_node2->m_dw - (m_i2_rxe[0] * p.x + m_i2_rxe[1] * p.y + m_i2_rxe[2] * p.z);
    }
}

// Solves the three directions together, so one call clears this block's error until another row
// moves the bodies. There is no clamp.
float pulse_sum_point::solve()
{
    const phys_vec3 e = delta_velocity() + m_pulse_sum * m_softness - m_target;
    const phys_vec3 change = -phys_mat33_apply(m_k_inv, e);
    m_pulse_sum = m_pulse_sum + change;
    apply(change);
    float report = 0.0f;
    // Scales each impulse change back to a velocity and reports the largest square: a change of
    // 0.5 with a diagonal of 2 reports 1.
    for (int k = 0; k < 3; ++k)
        report = std::fmax(report, phys_sqr(pulse_sum_vec_at(m_k_diag, k) * pulse_sum_vec_at(change, k)));
    return report;
}

void pulse_sum_point::warm_start(float h)
{
    // Moves the bodies' starting velocity into the target, so solve needs only the nodes' changes.
    // A second call would subtract it twice.
    m_target = m_target - relative_velocity();
    // The cache holds impulse divided by time, so it carries over to a step of another length: 50
    // at h = 0.02 starts the sum at 1. For the same reason store needs a nonzero h.
    m_pulse_sum = phys_vec3(ps_cache[0], ps_cache[1], ps_cache[2]) * h;
    apply(m_pulse_sum);
}

void pulse_sum_point::store(float h)
{
    ps_cache[0] = m_pulse_sum.x / h;
    ps_cache[1] = m_pulse_sum.y / h;
    ps_cache[2] = m_pulse_sum.z / h;
    // The bias joins the target only after the sum has been cached, so the saved impulse contains
    // no position correction.
    m_target = m_target + m_position_bias;
}

// ---------------------------------------------------------------------------------------------
// Wheel rows

void pulse_sum_wheel::set_side_fwd_limits(float side_ratio, float fwd_ratio, float cap)
{
    PHYS_ASSERT(m_side && m_fwd, "m_side && m_fwd");
    if (!m_side || !m_fwd)
        return;
    // Only the ratios are set, not the parent flag, so clamp keeps the rows' own bounds and the
    // ellipse does the limiting.
    m_side->m_pulse_limit_ratio = side_ratio;
    m_fwd->m_pulse_limit_ratio = fwd_ratio;
    m_friction_cap = cap;
}

// The ellipse's two products: q for the friction sums, p for the limits the load allows.
static void pulse_sum_wheel_ellipse(const pulse_sum_wheel *w, float *q, float *p)
{
    // A pressing suspension has a negative sum, hence the minus signs. With load -100, ratios 0.5
    // and 1 and a cap of 80, the limits are 50 and 80. Sums of 30 and 64 then give q = p, exactly
    // on the ellipse. Comparing products avoids dividing by a limit of zero.
    const float load = w->m_suspension.m_pulse_sum;
    const float side_cap = std::fmin(-w->m_side->m_pulse_limit_ratio * load, w->m_friction_cap);
    const float fwd_cap = std::fmin(-w->m_fwd->m_pulse_limit_ratio * load, w->m_friction_cap);
    const float s = w->m_side->m_pulse_sum;
    const float f = w->m_fwd->m_pulse_sum;
    *q = s * s * fwd_cap * fwd_cap + f * f * side_cap * side_cap;
    *p = side_cap * side_cap * fwd_cap * fwd_cap;
}

bool pulse_sum_wheel::pulse_chain_within_limits() const
{
    float q, p;
    pulse_sum_wheel_ellipse(this, &q, &p);
    // The slack covers the rounding left when the sums have just been scaled onto the ellipse.
    return q * 0.99999f <= p;
}

void pulse_sum_wheel::apply_friction_ellipse()
{
    float q, p;
    pulse_sum_wheel_ellipse(this, &q, &p);
    if (q >= p || p < 0.00001f) {
        m_fwd->m_flags |= pulse_sum_normal::FLAG_OUTSIDE_ELLIPSE;
        // Both sums shrink by one factor, which keeps the friction's direction: with limits 50 and
        // 80, sums of 60 and 128 give 0.5 and end at 30 and 64. With no load q is 0 and friction
        // drops to zero.
        const float scale = q > 0.00001f ? std::sqrt(p / q) : 0.0f;
        const float side = m_side->m_pulse_sum * scale;
        const float fwd = m_fwd->m_pulse_sum * scale;
        // Only the difference is applied, so this has to come before the sums are overwritten.
        m_side->apply(side - m_side->m_pulse_sum);
        m_fwd->apply(fwd - m_fwd->m_pulse_sum);
        m_side->m_pulse_sum = side;
        m_fwd->m_pulse_sum = fwd;
    } else {
        m_fwd->m_flags &= ~pulse_sum_normal::FLAG_OUTSIDE_ELLIPSE;
    }
    PHYS_ASSERT(pulse_chain_within_limits(), "pulse_chain_within_limits()");
}

float pulse_sum_wheel::solve()
{
    // The suspension goes first because its sum is the load that limits friction.
    float report = m_suspension.solve();
    // A forward row presupposes a side row. A side row alone is held by its own bounds, without
    // the ellipse.
    if (!m_side)
        return report;
    if (!m_fwd)
        return std::fmax(report, m_side->solve());
    const float side_before = m_side->m_pulse_sum;
    const float fwd_before = m_fwd->m_pulse_sum;
    m_side->solve();
    m_fwd->solve();
    apply_friction_ellipse();
    // Measures the net change after the ellipse. The rows' own reports would stay large whenever
    // they push outwards and the ellipse pulls them back.
    report = std::fmax(report, phys_sqr((m_side->m_pulse_sum - side_before) * m_side->m_denominator));
    return std::fmax(report, phys_sqr((m_fwd->m_pulse_sum - fwd_before) * m_fwd->m_denominator));
}

void pulse_sum_wheel::warm_start(float h)
{
    m_suspension.warm_start(h);
    if (m_side)
        m_side->warm_start(h);
    if (m_fwd) {
        m_fwd->warm_start(h);
        // The load and limits may differ from those behind the cached sums, so the ellipse is
        // applied once all three rows have started.
        apply_friction_ellipse();
    }
}

void pulse_sum_wheel::store(float h)
{
    m_suspension.store(h);
    if (m_side)
        m_side->store(h);
    if (m_fwd)
        m_fwd->store(h);
}
