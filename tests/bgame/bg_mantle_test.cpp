/*
 * Drives the ledge climb from detection to its end against a small box world. Mantle_Check looks
 * for a ledge, sets the hint flag and, when jump is pressed, starts the climb; Mantle_Move then
 * carries the player along, step by step, until the done flag is set. The animation files decide
 * how far and how long a climb goes, so the fixture writes them before a test can start one.
 * Further tests cover the refusals, the hatch climb, the view cap and how a fast climb shortens
 * putting the weapon away.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "support/engine_env.h"
#include "support/loc_test_support.h"
#include "support/player_anim_files.h"
#include "support/weapon_def_writer.h"
#include "universal/com_hunk.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"
#include "xanim/xanim.h"
#include "xanim/xanim_test_support.h"

namespace {

// Index of the bit in perks[0]: 1 << 18 = 0x40000.
constexpr int PERK_FASTMANTLE_BIT = 18;

// A standing player at the origin facing +x before a wall at x 20 whose top, 42 units up, one
// may climb onto; the climb animations of the list written as loose files.
class MantleTest : public PmoveStepTest {
protected:
    void SetUp() override
    {
        PmoveStepTest::SetUp();
        m_anims.Begin();
        // The files take their motion from the same table that registration checks them against,
        // so they match unless a test overwrites one.
        for (const MantleAnim &climb : kMantleAnims)
            m_anims.Write(std::string("xanim/") + climb.name, MantleAnimFile(climb.forward, climb.up));
        m_world.AddFloor(0.0f);
        const vec3_t wallMins = {20.0f, -200.0f, 0.0f};
        const vec3_t wallMaxs = {120.0f, 200.0f, 42.0f};
        m_world.AddBox(wallMins, wallMaxs, SURF_MANTLE_ON, static_cast<int>(FAKE_CONTENTS_SOLID) | static_cast<int>(CONTENTS_MANTLE));
        m_world.LoadCollision();
        InitStep(10000, 10050, 0.05f);
        StandOnGround();
        // Standing an eighth of a unit up keeps the player's box from starting in the floor plane.
        m_ps.origin[2] = 0.125f;
        m_pm.tracemask = 0x2818011;
        // Matches the step from 10000 to 10050 given to InitStep.
        m_pml.msec = 50;
    }

    void TearDown() override
    {
        // The registered climbs outlast a test unless cleared here, and the next test writes its
        // own files.
        Mantle_ClearAnims();
        m_world.UnloadCollision();
        m_anims.End();
        PmoveStepTest::TearDown();
    }

    XAnimTestEnv m_anims;
    PmoveFakeWorld m_world;
};

TEST_F(MantleTest, TheLedgeHeightPicksTheClosestRow)
{
    // The upward climbs are 57, 51, 45, 39, 33, 27 and 21 units high. 42 lies midway between 45
    // and 39 and 48 midway between 51 and 45, so both are ties; 10 and 70 lie outside the range
    // and take the last and the first row.
    EXPECT_EQ(2, Mantle_FindTransition(42.0f));
    EXPECT_EQ(1, Mantle_FindTransition(48.0f)) << "a tie takes the earlier row";
    EXPECT_EQ(6, Mantle_FindTransition(10.0f));
    EXPECT_EQ(0, Mantle_FindTransition(70.0f));
}

TEST_F(MantleTest, AJumpPressFacingTheLedgeClimbsOntoIt)
{
    Mantle_Check(&m_pm, &m_pml);
    EXPECT_TRUE(m_ps.mantleState.flags & MANTLE_FLAG_AVAILABLE) << "the hint without the button";
    EXPECT_FALSE(m_ps.pm_flags & PMF_MANTLE);

    PM_SetButton(&m_pm.cmd, BUTTON_NUM_JUMP);
    Mantle_Check(&m_pm, &m_pml);
    ASSERT_TRUE(m_ps.pm_flags & PMF_MANTLE);
    EXPECT_EQ(EV_MANTLE, LastEvent());
    EXPECT_EQ(135, EV_MANTLE);
    EXPECT_TRUE(m_pm.mantleStarted);
    EXPECT_EQ(2, m_ps.mantleState.transIndex);
    // The end may rest slightly above the top of the wall, hence the tolerance.
    EXPECT_NEAR(42.0f, m_pm.mantleEndPos[2], 0.2f);
    const int duration = m_pm.mantleDuration;
    EXPECT_GT(duration, 0);

    // Twenty steps of 50 ms allow a second for the climb; the bound ends the test with a failure
    // instead of a hang if the climb never finishes.
    for (int t = 0; t < 20 && (m_ps.pm_flags & PMF_MANTLE); ++t) {
        m_pm.cmd.serverTime += 50;
        Mantle_Move(&m_pm, &m_ps, &m_pml);
    }
    EXPECT_FALSE(m_ps.pm_flags & PMF_MANTLE);
    EXPECT_TRUE(m_ps.mantleState.flags & MANTLE_FLAG_DONE);
    EXPECT_NEAR(m_pm.mantleEndPos[0], m_ps.origin[0], 0.5f);
    EXPECT_NEAR(m_pm.mantleEndPos[2], m_ps.origin[2], 0.5f);
    EXPECT_FALSE(m_pm.mantleStarted);
}

// An over ledge with something just past its edge has no place for the climb to end: the
// player is neither offered the climb nor moved.
TEST_F(MantleTest, AnOverLedgeWithNoRoomPastItIsNotClimbed)
{
    // A face of the over kind just before the wall, 2 units higher, with a block beyond its edge.
    const vec3_t overMins = {18.0f, -200.0f, 0.0f};
    const vec3_t overMaxs = {20.0f, 200.0f, 44.0f};
    m_world.AddBox(overMins, overMaxs, SURF_MANTLE_OVER, static_cast<int>(FAKE_CONTENTS_SOLID) | static_cast<int>(CONTENTS_MANTLE));
    const vec3_t blockMins = {40.0f, -200.0f, 44.0f};
    const vec3_t blockMaxs = {60.0f, 200.0f, 120.0f};
    m_world.AddBox(blockMins, blockMaxs, 0, static_cast<int>(FAKE_CONTENTS_SOLID));
    m_world.LoadCollision();
    // A copy, since the checks below compare the origin with where it was before any call.
    const vec3_t start = {m_ps.origin[0], m_ps.origin[1], m_ps.origin[2]};
    // The first pass asks for the hint alone, the second presses jump as well; neither may leave a
    // trace in the state.
    for (const bool jump : {false, true}) {
        if (jump)
            PM_SetButton(&m_pm.cmd, BUTTON_NUM_JUMP);
        Mantle_Check(&m_pm, &m_pml);
        EXPECT_FALSE(m_ps.mantleState.flags & MANTLE_FLAG_AVAILABLE) << jump;
        EXPECT_FALSE(m_ps.pm_flags & PMF_MANTLE) << jump;
        EXPECT_FALSE(m_pm.mantleStarted) << jump;
        EXPECT_EQ(start[0], m_ps.origin[0]) << jump;
        EXPECT_EQ(start[2], m_ps.origin[2]) << jump;
    }
}

TEST_F(MantleTest, AStepWithoutTimeKeepsTheVelocityAndCrouchingPlayersNeverClimb)
{
    PM_SetButton(&m_pm.cmd, BUTTON_NUM_JUMP);
    Mantle_Check(&m_pm, &m_pml);
    ASSERT_TRUE(m_ps.pm_flags & PMF_MANTLE);
    Vec3Set(m_ps.velocity, 1.0f, 2.0f, 3.0f);
    // With no time in the step there is no speed to work out from the distance moved, so the
    // velocity must stay as it was set.
    m_pml.msec = 0;
    Mantle_Move(&m_pm, &m_ps, &m_pml);
    EXPECT_EQ(1.0f, m_ps.velocity[0]);
    EXPECT_EQ(3.0f, m_ps.velocity[2]);

    // The climb is ended by hand while the button stays pressed and the wall stays in front, so
    // crouching is what must refuse the new climb.
    m_ps.pm_flags &= ~PMF_MANTLE;
    m_ps.eFlags |= EF_CROUCHING;
    Mantle_Check(&m_pm, &m_pml);
    EXPECT_FALSE(m_ps.pm_flags & PMF_MANTLE);
}

TEST_F(MantleTest, AClimbAnimationWithTheWrongMotionDropsTheMap)
{
    // The name and the height still fit, but the file moves 20 units forward, which is not what
    // the climb table holds for it.
    m_anims.Write("xanim/mp_mantle_up_45", MantleAnimFile(20.0f, 45.0f));
    EXPECT_TRUE(EngineEnv_Raises([] { Mantle_RegisterAnims(Hunk_AllocXAnimPrecache); }));
    EXPECT_NE(std::string(com_errorMessage).find("Mantle anim [mp_mantle_up_45] has X translation 20"), std::string::npos)
        << com_errorMessage;
}

TEST_F(MantleTest, AHatchClimbNeedsTheJumpButtonReleasedUnderIt)
{
    // A slab right over the player's head, with its top at 85 units; the closest row is the
    // highest climb, row 0.
    const vec3_t hatchMins = {-100.0f, -100.0f, 75.0f};
    const vec3_t hatchMaxs = {100.0f, 100.0f, 85.0f};
    m_world.AddBox(hatchMins, hatchMaxs, SURF_MANTLE_ON, static_cast<int>(FAKE_CONTENTS_SOLID) | static_cast<int>(CONTENTS_MANTLE));
    m_world.LoadCollision();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    PM_SetButton(&m_pm.cmd, BUTTON_NUM_JUMP);
    Mantle_Check(&m_pm, &m_pml);
    // The results are kept and checked only after the session mode is put back, because a failing
    // ASSERT returns at once and would leave the mode set for later tests.
    const bool climbedWhileHeld = m_ps.pm_flags & PMF_MANTLE;
    PM_ClearButton(&m_pm.cmd, BUTTON_NUM_JUMP);
    // This check without the button is what marks the hatch as ready; the press that follows may
    // then climb.
    Mantle_Check(&m_pm, &m_pml);
    const int readyFlags = m_ps.mantleState.flags;
    PM_SetButton(&m_pm.cmd, BUTTON_NUM_JUMP);
    Mantle_Check(&m_pm, &m_pml);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    EXPECT_FALSE(climbedWhileHeld) << "holding the button under the hatch";
    EXPECT_TRUE(readyFlags & MANTLE_FLAG_HATCH_READY);
    ASSERT_TRUE(m_ps.pm_flags & PMF_MANTLE);
    EXPECT_EQ(0, m_ps.mantleState.transIndex);
    EXPECT_TRUE(m_ps.mantleState.flags & MANTLE_FLAG_HATCH);
    EXPECT_EQ(EV_MANTLE, LastEvent());
}

TEST_F(MantleTest, TheViewYawIsHeldWithinTheCap)
{
    m_ps.mantleState.yaw = 0.0f;
    m_ps.viewangles[1] = 100.0f;
    Mantle_CapViewYaw(&m_ps);
    // The view may turn 60 degrees from the climb's yaw: 100 becomes 60, and the 40 taken off also
    // go into delta_angles, so that the next command's angles do not bring them back.
    EXPECT_FLOAT_EQ(60.0f, m_ps.viewangles[1]);
    EXPECT_FLOAT_EQ(-40.0f, m_ps.delta_angles[1]);
}

} // namespace

TEST_F(MantleTest, AFastClimbPutsTheWeaponAwayWithinTheClimb)
{
    // The weapon definitions registered below take hunk memory, which is given back to this mark
    // at the end.
    const int hunkMark = Hunk_GetMarkHigh();
    LocTest_SetFastFiles(false);
    {
        // The file system for the player animation types is needed only while the definitions are
        // initialised, so it lives in its own block.
        const PlayerAnimTypesFileSystem animTypes;
        BG_InitWeaponDefs();
    }
    auto full = std::make_unique<WeaponFullDef>();
    BG_InitWeaponFullDef(full.get());
    // A dropTime of 1 second becomes the 1000 ms of an uncapped switch.
    ASSERT_TRUE(BG_ParseWeaponDefFromString(full.get(), "w_mantle_rifle",
                                            WeaponDef_ConfigString({{"clipSize", "30"}, {"dropTime", "1"}}).c_str()));
    const Weapon rifle = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&full->weapVariantDef));
    m_ps.heldWeapons[0].weapon = rifle;
    m_ps.ammoInClip[0] = 30;
    m_ps.weapon = rifle;

    struct Case {
        bool fast;
        bool capped;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        // The climb and the switch of the previous pass are undone, so that Mantle_Check can start
        // a new climb with the weapon ready.
        m_ps.pm_flags &= ~PMF_MANTLE;
        m_ps.mantleState.flags = 0;
        m_ps.weaponstate = WEAPON_READY;
        m_ps.perks[0] = c.fast ? 1u << PERK_FASTMANTLE_BIT : 0u;
        PM_SetButton(&m_pm.cmd, BUTTON_NUM_JUMP);
        Mantle_Check(&m_pm, &m_pml);
        ASSERT_TRUE(m_ps.pm_flags & PMF_MANTLE);
        ASSERT_EQ(c.fast, (m_ps.mantleState.flags & MANTLE_FLAG_FAST) != 0);
        PM_StartWeaponSwitch(&m_pm, &m_pml, Weapon{}, false);
        EXPECT_EQ(c.capped ? Mantle_GetDuration(&m_ps) : 1000, m_ps.weaponTime) << c.fast;
        // The climb has to be shorter than the drop time, or the capped and the uncapped case
        // would expect the same number.
        EXPECT_LT(Mantle_GetDuration(&m_ps), 1000);
    }

    // The definitions are dropped before their hunk memory is released, so that none is left
    // pointing into it.
    BG_ClearWeaponDefs();
    LocTest_SetFastFiles(true);
    Hunk_ClearToMarkHigh(hunkMark);
}
