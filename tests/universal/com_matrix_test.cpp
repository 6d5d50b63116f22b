/*
 * Checks 3x3 axes, 4x3 transforms and 4x4 matrices against hand-worked numbers and against each
 * other, such as composing two transforms versus applying them in turn. Points are row vectors, so
 * a product applies its left factor first and the translation sits in the last row. Some results
 * must match to the bit, others within a tolerance. MathAssertCapture records failed asserts, so a
 * forbidden call can be tried and its expression looked up afterwards.
 */
#include "universal/com_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math_test_support.h"

namespace {

// Reads three components, so a vec4_t may be passed as actual and its fourth is left to the
// caller.
void ExpectVec3Near(const vec3_t expected, const vec3_t actual, float tolerance)
{
    EXPECT_NEAR(expected[0], actual[0], tolerance);
    EXPECT_NEAR(expected[1], actual[1], tolerance);
    EXPECT_NEAR(expected[2], actual[2], tolerance);
}

void ExpectIdentity4(const mat4x4_t m, float tolerance)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(i == j ? 1.0f : 0.0f, m[i][j], tolerance) << i << "," << j;
    }
}

// Rows 0 to 2 hold the rotation and row 3 the origin, the layout the Mat4x3 functions are given
// here.
void MakeTransform(const vec3_t angles, const vec3_t origin, mat4x3_t out)
{
    AnglesToAxis(angles, out);
    Vec3Copy(origin, out[3]);
}

// The rows are neither orthogonal nor of unit length and the determinant is 29.375, so a transpose
// could not pass for the inverse.
const vec3_t kGeneral[3] = {{2.0f, 1.0f, 0.5f}, {-1.0f, 3.0f, 0.25f}, {0.5f, -2.0f, 4.0f}};

} // namespace

TEST(ComMatrixAxis, IdentityCopyAndTranspose)
{
    vec3_t axis[3];
    AxisClear(axis);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(i == j ? 1.0f : 0.0f, axis[i][j]);
    }
    vec3_t copy[3];
    AxisCopy(kGeneral, copy);
    vec3_t transposed[3];
    AxisTranspose(copy, transposed);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(kGeneral[i][j], copy[i][j]);
            EXPECT_EQ(kGeneral[j][i], transposed[i][j]);
        }
    }

    MathAssertCapture asserts;
    MatrixIdentity33(nullptr);
    EXPECT_TRUE(asserts.SawExpression("(out)"));
    AxisTranspose(copy, copy);
    EXPECT_TRUE(asserts.SawExpression("(in != out)"));
}

TEST(ComMatrixAxis, MultiplyComposesRotations)
{
    const vec3_t yaw30 = {0.0f, 30.0f, 0.0f};
    const vec3_t yaw60 = {0.0f, 60.0f, 0.0f};
    const vec3_t yaw90 = {0.0f, 90.0f, 0.0f};
    vec3_t a[3];
    vec3_t b[3];
    vec3_t expected[3];
    vec3_t product[3];
    AnglesToAxis(yaw30, a);
    AnglesToAxis(yaw60, b);
    AnglesToAxis(yaw90, expected);
    // Turns about the same axis add up, 30 + 60 = 90, in either order; the order of the factors is
    // settled by the 4x3 test.
    AxisMultiply(a, b, product);
    for (int i = 0; i < 3; ++i)
        ExpectVec3Near(expected[i], product[i], 1e-6f);

    vec3_t identity[3];
    AxisClear(identity);
    AxisMultiply(identity, kGeneral, product);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(kGeneral[i][j], product[i][j]);
    }

    // A row vector times the axis, and the dot products with its rows, undo each other.
    const vec3_t angles = {20.0f, 130.0f, -40.0f};
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    const vec3_t local = {3.0f, -2.0f, 7.0f};
    vec3_t world;
    vec3_t back;
    AxisTransformVector(axis, local, world);
    // The dot products amount to multiplying by the transpose, which undoes the first step because
    // the rows from AnglesToAxis are orthonormal.
    AxisTransformVec3(axis, world, back);
    ExpectVec3Near(local, back, 1e-5f);
    EXPECT_FLOAT_EQ(3.0f * axis[0][0] - 2.0f * axis[1][0] + 7.0f * axis[2][0], world[0]);
}

TEST(ComMatrixAxis, InverseByCofactors)
{
    vec3_t inverse[3];
    AxisInverse(kGeneral, inverse);
    vec3_t product[3];
    AxisMultiply(kGeneral, inverse, product);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(i == j ? 1.0f : 0.0f, product[i][j], 1e-6f);
    }

    MathAssertCapture asserts;
    // The second row is twice the first, so the determinant is -2 - 4 + 6 = 0, exactly zero in
    // floats as well.
    const vec3_t singular[3] = {{1.0f, 2.0f, 3.0f}, {2.0f, 4.0f, 6.0f}, {0.0f, 1.0f, 1.0f}};
    AxisInverse(singular, inverse);
    EXPECT_TRUE(asserts.SawExpression("(det)"));
}

TEST(ComMatrix4x3, ComposeInvertAndTransform)
{
    const vec3_t anglesA = {10.0f, 45.0f, 5.0f};
    const vec3_t originA = {100.0f, -50.0f, 8.0f};
    const vec3_t anglesB = {-30.0f, 200.0f, 60.0f};
    const vec3_t originB = {-7.0f, 3.0f, 12.0f};
    mat4x3_t a;
    mat4x3_t b;
    MakeTransform(anglesA, originA, a);
    MakeTransform(anglesB, originB, b);

    const vec3_t p = {5.0f, 6.0f, -7.0f};
    vec3_t viaA;
    vec3_t viaBoth;
    Mat4x3TransformPoint(p, a, viaA);
    Mat4x3TransformPoint(viaA, b, viaBoth);

    mat4x3_t ab;
    Mat4x3Multiply(a, b, ab);
    vec3_t composed;
    Mat4x3TransformPoint(p, ab, composed);
    ExpectVec3Near(viaBoth, composed, 1e-4f);

    vec3_t inPlace = {5.0f, 6.0f, -7.0f};
    Mat4x3TransformPointInPlace(inPlace, a);
    // Bit equality shows that the in-place form does not read a component it has already
    // overwritten: the second result still depends on the old first one.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FloatBits(viaA[i]), FloatBits(inPlace[i]));

    mat4x3_t inverse;
    Mat4x3InvertOrthonormal(a, inverse);
    vec3_t back;
    Mat4x3TransformPoint(viaA, inverse, back);
    ExpectVec3Near(p, back, 1e-4f);
    vec3_t backDirect;
    Mat4x3InverseTransformPoint(viaA, a, backDirect);
    ExpectVec3Near(p, backDirect, 1e-4f);

    MathAssertCapture asserts;
    // An output that is also an input is refused with one assert. This comes last because it may
    // spoil a.
    Mat4x3Multiply(a, b, a);
    EXPECT_EQ(1, asserts.Count());
}

TEST(ComMatrix4x4, RowVectorArithmetic)
{
    alignas(16) mat4x4_t identity;
    Mat4x4Identity(identity);
    ExpectIdentity4(identity, 0.0f);

    alignas(16) mat4x4_t m = {
        {2.0f, 0.5f, 0.0f, 0.1f}, {0.0f, 3.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 4.0f, 0.2f}, {5.0f, -6.0f, 7.0f, 1.0f}};
    alignas(16) mat4x4_t product;
    Mat4x4Multiply(identity, m, product);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(m[i][j], product[i][j]);
    }

    alignas(16) mat4x4_t transposed;
    alignas(16) mat4x4_t twice;
    Mat4x4Transpose(m, transposed);
    EXPECT_EQ(m[3][0], transposed[0][3]);
    Mat4x4Transpose(transposed, twice);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(m[i][j], twice[i][j]);
    }

    alignas(16) mat4x4_t inverse;
    Mat4x4Inverse(m, inverse);
    Mat4x4Multiply(m, inverse, product);
    ExpectIdentity4(product, 1e-5f);

    // The last row translates a point with w = 1.
    alignas(16) mat4x4_t translate;
    Mat4x4Identity(translate);
    translate[3][0] = 1.0f;
    translate[3][1] = 2.0f;
    translate[3][2] = 3.0f;
    const vec4_t origin = {0.0f, 0.0f, 0.0f, 1.0f};
    vec4_t moved;
    // With w = 1 the last row is added once: (0, 0, 0) goes to (1, 2, 3) and w stays 1.
    Mat4x4TransformVec4(origin, translate, moved);
    EXPECT_EQ(1.0f, moved[0]);
    EXPECT_EQ(2.0f, moved[1]);
    EXPECT_EQ(3.0f, moved[2]);
    EXPECT_EQ(1.0f, moved[3]);

    alignas(16) float storage[20];
    // One float past a 16-byte boundary is 4 bytes off. The 20 floats leave room for 16 from index
    // 1, so a full matrix stays inside storage while the alignment assert fires.
    auto *unaligned = reinterpret_cast<float(*)[4]>(storage + 1);
    MathAssertCapture asserts;
    Mat4x4Identity(unaligned);
    EXPECT_EQ(1, asserts.Count());
}

// The packed product gives the floats of the element-by-element sums, in that order, also when
// the result overwrites either input.
TEST(ComMatrix4x4, MultiplyMatchesTheElementSumsAlsoInPlace)
{
    // Magnitudes from 1e-4 to 1e5 make the rounding depend on the order of addition, so summing in
    // another order can show up in the byte comparison.
    alignas(16) const mat4x4_t a = {
        {0.1f, -2.5f, 3.3f, 1e-3f}, {7.0f, 0.3f, -0.7f, 2.0f}, {1e5f, 1.5f, -1e-4f, 0.9f}, {-3.0f, 4.0f, 0.2f, 1.0f}};
    alignas(16) const mat4x4_t b = {
        {0.7f, 1.1f, -9.0f, 0.0f}, {3e-3f, -0.6f, 2.2f, 1.0f}, {5.5f, 1e4f, 0.25f, -1.0f}, {0.3f, -0.3f, 8.0f, 1.0f}};
    float expected[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            expected[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    }
    alignas(16) mat4x4_t product;
    Mat4x4Multiply(a, b, product);
    alignas(16) mat4x4_t left;
    alignas(16) mat4x4_t right;
    std::memcpy(left, a, sizeof(left));
    std::memcpy(right, b, sizeof(right));
    // Unlike the 4x3 product, this one may write over either factor, so input elements must be
    // read before the output replaces them.
    Mat4x4Multiply(left, b, left);
    Mat4x4Multiply(a, right, right);
    EXPECT_EQ(0, std::memcmp(expected, product, sizeof(expected)));
    EXPECT_EQ(0, std::memcmp(expected, left, sizeof(expected)));
    EXPECT_EQ(0, std::memcmp(expected, right, sizeof(expected)));
}

TEST(ComMatrix4x4, RotationAndView)
{
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    alignas(16) mat4x4_t rotation;
    Mat4x4FromAxisAngle(up, 3.14159265f / 2.0f, rotation);
    const vec4_t forward = {1.0f, 0.0f, 0.0f, 1.0f};
    vec4_t turned;
    Mat4x4TransformVec4(forward, rotation, turned);
    EXPECT_NEAR(0.0f, turned[0], 1e-6f);
    EXPECT_NEAR(1.0f, turned[1], 1e-6f);
    EXPECT_NEAR(0.0f, turned[2], 1e-6f);
    EXPECT_EQ(1.0f, turned[3]);

    // The viewer sees forward as +z, left as -x and up as +y.
    const vec3_t angles = {15.0f, 70.0f, 10.0f};
    const vec3_t origin = {10.0f, 20.0f, 30.0f};
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    alignas(16) mat4x4_t view;
    Mat4x4FromViewOriginAxis(origin, axis, view);
    struct Case {
        int row;
        float scale;
        vec3_t expected;
    };
    // Row 0 of the axis is forward, row 1 left and row 2 up. Each point lies scale units from the
    // origin along one row: 5 forward gives (0, 0, 5), 2 left gives (-2, 0, 0).
    const Case cases[] = {{0, 5.0f, {0.0f, 0.0f, 5.0f}}, {1, 2.0f, {-2.0f, 0.0f, 0.0f}}, {2, 3.0f, {0.0f, 3.0f, 0.0f}}};
    for (const Case &c : cases) {
        vec3_t world;
        Vec3Mad(origin, c.scale, axis[c.row], world);
        const vec4_t p = {world[0], world[1], world[2], 1.0f};
        vec4_t camera;
        Mat4x4TransformVec4(p, view, camera);
        ExpectVec3Near(c.expected, camera, 1e-4f);
        EXPECT_EQ(1.0f, camera[3]);
    }
}

TEST(ComMatrix4x4, Projections)
{
    const float zNear = 4.0f;
    const float zFar = 1000.0f;
    alignas(16) mat4x4_t projection;
    Mat4x4Perspective(0.5f, 0.25f, zNear, zFar, projection);
    // The first two arguments are half extents at depth 1, so the scales are 1 / 0.5 = 2 and 1 /
    // 0.25 = 4. The 1 in [2][3] copies z into w for the division.
    EXPECT_EQ(2.0f, projection[0][0]);
    EXPECT_EQ(4.0f, projection[1][1]);
    EXPECT_EQ(1.0f, projection[2][3]);
    EXPECT_EQ(0.0f, projection[3][3]);
    const vec3_t nearPoint = {0.0f, 0.0f, zNear};
    const vec3_t farPoint = {0.0f, 0.0f, zFar};
    vec3_t clip;
    Mat4x4TransformPointProjective(projection, nearPoint, clip);
    // Depth runs backwards: the near plane maps to 1 and the far plane to 0.
    EXPECT_NEAR(1.0f, clip[2], 1e-6f);
    Mat4x4TransformPointProjective(projection, farPoint, clip);
    EXPECT_NEAR(0.0f, clip[2], 1e-6f);
    const vec3_t edge = {0.5f * 100.0f, 0.25f * 100.0f, 100.0f};
    Mat4x4TransformPointProjective(projection, edge, clip);
    EXPECT_EQ(1.0f, clip[0]);
    EXPECT_EQ(1.0f, clip[1]);

    alignas(16) mat4x4_t infinite;
    Mat4x4InfinitePerspective(0.5f, 0.25f, zNear, infinite);
    EXPECT_EQ(2.0f, infinite[0][0]);
    EXPECT_EQ(4.0f, infinite[1][1]);
    EXPECT_EQ(0.0f, infinite[2][2]);
    EXPECT_EQ(1.0f, infinite[2][3]);
    // Depth becomes zNear / z: 1 at the near plane, 0.5 at z = 8, and toward 0 without a far
    // limit.
    EXPECT_EQ(zNear, infinite[3][2]);

    alignas(16) mat4x4_t fromCos;
    Mat4x4PerspectiveFromCos(0.6f, 0.0f, 10.0f, fromCos);
    // A cosine of 0.6 goes with a sine of 0.8, and 0.6 / 0.8 = 0.75.
    EXPECT_FLOAT_EQ(0.75f, fromCos[0][0]);
    EXPECT_EQ(fromCos[0][0], fromCos[1][1]);
    // A near distance of 0 is replaced by 0.001. Depth runs forward here: after division by z it
    // is 0 at 0.001 and 1 at 10.
    EXPECT_EQ(10.0f / (10.0f - 0.001f), fromCos[2][2]);
    EXPECT_EQ(-fromCos[2][2] * 0.001f, fromCos[3][2]);

    MathAssertCapture asserts;
    Mat4x4Perspective(0.5f, 0.5f, 0.0f, 10.0f, projection);
    EXPECT_TRUE(asserts.SawExpression("(zNear > 0)"));
    Mat4x4Perspective(0.5f, 0.5f, 10.0f, 10.0f, projection);
    EXPECT_TRUE(asserts.SawExpression("(zFar > zNear)"));
    // The first call already recorded (zNear > 0); without the clear the last check would pass on
    // that old entry.
    asserts.Clear();
    Mat4x4InfinitePerspective(0.5f, 0.5f, -1.0f, infinite);
    EXPECT_TRUE(asserts.SawExpression("(zNear > 0)"));
}

TEST(ComMatrix4x4, BasisHalfTurn)
{
    const vec3_t x = {1.0f, 0.0f, 0.0f};
    const vec3_t y = {0.0f, 1.0f, 0.0f};
    const vec3_t z = {0.0f, 0.0f, 1.0f};
    alignas(16) mat4x4_t out;
    Mat4x4BasisHalfTurn(x, y, z, out);
    EXPECT_EQ(-1.0f, out[0][0]);
    EXPECT_EQ(-1.0f, out[1][1]);
    EXPECT_EQ(1.0f, out[2][2]);
    EXPECT_EQ(1.0f, out[3][3]);
    // The tolerance admits the 1.2e-16 that the sine of a double pi leaves, but not the 8.7e-8 of
    // a float pi.
    EXPECT_NEAR(0.0f, out[0][1], 1e-15f);
    EXPECT_NEAR(0.0f, out[1][0], 1e-15f);
    EXPECT_EQ(0.0f, out[3][0]);
}
