// Entity states in snapshots: seeded random round trips of every entity type, the linked and
// unlinked origin rules, forced durations, never-changing entities, removal, the archive form,
// time shifts and corrupt hint rows.
#include <bit>
#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bgame/bg_entity_state.h"
#include "qcommon/dvar_table.h"
#include "qcommon/netfields_test_support.h"
#include "server/sv_archived_entity.h"

namespace {

// Lists the trajectory types that count as resting; any other value, even an unknown one, counts
// as moving. Type 5, for example, is moving. ExpectDecoded uses this to predict when a duration is
// sent.
bool TrajectoryMoving(uint8_t t)
{
    return !(t == 0 || t == 1 || t == 3 || t == 6 || t == 10 || t == 12 || t == 13 || t == 14);
}

// Rounds halves towards positive infinity: 2.5 gives 3 and -2.5 gives -2. The sum is made in
// double because adding 0.5 in float could itself round.
int32_t RoundHalfUp(float f)
{
    return static_cast<int32_t>(std::floor(static_cast<double>(f) + 0.5));
}

// Fixture for the delta tests: it makes random states, alters them, and predicts what a reader
// must rebuild from a base and a delta. GoogleTest constructs a new one for each test, so the
// random sequence, message and write info start afresh.
class EntityDelta : public ::testing::Test {
protected:
    void SetUp() override { NetProtoTest_Init(); }

    // Replaces a field's value with one that coding and decoding give back unchanged. Some kinds
    // are coded with loss, and without this step the exact byte comparisons in ExpectDecoded would
    // fail on rounding alone.
    void Canonicalise(const NetField *field, void *record)
    {
        EXPECT_TRUE(NetFieldsTest_Canonicalise(field, static_cast<uint8_t *>(record) + field->offset, kTime))
            << "no fixed point for " << field->name;
    }

    // Writes a random value of a shape that suits the field's kind at the field's byte offset,
    // then makes it canonical. The order of the rng() draws decides all later values, so an added
    // draw changes every state that follows.
    void RandomField(const NetField *field, entity_state_t *s)
    {
        uint8_t *p = reinterpret_cast<uint8_t *>(s) + field->offset;
        const uint32_t r = static_cast<uint32_t>(rng());
        float f;
        switch (field->bits) {
        // The type is chosen by the caller and selects the field list, so it must not change while
        // that list is being walked.
        case MSG_FIELD_ETYPE:
            return;
        case MSG_FIELD_FLOAT:
            // One time in three this is a whole number from -4000 to 3999. Otherwise it is raw
            // bits with bit 30, the top exponent bit, cleared, which rules out infinities and NaNs
            // and keeps the magnitude below 2.
            f = rng() % 3 == 0 ? static_cast<float>(static_cast<int>(r % 8000) - 4000)
                               : std::bit_cast<float>(r & 0xBFFFFFFFu);
            memcpy(p, &f, 4);
            break;
        case MSG_FIELD_ES_ORIGINX:
        case MSG_FIELD_ES_ORIGINY:
        case MSG_FIELD_ES_ORIGINZ:
            f = static_cast<float>(static_cast<int>(r % 40000) - 20000) + (rng() % 2 ? 0.25f : 0.0f);
            memcpy(p, &f, 4);
            break;
        case MSG_FIELD_ES_ANGLE:
        case MSG_FIELD_ANGLE2SHORT:
            // Angles are whole multiples of 360 / 65536 degrees, so 16384 gives 90 and -32768
            // gives -180.
            f = static_cast<float>(static_cast<int16_t>(r)) * (360.0f / 65536.0f);
            memcpy(p, &f, 4);
            break;
        case MSG_FIELD_ES_ORIGIN_DELTA:
        case MSG_FIELD_ES_ANGLE_DELTA:
            f = rng() % 2 ? static_cast<float>(static_cast<int>(r % 2000) - 1000)
                          : std::bit_cast<float>(r & 0xBFFFFFFFu);
            memcpy(p, &f, 4);
            break;
        case MSG_FIELD_VEHICLE_TVEL:
        case MSG_FIELD_VEHICLE_AVEL:
        case MSG_FIELD_NEG1TO1_P2:
        case MSG_FIELD_0TO1_P2:
            // Thousandths from -10 to 10, both ends included: a remainder of 12500 gives 2.5.
            f = static_cast<float>(static_cast<int>(r % 20001) - 10000) / 1000.0f;
            memcpy(p, &f, 4);
            break;
        case MSG_FIELD_POS_TRTIME:
        case MSG_FIELD_ANGLE_TRTIME:
        case MSG_FIELD_TIME: {
            // Half of the times lie at most 299 before the message time, and the rest are
            // arbitrary 32-bit values, so both near and far times are coded.
            const int32_t t = rng() % 2 ? kTime - static_cast<int>(r % 300) : static_cast<int32_t>(r);
            memcpy(p, &t, 4);
            break;
        }
        case MSG_FIELD_GROUNDENTITY: {
            // The field is two bytes wide, so only two may be copied; four would overwrite its
            // neighbour.
            const int16_t g = static_cast<int16_t>(r % 1024);
            memcpy(p, &g, 2);
            break;
        }
        case MSG_FIELD_EFLAGS: {
            // Either a random mix of the low 24 bits or exactly one of them, since a single flag
            // is a case random bits would rarely give.
            const uint32_t e = rng() % 2 ? r & 0xFFFFFF : (1u << (r % 24));
            memcpy(p, &e, 4);
            break;
        }
        case MSG_FIELD_MOVEMENTDIR: {
            const uint32_t d = r | 1; // coded as a non-zero step from the zero base
            memcpy(p, &d, 4);
            break;
        }
        default:
            // r supplies four bytes at most, so a wider field keeps the rest of its old contents.
            memcpy(p, &r, field->size <= 4 ? field->size : 4);
            break;
        }
        Canonicalise(field, s);
    }

    // Builds a state of the given type by filling every field of its list but entry 0. Mutate and
    // ExpectDecoded skip that entry as well, and the type and number are set here directly.
    entity_state_t RandomState(int eType, int number)
    {
        entity_state_t s = {};
        s.number = number;
        s.eType = static_cast<int16_t>(eType);
        const NetFieldDescriptor *list = MSG_GetStateFieldList(eType, false);
        for (int i = 1; i < list->count; ++i)
            RandomField(&list->array[i], &s);
        // A random link value is hardly ever 0, so half of the states are unlinked on purpose;
        // otherwise the rules for unlinked entities would go almost untested.
        if (rng() % 2)
            s.clientLinkInfo = 0;
        return s;
    }

    // Changes some of the fields of base; sometimes the type too.
    entity_state_t Mutate(const entity_state_t &base)
    {
        entity_state_t s = base;
        if (rng() % 10 == 0)
            s.eType = static_cast<int16_t>(rng() % 22);
        // Looked up after the possible type change, so that the altered fields belong to the list
        // the new state is written with.
        const NetFieldDescriptor *list = MSG_GetStateFieldList(s.eType, false);
        // Zero to five changes. Zero leaves the base as it is, and the same field may be drawn
        // twice.
        const int changes = static_cast<int>(rng() % 6);
        for (int c = 0; c < changes; ++c)
            RandomField(&list->array[1 + rng() % (list->count - 1)], &s);
        // In one call out of four the link is set anew, half the time to 0 and otherwise to 1 to
        // 1000, so both linking and unlinking against a base occur.
        if (rng() % 4 == 0)
            s.clientLinkInfo = rng() % 2 ? 0 : static_cast<int32_t>(1 + rng() % 1000);
        return s;
    }

    // The state the reader must rebuild: a field the writer sends comes back as the new value,
    // any other keeps the base's bytes. Sent: the forced trajectory fields, and every field that
    // changed under its kind's rule unless a linked or resting entity leaves it out.
    void ExpectDecoded(const entity_state_t &from, const entity_state_t &to, const entity_state_t &out,
                       bool fromBaseline, const char *what)
    {
        const NetFieldDescriptor *list = MSG_GetStateFieldList(to.eType, false);
        const bool linked = to.clientLinkInfo != 0;
        // A linked entity leaves its origin and angles out, so after unlinking the receiver's base
        // may hold old ones. The writer then sends them in full against zero.
        const bool absolute = from.clientLinkInfo != 0 && !linked;
        const bool posMoving = TrajectoryMoving(to.lerp.pos.trType);
        const bool aposMoving = TrajectoryMoving(to.lerp.apos.trType);
        EXPECT_EQ(out.eType, to.eType) << what;
        EXPECT_EQ(out.number, to.number) << what;
        for (int i = 1; i < list->count; ++i) {
            const NetField *field = &list->array[i];
            const int kind = field->bits;
            const uint8_t *a = reinterpret_cast<const uint8_t *>(&from) + field->offset;
            const uint8_t *b = reinterpret_cast<const uint8_t *>(&to) + field->offset;
            // The order of these tests is the rule itself. A duration goes out when its trajectory
            // starts to move, even if unchanged, and unlinking forces the whole range of origin
            // and angle kinds. After that come the fields that resting or linked entities leave
            // out, and equality decides only what remains. A linked entity whose origin changed is
            // therefore still expected to keep the base's origin.
            bool sent;
            if (kind == MSG_FIELD_POS_TRDURATION && !fromBaseline && !TrajectoryMoving(from.lerp.pos.trType) &&
                posMoving)
                sent = true;
            else if (kind == MSG_FIELD_ANGLE_TRDURATION && !fromBaseline && !TrajectoryMoving(from.lerp.apos.trType) &&
                     aposMoving)
                sent = true;
            else if (absolute && kind <= MSG_FIELD_ES_ANGLE_DELTA && kind >= MSG_FIELD_ES_ORIGINX)
                sent = true;
            else if (kind == MSG_FIELD_POS_TRDURATION && !linked && !posMoving)
                sent = false;
            else if (kind == MSG_FIELD_ANGLE_TRDURATION && !linked && !aposMoving)
                sent = false;
            else if (linked && (kind == MSG_FIELD_ES_ORIGINX || kind == MSG_FIELD_ES_ORIGINY ||
                                kind == MSG_FIELD_ES_ORIGINZ || kind == MSG_FIELD_ES_ANGLE))
                sent = false;
            else
                sent = !MSG_ValuesAreEqual(kind, field->size, a, b);
            const uint8_t *expect = sent ? b : a;
            // Declared outside the block below because expect may point at it until the comparison
            // at the end of the loop body.
            float decodedOrigin;
            const bool origin = kind == MSG_FIELD_ES_ORIGINX || kind == MSG_FIELD_ES_ORIGINY ||
                                kind == MSG_FIELD_ES_ORIGINZ;
            if (sent && origin) {
                // The reader adds the rounded difference to its base as stored.
                float base = 0.0f;
                float value;
                if (!absolute)
                    memcpy(&base, a, 4);
                memcpy(&value, b, 4);
                // Only the rounded difference travels. With a base of 100.25 and a value of 150,
                // it is 150 - 100 = 50, and the reader arrives at 150.25. The subtraction is
                // unsigned so that extreme values wrap instead of overflowing a signed integer.
                const int d = static_cast<int>(static_cast<uint32_t>(RoundHalfUp(value)) -
                                               static_cast<uint32_t>(RoundHalfUp(base)));
                decodedOrigin = base + static_cast<float>(d);
                expect = reinterpret_cast<const uint8_t *>(&decodedOrigin);
            }
            // Compares bytes, not numbers, so a field that is kept must match the base bit for
            // bit.
            EXPECT_EQ(memcmp(reinterpret_cast<const uint8_t *>(&out) + field->offset, expect, field->size), 0)
                << what << " type " << to.eType << " field " << field->name << (sent ? " (sent)" : " (kept)");
        }
    }

    static constexpr int kTime = 500000;
    // The fixed seed makes a failing round repeat exactly.
    std::mt19937 rng{122};
    NetFieldsMessage m;
    SnapshotWriteInfo info = {};
};

TEST_F(EntityDelta, RandomSnapshotsOfEveryTypeRoundTrip)
{
    std::vector<int> types;
    for (int t = 0; t <= 21; ++t)
        types.push_back(t);
    // Types above the named ones share the event list; 200 stands for them here.
    types.push_back(200);
    for (int round = 0; round < 40; ++round) {
        struct Entry {
            entity_state_t from;
            entity_state_t to;
            bool removed;
        };
        std::vector<Entry> entries;
        // Numbers must rise from entry to entry, because an index is coded as a step from the
        // entity before it. With 23 entries the highest is 4 + 22 * 30 = 664, which fits in the
        // index bits.
        int number = static_cast<int>(rng() % 5);
        for (int type : types) {
            Entry e;
            e.from = RandomState(type, number);
            // One time in three the new state is unrelated to the old and may have another type;
            // otherwise it is a light change of it.
            e.to = rng() % 3 == 0 ? RandomState(types[rng() % types.size()], number) : Mutate(e.from);
            e.removed = rng() % 12 == 0;
            entries.push_back(e);
            number += 1 + static_cast<int>(rng() % 30);
        }
        m.Restart();
        // Writer and reader both code indexes relative to the last entity, so they must start from
        // the same point. This call pairs with setting lastEntityRef to -1 on the reading side.
        MSG_ClearLastReferencedEntity(&m.out);
        info = {};
        info.fromBaseline = rng() % 4 == 0;
        // The last argument is false, so an unchanged entity still gets a record; the reading loop
        // relies on finding one for every entry. A null new state means removal.
        for (const Entry &e : entries)
            MSG_WriteDeltaEntity(&info, &m.out, 0, 0, kTime, &e.from, e.removed ? nullptr : &e.to, false);
        // The reserved index ends the list, and reading it back below shows that the records used
        // up exactly the bits written.
        MSG_WriteEntityIndex(&m.out, ENTITYNUM_NONE, GENTITYNUM_INDEX_BITS);
        ASSERT_FALSE(m.out.overflowed);

        msg_t *in = m.StartReading();
        in->lastEntityRef = -1;
        for (const Entry &e : entries) {
            const int n = MSG_ReadEntityIndex(in, GENTITYNUM_INDEX_BITS);
            ASSERT_EQ(n, e.from.number);
            entity_state_t out;
            // A recognisable fill, so a field the reader forgets to set differs from what is
            // expected.
            memset(&out, 0xEE, sizeof(out));
            // Every list fits the entity-state reader's 78 fields as well as the widest set.
            const int removed = round % 2 ? MSG_ReadDeltaEntityState(in, kTime, &e.from, &out, n)
                                          : MSG_ReadDeltaEntity(in, kTime, &e.from, &out, n, MAX_ENTITY_DELTA_FIELDS);
            ASSERT_FALSE(in->overflowed) << "round " << round << " entity " << n;
            ASSERT_EQ(removed, e.removed ? 1 : 0);
            if (!removed)
                ExpectDecoded(e.from, e.to, out, info.fromBaseline, "snapshot");
        }
        EXPECT_EQ(MSG_ReadEntityIndex(in, GENTITYNUM_INDEX_BITS), ENTITYNUM_NONE);
        EXPECT_FALSE(in->overflowed);
    }
}

// Far from the end of the buffer the number, header, hint row and fields go in as few writes;
// near the end they are written code by code. On every buffer size, fill and open-bit offset
// around that edge, a delta that does not overflow is the one a roomy buffer gets, and one that
// does stays inside the buffer; with room to spare nothing overflows.
TEST_F(EntityDelta, DeltasAtTheEndOfTheBufferAreTheRoomyOnesOrOverflow)
{
    // Writes one delta into a buffer of the given size after fill whole bytes and offset single
    // bits. The write info is new on each call, so a tight buffer and a roomy one get the same
    // inputs and can be compared.
    const auto write = [&](uint8_t *data, int size, int fill, int offset, const entity_state_t &from,
                           const entity_state_t &to) {
        msg_t msg;
        MSG_Init(&msg, data, size);
        MSG_ClearLastReferencedEntity(&msg);
        for (int i = 0; i < fill; ++i)
            MSG_WriteByte(&msg, 0x40 + i);
        for (int i = 0; i < offset; ++i)
            MSG_WriteBit1(&msg);
        SnapshotWriteInfo w = {};
        MSG_WriteDeltaEntity(&w, &msg, 0, 0, kTime, &from, &to, true);
        return msg;
    };
    for (int round = 0; round < 24; ++round) {
        const entity_state_t from = RandomState(round % 22, 3 + round * 40);
        entity_state_t to = Mutate(from);
        to.number = from.number;
        for (int fill = 0; fill <= 2; ++fill) {
            // Offsets 0, 3 and 6: the delta starts on a byte boundary and at two places inside a
            // byte.
            for (int offset = 0; offset < 8; offset += 3) {
                std::vector<uint8_t> roomyData(4096);
                const msg_t roomy = write(roomyData.data(), 4096, fill, offset, from, to);
                ASSERT_FALSE(roomy.overflowed);
                // The smallest size already holds the fill bytes and up to six open bits, so it is
                // the delta itself that meets the end of the buffer. The largest has 16 bytes more
                // than the delta needs.
                for (int size = fill + 1; size <= roomy.cursize + 16; ++size) {
                    // The vector is far larger than the size given to the writer, so a write past
                    // that size lands in 0xCC bytes, where it can be seen.
                    std::vector<uint8_t> data(4096, 0xCC);
                    const msg_t edge = write(data.data(), size, fill, offset, from, to);
                    const std::string at = "round " + std::to_string(round) + " fill " + std::to_string(fill) +
                                           " offset " + std::to_string(offset) + " size " + std::to_string(size);
                    ASSERT_LE(edge.cursize, size) << at;
                    for (int i = size; i < 4096; ++i) {
                        ASSERT_EQ(data[i], 0xCC) << at << " byte " << i;
                    }
                    if (size >= roomy.cursize + 16) {
                        ASSERT_FALSE(edge.overflowed) << at;
                    }
                    // A delta that ran out of room has no defined contents to compare; the bounds
                    // checks above are all that apply to it.
                    if (edge.overflowed)
                        continue;
                    ASSERT_EQ(edge.cursize, roomy.cursize) << at;
                    // Equal byte counts are not enough: the last byte may be partly filled, so the
                    // bit position must match too.
                    ASSERT_EQ(edge.bit, roomy.bit) << at;
                    ASSERT_EQ(0, memcmp(data.data(), roomyData.data(), static_cast<size_t>(roomy.cursize))) << at;
                }
            }
        }
    }
}

TEST_F(EntityDelta, LinkedEntitiesSendNoOriginAndUnlinkingSendsAgainstZero)
{
    entity_state_t base = {};
    base.number = 7;
    base.lerp.pos.trBase[0] = 100.0f;
    base.lerp.pos.trBase[1] = 200.0f;
    base.lerp.apos.trBase[1] = 90.0f;
    entity_state_t linked = base;
    linked.clientLinkInfo = 3;
    linked.lerp.pos.trBase[0] = 150.0f;
    linked.lerp.apos.trBase[1] = 45.0f;

    MSG_ClearLastReferencedEntity(&m.out);
    MSG_WriteDeltaEntity(&info, &m.out, 0, 0, kTime, &base, &linked, true);
    msg_t *in = m.StartReading();
    in->lastEntityRef = -1;
    entity_state_t out;
    ASSERT_EQ(MSG_ReadEntityIndex(in, 10), 7);
    MSG_ReadDeltaEntity(in, kTime, &base, &out, 7, 96);
    EXPECT_EQ(out.clientLinkInfo, 3);
    // The new state held 150, but a linked entity sends no origin, so the reader keeps the base's
    // 100. The angle stays at 90 in the same way.
    EXPECT_EQ(out.lerp.pos.trBase[0], 100.0f);
    EXPECT_EQ(out.lerp.apos.trBase[1], 90.0f);

    // Unlinked from a linked base: origins and angles in full against zero, so a receiver whose
    // base origin is stale still lands on the right place.
    entity_state_t unlinked = linked;
    unlinked.clientLinkInfo = 0;
    m.Restart();
    MSG_ClearLastReferencedEntity(&m.out);
    MSG_WriteDeltaEntity(&info, &m.out, 0, 0, kTime, &linked, &unlinked, true);
    EXPECT_TRUE(info.originsAbsolute);
    entity_state_t staleBase = linked;
    // The reader's base now differs from the writer's. A difference of 0 added to -9999 could
    // never give 150, so the right result shows that the full value was sent.
    staleBase.lerp.pos.trBase[0] = -9999.0f;
    staleBase.lerp.apos.trBase[1] = 10.0f;
    in = m.StartReading();
    in->lastEntityRef = -1;
    ASSERT_EQ(MSG_ReadEntityIndex(in, 10), 7);
    MSG_ReadDeltaEntity(in, kTime, &staleBase, &out, 7, 96);
    EXPECT_FALSE(in->overflowed);
    EXPECT_EQ(out.clientLinkInfo, 0);
    EXPECT_EQ(out.lerp.pos.trBase[0], 150.0f);
    EXPECT_EQ(out.lerp.pos.trBase[1], 200.0f);
    EXPECT_EQ(out.lerp.apos.trBase[1], 45.0f);
}

TEST_F(EntityDelta, OneUnitMoveInAnExactRowCostsTheFraming)
{
    // A row holding only lerp.pos.trBase[0] (field 6 of the general list).
    const uint32_t rows[1][3] = {{1u << 6, 0, 0}};
    NetFieldDescriptor *general = &g_entityStateFieldDescriptors[ET_GENERAL];
    entity_state_t from = {};
    from.number = 5;
    entity_state_t to = from;
    to.lerp.pos.trBase[0] = 1.0f;
    // The same delta against the list's own rows first: nothing remembered from it may decide
    // the write against the swapped rows.
    {
        uint8_t scratch[256];
        msg_t before;
        MSG_Init(&before, scratch, sizeof(scratch));
        MSG_WriteDeltaEntity(&info, &before, 0, 0, kTime, &from, &to, true);
    }
    // The descriptor table is global, so the rows are put back afterwards. That must wait until
    // the message has been read, as the reader looks the row up in the same table.
    const NetFieldBitFields saved = general->bitFields;
    general->bitFields = {&rows[0][0], 3, 1, 2};
    MSG_ClearLastReferencedEntity(&m.out);
    const int bits = MSG_WriteDeltaEntity(&info, &m.out, 0, 0, kTime, &from, &to, true);
    // number (6), not removed, changed, absolute, same type, row 0 (3), closing 0, origin (7).
    EXPECT_EQ(bits, 6 + 1 + 1 + 1 + 1 + 3 + 1 + 7);
    m.StartReading();
    EXPECT_EQ(m.ReadPattern(14), "000110" "0" "1" "0" "0" "000" "0");
    // ReadPattern used up the 14 framing bits, so reading starts over from the first bit.
    msg_t *in = m.StartReading();
    in->lastEntityRef = -1;
    entity_state_t out;
    MSG_ReadEntityIndex(in, 10);
    MSG_ReadDeltaEntity(in, kTime, &from, &out, 5, 96);
    general->bitFields = saved;
    EXPECT_EQ(out.lerp.pos.trBase[0], 1.0f);
}

TEST_F(EntityDelta, TrajectoryStartSendsItsDurationEvenWhenUnchanged)
{
    entity_state_t from = {};
    from.number = 40;
    from.eType = ET_MISSILE;
    // Both states hold 700, so a plain comparison would leave the duration out; only the change
    // from resting to moving sends it.
    from.lerp.pos.trDuration = 700;
    entity_state_t to = from;
    to.lerp.pos.trType = 5; // sine: moving
    entity_state_t out;
    MSG_ClearLastReferencedEntity(&m.out);
    const int forced = MSG_WriteDeltaEntity(&info, &m.out, 0, 0, kTime, &from, &to, true);
    msg_t *in = m.StartReading();
    in->lastEntityRef = -1;
    MSG_ReadEntityIndex(in, 10);
    entity_state_t staleBase = from;
    // With 1 in the reader's base, a result of 700 can come only from the message.
    staleBase.lerp.pos.trDuration = 1;
    MSG_ReadDeltaEntity(in, kTime, &staleBase, &out, 40, 96);
    EXPECT_EQ(out.lerp.pos.trDuration, 700);

    // From a baseline the duration is not forced.
    m.Restart();
    MSG_ClearLastReferencedEntity(&m.out);
    info.fromBaseline = true;
    const int plain = MSG_WriteDeltaEntity(&info, &m.out, 0, 0, kTime, &from, &to, true);
    // The same pair of states takes fewer bits without the forced duration.
    EXPECT_LT(plain, forced);
}

TEST_F(EntityDelta, NeverChangingEntitiesWriteNothing)
{
    entity_state_t from = {};
    from.number = 12;
    from.lerp.eFlags = static_cast<int32_t>(EF_NEVERCHANGES);
    entity_state_t to = from;
    // The state does change, against its flag. The writer still sends nothing, and the difference
    // gives the developer message a field to name.
    to.solid = 77;
    info.willNeverChange = true;
    info.hasDeltaBase = true;
    // The warnings are checked only when this dvar exists; that nothing is written is checked
    // either way.
    const dvar_t *developer = Dvar_FindVar("developer");
    if (developer)
        NetProtoTest_SetDvar(developer, 1);
    NetPrintCapture print;
    MSG_ClearLastReferencedEntity(&m.out);
    EXPECT_EQ(MSG_WriteDeltaEntity(&info, &m.out, 0, 0, kTime, &from, &to, true), 0);
    // A removal is held back as well, not only a change.
    EXPECT_EQ(MSG_WriteDeltaEntity(&info, &m.out, 0, 0, kTime, &from, nullptr, true), 0);
    EXPECT_EQ(m.Bits(), 0);
    if (developer) {
        EXPECT_TRUE(print.Saw("Entity 12 (eType 0) is flagged as 'willNeverChange' but changed."));
        EXPECT_TRUE(print.Saw("Field solid changed from 0 to 77\n"));
        NetProtoTest_SetDvar(developer, 0);
    }
}

TEST_F(EntityDelta, RemovalAndUnchangedForms)
{
    entity_state_t from = {};
    from.number = 3;
    MSG_ClearLastReferencedEntity(&m.out);
    // Unchanged, not omitted: number, 0, 0; removal: number, 1.
    EXPECT_EQ(MSG_WriteDeltaEntity(&info, &m.out, 0, 0, kTime, &from, &from, false), 6 + 2);
    from.number = 4;
    // Number 4 follows 3, a step of one that takes a single bit, where 3 after the reset took six.
    // The other bit is the removal flag.
    EXPECT_EQ(MSG_WriteDeltaEntity(&info, &m.out, 0, 0, kTime, &from, nullptr, false), 1 + 1);
    EXPECT_EQ(MSG_WriteDeltaEntity(&info, &m.out, 0, 0, kTime, &from, &from, true), 0);
    msg_t *in = m.StartReading();
    in->lastEntityRef = -1;
    entity_state_t base = {};
    base.number = 3;
    // The writer never saw this value. An unchanged record sends no fields, so the reader has to
    // copy its own base and return 55.
    base.solid = 55;
    entity_state_t out = {};
    EXPECT_EQ(MSG_ReadEntityIndex(in, 10), 3);
    EXPECT_EQ(MSG_ReadDeltaEntity(in, kTime, &base, &out, 3, 96), 0);
    EXPECT_EQ(out.solid, 55);
    NetProtoTest_SetDvar(cl_shownet, 2);
    NetPrintCapture print;
    EXPECT_EQ(MSG_ReadEntityIndex(in, 10), 4);
    EXPECT_EQ(MSG_ReadDeltaEntity(in, kTime, &base, &out, 4, 96), 1);
    NetProtoTest_SetDvar(cl_shownet, 0);
    EXPECT_TRUE(print.Saw("#4   remove\n"));
}

TEST_F(EntityDelta, TemporaryEntityTypesShareTheEventList)
{
    for (int type : {21, 30, 97, 200, 255}) {
        entity_state_t from = RandomState(type, 9);
        entity_state_t to = Mutate(from);
        // Mutate may have picked another type, so the one under test is set again.
        to.eType = static_cast<int16_t>(type);
        // Guarantees at least one difference. The mask keeps the value within 24 bits, so 0xFFFFFF
        // wraps to 0.
        to.solid = (from.solid + 1) & 0xFFFFFF;
        m.Restart();
        MSG_ClearLastReferencedEntity(&m.out);
        NetPrintCapture print;
        NetProtoTest_SetDvar(msg_dumpEnts, 1);
        MSG_WriteDeltaEntity(&info, &m.out, 0, 0, kTime, &from, &to, false);
        msg_t *in = m.StartReading();
        in->lastEntityRef = -1;
        entity_state_t out;
        MSG_ReadEntityIndex(in, 10);
        MSG_ReadDeltaEntity(in, kTime, &from, &out, 9, 96);
        NetProtoTest_SetDvar(msg_dumpEnts, 0);
        EXPECT_FALSE(in->overflowed);
        ExpectDecoded(from, to, out, false, "temporary");
        EXPECT_TRUE(print.Saw("changed ent, eType Event ")) << type;
    }
}

TEST_F(EntityDelta, TimeShiftMovesTheTrajectoryTimes)
{
    entity_state_t s = {};
    s.eType = ET_MISSILE;
    s.lerp.pos.trTime = 1000;
    // Zero marks a time that is not set, and the shift must leave it at zero, as with apos.trTime
    // below.
    s.time2 = 0;
    s.lerp.u.anonymous.data[0] = 2000;
    MSG_ShiftEntityTimes(&s, 50);
    EXPECT_EQ(s.lerp.pos.trTime, 1050);
    EXPECT_EQ(s.lerp.apos.trTime, 0);
    EXPECT_EQ(s.time2, 0);
    EXPECT_EQ(s.lerp.u.anonymous.data[0], 2050);
    // The same word of the union is a time for a missile but not for an item, so the second shift
    // leaves it at 2050.
    s.eType = ET_ITEM;
    MSG_ShiftEntityTimes(&s, 50);
    EXPECT_EQ(s.lerp.u.anonymous.data[0], 2050);

    // The writer shifts copies of both states; the records passed in are untouched.
    entity_state_t from = {};
    from.number = 2;
    from.lerp.pos.trTime = kTime - 100;
    entity_state_t to = from;
    to.lerp.pos.trType = 4;
    MSG_ClearLastReferencedEntity(&m.out);
    MSG_WriteDeltaEntity(&info, &m.out, 0, 30, kTime, &from, &to, true);
    EXPECT_EQ(to.lerp.pos.trTime, kTime - 100);
    msg_t *in = m.StartReading();
    in->lastEntityRef = -1;
    entity_state_t out;
    MSG_ReadEntityIndex(in, 10);
    MSG_ReadDeltaEntity(in, kTime, &from, &out, 2, 96);
    // The shift of 30 is applied before coding: kTime - 100 + 30 is kTime - 70.
    EXPECT_EQ(out.lerp.pos.trTime, kTime - 70);
}

TEST_F(EntityDelta, CorruptHintRowsDropTheMessage)
{
    // Entity 0, changed, not absolute, same type, then row 6 of the six-row general list.
    m.out.lastEntityRef = -1;
    MSG_WriteBit1(&m.out); // number 0
    MSG_WriteBit0(&m.out);
    MSG_WriteBit1(&m.out);
    MSG_WriteBit0(&m.out);
    MSG_WriteBit0(&m.out);
    // Rows are numbered from 0, so 6 is the first value past a list of six.
    MSG_WriteRice(&m.out, 6, 2);
    MSG_WriteBit0(&m.out);
    // These 32 bits keep input available after the bad row, so the overflow flag comes from
    // rejecting the row and not from running out of bits.
    MSG_WriteLong(&m.out, 0);
    msg_t *in = m.StartReading();
    in->lastEntityRef = -1;
    entity_state_t from = {};
    entity_state_t out;
    NetAssertCapture asserts;
    ASSERT_EQ(MSG_ReadEntityIndex(in, 10), 0);
    MSG_ReadDeltaEntity(in, kTime, &from, &out, 0, 96);
    EXPECT_TRUE(in->overflowed);

    // A difference bit past the 71 fields of the list.
    m.Restart();
    // No entity number comes first this time, because the reader below is called directly with
    // number 0.
    MSG_WriteBit0(&m.out);
    MSG_WriteBit1(&m.out);
    MSG_WriteBit0(&m.out);
    MSG_WriteBit0(&m.out);
    MSG_WriteRice(&m.out, 0, 2);
    MSG_WriteBit1(&m.out);
    // The list's fields are 0 to 70, so 71 is the first difference bit out of range.
    MSG_WriteRice(&m.out, 71, 3);
    MSG_WriteBit0(&m.out);
    MSG_WriteLong(&m.out, 0);
    in = m.StartReading();
    MSG_ReadDeltaEntity(in, kTime, &from, &out, 0, 96);
    EXPECT_TRUE(in->overflowed);
    // Corrupt input must be reported through the overflow flag alone, since it can arrive from the
    // network.
    EXPECT_EQ(asserts.Count(), 0);
}

// Random bytes as a snapshot: the readers stop at the end or at the first corrupt value, never
// assert and never read outside the message (the sanitiser builds check the latter).
TEST_F(EntityDelta, GarbageIsReadWithoutAssertions)
{
    const entity_state_t from = RandomState(ET_PLAYER, 1);
    archivedEntity_t archivedFrom = {};
    archivedFrom.s = from;
    NetAssertCapture asserts;
    NetPrintCapture quiet; // corrupt lists print their errors
    std::mt19937 garbage(1023);
    int overflowed = 0;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        uint8_t bytes[64];
        const int size = 1 + static_cast<int>(garbage() % sizeof(bytes));
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(garbage());
        msg_t in;
        MSG_InitReadOnly(&in, bytes, size);
        MSG_BeginReading(&in);
        in.lastEntityRef = -1;
        // Reads at most eight records, and stops early at an overflow or at the index that ends a
        // list.
        for (int records = 0; records < 8 && !in.overflowed; ++records) {
            const int number = MSG_ReadEntityIndex(&in, GENTITYNUM_INDEX_BITS);
            if (in.overflowed || number == ENTITYNUM_NONE)
                break;
            // Odd iterations go through the plain entity reader and even ones through the archived
            // reader.
            if (iteration % 2) {
                entity_state_t out;
                MSG_ReadDeltaEntity(&in, kTime, &from, &out, number, MAX_ENTITY_DELTA_FIELDS);
            } else {
                archivedEntity_t out;
                MSG_ReadDeltaArchivedEntity(&in, kTime, &archivedFrom, &out, number);
            }
        }
        overflowed += in.overflowed ? 1 : 0;
    }
    EXPECT_EQ(asserts.Count(), 0);
    // Shows that the random input does its work: most messages must hit the end or a corrupt
    // value, not finish at once on an end index.
    EXPECT_GT(overflowed, 2000);
}

// Adds states that also carry the server-side part: the flags and the bounds that go with an
// archived entity.
class ArchivedEntityDelta : public EntityDelta {
protected:
    archivedEntity_t RandomArchived(int type, int number)
    {
        archivedEntity_t a = {};
        a.s = RandomState(type, number);
        a.s.clientMask[0] = static_cast<uint32_t>(rng());
        a.r.svFlags = static_cast<int32_t>(rng());
        for (int i = 0; i < 3; ++i) {
            // Minimums run from -500 to 499.5 in steps of one half. The maximum adds 0 to 99, so
            // it is never below the minimum.
            a.r.absmin[i] = static_cast<float>(static_cast<int>(rng() % 2000) - 1000) * 0.5f;
            a.r.absmax[i] = a.r.absmin[i] + static_cast<float>(rng() % 100);
        }
        return a;
    }
};

TEST_F(ArchivedEntityDelta, RandomRoundTripsWithTheServerSidePart)
{
    for (int iteration = 0; iteration < 200; ++iteration) {
        const int type = static_cast<int>(rng() % 23);
        archivedEntity_t from = RandomArchived(type, 50);
        archivedEntity_t to = from;
        switch (rng() % 4) {
        case 0:
            to.s = Mutate(from.s);
            break;
        case 1:
            // Flipping one bit always makes a difference, here outside the entity state, so the
            // record must be written although the state itself is unchanged.
            to.r.svFlags ^= 8; // only the server-side part
            break;
        case 2:
            // The complement differs in every bit, so the client mask is certain to have changed.
            to.s.clientMask[0] = ~to.s.clientMask[0];
            break;
        default:
            to = RandomArchived(type, 50);
            break;
        }
        const bool omit = rng() % 2;
        m.Restart();
        MSG_ClearLastReferencedEntity(&m.out);
        info = {};
        const bool written = MSG_WriteDeltaArchivedEntity(&info, &m.out, kTime, &from, &to, omit);
        EXPECT_TRUE(info.profileArchived);
        // Writing nothing is allowed only when the caller asked to omit unchanged entities. It
        // happens, for instance, when Mutate made no changes.
        if (!written) {
            EXPECT_TRUE(omit);
            continue;
        }
        MSG_WriteEntityIndex(&m.out, ENTITYNUM_NONE, 10);
        msg_t *in = m.StartReading();
        in->lastEntityRef = -1;
        archivedEntity_t out;
        memset(&out, 0xEE, sizeof(out));
        ASSERT_EQ(MSG_ReadEntityIndex(in, 10), 50);
        ASSERT_EQ(MSG_ReadDeltaArchivedEntity(in, kTime, &from, &out, 50), 0);
        ASSERT_FALSE(in->overflowed) << iteration;
        // The archive path gives no baseline, so the forced durations apply here.
        ExpectDecoded(from.s, to.s, out.s, false, "archived");
        EXPECT_EQ(out.s.clientMask[0], to.s.clientMask[0]);
        EXPECT_EQ(out.r.svFlags, to.r.svFlags);
        EXPECT_EQ(memcmp(out.r.absmin, to.r.absmin, sizeof(to.r.absmin)), 0);
        EXPECT_EQ(memcmp(out.r.absmax, to.r.absmax, sizeof(to.r.absmax)), 0);
        EXPECT_EQ(MSG_ReadEntityIndex(in, 10), ENTITYNUM_NONE);
    }

    // Removal.
    archivedEntity_t from = RandomArchived(3, 60);
    // The random flags could include EF_NEVERCHANGES, which can keep a removal from being written.
    from.s.lerp.eFlags = 0;
    m.Restart();
    MSG_ClearLastReferencedEntity(&m.out);
    // Omitting applies to unchanged entities only; a removal is written even with it set.
    EXPECT_TRUE(MSG_WriteDeltaArchivedEntity(&info, &m.out, kTime, &from, nullptr, true));
    msg_t *in = m.StartReading();
    in->lastEntityRef = -1;
    archivedEntity_t out;
    ASSERT_EQ(MSG_ReadEntityIndex(in, 10), 60);
    EXPECT_EQ(MSG_ReadDeltaArchivedEntity(in, kTime, &from, &out, 60), 1);
}

} // namespace
