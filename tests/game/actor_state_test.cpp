// The actor state stack: queued transitions merge (two pain pushes, a push and its pop), refused
// pushes change nothing, and the next think applies the queue with the states' callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/actor_state.h"
#include "game/actor_test_support.h"

namespace {

// The state operations called, in order: "start 9", "finish 7 for 9", "suspend 1 for 7",
// "resume 1 after 9"; states in g_failingStarts do not start.
std::vector<std::string> g_stateCalls;
std::set<int> g_failingStarts;

int CurrentState(const actor_t *self)
{
    return self->state.eState[self->state.stateLevel];
}

void LogCall(const char *what, int state, const char *link = nullptr, int other = 0)
{
    std::string call = std::string(what) + " " + std::to_string(state);
    if (link)
        call += std::string(" ") + link + " " + std::to_string(other);
    g_stateCalls.push_back(call);
}

bool LogStart(actor_t *self, int)
{
    const int state = CurrentState(self);
    LogCall("start", state);
    return !g_failingStarts.count(state);
}

void LogFinish(actor_t *self, int next)
{
    LogCall("finish", CurrentState(self), "for", next);
}

void LogSuspend(actor_t *self, int pushed)
{
    LogCall("suspend", CurrentState(self), "for", pushed);
}

bool LogResume(actor_t *self, int popped)
{
    LogCall("resume", CurrentState(self), "after", popped);
    return true;
}

class ActorStateTest : public ZombieGameTest {
protected:
    actor_t *Actor() { return &g_actors[0]; }

    // Every state of the actor's species logs its operations.
    void LogStateCalls()
    {
        std::memcpy(m_saved, AIFuncTable[Actor()->species], sizeof(m_saved));
        for (AIStateFuncs &funcs : AIFuncTable[Actor()->species]) {
            funcs.pfnStart = LogStart;
            funcs.pfnFinish = LogFinish;
            funcs.pfnSuspend = LogSuspend;
            funcs.pfnResume = LogResume;
        }
        g_stateCalls.clear();
        g_failingStarts.clear();
        m_logging = true;
    }

    // Pain pushed and applied: the stack is exposed, pain.
    void ApplyPain()
    {
        ASSERT_TRUE(Actor_PushState(Actor(), AIS_PAIN));
        Actor_ThinkStateTransitions(Actor());
        ASSERT_EQ(1, Actor()->state.stateLevel);
        g_stateCalls.clear();
    }

    void TearDown() override
    {
        if (m_logging)
            std::memcpy(AIFuncTable[Actor()->species], m_saved, sizeof(m_saved));
        g_stateCalls.clear();
        g_failingStarts.clear();
        ZombieGameTest::TearDown();
    }

private:
    AIStateFuncs m_saved[AIS_COUNT] = {};
    bool m_logging = false;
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
    LogStateCalls();
    Actor_ThinkStateTransitions(actor);
    EXPECT_TRUE(g_stateCalls.empty());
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

// A push over an applied state it replaces queues a pop and the push: they merge into one set at
// that level, so the state below is neither resumed nor suspended again.
TEST_F(ActorStateTest, APushOverAppliedPainSetsItsLevel)
{
    LogStateCalls();
    actor_t *actor = Actor();
    ApplyPain();
    ASSERT_TRUE(Actor_PushState(actor, AIS_SCRIPTEDANIM));
    ASSERT_EQ(1, actor->state.transitionCount);
    EXPECT_EQ(AIS_TRANSITION_SET, actor->state.StateTransitions[0].eCmd);
    EXPECT_EQ(AIS_SCRIPTEDANIM, actor->state.StateTransitions[0].eState);
    Actor_ThinkStateTransitions(actor);
    EXPECT_EQ((std::vector<std::string>{"finish 7 for 9", "start 9"}), g_stateCalls);
    EXPECT_EQ(1, actor->state.stateLevel);
    EXPECT_EQ(AIS_EXPOSED, actor->state.eState[0]);
    EXPECT_EQ(AIS_SCRIPTEDANIM, actor->state.eState[1]);
}

// Set there fails to start: the level unwinds as a failed push does, never leaving a base state
// above level 0.
TEST_F(ActorStateTest, AFailedSetAtAPushedLevelResumesTheStateBelow)
{
    LogStateCalls();
    actor_t *actor = Actor();
    ApplyPain();
    g_failingStarts.insert(AIS_CUSTOMANIM);
    ASSERT_TRUE(Actor_PushState(actor, AIS_CUSTOMANIM));
    ASSERT_EQ(1, actor->state.transitionCount);
    Actor_ThinkStateTransitions(actor);
    EXPECT_EQ((std::vector<std::string>{"finish 7 for 10", "start 10", "resume 1 after 10"}), g_stateCalls);
    EXPECT_EQ(0, actor->state.stateLevel);
    EXPECT_EQ(AIS_EXPOSED, actor->state.eState[0]);
    EXPECT_EQ(0, actor->state.simulatedStateLevel);
}

// A set queued after a pop stays a set at level 0, after the pop has resumed the base state.
TEST_F(ActorStateTest, APopThenASetStayTwoTransitions)
{
    LogStateCalls();
    actor_t *actor = Actor();
    ApplyPain();
    Actor_PopState(actor);
    Actor_SetState(actor, AIS_BADPLACE);
    ASSERT_EQ(2, actor->state.transitionCount);
    Actor_ThinkStateTransitions(actor);
    EXPECT_EQ((std::vector<std::string>{"finish 7 for 1", "resume 1 after 7", "finish 1 for 4", "start 4"}),
              g_stateCalls);
    EXPECT_EQ(0, actor->state.stateLevel);
    EXPECT_EQ(AIS_BADPLACE, actor->state.eState[0]);
}

} // namespace
