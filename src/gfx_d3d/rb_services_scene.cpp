#include "gfx_d3d/rb_services_scene.h"

#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_sun.h"

void RB_SSAO(const GfxViewInfo *) {}

// The sun's flare, blind and glare are the one screen effect drawn until the chain exists.
void RB_ApplyPostEffects(const GfxViewInfo *viewInfo)
{
    RB_DrawSunPostEffects(viewInfo, viewInfo->localClientNum, 1.0f);
}

void RB_UI3D_RenderToTexture(const GfxViewInfo *) {}
