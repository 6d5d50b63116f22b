/*
 * Builds, for the primary lights of a loaded world, the lists of static surfaces and static models
 * that cast their shadows. One visitor, R_ForEachSurfacePrimaryLight, decides which lights a
 * surface belongs to, and callbacks either count the pair or store it. The world load visits the
 * surfaces twice, first to size the lists and then to fill them, so both passes must see the same
 * lights, bounds and materials. A later rebuild refills the allocated lists up to their earlier
 * lengths.
 */
#include "gfx_d3d/r_shadow_geom.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_primary_lights.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/r_staticmodel.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"

namespace {

enum : uint32_t {
    // List entries are 16-bit, and the rebuild remembers each list's length in a uint16_t, so a
    // longer list could not be described.
    SHADOW_LIST_LIMIT = 0xFFFF,
};

struct LightLists {
    std::vector<uint32_t> surfaceCounts;
    std::vector<uint32_t> smodelCounts;
};

void R_CountSurfaceLight(GfxWorld *, uint32_t lightIndex, uint32_t, void *context)
{
    auto &counts = static_cast<LightLists *>(context)->surfaceCounts;
    // A surface kept to one light passes its stored index on unchecked, so the range is tested
    // here.
    if (lightIndex < counts.size())
        ++counts[lightIndex];
}

void R_ListSurfaceLight(GfxWorld *world, uint32_t lightIndex, uint32_t surfaceIndex, void *)
{
    if (lightIndex >= world->primaryLightCount)
        return;
    GfxShadowGeometry &geom = world->shadowGeom[lightIndex];
    if (!geom.sortedSurfIndex)
        return;
    ASSERT_MSG(surfaceIndex == uint16_t(surfaceIndex), "i == static_cast< Type >( i )\n\t%i, %i", int(surfaceIndex),
               int(uint16_t(surfaceIndex)));
    geom.sortedSurfIndex[geom.surfaceCount++] = uint16_t(surfaceIndex);
}

// The re-listing after a material re-sort: a light keeps the list the world load sized for it.
struct RelistContext {
    std::vector<uint16_t> capacity;
};

void R_RelistSurfaceLight(GfxWorld *world, uint32_t lightIndex, uint32_t surfaceIndex, void *context)
{
    const auto &capacity = static_cast<RelistContext *>(context)->capacity;
    // Once a light is back at its former length, further surfaces are dropped. A light that held 3
    // surfaces takes the first 3 offered, in surface order, and ignores a fourth.
    if (lightIndex >= capacity.size() || world->shadowGeom[lightIndex].surfaceCount >= capacity[lightIndex])
        return;
    R_ListSurfaceLight(world, lightIndex, surfaceIndex, nullptr);
}

void R_LimitShadowList(uint32_t count, uint32_t light, const char *what)
{
    if (count > SHADOW_LIST_LIMIT)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: primary light %u shadows %u %s in %s, at most %u", light, count, what,
                  s_world.name, uint32_t(SHADOW_LIST_LIMIT));
}

uint16_t *R_AllocShadowList(uint32_t count)
{
    return static_cast<uint16_t *>(
        R_WorldHunkAlloc(uint64_t(count) * sizeof(uint16_t), "R_AllocShadowGeometryArrayMemory", 4));
}

} // namespace

bool R_BoxOutsideSphere(const float *centre, float radius, const float *boxCentre, const float *boxHalfSize)
{
    // Adds up the squared distance from the sphere's centre to the nearest point of the box; an
    // axis with a negative gap adds nothing. With radius 5 at the origin and a box at (10, 0, 0)
    // of half size (4, 1, 1), the only positive gap is 6, and 36 > 25 puts it outside.
    float distSq = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float gap = std::fabs(boxCentre[a] - centre[a]) - boxHalfSize[a];
        if (gap > 0.0f)
            distSq += gap * gap;
    }
    return distSq > radius * radius;
}

bool R_BoxOutsideSpotCone(const float *apex, const float *dir, float cosHalfFov, float length, const float *boxCentre,
                          const float *boxHalfSize)
{
    // The box is taken as its bounding sphere, so nothing that touches the cone is culled.
    const float r = std::sqrt(boxHalfSize[0] * boxHalfSize[0] + boxHalfSize[1] * boxHalfSize[1] +
                              boxHalfSize[2] * boxHalfSize[2]);
    const float d[3] = {boxCentre[0] - apex[0], boxCentre[1] - apex[1], boxCentre[2] - apex[2]};
    // The sign is flipped because dir points from the lit side back towards the apex; along is
    // positive in front of the light.
    const float along = -(d[0] * dir[0] + d[1] * dir[1] + d[2] * dir[2]);
    const float distSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Rounding can make the difference slightly negative, which would turn the root into NaN.
    const float perp = std::sqrt(std::fmax(distSq - along * along, 0.0f));
    const float sinHalfFov = std::sqrt(std::fmax(1.0f - cosHalfFov * cosHalfFov, 0.0f));
    // Signed distance of the sphere's centre from the cone's side. With cosine 0.6, sine 0.8, perp
    // 10 and along 5 it is 6 - 4 = 2, so a box with r below 2 is outside.
    if (perp * cosHalfFov - along * sinHalfFov > r)
        return true;
    // The rim of the cone's flat end is farther from the apex than its axis length: length 100 at
    // cosine 0.5 gives a reach of 200. A cosine near zero would blow the quotient up.
    const float reach = cosHalfFov > 1e-6f ? std::ceil(length / cosHalfFov) : length;
    return std::sqrt(distSq) > reach + r;
}

void R_ForEachSurfacePrimaryLight(GfxWorld *world, const GfxSurface *surface, uint32_t surfaceIndex,
                                  GfxSurfaceLightCallback callback, void *context)
{
    const Material *material = surface->material;
    if (!material || !(material->info.gameFlags & MTL_GAMEFLAG_CASTS_SHADOW))
        return;
    if (material->info.gameFlags & MTL_GAMEFLAG_PRIMARY_LIGHT_ONLY) {
        callback(world, surface->primaryLightIndex, surfaceIndex, context);
        return;
    }
    if (!comWorld.isInUse || !comWorld.primaryLights)
        return;
    float centre[3], half[3];
    for (int a = 0; a < 3; ++a) {
        centre[a] = (surface->mins[a] + surface->maxs[a]) * 0.5f;
        // The extra unit gives flat surfaces some thickness and keeps those just short of a
        // light's edge.
        half[a] = (surface->maxs[a] - surface->mins[a]) * 0.5f + 1.0f;
    }
    // i indexes arrays of both worlds, so the smaller count bounds it.
    const uint32_t count = std::min(world->primaryLightCount, comWorld.primaryLightCount);
    for (uint32_t i = world->sunPrimaryLightIndex + 1; i < count; ++i) {
        const ComPrimaryLight &light = comWorld.primaryLights[i];
        bool culled;
        // A negative cosine means a half angle above 90 degrees, which the cone test does not
        // handle, so such a light is tested as a full sphere.
        if (light.type != GFX_LIGHT_TYPE_OMNI && light.coneCosExpanded >= 0.0f) {
            // The cone's length is the radius over the cosine of the rotation limit; a light that
            // may turn all the way round keeps its radius.
            const float scale = light.rotationLimit > 0.0f ? light.rotationLimit : 1.0f;
            culled = R_BoxOutsideSpotCone(light.vecB, light.vecA, light.coneCosExpanded, light.radius / scale, centre,
                                          half);
        } else {
            culled = R_BoxOutsideSphere(light.vecB, light.radius, centre, half);
        }
        if (culled || (world->lightRegion && R_CullBoxByLightRegion(&world->lightRegion[i], light.vecB, centre, half)))
            continue;
        callback(world, i, surfaceIndex, context);
    }
}

void R_AllocShadowGeometryArrayMemory()
{
    GfxWorld &world = s_world;
    if (!world.shadowGeom || !world.primaryLightCount)
        return;
    const uint32_t lights = world.primaryLightCount;
    const uint32_t sun = world.sunPrimaryLightIndex;
    LightLists lists{std::vector<uint32_t>(lights), std::vector<uint32_t>(lights)};

    for (uint32_t i = 0; i < world.dpvs.smodelCount; ++i) {
        const uint32_t light = world.dpvs.smodelDrawInsts[i].primaryLightIndex;
        if (light >= lights)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: static model %u has primary light %u of %u in %s", i, light,
                      lights, world.name);
        ++lists.smodelCounts[light];
    }
    // Light 0 and the sun are sized for no entries; the sun's totals are printed before they are
    // cleared.
    lists.smodelCounts[0] = 0;
    Com_Printf(CON_CHANNEL_GFX, "GFX: s_world.dpvs.smodelCount %i, s_world.shadowGeom[s_world.sunPrimaryLightIndex].smodelCount %i\n",
               int(world.dpvs.smodelCount), int(lists.smodelCounts[sun]));
    lists.smodelCounts[sun] = 0;

    const uint32_t surfaceCount = world.modelCount > 0 && world.models ? world.models[0].surfaceCount : 0;
    for (uint32_t i = 0; i < surfaceCount; ++i)
        R_ForEachSurfacePrimaryLight(&world, &world.dpvs.surfaces[i], i, R_CountSurfaceLight, &lists);
    lists.surfaceCounts[0] = 0;
    Com_Printf(CON_CHANNEL_GFX, "GFX: s_world.models[0].surfaceCount %i, s_world.shadowGeom[s_world.sunPrimaryLightIndex].surfaceCount %i\n",
               int(surfaceCount), int(lists.surfaceCounts[sun]));
    lists.surfaceCounts[sun] = 0;

    for (uint32_t light = 0; light < lights; ++light) {
        GfxShadowGeometry &geom = world.shadowGeom[light];
        geom = GfxShadowGeometry{};
        R_LimitShadowList(lists.surfaceCounts[light], light, "surfaces");
        R_LimitShadowList(lists.smodelCounts[light], light, "static models");
        geom.sortedSurfIndex = R_AllocShadowList(lists.surfaceCounts[light]);
        geom.smodelIndex = R_AllocShadowList(lists.smodelCounts[light]);
    }
    for (uint32_t i = 0; i < surfaceCount; ++i)
        R_ForEachSurfacePrimaryLight(&world, &world.dpvs.surfaces[i], i, R_ListSurfaceLight, nullptr);
    for (uint32_t i = 0; i < world.dpvs.smodelCount; ++i) {
        const GfxStaticModelDrawInst &inst = world.dpvs.smodelDrawInsts[i];
        // These models were counted above but are not listed, so a list may have more room than
        // its smodelCount.
        if (inst.flags & GFX_STATIC_MODEL_NO_SHADOW)
            continue;
        GfxShadowGeometry &geom = world.shadowGeom[inst.primaryLightIndex];
        if (!geom.smodelIndex)
            continue;
        geom.smodelIndex[geom.smodelCount++] = uint16_t(i);
    }
}

void R_ResetWorldSurfaceLists()
{
    GfxWorld *world = rgp.world;
    if (!world || !world->shadowGeom || !world->primaryLightCount || world->modelCount <= 0 || !world->models)
        return;
    RelistContext context;
    context.capacity.resize(world->primaryLightCount);
    for (uint32_t light = 0; light < world->primaryLightCount; ++light) {
        // The old length is read before it is cleared; a light whose length was zero stays empty.
        context.capacity[light] = world->shadowGeom[light].surfaceCount;
        world->shadowGeom[light].surfaceCount = 0;
    }
    const uint32_t surfaceCount = std::min(world->models[0].surfaceCount, world->dpvs.staticSurfaceCount);
    for (uint32_t i = 0; i < surfaceCount; ++i)
        R_ForEachSurfacePrimaryLight(world, &world->dpvs.surfaces[i], i, R_RelistSurfaceLight, &context);
}
