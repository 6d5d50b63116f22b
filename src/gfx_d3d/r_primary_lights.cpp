/*
 * Brings a map's lights into the world at load and fills the renderer's light records from them.
 * R_LoadPrimaryLights must run before R_LoadLightRegions, which sizes its array by the light
 * count. R_InitPrimaryLights then copies, checks and classifies each record, with the world's sun
 * written last. Hero-only lights are separate: they are sorted into a bounding-box tree, and their
 * records are then put in the tree's order. Malformed lumps drop the load.
 */
#include "gfx_d3d/r_primary_lights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_light.h"
#include "gfx_d3d/r_light_def.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/com_matrix.h"
#include "universal/memtrack.h"

namespace {

void *HunkBlock(uint64_t bytes, const char *label)
{
    return R_WorldHunkAlloc(bytes, label);
}

// Rejects infinities as well as NaN, since either would spoil later bounds and comparisons.
bool Finite(const float *v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// The sort moves these small entries instead of the full records; index remembers the disk
// position, so the records can follow afterwards.
struct HeroLight {
    float origin[3];
    float radius;
    uint32_t index;
};

// Builds node `node` over lights [first, first + n) of `order`; the bounds of that range.
void R_BuildHeroLightTree(std::vector<HeroLight> &lights, GfxHeroLightNode *nodes, uint32_t nodeCount, uint32_t node,
                          uint32_t first, uint32_t n, float *mins, float *maxs)
{
    // A single light takes no node. It only returns its box, and the parent names it directly.
    if (n == 1) {
        const HeroLight &l = lights[first];
        for (int a = 0; a < 3; ++a) {
            mins[a] = l.origin[a] - l.radius;
            maxs[a] = l.origin[a] + l.radius;
        }
        return;
    }
    // The split looks at origins alone; radii matter only for the boxes.
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a)
        lo[a] = hi[a] = lights[first].origin[a];
    for (uint32_t i = first + 1; i < first + n; ++i)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::fmin(lo[a], lights[i].origin[a]);
            hi[a] = std::fmax(hi[a], lights[i].origin[a]);
        }
    int axis = 0;
    // On equal extents the later axis wins: 10, 10 and 4 split along axis 1.
    for (int a = 1; a < 3; ++a)
        if (hi[a] - lo[a] >= hi[axis] - lo[axis])
            axis = a;
    // Only this node's range is reordered, so finished siblings keep their places. Stability keeps
    // lights with equal coordinates in their earlier order, which makes the tree repeatable.
    std::stable_sort(lights.begin() + first, lights.begin() + first + n,
                     [axis](const HeroLight &a, const HeroLight &b) { return a.origin[axis] < b.origin[axis]; });
    // The left side takes the odd light: five split into three and two. Ranges thus halve evenly
    // enough to fit the complete tree that R_LoadHeroOnlyLights allocates.
    const uint32_t half = (n + 1) / 2;
    float lmins[3], lmaxs[3], rmins[3], rmaxs[3];
    R_BuildHeroLightTree(lights, nodes, nodeCount, 2 * node + 1, first, half, lmins, lmaxs);
    R_BuildHeroLightTree(lights, nodes, nodeCount, 2 * node + 2, first + half, n - half, rmins, rmaxs);
    if (node >= nodeCount)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: hero light tree node %u of %u", node, nodeCount);
    GfxHeroLightNode &out = nodes[node];
    for (int a = 0; a < 3; ++a) {
        mins[a] = out.mins[a] = std::fmin(lmins[a], rmins[a]);
        maxs[a] = out.maxs[a] = std::fmax(lmaxs[a], rmaxs[a]);
    }
    // A child that is one light is stored as the complement of its position, so it is negative:
    // light 0 is -1 and light 5 is -6. Other children are node numbers, which are positive because
    // the root is nobody's child.
    out.left = half == 1 ? ~int32_t(first) : int32_t(2 * node + 1);
    out.right = n - half == 1 ? ~int32_t(first + half) : int32_t(2 * node + 2);
}

} // namespace

void R_LoadPrimaryLights(uint32_t bspVersion)
{
    // These versions get a fixed pair of lights with the sun second, without a look at the
    // records.
    if (bspVersion <= 14) {
        s_world.sunPrimaryLightIndex = 1;
        s_world.primaryLightCount = 2;
        return;
    }
    // The lights are the collision world's; without it none are known.
    if (!comWorld.isInUse || !comWorld.primaryLights) {
        s_world.sunPrimaryLightIndex = 0;
        s_world.primaryLightCount = 0;
        return;
    }
    s_world.primaryLightCount = comWorld.primaryLightCount;
    // The sun can only be record 1, and only if it is directional. Index 0 stands for no sun.
    s_world.sunPrimaryLightIndex =
        comWorld.primaryLightCount >= 2 && comWorld.primaryLights[1].type == GFX_LIGHT_TYPE_DIR ? 1 : 0;
    // Registers the definitions during loading; R_CopyPrimaryLight later asks for the same names
    // through the same cached call.
    for (uint32_t i = 0; i < comWorld.primaryLightCount; ++i)
        if (const char *defName = comWorld.primaryLights[i].defName; defName && defName[0])
            R_RegisterLightDefCached(defName);
}

namespace {

// A map light's values in the light record; the front end reads the same fields of the scene's
// lights.
void R_CopyPrimaryLight(const ComPrimaryLight &in, GfxLight *out)
{
    *out = GfxLight{};
    out->type = in.type;
    out->canUseShadowMap = in.flags1;
    out->lightVolumeIndex = in.exponent;
    out->flags3 = in.flags4;
    out->cullDist = int16_t(in.word2);
    out->flags6 = in.flags5;
    out->flags7 = in.flags6;
    std::memcpy(out->color, in.vecC, sizeof(out->color));
    std::memcpy(out->dir, in.vecA, sizeof(out->dir));
    std::memcpy(out->origin, in.vecB, sizeof(out->origin));
    out->radius = in.radius;
    out->cosHalfFovOuter = in.coneCosOuter;
    out->cosHalfFovInner = in.coneCosInner;
    out->cosHalfFovExpanded = in.coneCosExpanded;
    // The cleared record would hold index 0 here, so the unset value has to be written.
    out->spotShadowIndex = -1;
    out->coneParams[0] = in.rotationLimit;
    out->coneParams[1] = in.translationLimit;
    out->coneParams[2] = in.valueG;
    out->rotation = in.valueF;
    std::memcpy(out->shadingColor, in.vecC4, sizeof(out->shadingColor));
    // Derived from the radius, so code that changes the radius must change this too, as
    // R_GatePrimaryLight does. A radius of 300 gives 90000.
    out->rangeSquared = in.radius * in.radius;
    out->spotKind = in.valueE;
    out->attenuation[0] = in.nearDistance;
    out->attenuation[1] = in.farDistance;
    out->attenuation[2] = in.fadeStart;
    out->attenuation[3] = in.fadeEnd;
    // Sized by the source, unlike the other copies, so extra must be at least as large as vecD.
    std::memcpy(out->extra, in.vecD, sizeof(in.vecD));
    std::memcpy(out->params, in.matrix, sizeof(out->params));
    out->def = in.defName && in.defName[0] ? R_RegisterLightDefCached(in.defName) : nullptr;
}

// A map light the renderer cannot place lights nothing; one whose cone gives no spot shadow view
// (a spot of cosine 1, an omni light with the shadow flag) casts no shadow. Each says so once.
void R_GatePrimaryLight(GfxLight *light, uint32_t index)
{
    // A directional light skips both the placement test and the cone test.
    if (light->type == GFX_LIGHT_TYPE_DIR)
        return;
    // A light of no radius (the first record) is placed wherever it is.
    const bool placed = light->radius == 0.0f ? R_LightPlacementValid(light->origin, 1.0f)
                                              : R_LightPlacementValid(light->origin, light->radius);
    if (!placed) {
        Com_DPrintf(CON_CHANNEL_GFX, "Primary light %u lights nothing: origin or radius out of range\n", index);
        // The record is emptied but stays in its slot, so the indices of later lights do not
        // shift.
        std::memset(light->origin, 0, sizeof(light->origin));
        light->radius = 0.0f;
        light->rangeSquared = 0.0f;
        light->canUseShadowMap = 0;
    }
    // Comes after the placement test, which clears the flag, so an unplaced light is not reported
    // a second time.
    if (light->canUseShadowMap && !R_LightConeTakesShadow(*light)) {
        Com_DPrintf(CON_CHANNEL_GFX, "Primary light %u casts no shadow: its cone gives no shadow view\n", index);
        light->canUseShadowMap = 0;
    }
}

// Spot lights that never fade or never change shape take cheaper shading paths.
uint8_t R_ClassifySpotLight(const GfxLight &light)
{
    if (light.spotKind == 0.0f)
        return GFX_LIGHT_TYPE_SPOT_FIXED;
    // The comparisons are exact. A near distance and fade start of 10 with a far distance and fade
    // end of 500 qualify, provided flags7 is zero and spotKind is exactly 1.
    if (light.spotKind == 1.0f && light.attenuation[0] == light.attenuation[2] &&
        light.attenuation[1] == light.attenuation[3] && !light.flags7)
        return GFX_LIGHT_TYPE_SPOT_NO_FADE;
    return GFX_LIGHT_TYPE_SPOT;
}

} // namespace

// The caller's array must have room for world.primaryLightCount records. The result counts the
// spot lights by their final type.
GfxPrimaryLightKinds R_InitPrimaryLights(GfxLight *lights)
{
    ASSERT(rgp.world);
    const GfxWorld &world = *rgp.world;
    GfxPrimaryLightKinds kinds{};
    // The collision world holds the records; a world without them has none to copy.
    const uint32_t count =
        comWorld.isInUse && comWorld.primaryLights ? std::min(world.primaryLightCount, comWorld.primaryLightCount) : 0;
    // Slots the collision world has no record for are cleared, so no stale light remains in them.
    for (uint32_t i = count; i < world.primaryLightCount; ++i)
        lights[i] = GfxLight{};
    for (uint32_t i = 0; i < count; ++i) {
        GfxLight &light = lights[i];
        R_CopyPrimaryLight(comWorld.primaryLights[i], &light);
        // Runs before the spot setup, while the type is still the map's own and not yet a
        // specialised one.
        R_GatePrimaryLight(&light, i);
        if (light.type != GFX_LIGHT_TYPE_SPOT)
            continue;
        Mat4x4FromAxisAngle(light.dir, light.rotation, light.cookieMatrix);
        R_SetSpotConeControls(&light, 0.0f);
        light.type = R_ClassifySpotLight(light);
        // Plain spot lights count at index 0, so the specialised types must be numbered above
        // GFX_LIGHT_TYPE_SPOT.
        ++kinds.counts[light.type - GFX_LIGHT_TYPE_SPOT];
    }
    // Done after the loop, because the copy from the map record would otherwise overwrite the
    // world's sun.
    if (world.sunPrimaryLightIndex && world.sunLight && world.sunPrimaryLightIndex < world.primaryLightCount)
        lights[world.sunPrimaryLightIndex] = *world.sunLight;
    return kinds;
}

void R_LoadLightRegions()
{
    uint32_t regionCount = 0, hullCount = 0, axisCount = 0;
    const auto *counts = static_cast<const uint8_t *>(Com_GetBspLump(LUMP_LIGHT_REGIONS, 1, &regionCount));
    const auto *hulls = static_cast<const uint8_t *>(
        Com_GetBspLump(LUMP_LIGHT_REGION_HULLS, GFX_LIGHT_REGION_HULL_DISK_SIZE, &hullCount));
    const auto *axes = static_cast<const uint8_t *>(
        Com_GetBspLump(LUMP_LIGHT_REGION_AXES, sizeof(GfxLightRegionAxis), &axisCount));
    // Taken from R_LoadPrimaryLights, so regions and lights share one index.
    const uint32_t lights = s_world.primaryLightCount;
    s_world.lightRegion =
        static_cast<GfxLightRegion *>(HunkBlock(uint64_t(lights) * sizeof(GfxLightRegion), "R_LoadLightRegions"));
    // A map without regions leaves every light unbounded.
    if (!regionCount && !hullCount && !axisCount)
        return;
    if (regionCount != lights)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: %u light regions for %u primary lights in %s", regionCount, lights,
                  s_world.name);
    auto *outHulls = static_cast<GfxLightRegionHull *>(
        HunkBlock(uint64_t(hullCount) * sizeof(GfxLightRegionHull), "R_LoadLightRegionHulls"));
    auto *outAxes = static_cast<GfxLightRegionAxis *>(
        HunkBlock(uint64_t(axisCount) * sizeof(GfxLightRegionAxis), "R_LoadLightRegionAxes"));
    if (axisCount) {
        std::memcpy(outAxes, axes, size_t(axisCount) * sizeof(GfxLightRegionAxis));
        // Reads the whole array as plain floats, five to an axis: three for the direction, then
        // the midpoint and half size. The struct must keep that shape without padding.
        if (!Finite(&outAxes[0].dir[0], size_t(axisCount) * 5))
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: light region axis that is not a number in %s", s_world.name);
    }
    // Hulls and axes have no stored start positions; each region takes the next ones in turn.
    // Counts of 2, 0 and 1 give region 0 hulls 0 and 1, region 1 none, and region 2 hull 2.
    uint32_t usedHulls = 0, usedAxes = 0;
    for (uint32_t r = 0; r < regionCount; ++r) {
        GfxLightRegion &region = s_world.lightRegion[r];
        region.hullCount = counts[r];
        if (uint64_t(usedHulls) + region.hullCount > hullCount)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: light region %u has hulls past the %u hulls in %s", r, hullCount,
                      s_world.name);
        region.hulls = region.hullCount ? outHulls + usedHulls : nullptr;
        for (uint32_t h = 0; h < region.hullCount; ++h) {
            const uint8_t *in = hulls + size_t(usedHulls + h) * GFX_LIGHT_REGION_HULL_DISK_SIZE;
            GfxLightRegionHull &hull = outHulls[usedHulls + h];
            // A disk hull is nine midpoints, nine half sizes and an axis count at byte 72. The
            // fields are copied one by one because the hull in memory also holds a pointer.
            std::memcpy(hull.kdopMidPoint, in, 36);
            std::memcpy(hull.kdopHalfSize, in + 36, 36);
            std::memcpy(&hull.axisCount, in + 72, 4);
            // The axis count is a full 32-bit value from the map, so the sum is made in 64 bits,
            // where it cannot wrap past the limit.
            if (!Finite(hull.kdopMidPoint, 9) || !Finite(hull.kdopHalfSize, 9) ||
                uint64_t(usedAxes) + hull.axisCount > axisCount)
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: light region hull %u is malformed in %s", usedHulls + h,
                          s_world.name);
            hull.axes = hull.axisCount ? outAxes + usedAxes : nullptr;
            usedAxes += hull.axisCount;
        }
        usedHulls += region.hullCount;
    }
    // Leftover hulls or axes mean the counts disagree with the lumps, so they are as much an error
    // as too few.
    if (usedHulls != hullCount || usedAxes != axisCount)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: light regions use %u of %u hulls and %u of %u axes in %s", usedHulls,
                  hullCount, usedAxes, axisCount, s_world.name);
}

// A separating-axis test: the box, with centre c relative to the light and half sizes h, is
// outside once its span along one direction misses the hull's. Not every possible direction is
// tried, so false means only that no gap was found, and a box near an edge may be kept needlessly.
bool R_BoxOutsideLightRegionHull(const GfxLightRegionHull *hull, const float *c, const float *h)
{
    const float *mid = hull->kdopMidPoint;
    const float *half = hull->kdopHalfSize;
    // The directions are the three axes and the sums and differences of each pair. They are not
    // normalised, so the hull's midpoints and half sizes must be in the same units.
    const float d[9] = {c[0], c[1], c[2], c[0] + c[1], c[0] - c[1], c[0] + c[2], c[0] - c[2], c[1] + c[2], c[1] - c[2]};
    // A box reaches equally far along a sum and a difference, hence the repeated entries.
    const float e[9] = {h[0], h[1], h[2], h[0] + h[1], h[0] + h[1], h[0] + h[2], h[0] + h[2], h[1] + h[2], h[1] + h[2]};
    for (int k = 0; k < 9; ++k)
        if (std::fabs(d[k] - mid[k]) >= half[k] + e[k])
            return true;
    for (uint32_t i = 0; i < hull->axisCount; ++i) {
        const GfxLightRegionAxis &axis = hull->axes[i];
        const float dist = axis.dir[0] * c[0] + axis.dir[1] * c[1] + axis.dir[2] * c[2];
        // The box's reach along a free direction uses absolute components, so the sign of the
        // direction does not matter.
        const float reach = std::fabs(axis.dir[0]) * h[0] + std::fabs(axis.dir[1]) * h[1] +
                            std::fabs(axis.dir[2]) * h[2] + axis.halfSize;
        if (std::fabs(dist - axis.midPoint) >= reach)
            return true;
    }
    return false;
}

bool R_CullBoxByLightRegion(const GfxLightRegion *region, const float *lightOrigin, const float *boxCentre,
                            const float *boxHalfSize)
{
    // A light without hulls is unbounded, so nothing is culled by it.
    if (!region->hullCount)
        return false;
    const float c[3] = {boxCentre[0] - lightOrigin[0], boxCentre[1] - lightOrigin[1], boxCentre[2] - lightOrigin[2]};
    // The region is the union of its hulls, so a box is culled only when it is outside each of
    // them. The hulls are stored relative to the light, hence the shifted centre.
    for (uint32_t i = 0; i < region->hullCount; ++i)
        if (!R_BoxOutsideLightRegionHull(&region->hulls[i], c, boxHalfSize))
            return false;
    return true;
}

void R_LoadHeroOnlyLights(uint32_t bspVersion)
{
    // Cleared first, so the early returns leave a world without hero lights rather than values
    // from an earlier map.
    s_world.heroLightCount = 0;
    s_world.heroLightTreeCount = 0;
    s_world.heroLights = nullptr;
    s_world.heroLightTree = nullptr;
    if (bspVersion < 45)
        return;
    uint32_t count = 0;
    const auto *disk = static_cast<const uint8_t *>(Com_GetBspLump(LUMP_HERO_ONLY_LIGHTS, GFX_HERO_LIGHT_SIZE, &count));
    if (!count)
        return;
    // This limit also keeps the doubling below from wrapping to zero and never ending.
    if (count > 0x100000)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: %u hero-only lights in %s", count, s_world.name);
    // Rounds the count up to a power of two and takes one off, the inner nodes of a complete
    // binary tree: 5 lights give 8 - 1 = 7 nodes, and 1 light gives none. Some nodes may stay
    // unused.
    uint32_t treeCount = 1;
    while (treeCount < count)
        treeCount <<= 1;
    treeCount -= 1;
    auto *out = static_cast<uint8_t *>(HunkBlock(uint64_t(count) * GFX_HERO_LIGHT_SIZE, "R_LoadHeroOnlyLights"));
    std::vector<HeroLight> lights(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t *rec = out + size_t(i) * GFX_HERO_LIGHT_SIZE;
        // Bytes 1 to 3 of the disk record are not carried over.
        rec[0] = disk[size_t(i) * GFX_HERO_LIGHT_SIZE];
        std::memcpy(rec + 4, disk + size_t(i) * GFX_HERO_LIGHT_SIZE + 4, GFX_HERO_LIGHT_SIZE - 4);
        HeroLight &l = lights[i];
        // The origin is at bytes 28 to 39 of the record and the radius at bytes 40 to 43.
        std::memcpy(l.origin, rec + 28, 12);
        std::memcpy(&l.radius, rec + 40, 4);
        l.index = i;
        if (!Finite(l.origin, 3) || !std::isfinite(l.radius))
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: hero-only light %u has values that are not numbers in %s", i,
                      s_world.name);
    }
    s_world.heroLightCount = count;
    s_world.heroLights = out;
    s_world.heroLightTreeCount = treeCount;
    // A single light needs no tree, and heroLightTree stays null.
    if (!treeCount)
        return;
    auto *nodes = static_cast<GfxHeroLightNode *>(
        HunkBlock(uint64_t(treeCount) * sizeof(GfxHeroLightNode), "R_LoadHeroOnlyLights"));
    float mins[3], maxs[3];
    // This call also sorts lights, and the reordering below depends on that. The root's box is
    // returned but not used here.
    R_BuildHeroLightTree(lights, nodes, treeCount, 0, 0, count, mins, maxs);
    s_world.heroLightTree = reinterpret_cast<uint8_t *>(nodes);
    // The tree names lights in their sorted order.
    const std::vector<uint8_t> diskOrder(out, out + size_t(count) * GFX_HERO_LIGHT_SIZE);
    // Position i receives the record the sort put there: if lights[0].index is 3, disk record 3
    // moves to the front, where the leaf value -1 finds it. Reading from a copy keeps records from
    // being overwritten before they are moved.
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(out + size_t(i) * GFX_HERO_LIGHT_SIZE, diskOrder.data() + size_t(lights[i].index) * GFX_HERO_LIGHT_SIZE,
                    GFX_HERO_LIGHT_SIZE);
}
