/*
 * Picks the font from its scale, then measures through the overload that takes a client, passing
 * -1.
 */
#include "ui/ui_services_text.h"

int UI_TextWidth(const char *text, int maxChars, float fontScale, float scale)
{
    return UI_TextWidth(-1, text, maxChars, UI_GetFontForScale(fontScale), scale);
}
