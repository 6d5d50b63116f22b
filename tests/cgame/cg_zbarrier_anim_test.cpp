// Zombie barrier pieces pose their model instance by their animation: a tree of the piece's own
// over its animations, the building-up animation at the progress fraction, the tearing-down one
// once the piece tears down.
#include <gtest/gtest.h>

#include <optional>

#include "bgame/bg_zbarrier.h"
#include "cgame/cg_main.h"
#include "universal/com_vector.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_zbarrier.h"
#include "cgame/cg_entities.h"
#include "cgame/cscr_mp_clientfields.h"
#include "qcommon/com_dobj.h"
#include "cgame/cscr_entitytypes.h"
#include "support/asset_registry_reset.h"
#include "support/cg_level_barrier.h"
#include "support/engine_test_env.h"
#include "support/xanim_writer.h"
#include "xanim/xanim_pose_test_support.h"

namespace {

class CgZBarrierAnimTest : public XAnimPoseTest {
protected:
    void SetUp() override
    {
        // Before the test's string count starts: the registry's strings are the process's.
        EngineEnv_InitCore();
        AssetRegistryTest_RegisterDvarsOnce();
        XAnimPoseTest::SetUp();
        CG_AllocLocalClientRecords();
        Com_InitDObj();
        CG_ClearZBarriers();
        m_model.NameBones({"tag_origin", "board"});
        Load("zb_build", XAnimFileWriter().Frames(11).Note("switch", 5));
        Load("zb_tear", XAnimFileWriter().Frames(11));
        CG_GetLocalClientStatics(0)->gameModels[1] = m_model.Get();
        cent = CG_GetEntity(0, 600);
        cent->nextState.number = 600;
        cent->nextState.eType = ET_ZBARRIER;
        cent->nextState.lerp.u.zbarrier.barrierTypeIndex = 1;
        cent->flags |= CENT_FLAG_NEXT_VALID;
    }
    void TearDown() override
    {
        CG_FreeAllClientEntities(0);
        CG_ClearZBarriers();
        m_level.reset();
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        m_model.ReleaseNames();
        m_tagOrigin.ReleaseNames();
        XAnimPoseTest::TearDown();
    }
    void Snapshot(uint8_t flags, uint8_t progress)
    {
        cent->prevState.u = cent->nextState.lerp.u;
        cent->nextState.lerp.u.zbarrier.pieces[0] = {flags, progress};
        CG_MarkZBarrierPieceChanges(0, cent);
        CG_ZBarrier(0, cent);
    }
    static float Goal(const XAnimTree_s *tree, unsigned int anim)
    {
        const unsigned int info = XAnimFindInfo(tree, anim);
        return info ? XAnimGetInfo(info)->state.goalWeight : 0.0f;
    }

    // The level's barrier type: boards of the test's model that build up by "zb_build" and tear
    // down by "zb_tear".
    void Level(int boards)
    {
        m_asset = ZBarrier{};
        m_asset.name = "cg_anim_window";
        m_asset.numBoardsInBarrier = boards;
        for (int i = 0; i < boards; ++i) {
            m_asset.boards[i].models[0] = m_model.Get();
            m_asset.boards[i].texts[ZBARRIER_BOARD_OPEN_ANIM] = "zb_build";
            m_asset.boards[i].texts[ZBARRIER_BOARD_CLOSE_ANIM] = "zb_tear";
        }
        m_level.emplace(&m_asset);
        ASSERT_TRUE(CScr_GetZBarrierType(1));
        m_anims = XAnimGetAnims(CScr_GetZBarrierType(1)->pieceTrees[0]);
    }

    InMemoryModel m_model;
    InMemoryModel m_tagOrigin{1, "tag_origin"};
    ZBarrier m_asset{};
    std::optional<CgLevelBarrier> m_level;
    XAnim_s *m_anims = nullptr;
    centity_t *cent = nullptr;
};

TEST_F(CgZBarrierAnimTest, APiecePlaysItsBuildAnimationAtTheProgressThenItsTearDown)
{
    Level(1);
    CG_GetLocalClientGlobals(0)->frameInterpolation = 1.0f;
    CG_ZBarrier(0, cent);
    Snapshot(0, 51);
    const CgZBarrier *barrier = CG_GetZBarrier(0, cent);
    ASSERT_NE(barrier, nullptr);
    const int piece = barrier->pieces[0].entnum;
    ASSERT_GE(piece, CG_MAX_SNAPSHOT_ENTITIES);
    const DObj *obj = Com_GetClientDObj(piece, 0);
    ASSERT_NE(obj, nullptr);
    const XAnimTree_s *tree = DObjGetTree(obj);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(XAnimGetAnims(tree), m_anims);
    EXPECT_EQ(Goal(tree, 1), 1.0f);
    EXPECT_NEAR(XAnimGetTime(tree, 1), 51.0f / 255.0f, 1e-4f);

    Snapshot(ZBARRIER_PIECE_TEARING_DOWN, 102);
    EXPECT_EQ(DObjGetTree(Com_GetClientDObj(piece, 0)), tree) << "the same tree";
    EXPECT_EQ(Goal(tree, 1), 0.0f);
    EXPECT_EQ(Goal(tree, 2), 1.0f);
    EXPECT_NEAR(XAnimGetTime(tree, 2), 102.0f / 255.0f, 1e-4f);
}

// A piece's animation places it from the barrier: its state names the animation with the
// barrier's placement as the base, it is linked to the barrier, and the client-only entity pass
// carries it when the barrier moves (the test's animations have no root motion).
TEST_F(CgZBarrierAnimTest, APieceIsLinkedToItsBarrierAndMovesWithIt)
{
    Level(1);
    Vec3Set(cent->pose.origin, 100.0f, 50.0f, 0.0f);
    Vec3Set(cent->pose.angles, 0.0f, 90.0f, 0.0f);
    CG_GetLocalClientGlobals(0)->frameInterpolation = 1.0f;
    CG_ZBarrier(0, cent);
    Snapshot(0, 51);
    const CgZBarrier *barrier = CG_GetZBarrier(0, cent);
    ASSERT_NE(barrier, nullptr);
    centity_t *piece = CG_GetEntity(0, barrier->pieces[0].entnum);
    EXPECT_EQ(piece->prevState.u.scriptMover.animScriptedAnim, 1);
    EXPECT_EQ(piece->nextState.lerp.pos.trDelta[0], 100.0f);
    EXPECT_EQ(piece->nextState.lerp.apos.trDelta[1], 90.0f);
    EXPECT_EQ(CG_GetLinkParent(0, piece->nextState.number), 600);
    const CgLinkRecord *link = CG_GetLinkRecord(0, piece);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->tagName, -1);

    Snapshot(ZBARRIER_PIECE_TEARING_DOWN, 102);
    EXPECT_EQ(piece->prevState.u.scriptMover.animScriptedAnim, 2) << "the tear-down is the state's animation";
    // The barrier moves; the pass places the piece from it.
    Vec3Set(cent->pose.origin, 300.0f, -20.0f, 8.0f);
    CG_AddFakeEntity(0, piece);
    EXPECT_NEAR(piece->pose.origin[0], 300.0f, 1e-3f);
    EXPECT_NEAR(piece->pose.origin[1], -20.0f, 1e-3f);
    EXPECT_NEAR(piece->pose.origin[2], 8.0f, 1e-3f);
    EXPECT_NEAR(piece->pose.angles[1], 90.0f, 1e-3f);
}

// A special piece's rebuild: its companion rides it and, with no weapons in the box table, the
// "switch" note of the fourth piece leaves it as it was; the companion goes when the piece is up.
TEST_F(CgZBarrierAnimTest, ABoxRebuildWithAnEmptyWeaponTableChangesNothingAtTheSwitchNote)
{
    CScr_ResetZombieBoxWeapons();
    m_tagOrigin.NameBones({"tag_origin"});
    CG_GetLocalClientStatics(0)->gameModels[2] = m_tagOrigin.Get();
    Level(5);
    CG_GetLocalClientGlobals(0)->frameInterpolation = 1.0f;
    // Piece 3 starts torn down, then rebuilds playing its first animation, whose note "switch"
    // sits at half time.
    cent->nextState.lerp.u.zbarrier.pieces[3] = {ZBARRIER_PIECE_SPECIAL | ZBARRIER_PIECE_TEARING_DOWN, 255};
    CG_ZBarrier(0, cent);
    const CgZBarrier *barrier = CG_GetZBarrier(0, cent);
    ASSERT_NE(barrier, nullptr);
    auto piece3 = [&](uint8_t flags, uint8_t progress) {
        cent->prevState.u = cent->nextState.lerp.u;
        cent->nextState.lerp.u.zbarrier.pieces[3] = {flags, progress};
        CG_MarkZBarrierPieceChanges(0, cent);
        CG_ZBarrier(0, cent);
    };
    piece3(ZBARRIER_PIECE_SPECIAL, 10);
    const int companion = barrier->pieces[3].companion;
    ASSERT_GE(companion, CG_MAX_SNAPSHOT_ENTITIES);
    EXPECT_EQ(CG_GetEntity(0, companion)->nextState.index, 2) << "the invisible model";
    piece3(ZBARRIER_PIECE_SPECIAL, 200);
    EXPECT_EQ(CG_GetEntity(0, companion)->nextState.index, 2);
    EXPECT_EQ(barrier->pieces[3].time, 0) << "no weapon shown, the progress is not taken";
    piece3(ZBARRIER_PIECE_SPECIAL, 255);
    EXPECT_EQ(barrier->pieces[3].companion, -1);
    EXPECT_FALSE(CG_FakeEntInUse(0, companion - CG_MAX_SNAPSHOT_ENTITIES));
}

} // namespace
