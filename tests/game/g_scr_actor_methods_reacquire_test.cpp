// The reacquire methods on the lane map's zombie with an enemy player down the lane: the direct
// reacquire path, its trim and the move into the reacquire sub-state, and the errors of calls
// out of order or over a kept node.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/actor_exposed_zombie.h"
#include "game/actor_senses.h"
#include "game/actor_methods_test_support.h"
#include "game/actor_state.h"
#include "game/g_scr_actor_methods.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "universal/com_vector.h"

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

// The proximate reacquire path stops at the first lane node that lies within the reach of the enemy
// (the smaller of half the actor's distance to it and a quarter of the sight distance) and sees
// the enemy's node, without ever leaving the code goal (centred on the actor's node).
TEST_F(ActorReacquireMethodsTest, AProximateReacquirePathEndsWithinReachOfTheEnemyInsideTheGoal)
{
    // Every lane node sees nodes 5 and 6; the lump itself has no visibility.
    const uint32_t m = g_pathData.originalNodeCount;
    std::vector<uint8_t> vis((m * m + 7) / 8, 0);
    for (uint32_t seen : {5u, 6u}) {
        for (uint32_t lo = 0; lo < seen; ++lo)
            vis[(seen + lo * m) >> 3] |= static_cast<uint8_t>(1u << ((seen + lo * m) & 7));
    }
    uint8_t *const mapVis = g_pathData.pathVis;
    g_pathData.pathVis = vis.data();

    Sentient_SetTeam(m_actor->sentient, 1);
    struct Case {
        int enemyNode;
        float sight;      // the actor's sight distance
        float goalRadius; // of the code goal around node 0
        int endNode;      // -1: no path
    };
    // Enemy at node 6: the lane nodes lie 447, 361, 283, 224, 200 and 100 from it, and 0, 100,
    // 200, 224, 283 and 361 from the goal's centre. At node 5 half the distance (180) is the reach.
    const Case cases[] = {
        {6, 600.0f, 1000.0f, 5},  // reach 150: node 5 (100)
        {6, 840.0f, 1000.0f, 4},  // reach 210: node 4 (200), not nearer
        {6, 840.0f, 250.0f, -1},  // node 4 lies outside the goal, and no node inside is near enough
        {6, 840.0f, 290.0f, 4},   // node 4 (283 from the centre) inside a wider goal
        {5, 8192.0f, 1000.0f, 3}, // reach 180: node 3 (141), node 2 (224) too far
    };
    game_entity_t *enemy = AddPlayer(0, g_pathData.nodes[6].constant.origin, 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "enemy node " << c.enemyNode << ", sight " << c.sight << ", goal radius "
                                        << c.goalRadius);
        Vec3Copy(g_pathData.nodes[c.enemyNode].constant.origin, enemy->r.currentOrigin);
        Vec3Copy(enemy->r.currentOrigin, enemy->client->ps.origin);
        Actor_GetPerfectInfo(m_actor, enemy->sentient);
        Sentient_SetEnemy(m_actor->sentient, enemy);
        m_actor->sight.maxsightdistsqrd = c.sight * c.sight;
        Vec3Copy(g_pathData.nodes[0].constant.origin, m_actor->goal.codeGoal.pos);
        m_actor->goal.codeGoal.radius = c.goalRadius;
        m_actor->goal.codeGoal.height = 200.0f;
        std::string error;
        Text({Int(1)}, ActorCmd_FindReacquireProximatePath, &error);
        EXPECT_EQ("", error);
        EXPECT_EQ(c.endNode >= 0, Actor_HasPath(m_actor));
        if (c.endNode >= 0 && Actor_HasPath(m_actor)) {
            const path_t &path = m_actor->navigation.Path;
            EXPECT_EQ(c.endNode, path.pts[0].iNodeNum);
            const float *end = g_pathData.nodes[c.endNode].constant.origin;
            EXPECT_EQ(end[0], path.vFinalGoal[0]);
            EXPECT_EQ(end[1], path.vFinalGoal[1]);
            EXPECT_TRUE(m_actor->goal.pathTrim.iIndex || m_actor->goal.pathTrim.iDelta) << "the trim was reset";
        }
        Actor_ClearPath(m_actor);
    }
    Sentient_SetEnemy(m_actor->sentient, nullptr);
    g_pathData.pathVis = mapVis;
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
