/*
 * Steps the dive move through its life: launch from a sprint, flight, landing slide, pause, and
 * the damage of a fall. The stages share state in m_ps: PMF_DIVING marks a dive in progress,
 * jumpTime holds the launch time and is negative during the slide, and lastDtpEnd dates the end
 * for the gate on the next dive. Tests of flight and landing launch with TryDive first and reach
 * later moments by moving cmd.serverTime.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_dtp.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "client/cl_debug.h"
#include "gfx_d3d/r_debug.h"
#include "support/cl_debug_capture.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

// A player whose sprint began at sprintStart and ends in this step (at 20000) with the dive
// button down, running at 200 units/s over concrete.
class DtpTest : public PmoveStepTest {
protected:
    void SetUp() override
    {
        PmoveStepTest::SetUp();
        StepOnConcrete(19950);
        Vec3Set(m_ps.velocity, 200.0f, 0.0f, 0.0f);
        m_ps.sprintState.lastSprintEnd = 20000;
        PM_SetButton(&m_pm.cmd, BUTTON_NUM_DIVE);
        m_world.AddFloor(0.0f);
        m_world.LoadCollision();
    }

    void TearDown() override
    {
        m_world.UnloadCollision();
        PmoveStepTest::TearDown();
    }

    bool TryDive(int sprintMsec)
    {
        // The end of the sprint is fixed at 20000, so its length is set by moving the start back:
        // 251 ms gives 19749.
        m_ps.sprintState.lastSprintStart = 20000 - sprintMsec;
        return PM_DtpCheck(&m_pm, &m_pml);
    }

    PmoveFakeWorld m_world;
};

TEST_F(DtpTest, StartsOnlyAfterTheStartupDelayAndAnnouncesTheLaunch)
{
    EXPECT_FALSE(TryDive(250));
    ASSERT_TRUE(TryDive(251));
    EXPECT_TRUE(m_ps.pm_flags & PMF_DIVING);
    EXPECT_EQ(20000, m_ps.jumpTime);
    EXPECT_EQ(EV_DTP_LAUNCH, LastEvent());
    EXPECT_EQ(215, EV_DTP_LAUNCH);
    // sqrt(62400) is about 249.8, doubled to about 499.6 upwards, while the forward speed stays at
    // 200.
    EXPECT_FLOAT_EQ(std::sqrt(2.0f * 39.0f * 800.0f) * 2.0f, m_ps.velocity[2]);
    EXPECT_EQ(200.0f, m_ps.velocity[0]);
}

TEST_F(DtpTest, TheLastDiveAndTheSpeedGateANewOne)
{
    m_ps.lastDtpEnd = 20000 - 1500;
    EXPECT_FALSE(TryDive(1000));
    // The gap has to exceed 1500 ms. With 1501 that gate is open, so the next refusal comes from
    // the speed.
    m_ps.lastDtpEnd = 20000 - 1501;
    m_ps.velocity[0] = 3.16f;
    EXPECT_FALSE(TryDive(1000)) << "exactly the minimum speed";
    m_ps.velocity[0] = 3.2f;
    EXPECT_TRUE(TryDive(1000));
}

TEST_F(DtpTest, LandingSlidesWithGrowingFrictionThenPauses)
{
    ASSERT_TRUE(TryDive(1000));
    ASSERT_TRUE(PM_DtpCheck(&m_pm, &m_pml)) << "the walk move after the flight lands it";
    // The landing is stored as a negated time, which is what tells a slide from a flight.
    EXPECT_EQ(-20000, m_ps.jumpTime);
    EXPECT_EQ(EV_DTP_LAND, LastEvent());
    EXPECT_EQ(2u, LastEventParm());
    EXPECT_TRUE(BG_IsDtpSliding(&m_ps));

    EXPECT_EQ(0.0f, PM_DtpSlideFrictionScale(&m_pm, &m_ps));
    m_pm.cmd.serverTime = 20150;
    EXPECT_FLOAT_EQ(0.5f, PM_DtpSlideFrictionScale(&m_pm, &m_ps));
    m_pm.cmd.serverTime = 20300;
    // The scale grows as elapsed / 300: 150 ms gives 0.5. At 300 the call also ends the dive,
    // clearing the flag and dating lastDtpEnd, so it is not a plain query.
    EXPECT_EQ(1.0f, PM_DtpSlideFrictionScale(&m_pm, &m_ps));
    EXPECT_FALSE(m_ps.pm_flags & PMF_DIVING);
    EXPECT_EQ(20300, m_ps.lastDtpEnd);
    m_pm.cmd.serverTime = 20399;
    EXPECT_FALSE(PM_DtpAllowsMovement(&m_pm));
    m_pm.cmd.serverTime = 20400;
    EXPECT_TRUE(PM_DtpAllowsMovement(&m_pm));
}

TEST_F(DtpTest, WaterEndsAFallingDiveWithoutAPause)
{
    ASSERT_TRUE(TryDive(1000));
    m_ps.waterLevel = 1;
    EXPECT_TRUE(PM_DtpAllowsMovement(&m_pm)) << "still rising";
    EXPECT_TRUE(m_ps.pm_flags & PMF_DIVING);
    m_ps.velocity[2] = -10.0f;
    EXPECT_TRUE(PM_DtpAllowsMovement(&m_pm));
    EXPECT_FALSE(m_ps.pm_flags & PMF_DIVING);
    // Dated 101 ms back, so the 100 ms pause after a dive has already passed and movement is
    // allowed at once.
    EXPECT_EQ(20000 - 100 - 1, m_ps.lastDtpEnd);
}

TEST_F(DtpTest, ASlowSlideEndsAndTheApexHoldsTheFlight)
{
    ASSERT_TRUE(TryDive(1000));
    m_ps.origin[2] = 39.0f;
    m_ps.velocity[2] = 50.0f;
    m_pm.cmd.serverTime = 20399;
    PM_DtpAirMove(&m_ps, &m_pm);
    EXPECT_EQ(0.0f, m_ps.velocity[2]);
    m_ps.velocity[2] = 50.0f;
    m_pm.cmd.serverTime = 20400;
    PM_DtpAirMove(&m_ps, &m_pm);
    EXPECT_EQ(0.0f, m_ps.velocity[2]);
    // Upward speed is removed at this height, but a falling player keeps his speed.
    m_ps.velocity[2] = -50.0f;
    PM_DtpAirMove(&m_ps, &m_pm);
    EXPECT_EQ(-50.0f, m_ps.velocity[2]);

    m_ps.jumpTime = -20000;
    Vec3Set(m_ps.velocity, 3.16f, 0.0f, 0.0f);
    PM_DtpCheckMinSpeed(&m_pm);
    EXPECT_TRUE(m_ps.pm_flags & PMF_DIVING) << "exactly the minimum speed goes on";
    m_ps.velocity[0] = 3.0f;
    PM_DtpCheckMinSpeed(&m_pm);
    EXPECT_FALSE(m_ps.pm_flags & PMF_DIVING);
    EXPECT_EQ(20400, m_ps.lastDtpEnd);
}

// With dtp_debug on, the client's flight leaves a star at the player, red on the new trajectory
// and yellow on the old; the server draws nothing.
TEST_F(DtpTest, TheDebugPathIsDrawnByTheClientOnly)
{
    ASSERT_TRUE(TryDive(1000));
    SetBool(dtp_debug, true);
    TestDebug_ClearLines();
    PM_DtpAirMove(&m_ps, &m_pm);
    EXPECT_EQ(0, TestDebug_LineCount()) << "the server side";
    m_pm.handler = PMOVE_HANDLER_CLIENT;
    Vec3Set(m_ps.origin, 10.0f, 20.0f, 30.0f);
    PM_DtpAirMove(&m_ps, &m_pm);
    SetBool(dtp_new_trajectory, false);
    PM_DtpAirMove(&m_ps, &m_pm);
    ASSERT_EQ(6, TestDebug_LineCount()) << "two stars of three lines";
    const TestDebugLine *lines = TestDebug_Lines();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(1500, lines[i].duration);
        EXPECT_FLOAT_EQ(1.0f, lines[i].color[0]);
        EXPECT_FLOAT_EQ(i < 3 ? 0.0f : 1.0f, lines[i].color[1]) << i;
        EXPECT_FLOAT_EQ(0.0f, lines[i].color[2]);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(m_ps.origin[axis], (lines[i].start[axis] + lines[i].end[axis]) * 0.5f);
    }
    CL_SubmitDebugData();
    const trDebugLine_t *submitted = nullptr;
    EXPECT_EQ(6, R_GetDebugLineCopy(&submitted)) << "the renderer's copy";
}

TEST_F(DtpTest, FallDamageUsesTheDiveHeights)
{
    m_ps.pm_flags |= PMF_DIVING;
    struct Case {
        float height;
        int damage;
    };
    // Between 65 and 200 the damage is linear and its fraction is dropped: 67.5 / 135 gives 50, 1
    // / 135 is 0.74 percent and gives 0, and 134.5 / 135 gives 99.
    const Case cases[] = {{65.0f, 0}, {132.5f, 50}, {200.0f, 100}, {66.0f, 0}, {199.5f, 99}};
    for (const Case &c : cases) {
        int damage = -1;
        BG_DtpFallDamage(&m_ps, c.height, &damage);
        EXPECT_EQ(c.damage, damage) << c.height;
    }
    // Heights set the wrong way round only compare.
    SetFloat(dtp_fall_damage_min_height, 300.0f);
    // With the minimum at 300, above the maximum of 200, there is no span to interpolate over: 250
    // is below the minimum and gives 0, 400 is above it and gives 100.
    int damage = -1;
    BG_DtpFallDamage(&m_ps, 250.0f, &damage);
    EXPECT_EQ(0, damage);
    BG_DtpFallDamage(&m_ps, 400.0f, &damage);
    EXPECT_EQ(100, damage);
}

TEST_F(DtpTest, SurfaceClassesAndTheSwitch)
{
    const int surfaceAndClass[][2] = {{14, 8}, {13, 1}, {0, 0}, {10, 7}, {11, 6}};
    for (const auto &row : surfaceAndClass) {
        m_pml.groundTrace.sflags = FakeSurfaceType(row[0]);
        EXPECT_EQ(row[1], PM_DtpSurfaceClass(&m_pm, &m_pml)) << row[0];
    }
    SetBool(dtp, false);
    EXPECT_FALSE(TryDive(1000));
    // The flag and a negative jumpTime would mean a slide, but with dtp off they do not count.
    m_ps.pm_flags |= PMF_DIVING;
    m_ps.jumpTime = -1;
    EXPECT_FALSE(BG_IsDtpSliding(&m_ps));
}

} // namespace
