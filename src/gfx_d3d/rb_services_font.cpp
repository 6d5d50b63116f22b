#include "gfx_d3d/rb_services_font.h"

#include "gfx_d3d/r_material.h"
#include "universal/com_random.h"

namespace {

constexpr int kDotGlyph = 14;
constexpr int kFirstSearchedGlyph = 96;

const Glyph *GlyphAt(const Font *font, int index)
{
    return index >= 0 && index < font->glyphCount ? &font->glyphs[index] : nullptr;
}

} // namespace

const Glyph *R_GetCharacterGlyph(const Font *font, uint32_t letter)
{
    if (!font || !font->glyphs || font->glyphCount <= 0)
        return nullptr;
    if (letter >= 32 && letter < 128) {
        const Glyph *glyph = GlyphAt(font, static_cast<int>(letter) - 32);
        if (glyph && glyph->letter == letter)
            return glyph;
    } else {
        int lo = kFirstSearchedGlyph;
        int hi = font->glyphCount - 1;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            const uint32_t at = font->glyphs[mid].letter;
            if (at == letter)
                return &font->glyphs[mid];
            if (at < letter)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
    }
    return GlyphAt(font, kDotGlyph);
}

int R_GetKerning(const Font *font, uint32_t first, uint32_t second)
{
    if (!font || !font->kerningPairs || font->kerningPairsCount <= 0)
        return 0;
    int lo = 0;
    int hi = font->kerningPairsCount - 1;
    const uint32_t key = (first << 16) | (second & 0xffff);
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const KerningPair &pair = font->kerningPairs[mid];
        const uint32_t at = (static_cast<uint32_t>(pair.first) << 16) | pair.second;
        if (at == key)
            return pair.adjustment;
        if (at < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

uint32_t R_RandomFontLetter(int *seed)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890";
    return static_cast<uint8_t>(kLetters[RandWithSeed(seed) % 62]);
}

uint32_t R_RandomFontDigit(int *seed)
{
    static const char kDigits[] = "023456789";
    return static_cast<uint8_t>(kDigits[RandWithSeed(seed) % 9]);
}

uint32_t R_TextCodeColor(int code)
{
    return code == 8 ? 0xFF00C0FFu : 0xFFFF8000u;
}

const Material *R_GetRedactionMaterial(int)
{
    // The core's own redaction materials are not registered yet: the bars are plain.
    return Material_RegisterHandle("white", 0, false, -1);
}
