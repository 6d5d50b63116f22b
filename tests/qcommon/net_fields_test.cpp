// The net-field tables: rows, layout checks, list selection by type and kind, the checksum and
// the "version" suffix, and the change dump.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "bgame/bg_entity_state.h"
#include "qcommon/crc.h"
#include "qcommon/net_fields.h"
#include "qcommon/netproto_test_support.h"
#include "server/sv_archived_entity.h"

namespace {

// Base for the table tests. The tables are globals that can be written to, so a test that changes
// a row has to put it back before it ends.
class NetFieldTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        // Four bytes are enough, since the message is set up for its side effect and nothing is
        // written to it.
        uint8_t b[4];
        msg_t m;
        MSG_Init(&m, b, sizeof(b)); // first initialisation runs the table checks
    }
};

// A table with its row count and its source name, which labels failures inside loops.
struct TableCount {
    const NetField *table;
    int count;
    const char *name;
};

// Needs the array itself: given a pointer, sizeof would yield a wrong count.
#define TABLE(t) {t, static_cast<int>(sizeof(t) / sizeof(t[0])), #t}

// The order is tied to the counts array in the test below, which is walked in step with it. A new
// table needs an entry at the same place in both.
const TableCount kEntityTables[] = {
    TABLE(entityStateFields),        TABLE(playerEntityStateFields),   TABLE(corpseEntityStateFields),
    TABLE(itemEntityStateFields),    TABLE(missileEntityStateFields),  TABLE(scriptMoverStateFields),
    TABLE(soundBlendEntityStateFields), TABLE(fxStateFields),          TABLE(loopFxEntityStateFields),
    TABLE(turretEntityStateFields),  TABLE(helicopterEntityStateFields), TABLE(planeStateFields),
    TABLE(vehicleEntityStateFields), TABLE(actorEntityStateFields),    TABLE(zbarrierFields),
    TABLE(eventEntityStateFields),
};

// Besides the row counts, this checks that no table lists a name twice and that each row's bytes
// end inside entity_state_t, since a row is just an offset and a size into that structure.
TEST_F(NetFieldTables, EveryEntityTableHasItsRowsAndStartsWithTheType)
{
    const int counts[] = {71, 78, 70, 70, 71, 77, 69, 70, 70, 71, 74, 68, 78, 73, 66, 70};
    int i = 0;
    for (const TableCount &t : kEntityTables) {
        EXPECT_EQ(t.count, counts[i++]) << t.name;
        EXPECT_STREQ(t.table[0].name, "eType") << t.name;
        EXPECT_EQ(t.table[0].bits, MSG_FIELD_ETYPE) << t.name;
        std::set<std::string> names;
        for (int f = 0; f < t.count; ++f) {
            // insert reports false in second when the name is already in the set.
            EXPECT_TRUE(names.insert(t.table[f].name).second) << t.name << " " << t.table[f].name;
            EXPECT_LE(t.table[f].offset + t.table[f].size, static_cast<int>(sizeof(entity_state_t))) << t.name;
        }
    }
    EXPECT_EQ(sizeof(archivedEntityFields) / sizeof(NetField), 7u);
    EXPECT_EQ(sizeof(archivedEntityStateFields) / sizeof(NetField), 1u);
    EXPECT_STREQ(archivedEntityStateFields[0].name, "clientMask[0]");
    EXPECT_EQ(archivedEntityStateFields[0].offset, static_cast<int>(offsetof(entity_state_t, clientMask)));
    // Row 6 is the last of the seven. Its offset is taken from archivedEntity_t and not from
    // entity_state_t.
    EXPECT_EQ(archivedEntityFields[6].offset, static_cast<int>(offsetof(archivedEntity_t, r.svFlags)));
    EXPECT_STREQ(lerpStateFields[0].name, "clientFields");
}

TEST_F(NetFieldTables, RowsNameTheirMembersWithCodingAndHints)
{
    // A member's place differs between tables.
    EXPECT_STREQ(entityStateFields[6].name, "lerp.pos.trBase[0]");
    // The same member is row 6 here and row 1 in the player table, so a row number means nothing
    // without its table.
    EXPECT_EQ(entityStateFields[6].bits, MSG_FIELD_ES_ORIGINX);
    EXPECT_EQ(entityStateFields[6].offset, static_cast<int>(offsetof(entity_state_t, lerp.pos.trBase[0])));
    EXPECT_STREQ(playerEntityStateFields[1].name, "lerp.pos.trBase[0]");
    EXPECT_EQ(playerEntityStateFields[1].changeHints, ALWAYS_CHANGES);
    EXPECT_STREQ(entityStateFields[7].bitsText, "WEAPON_MESSAGE_BITS");
    // bits holds the value and bitsText the name of the constant it was written with. A negative
    // value such as the -16 below is not a plain width; the start-up check exempts values of 0 and
    // less from its size test.
    EXPECT_EQ(entityStateFields[7].bits, 26);
    EXPECT_STREQ(entityStateFields[51].name, "loopSoundFade");
    EXPECT_EQ(entityStateFields[51].bits, -16);
    EXPECT_STREQ(entityStateFields[51].bitsText, "FADETIME_BITS");
    EXPECT_EQ(entityStateFields[70].changeHints, NEVER_CHANGES);
    EXPECT_STREQ(entityStateFields[70].hintText, "NEVER_CHANGES");
    EXPECT_STREQ(entityStateFields[69].hintText, "0");
    EXPECT_STREQ(scriptMoverStateFields[74].name, "lerp.u.scriptMover.aiType");
    EXPECT_EQ(scriptMoverStateFields[74].bits, 11);
    EXPECT_EQ(scriptMoverStateFields[74].offset,
              static_cast<int>(offsetof(entity_state_t, lerp.u.scriptMover.aiType)));
    EXPECT_STREQ(archivedEntityFields[0].name, "absmin[1]");
    EXPECT_EQ(archivedEntityFields[0].bits, MSG_FIELD_FLOAT);
}

TEST_F(NetFieldTables, ListsByEntityTypeAndByKind)
{
    // Indexed by entity type. Types 5, 10, 15 and 19 have no table of their own and use the
    // general one, while 16, 17 and 18 share the actor table.
    const char *expect[22] = {
        "entityStateFields",        "playerEntityStateFields",     "corpseEntityStateFields",
        "itemEntityStateFields",    "missileEntityStateFields",    "entityStateFields",
        "scriptMoverStateFields",   "soundBlendEntityStateFields", "fxStateFields",
        "loopFxEntityStateFields",  "entityStateFields",           "turretEntityStateFields",
        "helicopterEntityStateFields", "planeStateFields",         "vehicleEntityStateFields",
        "entityStateFields",        "actorEntityStateFields",      "actorEntityStateFields",
        "actorEntityStateFields",   "entityStateFields",           "zbarrierFields",
        "eventEntityStateFields",
    };
    for (int type = 0; type < 22; ++type)
        EXPECT_STREQ(MSG_GetStateFieldList(type, false)->name, expect[type]) << type;
    // Types past the last listed one, 21, are events and share one table, whether just above it
    // (30) or far beyond (200).
    EXPECT_EQ(MSG_GetStateFieldList(200, false)->array, eventEntityStateFields);
    EXPECT_EQ(MSG_GetStateFieldList(30, false)->array, eventEntityStateFields);
    EXPECT_EQ(MSG_GetFieldList(NET_FIELD_TYPE_ARCHIVED_ENTITY, false)->array, archivedEntityFields);
    EXPECT_EQ(MSG_GetFieldList(NET_FIELD_TYPE_ARCHIVED_ENTITY_STATE, false)->count, 1);

    // Hint-row parameters of the entity lists: rows, words, row-number bits.
    struct Rows {
        int type;
        int count;
        int bits;
    };
    // The row-number width cannot be worked out from the row count: lists with 128 rows use 2, 4
    // or 5 bits. It has to be kept as data of its own.
    const Rows rows[] = {{0, 6, 2},  {1, 128, 5},  {2, 104, 4}, {3, 54, 2},  {4, 128, 4},  {6, 128, 4},
                         {7, 0, 0},  {8, 2, 2},    {9, 0, 0},   {11, 23, 3}, {12, 128, 4}, {13, 0, 0},
                         {14, 128, 5}, {16, 128, 4}, {20, 128, 2}, {21, 48, 3}};
    for (const Rows &r : rows) {
        const NetFieldDescriptor *d = MSG_GetStateFieldList(r.type, false);
        EXPECT_EQ(d->bitFields.count, r.count) << r.type;
        // Three 32-bit words give 96 bits per hint row, enough for the longest entity table with
        // its 78 fields.
        EXPECT_EQ(d->bitFields.rowSize, 3) << r.type;
        EXPECT_EQ(d->bitFields.rowIndexBits, r.bits) << r.type;
    }
    // The six rows of the general list.
    auto bit = [](const char *name) {
        // 71 is the row count of entityStateFields. Looking fields up by name keeps the checks
        // below independent of their position.
        for (int i = 0; i < 71; ++i) {
            if (strcmp(entityStateFields[i].name, name) == 0)
                return i;
        }
        return -1;
    };
    const NetFieldDescriptor *general = MSG_GetStateFieldList(0, false);
    auto has = [&](int row, const char *name) {
        const int i = bit(name);
        // A hint row is a bit mask over field numbers. For row 2 and field 51 this reads word 2 *
        // 3 + 1 = 7 and tests bit 19.
        return ((general->bitFields.rows[row * 3 + i / 32] >> (i % 32)) & 1) != 0;
    };
    EXPECT_TRUE(has(0, "index") && has(0, "solid") && has(0, "loopSoundId") && has(0, "lerp.pos.trBase[2]"));
    EXPECT_TRUE(has(1, "un1") && has(1, "otherEntityNum") && has(1, "clientLinkInfo") && !has(1, "lerp.eFlags"));
    EXPECT_TRUE(has(2, "surfType") && has(2, "solid") && has(2, "eventParms[0]"));
    EXPECT_TRUE(!has(3, "surfType") && has(3, "solid"));
    EXPECT_TRUE(!has(4, "eventParms[0]") && !has(4, "solid") && has(4, "events[0]"));
    EXPECT_TRUE(has(5, "surfType") && !has(5, "solid"));
}

TEST_F(NetFieldTables, FieldTypeOutOfRangeIsRefused)
{
    NetAssertCapture asserts;
    // The highest valid type comes first, and the assert count is still 0 after it, so the assert
    // seen below belongs to the call with NET_FIELD_TYPE_COUNT.
    EXPECT_NE(MSG_GetFieldList(NET_FIELD_TYPE_COUNT - 1, false), nullptr);
    EXPECT_EQ(asserts.Count(), 0);
    EXPECT_EQ(MSG_GetFieldList(NET_FIELD_TYPE_COUNT, false), nullptr);
    EXPECT_TRUE(asserts.Saw("(fieldType >= 0 && fieldType < NET_FIELD_TYPE_COUNT)"));
}

TEST_F(NetFieldTables, StartUpChecksFindOverlapsSizesAndWidths)
{
    NetAssertCapture asserts;
    // The real tables have to pass without an assert; otherwise those expected from the bad table
    // would prove nothing.
    MSG_CheckNetFieldTables();
    EXPECT_EQ(asserts.Count(), 0);

    // Rows a and b cover bytes 0 to 3 and 2 to 5, so they share two bytes. Row c overlaps nothing
    // but asks for 9 bits from a one-byte member.
    NetField bad[3] = {
        {"a", 0, 4, 32, 0, "32", "0"},
        {"b", 2, 4, 32, 0, "32", "0"},
        {"c", 8, 1, 9, 0, "9", "0"},
    };
    // Just the array and the count are swapped, so the descriptor keeps its name and the message
    // speaks of hudElemFields.
    NetFieldDescriptor saved = g_netFieldDescriptors[NET_FIELD_TYPE_HUDELEM];
    g_netFieldDescriptors[NET_FIELD_TYPE_HUDELEM].array = bad;
    g_netFieldDescriptors[NET_FIELD_TYPE_HUDELEM].count = 3;
    NetPrintCapture print;
    MSG_CheckNetFieldTables();
    // Restored before the expectations, because the descriptor points at a local array that must
    // not be reachable after this test.
    g_netFieldDescriptors[NET_FIELD_TYPE_HUDELEM] = saved;
    EXPECT_TRUE(print.Saw(" Overlapping netfields - EntityField hudElemFields : NetField ID#0 - a (0:4)  overlaps to "
                          "NetField ID#1 - b (2:6)\n"));
    EXPECT_TRUE(asserts.Saw("Overlapping net fields"));
    EXPECT_TRUE(asserts.Saw("(fieldToCheck->array[i].bits <= 0 || fieldToCheck->array[i].bits <= "
                            "fieldToCheck->array[i].size * 8)"));
}

// Adds a checksum of the untouched tables to compare against. Calculating it also writes to the
// "version" dvar, so the fixture controls that text as well.
class NetFieldChecksum : public NetFieldTables {
protected:
    // The checksum is stored by the first call and read by the second, so a changed table has no
    // effect on the result until the initialisation runs again.
    uint32_t Checksum()
    {
        MSG_InitNetFieldChecksum();
        return MSG_GetNetFieldChecksum();
    }
    void SetUp() override
    {
        // The base set-up has to come first: it initialises the engine side that the dvar calls
        // below rely on.
        NetFieldTables::SetUp();
        version = Dvar_FindVar("version");
        if (!version)
            version = Dvar_RegisterString("version", "", DVAR_READ_ONLY, "Game version");
        // Set before the checksum runs, which appends its suffix to this text. A suffix left from
        // an earlier run would spoil the exact comparison in IsTheCrcOfEveryEntryInTableOrder.
        Dvar_SetString(version, "VRN 1.0");
        baseline = Checksum();
    }
    void TearDown() override { Dvar_SetString(version, "VRN 1.0"); }

    const dvar_t *version = nullptr;
    uint32_t baseline = 0;
};

TEST_F(NetFieldChecksum, CoversOrderBitsNamesAndHintsOfTheChecksummedTables)
{
    // Swapping two rows leaves the set of entries as it was, so a difference here comes from the
    // order alone. Swapping back has to restore the baseline exactly.
    std::swap(entityStateFields[3], entityStateFields[4]);
    EXPECT_NE(Checksum(), baseline);
    std::swap(entityStateFields[3], entityStateFields[4]);
    EXPECT_EQ(Checksum(), baseline);

    turretEntityStateFields[10].bits += 1;
    EXPECT_NE(Checksum(), baseline);
    turretEntityStateFields[10].bits -= 1;

    const char *name = archivedEntityFields[6].name;
    archivedEntityFields[6].name = "svflags";
    EXPECT_NE(Checksum(), baseline);
    archivedEntityFields[6].name = name;

    helicopterEntityStateFields[20].changeHints = NEVER_CHANGES;
    EXPECT_NE(Checksum(), baseline);
    // Takes the old hint from the neighbouring row, which works as long as rows 20 and 21 have the
    // same hint. The comparison that follows confirms it.
    helicopterEntityStateFields[20].changeHints = helicopterEntityStateFields[21].changeHints;
    EXPECT_EQ(Checksum(), baseline);

    // Outside the checksum: zbarrierFields, archivedEntityStateFields and every offset.
    zbarrierFields[5].bits += 3;
    std::swap(zbarrierFields[1], zbarrierFields[2]);
    archivedEntityStateFields[0].bits = 16;
    entityStateFields[9].offset += 100;
    // All the changes are in place at once, so a single comparison shows that none of them counts.
    // They are undone afterwards for the tests that follow.
    EXPECT_EQ(Checksum(), baseline);
    entityStateFields[9].offset -= 100;
    archivedEntityStateFields[0].bits = 32;
    std::swap(zbarrierFields[1], zbarrierFields[2]);
    zbarrierFields[5].bits -= 3;
}

TEST_F(NetFieldChecksum, IsTheCrcOfEveryEntryInTableOrder)
{
    // Each entry: the name's characters, the four bytes of bits, the low byte of the hint.
    const NetField *order[] = {entityStateFields,    eventEntityStateFields, playerEntityStateFields,
                               corpseEntityStateFields, vehicleEntityStateFields, planeStateFields,
                               itemEntityStateFields, soundBlendEntityStateFields, loopFxEntityStateFields,
                               missileEntityStateFields, scriptMoverStateFields, fxStateFields, archivedEntityFields,
                               matchStateFields,      clientStateFields,      playerStateFields,
                               objectiveFields,       hudElemFields,          actorEntityStateFields,
                               actorStateFields,      helicopterEntityStateFields, turretEntityStateFields};
    // Row counts in the same sequence as order; the two arrays have to be changed together. The
    // sequence is that of the checksum, not of the entity types, and altering it alters the
    // result.
    const int counts[] = {71, 70, 78, 70, 78, 68, 70, 69, 70, 71, 77, 70, 7, 29, 67, 221, 13, 46, 73, 24, 74, 71};
    static_assert(sizeof(order) / sizeof(order[0]) == 22);
    uint32_t c = 0;
    for (int t = 0; t < 22; ++t) {
        for (int i = 0; i < counts[t]; ++i) {
            // Each call continues from the previous value, starting at 0. The name goes in without
            // its terminator, so "eType" contributes 5 + 4 + 1 = 10 bytes.
            c = CRC32_Update(order[t][i].name, static_cast<int>(strlen(order[t][i].name)), c);
            const int32_t bits = order[t][i].bits;
            c = CRC32_Update(&bits, 4, c);
            // The hint is narrowed to one byte, so higher bits of it would not reach the checksum.
            const uint8_t hint = static_cast<uint8_t>(order[t][i].changeHints);
            c = CRC32_Update(&hint, 1, c);
        }
    }
    // The stored checksum covers the tables alone. The protocol number is added just for the
    // suffix below.
    EXPECT_EQ(baseline, c);

    // "version" gets a space and the protocol checksum in lower-case hexadecimal.
    const int32_t protocol = 2078;
    char expect[64];
    // Continues the table checksum over the four protocol bytes. Plain %x does not pad, so the
    // suffix can be shorter than eight digits.
    snprintf(expect, sizeof(expect), "VRN 1.0 %x", CRC32_Update(&protocol, 4, c));
    EXPECT_STREQ(Dvar_GetString(version), expect);

    // A console client platform hashes the bits in its byte order.
    {
        // In force until the end of the block, so the checksum has to be calculated inside it. On
        // a little-endian host a width of 26 is normally hashed as 1A 00 00 00, and for the
        // console as 00 00 00 1A.
        NetClientPlatform console(1);
        EXPECT_NE(Checksum(), baseline);
    }
    // With the guard gone the same call gives the baseline again, so the platform setting leaves
    // nothing behind in the tables.
    EXPECT_EQ(Checksum(), baseline);
}

TEST_F(NetFieldTables, DumpPrintsBannersAndTitles)
{
    NetPrintCapture print;
    NetProtoTest_Command("net_dumpnetfieldchanges");
    const std::string &text = print.Text();
    EXPECT_NE(text.find("NetField changes. format: field# : #changes\n"), std::string::npos);
    // The four spaces in front and the line break behind make each match exact: without them
    // "Entity State" and "Archived Entity" would both be found inside "Archived Entity State".
    for (const char *title : {"Entity State", "Archived Entity", "Archived Entity State", "Client State",
                              "Player State", "Objective", "HUD Elem"})
        EXPECT_NE(text.find(std::string("    ") + title + "\n--------------------\n"), std::string::npos) << title;
    EXPECT_EQ(print.Count("========================================\n"), 10);
}

} // namespace
