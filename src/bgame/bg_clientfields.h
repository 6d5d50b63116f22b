#pragma once
// Client fields: small named values that level and game-type scripts send to clients packed into
// spare 32-bit words of the networked records. Each side registers the same fields in the same
// sets; at the end of registration the fields are sorted by name, given bit positions first fit,
// and the layout is hashed so that a client can tell that its layout matches the server's.
//
// The words of a set live in one record, which the reads and writes are given: the match state
// for "world", the player state for the server's "allplayers" and for "toplayer", and the
// entity's LerpEntityState (lerp) for every other set.
#include <cstdint>

enum : int {
    CLIENT_FIELD_SET_COUNT = 12,
    CLIENT_FIELD_SET_MAX_FIELDS = 128,
    CLIENT_FIELD_SET_MAX_WORDS = 8,
    CLIENT_FIELD_QUEUE_SIZE = 128,
    CLIENT_FIELD_WORD_BITS = 32,
};

// Sets.
enum : int {
    CLIENT_FIELD_SET_WORLD = 0,
    CLIENT_FIELD_SET_ACTOR = 1,
    CLIENT_FIELD_SET_VEHICLE = 2,
    CLIENT_FIELD_SET_ALLPLAYERS_CLIENT = 3,
    CLIENT_FIELD_SET_ALLPLAYERS_SERVER = 4,
    CLIENT_FIELD_SET_TOPLAYER = 5,
    CLIENT_FIELD_SET_SCRIPTMOVER = 6,
    CLIENT_FIELD_SET_HELICOPTER = 7,
    CLIENT_FIELD_SET_PLANE = 8,
    CLIENT_FIELD_SET_TURRET = 9,
    CLIENT_FIELD_SET_MISSILE = 10,
    CLIENT_FIELD_SET_ZBARRIER = 11,
};

enum : int {
    CLIENT_FIELD_TYPE_INT = 0,
    CLIENT_FIELD_TYPE_FLOAT = 1,
    // ClientField flags.
    CLIENT_FIELD_FLAG_CODE_CALLBACK = 0x1,
    CLIENT_FIELD_FLAG_FLOAT_CALLBACK = 0x2,
    // Flags handed to a code callback.
    CLIENT_FIELD_CHANGE_INITIAL_SNAP = 0x1,
    CLIENT_FIELD_CHANGE_SAME_SNAP = 0x2,
    CLIENT_FIELD_CHANGE_CALLER_FLAG = 0x4,
};

typedef void (*ClientFieldCallback)(int entityNum, int localClientNum, int newValue, int oldValue, int flags,
                                    const char *fieldName);
typedef void (*ClientFieldFloatCallback)(int entityNum, int localClientNum, float newValue, float oldValue, int flags,
                                         const char *fieldName);

struct ClientField {
    int32_t scriptCallback; // 0: none
    uint32_t flags;
    ClientFieldCallback codeCallback;
    ClientFieldFloatCallback floatCodeCallback;
    unsigned int name; // script string
    int32_t wordOffset; // byte place of the field's word in its record
    int32_t type;
    float floatMin;
    float floatMax;
    uint32_t mask;
    bool hostOnly;
    bool callbackOnZero;
    int32_t shift;
    int32_t bits;
    int32_t version;
};

struct ClientFieldWord {
    int32_t bitsUsed;
    int32_t offset;
};

struct ClientFieldSet {
    int32_t fieldCount;
    ClientField *fields[CLIENT_FIELD_SET_MAX_FIELDS];
    int32_t wordCount;
    ClientFieldWord *words;
};

union ClientFieldValue {
    int32_t integer;
    float value;
};

struct ClientFieldChange {
    const ClientField *field;
    ClientFieldValue oldValue;
    ClientFieldValue newValue;
    int32_t entityNum;
    int32_t localClientNum;
    bool initialSnap;
    bool sameSnap;
    bool callerFlag;
};

// One side's registry, part of its shared-game state.
struct ClientFieldRegistry {
    int32_t finalized;
    ClientFieldSet sets[CLIENT_FIELD_SET_COUNT];
    uint32_t hash;
    uint32_t highestVersion;
    ClientFieldChange queue[CLIENT_FIELD_QUEUE_SIZE];
    int32_t queueCount;
};

// The side's policies and hooks; a null policy answers as the server: a name registered twice
// is refused, every version is accepted. Kept apart from the registry, which is cleared.
struct ClientFieldHooks {
    bool (*allowDuplicate)(int set, const ClientField *existing);
    bool (*acceptVersion)(int version);
    bool (*acceptFieldVersion)(const ClientField *existing, int version);
    void (*finalized)(uint32_t hash);
    void (*debugChange)(const ClientFieldChange *change);
};

// Clears the current side's registry and lays out the words of every set from the net fields.
void BG_InitClientFields();
void BG_ShutdownClientFields();

// A set's index by name in any case ("allplayers" is the server's set on the server), -1 for none.
int BG_GetClientFieldSetFromName(const char *name);
const char *BG_GetClientFieldSetName(int set);
// CLIENT_FIELD_TYPE_INT for the script string "int", CLIENT_FIELD_TYPE_FLOAT for "float".
int BG_GetClientFieldTypeFromTypeName(unsigned int typeName);

ClientField *BG_RegisterClientField(int set, const char *name, int version, int bits, int type, int scriptCallback,
                                    bool hostOnly, bool callbackOnZero);
ClientField *BG_RegisterClientFieldFloat(int set, const char *name, int version, int bits, int type,
                                         int scriptCallback, bool hostOnly, bool callbackOnZero, float floatMin,
                                         float floatMax);
ClientField *BG_FindClientField(int set, const char *name, bool errorIfMissing);
void BG_SetClientFieldCodeCallback(int set, const char *name, ClientFieldCallback callback, bool report);
void BG_SetClientFieldFloatCodeCallback(int set, const char *name, ClientFieldFloatCallback callback, bool report);

// Sorts, lays out and hashes the registered fields; once per registration period.
void BG_FinalizeClientFields();
uint32_t BG_GetClientFieldHash();
uint32_t BG_GetClientFieldHighestVersion();
int BG_GetClientFieldVersion(const char *setName, const char *name);

int BG_GetClientFieldInt(int set, const char *name, const void *state);
float BG_GetClientFieldFloat(int set, const char *name, const void *state);
float BG_DecodeClientFieldFloat(const ClientField *field, uint32_t value);
void BG_SetClientFieldInt(const ClientField *field, void *state, int value);
void BG_SetClientFieldFloat(const ClientField *field, void *state, float value);

// The client's change detection between two records of a set, and the report of the changes.
void BG_CompareClientFields(int set, int localClientNum, int entityNum, const void *oldState, const void *newState,
                            bool initial, bool callerFlag);
void BG_ProcessClientFieldCallbacks(int localClientNum);

void BG_PrintClientFieldAllocation();
void BG_PrintClientFields(const char *title);
