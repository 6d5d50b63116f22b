// The client game's destructibles against the server's: a client-game stand-in (a client entity
// record and the client calls) reads the game-state block and the hit events the server made and
// its pieces end in the server's stages; the event buffer, the destroyed-base flag, the stage
// breaking order and the server's input that must not reach past the records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_event_numbers.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_destructible_break.h"
#include "cgame/cg_services_entities.h"
#include "game/g_destructible_damage.h"
#include "game/g_destructible_test_support.h"
#include "game/g_means_of_death.h"
#include "qcommon/msg.h"
#include "support/engine_env.h"
#include "xanim/xmodel.h"

namespace {

constexpr int kLocal = 0;

// Three pieces of full health 100, each with stages ending at 1.0, 0.5 and 0, and a client pool.
class ClientDestructibleTest : public DestructibleEntityTest {
protected:
    void SetUp() override
    {
        DestructibleEntityTest::SetUp();
        UseThreeStagedPieces();
        CG_InitDestructibles(kLocal);
    }
    void TearDown() override
    {
        CG_ProcessDestructibleEvents();
        CG_InitDestructibles(kLocal);
        DestructibleEntityTest::TearDown();
    }
    // The client's view of a server entity.
    static centity_t ClientEntityOf(int number)
    {
        centity_t cent = {};
        cent.nextState.number = number;
        cent.nextState.eType = ET_SCRIPTMOVER;
        cent.nextState.lerp.eFlags = 0x20000;
        return cent;
    }
    static int Stage(const Destructible *record, int piece)
    {
        return Destructible_GetStage(record->ddef, piece, record->pieceArray[piece].health);
    }
    static void ReadGameState(std::vector<uint8_t> bytes)
    {
        msg_t msg;
        MSG_InitReadOnly(&msg, bytes.data(), static_cast<int>(bytes.size()));
        CG_ParseDestructibleGameState(&msg, kLocal);
    }

    const vec3_t m_point = {0.0f, 0.0f, 8.0f};
    const vec3_t m_dir = {1.0f, 0.0f, 0.0f};
    const Weapon m_noWeapon = {};
};

TEST_F(ClientDestructibleTest, ServerGameStateAndHitEventsBringTheClientPiecesToTheServersStages)
{
    game_entity_t *ent = SpawnCrate();
    ASSERT_NE(ent->destructible, nullptr);
    DamagePiece(ent, 1, 60, m_point, m_dir, MOD_RIFLE_BULLET, false, DESTRUCTIBLE_NO_EXCLUDED_PIECE, nullptr, 0,
                m_noWeapon);
    ASSERT_EQ(Stage(ent->destructible, 1), 2);

    // A connecting client: the game state carries the damaged crate.
    uint8_t buffer[512];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    Destructible_WriteGameState(&msg);
    msg_t read;
    MSG_InitReadOnly(&read, buffer, msg.cursize);
    CG_ParseDestructibleGameState(&read, kLocal);
    EXPECT_EQ(CG_DestructibleGameStateCount(kLocal), 1);

    centity_t cent = ClientEntityOf(ent->s.number);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    Destructible *client = cent.destructible;
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->pieceArray[1].health, ent->destructible->pieceArray[1].health);
    EXPECT_EQ(CG_DestructibleGameStateCount(kLocal), 0) << "the record is used once";
    // A second model update keeps the healths.
    DObjModel models[1] = {};
    CG_DestructibleUpdateEntity(&cent, models, kLocal);
    EXPECT_EQ(client->pieceArray[1].health, 40);

    // A bullet destroys piece 2 on the server; its hit event reaches the client in the frame.
    DamagePiece(ent, 2, 101, m_point, m_dir, MOD_RIFLE_BULLET, false, DESTRUCTIBLE_NO_EXCLUDED_PIECE, nullptr, 0,
                m_noWeapon);
    Destructible_BulletHitEvent(ent, m_point, m_dir, MOD_RIFLE_BULLET);
    const game_entity_t *event = LastDestructibleEvent(ent, EV_DESTRUCTIBLE_BULLET_HIT);
    ASSERT_NE(event, nullptr);
    CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_BULLET_HIT, &event->s, true);
    EXPECT_EQ(Stage(client, 2), 0) << "queued until the frame drains the buffer";
    CG_ProcessDestructibleEvents();
    EXPECT_EQ(CG_DestructibleEventCount(), 0);
    for (int piece = 0; piece < 3; ++piece)
        EXPECT_EQ(Stage(client, piece), Stage(ent->destructible, piece)) << "piece " << piece;
    // Piece 2's bone hides on the client as on the server.
    EXPECT_EQ(memcmp(cent.hidePartBits, ent->s.partBits, sizeof(cent.hidePartBits)), 0);
}

TEST_F(ClientDestructibleTest, AHitEventNeverRaisesAPiecesHealth)
{
    game_entity_t *ent = SpawnCrate();
    centity_t cent = ClientEntityOf(ent->s.number);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    cent.destructible->pieceArray[1].health = -1;
    Destructible_BulletHitEvent(ent, m_point, m_dir, MOD_RIFLE_BULLET);
    const game_entity_t *event = LastDestructibleEvent(ent, EV_DESTRUCTIBLE_BULLET_HIT);
    ASSERT_NE(event, nullptr);
    CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_BULLET_HIT, &event->s, false);
    EXPECT_EQ(cent.destructible->pieceArray[1].health, -1);
    EXPECT_EQ(cent.destructible->pieceArray[0].health, 100);
}

TEST_F(ClientDestructibleTest, TheTwoHundredFiftySeventhEventOfAFrameIsDroppedWithADump)
{
    entity_state_t es = {};
    es.otherEntityNum = 5;
    EnginePrintCapture prints;
    for (int i = 0; i < CG_DESTRUCTIBLE_EVENTS; ++i)
        CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_BULLET_HIT, &es, true);
    EXPECT_FALSE(prints.Saw("buffer full"));
    CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_BULLET_HIT, &es, true);
    EXPECT_EQ(CG_DestructibleEventCount(), CG_DESTRUCTIBLE_EVENTS);
    const std::string text = prints.Text();
    EXPECT_NE(text.find("CG_DestructibleHitEvent: Destructible events buffer full.\n"), std::string::npos);
    // Each line is a warning of its own.
    EXPECT_NE(text.find("***DESTRUCTIBLE EVENT INFO DUMP BEGIN***\n^3NUM DESTRUCTIBLE EVENTS: 256\n^3Event 0:\n"
                        "^3\tDestructible HITEVENT.\n"),
              std::string::npos);
    EXPECT_EQ(prints.Count("\tDestructible HITEVENT.\n"), 256);
    EXPECT_NE(text.find("Event 255:\n^3\tDestructible HITEVENT.\n^3***DESTRUCTIBLE EVENT INFO DUMP END***\n"),
              std::string::npos);
    CG_ProcessDestructibleEvents();
    EXPECT_EQ(CG_DestructibleEventCount(), 0);
}

TEST_F(ClientDestructibleTest, AnEntityWithTheDestroyedBaseFlagStartsWithEveryPieceDestroyed)
{
    m_def.pristineModel = m_def.model;
    centity_t cent = ClientEntityOf(30);
    cent.nextState.lerp.eFlags2 = 0x8000000;
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    for (int piece = 0; piece < 3; ++piece)
        EXPECT_EQ(cent.destructible->pieceArray[piece].health, -1);
    EXPECT_FALSE(cent.destructible->flags & DESTRUCTIBLE_FLAG_PRISTINE);

    centity_t whole = ClientEntityOf(31);
    CG_SpawnClientDestructible(&whole, &m_def, kLocal);
    EXPECT_TRUE(whole.destructible->flags & DESTRUCTIBLE_FLAG_PRISTINE);
    EXPECT_EQ(whole.hidePartBits[0], 0u) << "the pristine model hides nothing";
    EXPECT_EQ(CG_DestructibleCount(kLocal), 2);
}

TEST_F(ClientDestructibleTest, StageZeroStraightToDestroyedBreaksEveryStageInOrder)
{
    XModel debris[4] = {};
    const char *names[] = {"debris_s0", "debris_s1", "debris_s2", "debris_s3"};
    DestructiblePiece &piece = m_pieces[1];
    const float thresholds[] = {1.0f, 0.75f, 0.5f, 0.25f};
    for (int s = 0; s < 4; ++s) {
        piece.stages[s].showBone = static_cast<uint16_t>(m_upper);
        piece.stages[s].breakHealth = thresholds[s];
        debris[s].name = names[s];
        piece.stages[s].spawnModel[0] = &debris[s];
    }
    centity_t cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    EnginePrintCapture prints;
    EXPECT_TRUE(CG_DestructibleSetPieceHealth(&cent, m_dir, m_point, 1, -1, -101, MOD_EXPLOSIVE, true, true));
    const std::string text = prints.Text();
    size_t at = 0;
    for (const char *name : names) {
        at = text.find(std::string("Spawn model ") + name + " for destructible crate doesn't have physPreset.", at);
        EXPECT_NE(at, std::string::npos) << name;
    }
    EXPECT_EQ(Stage(cent.destructible, 1), DESTRUCTIBLE_DESTROYED_STAGE);
    // Nothing more breaks once destroyed.
    prints.Clear();
    EXPECT_FALSE(CG_DestructibleSetPieceHealth(&cent, m_dir, m_point, 1, -1, 0, MOD_EXPLOSIVE, true, true));
    EXPECT_FALSE(prints.Saw("Spawn model"));
}

// The server's block is outside input: records past 32, pieces past a record's 32 and a short
// message are read without writing past the records.
TEST_F(ClientDestructibleTest, GameStateBlockStopsAtTheRecordsAndClipsPieceCounts)
{
    struct Case {
        const char *what;
        int records;
        int pieces;
        bool truncate;
        int expected;
    };
    const Case cases[] = {
        {"forty records", 40, 3, false, DESTRUCTIBLE_GAMESTATE_MAX},
        {"255 pieces a record", 2, 255, false, 2},
        {"cut in a record", 3, 3, true, 2},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes;
        auto put16 = [&bytes](int v) {
            bytes.push_back(static_cast<uint8_t>(v));
            bytes.push_back(static_cast<uint8_t>(v >> 8));
        };
        for (int r = 0; r < c.records; ++r) {
            put16(100 + r);
            bytes.push_back(static_cast<uint8_t>(c.pieces));
            for (int p = 0; p < c.pieces; ++p)
                put16(7);
        }
        if (c.truncate)
            bytes.resize(bytes.size() - 3);
        else
            put16(DESTRUCTIBLE_FREE_ENTNUM);
        ReadGameState(bytes);
        EXPECT_EQ(CG_DestructibleGameStateCount(kLocal), c.expected) << c.what;
    }
    // A record with more pieces than the definition gives only the definition's pieces.
    centity_t cent = ClientEntityOf(101);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    for (int piece = 0; piece < 3; ++piece)
        EXPECT_EQ(cent.destructible->pieceArray[piece].health, 7);
}

TEST_F(ClientDestructibleTest, HitEventsNamingNoRecordOrNoStageChangeNothing)
{
    centity_t cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    entity_state_t es = {};
    const int16_t numbers[] = {-1, DESTRUCTIBLE_FREE_ENTNUM, 32000, 29};
    for (int16_t number : numbers) {
        es.otherEntityNum = number;
        es.lerp.u.anonymous.data[0] = -1;
        CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_EXPLOSION_HIT, &es, false);
    }
    // Stage bits 7 on every piece name no stage.
    es.otherEntityNum = 30;
    es.lerp.u.anonymous.data[0] = 0777;
    CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_EXPLOSION_HIT, &es, false);
    for (int piece = 0; piece < 3; ++piece)
        EXPECT_EQ(cent.destructible->pieceArray[piece].health, 100);
    // Stage 5 on piece 1 from an explosion at the entity's own origin points up and destroys it.
    es.lerp.u.anonymous.data[0] = 5 << 3;
    CG_DestructibleHitEvent(kLocal, EV_DESTRUCTIBLE_EXPLOSION_HIT, &es, false);
    EXPECT_EQ(cent.destructible->pieceArray[1].health, -1);
}

// The demo block restores the healths of the records that still match; an entry naming another
// entity, a piece count of its own or an index past the pool is read past and dropped.
TEST_F(ClientDestructibleTest, TheDemoBlockRestoresMatchingRecordsAndDropsTheRest)
{
    m_pieces[1].hideBones[0] = 0x40000000u;
    centity_t first = ClientEntityOf(30);
    centity_t second = ClientEntityOf(31);
    CG_SpawnClientDestructible(&first, &m_def, kLocal);
    CG_SpawnClientDestructible(&second, &m_def, kLocal);
    // Pieces 1 and 2 share the second bone: with both destroyed it is hidden.
    first.destructible->pieceArray[1].health = -1;
    first.destructible->pieceArray[2].health = -1;
    second.destructible->pieceArray[2].health = 20;
    uint8_t buffer[256];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    CG_WriteDestructibleDemoState(&msg, kLocal);
    first.destructible->pieceArray[1].health = 100;
    first.destructible->pieceArray[2].health = 100;
    second.destructible->pieceArray[2].health = 100;
    first.destructible->flags |= DESTRUCTIBLE_FLAG_HAS_PHYSICS;
    msg_t read;
    MSG_InitReadOnly(&read, buffer, msg.cursize);
    CG_ReadDestructibleDemoState(&read, kLocal);
    EXPECT_FALSE(read.overflowed);
    EXPECT_EQ(first.destructible->pieceArray[1].health, -1);
    EXPECT_EQ(second.destructible->pieceArray[2].health, 20);
    EXPECT_FALSE(first.destructible->flags & DESTRUCTIBLE_FLAG_HAS_PHYSICS);
    EXPECT_EQ(first.hidePartBits[0], 0x40000000u) << "the second bone hidden again";

    // Entries that match nothing, then one that matches record 1 (entity 31).
    std::vector<uint8_t> bytes;
    auto put16 = [&bytes](int v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    const int entries[][3] = {{30, 5000, 3}, {30, -2, 3}, {99, 0, 3}, {30, 0, 2}, {31, 1, 3}};
    for (const auto &entry : entries) {
        put16(entry[0]);
        put16(entry[1]);
        bytes.push_back(static_cast<uint8_t>(entry[2]));
        for (int p = 0; p < entry[2]; ++p)
            put16(5);
    }
    put16(DESTRUCTIBLE_FREE_ENTNUM);
    MSG_InitReadOnly(&read, bytes.data(), static_cast<int>(bytes.size()));
    CG_ReadDestructibleDemoState(&read, kLocal);
    EXPECT_EQ(first.destructible->pieceArray[0].health, 100);
    EXPECT_EQ(second.destructible->pieceArray[0].health, 5);
    EXPECT_EQ(second.destructible->pieceArray[2].health, 5);
}

TEST_F(ClientDestructibleTest, ADisabledLabelSkipsItsPiecesAtTheModelUpdateUntilAllAreEnabled)
{
    m_pieces[0].pieceLabel = static_cast<uint16_t>(m_upper);
    CG_DestructibleDisablePieceLabel(kLocal, m_upper);
    CG_DestructibleDisablePieceLabel(kLocal, m_upper);
    centity_t cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    DObjModel models[1] = {};
    CG_DestructibleUpdateEntity(&cent, models, kLocal);
    EXPECT_EQ(models[0].model, nullptr) << "the base piece is skipped";
    CG_DestructibleEnableAllPieces(kLocal);
    CG_DestructibleUpdateEntity(&cent, models, kLocal);
    EXPECT_EQ(models[0].model, m_def.model);
}

// Entry 0 holds the spawn's stages at client time 0, so the first insert finds it and only resets
// it; the later ones fill entries 1 to 4. Applying a time takes the last entry before it.
TEST_F(ClientDestructibleTest, TheStageHistoryKeepsTheLatestFourChangesAndRestoresTheStagesBeforeATime)
{
    centity_t cent = ClientEntityOf(30);
    CG_SpawnClientDestructible(&cent, &m_def, kLocal);
    Destructible *record = cent.destructible;
    // Piece 1 at stage n is bits n << 3.
    for (int i = 1; i <= 6; ++i) {
        const uint32_t bits[3] = {static_cast<uint32_t>((i % 3) << 3), 0, 0};
        CG_DestructibleHistoryInsert(record, bits, 100 * i, false);
    }
    EXPECT_TRUE(record->historyDirty);
    EXPECT_EQ(record->history[0].time, 1);
    EXPECT_EQ(record->history[4].time, 600) << "the sixth pushed the oldest out";
    EXPECT_EQ(record->history[1].time, 300);
    CG_DestructibleHistoryApply(&cent, record, 450);
    EXPECT_EQ(Stage(record, 1), 1) << "the entry of time 400";
    CG_DestructibleHistoryApply(&cent, record, 250);
    EXPECT_EQ(Stage(record, 1), 0) << "only entry 0 before it: zero bits, full health";
    // An entity flagged destroyed in its state ends destroyed whatever the entry.
    cent.nextState.lerp.eFlags2 = 0x8;
    CG_DestructibleHistoryApply(&cent, record, 250);
    EXPECT_EQ(record->pieceArray[0].health, -1);
}

} // namespace
