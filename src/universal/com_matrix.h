#pragma once
// Axes and matrices. Points are row vectors multiplied on the left of a matrix.
#include <cstdint>
#include <cstring>

#include "universal/assertive.h"
#include "universal/com_vector.h"

// Axis rows followed by the origin row: p maps to p.x*m[0] + p.y*m[1] + p.z*m[2] + m[3].
typedef vec3_t mat4x3_t[4];
// Four rows; the functions marked aligned need 16-byte aligned matrices.
typedef float mat4x4_t[4][4];

// ---- 3 x 3 axes ----

void AxisClear(vec3_t axis[3]);
void MatrixIdentity33(vec3_t out[3]);
void AxisCopy(const vec3_t in[3], vec3_t out[3]);
void AxisTranspose(const vec3_t in[3], vec3_t out[3]);
// out = in1 * in2: the rows of in1 transformed by in2. Inline, like the other small products
// here: called per bone and per trace, the call would cost more than the arithmetic.
inline void AxisMultiply(const vec3_t in1[3], const vec3_t in2[3], vec3_t out[3])
{
    ASSERT(in1 != out && in2 != out);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i][j] = in1[i][0] * in2[0][j] + in1[i][1] * in2[1][j] + in1[i][2] * in2[2][j];
    }
}
// out = v.x * axis[0] + v.y * axis[1] + v.z * axis[2] (local to world)
void AxisTransformVector(const vec3_t axis[3], const vec3_t v, vec3_t out);
// out = (axis[0] . v, axis[1] . v, axis[2] . v) (world to local)
void AxisTransformVec3(const vec3_t axis[3], const vec3_t v, vec3_t out);
void AxisInverse(const vec3_t in[3], vec3_t out[3]);

// ---- 4 x 3 ----

// in1 first, then in2.
void Mat4x3Multiply(const mat4x3_t in1, const mat4x3_t in2, mat4x3_t out);
void Mat4x3InvertOrthonormal(const mat4x3_t in, mat4x3_t out);
inline void Mat4x3TransformPoint(const vec3_t p, const mat4x3_t m, vec3_t out)
{
    ASSERT(p != out);
    for (int j = 0; j < 3; ++j)
        out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
}
void Mat4x3TransformPointInPlace(vec3_t p, const mat4x3_t m);
void Mat4x3InverseTransformPoint(const vec3_t p, const mat4x3_t m, vec3_t out);

// ---- 4 x 4 ----

inline bool IsAligned16(const void *p)
{
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

void Mat4x4Identity(mat4x4_t out);                                         // aligned
void Mat4x4Transpose(const mat4x4_t in, mat4x4_t out);                     // aligned
// aligned
inline void Mat4x4Multiply(const mat4x4_t in1, const mat4x4_t in2, mat4x4_t out)
{
    ASSERT(IsAligned16(in1));
    ASSERT(IsAligned16(in2));
    ASSERT(IsAligned16(out));
    // Each row of the product is a sum of the rows of in2 scaled by that row's elements, four
    // lanes at once: the same products added in the same order as element by element, so the
    // same floats. Every row is computed before any is stored, as out may be an input.
    VecLanes4 a[4];
    VecLanes4 b[4];
    std::memcpy(a, in1, sizeof(a));
    std::memcpy(b, in2, sizeof(b));
    VecLanes4 rows[4];
    for (int i = 0; i < 4; ++i) {
        const VecLanes4 a0 = __builtin_shufflevector(a[i], a[i], 0, 0, 0, 0);
        const VecLanes4 a1 = __builtin_shufflevector(a[i], a[i], 1, 1, 1, 1);
        const VecLanes4 a2 = __builtin_shufflevector(a[i], a[i], 2, 2, 2, 2);
        const VecLanes4 a3 = __builtin_shufflevector(a[i], a[i], 3, 3, 3, 3);
        rows[i] = ((a0 * b[0] + a1 * b[1]) + a2 * b[2]) + a3 * b[3];
    }
    std::memcpy(out, rows, sizeof(rows));
}
void Mat4x4TransformVec4(const vec4_t v, const mat4x4_t m, vec4_t out);    // aligned matrix
void Mat4x4Inverse(const mat4x4_t in, mat4x4_t out);                       // aligned
// The same for a matrix that may be singular: false and a zero matrix when it is.  aligned
bool Mat4x4TryInverse(const mat4x4_t in, mat4x4_t out);
// (p, 1) * m divided by its w.
void Mat4x4TransformPointProjective(const mat4x4_t m, const vec3_t p, vec3_t out);
void Mat4x4FromAxisAngle(const vec3_t dir, float radians, mat4x4_t out);
// Camera space: x = -left, y = up, z = forward.
void Mat4x4FromViewOriginAxis(const vec3_t origin, const vec3_t axis[3], mat4x4_t out);
// Depth 1 at zNear, 0 at zFar.
void Mat4x4Perspective(float tanHalfFovX, float tanHalfFovY, float zNear, float zFar, mat4x4_t out);
void Mat4x4InfinitePerspective(float tanHalfFovX, float tanHalfFovY, float zNear, mat4x4_t mtx);
void Mat4x4PerspectiveFromCos(float cosHalfFov, float zNear, float zFar, mat4x4_t out);
// A spot light's cone controls: its depth range (zNear, zFar) and the linear ramp that takes the
// cosine of a direction's angle to the cone axis to 0 on the outer edge and 1 on the axis (slope,
// offset). A cone that does not open has a flat ramp of 1.
void SpotConeControls(float cosHalfFovOuter, float zNear, float zFar, float out[4]);
// The basis rows (w = (0, 0, 0, 1)) turned half round about z.
void Mat4x4BasisHalfTurn(const vec3_t x, const vec3_t y, const vec3_t z, mat4x4_t out);
