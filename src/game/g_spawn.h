#pragma once
// Spawning from the map: the parser of the entity text into spawn variables (one block at a
// time, continued by the addon entity text), the world entity, the spawn dispatch by class name,
// the entity field table that spawn variables and scripts read and write, and the helpers by
// which game code hands entities to the script system.
#include <cstdint>

#include "clientscript/scr_main.h"
#include "clientscript/scr_variable.h"
#include "game/g_local.h"
#include "game/g_spawnvars.h"

struct game_hudelem_t;

enum : int {
    G_NEWSTRING_MAX = 16384,
    CS_WORLD_GAME_NAME = 2,
    CS_MESSAGE = 4,
    CS_MOTD = 11,
    CS_AMBIENT_TRACK = 1009,
    CS_NORTH_YAW = 1058,
    CS_DESTRUCTIBLES = 2722,
    MAX_DESTRUCTIBLES = 64,
    ENTITY_FIELD_COUNT = 15,
};

struct ent_field_t {
    const char *name;
    int32_t ofs;
    int32_t size;
    fieldtype_t type;
    void (*setter)(game_entity_t *ent, int offset);
};

// The text as a script string: "\n" becomes a line break, a backslash before anything else is
// dropped. The caller owns one reference.
unsigned int G_NewString(const char *text);
const char *G_FormatIntVector(const vec3_t v);

void G_SpawnEntitiesFromString();
void SP_worldspawn(const SpawnVar *spawnVar);
// Spawns one entity from a block of the map or of the level-editor link; null when none is made.
game_entity_t *G_CallSpawn(const SpawnVar *spawnVar);
// The script error of a spawn; raised with no script running (a map's spawn) it ends the spawn as
// the drop error of the same text.
void G_SpawnScriptError(const char *message);
// The block describes an entity only clients show (a client-side script model, for one).
bool G_IsClientSideObject(const SpawnVar *spawnVar);
bool G_CallSpawnEntity(game_entity_t *ent);
void G_ParseEntityFields(const SpawnVar *spawnVar, game_entity_t *ent, bool precachedModelsOnly);
// Pushes the value for the script field the key names; the field's id, or 0 when there is none.
unsigned int G_SetEntityScriptVariableInternal(const char *key, const char *value);
// The server script structs of codescripts/struct: whether its findstruct exists, the struct it
// finds at an origin, and a new struct made by its createstruct with the block's keys (0: none).
bool G_Scr_HasFindStruct();
unsigned int G_Scr_FindStruct(const float *origin);
unsigned int G_SpawnStruct(const SpawnVar *spawnVar);
// Structs placed by script code (labels "random", "looper" and "line_emitter") get none from the map.
bool G_IsScriptPlacedStruct(const SpawnVar *spawnVar);
// Runs initstructs and makes the struct of every "script_struct" block of the entity text.
void G_SpawnStructs();
void G_CopyEntityFields(game_entity_t *to, const game_entity_t *from);
// The variables of the source entity's script object join the destination's.
void G_CopyScriptVariables(game_entity_t *to, const game_entity_t *from);
void G_SetDestructibleIndex(game_entity_t *ent, const char *name);

const ent_field_t *G_FindEntityField(const char *name);
const ent_field_t *G_GetEntityFieldTable();
// Registers the table's names as the fields of the script's entity class.
void GScr_AddEntityFields();

void GScr_AddEntity(game_entity_t *ent);
// Pushes the HUD element's script object; on its release, notifies "death" on it and frees it.
void GScr_AddHudElem(game_hudelem_t *hud);
void GScr_FreeHudElem(game_hudelem_t *hud);
game_entity_t *GScr_GetEntity(unsigned int index);
game_entity_t *GScr_GetEntityIfDefined(scriptInstance_t inst, unsigned int index);
unsigned short GScr_ExecEntThread(game_entity_t *ent, const char *handle, unsigned int paramcount);
void GScr_Notify(game_entity_t *ent, unsigned int stringValue, unsigned int paramcount);
void G_FreeEntityScriptData(game_entity_t *ent);

// Script builtins of the entity lookups.
void GScr_GetEnt();
void GScr_GetEntArray();
void GScr_GetDamageableEntArray();

// Script writes and reads of an object's native fields (class 0 entity, 1 HUD element, 2 path
// node, 3 vehicle node); false when the write is not handled.
bool GScr_SetEntityFieldValue(unsigned int classnum, int entnum, unsigned int offset);
void GScr_GetEntityFieldValue(unsigned int classnum, int entnum, unsigned int offset);
