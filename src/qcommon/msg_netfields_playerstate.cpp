// The player state against its base: two prediction bits, the net fields (by hint row, or as a
// changed-field list), then the statistics, held weapons, ammunition, objectives and HUD
// elements. The client predicts its own movement, so a live write leaves out what the client
// predicted correctly and codes a wrong prediction against zero.
#include <cmath>
#include <cstring>

#include "bgame/bg_player_state.h"
#include "client/cl_archive.h"
#include "demo/demo.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg_netfields.h"
#include "server/sv_snapshot_profile.h"
#include "server/server.h"
#include "universal/assertive.h"
#include "bgame/bg_entity_state.h"

namespace {

// Base used when the caller passes no base state, so a full update takes the same path as a delta:
// whatever is nonzero counts as changed.
const player_state_t s_zeroPlayerState = {};
// Stands in for a field of the base record when a predicted field is coded against zero, so such a
// field has to fit in eight bytes.
const uint8_t s_zeroField[8] = {};

constexpr int kMaxClients = 18;
constexpr int kEntityNumNone = ENTITYNUM_NONE;
constexpr uint32_t kOtherFlagsSpectatorView = 0x2u;
constexpr int kPmNormalLinked = 1;
constexpr int kPmFrozen = 6;
constexpr float kPredictionToleranceSq = 0.01f;
constexpr float kVehiclePredictionToleranceSq = 100.0f;
constexpr int kPlayerStateSkippedFieldBits = 4;
constexpr int kStatsMaskBits = 4;
constexpr int kWeaponBits = 26;
constexpr int kModelVariantBits = 4;
constexpr int kWeaponOptionsBits = 27;
// Width of the weapon options in demos older than version 2. The writer below uses the 27-bit
// width, and the reader picks between the two.
constexpr int kWeaponOptionsBitsBeforeDemoVersion2 = 20;
constexpr int kZoomStepBits = 3;
constexpr int kAmmoIndexBits = 4;
constexpr int kAmmoCountBits = 10;
constexpr int kAmmoCountMax = (1 << kAmmoCountBits) - 1;
constexpr int kObjectiveStateBits = 3;

// True means the server sends its own values for that group, false means the client is to use its
// prediction. Both bits lead the message because the reader needs them to choose the base of each
// predicted field.
struct PredictionBits {
    bool origin;
    bool vehicle;
};

using ChangedSet = uint32_t[PLAYER_STATE_ROW_WORDS];

const uint8_t *FieldPtr(const void *record, const NetField *field)
{
    return static_cast<const uint8_t *>(record) + field->offset;
}

bool IsSet(const ChangedSet changed, int i)
{
    // The set holds 32 fields per word: field 37 is bit 5 of word 1.
    return (changed[i >> 5] >> (i & 31)) & 1;
}

bool IsPredictedHint(int changeHints)
{
    return changeHints == CLIENT_PREDICTED || changeHints == CLIENT_VEHICLE_PREDICTED;
}

float DistanceSquared(const vec3_t a, const vec3_t b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// msg_logPredictionPositionErrors, registered with the net channel's dvars.
float PredictionErrorLogDistance()
{
    // The dvar is looked up by name at each call, and a missing one gives 0, which both log
    // functions treat as off.
    const dvar_t *dvar = Dvar_FindVar("msg_logPredictionPositionErrors");
    return dvar ? Dvar_GetFloat(dvar) : 0.0f;
}

bool ShowNetPlayerState()
{
    if (!cl_shownet)
        return false;
    const int v = Dvar_GetInt(cl_shownet);
    // Values of 2 and above print the field trace, and so does -2. The value 4 therefore turns on
    // this trace together with the section names.
    return v > 1 || v == -2;
}

bool ShowNetSections()
{
    return cl_shownet && Dvar_GetInt(cl_shownet) == 4;
}

// ---- writing ----

void LogPredictionMismatch(const server_client_t *client, const player_state_t *to, float distanceSq)
{
    const float limit = PredictionErrorLogDistance();
    // Prints errors above the tolerance and below the limit: with a limit of 5, an error of 3
    // units (9 < 25) is printed and one of 6 (36) is not. The negated comparisons also drop a NaN
    // distance.
    if (limit == 0.0f || !(distanceSq < limit * limit) || !(distanceSq > kPredictionToleranceSq))
        return;
    ASSERT(static_cast<unsigned>(to->clientNum) < static_cast<unsigned>(kMaxClients));
    Com_Printf(CON_CHANNEL_SYSTEM,
               "%s (%i): Prediction mismatch. Time ( %i ). Setting origin from ( %.2f, %.2f, %.2f ) to ( %.2f, "
               "%.2f, %.2f ) (%.2f away)\n",
               client->name, to->clientNum, to->commandTime, client->predictedOrigin[0], client->predictedOrigin[1],
               client->predictedOrigin[2], to->origin[0], to->origin[1], to->origin[2], std::sqrt(distanceSq));
}

// Decides which predicted groups the server must send. The result drives both FieldChanged and the
// two bits at the head of the message, so the same value has to be used for both.
PredictionBits GetPredictionBits(const SnapshotWriteInfo *info, bool hasBase, const player_state_t *to)
{
    // Demo and archived writes cannot lean on a client's prediction, so both groups are marked as
    // sent. Their fields are then compared and coded against the real base like the others.
    if (info->useDemoTables || info->archived)
        return {true, true};
    const server_client_t *client = info->client;
    // A prediction may replace data only when there is a client, a real base to delta from and a
    // kept client archive. If one is missing, the origin is sent however close the prediction was.
    const bool trusted = client && hasBase && SV_IsClientArchiveKept();
    // With no vehicle entity the vehicle bit starts false, and in a live write the
    // vehicle-predicted fields are left out.
    PredictionBits bits = {true, to->vehicleState.entity != kEntityNumNone};
    if (client) {
        const float distanceSq = DistanceSquared(to->origin, client->predictedOrigin);
        // A player flagged as in a vehicle gets the wider tolerance for its own origin. The
        // vehicle's origin, checked further down, keeps the tight one.
        const float tolerance =
            (static_cast<uint32_t>(to->eFlags) & EF_VEHICLE) ? kVehiclePredictionToleranceSq
                                                                   : kPredictionToleranceSq;
        // The prediction must be for the very command time being sent, since the client looks its
        // prediction up by that time. A matching position from another time does not count.
        if (trusted && distanceSq <= tolerance && client->predictedOriginServerTime == to->commandTime)
            bits.origin = false;
        else
            LogPredictionMismatch(client, to, distanceSq);
    }
    // The vehicle is judged apart from the player, so one group can be sent while the other is
    // left to the client.
    if (bits.vehicle && trusted && client->predictedVehicleServerTime == to->commandTime &&
        DistanceSquared(to->vehicleState.origin, client->predictedVehicleOrigin) <= kPredictionToleranceSq)
        bits.vehicle = false;
    return bits;
}

// Equal bytes are equal under every kind's rule, and most fields of a frame are unchanged: those
// are told apart here, without the call (a word is compared inline).
bool ValuesDiffer(const player_state_t *from, const player_state_t *to, const NetField *field)
{
    const uint8_t *a = FieldPtr(from, field);
    const uint8_t *b = FieldPtr(to, field);
    const bool same = field->size == 4 ? memcmp(a, b, 4) == 0 : memcmp(a, b, field->size) == 0;
    // Differing bytes can still be equal under the rule for the field's kind, and such a field is
    // not reported as changed.
    return !same && !MSG_ValuesAreEqual(field->bits, field->size, a, b);
}

// The client's own commands steer its view, so the view angles are sent only when something
// else moved them.
bool ViewAnglesChanged(const SnapshotWriteInfo *info, const player_state_t *from, const player_state_t *to,
                       const NetField *field)
{
    const uint32_t toOther = static_cast<uint32_t>(to->otherFlags);
    const uint32_t fromOther = static_cast<uint32_t>(from->otherFlags);
    // Entering the spectator view for the same client sends the angles even if they are equal to
    // the base.
    if ((toOther & kOtherFlagsSpectatorView) && !(fromOther & kOtherFlagsSpectatorView) &&
        to->clientNum == from->clientNum)
        return true;
    // A lock onto a new entity also forces the angles out. Releasing a lock does not force them
    // and falls through to the tests below.
    if (to->viewlocked_entNum != kEntityNumNone && to->viewlocked_entNum != from->viewlocked_entNum)
        return true;
    // The teleport bit is tested for a change between the two states, not for being set: a bit
    // that is set in both counts as the same.
    const bool sameViewLock = ((static_cast<uint32_t>(to->eFlags) ^ static_cast<uint32_t>(from->eFlags)) &
                               EF_TELEPORT_BIT) == 0;
    // In a live write, with no spectator view, teleport change, view lock or linked or frozen
    // movement type, the angles are left out even if they differ. In the remaining cases they are
    // sent if their values differ.
    if (!info->archived && !(toOther & kOtherFlagsSpectatorView) && sameViewLock &&
        to->viewlocked_entNum == kEntityNumNone && to->pm_type != kPmNormalLinked && to->pm_type != kPmFrozen &&
        from->pm_type != kPmNormalLinked)
        return false;
    return ValuesDiffer(from, to, field);
}

// The order of the tests matters: demo tables go by value alone, then the view angle and idle time
// kinds apply their own rules, and only then do the prediction hints decide.
bool FieldChanged(const SnapshotWriteInfo *info, const player_state_t *from, const player_state_t *to,
                  const NetField *field, PredictionBits bits)
{
    const bool differs = ValuesDiffer(from, to, field);
    if (info->useDemoTables)
        return differs;
    if (field->bits == MSG_FIELD_VIEWANGLES)
        return ViewAnglesChanged(info, from, to, field);
    // While fWeaponPosFrac is nonzero this field is sent even when it equals the base.
    if (field->bits == MSG_FIELD_WEAPON_IDLE_TIME && to->fWeaponPosFrac != 0.0f)
        return true;
    // For predicted fields the group's bit replaces the comparison. With the bit set the whole
    // group goes out, unchanged fields included; with it clear none does, even if the values
    // differ from the base.
    if (!info->archived && field->changeHints == CLIENT_PREDICTED)
        return bits.origin;
    if (!info->archived && field->changeHints == CLIENT_VEHICLE_PREDICTED)
        return bits.vehicle;
    return differs;
}

// The changed set; returns the last field in it plus one (0 for none).
int GetChangedSet(const SnapshotWriteInfo *info, const player_state_t *from, const player_state_t *to,
                  const NetFieldDescriptor *list, PredictionBits bits, ChangedSet changed)
{
    // The set has a fixed number of words, so a longer field list would write past its end.
    // PLAYER_STATE_ROW_WORDS has to grow along with the table.
    ASSERT((list->count <= (int)(8 * sizeof(changed[0]) * PLAYER_STATE_ROW_WORDS)));
    memset(changed, 0, sizeof(ChangedSet));
    int lc = 0;
    for (int i = 0; i < list->count; ++i) {
        if (FieldChanged(info, from, to, &list->array[i], bits)) {
            changed[i >> 5] |= 1u << (i & 31);
            // The loop runs upward, so the last assignment wins: if fields 2 and 7 changed, the
            // result is 8.
            lc = i + 1;
        }
    }
    return lc;
}

void WriteField(SnapshotWriteInfo *info, msg_t *msg, int time, const player_state_t *from,
                const player_state_t *to, const NetField *field)
{
    // In a live write a predicted field is coded against zero, because the client may hold its own
    // prediction instead of the value in the server's base. ReadField must pick the same base, or
    // the value decodes wrongly.
    const bool zeroBase = IsPredictedHint(field->changeHints) && !info->archived && !info->useDemoTables;
    const bool written =
        MSG_WriteDeltaField(info, msg, time, field, zeroBase ? s_zeroField : FieldPtr(from, field), FieldPtr(to, field));
    // The change test and the field writer have to agree. A field that is in the set but produces
    // no data would leave the reader expecting bits that are not there.
    ASSERT_MSG(written, "field %s changed but wasn't sent to the client\n", field->name);
}

// A list with hint rows: the row and its difference list, then every field of the set.
void WriteFieldsByRow(SnapshotWriteInfo *info, msg_t *msg, int time, const player_state_t *from,
                      const player_state_t *to, const NetFieldDescriptor *list, const ChangedSet changed)
{
    // Tells the reader that the row form follows; after a 0 it would read the list form instead.
    MSG_WriteBit1(msg);
    // The row number starts after the entity numbers, so client 3 does not share a number with
    // entity 3.
    MSG_WriteBitFieldRow(msg, changed, &list->bitFields, to->clientNum + MAX_GENTITIES);
    // No indices are sent here. The reader rebuilds the set from the row and walks it in the same
    // ascending order.
    for (int i = 0; i < list->count; ++i) {
        if (IsSet(changed, i))
            WriteField(info, msg, time, from, to, &list->array[i]);
    }
}

// A list without rows: the last changed field plus one, the fields with skip counts, then the
// ALWAYS_CHANGES fields before the last one.
void WriteFieldsByList(SnapshotWriteInfo *info, msg_t *msg, int time, const player_state_t *from,
                       const player_state_t *to, const NetFieldDescriptor *list, const ChangedSet changed, int lc)
{
    // The width comes from the list's length plus one so that every value from 0 to the full count
    // fits. The reader computes it from its own list, so both sides need tables of equal length.
    MSG_WriteBits(msg, lc, MSG_GetBitCount(static_cast<uint32_t>(list->count + 1)));
    const int lastChanged = lc - 1;
    int prev = -1;
    for (int i = 0; i <= lastChanged; ++i) {
        const NetField *field = &list->array[i];
        // ALWAYS_CHANGES fields below the last one wait for the second loop, where they need no
        // skip count. If the last field is itself of that kind it is sent here, since the second
        // loop stops before it.
        if (!IsSet(changed, i) || (field->changeHints == ALWAYS_CHANGES && i < lastChanged))
            continue;
        // The number written is the distance from the previously sent field. With fields 2 and 7
        // changed, prev starts at -1, so the counts are 3 and then 5.
        MSG_WriteNumFieldsSkipped(msg, i - prev, kPlayerStateSkippedFieldBits);
        WriteField(info, msg, time, from, to, field);
        prev = i;
    }
    // These fields go out whether or not they are in the changed set, because the reader expects
    // every one below the last changed field. With nothing changed, lastChanged is -1 and neither
    // loop runs.
    for (int i = 0; i < lastChanged; ++i) {
        if (list->array[i].changeHints == ALWAYS_CHANGES)
            WriteField(info, msg, time, from, to, &list->array[i]);
    }
}

// Sends one bit if no statistic changed, otherwise a mask and the new values in index order. The
// values are absolute, so the reader needs the base only for the statistics that are absent from
// the mask.
void WriteStats(msg_t *msg, const player_state_t *from, const player_state_t *to)
{
    int mask = 0;
    for (int i = 0; i < MAX_PLAYER_STATS; ++i) {
        if (from->stats[i] != to->stats[i])
            mask |= 1 << i;
    }
    if (!mask) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteBits(msg, mask, kStatsMaskBits);
    for (int i = 0; i < MAX_PLAYER_STATS; ++i) {
        if (!(mask & (1 << i)))
            continue;
        // The last statistic travels as a byte and the others as shorts. ReadStats makes the same
        // split, and a change to one side alone would shift everything after it.
        if (i < MAX_PLAYER_STATS - 1)
            MSG_WriteShort(msg, to->stats[i]);
        else
            MSG_WriteByte(msg, to->stats[i]);
    }
}

// A change bit, and after a 1 the new value.
void WriteChangedBits(msg_t *msg, uint32_t from, uint32_t to, int bits)
{
    if (from == to) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteBits(msg, static_cast<int>(to), bits);
}

void WriteFlagBit(msg_t *msg, uint8_t flag)
{
    // Any nonzero flag becomes 1, and the reader stores 0 or 1: a flag of 2 arrives as 1.
    if (flag)
        MSG_WriteBit1(msg);
    else
        MSG_WriteBit0(msg);
}

// One bit for an unchanged weapon. Otherwise each member follows in a fixed order, which
// ReadHeldWeapon must repeat exactly because nothing in the stream names the members.
void WriteHeldWeapon(msg_t *msg, const PlayerHeldWeapon *from, const PlayerHeldWeapon *to)
{
    if (!memcmp(from, to, sizeof(*to))) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    WriteChangedBits(msg, from->weapon.weaponData, to->weapon.weaponData, kWeaponBits);
    WriteChangedBits(msg, from->modelVariant, to->modelVariant, kModelVariantBits);
    WriteChangedBits(msg, from->options, to->options, kWeaponOptionsBits);
    // Heat is compared and sent as its raw 32 bits, so it loses no precision, and a change from
    // 0.0 to -0.0 counts as a change.
    if (memcmp(&from->heat, &to->heat, sizeof(to->heat))) {
        MSG_WriteBit1(msg);
        int32_t heat;
        memcpy(&heat, &to->heat, sizeof(heat));
        MSG_WriteInt(msg, heat);
    } else {
        MSG_WriteBit0(msg);
    }
    WriteChangedBits(msg, static_cast<uint32_t>(from->fuelTime), static_cast<uint32_t>(to->fuelTime), 32);
    WriteChangedBits(msg, static_cast<uint32_t>(from->zoomStep), static_cast<uint32_t>(to->zoomStep), kZoomStepBits);
    // The four flags have no change bit of their own: a flag would take as many bits to mark as to
    // send. They follow whenever any part of the weapon differs.
    WriteFlagBit(msg, to->overheated);
    WriteFlagBit(msg, to->needsRechamber);
    WriteFlagBit(msg, to->raisedBefore);
    WriteFlagBit(msg, to->dualMagSide);
}

void WriteHeldWeapons(msg_t *msg, const player_state_t *from, const player_state_t *to)
{
    if (!memcmp(from->heldWeapons, to->heldWeapons, sizeof(to->heldWeapons))) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    // Once one weapon differs, all slots are visited in order, so the slot number is implied and
    // an unchanged slot costs one bit.
    for (int i = 0; i < MAX_HELD_WEAPONS; ++i)
        WriteHeldWeapon(msg, &from->heldWeapons[i], &to->heldWeapons[i]);
}

// Counts go out in 10 bits: above 1023 they are clamped, never wrapped.
void WriteAmmoCounts(const SnapshotWriteInfo *info, msg_t *msg, const int32_t *from, const int32_t *to,
                     const char *clampText)
{
    for (int i = 0; i < MAX_HELD_WEAPONS; ++i) {
        // The unclamped counts are compared. A change from 1500 to 2000 is still sent, although
        // 1023 goes out for both.
        if (from[i] == to[i])
            continue;
        int count = to[i];
        if (count > kAmmoCountMax) {
            count = kAmmoCountMax;
            if (!info->archived && SV_DebugPacketContentsQuick() > 0)
                Com_Printf(CON_CHANNEL_SERVER, clampText, kAmmoCountMax);
        } else if (count < 0) {
            // A negative count would otherwise lose its sign in the 10-bit field and arrive as a
            // large number.
            count = 0;
        }
        MSG_WriteBit1(msg);
        MSG_WriteBits(msg, i, kAmmoIndexBits);
        MSG_WriteBits(msg, count, kAmmoCountBits);
    }
    // Each entry starts with a 1 and this 0 ends the list, so an unchanged array costs a single
    // bit.
    MSG_WriteBit0(msg);
}

void WriteObjectives(SnapshotWriteInfo *info, msg_t *msg, int time, const player_state_t *from,
                     const player_state_t *to)
{
    if (!memcmp(from->objective, to->objective, sizeof(to->objective))) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    const NetFieldDescriptor *list = MSG_GetFieldList(NET_FIELD_TYPE_OBJECTIVE, info->useDemoTables);
    ASSERT(list && list->array);
    for (int i = 0; i < MAX_OBJECTIVES; ++i) {
        const objective_t *a = &from->objective[i];
        const objective_t *b = &to->objective[i];
        // The state is sent for each objective without a change bit, ahead of the delta of its
        // other fields. ReadObjectives takes it in the same place.
        MSG_WriteBits(msg, b->state, kObjectiveStateBits);
        const int lc = MSG_GetLastChangedField(info, a, b, list->count, list->array);
        // MSG_GetLastChangedField returns the last changed index plus one, hence the subtraction:
        // with no changed field, -1 is passed.
        MSG_WriteDeltaFields(info, msg, time, a, b, false, lc - 1, list->count, list->array, 1);
    }
}

void WriteHudElems(SnapshotWriteInfo *info, msg_t *msg, int time, const player_state_t *from,
                   const player_state_t *to)
{
    if (!memcmp(&from->hud, &to->hud, sizeof(to->hud))) {
        MSG_WriteBit0(msg);
        return;
    }
    MSG_WriteBit1(msg);
    // Archival elements go before the current ones, and ReadHudElems relies on that order.
    MSG_WriteDeltaHudElems(info, msg, time, from->hud.archival, to->hud.archival, MAX_HUDELEMS);
    MSG_WriteDeltaHudElems(info, msg, time, from->hud.current, to->hud.current, MAX_HUDELEMS);
}

// Reports the bits of the section that ends here and starts the next one.
void EndWriteSection(const SnapshotWriteInfo *info, const msg_t *msg, PlayerStateSection section, int *mark)
{
    // The mark moves to the present position, so each call reports just the bits written since the
    // previous one. A section without its own call would be added to the next one's count.
    const int now = MSG_GetUsedBitCount(msg);
    SV_ProfilePlayerStateSection(info, section, now - *mark);
    *mark = now;
}

// ---- reading ----

void DemoPrintField(const NetField *field, const player_state_t *from, const player_state_t *to, int bitsUsed)
{
    if (!Demo_IsPlaying())
        return;
    const int size = field->size <= 4 ? field->size : 4;
    // Kinds that are not integers are shown by taking four bytes of the record as a float, without
    // decoding by kind.
    if (!Demo_IsIntegerField(field->bits)) {
        float a;
        float b;
        memcpy(&a, FieldPtr(from, field), 4);
        memcpy(&b, FieldPtr(to, field), 4);
        Demo_DebugPrintf(DEMO_DEBUG_PLAYERSTATE_READ, "PlayerState - FieldName: %s From: %.3f To: %.3f BitsUsed: %d\n",
                         field->name, a, b, bitsUsed);
    } else {
        Demo_DebugPrintf(DEMO_DEBUG_PLAYERSTATE_READ, "PlayerState - FieldName: %s From: %d To: %d BitsUsed: %d\n",
                         field->name, MSG_GetFieldValue(FieldPtr(from, field), size),
                         MSG_GetFieldValue(FieldPtr(to, field), size), bitsUsed);
    }
}

// What the field readers share while one player state is decoded. It is filled by position in
// MSG_ReadDeltaPlayerstate, so the order of the members matters; the two prediction bits are
// stored once they have been read.
struct ReadContext {
    msg_t *msg;
    const NetFieldDescriptor *list;
    int time;
    const player_state_t *from;
    player_state_t *to;
    PredictionBits bits;
    bool live;
    bool print;
};

void ReadField(const ReadContext &ctx, const NetField *field)
{
    // Mirrors the zero base chosen in WriteField. Here the stream's prediction bits are consulted
    // as well, and live must be false for data written as archived or with demo tables, which was
    // coded against the real base.
    const bool zeroBase = ctx.live && ((field->changeHints == CLIENT_PREDICTED && ctx.bits.origin) ||
                                       (field->changeHints == CLIENT_VEHICLE_PREDICTED && ctx.bits.vehicle));
    const int start = MSG_GetReadBitCount(ctx.msg);
    MSG_ReadDeltaField(ctx.msg, ctx.time, ctx.from, ctx.to, field, ctx.print, zeroBase);
    DemoPrintField(field, ctx.from, ctx.to, MSG_GetReadBitCount(ctx.msg) - start);
}

void ReadFieldsByRow(const ReadContext &ctx)
{
    const NetFieldDescriptor *list = ctx.list;
    ChangedSet changed;
    if (!MSG_ReadBitFieldRow(ctx.msg, changed, &list->bitFields, list->count))
        return;
    // The overflow test in the loop stops decoding at the first field that ran past the end of the
    // message.
    for (int i = 0; i < list->count && !ctx.msg->overflowed; ++i) {
        if (IsSet(changed, i))
            ReadField(ctx, &list->array[i]);
    }
}

// Callback for MSG_ReadChangedFieldIndices, which hands over an untyped context and a field index.
void ReadListedField(void *context, int field)
{
    const ReadContext *ctx = static_cast<const ReadContext *>(context);
    ReadField(*ctx, &ctx->list->array[field]);
}

// lc is the last changed field plus one.
void ReadFieldsByList(const ReadContext &ctx)
{
    msg_t *msg = ctx.msg;
    const NetFieldDescriptor *list = ctx.list;
    const int lc = MSG_ReadBits(msg, MSG_GetBitCount(static_cast<uint32_t>(list->count + 1)));
    // The count comes from the message, so it is checked against the list before it serves as a
    // bound for array access.
    if (msg->overflowed || !MSG_CheckLastChangedField(msg, lc - 1, list->count))
        return;
    Demo_DebugPrintf(DEMO_DEBUG_PLAYERSTATE_READ, "PlayerState - Lastchangedfield: %d\n", lc);
    const int lastChanged = lc - 1;
    // The callback takes a non-const pointer, so it gets a copy. The copy is shallow: decoded
    // fields still land in the same player state.
    ReadContext context = ctx;
    if (!MSG_ReadChangedFieldIndices(msg, lastChanged, kPlayerStateSkippedFieldBits, ReadListedField, &context))
        return;
    // Reads the fields from the writer's second loop, which carry no index. The bound must stay
    // below lastChanged, because a last field of this kind was already read with the indexed ones.
    for (int i = 0; i < lastChanged && !msg->overflowed; ++i) {
        if (list->array[i].changeHints == ALWAYS_CHANGES)
            ReadField(ctx, &list->array[i]);
    }
}

void KeepBaseMovement(const player_state_t *from, player_state_t *to)
{
    // The base and the target may be the same record, which memmove allows and memcpy does not.
    memmove(to->origin, from->origin, sizeof(to->origin));
    memmove(to->velocity, from->velocity, sizeof(to->velocity));
    to->bobCycle = from->bobCycle;
    to->movementDir = from->movementDir;
}

void LogOriginCorrection(int localClientNum, const player_state_t *to)
{
    const float limit = PredictionErrorLogDistance();
    if (!(limit > 0.0f))
        return;
    int index;
    // The index itself is not used; the call serves to stop early when the archive has no entry
    // for this command time.
    if (!CL_FindClientArchiveIndex(localClientNum, to->commandTime, &index))
        return;
    // The prediction goes into a local copy, so logging leaves the origin sent by the server
    // untouched.
    player_state_t predicted;
    if (!CL_GetPredictedPlayerInformationForServerTime(localClientNum, to->commandTime, &predicted))
        return;
    const float distanceSq = DistanceSquared(to->origin, predicted.origin);
    if (distanceSq > kPredictionToleranceSq && distanceSq < limit * limit)
        Com_Printf(CON_CHANNEL_CLIENT,
                   "Origin corrected by server. Time ( %i ) from (%.2f,%.2f,%.2f) to (%.2f,%.2f,%.2f) (%.2f away)\n",
                   to->commandTime, predicted.origin[0], predicted.origin[1], predicted.origin[2], to->origin[0],
                   to->origin[1], to->origin[2], std::sqrt(distanceSq));
}

// What the writer left out because the client predicted it comes from the client's prediction.
void ApplyPrediction(int localClientNum, const ReadContext &ctx)
{
    player_state_t *to = ctx.to;
    if (!ctx.bits.origin) {
        // The lookup key is the command time just decoded, so this must run after the fields are
        // read. If there is no prediction for that time, the movement values of the base are kept
        // and an error is printed.
        if (!CL_GetPredictedPlayerInformationForServerTime(localClientNum, to->commandTime, to)) {
            Com_PrintError(CON_CHANNEL_CLIENT, "Unable to find the origin we sent, delta is not going to work");
            KeepBaseMovement(ctx.from, to);
        }
    } else {
        LogOriginCorrection(localClientNum, to);
    }
    // A clear vehicle bit can also mean that there is no vehicle, so the entity is checked first.
    // If the lookup fails, the whole vehicle state falls back to the base.
    if (!ctx.bits.vehicle && to->vehicleState.entity != kEntityNumNone &&
        !CL_GetPredictedVehicleForServerTime(localClientNum, to->commandTime, &to->vehicleState))
        memmove(&to->vehicleState, &ctx.from->vehicleState, sizeof(to->vehicleState));
}

void ReadStats(msg_t *msg, player_state_t *to)
{
    if (MSG_ReadBit(msg) != 1)
        return;
    const int mask = MSG_ReadBits(msg, kStatsMaskBits);
    for (int i = 0; i < MAX_PLAYER_STATS && !msg->overflowed; ++i) {
        if (!(mask & (1 << i)))
            continue;
        // Statistics outside the mask keep the base values that were copied into the target before
        // decoding began.
        to->stats[i] = i < MAX_PLAYER_STATS - 1 ? MSG_ReadShort(msg) : MSG_ReadByte(msg);
    }
}

uint32_t ReadChangedBits(msg_t *msg, uint32_t base, int bits)
{
    if (MSG_ReadBit(msg) != 1)
        return base;
    const uint32_t v = static_cast<uint32_t>(MSG_ReadBits(msg, bits));
    // The mask keeps the value within its width, for example 0 to 7 for three bits. A width of 32
    // is handled apart, because shifting a 32-bit value by 32 is undefined.
    return bits < 32 ? v & ((1u << bits) - 1u) : v;
}

void ReadHeldWeapon(msg_t *msg, PlayerHeldWeapon *to)
{
    if (MSG_ReadBit(msg) != 1)
        return;
    // The options width depends on the demo version. Reading 27 bits where 20 were written would
    // misplace every later value in the message.
    const int optionsBits = Demo_IsVersionAtLeast(2) ? kWeaponOptionsBits : kWeaponOptionsBitsBeforeDemoVersion2;
    // The target already holds the base, so it serves as the fallback value for each member whose
    // change bit is 0.
    to->weapon.weaponData = ReadChangedBits(msg, to->weapon.weaponData, kWeaponBits);
    to->modelVariant = static_cast<uint8_t>(ReadChangedBits(msg, to->modelVariant, kModelVariantBits));
    to->options = ReadChangedBits(msg, to->options, optionsBits);
    if (MSG_ReadBit(msg) == 1)
        to->heat = MSG_ReadFloat(msg);
    to->fuelTime = static_cast<int32_t>(ReadChangedBits(msg, static_cast<uint32_t>(to->fuelTime), 32));
    to->zoomStep = static_cast<int32_t>(ReadChangedBits(msg, static_cast<uint32_t>(to->zoomStep), kZoomStepBits));
    to->overheated = static_cast<uint8_t>(MSG_ReadBit(msg) == 1);
    to->needsRechamber = static_cast<uint8_t>(MSG_ReadBit(msg) == 1);
    to->raisedBefore = static_cast<uint8_t>(MSG_ReadBit(msg) == 1);
    to->dualMagSide = static_cast<uint8_t>(MSG_ReadBit(msg) == 1);
}

void ReadHeldWeapons(msg_t *msg, player_state_t *to)
{
    if (MSG_ReadBit(msg) != 1)
        return;
    for (int i = 0; i < MAX_HELD_WEAPONS && !msg->overflowed; ++i)
        ReadHeldWeapon(msg, &to->heldWeapons[i]);
}

void ReadAmmoCounts(msg_t *msg, int32_t *to)
{
    while (!msg->overflowed && MSG_ReadBit(msg) == 1) {
        const int index = MSG_ReadBits(msg, kAmmoIndexBits);
        // Four bits can name a 16th slot, which the array does not have.
        if (msg->overflowed || index < 0 || index >= MAX_HELD_WEAPONS) {
            // Marking the message as overflowed ends this loop and makes ReadSections skip the
            // sections that follow, whose position in the stream can no longer be relied on.
            msg->overflowed = 1;
            return;
        }
        to[index] = MSG_ReadBits(msg, kAmmoCountBits) & kAmmoCountMax;
    }
}

void ReadObjectives(msg_t *msg, int time, const player_state_t *from, player_state_t *to)
{
    if (MSG_ReadBit(msg) != 1)
        return;
    const NetFieldDescriptor *list = MSG_GetFieldList(NET_FIELD_TYPE_OBJECTIVE, Demo_IsPlaying());
    ASSERT(list && list->array);
    for (int i = 0; i < MAX_OBJECTIVES && !msg->overflowed; ++i) {
        // The mask keeps the state within 0 to 7 whatever the read returned.
        to->objective[i].state =
            static_cast<objectiveState_t>(MSG_ReadBits(msg, kObjectiveStateBits) & ((1 << kObjectiveStateBits) - 1));
        MSG_ReadDeltaFields(msg, time, &from->objective[i], &to->objective[i], list->count, list->array, 1);
    }
}

void ReadHudElems(msg_t *msg, int time, const player_state_t *from, player_state_t *to)
{
    if (MSG_ReadBit(msg) != 1)
        return;
    MSG_ReadDeltaHudElems(msg, time, from->hud.archival, to->hud.archival, MAX_HUDELEMS);
    if (!msg->overflowed)
        MSG_ReadDeltaHudElems(msg, time, from->hud.current, to->hud.current, MAX_HUDELEMS);
}

// Prints the section's name before it is read and its size once it is.
class ReadSection {
public:
    // Takes the read position at construction, so the object must be created before the section's
    // first bit is read.
    ReadSection(msg_t *msg, const char *name) : m_msg(msg), m_name(name), m_start(MSG_GetReadBitCount(msg))
    {
        if (ShowNetSections())
            Com_Printf(CON_CHANNEL_SYSTEM, "%s ", name);
    }
    // The size is known only when the scope closes, which is why ReadSections gives each section a
    // block of its own.
    ~ReadSection()
    {
        Demo_DebugPrintf(DEMO_DEBUG_PLAYERSTATE_READ, "PlayerState - FieldName: %s BitsUsed: %d\n", m_name,
                         MSG_GetReadBitCount(m_msg) - m_start);
    }

private:
    msg_t *m_msg;
    const char *m_name;
    int m_start;
};

// Reads the sections in the order in which the writer emits them; they carry no tags, so the two
// sequences must change together. Each one starts only if the message has not overflowed so far.
void ReadSections(const ReadContext &ctx)
{
    msg_t *msg = ctx.msg;
    player_state_t *to = ctx.to;
    {
        ReadSection section(msg, "PS_STATS");
        ReadStats(msg, to);
    }
    if (!msg->overflowed) {
        ReadSection section(msg, "PS_WEAPON");
        ReadHeldWeapons(msg, to);
    }
    if (!msg->overflowed) {
        ReadSection section(msg, "PS_AMMO");
        ReadAmmoCounts(msg, to->ammoNotInClip);
    }
    if (!msg->overflowed) {
        ReadSection section(msg, "PS_AMMOCLIP");
        ReadAmmoCounts(msg, to->ammoInClip);
    }
    if (!msg->overflowed) {
        ReadSection section(msg, "PS_OBJECTIVE");
        ReadObjectives(msg, ctx.time, ctx.from, to);
    }
    if (!msg->overflowed) {
        ReadSection section(msg, "PS_HUDELEMS");
        ReadHudElems(msg, ctx.time, ctx.from, to);
    }
}

} // namespace

// Writes one player state as a delta from the base, or from zero when there is none.
// MSG_ReadDeltaPlayerstate must consume exactly the same sequence of bits.
void MSG_WriteDeltaPlayerstate(SnapshotWriteInfo *info, msg_t *msg, int time, const player_state_t *from,
                               const player_state_t *to)
{
    ASSERT(to);
    // Recorded before the pointer is replaced: a zero base is good enough for coding, but it does
    // not let the client's prediction stand in for data.
    const bool hasBase = from != nullptr;
    if (!from)
        from = &s_zeroPlayerState;
    SV_SetSnapshotProfileType(info, SNAPSHOT_PROFILE_PLAYER_STATE, false);
    // Taken before the prediction bits, so those two bits are counted with the fields section.
    int mark = MSG_GetUsedBitCount(msg);

    const PredictionBits bits = GetPredictionBits(info, hasBase, to);
    MSG_WriteBits(msg, bits.origin ? 1 : 0, 1);
    MSG_WriteBits(msg, bits.vehicle ? 1 : 0, 1);

    const NetFieldDescriptor *list = MSG_GetFieldList(NET_FIELD_TYPE_PLAYER_STATE, info->useDemoTables);
    ASSERT_MSG(list && list->array, "(fieldList)");
    ChangedSet changed;
    const int lc = GetChangedSet(info, from, to, list, bits, changed);
    // The form follows from the list: one with hint rows uses the row form and has no use for lc,
    // one without them uses the list form.
    if (list->bitFields.count)
        WriteFieldsByRow(info, msg, time, from, to, list, changed);
    else
        WriteFieldsByList(info, msg, time, from, to, list, changed, lc);
    EndWriteSection(info, msg, PS_SECTION_FIELDS, &mark);

    WriteStats(msg, from, to);
    EndWriteSection(info, msg, PS_SECTION_STATS, &mark);
    WriteHeldWeapons(msg, from, to);
    EndWriteSection(info, msg, PS_SECTION_WEAPONS, &mark);
    WriteAmmoCounts(info, msg, from->ammoNotInClip, to->ammoNotInClip,
                    "Pool ammo clamped to %i when packed into message.\n");
    EndWriteSection(info, msg, PS_SECTION_AMMO, &mark);
    WriteAmmoCounts(info, msg, from->ammoInClip, to->ammoInClip, "Clip ammo clamped to %i when packed into message.\n");
    EndWriteSection(info, msg, PS_SECTION_AMMOCLIP, &mark);
    WriteObjectives(info, msg, time, from, to);
    EndWriteSection(info, msg, PS_SECTION_OBJECTIVES, &mark);
    WriteHudElems(info, msg, time, from, to);
    EndWriteSection(info, msg, PS_SECTION_HUDELEMS, &mark);
}

// Decodes one player state into the target. Nothing is returned: on failure the message is marked
// as overflowed and the target may be only partly updated, so callers have to look at that flag.
void MSG_ReadDeltaPlayerstate(int localClientNum, msg_t *msg, int time, const player_state_t *from,
                              player_state_t *to, bool live)
{
    if (!from)
        from = &s_zeroPlayerState;
    // The target starts as a copy of the base, so whatever the message omits keeps its base value.
    // Decoding in place is allowed, and the copy is then skipped.
    if (from != to)
        memcpy(to, from, sizeof(*to));
    const bool print = ShowNetPlayerState();
    if (print)
        Com_Printf(CON_CHANNEL_SYSTEM, "%3i: playerstate ", msg->readcount);

    const NetFieldDescriptor *list = MSG_GetFieldList(NET_FIELD_TYPE_PLAYER_STATE, Demo_IsPlaying());
    ASSERT(list && list->array);
    ReadContext ctx = {msg, list, time, from, to, {false, false}, live, print};
    ctx.bits.origin = MSG_ReadBit(msg) == 1;
    ctx.bits.vehicle = MSG_ReadBit(msg) == 1;
    if (msg->overflowed)
        return;
    // The form bit exists only for lists with hint rows. The short-circuit keeps it from being
    // read for the others, where the changed-field count comes next.
    if (list->bitFields.count && MSG_ReadBit(msg) == 1)
        ReadFieldsByRow(ctx);
    else
        ReadFieldsByList(ctx);
    if (msg->overflowed)
        return;
    // Runs once the fields have supplied the command time and before the sections, so that
    // statistics, weapons and the rest are decoded on top of whatever the prediction filled in.
    ApplyPrediction(localClientNum, ctx);
    ReadSections(ctx);
}
