// The body of a migrated game state after its level header: the script state, the weapon list,
// the spawn system, the server's clients and values, the script-mover animation records, and at
// the end of a full load the game type's host-migration callback.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "bgame/bg_factions.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_savegame.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"

#include "game/g_load_game_state_entities.h"
#include "game/g_load_game_state_units.h"
#include "game/g_hudelem.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "game/g_weapon_register.h"
#include "game/actor_spawn.h"
#include "physics/phys_world.h"
#include "server/sv_game.h"
#include "game/g_scr_scoreinfo.h"
#include "glass/glass_server.h"
#include "game/g_save_image.h"
#include "game/g_scr_callbacks.h"
#include "game/g_weapon_register.h"
#include "game/g_items.h"
#include "game/g_spawn.h"
#include "game/g_spawnsystem_mp.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_blocks.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/server.h"

namespace {

enum : int {
    SAVE_WEAPON_LIST_MAX = 256,
    SAVE_CLIENT_STATE_MAX = CS_ACTIVE,
    SAVE_CLIENT_RECORD_A = 8,
    SAVE_CLIENT_RECORD_FLAGGED = 6272,
    SAVE_CLIENT_RECORD_B = 32,
    SAVE_CLIENT_RECORD_C = 256,
    SAVE_CLIENT_RECORD_D = 10,
    SAVE_SERVER_VALUES_TEXT = 128,
    SAVE_LEVEL_LIST_RECORD = 12,
    // The level's own config strings that the history carries again.
    SAVE_HISTORY_CONFIGSTRING_TRACK = CS_AMBIENT_TRACK,
    SAVE_HISTORY_CONFIGSTRING_LEVEL = 10,
};

void G_SaveSkip(MemoryFile *memFile, int size)
{
    static uint8_t scratch[SAVE_CLIENT_RECORD_FLAGGED];
    while (size > 0) {
        const int n = size < static_cast<int>(sizeof(scratch)) ? size : static_cast<int>(sizeof(scratch));
        MemFile_ReadData(memFile, n, scratch);
        size -= n;
    }
}

// Each saved weapon must have the same index here; a mismatch stops the list and the next
// sentinel refuses the image. The migrated players may hold any weapon of the list, so each is
// in use on this server: one the weapon tables knew without the game registering it is registered
// now, which tells the clients to load it.
void G_LoadWeaponList(MemoryFile *memFile)
{
    MemFile_StartSegment(memFile, SAVE_SEGMENT_GAME);
    const int count = G_SaveReadBounded(memFile, SAVE_WEAPON_LIST_MAX + 1);
    char name[SAVE_WEAPON_LIST_MAX];
    for (int index = 1; index < count; ++index) {
        G_SaveReadShortText(memFile, SAVE_WEAPON_LIST_MAX, name);
        if (G_GetWeaponIndexForName(name) != index) {
            Com_Printf(CON_CHANNEL_FILES, "Weapon index mismatch for '%s'\n", name);
            return;
        }
        if (!G_IsWeaponRegistered(index))
            G_RegisterWeaponItem(index);
    }
}

// The pane states as the glass restore takes them: the count, then per pane its state byte and,
// for a shattered pane, its impact. Panes this map does not have, or a state no pane can have,
// refuse the image.
void G_LoadGlasses(MemoryFile *memFile)
{
    enum : int { GLASS_IMPACT_BYTES = 6 * 4 };
    const int32_t count = MemFile_ReadInt(memFile);
    std::vector<uint8_t> data(sizeof(count));
    std::memcpy(data.data(), &count, sizeof(count));
    if (count == static_cast<int32_t>(GlassSv_NumGlasses())) {
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t state = G_SaveReadByte(memFile);
            data.push_back(state);
            if ((state & GLASS_STATE_MASK) != GLASS_SHATTERED)
                continue;
            data.resize(data.size() + GLASS_IMPACT_BYTES);
            MemFile_ReadData(memFile, GLASS_IMPACT_BYTES, data.data() + data.size() - GLASS_IMPACT_BYTES);
        }
    }
    if (!GlassSv_Load(data.data(), static_cast<int>(data.size())))
        G_SaveBad();
}

// The client's persistent script object as the restored script state holds it; a slot this
// server lacks takes none, so nothing holds a reference for it.
uint32_t G_LoadClientScriptId(MemoryFile *memFile, bool countsClient)
{
    uint16_t savedId = 0;
    MemFile_ReadData(memFile, sizeof(savedId), &savedId);
    if (savedId >= VARIABLELIST_PARENT_SIZE(SCRIPTINSTANCE_SERVER))
        G_SaveBad();
    return countsClient ? Scr_ConvertSavedId(SCRIPTINSTANCE_SERVER, savedId) : 0;
}

void G_LoadServerClient(MemoryFile *memFile, server_client_t *cl, bool countsClient, bool keepClients)
{
    const int state = G_SaveReadByte(memFile);
    if (state > SAVE_CLIENT_STATE_MAX)
        G_SaveBad();
    cl->header.state = static_cast<clientState_t>(state);
    if (state <= CS_ZOMBIE + 1)
        return;
    cl->bIsTestClient = G_SaveReadByte(memFile) != 0;
    cl->scriptId = G_LoadClientScriptId(memFile, countsClient);
    if (keepClients)
        return;
    MemFile_ReadData(memFile, sizeof(cl->statsBuffer), cl->statsBuffer);
    G_SaveSkip(memFile, SAVE_CLIENT_RECORD_A);
    if (G_SaveReadByte(memFile))
        G_SaveSkip(memFile, SAVE_CLIENT_RECORD_FLAGGED);
    G_SaveSkip(memFile, SAVE_CLIENT_RECORD_B + SAVE_CLIENT_RECORD_C + SAVE_CLIENT_RECORD_D);
}

void G_LoadServerClients(MemoryFile *memFile, bool keepClients)
{
    const int count = Dvar_GetInt(com_maxclients);
    for (int i = 0; i < svs.clientCount; ++i)
        svs.clients[i].header.state = CS_FREE;
    // Slots this server lacks are read and dropped.
    static server_client_t unused;
    for (int i = 0; i < count; ++i)
        G_LoadServerClient(memFile, i < svs.clientCount ? &svs.clients[i] : &unused, i < svs.clientCount, keepClients);
}

void G_LoadServerValues(MemoryFile *memFile)
{
    G_SaveSkip(memFile, 2 * 4 + SAVE_SERVER_VALUES_TEXT + 3 * 12);
}

// The level values that lead the history: the entity count with four further values, the raw
// level blocks, and a list of 12-byte records ended by the memory file's own end when its count
// lies.
void G_LoadLevelValues(MemoryFile *memFile)
{
    int32_t values[5];
    // The reserved entities come first and the world's slot ends the table.
    values[0] = MemFile_ReadInt(memFile);
    if (values[0] < MAX_STATIC_ENTITIES || values[0] > FREE_LIST_FORCE_REUSE_COUNT)
        G_SaveBad();
    level.num_entities = values[0];
    for (int i = 1; i < 5; ++i)
        values[i] = MemFile_ReadInt(memFile);
    G_SaveSkip(memFile, SAVE_LEVEL_VALUES_BEFORE_LIST);
    const int32_t count = MemFile_ReadInt(memFile);
    if (count < 0)
        G_SaveBad();
    for (int32_t i = 0; i < count && !memFile->memoryOverflow; ++i)
        G_SaveSkip(memFile, SAVE_LEVEL_LIST_RECORD);
    G_SaveCheckOverflow(memFile);
    G_SaveSkip(memFile, SAVE_LEVEL_VALUES_AFTER_LIST);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Read level stuff :  %i %i %i %i %i\n", values[0], values[1], values[2], values[3],
        values[4]);
}

void G_LoadLevelDvarsAndConfigstrings(MemoryFile *memFile)
{
    Dvar_LoadDvarsAsSaved(memFile);
    G_LoadConfigstrings(memFile, SAVE_HISTORY_CONFIGSTRING_TRACK, 1);
    G_LoadConfigstrings(memFile, SAVE_HISTORY_CONFIGSTRING_LEVEL, 1);
}

// A section that refuses the image without a drop of its own.
void G_RequireHistorySection(bool loaded)
{
    if (!loaded)
        G_SaveBad();
}

void SV_LoadHistorySections(SaveGame *save)
{
    const HistoryLoadMarker loading;
    MemoryFile *memFile = SaveMemory_GetMemoryFile(save);
    G_LoadLevelValues(memFile);
    G_LoadLevelDvarsAndConfigstrings(memFile);
    G_LoadHistoryPlayerCorpses(save);
    G_LoadHistoryEntities(save);
    G_RebuildFreeEntityList();
    G_LoadHistoryActors(save);
    G_LoadHistorySentients(save);
    G_RequireHistorySection(G_LoadHistoryVehicleDefs(save));
    G_RequireHistorySection(G_LoadHistoryVehicles(save));
    G_RequireHistorySection(G_LoadHistoryTurrets(save));
    G_RequireHistorySection(G_LoadHistoryActorCorpses(save));
    G_RequireHistorySection(G_LoadHistoryDestructibles(save));
    G_RequireHistorySection(G_LoadHistoryTargetLinks(save));
    G_RequireHistorySection(G_LoadHistoryObjectives(save));
    G_RequireHistorySection(G_LoadHistoryBots(save));
    G_RequireHistorySection(G_LoadHistoryGameClients(save));
    G_RequireHistorySection(G_LoadHistoryModelStates(save));
    G_CheckHistoryRecords();
    G_CheckLoadedPathNodes();
}

} // namespace

// The history in its reading order; each section reads from where the one before it ended.
void SV_LoadHistoryState(SaveGame *save)
{
    try {
        SV_LoadHistorySections(save);
    } catch (...) {
        G_ReleaseRefusedHistory();
        throw;
    }
}

// The trees script movers play from, in the order the level's scripts declared them: each is an
// animation list of the loaded scripts. The old host's default list has no counterpart here, and a
// tree after an empty entry would take another's place in the movers' tree numbers.
void G_LoadScriptMoverAnims(MemoryFile *memFile)
{
    G_SaveSkip(memFile, SAVE_MOVER_ANIM_RECORDS * SAVE_MOVER_ANIM_RECORD_SIZE);
    const int count = G_SaveReadBounded(memFile, MAX_SCRIPTMOVER_ANIMTREES + 1);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Reading %i scriptmoveranim trees\n", count);
    BG_ClearScriptMoverAnimTrees(SCRIPTMOVER_SIDE_SERVER);
    bool gap = false;
    for (int i = 0; i < count; ++i) {
        const int32_t list = MemFile_ReadInt(memFile);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Reading scriptmoveranim tree index %i : ", i);
        if (!list) {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Not found.\n");
            gap = true;
            continue;
        }
        XAnim_s *anims = list > 0 ? Scr_GetAnims(SCRIPTINSTANCE_SERVER, static_cast<unsigned int>(list)) : nullptr;
        if (!anims || gap)
            G_SaveBad();
        BG_RegisterScriptMoverAnimTree(SCRIPTMOVER_SIDE_SERVER, anims);
        Com_Printf(CON_CHANNEL_DONT_FILTER, "found %i\n", list);
    }
}

namespace {

// The class map's field lists as this server registered them: variable name and field index.
using ClassFieldLists = std::array<std::vector<std::pair<unsigned int, int>>, CLASS_NUM_COUNT>;

ClassFieldLists G_RegisteredClassFields()
{
    ClassFieldLists lists;
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
        const unsigned int classId = gScrClassMap[SCRIPTINSTANCE_SERVER][classnum].id;
        for (unsigned int child = classId ? Scr_GetFirstChildId(SCRIPTINSTANCE_SERVER, classId) : 0; child;
             child = Scr_GetNextChildId(SCRIPTINSTANCE_SERVER, child))
            lists[classnum].emplace_back(GetVariableName(SCRIPTINSTANCE_SERVER, child),
                                         Scr_EvalVariable(SCRIPTINSTANCE_SERVER, child).u.intValue);
    }
    return lists;
}

// The entity code takes the restored class map as given: each class needs its field list and its
// entity array, both arrays, and a field index of the image must be one this server registered
// for that field, since it indexes the native field tables.
bool G_RestoredClassMapIsSound(const ClassFieldLists &registered)
{
    const scriptInstance_t inst = SCRIPTINSTANCE_SERVER;
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
        const scr_classStruct_t &cls = gScrClassMap[inst][classnum];
        if (!cls.id || !cls.entArrayId || GetObjectType(inst, cls.id) != VAR_ARRAY ||
            GetObjectType(inst, cls.entArrayId) != VAR_ARRAY)
            return false;
        const auto &fields = registered[classnum];
        for (unsigned int child = Scr_GetFirstChildId(inst, cls.id); child; child = Scr_GetNextChildId(inst, child)) {
            if (GetValueType(inst, child) != VAR_INTEGER)
                return false;
            const std::pair<unsigned int, int> field(GetVariableName(inst, child), Scr_EvalVariable(inst, child).u.intValue);
            if (std::find(fields.begin(), fields.end(), field) == fields.end())
                return false;
        }
    }
    return true;
}

// The size of each class's entity table, in class order, that restored entity numbers index. Nodes,
// dynamic entities and menu elements are checked against their live counts where they are looked up.
const unsigned int kScriptEntityTableSizes[CLASS_NUM_COUNT] = {
    MAX_GENTITIES,
    MAX_GAME_HUDELEMS,
    ENTITY_NUM_MASK + 1,
    ENTITY_NUM_MASK + 1,
    ENTITY_NUM_MASK + 1,
    ENTITY_NUM_MASK + 1,
};

// The body after the script state. The script loader's references are released however the
// reading ends: a refused image leaves none of them behind.
void G_LoadGameStateBody(SaveGame *save, MemoryFile *memFile, bool full, bool keepClients,
                         const ClassFieldLists &registeredFields)
{
    struct ReleaseRestored {
        ~ReleaseRestored() { Scr_ReleaseRestoredObjects(SCRIPTINSTANCE_SERVER); }
    } release;
    MemFile_StartSegment(memFile, SAVE_SEGMENT_SCRIPT);
    if (!Scr_LoadGameState(SCRIPTINSTANCE_SERVER, SCR_SYS_GAME, memFile, kScriptEntityTableSizes) ||
        !G_RestoredClassMapIsSound(registeredFields))
        G_SaveBad();
    G_LoadWeaponList(memFile);
    G_SaveReadSentinel(memFile, SAVE_SENTINEL_WEAPONS);
    ScoreInfo_Restore(memFile);
    G_SaveReadSentinel(memFile, SAVE_SENTINEL_GAME_SCRIPT);
    SpawnSystem_Load(memFile);
    G_LoadGlasses(memFile);
    G_SaveReadSentinel(memFile, SAVE_SENTINEL_SPAWN_SYSTEM);
    G_LoadPathNodes(memFile);
    G_SaveReadSentinel(memFile, SAVE_SENTINEL_PATH_NODES);
    G_LoadServerClients(memFile, keepClients);
    G_SaveReadSentinel(memFile, SAVE_SENTINEL_SERVER_CLIENTS);
    G_LoadServerValues(memFile);
    if (full) {
        G_StartHistorySegment(save, SAVE_SEGMENT_HISTORY);
        SV_LoadHistoryState(save);
    }
    if (!SpawnSystem_BindLoadedInfluencers())
        G_SaveBad();
    G_SaveReadSentinel(memFile, SAVE_SENTINEL_HISTORY);
    G_LoadScriptMoverAnims(memFile);
    G_SaveReadSentinel(memFile, SAVE_SENTINEL_MOVER_ANIMS);
    MemFile_StartSegment(memFile, SAVE_SEGMENT_END);
    G_SaveReadByte(memFile);
    MemFile_StartSegment(memFile, -1);
    G_SaveCheckOverflow(memFile);
}


// The map's entities make way for the saved ones; moving paths stay where they are meanwhile.
void G_ResetEntitiesForLoad()
{
    if (enable_moving_paths)
        Dvar_SetInt(enable_moving_paths, 0);
    G_FreeEntities(true);
    if (enable_moving_paths)
        Dvar_SetInt(enable_moving_paths, 1);
}

// The loaded entities take their places in the world and the server reads the game's records.
void G_FinishHistoryLoad()
{
    G_RelinkHistoryEntities();
    SV_SetGameData(level.gentities, level.num_entities, sizeof(game_entity_t), level.clients, sizeof(game_client_t),
                   level.actors, G_GetActorSize());
}

} // namespace

void G_LoadGameState(SaveGame *save, bool full, bool keepClients)
{
    MemoryFile *memFile = SaveMemory_GetMemoryFile(save);
    const ClassFieldLists registeredFields = G_RegisteredClassFields();
    if (full)
        G_ResetEntitiesForLoad();
    // The saved script state (with its class maps) replaces the one the level start made.
    if (full && Scr_IsSystemRunning(SCRIPTINSTANCE_SERVER)) {
        GScr_FreeClassMaps(SCRIPTINSTANCE_SERVER);
        Scr_ShutdownSystem(SCRIPTINSTANCE_SERVER, SCR_SYS_GAME, false);
    }
    G_LoadGameStateBody(save, memFile, full, keepClients, registeredFields);
    if (full) {
        G_FinishHistoryLoad();
        GScr_HostMigration();
    }
}
