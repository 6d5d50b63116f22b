/*
 * Calls the jump functions directly on a player the fixture has put on concrete, then reads the
 * outcome from the player state, the movement locals and the last event. The fixture leaves a
 * fresh jump press and no recent jump, so a test changes just the conditions it is about. The
 * expected speeds rest on a jump height of 39 units under gravity 800: 2 * 800 * 39 = 62400 is the
 * square of the launch speed, about 249.8.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_jump.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

class JumpTest : public PmoveStepTest {
protected:
    void SetUp() override
    {
        PmoveStepTest::SetUp();
        StepOnConcrete(10000);
        // The command runs at 10050, so a last jump at 0 is long past the repeat interval.
        m_ps.jumpTime = 0;
        PM_SetButton(&m_pm.cmd, BUTTON_NUM_JUMP);
    }
};

TEST_F(JumpTest, LaunchesAtTheSpeedOfTheJumpHeightAndAnnouncesTheSurface)
{
    m_ps.aimSpreadScale = 230.0f;
    m_ps.pm_flags |= PMF_TIME_HARDLANDING | PMF_TIME_KNOCKBACK;
    ASSERT_TRUE(Jump_Check(&m_pm, &m_pml));
    EXPECT_FLOAT_EQ(std::sqrt(62400.0f), m_ps.velocity[2]);
    EXPECT_EQ(ENTITYNUM_NONE, m_ps.groundEntityNum);
    EXPECT_EQ(0, m_pml.walking);
    EXPECT_EQ(10050, m_ps.jumpTime);
    // Masking three flags and comparing with one proves both that jumping was set and that the two
    // timer flags were cleared.
    EXPECT_EQ(PMF_JUMPING, m_ps.pm_flags & (PMF_JUMPING | PMF_TIME_HARDLANDING | PMF_TIME_KNOCKBACK));
    EXPECT_EQ(255.0f, m_ps.aimSpreadScale);
    EXPECT_EQ(EV_JUMP, LastEvent());
    EXPECT_EQ(136, EV_JUMP);
}

TEST_F(JumpTest, RefusesRepeatsHeldButtonsAndBlockedPlayers)
{
    m_ps.jumpTime = 9650; // 400 ms ago
    EXPECT_FALSE(Jump_Check(&m_pm, &m_pml));
    // 500 ms is long enough, as the jump at the end of this test shows, so this refusal comes from
    // the button held in oldcmd.
    m_ps.jumpTime = 9550; // 500 ms ago
    PM_SetButton(&m_pm.oldcmd, BUTTON_NUM_JUMP);
    EXPECT_FALSE(Jump_Check(&m_pm, &m_pml));
    EXPECT_FALSE(PM_ButtonDown(&m_pm.cmd, BUTTON_NUM_JUMP)) << "a held button is cleared";
    PM_ClearButton(&m_pm.oldcmd, BUTTON_NUM_JUMP);
    // The refused call above cleared the button, so it has to be pressed again or the checks below
    // would fail for want of a press.
    PM_SetButton(&m_pm.cmd, BUTTON_NUM_JUMP);

    const int refusingFlags[] = {PMF_NO_JUMP, PMF_FROZEN, PMF_MANTLE};
    for (int flag : refusingFlags) {
        m_ps.pm_flags = flag;
        EXPECT_FALSE(Jump_Check(&m_pm, &m_pml)) << flag;
    }
    m_ps.pm_flags = 0;
    m_ps.viewHeightTarget = CROUCH_VIEWHEIGHT;
    EXPECT_FALSE(Jump_Check(&m_pm, &m_pml)) << "crouched on the ground";
    m_ps.viewHeightTarget = 60;
    m_pml.groundTrace.sflags |= SURF_SLICK;
    EXPECT_FALSE(Jump_Check(&m_pm, &m_pml));
    m_pml.groundTrace.sflags &= ~SURF_SLICK;
    // With each condition undone the same state jumps, which shows that the refusals above came
    // from the conditions and not from the setup.
    EXPECT_TRUE(Jump_Check(&m_pm, &m_pml));
}

TEST_F(JumpTest, LandingOpensTheSlowdownWindowByTheLandingHeight)
{
    struct Case {
        float landingZ;
        int window;
        float factor;
    };
    const Case cases[] = {{20.0f, 1200, 0.5f}, {0.0f, 1800, 0.65f}};
    for (const Case &c : cases) {
        m_ps.pm_flags = PMF_JUMPING;
        m_ps.pm_time = 0;
        // The landing height is origin[2] less jumpOriginZ: 20 units up keeps half the speed,
        // level ground keeps 0.65 of it but for a longer window.
        m_ps.jumpOriginZ = 0.0f;
        m_ps.origin[2] = c.landingZ;
        Vec3Set(m_ps.velocity, 100.0f, 0.0f, -10.0f);
        EXPECT_TRUE(Jump_ApplyLandingSlowdown(&m_ps));
        EXPECT_EQ(c.window, m_ps.pm_time);
        EXPECT_FLOAT_EQ(100.0f * c.factor, m_ps.velocity[0]);
    }
    SetBool(jump_slowdownEnable, false);
    m_ps.pm_time = 0;
    Vec3Set(m_ps.velocity, 100.0f, 0.0f, 0.0f);
    EXPECT_FALSE(Jump_ApplyLandingSlowdown(&m_ps));
    EXPECT_EQ(100.0f, m_ps.velocity[0]);
    EXPECT_EQ(1.0f, Jump_GetSlowdownFactor(&m_ps));
}

TEST_F(JumpTest, AJumpInsideTheWindowDividesItsSpeedSquared)
{
    m_ps.pm_flags = PMF_JUMPING;
    m_ps.pm_time = 850;
    EXPECT_FLOAT_EQ(1.75f, Jump_GetSlowdownFactor(&m_ps));
    ASSERT_TRUE(Jump_Check(&m_pm, &m_pml));
    // 850 * 1.5 / 1700 + 1 = 1.75, the factor read above, so the launch speed is sqrt(62400 /
    // 1.75), about 188.8.
    EXPECT_FLOAT_EQ(std::sqrt(62400.0f / (850.0f * 1.5f * 0.00058823527f + 1.0f)), m_ps.velocity[2]);
}

TEST_F(JumpTest, PushesOffALadderAwayFromIt)
{
    m_ps.pm_flags = PMF_LADDER;
    m_ps.groundEntityNum = ENTITYNUM_NONE;
    Vec3Set(m_ps.vLadderVec, -1.0f, 0.0f, 0.0f); // the ladder faces -x; the view looks into it
    ASSERT_TRUE(Jump_Check(&m_pm, &m_pml));
    EXPECT_FLOAT_EQ(-128.0f, m_ps.velocity[0]);
    EXPECT_NEAR(0.0f, m_ps.velocity[1], 1e-5f);
    EXPECT_FLOAT_EQ(std::sqrt(62400.0f) * 0.75f, m_ps.velocity[2]);
    EXPECT_EQ(0, m_ps.pm_flags & PMF_LADDER);
    EXPECT_EQ(EV_JUMP, LastEvent());
    EXPECT_EQ(static_cast<uint32_t>(JUMP_LADDER_SURFACE_TYPE), LastEventParm());
}

TEST_F(JumpTest, TheStepSlideMoveClimbsNoHigherThanTheJump)
{
    m_ps.jumpOriginZ = 0.0f;
    float step = 0.0f;
    const vec3_t low = {0.0f, 0.0f, 10.0f};
    ASSERT_TRUE(Jump_GetStepHeight(&m_ps, low, &step));
    EXPECT_EQ(18.0f, step);
    const vec3_t high = {0.0f, 0.0f, 30.0f};
    ASSERT_TRUE(Jump_GetStepHeight(&m_ps, high, &step));
    // 39 - 30 leaves 9 units, less than the full step of 18; at 39 nothing is left and the call
    // returns false.
    EXPECT_EQ(9.0f, step);
    const vec3_t top = {0.0f, 0.0f, 39.0f};
    EXPECT_FALSE(Jump_GetStepHeight(&m_ps, top, &step));

    const vec3_t plain = {0.0f, 0.0f, 0.0f};
    // Only 0.05 units remain below the top, and the upward speed is dropped altogether.
    m_ps.origin[2] = 38.95f;
    m_ps.velocity[2] = 100.0f;
    Jump_ClampVelocity(&m_ps, plain);
    EXPECT_EQ(0.0f, m_ps.velocity[2]);
    m_ps.origin[2] = 30.0f;
    m_ps.velocity[2] = 500.0f;
    Jump_ClampVelocity(&m_ps, plain);
    // 9 units remain, and sqrt(2 * 800 * 9) = 120 is the speed that just reaches the top, so 500
    // is cut to 120.
    EXPECT_FLOAT_EQ(std::sqrt(800.0f * 2.0f * 9.0f), m_ps.velocity[2]);
}

} // namespace
