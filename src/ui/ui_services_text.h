#pragma once
// What the game asks of the menu system's text layout.
#include "ui/ui_fonts.h"
#include "ui/ui_text.h"

// The width in virtual pixels of text in the UI font that fontScale picks, for no local client.
int UI_TextWidth(const char *text, int maxChars, float fontScale, float scale);
