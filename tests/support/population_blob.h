#pragma once
// The playlist population list as the publisher storage holds it: a count and 5-byte entries
// (longitude and latitude in hundredths of a degree, a weight), zlib-compressed.
#include <cstdint>
#include <vector>

struct PopulationEntry {
    int16_t lon;
    int16_t lat;
    uint8_t weight;
};

// The count written may differ from the entries given (a list that claims more than it holds).
std::vector<uint8_t> PopulationBlob_Write(const std::vector<PopulationEntry> &entries, uint32_t count);
std::vector<uint8_t> PopulationBlob_Write(const std::vector<PopulationEntry> &entries);
