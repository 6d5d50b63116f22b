#pragma once
// The game state of a migrated match: one save image (a header and a segmented body) that the
// migration transfer gathered into the migration buffer. G_InitGame starts the level from it.
// Every field of the image is outside input: a bad image is refused with a drop error.
#include <cstddef>
#include <cstdint>

#include "universal/memfile.h"

enum : int32_t {
    SAVE_VERSION = 1073,
    SAVE_PROTOCOL_MAJOR = 2078,
    SAVE_PROTOCOL_MINOR = 0,
    SAVE_SENTINEL_INTS = 256,
    SAVE_HEADER_SIZE = 1152,
    SAVE_HEADER_TEXT_SIZE = 400,
    SAVE_CONFIGSTRING_MAX_LEN = 2048,
    SAVE_CLIENT_FIELD_NAME_MAX = 128,
    SAVE_MODEL_REMAP_SIZE = 512,
    // The script movers' animation records that lead their section.
    SAVE_MOVER_ANIM_RECORDS = 32,
    SAVE_MOVER_ANIM_RECORD_SIZE = 4 * 4 + 32 + 64 + 384 + 384 + 4,
    // The raw level blocks around the list of the level values (five ints lead them).
    SAVE_LEVEL_VALUES_BEFORE_LIST = 40 + 4 + 40 + 40 + 4 + 72 + 177888 + 4 + 3 * 8,
    SAVE_LEVEL_VALUES_AFTER_LIST = 128 + 4,
};

// Sentinel ids between the sections of the body, in reading order.
enum saveSentinel_t : int32_t {
    SAVE_SENTINEL_DVARS = 10,
    SAVE_SENTINEL_CONFIGSTRINGS = 20,
    SAVE_SENTINEL_CLIENT_FIELDS = 30,
    SAVE_SENTINEL_WEAPONS = 50,
    SAVE_SENTINEL_GAME_SCRIPT = 60,
    SAVE_SENTINEL_SPAWN_SYSTEM = 70,
    SAVE_SENTINEL_PATH_NODES = 80,
    SAVE_SENTINEL_SERVER_CLIENTS = 90,
    SAVE_SENTINEL_HISTORY = 100,
    SAVE_SENTINEL_MOVER_ANIMS = 110,
};

// Body segments.
enum saveSegment_t : int32_t {
    SAVE_SEGMENT_LEVEL = 1,
    SAVE_SEGMENT_GAME = 2,
    SAVE_SEGMENT_HISTORY = 3,
    SAVE_SEGMENT_SCRIPT = 4,
    SAVE_SEGMENT_MODEL_STATES = 5,
    SAVE_SEGMENT_END = 6,
};

struct save_header_t {
    int32_t version;
    int32_t unused4;
    uint32_t checksum;
    int32_t migrateCount;
    uint8_t keepConnections; // the clients keep their connections
    uint8_t pad17[288 - 17];
    char text[SAVE_HEADER_TEXT_SIZE]; // ends every header error message
    uint32_t networkProtocol; // low 16 bits major, high 16 bits minor
    uint8_t pad692[1116 - 692];
    int32_t bodySize;
    uint8_t pad1120[SAVE_HEADER_SIZE - 1120];
};
static_assert(sizeof(save_header_t) == SAVE_HEADER_SIZE);
static_assert(offsetof(save_header_t, checksum) == 8);
static_assert(offsetof(save_header_t, migrateCount) == 12);
static_assert(offsetof(save_header_t, keepConnections) == 16);
static_assert(offsetof(save_header_t, text) == 288);
static_assert(offsetof(save_header_t, networkProtocol) == 688);
static_assert(offsetof(save_header_t, bodySize) == 1116);

struct SaveGame {
    save_header_t header;
    MemoryFile memFile;
};

SaveGame *SaveMemory_GetSave(int index);
// Starts that segment of the state's memory file for the history restore.
void G_StartHistorySegment(SaveGame *save, int segment);
MemoryFile *SaveMemory_GetMemoryFile(SaveGame *save);
uint32_t SaveMemory_CalculateChecksum(const SaveGame *save);

// The header checks: version, network protocol, checksum of the body.
void G_PreLoadGame(const save_header_t *header, SaveGame *save);
// Checks the image in the migration buffer and restores the saved dvars, the level header, the
// config strings and the client fields; returns the saved level time.
int G_LoadGame(SaveGame **saveOut);
// The history of a full load (segment 3 on): the level values, the level's dvars and config
// strings, the player corpses, entities, actors, sentients, vehicles, turrets, actor corpses and
// destructibles, target links, objectives, bots, game clients and model states.
void SV_LoadHistoryState(SaveGame *save);
// Restores the rest of the body; a full load also runs "CodeCallback_HostMigration".
void G_LoadGameState(SaveGame *save, bool full, bool keepClients);

// Readers of the body shared by its sections; each refuses what the body cannot hold.
uint8_t G_SaveReadByte(MemoryFile *memFile);
void G_SaveReadSentinel(MemoryFile *memFile, int id);
// A count or index read from the image, refused outside 0..limit-1.
int32_t G_SaveReadBounded(MemoryFile *memFile, int32_t limit);
// A length-prefixed text (uint8 length) below the limit into the buffer.
void G_SaveReadShortText(MemoryFile *memFile, int limit, char *buffer);
// Config strings first..first+count-1 as the image holds them (uint16 length, then the text).
void G_LoadConfigstrings(MemoryFile *memFile, int first, int count);
// Drops the load with "GAME_ERR_SAVEGAME_BAD".
void G_SaveBad();
void G_SaveCheckOverflow(MemoryFile *memFile);
// Registers each model config string of the image and remembers its index on this server.
void G_BuildModelRemap();
// The model index of this server for a model index of the old host.
int G_SaveRemapModel(int oldIndex);

// The script-mover animation section: the movers' records, then the trees they play from.
void G_LoadScriptMoverAnims(MemoryFile *memFile);

// The path-node section: the moving-path state, then each node's dynamic part and link order.
void G_LoadPathNodes(MemoryFile *memFile);
// Once the history's entities and sentients are back: the nodes' cut links and claims are the
// ones those records hold; a refusal otherwise.
void G_CheckLoadedPathNodes();
