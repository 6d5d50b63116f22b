/*
 * Each field is copied separately to its place in a flat buffer, so struct padding stays out, and
 * the buffer is then deflated at level 9.
 */
#include "support/population_blob.h"

#include <zlib.h>

#include <cstring>

std::vector<uint8_t> PopulationBlob_Write(const std::vector<PopulationEntry> &entries, uint32_t count)
{
    // Sized by the entries, not by count: two entries give 4 + 2 * 5 = 14 bytes even when count
    // says 9.
    std::vector<uint8_t> raw(4 + entries.size() * 5);
    std::memcpy(raw.data(), &count, 4);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t *entry = raw.data() + 4 + i * 5;
        std::memcpy(entry, &entries[i].lon, 2);
        std::memcpy(entry + 2, &entries[i].lat, 2);
        entry[4] = entries[i].weight;
    }
    // compressBound gives the worst case; compress2 overwrites size with the bytes really used,
    // and the vector is cut to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(size);
    return packed;
}

std::vector<uint8_t> PopulationBlob_Write(const std::vector<PopulationEntry> &entries)
{
    return PopulationBlob_Write(entries, static_cast<uint32_t>(entries.size()));
}
