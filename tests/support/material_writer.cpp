/*
 * Turns values set by a test into the bytes or text of the renderer's inputs. The
 * MaterialFileWriter setters store their arguments and return the writer for chaining, and Bytes()
 * then lays out a new buffer on each call without changing the writer. That buffer grows strictly
 * forwards: zeroed header, strings, texture table, constant table, with the header's offsets
 * filled in as each part's place becomes known. The text functions are pure string builders that
 * insert their arguments unescaped. WriteMaterialTechInfo is the only function here that touches
 * the disk.
 */
#include "support/material_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Overwrites bytes in place and never grows the string, so offset + 4 must lie within it. The
// memcpy allows odd offsets and writes the value in the host's byte order.
void PutU32At(std::string &bytes, size_t offset, uint32_t value)
{
    std::memcpy(&bytes[offset], &value, sizeof(value));
}

void PutU16At(std::string &bytes, size_t offset, uint16_t value)
{
    std::memcpy(&bytes[offset], &value, sizeof(value));
}

// Returns the position of the text's first byte, which is the buffer's size before the append. In
// Bytes() the name lands at 0x48; the default "material" takes nine bytes with its terminator, so
// the technique set's name starts at 0x51.
uint32_t AppendString(std::string &bytes, const std::string &text)
{
    const uint32_t offset = static_cast<uint32_t>(bytes.size());
    bytes += text;
    bytes.push_back('\0');
    return offset;
}

} // namespace

MaterialFileWriter &MaterialFileWriter::Name(const std::string &name)
{
    m_name = name;
    return *this;
}

MaterialFileWriter &MaterialFileWriter::TechniqueSet(const std::string &name)
{
    m_techniqueSet = name;
    return *this;
}

MaterialFileWriter &MaterialFileWriter::GameFlags(uint32_t flags)
{
    m_gameFlags = flags;
    return *this;
}

MaterialFileWriter &MaterialFileWriter::SortKey(uint8_t key)
{
    m_sortKey = key;
    return *this;
}

MaterialFileWriter &MaterialFileWriter::Atlas(uint8_t rows, uint8_t columns)
{
    m_atlasRows = rows;
    m_atlasColumns = columns;
    return *this;
}

MaterialFileWriter &MaterialFileWriter::StateFlags(uint16_t flags)
{
    m_stateFlags = flags;
    return *this;
}

MaterialFileWriter &MaterialFileWriter::SurfaceFlags(uint32_t flags)
{
    m_surfaceFlags = flags;
    return *this;
}

MaterialFileWriter &MaterialFileWriter::Contents(uint32_t contents)
{
    m_contents = contents;
    return *this;
}

MaterialFileWriter &MaterialFileWriter::StateBits(uint32_t word0, uint32_t word1)
{
    m_stateBits[0] = word0;
    m_stateBits[1] = word1;
    return *this;
}

// Call order is table order: the first texture added becomes entry 0. A repeated sampler is not
// merged but gets an entry of its own.
MaterialFileWriter &MaterialFileWriter::Texture(const std::string &sampler, uint8_t samplerState, uint8_t semantic,
                                                const std::string &image)
{
    m_textures.push_back({sampler, samplerState, semantic, image});
    return *this;
}

MaterialFileWriter &MaterialFileWriter::Constant(const std::string &name, float x, float y, float z, float w)
{
    m_constants.push_back({name, {x, y, z, w}});
    return *this;
}

MaterialFileWriter &MaterialFileWriter::Companion(const std::string &name)
{
    m_companion = name;
    return *this;
}

std::string MaterialFileWriter::Bytes() const
{
    // Header bytes that no line below writes stay zero.
    std::string bytes(0x48, '\0');
    PutU32At(bytes, 0x08, m_gameFlags);
    bytes[0x0D] = static_cast<char>(m_sortKey);
    bytes[0x0E] = static_cast<char>(m_atlasRows);
    bytes[0x0F] = static_cast<char>(m_atlasColumns);
    PutU16At(bytes, 0x16, m_stateFlags);
    PutU32At(bytes, 0x24, m_surfaceFlags);
    PutU32At(bytes, 0x28, m_contents);
    PutU32At(bytes, 0x2C, m_stateBits[0]);
    PutU32At(bytes, 0x30, m_stateBits[1]);
    // Both counts are stored in 16 bits, so a list must stay at or below 65535 entries for its
    // count to match its table.
    PutU16At(bytes, 0x34, static_cast<uint16_t>(m_textures.size()));
    PutU16At(bytes, 0x36, static_cast<uint16_t>(m_constants.size()));
    // The append may reallocate the buffer. PutU32At takes a reference and forms its pointer only
    // after the append is done, so the offset reaches the current storage.
    PutU32At(bytes, 0x00, AppendString(bytes, m_name));
    PutU32At(bytes, 0x38, AppendString(bytes, m_techniqueSet));
    // Without a companion the field stays 0 and no string is added; an empty string would still
    // have got a nonzero offset.
    if (!m_companion.empty())
        PutU32At(bytes, 0x44, AppendString(bytes, m_companion));
    // All names go in before either table, because the entries hold name offsets and each table
    // must be one unbroken run. Equal names are stored again for each use.
    std::vector<uint32_t> samplerNames, imageNames, constantNames;
    for (const TextureDesc &texture : m_textures) {
        samplerNames.push_back(AppendString(bytes, texture.sampler));
        imageNames.push_back(AppendString(bytes, texture.image));
    }
    for (const ConstantDesc &constant : m_constants)
        constantNames.push_back(AppendString(bytes, constant.name));
    // The table starts right after the last string, with no padding. With the default names and no
    // entries the strings end at 0x59, and both table offsets become 0x59.
    PutU32At(bytes, 0x3C, static_cast<uint32_t>(bytes.size()));
    for (size_t i = 0; i < m_textures.size(); ++i) {
        // Twelve bytes: sampler name offset at 0, sampler state at 4, semantic at 5, two zero
        // bytes, image name offset at 8.
        std::string entry(12, '\0');
        PutU32At(entry, 0, samplerNames[i]);
        entry[4] = static_cast<char>(m_textures[i].samplerState);
        entry[5] = static_cast<char>(m_textures[i].semantic);
        PutU32At(entry, 8, imageNames[i]);
        bytes += entry;
    }
    // Lies 12 bytes further on for each texture, so two textures put it 24 bytes after the texture
    // table's start.
    PutU32At(bytes, 0x40, static_cast<uint32_t>(bytes.size()));
    for (size_t i = 0; i < m_constants.size(); ++i) {
        // Twenty bytes: the name's offset, then the four floats as they sit in memory.
        std::string entry(20, '\0');
        PutU32At(entry, 0, constantNames[i]);
        std::memcpy(&entry[4], m_constants[i].value, sizeof(m_constants[i].value));
        bytes += entry;
    }
    return bytes;
}

// Lets a test alter a finished buffer. Four bytes are always replaced: at MATERIAL_FILE_SORT_KEY
// that covers 0x0D to 0x10 and so both atlas bytes, and at MATERIAL_FILE_TEXTURE_COUNT it also
// covers the constant count at 0x36.
void MaterialFile_PutU32(std::string &file, int offset, uint32_t value)
{
    PutU32At(file, static_cast<size_t>(offset), value);
}

// The states come out in the order of kStates, whatever the order of bodies. A name that is not in
// the table has no effect.
std::string StateMapText(const std::vector<std::pair<std::string, std::string>> &bodies)
{
    static const char *const kStates[] = {"alphaTest", "blendFunc", "separateAlphaBlendFunc", "cullFace", "depthTest",
                                          "depthWrite", "colorWrite", "polygonOffset", "stencil", "wireframe"};
    std::string text;
    for (const char *state : kStates) {
        std::string body = "\tdefault:\n\t\tpassthrough;\n";
        // The search runs to the end, so the last of several bodies for one state wins. A body
        // must bring its own final newline, since the closing brace follows directly.
        for (const auto &[name, replacement] : bodies) {
            if (name == state)
                body = replacement;
        }
        text += std::string(state) + "\n{\n" + body + "}\n\n";
    }
    return text;
}

// Each label takes a line of its own: labels "a" and "b" with technique t give "a": and "b": on
// two lines, then a tab and t; on the third.
std::string TechniqueSetText(const std::vector<TechniqueGroup> &groups)
{
    std::string text;
    for (const TechniqueGroup &group : groups) {
        for (const std::string &label : group.labels)
            text += "\"" + label + "\":\n";
        text += "\t" + group.technique + ";\n\n";
    }
    return text;
}

// Argument blocks and mappings are pasted as they are, so each nonempty one has to end with a
// newline to keep the closing brace on its own line.
std::string TechniqueText(const std::vector<TechniquePass> &passes)
{
    std::string text;
    for (const TechniquePass &pass : passes) {
        text += "{\n\tstateMap \"" + pass.stateMap + "\";\n\n";
        text += "\tvertexShader 4.0 \"" + pass.vertexShader + "\"\n\t{\n" + pass.vertexArgs + "\t}\n\n";
        text += "\tpixelShader 4.0 \"" + pass.pixelShader + "\"\n\t{\n" + pass.pixelArgs + "\t}\n\n";
        text += pass.mappings + "}\n";
    }
    return text;
}

void WriteMaterialTechInfo(const std::string &gameDir, const std::string &materialName,
                           const std::vector<std::string> &lines)
{
    std::string fileName = materialName;
    // Separators must go, or the name would point into subfolders: "mc/wall:a" becomes
    // "mc~wall@a".
    for (char &c : fileName) {
        if (c == '/' || c == '\\')
            c = '~';
        else if (c == ':')
            c = '@';
    }
    const std::filesystem::path folder = std::filesystem::path(gameDir) / "share" / "raw" / "materialtechinfo";
    // Folders that already exist are accepted; a failure throws.
    std::filesystem::create_directories(folder);
    // An existing file is replaced, and binary mode keeps each "\n" as a single byte on every
    // platform.
    std::ofstream out(folder / (fileName + ".materialtechinfo"), std::ios::binary);
    out << "techinfo\n";
    // Readers go by line position, so seven lines are always written: two given lines are followed
    // by five empty ones, and an eighth is dropped.
    for (size_t i = 0; i < 7; ++i)
        out << (i < lines.size() ? lines[i] : "") << "\n";
}
