// The hot vector, matrix and packing routines, each beside a plain reference loop over the
// same data, so a change shows as the ratio between the pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include <xmmintrin.h>

#include "universal/com_math.h"
#include "universal/com_pack.h"

namespace {

// Number of items one benchmark iteration works through. The inputs are sized from it and the item
// totals given to SetItemsProcessed are multiplied by it, so changing it keeps the per-item rates
// comparable but changes how much memory a pass walks over.
constexpr int kCount = 1024;

// Flat arrays with fixed strides of 4 and 3 floats. The stride of 4 lets the same values serve as
// a vector (the fourth float unused), as a pair of floats to pack, or as the rows of a 4x4 matrix.
struct Inputs {
    std::vector<float> v; // kCount * 4 values in [-1, 1)
    std::vector<float> angles; // kCount * 3 angles in [-360, 360)
};

// Built once, on the first call, and then shared read-only, so a routine and its reference see
// identical values. The fixed seed makes the values the same in each run as well.
const Inputs &Data()
{
    static const Inputs inputs = [] {
        Inputs in;
        uint32_t x = 2024;
        auto next = [&x] {
            x = x * 1664525u + 1013904223u;
            // The top 24 bits of x fit a float exactly, so nothing rounds up to the excluded end:
            // 0 gives -1, 8388608 gives 0, and the largest, 16777215, gives just under 1.
            return static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
        };
        for (int i = 0; i < kCount * 4; ++i)
            in.v.push_back(next());
        // Drawn from the same generator after the vectors, so changing the number of values pushed
        // above changes these angles too.
        for (int i = 0; i < kCount * 3; ++i)
            in.angles.push_back(next() * 360.0f);
        return in;
    }();
    return inputs;
}

// Start of item i, for 0 <= i < kCount. Callers that copy a matrix read on into the following
// items: 16 floats from Vec(i) cover items i to i + 3.
const float *Vec(int i)
{
    return &Data().v[static_cast<size_t>(i) * 4];
}

const float *Angles(int i)
{
    return &Data().angles[static_cast<size_t>(i) * 3];
}

// ---- vectors ----

void BM_Vec3Normalize(benchmark::State &state)
{
    // Taken once before the timed loop, which keeps building the data, and the check that it is
    // already built, out of the measurement.
    const float *vecs = Vec(0);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            const float *p = vecs + static_cast<size_t>(i) * 4;
            // Vec3Normalize works in place, so it gets a copy; the shared inputs are const and
            // must stay unnormalised for the next iteration.
            vec3_t v = {p[0], p[1], p[2]};
            sum += Vec3Normalize(v) + v[0] + v[1] + v[2];
        }
        // Makes the sum count as used. Without it the compiler could drop the work whose result
        // nobody reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Vec3Normalize);

// Reference: the same normalisation written out plainly (each component divided by the length,
// a zero length dividing by 1), giving the same floats.
float PlainNormalize(const float *p, float *out)
{
    const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const float divisor = length != 0.0f ? length : 1.0f;
    out[0] = p[0] / divisor;
    out[1] = p[1] / divisor;
    out[2] = p[2] / divisor;
    return length;
}

// Before timing, compares the two normalisations over the whole input. The lengths are compared as
// floats and the components byte by byte, so even 0 against -0 is a mismatch and skips the
// benchmark instead of timing unlike work.
void BM_Vec3Normalize_Reference(benchmark::State &state)
{
    for (int i = 0; i < kCount; ++i) {
        vec3_t v = {Vec(i)[0], Vec(i)[1], Vec(i)[2]};
        float plain[3];
        if (PlainNormalize(Vec(i), plain) != Vec3Normalize(v) || std::memcmp(plain, v, sizeof(plain)) != 0) {
            state.SkipWithError("the reference does not compute what Vec3Normalize does");
            return;
        }
    }
    const float *vecs = Vec(0);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            float v[3];
            sum += PlainNormalize(vecs + static_cast<size_t>(i) * 4, v) + v[0] + v[1] + v[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Vec3Normalize_Reference);

void BM_AnglesToAxis(benchmark::State &state)
{
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            vec3_t axis[3];
            AnglesToAxis(Angles(i), axis);
            sum += axis[0][0] + axis[1][1] + axis[2][2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_AnglesToAxis);

// Reference: the same rotation written out plainly (pitch, yaw and roll in radians, their sines
// and cosines, the nine products), giving the same floats.
void PlainAnglesToAxis(const float *a, float axis[3][3])
{
    // The angles are in degrees, ordered pitch, yaw, roll. Yaw 90 alone gives sy = 1 and cy near
    // 0, so the rows come out near (0, 1, 0), (-1, 0, 0) and (0, 0, 1). The float overloads of sin
    // and cos matter: going through double could change last bits and fail the byte comparison in
    // the benchmark below.
    const float sp = std::sin(a[0] * 0.017453292f), cp = std::cos(a[0] * 0.017453292f);
    const float sy = std::sin(a[1] * 0.017453292f), cy = std::cos(a[1] * 0.017453292f);
    const float sr = std::sin(a[2] * 0.017453292f), cr = std::cos(a[2] * 0.017453292f);
    axis[0][0] = cp * cy;
    axis[0][1] = cp * sy;
    axis[0][2] = -sp;
    axis[1][0] = sr * sp * cy - cr * sy;
    axis[1][1] = sr * sp * sy + cr * cy;
    axis[1][2] = sr * cp;
    axis[2][0] = cr * sp * cy + sr * sy;
    axis[2][1] = cr * sp * sy - sr * cy;
    axis[2][2] = cr * cp;
}

// Requires bit-identical matrices over the whole input before timing, so a change in the order of
// operations on either side can be enough to skip it.
void BM_AnglesToAxis_Reference(benchmark::State &state)
{
    for (int i = 0; i < kCount; ++i) {
        vec3_t axis[3];
        float plain[3][3];
        AnglesToAxis(Angles(i), axis);
        PlainAnglesToAxis(Angles(i), plain);
        if (std::memcmp(axis, plain, sizeof(plain)) != 0) {
            state.SkipWithError("the reference does not compute what AnglesToAxis does");
            return;
        }
    }
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            float axis[3][3];
            PlainAnglesToAxis(Angles(i), axis);
            sum += axis[0][0] + axis[1][1] + axis[2][2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_AnglesToAxis_Reference);

// The inputs are not unit length. That does not matter for a search by largest dot product, since
// scaling a vector by a positive factor scales its dot products alike.
void BM_Vec3ToByteDir(benchmark::State &state)
{
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kCount; ++i)
            sum += Vec3ToByteDir(Vec(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Vec3ToByteDir);

// Reference: the same search written out plainly (the first of the 162 directions with the
// largest positive dot product, 0 when none is positive), giving the same index.
int PlainByteDir(const float *v)
{
    int best = 0;
    float bestDot = 0.0f;
    for (int k = 0; k < NUMVERTEXNORMALS; ++k) {
        const float d = v[0] * bytedirs[k][0] + v[1] * bytedirs[k][1] + v[2] * bytedirs[k][2];
        // The strict comparison keeps the lowest index on a tie; >= would take the last one. A
        // zero vector never beats the starting 0 and so yields index 0.
        if (d > bestDot) {
            bestDot = d;
            best = k;
        }
    }
    return best;
}

void BM_Vec3ToByteDir_Reference(benchmark::State &state)
{
    for (int i = 0; i < kCount; ++i) {
        if (PlainByteDir(Vec(i)) != Vec3ToByteDir(Vec(i))) {
            state.SkipWithError("the reference does not compute what Vec3ToByteDir does");
            return;
        }
    }
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kCount; ++i)
            sum += PlainByteDir(Vec(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Vec3ToByteDir_Reference);

// ---- matrices ----

void BM_AxisMultiply(benchmark::State &state)
{
    // Two fixed rotations, built outside the timed loop so that only the multiplication is
    // measured.
    vec3_t a[3];
    vec3_t b[3];
    AnglesToAxis(Angles(0), a);
    AnglesToAxis(Angles(1), b);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            vec3_t out[3];
            AxisMultiply(a, b, out);
            // Applied to each product, because no sum is kept here that would make the result
            // used.
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_AxisMultiply);

void BM_AxisMultiply_Reference(benchmark::State &state)
{
    float a[3][3];
    float b[3][3];
    // The operands are raw input floats, not rotations: nine from v[0] on and nine from v[16] on,
    // so they do not overlap. The loop does the same multiplications and additions whatever the
    // values.
    std::memcpy(a, Vec(0), sizeof(a));
    std::memcpy(b, Vec(4), sizeof(b));
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            float out[3][3];
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
            }
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_AxisMultiply_Reference);

void BM_Mat4x3TransformPoint(benchmark::State &state)
{
    mat4x3_t m;
    // AnglesToAxis fills only the first three rows. The fourth, the translation, has to be set
    // separately or it would be read uninitialised.
    AnglesToAxis(Angles(2), m);
    Vec3Set(m[3], 10.0f, 20.0f, 30.0f);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            vec3_t out;
            Mat4x3TransformPoint(Vec(i), m, out);
            sum += out[0] + out[1] + out[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Mat4x3TransformPoint);

void BM_Mat4x3TransformPoint_Reference(benchmark::State &state)
{
    float m[4][3];
    std::memcpy(m, Vec(8), sizeof(m));
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            const float *p = Vec(i);
            for (int j = 0; j < 3; ++j)
                sum += p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Mat4x3TransformPoint_Reference);

void BM_Mat4x4Multiply(benchmark::State &state)
{
    // Aligned SSE loads need 16-byte boundaries, which std::vector<float> does not promise for a
    // pointer into its storage, so the operands are copied into aligned locals.
    alignas(16) mat4x4_t a;
    alignas(16) mat4x4_t b;
    std::memcpy(a, Vec(0), sizeof(a));
    std::memcpy(b, Vec(16), sizeof(b));
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            alignas(16) mat4x4_t out;
            Mat4x4Multiply(a, b, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Mat4x4Multiply);

void BM_Mat4x4Multiply_Reference(benchmark::State &state)
{
    float a[4][4];
    float b[4][4];
    std::memcpy(a, Vec(0), sizeof(a));
    std::memcpy(b, Vec(16), sizeof(b));
    // Writes out while still reading x and y, so out must not be either of them; the check below
    // gives it a separate array.
    const auto plainMultiply = [](const float (*x)[4], const float (*y)[4], float (*out)[4]) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                out[r][c] = x[r][0] * y[0][c] + x[r][1] * y[1][c] + x[r][2] * y[2][c] + x[r][3] * y[3][c];
        }
    };
    // Tries 125 pairs of matrices, i = 0, 8, ... 992. A pair reads items i to i + 3 and i + 16 to
    // i + 19, so the last one ends at item 1011, inside the data.
    for (int i = 0; i + 32 <= kCount; i += 8) {
        alignas(16) mat4x4_t x;
        alignas(16) mat4x4_t y;
        std::memcpy(x, Vec(i), sizeof(x));
        std::memcpy(y, Vec(i + 16), sizeof(y));
        float plain[4][4];
        plainMultiply(x, y, plain);
        // The order matters: the plain product and this separate one are computed first, because
        // the in-place call overwrites x. Both results must then match the plain one bit for bit.
        alignas(16) mat4x4_t product;
        Mat4x4Multiply(x, y, product);
        Mat4x4Multiply(x, y, x);    // in place, as callers may
        if (std::memcmp(plain, product, sizeof(plain)) != 0 || std::memcmp(plain, x, sizeof(plain)) != 0) {
            state.SkipWithError("the reference does not compute what Mat4x4Multiply does");
            return;
        }
    }
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            float out[4][4];
            plainMultiply(a, b, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Mat4x4Multiply_Reference);

// ---- packing ----

void BM_PackUnitVec3(benchmark::State &state)
{
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kCount; ++i)
            sum += Com_PackUnitVec3(Vec(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PackUnitVec3);

// Reference: rounding each component through lrintf.
void BM_PackUnitVec3_Reference(benchmark::State &state)
{
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kCount; ++i) {
            const float *v = Vec(i);
            uint32_t word = 0;
            // The mask keeps the low 10 bits of the two's complement value, and the fields land at
            // bits 0, 10 and 20, leaving the top two bits clear. For example -1 becomes -511,
            // stored as 0x201. Without the mask the sign bits of a negative component would
            // overwrite the fields above it.
            for (int k = 0; k < 3; ++k)
                word |= (static_cast<uint32_t>(std::lrintf(v[k] * 511.0f)) & 0x3FFu) << (10 * k);
            sum += word;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PackUnitVec3_Reference);

void BM_UnpackUnitVec3(benchmark::State &state)
{
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            vec3_t out;
            // The multiplier is odd, so different i give different words modulo 2^32, and the
            // multiplication is unsigned, so its wrapping is well defined.
            Com_UnpackUnitVec3(static_cast<uint32_t>(i) * 2654435761u, out);
            sum += out[0] + out[1] + out[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_UnpackUnitVec3);

// Reference: each field sign-extended and scaled by the same constant, giving the same floats.
void BM_UnpackUnitVec3_Reference(benchmark::State &state)
{
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            uint32_t packed = static_cast<uint32_t>(i) * 2654435761u;
            for (int k = 0; k < 3; ++k) {
                // Moves the field's top bit to bit 31 and back with an arithmetic shift, which
                // copies the sign down. Field 0x201 becomes -511, which scales to about -1; 0x1FF
                // becomes 511, about 1.
                int32_t n = static_cast<int32_t>(((packed >> (10 * k)) & 0x3FFu) << 22) >> 22;
                sum += static_cast<float>(n) * 0.0019569471478462219f; // 8208.03125 * 2^-22
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_UnpackUnitVec3_Reference);

void BM_PackHalfFloat2(benchmark::State &state)
{
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kCount; ++i)
            sum += Com_PackHalfFloat2(Vec(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PackHalfFloat2);

// Reference: the same packing written out plainly (the sign and top exponent bit kept, the 14
// bits below them clamped to the largest half and flushed below the smallest), giving the same bits.
uint32_t PlainPackHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Drops the sign and the low 13 mantissa bits, leaving the 8 exponent bits above 10 mantissa
    // bits. The value is therefore truncated, not rounded.
    uint32_t t = (bits >> 13) & 0x3FFFFu;
    // 1.0 has t = 0x1FC00 and keeps 0x3C00. From 0x23FFF up, low saturates at 0x3FFF; at 0x1C000
    // or less, magnitudes of about 2^-15 and under, it becomes 0. The sign is added afterwards, so
    // -0.5 gives 0xB800 and a tiny negative number gives 0x8000.
    uint32_t low = t >= 0x23FFFu ? 0x3FFFu : (t > 0x1C000u ? (t & 0x3FFFu) : 0u);
    return low | ((bits >> 16) & 0xC000u);
}

void BM_PackHalfFloat2_Reference(benchmark::State &state)
{
    for (int i = 0; i < kCount; ++i) {
        // The first float goes in the low 16 bits and the second in the high 16. PlainPackHalf
        // never sets a bit above 15, so the halves cannot overlap.
        if ((PlainPackHalf(Vec(i)[0]) | (PlainPackHalf(Vec(i)[1]) << 16)) != Com_PackHalfFloat2(Vec(i))) {
            state.SkipWithError("the reference does not compute what Com_PackHalfFloat2 does");
            return;
        }
    }
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kCount; ++i) {
            const float *v = Vec(i);
            sum += PlainPackHalf(v[0]) | (PlainPackHalf(v[1]) << 16);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PackHalfFloat2_Reference);

void BM_PackQuat(benchmark::State &state)
{
    // Converted ahead of the timed loop, so the cost of AnglesToQuat is not measured.
    // BM_PackQuat_Reference builds its quaternions from the same angles.
    std::vector<float> quats(static_cast<size_t>(kCount) * 4);
    for (int i = 0; i < kCount; ++i)
        AnglesToQuat(Angles(i), &quats[static_cast<size_t>(i) * 4]);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kCount; ++i)
            sum += Com_PackQuat(&quats[static_cast<size_t>(i) * 4]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PackQuat);

// Reference: the same packing written out plainly (normalise by dividing by the length, the
// largest component last, the other three divided by it and rounded to nearest), giving the same
// bits.
uint32_t PlainPackQuat(const float *q)
{
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    const float divisor = length != 0.0f ? length : 1.0f;
    float n[4];
    for (int k = 0; k < 4; ++k)
        n[k] = q[k] / divisor;
    int largest = 0;
    for (int k = 1; k < 4; ++k) {
        // Compares magnitudes, and strictly, so the lowest index wins a tie. Another tie rule
        // would choose a different component to leave out and so produce different bits.
        if (std::fabs(n[k]) > std::fabs(n[largest]))
            largest = k;
    }
    const float top = n[largest];
    // Only a zero quaternion gets here with top equal to 0; returning now avoids dividing by it
    // below.
    if (top == 0.0f)
        return 0;
    const float scale[3] = {255.0f, 511.0f, 511.0f};
    const uint32_t mask[3] = {0x1FFu, 0x3FFu, 0x3FFu};
    const int shift[3] = {0, 9, 19};
    uint32_t packed = 0;
    for (int k = 0; k < 3; ++k) {
        // Takes the other three components in cyclic order: with largest = 2 they are 3, 0 and 1.
        // Dividing by the signed top keeps the ratios within -1 to 1 and makes them the same for q
        // and -q.
        const float ratio = n[(largest + 1 + k) & 3] / top;
        const int32_t field = _mm_cvtss_si32(_mm_set_ss(ratio * scale[k])); // rounds to nearest, ties to even
        packed |= (static_cast<uint32_t>(field) & mask[k]) << shift[k];
    }
    // The fields fill bits 0 to 28, the index bits 29 and 30, and the sign of top bit 31. For (0,
    // 0, 0.6, 0.8) the largest is 3, so the index bits are 0, and the last ratio 0.75 rounds to
    // 383, giving 0x0BF80000; the negated quaternion gives 0x8BF80000.
    packed |= static_cast<uint32_t>(3 - largest) << 29;
    if (top < 0.0f)
        packed |= 0x80000000u;
    return packed;
}

void BM_PackQuat_Reference(benchmark::State &state)
{
    std::vector<float> quats(static_cast<size_t>(kCount) * 4);
    for (int i = 0; i < kCount; ++i)
        AnglesToQuat(Angles(i), &quats[static_cast<size_t>(i) * 4]);
    for (int i = 0; i < kCount; ++i) {
        if (PlainPackQuat(&quats[static_cast<size_t>(i) * 4]) != Com_PackQuat(&quats[static_cast<size_t>(i) * 4])) {
            state.SkipWithError("the reference does not compute what Com_PackQuat does");
            return;
        }
    }
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kCount; ++i)
            sum += PlainPackQuat(&quats[static_cast<size_t>(i) * 4]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PackQuat_Reference);

} // namespace
