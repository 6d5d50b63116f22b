#pragma once
// The bitmap font asset with its glyph and kerning tables, and the font-icon asset that maps icon
// names and sizes to materials. The records keep the 32-bit layout the zone stream stores them in.
// Fonts come from fast files or from loose font files; text is measured in font pixels.
#include <cstddef>
#include <cstdint>

struct Material;

struct Glyph {
    uint16_t letter;
    int8_t x0;
    int8_t y0;
    uint8_t dx;
    uint8_t pixelWidth;
    uint8_t pixelHeight;
    uint8_t unused;
    float s0;
    float t0;
    float s1;
    float t1;
};
static_assert(sizeof(Glyph) == 24);

struct KerningPair {
    uint16_t first;
    uint16_t second;
    int32_t adjustment;
};
static_assert(sizeof(KerningPair) == 8);

struct Font {
    const char *fontName;
    int32_t pixelHeight;
    int32_t thirdWord;
    int32_t glyphCount;
    int32_t kerningPairsCount; // the index of the last pair; negative: no pairs
    Material *material;
    Material *glowMaterial;
    Glyph *glyphs;
    KerningPair *kerningPairs;
};
static_assert(sizeof(Font) == 36);
static_assert(offsetof(Font, glyphCount) == 12 && offsetof(Font, material) == 20);
static_assert(offsetof(Font, glyphs) == 28 && offsetof(Font, kerningPairs) == 32);

struct FontIconEntry {
    const char *name;
    int32_t hash;
    Material *material;
    int32_t size;
    float widthScale;
    float heightScale;
};
static_assert(sizeof(FontIconEntry) == 24);
static_assert(offsetof(FontIconEntry, material) == 8);

struct FontIconAlias {
    int32_t aliasHash;
    int32_t targetHash;
};
static_assert(sizeof(FontIconAlias) == 8);

struct FontIcon {
    const char *name;
    int32_t numEntries;
    int32_t numAliasEntries;
    FontIconEntry *entries;
    FontIconAlias *aliases;
};
static_assert(sizeof(FontIcon) == 20);
static_assert(offsetof(FontIcon, entries) == 12 && offsetof(FontIcon, aliases) == 16);

enum : int {
    FONT_LOOSE_HEADER_SIZE = 28,
    FONT_FIXED_GLYPH_COUNT = 96, // letters 32 to 127, in order
    FONT_DOT_GLYPH = 14,
    FONT_REGISTERED_LIMIT = 16,
};

// The font of that name (a path such as R_GetFontPath gives): the fast-file asset, or without
// fast files the loose file of that path (registered once whatever the case of the name; the
// seventeenth loose font is a drop error).
Font *R_RegisterFont(const char *name, int imageTrack);
// Reads a loose font file into one hunk block; null (with a printed error) when it cannot.
Font *R_LoadFont(const char *path, int imageTrack);
// Lays a loose font file's bytes out as a font in `block` (size + 8 bytes); false when the
// file's counts or offsets do not lie inside it.
bool R_ParseLooseFont(const uint8_t *file, int size, uint8_t *block, Font **font);
// Empties the loose font table (renderer shutdown, tests).
void R_ResetRegisteredFonts();
void R_RegisterFontMemory();

// Letters 32 to 127 by position, others by a search from record 96; a letter the font lacks
// gives record 14 ('.'). Null for a font without glyphs or one too short for that record.
const Glyph *R_GetCharacterGlyph(const Font *font, uint32_t letter);
int R_GetKerning(const Font *font, uint32_t first, uint32_t second);

// The widest line in font pixels at scale 1; maxChars <= 0 means no limit.
int R_TextWidth(int localClientNum, const char *text, int maxChars, const Font *font);
int R_TextHeight(const Font *font);
// scale x 48 / the font's pixel height.
float R_NormalizedTextScale(const Font *font, float scale);
// Where the first line of text ends: after a '\n', at the last break that fits, or the end.
const char *R_TextLineWrapPosition(const char *text, int maxChars, int maxPixelWidth, const Font *font, float scale);
// Width of charCount bytes of a circular pool (poolSize a power of two) from firstChar.
int R_ConsoleTextWidth(const char *textPool, int poolSize, int firstChar, int charCount, const Font *font);
// Advance the seed: one of the 62 letters and digits, one of "023456789".
uint32_t R_RandomFontLetter(int *seed);
uint32_t R_RandomFontDigit(int *seed);
