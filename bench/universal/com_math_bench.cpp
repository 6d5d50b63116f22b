// The hot vector, matrix and packing routines, each beside a plain reference loop over the
// same data, so a change shows as the ratio between the pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "universal/com_math.h"
#include "universal/com_pack.h"

namespace {

constexpr int kCount = 1024;

struct Inputs {
    std::vector<float> v; // kCount * 4 values in [-1, 1)
    std::vector<float> angles; // kCount * 3 angles in [-360, 360)
};

const Inputs &Data()
{
    static const Inputs inputs = [] {
        Inputs in;
        uint32_t x = 2024;
        auto next = [&x] {
            x = x * 1664525u + 1013904223u;
            return static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
        };
        for (int i = 0; i < kCount * 4; ++i)
            in.v.push_back(next());
        for (int i = 0; i < kCount * 3; ++i)
            in.angles.push_back(next() * 360.0f);
        return in;
    }();
    return inputs;
}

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
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            vec3_t v = {Vec(i)[0], Vec(i)[1], Vec(i)[2]};
            sum += Vec3Normalize(v) + v[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Vec3Normalize);

void BM_Vec3Normalize_Reference(benchmark::State &state)
{
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            const float *p = Vec(i);
            float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            float inv = 1.0f / length;
            sum += length + p[0] * inv;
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

// Reference: the six sines and cosines alone.
void BM_AnglesToAxis_Reference(benchmark::State &state)
{
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            const float *a = Angles(i);
            for (int k = 0; k < 3; ++k) {
                float rad = a[k] * 0.017453292f;
                sum += std::sin(rad) + std::cos(rad);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_AnglesToAxis_Reference);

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

// Reference: the same 162 dot products without the best-so-far bookkeeping.
void BM_Vec3ToByteDir_Reference(benchmark::State &state)
{
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            const float *v = Vec(i);
            for (int k = 0; k < NUMVERTEXNORMALS; ++k)
                sum += v[0] * bytedirs[k][0] + v[1] * bytedirs[k][1] + v[2] * bytedirs[k][2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Vec3ToByteDir_Reference);

// ---- matrices ----

void BM_AxisMultiply(benchmark::State &state)
{
    vec3_t a[3];
    vec3_t b[3];
    AnglesToAxis(Angles(0), a);
    AnglesToAxis(Angles(1), b);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            vec3_t out[3];
            AxisMultiply(a, b, out);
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
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            float out[4][4];
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c)
                    out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
            }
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
            Com_UnpackUnitVec3(static_cast<uint32_t>(i) * 2654435761u, out);
            sum += out[0] + out[1] + out[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_UnpackUnitVec3);

void BM_UnpackUnitVec3_Reference(benchmark::State &state)
{
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i) {
            uint32_t packed = static_cast<uint32_t>(i) * 2654435761u;
            for (int k = 0; k < 3; ++k) {
                int32_t n = static_cast<int32_t>(((packed >> (10 * k)) & 0x3FFu) << 22) >> 22;
                sum += static_cast<float>(n) / 511.0f;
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

// Reference: copying the top sixteen bits of each float.
void BM_PackHalfFloat2_Reference(benchmark::State &state)
{
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kCount; ++i) {
            uint32_t a;
            uint32_t b;
            std::memcpy(&a, Vec(i), 4);
            std::memcpy(&b, Vec(i) + 1, 4);
            sum += (a >> 16) | (b & 0xFFFF0000u);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PackHalfFloat2_Reference);

void BM_PackQuat(benchmark::State &state)
{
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

// Reference: normalise and find the largest component.
void BM_PackQuat_Reference(benchmark::State &state)
{
    std::vector<float> quats(static_cast<size_t>(kCount) * 4);
    for (int i = 0; i < kCount; ++i)
        AnglesToQuat(Angles(i), &quats[static_cast<size_t>(i) * 4]);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kCount; ++i) {
            const float *q = &quats[static_cast<size_t>(i) * 4];
            float inv = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            int largest = 0;
            for (int k = 1; k < 4; ++k) {
                if (std::fabs(q[k]) > std::fabs(q[largest]))
                    largest = k;
            }
            sum += static_cast<uint32_t>(largest) + static_cast<uint32_t>(q[largest] * inv * 255.0f);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PackQuat_Reference);

} // namespace
