/*
 * Works out the mass properties of a box and the velocities that carry one pose to another in a
 * given time. The angular part forms the relative rotation, turns it into a quaternion through
 * phys_matrix_to_quat and reads axis and angle from that.
 */
#include <cmath>
#include <cstdint>

#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/rigid_body.h"

static void phys_check_out_aligned(const void *v)
{
    PHYS_ASSERT(reinterpret_cast<uintptr_t>(v) % PHYS_ALIGNOF(phys_vec3) == 0, "uint(v) % PHYS_ALIGNOF(phys_vec3) == 0");
}

// Takes full edge lengths and a density of 1, with d as a twelfth of the volume. Sizes 2, 2, 3
// give volume 12, d = 1 and inertia (13, 13, 8).
void phys_box_mass_properties(const phys_vec3 &sizes, float *volume, phys_vec3 *inertia)
{
    phys_check_out_aligned(inertia);
    const float x = sizes.x, y = sizes.y, z = sizes.z;
    *volume = x * y * z;
    const float d = *volume * 0.083333336f;
    *inertia = phys_vec3(d * (y * y + z * z), d * (x * x + z * z), d * (x * x + y * y));
}

// Row i of the product a^T b, both given by rows.
static phys_vec3 phys_transposed_product_row(const phys_mat33 &a, const phys_mat33 &b, int i)
{
    const float ai[3] = {a.x[i], a.y[i], a.z[i]};
    return b.x * ai[0] + b.y * ai[1] + b.z * ai[2];
}

void phys_velocity_between_poses(const phys_transform &a, const phys_transform &b, float dt, phys_vec3 *t_vel,
                                 phys_vec3 *a_vel)
{
    phys_check_out_aligned(t_vel);
    phys_check_out_aligned(a_vel);
    // Written as a negation so that a NaN dt also ends here.
    if (!(dt > 0.0f)) {
        // A run of no time moves nothing; velocities over it would divide by zero.
        *t_vel = phys_vec3(0.0f, 0.0f, 0.0f);
        *a_vel = phys_vec3(0.0f, 0.0f, 0.0f);
        return;
    }
    const float inv_dt = 1.0f / dt;
    *t_vel = (b.m_origin - a.m_origin) * inv_dt;

    const phys_mat33 relative = {phys_transposed_product_row(a.m_axes, b.m_axes, 0),
                                 phys_transposed_product_row(a.m_axes, b.m_axes, 1),
                                 phys_transposed_product_row(a.m_axes, b.m_axes, 2)};
    const phys_vec3 q = phys_matrix_to_quat(relative);
    // Rounding can push w just past 1 or -1, where acos gives NaN.
    const float c = q.w >= 1.0f ? 0.0f : q.w <= -1.0f ? 3.1415927f : std::acos(q.w);
    const phys_vec3 axis(q.x, q.y, q.z);
    // The angle is 2c and s the length of the unscaled axis. A quarter turn in half a second has c
    // = 0.785, so the speed is 3.14 radians per second; a nearly zero axis has no usable direction
    // and gives no spin.
    const float s = Vec3Length(axis);
    *a_vel = s > 0.0001f ? axis * (2.0f * c * inv_dt / s) : phys_vec3(0.0f, 0.0f, 0.0f);
}

phys_vec3 phys_matrix_to_quat(const phys_mat33 &rows)
{
    const float m[3][3] = {{rows.x.x, rows.x.y, rows.x.z}, {rows.y.x, rows.y.y, rows.y.z}, {rows.z.x, rows.z.y, rows.z.z}};
    const float t = m[0][0] + m[1][1] + m[2][2];
    phys_vec3 q;
    if (t > 0.0f) {
        const float s = std::sqrt(t + 1.0f);
        const float f = 0.5f / s;
        q = phys_vec3((m[1][2] - m[2][1]) * f, (m[2][0] - m[0][2]) * f, (m[0][1] - m[1][0]) * f);
        q.w = s * 0.5f;
        return q;
    }
    // With a trace of 0 or less, the largest diagonal entry leads, which keeps s well away from
    // zero for a rotation. A half turn about x, diagonal (1, -1, -1), gives s = 2 and q = (-1, 0,
    // 0) with w = 0.
    int i = 0;
    if (m[1][1] > m[0][0])
        i = 1;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    const float f = s != 0.0f ? 0.5f / s : 0.0f;
    float v[3];
    v[i] = s * 0.5f;
    v[j] = (m[j][i] + m[i][j]) * f;
    v[k] = (m[k][i] + m[i][k]) * f;
    // The negated vector goes with the order of the subtraction in w, so both branches describe
    // the same direction of turn.
    q = phys_vec3(-v[0], -v[1], -v[2]);
    q.w = (m[k][j] - m[j][k]) * f;
    return q;
}
