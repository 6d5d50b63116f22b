#include "sound/snd_dsp.h"

#include "universal/assertive.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

#define IS_NAN(x) std::isnan(x)

// Alignment is a caller's promise that is checked; the loads tolerate a broken one so that a
// reported failure does not also fault.
static bool SND_DspAligned(const float *p)
{
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

// The one-input operations: c[i] = op(a[i], c[i]).
template <typename Op> static void SND_DspInto(int count, const float *a, float *c, Op op)
{
    ASSERT((count & 3) == 0);
    ASSERT(SND_DspAligned(a));
    ASSERT(SND_DspAligned(c));
    ASSERT(a != c);
    for (int i = 0; i + 4 <= count; i += 4)
        _mm_storeu_ps(c + i, op(_mm_loadu_ps(a + i), _mm_loadu_ps(c + i)));
}

void SND_DspSquare(int count, const float *a, float *c)
{
    SND_DspInto(count, a, c, [](__m128 x, __m128) { return _mm_mul_ps(x, x); });
}

void SND_DspMul(int count, const float *a, float *b)
{
    SND_DspInto(count, a, b, [](__m128 x, __m128 y) { return _mm_mul_ps(x, y); });
}

void SND_DspCube(int count, const float *a, float *c)
{
    SND_DspSquare(count, a, c);
    SND_DspMul(count, a, c);
}

// The two-input operations; c may be a (in place) but not b.
template <typename Op> static void SND_DspBinary(int count, const float *a, const float *b, float *c, Op op)
{
    ASSERT((count & 3) == 0);
    ASSERT(SND_DspAligned(a));
    ASSERT(SND_DspAligned(b));
    ASSERT(a != b);
    ASSERT(b != c);
    for (int i = 0; i + 4 <= count; i += 4)
        _mm_storeu_ps(c + i, op(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
}

void SND_DspMin(int count, const float *a, const float *b, float *c)
{
    SND_DspBinary(count, a, b, c, [](__m128 x, __m128 y) { return _mm_min_ps(x, y); });
}

void SND_DspMax(int count, const float *a, const float *b, float *c)
{
    SND_DspBinary(count, a, b, c, [](__m128 x, __m128 y) { return _mm_max_ps(x, y); });
}

void SND_DspAdd(int count, const float *a, const float *b, float *c)
{
    ASSERT(SND_DspAligned(c));
    SND_DspBinary(count, a, b, c, [](__m128 x, __m128 y) { return _mm_add_ps(x, y); });
}

void SND_DspSub(int count, const float *a, const float *b, float *c)
{
    ASSERT(SND_DspAligned(c));
    SND_DspBinary(count, a, b, c, [](__m128 x, __m128 y) { return _mm_sub_ps(x, y); });
}

void SND_DspSubFrom(int count, const float *a, float *c)
{
    SND_DspInto(count, a, c, [](__m128 x, __m128 y) { return _mm_sub_ps(x, y); });
}

void SND_DspScale(int count, float s, float *c)
{
    ASSERT((count & 3) == 0);
    ASSERT(SND_DspAligned(c));
    const __m128 scale = _mm_set1_ps(s);
    for (int i = 0; i + 4 <= count; i += 4)
        _mm_storeu_ps(c + i, _mm_mul_ps(_mm_loadu_ps(c + i), scale));
}

void SND_DspFill(int count, float v, float *c)
{
    ASSERT((count & 3) == 0);
    ASSERT(SND_DspAligned(c));
    // Copied as bits so that any pattern (a NaN payload too) repeats exactly.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    uint32_t *out = reinterpret_cast<uint32_t *>(c);
    for (int i = 0; i < count; ++i)
        out[i] = bits;
}

void SND_DspBiquadNormalize(const float *a, const float *b, SndBiquadCoef *coef)
{
    ASSERT(a != b);
    for (int i = 0; i < 3; ++i) {
        ASSERT(!IS_NAN(a[i]));
        ASSERT(!IS_NAN(b[i]));
    }
    coef->s[0] = b[0] / a[0];
    coef->s[1] = b[1] / a[0];
    coef->s[2] = b[2] / a[0];
    coef->s[3] = a[1] / a[0];
    coef->s[4] = a[2] / a[0];
    for (int i = 0; i < 5; ++i)
        ASSERT(!IS_NAN(coef->s[i]));
}

void SND_DspHighShelf(float fs, float gain, float f0, float q, SndBiquadCoef *coef)
{
    const float normalized = 2.0f * f0 / fs;
    ASSERT(fs > 1000.0f && fs < 100000.0f);
    ASSERT(normalized >= 0.0f && !IS_NAN(normalized));
    ASSERT(q > 0.0f && q < 32.0f && !IS_NAN(q));
    ASSERT(gain > -1000.0f && gain < 50.0f && !IS_NAN(gain));

    const float A = static_cast<float>(std::pow(10.0, static_cast<double>(gain) * 0.025));
    // A zero frequency would design a degenerate shelf.
    const float w0 = 3.1415927f * (normalized > 0.000001f ? normalized : 0.000001f);
    const float sn = sinf(w0);
    const float cs = cosf(w0);
    const float alpha = sn / (2.0f * q);
    const float e = 2.0f * sqrtf(A) * alpha;

    float b[3];
    float a[3];
    b[0] = A * ((A + 1.0f) + (A - 1.0f) * cs + e);
    b[1] = -2.0f * A * ((A + 1.0f) * cs + (A - 1.0f));
    b[2] = A * ((A + 1.0f) + (A - 1.0f) * cs - e);
    a[0] = (A + 1.0f) - (A - 1.0f) * cs + e;
    a[1] = 2.0f * ((A - 1.0f) - (A + 1.0f) * cs);
    a[2] = (A + 1.0f) - (A - 1.0f) * cs - e;
    SND_DspBiquadNormalize(a, b, coef);
}

void SND_DspBiquad(const SndBiquadCoef *coef, SndBiquadState *state, int count, float *samples)
{
    ASSERT(count % 4 == 0);
    ASSERT(SND_DspAligned(samples));
    // A tiny offset on the inputs keeps the recursion out of denormals; it restarts every four.
    const float offset = 2.3283064e-10f;
    const float s0 = coef->s[0], s1 = coef->s[1], s2 = coef->s[2], s3 = coef->s[3], s4 = coef->s[4];
    float x1 = state->s[0], x2 = state->s[1], y1 = state->s[2], y2 = state->s[3];
    for (int i = 0; i + 4 <= count; i += 4) {
        for (int k = 0; k < 4; ++k) {
            const float x = samples[i + k];
            const float y = s0 * (x + static_cast<float>(k) * offset) + s1 * x1 + s2 * x2 - s3 * y1 - s4 * y2;
            x2 = x1;
            x1 = x + static_cast<float>(k + 1) * offset;
            y2 = y1;
            y1 = y;
            samples[i + k] = y;
        }
    }
    state->s[0] = x1;
    state->s[1] = x2;
    state->s[2] = y1;
    state->s[3] = y2;
}
