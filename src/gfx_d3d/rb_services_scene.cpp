#include "gfx_d3d/rb_services_scene.h"

#include "gfx_d3d/rb_scene.h"

void RB_Draw3DInternal(GfxViewInfo *viewInfo)
{
    RB_StandardDrawCommands(viewInfo);
}

void RB_DrawSunAndSky(const GfxViewInfo *) {}
void RB_DrawCoronas(const GfxViewInfo *) {}
void RB_OcclusionQueries(int) {}
void RB_DrawSunPostEffects(const GfxViewInfo *, int, float) {}

