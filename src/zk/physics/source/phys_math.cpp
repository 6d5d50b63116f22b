/*
 * Supplies the vector, rotation, transform and box arithmetic of the physics code. A phys_mat33 is
 * three vectors read in two ways: phys_mat33_apply takes the dot product of v with each,
 * phys_mat33_transpose_apply sums them weighted by the components of v, and for orthonormal axes
 * one undoes the other. Transforms use the second reading: a point p goes to m_origin plus the
 * transposed product. The validity tests are shared by two families, one returning the text of the
 * failed test and one reporting it and returning a bool.
 */
#include "zk/physics/include/phys_math.h"

#include <cmath>

#include "zk/physics/include/phys_assert.h"

float Vec3Length(const phys_vec3 &v)
{
    return std::sqrt(phys_dot(v, v));
}

phys_mat33 phys_mat33_identity()
{
    return {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
}

phys_vec3 phys_mat33_apply(const phys_mat33 &rotation, const phys_vec3 &v)
{
    return {phys_dot(rotation.x, v), phys_dot(rotation.y, v), phys_dot(rotation.z, v)};
}

phys_vec3 phys_mat33_transpose_apply(const phys_mat33 &axes, const phys_vec3 &v)
{
    return axes.x * v.x + axes.y * v.y + axes.z * v.z;
}

void phys_mat33_mul(phys_mat33 *out, const phys_mat33 &rotation, const phys_mat33 &axes)
{
    // The copy lets out be the same object as axes. rotation is not copied and is read after
    // out->x is written, so it has to be a separate object.
    const phys_mat33 in = axes;
    out->x = phys_mat33_apply(rotation, in.x);
    out->y = phys_mat33_apply(rotation, in.y);
    out->z = phys_mat33_apply(rotation, in.z);
}

void phys_rotate_compose(phys_mat33 *out, const phys_mat33 &a, const phys_mat33 &b)
{
    // Both inputs are copied, so out may be either of them. Under phys_mat33_transpose_apply the
    // result acts like b followed by a.
    const phys_mat33 axes = a;
    const phys_mat33 rows = b;
    out->x = phys_mat33_transpose_apply(axes, rows.x);
    out->y = phys_mat33_transpose_apply(axes, rows.y);
    out->z = phys_mat33_transpose_apply(axes, rows.z);
}

void phys_transform_compose(phys_transform *out, const phys_transform &a, const phys_transform &b)
{
    // The origin is computed before the axes are written, because out may be a or b. With identity
    // axes, origins (1, 0, 0) and (0, 2, 0) compose to (1, 2, 0).
    const phys_vec3 origin = a.m_origin + phys_mat33_transpose_apply(a.m_axes, b.m_origin);
    phys_rotate_compose(&out->m_axes, a.m_axes, b.m_axes);
    out->m_origin = origin;
}

static void phys_vec3_copy3(phys_vec3 *out, const phys_vec3 &in)
{
    out->x = in.x;
    out->y = in.y;
    out->z = in.z;
}

void phys_transform_copy(phys_transform *out, const phys_transform &in)
{
    phys_vec3_copy3(&out->m_axes.x, in.m_axes.x);
    phys_vec3_copy3(&out->m_axes.y, in.m_axes.y);
    phys_vec3_copy3(&out->m_axes.z, in.m_axes.z);
    phys_vec3_copy3(&out->m_origin, in.m_origin);
}

void phys_transform_identity(phys_transform *out)
{
    out->m_axes = phys_mat33_identity();
    out->m_origin = phys_vec3(0.0f, 0.0f, 0.0f);
}

void phys_transform_invert(phys_transform *out, const phys_transform &in)
{
    // Transposing inverts the axes only if they are orthonormal; scaled or skewed axes would give
    // a wrong inverse. The copy allows inverting in place, and the new origin needs the old axes.
    const phys_transform source = in;
    const phys_mat33 &m = source.m_axes;
    out->m_axes.x = {m.x.x, m.y.x, m.z.x};
    out->m_axes.y = {m.x.y, m.y.y, m.z.y};
    out->m_axes.z = {m.x.z, m.y.z, m.z.z};
    out->m_origin = -phys_mat33_apply(m, source.m_origin);
}

void phys_transform_unpack(const float packed[12], phys_transform *out)
{
    // The twelve floats are the three axes followed by the origin, three each, so the origin sits
    // in packed[9] to packed[11].
    phys_vec3 *rows[4] = {&out->m_axes.x, &out->m_axes.y, &out->m_axes.z, &out->m_origin};
    for (int i = 0; i < 4; ++i)
        *rows[i] = phys_vec3(packed[i * 3], packed[i * 3 + 1], packed[i * 3 + 2]);
}

void phys_normalize(phys_vec3 *out, const phys_vec3 &v)
{
    // A zero vector has no direction: it is reported and gives the zero vector, which avoids a
    // division by zero. A NaN length fails the comparison and ends the same way.
    const float na = Vec3Length(v);
    PHYS_ASSERT(na > 0.0f, "na > 0.0f");
    *out = na > 0.0f ? v * (1.0f / na) : phys_vec3(0.0f, 0.0f, 0.0f);
}

phys_vec3 phys_perpendicular_unit(const phys_vec3 &n)
{
    const float nud = Vec3Length(n);
    PHYS_ASSERT(std::fabs(nud - 1.0f) < .0001f, "fabsf(nud - 1.0f) < .0001f");
    // Each candidate is perpendicular to n by construction, and for a unit n they cannot all be
    // short. For n = (1, 0, 0) the first has length 0 and the second gives (0, 0, 1). The order
    // matters: contact setup takes its friction directions from here, and cached friction pulses
    // are stored along them.
    const phys_vec3 candidates[3] = {{0.0f, n.z, -n.y}, {-n.z, 0.0f, n.x}, {n.y, -n.x, 0.0f}};
    for (const phys_vec3 &p : candidates) {
        const float length = Vec3Length(p);
        if (length >= 0.0001f)
            return p * (1.0f / length);
    }
    PHYS_ASSERT_MSG(0, "0", "not possible");
    return {1.0f, 0.0f, 0.0f};
}

static bool phys_is_unit(const phys_vec3 &v)
{
    const float nv = Vec3Length(v);
    // The tolerance applies to the length, not its square: 1.0005 passes and 1.002 does not. A NaN
    // fails too.
    return std::fabs(nv - 1.0f) < 0.001f;
}

static bool phys_is_perpendicular(const phys_vec3 &a, const phys_vec3 &b)
{
    const float d = phys_dot(a, b);
    return std::fabs(d) < 0.001f;
}

const char *phys_unit_failure(const phys_vec3 &v)
{
    return phys_is_unit(v) ? nullptr : "fabsf(nv - 1.0f) < 0.001f";
}

const char *phys_perpendicular_failure(const phys_vec3 &a, const phys_vec3 &b)
{
    return phys_is_perpendicular(a, b) ? nullptr : "fabsf(d) < 0.001f";
}

// The six tests of a rotation's rows, in the order they are reported.
static int phys_orthonormal_tests(const phys_mat33 &axes, phys_check *checks)
{
    // checks must have room for six entries. All the values are computed up front, so a caller can
    // report either the first failure or several.
    const float nx = Vec3Length(axes.x);
    const float ny = Vec3Length(axes.y);
    const float nz = Vec3Length(axes.z);
    const float dxy = phys_dot(axes.x, axes.y);
    const float dxz = phys_dot(axes.x, axes.z);
    const float dyz = phys_dot(axes.y, axes.z);
    checks[0] = {std::fabs(nx - 1.0f) < 0.001f, "fabsf(nx - 1.0f) < 0.001f"};
    checks[1] = {std::fabs(ny - 1.0f) < 0.001f, "fabsf(ny - 1.0f) < 0.001f"};
    checks[2] = {std::fabs(nz - 1.0f) < 0.001f, "fabsf(nz - 1.0f) < 0.001f"};
    checks[3] = {std::fabs(dxy) < 0.001f, "fabsf(dxy) < 0.001f"};
    checks[4] = {std::fabs(dxz) < 0.001f, "fabsf(dxz) < 0.001f"};
    checks[5] = {std::fabs(dyz) < 0.001f, "fabsf(dyz) < 0.001f"};
    return 6;
}

const char *phys_orthonormal_failure(const phys_mat33 &axes)
{
    phys_check checks[6];
    const int count = phys_orthonormal_tests(axes, checks);
    for (int i = 0; i < count; ++i) {
        if (!checks[i].ok)
            return checks[i].text;
    }
    return nullptr;
}

bool phys_check_unit(const phys_vec3 &v)
{
    const bool unit = phys_is_unit(v);
    PHYS_ASSERT(unit, "fabsf(nv - 1.0f) < 0.001f");
    return unit;
}

bool phys_check_perpendicular(const phys_vec3 &a, const phys_vec3 &b)
{
    const bool perpendicular = phys_is_perpendicular(a, b);
    PHYS_ASSERT(perpendicular, "fabsf(d) < 0.001f");
    return perpendicular;
}

bool phys_check_orthonormal(const phys_mat33 &axes)
{
    phys_check checks[6];
    phys_orthonormal_tests(axes, checks);
    return PHYS_CHECKS(checks);
}

bool RotationFromAngularVelocity(phys_mat33 *out, const phys_vec3 &w, float t, float clamp)
{
    const float speed = Vec3Length(w);
    // Below this speed the axis w / speed is poorly defined, so the caller gets the identity, and
    // false to show that nothing turns.
    if (speed < 1e-5f) {
        *out = phys_mat33_identity();
        return false;
    }
    const float wanted = speed * t;
    // The clamp limits the angle in radians per call: a speed of 2 over t = 0.5 wants 1, but a
    // clamp of 0.5 halves it.
    const float angle = wanted < clamp ? wanted : clamp;
    const phys_vec3 k = w * (1.0f / speed);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float ic = 1.0f - c;
    // Axis-angle rotation laid out for phys_mat33_apply. For an axis of (0, 0, 1) it sends (1, 0,
    // 0) to (c, s, 0); the transposed product would turn the other way.
    out->x = {c + k.x * k.x * ic, k.x * k.y * ic - k.z * s, k.x * k.z * ic + k.y * s};
    out->y = {k.y * k.x * ic + k.z * s, c + k.y * k.y * ic, k.y * k.z * ic - k.x * s};
    out->z = {k.z * k.x * ic - k.y * s, k.z * k.y * ic + k.x * s, c + k.z * k.z * ic};
    return true;
}

void phys_rotation_between(phys_mat33 *out, const phys_vec3 &a, const phys_vec3 &b)
{
    // Both inputs must be unit vectors, since otherwise the cross and dot products are not the
    // sine and cosine of the angle.
    const phys_vec3 v = phys_cross(a, b);
    const float s2 = phys_dot(v, v);
    // With a sine below about 0.0032 the cross product gives no dependable axis, and dividing by
    // s2 would magnify rounding errors.
    if (s2 < 1e-5f) {
        *out = phys_mat33_identity();
        return;
    }
    // R = I + [v]x + [v]x^2 (1 - c) / s^2 with c = a.b and s = |a x b|.
    const float c = phys_dot(a, b);
    const float k = (1.0f - c) / s2;
    // For a = (1, 0, 0) and b = (0, 1, 0), v is (0, 0, 1) and k is 1; the rows become (0, -1, 0),
    // (1, 0, 0) and (0, 0, 1), which take a to b.
    out->x = {1.0f - k * (v.y * v.y + v.z * v.z), k * v.x * v.y - v.z, k * v.x * v.z + v.y};
    out->y = {k * v.x * v.y + v.z, 1.0f - k * (v.x * v.x + v.z * v.z), k * v.y * v.z - v.x};
    out->z = {k * v.x * v.z - v.y, k * v.y * v.z + v.x, 1.0f - k * (v.x * v.x + v.y * v.y)};
}

void phys_swept_box(const phys_vec3 &mins, const phys_vec3 &maxs, const phys_vec3 &t, phys_vec3 *out_mins,
                    phys_vec3 *out_maxs)
{
    // The result encloses the box at both ends of the move. An extent of 0 to 1 moved by -3
    // becomes -3 to 1, and moved by 2 becomes 0 to 3.
    const phys_vec3 moved_mins = mins + t;
    const phys_vec3 moved_maxs = maxs + t;
    *out_mins = phys_vec_min(mins, moved_mins);
    *out_maxs = phys_vec_max(maxs, moved_maxs);
}

static float phys_clamp_centre(float centre, float low, float high)
{
    // The low bound is tested last, so it wins if rounding leaves low slightly above high.
    if (centre > high)
        centre = high;
    if (centre < low)
        centre = low;
    return centre;
}

void phys_common_half_extent(const phys_vec3 &a_mins, const phys_vec3 &a_maxs, const phys_vec3 &b_mins,
                             const phys_vec3 &b_maxs, phys_vec3 *centre_a, phys_vec3 *centre_b, phys_vec3 *half_extent)
{
    // Both boxes get the larger extent per axis, and their centres shift just enough to keep the
    // grown boxes inside the union. On one axis, 0 to 2 and 1 to 7 give a half extent of 3 and
    // centre limits of 3 and 4; the centres 1 and 4 become 3 and 4, so the boxes span 0 to 6 and 1
    // to 7.
    const phys_vec3 half = phys_vec_max(a_maxs - a_mins, b_maxs - b_mins) * 0.5f;
    const phys_vec3 low = phys_vec_min(a_mins, b_mins) + half;
    const phys_vec3 high = phys_vec_max(a_maxs, b_maxs) - half;
    const phys_vec3 mid_a = (a_mins + a_maxs) * 0.5f;
    const phys_vec3 mid_b = (b_mins + b_maxs) * 0.5f;
    *centre_a = {phys_clamp_centre(mid_a.x, low.x, high.x), phys_clamp_centre(mid_a.y, low.y, high.y),
                 phys_clamp_centre(mid_a.z, low.z, high.z)};
    *centre_b = {phys_clamp_centre(mid_b.x, low.x, high.x), phys_clamp_centre(mid_b.y, low.y, high.y),
                 phys_clamp_centre(mid_b.z, low.z, high.z)};
    *half_extent = half;
}
