#include <gtest/gtest.h>

#include <cmath>

#include "ik/ik_math.h"
#include "support/engine_env.h"
#include "universal/com_vector.h"

TEST(IKPlacement, RelativePlacementIsTakenIntoTheFirstFrame)
{
    // P: turned a quarter about z (x axis along y), at (10, 0, 0).
    phys_transform P;
    P.m_axes = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    P.m_origin = {10, 0, 0};
    phys_transform Q;
    Q.m_axes = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    Q.m_origin = {10, 5, 2};

    phys_transform out;
    phys_relative_placement(&out, P, Q);
    EXPECT_EQ(out.m_axes.x.x, 1.0f);
    EXPECT_EQ(out.m_axes.x.y, 0.0f);
    EXPECT_EQ(out.m_axes.y.y, 1.0f);
    EXPECT_EQ(out.m_origin.x, 5.0f) << "5 along P's x axis, which points along world y";
    EXPECT_EQ(out.m_origin.y, 0.0f);
    EXPECT_EQ(out.m_origin.z, 2.0f);

    phys_relative_placement(&P, P, Q);
    EXPECT_EQ(P.m_origin.x, 5.0f) << "out may be P";
    EXPECT_EQ(P.m_axes.z.z, 1.0f);
}

namespace {

// A state whose post-IK array holds the left leg's hip at (0, 0, 40) in the limb frame (x down,
// z to the right) and every other bone at the identity.
class IKTwoBoneTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        m_state.ikSystem = &g_ikSystem;
        for (auto &m : m_post)
            IK_MatrixIdentity(m);
        const float limb[3][3] = {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}};
        const float hip[3] = {0, 0, 40};
        IK_MatrixFromAxisOrigin(m_post[IKBONE_LHIP], hip, limb, 1.0f);
        m_state.matArrayPostIK = m_post;
        m_state.objBone[IKBONE_LFOOT] = 19;
        m_joints = {};
        const float upper = 18.0f, lower = 17.0f;
        m_joints.valid = 1;
        m_joints.UpperLength = upper;
        m_joints.LowerLength = lower;
        m_joints.invTwoUpper = 1.0f / (2.0f * upper);
        m_joints.invTwoLower = 1.0f / (2.0f * lower);
        m_joints.upperTerm = (upper * upper - lower * lower) / (2.0f * upper);
        m_joints.lowerTerm = (lower * lower - upper * upper) / (2.0f * lower);
    }
    // The effector's place: the solved middle joint plus the lower length along its first axis.
    void Solve(const float *target, float top[4][4], float middle[4][4], float *effector)
    {
        IK_SolveTwoBoneLeg(&m_state, IK_CHAIN_LEFT_LEG, &m_joints, target, top, middle, false);
        Vec3Mad(middle[3], m_joints.LowerLength, middle[0], effector);
    }

    IKState m_state = {};
    float m_post[IKBONE_COUNT][4][4];
    IKJointVars m_joints;
};

TEST_F(IKTwoBoneTest, ATargetBeyondReachLandsAtFullReachOnTheSameLine)
{
    const float target[3] = {30.0f, 0.0f, -20.0f};
    float top[4][4], middle[4][4], effector[3];
    Solve(target, top, middle, effector);
    const float hip[3] = {0, 0, 40};
    EXPECT_NEAR(35.0f, Vec3Distance(hip, effector), 1e-4f);
    vec3_t toTarget, toEffector;
    Vec3Sub(target, hip, toTarget);
    Vec3Sub(effector, hip, toEffector);
    Vec3Normalize(toTarget);
    Vec3Normalize(toEffector);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(toTarget[i], toEffector[i], 1e-5f) << i;
    EXPECT_NEAR(18.0f, Vec3Distance(hip, middle[3]), 1e-4f);
}

TEST_F(IKTwoBoneTest, ATargetAtTheReachStraightensTheLimbAndANearerOneBendsItForward)
{
    const float straight[3] = {0.0f, 0.0f, 5.0f};
    float top[4][4], middle[4][4], effector[3];
    Solve(straight, top, middle, effector);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(top[0][i], middle[0][i], 1e-5f) << "one line, " << i;
        EXPECT_NEAR(straight[i], effector[i], 1e-4f) << i;
    }
    const float bent[3] = {0.0f, 0.0f, 15.0f};
    Solve(bent, top, middle, effector);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(bent[i], effector[i], 1e-3f) << i;
    EXPECT_GT(middle[3][0], 1.0f) << "the knee goes forward, along the hip's second axis";
}

// Joint lengths measured between bones of a model whose data lie beyond any skeleton (their
// distance overflowed) make the solve overflow: it ends without an assertion and with the
// outputs untouched.
TEST_F(IKTwoBoneTest, ASolveThatOverflowsEndsAndLeavesItsOutputs)
{
    const float target[3] = {0.0f, 0.0f, 15.0f};
    float top[4][4], middle[4][4];
    IK_MatrixIdentity(top);
    IK_MatrixIdentity(middle);
    m_joints.UpperLength = INFINITY;
    EngineAssertCapture asserts;
    EXPECT_FALSE(IK_SolveTwoBoneLeg(&m_state, IK_CHAIN_LEFT_LEG, &m_joints, target, top, middle, false));
    EXPECT_EQ(0, asserts.Count());
    EXPECT_EQ(1.0f, top[0][0]);
    EXPECT_EQ(0.0f, middle[3][2]);
}

TEST(IKMath, TheIdentityTakesTheFirstQuaternionCandidate)
{
    const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float c[4];
    IK_MatrixToQuatCandidate(identity, c);
    EXPECT_EQ(0.0f, c[0]);
    EXPECT_EQ(0.0f, c[1]);
    EXPECT_EQ(0.0f, c[2]);
    EXPECT_EQ(4.0f, c[3]);
    float q[4];
    IK_MatrixToQuat(identity, q);
    EXPECT_EQ(1.0f, q[3]);
    // A half turn about z fails the first candidate's test and takes the second.
    const float halfTurn[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    IK_MatrixToQuat(halfTurn, q);
    EXPECT_NEAR(1.0f, std::fabs(q[2]), 1e-6f);
}

// A turn about z by the angle whose quaternion has the given dot product with the identity's.
void TurnWithDot(float dot, float out[4][4])
{
    const float angle = 2.0f * std::acos(dot);
    const float q[4] = {0.0f, 0.0f, std::sin(angle / 2.0f), dot};
    const float t[3] = {0.0f, 0.0f, 0.0f};
    IK_QuatTransToMatrix(q, t, out);
}

TEST(IKMath, LerpBlendsNearRotationsLinearlyAndFarOnesSpherically)
{
    float a[4][4], out[4][4];
    IK_MatrixIdentity(a);
    const float t = 0.25f;
    for (const float dot : {0.96f, 0.5f}) {
        float b[4][4];
        TurnWithDot(dot, b);
        b[3][0] = 8.0f;
        IK_LerpMatrix(a, b, t, out);
        const float half = std::acos(dot);
        // Linear: normalize((1 - t) * (0, 0, 0, 1) + t * (0, 0, sin, cos)).
        const float lz = t * std::sin(half), lw = (1.0f - t) + t * dot;
        const float len = std::sqrt(lz * lz + lw * lw);
        const float linear = 2.0f * std::atan2(lz / len, lw / len);
        const float spherical = 2.0f * t * half;
        const float got = std::atan2(out[0][1], out[0][0]);
        const float expected = dot > 0.95f ? linear : spherical;
        EXPECT_NEAR(expected, got, 1e-6f) << dot;
        EXPECT_GT(std::fabs(linear - spherical), 1e-5f) << "the two blends differ at " << dot;
        EXPECT_FLOAT_EQ(2.0f, out[3][0]) << "the translation is blended linearly";
        EXPECT_EQ(1.0f, out[3][3]);
    }
}

} // namespace
