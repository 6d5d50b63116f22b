#pragma once
// What localization and the string tables ask of the menu system: key-binding names, stick and
// glyph names, the blinking-glyph pass and the interned string pool.

// Writes the localized names of the keys bound to a command into out (as the menus name them);
// the number of bound keys.
int UI_GetKeyBindingLocalizedString(int localClientNum, const char *command, char *out, int outSize);
// The name or glyph reference of a movement-stick or gamepad command; false when it has none.
bool UI_GetStickOrGlyphName(int localClientNum, const char *command, char *out, int outSize);
// Outside Korean, late in each second, the bytes 16 and 17 become 188 and 189.
void UI_ApplyBlinkGlyphs(char *text, int size);
// Main thread: an interned copy (identical texts share one); null for null, one shared "" for "".
const char *UI_StringAlloc(const char *text);
