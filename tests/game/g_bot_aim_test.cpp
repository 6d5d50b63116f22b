// Bot aiming: stick deflections from the gap to the smoothed target, the turn rates with their
// acceleration, the unwrapping of targets across 0 and the frozen view at a yaw speed of 0.
#include "aim_assist/aim_assist.h"
#include "game/g_bot_test_support.h"

#include <cmath>

#include "game/g_bot_aim.h"
#include "universal/com_rsqrt.h"

namespace {

class BotAimTest : public BotGameTest {};

TEST_F(BotAimTest, ATargetBehindTurnsAtMostTheAcceleratingYawSpeedPerFrame)
{
    bot_aim_t &aim = Bot()->aim;
    aim.smoothedYaw = 180.0f;
    float view[2] = {0.0f, 0.0f};
    Bot_TurnTowards(&aim, 0.0f, view);
    // Full deflection; the rate rises from 0 by the acceleration over one frame.
    const float firstRate = 1200.0f * 0.05f;
    EXPECT_FLOAT_EQ(firstRate, aim.yawRate);
    EXPECT_FLOAT_EQ(firstRate * 0.05f, std::fabs(view[1]));
    Dvar_SetBool(aim_accel_turnrate_enabled, false);
    aim.yawRate = 0.0f;
    view[1] = 0.0f;
    Bot_TurnTowards(&aim, 0.0f, view);
    Dvar_SetBool(aim_accel_turnrate_enabled, true);
    EXPECT_FLOAT_EQ(260.0f, aim.yawRate);
}

TEST_F(BotAimTest, AYawSpeedOfZeroFreezesTheView)
{
    Dvar_SetFloat(bot_YawSpeed, 0.0f);
    Bot()->aim.smoothedYaw = 90.0f;
    Bot()->aim.smoothedPitch = 30.0f;
    user_cmd_t cmd = {};
    Bot_UpdateView(Bot(), &cmd);
    Dvar_SetFloat(bot_YawSpeed, 1.0f);
    EXPECT_EQ(0.0f, Bot()->aim.viewYaw);
    EXPECT_EQ(0.0f, Bot()->aim.viewPitch);
    EXPECT_EQ(0, cmd.angles[1]);
}

TEST_F(BotAimTest, TargetsAcrossZeroUnwrapTheSmoothedAngles)
{
    bot_aim_t aim = {};
    aim.targetYaw = 350.0f;
    aim.smoothedYaw = 10.0f;
    aim.targetPitch = 0.0f;
    aim.smoothedPitch = 5.0f;
    Bot_UnwrapAimTargets(&aim);
    EXPECT_FLOAT_EQ(350.0f, aim.smoothedYaw);
    EXPECT_FLOAT_EQ(0.0f, aim.smoothedPitch);
}

TEST_F(BotAimTest, TheAdsCurveTakesOverAboveOneDegree)
{
    bot_aim_t aim = {};
    Dvar_SetBool(aim_accel_turnrate_enabled, false);
    Dvar_SetBool(aim_scale_view_axis, false);
    aim.smoothedYaw = 2.0f;
    float view[2] = {0.0f, 0.0f};
    Bot_TurnTowards(&aim, 1.0f, view);
    // u = 0.1: deflection 0.14 / 0.5 of the ADS yaw rate.
    EXPECT_NEAR(0.28f * 90.0f, aim.yawRate, 1e-3f);
    Dvar_SetBool(aim_accel_turnrate_enabled, true);
    Dvar_SetBool(aim_scale_view_axis, true);
}

TEST_F(BotAimTest, TheFastNormaliseScalesOnlyTheHorizontalPart)
{
    vec3_t v = {3.0f, 4.0f, 7.0f};
    Vec2NormalizeFast(v);
    EXPECT_EQ(3.0f * I_rsqrt(25.0f), v[0]) << "the fast reciprocal, not the exact one";
    EXPECT_EQ(4.0f * I_rsqrt(25.0f), v[1]);
    EXPECT_NEAR(0.6f, v[0], 2e-3f);
    EXPECT_EQ(7.0f, v[2]);
    vec3_t up = {0.0f, 0.0f, 1.0f};
    Vec2NormalizeFast(up);
    EXPECT_EQ(0.0f, up[0]) << "no horizontal part stays as it is";
    EXPECT_EQ(0.0f, up[1]);
}

} // namespace
