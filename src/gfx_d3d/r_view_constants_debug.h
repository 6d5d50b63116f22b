#pragma once
// Debug drawing of a view's lights and its sun direction.
struct GfxLight;
struct GfxViewInfo;

// A box around the light (half size 9 brief, else 10) and, when not brief, a line of its colour
// at the view's HDR scale toward it and a box of half size 11 when it lies in a restricting
// light volume.
void R_DrawLightBox(const GfxLight *light, const GfxViewInfo *viewInfo, const float color[4], bool brief);
// With r_showSunDirectionDebug: the sun direction from a point anchored 100 units ahead of the view
// the first time it is shown.
void R_DrawSunDirection(const float axis[3][3], const float origin[3]);
// With r_showOutdoorVolumeDebug: the world's outdoor bounds (the first record the map gives).
void R_DrawOutdoorBounds();
// The view's light debug displays: the sun direction, the outdoor bounds, and with r_debugShowPrimaryLights every
// shadowable light and a box around each spot shadow's light.
void R_DrawViewLightDebug(const GfxViewInfo *viewInfo);
