#pragma once
// Net-field tables: the schema of every delta-coded record. Writer and reader walk the same
// table, so the order of each table is wire format; a checksum over the tables lets peers
// refuse to talk when theirs differ.
#include <cstdint>

// Field kinds (NetField::bits values below -50); 1..32 and -1..-32 are plain integers.
enum : int {
    MSG_FIELD_FLOAT = 0,
    MSG_FIELD_PS_WEAPON_FLAGS = -57,
    MSG_FIELD_ETYPE = -58,
    MSG_FIELD_EVENTSEQUENCE = -59,
    MSG_FIELD_MOVEMENTDIR = -60,
    MSG_FIELD_ES_ANGLE_DELTA = -61,
    MSG_FIELD_ES_ANGLE = -62,
    MSG_FIELD_ES_ORIGIN_DELTA = -63,
    MSG_FIELD_ES_ORIGINZ = -64,
    MSG_FIELD_ES_ORIGINY = -65,
    MSG_FIELD_ES_ORIGINX = -66,
    MSG_FIELD_POS_TRDURATION = -67,
    MSG_FIELD_POS_TRTIME = -68,
    MSG_FIELD_ANGLE_TRDURATION = -69,
    MSG_FIELD_ANGLE_TRTIME = -70,
    MSG_FIELD_WEAPON_IDLE_TIME = -71,
    MSG_FIELD_VEHICLE_TVEL = -72,
    MSG_FIELD_VEHICLE_AVEL = -73,
    MSG_FIELD_YAW_P1 = -74,
    MSG_FIELD_PITCH_P1 = -75,
    MSG_FIELD_NEG1TO1_P2 = -77,
    MSG_FIELD_0TO1_P3 = -80,
    MSG_FIELD_0TO1_P2 = -81,
    MSG_FIELD_RGBA = -85,
    MSG_FIELD_FONTSCALE = -86,
    MSG_FIELD_VIEWANGLES = -87,
    MSG_FIELD_FLOAT_RARELYZERO_NONINT = -88,
    MSG_FIELD_ORIGINZ = -90,
    MSG_FIELD_ORIGINY = -91,
    MSG_FIELD_ORIGINX = -92,
    MSG_FIELD_EVENTPARAM = -93,
    MSG_FIELD_EVENT = -94,
    MSG_FIELD_GROUNDENTITY = -96,
    MSG_FIELD_TIME = -97,
    MSG_FIELD_EFLAGS = -98,
    MSG_FIELD_HUDELEMCOORD = -99,
    MSG_FIELD_ANGLE2SHORT = -100,
    MSG_FIELD_DEMO_ORIGINZ = -101,
    MSG_FIELD_DEMO_ORIGINY = -102,
    MSG_FIELD_DEMO_ORIGINX = -103,
    MSG_FIELD_DEMO_VELOCITY = -104,
    MSG_FIELD_DEMO_VIEWANGLES = -105,
    MSG_FIELD_AIM_SPREAD_SCALE = -106,
    MSG_FIELD_VIEW_HEIGHT = -107,
    MSG_FIELD_RAW32 = -108,
    // Kinds both ends understand that no table of this program uses.
    MSG_FIELD_SHORT_NEG1TO1_P1 = -76,
    MSG_FIELD_INT_DELTA = -79,
    MSG_FIELD_FLOAT_NOZEROSHORTCUT = -89,
    MSG_FIELD_HUNDREDS = -95,
};

// Change hints of a field.
enum : int {
    NET_FIELD_HINT_NONE = 0,
    NEVER_CHANGES = 1,
    ALWAYS_CHANGES = 2,
    CLIENT_PREDICTED = 3,
    CLIENT_VEHICLE_PREDICTED = 6,
};

// Symbolic bit counts the tables use.
enum : int {
    WEAPON_MESSAGE_BITS = 26,
    MSG_TRAJECTORY_BITS = 8,
    SUBMODEL_BITS = 10,
    MAX_WEAPONMODEL_BITS = 4,
    MAX_RENDER_OPTIONS_BITS = 20,
    MAX_RENDER_OPTIONS_BITS_FULL = 27,
    RENDER_OPTIONS_CAMO_BITS = 7,
    CLIENT_BITS = 5,
    GENTITYNUM_BITS = 10,
    ANIM_BITS = 11,
    ANIM_MOVETYPE_BITS = 5,
    SOUNDALIAS_BITS = 32,
    FADETIME_BITS = 16,
    USE_COUNT_BITS = 6,
    CLIENTLINKINFO_BITS = 26,
    HEAD_ICON_BITS = 4,
    TAO_BITS = 9,
    MAX_WEAPONS_BITS = 8,
    VEHICLE_TYPES_BITS = 3,
    MAX_BONE_BITS = 8,
    MAX_VEHICLE_SEAT_BITS = 4,
    MODEL_BITS = 9,
    TAG_BITS = 6,
    AITYPE_INDEX_BITS = 11,
};

enum : int {
    NET_ENTITY_TYPE_SLOTS = 22,
    NET_FIELD_TYPE_COUNT = 8,
    // Widest hint row of an entity table, in words (96 fields).
    NET_ENTITY_ROW_WORDS = 3,
    // The player state's hint rows: 224 fields a row.
    PLAYER_STATE_ROW_WORDS = 7,
    PLAYER_STATE_ROW_COUNT = 146,
    PROTOCOL_VERSION = 2078,
};

// Descriptors by record kind.
enum : int {
    NET_FIELD_TYPE_ARCHIVED_ENTITY = 0,
    NET_FIELD_TYPE_ARCHIVED_ENTITY_STATE = 1,
    NET_FIELD_TYPE_CLIENT_STATE = 2,
    NET_FIELD_TYPE_ACTOR_STATE = 3,
    NET_FIELD_TYPE_PLAYER_STATE = 4,
    NET_FIELD_TYPE_OBJECTIVE = 5,
    NET_FIELD_TYPE_HUDELEM = 6,
    NET_FIELD_TYPE_MATCH_STATE = 7,
};

struct NetField {
    const char *name;
    int offset;
    int size;
    int bits;
    int changeHints;
    const char *bitsText;
    const char *hintText;
};

// Hint rows: sets of fields that tend to change together; bit i of word i / 32 is field i.
struct NetFieldBitFields {
    const uint32_t *rows;
    int rowSize;
    int count;
    int rowIndexBits;
};

struct NetFieldDescriptor {
    NetField *array;
    int count;
    NetFieldBitFields bitFields;
    const char *name;
};

// The entity tables (by entity type) and the record tables this program carries.
extern NetField entityStateFields[71];
extern NetField playerEntityStateFields[78];
extern NetField corpseEntityStateFields[70];
extern NetField itemEntityStateFields[70];
extern NetField missileEntityStateFields[71];
extern NetField scriptMoverStateFields[77];
extern NetField soundBlendEntityStateFields[69];
extern NetField fxStateFields[70];
extern NetField loopFxEntityStateFields[70];
extern NetField turretEntityStateFields[71];
extern NetField helicopterEntityStateFields[74];
extern NetField planeStateFields[68];
extern NetField vehicleEntityStateFields[78];
extern NetField actorEntityStateFields[73];
extern NetField zbarrierFields[66];
extern NetField eventEntityStateFields[70];
extern NetField archivedEntityFields[7];
extern NetField archivedEntityStateFields[1];
extern NetField lerpStateFields[1];
extern NetField playerStateFields[221];
extern NetField clientStateFields[67];
extern NetField actorStateFields[24];
extern NetField matchStateFields[29];
extern NetField objectiveFields[13];
extern NetField hudElemFields[46];

// Descriptor slots by entity type and by record kind.
extern NetFieldDescriptor g_entityStateFieldDescriptors[NET_ENTITY_TYPE_SLOTS];
extern NetFieldDescriptor g_netFieldDescriptors[NET_FIELD_TYPE_COUNT];

// Slot min(entityType, 21); with useDemoTables the playing demo's version of it.
const NetFieldDescriptor *MSG_GetStateFieldList(int entityType, bool useDemoTables);
const NetFieldDescriptor *MSG_GetFieldList(int fieldType, bool useDemoTables);

// Start-up checks of every descriptor (overlaps, sizes, bit counts).
void MSG_CheckNetFieldTables();
// Computes the table checksum and appends the protocol checksum to "version".
void MSG_InitNetFieldChecksum();
uint32_t MSG_GetNetFieldChecksum();
// "net_dumpnetfieldchanges".
void MSG_DumpNetFieldChanges();

// Registers the tables with memory tracking (called by the message module's registration).
void TRACK_net_fields();
