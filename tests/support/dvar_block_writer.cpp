/*
 * Serializes name and value pairs into one byte vector in the given order, duplicates included.
 * The end marker can be left out to build an unterminated block.
 */
#include "support/dvar_block_writer.h"

void DvarBlock_AppendLength(std::vector<uint8_t> &block, int32_t length)
{
    // Unsigned shifts emit the low byte first: 258 becomes 2, 1, 0, 0 and -1 becomes four 255
    // bytes.
    const uint32_t value = static_cast<uint32_t>(length);
    for (int i = 0; i < 4; ++i)
        block.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void DvarBlock_AppendText(std::vector<uint8_t> &block, const std::string &text)
{
    block.insert(block.end(), text.begin(), text.end());
}

std::vector<uint8_t> DvarBlock_Build(const std::vector<std::pair<std::string, std::string>> &pairs,
                                     bool withEndMarker)
{
    std::vector<uint8_t> block;
    for (const auto &pair : pairs) {
        DvarBlock_AppendLength(block, static_cast<int32_t>(pair.first.size()));
        DvarBlock_AppendText(block, pair.first);
        DvarBlock_AppendLength(block, static_cast<int32_t>(pair.second.size()));
        DvarBlock_AppendText(block, pair.second);
    }
    if (withEndMarker)
        DvarBlock_AppendLength(block, -1);
    return block;
}
