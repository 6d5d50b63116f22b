/*
 * Works out a HUD element's colour and font scale at a given time; both take their progress from
 * one helper and use the end value once it answers -1.
 */
#include "bgame/bg_hudelem.h"

#include "universal/assertive.h"

namespace {

// A change's progress in [0, 1) while it runs (a time before its start counts as its start),
// else -1.
float RunningFraction(int time, int startTime, int duration)
{
    // A zero duration has to leave here, because it is the divisor below.
    if (duration <= 0 || time - startTime >= duration)
        return -1.0f;
    const int elapsed = time - startTime > 0 ? time - startTime : 0;
    const float lerp = static_cast<float>(elapsed) / static_cast<float>(duration);
    ASSERT_MSG(((lerp >= 0.0f && lerp <= 1.0f)), "(lerp) = %g", lerp);
    return lerp;
}

} // namespace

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
    // Runs over four consecutive bytes starting at r. From 200 to 100 at t 0.25 gives 200 - 25 =
    // 175; the difference is an int, so a falling channel does not wrap.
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
