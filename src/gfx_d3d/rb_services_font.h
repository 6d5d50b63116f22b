#pragma once
// What text drawing asks of the renderer core's fonts before the core has them: a letter's glyph,
// the kerning of a pair, the random letters of the decode and scramble effects, and the colours
// of the text codes "^8" and "^9", and the redaction bars' materials.
#include <cstdint>

#include "gfx_d3d/r_font.h"

// Letters 32 to 127 by position, others by a search from record 96; a letter the font lacks
// gives record 14 ('.'). Null for a font without glyphs or one too short for that record.
const Glyph *R_GetCharacterGlyph(const Font *font, uint32_t letter);
int R_GetKerning(const Font *font, uint32_t first, uint32_t second);
// Advance the seed: one of the 62 letters and digits, one of "023456789".
uint32_t R_RandomFontLetter(int *seed);
uint32_t R_RandomFontDigit(int *seed);
struct Material;
// One of the renderer's three redaction materials (0 to 2).
const Material *R_GetRedactionMaterial(int index);
// The colour (little-endian R, G, B bytes, alpha 255) of "^8" or "^9".
uint32_t R_TextCodeColor(int code);
