/*
 * Drops a player from chosen heights and checks what the landing does to speed, timer and events,
 * then covers footsteps and foliage sounds. LandFrom fakes the fall by placing the previous origin
 * above the current one and running PM_CrashLand, so no movement steps are needed. The outcome
 * rises with height: nothing, a footstep, a landing event with slowdown, then damage.
 */
#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_landing.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

class LandingTest : public PmoveStepTest {
protected:
    void SetUp() override
    {
        PmoveStepTest::SetUp();
        StepOnConcrete(10000);
        m_world.AddFloor(0.0f);
        m_world.LoadCollision();
    }

    void TearDown() override
    {
        m_world.UnloadCollision();
        PmoveStepTest::TearDown();
    }

    // Lands after falling from rest through height units.
    void LandFrom(float height)
    {
        // The speed is reset to 100 on each call, so the speed left afterwards reads as a
        // percentage even when one test lands several times.
        Vec3Set(m_ps.velocity, 100.0f, 0.0f, 0.0f);
        Vec3Set(m_pml.previous_velocity, 100.0f, 0.0f, 0.0f);
        Vec3Copy(m_ps.origin, m_pml.previous_origin);
        m_pml.previous_origin[2] += height;
        PM_CrashLand(&m_pm, &m_pml);
    }

    PmoveFakeWorld m_world;
};

TEST_F(LandingTest, FallDamageGrowsBetweenTheHeights)
{
    // Between 128 and 300 the damage is linear and cut to a whole number: 214 gives 86 / 172 = 50
    // %, and 145.5 gives 17.5 / 172 = 10.17, so 10.
    const float heights[][2] = {{128.0f, 0}, {214.0f, 50}, {300.0f, 100}, {400.0f, 100}, {145.5f, 10}};
    for (const auto &row : heights)
        EXPECT_EQ(static_cast<int>(row[1]), PM_FallDamagePercent(row[0])) << row[0];
    // Heights set the wrong way round only compare.
    SetFloat(bg_fallDamageMinHeight, 300.0f);
    SetFloat(bg_fallDamageMaxHeight, 200.0f);
    // 250 is above the maximum of 200 but still under the minimum of 300, and the minimum wins.
    EXPECT_EQ(0, PM_FallDamagePercent(250.0f));
    EXPECT_EQ(100, PM_FallDamagePercent(301.0f));
}

TEST_F(LandingTest, DamagingLandingsSlowThePlayerByTheDamage)
{
    LandFrom(400.0f);
    // The surface type, 5 here, is added to the base event.
    EXPECT_EQ(EV_LANDING_PAIN_DEFAULT + 5, LastEvent());
    EXPECT_EQ(100u, LastEventParm());
    EXPECT_FLOAT_EQ(67.0f, m_ps.velocity[0]);
    EXPECT_EQ(0, m_ps.pm_time) << "a full-damage landing sets no timer";

    SetFloat(bg_fallDamageMaxHeight, 300.0f);
    m_ps.pm_flags = 0;
    LandFrom(214.5f); // 50 %: 2250 ms capped to 2000
    EXPECT_EQ(50u, LastEventParm());
    // This time and the 850 below fit 35 ms per percent plus 500: 50 % gives 2250 before the cap,
    // 10 % gives 850.
    EXPECT_EQ(2000, m_ps.pm_time);
    EXPECT_FLOAT_EQ(20.0f, m_ps.velocity[0]);
    EXPECT_TRUE(m_ps.pm_flags & PMF_TIME_HARDLANDING);

    // The 2000 left by the last landing is cleared so that the time read below belongs to the next
    // one.
    m_ps.pm_time = 0;
    LandFrom(145.5f); // 10 %: 850 ms at 0.395
    EXPECT_EQ(10u, LastEventParm());
    EXPECT_EQ(850, m_ps.pm_time);
    EXPECT_NEAR(39.5f, m_ps.velocity[0], 1e-3f);
}

TEST_F(LandingTest, SoftLandingsMakeFootstepsOrALandingEvent)
{
    LandFrom(3.0f);
    EXPECT_EQ(0, m_ps.predictableEventSequence);
    LandFrom(10.0f);
    EXPECT_EQ(EV_FOOTSTEP_RUN, LastEvent());
    EXPECT_EQ(5u, LastEventParm());
    EXPECT_FLOAT_EQ(100.0f, m_ps.velocity[0]);
    LandFrom(60.0f);
    EXPECT_EQ(EV_LANDING_DEFAULT + 5, LastEvent());
    EXPECT_EQ(11u, LastEventParm()) << "the landing animation index from the height";
    // 60 units do no damage, yet the landing still costs a third of the speed, unlike the footstep
    // from 10 units.
    EXPECT_FLOAT_EQ(67.0f, m_ps.velocity[0]);
}

TEST_F(LandingTest, WithoutGravityALandingChangesNothing)
{
    m_ps.gravity = 0;
    LandFrom(400.0f);
    EXPECT_EQ(0, m_ps.predictableEventSequence);
    EXPECT_EQ(100.0f, m_ps.velocity[0]);
}

TEST_F(LandingTest, ASurfaceWithoutATypeStillReportsThePain)
{
    m_pml.groundTrace.sflags = 0;
    LandFrom(400.0f);
    EXPECT_EQ(169, LastEvent());
}

TEST_F(LandingTest, FootstepsFollowTheBobAndTheStance)
{
    Vec3Set(m_ps.velocity, 200.0f, 0.0f, 0.0f);
    m_pm.cmd.forwardmove = 127;
    // One step from 60 carries the bob past 64, and that crossing raises the footstep.
    m_ps.bobCycle = 60;
    PM_Footsteps(&m_pm, &m_pml);
    EXPECT_EQ(200.0f, m_pm.xyspeed);
    EXPECT_GT(m_ps.bobCycle, 64);
    EXPECT_EQ(EV_FOOTSTEP_RUN, LastEvent());

    m_ps.viewHeightTarget = PRONE_VIEWHEIGHT;
    EXPECT_EQ(EV_FOOTSTEP_PRONE, PM_FootstepEventType(&m_pm));
    m_ps.viewHeightTarget = CROUCH_VIEWHEIGHT;
    // PM_FootstepEventType reads the speed PM_Footsteps stored, 200 so far, so a slow crouch walk
    // has to be set by hand.
    m_pm.xyspeed = 50.0f;
    EXPECT_EQ(EV_FOOTSTEP_CROUCHWALK, PM_FootstepEventType(&m_pm));
}

TEST_F(LandingTest, SettingsThatWouldDivideByZeroAreHandled)
{
    SetInt(bg_slopeFrames, 0);
    m_pm.slopeAverage = 3.0f;
    m_pm.cmd.forwardmove = 127;
    Vec3Set(m_ps.velocity, 200.0f, 0.0f, 0.0f);
    PM_Footsteps(&m_pm, &m_pml);
    EXPECT_EQ(3.0f, m_pm.slopeAverage) << "no frames, no average";

    SetFloat(bg_foliagesnd_maxspeed, 40.0f);
    const vec3_t bushMins = {-64.0f, -64.0f, 0.0f};
    const vec3_t bushMaxs = {64.0f, 64.0f, 64.0f};
    m_world.AddBox(bushMins, bushMaxs, 0, 0x2);
    m_world.LoadCollision();
    m_pm.xyspeed = 100.0f;
    // 501 ms since the last sound is enough only for a short interval; a speed of 100, over the
    // maximum of 40, must select it.
    m_ps.foliageSoundTime = m_pm.cmd.serverTime - 501;
    PM_FoliageSounds(&m_pm);
    EXPECT_EQ(EV_FOLIAGE_SOUND, LastEvent()) << "the fast interval";
    EXPECT_EQ(m_pm.cmd.serverTime, m_ps.foliageSoundTime);
}

} // namespace
