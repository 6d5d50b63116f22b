// Brush vertices as the collision display hands them to the convex hull builder: the input is
// the points (three floats each) of one brush, asked for in a frame and swept twice. The hull
// start takes every triple of points, so a brush of more than 64 points is cut to 64.
#include "fuzz_harness.h"

#include <cstring>
#include <vector>

#include "physics/phys_hull.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "support/engine_env.h"
#include "win32/win_threads.h"

static constexpr size_t kMaxFuzzPoints = 64;

// The hull meshes live in the physics memory.
void Fuzz_Init()
{
    EngineEnv_InitCore();
    Sys_InitMainThread();
    Phys_Init();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    std::vector<float> coords(size / sizeof(float));
    if (!coords.empty())
        memcpy(coords.data(), input, coords.size() * sizeof(float));
    size_t count = coords.size() / 3;
    if (count > kMaxFuzzPoints)
        count = kMaxFuzzPoints;
    CollisionBrush brush = {};
    brush.numverts = static_cast<uint32_t>(count);
    brush.verts = reinterpret_cast<vec3_t *>(coords.data());
    Phys_HullForBrush(&brush);
    Phys_HullCacheSweep();
    Phys_HullCacheSweep();
}

static FuzzBytes Fuzz_Points(const std::vector<float> &coords)
{
    FuzzBytes bytes(coords.size() * sizeof(float));
    memcpy(bytes.data(), coords.data(), bytes.size());
    return bytes;
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Points({0, 0, 0, 10, 0, 0, 0, 10, 0}),
        Fuzz_Points({-8, -8, -8, 8, -8, -8, -8, 8, -8, 8, 8, -8, -8, -8, 8, 8, -8, 8, -8, 8, 8, 8, 8, 8, 1, 2, 3}),
        Fuzz_Points({0, 0, 0, 1, 1, 1, 2, 2, 2}),
    };
}
