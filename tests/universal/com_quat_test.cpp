/*
 * Checks the conversions between angles, axes and quaternions, the two quaternion blends, and the
 * evaluation of a knot graph. The axes from AnglesToAxis are the reference for the other routes,
 * because a rotation has one set of axes but two unit quaternions and many angle triples. Bad
 * input is checked through the assertions that MathAssertCapture records.
 */
#include "universal/com_quat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math_test_support.h"
#include "universal/com_matrix.h"

namespace {

void ExpectAxisNear(const vec3_t expected[3], const vec3_t actual[3], float tolerance)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(expected[i][j], actual[i][j], tolerance) << i << "," << j;
    }
}

} // namespace

TEST(ComQuat, AxisToQuatPicksTheAccurateCandidate)
{
    vec3_t identity[3];
    AxisClear(identity);
    vec4_t q;
    AxisToQuat(identity, q);
    EXPECT_EQ(0.0f, q[0]);
    EXPECT_EQ(0.0f, q[1]);
    EXPECT_EQ(0.0f, q[2]);
    EXPECT_EQ(1.0f, q[3]);

    // Half turns about z, x and y: w is 0, so the second, third and fourth candidates serve.
    struct Case {
        vec3_t axis[3];
        vec4_t quat;
    };
    // The trace of each matrix is -1, so 1 + trace, which equals 4 * w * w, is 0 and cannot be
    // divided by. The candidate for the axis of the turn reaches 4 instead.
    const Case cases[] = {
        {{{-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, {0.0f, 0.0f, 1.0f, 0.0f}},
        {{{1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}, {1.0f, 0.0f, 0.0f, 0.0f}},
        {{{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}, {0.0f, 1.0f, 0.0f, 0.0f}},
    };
    for (const Case &c : cases) {
        AxisToQuat(c.axis, q);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.quat[i], q[i]) << i;
    }
}

TEST(ComQuat, RoundTripsThroughAxesAndAngles)
{
    const vec3_t samples[] = {{0.0f, 0.0f, 0.0f},   {10.0f, 20.0f, 30.0f},   {-60.0f, 170.0f, 5.0f},
                              {80.0f, -90.0f, 120.0f}, {0.0f, 180.0f, 179.0f}, {45.0f, 45.0f, -170.0f}};
    for (const vec3_t &angles : samples) {
        vec3_t axis[3];
        AnglesToAxis(angles, axis);
        vec4_t q;
        AnglesToQuat(angles, q);
        EXPECT_NEAR(1.0f, Vec4Length(q), 1e-6f);

        vec3_t back[3];
        QuatToAxis(q, back);
        ExpectAxisNear(axis, back, 2e-6f);

        vec3_t forward;
        QuatToForward(q, forward);
        // The bits must match, not just the values roughly: QuatToForward has to round like the
        // first row of QuatToAxis, so changing the arithmetic in one of them can break this.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(FloatBits(back[0][i]), FloatBits(forward[i]));

        // Length 3 makes the squared length 9, which has to be divided out for the axes to come
        // back as unit vectors.
        vec4_t scaled = {q[0] * 3.0f, q[1] * 3.0f, q[2] * 3.0f, q[3] * 3.0f};
        vec3_t fromScaled[3];
        UnnormalizedQuatToAxis(scaled, fromScaled);
        ExpectAxisNear(axis, fromScaled, 2e-6f);

        vec3_t anglesBack;
        QuatToAngles(q, anglesBack);
        vec3_t axisBack[3];
        // The returned angles may be another triple for the same rotation, so they go back to axes
        // before the comparison.
        AnglesToAxis(anglesBack, axisBack);
        ExpectAxisNear(axis, axisBack, 1e-4f);
    }
}

TEST(ComQuat, AssertsOnBadLengths)
{
    MathAssertCapture asserts;
    const vec4_t twice = {0.0f, 0.0f, 0.0f, 2.0f};
    vec3_t axis[3];
    QuatToAxis(twice, axis);
    EXPECT_TRUE(asserts.SawExpression("(Vec4IsNormalized( quat ))"));

    const vec4_t zero = {0.0f, 0.0f, 0.0f, 0.0f};
    UnnormalizedQuatToAxis(zero, axis);
    EXPECT_TRUE(asserts.SawExpression("(magSqr > 0.0f)"));

    // The four candidates' dominant terms sum to 4, so one always reaches 1; only a NaN
    // axis leaves the fallback.
    const float nan = std::nanf("");
    const vec3_t broken[3] = {{nan, nan, nan}, {nan, nan, nan}, {nan, nan, nan}};
    vec4_t q;
    asserts.Clear();
    // A comparison with NaN is false, so no candidate is accepted.
    AxisToQuat(broken, q);
    EXPECT_TRUE(asserts.SawExpression("((testSizeSq >= 1.0f))"));
}

TEST(ComQuat, SlerpAndLerp)
{
    const float s45 = std::sin(3.14159265f / 4.0f);
    const float s225 = std::sin(3.14159265f / 8.0f);
    const float c225 = std::cos(3.14159265f / 8.0f);
    const vec4_t identity = {0.0f, 0.0f, 0.0f, 1.0f};
    // A 90-degree turn has a half angle of 45 degrees, where sine and cosine are equal, so s45
    // serves for both z and w. Half way along, the half angle is 22.5 degrees.
    const vec4_t yaw90 = {0.0f, 0.0f, s45, s45};
    vec4_t out;
    QuatSlerp(identity, yaw90, 0.5f, out);
    EXPECT_NEAR(0.0f, out[0], 1e-7f);
    EXPECT_NEAR(s225, out[2], 1e-6f);
    EXPECT_NEAR(c225, out[3], 1e-6f);
    QuatSlerp(identity, yaw90, 0.0f, out);
    EXPECT_EQ(identity[3], out[3]);
    EXPECT_EQ(0.0f, out[2]);

    // The opposite quaternion is the same rotation: blending goes toward its negation.
    const vec4_t negated = {0.0f, 0.0f, 0.0f, -1.0f};
    // A blend without the sign flip would give w = 0 here, and 0.5 at a fraction of 0.25.
    QuatSlerp(identity, negated, 0.5f, out);
    EXPECT_EQ(1.0f, out[3]);
    QuatSlerp(identity, negated, 0.25f, out);
    EXPECT_EQ(1.0f, out[3]);

    // Close quaternions blend linearly and are not renormalised.
    const vec4_t near = {0.0f, 0.0f, 0.3f, std::sqrt(1.0f - 0.09f)};
    // The dot product here is about 0.954, against 0.707 for the pair above that took the curved
    // path, so the switch to linear lies between them. This halfway result has a length of about
    // 0.988.
    QuatSlerp(identity, near, 0.5f, out);
    EXPECT_EQ(0.5f * 0.0f + 0.5f * 0.3f, out[2]);
    EXPECT_EQ(0.5f * 1.0f + 0.5f * near[3], out[3]);

    const vec4_t flipped = {0.0f, 0.0f, -s45, -s45};
    QuatLerp(identity, flipped, 0.5f, out);
    EXPECT_EQ(0.5f * s45, out[2]);
    // Half the way from 1 to s45, about 0.854: the target is negated first because its dot product
    // with the start is below zero.
    EXPECT_EQ(1.0f + 0.5f * (s45 - 1.0f), out[3]);
    QuatLerp(identity, yaw90, 0.5f, out);
    EXPECT_EQ(0.5f * s45, out[2]);
}

TEST(ComKnotGraph, InterpolatesBetweenKnots)
{
    const vec2_t tent[] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
    EXPECT_EQ(0.5f, Com_EvaluateKnotGraph(3, tent, 0.75f));
    EXPECT_EQ(0.5f, Com_EvaluateKnotGraph(3, tent, 0.25f));
    EXPECT_EQ(0.0f, Com_EvaluateKnotGraph(3, tent, 0.0f));
    EXPECT_EQ(1.0f, Com_EvaluateKnotGraph(3, tent, 0.5f));
    EXPECT_EQ(0.0f, Com_EvaluateKnotGraph(3, tent, 1.0f));

    const vec2_t step[] = {{0.0f, 0.2f}, {0.0f, 0.8f}, {1.0f, 0.8f}};
    // Two knots share position 0, and the later one gives the value there.
    EXPECT_EQ(0.8f, Com_EvaluateKnotGraph(3, step, 0.0f));

    MathAssertCapture asserts;
    EXPECT_EQ(0.5f, Com_EvaluateKnotGraph(3, tent, 0.75f));
    EXPECT_EQ(0, asserts.Count());
    const vec2_t shortGraph[] = {{0.0f, 0.0f}, {0.9f, 1.0f}};
    Com_EvaluateKnotGraph(2, shortGraph, 0.5f);
    EXPECT_TRUE(asserts.SawExpression("(knots[knotCount - 1][0] == 1.0f)"));
    asserts.Clear();
    const vec2_t tooHigh[] = {{0.0f, 0.0f}, {1.0f, 1.5f}};
    // The blended value would be 0.75, which is in range, so the assertion has to come from the
    // knot's own 1.5.
    Com_EvaluateKnotGraph(2, tooHigh, 0.5f);
    EXPECT_EQ(1, asserts.Count());
    asserts.Clear();
    Com_EvaluateKnotGraph(3, tent, 1.5f);
    EXPECT_TRUE(asserts.SawExpression("(fraction >= 0.0f && fraction <= 1.0f)"));
    asserts.Clear();
    Com_EvaluateKnotGraph(1, tent, 0.5f);
    EXPECT_TRUE(asserts.SawExpression("(knotCount >= 2)"));
}
