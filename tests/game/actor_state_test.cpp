// The actor state stack: queued transitions merge (two pain pushes, a push and its pop), refused
// pushes change nothing, and the next think applies the queue with the states' callbacks.
#include <gtest/gtest.h>

#include "game/actor_state.h"
#include "game/actor_test_support.h"

namespace {

class ActorStateTest : public ZombieGameTest {
protected:
    actor_t *Actor() { return &g_actors[0]; }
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
    EXPECT_NE(std::string::npos, PrintsSinceMark().find("actor is dead"));
}

} // namespace
