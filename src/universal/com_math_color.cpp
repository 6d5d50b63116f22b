/*
 * Converts sRGB to linear light and builds the white balance and saturation matrices. A
 * temperature becomes a white point in XYZ, the ratio of two such whites in cone space gives three
 * gains, and these are folded between the colour-space tables into one RGB matrix. The tables are
 * written for column vectors, while the finished matrices take row vectors.
 */
#include "universal/com_math_color.h"

#include <cmath>

// Linear sRGB primaries with a D65 white (column vectors).
static const float s_rgbToXyz[3][3] = {
    {0.4124f, 0.3576f, 0.1805f},
    {0.2126f, 0.7152f, 0.0722f},
    {0.0193f, 0.1192f, 0.9505f},
};
static const float s_xyzToRgb[3][3] = {
    {3.2406f, -1.5372f, -0.4986f},
    {-0.9689f, 1.8758f, 0.0415f},
    {0.0557f, -0.2040f, 1.0570f},
};
// Bradford cone response and its inverse.
static const float s_xyzToLms[3][3] = {
    {0.8951f, 0.2664f, -0.1614f},
    {-0.7502f, 1.7135f, 0.0367f},
    {0.0389f, -0.0685f, 1.0296f},
};
static const float s_lmsToXyz[3][3] = {
    {0.9869929f, -0.1470543f, 0.1599627f},
    {0.4323053f, 0.5183603f, 0.0492912f},
    {-0.0085287f, 0.0400428f, 0.9684867f},
};

static void Mul33(const float a[3][3], const float b[3][3], float out[3][3])
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
}

static void Mul33Vec(const float m[3][3], const float *v, float *out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

// Rounds to the nearest step, halves upwards: 0.5004 becomes 512.4, then 512, and returns 0.5.
static float RoundTo1024th(float v)
{
    return std::floor(v * 1024.0f + 0.5f) / 1024.0f;
}

// Each channel is read before it is written, so in and out may be the same. Small and negative
// values take the linear branch, which keeps a negative base out of pow; 0.5 gives about 0.214.
void Com_SRGBToLinear(const vec3_t in, vec3_t out)
{
    for (int i = 0; i < 3; ++i) {
        float c = in[i];
        if (c <= 0.04045f)
            out[i] = c / 12.92f;
        else
            out[i] = std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
}

void Com_ColorTemperatureToXYZ(float kelvin, vec4_t out)
{
    // The clamp holds t inside the range of the fits below and keeps the divisions by t away from
    // zero.
    float t = I_fclamp(kelvin, 1667.0f, 25000.0f);
    float t2 = t * t;
    float t3 = t2 * t;

    // Cubic fits of the Planckian locus (Kim et al.).
    float x;
    if (t <= 4000.0f)
        x = -0.2661239e9f / t3 - 0.2343589e6f / t2 + 0.8776956e3f / t + 0.179910f;
    else
        x = -3.0258469e9f / t3 + 2.1070379e6f / t2 + 0.2226347e3f / t + 0.240390f;

    float x2 = x * x;
    float x3 = x2 * x;
    float y;
    if (t <= 2222.0f)
        y = -1.1063814f * x3 - 1.34811020f * x2 + 2.18555832f * x - 0.20219683f;
    else if (t <= 4000.0f)
        y = -0.9549476f * x3 - 1.37418593f * x2 + 2.09137015f * x - 0.16748867f;
    else
        y = 3.0817580f * x3 - 5.87338670f * x2 + 3.75112997f * x - 0.37001483f;

    out[0] = x / y;
    out[1] = 1.0f;
    out[2] = (1.0f - x - y) / y;
    out[3] = 1.0f;
}

void Com_WhiteBalanceMatrix(mat4x4_t matrix, float kelvin)
{
    vec4_t srcWhite;
    vec4_t dstWhite;
    Com_ColorTemperatureToXYZ(6500.0f, srcWhite);
    Com_ColorTemperatureToXYZ(kelvin, dstWhite);

    float srcLms[3];
    float dstLms[3];
    Mul33Vec(s_xyzToLms, srcWhite, srcLms);
    Mul33Vec(s_xyzToLms, dstWhite, dstLms);

    float scaledLms[3][3];
    for (int i = 0; i < 3; ++i) {
        // At 6,500 K both whites are equal, each gain is 1, and the final rounding removes the
        // small error left by the tables, giving the identity.
        float gain = dstLms[i] / srcLms[i];
        for (int j = 0; j < 3; ++j)
            scaledLms[i][j] = s_xyzToLms[i][j] * gain;
    }

    float adaptXyz[3][3];
    float toXyz[3][3];
    float adapt[3][3];
    Mul33(s_lmsToXyz, scaledLms, adaptXyz);
    Mul33(adaptXyz, s_rgbToXyz, toXyz);
    Mul33(s_xyzToRgb, toXyz, adapt);

    // The column form above becomes a row-vector matrix.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            matrix[i][j] = RoundTo1024th(adapt[j][i]);
        matrix[i][3] = 0.0f;
    }
    matrix[3][0] = 0.0f;
    matrix[3][1] = 0.0f;
    matrix[3][2] = 0.0f;
    matrix[3][3] = 1.0f;
}

// Blends each colour with a grey weighted 1/4, 1/2, 1/4. Each colour column sums to 1, so greys
// stay unchanged; saturation 1 is the identity and 0 gives pure grey. At 0.5, red (1, 0, 0)
// becomes (0.625, 0.125, 0.125).
void Com_SaturationMatrix(mat4x4_t matrix, float saturation)
{
    float s = saturation;
    float quarter = (1.0f - s) / 4.0f;
    float half = (1.0f - s) / 2.0f;
    const float rows[4][4] = {
        {quarter + s, quarter, quarter, 0.0f},
        {half, half + s, half, 0.0f},
        {quarter, quarter, quarter + s, 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    };
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            matrix[i][j] = rows[i][j];
    }
}
