#pragma once
// The bitmap font asset with its glyph and kerning tables, and the font-icon asset that maps icon
// names and sizes to materials. The records keep the 32-bit layout the zone stream stores them in.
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
    int32_t kerningPairsCount;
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
