#pragma once
// What the game asks of the menu system's text layout: a dedicated server loads no font, so
// every text measures 0.

// The width in virtual screen units of text in the font that fontScale selects.
int UI_TextWidth(const char *text, int maxChars, float fontScale, float scale);

// The localized text of a reference ("WARNING: Could not translate string \"%s\"\n" and the
// reference itself when there is none); a leading 0x15 marks literal text.
const char *UI_TranslateString(const char *reference);
// The text with "&&1" replaced by the number (rotating buffers of 1,024 bytes).
const char *UI_FormatWithIntArg(const char *text, int value);
