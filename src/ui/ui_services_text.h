#pragma once
// What the game asks of the menu system's text layout: a dedicated server loads no font, so
// every text measures 0.
#include "ui/ui_text.h"

// The width in virtual screen units of text in the font that fontScale selects.
int UI_TextWidth(const char *text, int maxChars, float fontScale, float scale);
