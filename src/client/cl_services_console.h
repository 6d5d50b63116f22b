#pragma once
// What the console's print path asks of the renderer before its text layout exists: where the
// first line of a text ends for a font, scale and pixel width.
struct Font;

// The position after the first line of text within maxBytes bytes: just past a '\n', at the last
// space that still fits pixelWidth, or the text's end when everything fits. With no font or no
// width only newlines and the byte budget end a line. Never cuts a colour code or an icon escape
// and always moves past at least one character of a non-empty text.
const char *R_TextLineWrapPosition(const char *text, int maxBytes, int pixelWidth, const Font *font, float scale);

// The byte length of the escape at text ("^" and a colour code, or a whole icon escape that fits
// within the budget), or 0 when text does not start one.
int Con_EscapeLength(const char *text, int budget);
