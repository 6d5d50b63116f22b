// Client, actor and match states, HUD-element arrays and the reliable command text store.
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "game/actor_state.h"
#include "game/g_client_state.h"
#include "game/g_hudelem.h"
#include "game/g_match_state.h"
#include "qcommon/netfields_test_support.h"
#include "support/cg_quickprint_run.h"

namespace {

// Delta-encodes game-state records into a message, reads them back against the same baseline and
// compares the two structs byte for byte. The fixture supplies a message and a snapshot write info
// to each of its tests; writers append to the message, StartReading hands it to the readers, and
// Restart begins it anew between parts of one test. Wherever records are numbered, writer and
// reader both reset their last referenced entity before the first one, because numbers are coded
// relative to it. Other tests pin the field tables, exact bit costs, the quick-print log, the
// reliable command store and how the readers handle random bytes.
constexpr int kTime = 50000;

// GoogleTest builds a new fixture for each test, so neither message contents nor write info carry
// over from one test to the next.
class RecordDelta : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        info = {};
    }
    NetFieldsMessage m;
    SnapshotWriteInfo info;
};

TEST(RecordFieldTables, DescriptorsCarryTheRecordTables)
{
    struct Row {
        int type;
        const NetField *table;
        int count;
    } rows[] = {
        {NET_FIELD_TYPE_CLIENT_STATE, clientStateFields, 67}, {NET_FIELD_TYPE_ACTOR_STATE, actorStateFields, 24},
        {NET_FIELD_TYPE_PLAYER_STATE, playerStateFields, 221}, {NET_FIELD_TYPE_OBJECTIVE, objectiveFields, 13},
        {NET_FIELD_TYPE_HUDELEM, hudElemFields, 46},          {NET_FIELD_TYPE_MATCH_STATE, matchStateFields, 29},
    };
    // Comparing the array pointer demands the very table, not an equal copy. The counts are
    // pinned, so adding or dropping a field means updating them here. Only the player state is
    // expected to have bit-field rows.
    for (const Row &r : rows) {
        const NetFieldDescriptor *d = MSG_GetFieldList(r.type, false);
        EXPECT_EQ(d->array, r.table) << d->name;
        EXPECT_EQ(d->count, r.count) << d->name;
        EXPECT_EQ(d->bitFields.count, r.type == NET_FIELD_TYPE_PLAYER_STATE ? 146 : 0) << d->name;
    }
    const NetFieldBitFields &ps = MSG_GetFieldList(NET_FIELD_TYPE_PLAYER_STATE, false)->bitFields;
    // One bit per field in 32-bit words: 221 player fields need 7 words, as 6 words cover only
    // 192.
    EXPECT_EQ(ps.rowSize, 7);
    EXPECT_EQ(ps.rowIndexBits, 5);
    // The first rows: commandTime with weaponIdleTime, then five fields of the unpredictable ring.
    EXPECT_EQ(ps.rows[0], (1u << 0) | (1u << 10));
    // Rows lie end to end, so row 1 starts at index 7 and this is its second word. Bit 0 there
    // stands for field 32 and bit 29 for field 61; bit 19 of the third word below is field 83.
    EXPECT_EQ(ps.rows[7 + 1], (1u << 0) | (1u << 10) | (1u << 18) | (1u << 29));
    EXPECT_EQ(ps.rows[7 + 2], 1u << 19);

    // The names are the member paths, hashed by the checksum.
    EXPECT_STREQ(matchStateFields[1].name, "unarchivedState.teamScores[TEAM_ALLIES]");
    EXPECT_EQ(matchStateFields[1].bits, -21);
    EXPECT_STREQ(matchStateFields[1].bitsText, "SCORE_BITS");
    // The name array is split over several table entries, so the entry's offset must include the
    // position within the array.
    EXPECT_STREQ(clientStateFields[21].name, "name[4]");
    EXPECT_EQ(clientStateFields[21].offset, static_cast<int>(offsetof(client_state_t, name) + 4));
    EXPECT_STREQ(actorStateFields[0].name, "entityNum");
    // HUD positions travel as whole numbers.
    EXPECT_EQ(hudElemFields[8].bits, MSG_FIELD_ORIGINX);
    EXPECT_EQ(hudElemFields[5].bits, MSG_FIELD_ORIGINY);
    EXPECT_EQ(hudElemFields[14].bits, MSG_FIELD_ORIGINZ);
}

TEST_F(RecordDelta, ClientStatesGoAsNumberedRecordsOfAList)
{
    client_state_t a = {};
    a.clientIndex = 4;
    a.team = TEAM_AXIS;
    I_strlcpy(a.name, "Sergeant", sizeof(a.name));
    a.score.score = -1234;
    a.maxSprintTimeMultiplier = 1.5f;
    client_state_t b = a;
    b.clientIndex = 9;
    b.score.kills = 7;

    // First sending: against zeros, forced even if all zero.
    client_state_t empty = {};
    empty.clientIndex = 2;
    // The records that follow have rising numbers 2, 4, 9 and 12, each coded against the one
    // before.
    MSG_ClearLastReferencedEntity(&m.out);
    MSG_WriteDeltaClient(&info, &m.out, kTime, nullptr, &empty, true);
    MSG_WriteDeltaClient(&info, &m.out, kTime, nullptr, &a, true);
    MSG_WriteDeltaClient(&info, &m.out, kTime, &a, &b, false);
    client_state_t left = a;
    left.clientIndex = 12;
    // A null target writes a removal: the record carries its number but no fields, and the reader
    // reports it by returning 1 instead of 0.
    MSG_WriteDeltaClient(&info, &m.out, kTime, &left, nullptr, false);
    // A 0 bit ends the list. Each record begins with a 1 bit, which the reading loop consumes
    // before the number.
    MSG_WriteBit0(&m.out);
    EXPECT_EQ(info.profileType, SNAPSHOT_PROFILE_CLIENT_STATE);

    msg_t *in = m.StartReading();
    MSG_ClearLastReferencedEntity(in);
    client_state_t out[3] = {};
    // Each baseline must equal the one its record was written against, since unchanged fields are
    // taken from it.
    const client_state_t *bases[] = {nullptr, nullptr, &a};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(MSG_ReadBit(in), 1);
        const int number = MSG_ReadEntityIndex(in, 5);
        EXPECT_EQ(MSG_ReadDeltaClient(in, kTime, bases[i], &out[i], number), 0);
    }
    EXPECT_EQ(0, memcmp(&out[0], &empty, sizeof(empty)));
    EXPECT_EQ(0, memcmp(&out[1], &a, sizeof(a)));
    EXPECT_EQ(0, memcmp(&out[2], &b, sizeof(b)));
    ASSERT_EQ(MSG_ReadBit(in), 1);
    const int removed = MSG_ReadEntityIndex(in, 5);
    EXPECT_EQ(removed, 12);
    client_state_t gone;
    EXPECT_EQ(MSG_ReadDeltaClient(in, kTime, &left, &gone, removed), 1);
    EXPECT_EQ(MSG_ReadBit(in), 0);
    EXPECT_FALSE(in->overflowed);

    // Unchanged and not forced: nothing at all.
    m.Restart();
    MSG_ClearLastReferencedEntity(&m.out);
    MSG_WriteDeltaClient(&info, &m.out, kTime, &a, &a, false);
    EXPECT_EQ(m.Bits(), 0);
}

TEST_F(RecordDelta, ActorStatesRoundTripWithThreeBitSkips)
{
    actorState_t a = {};
    a.actorIndex = 31;
    a.entityNum = 600;
    a.attachTagIndex[5] = 12;
    I_strlcpy(a.name, "zombie_dog", sizeof(a.name));
    a.animScriptedAnim = 900;
    MSG_ClearLastReferencedEntity(&m.out);
    MSG_WriteDeltaActorState(&info, &m.out, kTime, nullptr, &a, true);
    EXPECT_EQ(info.profileType, SNAPSHOT_PROFILE_ACTOR_STATE);
    msg_t *in = m.StartReading();
    MSG_ClearLastReferencedEntity(in);
    ASSERT_EQ(MSG_ReadBit(in), 1);
    // Deliberately not zeroed: the whole-struct comparison below holds only if the reader fills in
    // every byte, including fields that were not sent.
    actorState_t out;
    // The number is read while the arguments are evaluated, so it leaves the message before the
    // record body does, as the format requires.
    EXPECT_EQ(MSG_ReadDeltaActorState(in, kTime, nullptr, &out, MSG_ReadEntityIndex(in, 5)), 0);
    EXPECT_EQ(0, memcmp(&out, &a, sizeof(a)));
}

TEST_F(RecordDelta, MatchStateIsAlwaysRecordZero)
{
    match_state_t from = {};
    from.unarchivedState.teamScores[TEAM_ALLIES] = 10;
    match_state_t to = from;

    // No change: the number bit, not removed, no change.
    MSG_ClearLastReferencedEntity(&m.out);
    MSG_WriteDeltaMatchState(&info, &m.out, kTime, &from, &to);
    EXPECT_EQ(info.profileType, SNAPSHOT_PROFILE_MATCH_STATE);
    // Unlike client and actor records, the match state has no leading list bit, which is why three
    // bits are enough.
    EXPECT_EQ(m.Bits(), 3);
    m.StartReading();
    EXPECT_EQ(m.ReadPattern(3), "100");

    to.unarchivedState.teamScores[TEAM_EIGHT] = -70000;
    to.archivedState.worldFields[7] = 0xDEADBEEFu;
    to.unarchivedState.sideHasMeat = 2;
    m.Restart();
    MSG_ClearLastReferencedEntity(&m.out);
    MSG_WriteDeltaMatchState(&info, &m.out, kTime, &from, &to);
    msg_t *in = m.StartReading();
    MSG_ClearLastReferencedEntity(in);
    match_state_t out;
    MSG_ReadDeltaMatchState(in, kTime, &from, &out);
    EXPECT_FALSE(in->overflowed);
    EXPECT_EQ(0, memcmp(&out, &to, sizeof(to)));

    // Any other record number is corrupt.
    uint8_t bad[] = {0x00, 0x00};
    msg_t corrupt;
    MSG_InitReadOnly(&corrupt, bad, sizeof(bad));
    MSG_BeginReading(&corrupt);
    // The number is relative to this reference, so presetting it to 4 makes the message name a
    // record other than zero. The reader returns nothing; the overflowed flag is its only error
    // signal here.
    corrupt.lastEntityRef = 4;
    bad[0] = 1;
    MSG_ReadDeltaMatchState(&corrupt, kTime, &from, &out);
    EXPECT_TRUE(corrupt.overflowed);
}

hudelem_t TextElem(float x, uint16_t text);

// The quick packet inspection notes the size of every client, actor and HUD record it writes in
// the quick-print log; archive writes and an inspection turned off note nothing.
TEST_F(RecordDelta, QuickInspectionNotesEachRecordsBitsInTheQuickPrintLog)
{
    const dvar_t *quick = EngineEnv_SetInt("sv_debugPacketContentsQuick", 1);
    // The log must start empty, because the expected text is matched from its first character.
    QuickPrintTest_Discard();
    client_state_t client = {};
    client.clientIndex = 4;
    client.score.kills = 7;
    MSG_ClearLastReferencedEntity(&m.out);
    MSG_WriteDeltaClient(&info, &m.out, kTime, nullptr, &client, true);
    // Bits() is a running total for the message, so the actor's size is the difference between two
    // readings.
    const int clientBits = m.Bits();
    actorState_t actor = {};
    actor.actorIndex = 6;
    actor.entityNum = 600;
    MSG_WriteDeltaActorState(&info, &m.out, kTime, nullptr, &actor, true);
    const int actorBits = m.Bits() - clientBits;
    hudelem_t from[MAX_HUDELEMS] = {};
    hudelem_t to[MAX_HUDELEMS] = {};
    to[0] = TextElem(10.0f, 3);
    to[1] = to[0];
    // Comparing the array with itself gives two unchanged elements at 6 bits each, which makes
    // these log lines predictable. The second call sends real changes, whose sizes are not pinned.
    MSG_WriteDeltaHudElems(&info, &m.out, kTime, to, to, MAX_HUDELEMS);
    MSG_WriteDeltaHudElems(&info, &m.out, kTime, from, to, MAX_HUDELEMS);
    const std::string expected = "Client 4 delta " + std::to_string(clientBits) + " bits\n" + "Actor 6 delta " +
                                 std::to_string(actorBits) + " bits entity 600\n" +
                                 "Hudelem 6 bits\nHudelem 6 bits\n";
    std::string noted(quickPrint.buffer, quickPrint.used);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(0u, noted.rfind(expected, 0)) << noted;
    const std::string hudLines = noted.substr(expected.size());
    EXPECT_EQ(0u, hudLines.rfind("Hudelem ", 0)) << hudLines;
    EXPECT_NE(std::string::npos, hudLines.find("\nHudelem ")) << hudLines;

    // Nothing below may move this mark. First archiving is on with the inspection still enabled,
    // then archiving is off with the inspection disabled, so each condition is shown to silence
    // the log by itself.
    const int used = quickPrint.used;
    info.archived = true;
    MSG_ClearLastReferencedEntity(&m.out);
    MSG_WriteDeltaClient(&info, &m.out, kTime, nullptr, &client, true);
    MSG_WriteDeltaHudElems(&info, &m.out, kTime, from, to, MAX_HUDELEMS);
    info.archived = false;
    EngineEnv_SetDvar(quick, 0);
    MSG_WriteDeltaActorState(&info, &m.out, kTime, nullptr, &actor, true);
    EXPECT_EQ(used, quickPrint.used);
    QuickPrintTest_Discard();
}

hudelem_t TextElem(float x, uint16_t text)
{
    // A zeroed element counts as a free slot; setting the type below puts it in use. Zeroing also
    // keeps unset members equal in byte comparisons.
    hudelem_t e = {};
    e.type = HE_TYPE_TEXT;
    e.x = x;
    e.fontScale = 1.0f;
    e.color.rgba = 0xFFFFFFFFu;
    e.text = text;
    e.alignOrg = 0x9; // centre, bottom
    return e;
}

TEST_F(RecordDelta, HudElemsSendTheLeadingElementsInUse)
{
    hudelem_t from[MAX_HUDELEMS] = {};
    hudelem_t to[MAX_HUDELEMS] = {};
    to[0] = TextElem(10.0f, 3);
    to[1] = TextElem(-200.0f, 4);
    to[3] = TextElem(5.0f, 5); // after a free slot: not sent
    MSG_WriteDeltaHudElems(&info, &m.out, kTime, from, to, MAX_HUDELEMS);
    msg_t *in = m.StartReading();
    // The array opens with a 5-bit count of elements. It is 2 here because counting stops at the
    // zeroed third slot, although the fourth is filled.
    EXPECT_EQ(MSG_ReadBits(in, 5), 2);

    hudelem_t out[MAX_HUDELEMS] = {};
    out[2] = TextElem(1.0f, 1); // receiver's stale elements from the third on are cleared
    out[3] = TextElem(2.0f, 2);
    hudelem_t base[MAX_HUDELEMS];
    // Writer and reader share this baseline, which has the stale elements in slots 2 and 3. They
    // must come out zeroed although no data is sent for them.
    memcpy(base, out, sizeof(base));
    m.Restart();
    MSG_WriteDeltaHudElems(&info, &m.out, kTime, base, to, MAX_HUDELEMS);
    in = m.StartReading();
    MSG_ReadDeltaHudElems(in, kTime, base, out, MAX_HUDELEMS);
    EXPECT_FALSE(in->overflowed);
    EXPECT_EQ(0, memcmp(&out[0], &to[0], sizeof(hudelem_t)));
    EXPECT_EQ(0, memcmp(&out[1], &to[1], sizeof(hudelem_t)));
    const hudelem_t zero = {};
    EXPECT_EQ(0, memcmp(&out[2], &zero, sizeof(hudelem_t)));
    EXPECT_EQ(0, memcmp(&out[3], &zero, sizeof(hudelem_t)));

    // An element that did not change costs its 6-bit count of zero.
    m.Restart();
    MSG_WriteDeltaHudElems(&info, &m.out, kTime, to, to, MAX_HUDELEMS);
    // The 5-bit count plus two unchanged elements makes 17 bits; the element behind the free slot
    // adds nothing.
    EXPECT_EQ(m.Bits(), 5 + 6 + 6);
}

TEST_F(RecordDelta, ReliableCommandTextsWrapAndAreCleaned)
{
    char store[32];
    char *slot = nullptr;
    int position = 0;
    MSG_WriteReliableCommandToBuffer("say 100% \x92ok\x92", &slot, store, sizeof(store), &position);
    // Cleaning swaps one character for one: the percent sign becomes a full stop and byte 0x92 a
    // plain apostrophe. The 13 characters and their terminator put the next position at 14.
    EXPECT_STREQ(slot, "say 100. 'ok'");
    EXPECT_EQ(slot, store);
    EXPECT_EQ(position, 14);

    // 14 + 18 reaches the end: the text starts over at the front.
    MSG_WriteReliableCommandToBuffer("cmd abcdefghijklmn", &slot, store, sizeof(store), &position);
    // The terminator needs a 33rd byte, so the text cannot follow the first one. Slots point into
    // the store, so wrapping overwrites the text an earlier slot referred to.
    EXPECT_EQ(slot, store);
    EXPECT_STREQ(slot, "cmd abcdefghijklmn");
    EXPECT_EQ(position, 19);

    {
        NetPrintCapture print;
        MSG_WriteReliableCommandToBuffer("", &slot, store, sizeof(store), &position);
        EXPECT_TRUE(print.Saw("WARNING: Empty reliable command\n"));
        // Despite the warning an empty text is still stored, taking one byte for its terminator.
        EXPECT_EQ(slot, store + 19);
        EXPECT_EQ(position, 20);
    }

    // A text longer than the whole store keeps what fits, inside it.
    const std::string longText(100, 'x');
    MSG_WriteReliableCommandToBuffer(longText.c_str(), &slot, store, sizeof(store), &position);
    EXPECT_EQ(slot, store);
    // 31 of the 100 characters are kept, leaving the last byte of the store for the terminator.
    EXPECT_EQ(strlen(slot), sizeof(store) - 1);
}

// Whatever arrives, the readers stop at the end of the message without asserting.
TEST_F(RecordDelta, RandomBytesNeverRunPastTheMessage)
{
    // The fixed seed and plain modulo arithmetic give the same byte sequences on every run, so a
    // failing round can be repeated.
    std::mt19937 rng(124u);
    NetPrintCapture quiet;
    for (int round = 0; round < 300; ++round) {
        const int size = 1 + static_cast<int>(rng() % 80);
        uint8_t bytes[80];
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(rng());
        msg_t msg;
        MSG_InitReadOnly(&msg, bytes, size);
        MSG_BeginReading(&msg);
        MSG_ClearLastReferencedEntity(&msg);
        // Static, and used as both baseline and output, so whatever one round decodes becomes the
        // baseline of the next HUD round.
        static hudelem_t hud[MAX_HUDELEMS];
        client_state_t client;
        actorState_t actor;
        match_state_t match;
        switch (round % 4) {
        case 0:
            MSG_ReadDeltaHudElems(&msg, kTime, hud, hud, MAX_HUDELEMS);
            break;
        case 1:
            // Numbers from 0 to 31 cover the range of the 5-bit index used in the list tests.
            MSG_ReadDeltaClient(&msg, kTime, nullptr, &client, static_cast<int>(rng() % 32));
            break;
        case 2:
            MSG_ReadDeltaActorState(&msg, kTime, nullptr, &actor, static_cast<int>(rng() % 32));
            break;
        default:
            MSG_ReadDeltaMatchState(&msg, kTime, nullptr, &match);
            break;
        }
        EXPECT_LE(msg.readcount, size);
    }
}

} // namespace
