/*
 * Builds a complete save image in memory as byte segments, then compresses it into one body and
 * places it where a load reads it. The constructor fills the segments with an empty but consistent
 * world, taking pane, path node and script class counts from the running server, so the map must
 * be up first. Setters then swap single sections, and the recorded sentinel offsets are kept in
 * step with each swap. Changes to segments belong before Finish, which produces the body, its size
 * and its checksum, and Install comes last. The record helpers are static and only append to the
 * buffer given to them.
 */
#include "support/save_image_writer.h"

#include <cstring>

#include "bgame/bg_clientfields.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/actor.h"
#include "game/g_corpse.h"
#include "game/g_destructible.h"
#include "game/g_local.h"
#include "game/g_tagging.h"
#include "game/sentient.h"
#include "turret/turret.h"
#include "vehicle/vehicle_record.h"
#include "xanim/xanim.h"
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

// Appends the value's four bytes in the host's own order, so on a little-endian machine 5000
// becomes 88 13 00 00.
void SaveImageWriter::PutInt(Bytes &bytes, int32_t value)
{
    const auto *p = reinterpret_cast<const uint8_t *>(&value);
    bytes.insert(bytes.end(), p, p + 4);
}

// A sentinel is its id repeated SAVE_SENTINEL_INTS times, which is why the code that steps over
// one adds SAVE_SENTINEL_INTS * 4 bytes.
void SaveImageWriter::PutSentinel(Bytes &bytes, int id)
{
    for (int i = 0; i < SAVE_SENTINEL_INTS; ++i)
        PutInt(bytes, id);
}

void SaveImageWriter::Sentinel(int segment, int id)
{
    // The size is taken before the ints are appended, so the stored offset points at the
    // sentinel's first int and not past it.
    m_sentinels.push_back({id, {segment, segments[segment].size()}});
    PutSentinel(segments[segment], id);
}

namespace {

// Writes a two-byte length, low byte first, then the text without a terminator: "abc" gives 03 00
// 61 62 63. An index missing from the list gives length 0. The search doesn't stop at a match, so
// the last of several entries with the same index wins.
void PutConfigstring(SaveImageWriter::Bytes &bytes, const std::vector<std::pair<int, std::string>> &configStrings,
                     int index)
{
    std::string text;
    for (const auto &[i, t] : configStrings)
        if (i == index)
            text = t;
    const uint16_t length = static_cast<uint16_t>(text.size());
    bytes.push_back(static_cast<uint8_t>(length));
    bytes.push_back(static_cast<uint8_t>(length >> 8));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// A class's field list as this server holds it (none while the class is not registered): each
// field's canonical name as the key and its index in the class's field table as the value.
void PutClassFields(ScrSaveWriter &script, int classnum)
{
    const scriptInstance_t inst = SCRIPTINSTANCE_SERVER;
    const unsigned int classId = gScrClassMap[inst][classnum].id;
    std::vector<std::pair<int32_t, int32_t>> fields;
    // A class id of 0 starts the walk at child 0, so an unregistered class yields an empty array.
    for (unsigned int child = classId ? Scr_GetFirstChildId(inst, classId) : 0; child;
         child = Scr_GetNextChildId(inst, child)) {
        const VariableValue key = Scr_GetArrayIndexValue(inst, GetVariableName(inst, child));
        fields.emplace_back(key.u.intValue, Scr_EvalVariable(inst, child).u.intValue);
    }
    // The element count precedes the elements, so the fields are gathered first and written only
    // when their number is known.
    script.Array().U16(static_cast<uint16_t>(fields.size()));
    for (const auto &[key, index] : fields)
        script.Int(index).IntKey(key);
}

} // namespace

// Keeps its own copy of the config strings because LevelValues looks two of them up again whenever
// it is called later.
SaveImageWriter::SaveImageWriter(int maxClients, std::vector<std::pair<int, std::string>> configStrings)
    : m_configStrings(configStrings)
{
    header.version = SAVE_VERSION;
    // The major number takes the low 16 bits and the minor the bits above: major 5 and minor 2
    // would give 5 + 2 * 65536 = 131077.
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
    // No index is stored with a string, so its position is its index. Every index must be written,
    // the unset ones as two zero bytes.
    for (int index = 0; index < MAX_CONFIGSTRINGS; ++index)
        PutConfigstring(level, configStrings, index);
    Sentinel(SAVE_SEGMENT_LEVEL, SAVE_SENTINEL_CONFIGSTRINGS);
    for (int i = 0; i < 3; ++i)
        PutInt(level, 0);
    // One zero int for each client field set, so each set is present but empty.
    for (int set = 0; set < CLIENT_FIELD_SET_COUNT; ++set)
        PutInt(level, 0);
    PutInt(level, 0);
    Sentinel(SAVE_SEGMENT_LEVEL, SAVE_SENTINEL_CLIENT_FIELDS);

    Bytes &game = segments[SAVE_SEGMENT_GAME];
    // The weapon count is stored as names + 1, so 1 stands for an empty list, just as
    // SetWeaponList would write it.
    PutInt(game, 1);
    Sentinel(SAVE_SEGMENT_GAME, SAVE_SENTINEL_WEAPONS);
    PutInt(game, 0); // score types
    Sentinel(SAVE_SEGMENT_GAME, SAVE_SENTINEL_GAME_SCRIPT);
    // An empty spawn system: point count 0, then one zero byte for each preset and influencer
    // slot. These are the same bytes SpawnSystem gives for an empty section.
    PutInt(game, 0);
    game.insert(game.end(), MAX_INFLUENCER_PRESETS + MAX_INFLUENCERS, 0);
    // The pane count and one byte per pane sit directly before the spawn-system sentinel.
    // SetSpawnSystem counts back over exactly these 4 + GlassSv_NumGlasses() bytes, so nothing may
    // be put between them and the sentinel.
    PutInt(game, static_cast<int32_t>(GlassSv_NumGlasses())); // every pane intact
    game.insert(game.end(), GlassSv_NumGlasses(), 0);
    Sentinel(SAVE_SEGMENT_GAME, SAVE_SENTINEL_SPAWN_SYSTEM);
    // These two counts exist only with moving paths enabled. Writing them regardless would shift
    // all node entries after them by eight bytes.
    if (Path_MovingPathsEnabled()) {
        PutInt(game, 0); // parented nodes
        PutInt(game, 0); // run-time links
    }
    // One entry per node of the loaded map: the keep-links marker, then the node's dynamic part as
    // zeros.
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i) {
        PutInt(game, SAVE_PATHNODE_KEEP_LINKS);
        game.insert(game.end(), SAVE_PATHNODE_DYNAMIC_SIZE, 0);
    }
    Sentinel(SAVE_SEGMENT_GAME, SAVE_SENTINEL_PATH_NODES);
    // A free client slot is its state byte alone, the form ServerClient gives for states up to
    // CS_CONNECTED.
    game.insert(game.end(), maxClients, CS_FREE);
    Sentinel(SAVE_SEGMENT_GAME, SAVE_SENTINEL_SERVER_CLIENTS);
    // 8 + 128 + 36 = 172 zero bytes close the segment after its last sentinel.
    game.insert(game.end(), 2 * 4 + 128 + 3 * 12, 0);

    m_history[HISTORY_LEVEL] = LevelValues(MAX_STATIC_ENTITIES);
    player_corpse_info_t freeSlots[MAX_CLIENT_CORPSES];
    // PlayerCorpses reads nothing but entnum from a free slot, so the other members need no value.
    for (player_corpse_info_t &slot : freeSlots)
        slot.entnum = -1;
    m_history[HISTORY_PLAYER_CORPSES] = PlayerCorpses(freeSlots);
    m_history[HISTORY_ENTITIES] = Entities({});
    // A free actor takes a whole zero int but a free sentient only one zero byte, matching what
    // Actors and Sentients write.
    m_history[HISTORY_ACTORS] = Bytes(MAX_ACTORS * 4, 0);
    m_history[HISTORY_SENTIENTS] = Bytes(MAX_SENTIENTS, 0);
    m_history[HISTORY_UNITS] = UnitSections();
    PutInt(m_modelStates, -1);
    // Must follow the filling of all history sections and of the model states, since it joins them
    // into segments.
    ComposeHistory();

    // The script state: the level, animation and time objects, the pause array, the game
    // variable's struct and the class map (each class's field list and its empty entity array).
    ScrSaveWriter script;
    // The 16-bit count must equal the number of objects written below: five fixed ones and two per
    // class, so four classes would make 13.
    script.U32(100).U16(5 + 2 * CLASS_NUM_COUNT);
    script.Struct().U16(0).Struct().U16(0).Struct().U16(0).Array().U16(0).Struct().U16(0);
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
        PutClassFields(script, classnum);
        script.Array().U16(0);
    }
    // References name objects by their place in the order written above, counted from 1, so 5 is
    // the game variable's struct. Adding or moving an object means renumbering these.
    script.Ref(5).Ref(1).Ref(2).Ref(3).Ref(4).NoRef();
    // Class 0 refers to objects 6 (field list) and 7 (entity array), class 1 to 8 and 9, and so
    // on, following the pairs written in the loop above.
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum)
        script.Ref(static_cast<uint16_t>(6 + 2 * classnum)).Ref(static_cast<uint16_t>(7 + 2 * classnum));
    segments[SAVE_SEGMENT_SCRIPT] = script.Bytes();

    segments[SAVE_SEGMENT_END].push_back(0);
}

// The history ends with the model states of segment 5; sentinel 100 and the rest follow them there.
void SaveImageWriter::ComposeHistory()
{
    // Both segments are rebuilt from the stored sections, so bytes edited directly in either of
    // them, a broken sentinel included, are lost at the next SetHistory or SetModelStates.
    Bytes &history = segments[SAVE_SEGMENT_HISTORY];
    history.clear();
    for (const Bytes &section : m_history)
        history.insert(history.end(), section.begin(), section.end());
    Bytes &models = segments[SAVE_SEGMENT_MODEL_STATES];
    // Copied, not moved, because the model states are needed again at the next rebuild.
    models = m_modelStates;
    // Sentinel appends a new entry each time and SentinelAt returns the first match, so without
    // this the offsets of an earlier rebuild would still be found.
    std::erase_if(m_sentinels, [](const auto &entry) { return entry.second.first == SAVE_SEGMENT_MODEL_STATES; });
    Sentinel(SAVE_SEGMENT_MODEL_STATES, SAVE_SENTINEL_HISTORY);
    // 32 blocks of 884 zero bytes, 28288 in all, lie between the two sentinels together with the
    // zero int below.
    models.insert(models.end(), 32 * (4 * 4 + 32 + 64 + 384 + 384 + 4), 0);
    PutInt(models, 0);
    Sentinel(SAVE_SEGMENT_MODEL_STATES, SAVE_SENTINEL_MOVER_ANIMS);
}

// The default is a lone -1, and nothing is added to the bytes given here, so they must bring their
// own closing -1.
void SaveImageWriter::SetModelStates(Bytes bytes)
{
    m_modelStates = std::move(bytes);
    ComposeHistory();
}

// The bytes are taken as they are, without a check of their layout, and the other sections keep
// their content.
void SaveImageWriter::SetHistory(HistorySection section, Bytes bytes)
{
    m_history[section] = std::move(bytes);
    ComposeHistory();
}

// The entity count is the first of five ints and the other four are zero. The value blocks are
// zero too, around an empty list, and the two config strings come from the writer's own copy.
SaveImageWriter::Bytes SaveImageWriter::LevelValues(int numEntities) const
{
    Bytes history;
    PutInt(history, numEntities);
    for (int i = 1; i < 5; ++i)
        PutInt(history, 0);
    history.insert(history.end(), SAVE_LEVEL_VALUES_BEFORE_LIST, 0);
    PutInt(history, 0); // level list records
    history.insert(history.end(), SAVE_LEVEL_VALUES_AFTER_LIST, 0);
    PutInt(history, -1); // no level dvars
    PutConfigstring(history, m_configStrings, CS_AMBIENT_TRACK);
    PutConfigstring(history, m_configStrings, 10);
    return history;
}

// Reads exactly MAX_CLIENT_CORPSES slots, so the array must have that many. A free slot is written
// as its -1 alone.
SaveImageWriter::Bytes SaveImageWriter::PlayerCorpses(const player_corpse_info_t *slots)
{
    enum : int { CLIENT_INFO_SIZE = 2056 };
    Bytes bytes;
    for (int i = 0; i < MAX_CLIENT_CORPSES; ++i) {
        const player_corpse_info_t &slot = slots[i];
        PutInt(bytes, slot.entnum);
        if (slot.entnum == -1)
            continue;
        PutInt(bytes, slot.time);
        // The client info is padded with zeros to its fixed saved size. The live struct must not
        // be larger than that, as the copy uses the live size.
        Bytes info(CLIENT_INFO_SIZE, 0);
        std::memcpy(info.data(), &slot.clientInfo, sizeof(slot.clientInfo));
        bytes.insert(bytes.end(), info.begin(), info.end());
        bytes.push_back(slot.falling ? 1 : 0);
    }
    return bytes;
}

namespace {

// Turns a pool pointer into its index + 1, leaving 0 for null: a pointer to the third element
// gives 2 + 1 = 3. The pointer is copied out of the record's bytes, as the member is only known by
// its offset.
template <typename T> int32_t PoolNumber(const uint8_t *member, const T *pool)
{
    const T *pointer;
    std::memcpy(&pointer, member, sizeof(pointer));
    return pointer ? static_cast<int32_t>(pointer - pool) + 1 : 0;
}

// For pools reached only through a lookup function: tries the numbers 1 to count until one returns
// the same pointer. Null and a pointer that no number returns both give 0.
template <typename T> int32_t LookupNumber(const uint8_t *member, T *(*fromIndex)(int), int count)
{
    const T *pointer;
    std::memcpy(&pointer, member, sizeof(pointer));
    for (int i = 1; pointer && i <= count; ++i)
        if (fromIndex(i) == pointer)
            return i;
    return 0;
}

// Saves the number of the animation list the tree was made from, not the tree itself; 0 means no
// tree.
int32_t AnimListNumber(const uint8_t *member)
{
    const XAnimTree_s *tree;
    std::memcpy(&tree, member, sizeof(tree));
    return tree ? static_cast<int32_t>(Scr_GetAnimsIndex(SCRIPTINSTANCE_SERVER, XAnimGetAnims(tree))) : 0;
}

} // namespace

// Members are read from the live record while their numbers are written into the copy, so the live
// record stays unchanged. The table must end with an SF_NONE entry, which stops the walk.
SaveImageWriter::Bytes SaveImageWriter::SaveRecord(const saveField_t *fields, const void *record, int size)
{
    const auto *live = static_cast<const uint8_t *>(record);
    Bytes raw(live, live + size);
    Bytes stream;
    for (const saveField_t *field = fields; field->type != SF_NONE; ++field) {
        const uint8_t *member = live + field->ofs;
        int32_t number = 0;
        switch (field->type) {
        case SF_STRING: {
            uint16_t id;
            std::memcpy(&id, member, sizeof(id));
            // The id stays in the raw bytes, and a non-zero one means a text follows in the
            // stream. The text keeps its terminating zero, and an id of 0 adds nothing.
            if (id) {
                const char *text = SL_ConvertToString(id);
                stream.insert(stream.end(), text, text + std::strlen(text) + 1);
            }
            continue;
        }
        case SF_MODEL_SHORT:
        case SF_MODEL:
            continue; // the same models have the same indices here
        case SF_ENTHANDLE:
        case SF_SENTIENTHANDLE: {
            uint16_t handleNumber; // the first half of the handle: number + 1
            std::memcpy(&handleNumber, member, sizeof(handleNumber));
            number = handleNumber;
            break;
        }
        case SF_ENTITY:
            number = PoolNumber(member, g_entities);
            break;
        case SF_CLIENT:
            number = PoolNumber(member, ::level.clients);
            break;
        case SF_ACTOR:
            number = PoolNumber(member, g_actors);
            break;
        case SF_SENTIENT:
            number = PoolNumber(member, g_sentients);
            break;
        case SF_VEHICLE:
            number = PoolNumber(member, g_vehicles);
            break;
        case SF_TURRET:
            number = LookupNumber(member, Turret_FromSaveIndex, MAX_TURRETS);
            break;
        case SF_DESTRUCTIBLE:
            number = LookupNumber(member, Destructible_FromSaveIndex, DESTRUCTIBLE_POOL_SIZE);
            break;
        case SF_PATHNODE:
            number = PoolNumber(member, g_pathData.nodes);
            break;
        case SF_ANIMTREE:
            number = AnimListNumber(member);
            break;
        case SF_ANIMSCRIPT: {
            const scr_animscript_member_t *slot;
            std::memcpy(&slot, member, sizeof(slot));
            number = G_AnimScriptSaveNumber(slot);
            break;
        }
        // The link record goes into the stream in its own saved form, with any texts it carries,
        // and the member only keeps 1 or 0 for present or absent.
        case SF_TAGINFO: {
            const tagInfo_s *info;
            std::memcpy(&info, member, sizeof(info));
            number = info ? 1 : 0;
            if (info) {
                const Bytes link = SaveRecord(tagInfoFields, info, sizeof(*info));
                stream.insert(stream.end(), link.begin(), link.end());
            }
            break;
        }
        }
        // Clears the whole pointer before the four-byte number goes in, so no part of a live
        // address is left. On a 64-bit little-endian build the fourth entity becomes 04 followed
        // by seven zero bytes.
        std::memset(&raw[field->ofs], 0, sizeof(void *));
        std::memcpy(&raw[field->ofs], &number, sizeof(number));
    }
    // The stream follows the complete raw record, so the fixed-size part can be read before the
    // parts of varying length.
    raw.insert(raw.end(), stream.begin(), stream.end());
    return raw;
}

SaveImageWriter::Bytes SaveImageWriter::Entities(const std::vector<const game_entity_t *> &entities)
{
    Bytes bytes;
    for (const game_entity_t *ent : entities) {
        PutInt(bytes, ent->s.number);
        // Saved without links cut for paths: no disconnect entries follow.
        game_entity_t saved = *ent;
        // Cleared on a copy, so the server's own entity keeps its count.
        saved.disconnectedLinks = 0;
        const Bytes record = SaveRecord(entityFields, &saved, sizeof(saved));
        bytes.insert(bytes.end(), record.begin(), record.end());
        // Script movers and vehicles carry three more bytes after their record, written as zeros
        // here.
        if (ent->s.eType == ET_SCRIPTMOVER || ent->s.eType == ET_VEHICLE)
            bytes.insert(bytes.end(), 3, 0);
    }
    // There is no entity count; -1 in place of an entity number ends the list.
    PutInt(bytes, -1);
    return bytes;
}

SaveImageWriter::Bytes SaveImageWriter::Actors(const actor_t *records)
{
    Bytes bytes;
    for (int i = 0; i < MAX_ACTORS; ++i) {
        const actor_t &actor = records[i];
        const bool inUse = (actor.flags & ACTOR_FLAG_INUSE) != 0;
        // Each slot starts with an in-use int, and a free one has nothing after it, so a record's
        // slot follows from its position.
        PutInt(bytes, inUse ? 1 : 0);
        if (!inUse)
            continue;
        const Bytes record = SaveRecord(actorFields, &actor, sizeof(actor));
        bytes.insert(bytes.end(), record.begin(), record.end());
        bytes.insert(bytes.end(), 8, 0); // the entity part: no script-memory record
        // A length past the points (a test's broken record) is written with its extra nodes 0.
        for (int p = 0; p < actor.navigation.Path.wPathLen; ++p)
            PutInt(bytes, p < PATH_MAX_POINTS ? actor.navigation.Path.pts[p].iNodeNum : 0);
    }
    return bytes;
}

SaveImageWriter::Bytes SaveImageWriter::Sentients(const sentient_t *records)
{
    Bytes bytes;
    for (int i = 0; i < MAX_SENTIENTS; ++i) {
        // The in-use mark is a single byte here, unlike the int used for actors.
        bytes.push_back(records[i].inuse ? 1 : 0);
        if (!records[i].inuse)
            continue;
        const Bytes record = SaveRecord(sentientFields, &records[i], sizeof(records[i]));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

SaveImageWriter::Bytes SaveImageWriter::ServerClient(uint8_t state, uint16_t savedScriptId, bool keepClients)
{
    Bytes bytes{state};
    // Up to CS_CONNECTED the slot is one byte long and the other two arguments have no effect.
    if (state <= CS_CONNECTED)
        return bytes;
    bytes.push_back(0);
    PutRecord(bytes, &savedScriptId, sizeof(savedScriptId));
    // With keepClients the slot ends after 1 + 1 + 2 = 4 bytes. Otherwise SV_STATS_BUFFER_SIZE +
    // 307 zero bytes stand for the client record.
    if (!keepClients)
        bytes.insert(bytes.end(), SV_STATS_BUFFER_SIZE + 8 + 1 + 32 + 256 + 10, 0);
    return bytes;
}

// The range is half-open and counted from the start of the game segment, with begin not above end.
// The new bytes may be longer or shorter than the old.
void SaveImageWriter::ReplaceGameBytes(size_t begin, size_t end, const Bytes &bytes)
{
    Bytes &game = segments[SAVE_SEGMENT_GAME];
    game.erase(game.begin() + static_cast<long>(begin), game.begin() + static_cast<long>(end));
    game.insert(game.begin() + static_cast<long>(begin), bytes.begin(), bytes.end());
    for (auto &[id, place] : m_sentinels) {
        // A sentinel exactly at end must move too, because sections end where their sentinel
        // starts. Replacing 100..120 with 50 bytes moves a sentinel from 120 to 120 - 20 + 50 =
        // 150.
        if (place.first == SAVE_SEGMENT_GAME && place.second >= end)
            place.second = place.second - (end - begin) + bytes.size();
    }
}

void SaveImageWriter::SetServerClients(const Bytes &bytes)
{
    // The slots fill the space from just past the path-node sentinel up to the server-client
    // sentinel, and both sentinels are kept.
    ReplaceGameBytes(SentinelAt(SAVE_SENTINEL_PATH_NODES).second + SAVE_SENTINEL_INTS * 4,
                     SentinelAt(SAVE_SENTINEL_SERVER_CLIENTS).second, bytes);
}

SaveImageWriter::Bytes SaveImageWriter::SpawnSystem(const SpawnSection &section)
{
    Bytes out;
    const auto put = [&out](const void *data, size_t size) {
        const auto *bytes = static_cast<const uint8_t *>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    // An override changes only the stored count: two points with an override of 5 give a count of
    // 5 followed by two records.
    const int32_t count =
        section.countOverride >= 0 ? section.countOverride : static_cast<int32_t>(section.points.size());
    put(&count, 4);
    for (const spawn_point_t &point : section.points)
        put(&point, sizeof(point));
    // Each slot gets a presence byte, with the record after it if present. The last entry listed
    // for a slot wins, and one outside the slot range is not written.
    for (int slot = 0; slot < MAX_INFLUENCER_PRESETS; ++slot) {
        const spawn_influencer_preset_t *found = nullptr;
        for (const auto &[at, preset] : section.presets)
            if (at == slot)
                found = &preset;
        out.push_back(found ? 1 : 0);
        if (found)
            put(found, sizeof(*found));
    }
    for (int slot = 0; slot < MAX_INFLUENCERS; ++slot) {
        const SpawnInfluencer *found = nullptr;
        for (const SpawnInfluencer &influencer : section.influencers)
            if (influencer.slot == slot)
                found = &influencer;
        out.push_back(found ? 1 : 0);
        if (!found)
            continue;
        // The two 16-bit numbers come before the influencer's record, not inside it.
        put(&found->entNum, 2);
        put(&found->preset, 2);
        put(&found->record, sizeof(found->record));
    }
    return out;
}

// The section lies between the game-script sentinel and the glass states, which end at the
// spawn-system sentinel.
void SaveImageWriter::SetSpawnSystem(const Bytes &section)
{
    const size_t begin = SentinelAt(SAVE_SENTINEL_GAME_SCRIPT).second + SAVE_SENTINEL_INTS * 4;
    // The pane count must still be what it was at construction, or the cut would fall inside the
    // glass states or the spawn section.
    const size_t glass = 4 + GlassSv_NumGlasses();
    ReplaceGameBytes(begin, SentinelAt(SAVE_SENTINEL_SPAWN_SYSTEM).second - glass, section);
}

void SaveImageWriter::SetWeaponList(const std::vector<std::string> &names)
{
    Bytes list;
    // Two names are stored as 3, since index 0 counts but has no name in the list.
    PutInt(list, static_cast<int32_t>(names.size() + 1));
    for (const std::string &name : names) {
        // The length is a single byte, so a name may have at most 255 characters.
        list.push_back(static_cast<uint8_t>(name.size()));
        list.insert(list.end(), name.begin(), name.end());
    }
    Bytes &game = segments[SAVE_SEGMENT_GAME];
    const size_t end = SentinelAt(SAVE_SENTINEL_WEAPONS).second;
    game.erase(game.begin(), game.begin() + static_cast<long>(end));
    game.insert(game.begin(), list.begin(), list.end());
    // The list opens the segment, so all its sentinels lie behind it and move, without the
    // comparison ReplaceGameBytes needs. Going from the empty list (4 bytes) to the one name "ab"
    // (4 + 1 + 2 = 7) moves each by 3.
    for (auto &[id, place] : m_sentinels) {
        if (place.first == SAVE_SEGMENT_GAME)
            place.second = place.second - end + list.size();
    }
}

// The first entry with the id is returned; an unknown id gives segment -1 and offset 0.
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
    // Flipping seven bits of the int's first byte is sure to change it, for example 05 to 7A, and
    // a second call restores it. intIndex counts ints from 0 and must stay below
    // SAVE_SENTINEL_INTS.
    segments[segment][offset + 4 * intIndex] ^= 0x7F;
}

void SaveImageWriter::Finish(bool keepChecksum)
{
    // The buffer is sized before compression, with room for data that grows: an 800-byte segment
    // is allowed 800 + 100 + 256 = 1156 bytes.
    size_t total = 64;
    for (const Bytes &segment : segments)
        total += segment.size() + segment.size() / 8 + 256;
    m_body.assign(total, 0);
    // One object serves all writers and is set up anew on each call, so two calls must not
    // overlap.
    static MemoryFile memFile;
    MemFile_InitForWriting(&memFile, static_cast<int>(m_body.size()), m_body.data(), true, true);
    // Empty segments are started as well, so each segment keeps its number in the body.
    for (int i = 0; i < SAVE_SEGMENT_COUNT; ++i) {
        MemFile_StartSegment(&memFile, i);
        if (!segments[i].empty())
            MemFile_WriteData(&memFile, static_cast<int>(segments[i].size()), segments[i].data());
    }
    MemFile_StartSegment(&memFile, -1);
    // Drops the unused tail first, because the body size and the checksum below must cover only
    // the bytes written.
    m_body.resize(memFile.bytesUsed);
    header.bodySize = static_cast<int32_t>(m_body.size());
    // With keepChecksum the header keeps the checksum it already had, so a test can install a
    // wrong one; the body size is updated either way.
    if (!keepChecksum)
        header.checksum = CRC32_Update(m_body.data(), header.bodySize, 0);
}

void SaveImageWriter::Install()
{
    SaveMemory_GetSave(0)->header = header;
    // The buffer points into this writer's own body without a copy. The writer must outlive the
    // load, and another Finish needs another Install.
    migrationGlob.buffer = m_body.data();
    migrationGlob.len = static_cast<int>(m_body.size());
}

void SaveImageWriter::PutRecord(Bytes &bytes, const void *record, size_t size, const std::vector<std::string> &texts)
{
    const auto *p = static_cast<const uint8_t *>(record);
    bytes.insert(bytes.end(), p, p + size);
    // Each text is written with its terminating zero, so an empty text still takes one byte.
    for (const std::string &text : texts)
        bytes.insert(bytes.end(), text.c_str(), text.c_str() + text.size() + 1);
}

void SaveImageWriter::PutVehicle(Bytes &bytes, const scr_vehicle_t &veh, const std::vector<std::string> &texts,
                                 const std::string &defName, int32_t customPath, int32_t aiPath)
{
    // The 1 marks the slot as used, where UnitSections writes 0 for a free one. The definition's
    // name has a one-byte length, so it may have at most 255 characters.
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

void SaveImageWriter::PutObjective(Bytes &bytes, int32_t number, const objective_t &objective)
{
    PutInt(bytes, number);
    PutRecord(bytes, &objective, sizeof(objective));
}

// The number comes first because the clients form a list that UnitSections ends with -1. The two
// lerp frames are written as they stand, so their animation members must already hold numbers.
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
    // The parameter is a reference to an array of five, so sizeof gives all 20 bytes and not the
    // size of a pointer.
    PutRecord(bytes, hideParts, sizeof(hideParts));
}

SaveImageWriter::Bytes SaveImageWriter::UnitSections(const Units &units)
{
    Bytes bytes;
    for (const Bytes &vehicle : units.vehicles)
        bytes.insert(bytes.end(), vehicle.begin(), vehicle.end());
    // Fills up to MAX_VEHICLES slots: with two vehicles given, MAX_VEHICLES - 2 zero ints follow.
    // Vehicles beyond the maximum would still be written, so the caller must not pass more.
    for (size_t i = units.vehicles.size(); i < MAX_VEHICLES; ++i)
        PutInt(bytes, 0);
    PutVehiclePathState(bytes);
    for (int i = 0; i < MAX_TURRETS; ++i)
        PutInt(bytes, 0);
    // The actor corpses, in the player corpses' layout.
    player_corpse_info_t freeSlots[MAX_CLIENT_CORPSES];
    for (player_corpse_info_t &slot : freeSlots)
        slot.entnum = -1;
    const Bytes corpses = PlayerCorpses(freeSlots);
    bytes.insert(bytes.end(), corpses.begin(), corpses.end());
    PutInt(bytes, 0); // destructibles
    for (const auto &[number, objective] : units.objectives)
        PutObjective(bytes, number, objective);
    // The objectives and the game clients are open lists, each closed by its own -1 even when
    // empty.
    PutInt(bytes, -1);
    for (const Bytes &client : units.gameClients)
        bytes.insert(bytes.end(), client.begin(), client.end());
    PutInt(bytes, -1);
    return bytes;
}
