#pragma once
// Writes migrated game-state images as the load reads them: the header with its CRC-32 of the
// body, the body's segments with their sentinels and sections in reading order. Every part can be
// broken before Finish (header fields, sentinel ints, section bytes).
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/g_save_image.h"

class SaveImageWriter {
public:
    using Bytes = std::vector<uint8_t>;

    // A consistent image: no dvars, every config string from the given list ("" else), no
    // client fields or weapons, an empty spawn system, maxClients free client slots, an empty
    // script state and no script-mover animation trees.
    explicit SaveImageWriter(int maxClients, std::vector<std::pair<int, std::string>> configStrings = {});

    save_header_t header{};
    // Body sections by segment, before compression.
    std::array<Bytes, SAVE_SEGMENT_COUNT> segments;

    // The byte position of the sentinel with the id in its segment.
    std::pair<int, size_t> SentinelAt(int id) const;
    // Changes the int at the position of the sentinel.
    void BreakSentinel(int id, int intIndex);

    // Compresses the segments into the body and sets the header's body size and checksum
    // (unless keepChecksum).
    void Finish(bool keepChecksum = false);
    const Bytes &Body() const { return m_body; }
    // The header into the save record and the body into the migration buffer.
    void Install();

    static void PutInt(Bytes &bytes, int32_t value);
    static void PutSentinel(Bytes &bytes, int id);

private:
    std::vector<std::pair<int, std::pair<int, size_t>>> m_sentinels; // id, segment, offset
    void Sentinel(int segment, int id);
    Bytes m_body;
};
