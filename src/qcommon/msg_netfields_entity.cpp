// Entity states against their base: the list by entity type, forced and suppressed trajectory
// fields, hint rows, removal and the killcam archive form.
#include <emmintrin.h>

#include <bit>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_events.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_props.h"
#include "demo/demo.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg_netfields.h"
#include "server/sv_archived_entity.h"
#include "server/sv_snapshot_profile.h"
#include "universal/assertive.h"

namespace {

const entity_state_t s_zeroEntity = {};
const archivedEntity_t s_zeroArchivedEntity = {};

// The widest entity list: the player and vehicle lists have 78 fields.
constexpr int kEntityStateMaxFields = 78;

bool IsLinked(const entity_state_t *s)
{
    return s->clientLinkInfo != 0;
}

// Trajectory types that do not move the value between snapshots: 0, 1, 3, 6, 10, 12, 13 and 14.
bool IsTrajectoryMoving(uint8_t trType)
{
    constexpr uint32_t kResting = (1u << 0) | (1u << 1) | (1u << 3) | (1u << 6) | (1u << 10) | (1u << 12) |
                                  (1u << 13) | (1u << 14);
    return trType >= 32 || ((kResting >> trType) & 1u) == 0;
}

int EntityProfileType(int eType)
{
    switch (eType) {
    case ET_PRIMARY_LIGHT:
    case ET_VEHICLE_CORPSE:
    case ET_ACTOR_SPAWNER:
    case ET_ACTOR_CORPSE:
        return SNAPSHOT_PROFILE_TEMP_ENTITY;
    default:
        return eType >= 0 && eType <= ET_ZBARRIER ? eType : SNAPSHOT_PROFILE_TEMP_ENTITY;
    }
}

const uint8_t *FieldPtr(const void *record, const NetField *field)
{
    return static_cast<const uint8_t *>(record) + field->offset;
}

// Most fields of a delta are untouched: their bytes settle it without the kind's rule. Inline
// with the field test below, since the changed-set walk runs them for every field of a
// differing word.
[[gnu::always_inline]] inline bool RawFieldEqual(const NetField *field, const entity_state_t *from, const entity_state_t *to)
{
    const uint8_t *a = FieldPtr(from, field);
    const uint8_t *b = FieldPtr(to, field);
    switch (field->size) {
    case 1:
        return *a == *b;
    case 2:
        return memcmp(a, b, 2) == 0;
    case 4:
        return memcmp(a, b, 4) == 0;
    default:
        return false;
    }
}

bool IsBitSet(const uint32_t *set, int i)
{
    return (set[i >> 5] >> (i & 31)) & 1;
}

// What decides one field of an entity against its base besides the field's own bytes.
struct EntityChangeRule {
    const SnapshotWriteInfo *info;
    bool originsAbsolute;
    bool linked;
    bool posMoving;
    bool aposMoving;
    bool basePosMoving;
    bool baseAposMoving;
};

EntityChangeRule MakeChangeRule(const SnapshotWriteInfo *info, const entity_state_t *from, const entity_state_t *to,
                                bool originsAbsolute)
{
    return {info,
            originsAbsolute,
            IsLinked(to),
            IsTrajectoryMoving(to->lerp.pos.trType),
            IsTrajectoryMoving(to->lerp.apos.trType),
            IsTrajectoryMoving(from->lerp.pos.trType),
            IsTrajectoryMoving(from->lerp.apos.trType)};
}

// Forced trajectory fields, suppressed fields of linked or resting entities, and otherwise a
// changed value.
// bytesOnly: the field's kind differs whenever its bytes do (MSG_KindEqualsByBytes), so no rule of
// the kind is asked.
[[gnu::always_inline]] inline bool IsFieldSent(const EntityChangeRule &rule, const NetField *field, const entity_state_t *from,
                 const entity_state_t *to, bool bytesOnly = false)
{
    const int kind = field->bits;
    // The trajectory and origin kinds (one range) have rules of their own; any other field is
    // settled by its bytes, and only a changed one asks the kind's rule.
    if (kind < MSG_FIELD_ANGLE_TRDURATION || kind > MSG_FIELD_ES_ANGLE_DELTA)
        return !RawFieldEqual(field, from, to) &&
               (bytesOnly || !MSG_ValuesAreEqual(kind, field->size, FieldPtr(from, field), FieldPtr(to, field)));
    if (kind == MSG_FIELD_ANGLE_TRDURATION && !rule.info->fromBaseline && !rule.baseAposMoving && rule.aposMoving)
        return true;
    if (kind == MSG_FIELD_POS_TRDURATION && !rule.info->fromBaseline && !rule.basePosMoving && rule.posMoving)
        return true;
    if (rule.originsAbsolute && MSG_IsAbsoluteOriginKind(kind))
        return true;
    if (kind == MSG_FIELD_ANGLE_TRDURATION && !rule.linked && !rule.aposMoving)
        return false;
    if (kind == MSG_FIELD_POS_TRDURATION && !rule.linked && !rule.posMoving)
        return false;
    if (rule.linked && (kind == MSG_FIELD_ES_ORIGINX || kind == MSG_FIELD_ES_ORIGINY ||
                        kind == MSG_FIELD_ES_ORIGINZ || kind == MSG_FIELD_ES_ANGLE))
        return false;
    return !RawFieldEqual(field, from, to) &&
           (bytesOnly || !MSG_ValuesAreEqual(kind, field->size, FieldPtr(from, field), FieldPtr(to, field)));
}

// A field is sent without a change of its bytes only when forced: absolute origins, or a
// trajectory that starts to move against a delta base.
bool MayForceFields(const EntityChangeRule &rule)
{
    return rule.originsAbsolute || (!rule.info->fromBaseline && ((!rule.baseAposMoving && rule.aposMoving) ||
                                                                 (!rule.basePosMoving && rule.posMoving)));
}

constexpr int kEntityWords = static_cast<int>(sizeof(entity_state_t) / 4);
static_assert(sizeof(entity_state_t) % 4 == 0 && kEntityWords > 32 && kEntityWords <= 64);

// One entity field list by the 32-bit words of the record: the fields lying in each word, and
// the fields whose bytes alone cannot settle them (sizes other than 1, 2 and 4), so a delta
// looks only at the fields of the words that differ.
struct EntityWordTable {
    const NetField *array; // the list the table was built from
    int count;
    uint16_t wordStart[kEntityWords + 1];
    uint8_t wordFields[MAX_ENTITY_DELTA_FIELDS * 3];
    uint8_t alwaysCount;
    uint8_t always[MAX_ENTITY_DELTA_FIELDS];
    bool bytesOnly[MAX_ENTITY_DELTA_FIELDS]; // by field: MSG_KindEqualsByBytes of its kind
};

void CheckTypeFieldFirst(const NetFieldDescriptor *list)
{
    ASSERT_MSG(strcmp(list->array[0].name, "eType") == 0, "(strcmp( entityStateFields[0].name, \"eType\" ) == 0)");
    ASSERT_MSG(list->array[0].bits == MSG_FIELD_ETYPE, "(entityStateFields[0].bits == (-58))");
}

void BuildWordTable(const NetFieldDescriptor *list, EntityWordTable *table)
{
    CheckTypeFieldFirst(list);
    ASSERT(list->count <= MAX_ENTITY_DELTA_FIELDS);
    table->array = list->array;
    table->count = list->count;
    int next = 0;
    table->alwaysCount = 0;
    for (int w = 0; w < kEntityWords; ++w) {
        table->wordStart[w] = static_cast<uint16_t>(next);
        for (int i = 0; i < list->count; ++i) {
            const NetField *field = &list->array[i];
            const bool bytesSettle = field->size == 1 || field->size == 2 || field->size == 4;
            if (bytesSettle && field->offset / 4 <= w && (field->offset + field->size - 1) / 4 >= w)
                table->wordFields[next++] = static_cast<uint8_t>(i);
        }
    }
    table->wordStart[kEntityWords] = static_cast<uint16_t>(next);
    for (int i = 0; i < list->count; ++i) {
        const int size = list->array[i].size;
        if (size != 1 && size != 2 && size != 4)
            table->always[table->alwaysCount++] = static_cast<uint8_t>(i);
        table->bytesOnly[i] = MSG_KindEqualsByBytes(list->array[i].bits);
    }
}

// The tables of this program's entity lists; null for another list (the demo tables, or a list a
// test swapped in).
[[gnu::always_inline]] inline const EntityWordTable *WordTableFor(const NetFieldDescriptor *list)
{
    struct Tables {
        EntityWordTable bySlot[NET_ENTITY_TYPE_SLOTS];
    };
    static const Tables tables = [] {
        Tables built;
        for (int slot = 0; slot < NET_ENTITY_TYPE_SLOTS; ++slot)
            BuildWordTable(&g_entityStateFieldDescriptors[slot], &built.bySlot[slot]);
        return built;
    }();
    const ptrdiff_t slot = list - g_entityStateFieldDescriptors;
    if (slot < 0 || slot >= NET_ENTITY_TYPE_SLOTS)
        return nullptr;
    const EntityWordTable *table = &tables.bySlot[slot];
    return table->array == list->array && table->count == list->count ? table : nullptr;
}

// Sixteen words compared at once: bit i set when word i of the two blocks is equal.
uint32_t EqualWords16(const uint8_t *a, const uint8_t *b)
{
    const auto load = [](const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    const __m128i eq0 = _mm_cmpeq_epi32(load(a), load(b));
    const __m128i eq1 = _mm_cmpeq_epi32(load(a + 16), load(b + 16));
    const __m128i eq2 = _mm_cmpeq_epi32(load(a + 32), load(b + 32));
    const __m128i eq3 = _mm_cmpeq_epi32(load(a + 48), load(b + 48));
    const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(eq0, eq1), _mm_packs_epi32(eq2, eq3));
    return static_cast<uint32_t>(_mm_movemask_epi8(packed));
}

// Bit w of differ[w / 32] set for each 32-bit word w that differs between the records. Two
// 32-bit halves, since 64-bit shifts and bit scans are slow on this target.
void DifferingWords(const entity_state_t *from, const entity_state_t *to, uint32_t differ[2])
{
    const auto *a = reinterpret_cast<const uint8_t *>(from);
    const auto *b = reinterpret_cast<const uint8_t *>(to);
    uint32_t equal[2] = {0, 0};
    int w = 0;
    for (; w + 16 <= kEntityWords; w += 16)
        equal[w >> 5] |= EqualWords16(a + w * 4, b + w * 4) << (w & 31);
    for (; w + 4 <= kEntityWords; w += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + w * 4));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + w * 4));
        const auto eq = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, y))));
        equal[w >> 5] |= eq << (w & 31);
    }
    for (; w < kEntityWords; ++w) {
        if (memcmp(a + w * 4, b + w * 4, 4) == 0)
            equal[w >> 5] |= 1u << (w & 31);
    }
    constexpr uint32_t kHighMask = kEntityWords >= 64 ? ~0u : (1u << (kEntityWords - 32)) - 1u;
    differ[0] = ~equal[0];
    differ[1] = ~equal[1] & kHighMask;
}

void SetBit(uint32_t *set, int i)
{
    set[i >> 5] |= 1u << (i & 31);
}

// The fields an entity sends (table: WordTableFor(list)): forced trajectory fields, suppressed
// fields of linked or resting entities, and every other field whose value changed.
void MSG_GetEntityChangedSet(const SnapshotWriteInfo *info, const entity_state_t *from, const entity_state_t *to,
                             const NetFieldDescriptor *list, const EntityWordTable *table, bool originsAbsolute,
                             uint32_t *changed)
{
    memset(changed, 0, NET_ENTITY_ROW_WORDS * sizeof(uint32_t));
    const EntityChangeRule rule = MakeChangeRule(info, from, to, originsAbsolute);
    if (!table || MayForceFields(rule)) {
        for (int i = 0; i < list->count; ++i) {
            if (IsFieldSent(rule, &list->array[i], from, to))
                SetBit(changed, i);
        }
        return;
    }
    uint32_t differ[2];
    DifferingWords(from, to, differ);
    for (int half = 0; half < 2; ++half) {
        for (uint32_t bits = differ[half]; bits; bits &= bits - 1) {
            const int w = half * 32 + std::countr_zero(bits);
            for (int k = table->wordStart[w]; k < table->wordStart[w + 1]; ++k) {
                const int i = table->wordFields[k];
                if (IsFieldSent(rule, &list->array[i], from, to, table->bytesOnly[i]))
                    SetBit(changed, i);
            }
        }
    }
    for (int k = 0; k < table->alwaysCount; ++k) {
        const int i = table->always[k];
        if (IsFieldSent(rule, &list->array[i], from, to))
            SetBit(changed, i);
    }
}

bool IsSetEmpty(const uint32_t *changed)
{
    for (int w = 0; w < NET_ENTITY_ROW_WORDS; ++w) {
        if (changed[w])
            return false;
    }
    return true;
}

// The changed, absolute and type bits (and the type) a bit at a time, near the end of the buffer.
void MSG_WriteEntityHeaderBits(msg_t *msg, const entity_state_t *to, const uint32_t *changed, bool originsAbsolute)
{
    MSG_WriteBit1(msg);
    if (originsAbsolute)
        MSG_WriteBit1(msg);
    else
        MSG_WriteBit0(msg);
    if (changed[0] & 1) {
        MSG_WriteBit1(msg);
        MSG_WriteByte(msg, to->eType);
    } else {
        MSG_WriteBit0(msg);
    }
}

// The changed, absolute and type bits as one code.
uint32_t EntityHeaderCode(const uint32_t *changed, bool originsAbsolute)
{
    return 1u | (originsAbsolute ? 2u : 0u) | ((changed[0] & 1) << 2);
}

// After the header (and the type): the hint row and the fields.
void MSG_WriteEntityRowAndFields(msg_t *msg, int time, const entity_state_t *from, const entity_state_t *to,
                                 const NetFieldDescriptor *list, uint32_t *changed, bool originsAbsolute)
{
    MSG_WriteBitFieldRow(msg, changed, &list->bitFields, to->number);
    changed[0] &= ~1u;
    MSG_WriteChangedEntityFields(msg, time, from, to, list->array, changed, NET_ENTITY_ROW_WORDS, originsAbsolute);
}

// After the number and the not-removed bit: changed, absolute, type, hint row and fields.
void MSG_WriteEntityFields(SnapshotWriteInfo *info, msg_t *msg, int time, const entity_state_t *from,
                           const entity_state_t *to, const NetFieldDescriptor *list, uint32_t *changed,
                           bool originsAbsolute)
{
    if (MSG_CanWriteFast(msg)) {
        // The changed, absolute and type bits in one write.
        MSG_PutBitsFast(msg, EntityHeaderCode(changed, originsAbsolute), 3);
        if (changed[0] & 1)
            MSG_WriteByte(msg, to->eType);
    } else {
        MSG_WriteEntityHeaderBits(msg, to, changed, originsAbsolute);
    }
    MSG_WriteEntityRowAndFields(msg, time, from, to, list, changed, originsAbsolute);
}

} // namespace

void MSG_ShiftEntityTimes(entity_state_t *state, int shift)
{
    if (state->lerp.pos.trTime)
        state->lerp.pos.trTime += shift;
    if (state->lerp.apos.trTime)
        state->lerp.apos.trTime += shift;
    if (state->time2)
        state->time2 += shift;
    if (state->lerp.u.anonymous.data[0] &&
        (state->eType == ET_GENERAL || state->eType == ET_MISSILE || state->eType == 97))
        state->lerp.u.anonymous.data[0] += shift;
}

int MSG_WriteDeltaEntity(SnapshotWriteInfo *info, msg_t *msg, int fromTimeShift, int toTimeShift, int time,
                         const entity_state_t *from, const entity_state_t *to, bool omitUnchanged)
{
    ASSERT(from || to);
    if (!from)
        from = &s_zeroEntity;

    if (info->willNeverChange && info->hasDeltaBase) {
        if (to && to->number != 0 && !info->fromBaseline && memcmp(from, to, sizeof(*to)) != 0) {
            Com_DPrintf(CON_CHANNEL_NETWORK,
                        "Entity %i (eType %i) is flagged as 'willNeverChange' but changed.  This won't show up in "
                        "killcam\n",
                        to->number, to->eType);
            const NetFieldDescriptor *list = MSG_GetStateFieldList(to->eType, info->useDemoTables);
            const bool originsAbsolute = IsLinked(from) && !IsLinked(to);
            uint32_t changed[NET_ENTITY_ROW_WORDS];
            MSG_GetEntityChangedSet(info, from, to, list, WordTableFor(list), originsAbsolute, changed);
            for (int i = 0; i < list->count; ++i) {
                if (!IsBitSet(changed, i))
                    continue;
                const NetField *field = &list->array[i];
                const int size = field->size <= 4 ? field->size : 4;
                Com_DPrintf(CON_CHANNEL_NETWORK, "Field %s changed from %i to %i\n", field->name,
                            MSG_GetFieldValue(FieldPtr(from, field), size),
                            MSG_GetFieldValue(FieldPtr(to, field), size));
            }
        }
        return 0;
    }

    ASSERT(static_cast<uint32_t>(from->eventParm) < (1u << 26));
    const int start = MSG_GetUsedBitCount(msg);

    if (!to) {
        ASSERT(!(static_cast<uint32_t>(from->lerp.eFlags) & EF_NEVERCHANGES));
        SV_SetSnapshotProfileType(info, EntityProfileType(from->eType), false);
        MSG_WriteRemoval(info, msg, from, GENTITYNUM_INDEX_BITS, false);
        return MSG_GetUsedBitCount(msg) - start;
    }

    SV_SetSnapshotProfileType(info, EntityProfileType(to->eType), false);
    entity_state_t shiftedFrom;
    entity_state_t shiftedTo;
    if (fromTimeShift) {
        shiftedFrom = *from;
        MSG_ShiftEntityTimes(&shiftedFrom, fromTimeShift);
        from = &shiftedFrom;
    }
    if (toTimeShift) {
        shiftedTo = *to;
        MSG_ShiftEntityTimes(&shiftedTo, toTimeShift);
        to = &shiftedTo;
    }

    const bool originsAbsolute = IsLinked(from) && !IsLinked(to);
    info->originsAbsolute = originsAbsolute;
    const NetFieldDescriptor *list = MSG_GetStateFieldList(to->eType, info->useDemoTables);
    const EntityWordTable *table = WordTableFor(list);
    uint32_t changed[NET_ENTITY_ROW_WORDS];
    MSG_GetEntityChangedSet(info, from, to, list, table, originsAbsolute, changed);

    if (IsSetEmpty(changed)) {
        if (omitUnchanged)
            return 0;
        MSG_WriteEntityIndex(msg, to->number, GENTITYNUM_INDEX_BITS);
        MSG_WriteBit0(msg);
        MSG_WriteBit0(msg);
        return MSG_GetUsedBitCount(msg) - start;
    }

    if (MSG_CanWriteFast(msg)) {
        // The number, the not-removed 0 and the header in one write (at most 16 bits).
        ASSERT(to->number - msg->lastEntityRef > 0);
        ASSERT(to->number >= 0 && to->number < MAX_GENTITIES);
        uint32_t code;
        const unsigned int length = MSG_EntityIndexCode(msg, to->number, &code);
        MSG_PutBitsFast(msg, code | (EntityHeaderCode(changed, originsAbsolute) << (length + 1)), length + 4);
        msg->lastEntityRef = to->number;
        if (changed[0] & 1)
            MSG_WriteByte(msg, to->eType);
        MSG_WriteEntityRowAndFields(msg, time, from, to, list, changed, originsAbsolute);
    } else {
        MSG_WriteEntityIndex(msg, to->number, GENTITYNUM_INDEX_BITS);
        MSG_WriteBit0(msg);
        MSG_WriteEntityFields(info, msg, time, from, to, list, changed, originsAbsolute);
    }
    const int bits = MSG_GetUsedBitCount(msg) - start;
    SV_ProfileEntity(to->eType, to->number, bits, false, list);
    return bits;
}

void MSG_WriteBaselineEntity(SnapshotWriteInfo *info, msg_t *msg, int time, const entity_state_t *baseline)
{
    MSG_WriteBits(msg, baseline->number, GENTITYNUM_INDEX_BITS);
    MSG_WriteBit0(msg);
    info->originsAbsolute = false;
    const NetFieldDescriptor *list = MSG_GetStateFieldList(baseline->eType, info->useDemoTables);
    uint32_t changed[NET_ENTITY_ROW_WORDS];
    MSG_GetEntityChangedSet(info, &s_zeroEntity, baseline, list, WordTableFor(list), false, changed);
    if (IsSetEmpty(changed)) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteEntityFields(info, msg, time, &s_zeroEntity, baseline, list, changed, false);
}

int MSG_ReadDeltaEntity(msg_t *msg, int time, const entity_state_t *from, entity_state_t *to, int number,
                        int maxFields)
{
    ASSERT(maxFields <= MAX_ENTITY_DELTA_FIELDS);
    if (!from)
        from = &s_zeroEntity;
    // The removed, changed, absolute and type bits from one look-ahead where the data part holds
    // them.
    uint32_t peek = 0;
    const bool peeked = MSG_PeekBits32(msg, &peek);
    const int removed = peeked ? static_cast<int>(peek & 1) : MSG_ReadBit(msg);
    if (msg->overflowed || removed == 1) {
        if (peeked)
            MSG_SkipPeekedBits(msg, 1);
        if (msg->overflowed)
            return 0;
        if (cl_shownet && (Dvar_GetInt(cl_shownet) > 1 || Dvar_GetInt(cl_shownet) == -1))
            Com_Printf(CON_CHANNEL_SYSTEM, "%3i: #%-3i remove\n", msg->readcount, number);
        return 1;
    }
    if (from != to)
        memcpy(to, from, sizeof(*to));
    to->number = number;
    bool originsAbsolute;
    bool typeSent;
    if (peeked) {
        if ((peek & 2) == 0) {
            MSG_SkipPeekedBits(msg, 2);
            return 0;
        }
        originsAbsolute = (peek & 4) != 0;
        typeSent = (peek & 8) != 0;
        MSG_SkipPeekedBits(msg, 4);
    } else {
        if (MSG_ReadBit(msg) != 1)
            return 0;
        originsAbsolute = MSG_ReadBit(msg) == 1;
        typeSent = MSG_ReadBit(msg) == 1;
    }
    int eType = from->eType;
    if (typeSent)
        eType = MSG_ReadByte(msg) & 0xFF;
    if (msg->overflowed)
        return 0;

    const NetFieldDescriptor *list = MSG_GetStateFieldList(eType, Demo_IsPlaying());
    // The program's own lists had their first field checked when their word tables were built.
    if (!WordTableFor(list))
        CheckTypeFieldFirst(list);
    ASSERT(list->count <= maxFields);
    uint32_t changed[NET_ENTITY_ROW_WORDS];
    if (!MSG_ReadBitFieldRow(msg, changed, &list->bitFields, list->count))
        return 0;
    if (msg_dumpEnts && Dvar_GetBool(msg_dumpEnts))
        Com_Printf(CON_CHANNEL_CLIENT, "%3i: changed ent, eType %s\n", number, BG_GetEntityTypeName(eType));

    changed[0] &= ~1u;
    MSG_ReadChangedEntityFields(msg, time, from, to, list->array, list->count, changed, NET_ENTITY_ROW_WORDS,
                                originsAbsolute);
    to->eType = static_cast<int16_t>(eType);
    return 0;
}

int MSG_ReadDeltaEntityState(msg_t *msg, int time, const entity_state_t *from, entity_state_t *to, int number)
{
    return MSG_ReadDeltaEntity(msg, time, from, to, number, kEntityStateMaxFields);
}

bool MSG_WriteDeltaArchivedEntity(SnapshotWriteInfo *info, msg_t *msg, int time, const archivedEntity_t *from,
                                  const archivedEntity_t *to, bool omitUnchanged)
{
    ASSERT(from || to);
    if (!from)
        from = &s_zeroArchivedEntity;
    if (!to) {
        SV_SetSnapshotProfileType(info, EntityProfileType(from->s.eType), true);
        MSG_WriteRemoval(info, msg, &from->s, GENTITYNUM_INDEX_BITS, false);
        return true;
    }
    SV_SetSnapshotProfileType(info, EntityProfileType(to->s.eType), true);
    const bool originsAbsolute = IsLinked(&from->s) && !IsLinked(&to->s);
    info->originsAbsolute = originsAbsolute;
    const NetFieldDescriptor *list = MSG_GetStateFieldList(to->s.eType, info->useDemoTables);
    const NetFieldDescriptor *stateList = MSG_GetFieldList(NET_FIELD_TYPE_ARCHIVED_ENTITY_STATE, info->useDemoTables);
    const NetFieldDescriptor *sharedList = MSG_GetFieldList(NET_FIELD_TYPE_ARCHIVED_ENTITY, info->useDemoTables);
    uint32_t changed[NET_ENTITY_ROW_WORDS];
    MSG_GetEntityChangedSet(info, &from->s, &to->s, list, WordTableFor(list), originsAbsolute, changed);
    const bool entityChanged = !IsSetEmpty(changed);
    const bool stateChanged = MSG_GetLastChangedField(info, &from->s, &to->s, stateList->count, stateList->array) != 0;
    const bool sharedChanged = MSG_GetLastChangedField(info, from, to, sharedList->count, sharedList->array) != 0;
    if (omitUnchanged && !entityChanged && !stateChanged && !sharedChanged)
        return false;

    MSG_WriteEntityIndex(msg, to->s.number, GENTITYNUM_INDEX_BITS);
    MSG_WriteBit0(msg);
    if (entityChanged)
        MSG_WriteEntityFields(info, msg, time, &from->s, &to->s, list, changed, originsAbsolute);
    else
        MSG_WriteBit0(msg);
    // The reader reads both lists after every entity that is not removed, so both are always written.
    MSG_WriteDeltaList(info, msg, time, &from->s, &to->s, true, stateList->count, GENTITYNUM_INDEX_BITS,
                       stateList->array, 1);
    MSG_WriteDeltaList(info, msg, time, from, to, true, sharedList->count, GENTITYNUM_INDEX_BITS, sharedList->array, 1);
    return true;
}

int MSG_ReadDeltaArchivedEntity(msg_t *msg, int time, const archivedEntity_t *from, archivedEntity_t *to, int number)
{
    if (!from)
        from = &s_zeroArchivedEntity;
    if (MSG_ReadDeltaEntityState(msg, time, &from->s, &to->s, number))
        return 1;
    if (msg->overflowed)
        return 0;
    const bool useDemoTables = Demo_IsPlaying();
    const NetFieldDescriptor *stateList = MSG_GetFieldList(NET_FIELD_TYPE_ARCHIVED_ENTITY_STATE, useDemoTables);
    const NetFieldDescriptor *sharedList = MSG_GetFieldList(NET_FIELD_TYPE_ARCHIVED_ENTITY, useDemoTables);
    MSG_ReadDeltaFields(msg, time, &from->s, &to->s, stateList->count, stateList->array, 1);
    MSG_ReadDeltaFields(msg, time, from, to, sharedList->count, sharedList->array, 1);
    return 0;
}
