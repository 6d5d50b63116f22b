#include "gfx_d3d/r_services_rope.h"

#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_rope_render.h"

static_assert(int(R_MAX_ROPES_PER_FRAME) == int(GFX_MAX_ROPES));

bool R_CullSegmentByFrustum(int localClientNum, const vec3_t start, const vec3_t end, float margin)
{
    if (localClientNum < 0 || localClientNum >= GFX_MAX_CLIENT_VIEWS_DPVS)
        return true;
    // The view's planes face inwards: the frustum grown by the margin culls only a segment lying
    // further than the margin outside one plane, so a rope close in front of the eye stays.
    return R_IsSegmentOutsideView(localClientNum, start, end, -margin);
}

uint32_t R_BoxVisibleInViews(const vec3_t mins, const vec3_t maxs, int localClientNum)
{
    return R_CullRope(mins, maxs, localClientNum);
}

Material *R_GetWorldRopeMaterial()
{
    // The world record carries no rope data (R_GetWorldRopes), so no material of its own.
    return nullptr;
}

bool R_AddRopeToScene(const GfxRopeEntry &entry)
{
    // The rope keeps its handle in a 32-bit word; the list holds a pointer to its 16-bit half.
    GfxRope rope{};
    rope.startThickness = entry.halfWidth[0];
    rope.endThickness = entry.halfWidth[1];
    rope.material = entry.material;
    rope.segmentCount = entry.segmentCount;
    rope.points = entry.points;
    rope.lightingHandle = reinterpret_cast<uint16_t *>(entry.lightingHandle);
    rope.lightingInfo.primaryLightIndex = 255;
    rope.visibilityBits = entry.viewBits;
    return R_AddRope(&rope);
}
