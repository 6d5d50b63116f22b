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

struct actor_t;
struct game_entity_t;
struct player_corpse_info_t;
struct sentient_t;
struct saveField_t;

class SaveImageWriter {
public:
    using Bytes = std::vector<uint8_t>;

    // The sections of the history (segment 3) before sentinel 100, in reading order.
    enum HistorySection {
        HISTORY_LEVEL,          // level values, level dvars, config strings 1009 and 10
        HISTORY_PLAYER_CORPSES, // four free slots by default
        HISTORY_ENTITIES,       // no entity by default
        HISTORY_ACTORS,
        HISTORY_SENTIENTS,
        HISTORY_SECTION_COUNT,
    };

    // A consistent image: no dvars, every config string from the given list ("" else), no
    // client fields or weapons, an empty spawn system, maxClients free client slots, an empty
    // script state and no script-mover animation trees.
    explicit SaveImageWriter(int maxClients, std::vector<std::pair<int, std::string>> configStrings = {});

    save_header_t header{};
    // Body sections by segment, before compression.
    std::array<Bytes, SAVE_SEGMENT_COUNT> segments;

    // Replaces a history section; the segment and its sentinels follow.
    void SetHistory(HistorySection section, Bytes bytes);
    const Bytes &History(HistorySection section) const { return m_history[section]; }

    // The level values with the level's entity count (the history's first section).
    Bytes LevelValues(int numEntities) const;
    // The four player-corpse slots (entnum -1 for a free one).
    static Bytes PlayerCorpses(const player_corpse_info_t *slots);
    // The entities as this server holds them, each followed by its stream parts, and the end mark.
    static Bytes Entities(const std::vector<const game_entity_t *> &entities);
    // The 32 actor records as this server holds them: free ones as their in-use word, in-use ones
    // followed by their entity part and the node numbers of their path.
    static Bytes Actors(const actor_t *records);
    // The 72 sentient records as this server holds them (free ones as their in-use byte).
    static Bytes Sentients(const sentient_t *records);
    // One record in its saved form: the raw bytes with the table's members as numbers, then what
    // the members carry in the stream (texts, link records) in table order.
    static Bytes SaveRecord(const saveField_t *fields, const void *record, int size);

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
    void ComposeHistory();
    Bytes m_body;
    std::array<Bytes, HISTORY_SECTION_COUNT> m_history;
    std::vector<std::pair<int, std::string>> m_configStrings;
};
