#include "cgame_mp/cg_services_hud_mp.h"

#include <cstring>

#include "cgame/cg_local.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_controls.h"
#include "client/cl_services_ui.h"
#include "client/client.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

namespace {

CgHudGlobals s_hudGlobals[MAX_LOCAL_CLIENTS];

// A fade's progress in [0, 1) while it runs, else -1.
float RunningFraction(int time, int startTime, int duration)
{
    if (duration <= 0 || time - startTime >= duration)
        return -1.0f;
    const int elapsed = time - startTime > 0 ? time - startTime : 0;
    return static_cast<float>(elapsed) / static_cast<float>(duration);
}

} // namespace

CgHudGlobals *CG_GetHudGlobals(int localClientNum)
{
    if (!cgArray || localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return nullptr;
    return &s_hudGlobals[localClientNum];
}

void CG_ClearHudGlobals()
{
    std::memset(s_hudGlobals, 0, sizeof(s_hudGlobals));
}

void BG_GetHudElemColor(const hudelem_t *elem, int time, hudelem_color_t *out)
{
    const float t = RunningFraction(time, elem->fadeStartTime, elem->fadeTime);
    if (t < 0.0f) {
        *out = elem->color;
        return;
    }
    const uint8_t *from = &elem->fromColor.r;
    const uint8_t *to = &elem->color.r;
    uint8_t *result = &out->r;
    for (int i = 0; i < 4; ++i)
        result[i] = static_cast<uint8_t>(static_cast<float>(from[i]) + static_cast<float>(to[i] - from[i]) * t);
}

float BG_GetHudElemFontScale(const hudelem_t *elem, int time)
{
    const float t = RunningFraction(time, elem->fontScaleStartTime, elem->fontScaleTime);
    if (t < 0.0f)
        return elem->fontScale;
    return elem->fromFontScale + (elem->fontScale - elem->fromFontScale) * t;
}

bool Demo_IsHudElemHidden(const hudelem_t *elem)
{
    return Demo_ShouldHideHudItem(static_cast<uint32_t>(elem->flags));
}

void CG_CallDecodeSoundCallback(const char *, int) {}

void CL_PlayPulseTextSounds(int, int, int, int, int, int, int) {}

bool CG_IsScopeOverlayActive(int)
{
    return false;
}

bool CG_IsRemoteControlling(int)
{
    return false;
}

bool CG_IsCurrentWeaponLowOnAmmo(int)
{
    return false;
}



float CL_GetServerLoadProgress()
{
    return 0.0f;
}

bool CL_IsServerChangingMaps()
{
    return false;
}
