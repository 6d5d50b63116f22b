#pragma once
// Small game-side helpers shared by movement, effects and vehicle code: lean offsets,
// orientation frames and the button values of a user command.
#include "universal/q_shared.h"

// A frame: origin, then the axis rows forward, left, up.
struct orientation_t {
    vec3_t origin;
    vec3_t axis[3];
};
static_assert(sizeof(orientation_t) == 48);

// Declared by the movement code; the buttons are the two 32-bit words after the server time.
struct user_cmd_t;

enum : int {
    USERCMD_BUTTON_COUNT = 64,
    // Buttons 19 to 21 together form an analogue level 0..7 read through button 19.
    USERCMD_BUTTON_ANALOG_LEVEL = 19,
};

// f * (2 - |f|): eases a lean fraction in [-1, 1].
float Com_LeanCurve(float f);
// The lean limit for a trace fraction in [0, 1].
float Com_LeanLimitFromFraction(float fFrac);
// Moves position sideways along the right vector of (0, yaw, lean roll).
void Com_OffsetPositionByLean(vec3_t position, float yaw, float leanFraction, float rollScale, float distance);

// out = first expressed in second's frame; out must differ from both.
void Orientation_Combine(const orientation_t *orFirst, const orientation_t *orSecond, orientation_t *out);
// The inverse frame (transposed axis); out may be in.
void Orientation_Invert(const orientation_t *in, orientation_t *out);

// 1.0 or 0.0 for buttons 0..63, button n being bit (31 - n % 32) of word n / 32; button 19 gives
// the analogue level of buttons 19..21 in sevenths.
float UserCmd_ButtonValue(const user_cmd_t *cmd, int button);
