#pragma once
// Loose font files as the renderer reads them: a 28-byte header, the glyph records, then the two
// names and the kerning pairs the header's offsets point at. The same description makes a fast-file font
// (ZoneAsset_Font).
#include <cstdint>
#include <string>
#include <vector>

#include "gfx_d3d/r_font.h"

struct FontFileSpec {
    std::string name = "fonts/testfont";
    std::string material = "fonts/testfont_mtl";
    int32_t pixelHeight = 24;
    // Letters 32 to 127 first (advance 10, '.' 4), then these extra letters (advance 12).
    std::vector<uint16_t> extraLetters;
    std::vector<KerningPair> kerning;
    int fixedGlyphs = 96;
};

// The glyph records of the description: each letter's cell of a 16-column atlas, as wide as it advances
// and as high as the font, standing on the base line.
std::vector<Glyph> FontFile_Glyphs(const FontFileSpec &spec);
std::vector<uint8_t> FontFile_Build(const FontFileSpec &spec);
// Offsets of the header words, for tests that break one.
enum : int {
    FONT_FILE_NAME_OFFSET = 0,
    FONT_FILE_GLYPH_COUNT = 12,
    FONT_FILE_KERNING_BOUND = 16,
    FONT_FILE_MATERIAL_OFFSET = 20,
    FONT_FILE_KERNING_OFFSET = 24,
};
void FontFile_SetWord(std::vector<uint8_t> *file, int offset, uint32_t value);
