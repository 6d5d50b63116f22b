/*
 * Picks the dynamic lights a view draws and supplies the geometry that spot lights need for
 * shadows and culling. R_DpvsCullAddedLights has to run first, because R_GetVisibleDLights skips
 * lights by the flags it leaves in the scene. The lights that remain are merged when they nearly
 * coincide, then cut to the r_dlightLimit most important by a partial sort around a shared compare
 * origin. The spot helpers share two conventions: a light shines along the negative of its dir,
 * and its depth range comes from one function.
 */
#include "gfx_d3d/r_light.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_scene.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"

namespace {

// Shared by every compare, so it must be set before R_LightCompare or R_PartialSortLights runs and
// must not change during a sort.
float s_compareOrigin[3];

void SetPlane(const float normal[3], const float point[3], float plane[4])
{
    Vec3Copy(normal, plane);
    plane[3] = -Vec3Dot(normal, point);
}

} // namespace

void R_SetLightCompareOrigin(const float origin[3])
{
    Vec3Copy(origin, s_compareOrigin);
}

// Spots rank before omnis; within a type the smaller distance relative to radius wins.
// Cross-multiplying the squares avoids a division: distance 100 with radius 50 (ratio 2) loses to
// distance 300 with radius 200 (ratio 1.5), as 90000 * 2500 is less than 10000 * 40000. Equal
// lights give true both ways, so this is not a strict ordering fit for std::sort.
bool R_LightCompare(const GfxLight *light0, const GfxLight *light1)
{
    ASSERT(light0->type == GFX_LIGHT_TYPE_OMNI || light0->type == GFX_LIGHT_TYPE_SPOT);
    ASSERT(light1->type == GFX_LIGHT_TYPE_OMNI || light1->type == GFX_LIGHT_TYPE_SPOT);
    if (light0->type != light1->type)
        return light0->type == GFX_LIGHT_TYPE_SPOT;
    const float d0 = Vec3DistanceSq(s_compareOrigin, light0->origin);
    const float d1 = Vec3DistanceSq(s_compareOrigin, light1->origin);
    return d1 * light0->radius * light0->radius >= d0 * light1->radius * light1->radius;
}

// A quickselect: each round partitions around a[0] and goes on only in the part that contains the
// keepCount boundary. With ranks 3 1 5 2 4 and keepCount 2, the first round gives 3 1 2 | 5 4, the
// second works on the first three and leaves 2 1 in front.
void R_PartialSortLights(const GfxLight **a, int lightCount, int keepCount)
{
    ASSERT((lightCount > keepCount));
    ASSERT((keepCount >= 1));
    for (;;) {
        const GfxLight *pivot = a[0];
        int bot = 0;
        int top = lightCount;
        for (;;) {
            for (++bot; bot < top && R_LightCompare(a[bot], pivot); ++bot) {
            }
            for (--top; top >= bot && R_LightCompare(pivot, a[top]); --top) {
            }
            if (bot > top)
                break;
            ASSERT((top >= bot));
            std::swap(a[bot], a[top]);
        }
        ASSERT((bot == top + 1));
        // No light ranked below the pivot, so the split would not shrink the range and the loop
        // would never end. Moving the pivot to the back and splitting before it guarantees
        // progress.
        if (bot == lightCount) {
            std::swap(a[0], a[top]);
            --bot;
        }
        if (bot == keepCount)
            return;
        ASSERT((lightCount > bot));
        // The whole front part is kept, so the search moves on to the rest with that many fewer to
        // find.
        if (bot < keepCount) {
            a += bot;
            lightCount -= bot;
            keepCount -= bot;
        } else {
            lightCount = bot;
        }
    }
}

int R_GetVisibleDLights(const float viewOrigin[3], GfxLight *out)
{
    const int added = scene.addedLightCount.load();
    ASSERT(((added <= MAX_ADDED_DLIGHTS)));
    // The order array points into this static storage, so two calls must not overlap.
    static GfxLight kept[MAX_ADDED_DLIGHTS];
    int visibleCount = 0;
    for (int i = 0; i < added && i < MAX_ADDED_DLIGHTS; ++i) {
        if (scene.addedLightCulled[i])
            continue;
        ASSERT(((visibleCount <= MAX_ADDED_DLIGHTS)));
        const GfxLight &light = scene.addedLight[i];
        int merged = -1;
        for (int j = 0; j < visibleCount; ++j) {
            const GfxLight &other = kept[j];
            // Near means less than 10 units apart, written as a squared distance below 100, with
            // radii that differ by less than 10.
            if (other.type == GFX_LIGHT_TYPE_OMNI && std::fabs(other.radius - light.radius) < 10.0f &&
                Vec3DistanceSq(other.origin, light.origin) < 100.0f) {
                merged = j;
                break;
            }
        }
        if (merged < 0) {
            kept[visibleCount++] = light;
            continue;
        }
        GfxLight &into = kept[merged];
        for (int k = 0; k < 3; ++k) {
            // Each merge averages with the running result, so the order matters: x of 0 and 8
            // gives 4, and a third light at 10 then gives 7, not the mean of 6.
            into.origin[k] = (into.origin[k] + light.origin[k]) * 0.5f;
            into.shadingColor[k] += light.shadingColor[k];
        }
        into.radius = std::max(into.radius, light.radius);
    }
    const GfxLight *order[MAX_ADDED_DLIGHTS];
    for (int i = 0; i < visibleCount; ++i)
        order[i] = &kept[i];
    const int visibleLimit = Dvar_GetInt(r_dlightLimit);
    ASSERT(((visibleLimit <= GFX_MAX_VISIBLE_DLIGHTS)));
    int count = visibleCount;
    // R_PartialSortLights requires more lights than it keeps and at least one to keep. When the
    // lights fit the limit they stay in scene order; a limit of zero or less returns none.
    if (count > visibleLimit && visibleLimit > 0) {
        R_SetLightCompareOrigin(viewOrigin);
        R_PartialSortLights(order, count, visibleLimit);
        count = visibleLimit;
    } else if (visibleLimit <= 0) {
        count = 0;
    }
    for (int i = 0; i < count; ++i)
        out[i] = *order[i];
    return count;
}

bool R_LightPlacementValid(const float origin[3], float radius)
{
    for (int i = 0; i < 3; ++i) {
        // Written as a negated comparison so that a NaN coordinate is rejected too.
        if (!(std::fabs(origin[i]) <= GFX_LIGHT_REACH))
            return false;
    }
    return std::isfinite(radius) && radius > 0.0f;
}

bool R_LightConeTakesShadow(const GfxLight &light)
{
    // The shadow view's axes come from the direction (Vec3Perpendicular asserts it is a unit one).
    return light.cosHalfFovOuter > 0.0f && light.cosHalfFovOuter < 1.0f && Vec3IsNormalized(light.dir);
}

// With nearOffset 0, radius 300 gives 1 to 300, while radius 0.5 gives 1 to 2.
void R_SpotShadowDepthRange(const GfxLight &light, float nearOffset, float *zNear, float *zFar)
{
    *zNear = nearOffset + 1.0f;
    // A light smaller than its own near distance still gets a depth range.
    *zFar = std::max(light.radius, *zNear + 1.0f);
}

void R_SetSpotConeControls(GfxLight *light, float nearOffset)
{
    float zNear;
    float zFar;
    R_SpotShadowDepthRange(*light, nearOffset, &zNear, &zFar);
    SpotConeControls(light->cosHalfFovOuter, zNear, zFar, light->coneControls);
}

void R_GetPerpendicularBasis(const GfxLight *light, float first[3], float second[3])
{
    const float *dir = light->dir;
    // Finds the axis along which dir is shortest. Crossing with an axis nearly parallel to dir
    // would give a vector too short to normalize reliably.
    int axis = std::fabs(dir[0]) > std::fabs(dir[1]) ? 1 : 0;
    if (std::fabs(dir[2]) < std::fabs(dir[axis]))
        axis = 2;
    float e[3] = {0.0f, 0.0f, 0.0f};
    e[axis] = 1.0f;
    Vec3Cross(dir, e, second);
    Vec3Normalize(second);
    Vec3Cross(second, dir, first);
    Vec3Normalize(first);
}

void R_GetSpotLightCullPlanes(const GfxLight *light, float nearDist, float planes[6][4])
{
    const float c = light->cosHalfFovOuter;
    const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    float u[2][3];
    R_GetPerpendicularBasis(light, u[0], u[1]);
    const float *dir = light->dir;
    float point[3];
    Vec3Mad(light->origin, -nearDist, dir, point);
    SetPlane(dir, point, planes[0]);
    for (int side = 0; side < 4; ++side) {
        // Sides run +first, +second, -first, -second. Tilting each axis by the half-angle makes
        // the plane touch the cone: cosine 0.6 gives 0.6 * axis + 0.8 * dir, still of unit length.
        // Together they form a square pyramid around the cone.
        const float sign = side < 2 ? 1.0f : -1.0f;
        const float *axis = u[side & 1];
        float normal[3];
        for (int k = 0; k < 3; ++k)
            normal[k] = sign * axis[k] * c + dir[k] * s;
        SetPlane(normal, light->origin, planes[1 + side]);
    }
    float back[3];
    Vec3Scale(dir, -1.0f, back);
    Vec3Mad(light->origin, -light->radius, dir, point);
    SetPlane(back, point, planes[5]);
}

void R_DpvsCullAddedLights()
{
    const PixNamedEventScope event("lights partition");
    const int count = std::min(scene.addedLightCount.load(), static_cast<int>(MAX_ADDED_DLIGHTS));
    const DpvsViewState &view = dpvsGlob.views[scene.dpvs.localClientNum][SCENE_VIEW_CAMERA];
    for (int i = 0; i < count; ++i) {
        const GfxLight &light = scene.addedLight[i];
        uint8_t culled = 0;
        for (int p = 0; p < view.frustumPlaneCount; ++p) {
            const DpvsClipPlane &plane = view.frustumPlanes[p];
            // These planes face inward, opposite to the spot planes above. With a plane value of
            // -50, radius 40 is culled and radius 60 is kept. A sphere is dropped only when wholly
            // behind a single plane, so one near a frustum corner may stay.
            if (Vec3Dot(plane.normal, light.origin) + plane.dist < -light.radius)
                culled = 1;
        }
        scene.addedLightCulled[i] = culled;
    }
}
