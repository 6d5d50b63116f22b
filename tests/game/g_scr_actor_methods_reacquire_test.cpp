// The reacquire methods on the lane map's zombie with an enemy player down the lane: the direct
// reacquire path, its trim and the move into the reacquire sub-state, and the errors of calls
// out of order or over a kept node.
#include <gtest/gtest.h>

#include <string>

#include "game/actor_exposed_zombie.h"
#include "game/actor_senses.h"
#include "game/actor_methods_test_support.h"
#include "game/actor_state.h"
#include "game/g_scr_actor_methods.h"
#include "game/pathnode.h"
#include "game/sentient.h"

namespace {

using ActorReacquireMethodsTest = ActorMethodsTestOn<ZombieLaneGameTest>;

const char kNeedsPath[] = " may only called after calling FindReacquireDirectPath or FindReacquireProximatePath";

TEST_F(ActorReacquireMethodsTest, ADirectReacquirePathIsTrimmedAndMovedAlong)
{
    std::string error;
    Text({}, ActorCmd_ReacquireMove, &error);
    EXPECT_EQ(std::string("ReacquireMove") + kNeedsPath, error);
    Text({}, ActorCmd_TrimPathToAttack, &error);
    EXPECT_EQ(std::string("TrimPathToAttack") + kNeedsPath, error);

    Sentient_SetTeam(m_actor->sentient, 1);
    const float *far = g_pathData.nodes[3].constant.origin;
    game_entity_t *enemy = AddPlayer(0, far, 2);
    Actor_GetPerfectInfo(m_actor, enemy->sentient);
    Sentient_SetEnemy(m_actor->sentient, enemy);
    ASSERT_EQ(AIS_EXPOSED, m_actor->state.eState[0]);
    // The enemy stands inside the code goal, so the path to it is kept.
    m_actor->goal.codeGoal.radius = 1000.0f;
    m_actor->goal.codeGoal.height = 200.0f;
    Text({}, ActorCmd_FindReacquireDirectPath, &error);
    EXPECT_EQ("", error);
    ASSERT_TRUE(Actor_HasPath(m_actor)) << "a path to the enemy";
    EXPECT_NE("", Text({}, ActorCmd_TrimPathToAttack, &error));
    EXPECT_EQ("", error);
    EXPECT_EQ("1", Text({}, ActorCmd_ReacquireMove));
    EXPECT_EQ(EXPOSED_REACQUIRE_MOVE, m_actor->state.eSubState[0]);
    Text({}, ActorCmd_ReacquireMove, &error);
    EXPECT_EQ(std::string("ReacquireMove") + kNeedsPath, error) << "the move used the path's trim record up";
    Actor_ClearPath(m_actor);
}

TEST_F(ActorReacquireMethodsTest, TheNodeListAndAKeptNode)
{
    Text({}, ActorCmd_FindReacquireNode);
    EXPECT_EQ("", Text({}, ActorCmd_GetReacquireNode)) << "an empty list has no node";
    const auto node = [&] {
        const unsigned int id = GetEntityId(kServer, 2, CLASS_NUM_PATHNODE, 0);
        Scr_AddRefToObject(kServer, id);
        return Pointer(id);
    };
    EXPECT_EQ("0", Text({node()}, ActorCmd_UseReacquireNode)) << "no enemy to reacquire";
    m_actor->keepclaimednode = 1;
    std::string error;
    Text({node()}, ActorCmd_UseReacquireNode, &error);
    EXPECT_EQ("cannot change node when keepclaimednode is set", error) << "refused before the operation";
    m_actor->keepclaimednode = 0;
    EXPECT_EQ("0", Text({Float(32.0f)}, ActorCmd_ReacquireStep)) << "no enemy to step out to";
}

} // namespace
