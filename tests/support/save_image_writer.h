#pragma once
// Writes migrated game-state images as the load reads them: the header with its CRC-32 of the
// body, the body's segments with their sentinels and sections in reading order. Every part can be
// broken before Finish (header fields, sentinel ints, section bytes).
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bgame/bg_state.h"
#include "game/g_local.h"
#include "game/g_objective.h"
#include "game/g_save_image.h"
#include "game/g_spawnsystem_mp.h"
#include "turret/turret.h"
#include "vehicle/vehicle_record.h"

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
        HISTORY_UNITS,          // vehicles to game clients: every slot free, every list empty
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

    // A server-client slot as the game segment holds it: the state and, for a state above
    // connected, the test-client flag, the saved id of its persistent script object and (unless
    // the clients keep their connections) the zeroed client record.
    static Bytes ServerClient(uint8_t state, uint16_t savedScriptId, bool keepClients = false);
    // Replaces the server-client slots (every slot free by default).
    void SetServerClients(const Bytes &bytes);
    // Replaces the weapon list (none by default): the names of indexes 1 on.
    void SetWeaponList(const std::vector<std::string> &names);
    // The spawn-system section: the points, the preset slots listed (the others absent) and the
    // influencer slots listed, each with the numbers of the entity it follows and of its preset.
    struct SpawnInfluencer {
        int slot;
        int16_t entNum;
        int16_t preset;
        spawn_influencer_t record;
    };
    struct SpawnSection {
        std::vector<spawn_point_t> points;
        std::vector<std::pair<int, spawn_influencer_preset_t>> presets;
        std::vector<SpawnInfluencer> influencers;
        int32_t countOverride = -1; // the stored point count instead, when not negative
    };
    static Bytes SpawnSystem(const SpawnSection &section);
    // Replaces the spawn-system section (no point, preset or influencer by default).
    void SetSpawnSystem(const Bytes &section);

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
    static void PutObjective(Bytes &bytes, int32_t number, const objective_t &objective);
    // A game client: its record, then its animation record (the lerp frames' animation members
    // hold animation numbers).
    static void PutGameClient(Bytes &bytes, int32_t number, const game_client_t &client, const lerp_frame_t &legs,
                              const lerp_frame_t &torso, int32_t turnAnimEndTime = 0, int32_t turnAnimType = 0);
    static void PutModelState(Bytes &bytes, int32_t entnum, const Bytes &animTree, const uint32_t (&hideParts)[5]);
    // What the sections from the vehicles to the game clients hold; every other slot is free and
    // every other list empty.
    struct Units {
        std::vector<Bytes> vehicles; // the first slots, each as PutVehicle writes it
        std::vector<std::pair<int32_t, objective_t>> objectives;
        std::vector<Bytes> gameClients; // each as PutGameClient writes it
    };
    static Bytes UnitSections(const Units &units = {});
    // Replaces the model states (segment 5, before sentinel 100); none by default.
    void SetModelStates(Bytes bytes);

private:
    std::vector<std::pair<int, std::pair<int, size_t>>> m_sentinels; // id, segment, offset
    void Sentinel(int segment, int id);
    // Replaces the game segment's bytes begin..end, moving the sentinels after them.
    void ReplaceGameBytes(size_t begin, size_t end, const Bytes &bytes);
    void ComposeHistory();
    Bytes m_body;
    std::array<Bytes, HISTORY_SECTION_COUNT> m_history;
    Bytes m_modelStates;
    std::vector<std::pair<int, std::string>> m_configStrings;
};
