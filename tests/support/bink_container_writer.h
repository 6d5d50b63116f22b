#pragma once
// Writes the movie decoder layer's small container: the header, then one Y, Cr, Cb and alpha
// value a frame (frame k fills its planes with k + 1, k + 2, k + 3, k + 4 unless given).
#include <cstdint>
#include <string>
#include <vector>

struct BinkContainerSpec {
    uint32_t width = 8;
    uint32_t height = 8;
    uint32_t frames = 3;
    uint32_t frameRate = 30;
    uint32_t frameRateDiv = 1;
    uint32_t flags = 0;
};

std::vector<uint8_t> BinkContainer_Build(const BinkContainerSpec &spec);
// Writes the container to path (folders must exist); false when the file cannot be written.
bool BinkContainer_Write(const std::string &path, const BinkContainerSpec &spec);
