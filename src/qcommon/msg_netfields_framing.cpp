// Record framing: changed-field lists with skip counts, record numbers, removal and hint rows.
#include <array>
#include <bit>
#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg_netfields.h"
#include "server/sv_snapshot_profile.h"
#include "universal/assertive.h"
#include "universal/blackbox_profilelog.h"

namespace {

// Stands in for the from value when an origin is written absolutely. It is passed where a pointer
// into a record would go, so its eight bytes bound how large such a field may be.
const uint8_t s_zeroField[8] = {};

const uint8_t *FieldPtr(const void *record, const NetField *field)
{
    return static_cast<const uint8_t *>(record) + field->offset;
}

// MSG_GetLastChangedField and the gap loop in MSG_WriteDeltaFields share this test. They must
// agree on what changed, or the list would not end on the announced last field.
bool FieldsEqual(const void *from, const void *to, const NetField *field)
{
    return MSG_ValuesAreEqual(field->bits, field->size, FieldPtr(from, field), FieldPtr(to, field));
}

void CopyField(const void *from, void *to, const NetField *field)
{
    // memmove allows from and to to be the same record, where source and destination are the same
    // bytes.
    memmove(static_cast<uint8_t *>(to) + field->offset, FieldPtr(from, field), field->size);
}

// Bit count without a library call (the target has no population-count instruction).
int PopCount32(uint32_t x)
{
    // Sums bits in pairs, then in nibbles, then in bytes, and the multiply adds the four byte
    // counts into the top byte. For 0xFF the steps give 0xAA, 0x44 and 0x08, and the top byte of
    // 0x08080808 is 8.
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return static_cast<int>((x * 0x01010101u) >> 24);
}

// True for levels from 2 up and for -1; a dvar pointer that is still null counts as off.
bool ShowNetAbove1()
{
    if (!cl_shownet)
        return false;
    const int v = Dvar_GetInt(cl_shownet);
    return v > 1 || v == -1;
}

bool PrintEntityNums()
{
    return msg_printEntityNums && Dvar_GetBool(msg_printEntityNums);
}

} // namespace

// Scans down from the end and returns the index plus one, so 0 can mean that nothing differs. If
// field 6 is the highest that differs the result is 7, and callers pass 7 - 1 on to
// MSG_WriteDeltaFields.
int MSG_GetLastChangedField(const SnapshotWriteInfo *info, const void *from, const void *to, int numFields,
                            const NetField *fields)
{
    int lc = 0;
    for (int i = numFields - 1; i >= 0; --i) {
        if (!FieldsEqual(from, to, &fields[i])) {
            lc = i + 1;
            break;
        }
    }
    ASSERT(lc >= 0 && lc <= numFields);
    return lc;
}

// The width comes from numFields and is not sent, so writer and reader must use field lists of the
// same length.
void MSG_WriteLastChangedField(msg_t *msg, int lastChangedFieldNum, int numFields)
{
    ASSERT(lastChangedFieldNum <= numFields);
    MSG_WriteBits(msg, lastChangedFieldNum, MSG_GetBitCount(static_cast<uint32_t>(numFields)));
}

int MSG_ReadLastChangedField(msg_t *msg, int numFields)
{
    const int bits = MSG_GetBitCount(static_cast<uint32_t>(numFields));
    // The mask keeps the result between 0 and 2^bits - 1 whatever the read returned. It can still
    // be numFields or more, which MSG_CheckLastChangedField refuses.
    return MSG_ReadBits(msg, bits) & ((1 << bits) - 1);
}

// The count is the distance from the last listed field to the next, so neighbours give 1 and 0
// cannot be coded. With a width of 1 the code is unary: 3 is written as 0, 0, 1. Wider codes spend
// one bit on a distance of 1, and otherwise write a 0 and then the rest in chunks.
void MSG_WriteNumFieldsSkipped(msg_t *msg, int numFieldsSkipped, int skippedFieldBits)
{
    ASSERT(numFieldsSkipped >= 1);
    ASSERT(skippedFieldBits >= 1 && skippedFieldBits < 32);
    if (skippedFieldBits == 1) {
        for (int i = 1; i < numFieldsSkipped; ++i)
            MSG_WriteBit0(msg);
        MSG_WriteBit1(msg);
        return;
    }
    if (numFieldsSkipped == 1) {
        MSG_WriteBit1(msg);
        return;
    }
    MSG_WriteBit0(msg);
    const int chunk = (1 << skippedFieldBits) - 1;
    int r = numFieldsSkipped - 1;
    // A chunk of all ones means that more follows, so a remainder that is an exact multiple still
    // needs a closing 0 chunk. At width 3, a count of 10 leaves 9 and is sent as 7, 2; a count of
    // 8 leaves 7 and is sent as 7, 0.
    while (r >= chunk) {
        MSG_WriteBits(msg, chunk, skippedFieldBits);
        r -= chunk;
    }
    MSG_WriteBits(msg, r, skippedFieldBits);
}

// Mirrors MSG_WriteNumFieldsSkipped. maxVal is the distance left to the last changed field; a
// larger result sets overflowed, so callers must look at that flag before using the value as an
// index.
int MSG_ReadNumFieldsSkipped(msg_t *msg, int skippedFieldBits, int maxVal)
{
    ASSERT(skippedFieldBits >= 1 && skippedFieldBits < 32);
    int numSkipped = 1;
    if (skippedFieldBits == 1) {
        for (;;) {
            const int b = MSG_ReadBit(msg);
            if (b == 1)
                break;
            // Bounds the loop: a long run of 0s or a failed read ends here instead of counting on.
            if (b < 0 || numSkipped > maxVal) {
                msg->overflowed = 1;
                return numSkipped;
            }
            ++numSkipped;
        }
    } else if (MSG_ReadBit(msg) == 0) {
        const int chunk = (1 << skippedFieldBits) - 1;
        for (;;) {
            // At width 3, the chunks 7 and 2 give 1 + 7 + 2 = 10. The mask hides a negative
            // result, so a failed read is recognised by overflowed below.
            const int v = MSG_ReadBits(msg, skippedFieldBits) & chunk;
            numSkipped += v;
            if (msg->overflowed || numSkipped > maxVal) {
                msg->overflowed = 1;
                return numSkipped;
            }
            if (v != chunk)
                break;
        }
    }
    // A gap past the last changed field is corrupt.
    if (numSkipped > maxVal)
        msg->overflowed = 1;
    return numSkipped;
}

// Writes a changed bit, a 0 bit, the last changed index, then a gap and a value for the listed
// fields, and finally the ALWAYS_CHANGES values with no gaps. lastChanged is an index here, not
// the count that MSG_GetLastChangedField returns. MSG_ReadDeltaFields takes the parts in the same
// order.
void MSG_WriteDeltaFields(SnapshotWriteInfo *info, msg_t *msg, int time, const void *from, const void *to, bool force,
                          int lastChanged, int numFields, const NetField *fields, int skippedFieldBits)
{
    // A single 0 tells the reader to copy the whole record from its base. With force set, a
    // negative lastChanged does not come this way and fails the assert below.
    if (!force && lastChanged < 0) {
        MSG_WriteBit0(msg);
        return;
    }
    ASSERT(lastChanged >= 0 && lastChanged < numFields);
    MSG_WriteBit1(msg);
    // The reader takes this bit and drops its value, so it has to be written to keep the two in
    // step.
    MSG_WriteBit0(msg);
    MSG_WriteLastChangedField(msg, lastChanged, numFields);

    // Starting one before the first field makes a change in field 0 a gap of 1, the smallest that
    // can be coded.
    int prev = -1;
    for (int i = 0; i <= lastChanged; ++i) {
        const NetField *field = &fields[i];
        // These fields stay inside the gap of the next listed one and get their values in the
        // second loop. The last changed field is exempt because the reader's walk has to land on
        // it. If fields 1 and 4 differ and 1 is such a field, field 4 is sent with a gap of 5.
        if (field->changeHints == ALWAYS_CHANGES && i < lastChanged)
            continue;
        if (FieldsEqual(from, to, field))
            continue;
        MSG_WriteNumFieldsSkipped(msg, i - prev, skippedFieldBits);
        // The zero base affects the value that is written, not the choice of fields: the
        // comparison above still uses the real from record.
        const bool zeroBase = info->originsAbsolute && MSG_IsAbsoluteOriginKind(field->bits);
        MSG_WriteDeltaField(info, msg, time, field, zeroBase ? s_zeroField : FieldPtr(from, field),
                            FieldPtr(to, field));
        prev = i;
        // Prints a message and nothing more, as the field has already been written. The first
        // field is exempt when the delta is from a baseline.
        if (field->changeHints == NEVER_CHANGES && !(info->fromBaseline && i == 0)) {
            Com_PrintError(CON_CHANNEL_SERVER, "Field %s changed for %s eType %s when we thought it never would\n",
                           field->name, info->profileArchived ? "archived" : "unarchived",
                           SV_AnalyzeDataTypeName(info->profileType));
        }
    }
    // Holds when lastChanged names a field that really differs. The reader loops until it reaches
    // that index, so a list that stopped short would make it take the following bits for gaps.
    ASSERT(prev == lastChanged);

    // No index is sent for these, so writer and reader both walk the same range in ascending
    // order. Such fields past lastChanged are equal in both records, and the reader copies them
    // from its base.
    for (int i = 0; i < lastChanged; ++i) {
        const NetField *field = &fields[i];
        if (field->changeHints != ALWAYS_CHANGES)
            continue;
        const bool written = MSG_WriteDeltaField(info, msg, time, field, FieldPtr(from, field), FieldPtr(to, field));
        ASSERT_MSG(written, "An ALWAYS_CHANGES field (%s) didn't have its delta written?", field->name);
    }
}

// Fills the listed fields of to from the message or from the base record. On corrupt data it
// returns early with overflowed set and to only partly filled, so the caller must check the flag
// before using the record.
void MSG_ReadDeltaFields(msg_t *msg, int time, const void *from, void *to, int numFields, const NetField *fields,
                         int skippedFieldBits)
{
    if (MSG_ReadBit(msg) != 1) {
        for (int i = 0; i < numFields; ++i)
            CopyField(from, to, &fields[i]);
        return;
    }
    MSG_ReadBit(msg);
    const int lastChanged = MSG_ReadLastChangedField(msg, numFields);
    // Both checks come before the loop, which uses lastChanged as its end and as the bound for
    // field indices.
    if (msg->overflowed || !MSG_CheckLastChangedField(msg, lastChanged, numFields))
        return;

    int changed = -1;
    while (changed != lastChanged) {
        // A gap is at least 1, so the loop advances on each pass. With lastChanged 4, gaps of 2
        // and 3 lead from -1 to 1 and then to 4.
        const int nextChanged = changed + MSG_ReadNumFieldsSkipped(msg, skippedFieldBits, lastChanged - changed);
        if (msg->overflowed || nextChanged > lastChanged) {
            msg->overflowed = 1;
            return;
        }
        // Skipped ALWAYS_CHANGES fields are copied here too and then overwritten by the loop that
        // follows the list.
        for (int i = changed + 1; i < nextChanged; ++i)
            CopyField(from, to, &fields[i]);
        MSG_ReadDeltaField(msg, time, from, to, &fields[nextChanged], false, false);
        changed = nextChanged;
    }
    for (int i = 0; i < lastChanged; ++i) {
        if (fields[i].changeHints == ALWAYS_CHANGES)
            MSG_ReadDeltaField(msg, time, from, to, &fields[i], false, false);
    }
    for (int i = lastChanged + 1; i < numFields; ++i)
        CopyField(from, to, &fields[i]);
}

// Tests the upper bound alone, since the masked read gives no negative index. With 60 fields and a
// 6-bit number, 60 to 63 would be refused. Setting overflowed makes the rest of the message count
// as bad too.
bool MSG_CheckLastChangedField(msg_t *msg, int lastChanged, int numFields)
{
    // lastChanged is a field index: numFields or more cannot come from a sound writer.
    if (lastChanged < numFields)
        return true;
    Com_PrintError(CON_CHANNEL_NETWORK, "Got lastChanged field of %i, but there are only %i fields\n", lastChanged,
                   numFields);
    msg->overflowed = 1;
    return false;
}

// The same gap walk as in MSG_ReadDeltaFields, but the values are left to the callback. The next
// gap follows directly after a value, so read must consume exactly the bits of its field. A
// lastChanged of -1 returns true without reading anything.
bool MSG_ReadChangedFieldIndices(msg_t *msg, int lastChanged, int skippedFieldBits,
                                 void (*read)(void *context, int field), void *context)
{
    int changed = -1;
    while (changed != lastChanged) {
        const int next = changed + MSG_ReadNumFieldsSkipped(msg, skippedFieldBits, lastChanged - changed);
        if (msg->overflowed || next > lastChanged) {
            msg->overflowed = 1;
            return false;
        }
        read(context, next);
        // Stops when the callback ran out of data, before another gap is taken from a bad
        // position.
        if (msg->overflowed)
            return false;
        changed = next;
    }
    return true;
}

// With -1 as the reference, entity 0 is coded as an increment of one. Writer and reader must both
// reset at the same point, since later numbers are coded relative to this.
void MSG_ClearLastReferencedEntity(msg_t *msg)
{
    msg->lastEntityRef = -1;
}

// Numbers must rise strictly within a list. At the entity width, after 10, number 11 is a single
// 1, number 14 is 0, 0 and the distance 4 in four bits, and number 40 is 0, 1 and the full number.
// Other widths have just the increment bit or a 0 with the full number.
void MSG_WriteEntityIndex(msg_t *msg, int index, int indexBits)
{
    ASSERT(index - msg->lastEntityRef > 0);
    ASSERT(indexBits >= 1 && indexBits <= 31 && index < (1 << indexBits));
    // The fast path puts the code in one write, and the same reader decodes it, so its bits must
    // match those of the path below. It must also move lastEntityRef on before it returns.
    if (indexBits == GENTITYNUM_INDEX_BITS && MSG_CanWriteFast(msg)) {
        uint32_t code;
        const unsigned int length = MSG_EntityIndexCode(msg, index, &code);
        MSG_PutBitsFast(msg, code, length);
        msg->lastEntityRef = index;
        return;
    }
    if (index - msg->lastEntityRef == 1) {
        MSG_WriteBit1(msg);
    } else {
        MSG_WriteBit0(msg);
        if (indexBits == GENTITYNUM_INDEX_BITS) {
            if (index - msg->lastEntityRef <= 15) {
                MSG_WriteBit0(msg);
                MSG_WriteBits(msg, index - msg->lastEntityRef, 4);
            } else {
                MSG_WriteBit1(msg);
                MSG_WriteBits(msg, index, GENTITYNUM_INDEX_BITS);
            }
        } else {
            MSG_WriteBits(msg, index, indexBits);
        }
    }
    msg->lastEntityRef = index;
}

// Decodes what MSG_WriteEntityIndex writes and moves the same reference along. indexBits must
// equal the writer's, because it decides whether the second selector bit is present at all.
int MSG_ReadEntityIndex(msg_t *msg, int indexBits)
{
    ASSERT(indexBits >= 1 && indexBits <= 31);
    const bool print = PrintEntityNums();
    int index;
    if (MSG_ReadBit(msg) == 1) {
        if (print)
            Com_Printf(CON_CHANNEL_SYSTEM, "Entity num: 1 bit (inc)\n");
        index = msg->lastEntityRef + 1;
    } else if (indexBits == GENTITYNUM_INDEX_BITS && MSG_ReadBit(msg) == 0) {
        if (print)
            Com_Printf(CON_CHANNEL_SYSTEM, "Entity num: %i bits (delta)\n", 6);
        index = msg->lastEntityRef + (MSG_ReadBits(msg, 4) & 15);
    } else {
        if (print)
            Com_Printf(CON_CHANNEL_SYSTEM, "Entity num: %i bits (full)\n", indexBits + 2);
        index = MSG_ReadBits(msg, indexBits) & ((1 << indexBits) - 1);
    }
    // A number past the record range is corrupt (an increment or delta beyond 1023 for entities).
    if (index < 0 || index >= (1 << indexBits)) {
        msg->overflowed = 1;
        // The last valid number replaces a bad one, so a caller that indexes with the result
        // before checking overflowed stays within 1 << indexBits records.
        index = (1 << indexBits) - 1;
    }
    if (print)
        Com_Printf(CON_CHANNEL_SYSTEM, "Read entity num %i\n", index);
    msg->lastEntityRef = index;
    return index;
}

// Writes an optional lead bit, the record number, a 0 for "not removed" and the field list, and
// returns the bits used. An unchanged record without force writes nothing and leaves lastEntityRef
// alone, so the next number is coded from the last record really sent.
int MSG_WriteDeltaStruct(SnapshotWriteInfo *info, msg_t *msg, int time, const void *from, const void *to, bool force,
                         int numFields, int indexBits, const NetField *fields, bool leadBit, int skippedFieldBits)
{
    uint32_t number;
    // The record number is the first four bytes of the record; it goes out through the index code.
    memcpy(&number, to, 4);
    ASSERT(number < (1u << indexBits));
    const int lc = MSG_GetLastChangedField(info, from, to, numFields, fields);
    if (lc == 0 && !force)
        return 0;
    const int start = MSG_GetUsedBitCount(msg);
    if (leadBit)
        MSG_WriteBit1(msg);
    MSG_WriteEntityIndex(msg, static_cast<int>(number), indexBits);
    MSG_WriteBit0(msg);
    // A forced record without changes needs just the 0 that MSG_ReadDeltaFields takes as "copy the
    // base". It is written here because lc - 1 would be -1, which MSG_WriteDeltaFields does not
    // accept together with force.
    if (lc == 0)
        MSG_WriteBit0(msg);
    else
        MSG_WriteDeltaFields(info, msg, time, from, to, force, lc - 1, numFields, fields, skippedFieldBits);
    return MSG_GetUsedBitCount(msg) - start;
}

// Takes the number from the old record, as there is no new one. The closing 1 stands where
// MSG_WriteDeltaStruct writes a 0, and no fields follow.
void MSG_WriteRemoval(SnapshotWriteInfo *info, msg_t *msg, const void *from, int indexBits, bool leadBit)
{
    int32_t number;
    memcpy(&number, from, 4);
    if (leadBit)
        MSG_WriteBit1(msg);
    MSG_WriteEntityIndex(msg, number, indexBits);
    MSG_WriteBit1(msg);
    if (ShowNetAbove1())
        Com_Printf(CON_CHANNEL_SERVER, "W|%3i: #%-3i remove\n", msg->cursize, number);
}

// Starts at the removal bit: the lead bit and the index must already have been read, and number is
// their result. Returns 1 for a removal, with to left untouched, and 0 when to was handed on to be
// filled.
int MSG_ReadDeltaStruct(msg_t *msg, int time, const void *from, void *to, int number, int numFields, int indexBits,
                        const NetField *fields, int skippedFieldBits)
{
    ASSERT(number >= 0 && number < (1 << indexBits));
    if (MSG_ReadBit(msg) == 1) {
        if (ShowNetAbove1())
            Com_Printf(CON_CHANNEL_SYSTEM, "%3i: #%-3i remove\n", msg->readcount, number);
        return 1;
    }
    const int32_t n = number;
    memcpy(to, &n, 4);
    MSG_ReadDeltaFields(msg, time, from, to, numFields, fields, skippedFieldBits);
    return 0;
}

// Like MSG_WriteDeltaStruct but with no number and no removal bit. An unchanged record gives a 0
// bit with force and nothing at all without it, so in the second case the caller must tell the
// reader by other means that no delta follows.
int MSG_WriteDeltaList(SnapshotWriteInfo *info, msg_t *msg, int time, const void *from, const void *to, bool force,
                       int numFields, int indexBits, const NetField *fields, int skippedFieldBits)
{
    uint32_t first;
    memcpy(&first, to, 4);
    ASSERT(first < (1u << indexBits));
    const int lc = MSG_GetLastChangedField(info, from, to, numFields, fields);
    const int start = MSG_GetUsedBitCount(msg);
    if (lc == 0) {
        if (force)
            MSG_WriteBit0(msg);
        return MSG_GetUsedBitCount(msg) - start;
    }
    MSG_WriteDeltaFields(info, msg, time, from, to, force, lc - 1, numFields, fields, skippedFieldBits);
    return MSG_GetUsedBitCount(msg) - start;
}

namespace {

// Finds the hint row to send for a set of changed fields: an equal row if there is one, otherwise
// the one with the fewest differing bits. exact tells the writer whether differences have to
// follow.
int SearchBitFieldRows(const uint32_t *changed, const NetFieldBitFields *bitFields, bool *exact)
{
    const int words = bitFields->rowSize;
    // Without a table the base is the empty set, written as row 0. That is exact when nothing
    // changed; otherwise the set bits themselves are sent as the differences.
    if (bitFields->count == 0) {
        bool empty = true;
        for (int w = 0; w < words; ++w)
            empty = empty && changed[w] == 0;
        *exact = empty;
        return 0;
    }
    for (int r = 0; r < bitFields->count; ++r) {
        // Rows are a few words: most differ in the first, so no library call per row.
        const uint32_t *row = &bitFields->rows[r * words];
        int w = 0;
        while (w < words && row[w] == changed[w])
            ++w;
        if (w == words) {
            *exact = true;
            return r;
        }
    }
    *exact = false;
    // The exact search above covers the whole table, but the costlier nearest search stops after
    // 128 rows. On equal distances the lower row number wins.
    const int searched = bitFields->count < 128 ? bitFields->count : 128;
    int best = 0;
    int bestDistance = 0x7FFFFFFF;
    for (int r = 0; r < searched; ++r) {
        // A row whose count so far already reaches the best cannot become the best.
        int distance = 0;
        for (int w = 0; w < words && distance < bestDistance; ++w)
            distance += PopCount32(bitFields->rows[r * words + w] ^ changed[w]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = r;
            // No row is equal, or the loop above would have returned, so a distance of 1 cannot be
            // beaten.
            if (distance <= 1)
                break;
        }
    }
    return best;
}

// The search is a pure function of the set, and a frame's entities repeat a few sets per list:
// each thread keeps its latest answers for the entity lists' own (constant) rows, with the whole
// code they write (the row, the differences and the closing 0, low bits first; codeBits 0 when
// it is longer than 64 bits).
struct RowSearchMemo {
    // Part of the key, since the same set can have a different best row in another list. Unused
    // slots start zeroed, and this null matches no table.
    const NetFieldBitFields *bitFields;
    uint32_t set[NET_ENTITY_ROW_WORDS];
    int row;
    bool exact;
    uint8_t codeBits;
    // The low 32 bits come first, in the order in which they are put into the message.
    uint32_t code[2];
};

// Kept small: a thread's static TLS comes out of its stack, and some threads run on 64 KB.
constexpr int kRowSearchMemoSize = 512;
// One table per thread, so lookups need no lock.
thread_local RowSearchMemo t_rowSearchMemo[kRowSearchMemoSize];
// With 512 slots this allows 32 bytes per memo, so a new member or a longer set can break the
// build here.
static_assert(sizeof(t_rowSearchMemo) <= 16 * 1024);

// An entity list's hint rows as the program defines them (a test may swap in rows of its own).
bool IsEntityListRows(const NetFieldBitFields *bitFields)
{
    // Copied once, on the first call, and used as the reference from then on. Rows must therefore
    // not be swapped before that call.
    static const auto defined = [] {
        std::array<NetFieldBitFields, NET_ENTITY_TYPE_SLOTS> rows;
        for (int slot = 0; slot < NET_ENTITY_TYPE_SLOTS; ++slot)
            rows[slot] = g_entityStateFieldDescriptors[slot].bitFields;
        return rows;
    }();
    // Turns the pointer into a slot number. The remainder must be 0 for it to be a slot's own
    // bitFields member, and an address before the table wraps to a huge unsigned offset that the
    // range test refuses.
    const uintptr_t first = reinterpret_cast<uintptr_t>(&g_entityStateFieldDescriptors[0].bitFields);
    const uintptr_t at = reinterpret_cast<uintptr_t>(bitFields) - first;
    if (at % sizeof(NetFieldDescriptor) != 0 || at / sizeof(NetFieldDescriptor) >= NET_ENTITY_TYPE_SLOTS)
        return false;
    const NetFieldBitFields &own = defined[at / sizeof(NetFieldDescriptor)];
    // Rows are compared by address, not by content, so the memo relies on their words staying
    // constant. The size test matters because a memo holds exactly NET_ENTITY_ROW_WORDS words.
    return bitFields->rows == own.rows && bitFields->count == own.count && bitFields->rowSize == own.rowSize &&
           bitFields->rowIndexBits == own.rowIndexBits && own.rowSize == NET_ENTITY_ROW_WORDS;
}

// Appends a code of n bits to a code of at most 64; false when it would not fit.
bool AppendCode(uint64_t *code, unsigned int *length, uint32_t value, unsigned int n)
{
    // Must come before the shift: with 64 bits already in use, shifting by 64 would be undefined
    // even for an empty code.
    if (n == 0)
        return true;
    // As n is at least 1 here, passing this test also means that length is below 64. value must
    // have no bits above n, since it is merged with an OR.
    if (*length + n > 64)
        return false;
    *code |= static_cast<uint64_t>(value) << *length;
    *length += n;
    return true;
}

// The bits MSG_WriteBitFieldRow writes for the row, as one code; false past 64 bits.
bool RowCode(const uint32_t *changed, const NetFieldBitFields *bitFields, int row, bool exact, uint32_t out[2],
             unsigned int *outLength)
{
    uint64_t code = 0;
    unsigned int length = 0;
    uint32_t rice;
    unsigned int riceLength;
    const int rowBits = bitFields->rowIndexBits;
    if (rowBits < 0 || rowBits >= 32 || !MSG_RiceCode(static_cast<uint32_t>(row), rowBits, &rice, &riceLength) ||
        !AppendCode(&code, &length, rice, riceLength))
        return false;
    if (!exact) {
        const int words = bitFields->rowSize;
        int next = 0;
        for (int w = 0; w < words; ++w) {
            uint32_t x = changed[w] ^ (bitFields->count ? bitFields->rows[row * words + w] : 0u);
            // Visits the differing fields from lowest to highest, clearing the lowest set bit each
            // time. The gap counts the fields since the one after the last difference: differences
            // at 2 and 40 give gaps of 2 and 40 - 3 = 37.
            while (x) {
                const int p = w * 32 + std::countr_zero(x);
                x &= x - 1;
                if (!MSG_RiceCode(static_cast<uint32_t>(p - next), 3, &rice, &riceLength) ||
                    !AppendCode(&code, &length, 1u, 1) || !AppendCode(&code, &length, rice, riceLength))
                    return false;
                next = p + 1;
            }
        }
    }
    // The 0 follows an exact row as well; the reader has no other sign that there are no
    // differences.
    if (!AppendCode(&code, &length, 0u, 1))
        return false;
    out[0] = static_cast<uint32_t>(code);
    out[1] = static_cast<uint32_t>(code >> 32);
    *outLength = length;
    return true;
}

// Room for codes of up to 64 bits in all, each written with MSG_PutBitsFast in turn: every one of
// them then finds the room MSG_CanWriteFast asks for.
bool CanWriteFast64(const msg_t *msg)
{
    return !msg->readOnly && msg->maxsize - msg->cursize >= 16;
}

bool IsMemoOf(const RowSearchMemo *memo, const uint32_t *changed, const NetFieldBitFields *bitFields)
{
    static_assert(NET_ENTITY_ROW_WORDS == 3);
    // Folds the three word comparisons into one test; the assert above catches a change of the row
    // size that this line would miss.
    return memo->bitFields == bitFields &&
           ((memo->set[0] ^ changed[0]) | (memo->set[1] ^ changed[1]) | (memo->set[2] ^ changed[2])) == 0;
}

// Two ways per hash: a set found in the second moves to the first, a new set goes to the first and
// the first's moves to the second, so two sets of one hash do not keep evicting each other.
const RowSearchMemo *RowSearchMemoFor(const uint32_t *changed, const NetFieldBitFields *bitFields)
{
    // The table's address goes into the hash, so equal sets from different lists tend to land in
    // different pairs.
    uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bitFields)) * 0x9E3779B1u;
    for (int w = 0; w < NET_ENTITY_ROW_WORDS; ++w)
        h = (h ^ changed[w]) * 0x85EBCA77u;
    // The hash picks one of 256 pairs and the doubling gives its even slot, at most 510, so first
    // + 1 stays inside the table.
    RowSearchMemo *first = &t_rowSearchMemo[((h ^ (h >> 15)) % (kRowSearchMemoSize / 2)) * 2];
    if (IsMemoOf(first, changed, bitFields))
        return first;
    RowSearchMemo *second = first + 1;
    // The copy is taken before first is overwritten, because both the hit in the second slot and
    // the miss put it into second at the end. The returned pointer is good until the next lookup
    // on this thread.
    const RowSearchMemo evicted = *first;
    if (IsMemoOf(second, changed, bitFields)) {
        *first = *second;
    } else {
        first->bitFields = bitFields;
        memcpy(first->set, changed, sizeof(first->set));
        first->row = SearchBitFieldRows(changed, bitFields, &first->exact);
        unsigned int length = 0;
        // A code over 64 bits leaves 0 here, which sends MSG_WriteBitFieldRow to the piecewise
        // writer.
        first->codeBits = RowCode(changed, bitFields, first->row, first->exact, first->code, &length)
                              ? static_cast<uint8_t>(length)
                              : 0;
    }
    *second = evicted;
    return first;
}

// The player state's rows get a memo of their own (their sets are longer), direct-mapped: a
// frame's player states repeat a few sets as well.
struct PlayerStateRowMemo {
    const NetFieldBitFields *bitFields;
    uint32_t set[PLAYER_STATE_ROW_WORDS];
    int row;
    bool exact;
};

constexpr int kPlayerStateRowMemoSize = 32;
thread_local PlayerStateRowMemo t_playerStateRowMemo[kPlayerStateRowMemoSize];

// The player state's hint rows as the program defines them (a test may change them).
bool IsPlayerStateListRows(const NetFieldBitFields *bitFields)
{
    const NetFieldBitFields &own = g_netFieldDescriptors[NET_FIELD_TYPE_PLAYER_STATE].bitFields;
    // A copy made on the first call, so the live descriptor is compared with its state at that
    // moment.
    static const NetFieldBitFields defined = own;
    return bitFields == &own && own.rows == defined.rows && own.count == defined.count &&
           own.rowSize == defined.rowSize && own.rowIndexBits == defined.rowIndexBits &&
           own.rowSize == PLAYER_STATE_ROW_WORDS;
}

// A new set simply replaces whatever its slot held. The hash leaves out the table's address
// because just one table passes IsPlayerStateListRows.
const PlayerStateRowMemo *PlayerStateRowMemoFor(const uint32_t *changed, const NetFieldBitFields *bitFields)
{
    uint32_t h = 0x9E3779B1u;
    for (int w = 0; w < PLAYER_STATE_ROW_WORDS; ++w)
        h = (h ^ changed[w]) * 0x85EBCA77u;
    PlayerStateRowMemo *memo = &t_playerStateRowMemo[(h ^ (h >> 15)) % kPlayerStateRowMemoSize];
    if (memo->bitFields == bitFields && memcmp(memo->set, changed, sizeof(memo->set)) == 0)
        return memo;
    memo->bitFields = bitFields;
    memcpy(memo->set, changed, sizeof(memo->set));
    memo->row = SearchBitFieldRows(changed, bitFields, &memo->exact);
    return memo;
}

// The row's Rice code, each difference's 1 and Rice(3) gap, and the closing 0.
void WriteRowCodes(msg_t *msg, const uint32_t *changed, const NetFieldBitFields *bitFields, int row, bool exact)
{
    MSG_WriteRice(msg, static_cast<uint32_t>(row), bitFields->rowIndexBits);
    if (!exact) {
        const int words = bitFields->rowSize;
        int next = 0;
        for (int w = 0; w < words; ++w) {
            uint32_t x = changed[w] ^ (bitFields->count ? bitFields->rows[row * words + w] : 0u);
            while (x) {
                const int p = w * 32 + std::countr_zero(x);
                x &= x - 1;
                // The 1 that marks another field and its gap's code, in one write where they fit.
                uint32_t code;
                unsigned int length;
                // The marker bit makes the code one longer, so length must stay below 32 for a
                // single write. The marker takes bit 0 because low bits go out first.
                if (MSG_CanWriteFast(msg) && MSG_RiceCode(static_cast<uint32_t>(p - next), 3, &code, &length) &&
                    length < 32) {
                    MSG_PutBitsFast(msg, 1u | (code << 1), length + 1);
                } else {
                    MSG_WriteBit1(msg);
                    MSG_WriteRice(msg, static_cast<uint32_t>(p - next), 3);
                }
                next = p + 1;
            }
        }
    }
    MSG_WriteBit0(msg);
}

} // namespace

// Answers from the player state memo or the entity memo when the table is the program's own, and
// otherwise searches directly, so swapped-in rows cannot get a stale answer.
int MSG_GetBitFieldIndex(const uint32_t *changed, const NetFieldBitFields *bitFields, bool *exact, int entNum)
{
    ProfileLogScope lookup(PROFILELOG_NETFIELD_ROW);
    if (IsPlayerStateListRows(bitFields)) {
        const PlayerStateRowMemo *memo = PlayerStateRowMemoFor(changed, bitFields);
        *exact = memo->exact;
        return memo->row;
    }
    if (!IsEntityListRows(bitFields))
        return SearchBitFieldRows(changed, bitFields, exact);
    const RowSearchMemo *memo = RowSearchMemoFor(changed, bitFields);
    *exact = memo->exact;
    return memo->row;
}

// For entity lists the memo holds the finished code, so a repeated set costs a lookup and up to
// two writes. Other tables, the player state's included, get their row first and are then coded
// piece by piece.
void MSG_WriteBitFieldRow(msg_t *msg, const uint32_t *changed, const NetFieldBitFields *bitFields, int entNum)
{
    if (!IsEntityListRows(bitFields)) {
        bool exact;
        const int row = MSG_GetBitFieldIndex(changed, bitFields, &exact, entNum);
        WriteRowCodes(msg, changed, bitFields, row, exact);
        return;
    }
    const RowSearchMemo *memo;
    {
        // The inner block ends the profile scope before anything is written, so the lookup alone
        // is timed.
        ProfileLogScope lookup(PROFILELOG_NETFIELD_ROW);
        memo = RowSearchMemoFor(changed, bitFields);
    }
    const unsigned int bits = memo->codeBits;
    if (bits != 0 && CanWriteFast64(msg)) {
        // The whole code in at most two writes.
        MSG_PutBitsFast(msg, memo->code[0], bits < 32 ? bits : 32);
        // A code of 40 bits goes out as 32 and then 8.
        if (bits > 32)
            MSG_PutBitsFast(msg, memo->code[1], bits - 32);
        return;
    }
    WriteRowCodes(msg, changed, bitFields, memo->row, memo->exact);
}

// Rebuilds the changed-field set by starting from the sent row and flipping the listed
// differences. Returns false with overflowed set on corrupt data, and changed may then be unset or
// half updated.
bool MSG_ReadBitFieldRow(msg_t *msg, uint32_t *changed, const NetFieldBitFields *bitFields, int numFields)
{
    const int words = bitFields->rowSize;
    ASSERT(numFields <= words * 32);
    // The codes come from 32-bit look-aheads where the data part holds them (used: the bits of
    // the look-ahead taken so far), bit by bit near its end.
    const int rowBits = bitFields->rowIndexBits;
    uint32_t peek = 0;
    unsigned int used = 0;
    bool peeked = MSG_PeekBits32(msg, &peek);
    uint32_t row;
    // Counts the 1s at the low end. An all-ones look-ahead gives 32, which fails the test below
    // and leaves the code to MSG_ReadRice.
    const unsigned int rowRun = peeked ? static_cast<unsigned int>(std::countr_zero(~peek)) : 32u;
    if (rowBits >= 0 && rowBits < 32 && rowRun + 1 + static_cast<unsigned int>(rowBits) <= 32) {
        // A run of 1s, its closing 0 and the low bits.
        const uint32_t low = rowRun + 1 < 32 ? (peek >> (rowRun + 1)) & ((1u << rowBits) - 1u) : 0u;
        // With rowBits 2, row 6 arrives as 1, 0 and the low bits 2, so peek ends in binary 1001.
        // The run is 1, the row is (1 << 2) | 2 = 6, and used becomes 4.
        row = (rowBits ? rowRun << rowBits : rowRun) | low;
        used = rowRun + 1 + static_cast<unsigned int>(rowBits);
    } else {
        // This read moves the message on, so the old look-ahead no longer matches and must be
        // fetched again.
        row = MSG_ReadRice(msg, rowBits);
        peeked = false;
    }
    const uint32_t rows = bitFields->count ? static_cast<uint32_t>(bitFields->count) : 1u;
    // A row number past the table's rows is corrupt.
    if (msg->overflowed || row >= rows) {
        if (used)
            MSG_SkipPeekedBits(msg, used);
        msg->overflowed = 1;
        return false;
    }
    // Without a table the base is the empty set, matching the 0 that the writer compares against.
    if (bitFields->count == 0)
        memset(changed, 0, words * sizeof(uint32_t));
    else if (words == NET_ENTITY_ROW_WORDS)
        memcpy(changed, &bitFields->rows[row * NET_ENTITY_ROW_WORDS], NET_ENTITY_ROW_WORDS * sizeof(uint32_t));
    else
        memcpy(changed, &bitFields->rows[row * words], words * sizeof(uint32_t));
    // The first field not yet passed, the counterpart of next in the writer. It stays at or below
    // numFields because a gap must be smaller than what remains.
    int pos = 0;
    if (!peeked)
        peeked = MSG_PeekBits32(msg, &peek);
    // Each difference is a 1 and a Rice(3) gap; a 0 closes the list.
    while (peeked) {
        const unsigned int avail = 32 - used;
        // After a code that ended exactly at bit 32, shifting by 32 would be undefined, hence the
        // 0.
        const uint32_t rest = used < 32 ? peek >> used : 0u;
        if (avail >= 1 && (rest & 1) == 0) {
            MSG_SkipPeekedBits(msg, used + 1);
            return true;
        }
        // The shortest difference is 5 bits: the marker, the 0 that closes an empty run, and three
        // low bits.
        if (avail >= 5) {
            const uint32_t gapBits = rest >> 1;
            const unsigned int run = static_cast<unsigned int>(std::countr_zero(~gapBits));
            // Zeros shifted in at the top can look like the end of a run, so the whole code must
            // lie within the bits really held. A gap of 10 has a run of 1 and low bits 2, which
            // takes 6 bits.
            if (run + 5 <= avail) {
                const uint32_t gap = (run << 3) | ((gapBits >> (run + 1)) & 7u);
                // Past the last field: left to the bit-by-bit reader, which refuses it.
                if (gap >= static_cast<uint32_t>(numFields - pos))
                    break;
                used += run + 5;
                pos += static_cast<int>(gap);
                // Flips the bit instead of setting it, since a difference can add a field to the
                // row or take one out. Field 40 is bit 8 of word 1.
                changed[pos >> 5] ^= 1u << (pos & 31);
                ++pos;
                continue;
            }
        }
        // The next code runs past the look-ahead: take what was read and look again.
        if (used == 0)
            break;
        MSG_SkipPeekedBits(msg, used);
        used = 0;
        peeked = MSG_PeekBits32(msg, &peek);
    }
    // The bits were only looked at so far. Skipping them puts the message right at the next
    // marker, where the reader below continues.
    if (used)
        MSG_SkipPeekedBits(msg, used);
    for (;;) {
        const int more = MSG_ReadBit(msg);
        if (more == 0)
            return true;
        // Read before more is tested for failure; the check below covers both reads. Once pos
        // equals numFields the remainder is 0, so a further difference is refused whatever its
        // gap.
        const uint32_t gap = MSG_ReadRice(msg, 3);
        // A difference past the last field of the list is corrupt.
        if (more < 0 || msg->overflowed || gap >= static_cast<uint32_t>(numFields - pos)) {
            msg->overflowed = 1;
            return false;
        }
        pos += static_cast<int>(gap);
        changed[pos >> 5] ^= 1u << (pos & 31);
        ++pos;
    }
}
