#pragma once
// Level-editor live update: while a designer edits the map in the level editor Velmoor, each
// edit arrives as one command holding an entity definition in the map's key/value text. The
// commands are sorted to the server side, the client side or both and dispatched by the class
// of object they name; the selection of each class, the commands of the session (applied again
// after a map restart) and the map from editor ids to spawned objects are kept here.
#include <cstdint>

struct Material;
struct SpawnVar;
struct game_entity_t;

enum VelmoorCommandKind : int32_t {
    VELMOOR_CMD_SELECT = 0,
    VELMOOR_CMD_CLEAR_SELECTIONS = 1,
    VELMOOR_CMD_UPDATE_SELECTED = 2,
    VELMOOR_CMD_UPDATE_FOUND = 3,
    VELMOOR_CMD_ADD = 4,
    VELMOOR_CMD_DELETE = 5,
    VELMOOR_CMD_MOVE_CAMERA = 6,
};

enum VelmoorObjectKind : int32_t {
    VELMOOR_OBJECT_ENTITY = 1,
    VELMOOR_OBJECT_PATH_NODE = 2,
    VELMOOR_OBJECT_VEHICLE_NODE = 3,
};

enum : int {
    VELMOOR_TEXT_SIZE = 512,
    VELMOOR_PENDING_MAX = 128,
    VELMOOR_CLIENT_QUEUE_MAX = 24,
    VELMOOR_SAVED_MAX = 128,
    VELMOOR_REGISTERED_MAX = 10240,
    VELMOOR_TIMED_ICON_MAX = 14,
};

struct VelmoorCommand {
    int32_t kind;
    int32_t id; // the editor's object id
    char text[VELMOOR_TEXT_SIZE]; // one "{ key value ... }" block
};
static_assert(sizeof(VelmoorCommand) == 520);

struct VelmoorTimedIcon {
    int32_t expiryTime; // ms
    Material *material;
};

// Hands an editor command to the server frame (the editor's connection does this); false when
// the pending list is full.
bool Velmoor_QueueCommand(const VelmoorCommand *command);
// Sorts one command to its sides and runs its server side (pending commands and replays).
void Velmoor_ProcessCommand(const VelmoorCommand *command);
// The server game frame: every pending command in order, then the selection drawing.
void Velmoor_RunPendingCommands();
// The client game frame: every queued client command.
void Velmoor_RunClientCommands();

// The session's commands, applied again after a map restart.
void Velmoor_SaveCommand(const VelmoorCommand *command);
void Velmoor_ReplaySavedCommands();
void Velmoor_ClearSavedCommands();
const VelmoorCommand *Velmoor_GetSavedCommands(int *count);
int Velmoor_GetClientCommandCount();

// Editor ids of spawned objects (the spawn code registers those with a "guid" key).
void Velmoor_RegisterObject(int id, VelmoorObjectKind kind, void *object);
void *Velmoor_FindRegistered(int id, VelmoorObjectKind *kind);
game_entity_t *Velmoor_FindEntity(int id);
// Forgets every registration, so that objects of an earlier spawn are never found.
void Velmoor_ClearRegisteredObjects();
game_entity_t *Velmoor_GetSelectedEntity();

const char *Velmoor_GetSpawnValue(const SpawnVar *spawnVar, const char *key);
bool Velmoor_IsUpdatableEntity(const SpawnVar *spawnVar);
bool Velmoor_IsSpawnPoint(const char *classname);

void Velmoor_DrawSelection();
void Velmoor_ClearTimedIcons();
const VelmoorTimedIcon *Velmoor_GetTimedIcons(int *count);

// Forgets selections, queues, saved commands and registrations (game shutdown, tests).
void Velmoor_Shutdown();
