#include "support/save_image_writer.h"

#include <cstring>

#include "bgame/bg_clientfields.h"
#include "clientscript/scr_entity.h"
#include "game/g_local.h"
#include "game/g_save_fields.h"
#include "game/g_spawn.h"
#include "game/g_spawnsystem_mp.h"
#include "game/pathnode.h"
#include "game/pathnode_parented.h"
#include "glass/glass_server.h"
#include "qcommon/crc.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "support/scr_savegame_writer.h"
#include "universal/memfile.h"

void SaveImageWriter::PutInt(Bytes &bytes, int32_t value)
{
    const auto *p = reinterpret_cast<const uint8_t *>(&value);
    bytes.insert(bytes.end(), p, p + 4);
}

void SaveImageWriter::PutSentinel(Bytes &bytes, int id)
{
    for (int i = 0; i < SAVE_SENTINEL_INTS; ++i)
        PutInt(bytes, id);
}

void SaveImageWriter::Sentinel(int segment, int id)
{
    m_sentinels.push_back({id, {segment, segments[segment].size()}});
    PutSentinel(segments[segment], id);
}

SaveImageWriter::SaveImageWriter(int maxClients, std::vector<std::pair<int, std::string>> configStrings)
{
    header.version = SAVE_VERSION;
    header.networkProtocol = SAVE_PROTOCOL_MAJOR | (SAVE_PROTOCOL_MINOR << 16);
    header.migrateCount = 2;
    std::strcpy(header.text, "from the writer");

    Bytes &dvars = segments[0];
    PutInt(dvars, -1);
    Sentinel(0, SAVE_SENTINEL_DVARS);

    Bytes &level = segments[SAVE_SEGMENT_LEVEL];
    PutInt(level, 0);
    PutInt(level, 0);
    PutInt(level, 5000);
    const auto putConfigstring = [&configStrings](Bytes &bytes, int index) {
        std::string text;
        for (const auto &[i, t] : configStrings)
            if (i == index)
                text = t;
        const uint16_t length = static_cast<uint16_t>(text.size());
        bytes.push_back(static_cast<uint8_t>(length));
        bytes.push_back(static_cast<uint8_t>(length >> 8));
        bytes.insert(bytes.end(), text.begin(), text.end());
    };
    for (int index = 0; index < MAX_CONFIGSTRINGS; ++index)
        putConfigstring(level, index);
    Sentinel(SAVE_SEGMENT_LEVEL, SAVE_SENTINEL_CONFIGSTRINGS);
    for (int i = 0; i < 3; ++i)
        PutInt(level, 0);
    for (int set = 0; set < CLIENT_FIELD_SET_COUNT; ++set)
        PutInt(level, 0);
    PutInt(level, 0);
    Sentinel(SAVE_SEGMENT_LEVEL, SAVE_SENTINEL_CLIENT_FIELDS);

    Bytes &game = segments[SAVE_SEGMENT_GAME];
    PutInt(game, 1);
    Sentinel(SAVE_SEGMENT_GAME, SAVE_SENTINEL_WEAPONS);
    PutInt(game, 0); // score types
    Sentinel(SAVE_SEGMENT_GAME, SAVE_SENTINEL_GAME_SCRIPT);
    PutInt(game, 0);
    game.insert(game.end(), MAX_INFLUENCER_PRESETS + MAX_INFLUENCERS, 0);
    PutInt(game, static_cast<int32_t>(GlassSv_NumGlasses())); // every pane intact
    game.insert(game.end(), GlassSv_NumGlasses(), 0);
    Sentinel(SAVE_SEGMENT_GAME, SAVE_SENTINEL_SPAWN_SYSTEM);
    if (Path_MovingPathsEnabled()) {
        PutInt(game, 0); // parented nodes
        PutInt(game, 0); // run-time links
    }
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i) {
        PutInt(game, SAVE_PATHNODE_KEEP_LINKS);
        game.insert(game.end(), SAVE_PATHNODE_DYNAMIC_SIZE, 0);
    }
    Sentinel(SAVE_SEGMENT_GAME, SAVE_SENTINEL_PATH_NODES);
    game.insert(game.end(), maxClients, CS_FREE);
    Sentinel(SAVE_SEGMENT_GAME, SAVE_SENTINEL_SERVER_CLIENTS);
    game.insert(game.end(), 2 * 4 + 128 + 3 * 12, 0);

    Bytes &history = segments[SAVE_SEGMENT_HISTORY];
    PutInt(history, ::level.num_entities);
    for (int i = 1; i < 5; ++i)
        PutInt(history, 0);
    history.insert(history.end(), SAVE_LEVEL_VALUES_BEFORE_LIST, 0);
    PutInt(history, 0); // level list records
    history.insert(history.end(), SAVE_LEVEL_VALUES_AFTER_LIST, 0);
    PutInt(history, -1); // no level dvars
    putConfigstring(history, CS_AMBIENT_TRACK);
    putConfigstring(history, 10);
    PutUnitSections(history);
    Bytes &models = segments[SAVE_SEGMENT_MODEL_STATES];
    Sentinel(SAVE_SEGMENT_MODEL_STATES, SAVE_SENTINEL_HISTORY);
    models.insert(models.end(), 32 * (4 * 4 + 32 + 64 + 384 + 384 + 4), 0);
    PutInt(models, 0);
    Sentinel(SAVE_SEGMENT_MODEL_STATES, SAVE_SENTINEL_MOVER_ANIMS);

    // The script state: the level, animation and time objects, the pause array, the game
    // variable's struct and an empty class map.
    ScrSaveWriter script;
    script.U32(100).U16(5);
    script.Struct().U16(0).Struct().U16(0).Struct().U16(0).Array().U16(0).Struct().U16(0);
    script.Ref(5).Ref(1).Ref(2).Ref(3).Ref(4).NoRef();
    for (int i = 0; i < 2 * CLASS_NUM_COUNT; ++i)
        script.NoRef();
    segments[SAVE_SEGMENT_SCRIPT] = script.Bytes();

    segments[SAVE_SEGMENT_END].push_back(0);
}

std::pair<int, size_t> SaveImageWriter::SentinelAt(int id) const
{
    for (const auto &[sentinel, place] : m_sentinels)
        if (sentinel == id)
            return place;
    return {-1, 0};
}

void SaveImageWriter::BreakSentinel(int id, int intIndex)
{
    const auto [segment, offset] = SentinelAt(id);
    segments[segment][offset + 4 * intIndex] ^= 0x7F;
}

void SaveImageWriter::Finish(bool keepChecksum)
{
    size_t total = 64;
    for (const Bytes &segment : segments)
        total += segment.size() + segment.size() / 8 + 256;
    m_body.assign(total, 0);
    static MemoryFile memFile;
    MemFile_InitForWriting(&memFile, static_cast<int>(m_body.size()), m_body.data(), true, true);
    for (int i = 0; i < SAVE_SEGMENT_COUNT; ++i) {
        MemFile_StartSegment(&memFile, i);
        if (!segments[i].empty())
            MemFile_WriteData(&memFile, static_cast<int>(segments[i].size()), segments[i].data());
    }
    MemFile_StartSegment(&memFile, -1);
    m_body.resize(memFile.bytesUsed);
    header.bodySize = static_cast<int32_t>(m_body.size());
    if (!keepChecksum)
        header.checksum = CRC32_Update(m_body.data(), header.bodySize, 0);
}

void SaveImageWriter::Install()
{
    SaveMemory_GetSave(0)->header = header;
    migrationGlob.buffer = m_body.data();
    migrationGlob.len = static_cast<int>(m_body.size());
}

void SaveImageWriter::PutRecord(Bytes &bytes, const void *record, size_t size, const std::vector<std::string> &texts)
{
    const auto *p = static_cast<const uint8_t *>(record);
    bytes.insert(bytes.end(), p, p + size);
    for (const std::string &text : texts)
        bytes.insert(bytes.end(), text.c_str(), text.c_str() + text.size() + 1);
}

void SaveImageWriter::PutVehicle(Bytes &bytes, const scr_vehicle_t &veh, const std::vector<std::string> &texts,
                                 const std::string &defName, int32_t customPath, int32_t aiPath)
{
    PutInt(bytes, 1);
    PutRecord(bytes, &veh, sizeof(veh), texts);
    bytes.push_back(static_cast<uint8_t>(defName.size()));
    bytes.insert(bytes.end(), defName.begin(), defName.end());
    PutInt(bytes, customPath);
    PutInt(bytes, aiPath);
}

void SaveImageWriter::PutVehiclePathState(Bytes &bytes)
{
    PutInt(bytes, -1); // AI routes
    PutInt(bytes, -1); // custom routes
    PutInt(bytes, -1); // disabled height-lock patches
}

void SaveImageWriter::PutTurret(Bytes &bytes, const TurretInfo &info)
{
    PutInt(bytes, 1);
    PutRecord(bytes, &info, sizeof(info));
}

void SaveImageWriter::PutCorpseSlot(Bytes &bytes, int32_t entnum)
{
    PutInt(bytes, entnum);
    if (entnum == -1)
        return;
    PutInt(bytes, 0);
    bytes.insert(bytes.end(), 2056 + 1, 0);
}

void SaveImageWriter::PutObjective(Bytes &bytes, int32_t number, const objective_t &objective)
{
    PutInt(bytes, number);
    PutRecord(bytes, &objective, sizeof(objective));
}

void SaveImageWriter::PutGameClient(Bytes &bytes, int32_t number, const game_client_t &client, const lerp_frame_t &legs,
                                    const lerp_frame_t &torso, int32_t turnAnimEndTime, int32_t turnAnimType)
{
    PutInt(bytes, number);
    PutRecord(bytes, &client, sizeof(client));
    PutRecord(bytes, &legs, sizeof(legs));
    PutRecord(bytes, &torso, sizeof(torso));
    PutInt(bytes, turnAnimEndTime);
    PutInt(bytes, turnAnimType);
    bytes.push_back(0);
    bytes.insert(bytes.end(), sizeof(clientinfo_t::conditions), 0);
}

void SaveImageWriter::PutModelState(Bytes &bytes, int32_t entnum, const Bytes &animTree, const uint32_t (&hideParts)[5])
{
    PutInt(bytes, entnum);
    bytes.insert(bytes.end(), animTree.begin(), animTree.end());
    PutRecord(bytes, hideParts, sizeof(hideParts));
}

void SaveImageWriter::PutUnitSections(Bytes &history)
{
    for (int i = 0; i < MAX_VEHICLES; ++i)
        PutInt(history, 0);
    PutVehiclePathState(history);
    for (int i = 0; i < MAX_TURRETS; ++i)
        PutInt(history, 0);
    for (int i = 0; i < 4; ++i)
        PutCorpseSlot(history, -1);
    PutInt(history, 0); // destructibles
    objectivesAt = history.size();
    PutInt(history, -1);
    PutInt(history, -1); // game clients
    PutInt(segments[SAVE_SEGMENT_MODEL_STATES], -1);
}
