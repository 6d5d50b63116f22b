#pragma once
// Text measure in a bitmap font, as the menus ask it of the renderer.
#include "gfx_d3d/r_font.h"

// Width in font pixels of the first maxChars characters (0: all); "^" colour codes take no room.
// 0 for no font or no text.
int R_TextWidth(int localClientNum, const char *text, int maxChars, const Font *font);
// The font's line height in pixels; 0 for no font.
int R_TextHeight(const Font *font);
// scale x 48 / the font's pixel height: the scale at which the font draws 48 pixels high text.
float R_NormalizedTextScale(const Font *font, float scale);
