#pragma once
// Bot aiming: a gamepad player's turning. The gap between the smoothed target and the view
// becomes stick deflections, which the players' turn-rate dvars turn into one frame of turning.
#include <cstdint>

#include "bgame/bg_user_cmd.h"
#include "qcommon/dvar.h"

struct bot_t;
struct bot_aim_t;

// Degrees as the 16-bit angle of a command.
int32_t Bot_AngleToShort(float degrees);
// New targets, unwrapped, then smoothed: pitch moves 1/(2e) and yaw 1/e of the way.
void Bot_SetSmoothedAimTarget(bot_t *bot, float pitch, float yaw, float e);
void Bot_UnwrapAimTargets(bot_aim_t *aim);
void Bot_UpdateView(bot_t *bot, user_cmd_t *cmd);
// view: pitch, yaw (updated).
void Bot_TurnTowards(bot_aim_t *aim, float ads, float *view);
void Bot_ApplyTurnRates(bot_aim_t *aim, float ads, float pitchCap, float yawCap, float pitchStick, float yawStick,
                        float *view);
void Bot_ScaleViewAxis(float *outPitch, float *outYaw, float pitch, float yaw);
float Bot_LerpDvar(const dvar_t *from, const dvar_t *to, float fraction);
