/*
 * Draws debug shapes for the lights of a view: boxes, lines and axes added to the frame's debug
 * globals. R_DrawViewLightDebug is the entry point; it reads the light lists and the sun from
 * frontEndDataOut, so those must be filled first. Dvars switch the sun, the outdoor bounds and the
 * primary lights separately. The sun marker alone keeps state between calls.
 */
#include "gfx_d3d/r_view_constants_debug.h"

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_volumes.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"

namespace {

// True while s_sunAnchor holds a placed marker; both outlive the frame and are shared by all
// views.
bool s_sunAnchorSet;
float s_sunAnchor[3];

// half is half an edge, so 5 draws a box 10 units wide.
void Box(const float centre[3], float half, const float color[4])
{
    const float mins[3] = {centre[0] - half, centre[1] - half, centre[2] - half};
    const float maxs[3] = {centre[0] + half, centre[1] + half, centre[2] + half};
    R_AddDebugBox(R_GetFrameDebugGlobals(), mins, maxs, color);
}

} // namespace

void R_DrawLightBox(const GfxLight *light, const GfxViewInfo *viewInfo, const float color[4], bool brief)
{
    Box(light->origin, brief ? 9.0f : 10.0f, color);
    if (brief)
        return;
    const float scale = viewInfo->postFxInfo.hdrScale;
    const float lineColor[4] = {light->color[0] * scale, light->color[1] * scale, light->color[2] * scale, 1.0f};
    float end[3];
    // A spot light's line runs 20 units from its origin against its direction; other types get a
    // line to the viewer.
    if (light->type == GFX_LIGHT_TYPE_SPOT)
        Vec3Mad(light->origin, -20.0f, light->dir, end);
    else
        Vec3Copy(viewInfo->viewParms.origin, end);
    R_AddDebugLine(R_GetFrameDebugGlobals(), light->origin, end, lineColor, 0);
    // lightVolumeIndex is one-based with 0 for none, hence the - 1. The half size of 11 keeps this
    // box visible around the one of 10.
    if (light->lightVolumeIndex && R_IsPointInLightVolume(light->origin, light->lightVolumeIndex - 1))
        Box(light->origin, 11.0f, color);
}

void R_DrawSunDirection(const float axis[3][3], const float origin[3])
{
    if (!Dvar_GetBool(r_showSunDirectionDebug)) {
        s_sunAnchorSet = false;
        return;
    }
    // The marker is placed 100 units ahead of the view once and then stays put while the camera
    // moves. Switching the dvar off and on places it anew.
    if (!s_sunAnchorSet) {
        Vec3Mad(origin, 100.0f, axis[0], s_sunAnchor);
        s_sunAnchorSet = true;
    }
    static const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    float end[3];
    Vec3Mad(s_sunAnchor, 200.0f, frontEndDataOut->sunLight.dir, end);
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    R_AddDebugLine(debug, s_sunAnchor, end, yellow, 0);
    Box(s_sunAnchor, 5.0f, yellow);
    static const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    R_AddDebugAxis(debug, s_sunAnchor, axes, 40.0f, 0);
}

void R_DrawOutdoorBounds()
{
    const GfxWorld *world = rgp.world;
    if (!Dvar_GetBool(r_showOutdoorVolumeDebug) || !world || !world->outdoorBoundsCount || !world->outdoorBounds)
        return;
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Only the first bounds entry is drawn: its floats 0 to 2 are the minimum corner and 3 to 5
    // the maximum.
    R_AddDebugBox(R_GetFrameDebugGlobals(), &world->outdoorBounds[0][0], &world->outdoorBounds[0][3], white);
}

void R_DrawViewLightDebug(const GfxViewInfo *viewInfo)
{
    // Called ahead of the primary-light check because it has its own dvar and must also run while
    // that is off, to release the marker.
    R_DrawSunDirection(viewInfo->viewParms.axis, viewInfo->viewParms.origin);
    R_DrawOutdoorBounds();
    if (!Dvar_GetBool(r_debugShowPrimaryLights))
        return;
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GfxBackEndData *data = frontEndDataOut;
    for (int i = 0; i < data->shadowableLightCount; ++i)
        R_DrawLightBox(&data->shadowableLights[i], viewInfo, white, false);
    for (int i = 0; i < data->spotShadowCount; ++i) {
        // A shadow entry may have no light and is then skipped.
        if (data->spotShadows[i].light)
            Box(data->spotShadows[i].light->origin, 9.0f, white);
    }
}
