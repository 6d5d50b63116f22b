// Actor orientation on the zombies test map: body turn rates and "orientdone", look angles, the
// short way across 0, the turn slowed by the script's animation rate, the relative direction of
// the facing to the motion with its hysteresis and wall test, the accelerated turn with a zero
// rate, the side-step choice of "face enemy or motion sidestep", and, without an enemy, the facing
// of the node a likely enemy comes from (on the lane graph).
#include <gtest/gtest.h>

#include <cmath>

#include "game/actor_dvars.h"
#include "game/actor_senses.h"
#include "game/actor_orient.h"
#include "game/actor_test_support.h"
#include "game/g_builtin_test_support.h"
#include "bgame/bg_animscript.h"
#include "game/g_utils.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor_spawn.h"
#include "game/sentient.h"
#include "game/pathnode.h"
#include "qcommon/dvar.h"
#include "support/zombie_path_lane.h"
#include "universal/com_vector.h"

namespace {

class ActorOrientTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        WatchNotifies(m_actor->ent);
    }
    void TearDown() override
    {
        Dvar_SetBool(ai_angularYawEnabled, false);
        Dvar_SetFloat(ai_angularYawAccelRate, 1200.0f);
        m_actor->navigation.Path.wPathLen = 0;
        ZombieGameTest::TearDown();
    }
    float Yaw() const { return m_actor->ent->r.currentAngles[1]; }
    void Face(float yaw)
    {
        Actor_SetBodyYaw(m_actor, yaw);
        m_actor->orientation.codeOrient.eMode = AI_ORIENT_DONT_CHANGE;
        m_actor->orientation.scriptOrient.eMode = AI_ORIENT_INVALID;
        Actor_SetDesiredAngles(&m_actor->orientation.codeOrient, 0.0f, yaw);
    }
    // A path along +x with the motion along it.
    void MovingEast()
    {
        path_t &path = m_actor->navigation.Path;
        path.wPathLen = path.wOrigPathLen = 2;
        Vec3Copy(m_actor->ent->r.currentOrigin, path.vStartPos);
        Vec3Copy(m_actor->ent->r.currentOrigin, path.vFinalGoal);
        path.vFinalGoal[0] += 200.0f;
        Vec3Set(path.lookaheadDir, 1.0f, 0.0f, 0.0f);
        m_actor->moveHistoryStraight = 1;
    }
    // The relative direction toward a target at the yaw (from the probe point, 15 units ahead).
    int RelativeDirToward(float yaw)
    {
        const float *o = m_actor->ent->r.currentOrigin;
        const float rad = DegToRad(yaw);
        const vec3_t target = {o[0] + 15.0f + 100.0f * std::cos(rad), o[1] + 100.0f * std::sin(rad), o[2]};
        Actor_FacePosition(target, m_actor, &m_actor->orientation.codeOrient, true);
        return m_actor->orientation.relativedir;
    }

    actor_t *m_actor = nullptr;
};

TEST_F(ActorOrientTest, TheBodyTurnsAtMost15AThinkOr18WhileTheTurnLerpRunsAndNotifiesOnArrival)
{
    Face(0.0f);
    m_actor->orientation.iNotifyOrientDone = 1;
    Actor_SetDesiredAngles(&m_actor->orientation.codeOrient, 0.0f, 170.0f);
    Actor_UpdateBodyYaw(m_actor);
    EXPECT_FLOAT_EQ(15.0f, Yaw());
    m_actor->turnLerp = {level.time, 1000, 1.0f, 1};
    Actor_UpdateBodyYaw(m_actor);
    EXPECT_FLOAT_EQ(33.0f, Yaw());
    m_actor->turnLerp = {};
    int thinks = 2;
    while (Yaw() != 170.0f && thinks < 20) {
        EXPECT_EQ(0, NotifyCount("orientdone"));
        Actor_UpdateBodyYaw(m_actor);
        ++thinks;
    }
    EXPECT_EQ(12, thinks);
    Actor_UpdateBodyYaw(m_actor);
    EXPECT_EQ(1, NotifyCount("orientdone")) << "on the think whose difference is 0";
    Actor_UpdateBodyYaw(m_actor);
    EXPECT_EQ(1, NotifyCount("orientdone")) << "once";
}

TEST_F(ActorOrientTest, LookAnglesMoveAtMost40AThinkAndTurnsTakeTheShortWayAcrossZero)
{
    Actor_SetLookAngles(m_actor, 0.0f, 0.0f);
    m_actor->orientation.codeOrient.fDesiredLookPitch = 90.0f;
    m_actor->orientation.codeOrient.fDesiredLookYaw = 100.0f;
    Actor_UpdateLookAngles(m_actor);
    EXPECT_FLOAT_EQ(40.0f, m_actor->orientation.fLookPitch);
    EXPECT_FLOAT_EQ(40.0f, m_actor->orientation.fLookYaw);
    EXPECT_NEAR(std::cos(DegToRad(40.0f)) * std::cos(DegToRad(40.0f)), m_actor->orientation.vLookForward[0], 1e-5f);

    Face(350.0f);
    Actor_SetDesiredAngles(&m_actor->orientation.codeOrient, 0.0f, 10.0f);
    Actor_UpdateBodyYaw(m_actor);
    EXPECT_NEAR(5.0f, Yaw(), 1e-4f) << "350 + 15 through 0";
}

TEST_F(ActorOrientTest, TheRelativeDirectionOfTheFacingKeepsItsHysteresis)
{
    MovingEast();
    struct Case {
        int previous;
        float yaw;
        int expected;
    };
    const Case cases[] = {
        {0, 0.0f, 1},     // ahead
        {0, 90.0f, 2},    // left
        {0, -90.0f, 3},   // right
        {0, 180.0f, 4},   // behind
        {0, 125.0f, 2},   // cosine -0.574: not yet the back zone
        {4, 125.0f, 4},   // after a 4 the back zone starts at -0.5
        {4, 115.0f, 2},   // cosine -0.423
        {1, 45.0f, 1},    // cosine 0.707 stays forward after a 1
        {0, 45.0f, 2},    // but not from none (0.766)
    };
    for (const Case &c : cases) {
        m_actor->orientation.prevRelativeDir = static_cast<uint8_t>(c.previous);
        EXPECT_EQ(c.expected, RelativeDirToward(c.yaw)) << "previous " << c.previous << ", yaw " << c.yaw;
    }
}

// The wall 40 units to the left of the facing turns a left facing back to the motion.
TEST_F(ActorOrientTest, AWallWithin40UnitsOfASideFacingTurnsItForward)
{
    const vec3_t nearWall = {kZombieWallX - 35.0f, 0.0f, 0.0f};
    Vec3Copy(nearWall, m_actor->ent->r.currentOrigin);
    MovingEast();
    Vec3Set(m_actor->navigation.Path.lookaheadDir, 0.0f, -1.0f, 0.0f);
    m_actor->navigation.Path.vFinalGoal[0] = nearWall[0];
    m_actor->navigation.Path.vFinalGoal[1] = -200.0f;
    const float *o = m_actor->ent->r.currentOrigin;
    // Moving south, the enemy to the east and a little ahead: the facing east runs into the wall.
    const vec3_t target = {o[0] + 200.0f, o[1] - 55.0f, o[2]};
    m_actor->orientation.prevRelativeDir = 0;
    Actor_FacePosition(target, m_actor, &m_actor->orientation.codeOrient, false);
    EXPECT_EQ(1, m_actor->orientation.relativedir);
    EXPECT_EQ(1, m_actor->orientation.gunblockedbywall);
}

TEST_F(ActorOrientTest, AZeroYawAccelerationTurnsAtTheFixedRate)
{
    Dvar_SetBool(ai_angularYawEnabled, true);
    Face(0.0f);
    Actor_SetDesiredAngles(&m_actor->orientation.codeOrient, 0.0f, 90.0f);
    Actor_UpdateBodyYaw(m_actor);
    const float accelerated = Yaw();
    EXPECT_NEAR(0.5f * 1200.0f * 0.05f * 0.05f, accelerated, 1e-3f) << "from rest at 1200 a second squared";
    Face(0.0f);
    Dvar_SetFloat(ai_angularYawAccelRate, 0.0f);
    Actor_SetDesiredAngles(&m_actor->orientation.codeOrient, 0.0f, 90.0f);
    Actor_UpdateBodyYaw(m_actor);
    EXPECT_FLOAT_EQ(15.0f, Yaw());
    EXPECT_FALSE(std::isnan(m_actor->orientation.fYawSpeed));
}

// A zombies actor whose script slowed its animations turns at that share of the rate. The rates
// are kept for the low entity numbers, among them the slots reserved for actors.
class ActorOrientRateTest : public BuiltinCalls<ActorOrientTest> {
protected:
    void SetUp() override
    {
        BuiltinCalls<ActorOrientTest>::SetUp();
        game_entity_t *ent = G_SpawnActorEntity();
        const unsigned int name = SL_GetString(kZombieTestClass, 0);
        Scr_SetString(&ent->classname, name);
        SL_RemoveRefToString(name);
        ASSERT_TRUE(Actor_Spawn(ent, nullptr));
        Actor_Init(ent->actor);
        Actor_Start(ent->actor);
        m_actor = ent->actor;
    }
    void TearDown() override
    {
        BG_ResetAnimSpeeds();
        BuiltinCalls<ActorOrientTest>::TearDown();
    }
};

TEST_F(ActorOrientRateTest, TheScriptsAnimationRateScalesTheTurn)
{
    ASSERT_LT(m_actor->ent->s.number, 62);
    ASSERT_EQ("", Method(m_actor->ent->s.number, "setentityanimrate", {F(0.5f)}).error);
    Face(0.0f);
    Actor_SetDesiredAngles(&m_actor->orientation.codeOrient, 0.0f, 90.0f);
    Actor_UpdateBodyYaw(m_actor);
    EXPECT_FLOAT_EQ(7.5f, Yaw());
    m_actor->turnLerp = {level.time, 1000, 1.0f, 1};
    Actor_UpdateBodyYaw(m_actor);
    m_actor->turnLerp = {};
    EXPECT_FLOAT_EQ(16.5f, Yaw()) << "half of 18 while the turn lerp runs";
}

TEST_F(ActorOrientTest, ScriptOrientWinsUntilCleared)
{
    ai_orient_t &code = m_actor->orientation.codeOrient;
    ai_orient_t &script = m_actor->orientation.scriptOrient;
    Actor_SetOrientMode(m_actor, AI_ORIENT_TO_ENEMY);
    Actor_SetDesiredAngles(&code, 0.0f, 30.0f);
    script = {AI_ORIENT_DONT_CHANGE, 0.0f, 200.0f, 200.0f};
    EXPECT_EQ(&script, Actor_ActiveOrient(m_actor));
    Actor_ClearScriptOrient(m_actor);
    EXPECT_EQ(&code, Actor_ActiveOrient(m_actor));
    EXPECT_EQ(AI_ORIENT_DONT_CHANGE, code.eMode) << "the script's record carried over";
    EXPECT_FLOAT_EQ(200.0f, code.fDesiredYaw);
}

// Moving east with an enemy: behind it and on an old path the side-step is refused and the actor
// faces its motion; ahead (or on a young path) it faces the enemy; standing still it always does.
TEST_F(ActorOrientTest, TheSidestepModeFacesTheMotionWhereThePathRefusesASideStep)
{
    MovingEast();
    path_t &path = m_actor->navigation.Path;
    path.fLookaheadDist = 200.0f;
    m_actor->anim.eAnimMode = AI_ANIM_MOVE_CODE;
    m_actor->anim.movemode = 1; // facing the motion always turns to it
    m_actor->moveHistory[0][0] = 1.0f;
    const float *o = m_actor->ent->r.currentOrigin;
    const float behind[3] = {o[0] - 300.0f, o[1], o[2]};
    game_entity_t *enemy = AddPlayer(0, behind, 2);
    Sentient_SetTeam(m_actor->sentient, 1);
    Sentient_SetEnemy(m_actor->sentient, enemy);
    ai_orient_t *orient = &m_actor->orientation.codeOrient;
    orient->eMode = AI_ORIENT_TO_ENEMY_OR_MOTION_SIDESTEP;
    struct Case {
        float enemyDx;
        int pathAge;
        float velocity;
        int faceMotion;
    };
    const Case cases[] = {
        {-300.0f, 2000, 100.0f, 1}, // behind, 1,500 ms or older: faces its motion
        {-300.0f, 200, 100.0f, 0},  // a path younger than 300 ms allows the side-step
        {300.0f, 2000, 100.0f, 0},  // ahead: allowed until 5,000 ms
        {300.0f, 6000, 100.0f, 1},
        {-300.0f, 2000, 0.0f, 0},   // standing: faces the enemy
    };
    for (const Case &c : cases) {
        enemy->r.currentOrigin[0] = o[0] + c.enemyDx;
        path.iPathTime = level.time - c.pathAge;
        m_actor->Physics.vVelocity[0] = c.velocity;
        Actor_DecideOrientation(m_actor);
        EXPECT_EQ(c.faceMotion, m_actor->orientation.facemotion) << c.enemyDx << " " << c.pathAge << " " << c.velocity;
    }
    Sentient_SetEnemy(m_actor->sentient, nullptr);
    m_actor->Physics.vVelocity[0] = 0.0f;
    m_actor->anim.movemode = 0;
}

// On the lane graph with a visibility matrix in which only lane node 4 (72, -200) and node 0 at
// the actor see each other, and an enemy last known at the lane's far end (node 6).
class ActorLikelyEnemyTest : public ZombieLaneGameTest {
protected:
    void SetUp() override
    {
        ZombieLaneGameTest::SetUp();
        m_actor = &g_actors[0];
        m_savedVis = g_pathData.pathVis;
        const uint32_t m = g_pathData.originalNodeCount;
        ASSERT_EQ(static_cast<uint32_t>(kZombieLaneNodes + 1), m);
        const uint32_t bit = 4 + 0 * m;
        m_vis[bit >> 3] |= static_cast<uint8_t>(1u << (bit & 7));
        g_pathData.pathVis = m_vis;
        Sentient_SetTeam(m_actor->sentient, 1);
        const float far[3] = {kZombieLane[6][0], kZombieLane[6][1], 0.0f};
        m_enemy = AddPlayer(0, far, 2);
        sentient_info_t *info = Actor_GetSentientInfo(m_actor, m_enemy->sentient);
        Vec3Copy(far, info->vLastKnownPos);
        info->lastKnownPosTime = level.time;
        Actor_SetOrientMode(m_actor, AI_ORIENT_TO_ENEMY);
    }
    void TearDown() override
    {
        g_pathData.pathVis = m_savedVis;
        ZombieLaneGameTest::TearDown();
    }
    float DesiredYaw() const { return m_actor->orientation.codeOrient.fDesiredYaw; }
    void Decide()
    {
        Actor_DecideOrientation(m_actor);
    }
    static float YawTo(const float *from, float x, float y)
    {
        return AngleNormalize360(RadToDeg(std::atan2(y - from[1], x - from[0])));
    }

    actor_t *m_actor = nullptr;
    game_entity_t *m_enemy = nullptr;
    uint8_t m_vis[16] = {};
    uint8_t *m_savedVis = nullptr;
};

// Without an enemy the actor faces the first node on the enemy's way that sees its own node, looks
// again after 500 ms while the two still see each other, and searches again after 3,000 ms; with
// no enemy left it waits 500 ms between searches and faces its claimed node's angle meanwhile.
TEST_F(ActorLikelyEnemyTest, TheActorFacesTheNodeALikelyEnemyComesFrom)
{
    const float *o = m_actor->ent->r.currentOrigin;
    ASSERT_EQ(nullptr, Actor_GetTargetEntity(m_actor));
    Decide();
    ASSERT_EQ(&g_pathData.nodes[4], m_actor->sight.faceLikelyEnemyPathNode);
    EXPECT_NEAR(YawTo(o, kZombieLane[4][0], kZombieLane[4][1]), DesiredYaw(), 1e-3f);
    const int found = level.time;

    // Within 500 ms the facing is left alone.
    Actor_SetDesiredAngles(&m_actor->orientation.codeOrient, 0.0f, 10.0f);
    level.time += 100;
    Decide();
    EXPECT_FLOAT_EQ(10.0f, DesiredYaw());

    // Then the angles follow the actor while its node still sees the chosen one.
    level.time = found + 600;
    m_actor->ent->r.currentOrigin[1] += 40.0f;
    Decide();
    EXPECT_EQ(&g_pathData.nodes[4], m_actor->sight.faceLikelyEnemyPathNode);
    EXPECT_NEAR(YawTo(o, kZombieLane[4][0], kZombieLane[4][1]), DesiredYaw(), 1e-3f);

    // After 3,000 ms a new search, which finds no enemy that is not ignored.
    m_enemy->sentient->bIgnoreMe = 1;
    path_node_t *claimed = &g_pathData.nodes[0];
    claimed->constant.spawnflags |= PNF_ANGLEVALID;
    claimed->constant.yaw = 123.0f;
    m_actor->sentient->pClaimedNode = claimed;
    m_actor->ent->r.currentOrigin[1] -= 40.0f;
    level.time = found + 3100;
    Decide();
    EXPECT_EQ(nullptr, m_actor->sight.faceLikelyEnemyPathNode);
    EXPECT_FLOAT_EQ(123.0f, DesiredYaw()) << "the claimed node's angle";
    EXPECT_FALSE(Actor_UpdateLikelyEnemyPathNode(m_actor)) << "no search before 500 ms";
    m_enemy->sentient->bIgnoreMe = 0;
    EXPECT_FALSE(Actor_UpdateLikelyEnemyPathNode(m_actor));
    level.time += 500;
    EXPECT_TRUE(Actor_UpdateLikelyEnemyPathNode(m_actor));

    // An actor that ignores all faces no likely enemy.
    Actor_ClearLikelyEnemyPathNode(m_actor);
    m_actor->sentient->bIgnoreAll = 1;
    EXPECT_FALSE(Actor_UpdateLikelyEnemyPathNode(m_actor));
    m_actor->sentient->bIgnoreAll = 0;
    m_actor->sentient->pClaimedNode = nullptr;
    claimed->constant.spawnflags &= ~PNF_ANGLEVALID;
}

} // namespace
