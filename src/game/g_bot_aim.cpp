/*
 * Turns the gap between a bot's smoothed aim target and its view into one frame of movement, the
 * way a stick would. A new target is first brought onto the smoothed value's side of zero, then
 * blended in. Each update derives pitch and yaw deflections from the remaining error, scales them
 * by the turn-rate dvars and adds the result to the view kept in bot_aim_t. That record carries
 * the view and turn rates between frames, so the command is built from it.
 */
#include "game/g_bot_aim.h"

#include <cmath>

#include "aim_assist/aim_assist.h"
#include "bgame/bg_player_state.h"
#include "game/g_bot.h"
#include "game/g_local.h"
#include "qcommon/com_print.h"
#include "universal/com_vector.h"

namespace {

constexpr float kFrameSeconds = 0.05f;
constexpr float kShortPerDegree = 182.04445f;

float Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

float YawTurnRate(float ads)
{
    return Bot_LerpDvar(aim_turnrate_yaw, aim_turnrate_yaw_ads, ads);
}

float PitchTurnRate(float ads)
{
    return Bot_LerpDvar(aim_turnrate_pitch, aim_turnrate_pitch_ads, ads);
}

// A current turn rate rises toward a larger wished speed and drops at once to a smaller one.
float AccelerateRate(float current, float wished)
{
    if (wished <= current)
        return wished;
    return LinearApproach(wished, current, Dvar_GetFloat(aim_accel_turnrate_lerp) * Dvar_GetFloat(bot_YawSpeed),
                          kFrameSeconds);
}

} // namespace

// Truncates toward zero, and the mask wraps negatives and full turns: 90 gives 16384, -90 gives
// 49152 and 360 gives 0.
int32_t Bot_AngleToShort(float degrees)
{
    return static_cast<int32_t>(degrees * kShortPerDegree) & 0xffff;
}

void Bot_UnwrapAimTargets(bot_aim_t *aim)
{
    const float ty = AngleNormalize180(aim->targetYaw);
    const float tp = AngleNormalize180(aim->targetPitch);
    const float sy = AngleNormalize180(aim->smoothedYaw);
    const float sp = AngleNormalize180(aim->smoothedPitch);
    // Yaws on opposite sides of zero would blend the long way round, so the smoothed one is
    // mirrored. With target 350, smoothed 20 and e 4, it becomes 340 and blends to 342.5 instead
    // of 102.5.
    if ((ty < 0.0f && sy > 0.0f) || (ty > 0.0f && sy < 0.0f))
        aim->smoothedYaw = AngleNormalize360(-sy);
    // Pitch is not mirrored: on a sign change, or a target of exactly zero, it snaps to the
    // target.
    if ((tp <= 0.0f && sp > 0.0f) || (tp >= 0.0f && sp < 0.0f))
        aim->smoothedPitch = aim->targetPitch;
}

void Bot_SetSmoothedAimTarget(bot_t *bot, float pitch, float yaw, float e)
{
    bot_aim_t *aim = &bot->aim;
    aim->targetPitch = pitch;
    aim->targetYaw = yaw;
    Bot_UnwrapAimTargets(aim);
    // The divisor e must not be zero. At e 1 yaw lands on its target while pitch still covers half
    // the gap.
    aim->smoothedPitch = ((2.0f * e - 1.0f) * aim->smoothedPitch + aim->targetPitch) / (2.0f * e);
    aim->smoothedYaw = ((e - 1.0f) * aim->smoothedYaw + aim->targetYaw) / e;
}

float Bot_LerpDvar(const dvar_t *from, const dvar_t *to, float fraction)
{
    ASSERT(from && to);
    ASSERT(fraction >= 0.0f && fraction <= 1.0f);
    const float a = Dvar_GetFloat(from);
    return a + (Dvar_GetFloat(to) - a) * fraction;
}

void Bot_ScaleViewAxis(float *outPitch, float *outYaw, float pitch, float yaw)
{
    *outPitch = pitch;
    *outYaw = yaw;
    if (!Dvar_GetBool(aim_scale_view_axis))
        return;
    ASSERT(std::fabs(pitch) <= 1.0f && std::fabs(yaw) <= 1.0f);
    const float a = std::fabs(pitch);
    const float b = std::fabs(yaw);
    // The smaller deflection shrinks by the difference: pitch 1.0 with yaw 0.5 leaves yaw at 0.25.
    // Equal deflections stay as they are.
    if (a > b)
        *outYaw = yaw * (1.0f - (a - b));
    else
        *outPitch = pitch * (1.0f - (b - a));
}

void Bot_ApplyTurnRates(bot_aim_t *aim, float ads, float pitchCap, float yawCap, float pitchStick, float yawStick,
                        float *view)
{
    float pitch, yaw;
    Bot_ScaleViewAxis(&pitch, &yaw, pitchStick, yawStick);
    const float yawSpeedScale = Dvar_GetFloat(bot_YawSpeed);
    float pitchSpeed = PitchTurnRate(ads) * yawSpeedScale;
    float yawSpeed = YawTurnRate(ads) * yawSpeedScale;
    // A cap of zero means no cap.
    if (pitchCap != 0.0f && pitchCap < pitchSpeed)
        pitchSpeed = pitchCap;
    if (yawCap != 0.0f && yawCap < yawSpeed)
        yawSpeed = yawCap;
    const float wishedPitch = std::fabs(pitch) * pitchSpeed;
    const float wishedYaw = std::fabs(yaw) * yawSpeed;
    if (Dvar_GetBool(aim_accel_turnrate_enabled) && !Dvar_GetBool(aim_assist_script_disable)) {
        aim->pitchRate = AccelerateRate(aim->pitchRate, wishedPitch);
        aim->yawRate = AccelerateRate(aim->yawRate, wishedYaw);
        if (Dvar_GetBool(aim_accel_turnrate_debug)) {
            Com_Printf(CON_CHANNEL_PLAYERWEAP, "Target Pit = %f, Current Pit = %f\n", wishedPitch, aim->pitchRate);
            Com_Printf(CON_CHANNEL_PLAYERWEAP, "Target Yaw = %f, Current Yaw = %f\n", wishedYaw, aim->yawRate);
        }
    } else {
        aim->pitchRate = wishedPitch;
        aim->yawRate = wishedYaw;
    }
    // The rates are magnitudes, so direction comes from the stick: 100 degrees a second moves the
    // view 5 degrees this frame.
    view[0] += aim->pitchRate * kFrameSeconds * Sign(pitch);
    view[1] += aim->yawRate * kFrameSeconds * Sign(yaw);
}

void Bot_TurnTowards(bot_aim_t *aim, float ads, float *view)
{
    // Full stick is reached when the error equals 0.25 seconds of turning from the hip; fully
    // aimed, 0.1 for yaw and 0.2 for pitch.
    const float h = (1.0f - ads) * 0.25f;
    const float yawError = AngleNormalize180(aim->smoothedYaw - view[1]);
    float yaw = Clamp(yawError / (YawTurnRate(ads) * (ads * 0.1f + h)), -1.0f, 1.0f);
    // Nearly or fully aimed, yaw follows a curve independent of the turn rate: an error of 8
    // degrees gives 0.7 and 20 gives full stick.
    if (ads >= 0.95f && std::fabs(yawError) > 1.0f) {
        const float u = std::fabs(yawError) * 0.05f;
        yaw = Clamp(Sign(yawError) * 1.4f * u / (u + 0.4f), -1.0f, 1.0f);
    }
    const float pitchError = AngleNormalize180(aim->smoothedPitch - view[0]);
    const float pitch = Clamp(pitchError / (PitchTurnRate(ads) * (h + ads * 0.2f)), -1.0f, 1.0f);
    Bot_ApplyTurnRates(aim, ads, 0.0f, 0.0f, pitch, yaw, view);
}

void Bot_UpdateView(bot_t *bot, user_cmd_t *cmd)
{
    const player_state_t *ps = Bot_GetPlayerState(bot);
    float view[2] = {bot->aim.viewPitch, bot->aim.viewYaw};
    Bot_TurnTowards(&bot->aim, ps->fWeaponPosFrac, view);
    bot->aim.viewPitch = view[0];
    bot->aim.viewYaw = view[1];
    // Kick goes into the command but not the stored view, so it does not build up in the aim.
    cmd->angles[0] = Bot_AngleToShort(view[0] - ps->delta_angles[0] + bot->kickAngles[0]);
    cmd->angles[1] = Bot_AngleToShort(view[1] - ps->delta_angles[1] + bot->kickAngles[1]);
    cmd->angles[2] = Bot_AngleToShort(bot->kickAngles[2] - ps->delta_angles[2]);
}
