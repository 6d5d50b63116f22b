#pragma once
// The UI fonts and text measure. The UI start-up registers the fonts; until then (and always in
// the dedicated server) every font is null and every text measures 0.
struct Font;
struct ScreenPlacement;

struct UiFonts {
    Font *normal;
    Font *big;
    Font *small;
    Font *console;
    Font *bold;
    Font *extraBig;
    Font *extraSmall;
    Font *distance;
};

extern UiFonts g_uiFonts;

// The eight fonts of the UI start-up; in Japanese the normal font also serves as the big, small,
// bold, extra-big and extra-small font, and no distance font is registered.
void UI_RegisterFonts();

// Width and height in virtual pixels, rounded to the nearest integer (halves up).
int UI_TextWidth(int localClientNum, const char *text, int maxChars, const Font *font, float scale);
int UI_TextHeight(const Font *font, float scale);
// The font for a real-pixel text scale: small up to "ui_smallFont", big from "ui_bigFont" on.
Font *UI_GetFontForScale(float scale);
// The font of a text style (1 normal, 2 big, 3 small, 4 bold, 5 console, 6 extra-big,
// 7 extra-small, 8 distance); the others choose by scale.
Font *UI_GetFontHandle(const ScreenPlacement *placement, int textStyle, float scale);
