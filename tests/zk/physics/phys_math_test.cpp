/*
 * Checks the physics vector, box, rotation and transform helpers against values worked out by
 * hand. Tests that pass bad input install a ZkCapture first, so a failed check inside a helper is
 * recorded as text and the test can still read the return value and the outputs. The expected
 * strings are the quoted conditions of the checks that fail. Transforms are three axis rows and an
 * origin; the later tests invert, compose and copy them, partly with the output aliasing an input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "zk/physics/include/phys_math.h"
#include "zk/zk_test_support.h"

namespace {

void ExpectVec(const phys_vec3 &v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

TEST(PhysMath, PerpendicularUnitSkipsDegenerateCandidates)
{
    ExpectVec(phys_perpendicular_unit({1, 0, 0}), 0, 0, 1);
    ExpectVec(phys_perpendicular_unit({0, 1, 0}), 0, 0, -1);
    // sqrt(0.5) gives (0, s, s) unit length, since 0.5 + 0.5 = 1. The result's direction is left
    // open here: it need only be perpendicular and of length 1.
    const float s = std::sqrt(0.5f);
    const phys_vec3 p = phys_perpendicular_unit({0, s, s});
    EXPECT_NEAR(phys_dot(p, {0, s, s}), 0.0f, 1e-6f);
    EXPECT_NEAR(Vec3Length(p), 1.0f, 1e-6f);

    ZkCapture capture;
    capture.Install();
    // The input must already be a unit vector. A length of 2 breaks that and is reported.
    phys_perpendicular_unit({2, 0, 0});
    EXPECT_TRUE(capture.AnyFatalContains("\"fabsf(nud - 1.0f) < .0001f\""));
}

TEST(PhysMath, ChecksReportAndLeaveTheirInputs)
{
    ZkCapture capture;
    capture.Install();
    EXPECT_TRUE(phys_check_orthonormal({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    EXPECT_TRUE(capture.fatals.empty());
    // Only the y row is off, by 0.01 in length, which is ten times the tolerance of 0.001.
    const phys_mat33 stretched = {{1, 0, 0}, {0, 1.01f, 0}, {0, 0, 1}};
    EXPECT_FALSE(phys_check_orthonormal(stretched));
    EXPECT_TRUE(capture.AnyFatalContains("\"fabsf(ny - 1.0f) < 0.001f\""));
    EXPECT_EQ(stretched.y.y, 1.01f);
    // Turning the y row by 0.1 radians keeps its length at 1 but gives it a dot product of
    // sin(0.1), about 0.0998, with the x row. So the length checks pass and the perpendicular
    // check is the one to fail.
    const float c = std::cos(0.1f), s = std::sin(0.1f);
    EXPECT_FALSE(phys_check_orthonormal({{1, 0, 0}, {s, c, 0}, {0, 0, 1}}));
    EXPECT_TRUE(capture.AnyFatalContains("\"fabsf(dxy) < 0.001f\""));
    EXPECT_FALSE(phys_check_unit({0, 0, 0.5f}));
    EXPECT_TRUE(capture.AnyFatalContains("\"fabsf(nv - 1.0f) < 0.001f\""));
    EXPECT_FALSE(phys_check_perpendicular({1, 0, 0}, {0.1f, 1, 0}));
    EXPECT_TRUE(capture.AnyFatalContains("\"fabsf(d) < 0.001f\""));
    phys_vec3 out;
    // A zero vector has no direction: it is reported, and the output is still written, as zero.
    phys_normalize(&out, {0, 0, 0});
    EXPECT_TRUE(capture.AnyFatalContains("\"na > 0.0f\""));
    ExpectVec(out, 0, 0, 0);
}

TEST(PhysMath, SweptBoxCoversBothEnds)
{
    phys_vec3 mins, maxs;
    phys_swept_box({-1, -2, -3}, {1, 2, 3}, {0, 0, 0}, &mins, &maxs);
    ExpectVec(mins, -1, -2, -3);
    ExpectVec(maxs, 1, 2, 3);
    // The box grows only towards the motion: x max becomes 1 + 5 = 6 and y min becomes -2 - 5 =
    // -7, while the opposite sides stay at the start position.
    phys_swept_box({-1, -2, -3}, {1, 2, 3}, {5, -5, 0}, &mins, &maxs);
    ExpectVec(mins, -1, -7, -3);
    ExpectVec(maxs, 6, 2, 3);
}

TEST(PhysMath, CommonHalfExtentKeepsCentresInsideTheUnion)
{
    phys_vec3 ca, cb, half;
    // A is 2 wide at x in [0, 2]; B is 6 wide at [1, 7]: half-extent 3, centres limited to [3, 4].
    phys_common_half_extent({0, 0, 0}, {2, 2, 2}, {1, 0, 0}, {7, 2, 2}, &ca, &cb, &half);
    // The union is [0, 7] in x, so a half-extent of 3 allows centres from 0 + 3 to 7 - 3. A's own
    // centre, 1, is raised to 3; B's, 4, already fits.
    ExpectVec(half, 3, 1, 1);
    ExpectVec(ca, 3, 1, 1);
    ExpectVec(cb, 4, 1, 1);
}

TEST(PhysMath, RotationFromAngularVelocityClampsTheAngle)
{
    phys_mat33 r;
    // The angle is speed times time: 2 * 0.5 = 1 radian, far below the limit in the last argument.
    // The second call limits the same turn to 0.8.
    ASSERT_TRUE(RotationFromAngularVelocity(&r, {0, 0, 2}, 0.5f, 1000.0f));
    ExpectVec(phys_mat33_apply(r, {1, 0, 0}), std::cos(1.0f), std::sin(1.0f), 0);
    RotationFromAngularVelocity(&r, {0, 0, 2}, 0.5f, 0.8f);
    ExpectVec(phys_mat33_apply(r, {1, 0, 0}), std::cos(0.8f), std::sin(0.8f), 0);
    // A turn this small returns false, yet the matrix is still written, so a caller may use it
    // without testing the result.
    EXPECT_FALSE(RotationFromAngularVelocity(&r, {0, 0, 1e-6f}, 1.0f, 1000.0f));
    ExpectVec(r.x, 1, 0, 0);
}

} // namespace

TEST(PhysMath, ATransformComposedWithItsInverseIsTheIdentity)
{
    // 0.6 radians about z then a shift, packed as three axis rows and an origin.
    const float c = std::cos(0.6f), s = std::sin(0.6f);
    const float packed[12] = {c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f, 10.0f, -4.0f, 2.5f};
    phys_transform t;
    phys_transform_unpack(packed, &t);
    EXPECT_EQ(t.m_axes.y.x, -s);
    EXPECT_EQ(t.m_origin.z, 2.5f);

    phys_transform inverse = t;
    // Output and input are the same object, so the inverse must not depend on fields it has
    // already overwritten.
    phys_transform_invert(&inverse, inverse);
    phys_transform both;
    phys_transform_compose(&both, t, inverse);
    phys_transform identity;
    phys_transform_identity(&identity);
    const phys_vec3 *got[4] = {&both.m_axes.x, &both.m_axes.y, &both.m_axes.z, &both.m_origin};
    const phys_vec3 *want[4] = {&identity.m_axes.x, &identity.m_axes.y, &identity.m_axes.z, &identity.m_origin};
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR((*got[row])[i], (*want[row])[i], 1e-5f) << row << " " << i;

    // Composing in place: b's origin (1, 0, 0) lands on a's origin plus a's x axis.
    phys_transform a = t, b;
    phys_transform_identity(&b);
    b.m_origin = {1.0f, 0.0f, 0.0f};
    // The output aliases the first operand. With c = 0.825 and s = 0.565 the new origin is about
    // (10.825, -3.435).
    phys_transform_compose(&a, a, b);
    EXPECT_NEAR(a.m_origin.x, 10.0f + c, 1e-6f);
    EXPECT_NEAR(a.m_origin.y, -4.0f + s, 1e-6f);
}

TEST(PhysMath, CopyingATransformLeavesTheFourthLanes)
{
    phys_transform in, out;
    phys_transform_identity(&in);
    in.m_origin = {1.0f, 2.0f, 3.0f};
    in.m_origin.w = 9.0f;
    phys_transform_identity(&out);
    // The two w lanes hold different marks, 9 and 5, so a copy of all four lanes would show as a 9
    // here.
    out.m_origin.w = 5.0f;
    phys_transform_copy(&out, in);
    EXPECT_EQ(out.m_origin.z, 3.0f);
    EXPECT_EQ(out.m_origin.w, 5.0f);
}
