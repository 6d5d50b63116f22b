// A zombies script mover's model instance plays the animation its networked state names from the
// client's registered trees: kept while it plays, a new tree for a new animation, none when the
// state names none; numbers outside the list or the tree and brush movers change nothing.
#include <gtest/gtest.h>

#include "bgame/bg_factions.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_anim.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_sessionmode.h"
#include "support/engine_test_env.h"
#include "support/xanim_writer.h"
#include "xanim/xanim_pose_test_support.h"

namespace {

// Each test drives one client entity, number 300, by hand: Apply writes the two networked numbers,
// runs the update and returns the tree that the entity's model instance then holds. Both numbers
// count from 1 here: tree 1 is the one registered in SetUp, its animations 1 and 2 are sm_open and
// sm_close, and 0 with 0 means no animation.
class CgScriptMoverAnimTest : public XAnimPoseTest {
protected:
    void SetUp() override
    {
        XAnimPoseTest::SetUp();
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        Com_InitDObj();
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        // The client side's list is emptied first so that the tree registered below becomes number
        // 1, the treeId that the tests pass.
        BG_ClearScriptMoverAnimTrees(SCRIPTMOVER_SIDE_CLIENT);
        m_model.NameBones({"tag_origin", "door"});
        Load("sm_open", XAnimFileWriter().Frames(11));
        Load("sm_close", XAnimFileWriter().Frames(11));
        m_anims = FlatList({"sm_open", "sm_close"});
        BG_RegisterScriptMoverAnimTree(SCRIPTMOVER_SIDE_CLIENT, m_anims);
        cent = CG_GetEntity(0, kMover);
        // No snapshot arrives in these tests, so the fields that make the entity a present script
        // mover are filled in directly.
        cent->nextState.number = kMover;
        cent->nextState.eType = ET_SCRIPTMOVER;
        cent->flags |= CENT_FLAG_NEXT_VALID;
        DObjModel dobjModel = {};
        dobjModel.model = m_model.Get();
        // A fatal failure here ends SetUp, and the framework then skips the test body, so Apply
        // does not run without a model instance.
        ASSERT_NE(Com_ClientDObjCreate(&dobjModel, 1, nullptr, kMover, 0), nullptr);
    }
    void TearDown() override
    {
        // The entity's trees are freed while the model instance and the animations they were built
        // from still exist.
        CScr_FreeEntityAnimTrees();
        Com_SafeClientDObjFree(kMover, 0);
        BG_ClearScriptMoverAnimTrees(SCRIPTMOVER_SIDE_CLIENT);
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        m_model.ReleaseNames();
        XAnimPoseTest::TearDown();
    }
    const XAnimTree_s *Apply(int treeId, int animId)
    {
        // The animation number goes through a signed 16-bit type, so the -1 of the refusal cases
        // reaches the update still negative.
        cent->nextState.un2.moverState.treeId = static_cast<uint8_t>(treeId);
        cent->nextState.un2.moverState.animId = static_cast<int16_t>(animId);
        CG_UpdateScriptMoverAnims(0, cent);
        return DObjGetTree(Com_GetClientDObj(kMover, 0));
    }
    static float Goal(const XAnimTree_s *tree, unsigned int anim)
    {
        // Index 0 means the tree has no record of the animation; reading that as weight 0 lets the
        // tests ask about an animation that never started.
        const unsigned int info = XAnimFindInfo(tree, anim);
        return info ? XAnimGetInfo(info)->state.goalWeight : 0.0f;
    }

    static constexpr int kMover = 300;
    InMemoryModel m_model;
    XAnim_s *m_anims = nullptr;
    centity_t *cent = nullptr;
};

} // namespace

TEST_F(CgScriptMoverAnimTest, TheStatesAnimationPlaysOnTheMoversModelFromTheRegisteredTree)
{
    const XAnimTree_s *opening = Apply(1, 1);
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(XAnimGetAnims(opening), m_anims);
    EXPECT_EQ(Goal(opening, 1), 1.0f);
    EXPECT_EQ(Apply(1, 1), opening) << "a playing animation keeps its tree";
    const XAnimTree_s *closing = Apply(1, 2);
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(Goal(closing, 2), 1.0f);
    EXPECT_EQ(Goal(closing, 1), 0.0f) << "a new tree for a new animation";
    EXPECT_EQ(Apply(0, 0), nullptr) << "no animation: no tree";
}

TEST_F(CgScriptMoverAnimTest, NumbersOutsideTheListOrTheTreeAndOtherMoversChangeNothing)
{
    const XAnimTree_s *playing = Apply(1, 1);
    ASSERT_NE(playing, nullptr);
    struct Case {
        int treeId;
        int animId;
        int solid;
        bool zombies;
        const char *what;
    };
    const Case cases[] = {
        {2, 1, 0, true, "a tree past the list"},
        {1, 3, 0, true, "an animation past the tree"},
        {1, -1, 0, true, "a negative animation"},
        {1, 2, 0xffffff, true, "a brush-model mover"},
        {1, 2, 0, false, "outside zombies"},
    };
    // The cases share one mover and one playing tree, so a case that replaced the tree would also
    // fail those after it.
    for (const Case &c : cases) {
        cent->nextState.solid = c.solid;
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, c.zombies);
        EXPECT_EQ(Apply(c.treeId, c.animId), playing) << c.what;
        EXPECT_EQ(Goal(playing, 1), 1.0f) << c.what;
    }
    // The last case leaves the zombies mode off, so mode and solid are put back.
    cent->nextState.solid = 0;
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
}
