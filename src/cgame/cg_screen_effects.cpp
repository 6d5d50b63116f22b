/*
 * Keeps one record of effect requests per local client: a request raises its flag and stores its
 * parameters, reading hands out the record itself, and clearing zeroes it whole.
 */
#include "cgame/cg_screen_effects.h"

#include <cstring>

#include "qcommon/com_localclients.h"

namespace {

// Indexed directly by the client number, which callers keep within 0 .. MAX_LOCAL_CLIENTS - 1.
cg_screen_effect_requests_t s_screenEffects[MAX_LOCAL_CLIENTS];

} // namespace

void CG_ClearScreenEffectRequests(int localClientNum)
{
    s_screenEffects[localClientNum] = cg_screen_effect_requests_t{};
}

void CG_RequestSaveScreen(int localClientNum)
{
    s_screenEffects[localClientNum].saveScreen = 1;
}

void CG_RequestSaveScreenSection(float x, float y, float width, float height, int localClientNum)
{
    cg_screen_effect_requests_t &r = s_screenEffects[localClientNum];
    r.saveScreenSection = 1;
    const float rect[4] = {x, y, width, height};
    std::memcpy(r.sectionRect, rect, sizeof(rect));
}

void CG_RequestBlurredBlend(int blur, float x, float y, float width, float height, int localClientNum)
{
    // A blur of zero or less leaves an earlier blend request standing.
    if (blur <= 0)
        return;
    cg_screen_effect_requests_t &r = s_screenEffects[localClientNum];
    r.blurredBlend = 1;
    r.blur = blur;
    const float rect[4] = {x, y, width, height};
    std::memcpy(r.blurRect, rect, sizeof(rect));
}

void CG_RequestFlashedBlend(int localClientNum, float weight1, float weight2, float x, float y, float width,
                            float height)
{
    // A second request before the clear replaces the weights and rectangle of the first.
    cg_screen_effect_requests_t &r = s_screenEffects[localClientNum];
    r.flashedBlend = 1;
    r.flashWeights[0] = weight1;
    r.flashWeights[1] = weight2;
    const float rect[4] = {x, y, width, height};
    std::memcpy(r.flashRect, rect, sizeof(rect));
}

const cg_screen_effect_requests_t *CG_GetScreenEffectRequests(int localClientNum)
{
    // Points into the live record: later requests and the clear show through it.
    return &s_screenEffects[localClientNum];
}
