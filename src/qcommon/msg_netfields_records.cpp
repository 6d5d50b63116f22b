// Client, actor and match states and HUD elements against their bases, and the text store of
// reliable commands.
#include <cstring>

#include "cgame/cg_quickprint.h"
#include "demo/demo.h"
#include "game/actor_state.h"
#include "game/g_client_state.h"
#include "game/g_hudelem.h"
#include "game/g_match_state.h"
#include "qcommon/com_print.h"
#include "qcommon/msg_netfields.h"
#include "server/sv_snapshot_profile.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

namespace {

// Delta-codes client, actor and match records and the HUD element array between a base and a newer
// state, driven by the field tables RecordList picks. Client and actor records go through
// WriteNumberedRecord and ReadNumberedRecord, the match record puts out its index itself, and HUD
// elements use a format of their own: a count, then a changed-field list per element. Every delta
// writer here is paired with a reader that must take the same bits in the same order, so widths,
// tables and order have to change on both sides together. Readers start from the base and
// overwrite the fields that were sent. The last function stands apart and keeps command text in a
// buffer that wraps around.
const client_state_t s_zeroClientState = {};
const actorState_t s_zeroActorState = {};
const match_state_t s_zeroMatchState = {};

// These widths are part of the message format and are shared by writer and reader; changing one
// alters the layout of messages on both ends.
constexpr int kRecordIndexBits = 5;
constexpr int kClientSkippedFieldBits = 1;
constexpr int kActorSkippedFieldBits = 3;
constexpr int kMatchStateSkippedFieldBits = 1;
constexpr int kHudElemSkippedFieldBits = 3;
// Five bits hold 0..31, which just fits a full array of 31 elements.
constexpr int kHudElemCountBits = 5;
// Six bits hold 0..63 and the stored value is one past the last changed field, so a HUD element
// table of up to 63 fields fits.
constexpr int kHudElemLastChangedBits = 6;

// Writers choose the table by info->useDemoTables and readers by Demo_IsPlaying(). Both choices
// must lead to the same table, since the bits carry no field names or sizes.
const NetFieldDescriptor *RecordList(int fieldType, bool useDemoTables)
{
    const NetFieldDescriptor *list = MSG_GetFieldList(fieldType, useDemoTables);
    ASSERT(list && list->array);
    return list;
}

// Archived snapshots are left out of the quick report even when the debug setting is on.
bool QuickInspect(const SnapshotWriteInfo *info)
{
    return !info->archived && SV_DebugPacketContentsQuick() > 0;
}

// Bits 2-3 hold the x alignment and bits 0-1 the y alignment. For example 0x6 gives x 1 and y 2
// and passes, 0xC gives x 3 and fails, and 0x10 fails because a bit above the low four is set.
bool AlignmentsValid(uint8_t alignOrg)
{
    const int alignX = (alignOrg >> 2) & 3;
    const int alignY = alignOrg & 3;
    return (alignOrg & ~0xFu) == 0 && alignX != 3 && alignY != 3;
}

void AssertAlignments(const hudelem_t *elem)
{
    ASSERT(!(elem->alignOrg & ~0xFu));
    const int alignX = (elem->alignOrg >> 2) & 3;
    const int alignY = elem->alignOrg & 3;
    ASSERT((alignX == 0 || alignX == 1 || alignX == 2));
    ASSERT((alignY == 0 || alignY == 1 || alignY == 2));
}

// The count stops at the first free element, so the elements in use must be packed at the front:
// with types used, used, free, used the result is 2 and the fourth element is not sent.
int LeadingHudElemsInUse(const hudelem_t *elems, int count)
{
    int n = 0;
    while (n < count && elems[n].type != HE_TYPE_FREE)
        ++n;
    return n;
}

// The number of the last changed field plus one, then each changed field after its skip count.
int WriteHudElem(SnapshotWriteInfo *info, msg_t *msg, int time, const hudelem_t *from, const hudelem_t *to,
                 const NetFieldDescriptor *list)
{
    // Taken before the first write so that the returned size covers the field count as well as the
    // fields.
    const int start = MSG_GetUsedBitCount(msg);
    const int lc = MSG_GetLastChangedField(info, from, to, list->count, list->array);
    MSG_WriteBits(msg, lc, kHudElemLastChangedBits);
    // Starting at -1 makes the first step count from just before field 0. If fields 0 and 4
    // changed, lc is 5 and the steps written are 0 - (-1) = 1 and 4 - 0 = 4.
    int prev = -1;
    for (int k = 0; k < lc; ++k) {
        const NetField *field = &list->array[k];
        const uint8_t *a = reinterpret_cast<const uint8_t *>(from) + field->offset;
        const uint8_t *b = reinterpret_cast<const uint8_t *>(to) + field->offset;
        if (MSG_ValuesAreEqual(field->bits, field->size, a, b))
            continue;
        MSG_WriteNumFieldsSkipped(msg, k - prev, kHudElemSkippedFieldBits);
        MSG_WriteDeltaField(info, msg, time, field, a, b);
        prev = k;
    }
    return MSG_GetUsedBitCount(msg) - start;
}

// Carries ReadHudElem's arguments through the untyped context pointer of the field callback. It
// lives on the caller's stack and owns none of what it points to.
struct HudElemRead {
    msg_t *msg;
    int time;
    const hudelem_t *from;
    hudelem_t *to;
    const NetFieldDescriptor *list;
};

void ReadHudElemField(void *context, int field)
{
    const HudElemRead *read = static_cast<const HudElemRead *>(context);
    MSG_ReadDeltaField(read->msg, read->time, read->from, read->to, &read->list->array[field], false, false);
}

// The reader's side of WriteHudElem; to starts as a copy of from.
void ReadHudElem(msg_t *msg, int time, const hudelem_t *from, hudelem_t *to, const NetFieldDescriptor *list)
{
    // The mask keeps the value in 0..63. A value of 0 means no field changed and is passed on
    // below as the last index -1.
    const int lc = MSG_ReadBits(msg, kHudElemLastChangedBits) & ((1 << kHudElemLastChangedBits) - 1);
    // The count comes from the message, so it is checked against the table before a field index is
    // used to address list->array.
    if (msg->overflowed || !MSG_CheckLastChangedField(msg, lc - 1, list->count))
        return;
    HudElemRead read = {msg, time, from, to, list};
    if (!MSG_ReadChangedFieldIndices(msg, lc - 1, kHudElemSkippedFieldBits, ReadHudElemField, &read))
        return;
    // Only two bits per alignment travel, so a 3 is all a corrupt message can put there.
    if (!AlignmentsValid(to->alignOrg))
        msg->overflowed = 1;
}

void WriteNumberedRecord(SnapshotWriteInfo *info, msg_t *msg, int time, const void *from, const void *to, bool force,
                         const NetFieldDescriptor *list, int skippedFieldBits, int *bits)
{
    // A missing new state means the record is gone. The size is set to 0 here, and the callers
    // depend on that: they read to->clientIndex or to->actorIndex for their report once bits is
    // nonzero.
    if (!to) {
        MSG_WriteRemoval(info, msg, from, kRecordIndexBits, true);
        *bits = 0;
        return;
    }
    *bits = MSG_WriteDeltaStruct(info, msg, time, from, to, force, list->count, kRecordIndexBits, list->array, true,
                                 skippedFieldBits);
}

int ReadNumberedRecord(msg_t *msg, int time, const void *from, void *to, int size, int number,
                       const NetFieldDescriptor *list, int skippedFieldBits)
{
    // Bytes outside the table (none today) keep the base's.
    if (from != to)
        memcpy(to, from, size);
    // The copy above has to come first, because the delta read then changes just the fields that
    // were sent. With from and to the same object the copy is skipped and the record is updated in
    // place.
    return MSG_ReadDeltaStruct(msg, time, from, to, number, list->count, kRecordIndexBits, list->array,
                               skippedFieldBits);
}

} // namespace

void MSG_WriteDeltaClient(SnapshotWriteInfo *info, msg_t *msg, int time, const client_state_t *from,
                          const client_state_t *to, bool force)
{
    // With no base the zero state stands in, and with no new state a removal is written; both
    // missing would describe nothing, and the removal would name a record of the zero state.
    ASSERT(from || to);
    if (!from)
        from = &s_zeroClientState;
    SV_SetSnapshotProfileType(info, SNAPSHOT_PROFILE_CLIENT_STATE, false);
    const NetFieldDescriptor *list = RecordList(NET_FIELD_TYPE_CLIENT_STATE, info->useDemoTables);
    int bits;
    WriteNumberedRecord(info, msg, time, from, to, force, list, kClientSkippedFieldBits, &bits);
    // bits is 0 for a removed record, which keeps this block from using a null to.
    if (bits && QuickInspect(info)) {
        QuickPrint_Printf("Client %i delta %i bits\n", to->clientIndex, bits);
        SV_ProfileAddSnapshotBits(bits);
    }
}

// Returns what MSG_ReadDeltaStruct returns. The caller supplies the record number, since the index
// has been read before this call.
int MSG_ReadDeltaClient(msg_t *msg, int time, const client_state_t *from, client_state_t *to, int number)
{
    if (!from)
        from = &s_zeroClientState;
    return ReadNumberedRecord(msg, time, from, to, sizeof(*to), number,
                              RecordList(NET_FIELD_TYPE_CLIENT_STATE, Demo_IsPlaying()), kClientSkippedFieldBits);
}

void MSG_WriteDeltaActorState(SnapshotWriteInfo *info, msg_t *msg, int time, const actorState_t *from,
                              const actorState_t *to, bool force)
{
    ASSERT(from || to);
    if (!from)
        from = &s_zeroActorState;
    SV_SetSnapshotProfileType(info, SNAPSHOT_PROFILE_ACTOR_STATE, false);
    const NetFieldDescriptor *list = RecordList(NET_FIELD_TYPE_ACTOR_STATE, info->useDemoTables);
    int bits;
    WriteNumberedRecord(info, msg, time, from, to, force, list, kActorSkippedFieldBits, &bits);
    // As with clients, a nonzero size implies that to is present, so its fields can be printed.
    if (bits && QuickInspect(info)) {
        QuickPrint_Printf("Actor %i delta %i bits entity %i\n", to->actorIndex, bits, to->entityNum);
        SV_ProfileAddSnapshotBits(bits);
    }
}

int MSG_ReadDeltaActorState(msg_t *msg, int time, const actorState_t *from, actorState_t *to, int number)
{
    if (!from)
        from = &s_zeroActorState;
    return ReadNumberedRecord(msg, time, from, to, sizeof(*to), number,
                              RecordList(NET_FIELD_TYPE_ACTOR_STATE, Demo_IsPlaying()), kActorSkippedFieldBits);
}

// Unlike the client and actor writers, this one has no removal form, hence the assert on to alone.
void MSG_WriteDeltaMatchState(SnapshotWriteInfo *info, msg_t *msg, int time, const match_state_t *from,
                              const match_state_t *to)
{
    ASSERT(to);
    if (!from)
        from = &s_zeroMatchState;
    SV_SetSnapshotProfileType(info, SNAPSHOT_PROFILE_MATCH_STATE, false);
    const NetFieldDescriptor *list = RecordList(NET_FIELD_TYPE_MATCH_STATE, info->useDemoTables);
    // Always sent, as record 0 of a list the caller has just cleared: a single 1.
    const int lc = MSG_GetLastChangedField(info, from, to, list->count, list->array);
    MSG_WriteEntityIndex(msg, 0, 1);
    // This 0 bit goes out whether or not a field changed. When none did, a second 0 bit follows in
    // place of the field block; otherwise MSG_WriteDeltaFields gets lc - 1, the index of the last
    // changed field.
    MSG_WriteBit0(msg);
    if (lc == 0)
        MSG_WriteBit0(msg);
    else
        MSG_WriteDeltaFields(info, msg, time, from, to, true, lc - 1, list->count, list->array,
                             kMatchStateSkippedFieldBits);
}

void MSG_ReadDeltaMatchState(msg_t *msg, int time, const match_state_t *from, match_state_t *to)
{
    if (!from)
        from = &s_zeroMatchState;
    // The base is copied before the first bit is read, so a message rejected below still leaves to
    // holding the base.
    if (from != to)
        memcpy(to, from, sizeof(*to));
    // Record number 0: the increment bit after a cleared reference, else no further bits.
    const int number = MSG_ReadBit(msg) == 1 ? msg->lastEntityRef + 1 : 0;
    // With lastEntityRef at -1, an increment bit gives -1 + 1 = 0, the one number accepted. If the
    // caller had left it at 4, the result would be 5 and the message is marked as overflowed.
    if (msg->overflowed || number != 0) {
        msg->overflowed = 1;
        return;
    }
    msg->lastEntityRef = number;
    const NetFieldDescriptor *list = RecordList(NET_FIELD_TYPE_MATCH_STATE, Demo_IsPlaying());
    MSG_ReadDeltaStruct(msg, time, from, to, number, list->count, 1, list->array, kMatchStateSkippedFieldBits);
}

void MSG_WriteDeltaHudElems(SnapshotWriteInfo *info, msg_t *msg, int time, const hudelem_t *from,
                            const hudelem_t *to, int count)
{
    ASSERT((count == 31 || count == 31));
    const NetFieldDescriptor *list = RecordList(NET_FIELD_TYPE_HUDELEM, info->useDemoTables);
    // Counted from the new array, not the base: an element that just disappeared is conveyed by
    // the lower count, without a removal record.
    const int n = LeadingHudElemsInUse(to, count);
    MSG_WriteBits(msg, n, kHudElemCountBits);
    const bool quick = QuickInspect(info);
    for (int j = 0; j < n; ++j) {
        AssertAlignments(&to[j]);
        const int bits = WriteHudElem(info, msg, time, &from[j], &to[j], list);
        if (quick)
            QuickPrint_Printf("Hudelem %d bits\n", bits);
    }
}

void MSG_ReadDeltaHudElems(msg_t *msg, int time, const hudelem_t *from, hudelem_t *to, int count)
{
    ASSERT((count == 31 || count == 31));
    const NetFieldDescriptor *list = RecordList(NET_FIELD_TYPE_HUDELEM, Demo_IsPlaying());
    // The mask limits the count to 0..31, and the loop below is also bounded by count.
    const int n = MSG_ReadBits(msg, kHudElemCountBits) & ((1 << kHudElemCountBits) - 1);
    if (msg->overflowed)
        return;
    int j = 0;
    for (; j < n && j < count; ++j) {
        // The same array may serve as base and result; the copy is then unnecessary and skipped.
        if (&to[j] != &from[j])
            to[j] = from[j];
        ReadHudElem(msg, time, &from[j], &to[j], list);
        // On a bad element the remaining entries of to are left as they were, so the caller must
        // look at msg->overflowed before using the array.
        if (msg->overflowed)
            return;
    }
    // The base's elements past the sent ones are gone up to its first free one.
    for (; j < count && from[j].type != HE_TYPE_FREE; ++j)
        memset(&to[j], 0, sizeof(to[j]));
    // If the base has five elements in use and three are sent, entries 3 and 4 are zeroed by the
    // loop above and this one copies entries 5 onward unchanged.
    for (; j < count; ++j) {
        if (&to[j] != &from[j])
            to[j] = from[j];
    }
}

// Stores a cleaned copy of the text at *position, points *slot at it and moves *position past its
// terminator. The slot borrows memory from buffer: once the position wraps, new text overwrites
// the oldest, and slots still pointing there see the new bytes.
void MSG_WriteReliableCommandToBuffer(const char *text, char **slot, char *buffer, int bufferSize, int *position)
{
    ASSERT(bufferSize > 0);
    int length = static_cast<int>(strlen(text));
    if (length == 0)
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Empty reliable command\n");
    // A text longer than the whole store keeps what fits.
    if (length >= bufferSize)
        length = bufferSize - 1;
    // The text and its terminator must fit without being split. With a 16-byte buffer, position 10
    // and length 5 use bytes 10 to 15 and leave the position at 16; the next text, even an empty
    // one, then starts again at 0.
    if (*position + length >= bufferSize)
        *position = 0;
    char *copy = buffer + *position;
    for (int i = 0; i < length; ++i) {
        const char c = I_CleanChar(text[i]);
        // The first character is the command code: '%' there starts a long config string.
        copy[i] = c == '%' && i > 0 ? '.' : c;
    }
    copy[length] = 0;
    *slot = copy;
    *position += length + 1;
}
