// The quaternion and matrix helpers of the ragdolls (x, y, z, w quaternions).
#include <cmath>

#include "ragdoll/ragdoll.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

// Allowed deviation of the squared length from 1, so values between 0.998 and 1.002 pass.
#define RAGDOLL_QUAT_NORMAL_EPSILON 0.002f

// Half a turn about z.
static const vec4_t s_flipQuat = {0.0f, 0.0f, 1.0f, 0.0f};

// Hamilton product: the result applies qb first, then qa. dest must be separate storage, because
// the inputs are still read after dest[0] is written.
void RagdollQuat_Multiply(const vec4_t qa, const vec4_t qb, vec4_t dest)
{
    ASSERT(qa != dest && qb != dest);
    dest[0] = qa[3] * qb[0] + qa[0] * qb[3] + qa[1] * qb[2] - qa[2] * qb[1];
    dest[1] = qa[3] * qb[1] - qa[0] * qb[2] + qa[1] * qb[3] + qa[2] * qb[0];
    dest[2] = qa[3] * qb[2] + qa[0] * qb[1] - qa[1] * qb[0] + qa[2] * qb[3];
    dest[3] = qa[3] * qb[3] - qa[0] * qb[0] - qa[1] * qb[1] - qa[2] * qb[2];
}

// For a unit qb this is the rotation that leads from qb to qa, so multiplying the result by qb
// gives qa back.
void RagdollQuat_MultiplyConjugate(const vec4_t qa, const vec4_t qb, vec4_t dest)
{
    ASSERT(qa != dest && qb != dest);
    const vec4_t conjugate = {-qb[0], -qb[1], -qb[2], qb[3]};
    RagdollQuat_Multiply(qa, conjugate, dest);
}

void RagdollQuat_Conjugate(const vec4_t src, vec4_t dest)
{
    // The conjugate equals the inverse only for a unit quaternion.
    ASSERT_MSG(std::fabs(Vec4LengthSq(src) - 1.0f) < RAGDOLL_QUAT_NORMAL_EPSILON, "Vec4IsNormalized( src ) %g %g %g %g",
               src[0], src[1], src[2], src[3]);
    dest[0] = -src[0];
    dest[1] = -src[1];
    dest[2] = -src[2];
    dest[3] = src[3];
}

// Rows of the axis are the rotated x, y and z axes.
void RagdollQuat_FromAxis(const vec3_t axis[3], vec4_t quat)
{
    const float trace = axis[0][0] + axis[1][1] + axis[2][2];
    // The trace plus 1 is four times w squared. Near a half turn it drops to about 0 and the
    // division would blow up, so the branches below start from the largest diagonal element
    // instead. A yaw of 180 degrees has a trace of -1 and ends in the last branch with s = 4 and z
    // = 1.
    if (trace + 1.0f > 1e-6f) {
        const float s = 0.5f / std::sqrt(trace + 1.0f);
        quat[3] = 0.25f / s;
        quat[0] = (axis[1][2] - axis[2][1]) * s;
        quat[1] = (axis[2][0] - axis[0][2]) * s;
        quat[2] = (axis[0][1] - axis[1][0]) * s;
        return;
    }
    if (axis[0][0] > axis[1][1] && axis[0][0] > axis[2][2]) {
        const float s = 2.0f * std::sqrt(1.0f + axis[0][0] - axis[1][1] - axis[2][2]);
        quat[3] = (axis[1][2] - axis[2][1]) / s;
        quat[0] = 0.25f * s;
        quat[1] = (axis[1][0] + axis[0][1]) / s;
        quat[2] = (axis[2][0] + axis[0][2]) / s;
    } else if (axis[1][1] > axis[2][2]) {
        const float s = 2.0f * std::sqrt(1.0f + axis[1][1] - axis[0][0] - axis[2][2]);
        quat[3] = (axis[2][0] - axis[0][2]) / s;
        quat[0] = (axis[1][0] + axis[0][1]) / s;
        quat[1] = 0.25f * s;
        quat[2] = (axis[2][1] + axis[1][2]) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + axis[2][2] - axis[0][0] - axis[1][1]);
        quat[3] = (axis[0][1] - axis[1][0]) / s;
        quat[0] = (axis[2][0] + axis[0][2]) / s;
        quat[1] = (axis[2][1] + axis[1][2]) / s;
        quat[2] = 0.25f * s;
    }
}

void RagdollQuat_ToRotationVector(const vec4_t quat, vec3_t rotation)
{
    // Rounding can push w slightly past 1, where acos returns NaN.
    const float w = quat[3] < -1.0f ? -1.0f : quat[3] > 1.0f ? 1.0f : quat[3];
    const float angle = 2.0f * std::acos(w);
    const float s = std::sin(angle * 0.5f);
    // No turn, or a full one, has no usable axis to divide out.
    if (std::fabs(s) <= 1e-6f) {
        Vec3Set(rotation, 0.0f, 0.0f, 0.0f);
        return;
    }
    // The vector part has length s, so this gives the axis times the angle in radians. A yaw of 90
    // degrees, z = w = 0.7071, yields (0, 0, 1.5708).
    const float scale = angle / s;
    Vec3Set(rotation, quat[0] * scale, quat[1] * scale, quat[2] * scale);
}

void RagdollQuat_Nlerp(const vec4_t qa, const vec4_t qb, float t, vec4_t dest)
{
    for (int i = 0; i < 4; ++i)
        dest[i] = qa[i] + (qb[i] - qa[i]) * t;
    // Opposite inputs can cancel to zero halfway, and such a result is left as it is.
    if (Vec4LengthSq(dest) > 0.0f)
        Vec4Normalize(dest);
}

// With the flip set, dest must not be src, as the multiply requires.
void RagdollQuat_ApplyFlip(const vec4_t src, bool flip, vec4_t dest)
{
    if (flip) {
        RagdollQuat_Multiply(src, s_flipQuat, dest);
        return;
    }
    Vec4Copy(src, dest);
}

void MatrixTransformToLocal(float out[4][4], const float a[4][4], const float b[4][4])
{
    // Both inputs are copied before out is written, so out may be the same matrix as a or b.
    float frame[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            frame[r][c] = a[r][c];
    }
    float source[4][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            source[r][c] = b[r][c];
    }
    for (int c = 0; c < 3; ++c)
        source[3][c] = b[3][c] - frame[3][c];
    // Dotting with the rows of the frame applies its inverse rotation, provided those rows are
    // orthonormal. With the frame at (10, 0, 0) yawed 90 degrees, an origin at (10, 5, 0) becomes
    // (5, 0, 0). The fourth column of out is not written.
    for (int r = 0; r < 4; ++r) {
        for (int axisIndex = 0; axisIndex < 3; ++axisIndex)
            out[r][axisIndex] = source[r][0] * frame[axisIndex][0] + source[r][1] * frame[axisIndex][1] +
                                source[r][2] * frame[axisIndex][2];
    }
}

void SkelMatToAxisMatrix(const DObjAnimMat *mat, vec3_t out[4])
{
    // Catches a NaN before it spreads into the axis rows.
    ASSERT(!std::isnan(mat->quat[0]) && !std::isnan(mat->quat[1]) && !std::isnan(mat->quat[2]) &&
           !std::isnan(mat->quat[3]));
    ASSERT(!std::isnan(mat->transWeight));
    QuatToAxisScaled(mat->quat, mat->transWeight, out);
    Vec3Copy(mat->trans, out[3]);
}
