#pragma once
// The runtime of the data-definition language: definitions of bit-packed records, buffers with a
// 48-byte header, search states that walk members by name, and typed reads and writes of the
// member a state stands at.
#include <cstdint>

enum ddlPrimitiveTypes_e : int32_t {
    DDL_BYTE_TYPE = 0,
    DDL_SHORT_TYPE = 1,
    DDL_UINT_TYPE = 2,
    DDL_INT_TYPE = 3,
    DDL_INT64_TYPE = 4,
    DDL_FLOAT_TYPE = 5,
    DDL_FIXEDPOINT_TYPE = 6,
    DDL_STRING_TYPE = 7,
    DDL_STRUCT_TYPE = 8,
    DDL_ENUM_TYPE = 9,
};

enum : int32_t {
    DDL_HEADER_BITS = 384, // the header ahead of the root struct
    DDL_HEADER_SIZE = DDL_HEADER_BITS / 8,
    DDL_CODE_VERSION = 2,
    DDL_MAGIC = 0xBEEF,
    DDL_FLAGS_BYTE = 8, // header byte of the user flags
};

// The records of a definition are those the zone stream holds for a DDL asset (their layouts are
// the stream's): the asset database hands them over as loaded.

// A name's hash and its member's index; the names are searched by walking the members.
struct ddlHash_t {
    int32_t hash;
    int32_t index;
};
static_assert(sizeof(ddlHash_t) == 8);

struct ddlMemberDef_t {
    const char *name;
    int32_t size;          // bits of one element (a string's bytes times 8, a struct's size)
    int32_t offset;        // bit offset inside the owning struct
    int32_t type;          // ddlPrimitiveTypes_e
    int32_t externalIndex; // the struct of a struct member
    int32_t arraySize;     // 1 for a plain member
    int32_t fractionBits;  // fixed point: value = raw / 2^fractionBits
    int32_t unused[4] = {}; // carried by the zone stream, read by nothing here
};
static_assert(sizeof(ddlMemberDef_t) == 44);

struct ddlStructDef_t {
    const char *name;
    int32_t size; // bits
    int32_t memberCount;
    const ddlMemberDef_t *members;
    const ddlHash_t *hashTable = nullptr; // null or one entry a member
};
static_assert(sizeof(ddlStructDef_t) == 20);

struct ddlEnumDef_t {
    const char *name;
    int32_t memberCount;
    const char **members;
    const ddlHash_t *hashTable;
};
static_assert(sizeof(ddlEnumDef_t) == 16);

// One version of a definition; structList[0] is the root struct.
struct ddlDef_t {
    int32_t version;
    int32_t size; // bits of the root struct
    const ddlStructDef_t *structList;
    int32_t structCount;
    const ddlEnumDef_t *enumList = nullptr;
    int32_t enumCount = 0;
    const ddlDef_t *next = nullptr; // the previous version
};
static_assert(sizeof(ddlDef_t) == 28);

// A DDL asset: its name and its versions, newest first.
struct ddlRoot_t {
    const char *name;
    const ddlDef_t *ddlDef;
};
static_assert(sizeof(ddlRoot_t) == 8);

enum : int32_t {
    // The largest definition a buffer may be made for: 4 MiB of bits.
    DDL_MAX_BITS = 1 << 25,
};

// Where a walk through a definition stands: at the root (no member), at a member, or at one
// element of an array member.
struct ddlState_t {
    int32_t absoluteOffset; // bit position in the buffer
    int32_t arrayIndex;     // -1 until an array member is indexed
    const ddlMemberDef_t *member;
    const ddlDef_t *ddlDef;
};

// Definitions made in memory (a later root of the same name replaces the earlier one).
void DDL_AddRoot(const ddlRoot_t *root);
// The newest version of the DDL definition of that name, or null: a root added in memory, else the
// DDL asset of the loaded zones.
const ddlDef_t *DDL_FindDef(const char *name);
// Whether every member of a definition lies inside its struct and names what the reads and
// writes can take: the asset database refuses a zone whose definition does not.
bool DDL_IsValidDef(const ddlDef_t *ddlDef);

// Bytes of a buffer for the definition: its bits plus the header, rounded up.
int DDL_GetBufferSize(const ddlDef_t *ddlDef);
// Whether a buffer's header matches the definition (nothing is changed).
bool DDL_CheckBuffer(const uint8_t *buffer, int size, const ddlDef_t *ddlDef);
// The definition version stored in a buffer's header.
int DDL_GetBufferVersion(const uint8_t *buffer);
// The unsigned value of bitCount (1..32) bits from bitOffset, least significant first.
uint32_t DDL_ReadBits(const uint8_t *buffer, int bitOffset, int bitCount);
// Zeroes the buffer and writes the header; a buffer too small is an ERR_DROP.
void DDL_InitBuffer(uint8_t *buffer, int size, const ddlDef_t *ddlDef);
// False (after re-initialising the buffer) when its header does not match the definition.
bool DDL_ValidateOrResetBuffer(uint8_t *buffer, int size, const ddlDef_t *ddlDef, const char *name, void *extra);

void DDL_GetRootState(ddlState_t *state, const ddlDef_t *ddlDef);
// Moves into one named member, or to an element when from stands at an array (name is its index).
bool DDL_MoveToName(const ddlState_t *from, const char *name, ddlState_t *to);
// Copies from and moves along count names (const char *).
bool DDL_MoveToPath(const ddlState_t *from, ddlState_t *to, int count, ...);
// The member type at a state, -1 at the root.
int DDL_GetType(const ddlState_t *state);

// The setters return false when the state does not stand at a member of their kind; integer
// values keep the member's low bits, fixed-point values are clamped to its range.
uint32_t DDL_GetUInt(const ddlState_t *state, const uint8_t *buffer);
bool DDL_SetUInt(const ddlState_t *state, uint32_t value, uint8_t *buffer);
int64_t DDL_GetInt64(const ddlState_t *state, const uint8_t *buffer);
bool DDL_SetInt64(const ddlState_t *state, int64_t value, uint8_t *buffer);
float DDL_GetFloat(const ddlState_t *state, const uint8_t *buffer);
bool DDL_SetFloat(const ddlState_t *state, float value, uint8_t *buffer);
float DDL_GetFixedPoint(const ddlState_t *state, const uint8_t *buffer);
bool DDL_SetFixedPoint(const ddlState_t *state, float value, uint8_t *buffer);
// The text in place in the buffer ("" when the state is not at a string).
const char *DDL_GetString(const ddlState_t *state, const uint8_t *buffer);
// Cuts a text longer than the member with a warning.
bool DDL_SetString(const ddlState_t *state, const char *value, uint8_t *buffer);
bool DDL_SetBool(const ddlState_t *state, bool value, uint8_t *buffer);

// From an indexed array element to the next one; false at the last element.
bool DDL_MoveToNextIndex(const ddlState_t *from, ddlState_t *to);
// Clears every bit of the member (one element when the state stands at an element).
bool DDL_ZeroMember(const ddlState_t *state, uint8_t *buffer);
// Copies a member bit for bit; both must be of one type and size (arrays: of one length too).
bool DDL_CopyMember(const ddlState_t *from, const ddlState_t *to, const uint8_t *fromBuffer, uint8_t *toBuffer);
bool DDL_CopyMemberInBuffer(const ddlState_t *from, const ddlState_t *to, uint8_t *buffer);

// The start-up's step of the layer; the definitions come with fast files, so nothing is set up.
void DDL_Init();
