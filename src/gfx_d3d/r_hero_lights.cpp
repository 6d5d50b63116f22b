/*
 * Adds the light of a world's hero lights to the colours a model is sampled with. R_AddHeroLights
 * drives it: after the optional tweak it walks the light tree, turns each light that reaches the
 * point into a direction and a colour, spreads that over the basis directions in a local
 * accumulator, and adds the accumulator to the samples. R_InitPointLightBasis has to run first;
 * until then the directions are zero vectors, their dot products are 0 and no light gets through.
 */
#include "gfx_d3d/r_hero_lights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_primary_lights.h"
#include "gfx_d3d/r_debug.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

float g_pointLightBasis[POINT_LIGHT_BASIS_COUNT][3];

namespace {

bool Finite(const float *v, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

void ShowHeroLight(const GfxHeroLight &light, const float *point)
{
    const vec4_t color = {light.color[0], light.color[1], light.color[2], 1.0f};
    const vec3_t mins = {light.origin[0] - light.radius, light.origin[1] - light.radius,
                         light.origin[2] - light.radius};
    const vec3_t maxs = {light.origin[0] + light.radius, light.origin[1] + light.radius,
                         light.origin[2] + light.radius};
    R_AddDebugBox(R_GetFrameDebugGlobals(), mins, maxs, color);
    R_AddDebugLine(R_GetFrameDebugGlobals(), point, light.origin, color, false);
}

// A world's tree (or its single light) walked from the root; maps may name nodes and lights
// that do not exist or link nodes in a loop, so every index is checked and the walk visits at
// most as many entries as a tree of that size has.
struct HeroLightWalk {
    uint32_t lightCount;
    uint32_t treeCount;
    const uint8_t *lights;
    const uint8_t *tree;
};

bool AddHeroLight(const HeroLightWalk &walk, uint32_t index, const float *point, float accum[][3])
{
    if (index >= walk.lightCount)
        return false;
    GfxHeroLight light;
    // The record is copied out of the byte array, so the array needs no particular alignment.
    std::memcpy(&light, walk.lights + size_t(index) * sizeof(GfxHeroLight), sizeof(light));
    float dir[3], color[3];
    if (!R_GetHeroLightContribution(&light, point, dir, color))
        return false;
    if (Dvar_GetBool(r_showLightGrid))
        ShowHeroLight(light, point);
    R_AccumulatePointLightBasis(color, dir, accum);
    return true;
}

bool WalkHeroLights(const HeroLightWalk &walk, const float *point, float accum[][3])
{
    int32_t stack[HERO_LIGHT_STACK_SIZE];
    int depth = 0;
    // An entry of 0 or more is a node index and a negative one is the complement of a light index,
    // so -1 is light 0 and -3 is light 2. Without a tree only light 0 is visited.
    stack[depth++] = walk.treeCount ? 0 : -1;
    bool any = false;
    // In a proper tree each node and light is popped at most once, so this budget is enough there
    // and ends the walk when links form a loop.
    uint64_t budget = uint64_t(walk.treeCount) + walk.lightCount;
    while (depth && budget--) {
        const int32_t entry = stack[--depth];
        if (entry < 0) {
            const uint32_t index = ~uint32_t(entry);
            // The accumulator is cleared only once a valid light turns up, and may be cleared
            // again until one contributes. When the walk returns false its contents may be
            // uninitialised and must not be read.
            if (!any && index < walk.lightCount)
                std::memset(accum, 0, sizeof(float) * 3 * POINT_LIGHT_BASIS_COUNT);
            any |= AddHeroLight(walk, index, point, accum);
            continue;
        }
        if (uint32_t(entry) >= walk.treeCount)
            continue;
        GfxHeroLightNode node;
        std::memcpy(&node, walk.tree + size_t(entry) * sizeof(node), sizeof(node));
        bool inside = true;
        for (int i = 0; i < 3; ++i)
            inside = inside && node.mins[i] <= point[i] && point[i] <= node.maxs[i];
        if (!inside)
            continue;
        // Child 0 means no child, since node 0 is the root. Children that find the stack full are
        // skipped.
        for (const int32_t child : {node.left, node.right})
            if (child && depth < HERO_LIGHT_STACK_SIZE)
                stack[depth++] = child;
    }
    return any;
}

} // namespace

void R_InitPointLightBasis()
{
    int basisIndex = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) {
                const bool onSurface = i == 0 || i == 3 || j == 0 || j == 3 || k == 0 || k == 3;
                if (!onSurface)
                    continue;
                float *b = g_pointLightBasis[basisIndex++];
                // Maps the grid steps 0 to 3 to -1, -1/3, 1/3 and 1. For i=0, j=0, k=1 the point
                // (-1/3, -1, -1) normalizes to about (-0.23, -0.69, -0.69).
                b[0] = float(k) * (2.0f / 3.0f) - 1.0f;
                b[1] = float(j) * (2.0f / 3.0f) - 1.0f;
                b[2] = float(i) * (2.0f / 3.0f) - 1.0f;
                Vec3Normalize(b);
            }
    // Six faces of 16 points, less the 12 edges of 4 counted twice, plus the 8 corners that this
    // removes once too often: 96 - 48 + 8 = 56.
    ASSERT_MSG(basisIndex == 6 * 4 * 4 - (6 * 2) * 4 + 8, "(basisIndex == (6 * 4 * 4 - (6 * 2) * 4 + 8))");
}

bool R_GetHeroLightContribution(const GfxHeroLight *light, const float *point, float dirOut[3], float colorOut[3])
{
    ASSERT_MSG(point, "(xyz)");
    // The 12 floats run from color through cosHalfFovInner. A NaN would slip past the range tests
    // below, because comparisons with it are false.
    if (!Finite(light->color, 12))
        return false;
    const bool omni = light->type == GFX_LIGHT_TYPE_OMNI;
    float reach = light->radius;
    // A spot reaches further than its radius: radius 100 with an outer cosine of 0.5 gives 200.
    // The threshold keeps the divisor away from zero.
    if (!omni && light->cosHalfFovOuter > 1e-6f)
        reach /= light->cosHalfFovOuter;
    const float distSq = Vec3DistanceSq(light->origin, point);
    if (distSq > reach * reach)
        return false;
    const float dist = std::sqrt(distSq);
    if (dist < 0.001f)
        return false;
    for (int i = 0; i < 3; ++i)
        dirOut[i] = (light->origin[i] - point[i]) / dist;
    float spot = 1.0f;
    if (!omni) {
        // dirOut points at the light, so light->dir has to point back towards the light, against
        // the beam, for lit points to score high.
        const float c = Vec3Dot(dirOut, light->dir);
        if (light->cosHalfFovOuter >= c)
            return false;
        // Here c lies strictly between outer and inner, so the divisor is positive. Outer 0.5,
        // inner 0.75 and c 0.625 give 0.5.
        if (c < light->cosHalfFovInner)
            spot = (c - light->cosHalfFovOuter) / (light->cosHalfFovInner - light->cosHalfFovOuter);
    }
    const float near = 1.0f - std::clamp(dist / reach, 0.0f, 1.0f);
    const float falloff = near * near * spot;
    for (int i = 0; i < 3; ++i)
        colorOut[i] = light->color[i] * falloff;
    return true;
}

void R_AccumulatePointLightBasis(const float color[3], const float dir[3], float accum[POINT_LIGHT_BASIS_COUNT][3])
{
    for (int n = 0; n < POINT_LIGHT_BASIS_COUNT; ++n) {
        const float w = Vec3Dot(g_pointLightBasis[n], dir);
        if (w > 0.0f)
            for (int i = 0; i < 3; ++i)
                accum[n][i] += color[i] * w;
    }
}

void R_AddPointLightBasis(const float accum[POINT_LIGHT_BASIS_COUNT][3], GfxLightGridSamples samples)
{
    for (int n = 0; n < POINT_LIGHT_BASIS_COUNT; ++n)
        for (int i = 0; i < 3; ++i)
            samples[n][i] += accum[n][i];
}

void R_TweakLightGridSamples(GfxLightGridSamples samples)
{
    const float intensity = Dvar_GetFloat(r_lightGridIntensity);
    const float power = Dvar_GetFloat(r_lightGridContrast) + 1.0f;
    // Negative values are raised to 0 first, as pow of a negative base with a fractional power is
    // NaN. Contrast 0 gives power 1 and leaves only the intensity scale.
    for (int n = 0; n < POINT_LIGHT_BASIS_COUNT; ++n)
        for (int i = 0; i < 3; ++i)
            samples[n][i] = std::pow(std::max(samples[n][i] * intensity, 0.0f), power);
}

void R_AddHeroLights(GfxLightGridSamples samples, const float *point)
{
    if (!Dvar_GetBool(r_heroLighting) || !point)
        return;
    // The tweak comes before the world check and before the lights are added, so it applies even
    // without hero lights and does not alter their colours.
    if (Dvar_GetBool(r_lightGridEnableTweaks))
        R_TweakLightGridSamples(samples);
    const GfxWorld *world = rgp.world;
    if (!world || !world->heroLightCount || !world->heroLights)
        return;
    const HeroLightWalk walk{world->heroLightCount, world->heroLightTree ? world->heroLightTreeCount : 0u,
                             world->heroLights, world->heroLightTree};
    float accum[POINT_LIGHT_BASIS_COUNT][3];
    if (WalkHeroLights(walk, point, accum))
        R_AddPointLightBasis(accum, samples);
}
