// The movement modes: the sprint strafe cut, swimming at and under the surface with buoyancy,
// the ladder grab and its refusals, and the speed of noclip.
#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

// Runs one movement mode at a time for a single step of 50 ms that ends at kTime, and checks the
// velocity, flags or command it leaves. The world starts empty, and tests that need a floor or a
// ladder add it first. State carries over between the cases of a loop, so the loops reset what the
// previous call changed. Where a case has its own flags, they are written after StandOnGround so
// that they have the last word.
class PmoveModesTest : public PmoveStepTest {
protected:
    void SetUp() override
    {
        PmoveStepTest::SetUp();
        InitStep(kTime - 50, kTime, 0.05f);
    }

    static constexpr int kTime = 20000;
    PmoveFakeWorld m_world;
};

TEST_F(PmoveModesTest, SprintingCutsFullStrafeTo84ForTheStep)
{
    m_world.AddFloor(0.0f);
    StandOnGround();
    m_ps.pm_flags |= PMF_SPRINTING;
    m_pm.cmd.rightmove = 127;
    PM_WalkMove(&m_pm, &m_pml);
    // The cut is written into the move's own command, 127 down to 84 or about two thirds, so
    // whatever reads this command after the walk sees the smaller strafe.
    EXPECT_EQ(84, m_pm.cmd.rightmove);
}

TEST_F(PmoveModesTest, LookingUpSwimsUpOnlyBelowTheSurface)
{
    struct Case {
        int waterLevel;
        bool rises;
    };
    for (const Case &c : {Case{4, false}, Case{5, true}}) {
        Vec3Clear(m_ps.velocity);
        // The view points 45 degrees up, so a rise is asked for in both cases. At level 4 the
        // vertical part must be exactly zero while the swimmer still moves ahead.
        Vec3Set(m_pml.forward, 0.70710677f, 0.0f, 0.70710677f);
        m_ps.waterLevel = c.waterLevel;
        m_pm.cmd.forwardmove = 127;
        PM_WaterMove(&m_pm, &m_pml);
        EXPECT_GT(m_ps.velocity[0], 0.0f) << c.waterLevel;
        EXPECT_EQ(c.rises, m_ps.velocity[2] > 0.0f) << c.waterLevel;
        if (!c.rises) {
            EXPECT_EQ(0.0f, m_ps.velocity[2]);
        }
    }
}

TEST_F(PmoveModesTest, MotionlessSwimmerFloatsByItsSpeedScale)
{
    // Half the float speed (20) at 1, none at 0.75, sinking at 0.5.
    struct Case {
        float multiplier;
        float velocityZ;
    };
    // The three cases fit (multiplier - 0.75) * 40: 1 gives 10 and 0.5 gives -10. The speed is
    // there after one step, and the origin has already moved by it, 10 * 0.05 = 0.5.
    for (const Case &c : {Case{0.75f, 0.0f}, Case{1.0f, 10.0f}, Case{0.5f, -10.0f}}) {
        Vec3Clear(m_ps.velocity);
        Vec3Clear(m_ps.origin);
        m_ps.waterLevel = 5;
        m_ps.moveSpeedScaleMultiplier = c.multiplier;
        PM_WaterMove(&m_pm, &m_pml);
        EXPECT_NEAR(c.velocityZ, m_ps.velocity[2], 0.0001f) << c.multiplier;
        EXPECT_NEAR(c.velocityZ * 0.05f, m_ps.origin[2], 0.0001f) << c.multiplier;
    }
}

TEST_F(PmoveModesTest, LadderIsGrabbedUnlessJustJumpedOrProne)
{
    m_world.AddFloor(0.0f);
    m_world.AddWallAtX(16.0f, FAKE_SURF_LADDER);
    // A fall off a ladder refuses the grab until the player walks again.
    struct Case {
        int jumpTime;
        int pmFlags;
        bool walking;
        bool grabbed;
    };
    // The grab is refused for less than 300 ms after a jump, so 300 passes and 299 does not. A
    // jump time of 0 is 20 seconds back, which leaves the flags as the only reason in the last
    // three cases.
    for (const Case &c : {Case{kTime - 300, 0, true, true}, Case{kTime - 299, 0, true, false},
                          Case{0, PMF_PRONE, true, false}, Case{0, PMF_LADDER_FALL, false, false},
                          Case{0, PMF_LADDER_FALL, true, true}}) {
        StandOnGround();
        m_pml.walking = c.walking;
        m_ps.pm_flags = c.pmFlags;
        m_ps.jumpTime = c.jumpTime;
        m_pm.cmd.forwardmove = 127;
        PM_CheckLadderMove(&m_pml, &m_pm);
        EXPECT_EQ(c.grabbed, (m_ps.pm_flags & PMF_LADDER) != 0) << c.jumpTime << " " << c.pmFlags;
        if (c.grabbed) {
            // The stored vector points from the wall back to the player, against his +x direction.
            EXPECT_EQ(-1.0f, m_ps.vLadderVec[0]);
        }
    }
}

TEST_F(PmoveModesTest, NoclipWithTheMeleeButtonFlies45TimesTheStandingScale)
{
    m_pm.cmd.forwardmove = 127;
    // The scale has to be taken before the type changes, as it stands for the standing player.
    const float standingScale = PM_CmdScale(&m_ps, &m_pm.cmd);
    m_ps.pm_type = PM_NOCLIP;
    // Button 2 is counted from the top bit of the word, which gives 0x20000000.
    m_pm.cmd.buttons[0] = 0x80000000u >> 2;
    // The check expects the whole speed after one move, and a longer step gives the acceleration
    // more room to reach it.
    m_pml.frametime = 0.2f;
    PM_NoclipMove(&m_pm, &m_pml);
    EXPECT_NEAR(127.0f * standingScale * 45.0f, m_ps.velocity[0], 0.01f);
    EXPECT_NEAR(m_ps.velocity[0] * 0.2f, m_ps.origin[0], 0.01f);
}

} // namespace

namespace {

TEST_F(PmoveModesTest, LastStandSlideLoses20PerStepUnlessSliding)
{
    struct Case {
        float speed;
        int pmFlags;
        float after;
    };
    // The loss stops at zero: 15 ends at 0 and does not turn into -5.
    for (const Case &c : {Case{15.0f, 0, 0.0f}, Case{100.0f, 0, 80.0f}, Case{100.0f, PMF_SLIDING, 100.0f}}) {
        StandOnGround();
        m_ps.pm_flags = c.pmFlags;
        Vec3Set(m_ps.velocity, 0.0f, c.speed, 0.0f);
        PM_LastStandSlide(&m_ps, &m_pml);
        EXPECT_NEAR(c.after, m_ps.velocity[1], 0.001f) << c.speed << " " << c.pmFlags;
    }
}

TEST_F(PmoveModesTest, MovementDirFollowsTheMoveRelativeToTheView)
{
    StandOnGround();
    m_pm.cmd.forwardmove = 127;
    m_pm.cmd.rightmove = -127;
    Vec3Set(m_ps.origin, 10.0f, 10.0f, 0.0f);
    PM_SetMovementDir(&m_pm, &m_pml);
    // The angle comes from the way travelled, (10, 10), which is 45 degrees to the left of a view
    // along +x.
    EXPECT_EQ(45, m_ps.movementDir);
    // Running backwards turns the direction half round.
    m_pm.cmd.forwardmove = -127;
    Vec3Set(m_ps.origin, -10.0f, 10.0f, 0.0f);
    PM_SetMovementDir(&m_pm, &m_pml);
    // The way (-10, 10) lies at 135 degrees; turned by 180 for the backward command it becomes
    // -45.
    EXPECT_EQ(-45, m_ps.movementDir);
    // Barely moving gives none.
    Vec3Set(m_ps.origin, 0.1f, 0.0f, 0.0f);
    PM_SetMovementDir(&m_pm, &m_pml);
    EXPECT_EQ(0, m_ps.movementDir);
}

} // namespace
