/*
 * Checks how a player's legs and torso turn towards the view: the single swing step, the aim blend
 * that bends the bones, its smoothing over time, and the yaws of a whole frame. The code under
 * test reads the frame time, animation table and prone blend times from the global bgs, so the
 * fixture points that at its own state for each test. Most expected values are one step of a 50 ms
 * frame.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_animscript.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_player_angles.h"
#include "bgame/bg_test_support.h"
#include "qcommon/dvar.h"

namespace {

class PlayerAnglesTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        m_state.frametime = 50;
        // Saved after the base set-up, so tear-down gives the base back the state it had left in
        // place.
        m_saved = bgs;
        bgs = &m_state;
        // Also the index of this player's entry in proneBlendTime.
        m_es.number = 2;
    }
    void TearDown() override
    {
        bgs = m_saved;
        Dvar_Reset(player_lean_rotate, DVAR_SOURCE_INTERNAL);
        BgTest::TearDown();
    }
    // Starts out swinging with a tolerance of 0, so the angle moves at once and only speed and
    // clamp shape the result. The angle is a copy, so calls do not build on each other.
    float Swing(float angle, float dest, float speed, float clamp = 90.0f, int swinging = 1)
    {
        BG_SwingAngle(&swinging, dest, 0.0f, clamp, speed, &angle);
        return angle;
    }
    bgs_t m_state = {};
    bgs_t *m_saved = nullptr;
    clientinfo_t m_ci = {};
    entity_state_t m_es = {};
};

TEST_F(PlayerAnglesTest, SwingsTakeTheShortWayAtAScaledStep)
{
    // The step is speed x 50 ms x a scale of 0.05 per degree left, at least 0.5. Here 0.2 * 50 * 8
    // = 80, taken downwards from 0 to 280.
    EXPECT_FLOAT_EQ(280.0f, Swing(0.0f, 200.0f, 0.2f, 180.0f)) << "200 degrees is -160: 80 the other way";
    EXPECT_FLOAT_EQ(5.0f, Swing(0.0f, 10.0f, 0.2f)) << "scale 0.5";
    EXPECT_FLOAT_EQ(50.0f, Swing(0.0f, 100.0f, 0.2f));
    // The step alone is under half a degree, so the clamp decides: 170 - 150 = 20.
    EXPECT_NEAR(20.0f, Swing(0.0f, 170.0f, 0.001f, 150.0f), 0.001f) << "never more than the clamp behind";
    // Not yet swinging and 10 degrees off with a tolerance of 20, so no swing begins.
    int swinging = 0;
    float angle = 0.0f;
    BG_SwingAngle(&swinging, 10.0f, 20.0f, 90.0f, 0.2f, &angle);
    EXPECT_EQ(0, swinging) << "within the swing tolerance nothing moves";
    EXPECT_FLOAT_EQ(0.0f, angle);
}

TEST_F(PlayerAnglesTest, AGunnerSeatGivesAnAllZeroAimBlend)
{
    // Angles and a lean that would bend the model if the seat did not rule them out.
    m_ci.playerAngles[0] = 30.0f;
    m_ci.torso.yawAngle = 40.0f;
    m_ci.lerpLean = 0.5f;
    m_es.lerp.eFlags = 0x4000;
    m_es.lerp.u.player.vehicleSeat = 2;
    aim_blend_t out;
    BG_ComputeAimBlend(&m_ci, &m_es, &out);
    const aim_blend_t zero = {};
    // out was not initialised, so a field left unwritten would fail the byte comparison, and so
    // would a negative zero.
    EXPECT_EQ(0, std::memcmp(&zero, &out, sizeof(out)));
}

TEST_F(PlayerAnglesTest, HalfALeanRollsTheTorsoByTheEasedLean)
{
    Dvar_SetVec2FromSource(player_lean_rotate, 1.0f, 1.0f, DVAR_SOURCE_INTERNAL);
    m_ci.lerpLean = 0.5f;
    aim_blend_t out;
    BG_ComputeAimBlend(&m_ci, &m_es, &out);
    // A lean of 0.5 eases to 0.5 * (2 - 0.5) = 0.75, or 37.5 of 50 degrees. The torso takes 0.925
    // of that and the legs the other 0.075.
    const float roll = 0.75f * 50.0f * 0.925f;
    EXPECT_FLOAT_EQ(34.6875f, roll);
    EXPECT_FLOAT_EQ(0.5f * roll, out.bones[1][2]) << "Back_Mid";
    EXPECT_FLOAT_EQ(-0.6f * roll, out.bones[2][2]) << "Back_Up";
    EXPECT_FLOAT_EQ(0.75f * 50.0f * 0.075f, out.legs[2]);
}

TEST_F(PlayerAnglesTest, TheSmoothedBlendMovesAtMostPointThreeDegreesPerMillisecond)
{
    m_ci.legs.yawAngle = 10.0f;
    BG_UpdateAimBlend(&m_es, &m_ci, 16);
    // 16 ms allow 16 * 0.3 = 4.8 degrees. The next 50 ms allow 15, more than the 5.2 left, so the
    // blend stops on its target.
    EXPECT_FLOAT_EQ(4.8f, m_ci.aimBlend.legs[1]);
    BG_UpdateAimBlend(&m_es, &m_ci, 50);
    EXPECT_FLOAT_EQ(10.0f, m_ci.aimBlend.legs[1]);
}

TEST_F(PlayerAnglesTest, TheProneBlendTimeRisesWhileProneUpTo500)
{
    m_es.lerp.eFlags = 0x8;
    BG_UpdateAimBlend(&m_es, &m_ci, 300);
    EXPECT_EQ(300, m_state.proneBlendTime[2]);
    BG_UpdateAimBlend(&m_es, &m_ci, 300);
    // 300 + 300 is cut to 500, and once the flag is gone the time falls by the same milliseconds:
    // 500 - 450 = 50.
    EXPECT_EQ(500, m_state.proneBlendTime[2]);
    m_es.lerp.eFlags = 0;
    BG_UpdateAimBlend(&m_es, &m_ci, 450);
    EXPECT_EQ(50, m_state.proneBlendTime[2]);
}

TEST_F(PlayerAnglesTest, StrafingLegsFaceTheViewAndATurretSetsBothYaws)
{
    anim_data_t *data = new anim_data_t();
    data->animScriptData.numAnimations = 2;
    data->animScriptData.animations[1].flags = 0x10;
    m_state.animData = data;
    m_es.lerp.u.player.moveType = 1;
    // 0x400 lies above the animation number and is not part of it, so the table is read at 1.
    m_es.un2.anim.legsAnim = 0x400 | 1;
    m_ci.playerAngles[1] = 90.0f;
    m_ci.lerpMoveDir = 45.0f;
    // One call turns the legs by one swing step only; repeating it lets them settle.
    for (int i = 0; i < 100; ++i)
        BG_PlayerAngles(&m_ci, &m_es);
    EXPECT_NEAR(90.0f, m_ci.legs.yawAngle, 0.01f) << "strafing legs face the view, not the movement";
    m_es.un2.anim.legsAnim = 0x400 | 700;
    m_es.lerp.eFlags = 0x100;
    BG_PlayerAngles(&m_ci, &m_es);
    EXPECT_FLOAT_EQ(90.0f, m_ci.legs.yawAngle) << "a legs number past the table counts as no animation";
    EXPECT_FLOAT_EQ(90.0f, m_ci.torso.yawAngle);
    // The state must not keep a pointer to the table about to be deleted.
    m_state.animData = nullptr;
    delete data;
}

} // namespace
