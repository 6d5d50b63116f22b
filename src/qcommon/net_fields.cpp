/*
 * Picks the net-field descriptor for an entity type or record kind, or the playing demo's one on
 * request. At start-up the descriptors are checked for overlapping members and bad widths, then
 * one running CRC is passed through the tables in a fixed order. The result stays in
 * s_netFieldChecksum, which reads as zero until MSG_InitNetFieldChecksum has run. That same call
 * mixes in the protocol number and shows the outcome in the "version" dvar. The rest prints change
 * counters and registers the tables with memory tracking.
 */
#include "qcommon/net_fields.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "bgame/bg_entity_state.h"
#include "client_mp/party_data.h"
#include "demo/demo.h"
#include "qcommon/com_print.h"
#include "qcommon/crc.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_endian.h"
#include "universal/memtrack.h"

// The shared game reads it when it lays out its client-field sets; no descriptor uses it.
NetField lerpStateFields[1] = {
    {"clientFields", static_cast<int>(offsetof(LerpEntityState, clientFields)), 4, 32, NET_FIELD_HINT_NONE, "32", "0"},
};

// Change counters of "net_dumpnetfieldchanges", by record kind.
static int s_entityStateFieldChanges[79];
static int s_archivedEntityFieldChanges[10];
static int s_archivedEntityStateFieldChanges[2];
static int s_clientStateFieldChanges[67];
static int s_playerStateFieldChanges[223];
static int s_objectiveFieldChanges[15];
static int s_hudElemFieldChanges[46];

// Covers the tables only; the protocol number goes into the text added to "version", not into this
// value.
static uint32_t s_netFieldChecksum;

const NetFieldDescriptor *MSG_GetStateFieldList(int entityType, bool useDemoTables)
{
    // The demo lookup gets the raw type: the folding into the last slot below is not applied to
    // it.
    if (useDemoTables)
        return Demo_GetEntityTypeTable(entityType);
    // Types above 21, and anything that is not a type, are temporary entities.
    const unsigned slot = static_cast<unsigned>(entityType);
    // The unsigned cast lets one comparison catch negative types too: -1 becomes 4294967295 and
    // lands in slot 21, as does 30, while 5 keeps slot 5.
    return &g_entityStateFieldDescriptors[slot < NET_ENTITY_TYPE_SLOTS ? slot : NET_ENTITY_TYPE_SLOTS - 1];
}

// Unlike the entity lookup, an out-of-range kind is not folded into another slot but gives nullptr
// after the assertion, so callers with an unchecked kind must test the result.
const NetFieldDescriptor *MSG_GetFieldList(int fieldType, bool useDemoTables)
{
    ASSERT(fieldType >= 0 && fieldType < NET_FIELD_TYPE_COUNT);
    if (fieldType < 0 || fieldType >= NET_FIELD_TYPE_COUNT)
        return nullptr;
    // The range test comes first, so the demo lookup also gets only kinds 0 to 7.
    if (useDemoTables)
        return Demo_GetNetFieldTypeTable(fieldType);
    return &g_netFieldDescriptors[fieldType];
}

static void MSG_CheckNetFieldDescriptor(const NetFieldDescriptor *fieldToCheck)
{
    for (int i = 0; i < fieldToCheck->count; ++i) {
        const NetField *a = &fieldToCheck->array[i];
        // Starting at i + 1 meets each pair once and never compares a field with itself.
        for (int j = i + 1; j < fieldToCheck->count; ++j) {
            const NetField *b = &fieldToCheck->array[j];
            // Both members are half-open byte ranges, so neighbours may touch. Four bytes at 8 and
            // four at 12 pass, because 12 < 12 fails; four at 8 and four at 10 overlap, because 8
            // < 14 and 10 < 12.
            if (a->offset < b->offset + b->size && b->offset < a->offset + a->size) {
                Com_Printf(CON_CHANNEL_SERVER,
                           " Overlapping netfields - EntityField %s : NetField ID#%d - %s (%d:%d)  overlaps to "
                           "NetField ID#%d - %s (%d:%d)\n",
                           fieldToCheck->name, i, a->name, a->offset, a->offset + a->size, j, b->name, b->offset,
                           b->offset + b->size);
                // The print comes before the assertion so that both field names are already in the
                // log when it fires.
                ASSERT_MSG(false, "Overlapping net fields");
            }
        }
    }
    for (int i = 0; i < fieldToCheck->count; ++i) {
        ASSERT(fieldToCheck->array[i].size >= 1 && fieldToCheck->array[i].size <= 8);
        // Zero and negative values stand for floats, special kinds or signed integers, so only
        // positive ones are held to the member's width: a 4-byte member allows at most 32.
        ASSERT(fieldToCheck->array[i].bits <= 0 || fieldToCheck->array[i].bits <= fieldToCheck->array[i].size * 8);
    }
}

void MSG_CheckNetFieldTables()
{
    // Overlap matters only inside one table, so each slot is checked by itself and never against
    // another.
    for (const NetFieldDescriptor &descriptor : g_entityStateFieldDescriptors)
        MSG_CheckNetFieldDescriptor(&descriptor);
    for (const NetFieldDescriptor &descriptor : g_netFieldDescriptors)
        MSG_CheckNetFieldDescriptor(&descriptor);
}

// Folds the name, bits and hint of each row into the CRC. Offset and size stay out, so moving a
// struct member keeps the checksum, while renaming a field, changing its width or reordering rows
// alters it.
static uint32_t MSG_ContinueTableChecksum(const NetField *table, int count, uint32_t crc)
{
    for (int i = 0; i < count; ++i) {
        const NetField *field = &table[i];
        crc = CRC32_Update(field->name, static_cast<int>(strlen(field->name)), crc);
        // The CRC runs over raw bytes, so the integer is first put through the endian conversion;
        // its memory layout is what gets hashed.
        const int32_t bits = Endian_ClientLong(field->bits);
        crc = CRC32_Update(&bits, 4, crc);
        // Only the low byte of the hint counts, which is enough for the declared hints 0 to 6.
        const uint8_t hints = static_cast<uint8_t>(field->changeHints);
        crc = CRC32_Update(&hints, 1, crc);
    }
    return crc;
}

// Reads the table through its descriptor slot, so the slots must be filled in before the checksum
// is computed. The kind is not range-checked here; callers pass the named constants.
static uint32_t MSG_ContinueDescriptorChecksum(int fieldType, uint32_t crc)
{
    const NetFieldDescriptor *descriptor = &g_netFieldDescriptors[fieldType];
    return MSG_ContinueTableChecksum(descriptor->array, descriptor->count, crc);
}

// The count comes from sizeof, so the argument must be a real array with a known bound, not a
// pointer.
#define MSG_TABLE_CHECKSUM(table, crc) \
    MSG_ContinueTableChecksum(table, static_cast<int>(sizeof(table) / sizeof(table[0])), crc)

// Meant to run once: a second call would recompute the same tables but append another suffix to
// "version". lerpStateFields is not folded in either.
void MSG_InitNetFieldChecksum()
{
    // The order is part of the checksum; zbarrierFields and archivedEntityStateFields take no part.
    uint32_t c = 0;
    c = MSG_TABLE_CHECKSUM(entityStateFields, c);
    c = MSG_TABLE_CHECKSUM(eventEntityStateFields, c);
    c = MSG_TABLE_CHECKSUM(playerEntityStateFields, c);
    c = MSG_TABLE_CHECKSUM(corpseEntityStateFields, c);
    c = MSG_TABLE_CHECKSUM(vehicleEntityStateFields, c);
    c = MSG_TABLE_CHECKSUM(planeStateFields, c);
    c = MSG_TABLE_CHECKSUM(itemEntityStateFields, c);
    c = MSG_TABLE_CHECKSUM(soundBlendEntityStateFields, c);
    c = MSG_TABLE_CHECKSUM(loopFxEntityStateFields, c);
    c = MSG_TABLE_CHECKSUM(missileEntityStateFields, c);
    c = MSG_TABLE_CHECKSUM(scriptMoverStateFields, c);
    c = MSG_TABLE_CHECKSUM(fxStateFields, c);
    c = MSG_ContinueDescriptorChecksum(NET_FIELD_TYPE_ARCHIVED_ENTITY, c);
    c = MSG_ContinueDescriptorChecksum(NET_FIELD_TYPE_MATCH_STATE, c);
    c = MSG_ContinueDescriptorChecksum(NET_FIELD_TYPE_CLIENT_STATE, c);
    c = MSG_ContinueDescriptorChecksum(NET_FIELD_TYPE_PLAYER_STATE, c);
    c = MSG_ContinueDescriptorChecksum(NET_FIELD_TYPE_OBJECTIVE, c);
    c = MSG_ContinueDescriptorChecksum(NET_FIELD_TYPE_HUDELEM, c);
    c = MSG_TABLE_CHECKSUM(actorEntityStateFields, c);
    c = MSG_ContinueDescriptorChecksum(NET_FIELD_TYPE_ACTOR_STATE, c);
    c = MSG_TABLE_CHECKSUM(helicopterEntityStateFields, c);
    c = MSG_TABLE_CHECKSUM(turretEntityStateFields, c);
    c = Party_ContinueNetFieldChecksum(c);
    // Stored before the protocol number is mixed in, so MSG_GetNetFieldChecksum depends on the
    // tables and the party data alone.
    s_netFieldChecksum = c;

    const int32_t protocol = Endian_ClientLong(PROTOCOL_VERSION);
    const uint32_t c2 = CRC32_Update(&protocol, 4, c);
    const dvar_t *version = Dvar_FindVar("version");
    // Without the dvar only the display text is lost; the checksum is already stored.
    if (version) {
        // A space, up to eight hex digits and the terminator need ten bytes.
        char suffix[16];
        snprintf(suffix, sizeof(suffix), " %x", c2);
        // The new text is built in its own string, so the setter is not handed memory belonging to
        // the value it replaces.
        const std::string text = std::string(Dvar_GetString(version)) + suffix;
        Dvar_SetString(version, text.c_str());
    }
}

uint32_t MSG_GetNetFieldChecksum()
{
    return s_netFieldChecksum;
}

static void MSG_DumpFieldChangeCounters(const char *title, const int *counters, int count)
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "========================================\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "    %s\n", title);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "--------------------\n");
    for (int i = 0; i < count; ++i) {
        // Fields with a zero count are left out; the printed number is the index in the counter
        // array.
        if (counters[i])
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%3i :%8i\n", i, counters[i]);
    }
}

#define MSG_DUMP_COUNTERS(title, counters) \
    MSG_DumpFieldChangeCounters(title, counters, static_cast<int>(sizeof(counters) / sizeof(counters[0])))

void MSG_DumpNetFieldChanges()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "========================================\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "NetField changes. format: field# : #changes\n");
    MSG_DUMP_COUNTERS("Entity State", s_entityStateFieldChanges);
    MSG_DUMP_COUNTERS("Archived Entity", s_archivedEntityFieldChanges);
    MSG_DUMP_COUNTERS("Archived Entity State", s_archivedEntityStateFieldChanges);
    MSG_DUMP_COUNTERS("Client State", s_clientStateFieldChanges);
    MSG_DUMP_COUNTERS("Player State", s_playerStateFieldChanges);
    MSG_DUMP_COUNTERS("Objective", s_objectiveFieldChanges);
    MSG_DUMP_COUNTERS("HUD Elem", s_hudElemFieldChanges);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "========================================\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "========================================\n");
}

// The table's own name is stringised as its label, and sizeof again needs the array itself.
#define TRACK_TABLE(table) track_static_alloc(table, sizeof(table), #table, TRACK_NETWORK_ENTITY)

// Nothing derives this list from the descriptors, so a new table has to be added by hand to be
// tracked.
void TRACK_net_fields()
{
    TRACK_TABLE(entityStateFields);
    TRACK_TABLE(playerEntityStateFields);
    TRACK_TABLE(corpseEntityStateFields);
    TRACK_TABLE(itemEntityStateFields);
    TRACK_TABLE(missileEntityStateFields);
    TRACK_TABLE(scriptMoverStateFields);
    TRACK_TABLE(soundBlendEntityStateFields);
    TRACK_TABLE(fxStateFields);
    TRACK_TABLE(loopFxEntityStateFields);
    TRACK_TABLE(turretEntityStateFields);
    TRACK_TABLE(helicopterEntityStateFields);
    TRACK_TABLE(planeStateFields);
    TRACK_TABLE(vehicleEntityStateFields);
    TRACK_TABLE(actorEntityStateFields);
    TRACK_TABLE(zbarrierFields);
    TRACK_TABLE(eventEntityStateFields);
    TRACK_TABLE(archivedEntityFields);
    TRACK_TABLE(archivedEntityStateFields);
    TRACK_TABLE(lerpStateFields);
    TRACK_TABLE(playerStateFields);
    TRACK_TABLE(clientStateFields);
    TRACK_TABLE(actorStateFields);
    TRACK_TABLE(matchStateFields);
    TRACK_TABLE(objectiveFields);
    TRACK_TABLE(hudElemFields);
}
