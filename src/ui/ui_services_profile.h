#pragma once
// The menu system's text and rectangle drawing as the map-load profiler's overlay uses it. The
// dedicated server draws nothing: the renderer runs with its output switched off.

void UI_FillRect(float x, float y, float w, float h, const float *colour);
void UI_DrawText(const char *text, float x, float y, float scale, const float *colour);
