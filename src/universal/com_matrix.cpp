/*
 * Builds, combines and inverts axes, placements and 4 x 4 matrices for views, projections and spot
 * lights. The functions keep no state and write into storage the caller owns. The 3 x 3 and 4 x 3
 * products and inverses assert that out is separate from their inputs, while the 4 x 4 transpose,
 * vector transform and inverse work in a local first and accept an input as out. Two depth
 * conventions live side by side: Mat4x4Perspective and Mat4x4InfinitePerspective fall from 1 at
 * the near plane, Mat4x4PerspectiveFromCos rises from 0, so their depths cannot be compared with
 * each other.
 */
#include "universal/com_matrix.h"

#include <cmath>
#include <cstdint>

// ---- 3 x 3 axes ----

void AxisClear(vec3_t axis[3])
{
    Vec3Set(axis[0], 1.0f, 0.0f, 0.0f);
    Vec3Set(axis[1], 0.0f, 1.0f, 0.0f);
    Vec3Set(axis[2], 0.0f, 0.0f, 1.0f);
}

void MatrixIdentity33(vec3_t out[3])
{
    ASSERT(out);
    if (!out)
        return;
    AxisClear(out);
}

void AxisCopy(const vec3_t in[3], vec3_t out[3])
{
    Vec3Copy(in[0], out[0]);
    Vec3Copy(in[1], out[1]);
    Vec3Copy(in[2], out[2]);
}

// Not usable in place: writing out[0][1] would overwrite an element still to be read for
// out[1][0].
void AxisTranspose(const vec3_t in[3], vec3_t out[3])
{
    ASSERT(in != out);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i][j] = in[j][i];
    }
}

void AxisTransformVector(const vec3_t axis[3], const vec3_t v, vec3_t out)
{
    ASSERT(v != out);
    out[0] = v[0] * axis[0][0] + v[1] * axis[1][0] + v[2] * axis[2][0];
    out[1] = v[0] * axis[0][1] + v[1] * axis[1][1] + v[2] * axis[2][1];
    out[2] = v[0] * axis[0][2] + v[1] * axis[1][2] + v[2] * axis[2][2];
}

// Undoes AxisTransformVector only when the axis rows are orthonormal; a scaled or skewed axis
// needs AxisInverse.
void AxisTransformVec3(const vec3_t axis[3], const vec3_t v, vec3_t out)
{
    ASSERT(v != out);
    out[0] = Vec3Dot(axis[0], v);
    out[1] = Vec3Dot(axis[1], v);
    out[2] = Vec3Dot(axis[2], v);
}

void AxisInverse(const vec3_t in[3], vec3_t out[3])
{
    ASSERT(in != out);
    // Cofactors of the first row, used twice: for the determinant and, transposed, as the first
    // column of the inverse. The determinant must not be zero, as there is no fallback like the
    // one in Mat4x4TryInverse.
    float c00 = in[1][1] * in[2][2] - in[1][2] * in[2][1];
    float c01 = in[1][2] * in[2][0] - in[1][0] * in[2][2];
    float c02 = in[1][0] * in[2][1] - in[1][1] * in[2][0];
    float det = in[0][0] * c00 + in[0][1] * c01 + in[0][2] * c02;
    ASSERT(det);

    float invDet = 1.0f / det;
    out[0][0] = c00 * invDet;
    out[1][0] = c01 * invDet;
    out[2][0] = c02 * invDet;
    out[0][1] = (in[0][2] * in[2][1] - in[0][1] * in[2][2]) * invDet;
    out[1][1] = (in[0][0] * in[2][2] - in[0][2] * in[2][0]) * invDet;
    out[2][1] = (in[0][1] * in[2][0] - in[0][0] * in[2][1]) * invDet;
    out[0][2] = (in[0][1] * in[1][2] - in[0][2] * in[1][1]) * invDet;
    out[1][2] = (in[0][2] * in[1][0] - in[0][0] * in[1][2]) * invDet;
    out[2][2] = (in[0][0] * in[1][1] - in[0][1] * in[1][0]) * invDet;
}

// ---- 4 x 3 ----

void Mat4x3Multiply(const mat4x3_t in1, const mat4x3_t in2, mat4x3_t out)
{
    ASSERT(in1 != out && in2 != out);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i][j] = in1[i][0] * in2[0][j] + in1[i][1] * in2[1][j] + in1[i][2] * in2[2][j];
    }
    // The origin row counts as a point with w = 1, so it is turned by in2 and then moved by in2's
    // origin. The axis rows above are directions and get no offset.
    for (int j = 0; j < 3; ++j)
        out[3][j] = in1[3][0] * in2[0][j] + in1[3][1] * in2[1][j] + in1[3][2] * in2[2][j] + in2[3][j];
}

// Needs orthonormal axis rows, since the transpose stands in for the inverse. The origin is then
// expressed along those rows and negated: rows (0, 1, 0), (-1, 0, 0), (0, 0, 1) with origin (5, 0,
// 0) give the new origin (0, 5, 0), which brings the point (5, 0, 0) back to zero.
void Mat4x3InvertOrthonormal(const mat4x3_t in, mat4x3_t out)
{
    ASSERT(in != out);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i][j] = in[j][i];
    }
    for (int i = 0; i < 3; ++i)
        out[3][i] = -Vec3Dot(in[3], in[i]);
}

void Mat4x3TransformPointInPlace(vec3_t p, const mat4x3_t m)
{
    // Mat4x3TransformPoint reads all of p for each output element, so it needs a copy that stays
    // unchanged.
    vec3_t in;
    Vec3Copy(p, in);
    Mat4x3TransformPoint(in, m, p);
}

// Gives the result of Mat4x3InvertOrthonormal followed by a transform without building the
// inverse, and likewise needs orthonormal axis rows.
void Mat4x3InverseTransformPoint(const vec3_t p, const mat4x3_t m, vec3_t out)
{
    vec3_t rel;
    Vec3Sub(p, m[3], rel);
    out[0] = Vec3Dot(rel, m[0]);
    out[1] = Vec3Dot(rel, m[1]);
    out[2] = Vec3Dot(rel, m[2]);
}

// ---- 4 x 4 ----

void Mat4x4Identity(mat4x4_t out)
{
    ASSERT(IsAligned16(out));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            out[i][j] = i == j ? 1.0f : 0.0f;
    }
}

void Mat4x4Transpose(const mat4x4_t in, mat4x4_t out)
{
    ASSERT(IsAligned16(in));
    ASSERT(IsAligned16(out));
    float t[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            t[i][j] = in[j][i];
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            out[i][j] = t[i][j];
    }
}

void Mat4x4TransformVec4(const vec4_t v, const mat4x4_t m, vec4_t out)
{
    ASSERT(IsAligned16(m));
    vec4_t t;
    for (int j = 0; j < 4; ++j)
        t[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + v[3] * m[3][j];
    Vec4Copy(t, out);
}

// Inverts through the adjugate: inv receives the cofactors already transposed, then everything is
// divided by the determinant. With the diagonal (2, 4, 1, 1), inv[0] is 4, det is 8 and out[0][0]
// becomes 0.5.
bool Mat4x4TryInverse(const mat4x4_t in, mat4x4_t out)
{
    ASSERT(IsAligned16(in));
    ASSERT(IsAligned16(out));
    // Both matrices are used as flat rows: m[4 * row + column].
    const float *m = &in[0][0];
    float inv[16];

    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Expansion along the first row of the input, whose cofactors are in the first column of inv.
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    float *o = &out[0][0];
    // Only an exact zero or a non-finite determinant is refused. A nearly singular matrix passes
    // and can give very large elements.
    if (det == 0.0f || !std::isfinite(det)) {
        for (int i = 0; i < 16; ++i)
            o[i] = 0.0f;
        return false;
    }
    float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        o[i] = inv[i] * invDet;
    return true;
}

// For matrices known to be invertible: a singular one trips the assert and leaves zeros in out.
void Mat4x4Inverse(const mat4x4_t in, mat4x4_t out)
{
    const bool invertible = Mat4x4TryInverse(in, out);
    ASSERT(invertible);
    (void)invertible;
}

// The caller must keep p off the plane where w is 0, since r[3] is divided by unchecked. No
// alignment is needed, and out may be p.
void Mat4x4TransformPointProjective(const mat4x4_t m, const vec3_t p, vec3_t out)
{
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
    out[0] = r[0] / r[3];
    out[1] = r[1] / r[3];
    out[2] = r[2] / r[3];
}

// The axis must have unit length, or the result also scales and skews. Positive angles turn x
// towards y about +z: with dir (0, 0, 1) and a quarter turn, the first row is about (0, 1, 0).
void Mat4x4FromAxisAngle(const vec3_t dir, float radians, mat4x4_t out)
{
    float s = std::sin(radians);
    float c = std::cos(radians);
    float t = 1.0f - c;
    float x = dir[0];
    float y = dir[1];
    float z = dir[2];

    out[0][0] = t * x * x + c;
    out[0][1] = t * x * y + s * z;
    out[0][2] = t * x * z - s * y;
    out[0][3] = 0.0f;
    out[1][0] = t * x * y - s * z;
    out[1][1] = t * y * y + c;
    out[1][2] = t * y * z + s * x;
    out[1][3] = 0.0f;
    out[2][0] = t * x * z + s * y;
    out[2][1] = t * y * z - s * x;
    out[2][2] = t * z * z + c;
    out[2][3] = 0.0f;
    out[3][0] = 0.0f;
    out[3][1] = 0.0f;
    out[3][2] = 0.0f;
    out[3][3] = 1.0f;
}

// The axis rows are forward, left and up, and must be orthonormal for this to be the inverse of
// the camera's placement. With identity axes and origin (10, 0, 0), the point (15, 0, 0) lands at
// z = 5, five units in front.
void Mat4x4FromViewOriginAxis(const vec3_t origin, const vec3_t axis[3], mat4x4_t out)
{
    vec3_t columns[3];
    Vec3Negate(axis[1], columns[0]);
    Vec3Copy(axis[2], columns[1]);
    Vec3Copy(axis[0], columns[2]);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i)
            out[i][j] = columns[j][i];
        out[3][j] = -Vec3Dot(origin, columns[j]);
    }
    out[0][3] = 0.0f;
    out[1][3] = 0.0f;
    out[2][3] = 0.0f;
    out[3][3] = 1.0f;
}

static void Mat4x4Zero(mat4x4_t out)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            out[i][j] = 0.0f;
    }
}

void Mat4x4Perspective(float tanHalfFovX, float tanHalfFovY, float zNear, float zFar, mat4x4_t out)
{
    ASSERT(zNear > 0);
    ASSERT(zFar > zNear);
    Mat4x4Zero(out);
    out[0][0] = 1.0f / tanHalfFovX;
    out[1][1] = 1.0f / tanHalfFovY;
    // With out[2][3] = 1, w is the view depth z, and the stored depth is (z * out[2][2] +
    // out[3][2]) / z. For near 1 and far 101 the terms are -0.01 and 1.01: z = 1 gives 1 and z =
    // 101 gives 0.
    out[2][2] = -zNear / (zFar - zNear);
    out[2][3] = 1.0f;
    out[3][2] = zNear * zFar / (zFar - zNear);
}

// The limit of Mat4x4Perspective as zFar grows: out[2][2] goes to 0 and out[3][2] to zNear, so
// depth is zNear / z. Near 4 and z = 8 give 0.5, and 0 is approached but not reached.
void Mat4x4InfinitePerspective(float tanHalfFovX, float tanHalfFovY, float zNear, mat4x4_t mtx)
{
    ASSERT(mtx);
    ASSERT(zNear > 0);
    Mat4x4Zero(mtx);
    mtx[0][0] = 1.0f / tanHalfFovX;
    mtx[1][1] = 1.0f / tanHalfFovY;
    mtx[2][3] = 1.0f;
    mtx[3][2] = zNear;
}

void Mat4x4PerspectiveFromCos(float cosHalfFov, float zNear, float zFar, mat4x4_t out)
{
    // With a near plane of 0, out[3][2] would vanish and every point would get the same depth.
    // zFar must lie beyond the raised value.
    if (zNear < 0.001f)
        zNear = 0.001f;
    Mat4x4Zero(out);
    // Cosine over sine gives the cotangent of the half angle without trigonometric calls: 0.8 /
    // 0.6 is about 1.333. The cosine must lie strictly between -1 and 1.
    float scale = cosHalfFov / std::sqrt(1.0f - cosHalfFov * cosHalfFov);
    out[0][0] = scale;
    out[1][1] = scale;
    out[2][2] = zFar / (zFar - zNear);
    out[2][3] = 1.0f;
    out[3][2] = -out[2][2] * zNear;
}

void SpotConeControls(float cosHalfFovOuter, float zNear, float zFar, float out[4])
{
    out[0] = zNear;
    out[1] = zFar;
    const float width = 1.0f - cosHalfFovOuter;
    // Written as a negation so that a NaN width also takes the flat ramp; a width near zero would
    // blow up the divisions below.
    if (!(width > 1e-6f)) {
        out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    // For an outer cosine of 0.6 the slope is 2.5 and the offset -1.5, so 0.6 maps to 0 and 1 maps
    // to 1. Values outside the cone come out negative, so the user of the ramp has to clamp.
    out[2] = 1.0f / width;
    out[3] = -cosHalfFovOuter / width;
}

void Mat4x4BasisHalfTurn(const vec3_t x, const vec3_t y, const vec3_t z, mat4x4_t out)
{
    const double pi = 3.14159265358979323846;
    double c = std::cos(pi);
    // The sine of the rounded pi is about 1.2e-16, not 0, so the turn negates the first two
    // columns but can leave a tiny residue where an exact 0 might be expected.
    double s = std::sin(pi);
    const double turn[4][4] = {
        {c, s, 0.0, 0.0},
        {-s, c, 0.0, 0.0},
        {0.0, 0.0, 1.0, 0.0},
        {0.0, 0.0, 0.0, 1.0},
    };
    const double basis[4][4] = {
        {x[0], x[1], x[2], 0.0},
        {y[0], y[1], y[2], 0.0},
        {z[0], z[1], z[2], 0.0},
        {0.0, 0.0, 0.0, 1.0},
    };
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = basis[i][0] * turn[0][j] + basis[i][1] * turn[1][j] + basis[i][2] * turn[2][j] +
                         basis[i][3] * turn[3][j];
            out[i][j] = static_cast<float>(sum);
        }
    }
}
