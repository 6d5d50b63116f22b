/*
 * Measures text by adding up glyph widths, and records ring-buffer text draws instead of drawing
 * them. Ring text is first unrolled into a flat string, then measured by the same routine as plain
 * text. The three draw calls share one recorder, whose list lasts until it is cleared and drops
 * its oldest entry once it holds 256.
 */
#include "gfx_d3d/r_services_font.h"

#include "universal/com_utf8.h"

#include <cstring>
#include <string>
#include <vector>

static const Glyph *R_FindGlyph(const Font *font, uint32_t letter)
{
    if (!font->glyphs || font->glyphCount <= 0)
        return nullptr;
    // A linear scan needs no glyph order; if a letter occurs twice, the first glyph wins.
    for (int i = 0; i < font->glyphCount; ++i) {
        if (font->glyphs[i].letter == letter)
            return &font->glyphs[i];
    }
    return nullptr;
}

int R_TextWidth(int localClientNum, const char *text, int maxChars, const Font *font)
{
    (void)localClientNum;
    if (!font || !text)
        return 0;
    // With no limit given, the loop ends on the remaining byte count instead.
    if (maxChars <= 0)
        maxChars = 0x7FFFFFFF;
    int left = static_cast<int>(std::strlen(text));
    const char *read = text;
    int width = 0;
    for (int count = 0; left > 0 && count < maxChars; ++count) {
        // In "^1Go" the first two bytes are skipped and G and o are measured. In "^^1" the first
        // caret is measured as text, then "^1" is skipped as a code.
        if (read[0] == '^' && read[1] && read[1] != '^') {
            read += 2;
            left -= 2;
            continue;
        }
        uint32_t letter;
        const char *next = Com_UTF8DecodeChar(read, left, &letter);
        // Stopping when the decoder makes no progress keeps the loop from reading the same bytes
        // again.
        if (!letter || next == read)
            break;
        left -= static_cast<int>(next - read);
        read = next;
        // A letter the font lacks adds no width, and measuring goes on.
        if (const Glyph *glyph = R_FindGlyph(font, letter))
            width += glyph->dx;
    }
    return width;
}

int R_TextHeight(const Font *font)
{
    return font ? font->pixelHeight : 0;
}

float R_NormalizedTextScale(const Font *font, float scale)
{
    if (!font || font->pixelHeight <= 0)
        return scale;
    // A font 24 pixels high with scale 0.5 gives 1.0; the guard above prevents a division by zero.
    return scale * 48.0f / static_cast<float>(font->pixelHeight);
}

namespace {

// The requests of the frame a test looks at; the null device draws none of them.
std::vector<RingTextDraw> s_ringTextDraws;

void RecordRingText(int start, int length, float x, float y, float xScale, float yScale, const float *color,
                    int style, const float *glowColor, bool typewriter, int birthTime, int letterTime,
                    int decayStartTime, int decayDuration)
{
    // Zeroing first leaves glowColor at zeros when the caller passes none.
    RingTextDraw draw = {};
    draw.start = start;
    draw.length = length;
    draw.x = x;
    draw.y = y;
    draw.xScale = xScale;
    draw.yScale = yScale;
    std::memcpy(draw.color, color, sizeof(draw.color));
    if (glowColor)
        std::memcpy(draw.glowColor, glowColor, sizeof(draw.glowColor));
    draw.style = style;
    draw.glow = glowColor != nullptr;
    draw.typewriter = typewriter;
    draw.birthTime = birthTime;
    draw.letterTime = letterTime;
    draw.decayStartTime = decayStartTime;
    draw.decayDuration = decayDuration;
    // A frame draws a few windows of a few lines; a caller that never clears keeps the last ones.
    if (s_ringTextDraws.size() >= 256)
        s_ringTextDraws.erase(s_ringTextDraws.begin());
    s_ringTextDraws.push_back(draw);
}

} // namespace

int R_TextWidthInRing(const char *ring, int ringSize, int start, int length, const Font *font)
{
    if (!ring || ringSize <= 0 || length <= 0)
        return 0;
    std::string text;
    // The double modulo wraps both ends: in a ring of 8, start 6 reads 6, 7, 0, 1, and a start of
    // -3 becomes 5.
    for (int i = 0; i < length; ++i)
        text.push_back(ring[((start + i) % ringSize + ringSize) % ringSize]);
    // The text is passed as a C string, so a zero byte inside the ring's range ends the measure
    // early.
    return R_TextWidth(0, text.c_str(), 0, font);
}

void R_AddCmdDrawConsoleText(const char *, int, int start, int length, const Font *, float x, float y, float xScale,
                             float yScale, const float *color, int style)
{
    RecordRingText(start, length, x, y, xScale, yScale, color, style, nullptr, false, 0, 0, 0, 0);
}

void R_AddCmdDrawConsoleTextGlow(const char *, int, int start, int length, const Font *, float x, float y,
                                 float xScale, float yScale, const float *color, int style, const float *glowColor)
{
    RecordRingText(start, length, x, y, xScale, yScale, color, style, glowColor, false, 0, 0, 0, 0);
}

void R_AddCmdDrawConsoleTextTypewriter(const char *, int, int start, int length, const Font *, float x, float y,
                                       float xScale, float yScale, const float *color, int style,
                                       const float *glowColor, int birthTime, int letterTime, int decayStartTime,
                                       int decayDuration)
{
    RecordRingText(start, length, x, y, xScale, yScale, color, style, glowColor, true, birthTime, letterTime,
                   decayStartTime, decayDuration);
}

const RingTextDraw *R_GetRingTextDraws(int *count)
{
    *count = static_cast<int>(s_ringTextDraws.size());
    // Use the pointer only until the next recorded draw or clear, since either can move or remove
    // the entries; with a count of 0 it must not be read.
    return s_ringTextDraws.data();
}

void R_ClearRingTextDraws()
{
    s_ringTextDraws.clear();
}
