#pragma once
// HUD element values that run over time, read the same way wherever an element is drawn.
#include "game/g_hudelem.h"

// The element's colour at a time: `color`, or while its fade runs each byte of `fromColor`
// moved toward `color` by the elapsed fraction, truncated.
void BG_GetHudElemColor(const hudelem_t *elem, int time, hudelem_color_t *out);
// The element's font scale at a time: `fontScale`, or while a scale change runs `fromFontScale`
// moved toward it by the elapsed fraction.
float BG_GetHudElemFontScale(const hudelem_t *elem, int time);
