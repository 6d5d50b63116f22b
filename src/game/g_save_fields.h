#pragma once
// Save-field tables: the members of a record stored raw in a migrated game state that hold
// pointers, handles or indices of the old host. After the raw bytes are read, each listed member
// is converted to this server's object; a value outside its pool is a drop error.
#include <cstdint>

struct MemoryFile;
struct actor_t;
struct scr_animscript_member_t;
struct sentient_t;

enum saveFieldKind_t : int32_t {
    SF_NONE = 0,
    SF_STRING = 1,          // 16-bit script string; non-zero: a zero-terminated text follows
    SF_ENTITY = 2,          // entity number + 1
    SF_ENTHANDLE = 3,       // entity number + 1, into an EntHandle
    SF_CLIENT = 4,          // client number + 1
    SF_ACTOR = 5,           // actor number + 1
    SF_SENTIENT = 6,        // sentient number + 1
    SF_SENTIENTHANDLE = 7,  // sentient number + 1, into a SentientHandle
    SF_VEHICLE = 8,         // vehicle number + 1
    SF_TURRET = 9,          // turret number + 1
    SF_DESTRUCTIBLE = 10,   // destructible number + 1
    SF_THREAD = 11,         // 16-bit script thread id
    SF_ANIMSCRIPT = 12,     // animation-script number
    SF_PATHNODE = 13,       // path node number
    SF_ANIMTREE = 14,       // animation list number
    SF_TAGINFO = 15,        // a 116-byte script-memory record follows when non-zero
    SF_SCRIPTMEMORY = 16,   // a 128-byte script-memory record follows when non-zero
    SF_MODEL_SHORT = 18,    // 16-bit model index of the old host
    SF_MODEL = 19,          // 32-bit model index of the old host
    SF_SCRIPTVALUE = 20,    // a script value follows
};

struct saveField_t {
    int32_t ofs;
    int32_t type; // saveFieldKind_t; 0 ends a table
};

// The dynamic part of a path node as the image stores it.
enum : int {
    SAVE_PATHNODE_DYNAMIC_SIZE = 48,
    SAVE_PATHNODE_KEEP_LINKS = 0x4000, // a node's flags: it keeps its current link count
};
extern const saveField_t pathnodeDynamicFields[];

void ReadField(const saveField_t *field, uint8_t *record, MemoryFile *memFile);
// Reads size raw bytes into the record, then converts each listed member in table order.
void ReadStruct(const saveField_t *fields, void *record, int size, MemoryFile *memFile);
// The same for raw bytes already read (apart from the record).
void ConvertStruct(const saveField_t *fields, void *record, const void *stored, int size, MemoryFile *memFile);

// Drops what the record's members hold: script strings, entity and sentient handles.
void G_ReleaseSaveFields(const saveField_t *fields, void *record);

// The same over the sentient's (actor's) table; the sentient (actor) code calls it when it frees
// one.
void G_ReleaseSentientSaveFields(sentient_t *sentient);
void G_ReleaseActorSaveFields(actor_t *actor);

// The animation-script members by their saved number: 0 none, -1 the slot of the AI types that
// have none, else the members of the game's sets in order from 1.
const scr_animscript_member_t *G_AnimScriptFromSaveNumber(int number);
int G_AnimScriptSaveNumber(const scr_animscript_member_t *slot);

// The save-field tables of the records the history stores raw.
enum : int {
    SAVE_ENTITY_FIELD_COUNT = 56,
};
extern const saveField_t tagInfoFields[];
extern const saveField_t entityFields[];
extern const saveField_t sentientFields[];
extern const saveField_t actorFields[];
