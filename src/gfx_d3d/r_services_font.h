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

// Text held in a ring buffer (the console's message windows), as the renderer's text commands
// take it: plainly, with a glow colour, or typed letter by letter from birthTime. Without a
// device nothing is drawn; the last frame's requests are kept for whoever checks them.
struct RingTextDraw {
    int start;
    int length;
    float x, y, xScale, yScale;
    float color[4];
    float glowColor[4];
    int style;
    bool glow;
    bool typewriter;
    int birthTime, letterTime, decayStartTime, decayDuration;
};
// Pixel width of length bytes of the ring from start.
int R_TextWidthInRing(const char *ring, int ringSize, int start, int length, const Font *font);
void R_AddCmdDrawConsoleText(const char *ring, int ringSize, int start, int length, const Font *font, float x,
                             float y, float xScale, float yScale, const float *color, int style);
void R_AddCmdDrawConsoleTextGlow(const char *ring, int ringSize, int start, int length, const Font *font, float x,
                                 float y, float xScale, float yScale, const float *color, int style,
                                 const float *glowColor);
void R_AddCmdDrawConsoleTextTypewriter(const char *ring, int ringSize, int start, int length, const Font *font,
                                       float x, float y, float xScale, float yScale, const float *color, int style,
                                       const float *glowColor, int birthTime, int letterTime, int decayStartTime,
                                       int decayDuration);
const RingTextDraw *R_GetRingTextDraws(int *count);
void R_ClearRingTextDraws();
