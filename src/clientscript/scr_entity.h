#pragma once
// Entity objects: the script objects of engine entities (game entities, HUD elements, path and
// vehicle nodes, dynamic entities, menu elements), keyed by class and entity number, with native
// fields read and written through the game's field tables and script fields as ordinary
// children. Also the class map and the editor keys list of the server game.
#include <cstdint>

#include "clientscript/scr_variable.h"

enum : int {
    CLASS_NUM_ENTITY = 0,
    CLASS_NUM_HUDELEM = 1,
    CLASS_NUM_PATHNODE = 2,
    CLASS_NUM_VEHICLENODE = 3,
    CLASS_NUM_DYNENTITY = 4,
    CLASS_NUM_MENUELEM = 5,
    CLASS_NUM_COUNT = 6,
    MAX_LOCAL_CENTITIES = 1792,
};

inline int SCR_GET_ENTITY_FROM_ENTCLIENT(unsigned int entClient)
{
    return static_cast<int>(entClient & ENTITY_NUM_MASK);
}
inline int SCR_GET_CLIENT_FROM_ENTCLIENT(unsigned int entClient)
{
    return static_cast<int>(entClient >> ENTITY_NUM_BITS);
}

// The reference passed to builtin methods.
struct scr_entref_t {
    uint16_t entnum;
    uint16_t classnum;
    uint16_t client;
};

struct scr_classStruct_t {
    uint16_t id;         // class object: canonical field id -> field index
    uint16_t entArrayId; // entity key -> entity object
    char charId;
    const char *name;
};
static_assert(sizeof(scr_classStruct_t) == 12);

extern scr_classStruct_t gScrClassMap[SCRIPT_INSTANCE_MAX][CLASS_NUM_COUNT];

// Class map
void Scr_InitClassMap(scriptInstance_t inst);
void Scr_SetClassMap(scriptInstance_t inst, unsigned int classnum);
void Scr_RemoveClassMap(scriptInstance_t inst, unsigned int classnum);
void Scr_AddClassField(scriptInstance_t inst, unsigned int classnum, const char *name, unsigned int offset);
int Scr_FindClassField(scriptInstance_t inst, unsigned int classnum, const char *name);
int Scr_GetClassnumForCharId(scriptInstance_t inst, char charId);

// Entity objects
unsigned int FindEntityId(scriptInstance_t inst, int entnum, unsigned int classnum, int clientNum);
unsigned int GetEntityId(scriptInstance_t inst, int entnum, unsigned int classnum, int clientNum);
scr_entref_t Scr_GetEntityIdRef(scriptInstance_t inst, unsigned int entId);
int Scr_GetEntityNum(scriptInstance_t inst, unsigned int entId);
char Scr_GetEntityClassId(scriptInstance_t inst, unsigned int entId);
void Scr_FreeEntityNum(scriptInstance_t inst, int entnum, unsigned int classnum);
void Scr_FreeEntityList(scriptInstance_t inst);
void Scr_CopyEntityNum(scriptInstance_t inst, int fromEntnum, int toEntnum, unsigned int classnum);

// Fields
VariableValue Scr_GetObjectFieldValue(scriptInstance_t inst, unsigned int parentId, unsigned int name);
// value is the caller's slot; a native write consumes it, otherwise it moves into a script field.
void SetVariableEntityFieldValue(scriptInstance_t inst, unsigned int entId, unsigned int fieldName,
                                 VariableValue *value);
void SetEntityFieldValue(scriptInstance_t inst, VariableValue *value);
VariableValue GetEntityFieldValue(scriptInstance_t inst, unsigned int entId, unsigned int fieldName);
void Scr_ClearObjectField(scriptInstance_t inst, unsigned int parentId, unsigned int name, VariableValue *value);

// Editor keys
void Scr_AddFieldsFromFolder(scriptInstance_t inst, const char *folder, const char *extension);
void Scr_AddFields(scriptInstance_t inst, const char *path);
unsigned int Scr_FindField(scriptInstance_t inst, const char *name, int *type);
