/*
 * Checks stance changes, view height lerps, prone body pitch, view angle limits and leaning on a
 * player standing on a fake floor. The fixture's step helper advances the command clock and the
 * frame time together and then runs the duck check, so a test sets buttons or flags, steps, and
 * reads the player state and its latest events. Lerps depend on the clock carried from step to
 * step, which makes the order and length of the steps part of the expected numbers. The pitch,
 * angle and lean tests call their functions directly with a fixed time span.
 */
#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_stance.h"
#include "bgame/bg_test_support.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "support/engine_env.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

// A standing player on a floor, stance steps of 50 ms.
class StanceTest : public PmoveStepTest {
protected:
    void SetUp() override
    {
        PmoveStepTest::SetUp();
        m_world.AddFloor(0.0f);
        m_world.LoadCollision();
        InitStep(10000, 10000, 0.05f);
        StandOnGround();
        m_ps.viewHeightTarget = 60;
        m_ps.viewHeightCurrent = 60.0f;
        m_pm.tracemask = 0x2818011;
        // The origin sits slightly above the floor at 0, so traces do not begin in contact with
        // it.
        m_ps.origin[2] = 0.125f;
    }

    void TearDown() override
    {
        m_world.UnloadCollision();
        PmoveStepTest::TearDown();
    }

    void Step(int msec)
    {
        m_pm.oldcmd = m_pm.cmd;
        m_pm.cmd.serverTime += msec;
        // frametime and msec describe the same span in seconds and milliseconds and must change
        // together.
        m_pml.frametime = static_cast<float>(msec) * 0.001f;
        m_pml.msec = msec;
        PM_CheckDuck(&m_pm, &m_pml);
    }

    PmoveFakeWorld m_world;
};

TEST_F(StanceTest, StandToProneLerpsThroughCrouchAndChangesProneOnce)
{
    PM_SetButton(&m_pm.cmd, BUTTON_NUM_PRONE);
    // proneChange is read after every step and summed, so a change reported twice, or not at all,
    // shows in the total.
    int proneChanges = 0;
    Step(50);
    proneChanges += m_pm.proneChange;
    EXPECT_EQ(CROUCH_VIEWHEIGHT, m_ps.viewHeightTarget);
    EXPECT_EQ(10050, m_ps.viewHeightLerpTime);
    EXPECT_EQ(60.0f, m_ps.viewHeightCurrent) << "percent 0 shows the start";
    // The lerp began at 10050; three steps reach 10200, which is 150 of 200 ms. The table gives
    // 0.26 there, so the height is 45.2 and not the 45 of a straight line.
    for (int t = 0; t < 3; ++t) {
        Step(50);
        proneChanges += m_pm.proneChange;
    }
    EXPECT_NEAR(40.0f + 0.26f * 20.0f, m_ps.viewHeightCurrent, 1e-3f) << "75 % of the stand-crouch table";
    Step(50);
    proneChanges += m_pm.proneChange;
    // A lerp time of 0 means that no lerp is running; the next step is then free to start the one
    // from crouch to prone.
    EXPECT_EQ(0, m_ps.viewHeightLerpTime) << "200 ms down to crouch";
    EXPECT_EQ(40.0f, m_ps.viewHeightCurrent);
    Step(50);
    proneChanges += m_pm.proneChange;
    EXPECT_EQ(PRONE_VIEWHEIGHT, m_ps.viewHeightTarget);
    EXPECT_EQ(10300, m_ps.viewHeightLerpTime);
    // From 10300, twelve steps of 50 ms reach 10900, the full 600 ms.
    for (int t = 0; t < 12; ++t) {
        Step(50);
        proneChanges += m_pm.proneChange;
    }
    EXPECT_EQ(0, m_ps.viewHeightLerpTime) << "600 ms down to prone";
    EXPECT_EQ(11.0f, m_ps.viewHeightCurrent);
    EXPECT_EQ(1, proneChanges);
    EXPECT_TRUE(m_ps.pm_flags & PMF_PRONE);
    EXPECT_TRUE(m_ps.eFlags & EF_PRONE);
    EXPECT_EQ(30.0f, m_pm.maxs[2]);
}

TEST_F(StanceTest, ALerpReversedHalfwayContinuesFromTheSameHeight)
{
    PM_SetButton(&m_pm.cmd, BUTTON_NUM_CROUCH);
    Step(50);
    // The first step only starts the lerp at 10050, so these 60 of 200 ms are the whole progress.
    Step(60); // 30 % down
    const float height = m_ps.viewHeightCurrent;
    EXPECT_NEAR(40.0f + 0.8f * 20.0f, height, 1e-3f);
    PM_ClearButton(&m_pm.cmd, BUTTON_NUM_CROUCH);
    m_ps.viewHeightTarget = 60;
    // The adjust is called directly so that the clock stays at 10110 while the direction turns.
    PM_ViewHeightAdjust(&m_pm, &m_pml);
    EXPECT_FALSE(m_ps.viewHeightLerpDown);
    EXPECT_EQ(60, m_ps.viewHeightLerpTarget);
    // 70 % of the 200 ms up lerp already passed.
    EXPECT_EQ(m_pm.cmd.serverTime - 140, m_ps.viewHeightLerpTime);
}

TEST_F(StanceTest, ProneInWaterAndRefusedProneAnnounceTheForcedStance)
{
    // In the first half the player already lies prone when the water comes; in the second a
    // standing player asks for prone and is refused.
    m_ps.pm_flags |= PMF_PRONE;
    m_ps.viewHeightTarget = PRONE_VIEWHEIGHT;
    m_ps.viewHeightCurrent = 11.0f;
    m_ps.waterLevel = 1;
    Step(50);
    EXPECT_EQ(CROUCH_VIEWHEIGHT, m_ps.viewHeightTarget);
    EXPECT_TRUE(m_ps.pm_flags & PMF_NO_PRONE);
    EXPECT_EQ(EV_STANCE_FORCE_CROUCH, LastEvent());

    InitStep(10000, 10000, 0.05f);
    StandOnGround();
    m_ps.viewHeightTarget = 60;
    m_ps.viewHeightCurrent = 60.0f;
    m_ps.waterLevel = 1; // prone is refused in water
    PM_SetButton(&m_pm.cmd, BUTTON_NUM_PRONE);
    Step(50);
    EXPECT_EQ(60, m_ps.viewHeightTarget);
    EXPECT_EQ(EV_STANCE_FORCE_STAND, LastEvent());
    // The events form a ring of four, with the sequence one past the newest. At sequence 5 the
    // newest is in slot 0 and the one before it in slot 3, so the refusal must come just before
    // the forced stance.
    EXPECT_EQ(EV_STANCE_INVALID, m_ps.predictableEvents[(m_ps.predictableEventSequence - 2) & 3]);
}

TEST_F(StanceTest, NoRoomToStandKeepsTheCrouchAndSaysSo)
{
    // The ceiling at 55 leaves room for a crouch but not for standing, and with no crouch button
    // held the step tries to stand up.
    const vec3_t ceilingMins = {-64.0f, -64.0f, 55.0f};
    const vec3_t ceilingMaxs = {64.0f, 64.0f, 64.0f};
    m_world.AddBox(ceilingMins, ceilingMaxs);
    m_world.LoadCollision();
    m_ps.pm_flags |= PMF_DUCKED;
    m_ps.viewHeightTarget = CROUCH_VIEWHEIGHT;
    m_ps.viewHeightCurrent = 40.0f;
    Step(50);
    EXPECT_EQ(CROUCH_VIEWHEIGHT, m_ps.viewHeightTarget);
    EXPECT_EQ(EV_STANCE_FORCE_CROUCH, LastEvent());
    EXPECT_EQ(1u, LastEventParm());
    // An unchanged sequence proves that no event of any kind was added, which comparing the last
    // event alone could not show.
    const int sequence = m_ps.predictableEventSequence;
    PM_SetButton(&m_pm.cmd, BUTTON_NUM_12);
    Step(50);
    EXPECT_EQ(sequence, m_ps.predictableEventSequence) << "button 12 holds the event back";
}

TEST_F(StanceTest, SprintingStandsThePlayerUp)
{
    m_ps.pm_flags |= PMF_DUCKED | PMF_SPRINTING;
    m_ps.viewHeightTarget = CROUCH_VIEWHEIGHT;
    m_ps.viewHeightCurrent = 40.0f;
    Step(50);
    EXPECT_EQ(60, m_ps.viewHeightTarget);
    EXPECT_FALSE(m_ps.pm_flags & PMF_DUCKED);
    EXPECT_EQ(EV_STANCE_FORCE_STAND, LastEvent());
}

TEST_F(StanceTest, ZombiesWithEveryStanceRefusedDropsTheGame)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    m_ps.pm_flags |= PMF_STAND_DISABLED | PMF_CROUCH_DISABLED | PMF_PRONE_DISABLED;
    EXPECT_TRUE(EngineEnv_Raises([this] { Step(50); }));
    // The mode is global, so it is switched off before the checks.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    // The literal is split because A is a hex digit: written as one string, the escape would read
    // on as \x15A.
    EXPECT_STREQ("\x15" "All stances disallowed for player", com_errorMessage);

    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    m_ps.pm_flags &= ~PMF_CROUCH_DISABLED;
    Step(50);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    // The test never presses crouch; the step itself writes the button into the command.
    EXPECT_TRUE(PM_ButtonDown(&m_pm.cmd, BUTTON_NUM_CROUCH)) << "stand refused: crouch instead";
    EXPECT_EQ(CROUCH_VIEWHEIGHT, m_ps.viewHeightTarget);
}

TEST_F(StanceTest, AProneBodyPitchFollowsTheGroundAt70DegreesASecond)
{
    m_ps.pm_flags |= PMF_PRONE;
    m_ps.viewHeightTarget = PRONE_VIEWHEIGHT;
    m_ps.viewHeightCurrent = 11.0f;
    m_ps.proneDirection = 0.0f;
    m_pml.groundPlane = 1;
    m_pml.groundTrace.walkable = 1;
    // Ground rising 30 degrees along +x.
    Vec3Set(m_pml.groundTrace.normal, -0.5f, 0.0f, 0.8660254f);
    // The target's sign depends on the pitch convention, so it is taken from the function and the
    // first step is accepted in either direction.
    const float target = PitchForYawOnNormal(0.0f, m_pml.groundTrace.normal);
    PM_UpdateProneOrientation(&m_pm, &m_pml);
    EXPECT_NEAR(target < 0.0f ? -3.5f : 3.5f, m_ps.proneDirectionPitch, 1e-4f) << "70 degrees a second over 50 ms";
    // Twenty more steps allow 21 * 3.5 = 73.5 degrees, well past the 30 needed, so the pitch must
    // stop at the target without overshooting.
    for (int i = 0; i < 20; ++i)
        PM_UpdateProneOrientation(&m_pm, &m_pml);
    EXPECT_NEAR(target, m_ps.proneDirectionPitch, 1e-4f);
    EXPECT_NEAR(target, m_ps.proneTorsoPitch, 1e-4f);

    m_pml.groundTrace.walkable = 0;
    // A normal with z 0.436 belongs to a slope of about 64 degrees.
    Vec3Set(m_pml.groundTrace.normal, -0.9f, 0.0f, 0.436f);
    PM_UpdateProneOrientation(&m_pm, &m_pml);
    EXPECT_EQ(EV_STANCE_FORCE_CROUCH, LastEvent()) << "ground too steep to lie on";
}

class ViewAnglesTest : public StanceTest {};

TEST_F(ViewAnglesTest, PitchBeyondTheLimitGoesIntoTheDeltaAngles)
{
    // The cast drops the fraction, so the command holds 17294 units, or 94.9988 degrees. The delta
    // is then 85 - 94.9988 = -9.9988, which is why the bound below is -9.9 and not -10.
    m_pm.cmd.angles[0] = static_cast<int>(95.0f * 65536.0f / 360.0f); // looking 95 degrees down
    PM_UpdateViewAngles(0, &m_ps, 50, &m_pm.cmd, PMOVE_HANDLER_SERVER);
    EXPECT_FLOAT_EQ(85.0f, m_ps.viewangles[0]);
    EXPECT_NEAR(85.0f, static_cast<float>(m_pm.cmd.angles[0]) * 360.0f / 65536.0f + m_ps.delta_angles[0], 1e-3f);
    EXPECT_LT(m_ps.delta_angles[0], -9.9f);

    // A full turn is 65536 units, so 16384 is a quarter turn.
    m_pm.cmd.angles[1] = 16384;
    PM_UpdateViewAngles(0, &m_ps, 50, &m_pm.cmd, PMOVE_HANDLER_SERVER);
    EXPECT_FLOAT_EQ(90.0f, m_ps.viewangles[1]);
}

TEST_F(ViewAnglesTest, AProneBodyTurnsAt55DegreesASecondAndCapsTheView)
{
    m_ps.pm_flags |= PMF_PRONE;
    m_ps.viewHeightTarget = PRONE_VIEWHEIGHT;
    m_ps.viewHeightCurrent = 11.0f;
    m_ps.proneDirection = 0.0f;
    m_pm.cmd.angles[1] = 16384; // 90 degrees
    PM_UpdateViewAngles(0, &m_ps, 50, &m_pm.cmd, PMOVE_HANDLER_SERVER);
    // In 50 ms the body turns 55 * 0.05 = 2.75 degrees. The view may lead it by 45, giving 47.75,
    // and the delta takes up the rest: 47.75 - 90 = -42.25.
    EXPECT_NEAR(2.75f, m_ps.proneDirection, 1e-3f);
    EXPECT_NEAR(47.75f, m_ps.viewangles[1], 1e-3f);
    EXPECT_NEAR(-42.25f, m_ps.delta_angles[1], 1e-3f);
}

TEST_F(ViewAnglesTest, LeaningEasesToTheLimitAndBackToZero)
{
    PM_SetButton(&m_pm.cmd, BUTTON_NUM_LEAN_RIGHT);
    PM_UpdateLean(&m_ps, 175, &m_pm.cmd, PMOVE_HANDLER_SERVER);
    EXPECT_FLOAT_EQ(0.25f, m_ps.leanf);
    // Leaning in runs at 0.5 per 350 ms, so this call would reach 0.75 and is held at the limit of
    // 0.5.
    PM_UpdateLean(&m_ps, 350, &m_pm.cmd, PMOVE_HANDLER_SERVER);
    EXPECT_FLOAT_EQ(0.5f, m_ps.leanf);
    PM_ClearButton(&m_pm.cmd, BUTTON_NUM_LEAN_RIGHT);
    // The way back is quicker: 280 ms bring the full lean to exactly zero.
    PM_UpdateLean(&m_ps, 280, &m_pm.cmd, PMOVE_HANDLER_SERVER);
    EXPECT_EQ(0.0f, m_ps.leanf);
}

} // namespace
