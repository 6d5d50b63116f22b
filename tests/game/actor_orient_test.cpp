// Actor orientation on the zombies test map: body turn rates and "orientdone", look angles, the
// short way across 0, the relative direction of the facing to the motion with its hysteresis and
// wall test, and the accelerated turn with a zero rate.
#include <gtest/gtest.h>

#include <cmath>

#include "game/actor_dvars.h"
#include "game/actor_orient.h"
#include "game/actor_test_support.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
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

} // namespace
