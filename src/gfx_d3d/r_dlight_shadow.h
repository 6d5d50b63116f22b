#pragma once
// The shadow casters of the frame's dynamic spot shadow (the spot light a view leads with): world
// surfaces, static models and scene objects inside the light's cone, each into its stage of the
// light's spot-shadow tile. Also the light definitions every frame's lights start from.
#include <cstdint>

struct GfxLight;
struct GfxSurface;

// The world's cast flags of a static surface and of a static model (false past the world's).
bool R_SurfaceCastsShadow(int surfIndex);
bool R_StaticModelCastsShadow(int smodelIndex);
// The casting static surfaces and static models in the light's box (origin +- radius) and
// inside the planes (positive outside), at most size of them.
int R_DynamicSpotShadowSurfaces(const GfxLight *light, const float (*planes)[4], GfxSurface **out, int size);
int R_DynamicSpotShadowStaticModels(const GfxLight *light, const float (*planes)[4], uint16_t *out, int size);

// Each pass takes the view's first visible light and count (above 0); a light that is not a spot
// light, or a frame without a dynamic spot shadow, adds nothing.
void R_AddDynamicSpotShadowBsp(const GfxLight *light, int visibleCount);
void R_AddDynamicSpotShadowStaticModels(int lodSlot, const GfxLight *light, int visibleCount);
void R_AddDynamicSpotShadowEntities(const GfxLight *light, int visibleCount);
void R_SortDynamicSpotShadowStaticModels(const GfxLight *light, int visibleCount);
void R_SortDynamicSpotShadowEntities(const GfxLight *light, int visibleCount);

// Worker bodies of "r_add_bsp_dlight" and "r_add_smodels_dlight" (GfxWorkerCmdEmit).
void R_AddBspDLightCmd(void *data);
void R_AddSModelsDLightCmd(void *data);

// The default light definition ("mrt") of the scene's added lights.
void R_InitDefaultLightDefs();
