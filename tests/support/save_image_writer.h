#pragma once
// Writes migrated game-state images as the load reads them: the header with its CRC-32 of the
// body, the body's segments with their sentinels and sections in reading order. Every part can be
// broken before Finish (header fields, sentinel ints, section bytes).
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bgame/bg_services_game.h"
#include "game/g_local.h"
#include "game/g_objective.h"
#include "game/g_save_image.h"
#include "turret/turret.h"
#include "vehicle/vehicle_record.h"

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

    // The history sections after the sentients, in reading order. A raw record is written as it
    // stands, then the texts of its non-zero script strings in its table's order; entity handles
    // hold the entity number + 1.
    static void PutRecord(Bytes &bytes, const void *record, size_t size, const std::vector<std::string> &texts = {});
    // An in-use vehicle slot: the record, its definition's name and its two route slots.
    static void PutVehicle(Bytes &bytes, const scr_vehicle_t &veh, const std::vector<std::string> &texts,
                           const std::string &defName, int32_t customPath = -1, int32_t aiPath = -1);
    // The vehicle route pools and height-lock patches as left unchanged.
    static void PutVehiclePathState(Bytes &bytes);
    static void PutTurret(Bytes &bytes, const TurretInfo &info);
    // A corpse slot in the player-corpse layout; -1 is a free slot.
    static void PutCorpseSlot(Bytes &bytes, int32_t entnum);
    static void PutObjective(Bytes &bytes, int32_t number, const objective_t &objective);
    // A game client: its record, then its animation record (the lerp frames' animation members
    // hold animation numbers).
    static void PutGameClient(Bytes &bytes, int32_t number, const game_client_t &client, const lerp_frame_t &legs,
                              const lerp_frame_t &torso, int32_t turnAnimEndTime = 0, int32_t turnAnimType = 0);
    static void PutModelState(Bytes &bytes, int32_t entnum, const Bytes &animTree, const uint32_t (&hideParts)[5]);
    // Every slot of those sections free, each list empty; model states go to their segment.
    void PutUnitSections(Bytes &history);
    // Where the objective list's end is in the history segment (objective entries go there).
    size_t objectivesAt = 0;

private:
    std::vector<std::pair<int, std::pair<int, size_t>>> m_sentinels; // id, segment, offset
    void Sentinel(int segment, int id);
    Bytes m_body;
};
