// A BSP map's render world under impact marks: the world loads as gfx_world loads it, then marks
// are searched at every surface's and static model's centre and at the first cell's, against the
// brushes (world surfaces and every brush model as an entity) and against the models (the static
// models the world places), at a few slants; and the box queries run over the same boxes with a
// light's planes.
#include "gfx_world_common.h"

#include <cmath>
#include <vector>

#include "EffectsCore/fx_marks.h"
#include "cgame/cg_ragdoll_queries.h"
#include "gfx_d3d/r_marks.h"

namespace {

MarkFragmentTri s_tris[FX_MARK_FRAGMENT_TRI_LIMIT];
MarkFragmentPoint s_points[FX_MARK_FRAGMENT_POINT_LIMIT];
volatile float s_sink;

// Reads every point handed over, so that a batch that names points past the buffers shows.
void TakeBatch(void *, int triCount, const MarkFragmentTri *tris, int pointCount, const MarkFragmentPoint *points,
               const float origin[3], const float texCoordAxis[3])
{
    float sum = origin[0] + texCoordAxis[0];
    for (int i = 0; i < triCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (tris[i].indices[k] < pointCount)
                sum += points[tris[i].indices[k]].xyz[k];
            else
                __builtin_trap();
        }
    }
    s_sink = sum;
}

bool AnySurface(int, const void *)
{
    return true;
}

void MarkAt(const GfxWorld *world, const float origin[3], Material *material)
{
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(origin[k]))
            return;
    }
    static const float slants[3][3][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0.6f, 0.0f, 0.8f}, {0.0f, 1.0f, 0.0f}, {-0.8f, 0.0f, 0.6f}},
    };
    std::vector<cpose_t> poses(size_t(world->modelCount > 0 ? world->modelCount : 0));
    for (const auto &axis : slants) {
        const float extra[3] = {};
        MarkInfo brushes;
        R_MarkFragments_Begin(&brushes, MARK_FRAGMENTS_AGAINST_BRUSHES, origin, axis, 8.0f, extra, material);
        for (int m = 1; m < world->modelCount && m <= MARK_MAX_BRUSH_MODELS; ++m) {
            Vec3Copy(origin, poses[m].origin);
            poses[m].angles[1] = 30.0f * float(m);
            R_MarkFragments_AddBModel(&brushes, &world->models[m], &poses[m], m);
        }
        R_MarkFragments(&brushes, TakeBatch, nullptr, FX_MARK_FRAGMENT_TRI_LIMIT, s_tris,
                        FX_MARK_FRAGMENT_POINT_LIMIT, s_points);
        MarkInfo models;
        R_MarkFragments_Begin(&models, MARK_FRAGMENTS_AGAINST_MODELS, origin, axis, 8.0f, extra, material);
        R_MarkFragments(&models, TakeBatch, nullptr, FX_MARK_FRAGMENT_TRI_LIMIT, s_tris,
                        FX_MARK_FRAGMENT_POINT_LIMIT, s_points);
    }
    // A light's box and cone-like planes.
    const float mins[3] = {origin[0] - 64, origin[1] - 64, origin[2] - 64};
    const float maxs[3] = {origin[0] + 64, origin[1] + 64, origin[2] + 64};
    const float planes[2][4] = {{1, 0, 0, -origin[0] - 32}, {0, -1, 0, origin[1] - 32}};
    GfxSurface *surfaces[64];
    uint16_t smodels[64];
    R_BoxSurfacesInPlanes(mins, maxs, planes, 2, AnySurface, surfaces, 64);
    R_BoxStaticModelsInPlanes(mins, maxs, planes, 2, nullptr, smodels, 64);
}

void Centre(const float *mins, const float *maxs, float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = (mins[k] + maxs[k]) * 0.5f;
}

} // namespace

void Fuzz_Init()
{
    GfxWorldFuzz_Init();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    GfxWorldFuzz_LoadAndUse(input, size, [](GfxWorld *world) {
        Material mark{};
        mark.info.name = "fuzz_mark";
        float at[3];
        const uint32_t surfaces = world->dpvs.surfaces ? uint32_t(world->surfaceCount) : 0;
        for (uint32_t i = 0; i < surfaces && i < 16; ++i) {
            Centre(world->dpvs.surfaces[i].mins, world->dpvs.surfaces[i].maxs, at);
            MarkAt(world, at, &mark);
        }
        const uint32_t smodels = world->dpvs.smodelInsts ? world->dpvs.smodelCount : 0;
        for (uint32_t i = 0; i < smodels && i < 16; ++i) {
            Centre(world->dpvs.smodelInsts[i].mins, world->dpvs.smodelInsts[i].maxs, at);
            MarkAt(world, at, &mark);
        }
        if (world->cells && world->dpvsPlanes.cellCount > 0) {
            Centre(world->cells[0].mins, world->cells[0].maxs, at);
            MarkAt(world, at, &mark);
        }
    });
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return GfxWorldFuzz_Seeds();
}
