// The actor state stack: queued transitions merge (two pain pushes, a push and its pop), refused
// pushes change nothing, and the next think applies the queue with the states' callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/actor_state.h"
#include "game/actor_test_support.h"

namespace {

int g_stateCalls;

bool CountStart(actor_t *, int)
{
    ++g_stateCalls;
    return true;
}

void CountFinish(actor_t *, int)
{
    ++g_stateCalls;
}

class ActorStateTest : public ZombieGameTest {
protected:
    actor_t *Actor() { return &g_actors[0]; }

    // Every state of the actor's species counts its start and finish calls.
    void CountStateCalls()
    {
        std::memcpy(m_saved, AIFuncTable[Actor()->species], sizeof(m_saved));
        for (AIStateFuncs &funcs : AIFuncTable[Actor()->species]) {
            funcs.pfnStart = CountStart;
            funcs.pfnFinish = CountFinish;
        }
        g_stateCalls = 0;
        m_counting = true;
    }

    void TearDown() override
    {
        if (m_counting)
            std::memcpy(AIFuncTable[Actor()->species], m_saved, sizeof(m_saved));
        ZombieGameTest::TearDown();
    }

private:
    AIStateFuncs m_saved[AIS_COUNT] = {};
    bool m_counting = false;
};

TEST_F(ActorStateTest, TwoPainPushesInAFrameLeaveOnePush)
{
    actor_t *actor = Actor();
    ASSERT_TRUE(Actor_PushState(actor, AIS_PAIN));
    ASSERT_TRUE(Actor_PushState(actor, AIS_PAIN));
    ASSERT_EQ(1, actor->state.transitionCount);
    EXPECT_EQ(AIS_TRANSITION_PUSH, actor->state.StateTransitions[0].eCmd);
    EXPECT_EQ(AIS_PAIN, actor->state.StateTransitions[0].eState);
    EXPECT_EQ(1, actor->state.simulatedStateLevel);
    Actor_ThinkStateTransitions(actor);
    EXPECT_EQ(1, actor->state.stateLevel);
    EXPECT_EQ(AIS_PAIN, actor->state.eState[1]);
    EXPECT_TRUE(Actor_IsStateOnStack(actor, AIS_PAIN));
}

TEST_F(ActorStateTest, APushAndItsPopCancelOut)
{
    actor_t *actor = Actor();
    ASSERT_TRUE(Actor_PushState(actor, AIS_NEGOTIATION));
    Actor_PopState(actor);
    EXPECT_EQ(0, actor->state.transitionCount);
    EXPECT_EQ(0, actor->state.simulatedStateLevel);
    CountStateCalls();
    Actor_ThinkStateTransitions(actor);
    EXPECT_EQ(0, g_stateCalls);
    EXPECT_EQ(0, actor->state.stateLevel);
}

TEST_F(ActorStateTest, PainIsRefusedOverAScriptedAnimation)
{
    actor_t *actor = Actor();
    ASSERT_TRUE(Actor_PushState(actor, AIS_SCRIPTEDANIM));
    EXPECT_FALSE(Actor_PushState(actor, AIS_PAIN));
    EXPECT_EQ(1, actor->state.transitionCount);
    EXPECT_TRUE(Actor_InNoDelayedDeathState(actor));
}

TEST_F(ActorStateTest, AStateWithoutBehaviourFallsBackToExposed)
{
    actor_t *actor = Actor();
    Actor_SetState(actor, AIS_COVERARRIVAL);
    Actor_ThinkStateTransitions(actor);
    EXPECT_EQ(AIS_EXPOSED, actor->state.eState[0]);
    EXPECT_EQ(AIS_EXPOSED, actor->state.eSimulatedState[0]);
}

TEST_F(ActorStateTest, ADeadActorKeepsOnlyItsFirstTransition)
{
    actor_t *actor = Actor();
    Actor_KillState(actor, AIS_DEATH);
    actor->Physics.bIsAlive = 0;
    MarkPrints();
    Actor_SetState(actor, AIS_EXPOSED);
    EXPECT_EQ(1, actor->state.transitionCount);
    EXPECT_EQ(AIS_DEATH, actor->state.StateTransitions[0].eState);
    const std::string expected = "WARNING: ignoring AI state transition on entnum " +
                                 std::to_string(actor->ent->s.number) + " (actor is dead)\n";
    EXPECT_NE(std::string::npos, PrintsSinceMark().find(expected));
}

TEST_F(ActorStateTest, ASetOverAPushedStateIsRefusedWithTheStacksPrinted)
{
    actor_t *actor = Actor();
    ASSERT_TRUE(Actor_PushState(actor, AIS_NEGOTIATION));
    MarkPrints();
    Actor_SetState(actor, AIS_COVERARRIVAL);
    EXPECT_EQ(1, actor->state.transitionCount);
    EXPECT_EQ(AIS_TRANSITION_PUSH, actor->state.StateTransitions[0].eCmd);
    EXPECT_EQ(AIS_NEGOTIATION, actor->state.eSimulatedState[1]);
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("s level 1 stack 1 11 0 0 0 0, level 0 stack 1 0 0 0 0 0\n"));
}

TEST_F(ActorStateTest, APopWithNothingPushedQueuesNothing)
{
    actor_t *actor = Actor();
    Actor_PopState(actor);
    EXPECT_EQ(0, actor->state.transitionCount);
    EXPECT_EQ(0, actor->state.simulatedStateLevel);
    Actor_ThinkStateTransitions(actor);
    EXPECT_EQ(AIS_EXPOSED, actor->state.eState[0]);
}

} // namespace
