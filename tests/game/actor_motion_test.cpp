// Actor motion on the zombies test map with its lane graph: the code move's direction by speed,
// the end easing onto the path's end, failed moves under both collision back ends and the stuck
// recovery's step toward a node.
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_dvars.h"
#include "game/actor_close.h"
#include "game/actor_dvars.h"
#include "game/actor_goal.h"
#include "game/actor_motion.h"
#include "game/actor_test_support.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "game/path_follow.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/zombie_path_lane.h"
#include "universal/com_vector.h"

namespace {

class ActorMotionTest : public ZombieLaneGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        Sentient_SetTeam(m_actor->sentient, 1);
    }
    void TearDown() override
    {
        Actor_ClearPath(m_actor);
        Dvar_SetBool(ai_useBetterLookahead, false);
        Dvar_SetInt(phys_ai_collision_mode, 1);
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        ZombieGameTest::TearDown();
    }
    // A path down the lane to its third node, 200 units south.
    void PathSouth()
    {
        const vec3_t to = {kZombieLane[2][0], kZombieLane[2][1], 0.0f};
        ASSERT_TRUE(Actor_FindPathToPoint(m_actor, to, nullptr, true));
    }
    const float *Origin() const { return m_actor->ent->r.currentOrigin; }

    actor_t *m_actor = nullptr;
};

// Facing the last move east while the path leads south: the code move turns only a little from
// the last move, and the move recorded in the history is that direction at half the species'
// speed, the path's direction at its full speed.
TEST_F(ActorMotionTest, TheCodeMoveBlendsTowardTheLookaheadWithSpeed)
{
    PathSouth();
    const float half = Actor_AssumedSpeed(m_actor->species) / 40.0f;
    m_actor->orientation.facemotion = 1;
    Dvar_SetBool(ai_useBetterLookahead, true);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    for (const float speed : {half, half * 2.0f}) {
        Vec3Set(m_actor->Physics.prevanimdelta, 1.0f, 0.0f, 0.0f);
        const int slot = m_actor->moveHistoryIndex;
        Actor_MoveAlongPath(m_actor, speed);
        const float *ahead = m_actor->navigation.Path.lookaheadDir;
        ASSERT_NEAR(-1.0f, ahead[1], 1e-3f);
        const float *moved = m_actor->Physics.prevanimdelta;
        EXPECT_GT(moved[0], 0.99f * speed) << "the delta keeps the turned direction";
        const float *history = m_actor->moveHistory[slot];
        if (speed == half) {
            EXPECT_GT(history[0], 0.99f) << "f = 0: the turned direction";
        } else {
            EXPECT_NEAR(ahead[0], history[0], 1e-4f) << "f = 1: the lookahead";
            EXPECT_NEAR(ahead[1], history[1], 1e-4f);
        }
    }
}

TEST_F(ActorMotionTest, TheEndEasingTakesHalfASecondAndLandsOnThePathsEnd)
{
    PathSouth();
    path_t &path = m_actor->navigation.Path;
    vec3_t end;
    Vec3Copy(path.pts[0].vOrigPoint, end);
    vec3_t origin = {end[0], end[1] + 3.0f, end[2]};
    Vec3Copy(origin, m_actor->ent->r.currentOrigin);
    Path_UpdateLookahead(&path, origin, false, false, true, true);
    ASSERT_TRUE(Path_IsLookaheadAtEnd(&path));
    Vec3Set(m_actor->Physics.vVelocity, 0.0f, -100.0f, 0.0f);
    const int start = level.time;
    Actor_UpdatePathEnd(m_actor);
    EXPECT_EQ(start + 500, path.iPathEndTime);
    EXPECT_NEAR(-3.0f * 1.9f * 0.1f, m_actor->Physics.prevanimdelta[1], 1e-5f) << "r = 0.1";
    int frames = 1;
    while (Actor_HasPath(m_actor)) {
        ASSERT_LT(frames, 20);
        Vec3Add(m_actor->ent->r.currentOrigin, m_actor->Physics.prevanimdelta, m_actor->ent->r.currentOrigin);
        level.time += 50;
        Actor_UpdatePathEnd(m_actor);
        ++frames;
    }
    EXPECT_EQ(11, frames) << "ten frames of easing, then the last step";
    EXPECT_EQ(0, path.iPathEndTime);
    vec3_t last;
    Vec3Add(m_actor->ent->r.currentOrigin, m_actor->Physics.prevanimdelta, last);
    EXPECT_NEAR(end[0], last[0], 1e-4f);
    EXPECT_NEAR(end[1], last[1], 1e-4f);
}

// A zombie whose path runs it into the wall: the step is stuck, the path is old and a new search
// gives the same path, so the move fails. The slide back end recovers without passing the wall,
// the trace back end moves it on by its delta.
TEST_F(ActorMotionTest, AFailedMoveTeleportsOnlyWithTheTraceBackEnd)
{
    for (const int mode : {1, 0}) {
        Dvar_SetInt(phys_ai_collision_mode, mode);
        PathSouth();
        m_actor->anim.eAnimMode = AI_ANIM_MOVE_CODE;
        m_actor->anim.movemode = 2;
        m_actor->navigation.Path.iPathTime = level.time - 2000;
        const vec3_t against = {kZombieWallX - 16.0f, 0.0f, 0.0f};
        Vec3Copy(against, m_actor->ent->r.currentOrigin);
        Actor_RunInCollisionContext(m_actor, [&] {
            m_actor->Physics.ePhysicsType = AIPHYS_NORMAL;
            Vec3Set(m_actor->Physics.prevanimdelta, 8.0f, 0.0f, 0.0f);
            Actor_DoMove(m_actor);
        });
        if (mode == 1)
            EXPECT_LT(Origin()[0], kZombieWallX - 14.0f) << "no teleport";
        else
            EXPECT_EQ(against[0] + 8.0f, Origin()[0]);
        EXPECT_EQ(AIPHYS_BAD, m_actor->Physics.ePhysicsType);
    }
}

// Outside the zombies mode the trace back end fails inside the wall and the recovery shifts the
// height toward the nearest node.
TEST_F(ActorMotionTest, TheStuckRecoveryStepsEightTowardANodeFarBelow)
{
    Dvar_SetInt(phys_ai_collision_mode, 0);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    path_node_t &node = g_pathData.nodes[1];
    vec3_t saved;
    Vec3Copy(node.constant.origin, saved);
    struct Case {
        float below;
        float drop;
    };
    for (const Case c : {Case{30.0f, 8.0f}, Case{10.0f, 0.0f}}) {
        const vec3_t inside = {kZombieWallX + 16.0f, 0.0f, 0.0f};
        Vec3Copy(inside, m_actor->ent->r.currentOrigin);
        Vec3Set(node.constant.origin, inside[0] + 4.0f, inside[1], inside[2] - c.below);
        Actor_RunInCollisionContext(m_actor, [&] {
            m_actor->Physics.ePhysicsType = AIPHYS_NORMAL;
            Vec3Set(m_actor->Physics.prevanimdelta, 8.0f, 0.0f, 0.0f);
            Actor_DoMove(m_actor);
        });
        EXPECT_EQ(inside[0], Origin()[0]);
        EXPECT_EQ(inside[2] - c.drop, Origin()[2]) << c.below << " below";
    }
    Vec3Copy(saved, node.constant.origin);
}

TEST_F(ActorMotionTest, TheMoveHistoryDecaysOlderSlotsAndWraps)
{
    Actor_ClearMoveHistory(m_actor);
    for (int i = 0; i < 9; ++i) {
        m_actor->moveHistory[m_actor->moveHistoryIndex][0] = 1.0f;
        EXPECT_FALSE(Actor_RotateMoveHistory(m_actor));
    }
    const float newest = m_actor->moveHistory[8][0];
    const float oldest = m_actor->moveHistory[0][0];
    EXPECT_EQ(1.0f, newest) << "the slot just written is kept";
    EXPECT_LT(oldest, 0.25f) << "older slots shrink by n/(n + 1) on every rotation";
    EXPECT_TRUE(Actor_RotateMoveHistory(m_actor)) << "the tenth rotation wraps";
    EXPECT_EQ(0, m_actor->moveHistoryIndex);
}

// The momentum's lean turns with the dog: turning left (the old direction to the right of the new
// one) leans left, turning right leans right, and the entity's lean follows the actor's.
TEST_F(ActorMotionTest, TheMomentumLeansToTheSideTheDogTurnsTo)
{
    struct Case {
        float turn; // degrees, counter-clockwise
        bool left;
    };
    for (const Case c : {Case{30.0f, true}, Case{-30.0f, false}}) {
        m_actor->navigation.leanDir[0] = 1.0f;
        m_actor->navigation.leanDir[1] = 0.0f;
        m_actor->navigation.leanamount = 0.0f;
        float dir[2] = {std::cos(DegToRad(c.turn)), std::sin(DegToRad(c.turn))};
        Actor_ApplyPathMomentum(m_actor, dir, 20.0f);
        const float lean = m_actor->navigation.leanamount;
        EXPECT_NEAR(std::cos(DegToRad(30.0f)), std::fabs(lean), 1e-4f) << c.turn;
        EXPECT_EQ(c.left, lean < 0.0f) << c.turn;
        EXPECT_EQ(lean, m_actor->ent->s.un2.animState.fLeanAmount) << c.turn;
    }
}

// A linked actor is placed by its link: a link that blends to its tag closes half the turn and a
// quarter of the way each frame; with the fixed-link yaw only an ordinary link keeps the actor's
// own pitch.
TEST_F(ActorMotionTest, ALinkedActorFollowsItsLinkAndABlendingOneClosesOnTheTag)
{
    game_entity_t *ent = m_actor->ent;
    game_entity_t *parent = G_Spawn();
    const vec3_t at = {100.0f, 0.0f, 0.0f};
    G_SetEntityOrigin(parent, at);
    const vec3_t offset = {40.0f, 0.0f, 0.0f};
    const vec3_t turned = {0.0f, 90.0f, 0.0f};
    ASSERT_TRUE(G_AttachEntityWithOffset(ent, parent, 0, offset, turned));
    ent->tagInfo->blendToParent = 1;
    m_actor->anim.eAnimMode = AI_ANIM_USE_BOTH_DELTAS;
    Actor_UpdateOriginAndAngles(m_actor);
    EXPECT_NEAR(130.0f, Origin()[0], 1e-3f) << "a quarter of the way";
    EXPECT_NEAR(45.0f, ent->r.currentAngles[1], 1e-3f) << "half the turn";
    EXPECT_FALSE(Actor_HasPath(m_actor));

    ent->tagInfo->blendToParent = 0;
    const vec3_t pitched = {20.0f, 90.0f, 0.0f};
    ASSERT_TRUE(G_SetAttachOffset(ent, offset, pitched));
    m_actor->orientation.bFixedLinkYawOnly = 1;
    ent->r.currentAngles[0] = 0.0f;
    Actor_UpdateOriginAndAngles(m_actor);
    EXPECT_NEAR(140.0f, Origin()[0], 1e-3f);
    EXPECT_NEAR(90.0f, ent->r.currentAngles[1], 1e-3f);
    EXPECT_EQ(0.0f, ent->r.currentAngles[0]) << "yaw only";
    m_actor->orientation.bFixedLinkYawOnly = 0;
    G_DetachEntity(ent);
    G_FreeEntity(parent);
}

} // namespace
