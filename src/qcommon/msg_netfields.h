#pragma once
// Delta coding of networked records against the net-field tables: one field against its base,
// changed-field lists with record numbers and removal, and entity states.
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/net_fields.h"
#include "universal/q_shared.h"

struct server_client_t;
struct entity_state_t;
struct archivedEntity_t;
struct player_state_t;
struct client_state_t;
struct actorState_t;
struct match_state_t;
struct hudelem_t;

// The context of one snapshot, archive or demo write, passed unchanged to every writer.
struct SnapshotWriteInfo {
    int clientNum;
    server_client_t *client;
    bool fromBaseline;
    bool archived;
    bool hasDeltaBase;
    // Set per entity by MSG_WriteDeltaEntity: linked to another in the base, not linked now.
    bool originsAbsolute;
    // Set per entity by the server: the entity carries EF_NEVERCHANGES.
    bool willNeverChange;
    bool useDemoTables;
    // Set by each writer: the snapshot-profile data type of the record and the archived form.
    int profileType;
    bool profileArchived;
};

// Profile data types of the records other than entities.
enum : int {
    SNAPSHOT_PROFILE_TEMP_ENTITY = 21,
    SNAPSHOT_PROFILE_MATCH_STATE = 23,
    SNAPSHOT_PROFILE_CLIENT_STATE = 24,
    SNAPSHOT_PROFILE_PLAYER_STATE = 25,
    SNAPSHOT_PROFILE_ACTOR_STATE = 26,
};

enum : int {
    // Widest changed-field set an entity reader handles.
    MAX_ENTITY_DELTA_FIELDS = 96,
};

// One field of any record: its value form against a base and its equality rule, by kind.
bool MSG_WriteDeltaField(SnapshotWriteInfo *info, msg_t *msg, int time, const NetField *field, const void *base,
                         const void *value);
void MSG_ReadDeltaField(msg_t *msg, int time, const void *from, void *to, const NetField *field, bool print,
                        bool zeroBase);
// The entity origin and angle kinds, coded against zero when an entity has just been unlinked.
inline bool MSG_IsAbsoluteOriginKind(int bits)
{
    return bits <= MSG_FIELD_ES_ANGLE_DELTA && bits >= MSG_FIELD_ES_ORIGINX;
}
// The fields of an entity's changed set in order (bit i of changed[i / 32] is fields[i]; words
// words, bits past count skipped); with originsAbsolute the absolute origin kinds against zero.
void MSG_ReadChangedEntityFields(msg_t *msg, int time, const void *from, void *to, const NetField *fields, int count,
                                 const uint32_t *changed, int words, bool originsAbsolute);
// The writer's side of MSG_ReadChangedEntityFields: the fields of a changed set in order (the
// caller names only fields of the list).
void MSG_WriteChangedEntityFields(msg_t *msg, int time, const void *from, const void *to, const NetField *fields,
                                  const uint32_t *changed, int words, bool originsAbsolute);
bool MSG_ValuesAreEqual(int bits, int size, const void *a, const void *b);
// True for the kinds whose values differ whenever their bytes do (no rounding, quantising or mask).
bool MSG_KindEqualsByBytes(int bits);
void MSG_WriteRangedFloat(msg_t *msg, float base, float value, float begin, float end, float precision);
float MSG_ReadRangedFloat(msg_t *msg, float base, float begin, float end, float precision);
bool MSG_CompareRangedFloat(float precision, float a, float b, float begin, float end);
int MSG_HighBitNumber(uint32_t v);

// Changed-field lists and record framing.
int MSG_GetLastChangedField(const SnapshotWriteInfo *info, const void *from, const void *to, int numFields,
                            const NetField *fields);
void MSG_WriteDeltaFields(SnapshotWriteInfo *info, msg_t *msg, int time, const void *from, const void *to, bool force,
                          int lastChanged, int numFields, const NetField *fields, int skippedFieldBits);
void MSG_ReadDeltaFields(msg_t *msg, int time, const void *from, void *to, int numFields, const NetField *fields,
                         int skippedFieldBits);
void MSG_WriteLastChangedField(msg_t *msg, int lastChanged, int numFields);
int MSG_ReadLastChangedField(msg_t *msg, int numFields);
// False (printed, overflowed) when a last-changed field index read from a message is past the list.
bool MSG_CheckLastChangedField(msg_t *msg, int lastChanged, int numFields);
// Reads the skip counts of a changed-field list up to lastChanged and hands each changed field's
// index to read; false (overflowed) when a count runs past lastChanged or a read overflows.
bool MSG_ReadChangedFieldIndices(msg_t *msg, int lastChanged, int skippedFieldBits,
                                 void (*read)(void *context, int field), void *context);
void MSG_WriteNumFieldsSkipped(msg_t *msg, int numFieldsSkipped, int skippedFieldBits);
int MSG_ReadNumFieldsSkipped(msg_t *msg, int skippedFieldBits, int maxVal);
void MSG_WriteEntityIndex(msg_t *msg, int index, int indexBits);
// The code of an entity number of GENTITYNUM_INDEX_BITS after the last one referenced, as one
// value (its length returned): an increment, a 0 0 and a 4-bit step, or a 0 1 and the number.
inline unsigned int MSG_EntityIndexCode(const msg_t *msg, int index, uint32_t *code)
{
    const int step = index - msg->lastEntityRef;
    if (step == 1) {
        *code = 1u;
        return 1;
    }
    if (step <= 15) {
        *code = static_cast<uint32_t>(step) << 2;
        return 6;
    }
    *code = 2u | (static_cast<uint32_t>(index) << 2);
    return 2 + GENTITYNUM_INDEX_BITS;
}
// Marks the message overflowed when the number does not fit indexBits.
int MSG_ReadEntityIndex(msg_t *msg, int indexBits);
void MSG_ClearLastReferencedEntity(msg_t *msg);
int MSG_WriteDeltaStruct(SnapshotWriteInfo *info, msg_t *msg, int time, const void *from, const void *to, bool force,
                         int numFields, int indexBits, const NetField *fields, bool leadBit, int skippedFieldBits);
void MSG_WriteRemoval(SnapshotWriteInfo *info, msg_t *msg, const void *from, int indexBits, bool leadBit);
int MSG_ReadDeltaStruct(msg_t *msg, int time, const void *from, void *to, int number, int numFields, int indexBits,
                        const NetField *fields, int skippedFieldBits);
int MSG_WriteDeltaList(SnapshotWriteInfo *info, msg_t *msg, int time, const void *from, const void *to, bool force,
                       int numFields, int indexBits, const NetField *fields, int skippedFieldBits);
// changed: rowSize words. Returns the row and sets exact when the row equals the set.
int MSG_GetBitFieldIndex(const uint32_t *changed, const NetFieldBitFields *bitFields, bool *exact, int entNum);
// The hint row of a changed set, the XOR difference list and its closing 0.
void MSG_WriteBitFieldRow(msg_t *msg, const uint32_t *changed, const NetFieldBitFields *bitFields, int entNum);
// Reads the row and the difference list into changed (rowSize words); false (overflowed) when corrupt.
bool MSG_ReadBitFieldRow(msg_t *msg, uint32_t *changed, const NetFieldBitFields *bitFields, int numFields);

// Entity states.
int MSG_WriteDeltaEntity(SnapshotWriteInfo *info, msg_t *msg, int fromTimeShift, int toTimeShift, int time,
                         const entity_state_t *from, const entity_state_t *to, bool omitUnchanged);
int MSG_ReadDeltaEntity(msg_t *msg, int time, const entity_state_t *from, entity_state_t *to, int number,
                        int maxFields);
// One delta-coded entity state with the field limit of the widest entity list (78).
int MSG_ReadDeltaEntityState(msg_t *msg, int time, const entity_state_t *from, entity_state_t *to, int number);
// A game state's entity baseline as the client reads it: the plain number, then the state coded
// against an all-zero one.
void MSG_WriteBaselineEntity(SnapshotWriteInfo *info, msg_t *msg, int time, const entity_state_t *baseline);
bool MSG_WriteDeltaArchivedEntity(SnapshotWriteInfo *info, msg_t *msg, int time, const archivedEntity_t *from,
                                  const archivedEntity_t *to, bool omitUnchanged);
int MSG_ReadDeltaArchivedEntity(msg_t *msg, int time, const archivedEntity_t *from, archivedEntity_t *to,
                                int number);
void MSG_ShiftEntityTimes(entity_state_t *state, int shift);

// Client and actor states (numbered records of a list; the readers return 1 for a removal),
// the match state and the HUD-element arrays of a player state.
void MSG_WriteDeltaClient(SnapshotWriteInfo *info, msg_t *msg, int time, const client_state_t *from,
                          const client_state_t *to, bool force);
int MSG_ReadDeltaClient(msg_t *msg, int time, const client_state_t *from, client_state_t *to, int number);
void MSG_WriteDeltaActorState(SnapshotWriteInfo *info, msg_t *msg, int time, const actorState_t *from,
                              const actorState_t *to, bool force);
int MSG_ReadDeltaActorState(msg_t *msg, int time, const actorState_t *from, actorState_t *to, int number);
void MSG_WriteDeltaMatchState(SnapshotWriteInfo *info, msg_t *msg, int time, const match_state_t *from,
                              const match_state_t *to);
void MSG_ReadDeltaMatchState(msg_t *msg, int time, const match_state_t *from, match_state_t *to);
void MSG_WriteDeltaHudElems(SnapshotWriteInfo *info, msg_t *msg, int time, const hudelem_t *from,
                            const hudelem_t *to, int count);
void MSG_ReadDeltaHudElems(msg_t *msg, int time, const hudelem_t *from, hudelem_t *to, int count);

// The player state: net fields against the client's prediction, then its sections. A null base
// is all zero. live: the snapshot was sent to this client, so predicted fields may be coded
// against zero.
void MSG_WriteDeltaPlayerstate(SnapshotWriteInfo *info, msg_t *msg, int time, const player_state_t *from,
                               const player_state_t *to);
void MSG_ReadDeltaPlayerstate(int localClientNum, msg_t *msg, int time, const player_state_t *from,
                              player_state_t *to, bool live);

// Stores a reliable command's text at *position of a circular store (starting over at the
// beginning when it would reach the end) and points *slot at the copy.
void MSG_WriteReliableCommandToBuffer(const char *text, char **slot, char *buffer, int bufferSize, int *position);
