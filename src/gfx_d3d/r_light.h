#pragma once
// Dynamic lights of a view: the scene's added lights merged (omni lights on top of each other
// become one), limited to the most important few, and the cull planes of a spot light's cone.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

struct DpvsClipPlane;

enum : int {
    GFX_MAX_VISIBLE_DLIGHTS = 4,
};

// A light's place as the renderer takes it from the map, an effect or a script: an origin within
// GFX_LIGHT_REACH on every axis (the importance compare squares distances) and a positive finite
// radius.
constexpr float GFX_LIGHT_REACH = 1048576.0f;
bool R_LightPlacementValid(const float origin[3], float radius);
// Whether a light's cone gives the spot shadow view it would be drawn with: a direction of unit
// length (Vec3IsNormalized) and the cosine of its outer half-angle strictly between 0 and 1.
bool R_LightConeTakesShadow(const GfxLight &light);
// The depth range of a spot light's shadow view: its near plane one unit past nearOffset (the
// start distance of a scene spot, 0 for a map light), its far plane at the radius and at least
// one unit behind the near one.
void R_SpotShadowDepthRange(const GfxLight &light, float nearOffset, float *zNear, float *zFar);
// The light's cone controls from its outer cone and that depth range.
void R_SetSpotConeControls(GfxLight *light, float nearOffset);

// The view's kept lights into out (at most r_dlightLimit); compares by distance from viewOrigin.
int R_GetVisibleDLights(const float viewOrigin[3], GfxLight *out);
// True when light0 is at least as important as light1 seen from the compare origin.
bool R_LightCompare(const GfxLight *light0, const GfxLight *light1);
void R_SetLightCompareOrigin(const float origin[3]);
// Moves the keepCount most important lights to the front (not sorted among themselves).
void R_PartialSortLights(const GfxLight **lights, int lightCount, int keepCount);
void R_GetPerpendicularBasis(const GfxLight *light, float first[3], float second[3]);
// Near, four sides, far; a point is outside a plane when normal.p + dist > 0.
void R_GetSpotLightCullPlanes(const GfxLight *light, float nearDist, float planes[6][4]);
// Per added light: 1 when its sphere lies outside the camera frustum.
void R_DpvsCullAddedLights();
