// Zombie barriers on a started game: a six-board type with 1,000 ms opening and closing
// animations. Pieces open and close over their animation scaled by the rate code, publish their
// progress in the entity state, show the closed states to clients and hide opened boards; a map
// naming a type that was not loaded is a drop error.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_registry.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_utils.h"
#include "game/g_zbarrier.h"
#include "game/g_zbarrier_test_support.h"
#include "qcommon/com_error.h"
#include "support/asset_registry_reset.h"
#include "support/engine_test_env.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "xanim/xanim.h"

namespace {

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

// The spawn's reference on the class name goes with the entity.
TEST_F(ZBarrierTest, AFreedBarrierLetsItsClassNameGo)
{
    const unsigned int name = SL_GetString("zbarrier_sixboard", 0);
    game_entity_t *ent = SpawnBarrier();
    const int held = GetRefString(name)->refCount;
    G_FreeEntity(ent);
    EXPECT_EQ(held - 2, GetRefString(name)->refCount) << "the entity's and the spawn's";
    SL_RemoveRefToString(name);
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

TEST_F(ZBarrierTest, AZeroLengthOrUnnamedAnimationEndsAtOnceAndAPieceOutOfRangeIsIgnored)
{
    BoardAnims instant(0, 30.0f);
    game_entity_t *ent = SpawnBarrier();
    G_ZBarrier_FinishSpawningAll();
    m_type.pieceTrees[1] = instant.Tree();
    G_ZBarrier_SetPieceState(ent, 1, ZBARRIER_STATE_OPENING, 1.0f);
    ThinkUntil(ent, level.time + 50);
    EXPECT_EQ(ZBARRIER_STATE_OPEN, G_ZBarrier_GetPieceState(ent, 1)->state);
    // A board that names no animation has a tree without one: it opens at once too.
    std::vector<uint8_t> unnamed(sizeof(XAnim_s) + 2 * sizeof(XAnimEntry));
    reinterpret_cast<XAnim_s *>(unnamed.data())->size = 3;
    m_type.pieceTrees[2] = XAnimCreateTree(reinterpret_cast<XAnim_s *>(unnamed.data()), Hunk_AllocXAnimServer);
    EXPECT_EQ(0.0f, G_ZBarrier_PieceAnimLength(&m_type, 2, ZBARRIER_ANIM_OPEN));
    G_ZBarrier_SetPieceState(ent, 2, ZBARRIER_STATE_OPENING, 1.0f);
    ThinkUntil(ent, level.time + 50);
    EXPECT_EQ(ZBARRIER_STATE_OPEN, G_ZBarrier_GetPieceState(ent, 2)->state);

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

// With definitions of barrier types in the asset registry, let go of when the test ends.
class ZBarrierTypesTest : public ZBarrierTest {
protected:
    void TearDown() override
    {
        G_ZBarrier_ClearTypes();
        AssetRegistryTest_Reset();
        ZBarrierTest::TearDown();
    }
    // The registry's record of a definition of the name with that many boards.
    const ZBarrier *Define(const char *name, int boards)
    {
        m_defs.push_back(std::make_unique<ZBarrier>());
        ZBarrier *def = m_defs.back().get();
        def->name = name;
        def->numBoardsInBarrier = boards;
        XAssetHeader header;
        header.zbarrier = def;
        // The registry's first record of the process makes strings it keeps for the process.
        const int before = LiveStringRefs();
        DB_AddXAsset(ASSET_TYPE_ZBARRIER, &header);
        m_baseStringRefs += LiveStringRefs() - before;
        return header.zbarrier;
    }
    std::vector<std::unique_ptr<ZBarrier>> m_defs;
};

// The script load's registration: numbers in order of first meeting (a type met again keeps its
// number), the definition from the asset of the name with a tree per board, none without an asset
// (the map start then refuses the barrier), at most 255 types, and a definition of more boards than
// a barrier has refused with a drop error.
TEST_F(ZBarrierTypesTest, TypesAreNumberedAsTheMapMeetsThemAndTakeTheirAssetsBoards)
{
    const ZBarrier *pair = Define("zbt_pair", 2);
    G_ZBarrier_ClearTypes();
    G_ZBarrier_RegisterType("zbt_missing", false);
    G_ZBarrier_RegisterType("zbt_pair", false);
    G_ZBarrier_RegisterType("zbt_missing", false);
    const auto *missing = static_cast<const ZBarrierType *>(Hunk_FindDataForFile(FILEDATA_ZBARRIER_TYPE, "zbt_missing"));
    const auto *kept = static_cast<const ZBarrierType *>(Hunk_FindDataForFile(FILEDATA_ZBARRIER_TYPE, "zbt_pair"));
    ASSERT_TRUE(missing && kept);
    EXPECT_EQ(1, missing->serverIndex);
    EXPECT_EQ(nullptr, missing->zbarrierDef);
    EXPECT_EQ(2, kept->serverIndex);
    EXPECT_EQ(pair, kept->zbarrierDef);
    EXPECT_NE(nullptr, kept->pieceTrees[1]);
    EXPECT_EQ(nullptr, kept->pieceTrees[2]) << "two boards";
    EXPECT_EQ(kept, G_ZBarrier_GetTypeByIndex(2));
    EXPECT_EQ(nullptr, G_ZBarrier_GetTypeByIndex(3)) << "a type met again is not numbered again";

    Define("zbt_seven", 7);
    EXPECT_TRUE(EngineEnv_Raises([] { G_ZBarrier_RegisterType("zbt_seven", false); }));
    EXPECT_NE(nullptr, std::strstr(com_errorMessage, "zombie barrier type 'zbt_seven' has 7 boards (at most 6)"));

    for (int i = 0; i < 300; ++i)
        G_ZBarrier_RegisterType(("zbt_many_" + std::to_string(i)).c_str(), false);
    EXPECT_NE(nullptr, G_ZBarrier_GetTypeByIndex(255));
    EXPECT_EQ(nullptr, G_ZBarrier_GetTypeByIndex(256));
    EXPECT_EQ(nullptr, Hunk_FindDataForFile(FILEDATA_ZBARRIER_TYPE, "zbt_many_253")) << "past the 255th type";
}

} // namespace
