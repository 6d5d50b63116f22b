/*
 * Runs arithmetic over blocks of floats, four at a time through SSE, and designs and applies
 * second-order filters. The one- and two-input routines hand a small lambda to a shared loop,
 * SND_DspInto or SND_DspBinary, which does the loads and stores. A high shelf is designed into
 * five coefficients, which SND_DspBiquad or SND_DspBiquadPlain then apply to samples in place.
 * Nothing is kept here between calls; a filter's past lives in the caller's SndBiquadState.
 */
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
    // Whole groups of four only: a count of 6 would process four floats and leave the last two of
    // c as they were.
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

// Squares into c first and then multiplies by a, so a must still hold its input after c is
// written; the two may not be the same array. For a = 0.5, c goes to 0.25, then 0.125.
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
    // Each group is loaded in full before its result is stored, which is what lets c be the same
    // array as a.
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
    // a[0] divides all five terms and must not be zero. Dividing it out leaves a leading feedback
    // coefficient of 1, which is why it is not stored.
    coef->s[0] = b[0] / a[0];
    coef->s[1] = b[1] / a[0];
    coef->s[2] = b[2] / a[0];
    coef->s[3] = a[1] / a[0];
    coef->s[4] = a[2] / a[0];
    for (int i = 0; i < 5; ++i)
        ASSERT(!IS_NAN(coef->s[i]));
}

// The cookbook shelf in the arithmetic T, each coefficient rounded to float once at the end.
template <typename T> static void SND_DspDesignHighShelf(T fs, T gain, T f0, T q, SndBiquadCoef *coef)
{
    // A is the square root of the shelf's linear gain, since 0.025 is 1/40: 20 dB gives about
    // 3.162, and the top of the shelf reaches A * A = 10. At 0 dB A is 1, a and b come out equal,
    // and the filter passes its input through.
    const T A = static_cast<T>(std::pow(10.0, static_cast<double>(gain) * 0.025));
    // A zero frequency would design a degenerate shelf.
    const T normalized = static_cast<T>(2) * f0 / fs;
    // normalized is f0 as a share of half the sample rate, so 12000 at 48000 gives 0.5 and w0 is
    // pi / 2. A NaN fails the comparison and takes the floor as well.
    const T w0 = static_cast<T>(3.14159265358979323846) *
                 (normalized > static_cast<T>(0.000001) ? normalized : static_cast<T>(0.000001));
    const T sn = std::sin(w0);
    const T cs = std::cos(w0);
    const T alpha = sn / (static_cast<T>(2) * q);
    const T e = static_cast<T>(2) * std::sqrt(A) * alpha;
    const T one = static_cast<T>(1);

    const T b[3] = {A * ((A + one) + (A - one) * cs + e), static_cast<T>(-2) * A * ((A + one) * cs + (A - one)),
                    A * ((A + one) + (A - one) * cs - e)};
    const T a[3] = {(A + one) - (A - one) * cs + e, static_cast<T>(2) * ((A - one) - (A + one) * cs),
                    (A + one) - (A - one) * cs - e};
    // Only the double design divides here, so that the quotients keep double precision until the
    // cast; SND_DspBiquadNormalize takes float arrays.
    if constexpr (sizeof(T) == sizeof(float)) {
        SND_DspBiquadNormalize(a, b, coef);
    } else {
        const T s[5] = {b[0] / a[0], b[1] / a[0], b[2] / a[0], a[1] / a[0], a[2] / a[0]};
        for (int i = 0; i < 5; ++i)
            coef->s[i] = static_cast<float>(s[i]);
    }
}

void SND_DspHighShelf(float fs, float gain, float f0, float q, SndBiquadCoef *coef, SndDspPrecision precision)
{
    ASSERT(fs > 1000.0f && fs < 100000.0f);
    const float normalized = 2.0f * f0 / fs;
    ASSERT(normalized >= 0.0f && !IS_NAN(normalized));
    ASSERT(q > 0.0f && q < 32.0f && !IS_NAN(q));
    ASSERT(gain > -1000.0f && gain < 50.0f && !IS_NAN(gain));
    if (precision == SND_DSP_DOUBLE)
        SND_DspDesignHighShelf<double>(fs, gain, f0, q, coef);
    else
        SND_DspDesignHighShelf<float>(fs, gain, f0, q, coef);
}

// Direct form I over any count; inputOffset is added to the inputs, k times the offset on the
// k-th of every four samples.
static void SND_DspBiquadRun(const SndBiquadCoef *coef, SndBiquadState *state, int count, float *samples,
                             float inputOffset)
{
    const float s0 = coef->s[0], s1 = coef->s[1], s2 = coef->s[2], s3 = coef->s[3], s4 = coef->s[4];
    float x1 = state->s[0], x2 = state->s[1], y1 = state->s[2], y2 = state->s[3];
    for (int i = 0; i < count; ++i) {
        const int k = i & 3;
        const float x = samples[i];
        // With offset d, the first sample of a group enters as x and is remembered as x + d; the
        // second enters as x + d and is remembered as x + 2d. k counts from the start of the call,
        // so blocks of a multiple of four keep the pattern however a signal is split.
        const float y = s0 * (x + static_cast<float>(k) * inputOffset) + s1 * x1 + s2 * x2 - s3 * y1 - s4 * y2;
        x2 = x1;
        x1 = x + static_cast<float>(k + 1) * inputOffset;
        y2 = y1;
        y1 = y;
        samples[i] = y;
    }
    state->s[0] = x1;
    state->s[1] = x2;
    state->s[2] = y1;
    state->s[3] = y2;
}

void SND_DspBiquad(const SndBiquadCoef *coef, SndBiquadState *state, int count, float *samples)
{
    ASSERT(count % 4 == 0);
    ASSERT(SND_DspAligned(samples));
    // A tiny offset on the inputs keeps the recursion out of denormals; it restarts every four.
    SND_DspBiquadRun(coef, state, count & ~3, samples, 2.3283064e-10f);
}

void SND_DspBiquadPlain(const SndBiquadCoef *coef, SndBiquadState *state, int count, float *samples)
{
    // A zero offset removes the k terms, so the result does not depend on where a signal is split.
    SND_DspBiquadRun(coef, state, count, samples, 0.0f);
}
