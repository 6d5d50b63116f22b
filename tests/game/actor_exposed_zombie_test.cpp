// The zombie's exposed state on the zombies test map with its lane graph: the sub-state without a
// target, the bad-place hand-over, the reacquire node list, the side step with the target above
// and the reacquire stop test right after a path search and at a claimed node.
#include <gtest/gtest.h>

#include "game/actor_animscript.h"
#include "game/actor_badplace.h"
#include "game/actor_exposed_zombie.h"
#include "game/actor_goal.h"
#include "game/actor_senses.h"
#include "game/actor_test_support.h"
#include "game/g_local.h"
#include "game/g_scr_callbacks.h"
#include "game/sentient.h"
#include "support/zombie_path_lane.h"
#include "universal/com_vector.h"

namespace {

// The value also serves as a bit index: 1 << kAxis is 4 in the team mask given to BadPlace_Create,
// so the bad places made here affect the actor's own team.
constexpr int kAxis = 2;
constexpr int kAllies = 1;

class ZombieExposedTest : public ZombieLaneGameTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the lines after it need slot 0 to hold an actor with
        // an entity and a sentient.
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        m_type->SetModel(m_actor->ent, kZombieEyedModel);
        Sentient_SetTeam(m_actor->sentient, kAxis);
    }
    void TearDown() override
    {
        // The path and the node claim are dropped while the actor still exists, before the base
        // fixture takes the level down.
        Actor_ClearPath(m_actor);
        Sentient_ClaimNode(m_actor->sentient, nullptr);
        ZombieGameTest::TearDown();
    }
    static path_node_t *Node(int i) { return &g_pathData.nodes[i]; }
    // Puts a player of the other team in client slot 0 and makes it the actor's enemy. This names
    // the enemy only; tests that need the actor to know where it is also call
    // Actor_GetPerfectInfo.
    game_entity_t *Enemy(const float *origin)
    {
        game_entity_t *player = AddPlayer(0, origin, kAllies);
        Sentient_SetEnemy(m_actor->sentient, player);
        return player;
    }
    // States are stacked, so the sub-state is read at the current stateLevel, while the tests that
    // look at eState[0] read the bottom of the stack.
    int SubState() const { return m_actor->state.eSubState[m_actor->state.stateLevel]; }
    // The clock moves before the think, so timers compared with level.time in the think see the
    // new time.
    void NextThink()
    {
        level.time += ACTOR_THINK_INTERVAL;
        Think(m_actor->ent);
    }

    actor_t *m_actor = nullptr;
};

TEST_F(ZombieExposedTest, WithoutATargetItDropsToNonCombatInTheSameThink)
{
    // Each sub-state is forced in turn and gets a single think. The debug name shows that the
    // non-combat code already ran in that think, not just that the sub-state was switched for the
    // next one.
    for (const int from : {EXPOSED_COMBAT, EXPOSED_REACQUIRE_MOVE, EXPOSED_REACQUIRE_DONE}) {
        Actor_SetSubState(m_actor, from);
        NextThink();
        EXPECT_EQ(EXPOSED_NONCOMBAT, SubState()) << from;
        EXPECT_STREQ("noncombat_stop", m_actor->debugThinkName) << from;
    }
}

TEST_F(ZombieExposedTest, AKnownEnemyBringsItToCombatAndABadPlaceHandsItToTheFlight)
{
    const float *at = m_actor->ent->r.currentOrigin;
    const vec3_t far = {kZombieLane[6][0], kZombieLane[6][1], at[2]};
    game_entity_t *player = Enemy(far);
    Actor_GetPerfectInfo(m_actor, player->sentient);
    Actor_SetSubState(m_actor, EXPOSED_NONCOMBAT);
    NextThink();
    EXPECT_EQ(EXPOSED_COMBAT, SubState());
    EXPECT_STREQ("exposed_combat", m_actor->debugThinkName);

    m_actor->badplaceawareness = 1.0f;
    badplace_shape_t shape = {};
    // The centre is 10 units from the actor and the radius 60, so the actor stands well inside.
    Vec3Set(shape.arc.origin, at[0], at[1] + 10.0f, at[2]);
    shape.arc.radius = 60.0f;
    shape.arc.halfHeight = 64.0f;
    shape.arc.angle1 = 360.0f;
    ASSERT_TRUE(BadPlace_Create(&shape, 0, 10000, 1 << kAxis, BADPLACE_ARC));
    ASSERT_EQ(ACTOR_BADPLACE_NORMAL, m_actor->inBadPlace);
    // The flash-banged case has to come first: a think with the flag clear moves the actor to
    // AIS_BADPLACE, and the exposed state could no longer be checked.
    m_actor->combat.flashBanged = 1;
    NextThink();
    EXPECT_EQ(AIS_EXPOSED, m_actor->state.eState[0]) << "a flash-banged actor does not flee";
    m_actor->combat.flashBanged = 0;
    NextThink();
    EXPECT_EQ(AIS_BADPLACE, m_actor->state.eState[0]);
    EXPECT_STREQ("badplace_flee", m_actor->debugThinkName);
}

TEST_F(ZombieExposedTest, AtItsGoalItStandsAndFightsFacingTheEnemy)
{
    const float *at = m_actor->ent->r.currentOrigin;
    const vec3_t near = {at[0] + 40.0f, at[1] + 5.0f, at[2]};
    game_entity_t *player = Enemy(near);
    Actor_GetPerfectInfo(m_actor, player->sentient);
    actor_goal_t &goal = m_actor->goal.scriptGoal;
    // The goal is centred on the actor itself, so it has already arrived and needs no path. The
    // enemy, about 40 units away, is within the 200 radius too.
    Vec3Copy(at, goal.pos);
    Actor_SetGoalRadius(&goal, 200.0f);
    Actor_SetGoalHeight(&goal, 80.0f);
    Actor_SetSubState(m_actor, EXPOSED_COMBAT);
    NextThink();
    EXPECT_EQ(EXPOSED_COMBAT, SubState());
    EXPECT_STREQ("exposed_combat", m_actor->debugThinkName);
    EXPECT_FALSE(Actor_HasPath(m_actor));
    EXPECT_EQ(Actor_GetAnimSlot(m_actor, &scr_animscript_t::combat), m_actor->anim.pAnimScriptFunc);
    EXPECT_EQ(AI_ORIENT_TO_ENEMY, m_actor->orientation.codeOrient.eMode);
    // The think started the combat script, which is ended here before the fixture is torn down.
    Actor_KillAnimScript(m_actor);
}

TEST_F(ZombieExposedTest, ReacquireNodesComeBackInReverseOrder)
{
    const vec3_t far = {kZombieLane[6][0], kZombieLane[6][1], 0.0f};
    Enemy(far);
    actor_exposed_t &e = m_actor->exposed;
    for (int i = 0; i < 3; ++i)
        e.reacquireNodes[i] = Node(i + 1);
    // The count is the height of a stack: slots 0 to 2 hold nodes 1 to 3, and each call takes the
    // top one until the count reaches 0 and null comes back.
    e.reacquireCount = 3;
    EXPECT_EQ(Node(3), Actor_Exposed_GetReacquireNode(m_actor));
    EXPECT_EQ(Node(2), Actor_Exposed_GetReacquireNode(m_actor));
    EXPECT_EQ(Node(1), Actor_Exposed_GetReacquireNode(m_actor));
    EXPECT_EQ(nullptr, Actor_Exposed_GetReacquireNode(m_actor));

    // Slots 0 and 1 still hold nodes, so the null below comes from the team wait. The wait also
    // throws the list away instead of keeping it for later.
    e.reacquireCount = 2;
    m_actor->navigation.teammovewaittime = level.time + 500;
    EXPECT_EQ(nullptr, Actor_Exposed_GetReacquireNode(m_actor)) << "waiting for the team without a path";
    EXPECT_EQ(0, e.reacquireCount);

    // Starting from 2 shows that the search discards the old list even when it adds nothing. The
    // team wait set above is still running.
    e.reacquireCount = 2;
    Actor_Exposed_FindReacquireNode(m_actor);
    EXPECT_EQ(0, e.reacquireCount);
}

TEST_F(ZombieExposedTest, ASideStepWithTheTargetAboveFailsWithoutATrace)
{
    const float *at = m_actor->ent->r.currentOrigin;
    // Half a unit sideways against 200 up leaves almost no horizontal direction to the target.
    const vec3_t above = {at[0] + 0.5f, at[1], at[2] + 200.0f};
    Enemy(above);
    // An unchanged counter proves that the step was refused before any sight trace was spent on
    // it.
    const int traces = m_actor->sight.sightTraceCount;
    EXPECT_FALSE(Actor_Exposed_ReacquireStep(m_actor, 50.0f));
    EXPECT_EQ(traces, m_actor->sight.sightTraceCount);
    EXPECT_FALSE(Actor_HasPath(m_actor));
}

TEST_F(ZombieExposedTest, TheReacquireStopWaitsASecondAfterThePathSearch)
{
    const float *at = m_actor->ent->r.currentOrigin;
    const vec3_t near = {at[0] + 150.0f, at[1] + 20.0f, at[2]};
    game_entity_t *player = Enemy(near);
    Actor_GetPerfectInfo(m_actor, player->sentient);
    const vec3_t down = {kZombieLane[3][0], kZombieLane[3][1], at[2]};
    ASSERT_TRUE(Actor_FindPathToPoint(m_actor, down, nullptr, true));
    ASSERT_TRUE(Actor_Exposed_ReacquireMove(m_actor));
    EXPECT_EQ(EXPOSED_REACQUIRE_MOVE, SubState());
    EXPECT_TRUE(Actor_Exposed_IsReacquiring(m_actor));
    // The assert keeps every think in the loop less than 1000 ms after the path search, so the
    // stop test must not end the move yet, although the enemy is known and about 151 units away.
    for (int i = 0; i < 19 && Actor_HasPath(m_actor); ++i) {
        NextThink();
        ASSERT_LT(level.time - m_actor->navigation.Path.iPathTime, 1000);
        EXPECT_EQ(EXPOSED_REACQUIRE_MOVE, SubState()) << i;
    }
    ASSERT_TRUE(Actor_HasPath(m_actor));
    // NextThink adds one interval before thinking, so adding it here as well makes the path
    // exactly 1000 ms old in that think, the first age at which the move may stop.
    m_actor->navigation.Path.iPathTime = level.time + ACTOR_THINK_INTERVAL - 1000;
    NextThink();
    EXPECT_EQ(EXPOSED_REACQUIRE_DONE, SubState()) << "seen, shootable and near a second later";
    EXPECT_EQ(level.time, m_actor->combat.lastExposedTime);
}

TEST_F(ZombieExposedTest, AtItsClaimedNodeItStopsReacquiringWhenThePathsGoalIsInItsGoal)
{
    // The lane's last node, claimed and stood on; the enemy across the floor, over 1024 units off.
    const float *at = m_actor->ent->r.currentOrigin;
    const vec3_t corner = {kZombieLane[6][0], kZombieLane[6][1], at[2]};
    // The entity and physics origins must agree, or the path search and the think could start from
    // different places. `at` points into the entity, so it follows this move; its height stays the
    // same because corner took it from there.
    Vec3Copy(corner, m_actor->ent->r.currentOrigin);
    Vec3Copy(corner, m_actor->Physics.vOrigin);
    Sentient_ClaimNode(m_actor->sentient, Node(6));
    const vec3_t across = {-500.0f, 500.0f, at[2]};
    game_entity_t *player = Enemy(across);
    Actor_GetPerfectInfo(m_actor, player->sentient);

    const vec3_t turn = {kZombieLane[3][0], kZombieLane[3][1], at[2]};
    ASSERT_TRUE(Actor_FindPathToPoint(m_actor, turn, nullptr, true));
    actor_goal_t &goal = m_actor->goal.codeGoal;
    // The goal is centred on the path's final goal, which therefore lies inside it whatever
    // happens to the path's points afterwards.
    Vec3Copy(m_actor->navigation.Path.vFinalGoal, goal.pos);
    Actor_SetGoalRadius(&goal, 40.0f);
    Actor_SetGoalHeight(&goal, 80.0f);
    badplace_shape_t shape = {};
    // The bad place is made after the search, halfway between lane nodes 3 and 4, so it shortens
    // the existing path. pts[0] then falls outside the goal while vFinalGoal stays at its centre,
    // which tells the two apart in the stop test.
    Vec3Set(shape.arc.origin, (kZombieLane[3][0] + kZombieLane[4][0]) * 0.5f, kZombieLane[3][1], at[2]);
    shape.arc.radius = 30.0f;
    shape.arc.halfHeight = 64.0f;
    shape.arc.angle1 = 360.0f;
    ASSERT_TRUE(BadPlace_Create(&shape, 0, 10000, 1 << kAxis, BADPLACE_ARC));
    ASSERT_TRUE(Actor_HasPath(m_actor));
    ASSERT_FALSE(Actor_PointInGoal(m_actor->navigation.Path.pts[0].vOrigPoint, &goal)) << "cut short of the goal";

    Actor_SetSubState(m_actor, EXPOSED_REACQUIRE_MOVE);
    // The clock is moved by hand instead of through NextThink, because the path's age and the
    // visibility entry must be set for the very time at which the think runs.
    level.time += ACTOR_THINK_INTERVAL;
    m_actor->navigation.Path.iPathTime = level.time - 1000;
    VisCache_Update(&Actor_GetSentientInfo(m_actor, player->sentient)->VisCache, true); // seen this think
    Think(m_actor->ent);
    EXPECT_EQ(EXPOSED_REACQUIRE_DONE, SubState());
    EXPECT_EQ(level.time, m_actor->combat.lastExposedTime);
    Actor_KillAnimScript(m_actor);
}

} // namespace
