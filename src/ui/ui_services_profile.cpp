/*
 * Accepts the overlay's drawing calls and draws nothing.
 */
#include "ui/ui_services_profile.h"

void UI_FillRect(float x, float y, float w, float h, const float *colour)
{
}

void UI_DrawText(const char *text, float x, float y, float scale, const float *colour)
{
}
