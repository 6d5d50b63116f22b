#include "gfx_d3d/rb_services_scene.h"

#include <cstring>

#include "gfx_d3d/rb_scene.h"

namespace {

constexpr int kTimerNames = 32;
const char *s_timerNames[kTimerNames];
int s_timerCounts[kTimerNames];

} // namespace

void RB_Draw3DInternal(GfxViewInfo *viewInfo)
{
    RB_StandardDrawCommands(viewInfo);
}

void RB_DrawSunShadowMaps(GfxBackEndData *, const GfxViewInfo *) {}
void RB_DrawSpotShadowMaps(GfxBackEndData *, const GfxViewInfo *) {}
void RB_DrawDepthPrepass(GfxBackEndData *, const GfxViewInfo *) {}
void RB_SSAO(const GfxViewInfo *) {}
void RB_ApplyPostEffects(const GfxViewInfo *) {}
void RB_DrawSunAndSky(const GfxViewInfo *) {}
void RB_DrawCoronas(const GfxViewInfo *) {}
void RB_OcclusionQueries(int) {}
void RB_UI3D_RenderToTexture(const GfxViewInfo *) {}

void RB_BeginGpuTimer(const char *name)
{
    for (int i = 0; i < kTimerNames; ++i) {
        if (!s_timerNames[i])
            s_timerNames[i] = name;
        if (!std::strcmp(s_timerNames[i], name)) {
            ++s_timerCounts[i];
            return;
        }
    }
}

void RB_EndGpuTimer() {}

int RB_GpuTimerCount(const char *name)
{
    for (int i = 0; i < kTimerNames && s_timerNames[i]; ++i) {
        if (!std::strcmp(s_timerNames[i], name))
            return s_timerCounts[i];
    }
    return 0;
}

void RB_ResetGpuTimers()
{
    for (int i = 0; i < kTimerNames; ++i) {
        s_timerNames[i] = nullptr;
        s_timerCounts[i] = 0;
    }
}
