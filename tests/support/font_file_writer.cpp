/*
 * Turns a font description into the bytes of a loose font file. Space for the header comes first,
 * then the glyph records, the kerning pairs and the two zero-terminated strings are appended, and
 * the offsets noted on the way are patched into the header at the end. The glyph routine also
 * stands alone, so the same records can be had without the file around them.
 */
#include "support/font_file_writer.h"

#include <algorithm>

namespace {

void PutU32(std::vector<uint8_t> *out, size_t at, uint32_t value)
{
    // Writes the low byte first on any host: 0x0102 becomes 02 01 00 00. The four bytes must
    // already exist, as the vector is not grown here.
    for (int i = 0; i < 4; ++i)
        (*out)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

template <typename T> void Append(std::vector<uint8_t> *out, const T &value)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), bytes, bytes + sizeof(T));
}

} // namespace

std::vector<Glyph> FontFile_Glyphs(const FontFileSpec &spec)
{
    std::vector<uint16_t> letters;
    for (int i = 0; i < spec.fixedGlyphs; ++i)
        letters.push_back(static_cast<uint16_t>(32 + i));
    letters.insert(letters.end(), spec.extraLetters.begin(), spec.extraLetters.end());
    // Rounds up to whole rows of 16: 96 letters make 6 rows, 97 make 7.
    const int rows = std::max<int>(1, (static_cast<int>(letters.size()) + 15) / 16);
    // The limit of 127 lets the negated height fit the signed byte of y0. The header built below
    // still gets the unclamped height.
    const uint8_t height = static_cast<uint8_t>(std::clamp(spec.pixelHeight, 0, 127));
    std::vector<Glyph> glyphs;
    for (size_t i = 0; i < letters.size(); ++i) {
        Glyph glyph = {};
        glyph.letter = letters[i];
        const bool fixed = static_cast<int>(i) < spec.fixedGlyphs;
        glyph.dx = !fixed ? 12 : glyph.letter == '.' ? 4 : 10;
        glyph.pixelWidth = glyph.dx;
        glyph.pixelHeight = height;
        glyph.y0 = static_cast<int8_t>(-height);
        // Column and row come from the position in the list, not from the letter's code: entry 17
        // of 96 sits in column 1 of row 1, so s0 is 1/16 and t0 is 1/6.
        glyph.s0 = static_cast<float>(i % 16) / 16.0f;
        glyph.t0 = static_cast<float>(i / 16) / static_cast<float>(rows);
        glyph.s1 = glyph.s0 + 1.0f / 16.0f;
        glyph.t1 = glyph.t0 + 1.0f / static_cast<float>(rows);
        glyphs.push_back(glyph);
    }
    return glyphs;
}

std::vector<uint8_t> FontFile_Build(const FontFileSpec &spec)
{
    // Reserving the header first makes each later out.size() an offset from the start of the file.
    std::vector<uint8_t> out(FONT_LOOSE_HEADER_SIZE, 0);
    const std::vector<Glyph> glyphs = FontFile_Glyphs(spec);
    const int glyphCount = static_cast<int>(glyphs.size());
    for (const Glyph &glyph : glyphs)
        Append(&out, glyph);
    const uint32_t kerningOffset = static_cast<uint32_t>(out.size());
    for (const KerningPair &pair : spec.kerning)
        Append(&out, pair);
    const uint32_t nameOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), spec.name.begin(), spec.name.end());
    out.push_back(0);
    const uint32_t materialOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), spec.material.begin(), spec.material.end());
    out.push_back(0);
    PutU32(&out, 0, nameOffset);
    PutU32(&out, 4, static_cast<uint32_t>(spec.pixelHeight));
    PutU32(&out, 8, 0);
    PutU32(&out, 12, static_cast<uint32_t>(glyphCount));
    // The header holds the pair count minus one, so a font without kerning stores -1, which is
    // 0xFFFFFFFF as a word.
    PutU32(&out, 16, static_cast<uint32_t>(static_cast<int>(spec.kerning.size()) - 1));
    PutU32(&out, 20, materialOffset);
    PutU32(&out, 24, kerningOffset);
    return out;
}

void FontFile_SetWord(std::vector<uint8_t> *file, int offset, uint32_t value)
{
    PutU32(file, static_cast<size_t>(offset), value);
}
