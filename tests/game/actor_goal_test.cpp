// Actor goals on the zombies test map with its lane graph: the goal's least radius and height,
// the melee charge's radius, a node no path reaches, the claimed node's change notified once, a
// path to a node kept while the enemy can be shot from it, and the charge at an enemy ahead on the
// path.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/actor_exposed_zombie.h"
#include "game/actor_goal.h"
#include "game/actor_senses.h"
#include "game/g_utils.h"
#include "game/actor_test_support.h"
#include "game/path_claims.h"
#include "game/sentient.h"
#include "support/zombie_path_lane.h"
#include "universal/com_vector.h"

namespace {

class ActorGoalTest : public ZombieLaneGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        ASSERT_EQ(1, Actor_CountActors());
        m_actor = &g_actors[0];
        Sentient_SetTeam(m_actor->sentient, 1);
        WatchNotifies(m_actor->ent);
    }
    void TearDown() override
    {
        Actor_ClearPath(m_actor);
        ZombieGameTest::TearDown();
    }
    path_node_t *Node(int i) { return &g_pathData.nodes[i]; }
    // An old path that went where the current one goes.
    const actor_old_path_t *SameWay()
    {
        Vec3Copy(m_actor->navigation.Path.lookaheadDir, m_old.lookaheadDir);
        Vec3Copy(m_actor->navigation.Path.vFinalGoal, m_old.goalPos);
        return &m_old;
    }
    void SetScriptGoal(const float *pos, float radius, path_node_t *node = nullptr)
    {
        actor_goal_t &goal = m_actor->goal.scriptGoal;
        Vec3Copy(pos, goal.pos);
        Actor_SetGoalRadius(&goal, radius);
        Actor_SetGoalHeight(&goal, 80.0f);
        goal.node = node;
    }

    actor_t *m_actor = nullptr;
    actor_old_path_t m_old = {};
};

TEST_F(ActorGoalTest, RadiusAndHeightHaveTheirLeastValuesAndAMeleeChargeStaysClose)
{
    actor_goal_t goal = {};
    Actor_SetGoalRadius(&goal, 0.0f);
    Actor_SetGoalHeight(&goal, 0.0f);
    EXPECT_EQ(4.0f, goal.radius);
    EXPECT_EQ(80.0f, goal.height);

    SetScriptGoal(m_actor->ent->r.currentOrigin, 200.0f);
    Actor_UpdateCodeGoal(m_actor);
    EXPECT_EQ(200.0f, m_actor->goal.codeGoal.radius);
    m_actor->sentient->inMeleeCharge = 1;
    Actor_UpdateCodeGoal(m_actor);
    EXPECT_EQ(64.0f, m_actor->goal.codeGoal.radius);
    m_actor->sentient->inMeleeCharge = 0;
}

TEST_F(ActorGoalTest, ANodeNoPathReachesIsBadForTheTeamAndTheActorWaits)
{
    path_node_t *isolated = Node(kZombieIsolatedNode);
    ASSERT_EQ(kZombieIsolated[0], isolated->constant.origin[0]);
    Sentient_ClaimNode(m_actor->sentient, isolated);
    SetScriptGoal(isolated->constant.origin, 100.0f);
    MarkPrints();
    Actor_FindPathToGoal(m_actor);
    EXPECT_FALSE(Actor_HasPath(m_actor));
    EXPECT_EQ(level.time + 5000, isolated->dynamic.iValidTime[0]) << "bad for team 1 for five seconds";
    EXPECT_EQ(level.time + 500, m_actor->navigation.teammovewaittime);
    EXPECT_EQ(level.time + 500, m_actor->navigation.iFindPathTime);
    EXPECT_EQ(1, NotifyCount("bad_path"));
    const std::string prints = PrintsSinceMark();
    char expected[160];
    std::snprintf(expected, sizeof(expected), "^1AI (entity %d, origin", m_actor->ent->s.number);
    EXPECT_NE(std::string::npos, prints.find(expected)) << prints;
    EXPECT_NE(std::string::npos, prints.find("couldn't find path to goal (-400.0 300.0")) << prints;

    Actor_FindPathToGoal(m_actor);
    EXPECT_EQ(1, NotifyCount("bad_path")) << "waiting for the team move";
    Sentient_ClaimNode(m_actor->sentient, nullptr);
}

TEST_F(ActorGoalTest, AChangeOfTheClaimedNodeIsNotifiedOnce)
{
    m_actor->goal.fixednode = 1;
    path_node_t *first = Node(2);
    SetScriptGoal(first->constant.origin, 30.0f, first);
    Actor_FindPathToGoal(m_actor);
    EXPECT_EQ(first, m_actor->sentient->pClaimedNode);
    EXPECT_TRUE(Actor_HasPath(m_actor));
    EXPECT_EQ(1, NotifyCount("goal_changed"));
    EXPECT_EQ(1, NotifyCount("start_move"));
    Actor_FindPathToGoal(m_actor);
    EXPECT_EQ(1, NotifyCount("goal_changed")) << "nothing changed";

    path_node_t *second = Node(4);
    SetScriptGoal(second->constant.origin, 30.0f, second);
    Actor_FindPathToGoal(m_actor);
    EXPECT_EQ(second, m_actor->sentient->pClaimedNode);
    EXPECT_EQ(2, NotifyCount("goal_changed"));
    Sentient_ClaimNode(m_actor->sentient, nullptr);
}

TEST_F(ActorGoalTest, ASideOffsetEndsThePathBesideTheGoal)
{
    const float *goalNode = Node(4)->constant.origin;
    SetScriptGoal(goalNode, 100.0f);
    m_actor->navigation.sideOffset = 50.0f;
    const vec3_t east = {1.0f, 0.0f, 0.0f};
    Vec3Copy(east, m_actor->navigation.Path.lookaheadDir);
    Actor_UpdateCodeGoal(m_actor);
    Actor_FindPathToGoalDirect(m_actor);
    ASSERT_TRUE(Actor_HasPath(m_actor));
    EXPECT_NEAR(goalNode[0], m_actor->navigation.Path.vFinalGoal[0], 0.5f);
    EXPECT_NEAR(goalNode[1] + 50.0f, m_actor->navigation.Path.vFinalGoal[1], 0.5f) << "50 units to the left";
}

TEST_F(ActorGoalTest, AHostileKnownNearAFixedNodeMakesItUnsafe)
{
    game_entity_t *enemy = G_Spawn();
    enemy->health = 100;
    sentient_t *hostile = Sentient_Alloc(enemy);
    ASSERT_NE(nullptr, hostile);
    Sentient_SetTeam(hostile, 2);
    path_node_t *node = Node(4);
    sentient_info_t *info = Actor_GetSentientInfo(m_actor, hostile);
    Vec3Copy(node->constant.origin, info->vLastKnownPos);
    info->lastKnownPosTime = level.time;

    m_actor->goal.fixednode = 1;
    m_actor->goal.fixednodesaferadius = 100.0f;
    SetScriptGoal(node->constant.origin, 30.0f, node);
    Actor_FindPathToGoal(m_actor);
    EXPECT_EQ(1, NotifyCount("node_not_safe"));
    EXPECT_FALSE(Actor_HasPath(m_actor));
    EXPECT_EQ(nullptr, m_actor->sentient->pClaimedNode);

    info->lastKnownPosTime = level.time - 20000; // long forgotten
    Actor_FindPathToGoal(m_actor);
    EXPECT_EQ(nullptr, m_actor->sentient->pClaimedNode) << "waiting for the team move";
    level.time += 500;
    Actor_FindPathToGoal(m_actor);
    EXPECT_EQ(1, NotifyCount("node_not_safe"));
    EXPECT_EQ(node, m_actor->sentient->pClaimedNode);
    Sentient_ClaimNode(m_actor->sentient, nullptr);
    Sentient_Free(hostile);
    G_FreeEntity(enemy);
}

TEST_F(ActorGoalTest, APathToANodeIsKeptWhileTheEnemyCanBeShotFromIt)
{
    SetScriptGoal(m_actor->ent->r.currentOrigin, 400.0f);
    Actor_UpdateCodeGoal(m_actor);
    EXPECT_FALSE(Actor_CanAttackFromPath(m_actor, SameWay())) << "no path";
    ASSERT_TRUE(Actor_FindPathToPoint(m_actor, Node(2)->constant.origin, Node(2), true));
    EXPECT_FALSE(Actor_CanAttackFromPath(m_actor, SameWay())) << "no enemy";

    m_type->SetModel(m_actor->ent, kZombieEyedModel);
    const float ahead[3] = {kZombieLane[1][0], kZombieLane[1][1], 0.0f};
    game_entity_t *enemy = AddPlayer(0, ahead, 2);
    Sentient_SetEnemy(m_actor->sentient, enemy);
    sentient_info_t *info = Actor_GetSentientInfo(m_actor, enemy->sentient);
    info->VisCache.bVisible = 1;
    info->VisCache.iLastUpdateTime = level.time;
    info->VisCache.iLastVisTime = level.time;
    EXPECT_TRUE(Actor_CanAttackFromPath(m_actor, SameWay()));
    EXPECT_FALSE(Actor_CanAttackFromPath(m_actor, nullptr)) << "no earlier path to another node";
    m_actor->exposed.painResumeTime = level.time;
    EXPECT_TRUE(Actor_CanAttackFromPath(m_actor, nullptr)) << "the frame it resumed from pain";

    // The per-think search keeps the path to the claimed node and checks again in two seconds
    // (back from pain in a reacquire move, the path the move has stands).
    int &subState = m_actor->state.eSubState[m_actor->state.stateLevel];
    const int combatSubState = subState;
    subState = EXPOSED_REACQUIRE_MOVE;
    Sentient_ClaimNode(m_actor->sentient, Node(2));
    Actor_FindPathToGoal(m_actor);
    EXPECT_EQ(level.time + 2000, m_actor->goal.attackCheckTime);
    EXPECT_TRUE(Actor_HasPath(m_actor));
    subState = combatSubState;
    Sentient_ClaimNode(m_actor->sentient, nullptr);
    m_actor->exposed.painResumeTime = 0;

    const float far[3] = {kZombieLane[6][0], kZombieLane[6][1], 0.0f};
    SetScriptGoal(far, 30.0f);
    Actor_UpdateCodeGoal(m_actor);
    EXPECT_FALSE(Actor_CanAttackFromPath(m_actor, SameWay())) << "outside its code goal";
    Sentient_SetEnemy(m_actor->sentient, nullptr);
}

// An old path whose goal lay more than 128 units away and whose lookahead turned more than 45
// degrees from the new one's lets the new path stand even without an enemy in sight.
TEST_F(ActorGoalTest, ANewPathTheOtherWayFromTheOldStandsWithoutAShot)
{
    SetScriptGoal(m_actor->ent->r.currentOrigin, 400.0f);
    Actor_UpdateCodeGoal(m_actor);
    ASSERT_TRUE(Actor_FindPathToPoint(m_actor, Node(2)->constant.origin, Node(2), true));
    const path_t &path = m_actor->navigation.Path;
    struct Case {
        float goalOffset; // along x from the new path's goal
        float turn;       // degrees between the lookaheads
        bool stands;
    };
    for (const Case c : {Case{200.0f, 90.0f, true}, Case{200.0f, 30.0f, false}, Case{100.0f, 90.0f, false},
                         Case{-150.0f, 180.0f, true}}) {
        SCOPED_TRACE(testing::Message() << c.goalOffset << " " << c.turn);
        actor_old_path_t old;
        const float a = std::atan2(path.lookaheadDir[1], path.lookaheadDir[0]) + c.turn * 0.017453292f;
        Vec3Set(old.lookaheadDir, std::cos(a), std::sin(a), 0.0f);
        Vec3Copy(path.vFinalGoal, old.goalPos);
        old.goalPos[0] += c.goalOffset;
        EXPECT_EQ(c.stands, Actor_CanAttackFromPath(m_actor, &old));
    }
}

// In the frame it comes back from pain outside a reacquire move, an actor drops the path to its
// chosen node: it goes straight for its goal instead and claims no node on the way.
TEST_F(ActorGoalTest, BackFromPainTheActorDropsThePathToItsNodeThatFrame)
{
    path_node_t *node = Node(2);
    SetScriptGoal(node->constant.origin, 30.0f);
    for (const bool backFromPain : {false, true}) {
        SCOPED_TRACE(backFromPain);
        Actor_ClearPath(m_actor);
        Sentient_ClaimNode(m_actor->sentient, node);
        m_actor->exposed.painResumeTime = backFromPain ? level.time : 0;
        Actor_FindPathToGoal(m_actor);
        EXPECT_TRUE(Actor_HasPath(m_actor));
        EXPECT_EQ(backFromPain ? nullptr : node, m_actor->sentient->pClaimedNode);
    }
    m_actor->exposed.painResumeTime = 0;
    Sentient_ClaimNode(m_actor->sentient, nullptr);
}

// Standing at its chosen node without a path, an actor chasing its enemy from outside the
// enemy's area gives the enemy goal up and waits for its team; one going to its own goal keeps
// going without a wait.
TEST_F(ActorGoalTest, AtItsNodeWithoutAPathOnlyAnActorChasingItsEnemyWaits)
{
    path_node_t *node = Node(4);
    const float enemyAt[3] = {node->constant.origin[0] + 25.0f, node->constant.origin[1], 0.0f};
    const vec3_t besideNode = {node->constant.origin[0] - 12.0f, node->constant.origin[1], 0.0f};
    G_SetEntityOrigin(m_actor->ent, besideNode);
    game_entity_t *enemy = AddPlayer(0, enemyAt, 2);
    Sentient_SetEnemy(m_actor->sentient, enemy);
    sentient_info_t *info = Actor_GetSentientInfo(m_actor, enemy->sentient);
    Vec3Copy(enemyAt, info->vLastKnownPos);
    m_actor->combat.pathenemyfightdist = 30.0f;
    SetScriptGoal(node->constant.origin, 30.0f);
    struct Case {
        uint8_t useEnemyGoal;
        bool waits;
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(int(c.useEnemyGoal));
        info->lastKnownPosTime = level.time;
        m_actor->combat.useEnemyGoal = c.useEnemyGoal;
        m_actor->navigation.teammovewaittime = 0;
        Sentient_ClaimNode(m_actor->sentient, node);
        Actor_FindPathToGoal(m_actor);
        EXPECT_FALSE(Actor_HasPath(m_actor));
        EXPECT_EQ(0, m_actor->combat.useEnemyGoal);
        EXPECT_EQ(c.waits ? level.time + 500 : 0, m_actor->navigation.teammovewaittime);
    }
    Sentient_SetEnemy(m_actor->sentient, nullptr);
    Sentient_ClaimNode(m_actor->sentient, nullptr);
}

// The direct search clears the pile-up only when it leaves the actor without a path, or when it
// is held back; a path found keeps it.
TEST_F(ActorGoalTest, TheDirectSearchClearsThePileUpOnlyWithoutAPath)
{
    const float aside[3] = {200.0f, 200.0f, 0.0f};
    game_entity_t *other = SpawnActor(aside, 0);
    ASSERT_NE(nullptr, other);
    struct Case {
        const char *name;
        const float *goal;
        int findPathTime; // relative to now
        bool keeps;
    };
    const float reachable[3] = {kZombieLane[4][0], kZombieLane[4][1], 0.0f};
    const float isolated[3] = {kZombieIsolated[0], kZombieIsolated[1], 0.0f};
    for (const Case c : {Case{"a path", reachable, 0, true}, Case{"held back", reachable, 500, false},
                         Case{"no path", isolated, 0, false}}) {
        SCOPED_TRACE(c.name);
        Actor_ClearPath(m_actor);
        SetScriptGoal(c.goal, 30.0f);
        Actor_UpdateCodeGoal(m_actor);
        m_actor->navigation.iFindPathTime = level.time + c.findPathTime;
        m_actor->navigation.pPileUpActor = other->actor;
        m_actor->navigation.pPileUpEnt = other;
        Actor_FindPathToGoalDirect(m_actor);
        EXPECT_EQ(c.keeps, Actor_HasPath(m_actor));
        EXPECT_EQ(c.keeps ? other->actor : nullptr, m_actor->navigation.pPileUpActor);
        EXPECT_EQ(c.keeps ? other : nullptr, m_actor->navigation.pPileUpEnt);
    }
    m_actor->navigation.pPileUpActor = nullptr;
    m_actor->navigation.pPileUpEnt = nullptr;
    G_FreeEntity(other);
}

// On its way down the lane to node 6, with an enemy east of the first leg within fight distance
// but clear of the point that distance ahead, the actor takes the enemy as its goal; its claimed
// node lies outside that goal, so it stops to charge.
TEST_F(ActorGoalTest, AnEnemyAheadOnThePathBecomesTheGoalAndTheActorCharges)
{
    path_node_t *last = Node(6);
    SetScriptGoal(last->constant.origin, 30.0f);
    Sentient_ClaimNode(m_actor->sentient, last);
    const float east[3] = {60.0f, -50.0f, 0.0f};
    game_entity_t *enemy = AddPlayer(0, east, 2);
    Sentient_SetEnemy(m_actor->sentient, enemy);
    sentient_info_t *info = Actor_GetSentientInfo(m_actor, enemy->sentient);
    Vec3Copy(east, info->vLastKnownPos);
    info->lastKnownPosTime = level.time;
    m_actor->combat.pathenemyfightdist = 200.0f;
    ASSERT_TRUE(Actor_FindPathToPoint(m_actor, last->constant.origin, last, true));
    EXPECT_TRUE(Actor_IsPointAheadOnPath(m_actor, east));
    const float behind[3] = {m_actor->ent->r.currentOrigin[0], 200.0f, 0.0f};
    EXPECT_FALSE(Actor_IsPointAheadOnPath(m_actor, behind));
    const float beyond[3] = {m_actor->ent->r.currentOrigin[0], -900.0f, 0.0f};
    EXPECT_FALSE(Actor_IsPointAheadOnPath(m_actor, beyond)) << "past the path's end";

    Actor_FindPathToGoal(m_actor);
    EXPECT_EQ(1, m_actor->combat.useEnemyGoal);
    EXPECT_EQ(east[0], m_actor->goal.codeGoal.pos[0]) << "the enemy's last known position";
    EXPECT_EQ(200.0f, m_actor->goal.codeGoal.radius);
    EXPECT_FALSE(Actor_HasPath(m_actor)) << "charging: the path goes";
    EXPECT_EQ(level.time + 500, m_actor->navigation.teammovewaittime);
    Sentient_SetEnemy(m_actor->sentient, nullptr);
    Sentient_ClaimNode(m_actor->sentient, nullptr);
    m_actor->combat.useEnemyGoal = 0;
}

// A request that changes the goal asks the path code to find again, except on stairs; far from
// every node the request fails with the flags as they were asked.
TEST_F(ActorGoalTest, AChangedGoalAsksToFindAgainExceptOnStairs)
{
    const vec3_t far = {3000.0f, 3000.0f, 0.0f};
    G_SetEntityOrigin(m_actor->ent, far);
    const vec3_t to = {kZombieLane[2][0], kZombieLane[2][1], 0.0f};
    path_t &path = m_actor->navigation.Path;
    m_actor->goal.goalChanged = 1;
    for (const int stairs : {0, 1}) {
        m_actor->Physics.stairsstate = stairs;
        path.iPathTime = level.time;
        EXPECT_FALSE(Actor_FindPathToPoint(m_actor, to, nullptr, true));
        EXPECT_EQ(stairs ? 0u : 0x80u, path.flags & 0x80u) << stairs;
    }
    m_actor->Physics.stairsstate = 0;
    m_actor->goal.goalChanged = 0;
}

} // namespace
