/*
 * Converts between quaternions, axis matrices and angles, blends two quaternions, and evaluates
 * piecewise linear graphs. QuatToAxisScaled holds the matrix formula, and the unit and any-length
 * forms differ only in the scale they pass to it. Angles go through a temporary axis matrix in
 * both directions. The functions share no state and write only to the caller's output arrays.
 */
#include "universal/com_quat.h"

#include <cmath>

#include "universal/com_matrix.h"

// The rows of axis are the rotated basis vectors. With scale 2, the quaternion (0, 0, 1, 0) gives
// a diagonal of -1, -1, 1, a half turn about z.
void QuatToAxisScaled(const vec4_t quat, float scale, vec3_t axis[3])
{
    float x = quat[0];
    float y = quat[1];
    float z = quat[2];
    float w = quat[3];
    axis[0][0] = 1.0f - scale * (y * y + z * z);
    axis[0][1] = scale * (x * y + w * z);
    axis[0][2] = scale * (x * z - w * y);
    axis[1][0] = scale * (x * y - w * z);
    axis[1][1] = 1.0f - scale * (x * x + z * z);
    axis[1][2] = scale * (y * z + w * x);
    axis[2][0] = scale * (x * z + w * y);
    axis[2][1] = scale * (y * z - w * x);
    axis[2][2] = 1.0f - scale * (x * x + y * y);
}

void QuatToAxis(const vec4_t quat, vec3_t axis[3])
{
    ASSERT(Vec4IsNormalized( quat ));
    QuatToAxisScaled(quat, 2.0f, axis);
}

// Computes just row 0 of QuatToAxis, so a change to the sign convention there has to be repeated
// here.
void QuatToForward(const vec4_t quat, vec3_t forward)
{
    ASSERT(Vec4IsNormalized( quat ));
    float x = quat[0];
    float y = quat[1];
    float z = quat[2];
    float w = quat[3];
    forward[0] = 1.0f - 2.0f * (y * y + z * z);
    forward[1] = 2.0f * (x * y + w * z);
    forward[2] = 2.0f * (x * z - w * y);
}

void UnnormalizedQuatToAxis(const vec4_t quat, vec3_t axis[3])
{
    float magSqr = Vec4LengthSq(quat);
    ASSERT(magSqr > 0.0f);
    // Each matrix term is a product of two components, so dividing by the squared length cancels
    // the quaternion's length: (0, 0, 2, 0) gets scale 0.5 and the same matrix as (0, 0, 1, 0).
    QuatToAxisScaled(quat, 2.0f / magSqr, axis);
}

void AxisToQuat(const vec3_t axis[3], vec4_t quat)
{
    // Four candidates, each proportional to the answer and each accurate when a different
    // component dominates; the first with a squared length of at least 1 is used.
    const vec3_t *m = axis;
    // For a rotation matrix the rows are the quaternion times 4w, 4z, 4x and 4y in turn. The
    // squared length is then 16 times that component squared, and passes 1 once its magnitude
    // reaches 0.25. A unit quaternion has a component of at least 0.5, so one row qualifies.
    vec4_t test[4] = {
        {m[1][2] - m[2][1], m[2][0] - m[0][2], m[0][1] - m[1][0], m[0][0] + m[1][1] + m[2][2] + 1.0f},
        {m[0][2] + m[2][0], m[1][2] + m[2][1], m[2][2] - m[1][1] - m[0][0] + 1.0f, m[0][1] - m[1][0]},
        {m[0][0] - m[1][1] - m[2][2] + 1.0f, m[1][0] + m[0][1], m[0][2] + m[2][0], m[1][2] - m[2][1]},
        {m[0][1] + m[1][0], m[1][1] - m[0][0] - m[2][2] + 1.0f, m[1][2] + m[2][1], m[2][0] - m[0][2]},
    };

    int best = 0;
    float testSizeSq = 0.0f;
    for (best = 0; best < 4; ++best) {
        testSizeSq = Vec4LengthSq(test[best]);
        if (testSizeSq >= 1.0f)
            break;
    }
    if (best == 4) {
        // testSizeSq still belongs to row 3, the last one measured, so the division below stays
        // consistent.
        best = 3;
        ASSERT((testSizeSq >= 1.0f));
    }
    ASSERT(testSizeSq);

    // The identity matrix picks row 0, (0, 0, 0, 4), whose length 4 scales it to (0, 0, 0, 1).
    float length = std::sqrt(testSizeSq);
    quat[0] = test[best][0] / length;
    quat[1] = test[best][1] / length;
    quat[2] = test[best][2] / length;
    quat[3] = test[best][3] / length;
}

void AnglesToQuat(const vec3_t angles, vec4_t quat)
{
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    AxisToQuat(axis, quat);
}

void QuatToAngles(const vec4_t quat, vec3_t angles)
{
    vec3_t axis[3];
    QuatToAxis(quat, axis);
    AxisToAngles(axis, angles);
}

void QuatSlerp(const vec4_t from, const vec4_t to, float fraction, vec4_t out)
{
    float cosom = Vec4Dot(from, to);
    float absCosom = std::fabs(cosom);
    float k0 = 1.0f - fraction;
    float k1 = fraction;
    // Close to parallel, sinom approaches 0 and the division loses accuracy, so the linear weights
    // stay in use above 0.95.
    if (absCosom <= 0.95f) {
        float omega = std::acos(absCosom);
        float sinom = std::sin(omega);
        k0 = std::sin((1.0f - fraction) * omega) / sinom;
        k1 = std::sin(fraction * omega) / sinom;
    }
    // q and -q are the same rotation; flipping the second weight takes the shorter way round.
    if (cosom < 0.0f)
        k1 = -k1;
    vec4_t result;
    for (int i = 0; i < 4; ++i)
        result[i] = k0 * from[i] + k1 * to[i];
    // The temporary lets out be the same array as from or to.
    Vec4Copy(result, out);
}

void QuatLerp(const vec4_t from, const vec4_t to, float fraction, vec4_t out)
{
    vec4_t target;
    if (Vec4Dot(from, to) < 0.0f) {
        for (int i = 0; i < 4; ++i)
            target[i] = -to[i];
    } else {
        Vec4Copy(to, target);
    }
    vec4_t result;
    for (int i = 0; i < 4; ++i)
        result[i] = from[i] + fraction * (target[i] - from[i]);
    Vec4Copy(result, out);
}

float Com_EvaluateKnotGraph(int knotCount, const vec2_t *knots, float fraction)
{
    ASSERT(knots);
    ASSERT(knotCount >= 2);
    ASSERT(fraction >= 0.0f && fraction <= 1.0f);
    ASSERT(knots[knotCount - 1][0] == 1.0f);
    for (int i = 0; i < knotCount; ++i)
        ASSERT(knots[i][1] >= 0.0f && knots[i][1] <= 1.0f);

    for (int i = 1; i < knotCount; ++i) {
        // The first knot at or beyond fraction ends the segment. With knots (0, 0), (0.5, 1), (1,
        // 1), fraction 0.25 gives t = 0.5 and the result 0.5.
        if (knots[i][0] >= fraction) {
            float width = knots[i][0] - knots[i - 1][0];
            // A zero-width first segment at fraction 0 would divide 0 by 0.
            if (width == 0.0f)
                return knots[i][1];
            float t = (fraction - knots[i - 1][0]) / width;
            return knots[i - 1][1] + t * (knots[i][1] - knots[i - 1][1]);
        }
    }
    ASSERT_MSG(false, "fraction %g beyond the last knot", fraction);
    return -1.0f;
}
