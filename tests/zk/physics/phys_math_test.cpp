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
    const float s = std::sqrt(0.5f);
    const phys_vec3 p = phys_perpendicular_unit({0, s, s});
    EXPECT_NEAR(phys_dot(p, {0, s, s}), 0.0f, 1e-6f);
    EXPECT_NEAR(Vec3Length(p), 1.0f, 1e-6f);

    ZkCapture capture;
    capture.Install();
    phys_perpendicular_unit({2, 0, 0});
    EXPECT_TRUE(capture.AnyFatalContains("\"fabsf(nud - 1.0f) < .0001f\""));
}

TEST(PhysMath, ChecksReportAndLeaveTheirInputs)
{
    ZkCapture capture;
    capture.Install();
    EXPECT_TRUE(phys_check_orthonormal({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    EXPECT_TRUE(capture.fatals.empty());
    const phys_mat33 stretched = {{1, 0, 0}, {0, 1.01f, 0}, {0, 0, 1}};
    EXPECT_FALSE(phys_check_orthonormal(stretched));
    EXPECT_TRUE(capture.AnyFatalContains("\"fabsf(ny - 1.0f) < 0.001f\""));
    EXPECT_EQ(stretched.y.y, 1.01f);
    const float c = std::cos(0.1f), s = std::sin(0.1f);
    EXPECT_FALSE(phys_check_orthonormal({{1, 0, 0}, {s, c, 0}, {0, 0, 1}}));
    EXPECT_TRUE(capture.AnyFatalContains("\"fabsf(dxy) < 0.001f\""));
    EXPECT_FALSE(phys_check_unit({0, 0, 0.5f}));
    EXPECT_TRUE(capture.AnyFatalContains("\"fabsf(nv - 1.0f) < 0.001f\""));
    EXPECT_FALSE(phys_check_perpendicular({1, 0, 0}, {0.1f, 1, 0}));
    EXPECT_TRUE(capture.AnyFatalContains("\"fabsf(d) < 0.001f\""));
    phys_vec3 out;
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
    phys_swept_box({-1, -2, -3}, {1, 2, 3}, {5, -5, 0}, &mins, &maxs);
    ExpectVec(mins, -1, -7, -3);
    ExpectVec(maxs, 6, 2, 3);
}

TEST(PhysMath, CommonHalfExtentKeepsCentresInsideTheUnion)
{
    phys_vec3 ca, cb, half;
    // A is 2 wide at x in [0, 2]; B is 6 wide at [1, 7]: half-extent 3, centres limited to [3, 4].
    phys_common_half_extent({0, 0, 0}, {2, 2, 2}, {1, 0, 0}, {7, 2, 2}, &ca, &cb, &half);
    ExpectVec(half, 3, 1, 1);
    ExpectVec(ca, 3, 1, 1);
    ExpectVec(cb, 4, 1, 1);
}

TEST(PhysMath, RotationFromAngularVelocityClampsTheAngle)
{
    phys_mat33 r;
    ASSERT_TRUE(RotationFromAngularVelocity(&r, {0, 0, 2}, 0.5f, 1000.0f));
    ExpectVec(phys_mat33_apply(r, {1, 0, 0}), std::cos(1.0f), std::sin(1.0f), 0);
    RotationFromAngularVelocity(&r, {0, 0, 2}, 0.5f, 0.8f);
    ExpectVec(phys_mat33_apply(r, {1, 0, 0}), std::cos(0.8f), std::sin(0.8f), 0);
    EXPECT_FALSE(RotationFromAngularVelocity(&r, {0, 0, 1e-6f}, 1.0f, 1000.0f));
    ExpectVec(r.x, 1, 0, 0);
}

} // namespace
