#include "gfx_d3d/r_services_font.h"

#include "universal/com_utf8.h"

#include <cstring>

static const Glyph *R_FindGlyph(const Font *font, uint32_t letter)
{
    if (!font->glyphs || font->glyphCount <= 0)
        return nullptr;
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
    if (maxChars <= 0)
        maxChars = 0x7FFFFFFF;
    int left = static_cast<int>(std::strlen(text));
    const char *read = text;
    int width = 0;
    for (int count = 0; left > 0 && count < maxChars; ++count) {
        if (read[0] == '^' && read[1] && read[1] != '^') {
            read += 2;
            left -= 2;
            continue;
        }
        uint32_t letter;
        const char *next = Com_UTF8DecodeChar(read, left, &letter);
        if (!letter || next == read)
            break;
        left -= static_cast<int>(next - read);
        read = next;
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
    return scale * 48.0f / static_cast<float>(font->pixelHeight);
}
