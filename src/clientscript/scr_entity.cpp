/*
 * Links engine entities to script objects, one set of tables per script instance. A class in
 * gScrClassMap owns two script arrays: one maps a field name's canonical id to a native field
 * index, the other maps an entity key to its entity object. Scr_SetClassMap has to make both
 * before fields are registered or entity objects requested. Reads try the object's own children
 * before the native table, while writes try the native table first. A freed entity waits in a dead
 * state on freeEntList until Scr_FreeEntityList drops it. The last part parses key names and types
 * into a packed buffer in temporary memory.
 */
#include "clientscript/scr_entity.h"

#include <cstring>

#include "clientscript/scr_main.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_rawfile.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "win32/win_shared.h"
#include "universal/assertive.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

// Rows are reached by class number, so their order must match the CLASS_NUM_ constants: row 2 is
// 'p', which is CLASS_NUM_PATHNODE. The two leading zeros are the array ids that Scr_SetClassMap
// fills in.
#define SCR_CLASS_MAP_ROWS                                                                                             \
    {0, 0, 'e', "entity"}, {0, 0, 'h', "hudelem"}, {0, 0, 'p', "pathnode"}, {0, 0, 'v', "vehiclenode"},                \
        {0, 0, 'd', "dynentity"}, {0, 0, 'm', "menuelem"}

scr_classStruct_t gScrClassMap[SCRIPT_INSTANCE_MAX][CLASS_NUM_COUNT] = {
    {SCR_CLASS_MAP_ROWS},
    {SCR_CLASS_MAP_ROWS},
};

enum : int {
    // Counts the terminating zero, so the longest path that fits has 63 characters.
    SCR_FIELD_PATH_MAX = 64,
};

// Points into the live table, so a write through the result changes the object itself, as
// Scr_FreeEntityNum does.
static ObjectVariableValue *Obj(scriptInstance_t inst, unsigned int id)
{
    return &gScrVarGlob[inst].objectVariableValue[id];
}

// The word w also carries status bits and, for an entity, its class number, hence the mask.
static int ObjType(scriptInstance_t inst, unsigned int id)
{
    return static_cast<int>(Obj(inst, id)->w & VAR_TYPE_MASK);
}

// Meaningful for entity objects. It still works on a dead entity, because Scr_FreeEntityNum swaps
// the type bits and leaves the rest of the word alone.
static unsigned int ObjClassnum(scriptInstance_t inst, unsigned int id)
{
    return Obj(inst, id)->w >> VAR_NAME_BIT_SHIFT;
}

// Debug bookkeeping that does nothing when the instance has no debug block. The class map adds one
// when it takes an array and subtracts one when it lets go, so the calls must stay paired.
static void ChangeRootRefCount(scriptInstance_t inst, unsigned int id, int delta)
{
    if (scrVarDebugPub_t *debug = gScrVarDebugPub[inst])
        debug->rootRefCount[id] = static_cast<uint16_t>(debug->rootRefCount[id] + delta);
}

static VariableValue Undefined()
{
    VariableValue value;
    value.type = VAR_UNDEFINED;
    value.u.intValue = 0;
    return value;
}

// ---------------------------------------------------------------------------------------------
// Class map

void Scr_InitClassMap(scriptInstance_t inst)
{
    // Forgets the ids without dropping references; arrays still held by the map have to go through
    // Scr_RemoveClassMap first. The letters and names of the rows stay.
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
        gScrClassMap[inst][classnum].id = 0;
        gScrClassMap[inst][classnum].entArrayId = 0;
    }
}

void Scr_SetClassMap(scriptInstance_t inst, unsigned int classnum)
{
    ASSERT(classnum < CLASS_NUM_COUNT);
    scr_classStruct_t *cls = &gScrClassMap[inst][classnum];
    // Both slots must be empty, since overwriting an id would lose the reference the map holds.
    ASSERT(!cls->entArrayId);
    ASSERT(!cls->id);
    // The label covers the two allocations below, and the caller's own label is put back
    // afterwards.
    const char *saved = gScrVarPub[inst].varUsagePos;
    gScrVarPub[inst].varUsagePos = "<script array variable>";
    // The map keeps ids in 16 bits, so an array id has to be below 65536.
    cls->entArrayId = static_cast<uint16_t>(Scr_AllocArray(inst));
    cls->id = static_cast<uint16_t>(Scr_AllocArray(inst));
    gScrVarPub[inst].varUsagePos = saved;
    ChangeRootRefCount(inst, cls->entArrayId, 1);
    ChangeRootRefCount(inst, cls->id, 1);
}

void Scr_RemoveClassMap(scriptInstance_t inst, unsigned int classnum)
{
    ASSERT(classnum < CLASS_NUM_COUNT);
    if (!gScrVarPub[inst].bInited)
        return;
    scr_classStruct_t *cls = &gScrClassMap[inst][classnum];
    if (cls->entArrayId) {
        ChangeRootRefCount(inst, cls->entArrayId, -1);
        // The slot is zeroed before the reference is dropped, so code reached from the release
        // finds no array; Scr_FreeEntityNum, for one, returns early on that.
        const unsigned int id = cls->entArrayId;
        cls->entArrayId = 0;
        Scr_RemoveRefToObject(inst, id);
    }
    if (cls->id) {
        ChangeRootRefCount(inst, cls->id, -1);
        const unsigned int id = cls->id;
        cls->id = 0;
        Scr_RemoveRefToObject(inst, id);
    }
}

// Stores the offset as an integer child of the class array, under the name's canonical id.
// Scr_FindClassFieldIndex later returns that number, and the field readers and writers pass it on
// as the native field index. Registering a name twice trips the assert.
void Scr_AddClassField(scriptInstance_t inst, unsigned int classnum, const char *name, unsigned int offset)
{
    ASSERT(classnum < CLASS_NUM_COUNT);
    ASSERT(offset < 0x10000);
    for (const char *c = name; *c; ++c)
        ASSERT_MSG(*c < 'A' || *c > 'Z', "field name '%s' has upper-case letters", name);
    const unsigned int classId = gScrClassMap[inst][classnum].id;
    ASSERT(classId);
    const unsigned int canonId = Scr_GetCanonicalStringIndex(name, true);
    ASSERT(!FindArrayVariable(inst, classId, static_cast<int>(canonId)));
    const unsigned int id = GetNewArrayVariable(inst, classId, static_cast<int>(canonId));
    VariableValue value;
    value.type = VAR_INTEGER;
    value.u.intValue = static_cast<int>(offset);
    SetNewVariableValue(inst, id, &value);
}

// The field-table index of a native field named by its canonical id, or -1.
static int Scr_FindClassFieldIndex(scriptInstance_t inst, unsigned int classnum, unsigned int canonId)
{
    const unsigned int classId = gScrClassMap[inst][classnum].id;
    // Zero means the class has no arrays yet. An id that cannot serve as an array index is turned
    // away before the lookup.
    if (!classId || !IsValidArrayIndex(inst, static_cast<int>(canonId)))
        return -1;
    const unsigned int id = FindArrayVariable(inst, classId, static_cast<int>(canonId));
    if (!id)
        return -1;
    const VariableValue value = Scr_EvalVariable(inst, id);
    ASSERT(value.type == VAR_INTEGER);
    // Zero is a valid index, so callers must test for a negative result and not for zero.
    return value.u.intValue;
}

int Scr_FindClassField(scriptInstance_t inst, unsigned int classnum, const char *name)
{
    ASSERT(classnum < CLASS_NUM_COUNT);
    // A name outside the table names no native field. It often comes from a script, whose text
    // does not last: it is looked up, never added with the caller's pointer.
    const unsigned int canonId = Scr_FindCanonicalString(name);
    return canonId ? Scr_FindClassFieldIndex(inst, classnum, canonId) : -1;
}

// Gives 2 for 'p' and -1 for a letter no row uses. The debug evaluator relies on this to turn a
// reference such as e12 into a class.
int Scr_GetClassnumForCharId(scriptInstance_t inst, char charId)
{
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
        if (gScrClassMap[inst][classnum].charId == charId)
            return classnum;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Entity objects

static int Scr_EntityKey(scriptInstance_t inst, int entnum, int clientNum)
{
    // The client instance keeps the entities of its local clients in one array, so the client
    // number is folded into the key: client 1, entity 5 gives 1 * 1792 + 5 = 1797. Keys stay
    // distinct while entnum is below MAX_LOCAL_CENTITIES. Other instances ignore clientNum.
    const int key = inst == SCRIPTINSTANCE_CLIENT ? clientNum * MAX_LOCAL_CENTITIES + entnum : entnum;
    ASSERT_MSG(key >= 0 && key < 0x10000, "entity key %d", key);
    return key;
}

// Looks up without creating, and gives 0 when the entity has no script object. The array child
// holds a pointer value, which FindObject follows to the object id.
unsigned int FindEntityId(scriptInstance_t inst, int entnum, unsigned int classnum, int clientNum)
{
    ASSERT(classnum < CLASS_NUM_COUNT);
    const unsigned int entArrayId = gScrClassMap[inst][classnum].entArrayId;
    ASSERT(entArrayId);
    if (!entArrayId)
        return 0;
    const unsigned int id = FindArrayVariable(inst, entArrayId, Scr_EntityKey(inst, entnum, clientNum));
    return id ? FindObject(inst, id) : 0;
}

// Finds the entity's object or makes it on first use. The returned id carries no added reference,
// so a caller that keeps it must take its own.
unsigned int GetEntityId(scriptInstance_t inst, int entnum, unsigned int classnum, int clientNum)
{
    ASSERT(classnum < CLASS_NUM_COUNT);
    const unsigned int entArrayId = gScrClassMap[inst][classnum].entArrayId;
    ASSERT(entArrayId);
    const unsigned int id = GetArrayVariable(inst, entArrayId, Scr_EntityKey(inst, entnum, clientNum));
    // A child that was just made for this key is still undefined, which is how a first request is
    // told from a later one.
    if (GetValueType(inst, id) == VAR_UNDEFINED) {
        VariableValue value;
        value.type = VAR_POINTER;
        value.u.pointerValue = AllocEntity(inst, classnum, entnum, clientNum);
        SetNewVariableValue(inst, id, &value);
        return value.u.pointerValue;
    }
    return FindObject(inst, id);
}

scr_entref_t Scr_GetEntityIdRef(scriptInstance_t inst, unsigned int entId)
{
    const ObjectVariableValue *entry = Obj(inst, entId);
    ASSERT(ObjType(inst, entId) == VAR_ENTITY || ObjType(inst, entId) == VAR_DEAD_ENTITY);
    scr_entref_t ref;
    // The stored number packs two values: the low ENTITY_NUM_BITS bits are the entity, the bits
    // above them the local client.
    ref.entnum = static_cast<uint16_t>(SCR_GET_ENTITY_FROM_ENTCLIENT(entry->u.o.u.entnum));
    ref.classnum = static_cast<uint16_t>(ObjClassnum(inst, entId));
    ref.client = static_cast<uint16_t>(SCR_GET_CLIENT_FROM_ENTCLIENT(entry->u.o.u.entnum));
    return ref;
}

int Scr_GetEntityNum(scriptInstance_t inst, unsigned int entId)
{
    // A dead entity's entnum holds a list link instead of an entity number, so the object must
    // still be live.
    ASSERT(ObjType(inst, entId) == VAR_ENTITY);
    return SCR_GET_ENTITY_FROM_ENTCLIENT(Obj(inst, entId)->u.o.u.entnum);
}

char Scr_GetEntityClassId(scriptInstance_t inst, unsigned int entId)
{
    ASSERT(ObjType(inst, entId) == VAR_ENTITY);
    const unsigned int classnum = ObjClassnum(inst, entId);
    ASSERT(classnum < CLASS_NUM_COUNT);
    return gScrClassMap[inst][classnum].charId;
}

// Cuts the script object loose from its engine entity and queues it for Scr_FreeEntityList. Here
// entnum is the array key, so on the client instance it must be the combined number, such as 1797
// for client 1, entity 5.
void Scr_FreeEntityNum(scriptInstance_t inst, int entnum, unsigned int classnum)
{
    ASSERT(classnum < CLASS_NUM_COUNT);
    if (!gScrVarPub[inst].bInited)
        return;
    const unsigned int entArrayId = gScrClassMap[inst][classnum].entArrayId;
    if (!entArrayId)
        return;
    const unsigned int child = FindArrayVariable(inst, entArrayId, entnum);
    // No script object was made for this entity, so there is nothing to retire.
    if (!child)
        return;
    const unsigned int entId = FindObject(inst, child);
    ObjectVariableValue *entry = Obj(inst, entId);
    ASSERT(ObjType(inst, entId) == VAR_ENTITY);
    ASSERT(ObjClassnum(inst, entId) == classnum);
    if (inst == SCRIPTINSTANCE_CLIENT) {
        ASSERT(SCR_GET_CLIENT_FROM_ENTCLIENT(entry->u.o.u.entnum) * MAX_LOCAL_CENTITIES +
                   SCR_GET_ENTITY_FROM_ENTCLIENT(entry->u.o.u.entnum) ==
               entnum);
    } else {
        ASSERT(SCR_GET_ENTITY_FROM_ENTCLIENT(entry->u.o.u.entnum) == entnum);
    }
    // From here on field reads give undefined unless a script child answers, because the native
    // table is consulted for VAR_ENTITY alone.
    entry->w = (entry->w & ~VAR_TYPE_MASK) | VAR_DEAD_ENTITY;
    // The free list needs its own reference before the array's child goes away below; otherwise
    // that removal could free an object that is still linked.
    Scr_AddRefToObject(inst, entId);
    // The entity number is no longer needed, so its slot becomes the link to the next dead entity,
    // with 0 ending the list.
    entry->u.o.u.entnum = static_cast<uint16_t>(gScrVarPub[inst].freeEntList);
    gScrVarPub[inst].freeEntList = entId;
    // With the key gone, the next GetEntityId for this number builds a fresh object.
    RemoveVariableValue(inst, entArrayId, child);
}

void Scr_FreeEntityList(scriptInstance_t inst)
{
    while (gScrVarPub[inst].freeEntList) {
        const unsigned int entId = gScrVarPub[inst].freeEntList;
        ObjectVariableValue *entry = Obj(inst, entId);
        // The entry is unlinked before the calls below, so an entity freed while they run is
        // pushed onto a sound list and the loop picks it up.
        gScrVarPub[inst].freeEntList = entry->u.o.u.entnum;
        entry->u.o.u.entnum = 0;
        Scr_CancelNotifyList(inst, entId);
        // Scripts may still hold references that keep the object itself alive, so its fields are
        // removed explicitly.
        if (entry->w & VAR_STAT_HAS_CHILDREN)
            RemoveAllChildren(inst, entId);
        // Gives back the reference Scr_FreeEntityNum took for the list.
        Scr_RemoveRefToObject(inst, entId);
    }
}

// Copies script-made children; native fields are not touched. If the source has no object or no
// children, the target object is not created.
void Scr_CopyEntityNum(scriptInstance_t inst, int fromEntnum, int toEntnum, unsigned int classnum)
{
    const unsigned int fromId = FindEntityId(inst, fromEntnum, classnum,
                                             inst == SCRIPTINSTANCE_CLIENT ? Com_LocalClients_GetPrimary() : 0);
    if (!fromId || !Scr_GetFirstChildId(inst, fromId))
        return;
    // The loop adds new children without looking for old ones, so the target must start without an
    // object.
    ASSERT(!FindEntityId(inst, toEntnum, classnum, 0));
    const unsigned int toId = GetEntityId(inst, toEntnum, classnum, 0);
    for (unsigned int id = Scr_GetFirstChildId(inst, fromId); id; id = Scr_GetNextChildId(inst, id)) {
        const unsigned int name = GetVariableName(inst, id);
        // The notify list sits among the children but is bookkeeping of the source entity, so it
        // stays behind.
        if (name == OBJECT_NOTIFY_LIST(inst))
            continue;
        ASSERT(name != OBJECT_STACK(inst));
        const VariableValue value = Scr_EvalVariable(inst, id);
        SetNewVariableValue(inst, GetNewVariable(inst, toId, name), &value);
    }
}

// ---------------------------------------------------------------------------------------------
// Fields

VariableValue Scr_GetObjectFieldValue(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    const int type = ObjType(inst, parentId);
    ASSERT(type >= FIRST_OBJECT && (type < FIRST_NONFIELD_OBJECT || type >= FIRST_DEAD_OBJECT));
    // A script child hides a native field of the same name. A dead entity fails the type test
    // below and yields undefined.
    const unsigned int id = FindVariable(inst, parentId, name);
    if (id)
        return Scr_EvalVariable(inst, id);
    if (type == VAR_ENTITY)
        return GetEntityFieldValue(inst, parentId, name);
    return Undefined();
}

void SetVariableEntityFieldValue(scriptInstance_t inst, unsigned int entId, unsigned int fieldName,
                                 VariableValue *value)
{
    ASSERT(value->type < FIRST_OBJECT && value->type != VAR_STACK);
    ASSERT(ObjType(inst, entId) == VAR_ENTITY);
    const ObjectVariableValue *entry = Obj(inst, entId);
    const unsigned int classnum = ObjClassnum(inst, entId);
    // A known native field may still decline: when Scr_SetEntityField returns false, the value
    // goes into a script child, just as for an unknown name. That child is made without looking
    // for an existing one.
    const int index = Scr_FindClassFieldIndex(inst, classnum, fieldName);
    if (index >= 0 && Scr_SetEntityField(inst, SCR_GET_ENTITY_FROM_ENTCLIENT(entry->u.o.u.entnum), classnum,
                                         SCR_GET_CLIENT_FROM_ENTCLIENT(entry->u.o.u.entnum),
                                         static_cast<unsigned int>(index), value))
        return;
    SetNewVariableValue(inst, GetNewVariable(inst, entId, fieldName), value);
}

// The target comes from entId and entFieldName, set by an earlier step. Nothing in between may
// disturb them, which is why the debug evaluator saves and restores the pair.
void SetEntityFieldValue(scriptInstance_t inst, VariableValue *value)
{
    SetVariableEntityFieldValue(inst, gScrVarPub[inst].entId, gScrVarPub[inst].entFieldName, value);
}

VariableValue GetEntityFieldValue(scriptInstance_t inst, unsigned int entId, unsigned int fieldName)
{
    ASSERT(ObjType(inst, entId) == VAR_ENTITY);
    const ObjectVariableValue *entry = Obj(inst, entId);
    const unsigned int classnum = ObjClassnum(inst, entId);
    const int index = Scr_FindClassFieldIndex(inst, classnum, fieldName);
    if (index < 0)
        return Undefined();
    return Scr_GetEntityField(inst, SCR_GET_ENTITY_FROM_ENTCLIENT(entry->u.o.u.entnum), classnum,
                              SCR_GET_CLIENT_FROM_ENTCLIENT(entry->u.o.u.entnum), static_cast<unsigned int>(index));
}

// Removes the script child if there is one and stops there. Otherwise an entity's native field is
// overwritten with undefined, using the caller's slot as scratch space.
void Scr_ClearObjectField(scriptInstance_t inst, unsigned int parentId, unsigned int name, VariableValue *value)
{
    const unsigned int id = FindVariable(inst, parentId, name);
    if (id) {
        RemoveVariableValue(inst, parentId, id);
        return;
    }
    if (ObjType(inst, parentId) != VAR_ENTITY)
        return;
    const ObjectVariableValue *entry = Obj(inst, parentId);
    const unsigned int classnum = ObjClassnum(inst, parentId);
    const int index = Scr_FindClassFieldIndex(inst, classnum, name);
    if (index < 0)
        return;
    *value = Undefined();
    // The result is ignored on purpose of clearing: a field that declines undefined must not gain
    // a script child.
    Scr_SetEntityField(inst, SCR_GET_ENTITY_FROM_ENTCLIENT(entry->u.o.u.entnum), classnum,
                       SCR_GET_CLIENT_FROM_ENTCLIENT(entry->u.o.u.entnum), static_cast<unsigned int>(index), value);
}

// ---------------------------------------------------------------------------------------------
// Editor keys

static bool Scr_UsingFastFiles()
{
    // A missing dvar counts as fast files being on.
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    return !useFastFile || Dvar_GetBool(useFastFile);
}

// Appends one entry to the field list, which must be the last temporary allocation.
static void Scr_AppendField(scriptInstance_t inst, const char *name, unsigned int canonId, int type)
{
    // An entry is the name with its zero, two bytes of canonical id, low byte first, and one type
    // byte. An empty name ends the list.
    char *list = gScrVarPub[inst].fieldBuffer;
    char *end = list;
    while (*end) {
        // Skips the name, its zero and three data bytes: "ammo" takes 4 + 4 = 8 bytes.
        end += strlen(end) + 4;
    }
    const int len = static_cast<int>(strlen(name));
    // The list's terminating zero byte becomes the first byte of the entry.
    char *more = static_cast<char *>(TempMalloc(len + 4));
    // Holds as long as nothing else took temporary memory since the last append; a gap would break
    // the list, which has to be contiguous.
    ASSERT(more == end + 1);
    std::memcpy(end, name, len + 1);
    end[len + 1] = static_cast<char>(canonId & 0xFF);
    // Two bytes hold the id, so it must be below 65536: 0x1234 is stored as 0x34, 0x12.
    end[len + 2] = static_cast<char>(canonId >> 8);
    end[len + 3] = static_cast<char>(type);
    // This is the last byte of the new block and becomes the new end of the list.
    end[len + 4] = 0;
}

static void Scr_AddFieldsFromText(scriptInstance_t inst, const char *path, const char *text)
{
    Com_BeginParseSession("Scr_AddFields");
    // Ends the parse session when the scope is left, also by an exception.
    struct EndSession {
        ~EndSession() { Com_EndParseSession(); }
    } endSession;
    const char *p = text;
    for (;;) {
        const char *token = Com_Parse(&p);
        if (!p)
            break;
        // An entry is a type and a name, optionally preceded by "client". For "client float speed"
        // the server instance has read "float" and discards "speed", while the client instance
        // goes on as usual.
        if (!strcmp(token, "client")) {
            token = Com_Parse(&p);
            if (inst == SCRIPTINSTANCE_SERVER) {
                Com_Parse(&p);
                continue;
            }
        }
        int type = VAR_UNDEFINED;
        if (!strcmp(token, "float"))
            type = VAR_FLOAT;
        else if (!strcmp(token, "int"))
            type = VAR_INTEGER;
        else if (!strcmp(token, "string"))
            type = VAR_STRING;
        else if (!strcmp(token, "vector"))
            type = VAR_VECTOR;
        else
            Com_Error(ERR_DROP, "\x15" "unknown type '%s' in '%s'", token, path);
        token = Com_Parse(&p);
        if (!p)
            Com_Error(ERR_DROP, "\x15" "missing field name in '%s'", path);
        char name[MAX_TOKEN_CHARS];
        // The token is read-only, so lower-casing needs a copy.
        I_strlcpy(name, token, sizeof(name));
        I_strlwr(name);
        const unsigned int canonId = Scr_GetCanonicalStringIndex(name, false);
        int knownType;
        // Covers the whole buffer, so a key repeated in a second file is refused too. The test
        // relies on canonical ids being non-zero.
        if (Scr_FindField(inst, name, &knownType))
            Com_Error(ERR_DROP, "\x15" "duplicate key '%s' in '%s'", name, path);
        Scr_AppendField(inst, name, canonId, type);
    }
}

void Scr_AddFields(scriptInstance_t inst, const char *path)
{
    const char *text = Com_LoadRawTextFile(path);
    if (!text)
        Com_Error(ERR_DROP, "\x15" "cannot find '%s'", path);
    // The text must stay loaded until parsing ends, and is released also when an exception leaves
    // the scope.
    struct Unload {
        const char *text;
        ~Unload() { Com_UnloadRawTextFile(text); }
    } unload{text};
    Scr_AddFieldsFromText(inst, path, text);
}

void Scr_AddFieldsFromFolder(scriptInstance_t inst, const char *folder, const char *extension)
{
    // A lone zero byte is an empty list, to which Scr_AppendField adds in place.
    gScrVarPub[inst].fieldBuffer = static_cast<char *>(TempMalloc(1));
    gScrVarPub[inst].fieldBuffer[0] = 0;
    if (Scr_UsingFastFiles()) {
        char path[SCR_FIELD_PATH_MAX];
        I_snprintf(path, sizeof(path), "%s/%s.%s", folder, "keys", extension);
        Scr_AddFields(inst, path);
        return;
    }
    int count = 0;
    const char **files = FS_ListFiles(folder, extension, 0, &count);
    if (!files)
        return;
    struct FreeList {
        const char **files;
        ~FreeList() { Sys_FreeFileList(files); }
    } freeList{files};
    for (int i = 0; i < count; ++i) {
        const char *name = files[i];
        // "client_keys.txt" counts as a client file, a bare "client" does not, as it has just six
        // characters. Each instance then skips the files of the other kind.
        const bool clientFile = strlen(name) > 6 && !I_strncmp(name, "client", 6);
        if (clientFile != (inst == SCRIPTINSTANCE_CLIENT))
            continue;
        char path[SCR_FIELD_PATH_MAX];
        const int len = I_snprintf(path, sizeof(path), "%s/%s", folder, name);
        ASSERT(len >= 0 && len < SCR_FIELD_PATH_MAX);
        if (len < 0 || len >= SCR_FIELD_PATH_MAX)
            continue;
        Scr_AddFields(inst, path);
    }
}

// Ignores case. A result of 0 means no buffer or no such key, and type is then left unwritten.
unsigned int Scr_FindField(scriptInstance_t inst, const char *name, int *type)
{
    const char *entry = gScrVarPub[inst].fieldBuffer;
    if (!entry)
        return 0;
    while (*entry) {
        const int len = static_cast<int>(strlen(entry)) + 1;
        if (!I_stricmp(name, entry)) {
            // Read as unsigned so that bytes from 0x80 up do not turn negative: 0x34, 0x92 gives
            // 0x9234.
            const unsigned char *data = reinterpret_cast<const unsigned char *>(entry + len);
            *type = data[2];
            return static_cast<unsigned int>(data[0]) | static_cast<unsigned int>(data[1]) << 8;
        }
        entry += len + 3;
    }
    return 0;
}
