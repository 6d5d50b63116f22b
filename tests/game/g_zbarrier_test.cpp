// Zombie barriers on a started game: a six-board type with 1,000 ms opening and closing
// animations. Pieces open and close over their animation scaled by the rate code, publish their
// progress in the entity state, show the closed states to clients and hide opened boards; a map
// naming a type that was not loaded is a drop error.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/g_zbarrier.h"
#include "qcommon/com_error.h"
#include "support/engine_test_env.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "xanim/xanim.h"

namespace {

// An animation list whose entries 1 (opening) and 2 (closing) last lengthMsec.
class BoardAnims {
public:
    explicit BoardAnims(int frames, float framerate)
        : m_block(sizeof(XAnim_s) + 2 * sizeof(XAnimEntry))
    {
        m_parts.numframes = static_cast<uint16_t>(frames);
        m_parts.framerate = framerate;
        XAnim_s *anims = Get();
        anims->size = 3;
        for (unsigned int i = ZBARRIER_ANIM_OPEN; i <= ZBARRIER_ANIM_CLOSE; ++i) {
            anims->entries[i].isLeafAnim = 1;
            anims->entries[i].u.parts = &m_parts;
        }
    }
    XAnim_s *Get() { return reinterpret_cast<XAnim_s *>(m_block.data()); }

private:
    std::vector<uint8_t> m_block;
    XAnimParts m_parts = {};
};

void *FileDataAlloc(int size)
{
    return Hunk_AllocAlign(size, 4, "file data", 12);
}

class ZBarrierTest : public GameTest {
protected:
    // A barrier of the six-board type, spawned and given its type as at game start.
    game_entity_t *SpawnBarrier(const char *classname = "zbarrier_sixboard")
    {
        for (const XAnim_s *&anims : m_type.pieceAnims)
            anims = m_anims.Get();
        m_type.serverIndex = 3;
        m_type.zbarrierDef = &m_def;
        Hunk_SetDataForFile(FILEDATA_ZBARRIER_TYPE, "sixboard", &m_type, FileDataAlloc);
        game_entity_t *ent = G_Spawn();
        const unsigned int name = SL_GetString(classname, 0);
        Scr_SetString(&ent->classname, name);
        SL_RemoveRefToString(name);
        G_ZBarrier_Spawn(ent);
        m_spawned.push_back(ent);
        return ent;
    }
    void TearDown() override
    {
        for (game_entity_t *ent : m_spawned) {
            if (!ent->r.inuse)
                continue;
            // The spawn's own reference on the class name.
            SL_RemoveRefToString(ent->classname);
            G_FreeEntity(ent);
        }
        GameTest::TearDown();
    }
    // Thinks every 50 ms until the level time reaches the given time.
    void ThinkUntil(game_entity_t *ent, int time)
    {
        while (level.time < time) {
            level.time += 50;
            ZBarrierThink(ent);
        }
    }

    ZBarrierDef m_def = {ZBARRIER_MAX_PIECES, 0};
    ZBarrierType m_type = {};
    BoardAnims m_anims{30, 30.0f}; // 1,000 ms
    std::vector<game_entity_t *> m_spawned;
};

TEST_F(ZBarrierTest, SpawnAndGameStartCloseEveryPieceForTheClients)
{
    game_entity_t *ent = SpawnBarrier();
    EXPECT_EQ(ET_ZBARRIER, ent->s.eType);
    EXPECT_EQ(ENT_HANDLER_ZBARRIER, ent->handler);
    EXPECT_EQ(level.time + 50, ent->thinkTime);
    G_ZBarrier_FinishSpawningAll();
    EXPECT_EQ(3, ent->s.lerp.u.zbarrier.barrierTypeIndex);
    for (int piece = 0; piece < ZBARRIER_MAX_PIECES; ++piece) {
        EXPECT_EQ(ZBARRIER_STATE_CLOSED, G_ZBarrier_GetPieceState(ent, piece)->state);
        EXPECT_EQ(ZBARRIER_PIECE_IN_PLACE, ent->s.lerp.u.zbarrier.pieces[piece].flags);
        EXPECT_EQ(255, ent->s.lerp.u.zbarrier.pieces[piece].animTime);
    }
}

TEST_F(ZBarrierTest, RateCodesAndTheirScalars)
{
    struct Case {
        float scalar;
        int code;
    };
    const Case cases[] = {{1.0f, 121}, {0.1f, 0}, {2.0f, 255}, {0.05f, 0}, {3.0f, 255}};
    game_entity_t *ent = SpawnBarrier();
    G_ZBarrier_FinishSpawningAll();
    for (const Case &c : cases) {
        G_ZBarrier_SetPieceState(ent, 0, ZBARRIER_STATE_OPENING, c.scalar);
        EXPECT_EQ(c.code, G_ZBarrier_GetPieceState(ent, 0)->rate) << c.scalar;
    }
    EXPECT_FLOAT_EQ(0.1f, G_ZBarrier_RateScalar(0));
    EXPECT_FLOAT_EQ(2.0f, G_ZBarrier_RateScalar(255));
}

TEST_F(ZBarrierTest, OpeningAtScalarOneTakes1001MsAndEndsOpenAtTheFirstThinkAfter)
{
    game_entity_t *ent = SpawnBarrier();
    G_ZBarrier_FinishSpawningAll();
    const int start = level.time;
    G_ZBarrier_SetPieceState(ent, 2, ZBARRIER_STATE_OPENING, 1.0f);
    const LerpEntityStateZBarrierPiece &shown = ent->s.lerp.u.zbarrier.pieces[2];
    EXPECT_EQ(0, shown.animTime);
    EXPECT_EQ(0, shown.flags & ZBARRIER_PIECE_IN_PLACE);

    ThinkUntil(ent, start + 500);
    EXPECT_EQ(static_cast<int>(500.0f / 1001.0f * 255.0f), shown.animTime);
    ThinkUntil(ent, start + 1000);
    EXPECT_EQ(ZBARRIER_STATE_OPENING, G_ZBarrier_GetPieceState(ent, 2)->state);
    EXPECT_EQ(254, shown.animTime);
    ThinkUntil(ent, start + 1050);
    EXPECT_EQ(ZBARRIER_STATE_OPEN, G_ZBarrier_GetPieceState(ent, 2)->state);
    EXPECT_EQ(255, shown.animTime);
    EXPECT_EQ(121, G_ZBarrier_GetPieceState(ent, 2)->rate);
}

TEST_F(ZBarrierTest, ClosingKeepsTheBoardOutUntilClosedAndAutoHideMarksOpenPieces)
{
    m_def.autoHideOpenPieces = 1;
    game_entity_t *ent = SpawnBarrier();
    G_ZBarrier_FinishSpawningAll();
    const LerpEntityStateZBarrierPiece &shown = ent->s.lerp.u.zbarrier.pieces[0];
    G_ZBarrier_SetPieceState(ent, 0, ZBARRIER_STATE_OPEN, 1.0f);
    EXPECT_EQ(ZBARRIER_PIECE_AUTO_HIDDEN, shown.flags);
    G_ZBarrier_SetPieceState(ent, 0, ZBARRIER_STATE_CLOSING, 2.0f);
    EXPECT_EQ(ZBARRIER_PIECE_IN_PLACE, shown.flags);
    const int start = level.time;
    ThinkUntil(ent, start + 1950);
    EXPECT_EQ(ZBARRIER_STATE_CLOSING, G_ZBarrier_GetPieceState(ent, 0)->state);
    ThinkUntil(ent, start + 2000);
    EXPECT_EQ(ZBARRIER_STATE_CLOSED, G_ZBarrier_GetPieceState(ent, 0)->state);

    G_ZBarrier_SetPieceState(ent, 0, ZBARRIER_STATE_TARGETTED_BY_ZOMBIE, 1.0f);
    ThinkUntil(ent, level.time + 100);
    EXPECT_EQ(ZBARRIER_STATE_TARGETTED_BY_ZOMBIE, G_ZBarrier_GetPieceState(ent, 0)->state);
    EXPECT_EQ(ZBARRIER_PIECE_IN_PLACE, shown.flags);
    EXPECT_EQ(255, shown.animTime);
}

TEST_F(ZBarrierTest, AZeroLengthAnimationEndsAtOnceAndAPieceOutOfRangeIsIgnored)
{
    BoardAnims instant(0, 30.0f);
    game_entity_t *ent = SpawnBarrier();
    G_ZBarrier_FinishSpawningAll();
    m_type.pieceAnims[1] = instant.Get();
    G_ZBarrier_SetPieceState(ent, 1, ZBARRIER_STATE_OPENING, 1.0f);
    ThinkUntil(ent, level.time + 50);
    EXPECT_EQ(ZBARRIER_STATE_OPEN, G_ZBarrier_GetPieceState(ent, 1)->state);

    m_def.numBoardsInBarrier = 2;
    G_ZBarrier_SetPieceState(ent, 4, ZBARRIER_STATE_OPENING, 1.0f);
    EXPECT_EQ(ZBARRIER_STATE_CLOSED, G_ZBarrier_GetPieceState(ent, 4)->state);
}

TEST_F(ZBarrierTest, AClassWithoutALoadedTypeIsADropErrorNamingIt)
{
    SpawnBarrier("zbarrier_Unknown");
    EXPECT_TRUE(EngineEnv_Raises([] { G_ZBarrier_FinishSpawningAll(); }));
    EXPECT_NE(nullptr, std::strstr(com_errorMessage, "zbarrier_unknown"));
}

} // namespace
