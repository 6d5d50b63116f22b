/*
 * Applies live edits sent by a level editor to the running game. A command waits in the pending
 * list, is parsed from its text block into spawn vars when the list runs, and goes through a
 * handler table chosen by classname; script structs and client-side objects also pass through a
 * second queue that the client drains later. Handlers share one selection per class of object,
 * which a select command sets and later updates reuse. Entities are found again by registered id,
 * world models, coronas and structs by origin. Entity and server struct edits are also kept in a
 * saved list so that they can be replayed.
 */
#include "qcommon/com_velmoor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cgame/cg_main.h"
#include "cgame/cg_draw_debug.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_camera.h"
#include "cgame/cscr_structs.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/actor.h"
#include "game/actor_fields.h"
#include "game/path_debug.h"
#include "game/actor_spawn.h"
#include "game/g_vehicle_path_nodes.h"
#include "game/g_dobj.h"
#include "game/g_scr_queries.h"
#include "game/g_debug_draw.h"
#include "game/g_spawn.h"
#include "game/g_spawnvars.h"
#include "game/g_utils.h"
#include "game/g_vehicle_spawn.h"
#include "vehicle/vehicle_record.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_critsect_scope.h"
#include "xanim/xmodel.h"

enum : int {
    ENTITY_TYPE_ACTOR = 16,
    ENTITY_TYPE_ACTOR_CORPSE = 17,
};

static const float VELMOOR_MATCH_EPSILON = 0.1f;
static const float VELMOOR_CORONA_DEFAULT_RADIUS = 20.0f;

typedef void (*VelmoorHandler)(const VelmoorCommand *command, const SpawnVar *spawnVar);
typedef void (*VelmoorClear)();
typedef bool (*VelmoorMatch)(const SpawnVar *spawnVar);

// One row of a dispatch table. A row is taken when its match function accepts the spawn vars or
// when the classname starts with its prefix; the unused one of the two is null. A null clear means
// the class keeps no selection.
struct VelmoorHandlerEntry {
    VelmoorHandler handler;
    VelmoorClear clear;
    VelmoorMatch match;
    const char *prefix;
};

struct VelmoorRegistration {
    int32_t id;
    VelmoorObjectKind kind;
    void *object;
};

static VelmoorCommand s_pendingCommands[VELMOOR_PENDING_MAX]; // section 63
static int s_pendingCount;
static VelmoorCommand s_clientCommands[VELMOOR_CLIENT_QUEUE_MAX]; // section 64
static int s_clientCount;
// Kept in order of arrival, because a replay runs it from front to back and an add has to come
// before the edits that rely on it.
static VelmoorCommand s_savedCommands[VELMOOR_SAVED_MAX];
static int s_savedCount;
static bool s_replaying;
static VelmoorRegistration s_registered[VELMOOR_REGISTERED_MAX];
static int s_registeredCount;

static game_entity_t *s_selectedEntity;
// World objects are held by index, and index 0 is a real one, so -1 stands for no selection. The
// struct ids below use 0 for that instead.
static int s_selectedStaticModel = -1;
static int s_selectedCorona = -1;
static unsigned int s_selectedServerStruct;
static unsigned int s_selectedClientStruct;

static VelmoorTimedIcon s_timedIcons[VELMOOR_TIMED_ICON_MAX];
static int s_timedIconCount;

// Spawn vars

const char *Velmoor_GetSpawnValue(const SpawnVar *spawnVar, const char *key)
{
    // Keys compare without regard to case, and the first match wins when a key appears twice.
    for (int i = 0; i < spawnVar->numSpawnVars; ++i) {
        if (!I_stricmp(spawnVar->spawnVars[i][0], key))
            return spawnVar->spawnVars[i][1];
    }
    return nullptr;
}

static const char *Velmoor_GetClassname(const SpawnVar *spawnVar)
{
    const char *classname = Velmoor_GetSpawnValue(spawnVar, "classname");
    // An empty string instead of null lets callers pass the result straight to the string
    // compares.
    return classname ? classname : "";
}

// A "%f %f %f" key; false (and the defaults kept) when it is missing or short.
static bool Velmoor_GetVector(const SpawnVar *spawnVar, const char *key, float *out)
{
    const char *text = Velmoor_GetSpawnValue(spawnVar, key);
    // Parsed into a local first so that a short value changes nothing: "1 2" fills two of the
    // three numbers, fails the count and leaves the caller's defaults whole.
    float v[3];
    if (!text || std::sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]) != 3)
        return false;
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
    return true;
}

static float Velmoor_GetFloat(const SpawnVar *spawnVar, const char *key, float defaultValue)
{
    const char *text = Velmoor_GetSpawnValue(spawnVar, key);
    float value;
    // The conversion reads a leading number, so "12abc" gives 12, while text that starts with no
    // number gives the default.
    return text && std::sscanf(text, "%f", &value) == 1 ? value : defaultValue;
}

// Keeps the map's entity parser where it was, also when a malformed command raises.
class EntityParsePointScope {
public:
    // Saves the parser's current position before replacing it. The initializer runs ahead of the
    // constructor body, so the old pointer is read in time.
    explicit EntityParsePointScope(const char *text) : m_saved(G_GetEntityParsePoint()) { G_SetEntityParsePoint(text); }
    ~EntityParsePointScope() { G_SetEntityParsePoint(m_saved); }
    EntityParsePointScope(const EntityParsePointScope &) = delete;
    EntityParsePointScope &operator=(const EntityParsePointScope &) = delete;

private:
    const char *m_saved;
};

// The command's block as spawn vars; false for a command without one. A malformed block is the
// parser's drop error.
static bool Velmoor_ParseCommand(const VelmoorCommand *command, SpawnVar *spawnVar)
{
    // The command's text may fill its whole field without a terminator, so it is copied into a
    // buffer one byte longer and ended there. The scope is declared after the buffer and is
    // therefore destroyed first, so the parser never keeps a pointer to a dead buffer.
    char text[VELMOOR_TEXT_SIZE + 1];
    std::memcpy(text, command->text, VELMOOR_TEXT_SIZE);
    text[VELMOOR_TEXT_SIZE] = 0;
    EntityParsePointScope scope(text);
    return G_ParseSpawnVars(spawnVar);
}

// Decides which classes the general entity handler takes. The listed names must match whole, so
// "script_brushmodel" is refused and "script_model" accepted, while everything starting with
// "dyn_" is refused. A block without a classname is accepted.
bool Velmoor_IsUpdatableEntity(const SpawnVar *spawnVar)
{
    static const char *const s_fixedClassnames[] = {"worldspawn", "misc_prefab", "script_brushmodel", "rope",
                                                    "spawn_manager"};
    const char *classname = Velmoor_GetClassname(spawnVar);
    for (const char *fixed : s_fixedClassnames) {
        if (!I_stricmp(classname, fixed))
            return false;
    }
    return I_strnicmp(classname, "dyn_", 4) != 0;
}

// The first two names must match whole, the others are prefixes: "mp_tdm_spawn_start" counts as a
// spawn point, "mp_dm_spawn_start" does not. Entity edits use this to decide whether the script
// side's spawn points need a refresh.
bool Velmoor_IsSpawnPoint(const char *classname)
{
    static const char *const s_spawnPrefixes[] = {"mp_wager_spawn", "mp_tdm_spawn", "mp_ctf_spawn", "mp_dom_spawn",
                                                  "mp_sab_spawn",   "mp_sd_spawn",  "mp_twar_spawn"};
    if (!I_stricmp(classname, "mp_dm_spawn") || !I_stricmp(classname, "mp_uspawn_point"))
        return true;
    for (const char *prefix : s_spawnPrefixes) {
        if (!I_strnicmp(classname, prefix, static_cast<int>(std::strlen(prefix))))
            return true;
    }
    return false;
}

static void Velmoor_PrintNotFound(const char *what)
{
    Com_Printf(CON_CHANNEL_OBITUARY, "Velmoor Live Update: Can't find %s.  Maps out of sync (Velmoor/Game), re-bsp!\n",
               what);
}

// Registrations

void Velmoor_RegisterObject(int id, VelmoorObjectKind kind, void *object)
{
    // When the table is full the object is left out without a message, and later commands with its
    // id will not find it.
    if (s_registeredCount >= VELMOOR_REGISTERED_MAX)
        return;
    s_registered[s_registeredCount++] = {id, kind, object};
}

void *Velmoor_FindRegistered(int id, VelmoorObjectKind *kind)
{
    // Returns the earliest entry with the id, so a second registration under the same id stays
    // hidden while the first one exists. The kind is written only on a hit.
    for (int i = 0; i < s_registeredCount; ++i) {
        if (s_registered[i].id == id) {
            if (kind)
                *kind = s_registered[i].kind;
            return s_registered[i].object;
        }
    }
    return nullptr;
}

game_entity_t *Velmoor_FindEntity(int id)
{
    VelmoorObjectKind kind;
    void *object = Velmoor_FindRegistered(id, &kind);
    // The null test comes first because kind is not set when nothing was found. An id registered
    // for another kind of object also gives null, which keeps the cast valid.
    return object && kind == VELMOOR_OBJECT_ENTITY ? static_cast<game_entity_t *>(object) : nullptr;
}

// A freed object must never be found again.
static void Velmoor_UnregisterObject(const void *object)
{
    int kept = 0;
    for (int i = 0; i < s_registeredCount; ++i) {
        if (s_registered[i].object != object)
            s_registered[kept++] = s_registered[i];
    }
    s_registeredCount = kept;
}

void Velmoor_ClearRegisteredObjects()
{
    s_registeredCount = 0;
}

game_entity_t *Velmoor_GetSelectedEntity()
{
    return s_selectedEntity;
}

// Saved commands

void Velmoor_SaveCommand(const VelmoorCommand *command)
{
    // A replay runs through the same handlers that save. Without this test each replayed delete
    // would append another entry to the list being walked.
    if (s_replaying)
        return;
    if (command->kind != VELMOOR_CMD_DELETE) {
        for (int i = 0; i < s_savedCount; ++i) {
            VelmoorCommand &saved = s_savedCommands[i];
            if (saved.id != command->id)
                continue;
            std::memcpy(saved.text, command->text, sizeof(saved.text));
            // An add stays an add, because after a restart the object has to be created before it
            // can be changed.
            if (saved.kind != VELMOOR_CMD_ADD)
                saved.kind = command->kind;
            // A replay must find the object again.
            if (saved.kind == VELMOOR_CMD_UPDATE_SELECTED)
                saved.kind = VELMOOR_CMD_UPDATE_FOUND;
            return;
        }
    }
    if (s_savedCount == VELMOOR_SAVED_MAX) {
        Com_Printf(CON_CHANNEL_OBITUARY, "Velmoor Live Update: Ran out of saved commands, not everything will be "
                                         "updated after a map restart\n");
        return;
    }
    VelmoorCommand &saved = s_savedCommands[s_savedCount++];
    saved = *command;
    // Same reason as above: no selection can be relied on during a replay, so the object must be
    // looked up.
    if (saved.kind == VELMOOR_CMD_UPDATE_SELECTED)
        saved.kind = VELMOOR_CMD_UPDATE_FOUND;
}

const VelmoorCommand *Velmoor_GetSavedCommands(int *count)
{
    *count = s_savedCount;
    return s_savedCommands;
}

void Velmoor_ClearSavedCommands()
{
    s_savedCount = 0;
}

// Game entities

static void Velmoor_ClearEntity()
{
    s_selectedEntity = nullptr;
}

// Spawns the entity, registers it under the command's id and makes it the selection. When the
// spawn gives no entity, nothing is registered or saved.
static void Velmoor_AddEntity(const VelmoorCommand *command, const SpawnVar *spawnVar, const char *classname)
{
    game_entity_t *ent = G_CallSpawn(spawnVar);
    if (!ent)
        return;
    Velmoor_RegisterObject(command->id, VELMOOR_OBJECT_ENTITY, ent);
    s_selectedEntity = ent;
    Velmoor_SaveCommand(command);
    // Actors need their own set-up after the general spawn; for other entities the lookup gives
    // null.
    if (actor_t *actor = Actor_Get(ent))
        Actor_Init(actor);
    if (Velmoor_IsSpawnPoint(classname))
        GScr_UpdateSpawnPoints();
}

static void Velmoor_DeleteEntity(const VelmoorCommand *command, const char *classname)
{
    game_entity_t *ent = Velmoor_FindEntity(command->id);
    if (!ent)
        return;
    Velmoor_SaveCommand(command);
    // The actor is shut down and its removal announced while its entity still exists, so both
    // steps must stay ahead of G_FreeEntity.
    if (actor_t *actor = Actor_Get(ent)) {
        Actor_Shutdown(actor);
        Actor_NotifyRemoved(actor);
    }
    G_FreeEntity(ent);
    Velmoor_UnregisterObject(ent);
    // The selection is a plain pointer, so it has to be dropped here or the next update of the
    // selected entity would write to a freed one.
    if (s_selectedEntity == ent)
        s_selectedEntity = nullptr;
    if (Velmoor_IsSpawnPoint(classname))
        GScr_UpdateSpawnPoints();
}

// Writes the block's fields into an existing entity, then refreshes what was derived from them:
// vehicle record, actor, entity state, collision or animation object and model bounds. The field
// parsing must come first, as the later steps read the new values.
static void Velmoor_ApplyToEntity(game_entity_t *ent, const VelmoorCommand *command, const SpawnVar *spawnVar,
                                  const char *classname)
{
    G_ParseEntityFields(spawnVar, ent, false);
    // An actor's block also holds the actor's own fields.
    if (actor_t *actor = Actor_Get(ent); actor && !std::strncmp(classname, "actor_", 6))
        Actor_ParseSpawnFields(spawnVar, actor);
    // The vehicle is set up again with the definition index it already has.
    if (ent->vehicle)
        VEH_InitVehicleRecord(ent, ent->vehicle, ent->vehicle->defIndex);
    const int type = ent->s.eType;
    // Corpses are refreshed like living actors, provided an actor record still belongs to the
    // entity.
    if (type == ENTITY_TYPE_ACTOR || type == ENTITY_TYPE_ACTOR_CORPSE) {
        if (actor_t *actor = Actor_Get(ent))
            Actor_Refresh(actor);
    }
    G_UpdateEntity(ent);
    G_UpdateEntityDObj(ent);
    if (ent->model && !ent->sentient)
        G_RefreshEntityModelBounds(ent);
    if (Velmoor_IsSpawnPoint(classname))
        GScr_UpdateSpawnPoints();
    // Saved last, so an edit that raises an error on the way is not recorded for replay.
    Velmoor_SaveCommand(command);
}

// Finds the entity a command means and applies the block to it. A select does both: it changes the
// selection and then applies the fields it carries. Adds and deletes have their own paths and
// return early.
static void Velmoor_UpdateEntity(const VelmoorCommand *command, const SpawnVar *spawnVar)
{
    const char *classname = Velmoor_GetClassname(spawnVar);
    game_entity_t *ent = nullptr;
    switch (command->kind) {
    case VELMOOR_CMD_SELECT:
        ent = Velmoor_FindEntity(command->id);
        // Stored even when null, so a failed select also drops the earlier selection and a
        // following update cannot hit the wrong entity.
        s_selectedEntity = ent;
        if (!ent)
            Velmoor_PrintNotFound(va("entity %s", classname));
        break;
    case VELMOOR_CMD_UPDATE_SELECTED: ent = s_selectedEntity; break;
    case VELMOOR_CMD_UPDATE_FOUND: ent = Velmoor_FindEntity(command->id); break;
    case VELMOOR_CMD_ADD: Velmoor_AddEntity(command, spawnVar, classname); return;
    case VELMOOR_CMD_DELETE: Velmoor_DeleteEntity(command, classname); return;
    default: return;
    }
    if (ent)
        Velmoor_ApplyToEntity(ent, command, spawnVar, classname);
}

// Static models and coronas of the world (they need the client game and its world)

static bool Velmoor_HaveClientWorld()
{
    return CG_GetLocalClientGlobals(0) != nullptr;
}

static bool Velmoor_NearOrigin(const float *a, const float *b)
{
    // Compares each axis by itself, limit included, not the true distance: an offset of 0.09 on
    // all three axes matches although the points are about 0.156 apart. The slack absorbs rounding
    // from the text form of the origin.
    return std::fabs(a[0] - b[0]) <= VELMOOR_MATCH_EPSILON && std::fabs(a[1] - b[1]) <= VELMOOR_MATCH_EPSILON &&
           std::fabs(a[2] - b[2]) <= VELMOOR_MATCH_EPSILON;
}

static int Velmoor_FindStaticModel(const float *origin)
{
    const int count = R_GetWorldStaticModelCount();
    // The lowest index wins when several models stand at the same place.
    for (int i = 0; i < count; ++i) {
        if (Velmoor_NearOrigin(R_GetWorldStaticModelPlacement(i)->origin, origin))
            return i;
    }
    return -1;
}

static int Velmoor_FindCorona(const float *origin)
{
    const int count = R_GetWorldCoronaCount();
    for (int i = 0; i < count; ++i) {
        if (Velmoor_NearOrigin(R_GetWorldCorona(i)->origin, origin))
            return i;
    }
    return -1;
}

// The world object a command names: found by origin (select, find again) or the selection.
static int Velmoor_FindWorldObject(const VelmoorCommand *command, const float *origin, int (*find)(const float *),
                                   int *selection, const char *what)
{
    // Example: a select with origin "0 0 0" stores the index, and an update of the selection with
    // "10 0 0" then moves that object without a search. The next select has to give "10 0 0",
    // since the search compares current positions. A find-again update leaves the selection alone;
    // adds and deletes give -1, so callers do nothing.
    switch (command->kind) {
    case VELMOOR_CMD_SELECT:
        *selection = find(origin);
        if (*selection < 0)
            Velmoor_PrintNotFound(what);
        return *selection;
    case VELMOOR_CMD_UPDATE_SELECTED: return *selection;
    case VELMOOR_CMD_UPDATE_FOUND: return find(origin);
    default: return -1;
    }
}

static void Velmoor_UpdateStaticModel(const VelmoorCommand *command, const SpawnVar *spawnVar)
{
    // The defaults are written like real values: a block without "angles" turns the model back to
    // zero rotation, and one without "modelscale" sets scale 1. An update therefore has to carry
    // the full state, not just the changed keys.
    float origin[3] = {};
    float angles[3] = {};
    Velmoor_GetVector(spawnVar, "origin", origin);
    Velmoor_GetVector(spawnVar, "angles", angles);
    const float scale = Velmoor_GetFloat(spawnVar, "modelscale", 1.0f);
    if (!Velmoor_HaveClientWorld())
        return;
    const int index = Velmoor_FindWorldObject(command, origin, Velmoor_FindStaticModel, &s_selectedStaticModel,
                                              "misc_model");
    if (index < 0)
        return;
    GfxStaticModelDrawInst *placement = R_GetWorldStaticModelPlacement(index);
    placement->origin[0] = origin[0];
    placement->origin[1] = origin[1];
    placement->origin[2] = origin[2];
    // The placement stores a rotation matrix, so the editor's angles are converted.
    AnglesToAxis(angles, placement->axis);
    placement->scale = scale;
}

static void Velmoor_ClearStaticModel()
{
    s_selectedStaticModel = -1;
}

static void Velmoor_UpdateCorona(const VelmoorCommand *command, const SpawnVar *spawnVar)
{
    // As with models, missing keys reset the corona: black color, radius 20, intensity 1.
    float origin[3] = {};
    float color[3] = {};
    Velmoor_GetVector(spawnVar, "origin", origin);
    Velmoor_GetVector(spawnVar, "color", color);
    const float radius = Velmoor_GetFloat(spawnVar, "radius", VELMOOR_CORONA_DEFAULT_RADIUS);
    const float intensity = Velmoor_GetFloat(spawnVar, "intensity", 1.0f);
    if (!Velmoor_HaveClientWorld())
        return;
    const int index = Velmoor_FindWorldObject(command, origin, Velmoor_FindCorona, &s_selectedCorona, "misc_model");
    if (index < 0)
        return;
    GfxLightCorona *corona = R_GetWorldCorona(index);
    // The corona is changed in place in the world data. Neither coronas nor static models are put
    // in the saved list.
    std::memcpy(corona->origin, origin, sizeof(corona->origin));
    std::memcpy(corona->color, color, sizeof(corona->color));
    corona->radius = radius;
    corona->intensity = intensity;
}

static void Velmoor_ClearCorona()
{
    s_selectedCorona = -1;
}

// Script structs

// The find and create functions of one script instance's structs, and its level notify.
struct VelmoorStructSide {
    bool (*hasFind)();
    unsigned int (*find)(const float *origin);
    unsigned int (*create)(const SpawnVar *spawnVar);
    void (*setField)(unsigned int structId, const char *key, const char *value);
    void (*notifyLevel)();
    unsigned int *selection;
    const char *what;
    // True for the server only. A replay goes through Velmoor_ProcessCommand, which queues a
    // shared script_struct for the client again, so the client side need not save it a second
    // time.
    bool saves;
};

// A key of the block as a field of the server struct, converted by the field's declared type.
static void Velmoor_SetServerStructField(unsigned int structId, const char *key, const char *value)
{
    // A zero id means the key names no known field, and the pair is skipped.
    if (const unsigned int field = G_SetEntityScriptVariableInternal(key, value))
        Scr_SetStructField(SCRIPTINSTANCE_SERVER, structId, field);
}

static void Velmoor_NotifyServerLevel()
{
    // Edits can arrive while the server script system is down, when there is no level to notify.
    if (Scr_IsSystemRunning(SCRIPTINSTANCE_SERVER))
        Scr_NotifyLevelString("obstacle");
}

static void Velmoor_NotifyClientLevel()
{
    Scr_NotifyLevelStringClient(Com_LocalClients_GetPrimaryOrFirst(), "liveupdate");
}

static const VelmoorStructSide s_serverStructs = {G_Scr_HasFindStruct,
                                                  G_Scr_FindStruct,
                                                  G_SpawnStruct,
                                                  Velmoor_SetServerStructField,
                                                  Velmoor_NotifyServerLevel,
                                                  &s_selectedServerStruct,
                                                  "server script_struct",
                                                  true};

static const VelmoorStructSide s_clientStructs = {CG_Scr_HasFindStruct,
                                                  CG_Scr_FindStruct,
                                                  CScr_CreateStructFromSpawnVars,
                                                  CG_SetEntityScriptVariableInternal,
                                                  Velmoor_NotifyClientLevel,
                                                  &s_selectedClientStruct,
                                                  "client script_struct",
                                                  false};

// The new id is stored before the notify, so whatever reacts to it finds the selection already
// set.
static void Velmoor_SelectStruct(const VelmoorStructSide &side, unsigned int structId)
{
    *side.selection = structId;
    side.notifyLevel();
}

static void Velmoor_ClearStruct(const VelmoorStructSide &side)
{
    // Dispatch calls this after each command for another class, so the level is notified only when
    // a selection was really dropped.
    if (!*side.selection)
        return;
    *side.selection = 0;
    side.notifyLevel();
}

static unsigned int Velmoor_FindStruct(const VelmoorStructSide &side, const SpawnVar *spawnVar)
{
    float origin[3] = {};
    Velmoor_GetVector(spawnVar, "origin", origin);
    // Gives 0, meaning no struct, for structs placed by script and for an instance that has no
    // find function. The search would have nothing to call in the second case.
    if (G_IsScriptPlacedStruct(spawnVar) || !side.hasFind())
        return 0;
    return side.find(origin);
}

static void Velmoor_SaveStructCommand(const VelmoorStructSide &side, const VelmoorCommand *command)
{
    if (side.saves)
        Velmoor_SaveCommand(command);
}

// One routine serves both script instances through the function pointers in side. Select, update
// and find-again end in the loop that writes the fields; add and delete return before it, since
// create already receives the whole block.
static void Velmoor_UpdateStruct(const VelmoorStructSide &side, const VelmoorCommand *command, const SpawnVar *spawnVar)
{
    unsigned int structId = 0;
    switch (command->kind) {
    case VELMOOR_CMD_SELECT:
        structId = Velmoor_FindStruct(side, spawnVar);
        if (structId)
            Velmoor_SelectStruct(side, structId);
        else
            Velmoor_PrintNotFound(side.what);
        break;
    case VELMOOR_CMD_UPDATE_SELECTED: structId = *side.selection; break;
    case VELMOOR_CMD_UPDATE_FOUND: structId = Velmoor_FindStruct(side, spawnVar); break;
    case VELMOOR_CMD_ADD:
        structId = side.create(spawnVar);
        if (structId) {
            Velmoor_SelectStruct(side, structId);
            Velmoor_SaveStructCommand(side, command);
        }
        return;
    case VELMOOR_CMD_DELETE:
        // Saved only if a struct matches the block's origin. The selection is dropped either way.
        if (Velmoor_FindStruct(side, spawnVar))
            Velmoor_SaveStructCommand(side, command);
        Velmoor_ClearStruct(side);
        return;
    default: return;
    }
    if (!structId)
        return;
    // Every pair of the block is offered to the struct, "origin" included, so a moved struct is
    // found at its new place by later searches.
    for (int i = 0; i < spawnVar->numSpawnVars; ++i)
        side.setField(structId, spawnVar->spawnVars[i][0], spawnVar->spawnVars[i][1]);
    Velmoor_SaveStructCommand(side, command);
}

static void Velmoor_UpdateServerStruct(const VelmoorCommand *command, const SpawnVar *spawnVar)
{
    Velmoor_UpdateStruct(s_serverStructs, command, spawnVar);
}

static void Velmoor_ClearServerStruct()
{
    Velmoor_ClearStruct(s_serverStructs);
}

static void Velmoor_UpdateClientStruct(const VelmoorCommand *command, const SpawnVar *spawnVar)
{
    Velmoor_UpdateStruct(s_clientStructs, command, spawnVar);
}

static void Velmoor_ClearClientStruct()
{
    Velmoor_ClearStruct(s_clientStructs);
}

// Camera and lights

static void Velmoor_MoveCamera(const SpawnVar *spawnVar)
{
    float origin[3] = {};
    float angles[3] = {};
    Velmoor_GetVector(spawnVar, "origin", origin);
    Velmoor_GetVector(spawnVar, "angles", angles);
    // The pitch changes sign between the editor's block and the camera: 30 becomes -30. Yaw and
    // roll pass through unchanged.
    angles[0] = -angles[0];
    CG_SetCameraOverride(origin, angles);
}

// Does nothing on purpose of the table: without this row a "light" command would fall through to
// the general entity row, which accepts that classname.
static void Velmoor_IgnoreLight(const VelmoorCommand *command, const SpawnVar *spawnVar)
{
}

// Dispatch

static const VelmoorHandlerEntry s_serverHandlers[] = {
    {Path_LiveUpdateNode, Path_ClearLiveUpdateSelection, nullptr, "node_"},
    {VP_LiveUpdateNode, VP_LiveUpdateClearSelection, nullptr, "info_vehicle_node"},
    {Velmoor_UpdateStaticModel, Velmoor_ClearStaticModel, nullptr, "misc_model"},
    {Velmoor_UpdateServerStruct, Velmoor_ClearServerStruct, nullptr, "script_struct"},
    {Velmoor_UpdateCorona, Velmoor_ClearCorona, nullptr, "info_corona"},
    {Velmoor_IgnoreLight, nullptr, nullptr, "light"},
    {Velmoor_UpdateEntity, Velmoor_ClearEntity, Velmoor_IsUpdatableEntity, nullptr},
};

static const VelmoorHandlerEntry s_clientHandlers[] = {
    {Velmoor_UpdateClientStruct, Velmoor_ClearClientStruct, nullptr, "script_struct"},
};

template <int N> static const VelmoorHandlerEntry *Velmoor_FindHandler(const VelmoorHandlerEntry (&table)[N],
                                                                      const SpawnVar *spawnVar)
{
    const char *classname = Velmoor_GetClassname(spawnVar);
    // The first matching row wins, so the order counts. The general entity row must stay last,
    // because its match function also accepts names such as "misc_model" or "script_struct" that
    // belong to earlier rows. Prefixes are compared with case.
    for (const VelmoorHandlerEntry &entry : table) {
        if ((entry.match && entry.match(spawnVar)) ||
            (entry.prefix && !std::strncmp(classname, entry.prefix, std::strlen(entry.prefix))))
            return &entry;
    }
    return nullptr;
}

// Runs one command against a handler table: the handler of its class, then the other classes
// lose their selections.
template <int N> static void Velmoor_Dispatch(const VelmoorHandlerEntry (&table)[N], const VelmoorCommand *command,
                                             const SpawnVar *spawnVar)
{
    switch (command->kind) {
    case VELMOOR_CMD_SELECT:
    case VELMOOR_CMD_UPDATE_SELECTED:
    case VELMOOR_CMD_UPDATE_FOUND:
    case VELMOOR_CMD_ADD:
    case VELMOOR_CMD_DELETE: {
        const VelmoorHandlerEntry *entry = Velmoor_FindHandler(table, spawnVar);
        // An unknown class changes nothing, selections included.
        if (!entry)
            return;
        entry->handler(command, spawnVar);
        for (const VelmoorHandlerEntry &other : table) {
            // Rows are compared by their clear function, so the class just handled keeps its
            // selection. For lights, whose clear is null, all other selections are dropped.
            if (other.clear && other.clear != entry->clear)
                other.clear();
        }
        return;
    }
    case VELMOOR_CMD_MOVE_CAMERA: Velmoor_MoveCamera(spawnVar); return;
    // Any other kind works as a deselect and clears every class in the table.
    default:
        for (const VelmoorHandlerEntry &entry : table) {
            if (entry.clear)
                entry.clear();
        }
        return;
    }
}

static void Velmoor_QueueClientCommand(const VelmoorCommand *command)
{
    // The client queue is filled while pending commands run and drained by
    // Velmoor_RunClientCommands, so both sides take this lock. When the queue is full the command
    // is dropped for the client, but the server part still runs.
    CriticalSectionScope lock(CRITSECT_LEVEL_EDITOR_STORAGE);
    if (s_clientCount == VELMOOR_CLIENT_QUEUE_MAX) {
        Com_Printf(CON_CHANNEL_OBITUARY, "Velmoor Live Update: Too many commands\n");
        return;
    }
    s_clientCommands[s_clientCount++] = *command;
}

// Parses one command and routes it. Client-side objects go to the client queue only, a plain
// script_struct to both sides, anything else to the server table only. Text that yields no spawn
// vars ends here, whatever the command's kind.
void Velmoor_ProcessCommand(const VelmoorCommand *command)
{
    SpawnVar spawnVar;
    if (!Velmoor_ParseCommand(command, &spawnVar))
        return;
    const bool clientObject = G_IsClientSideObject(&spawnVar);
    const bool bothSides = !clientObject && !std::strcmp(Velmoor_GetClassname(&spawnVar), "script_struct");
    if (clientObject || bothSides)
        Velmoor_QueueClientCommand(command);
    if (!clientObject)
        Velmoor_Dispatch(s_serverHandlers, command, &spawnVar);
}

// Stores a copy, so the caller may reuse its command at once. False means the list was full and
// the command was dropped.
bool Velmoor_QueueCommand(const VelmoorCommand *command)
{
    CriticalSectionScope lock(CRITSECT_LEVEL_EDITOR_CMDS);
    if (s_pendingCount == VELMOOR_PENDING_MAX) {
        Com_Printf(CON_CHANNEL_OBITUARY, "Velmoor Live Update: Too many commands\n");
        return false;
    }
    s_pendingCommands[s_pendingCount++] = *command;
    return true;
}

// Empties a command list when its run ends, also when a command raises an error.
class VelmoorListScope {
public:
    // The lock is a member, so it is released only after the destructor body has set the count to
    // zero. Were it released first, a command added in between would be wiped without having run.
    VelmoorListScope(int critSect, int *count) : m_lock(critSect), m_count(count) {}
    ~VelmoorListScope() { *m_count = 0; }
    VelmoorListScope(const VelmoorListScope &) = delete;
    VelmoorListScope &operator=(const VelmoorListScope &) = delete;

private:
    CriticalSectionScope m_lock;
    int *m_count;
};

void Velmoor_RunPendingCommands()
{
    {
        // This lock is held through the whole run, and the client queue's lock is taken inside it.
        // Code that holds the client queue's lock must therefore not wait for this one, or two
        // threads could block each other. The inner block ends the scope before the selection is
        // drawn.
        VelmoorListScope list(CRITSECT_LEVEL_EDITOR_CMDS, &s_pendingCount);
        for (int i = 0; i < s_pendingCount; ++i)
            Velmoor_ProcessCommand(&s_pendingCommands[i]);
    }
    Velmoor_DrawSelection();
}

// Runs the queued commands against the client table while holding the queue's lock, then empties
// the queue.
void Velmoor_RunClientCommands()
{
    VelmoorListScope list(CRITSECT_LEVEL_EDITOR_STORAGE, &s_clientCount);
    for (int i = 0; i < s_clientCount; ++i) {
        SpawnVar spawnVar;
        if (Velmoor_ParseCommand(&s_clientCommands[i], &spawnVar))
            Velmoor_Dispatch(s_clientHandlers, &s_clientCommands[i], &spawnVar);
    }
}

int Velmoor_GetClientCommandCount()
{
    CriticalSectionScope lock(CRITSECT_LEVEL_EDITOR_STORAGE);
    return s_clientCount;
}

// Resets the flag in the destructor, so saving works again even when a replayed command raises an
// error.
class VelmoorReplayScope {
public:
    VelmoorReplayScope() { s_replaying = true; }
    ~VelmoorReplayScope() { s_replaying = false; }
    VelmoorReplayScope(const VelmoorReplayScope &) = delete;
    VelmoorReplayScope &operator=(const VelmoorReplayScope &) = delete;
};

// Runs the saved list in order without changing it, so it can be replayed again. Client parts are
// only queued here and take effect when the client next drains its queue.
void Velmoor_ReplaySavedCommands()
{
    VelmoorReplayScope replay;
    for (int i = 0; i < s_savedCount; ++i)
        Velmoor_ProcessCommand(&s_savedCommands[i]);
}

// Selection drawing and timed icons

void Velmoor_DrawSelection()
{
    static const float s_boxColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const float s_circleColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    // The index is checked against the current world, as a selection may outlast the world it was
    // made in.
    if (s_selectedStaticModel >= 0 && s_selectedStaticModel < R_GetWorldStaticModelCount()) {
        const GfxStaticModelDrawInst *placement = R_GetWorldStaticModelPlacement(s_selectedStaticModel);
        if (const XModel *model = R_GetWorldStaticModel(s_selectedStaticModel)) {
            float mins[3];
            float maxs[3];
            for (int i = 0; i < 3; ++i) {
                // The model's bounds are unscaled, so they are multiplied by the placement's
                // scale: a bound of -16 at scale 2 gives -32. Rotation is left to the axis passed
                // to the box.
                mins[i] = model->mins[i] * placement->scale;
                maxs[i] = model->maxs[i] * placement->scale;
            }
            // One frame, depth-tested.
            CG_DebugBox(placement->origin, mins, maxs, placement->axis, s_boxColor, 1, 0);
        }
    }
    float viewOrigin[3];
    float viewForward[3];
    if (s_selectedCorona >= 0 && s_selectedCorona < R_GetWorldCoronaCount() &&
        CG_GetViewOriginAndForward(0, viewOrigin, viewForward)) {
        const GfxLightCorona *corona = R_GetWorldCorona(s_selectedCorona);
        // The normal points from the corona to the viewer, so the circle always faces the camera
        // and shows its radius undistorted.
        float normal[3] = {viewOrigin[0] - corona->origin[0], viewOrigin[1] - corona->origin[1],
                           viewOrigin[2] - corona->origin[2]};
        Vec3Normalize(normal);
        G_DebugCircleEx(corona->origin, corona->radius, normal, s_circleColor, true, 0);
    }
}

void Velmoor_ClearTimedIcons()
{
    std::memset(s_timedIcons, 0, sizeof(s_timedIcons));
    s_timedIconCount = 0;
}

const VelmoorTimedIcon *Velmoor_GetTimedIcons(int *count)
{
    *count = s_timedIconCount;
    return s_timedIcons;
}

// Drops all commands, registrations and selections. The two locks are taken one after the other,
// never nested. Struct selections are zeroed directly, not through their clear functions, so no
// script level is notified during shutdown.
void Velmoor_Shutdown()
{
    {
        CriticalSectionScope lock(CRITSECT_LEVEL_EDITOR_CMDS);
        s_pendingCount = 0;
    }
    {
        CriticalSectionScope lock(CRITSECT_LEVEL_EDITOR_STORAGE);
        s_clientCount = 0;
    }
    s_savedCount = 0;
    s_registeredCount = 0;
    s_selectedEntity = nullptr;
    s_selectedStaticModel = -1;
    s_selectedCorona = -1;
    s_selectedServerStruct = 0;
    s_selectedClientStruct = 0;
    Velmoor_ClearTimedIcons();
}
