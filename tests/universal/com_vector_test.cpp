/*
 * Checks the vector and angle library with values that can be worked out by hand. The tests go
 * from angles and axes through clamping, normalising and projecting to the table of byte
 * directions, bounds, and functions that move a value toward a target. Exact or bitwise comparison
 * is used where a result must not vary at all, and a tolerance where trigonometry rounds.
 * Functions with a precondition are also called with input that breaks it, under a capture that
 * counts the asserts. Angles are in degrees, in the order pitch, yaw, roll, and a positive pitch
 * looks down.
 */
#include "universal/com_vector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math_test_support.h"

namespace {

// Each component is checked by itself, so a failure shows which one is off, though it is reported
// at a line in here and not at the caller.
void ExpectVec3Near(const vec3_t expected, const vec3_t actual, float tolerance)
{
    EXPECT_NEAR(expected[0], actual[0], tolerance);
    EXPECT_NEAR(expected[1], actual[1], tolerance);
    EXPECT_NEAR(expected[2], actual[2], tolerance);
}

} // namespace

TEST(ComVectorAngles, NormalizeWrapsIntoTheirRanges)
{
    struct Case {
        float in;
        float to180;
        float to360;
    };
    // The signed range includes -180 but not 180, and the other includes 0 but not 360. So 540
    // becomes 180 in one and -180 in the other.
    const Case cases[] = {
        {180.0f, -180.0f, 180.0f}, {-180.0f, -180.0f, 180.0f}, {-90.0f, -90.0f, 270.0f}, {190.0f, -170.0f, 190.0f},
        {540.0f, -180.0f, 180.0f}, {720.0f, 0.0f, 0.0f},        {0.0f, 0.0f, 0.0f},        {-360.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.to180, AngleNormalize180(c.in)) << c.in;
        EXPECT_EQ(c.to360, AngleNormalize360(c.in)) << c.in;
    }
    // A tiny negative angle rounds to a full turn, which becomes 0.
    EXPECT_EQ(0.0f, AngleNormalize360(-1.0e-6f));
    // The difference is wrapped to the short way round: 10 - 350 = -340, which is 20.
    EXPECT_NEAR(20.0f, AngleDelta(10.0f, 350.0f), 3e-5f);
    EXPECT_NEAR(-20.0f, AngleDelta(350.0f, 10.0f), 3e-5f);

    vec3_t a = {10.0f, 350.0f, 180.0f};
    vec3_t b = {350.0f, 10.0f, 0.0f};
    vec3_t out;
    AnglesSubtract(a, b, out);
    EXPECT_NEAR(20.0f, out[0], 3e-5f);
    EXPECT_NEAR(-20.0f, out[1], 3e-5f);
    EXPECT_EQ(-180.0f, out[2]);
    vec2_t out2;
    // The two-component version must agree bit for bit with the full one, not just closely.
    AnglesSubtract2(a, b, out2);
    EXPECT_EQ(FloatBits(out[0]), FloatBits(out2[0]));
    EXPECT_EQ(FloatBits(out[1]), FloatBits(out2[1]));
}

TEST(ComVectorAngles, YawAndPitchOfVectors)
{
    const vec3_t south = {0.0f, -1.0f, 0.0f};
    EXPECT_EQ(270.0f, Vec3ToYaw(south));
    EXPECT_EQ(-90.0f, Vec3ToSignedYaw(south));

    // A vector without direction has yaw 0 by convention, where there is no real angle to compute.
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(0.0f, Vec3ToYaw(zero));
    EXPECT_EQ(0.0f, Vec3ToSignedYaw(zero));

    const vec3_t up = {0.0f, 0.0f, 1.0f};
    const vec3_t down = {0.0f, 0.0f, -1.0f};
    EXPECT_EQ(270.0f, Vec3ToPitch(up));
    EXPECT_EQ(90.0f, Vec3ToPitch(down));
    EXPECT_EQ(-90.0f, Vec3ToSignedPitch(up));
    EXPECT_EQ(90.0f, Vec3ToSignedPitch(down));
    // With no horizontal part, the pitch depends on whether z is positive; zero is not, so it
    // gives the same result as straight down.
    EXPECT_EQ(90.0f, Vec3ToPitch(zero));

    // The horizontal length and the rise are both the square root of 2, so the direction climbs 45
    // degrees. Looking up is negative, which gives -45, or 315 in the unsigned form. A direction
    // carries no roll, so the third angle is 0.
    const vec3_t climbing = {1.0f, 1.0f, std::sqrt(2.0f)};
    vec3_t angles;
    Vec3ToAngles(climbing, angles);
    EXPECT_NEAR(315.0f, angles[0], 1e-4f);
    EXPECT_NEAR(45.0f, angles[1], 1e-4f);
    EXPECT_EQ(0.0f, angles[2]);
    Vec3ToSignedAngles(climbing, angles);
    EXPECT_NEAR(-45.0f, angles[0], 1e-4f);
    EXPECT_NEAR(45.0f, angles[1], 1e-4f);

    // Both components are negative, so the quadrant matters: a plain ratio y / x would give 45
    // degrees instead of 225.
    const vec3_t backLeft = {-1.0f, -1.0f, 0.0f};
    EXPECT_NEAR(225.0f, Vec3ToYaw(backLeft), 1e-4f);
    EXPECT_NEAR(-135.0f, Vec3ToSignedYaw(backLeft), 1e-4f);
}

TEST(ComVectorAngles, AnglesToVectorsAndAxisAgree)
{
    const vec3_t pitchDown = {90.0f, 0.0f, 0.0f};
    vec3_t forward;
    // A null output pointer means that vector is not wanted.
    AnglesToVectors(pitchDown, forward, nullptr, nullptr);
    const vec3_t straightDown = {0.0f, 0.0f, -1.0f};
    ExpectVec3Near(straightDown, forward, 1e-6f);

    const vec3_t yaw90 = {0.0f, 90.0f, 0.0f};
    vec3_t axis[3];
    AnglesToAxis(yaw90, axis);
    // The rows are forward, left and up. A yaw of 90 turns forward from +x to +y, and left from +y
    // to -x.
    const vec3_t expected[3] = {{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    for (int i = 0; i < 3; ++i)
        ExpectVec3Near(expected[i], axis[i], 1e-6f);

    // The axis rows are the vectors bit for bit, with left the exact negation of right.
    const vec3_t samples[] = {{10.0f, 20.0f, 30.0f}, {-45.0f, 135.0f, -170.0f}, {89.0f, -60.0f, 95.0f}};
    for (const vec3_t &angles : samples) {
        vec3_t f;
        vec3_t r;
        vec3_t u;
        AnglesToVectors(angles, f, r, u);
        AnglesToAxis(angles, axis);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(FloatBits(f[i]), FloatBits(axis[0][i]));
            EXPECT_EQ(FloatBits(-r[i]), FloatBits(axis[1][i]));
            EXPECT_EQ(FloatBits(u[i]), FloatBits(axis[2][i]));
        }
        // Right-handed: forward x left = up.
        vec3_t cross;
        Vec3Cross(axis[0], axis[1], cross);
        ExpectVec3Near(axis[2], cross, 1e-5f);
    }

    // Only the wanted vectors are written.
    vec3_t untouched = {7.0f, 7.0f, 7.0f};
    // No component of a unit vector can be 7, so a changed value proves that the right vector was
    // written while the null outputs were skipped.
    AnglesToVectors(samples[0], nullptr, untouched, nullptr);
    EXPECT_NE(7.0f, untouched[0]);
}

TEST(ComVectorAngles, AxisToAnglesRecoversPitchYawAndRoll)
{
    // Pitch stays between -30 and 60. Near 90 degrees up or down, yaw and roll turn about the same
    // line and could not be recovered separately.
    const vec3_t samples[] = {
        {0.0f, 0.0f, 30.0f},   {30.0f, 0.0f, 20.0f},     {-30.0f, 45.0f, -60.0f},
        {60.0f, 200.0f, 150.0f}, {-10.0f, -100.0f, -150.0f}, {5.0f, 300.0f, 179.0f},
    };
    for (const vec3_t &angles : samples) {
        vec3_t axis[3];
        AnglesToAxis(angles, axis);

        vec3_t back;
        AxisToAngles(axis, back);
        // Compared as a wrapped difference, since -30 comes back as 330.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(0.0f, AngleDelta(angles[i], back[i]), 2e-3f) << i;
        EXPECT_GE(back[0], 0.0f);
        EXPECT_GE(back[1], 0.0f);

        vec3_t signedBack;
        AxisToSignedAngles(axis, signedBack);
        EXPECT_NEAR(AngleNormalize180(angles[0]), signedBack[0], 2e-3f);
        EXPECT_NEAR(0.0f, AngleDelta(angles[1], signedBack[1]), 2e-3f);
        EXPECT_NEAR(0.0f, AngleDelta(angles[2], signedBack[2]), 2e-3f);

        float axis4[3][4];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                axis4[r][c] = axis[r][c];
            // The extra column is filled with a large value that would spoil the angles if it were
            // read.
            axis4[r][3] = 123.0f;
        }
        vec3_t back4;
        Axis4ToAngles(axis4, back4);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(FloatBits(back[i]), FloatBits(back4[i]));
    }
}

TEST(ComVectorAngles, RotationsAndSmallHelpers)
{
    // A positive angle turns counterclockwise, taking +x to +y.
    vec2_t v = {1.0f, 0.0f};
    Vec2Rotate(v, 90.0f);
    EXPECT_NEAR(0.0f, v[0], 1e-6f);
    EXPECT_NEAR(1.0f, v[1], 1e-6f);

    // Input outside -1 to 1, which rounding can produce in a dot product, is clamped first: -1.5
    // counts as -1 and gives pi, and 2 counts as 1 and gives 0.
    EXPECT_FLOAT_EQ(3.14159265f, I_acos(-1.5f));
    EXPECT_EQ(0.0f, I_acos(2.0f));
    EXPECT_FLOAT_EQ(std::acos(0.25f), I_acos(0.25f));

    const float s = std::sqrt(0.5f);
    // A quaternion stores half the angle, so equal z and w mean 45 degrees and a yaw of 90.
    // Scaling both by 3 keeps their ratio, so the input need not have unit length.
    const vec4_t yawQuat = {0.0f, 0.0f, s, s};
    EXPECT_NEAR(90.0f, YawFromQuatZW(yawQuat), 1e-4f);
    const vec4_t unnormalized = {0.0f, 0.0f, 3.0f * s, 3.0f * s};
    EXPECT_NEAR(90.0f, YawFromQuatZW(unnormalized), 1e-4f);

    const vec3_t flat = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(0.0f, PitchForYawOnNormal(30.0f, flat));
    // A wall's normal has no z part, so there is no finite slope to compute; the answer is 270,
    // which is straight up.
    const vec3_t wall = {1.0f, 0.0f, 0.0f};
    EXPECT_EQ(270.0f, PitchForYawOnNormal(0.0f, wall));
    // Ground rising toward +x: walking along yaw 0 looks up.
    const vec3_t slope = {-s, 0.0f, s};
    EXPECT_NEAR(-45.0f, PitchForYawOnNormal(0.0f, slope), 1e-4f);
    EXPECT_NEAR(45.0f, PitchForYawOnNormal(180.0f, slope), 1e-4f);

    const vec3_t level = {0.0f, 0.0f, 0.0f};
    vec3_t along;
    // The yaw of 0 is kept and the pitch follows the slope: the same 45 degrees upward as above,
    // given here as 315.
    AnglesOnNormal(level, slope, along);
    EXPECT_NEAR(315.0f, along[0], 1e-3f);
    EXPECT_NEAR(0.0f, along[1], 1e-3f);

    // The capture starts this late so that the count covers the zero normal alone.
    MathAssertCapture asserts;
    const vec3_t none = {0.0f, 0.0f, 0.0f};
    PitchForYawOnNormal(0.0f, none);
    EXPECT_EQ(1, asserts.Count());
}

TEST(ComVectorBasics, ClampsAndRounding)
{
    EXPECT_EQ(1.0f, I_fclamp(0.5f, 1.0f, 2.0f));
    EXPECT_EQ(2.0f, I_fclamp(5.0f, 1.0f, 2.0f));
    EXPECT_EQ(1.5f, I_fclamp(1.5f, 1.0f, 2.0f));
    // Halves round up, as in floor(x + 0.5): 2.5 becomes 3 and -2.5 becomes -2. The usual
    // round-half-to-even would give 2 for the first.
    EXPECT_EQ(3.0f, I_rint(2.5f));
    EXPECT_EQ(-2.0f, I_rint(-2.5f));
    EXPECT_EQ(-3.0f, I_rint(-2.6f));
    // Values are held at the limit and do not wrap; keeping just the low eight bits of 300 would
    // give 44.
    EXPECT_EQ(127, ClampChar(300));
    EXPECT_EQ(-128, ClampChar(-300));
    EXPECT_EQ(-5, ClampChar(-5));
    EXPECT_EQ(32767, ClampShort(40000));
    EXPECT_EQ(-32768, ClampShort(-40000));
    EXPECT_EQ(1234, ClampShort(1234));
}

// Reports and records turn world positions and scores into integers: a value past the int range
// or NaN gives INT_MIN, as the processor's conversion does, where a plain cast is undefined.
TEST(ComVectorBasics, TruncToIntGoesTowardZeroAndMarksWhatNoIntHolds)
{
    // 2147483520 is the largest float below 2^31, and -2147483904 is the next float below -2^31.
    // As -2^31 is itself a valid input, INT32_MIN as a result does not prove that the value was
    // out of range.
    const struct {
        float value;
        int32_t expected;
    } cases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {-2147483648.0f, INT32_MIN},
        {2147483520.0f, 2147483520},
        {2147483648.0f, INT32_MIN},
        {-2147483904.0f, INT32_MIN},
        {1e30f, INT32_MIN},
        {-INFINITY, INT32_MIN},
        {NAN, INT32_MIN},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.expected, I_TruncToInt(c.value)) << c.value;
}

TEST(ComVectorBasics, NormalizeKeepsZeroVectorsZero)
{
    vec3_t v = {3.0f, 0.0f, 4.0f};
    // The old length is returned: 3, 0, 4 has length 5 and becomes 0.6, 0, 0.8. For a zero vector
    // it returns 0 and leaves the vector alone, as dividing by the length would give NaN.
    EXPECT_EQ(5.0f, Vec3Normalize(v));
    EXPECT_EQ(0.6f, v[0]);
    EXPECT_EQ(0.8f, v[2]);
    vec3_t zero = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(0.0f, Vec3Normalize(zero));
    EXPECT_EQ(0.0f, zero[0]);

    vec2_t flat = {3.0f, 4.0f};
    EXPECT_EQ(5.0f, Vec2Normalize(flat));
    EXPECT_EQ(0.6f, flat[0]);
    EXPECT_EQ(0.8f, flat[1]);
    vec2_t flatZero = {0.0f, 0.0f};
    EXPECT_EQ(0.0f, Vec2Normalize(flatZero));
    EXPECT_EQ(0.0f, flatZero[0]);

    // Only x and y count; the z of 100 has no influence on the length of 4.
    const vec3_t tall = {0.0f, 4.0f, 100.0f};
    vec2_t out;
    EXPECT_EQ(4.0f, Vec2NormalizeTo(tall, out));
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(1.0f, out[1]);

    // Colours are divided by their largest component, not their length, so 2, 4, 1 becomes 0.5, 1,
    // 0.25 and the 4 is returned.
    vec3_t colour = {2.0f, 4.0f, 1.0f};
    vec3_t normalized;
    EXPECT_EQ(4.0f, ColorNormalize(colour, normalized));
    EXPECT_EQ(0.5f, normalized[0]);
    EXPECT_EQ(1.0f, normalized[1]);
    EXPECT_EQ(0.25f, normalized[2]);
    // Black has no largest part to divide by, so the result is white and the 0 returned is what
    // tells the two apart.
    const vec3_t black = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(0.0f, ColorNormalize(black, normalized));
    EXPECT_EQ(1.0f, normalized[0]);
    EXPECT_EQ(1.0f, normalized[1]);
    EXPECT_EQ(1.0f, normalized[2]);
}

TEST(ComVectorBasics, PerpendicularPicksTheSmallestAxis)
{
    vec3_t dst;
    const vec3_t x = {1.0f, 0.0f, 0.0f};
    Vec3Perpendicular(x, dst); // y and z tie: y wins
    EXPECT_EQ(0.0f, dst[0]);
    EXPECT_EQ(1.0f, dst[1]);
    EXPECT_EQ(0.0f, dst[2]);
    const vec3_t z = {0.0f, 0.0f, 1.0f};
    Vec3Perpendicular(z, dst); // x and y tie: x wins
    EXPECT_EQ(1.0f, dst[0]);
    EXPECT_EQ(0.0f, dst[1]);

    vec3_t src = {0.3f, -0.5f, 0.8f};
    // The basis needs a unit vector, because the perpendicular step asserts on any other length,
    // as the end of this test shows.
    Vec3Normalize(src);
    vec3_t a;
    vec3_t b;
    Vec3MakeOrthoBasis(src, a, b);
    EXPECT_NEAR(0.0f, Vec3Dot(a, src), 1e-6f);
    EXPECT_NEAR(1.0f, Vec3Length(a), 1e-6f);
    EXPECT_NEAR(0.0f, Vec3Dot(b, src), 1e-6f);
    EXPECT_NEAR(0.0f, Vec3Dot(b, a), 1e-6f);
    vec3_t expectedB;
    // The order of the operands fixes the sign: src cross a would point the other way.
    Vec3Cross(a, src, expectedB);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FloatBits(expectedB[i]), FloatBits(b[i]));
    // x is the smallest component of src: a is x minus its projection, normalised.
    const vec3_t ex = {1.0f, 0.0f, 0.0f};
    vec3_t expectedA;
    ProjectPointOnPlane(ex, src, expectedA);
    Vec3Normalize(expectedA);
    ExpectVec3Near(expectedA, a, 1e-7f);

    MathAssertCapture asserts;
    const vec3_t longer = {2.0f, 0.0f, 0.0f};
    Vec3Perpendicular(longer, dst);
    EXPECT_EQ(1, asserts.Count());
}

TEST(ComVectorBasics, RotateAndProject)
{
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    const vec3_t point = {2.0f, 0.0f, 5.0f};
    vec3_t dst;
    RotatePointAroundVector(dst, up, point, 90.0f);
    const vec3_t expected = {0.0f, 2.0f, 5.0f};
    ExpectVec3Near(expected, dst, 1e-5f);

    // Input and output are the same array here, so the function must not overwrite a component it
    // still has to read.
    vec3_t inPlace = {2.0f, 0.0f, 5.0f};
    RotatePointAroundVector(inPlace, up, inPlace, 90.0f);
    ExpectVec3Near(expected, inPlace, 1e-5f);

    // The plane passes through the origin with the given normal, so projecting takes away the
    // height of 5 and leaves x alone.
    vec3_t projected;
    ProjectPointOnPlane(point, up, projected);
    EXPECT_EQ(2.0f, projected[0]);
    EXPECT_EQ(0.0f, projected[2]);

    const float a[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float b[4] = {1.05f, 1.95f, 3.0f, 9.0f};
    // The first three components differ by at most 0.05. The fourth differs by 5, so the result
    // depends on how many components are compared.
    EXPECT_TRUE(VecNCompareEpsilon(a, b, 0.1f, 3));
    EXPECT_FALSE(VecNCompareEpsilon(a, b, 0.1f, 4));
    EXPECT_FALSE(VecNCompareEpsilon(a, b, 0.01f, 2));

    MathAssertCapture asserts;
    const vec3_t none = {0.0f, 0.0f, 0.0f};
    RotatePointAroundVector(dst, none, point, 10.0f);
    EXPECT_EQ(1, asserts.Count());
}

TEST(ComVectorByteDirs, TableAndEncoding)
{
    // 162 directions of three 4-byte floats make 1944 bytes.
    EXPECT_EQ(1944u, sizeof(bytedirs));
    EXPECT_EQ(-0.525731f, bytedirs[0][0]);
    EXPECT_EQ(0.850651f, bytedirs[0][2]);
    EXPECT_EQ(0.238856f, bytedirs[1][1]);
    EXPECT_EQ(0.955423f, bytedirs[2][2]);
    EXPECT_EQ(-0.688191f, bytedirs[161][0]);
    EXPECT_EQ(-0.587785f, bytedirs[161][1]);
    EXPECT_EQ(-0.425325f, bytedirs[161][2]);

    for (int i = 0; i < NUMVERTEXNORMALS; ++i) {
        EXPECT_NEAR(1.0f, Vec3Length(bytedirs[i]), 1e-5f) << i;
        // Each entry must encode to its own number, which also shows that no two entries compete
        // for the same direction.
        EXPECT_EQ(i, Vec3ToByteDir(bytedirs[i])) << i;
        vec3_t back;
        ByteDirToVec3(i, back);
        EXPECT_EQ(bytedirs[i][0], back[0]);
        // Each direction's opposite is in the table too.
        vec3_t opposite;
        Vec3Negate(bytedirs[i], opposite);
        vec3_t oppositeBack;
        ByteDirToVec3(Vec3ToByteDir(opposite), oppositeBack);
        EXPECT_NEAR(-1.0f, Vec3Dot(bytedirs[i], oppositeBack), 1e-5f) << i;
    }

    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    // Zero and null both encode as 0. That is also a real direction, so the result cannot be used
    // to detect bad input.
    EXPECT_EQ(0, Vec3ToByteDir(zero));
    EXPECT_EQ(0, Vec3ToByteDir(nullptr));
    // Length does not matter for the encoding: the vector is 50 units long and still finds the
    // entry pointing straight up.
    const vec3_t scaled = {0.0f, 0.0f, 50.0f};
    EXPECT_EQ(5, Vec3ToByteDir(scaled));

    vec3_t out = {1.0f, 1.0f, 1.0f};
    // Valid numbers run from 0 to 161, so 162 and -1 fall just outside either end. The output is
    // cleared, not left with its old values.
    ByteDirToVec3(162, out);
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(0.0f, out[1]);
    EXPECT_EQ(0.0f, out[2]);
    out[0] = 1.0f;
    ByteDirToVec3(-1, out);
    EXPECT_EQ(0.0f, out[0]);
}

// The search gives the first direction with the largest positive dot product, as a plain scan
// of the table does: random vectors, ties between two directions (their sum), and vectors whose
// best dot product is negative or zero.
TEST(ComVectorByteDirs, TheSearchMatchesAPlainScanOfTheTable)
{
    // The strict comparison keeps the lower number on a tie, and starting from 0 makes entry 0 the
    // answer when no product is positive. Comparisons with NaN are false, so a NaN vector ends at
    // entry 0 as well.
    auto plainScan = [](const vec3_t v) {
        int best = 0;
        float bestDot = 0.0f;
        for (int k = 0; k < NUMVERTEXNORMALS; ++k) {
            const float d = Vec3Dot(v, bytedirs[k]);
            if (d > bestDot) {
                bestDot = d;
                best = k;
            }
        }
        return best;
    };
    // A fixed start value gives the same vectors on each run, so a failure can be repeated.
    uint32_t x = 7;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly; dividing by 2^23 and subtracting 1 gives a value
        // from -1 up to but not including 1.
        return static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
    };
    for (int i = 0; i < 5000; ++i) {
        const vec3_t v = {next(), next(), next() * 100.0f};
        ASSERT_EQ(plainScan(v), Vec3ToByteDir(v)) << v[0] << " " << v[1] << " " << v[2];
    }
    for (int a = 0; a < NUMVERTEXNORMALS; ++a) {
        // The step of 7 thins out the pairs to keep the run short.
        for (int b = a + 1; b < NUMVERTEXNORMALS; b += 7) {
            vec3_t sum;
            Vec3Add(bytedirs[a], bytedirs[b], sum);
            ASSERT_EQ(plainScan(sum), Vec3ToByteDir(sum)) << a << " " << b;
        }
    }
    const vec3_t nan = {std::nanf(""), 0.0f, 1.0f};
    EXPECT_EQ(plainScan(nan), Vec3ToByteDir(nan));
    // The products are tiny but still above zero, so a search that rounds them away or applies a
    // threshold would differ from the scan.
    const vec3_t tiny = {-1e-30f, 0.0f, 0.0f};
    EXPECT_EQ(plainScan(tiny), Vec3ToByteDir(tiny));
}

TEST(ComVectorBounds, RadiusAndSegmentDistance)
{
    // Each axis contributes whichever bound lies farther from the origin: 3, 4 and 12 give 13.
    // Leaving out z gives 25 squared, or 5.
    const vec3_t mins = {-3.0f, -1.0f, -12.0f};
    const vec3_t maxs = {1.0f, 4.0f, 2.0f};
    EXPECT_EQ(13.0f, RadiusFromBounds(mins, maxs));
    EXPECT_EQ(25.0f, Vec2BoundsRadiusSq(mins, maxs));
    EXPECT_EQ(5.0f, Vec2BoundsRadius(mins, maxs));

    const vec2_t start = {0.0f, 0.0f};
    const vec2_t end = {10.0f, 0.0f};
    // The nearest point is kept on the segment. The first point projects before the start, so it
    // is measured to (0, 0): 9 + 16 = 25. The last is measured to (10, 0), also 25, and the middle
    // one straight down, 3 * 3 = 9.
    const vec2_t before = {-3.0f, 4.0f};
    const vec2_t middle = {4.0f, 3.0f};
    const vec2_t after = {13.0f, -4.0f};
    EXPECT_EQ(25.0f, Vec2DistanceSqToSegment(before, start, end));
    EXPECT_EQ(9.0f, Vec2DistanceSqToSegment(middle, start, end));
    EXPECT_EQ(25.0f, Vec2DistanceSqToSegment(after, start, end));

    const vec3_t s3 = {0.0f, 0.0f, 0.0f};
    const vec3_t e3 = {0.0f, 0.0f, 8.0f};
    const vec3_t beside = {3.0f, 4.0f, 5.0f};
    const vec3_t above = {0.0f, 3.0f, 12.0f};
    EXPECT_EQ(25.0f, Vec3DistanceSqToSegment(beside, s3, e3));
    EXPECT_EQ(25.0f, Vec3DistanceSqToSegment(above, s3, e3));

    // A segment whose ends coincide has a squared length of 0, by which the projection could not
    // be divided, so both versions assert.
    MathAssertCapture asserts;
    Vec2DistanceSqToSegment(middle, start, start);
    Vec3DistanceSqToSegment(beside, s3, s3);
    EXPECT_EQ(2, asserts.Count());
    EXPECT_TRUE(asserts.SawExpression("(segDot)"));
}

TEST(ComVectorBounds, ProjectionCoordsKeepTheWinding)
{
    struct Case {
        vec3_t normal;
        int a;
        int b;
    };
    // The axis with the largest absolute component is dropped, and the sign of that component
    // decides the order of the other two, so a polygon keeps its winding. On a tie z is preferred
    // to y, and y to x: (0.5, -0.5, 0.1) drops y.
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f}, 0, 1},   {{0.0f, 0.0f, -1.0f}, 1, 0}, {{0.0f, 1.0f, 0.0f}, 2, 0},
        {{0.0f, -1.0f, 0.0f}, 0, 2},  {{1.0f, 0.0f, 0.0f}, 1, 2},  {{-1.0f, 0.0f, 0.0f}, 2, 1},
        {{0.5f, 0.5f, 0.5f}, 0, 1},   {{0.5f, -0.5f, 0.1f}, 0, 2}, {{-0.5f, 0.2f, -0.5f}, 1, 0},
    };
    for (const Case &c : cases) {
        // Neither output may legally be -1, so a value that was never written fails the check.
        int a = -1;
        int b = -1;
        Vec3ProjectionCoords(c.normal, &a, &b);
        EXPECT_EQ(c.a, a) << c.normal[0] << " " << c.normal[1] << " " << c.normal[2];
        EXPECT_EQ(c.b, b) << c.normal[0] << " " << c.normal[1] << " " << c.normal[2];
    }
}

TEST(ComVectorApproach, LinearAndProportional)
{
    // The arguments are target, current value, rate and time. A rate of 5 over 0.1 allows a step
    // of 0.5, so 0 moves to 0.5, while 9.8 is closer than one step and lands on 10 without passing
    // it.
    EXPECT_EQ(10.0f, LinearApproach(10.0f, 9.9995f, 5.0f, 0.1f));
    EXPECT_EQ(0.5f, LinearApproach(10.0f, 0.0f, 5.0f, 0.1f));
    EXPECT_EQ(9.5f, LinearApproach(0.0f, 10.0f, 5.0f, 0.1f));
    EXPECT_EQ(10.0f, LinearApproach(10.0f, 9.8f, 5.0f, 0.1f));

    // The short way round through +-180.
    EXPECT_EQ(-180.0f, LinearApproachAngle(170.0f, -170.0f, 100.0f, 0.1f));
    // From 170 to -170 the short way is 20 degrees upward, and one step of 5 gives 175.
    EXPECT_EQ(175.0f, LinearApproachAngle(-170.0f, 170.0f, 5.0f, 1.0f));
    // The target 190 is the same angle as -170, and the result is given in the signed range even
    // when the target was not.
    EXPECT_EQ(-170.0f, LinearApproachAngle(190.0f, 170.0f, 100.0f, 1.0f));

    // Covers a share of the remaining gap: 2 * 0.25 is half of 10. The share is capped at 1, so
    // the rate of 5 below does not overshoot.
    EXPECT_EQ(5.0f, ProportionalApproach(10.0f, 0.0f, 2.0f, 0.25f));
    EXPECT_EQ(10.0f, ProportionalApproach(10.0f, 0.0f, 5.0f, 1.0f));
    // The share is only 0.01, but a gap of 0.0005 is small enough to jump to the target; otherwise
    // the value would approach it without arriving.
    EXPECT_EQ(10.0f, ProportionalApproach(10.0f, 9.9995f, 0.1f, 0.1f));
    EXPECT_EQ(-180.0f, ProportionalApproachAngle(170.0f, -170.0f, 1.0f, 0.5f));
    // The target 200 is -160, a gap of 10 degrees. The share of 2 is capped, so the angle stops
    // there.
    EXPECT_EQ(-160.0f, ProportionalApproachAngle(200.0f, -170.0f, 1.0f, 2.0f));
}

TEST(ComVectorScalars, Clamp01KeepsTheUnitRangeAndReadsNanAsZero)
{
    // NaN fails both range checks, so a clamp that only tests for values below 0 or above 1 would
    // pass it through; the last case demands 0.
    const struct {
        float in, out;
    } cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {7.0f, 1.0f},
                 {INFINITY, 1.0f}, {-INFINITY, 0.0f}, {NAN, 0.0f}};
    for (const auto &c : cases)
        EXPECT_EQ(c.out, Clamp01(c.in)) << c.in;
}
