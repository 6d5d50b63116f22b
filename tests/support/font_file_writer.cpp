#include "support/font_file_writer.h"


namespace {

void PutU32(std::vector<uint8_t> *out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*out)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

template <typename T> void Append(std::vector<uint8_t> *out, const T &value)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), bytes, bytes + sizeof(T));
}

} // namespace

std::vector<uint8_t> FontFile_Build(const FontFileSpec &spec)
{
    std::vector<uint8_t> out(FONT_LOOSE_HEADER_SIZE, 0);
    int glyphCount = 0;
    for (int i = 0; i < spec.fixedGlyphs; ++i, ++glyphCount) {
        Glyph glyph = {};
        glyph.letter = static_cast<uint16_t>(32 + i);
        glyph.dx = glyph.letter == '.' ? 4 : 10;
        Append(&out, glyph);
    }
    for (uint16_t letter : spec.extraLetters) {
        Glyph glyph = {};
        glyph.letter = letter;
        glyph.dx = 12;
        Append(&out, glyph);
        ++glyphCount;
    }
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
    PutU32(&out, 16, static_cast<uint32_t>(static_cast<int>(spec.kerning.size()) - 1));
    PutU32(&out, 20, materialOffset);
    PutU32(&out, 24, kerningOffset);
    return out;
}

void FontFile_SetWord(std::vector<uint8_t> *file, int offset, uint32_t value)
{
    PutU32(file, static_cast<size_t>(offset), value);
}
