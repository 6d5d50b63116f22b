// Zombie barrier pieces pose their model instance by their animation: a tree of the piece's own
// over its animations, the building-up animation at the progress fraction, the tearing-down one
// once the piece tears down.
#include <gtest/gtest.h>

#include "cgame/cg_main.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_zbarrier.h"
#include "qcommon/com_dobj.h"
#include "support/engine_test_env.h"
#include "support/xanim_writer.h"
#include "xanim/xanim_pose_test_support.h"

namespace {

CgZBarrierDef s_def;

const CgZBarrierDef *TestDef(int typeIndex)
{
    return typeIndex == 1 ? &s_def : nullptr;
}

class CgZBarrierAnimTest : public XAnimPoseTest {
protected:
    void SetUp() override
    {
        XAnimPoseTest::SetUp();
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        Com_InitDObj();
        CG_ClearZBarriers();
        m_model.NameBones({"tag_origin", "board"});
        Load("zb_build", XAnimFileWriter().Frames(11));
        Load("zb_tear", XAnimFileWriter().Frames(11));
        m_anims = FlatList({"zb_build", "zb_tear"});
        CG_GetLocalClientStatics(0)->gameModels[1] = m_model.Get();
        s_def = CgZBarrierDef{};
        s_def.pieceCount = 1;
        s_def.pieces[0].models[0] = m_model.Get();
        s_def.pieces[0].anims = m_anims;
        CG_SetZBarrierDefLookupForTest(TestDef);
        cent = CG_GetEntity(0, 600);
        cent->nextState.number = 600;
        cent->nextState.eType = ET_ZBARRIER;
        cent->nextState.lerp.u.zbarrier.barrierTypeIndex = 1;
        cent->flags |= CENT_FLAG_NEXT_VALID;
    }
    void TearDown() override
    {
        CG_SetZBarrierDefLookupForTest(nullptr);
        CG_FreeAllClientEntities(0);
        CG_ClearZBarriers();
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        m_model.ReleaseNames();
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

    InMemoryModel m_model;
    XAnim_s *m_anims = nullptr;
    centity_t *cent = nullptr;
};

TEST_F(CgZBarrierAnimTest, APiecePlaysItsBuildAnimationAtTheProgressThenItsTearDown)
{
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

} // namespace
