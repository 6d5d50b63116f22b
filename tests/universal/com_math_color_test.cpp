/*
 * Checks colour conversion and the matrices for white balance and saturation, some results exactly
 * and others within a tolerance. In the saturation matrix the first index is the input channel and
 * the second the output channel, as for a colour written as a row vector.
 */
#include "universal/com_math_color.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ComMathColor, SrgbToLinear)
{
    const vec3_t in = {0.0f, 1.0f, 0.04045f};
    vec3_t out;
    Com_SRGBToLinear(in, out);
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(1.0f, out[1]);
    // 0.04045 is the last value on the linear part of the curve, hence the plain division.
    EXPECT_EQ(0.04045f / 12.92f, out[2]);
    const vec3_t mid = {0.5f, 0.5f, 0.5f};
    Com_SRGBToLinear(mid, out);
    EXPECT_NEAR(0.2140411f, out[0], 1e-6f);
}

TEST(ComMathColor, TemperatureAndWhiteBalance)
{
    vec4_t white;
    // With Y fixed at 1, X is x / y and Z is (1 - x - y) / y, about 0.9685 and 1.1208.
    Com_ColorTemperatureToXYZ(6500.0f, white);
    // Planckian 6,500 K lies at about (0.3135, 0.3237).
    EXPECT_NEAR(0.3135f / 0.3237f, white[0], 2e-3f);
    EXPECT_EQ(1.0f, white[1]);
    EXPECT_NEAR((1.0f - 0.3135f - 0.3237f) / 0.3237f, white[2], 2e-3f);
    EXPECT_EQ(1.0f, white[3]);

    vec4_t low;
    vec4_t clamped;
    Com_ColorTemperatureToXYZ(1667.0f, low);
    // Temperatures are clamped to 1667 through 25000, so 500 must give the same colour as 1667.
    Com_ColorTemperatureToXYZ(500.0f, clamped);
    EXPECT_EQ(low[0], clamped[0]);
    EXPECT_EQ(low[2], clamped[2]);
    Com_ColorTemperatureToXYZ(25000.0f, low);
    Com_ColorTemperatureToXYZ(90000.0f, clamped);
    EXPECT_EQ(low[0], clamped[0]);

    mat4x4_t matrix;
    Com_WhiteBalanceMatrix(matrix, 6500.0f);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(i == j ? 1.0f : 0.0f, matrix[i][j]) << i << "," << j;
    }

    // Toward a warmer white: red gains, blue loses; every coefficient is a multiple of 1/1024.
    Com_WhiteBalanceMatrix(matrix, 3000.0f);
    EXPECT_GT(matrix[0][0], 1.0f);
    EXPECT_LT(matrix[2][2], 1.0f);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Scaling by a power of two is exact in a float, so floor sees the coefficient's own
            // steps.
            float scaled = matrix[i][j] * 1024.0f;
            EXPECT_EQ(std::floor(scaled), scaled) << i << "," << j;
        }
    }
}

TEST(ComMathColor, SaturationMatrix)
{
    mat4x4_t matrix;
    Com_SaturationMatrix(matrix, 1.0f);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(i == j ? 1.0f : 0.0f, matrix[i][j]);
    }
    // Fully desaturated: every output channel is (r + 2g + b) / 4.
    Com_SaturationMatrix(matrix, 0.0f);
    const float weights[3] = {0.25f, 0.5f, 0.25f};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(weights[i], matrix[i][j]);
        EXPECT_EQ(0.0f, matrix[i][3]);
    }
    Com_SaturationMatrix(matrix, 0.5f);
    // Half saturation averages the weights with the identity: 0.5 * 0.25 + 0.5 is 0.625 for red,
    // and 0.5 * 0.5 is 0.25 from green to red.
    EXPECT_EQ(0.125f + 0.5f, matrix[0][0]);
    EXPECT_EQ(0.25f, matrix[1][0]);
    EXPECT_EQ(0.25f + 0.5f, matrix[1][1]);
    EXPECT_EQ(1.0f, matrix[3][3]);
}
