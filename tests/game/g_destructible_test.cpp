/*
 * Exercises the destructible pool and its arithmetic on hand-made definitions, with no entity or
 * model behind them. The stage tests turn health into a stage and back; the pool tests take
 * records, then check how they are packed into stage bits, written to a network message, handed
 * out again after a free, or rebuilt from a byte image of a saved state. Records made by the
 * fixture borrow piece arrays that the fixture owns, so a test has to detach those arrays before
 * the records go back to the pool.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/g_destructible.h"
#include "qcommon/com_error.h"
#include "qcommon/msg.h"
#include "universal/memfile.h"

namespace {

// Three pieces of full health 100 whose stages end at 1.0, 0.5 and 0 (bones are any nonzero
// handle: the arithmetic only asks whether a stage has one).
struct ThreeStageDef {
    DestructiblePiece pieces[3] = {};
    DestructibleDef def = {};
    // The definition points into the struct's own array, so an instance is used where it was
    // built: a copy would still refer to the pieces of the original.
    ThreeStageDef()
    {
        // Thresholds are fractions of full health. With 100 health, 1.0 keeps stage 0 for an
        // unhurt piece alone, 0.5 ends stage 1 at 50, and 0 lets stage 2 last down to health 0.
        const float thresholds[] = {1.0f, 0.5f, 0.0f};
        for (DestructiblePiece &piece : pieces) {
            piece.health = 100;
            piece.parentPiece = -1;
            for (int s = 0; s < 3; ++s) {
                // Stages past the third keep a zero bone from the initialiser, which is how the
                // stage count comes out as 3.
                piece.stages[s].showBone = static_cast<uint16_t>(10 + s);
                piece.stages[s].breakHealth = thresholds[s];
            }
        }
        def.name = "three";
        def.numPieces = 3;
        def.pieces = pieces;
    }
};

// A pool reset before and emptied after each test.
class DestructiblePoolTest : public testing::Test {
protected:
    void SetUp() override { Destructible_InitPool(); }
    void TearDown() override
    {
        for (Destructible *record : m_taken)
            Destructible_Free(record);
    }
    // Needs one health for each piece of the definition, since the loop indexes the list without
    // checking its length. The record is remembered so that TearDown returns it to the pool.
    Destructible *Take(DestructibleDef *def, int entNum, std::vector<int16_t> healths)
    {
        Destructible *record = Destructible_Alloc();
        m_taken.push_back(record);
        record->entNum = entNum;
        record->ddef = def;
        record->pieceCount = def->numPieces;
        // Growing a deque at its end leaves the existing elements in place, so piece pointers
        // handed to earlier records stay valid while more are taken.
        m_pieces.emplace_back(def->numPieces);
        for (int i = 0; i < def->numPieces; ++i)
            m_pieces.back()[i].health = healths[i];
        record->pieceArray = m_pieces.back().data();
        record->flags = DESTRUCTIBLE_FLAG_PIECES_INITIALISED;
        return record;
    }
    // Call this at the end of a test that used Take, before TearDown frees the records.
    void TearDownRecordArrays()
    {
        // Piece arrays here belong to the test, not the piece buffer.
        for (Destructible *record : m_taken)
            record->pieceArray = nullptr;
    }

    ThreeStageDef m_three;
    std::vector<Destructible *> m_taken;
    std::deque<std::vector<DestructiblePieceState>> m_pieces;
};

} // namespace

TEST(DestructibleStageTest, HealthGivesStage)
{
    ThreeStageDef three;
    struct Case {
        int piece;
        int health;
        int stage;
    };
    // A threshold belongs to the stage it ends: 50 of 100 is still stage 1 and 49 is stage 2. At
    // -1 an ordinary piece reports 5, the destroyed stage, while the base piece, index 0, stays in
    // its last real stage, 2.
    const Case cases[] = {
        {1, 100, 0}, {1, 99, 1}, {1, 50, 1}, {1, 49, 2}, {1, 0, 2}, {1, -1, 5}, {0, -1, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Destructible_GetStage(&three.def, c.piece, c.health), c.stage) << c.piece << " " << c.health;
    EXPECT_EQ(Destructible_GetNumStages(&three.def, 0), 3);

    // Two stages of 0.8 and 0.4 of 200: below the last threshold every piece is destroyed, and
    // -1 leaves the base piece in its last stage.
    DestructiblePiece two[2] = {};
    for (DestructiblePiece &piece : two) {
        piece.health = 200;
        piece.stages[0].showBone = 10;
        piece.stages[0].breakHealth = 0.8f;
        piece.stages[1].showBone = 11;
        piece.stages[1].breakHealth = 0.4f;
    }
    DestructibleDef def = {};
    def.numPieces = 2;
    def.pieces = two;
    // 160 of 200 is exactly 0.8 and 80 is exactly 0.4, so both still count for the stage they end.
    // 79 falls under the last threshold and gives 5 even for the base piece.
    EXPECT_EQ(Destructible_GetStage(&def, 1, 160), 0);
    EXPECT_EQ(Destructible_GetStage(&def, 1, 80), 1);
    EXPECT_EQ(Destructible_GetStage(&def, 0, 79), 5);
    EXPECT_EQ(Destructible_GetStage(&def, 1, -1), 5);
    EXPECT_EQ(Destructible_GetStage(&def, 0, -1), 1);
    // The way back from stage to health: stage 2 gives 79, one below the 80 where stage 1 ends;
    // stage 0 gives full health and the destroyed stage gives -1.
    EXPECT_EQ(Destructible_HealthForStageBits(2, &def, 1), 79);
    EXPECT_EQ(Destructible_HealthForStageBits(0, &def, 1), 200);
    EXPECT_EQ(Destructible_HealthForStageBits(5, &def, 1), -1);
}

TEST_F(DestructiblePoolTest, StageBitsPackThreeBitsAPiece)
{
    Destructible *record = Take(&m_three.def, 7, {100, 40, -1});
    uint32_t bits[3];
    Destructible_GetStageBits(record, bits);
    // Healths 100, 40 and -1 are stages 0, 2 and 5. Piece i sits at bit 3 * i, so the word is 16 +
    // 320 = 336.
    EXPECT_EQ(bits[0], (2u << 3) | (5u << 6));
    EXPECT_EQ(bits[1], 0u);
    TearDownRecordArrays();
}

TEST_F(DestructiblePoolTest, TheSixtyFifthRecordIsADropError)
{
    for (int i = 0; i < DESTRUCTIBLE_POOL_SIZE; ++i)
        Take(&m_three.def, i, {100, 100, 100});
    bool refused = false;
    try {
        Destructible_Alloc();
    } catch (const ComErrorUnwind &) {
        refused = std::string(Com_GetErrorMessage()) == "Ran out of destructibles Max is 64";
        // The error was caught here instead of by the engine, so its entered mark is cleared by
        // hand before going on.
        com_errorEntered = 0;
    }
    EXPECT_TRUE(refused) << Com_GetErrorMessage();
    // A freed record is the next one handed out.
    m_taken[5]->pieceArray = nullptr;
    // With the pool full, this is the sole free record, so the next allocation has to return it.
    // It is then in use again, and TearDown frees it once.
    Destructible_Free(m_taken[5]);
    EXPECT_EQ(Destructible_Alloc(), m_taken[5]);
    TearDownRecordArrays();
}

TEST_F(DestructiblePoolTest, GamestateHoldsTheFirstThirtyTwoDamaged)
{
    Take(&m_three.def, 100, {100, 100, 100}); // undamaged: not written
    for (int i = 0; i < 40; ++i)
        Take(&m_three.def, 200 + i, {100, 60, 100});
    uint8_t buffer[8192];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    Destructible_WriteGameState(&msg);
    MSG_BeginReading(&msg);
    std::vector<int> entities;
    // Each entry is a short entity number, a byte piece count and one short of health per piece;
    // ENTITYNUM_NONE in place of an entity number ends the list.
    for (int entNum = MSG_ReadShort(&msg); entNum != ENTITYNUM_NONE; entNum = MSG_ReadShort(&msg)) {
        // Bounds the loop should the end mark not turn up.
        ASSERT_LT(entities.size(), 40u);
        entities.push_back(entNum);
        ASSERT_EQ(MSG_ReadByte(&msg), 3);
        EXPECT_EQ(MSG_ReadShort(&msg), 100);
        EXPECT_EQ(MSG_ReadShort(&msg), 60);
        EXPECT_EQ(MSG_ReadShort(&msg), 100);
    }
    ASSERT_EQ(entities.size(), 32u);
    // Entities 200 to 231 are the first 32 damaged records in pool order. The undamaged record
    // ahead of them uses up none of the 32 places, and 232 to 239 are left out.
    EXPECT_EQ(entities.front(), 200);
    EXPECT_EQ(entities.back(), 231);
    TearDownRecordArrays();
}

namespace {

// A history state: the leading segment word, the count, then per record its index, the raw
// record, its piece count and the piece states.
struct HistoryStateWriter {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4, 0);
    // Appends the raw bytes of a value with no padding between values, so the order and exact
    // types of the Put calls are the file layout.
    template <class T> void Put(const T &value)
    {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    bool Load()
    {
        MemoryFile file;
        MemFile_InitForReading(&file, static_cast<int>(bytes.size()), bytes.data(), false);
        return Destructible_LoadHistoryState(&file);
    }
};

Destructible SavedRecord(int entNum, int pieceCount)
{
    Destructible record = {};
    record.entNum = entNum;
    record.pieceCount = pieceCount;
    record.flags = DESTRUCTIBLE_FLAG_PIECES_INITIALISED;
    record.burnStartTime = 1234;
    // Set to nonzero so that a restored 0 proves the loader cleared it.
    record.destructiblePoseID = 2;
    // Pointers of the saving game mean nothing here.
    record.ddef = reinterpret_cast<DestructibleDef *>(0x1234);
    record.pieceArray = reinterpret_cast<DestructiblePieceState *>(0x5678);
    return record;
}

} // namespace

TEST_F(DestructiblePoolTest, HistoryStateRestoresRecordsAndRefusesBadOnes)
{
    // Save indices count from 1, with 0 for no record: valid ones run from 1 to 64, and the record
    // stored below at pool index 3 is looked up as 4.
    EXPECT_EQ(Destructible_FromSaveIndex(0), nullptr);
    EXPECT_EQ(Destructible_FromSaveIndex(65), nullptr);
    HistoryStateWriter state;
    state.Put<int32_t>(1);
    state.Put<int32_t>(3);
    state.Put(SavedRecord(9, 2));
    state.Put<int32_t>(2);
    DestructiblePieceState pieces[2] = {};
    pieces[0].health = 70;
    pieces[1].health = -1;
    pieces[1].burnTime = 500;
    // A client's handles mean nothing in a saved state.
    pieces[0].xdollHandle = 200;
    pieces[1].breakEffectHandle = 77;
    pieces[1].burnEffectHandle = 78;
    state.Put(pieces);
    ASSERT_TRUE(state.Load());
    Destructible *record = Destructible_FromSaveIndex(4);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->entNum, 9);
    EXPECT_EQ(record->burnStartTime, 1234);
    EXPECT_EQ(record->destructiblePoseID, 0) << "client-side state is not restored";
    // The definition is found again from the config string on the next model update.
    EXPECT_EQ(record->ddef, nullptr);
    ASSERT_NE(record->pieceArray, nullptr);
    EXPECT_NE(record->pieceArray, reinterpret_cast<DestructiblePieceState *>(0x5678));
    EXPECT_EQ(record->pieceArray[0].health, 70);
    EXPECT_EQ(record->pieceArray[1].health, -1);
    EXPECT_EQ(record->pieceArray[1].burnTime, 500);
    EXPECT_EQ(record->pieceArray[0].xdollHandle, 0u);
    EXPECT_EQ(record->pieceArray[1].breakEffectHandle, 0u);
    EXPECT_EQ(record->pieceArray[1].burnEffectHandle, 0u);
    // This record came from the loader and not from Take, so TearDown does not know of it and the
    // test frees it.
    Destructible_Free(record);

    // Saved states are outside input: a bad index, count or piece count is refused in plain code.
    struct Bad {
        int32_t count;
        int32_t index;
        int32_t entNum;
        int32_t pieceCount;
        int32_t numPieces;
    };
    // In row order: counts of 65 and -1, pool indices of 64 and -1, a record naming 2 pieces
    // followed by a count of 3, 40 pieces, then entity numbers 5000, -2 and ENTITYNUM_NONE.
    const Bad bad[] = {{65, 0, 9, 2, 2},  {-1, 0, 9, 2, 2},  {1, 64, 9, 2, 2},   {1, -1, 9, 2, 2},
                       {1, 0, 9, 2, 3},   {1, 0, 9, 40, 40}, {1, 0, 5000, 2, 2}, {1, 0, -2, 2, 2},
                       {1, 0, ENTITYNUM_NONE, 2, 2}};
    for (const Bad &b : bad) {
        HistoryStateWriter refused;
        refused.Put(b.count);
        refused.Put(b.index);
        refused.Put(SavedRecord(b.entNum, b.pieceCount));
        refused.Put(b.numPieces);
        refused.Put(pieces);
        EXPECT_FALSE(refused.Load()) << b.count << " " << b.index << " " << b.entNum << " " << b.numPieces;
        // Save index 1 is pool index 0, which most rows aim at: a refused state must not leave a
        // piece array behind on it.
        EXPECT_EQ(Destructible_FromSaveIndex(1)->pieceArray, nullptr);
    }
    Destructible_InitPool();
}
