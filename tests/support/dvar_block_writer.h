#pragma once
// Writes the dvar block of saved states: per dvar a little-endian int32 name length, the name,
// an int32 value length and the value (no terminators), ended by a negative name length.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

std::vector<uint8_t> DvarBlock_Build(const std::vector<std::pair<std::string, std::string>> &pairs,
                                     bool withEndMarker = true);
// Appends one raw int32 (for lengths that do not match what follows).
void DvarBlock_AppendLength(std::vector<uint8_t> &block, int32_t length);
void DvarBlock_AppendText(std::vector<uint8_t> &block, const std::string &text);
