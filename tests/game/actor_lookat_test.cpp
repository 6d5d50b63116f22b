// The head look-at on the zombies test map: the anim nodes come first, limits of 0 bring the head
// back to the centre, an instant limit change, the snap within a degree, and the generic touch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/actor_lookat.h"
#include "game/actor_test_support.h"
#include "clientscript/scr_variable.h"
#include "universal/com_vector.h"

namespace {

// Turns the actor's head by setting a look-at target and calling Actor_UpdateLookAt, then reads
// the yaw offset and speed it leaves. The anim nodes must be set before a target is accepted, so
// the turning tests set them first. SetUp fixes the facing at yaw 0, which makes the yaw given to
// LookToward the angle from the body as well; yawOffset has the opposite sign.
class ActorLookAtTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        m_actor->ent->r.currentAngles[1] = 0.0f;
    }
    // A point 100 units off to the left of the facing, at the yaw.
    void LookToward(float yaw)
    {
        const float *o = m_actor->ent->r.currentOrigin;
        // A yaw of 80 gives a point about 17.4 units along x, 98.5 along y and 60 up from the
        // origin.
        const vec3_t point = {o[0] + 100.0f * std::cos(DegToRad(yaw)), o[1] + 100.0f * std::sin(DegToRad(yaw)),
                              o[2] + 60.0f};
        Actor_SetLookAt(m_actor, point, 0.0f);
    }

    actor_t *m_actor = nullptr;
};

TEST_F(ActorLookAtTest, SetLookAtBeforeTheAnimNodesIsAScriptErrorAndSetsNothing)
{
    const vec3_t point = {1.0f, 2.0f, 3.0f};
    Actor_SetLookAt(m_actor, point, 50.0f);
    scrVarPub_t &pub = gScrVarPub[SCRIPTINSTANCE_SERVER];
    ASSERT_NE(nullptr, pub.error_message);
    EXPECT_STREQ("LookAt Called without setLookAtAnimNodes being called first.", pub.error_message);
    // The error stays pending in the server's shared state, so it is cleared before anything later
    // can see it.
    pub.error_message = nullptr;
    EXPECT_EQ(0, m_actor->lookAt.active);
    EXPECT_EQ(0.0f, m_actor->lookAt.target[0]);
    EXPECT_EQ(120.0f, m_actor->lookAt.maxTurnSpeed);
}

TEST_F(ActorLookAtTest, TheHeadTurnsWithinItsLimitAndBackToTheCentreWithLimitsZero)
{
    const uint16_t nodes[3] = {1, 2, 3};
    Actor_SetLookAtAnimNodes(m_actor, nodes);
    Actor_SetLookAtYawLimits(m_actor, 30.0f, 30.0f, 0.0f);
    EXPECT_FLOAT_EQ(30.0f, Actor_LookAtLimit(m_actor, 1)) << "a change over 0 seconds is instant";
    LookToward(80.0f);
    // The turn is spread over several updates. The wanted offset is 0 - 80 = -80, which the limit
    // of 30 holds at -30.
    for (int i = 0; i < 40; ++i)
        Actor_UpdateLookAt(m_actor);
    EXPECT_FLOAT_EQ(-30.0f, m_actor->lookAt.yawOffset) << "held at the limit (body yaw minus the look yaw)";
    EXPECT_EQ(0.0f, m_actor->lookAt.yawSpeed);
    Actor_SetLookAtYawLimits(m_actor, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 40; ++i)
        Actor_UpdateLookAt(m_actor);
    EXPECT_EQ(0.0f, m_actor->lookAt.yawOffset) << "back to the centre though a target is set";
}

TEST_F(ActorLookAtTest, AHeadWithinADegreeOfItsTargetSnapsToItWithSpeedZero)
{
    const uint16_t nodes[3] = {1, 2, 3};
    Actor_SetLookAtAnimNodes(m_actor, nodes);
    LookToward(-20.0f);
    // Looking to -20 wants an offset of 0 - (-20) = 20, so 19.5 is half a degree short. The speed
    // starts at 40 so that the 0 below can only come from the snap.
    m_actor->lookAt.yawOffset = 19.5f;
    m_actor->lookAt.yawSpeed = 40.0f;
    Actor_UpdateLookAt(m_actor);
    EXPECT_NEAR(20.0f, m_actor->lookAt.yawOffset, 1e-3f);
    EXPECT_EQ(0.0f, m_actor->lookAt.yawSpeed);
}

} // namespace
