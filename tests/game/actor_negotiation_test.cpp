// The negotiation state on the zombies test map: the traverse script of the link's begin node
// runs in the traverse mode's animation mode, and once it ended the actor stands at the far end.
#include <gtest/gtest.h>

#include <cmath>

#include "game/actor_animscript.h"
#include "game/actor_navigation.h"
#include "game/actor_negotiation.h"
#include "game/actor_state.h"
#include "game/actor_test_support.h"
#include "game/g_scr_callbacks.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "support/scr_bytecode_assembler.h"

namespace {

// These tests give one actor a three-point path whose middle point begins a traversal, then drive
// the negotiation state through a single think. The fixture prepares the path and a script that
// keeps waiting, and Traverse hangs a script, or none, on the begin node and returns what the
// think answered. A running script keeps the actor in the state. Without one the think asks for a
// repeat, and the next transition pops the state.
constexpr int kBeginNode = 2;
constexpr int kEndNode = 3;

class ActorNegotiationTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        m_type->SetModel(m_actor->ent);
        const ScrAssembler::Label waits = ActorTest_AddWaitingFunction(m_code);
        m_code.Finish();
        m_waits = m_code.Pos(waits);
        // Start, the begin node and the far end, goal first.
        path_t &path = m_actor->navigation.Path;
        path.wPathLen = 3;
        path.pts[2].iNodeNum = 1;
        path.pts[1].iNodeNum = kBeginNode;
        path.pts[0].iNodeNum = kEndNode;
        for (int i = 0; i < 3; ++i) {
            const path_node_t *node = Path_ConvertIndexToNode(path.pts[i].iNodeNum);
            for (int k = 0; k < 3; ++k)
                path.pts[i].vOrigPoint[k] = node->constant.origin[k];
        }
        // This indexes the path's points, not the map's nodes. As the goal comes first, 1 means
        // the link runs from pts[1], node 2, to pts[0], node 3.
        path.wNegotiationStartNode = 1;
        Path_IncrementNegotiationUsers(&path);
    }
    void TearDown() override
    {
        // The node belongs to the map's path data, not to the fixture, so a script left here would
        // still be set for the next test.
        Path_ConvertIndexToNode(kBeginNode)->constant.animscriptHandle = nullptr;
        Actor_KillAnimScript(m_actor);
        Actor_ClearPath(m_actor);
        ZombieGameTest::TearDown();
    }
    // Enters the state and runs its think once.
    actor_think_result_t Traverse(const char *script)
    {
        Path_ConvertIndexToNode(kBeginNode)->constant.animscriptHandle = script;
        EXPECT_TRUE(Actor_PushState(m_actor, AIS_NEGOTIATION));
        // The push only takes effect with this call, so it must come before the think.
        Actor_ThinkStateTransitions(m_actor);
        EXPECT_EQ(AIS_NEGOTIATION, m_actor->state.eState[m_actor->state.stateLevel]);
        actor_think_result_t result = ACTOR_THINK_DONE;
        // Calling the state's think directly exposes its result and leaves a requested pop pending
        // for the test to carry out.
        Actor_RunInCollisionContext(m_actor, [&] { result = Actor_Negotiation_Think(m_actor); });
        return result;
    }

    actor_t *m_actor = nullptr;
    ScrAssembler m_code;
    const char *m_waits = nullptr;
};

TEST_F(ActorNegotiationTest, TheTraverseModeChoosesTheAnimationMode)
{
    struct Case {
        int traverseMode;
        int animMode;
    };
    // Modes 1 to 3 have their own expected values, while 0 and 7 lie outside that range and get
    // the same mode as 2.
    for (const Case c : {Case{1, AI_ANIM_USE_BOTH_DELTAS}, Case{2, AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY},
                         Case{3, AI_ANIM_USE_BOTH_DELTAS_NOCLIP}, Case{0, AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY},
                         Case{7, AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY}})
        EXPECT_EQ(c.animMode, Actor_TraverseAnimMode(c.traverseMode)) << c.traverseMode;
}

TEST_F(ActorNegotiationTest, WhileTheTraverseScriptRunsTheActorStaysInTheState)
{
    // Set beforehand so that finding it cleared below proves the state did it.
    m_actor->flags |= ACTOR_FLAG_PUSHABLE;
    EXPECT_EQ(ACTOR_THINK_DONE, Traverse(m_waits));
    EXPECT_TRUE(Actor_IsAnimScriptRunning(m_actor));
    EXPECT_EQ(2, m_actor->eTraverseMode) << "set by the start";
    EXPECT_EQ(AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY, m_actor->anim.eAnimMode);
    EXPECT_EQ(0, m_actor->flags & ACTOR_FLAG_PUSHABLE);
    EXPECT_STREQ("negotiation", m_actor->debugThinkName);
    EXPECT_EQ(0, m_actor->state.transitionCount) << "no pop while it runs";
}

TEST_F(ActorNegotiationTest, AfterTheTraversalTheActorStandsStillAtTheFarEnd)
{
    // The facing sets the expected lean: 90 degrees gives (cos 90, sin 90) = (0, 1). The velocity
    // and delta start nonzero so that the zeros checked later can only come from the think.
    m_actor->orientation.desiredangle = 90.0f;
    m_actor->Physics.vVelocity[0] = 100.0f;
    m_actor->Physics.prevanimdelta[0] = 5.0f;
    m_actor->sentient->bNearestNodeValid = 0;
    // A traversal kind without a script ends on its first think.
    EXPECT_EQ(ACTOR_THINK_REPEAT, Traverse(nullptr));
    EXPECT_EQ(Path_ConvertIndexToNode(kEndNode), m_actor->sentient->pNearestNode);
    EXPECT_EQ(1, m_actor->sentient->bNearestNodeValid);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(0.0f, m_actor->Physics.vVelocity[k]) << k;
        EXPECT_EQ(0.0f, m_actor->Physics.prevanimdelta[k]) << k;
    }
    EXPECT_NEAR(0.0f, m_actor->navigation.leanDir[0], 1e-6f);
    EXPECT_NEAR(1.0f, m_actor->navigation.leanDir[1], 1e-6f);
    Actor_ThinkStateTransitions(m_actor);
    EXPECT_EQ(AIS_EXPOSED, m_actor->state.eState[m_actor->state.stateLevel]) << "popped";
}

} // namespace
