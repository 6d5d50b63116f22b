#include "cgame_mp/cg_gump_fade_mp.h"

#include <algorithm>

#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "client/cl_scrplace.h"
#include "database/db_gump.h"
#include "demo/demo.h"
#include "qcommon/com_localclients.h"
#include "ui/ui_draw.h"
#include "win32/win_critsect.h"

namespace {

constexpr int kStartedMs = 250;
constexpr int kLoadingMaxMs = 5000;
constexpr int kFullScreenAlign = 4;

CgGumpFade s_fade[MAX_LOCAL_CLIENTS];

CgGumpFade *FadeOf(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return nullptr;
    return &s_fade[localClientNum];
}

// During demo playback the fade runs on real time, and holds and fades longer.
int Now(int localClientNum)
{
    if (Demo_IsPlaying())
        return Sys_Milliseconds();
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob ? cgameGlob->time : 0;
}

void Restart(CgGumpFade &fade, int state, int now)
{
    fade.state = state;
    fade.alpha = 1.0f;
    fade.startTime = now;
}

} // namespace

bool CG_BeginGumpLoadFade(int localClientNum)
{
    CgGumpFade *fade = FadeOf(localClientNum);
    if (!fade)
        return false;
    if (fade->state == CG_GUMP_FADE_STARTED || fade->state == CG_GUMP_FADE_LOADING)
        return false;
    Restart(*fade, CG_GUMP_FADE_STARTED, Now(localClientNum));
    return true;
}

void CG_DrawGumpLoadFade(int localClientNum)
{
    CgGumpFade *fade = FadeOf(localClientNum);
    if (!fade || fade->state == CG_GUMP_FADE_OFF)
        return;
    const int now = Now(localClientNum);
    const bool demo = Demo_IsPlaying();
    const int hold = demo ? 1000 : 500;
    const int fadeMs = demo ? 500 : 250;
    const int elapsed = now - fade->startTime;
    const bool loading = DB_IsGumpLoading();
    switch (fade->state) {
    case CG_GUMP_FADE_STARTED:
        if (loading)
            Restart(*fade, CG_GUMP_FADE_LOADING, now);
        else if (elapsed > kStartedMs)
            Restart(*fade, CG_GUMP_FADE_FADING, now);
        break;
    case CG_GUMP_FADE_LOADING:
        if (!loading || elapsed > kLoadingMaxMs)
            Restart(*fade, CG_GUMP_FADE_FADING, now);
        break;
    case CG_GUMP_FADE_FADING:
        if (loading) {
            Restart(*fade, CG_GUMP_FADE_LOADING, now);
        } else if (elapsed >= hold + fadeMs) {
            fade->state = CG_GUMP_FADE_OFF;
            fade->alpha = 0.0f;
        } else if (elapsed > hold) {
            fade->alpha = 1.0f - static_cast<float>(elapsed - hold) / static_cast<float>(fadeMs);
        } else {
            fade->alpha = 1.0f;
        }
        break;
    default:
        // Not a state of the fade: it ends.
        fade->state = CG_GUMP_FADE_OFF;
        fade->alpha = 0.0f;
        break;
    }
    if (!(fade->alpha > 0.0f))
        return;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    if (!placement)
        return;
    const float colour[4] = {fade->colour[0], fade->colour[1], fade->colour[2], std::min(fade->alpha, 1.0f)};
    UI_DrawHandlePic(placement, 0.0f, 0.0f, 640.0f, 480.0f, kFullScreenAlign, kFullScreenAlign, colour,
                     cgMedia.whiteMaterial);
}

const CgGumpFade *CG_GetGumpLoadFade(int localClientNum)
{
    return FadeOf(localClientNum);
}

void CG_ResetGumpLoadFade(int localClientNum)
{
    if (CgGumpFade *fade = FadeOf(localClientNum))
        *fade = CgGumpFade{};
}
